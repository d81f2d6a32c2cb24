// The agenda editor window driven as a user would: showing records, moving
// through them, the pending-change marker and its question, creating,
// validating and deleting, with agenda.dat checked byte for byte.
#include "agenda/core/AlertScheduler.h"
#include "support/EditorControls.h"
#include "agenda/core/frmAgenda.h"
#include "agenda/core/frmAlerteProg.h"
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/engine/EventSearch.h"
#include "agenda/engine/SearchResultsModel.h"
#include "agenda/planner/MonthView.h"
#include "agenda/planner/frmExport.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/planner/frmImport.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

using fixtures::ev;

namespace {

// The frozen today of the tests, a Wednesday. The record dates are read against it: 30/04 is
// yesterday, 02/05 "Demain", 06/05 "dans 5 jours". Moving it breaks the captions and insertion
// places expected below.
const QDate kMercredi(2030, 5, 1);

// Fixture shared by the tests. A test writes agenda.dat, opens the editor over it, drives the
// widgets with simulated keys and clicks, then reads both the widgets and the file again. The
// dialogs object of the base class keeps the messages shown and takes the answers to give, so an
// answer has to be set before the click that raises its question.
class EditorWindowTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // A fixed clock keeps delays exact: the alert typed later as 8:17:42 is two minutes ahead
        // of 08:15:42, so it is still to come when it is validated.
        Clock::setFixed(QDateTime(kMercredi, QTime(8, 15, 42)));
        // Cleaned today: no archiving during the tests.
        writeFile("tmp-agenda/lastClean.txt", "01/05/2030\r\nJJ/MM/AAAA\r\n");
    }

    // The agenda of most tests: an old inactive alert, an appointment, a weekly alert.
    frmAgenda &open(std::initializer_list<EvAgenda> records = {}) {
        // An empty list means the default agenda, so open() cannot give an agenda without records.
        // A test that needs other bytes writes the file itself and calls openWritten().
        if (records.size() == 0)
            writeFile("agenda/agenda.dat", fixtures::file({ev(QDate(2030, 4, 30), "09:00:00", "Ancien", -7),
                                                          rdv(QDate(2030, 5, 2), "10:00:00", "11:30:00", "Dentiste", -9),
                                                          ev(QDate(2030, 5, 6), "07:30:00", "Poubelles", 5)}));
        else
            writeFile("agenda/agenda.dat", fixtures::file(records));
        // The file is written before the window is fetched and shown, so the first display already
        // comes from the test's records.
        return openWritten();
    }
    // The editor over the agenda the test wrote.
    frmAgenda &openWritten() {
        frmAgenda &f = Forms::get<frmAgenda>();
        // Replaces what the editor does after saving an appointment by a recorder: no alert window
        // opens, and a test can check in offers which record was proposed, or that none was.
        f.offerAlertBeforeAppointment = [this](const EvAgenda &e) { offers.push_back(e); };
        f.show();
        // Lets the events queued by show() run before the test looks at the widgets.
        pumpEvents(0);
        return f;
    }
    // An appointment as the editor itself creates one: an end time, no beep, picture 12. The code
    // gives the priority, -8 to -10 for OptRdv 0 to 2.
    static EvAgenda rdv(const QDate &d, const QString &debut, const QString &fin, const QString &titre, int code) {
        EvAgenda e = ev(d, debut, titre, code);
        e.heureFin = fin;
        e.Beep = 0;
        e.numImage = 12;
        return e;
    }
    // Numbers start at 1, as in the editor. The file is read at each call, so this gives what was
    // really stored and not what the window holds; after an insertion or a deletion the same
    // number may name another record.
    EvAgenda record(int n) const { return fixtures::recordOf(readFile("agenda/agenda.dat"), n); }
    QStringList titles() const { return fixtures::titles(readFile("agenda/agenda.dat")); }
    static void type(QLineEdit *box, const QString &text) {
        // The selection is replaced by the first character typed. The text then grows one
        // character at a time, so the editor sees each intermediate value too.
        box->selectAll();
        keys(box, text);
    }
    // Typed characters, accents included.
    static void keys(QWidget *w, const QString &text) {
        for (const QChar c : text) {
            // The key code is 0 and the character travels as the event's text, which is what a
            // text box inserts. An accented letter such as é therefore needs no key of its own.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }
    // A radio button answers a click on its circle or its text.
    static void click(QAbstractButton *b) {
        // Without a position, mouseClick aims at the centre of the widget, which can be blank in a
        // radio button wider than its text. Six pixels from the left edge falls on the circle.
        if (qobject_cast<QRadioButton *>(b))
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        else
            QTest::mouseClick(b, Qt::LeftButton);
    }
    // The lines a list shows, read through its model.
    static QStringList items(const QAbstractItemView *l) {
        // Going through the model also gives the rows scrolled out of view, which a list of 3000
        // lines needs.
        QStringList out;
        for (int i = 0; i < l->model()->rowCount(); ++i)
            out << l->model()->index(i, 0).data().toString();
        return out;
    }
    // Clicks the centre of the row as it is laid out now. The rectangle is in viewport
    // coordinates, so the click goes to the viewport, and a row far down must be scrolled into
    // view first.
    static void clickRow(QAbstractItemView *l, int row) {
        const QRect r = l->visualRect(l->model()->index(row, 0));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Appointments proposed for an alert since the test began, in the order they were saved.
    std::vector<EvAgenda> offers;
};

}  // namespace

// ---------------------------------------------------------------- display

TEST_F(EditorWindowTest, LoadShowsTheNextAlertWithItsLayoutAndDayList) {
    frmAgenda &f = open();
    // Record 1 is inactive (-7) and record 2 is an appointment (-9), so the next alert is record
    // 3.
    EXPECT_EQ(f.numEvCourant(), 3);
    EXPECT_EQ(editor::labNumbEvent(f)->text(), QStringLiteral("Evénement n° 3 / 3"));
    EXPECT_EQ(editor::cmbNameEvent(f)->currentText(), QStringLiteral("Poubelles"));
    EXPECT_EQ(editor::TxtIdEvt(f)->text(), QStringLiteral("3"));
    EXPECT_EQ(editor::UpDownEvent(f)->value(), 3);
    EXPECT_EQ(editor::UpDownEvent(f)->maximum(), 3);
    EXPECT_EQ(editor::labToday(f)->text(), QStringLiteral("Evénement actif\nA faire dans 5 jours"));
    // Code 5 is positive, so the alert is active and the code is itself the index of the button to
    // check.
    EXPECT_TRUE(editor::OptionRap(f)[5]->isChecked());
    EXPECT_FALSE(editor::frameRdv(f)->isVisible());
    EXPECT_TRUE(editor::ChkSon(f)->isVisible());
    EXPECT_EQ(editor::LabHeureDeb(f)->text(), QStringLiteral("à"));
    EXPECT_EQ(editor::txtDate(f)->text(), QStringLiteral("06/05/2030"));
    EXPECT_EQ(editor::txtHeure(f)[0]->text(), QStringLiteral("07:30:00"));
    EXPECT_EQ(editor::LabJourSem(f)->text(), QStringLiteral("Pour lundi"));
    EXPECT_EQ(editor::LabDate(f)->text(), QStringLiteral("A faire dans 5 jours"));
    EXPECT_EQ(items(editor::listDay(f)), QStringList{"06/05/2030 Poubelles"});
    EXPECT_EQ(editor::LabListDay(f)->text(), QStringLiteral("Tous les événements du 06/05/2030 :"));
    EXPECT_EQ(editor::rtbComment(f)->toPlainText(), QStringLiteral("commentaire de Poubelles"));
    // Filling the fields on load goes through the same widgets as the user's edits, and must not
    // count as a change.
    EXPECT_FALSE(f.hasPendingChanges());
    EXPECT_TRUE(dialogs->shown.empty());
}

// Shows one record for each reminder code and checks everything the code decides: the state text,
// the alert or appointment layout and the checked button.
TEST_F(EditorWindowTest, EachReminderCodeShowsItsLayoutStateAndButton) {
    struct Case {
        int code;
        bool rdv;
        QString state;
        int bouton;  // OptionRap index, or OptRdv index for appointments
    };
    // The records are all dated 02/05/2030, one day after the fixed clock, hence "Demain" for the
    // active ones.
    const QString actif = QStringLiteral("Evénement actif\nA faire Demain");
    const QString inactif = QStringLiteral("\nEvénement déjà déclenché (inactif)");
    // Down to -4 here, the sign gives the state and the absolute value the button: -4 is inactive
    // with button 4. Codes 0, 1 and -1 have no button of their own and show button 2. From -8 on
    // it is an appointment, with button 0 for -8, 1 for -9 and 2 for -10.
    const std::vector<Case> cases = {
        {2, false, actif, 2},  {7, false, actif, 7},   {1, false, actif, 2},   {0, false, actif, 2},
        {-4, false, inactif, 4}, {-1, false, inactif, 2}, {-8, true, "Rendez-vous", 0}, {-9, true, "Rendez-vous", 1},
        {-10, true, "Rendez-vous", 2}, {-14, true, "Rendez-vous", 1},  // a foreign code: the normal priority
    };
    // The records are all built by ev() and not rdv(), so the code alone can make the editor
    // choose the appointment layout.
    std::vector<EvAgenda> evs;
    for (const Case &c : cases)
        evs.push_back(ev(QDate(2030, 5, 2), "09:00:00", QString("code %1").arg(c.code), c.code));
    QByteArray bytes;
    for (const EvAgenda &e : evs)
        bytes += e.toBytes();
    writeFile("agenda/agenda.dat", bytes);
    frmAgenda &f = Forms::get<frmAgenda>();
    f.show();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        // Records count from 1 while the table counts from 0.
        f.AfficheEvent(long(i + 1));
        SCOPED_TRACE(c.code);
        EXPECT_EQ(editor::labToday(f)->text(), c.state);
        EXPECT_EQ(f.appointmentLayout(), c.rdv);
        EXPECT_EQ(editor::frameRdv(f)->isVisible(), c.rdv);
        // The two layouts exclude each other: the controls of one must be hidden while the other
        // is shown, in both directions, since the cases switch from alerts to appointments on the
        // same window.
        EXPECT_EQ(editor::OptionRap(f)[2]->isVisible(), !c.rdv);
        EXPECT_EQ(editor::LabHeureFin(f)->isVisible(), c.rdv);
        EXPECT_EQ(editor::LabDuJour(f)->isVisible(), !c.rdv);
        EXPECT_EQ(editor::LabHeureDeb(f)->text(), c.rdv ? QStringLiteral("De") : QStringLiteral("à"));
        if (c.rdv) {
            // Checks the other buttons as well, so one left on by the record shown before would be
            // caught.
            for (int b = 0; b < 3; ++b)
                EXPECT_EQ(editor::OptRdv(f)[b]->isChecked(), b == c.bouton);
        } else {
            for (int b = 2; b <= 7; ++b)
                EXPECT_EQ(editor::OptionRap(f)[b]->isChecked(), b == c.bouton) << b;
        }
    }
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_FALSE(f.hasPendingChanges());
}

