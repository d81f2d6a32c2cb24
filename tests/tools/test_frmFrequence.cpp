// The note tool: conversions both ways as a user types, the presets, and what
// it plays on the tone generator with the beep switch on and off.
#include "support/TestEnv.h"
#include "tools/QtPrint.h"

#include "common/BeepSwitch.h"
#include "common/Forms.h"
#include "platform/QtDialogs.h"
#include "tools/frmFrequence.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QMessageBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

class NoteTool : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        BeepSwitch::set(true);
    }
    void TearDown() override {
        CorvaneTest::TearDown();
        BeepSwitch::set(true);
    }
    frmFrequence &shown() {
        frmFrequence &w = Forms::get<frmFrequence>();
        w.show();
        return w;
    }
    // Replaces the box's text as a user does: select all, then type.
    void retype(QLineEdit *box, const QString &text) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    // Ticks or clears the flat box without converting.
    void setFlat(frmFrequence &w, bool flat) {
        const QSignalBlocker quiet(w.chkBemol);
        w.chkBemol->setChecked(flat);
    }
    std::vector<std::pair<int, int>> played() const {
        std::vector<std::pair<int, int>> out;
        for (const auto &n : tone->notes)
            out.emplace_back(n.frequency, n.duration);
        return out;
    }
};

}  // namespace

TEST_F(NoteTool, OpensCentredWithItsDesignValues) {
    frmFrequence &w = shown();
    EXPECT_EQ(w.windowTitle(), "Calcul de fréquence");
    EXPECT_EQ(w.size(), QSize(242, 69));
    const QPoint offCentre =
        w.frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 4);
    EXPECT_EQ(w.txtNote->text(), "A4");
    EXPECT_EQ(w.txtFreq->text(), "440");
    EXPECT_FALSE(w.chkBemol->isChecked());
    EXPECT_FALSE(w.chkboucle->isChecked());
    EXPECT_EQ(w.labelNote->text(), "Note A0 à G9");
    EXPECT_EQ(w.labelFreq->text(), "Fréquence");
    EXPECT_TRUE(w.conversionAuto);
    const char *presets[6] = {"E", "A", "D", "G", "B", "E"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w.optNote[i]->text(), presets[i]);
    EXPECT_TRUE(tone->notes.empty());
}

TEST_F(NoteTool, TypingANoteConvertsIt) {
    frmFrequence &w = shown();
    const struct {
        const char *typed;
        bool flat;
        const char *kept, *hz, *label;
    } cases[] = {
        {"A4", false, "A4", "440", "Note : la 4"},
        {"A4", true, "A4", "415", "Note : la 4 (bémol)"},
        {"C0", false, "C0", "16", "Note : do 0"},
        {"C4", false, "C4", "262", "Note : do 4"},
        {"B9", false, "B9", "15804", "Note : si 9"},
        {"E-1", true, "E-1", "10", "Note : mi -1 (bémol)"},
        {"G12", false, "G12", "100351", "Note : sol 12"},
        {"A45", false, "A4", "440", "Note : la 4"},  // the third character goes at once
    };
    for (const auto &c : cases) {
        {
            const QSignalBlocker quiet(w.txtFreq);
            w.txtFreq->setText("1");  // something else, to see the conversion write
        }
        setFlat(w, c.flat);
        retype(w.txtNote, c.typed);
        EXPECT_EQ(w.txtNote->text(), c.kept) << c.typed;
        EXPECT_EQ(w.txtFreq->text(), c.hz) << c.typed;
        EXPECT_EQ(w.labelFreq->text(), QString::fromUtf8(c.label)) << c.typed;
        EXPECT_TRUE(w.conversionAuto);
    }
    // A small letter or a half-typed note converts nothing.
    w.txtFreq->setText("123");
    for (const char *typed : {"a4", "A-", "H2"}) {
        retype(w.txtNote, typed);
        EXPECT_EQ(w.txtFreq->text(), "123") << typed;
    }
}

