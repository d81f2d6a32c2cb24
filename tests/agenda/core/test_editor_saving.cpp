// What the editor's save keeps of the user's text: line breaks, and the
// characters the data file cannot hold, named before they are lost.
#include "agenda/core/frmAgenda.h"
#include "support/EditorControls.h"
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/planner/frmHebdo.h"
#include "platform/Clock.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using fixtures::ev;

namespace {

// Each test goes the whole way round: records are written to agenda.dat, shown in the editor,
// changed by key events and saved with cmdValid, then read back from the file.
class EditorSavingTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(8, 15, 42)));
        writeFile("tmp-agenda/lastClean.txt", "01/05/2030\r\nJJ/MM/AAAA\r\n");
    }
    // Lays the records end to end in the file; the first is number 1 for AfficheEvent and
    // record(). The file must be written before the form is fetched and shown.
    frmAgenda &open(const std::vector<EvAgenda> &records) {
        QByteArray b;
        for (const EvAgenda &e : records)
            b += e.toBytes();
        writeFile("agenda/agenda.dat", b);
        frmAgenda &f = Forms::get<frmAgenda>();
        // With the timer stopped and the alert offer replaced by an empty function, nothing but
        // the test's own steps should act on the form or add a box to dialogs.
        editor::Timer1(f)->stop();
        f.offerAlertBeforeAppointment = [](const EvAgenda &) {};
        f.show();
        pumpEvents(0);
        return f;
    }
    // Reads the file again on each call, so a check sees what was stored and not what the form
    // still shows.
    EvAgenda record(int n) const { return fixtures::recordOf(readFile("agenda/agenda.dat"), n); }
    // Typed characters, accents and symbols included.
    static void keys(QWidget *w, const QString &text) {
        // Sends one event per UTF-16 unit, with key code 0 so that only the text counts. A
        // character made of two units would be split; send such text in a single event, as the
        // test of lost characters does.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }
    // Works on its own copy of the record. The widths are set right after the comment is replaced,
    // so the record is ready for toBytes().
    static EvAgenda withComment(EvAgenda e, const QString &comment) {
        e.commentaire = comment;
        e.normaliseWidths();
        return e;
    }
};

TEST_F(EditorSavingTest, CommentLineBreaksStayCrLf) {
    // The comment starts with CR LF, but a QTextEdit gives its plain text back with LF alone, so
    // saving has to restore the pairs even when the comment was not touched.
    frmAgenda &f = open({withComment(ev(QDate(2030, 5, 3), "09:00:00", "Courses", 7), "pain\r\nlait\r\nbeurre"),
                         ev(QDate(2030, 5, 4), "09:00:00", "Autre", 7)});
    f.AfficheEvent(1);
    // Only the title changes: the comment goes back as it came.
    editor::cmbNameEvent(f)->lineEdit()->selectAll();
    keys(editor::cmbNameEvent(f)->lineEdit(), QStringLiteral("Marché"));
    QTest::mouseClick(editor::cmdValid(f), Qt::LeftButton);
    EXPECT_EQ(record(1).titre.trimmed(), QStringLiteral("Marché"));
    EXPECT_EQ(record(1).commentaire.trimmed(), QStringLiteral("pain\r\nlait\r\nbeurre"));

    // A line added with Enter is stored with CR LF too.
    f.AfficheEvent(1);
    // Without this move, Enter and the new word would go in where the cursor stands, not after
    // "beurre".
    editor::rtbComment(f)->moveCursor(QTextCursor::End);
    QTest::keyClick(editor::rtbComment(f), Qt::Key_Return);
    keys(editor::rtbComment(f), QStringLiteral("oeufs"));
    QTest::mouseClick(editor::cmdValid(f), Qt::LeftButton);
    EXPECT_EQ(record(1).commentaire.trimmed(), QStringLiteral("pain\r\nlait\r\nbeurre\r\noeufs"));
    // Looks for an LF that follows anything but a CR, which would be a break stored without its
    // pair.
    EXPECT_FALSE(record(1).commentaire.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
}

// In the first case ☕ is in the title and again in the comment, and ✓ is twice in the comment: the
// message lists "☕ ✓", each once and in order of first appearance, title first, while every
// occurrence is stored as "?". The second case has œ and €, which Latin-1 lacks, yet they are kept
// without a message. The rocket takes two UTF-16 units but becomes a single "?".
TEST_F(EditorSavingTest, CharactersTheFileCannotHoldAreNamedOncePerSave) {
    frmAgenda &f = open({ev(QDate(2030, 5, 3), "09:00:00", "Courses", 7), ev(QDate(2030, 5, 4), "09:00:00", "Autre", 7)});
    struct Case {
        QString titre, commentaire;
        QString nommes;  // the characters the message lists, "" = no message
        QString titreStocke, commentaireStocke;
    } cases[] = {
        {QStringLiteral("Café ☕"), QStringLiteral("fait ✓ et ✓ ☕"), QStringLiteral("☕ ✓"), QStringLiteral("Café ?"),
         QStringLiteral("fait ? et ? ?")},
        {QStringLiteral("Noël œuf €"), QStringLiteral("déjà « vu »"), QString(), QStringLiteral("Noël œuf €"),
         QStringLiteral("déjà « vu »")},
        {QStringLiteral("Fusée 🚀"), QStringLiteral("x"), QStringLiteral("🚀"), QStringLiteral("Fusée ?"),
         QStringLiteral("x")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.titre.toStdString());
        // Record 1 still holds what the previous case saved, so both the title and the comment are
        // replaced in full.
        f.AfficheEvent(1);
        editor::cmbNameEvent(f)->lineEdit()->selectAll();
        QKeyEvent frappe(QEvent::KeyPress, 0, Qt::NoModifier, c.titre);  // one go: a pair of surrogates stays whole
        QApplication::sendEvent(editor::cmbNameEvent(f)->lineEdit(), &frappe);
        editor::rtbComment(f)->setPlainText(c.commentaire);
        dialogs->clear();
        QTest::mouseClick(editor::cmdValid(f), Qt::LeftButton);
        // An empty list means the save must be silent.
        if (c.nommes.isEmpty()) {
            EXPECT_TRUE(dialogs->shown.empty());
        } else {
            ASSERT_EQ(dialogs->shown.size(), 1u);
            // The listed characters close the message, so a character too many or in another order
            // fails here.
            EXPECT_TRUE(dialogs->shown[0].text.endsWith(c.nommes)) << dialogs->shown[0].text.toStdString();
            EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("« ? »")));
        }
        // Checked in both branches: the message informs, and the record is saved all the same.
        EXPECT_EQ(record(1).titre.trimmed(), c.titreStocke);
        EXPECT_EQ(record(1).commentaire.trimmed(), c.commentaireStocke);
    }
}

}  // namespace