TEST_F(EditorWindowTest, AfficheEventBoundsAndPictureNumbers) {
    // Picture 0 lies below the library's range and 500 above it; 3 is a number it holds.
    EvAgenda zero = ev(QDate(2030, 5, 2), "09:00:00", "zero");
    zero.numImage = 0;
    EvAgenda loin = ev(QDate(2030, 5, 3), "09:00:00", "loin");
    loin.numImage = 500;
    EvAgenda trois = ev(QDate(2030, 5, 4), "09:00:00", "trois");
    trois.numImage = 3;
    frmAgenda &f = open({zero, loin, trois});
    // 0 shows record 1 with "Plus d'alerte !" in front of its state text. -1 also ends on record
    // 1, and 9 on the last of the three records.
    f.AfficheEvent(0);
    EXPECT_EQ(f.numEvCourant(), 1);
    EXPECT_TRUE(editor::labToday(f)->text().startsWith(QStringLiteral("Plus d'alerte !Evénement actif\n")));
    f.AfficheEvent(-1);
    EXPECT_EQ(f.numEvCourant(), 1);
    f.AfficheEvent(9);
    EXPECT_EQ(f.numEvCourant(), 3);
    EXPECT_EQ(editor::HScrollImage(f)->value(), 3);
    EXPECT_EQ(editor::TxtImag(f)->text(), QStringLiteral("3"));
    // The images are compared, not the pixmaps, since two pixmaps may hold the same picture
    // without being the same object.
    EXPECT_EQ(editor::Image1(f)->pixmap().toImage(), f.ImageList1.pixmap(3).toImage());

    // Numbers the library does not hold: no picture, and the number survives a save.
    for (int n : {1, 2}) {
        f.AfficheEvent(n);
        EXPECT_TRUE(editor::Image1(f)->pixmap().isNull()) << n;
        // The chooser stays between 1 and the library's count even for 0 and 500. The numbers
        // found in the file after the save therefore cannot have come from the chooser.
        EXPECT_GE(editor::HScrollImage(f)->value(), 1);
        EXPECT_LE(editor::HScrollImage(f)->value(), f.ImageList1.count());
        // Changing another field gives a real save, which has to carry the picture number along
        // untouched.
        click(editor::OptionRap(f)[3]);
        click(editor::cmdValid(f));
    }
    EXPECT_EQ(record(1).numImage, 0);
    EXPECT_EQ(record(2).numImage, 500);
    // A picture chosen by the user replaces it.
    f.AfficheEvent(2);
    // Once the chooser moves, its value takes over from the kept number: 500 becomes 5 in the
    // file.
    editor::HScrollImage(f)->setValue(5);
    EXPECT_EQ(editor::TxtImag(f)->text(), QStringLiteral("5"));
    EXPECT_FALSE(editor::Image1(f)->pixmap().isNull());
    click(editor::cmdValid(f));
    EXPECT_EQ(record(2).numImage, 5);
    EXPECT_TRUE(dialogs->shown.empty());

    // The number box moves the chooser; other texts are ignored.
    for (const auto &[texte, attendu] : std::vector<std::pair<QString, int>>{
             {"7", 7}, {"abc", 7}, {"0", 7}, {"999", 9}, {"2", 2}}) {  // "999": its "9" moves, the rest is out of range
        // Each text starts from where the previous one left the chooser: "abc" and "0" are
        // expected to give 7 only because "7" came first.
        type(editor::TxtImag(f), texte);
        EXPECT_EQ(editor::HScrollImage(f)->value(), attendu) << texte.toStdString();
    }
    EXPECT_TRUE(f.hasPendingChanges());
}

// ---------------------------------------------------------------- navigation