TEST_F(NoteTool, TypingAFrequencyFindsTheNote) {
    frmFrequence &w = shown();
    const struct {
        const char *hz, *note;
        bool flat;
    } cases[] = {
        {"440", "A4", false}, {"466", "B4", true}, {"16", "C0", false}, {"256", "C4", false},
        {"10", "E-1", true},  {"99999", "G12", false},
    };
    for (const auto &c : cases) {
        retype(w.txtFreq, c.hz);
        EXPECT_EQ(w.txtNote->text(), c.note) << c.hz;
        EXPECT_EQ(w.chkBemol->isChecked(), c.flat) << c.hz;
        EXPECT_EQ(w.labelNote->text(), QStringLiteral("(%1 Hz)").arg(c.hz));
        EXPECT_EQ(w.txtFreq->text(), c.hz);  // the note found does not rewrite the frequency
    }
    EXPECT_TRUE(dialogs->shown.empty());

    // The written note converts back: the flat box and the octave are understood.
    QTest::mouseClick(w.cmdNoteToFreq, Qt::LeftButton);
    EXPECT_EQ(w.txtFreq->text(), "100351");
    retype(w.txtFreq, "10");
    QTest::mouseClick(w.cmdNoteToFreq, Qt::LeftButton);
    EXPECT_EQ(w.txtFreq->text(), "10");
    EXPECT_EQ(w.labelFreq->text(), "Note : mi -1 (bémol)");
}

TEST_F(NoteTool, BadFrequencies) {
    frmFrequence &w = shown();
    w.txtFreq->setText("12a");
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "Nombre erroné");
    EXPECT_EQ(dialogs->shown[0].caption, "Corvane");
    EXPECT_EQ(dialogs->shown[0].style, Msg::OkOnly);
    EXPECT_EQ(w.txtNote->text(), "A4");
    dialogs->clear();
    for (const char *ignored : {"100000", "0", ""}) {
        w.txtFreq->setText(ignored);
        EXPECT_EQ(w.txtNote->text(), "A4") << ignored;
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

// The real box, the shortest of the program: wide enough for its caption beside a
// title bar's icon and three buttons, so that "Corvane" is not cut to "C...".
TEST_F(NoteTool, TheWrongNumberBoxHasRoomForItsCaption) {
    frmFrequence &w = shown();
    w.activateWindow();
    Dialogs::useQtDialogs();
    Dialogs::setBackend(nullptr);
    QString title, text;
    int width = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        title = box->windowTitle();
        text = box->text();
        width = box->frameGeometry().width();
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->buttons().first()->click();
    });
    poll.start(20);
    QTest::keyClicks(w.txtFreq, "a");
    poll.stop();
    Dialogs::setBackend(dialogs.get());
    EXPECT_EQ(text, "Nombre erroné");
    EXPECT_EQ(title, "Corvane");
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + 4 * 24) << width;
}

TEST_F(NoteTool, PresetsAndTheFlatBox) {
    frmFrequence &w = shown();
    const char *notes[6] = {"E3", "A3", "D4", "G4", "B4", "E5"};
    const int hz[6] = {165, 220, 294, 392, 494, 659};
    for (int i = 0; i < 6; ++i) {
        QTest::mouseClick(w.optNote[i], Qt::LeftButton);
        EXPECT_TRUE(w.optNote[i]->isChecked());
        EXPECT_EQ(w.txtFreq->text(), QString::number(hz[i]));
        EXPECT_EQ(w.txtNote->text(), notes[i]);
    }
    w.txtFreq->setText("440");
    tone->notes.clear();
    QTest::mouseClick(w.chkBemol, Qt::LeftButton);  // a click converts, typing switch or not
    EXPECT_EQ(w.txtFreq->text(), "415");
    w.conversionAuto = false;
    QTest::mouseClick(w.chkBemol, Qt::LeftButton);
    EXPECT_EQ(w.txtFreq->text(), "440");
    retype(w.txtNote, "C4");
    EXPECT_EQ(w.txtFreq->text(), "440");  // typing converts only while the switch is on
}