TEST_F(EditorWindowTest, EveryControlMovesThroughTheRecords) {
    frmAgenda &f = open();
    editor::cmbNameEvent(f)->setCurrentIndex(0);  // a pick in the title list
    EXPECT_EQ(f.numEvCourant(), 1);
    editor::cmbDate(f)->setCurrentIndex(1);  // a pick in the date list
    EXPECT_EQ(f.numEvCourant(), 2);
    // The title list and the date list follow each other: a pick in one moves the index of the
    // other.
    EXPECT_EQ(editor::cmbNameEvent(f)->currentIndex(), 1);
    EXPECT_TRUE(f.appointmentLayout());
    // The up arrow raises the record number, from 2 to 3, and the down arrow brings it back.
    QTest::keyClick(editor::UpDownEvent(f), Qt::Key_Up);
    EXPECT_EQ(f.numEvCourant(), 3);
    QTest::keyClick(editor::UpDownEvent(f), Qt::Key_Down);
    EXPECT_EQ(f.numEvCourant(), 2);

    // The record-number box: 0 is the first, past the end the last, other texts nothing.
    const std::vector<std::pair<QString, long>> numbers = {
        {"1", 1}, {"0", 1}, {"99", 3}, {"abc", 3}, {"-2", 3}, {"2.5", 3}, {" 2 ", 2}};
    // The order of the texts matters. "99" goes to record 3, and "abc", "-2" and "2.5" must then
    // leave it there. The last one, " 2 ", shows that blanks around a number are accepted and that
    // the refused texts did not block the box.
    for (const auto &[texte, attendu] : numbers) {
        type(editor::TxtIdEvt(f), texte);
        QTest::keyClick(editor::TxtIdEvt(f), Qt::Key_Return);
        EXPECT_EQ(f.numEvCourant(), attendu) << texte.toStdString();
    }

    // The day list.
    f.AfficheEvent(1);
    // The day list follows the record shown and holds the events of its day alone.
    EXPECT_EQ(items(editor::listDay(f)), QStringList{"30/04/2030 Ancien"});
    EXPECT_FALSE(f.hasPendingChanges());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(EditorWindowTest, DayListOfACrowdedDayListsEveryEventInFileOrder) {
    // The day before, three thousand events on one day, the day after.
    QByteArray fichier = fixtures::file({ev(QDate(2030, 5, 1), "23:00:00", "veille")});
    QStringList attendus;
    // Steps of 28 seconds keep the whole series within one day: the last, 2999 x 28 = 83972 s, is
    // 23:19:32. The times rise with i, so the file is in date and time order.
    for (int i = 0; i < 3000; ++i) {
        const QString heure = QTime(0, 0).addSecs(i * 28).toString(QStringLiteral("hh:mm:ss"));
        const QString titre = QStringLiteral("Réunion n°%1").arg(i);
        fichier += fixtures::file({ev(QDate(2030, 5, 2), heure, titre)});
        attendus << QStringLiteral("02/05/2030 ") + titre;
    }
    fichier += fixtures::file({ev(QDate(2030, 5, 3), "08:00:00", "lendemain")});
    writeFile("agenda/agenda.dat", fichier);
    frmAgenda &f = openWritten();

    // "veille" is record 1, the crowded day takes 2 to 3001 and "lendemain" is 3002. The first and
    // the last record of the day must both give the full list, without a line from either
    // neighbour.
    const struct {
        long shown;
        QStringList lines;
    } cases[] = {
        {1, {"01/05/2030 veille"}},
        {2, attendus},
        {3001, attendus},
        {3002, {"03/05/2030 lendemain"}},
    };
    for (const auto &c : cases) {
        f.AfficheEvent(c.shown);
        EXPECT_EQ(items(editor::listDay(f)), c.lines) << c.shown;
    }
    // Rows name their records: a click shows it, and its row stays selected.
    f.AfficheEvent(2);
    // The last row, the first and one in the middle, so that the list has to jump a long way each
    // time.
    for (const int row : {2999, 0, 1500}) {
        // clickRow needs a row that is in view; without the scroll, the click for row 2999 would
        // fall outside the viewport.
        editor::listDay(f)->scrollTo(editor::listDay(f)->model()->index(row, 0));
        clickRow(editor::listDay(f), row);
        // Row 0 of the list is record 2, because "veille" comes before it in the file.
        EXPECT_EQ(f.numEvCourant(), row + 2) << row;
        EXPECT_EQ(editor::cmbNameEvent(f)->currentText(), QStringLiteral("Réunion n°%1").arg(row));
        EXPECT_EQ(editor::listDay(f)->currentIndex().row(), row);
        // Moving to another record of the same day must leave the lines as they were.
        EXPECT_EQ(items(editor::listDay(f)), attendus);
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(EditorWindowTest, DayListAndCalendar) {
    frmAgenda &f = open({ev(QDate(2030, 5, 2), "09:00:00", "matin"), ev(QDate(2030, 5, 2), "18:00:00", "soir"),
                         ev(QDate(2030, 1, 15), "09:00:00", "janvier", -7)});
    f.AfficheEvent(1);
    ASSERT_EQ(items(editor::listDay(f)), (QStringList{"02/05/2030 matin", "02/05/2030 soir"}));
    // Row 1 is "soir", the second record of the file.
    clickRow(editor::listDay(f), 1);
    EXPECT_EQ(f.numEvCourant(), 2);
    EXPECT_EQ(editor::listDay(f)->currentIndex().row(), 1);

    // A calendar click writes the date and marks the record, and lists that day.
    emit editor::MonthView1(f)->DateClick(QDate(2030, 5, 9));
    EXPECT_EQ(editor::txtDate(f)->text(), QStringLiteral("09/05/2030"));
    EXPECT_TRUE(f.hasPendingChanges());
    EXPECT_EQ(items(editor::listDay(f)), QStringList{"Aucun événement pour le 09/05/2030"});
    EXPECT_EQ(editor::LabJourSem(f)->text(), QStringLiteral("Pour jeudi"));
    // The new date is only in the window: the file keeps 02/05 until the record is validated.
    EXPECT_EQ(record(2).dateEv, ev(QDate(2030, 5, 2), "", "").dateEv);
    // The "Aucun événement" line names no record.
    clickRow(editor::listDay(f), 0);
    EXPECT_EQ(f.numEvCourant(), 2);
    EXPECT_TRUE(dialogs->shown.empty());

    // Three months at a time, across the years.
    editor::MonthView1(f)->setFirstMonth(2030, 1);
    // From January 2030, three months back is October 2029. Below, three months on from November
    // 2030 is February 2031.
    click(editor::cmdMoinsMois(f));
    EXPECT_EQ(editor::MonthView1(f)->Month(), 10);
    EXPECT_EQ(editor::MonthView1(f)->Year(), 2029);
    editor::MonthView1(f)->setFirstMonth(2030, 11);
    click(editor::cmdPlusMois(f));
    EXPECT_EQ(editor::MonthView1(f)->Month(), 2);
    EXPECT_EQ(editor::MonthView1(f)->Year(), 2031);
}

TEST_F(EditorWindowTest, TheDateBoxIsCheckedOnEnterAndWhenLeft) {
    frmAgenda &f = open();
    // Gives the box the focus, so that Return is pressed in the box the user is in.
    editor::txtDate(f)->setFocus();
    type(editor::txtDate(f), QStringLiteral("15/08/2030"));
    QTest::keyClick(editor::txtDate(f), Qt::Key_Return);
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(editor::MonthView1(f)->value(), QDate(2030, 8, 15));
    EXPECT_EQ(editor::LabJourSem(f)->text(), QStringLiteral("Pour jeudi"));
    EXPECT_EQ(editor::LabListDay(f)->text(), QStringLiteral("Tous les événements du 15/08/2030 :"));
    // An accepted date passes the user on to the start time, with its text selected and ready to
    // be typed over.
    EXPECT_EQ(editor::txtHeure(f)[0]->selectedText(), QStringLiteral("07:30:00"));
    EXPECT_TRUE(f.hasPendingChanges());

    // Well formed, but June has 30 days: the shape of the text is not enough for a date to pass.
    type(editor::txtDate(f), QStringLiteral("31/06/2030"));
    QTest::keyClick(editor::txtDate(f), Qt::Key_Return);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, QStringLiteral("Format de la date"));
    EXPECT_EQ(editor::txtDate(f)->cursorPosition(), 0);
    EXPECT_EQ(editor::MonthView1(f)->value(), QDate(2030, 8, 15));  // nothing else changes

    // A click on the validate button gives one message, its own.
    f.activateWindow();
    // The wrong date is still in the box, which has the focus when the button is clicked. A check
    // on leaving the box and the check of the button could both speak, and a single message must
    // come out.
    editor::txtDate(f)->setFocus();
    // Forgets the message of the Return above, so that the count of one concerns the click alone.
    dialogs->clear();
    click(editor::cmdValid(f));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, QStringLiteral("Format de la date"));
    EXPECT_TRUE(f.hasPendingChanges());
}

namespace {

// The result list's rows as its model gives them, counting the lines asked for.
class CountingLines : public QIdentityProxyModel {
public:
    // Mutable because data() is const and still has to count.
    mutable int lines = 0;
    QVariant data(const QModelIndex &index, int role) const override {
        // Only the text of a line is counted. A view also asks for fonts, colours and other roles,
        // which do not make a line.
        if (role == Qt::DisplayRole)
            ++lines;
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

// Types a search that matches 3000 events and checks that the view asks for the text of the few
// rows it shows, not for the whole list.
TEST_F(EditorWindowTest, ASearchListingEveryEventMakesOnlyTheLinesOnScreen) {
    QByteArray fichier;
    // Ten events a day from 01/06/2030, at hours 08 to 17, which keeps the file in order. Event
    // 2999 falls 299 days later, on 27/03/2031, the date expected from the last row below.
    for (int i = 0; i < 3000; ++i)
        fichier += fixtures::file({ev(QDate(2030, 6, 1).addDays(i / 10), QStringLiteral("%1:00:00").arg(8 + i % 10, 2, 10, QLatin1Char('0')),
                                      QStringLiteral("Tâche n°%1").arg(i))});
    writeFile("agenda/agenda.dat", fichier);
    frmAgenda &f = openWritten();
    CountingLines compte;
    // The counting model sits between the list and the real results before the search starts, so
    // no request for a line escapes the count.
    compte.setSourceModel(f.resultsModel());
    editor::ListResult(f)->setModel(&compte);

    editor::cmbDate(f)->lineEdit()->selectAll();
    // "che n" is found in the middle of "Tâche n°" and avoids its accented letters, which
    // keyClicks is not meant for.
    QTest::keyClicks(editor::cmbDate(f)->lineEdit(), QStringLiteral("che n"));
    ASSERT_TRUE(waitFor([&f] { return f.search()->state() == EventSearch::State::Finished; }, 20000));
    // Gives the list a chance to lay out and paint itself, which is when it asks for its lines.
    pumpEvents(0);
    ASSERT_EQ(compte.rowCount(), 3000);
    // This reading passes through the counter as well and adds one line to it.
    EXPECT_EQ(compte.index(2999, 0).data().toString(), QStringLiteral("27/03/2031 Tâche n°2999"));
    // A few screens of lines at most, however many rows the list holds.
    EXPECT_LT(compte.lines, 300);
    // The list gets its own model back before the counting one goes out of scope, so it is not
    // left pointing at a model that no longer exists.
    editor::ListResult(f)->setModel(f.resultsModel());
}

TEST_F(EditorWindowTest, DropDownsTurnClicksOnAndTheCloseBoxOnlyHides) {
    frmAgenda &f = open();
    for (QComboBox *c : {editor::cmbDate(f), editor::cmbNameEvent(f)}) {
        // Set off by hand for each list, so that the value found after showPopup() can only come
        // from opening that list.
        f.clicEnab = false;
        c->showPopup();
        EXPECT_TRUE(f.clicEnab);
        c->hidePopup();
    }
    // Leaves a change pending, which the close box must neither ask about nor drop.
    QTest::keyClicks(editor::rtbComment(f), QStringLiteral("!"));
    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(dialogs->shown.empty());  // no question from the close box
    // The same window object is still registered: closing has hidden it and not destroyed it.
    EXPECT_EQ(Forms::find<frmAgenda>(), &f);
    EXPECT_TRUE(f.hasPendingChanges());
}

TEST_F(EditorWindowTest, SearchListsResultsAndAClickShowsOne) {
    frmAgenda &f = open();
    editor::cmbDate(f)->lineEdit()->selectAll();
    QTest::keyClicks(editor::cmbDate(f)->lineEdit(), QStringLiteral("dent"));
    // The caption changes as soon as the keys are in, before any result. The results come later
    // through the event loop, hence the waits.
    EXPECT_EQ(editor::labNumbEvent(f)->text(), QStringLiteral("Recherche de dent..."));
    ASSERT_TRUE(waitFor([&] { return items(editor::ListResult(f)) == QStringList{"02/05/2030 Dentiste"}; }))
        << items(editor::ListResult(f)).join(u'|').toStdString();
    EXPECT_EQ(editor::labListArchive(f)->text(), QStringLiteral("Recherche de dent : 1 événement trouvé"));
    frmHebdo &h = Forms::get<frmHebdo>();
    EXPECT_EQ(h.frameSearch->title(), QStringLiteral("Recherche de dent : 1 événement trouvé"));
    // The planner's list receives the same result, with the record number, 2, as the item's data.
    ASSERT_EQ(h.cmbSearch->count(), 1);
    EXPECT_EQ(h.cmbSearch->itemData(0).toInt(), 2);
    clickRow(editor::ListResult(f), 0);
    EXPECT_EQ(f.numEvCourant(), 2);

    // Renumbering the records drops the results and runs the search again. The record
    // put first is no alert due already: its ring, a second later on a slow machine,
    // would switch the editor off under the keys typed below.
    int mode = 1;
    ASSERT_TRUE(f.WriteFich(4, ev(QDate(2030, 4, 1), "09:00:00", "Premier", -7), mode).ok);
    // The old lines must go at once, before the new search ends: the numbers behind them name
    // other records from now on.
    EXPECT_EQ(editor::ListResult(f)->model()->rowCount(), 0);
    ASSERT_TRUE(waitFor([&] { return editor::ListResult(f)->model()->rowCount() == 1; }));
    // This role holds 2 for the third record, one less than its number, whereas the planner's item
    // data above held 2 for record 2.
    EXPECT_EQ(editor::ListResult(f)->model()->index(0, 0).data(Qt::UserRole).toInt(), 2);  // Dentiste is record 3 now

    // The planner's box searches through the editor's.
    h.cmbSearch->lineEdit()->selectAll();
    QTest::keyClicks(h.cmbSearch->lineEdit(), QStringLiteral("poub"));
    EXPECT_TRUE(waitFor([&] { return items(editor::ListResult(f)) == QStringList{"06/05/2030 Poubelles"}; }))
        << items(editor::ListResult(f)).join(u'|').toStdString();
    // The results arriving must not overwrite the text being typed in the planner's box.
    EXPECT_EQ(h.cmbSearch->currentText(), QStringLiteral("poub"));

    editor::cmbDate(f)->lineEdit()->selectAll();
    QTest::keyClicks(editor::cmbDate(f)->lineEdit(), QStringLiteral("zzz"));
    // A search without result shows one line saying so, so a row in the list is not always an
    // event.
    EXPECT_TRUE(waitFor([&] { return items(editor::ListResult(f)) == QStringList{"Aucun événement trouvé."}; }))
        << items(editor::ListResult(f)).join(u'|').toStdString();
    EXPECT_EQ(h.frameSearch->title(), QStringLiteral("Recherche de zzz(Pas trouvé)"));
}

// ---------------------------------------------------------------- the marker

TEST_F(EditorWindowTest, EditsShowTheMarkerAndDisplayDoesNot) {
    frmAgenda &f = open();
    // One way of changing a record: a name for the failure message and the action that makes the
    // change.
    struct Edit {
        const char *what;
        std::function<void()> act;
    };
    const std::vector<Edit> edits = {
        {"title", [&] { QTest::keyClicks(editor::cmbNameEvent(f)->lineEdit(), "x"); }},
        {"date", [&] { QTest::keyClicks(editor::txtDate(f), "1"); }},
        {"start", [&] { QTest::keyClicks(editor::txtHeure(f)[0], "1"); }},
        {"picture", [&] { editor::HScrollImage(f)->setValue(editor::HScrollImage(f)->value() + 1); }},
        {"beep", [&] { click(editor::ChkSon(f)); }},
        {"recurrence", [&] { click(editor::OptionRap(f)[3]); }},
        {"comment", [&] { QTest::keyClicks(editor::rtbComment(f), "x"); }},
    };
    for (const Edit &e : edits) {
        f.AfficheEvent(3);
        // Hiding the validate button takes the marker off without a question. AfficheEvent leaves
        // the marker on, so without this line each edit after the first would pass thanks to the
        // one before it.
        editor::cmdValid(f)->hide();
        e.act();
        EXPECT_TRUE(f.hasPendingChanges()) << e.what;
        f.AfficheEvent(1);
        EXPECT_TRUE(f.hasPendingChanges()) << e.what;  // display leaves it
    }
    // The validate button spans the block that runs from the top left of the tooltip box to the
    // bottom right of the import button.
    EXPECT_TRUE(editor::cmdValid(f)->geometry() == QRect(editor::chkOption(f)->geometry().topLeft(), editor::cmdImport(f)->geometry().bottomRight()));
}

TEST_F(EditorWindowTest, TitleIsCutAtFortyAndALongCommentTurnsRed) {
    frmAgenda &f = open();
    editor::cmbNameEvent(f)->lineEdit()->selectAll();
    QTest::keyClicks(editor::cmbNameEvent(f)->lineEdit(), QString(45, u'a'));
    // The last five of the 45 letters are refused as they are typed, and the title kept by the
    // window is cut at the same length.
    EXPECT_EQ(editor::cmbNameEvent(f)->currentText(), QString(40, u'a'));
    EXPECT_EQ(f.titreEvCourant(), QString(40, u'a'));
    // The record already has a comment, which would distort the count.
    editor::rtbComment(f)->clear();
    QTest::keyClicks(editor::rtbComment(f), QString(201, u'c'));
    // 200 characters allowed less 201 typed gives -1. The excess is shown but not refused here;
    // the cut comes on validation.
    EXPECT_EQ(editor::LabReste(f)->text(), QStringLiteral("-1"));
    EXPECT_TRUE(editor::LabReste(f)->isVisible());
    EXPECT_EQ(editor::rtbComment(f)->palette().color(QPalette::Base), QColor(255, 128, 128));
}

// ---------------------------------------------------------------- creating and validating

TEST_F(EditorWindowTest, AnAlertForInTwoMinutesIsCreatedValidatedAndListed) {
    frmAgenda &f = open();
    click(editor::cmdNew(f));
    // Today at noon goes between the appointment of tomorrow and yesterday's alert.
    EXPECT_EQ(editor::labNumbEvent(f)->text(), QStringLiteral("Création de l'événement n°2"));
    EXPECT_TRUE(f.hasPendingChanges());
    EXPECT_TRUE(editor::cmdNew(f)->isHidden());
    EXPECT_TRUE(editor::cmbNameEvent(f)->hasFocus());
    EXPECT_EQ(editor::cmbNameEvent(f)->lineEdit()->selectedText(), QStringLiteral("titre de l'événement"));
    // A new alert is written at once with the inactive code -7, so it cannot ring before the user
    // has filled it in. Validation turns it into 7.
    EXPECT_EQ(editor::labToday(f)->text(), QStringLiteral("\nEvénement déjà déclenché (inactif)"));
    EXPECT_TRUE(editor::OptionRap(f)[7]->isChecked());
    EvAgenda cree = ev(kMercredi, "12:00:00", "titre de l'événement", -7);
    cree.commentaire = QStringLiteral("Commentaire pour l'événement :");
    // Pads the texts to their widths in the file, without which the bytes could not be compared.
    cree.normaliseWidths();
    ASSERT_EQ(titles(), (QStringList{"Ancien", "titre de l'événement", "Dentiste", "Poubelles"}));
    // A record takes 274 bytes and the file has no header, so record 2 starts at 274.
    EXPECT_EQ(readFile("agenda/agenda.dat").mid(274, 274), cree.toBytes());

    // Uses keys() and not type(): the default title is already selected after the creation, and
    // the first letter has to replace it without help.
    keys(editor::cmbNameEvent(f)->lineEdit(), QStringLiteral("Appeler Zoé"));
    // Typed with one digit for the hour, stored and shown again as 08:17:42.
    type(editor::txtHeure(f)[0], QStringLiteral("8:17:42"));
    click(editor::cmdValid(f));
    EXPECT_TRUE(dialogs->shown.empty());
    EvAgenda attendu = cree;
    attendu.titre = QStringLiteral("Appeler Zoé");
    attendu.heureDebut = QStringLiteral("08:17:42");
    attendu.codeRappel = 7;
    attendu.normaliseWidths();
    const QByteArray d = readFile("agenda/agenda.dat");
    ASSERT_EQ(d.size(), 4 * 274);
    EXPECT_EQ(d.mid(274, 274), attendu.toBytes());
    EXPECT_EQ(editor::txtHeure(f)[0]->text(), QStringLiteral("08:17:42"));
    EXPECT_FALSE(f.hasPendingChanges());
    EXPECT_FALSE(editor::cmdNew(f)->isHidden());
    EXPECT_EQ(editor::cmbDate(f)->itemText(1), QStringLiteral("01/05/2030 Appeler Zoé"));
    // The title list shows the title at its full width in the file, padded with blanks to 40.
    EXPECT_EQ(editor::cmbNameEvent(f)->itemText(1), QStringLiteral("Appeler Zoé").leftJustified(40));
    EXPECT_EQ(editor::labNumbEvent(f)->text(), QStringLiteral("Evénement n° 2 / 4"));
    EXPECT_EQ(editor::labToday(f)->text(), QStringLiteral("Evénement actif\nA faire Aujourd'hui"));
    EXPECT_EQ(items(editor::listDay(f)), QStringList{"01/05/2030 Appeler Zoé"});
    // Today at 08:17:42 comes before the alert of 06/05, so the new record takes its place as the
    // next to ring.
    EXPECT_EQ(f.numAlerte, 2);  // the next alert now
    EXPECT_TRUE(offers.empty());
}

TEST_F(EditorWindowTest, AnAppointmentChangesPriorityThenIsDeletedOnConfirmation) {
    frmAgenda &f = open();
    editor::cmbDate(f)->setCurrentIndex(1);
    ASSERT_TRUE(f.appointmentLayout());
    EXPECT_TRUE(editor::OptRdv(f)[1]->isChecked());
    EXPECT_EQ(editor::txtHeure(f)[1]->text(), QStringLiteral("11:30:00"));
    click(editor::OptRdv(f)[2]);
    EXPECT_TRUE(f.hasPendingChanges());
    click(editor::cmdValid(f));
    // The third priority button stores -10; the other fields must come back unchanged.
    EvAgenda attendu = rdv(QDate(2030, 5, 2), "10:00:00", "11:30:00", "Dentiste", -10);
    attendu.normaliseWidths();
    EXPECT_EQ(readFile("agenda/agenda.dat").mid(274, 274), attendu.toBytes());
    ASSERT_EQ(offers.size(), 1u);  // the alert before it is offered
    EXPECT_EQ(offers[0], attendu);
    EXPECT_TRUE(editor::OptRdv(f)[2]->isChecked());

    // No keeps it; Yes deletes it and shows the record that followed.
    dialogs->answer(Msg::No);
    click(editor::cmdDel(f));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, QStringLiteral("Agenda : Confirmer la suppression"));
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("Etes-vous sûr(e) de vouloir supprimer l'événement n°2\nDentiste"));
    EXPECT_EQ(titles().size(), 3);
    dialogs->answer(Msg::Yes);
    click(editor::cmdDel(f));
    EXPECT_EQ(titles(), (QStringList{"Ancien", "Poubelles"}));
    // The number stays 2, but it now names "Poubelles", which moved up when record 2 was removed.
    EXPECT_EQ(f.numEvCourant(), 2);
    EXPECT_EQ(editor::cmbNameEvent(f)->currentText(), QStringLiteral("Poubelles"));

    // The last record goes to the new last one; the only record stays.
    dialogs->answer(Msg::Yes);
    click(editor::cmdDel(f));
    EXPECT_EQ(titles(), QStringList{"Ancien"});
    EXPECT_EQ(f.numEvCourant(), 1);
    // No answer is prepared here: with a single record left, the editor refuses without asking for
    // confirmation.
    click(editor::cmdDel(f));
    EXPECT_EQ(dialogs->last()->text, QStringLiteral("Vous ne pouvez pas supprimer le dernier élément"));
    EXPECT_EQ(dialogs->last()->caption, QStringLiteral("Agenda"));
    EXPECT_EQ(titles(), QStringList{"Ancien"});
}

TEST_F(EditorWindowTest, SavingAnAppointmentOffersAnAlertAndOuiCreatesIt) {
    frmAgenda &f = open();
    AlertScheduler *s = AlertScheduler::of(f);
    ASSERT_NE(s, nullptr);
    // Puts the real scheduler in place of the fixture's recorder, so that the offer opens its
    // window.
    f.offerAlertBeforeAppointment = [s](const EvAgenda &r) { s->ProgAlerteRdv(r); };
    editor::cmbDate(f)->setCurrentIndex(1);
    click(editor::OptRdv(f)[2]);
    click(editor::cmdValid(f));
    frmAlerteProg *d = Forms::find<frmAlerteProg>();
    ASSERT_NE(d, nullptr);
    // The editor is disabled while the offer is open and enabled again once it has been answered.
    EXPECT_FALSE(f.isEnabled());
    // One hour before the appointment at 10:00:00.
    EXPECT_EQ(d->txtHeure->text(), QStringLiteral("9:00:00"));
    QTest::mouseClick(d->cmdYes, Qt::LeftButton);
    // Lets the window that was answered finish closing, so that it is no longer found.
    pumpEvents(0);
    EXPECT_EQ(Forms::find<frmAlerteProg>(), nullptr);
    EXPECT_TRUE(f.isEnabled());
    // The alert at 09:00 sorts before its appointment at 10:00 on the same day: it becomes record
    // 2 and the appointment record 3.
    EXPECT_EQ(titles(), (QStringList{"Ancien", "Dentiste", "Dentiste", "Poubelles"}));
    const EvAgenda a = record(2);
    EXPECT_EQ(a.date(), QDate(2030, 5, 2));
    EXPECT_EQ(a.heureDebut, QStringLiteral("09:00:00"));
    // Like any new alert it is stored inactive, and the editor stays in creation with the marker
    // on until the user validates.
    EXPECT_EQ(a.codeRappel, -7);
    EXPECT_EQ(a.numImage, 13);
    EXPECT_EQ(a.Beep, 1);
    // An alert has no end time, and the field is stored as eight blanks.
    EXPECT_EQ(a.heureFin, QString(8, u' '));
    const QString resume = QStringLiteral("Rendez-vous 02/05/2030 de 10:00:00 à 11:30:00\r\ncommentaire de Dentiste");
    // The summary is padded or cut to the 200 characters of the comment field.
    EXPECT_EQ(a.commentaire, (resume + QString(200, u' ')).left(200));
    EXPECT_EQ(record(3).codeRappel, -10);
    EXPECT_EQ(editor::labNumbEvent(f)->text(), QStringLiteral("Création de l'événement n°2"));
    EXPECT_TRUE(f.hasPendingChanges());
    EXPECT_TRUE(editor::OptionRap(f)[7]->isChecked());
}

TEST_F(EditorWindowTest, AnAppointmentFromThePlannerCellTakesItsDayAndRows) {
    frmAgenda &f = open();
    frmHebdo &h = Forms::get<frmHebdo>();
    FlexGrid *g = h.MSHF;
    const int r = 3;
    g->setRow(r);
    g->setCol(4);
    // Selects rows 3 to 5 of column 4: the column gives the day, the first row the start and the
    // last row the end.
    g->setRowSel(r + 2);
    const QDate jour = fonctionsTrov::OleVersDate(double(g->ColData(4)));
    const QString debut = g->TextMatrix(r, 0) + QStringLiteral(":00");
    // The end is the last minute covered by the last row selected: its start plus the row's length
    // in seconds, less 60. With rows of 1800 s, a last row at 10:00 would give 10:29:00.
    qint64 s = fonctionsTrov::HeureEnSec(g->TextMatrix(r + 2, 0) + QStringLiteral(":00")) + h.Reso - 60;
    const QString fin = fonctionsTrov::SecEnHeure(s, false);
    h.menuRdvAdd->trigger();  // the planner asks, the shell's wiring hands the slot to the editor
    // The place of the new record depends on the week the planner shows, so its number is read
    // from the editor and not assumed.
    const long n = f.numEvCourant();
    const EvAgenda e = record(int(n));
    EXPECT_EQ(e.titre.trimmed(), QStringLiteral("titre du rendez-vous"));
    EXPECT_EQ(e.date(), jour);
    EXPECT_EQ(e.heureDebut, debut);
    EXPECT_EQ(e.heureFin.trimmed(), fin);
    EXPECT_EQ(e.codeRappel, -9);
    EXPECT_EQ(e.numImage, 12);
    EXPECT_EQ(e.Beep, 0);
    EXPECT_EQ(e.commentaire.trimmed(), QStringLiteral("Commentaire pour le Rendez-vous :"));
    EXPECT_TRUE(f.appointmentLayout());
    EXPECT_TRUE(f.hasPendingChanges());
}

TEST_F(EditorWindowTest, EveryCheckOfTheValidationHasItsMessage) {
    struct Case {
        int record;  // 3 alert, 2 appointment
        QString date, debut, fin;
        QString caption, text;
    };
    const QString heure = QStringLiteral("L'heure n'est pas correcte.\nFormat de l'heure hh:mm:ss ou hh:mm\nVeuillez rectifier.");
    const QString date = QStringLiteral("La date n'est pas correcte.\nFormat de la date jj/mm/aaaa\nVeuillez rectifier.");
    const QString ordre = QStringLiteral("L'heure du début de rendez-vous doit être\nplus petite que celle de fin");
    // Among the refusals: April has 30 days, 2031 is not a leap year, "6/5/2030" lacks its zeros,
    // and an end equal to the start is as wrong as an earlier one.
    const std::vector<Case> cases = {
        {3, "06/05/2030", "25:00", "", "Format de l'Heure", heure},
        {3, "06/05/2030", "", "", "Format de l'Heure", heure},
        {3, "31/04/2030", "07:30:00", "", "Format de la date", date},
        {3, "29/02/2031", "07:30:00", "", "Format de la date", date},
        {3, "6/5/2030", "07:30:00", "", "Format de la date", date},
        {2, "02/05/2030", "10:00:00", "9h", "Format de l'Heure", heure},
        {2, "02/05/2030", "10:00:00", "10:00", "Agenda : Erreur heures de rendez-vous", ordre},
        {2, "02/05/2030", "10:00:00", "09:59:59", "Agenda : Erreur heures de rendez-vous", ordre},
    };
    frmAgenda &f = open();
    const QByteArray avant = readFile("agenda/agenda.dat");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + c.debut.toStdString() + " " + c.date.toStdString());
        // Shows the record again to put back the good values, so that each case holds only its own
        // mistake.
        f.AfficheEvent(c.record);
        editor::txtDate(f)->setText(c.date);
        editor::txtHeure(f)[0]->setText(c.debut);
        if (c.record == 2)
            editor::txtHeure(f)[1]->setText(c.fin);
        dialogs->clear();
        click(editor::cmdValid(f));
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].caption, c.caption);
        EXPECT_EQ(dialogs->shown[0].text, c.text);
        EXPECT_TRUE(f.hasPendingChanges());
        // The wrong text stays in the box for the user to correct.
        EXPECT_EQ(editor::txtDate(f)->text(), c.date);
        EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
        // Clicks must work again after a refusal, or the lists would stay without effect.
        EXPECT_TRUE(f.clicEnab);
    }
    EXPECT_TRUE(offers.empty());

    // A time of hours and minutes is written back whole and stored so.
    f.AfficheEvent(2);
    editor::txtHeure(f)[0]->setText("9:30");
    dialogs->clear();
    click(editor::cmdValid(f));
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(record(2).heureDebut, QStringLiteral("09:30:00"));
}

TEST_F(EditorWindowTest, ValidationStoresDefaultsCodesAndCutsTheComment) {
    EvAgenda cinq = ev(QDate(2030, 5, 3), "09:00:00", "cinq minutes", 1);
    frmAgenda &f = open({cinq, rdv(QDate(2030, 5, 4), "10:00:00", "11:00:00", "rdv", -8)});
    f.AfficheEvent(1);
    // Set in one go, so the limit is applied by the save and not by the typing: 250 characters
    // become 200 in the file.
    editor::rtbComment(f)->setPlainText(QString(250, u'z'));
    click(editor::cmdValid(f));
    EXPECT_EQ(record(1).codeRappel, 2);  // in five minutes shows and saves as every 15 minutes
    EXPECT_EQ(record(1).commentaire, QString(200, u'z'));
    // No button chosen: once for an alert, normal for an appointment.
    f.AfficheEvent(1);
    // The record was just saved with code 2, so the 7 found afterwards can only be the default. In
    // the same way, record 2 starts from -8 before it becomes -9.
    editor::OptionRap(f)[2]->setChecked(false);
    click(editor::cmdValid(f));
    EXPECT_EQ(record(1).codeRappel, 7);
    f.AfficheEvent(2);
    editor::OptRdv(f)[0]->setChecked(false);
    editor::txtHeure(f)[1]->setText("11:00:00");
    click(editor::cmdValid(f));
    EXPECT_EQ(record(2).codeRappel, -9);
}