TEST_F(NoteTool, PlaysAfterEachConversionWhileTheBeepSwitchIsOn) {
    frmFrequence &w = shown();
    retype(w.txtNote, "C4");
    retype(w.txtFreq, "466");  // converts at each digit: 4 Hz (too low to sound), 46, then 466
    QTest::mouseClick(w.cmdBeep, Qt::LeftButton);
    const std::vector<std::pair<int, int>> expected = {{262, 200}, {46, 200}, {466, 200}, {466, 200}};
    EXPECT_EQ(played(), expected);

    tone->notes.clear();
    w.txtFreq->setText("20");  // shown, but below what the generator can sound
    EXPECT_EQ(w.txtNote->text(), "E0");
    EXPECT_TRUE(w.chkBemol->isChecked());
    setFlat(w, false);
    w.txtNote->setText("B10");
    EXPECT_EQ(w.txtFreq->text(), "31609");
    w.txtNote->setText("C11");
    EXPECT_EQ(w.txtFreq->text(), "33488");
    EXPECT_EQ(played(), (std::vector<std::pair<int, int>>{{31609, 200}}));

    tone->notes.clear();
    BeepSwitch::set(false);
    retype(w.txtNote, "A4");
    QTest::mouseClick(w.optNote[1], Qt::LeftButton);
    QTest::mouseClick(w.cmdBeep, Qt::LeftButton);
    EXPECT_EQ(w.txtFreq->text(), "220");  // the conversions still work
    EXPECT_TRUE(tone->notes.empty());
}

TEST_F(NoteTool, LoopPlaysEverySecondAndStopsWithTheWindow) {
    frmFrequence &w = shown();
    w.txtFreq->setText("440");
    tone->notes.clear();
    QTest::mouseClick(w.chkboucle, Qt::LeftButton);
    ASSERT_TRUE(w.chkboucle->isChecked());
    EXPECT_EQ(played(), (std::vector<std::pair<int, int>>{{440, 1000}}));  // at once
    // Every second; the test lets it tick sooner, what each tick does being the timer's own.
    ASSERT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 1000);
    w.Timer1->setInterval(50);
    QSignalSpy ticks(w.Timer1, &QTimer::timeout);
    ASSERT_TRUE(ticks.wait(3000));
    EXPECT_EQ(played(), (std::vector<std::pair<int, int>>{{440, 1000}, {440, 1000}}));

    // The switch is read at each tick.
    BeepSwitch::set(false);
    ASSERT_TRUE(ticks.wait(3000));
    EXPECT_EQ(tone->notes.size(), 2u);
    BeepSwitch::set(true);

    // Closing silences the loop at once; the window and its timer are gone.
    const int stopsBefore = tone->stops;
    QPointer<QTimer> timer = w.Timer1;
    w.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tone->stops, stopsBefore + 1);
    EXPECT_FALSE(Forms::exists<frmFrequence>());
    EXPECT_TRUE(timer.isNull());
    EXPECT_EQ(tone->notes.size(), 2u);

    // Back in its design state.
    frmFrequence &again = shown();
    EXPECT_FALSE(again.chkboucle->isChecked());
    EXPECT_EQ(again.txtNote->text(), "A4");
}

TEST_F(NoteTool, UntickingTheLoopStopsIt) {
    frmFrequence &w = shown();
    BeepSwitch::set(false);
    QTest::mouseClick(w.chkboucle, Qt::LeftButton);
    EXPECT_TRUE(tone->notes.empty());
    BeepSwitch::set(true);
    w.Timer1->setInterval(50);  // the next tick sooner than the second it comes after
    EXPECT_TRUE(waitFor([&] { return !tone->notes.empty(); }, 3000));  // the next tick plays
    QTest::mouseClick(w.chkboucle, Qt::LeftButton);
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_EQ(tone->stops, 1);
}