// ---------------------------------------------------------------- pending changes

TEST_F(EditorWindowTest, LeavingAChangedRecordAsksFirst) {
    frmAgenda &f = open();
    // The question quotes the title as it is being edited, not the one stored in the file.
    const QString question = QStringLiteral("L'événement n°3 a été changé :\nPoubelles vertes\n\nVoulez-vous d 'abord y enregistrer les changements ?");
    QTest::keyClicks(editor::cmbNameEvent(f)->lineEdit(), QStringLiteral(" vertes"));
    const QByteArray avant = readFile("agenda/agenda.dat");

    // Annuler: the lists go back, the changes stay.
    dialogs->answer(Msg::Cancel);
    editor::cmbDate(f)->setCurrentIndex(0);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, QStringLiteral("Agenda : Enregistrer les changements"));
    EXPECT_EQ(dialogs->shown[0].text, question);
    // The low three bits of the style hold the set of buttons, so an icon flag does not disturb
    // the comparison.
    EXPECT_EQ(dialogs->shown[0].style & 7, int(Msg::YesNoCancel));
    EXPECT_EQ(f.numEvCourant(), 3);
    // The pick had already moved the list to index 0. Cancelling must bring both lists back to
    // record 3 without overwriting the title being typed.
    EXPECT_EQ(editor::cmbNameEvent(f)->currentIndex(), 2);
    EXPECT_EQ(editor::cmbDate(f)->currentIndex(), 2);
    EXPECT_EQ(editor::cmbNameEvent(f)->currentText(), QStringLiteral("Poubelles vertes"));
    EXPECT_TRUE(f.hasPendingChanges());
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);

    // Oui with a wrong date: its message, and the record stays.
    editor::txtDate(f)->setText("32/05/2030");
    dialogs->answer(Msg::Yes);
    editor::cmbNameEvent(f)->setCurrentIndex(0);
    // The question itself was shown just before, so the last dialog is the one to look at.
    EXPECT_EQ(dialogs->last()->caption, QStringLiteral("Format de la date"));
    EXPECT_EQ(f.numEvCourant(), 3);
    EXPECT_EQ(editor::cmbNameEvent(f)->currentIndex(), 2);
    EXPECT_TRUE(f.hasPendingChanges());

    // Oui: saved and shown at its place; the pick is not shown.
    editor::txtDate(f)->setText("06/05/2030");
    // With the date right again, Yes saves the record. It keeps its date and so its place, 3, and
    // the editor stays on it although record 1 was picked.
    dialogs->answer(Msg::Yes);
    editor::cmbNameEvent(f)->setCurrentIndex(0);
    EXPECT_EQ(record(3).titre.trimmed(), QStringLiteral("Poubelles vertes"));
    EXPECT_EQ(f.numEvCourant(), 3);
    EXPECT_FALSE(f.hasPendingChanges());

    // Non: dropped, the pick is shown, the file kept.
    QTest::keyClicks(editor::cmbNameEvent(f)->lineEdit(), QStringLiteral("!"));
    // Taken after the typing: the file must not move, neither from the keys nor from answering No.
    const QByteArray sauve = readFile("agenda/agenda.dat");
    dialogs->answer(Msg::No);
    editor::cmbNameEvent(f)->setCurrentIndex(0);
    EXPECT_EQ(f.numEvCourant(), 1);
    EXPECT_FALSE(f.hasPendingChanges());
    EXPECT_EQ(readFile("agenda/agenda.dat"), sauve);

    // The record-number box asks nothing.
    QTest::keyClicks(editor::cmbNameEvent(f)->lineEdit(), QStringLiteral("!"));
    dialogs->clear();
    type(editor::TxtIdEvt(f), "2");
    QTest::keyClick(editor::TxtIdEvt(f), Qt::Key_Return);
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(f.numEvCourant(), 2);
    // The marker stays on although another record is now shown, as it does when AfficheEvent is
    // called directly.
    EXPECT_TRUE(f.hasPendingChanges());
}

TEST_F(EditorWindowTest, NewWhileChangesArePendingAsksAndCancelCreatesNothing) {
    frmAgenda &f = open();
    QTest::keyClicks(editor::rtbComment(f), QStringLiteral("!"));
    const QByteArray avant = readFile("agenda/agenda.dat");
    // Cancel must stop the creation before anything is written: same bytes, same record on screen.
    dialogs->answer(Msg::Cancel);
    click(editor::cmdNew(f));
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
    EXPECT_EQ(f.numEvCourant(), 3);
    // No drops the change to the comment, and the creation then goes ahead.
    dialogs->answer(Msg::No);
    click(editor::cmdNew(f));
    EXPECT_EQ(titles().size(), 4);
    EXPECT_EQ(editor::labNumbEvent(f)->text(), QStringLiteral("Création de l'événement n°2"));

    // Closing with changes pending asks too; Non hides the window.
    dialogs->answer(Msg::Cancel);
    // The editor's own close button asks, unlike the close box of the window, which hides it
    // without a word.
    click(editor::cmdClose(f));
    EXPECT_TRUE(f.isVisible());
    dialogs->answer(Msg::No);
    click(editor::cmdClose(f));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(titles().size(), 4);  // the new record stays as created
}

// ---------------------------------------------------------------- failures

TEST_F(EditorWindowTest, AFailedWriteIsNeverShownAsSaved) {
    frmAgenda &f = open();
    editor::cmbDate(f)->setCurrentIndex(1);
    click(editor::OptRdv(f)[0]);
    const QByteArray avant = readFile("agenda/agenda.dat");
    // The text returned by this hook makes the write fail before the new file replaces the old
    // one, and it ends up in the message shown to the user.
    f.engine().beforeReplace = [](const QString &) { return QStringLiteral("Disque plein"); };
    ASSERT_TRUE(f.hasPendingChanges());
    ASSERT_TRUE(editor::OptRdv(f)[0]->isChecked());
    click(editor::cmdValid(f));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("Erreur dans WriteFich\nDisque plein"));
    // After a failure the window must look as it did before the click: marker on, chosen priority
    // still checked, clicks enabled.
    EXPECT_TRUE(f.hasPendingChanges());
    EXPECT_TRUE(editor::OptRdv(f)[0]->isChecked());
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
    // The alert is offered for a stored appointment only, so a failed save must not propose one.
    EXPECT_TRUE(offers.empty());
    EXPECT_TRUE(f.clicEnab);

    // A creation that cannot be written leaves no marker and no creation caption.
    dialogs->answer(Msg::No);  // drop the priority change
    // Two dialogs follow the click on New, answered in this order: No to the pending changes, then
    // Ok to the write error.
    dialogs->answer(Msg::Ok);
    click(editor::cmdNew(f));
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
    EXPECT_FALSE(f.hasPendingChanges());
    EXPECT_FALSE(editor::cmdNew(f)->isHidden());
    EXPECT_FALSE(editor::labNumbEvent(f)->text().startsWith(QStringLiteral("Création")));
    EXPECT_TRUE(f.clicEnab);

    // A deletion that cannot be written keeps the record.
    dialogs->answer(Msg::Yes);
    click(editor::cmdDel(f));
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
}

TEST_F(EditorWindowTest, AnEditNeverLandsOnAnotherRecordAfterARewriteElsewhere) {
    frmAgenda &f = open();
    editor::cmbDate(f)->setCurrentIndex(1);  // Dentiste, record 2
    click(editor::OptRdv(f)[2]);
    // Another window puts a record before it, without the editor's reading.
    const QByteArray autre = fixtures::file({ev(QDate(2030, 4, 1), "08:00:00", "Inséré"), record(1), record(2), record(3)});
    writeFile("agenda/agenda.dat", autre);
    // The editor still believes that "Dentiste" is record 2, which is now "Ancien". It has to find
    // the record again by its content, since writing at the old number would overwrite another
    // one.
    click(editor::cmdValid(f));
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(titles(), (QStringList{"Inséré", "Ancien", "Dentiste", "Poubelles"}));
    EXPECT_EQ(record(2).codeRappel, -7);   // Ancien untouched
    EXPECT_EQ(record(3).codeRappel, -10);  // the edit went to Dentiste
    // The display follows the record to its new number.
    EXPECT_EQ(f.numEvCourant(), 3);

    // Deleted elsewhere: told, nothing written, the display refreshed.
    click(editor::OptRdv(f)[0]);
    // Leaves out record 3, "Dentiste", while the editor shows it with a change pending.
    const QByteArray sans = fixtures::file({record(1), record(2), record(4)});
    writeFile("agenda/agenda.dat", sans);
    click(editor::cmdValid(f));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, QStringLiteral("Agenda"));
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("L'événement n°3 a été modifié ou supprimé entre-temps :\nDentiste\n\n"
                                                     "Vos changements n'ont pas été enregistrés."));
    EXPECT_EQ(readFile("agenda/agenda.dat"), sans);
    // The change has no record left to go to, so the marker is taken off and the lists are read
    // again; number 3 is now "Poubelles".
    EXPECT_FALSE(f.hasPendingChanges());
    EXPECT_EQ(editor::cmbNameEvent(f)->count(), 3);
    EXPECT_EQ(editor::cmbNameEvent(f)->currentText(), QStringLiteral("Poubelles"));

    // The same for a deletion.
    f.AfficheEvent(1);
    // Removes "Inséré", the record on screen, behind the editor's back.
    writeFile("agenda/agenda.dat", fixtures::file({record(2), record(3)}));
    dialogs->clear();
    dialogs->answer(Msg::Yes);
    click(editor::cmdDel(f));
    // The confirmation comes first and the refusal second. The record that took number 1,
    // "Ancien", must still be there.
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_TRUE(dialogs->shown[1].text.endsWith(QStringLiteral("Rien n'a été supprimé.")));
    EXPECT_EQ(titles(), (QStringList{"Ancien", "Poubelles"}));
}

// ---------------------------------------------------------------- switches and other windows

TEST_F(EditorWindowTest, TheTooltipSwitchFollowsBothWindowsAndIsSaved) {
    frmAgenda &f = open();
    editor::chkOption(f)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(editor::cmdNew(f)->toolTip().isEmpty());
    // The planner has the same switch, and both must agree after a change made in either state.
    EXPECT_EQ(Forms::get<frmHebdo>().chkOptionValue(), 0);
    editor::chkOption(f)->setCheckState(Qt::Checked);
    EXPECT_EQ(editor::cmdNew(f)->toolTip(), QStringLiteral("Ajouter un événement Validez chaque case avec Entrée"));
    EXPECT_EQ(editor::labNumbEvent(f)->toolTip(), QStringLiteral("n° d'enregistrement dans le fichier agenda.dat"));
    EXPECT_EQ(Forms::get<frmHebdo>().chkOptionValue(), 1);
    EXPECT_EQ(editor::chkOption(f)->toolTip(), QStringLiteral("Activer/ Désactiver les bulles d'aide"));
    // Saved with the other agenda settings.
    EXPECT_EQ(Registry::read(QStringLiteral("Agenda\\Settings\\chkBullesAide")), QStringLiteral("1"));
}

TEST_F(EditorWindowTest, AValidationRefillsAVisiblePlanner) {
    frmAgenda &f = open();
    frmHebdo &h = Forms::get<frmHebdo>();
    h.show();
    // The planner fills itself in steps driven by this timer. Waiting until it stops ensures that
    // the restart seen below comes from the validation and not from the first fill.
    ASSERT_TRUE(waitFor([&] { return !h.TimerFeel->isActive(); }));
    f.AfficheEvent(3);
    click(editor::OptionRap(f)[4]);
    click(editor::cmdValid(f));
    EXPECT_EQ(h.prochainEv, 1);  // the fill starts again from record 1
    // The weekly code 5 has been replaced by that of the button clicked.
    EXPECT_EQ(record(3).codeRappel, 4);
}

TEST_F(EditorWindowTest, TheButtonsOpenTheOtherAgendaWindows) {
    frmAgenda &f = open();
    QTest::keyClicks(editor::rtbComment(f), QStringLiteral("!"));  // none of them asks about changes
    click(editor::cmdExport(f));
    frmExport *e = Forms::find<frmExport>();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Exporter l'Agenda -> fichier.txt"));
    click(editor::cmdImport(f));
    ASSERT_NE(Forms::find<frmImport>(), nullptr);
    EXPECT_TRUE(Forms::find<frmImport>()->isVisible());
    click(editor::cmdHebdo(f));
    EXPECT_TRUE(Forms::get<frmHebdo>().isVisible());
    click(editor::cmdParam(f));
    EXPECT_TRUE(Forms::get<frmParamAgenda>().isVisible());
    // The clicks above went through with a change pending, and the change is still pending
    // afterwards.
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(f.hasPendingChanges());
}

TEST_F(EditorWindowTest, ANewEventFromThePlannerBringsTheEditorInFront) {
    frmAgenda &f = open();
    frmHebdo &h = Forms::get<frmHebdo>();
    // First with the editor visible behind the planner, then with the editor hidden, in which case
    // it must also be shown again.
    for (const bool editeurCache : {false, true}) {
        if (editeurCache)
            f.hide();
        h.show();
        h.raise();
        h.activateWindow();
        // The window system activates a window in its own time. The planner must really be in
        // front first, or the check that follows would prove nothing.
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &h; }));
        dialogs->answer(Msg::No);  // the second time, the first new event is left unsaved
        h.menuAlerteAdd->trigger();
        EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == &f; })) << editeurCache;
        EXPECT_TRUE(f.isVisible()) << editeurCache;
    }
}
