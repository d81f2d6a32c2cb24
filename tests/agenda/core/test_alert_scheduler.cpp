// The road of one alert with the clock set by the test: the one-second check over
// a real agenda.dat, the alert window filled from the record, its close writing
// the next occurrence in order, pause, the ways out, the flash and the beeps.
#include "agenda/core/AlertScheduler.h"
#include "support/EditorControls.h"
#include "agenda/core/BeepSequencer.h"
#include "agenda/core/PictureLibrary.h"
#include "agenda/core/frmAgenda.h"
#include "agenda/core/frmAlert.h"
#include "agenda/core/frmAlerteProg.h"
#include "agenda/core/frmSplashAlert.h"
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/engine/AgendaEngine.h"
#include "common/fonctionsTrov.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/Clock.h"
#include "support/TestEnv.h"
#include "support/SettingsControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using fixtures::ev;

namespace {

// frmAgenda's side of the scheduler, over the real record engine.
class TestHost : public AlertHost {
public:
    // Real engine over the test's agenda.dat, so what the scheduler writes can be read back from
    // the file.
    AgendaEngine engine;
    // The scheduler sets these flags through the overrides below and the tests read them. They
    // also write enabled and unsaved themselves to play the editor.
    bool enabled = true, unsaved = false, timerOn = true, clicEnab = true, windowsEnabled = true;
    // Makes WriteFich report failure without touching the file.
    bool failWrite = false;
    // -1 means that no event has been shown yet; 0 could not say so, since it also stands for no
    // next alert.
    long shown = -1;
    int uploads = 0, writes = 0, addNew = 0;

    long numAlerte() const override { return engine.index().numAlerte; }
    EvAgenda evAlerte() const override { return engine.index().evAlerte; }
    bool editorEnabled() const override { return enabled; }
    bool editorHasUnsavedChanges() const override { return unsaved; }
    void setAlertTimer(bool on) override { timerOn = on; }
    void setClicEnab(bool on) override { clicEnab = on; }
    // Both flags move together here. A test can still set enabled alone, as when something else
    // gives the editor back during an alert.
    void setAgendaWindowsEnabled(bool on) override { windowsEnabled = enabled = on; }
    bool WriteFich(long a, const EvAgenda &ev) override {
        // Counted before the failure test, so writes holds attempts and not successes.
        ++writes;
        if (failWrite)
            return false;
        int mode = 0;
        return engine.WriteFich(a, ev, mode).ok;
    }
    long readFich() override { return engine.readFich().numAlerte; }
    void AfficheEvent(long id) override { shown = id; }
    void ProgrammeUpload() override { ++uploads; }
    QPixmap picture(int n) const override { return library.pixmap(n); }
    // Counts the request and drops the callback: no record is created through this host.
    void AddNewEventFromAlerteProg(const frmAlerteProg::Choix &, const std::function<void()> &) override { ++addNew; }

    PictureLibrary library;
};

// A Monday and the Friday of the same week, which lets the daily code be tried both inside the
// week and across the weekend.
const QDate kLundi(2025, 12, 15);
const QDate kVendredi(2025, 12, 19);

}  // namespace

class AlertSchedulerTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // The first alert after start-up shows no flash. Clearing the mark gives the tests the
        // ordinary road; the start-up test sets it again.
        AgendaSession::shared().setFirstAlert(false);
        param = &Forms::get<frmParamAgenda>();
        // Indices 0 to 4 are Monday to Friday, so a daily alert skips Saturday and Sunday.
        for (int i = 0; i < 7; ++i)
            settingsWindow::ChkJour(*param)[size_t(i)]->setChecked(i < 5);
        settingsWindow::chkBeepEnab(*param)->setChecked(true);
        host = std::make_unique<TestHost>();
        sched = std::make_unique<AlertScheduler>(*host);
    }
    void TearDown() override {
        // The scheduler holds a reference to the host and must go first.
        sched.reset();
        host.reset();
        frmParamAgenda::resetHooks();
        CorvaneTest::TearDown();
    }
    void at(const QDate &d, const char *hms) { Clock::setFixed(QDateTime(d, QTime::fromString(hms, "HH:mm:ss"))); }
    void load(std::initializer_list<EvAgenda> evs) {
        writeFile("agenda/agenda.dat", fixtures::file(evs));
        // Re-reads the file at once, so numAlerte already names the next alert when load returns.
        host->readFich();
    }
    // One tick of the editor's one-second timer.
    void second() {
        // The clock moves before the check: a test set to 09:59:58 makes its first check at
        // 09:59:59. While an alert has stopped the timer, time passes here but no check runs;
        // tests that want one anyway call tick() directly.
        Clock::advance(1);
        if (host->timerOn)
            sched->tick();
    }
    frmAlert *alert() const { return Forms::find<frmAlert>(); }
    void closeAlert() {
        // A failed ASSERT leaves this helper but not the calling test, so many tests check alert()
        // themselves before they use the window.
        ASSERT_NE(alert(), nullptr);
        QTest::mouseClick(alert()->cmdClose, Qt::LeftButton);
        // The window goes 300 ms after its close; the tests let it go at once.
        if (frmAlert *a = alert()) {
            EXPECT_TRUE(a->TimerEnd->isActive());
            EXPECT_EQ(a->TimerEnd->interval(), 300);
            // Changing the interval of a running timer restarts it, so the window goes at the next
            // turn of the event loop.
            a->TimerEnd->setInterval(0);
        }
        EXPECT_TRUE(waitFor([this] { return alert() == nullptr; }, 2000));
    }
    // n counts from 1 in file order, while titles() is a list that counts from 0.
    EvAgenda record(int n) const { return fixtures::recordOf(readFile("agenda/agenda.dat"), n); }
    QStringList titles() const { return fixtures::titles(readFile("agenda/agenda.dat")); }

    frmParamAgenda *param = nullptr;
    std::unique_ptr<TestHost> host;
    std::unique_ptr<AlertScheduler> sched;
};

TEST_F(AlertSchedulerTest, DueOnlyFromTheSecondAfterItsStart) {
    at(kLundi, "09:59:58");
    load({ev(kLundi, "10:00:00", "Réunion", 4)});
    // Makes sure the record is seen as the next alert; otherwise the two empty results below would
    // hold for the wrong reason.
    ASSERT_EQ(host->numAlerte(), 1);
    second();  // 09:59:59
    EXPECT_EQ(alert(), nullptr);
    second();  // 10:00:00, the start second itself
    EXPECT_EQ(alert(), nullptr);
    second();  // 10:00:01
    ASSERT_NE(alert(), nullptr);
    EXPECT_TRUE(alert()->isVisible());
    EXPECT_EQ(alert()->windowTitle(), QString("10:00:01 Evénement n°1 déclenché."));
    EXPECT_TRUE(sched->alertOpen());
    // The start: marked open in place, recurring code saved, agenda held.
    const EvAgenda r = record(1);
    EXPECT_EQ(r.alerteEnCours, 1);
    // The recurring code is kept with its sign turned: 4 is saved as -4. The snooze test shows it
    // coming back.
    EXPECT_EQ(r.RappelSave, -4);
    EXPECT_EQ(r.heureFin, QString("10:00:00"));
    EXPECT_FALSE(host->timerOn);
    EXPECT_FALSE(host->clicEnab);
    EXPECT_FALSE(host->windowsEnabled);
    EXPECT_EQ(host->uploads, 1);
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(AlertSchedulerTest, TheWindowShowsTheRecord) {
    at(kLundi, "14:05:09");
    EvAgenda e = ev(kLundi, "14:00:00", "Appeler Léa", 2);
    e.commentaire = QStringLiteral("Numéro sur la fiche");
    e.numImage = 500;  // beyond the library: no picture, no error
    e.Beep = 0;
    e.normaliseWidths();
    // The due event stands second on purpose, so the "n°2" in the title can be told from a fixed
    // 1.
    load({ev(kLundi, "08:00:00", "passé", -7), e});
    second();
    frmAlert *w = alert();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QString("14:05:10 Evénement n°2 déclenché."));
    EXPECT_EQ(w->txtName->text(), QString("Appeler Léa"));
    EXPECT_EQ(w->rtbComment->toPlainText(), QString("Numéro sur la fiche"));
    // The comment has 19 characters, which leaves 181 of the 200.
    EXPECT_EQ(w->labCharReste->text(), QString::number(200 - 19));
    EXPECT_TRUE(w->labToday->text().endsWith(QString("\nlundi 15/12/2025 à 14:00:00")));
    EXPECT_FALSE(w->ChkSon->isChecked());
    EXPECT_TRUE(w->Image1->pixmap().isNull());
    EXPECT_EQ(w->optionChoisie(), 2);
    EXPECT_EQ(w->txtDay->text(), QString("15/12/2025"));
    // Option 2 proposes fifteen minutes after the opening: 14:05:10 gives 14:20:10.
    EXPECT_EQ(w->txtHh->text(), QString("14:20:10"));
    EXPECT_EQ(w->LabJourSem->text(), QString("Pour lundi"));
    EXPECT_EQ(w->CmdPause->toolTip(), QString("Tout reporter pour 10 minutes"));
    EXPECT_TRUE(dialogs->shown.empty());
    // The comment counter follows the text, negative past 200 characters.
    w->rtbComment->setPlainText(QString(205, u'x'));
    EXPECT_EQ(w->labCharReste->text(), QString("-5"));
    // April has 30 days, so no weekday can be named.
    w->txtDay->setText("31/04/2026");
    EXPECT_EQ(w->LabJourSem->text(), QString("Pour ???"));
}

TEST_F(AlertSchedulerTest, AnOverdueAlertFiresAtTheFirstTick) {
    at(kLundi, "08:00:00");
    // Friday at 22:00, checked on Monday at 08:00: a comparison of the hours alone would find it
    // not yet due.
    load({ev(kLundi.addDays(-3), "22:00:00", "vendredi soir", 3)});
    second();
    ASSERT_NE(alert(), nullptr);
}

// The alert opens one second after now. Codes 1, 2 and 3 add 5 minutes, 15 minutes and an hour to
// that moment: 23:57:29 opens at 23:57:30 and gives 00:02:30 the next day. Codes 4, 5 and 6 keep
// the hour 09:30 and move to the next working day, by 7 days or by 30 days: 15 December gives 14
// January. Code 7 ends as -7 at the opening moment.
TEST_F(AlertSchedulerTest, EachRecurrenceWritesItsNextOccurrenceInOrder) {
    struct Case {
        // code, jour and now set the case up; the four last fields are what the record must hold
        // after the close. save is the negated code for 4, 5 and 6, and 0 for the others.
        int code;
        QDate jour;
        const char *now;
        QDate date;
        QString heure;
        int codeEcrit;
        int save;
    } cases[] = {
        {1, kLundi, "23:57:29", kLundi.addDays(1), "00:02:30", 1, 0},
        {2, kLundi, "10:00:00", kLundi, "10:15:01", 2, 0},
        {3, kLundi, "23:00:00", kLundi.addDays(1), "00:00:01", 3, 0},
        {4, kLundi, "10:00:00", kLundi.addDays(1), "09:30:00", 4, -4},
        {4, kVendredi, "10:00:00", QDate(2025, 12, 22), "09:30:00", 4, -4},
        {5, kLundi, "10:00:00", kLundi.addDays(7), "09:30:00", 5, -5},
        {6, kLundi, "10:00:00", QDate(2026, 1, 14), "09:30:00", 6, -6},
        {7, kLundi, "10:00:00", kLundi, "10:00:01", -7, 0},
    };
    for (const Case &c : cases) {
        // Names the recurrence code in a failure message, since the loop runs the same checks for
        // all cases.
        SCOPED_TRACE(c.code);
        at(c.jour, c.now);
        // Neighbours on both sides of every proposal keep the file's order visible.
        load({ev(c.jour.addDays(-30), "08:00:00", "avant", -9), ev(c.jour, "09:30:00", "alerte", c.code),
              ev(c.jour.addDays(1), "09:45:00", "demain", -9), ev(c.jour.addDays(60), "08:00:00", "loin", -9)});
        second();
        ASSERT_NE(alert(), nullptr);
        closeAlert();
        EXPECT_EQ(alert(), nullptr);
        EXPECT_FALSE(sched->alertOpen());
        const QStringList t = titles();
        // Turns the list index into a record number. A missing title gives -1 + 1 = 0, which the
        // next check catches.
        const int n = int(t.indexOf("alerte")) + 1;
        ASSERT_GT(n, 0);
        const EvAgenda r = record(n);
        EXPECT_EQ(r.date(), c.date);
        EXPECT_EQ(r.heureDebut, c.heure);
        EXPECT_EQ(r.codeRappel, c.codeEcrit);
        EXPECT_EQ(r.RappelSave, c.save);
        EXPECT_EQ(r.alerteEnCours, 0);
        // In order: the record stands between its neighbours by moment.
        for (int i = 1; i < t.size(); ++i) {
            const EvAgenda a = record(i), b = record(i + 1);
            // The hours are compared as text, which follows time order because they are written
            // with two digits in each part.
            EXPECT_FALSE(b.date() < a.date() || (b.date() == a.date() && b.heureDebut < a.heureDebut)) << i;
        }
        EXPECT_TRUE(host->timerOn);
        EXPECT_TRUE(host->clicEnab);
        EXPECT_TRUE(host->windowsEnabled);
        // After the close the editor shows the next alert, whichever record the rewrite has made
        // it.
        EXPECT_EQ(host->shown, host->numAlerte());
        // Destroys the settings window too, so param would point to a deleted object. It is
        // fetched again below, and the working days are ticked again for the next case.
        Forms::unloadAll();
        sched = std::make_unique<AlertScheduler>(*host);
        param = &Forms::get<frmParamAgenda>();
        for (int i = 0; i < 7; ++i)
            settingsWindow::ChkJour(*param)[size_t(i)]->setChecked(i < 5);
    }
}

TEST_F(AlertSchedulerTest, OnceMovedByHandStaysActiveAtTheTypedMoment) {
    at(kLundi, "10:00:00");
    load({ev(kLundi, "09:00:00", "une fois", 7)});
    second();
    frmAlert *w = alert();
    ASSERT_NE(w, nullptr);
    // The click in the field is what sets ManualEdit; setText alone does not, as the next test
    // shows.
    QTest::mouseClick(w->txtDay, Qt::LeftButton);
    EXPECT_TRUE(w->ManualEdit);
    EXPECT_EQ(w->imagesUneFois(), 3);
    w->txtDay->setText("20/12/2025");
    // Typed short on purpose: the record must receive "09:30:00".
    w->txtHh->setText("9:30");
    closeAlert();
    const EvAgenda r = record(1);
    // Still 7 and not -7: a moment chosen by hand keeps the single alert active.
    EXPECT_EQ(r.codeRappel, 7);
    EXPECT_EQ(r.date(), QDate(2025, 12, 20));
    EXPECT_EQ(r.heureDebut, QString("09:30:00"));
}

TEST_F(AlertSchedulerTest, OnceTypedWithoutAClickIsReplacedByTheClosingMoment) {
    at(kLundi, "10:00:00");
    load({ev(kLundi, "09:00:00", "une fois", 7)});
    second();
    frmAlert *w = alert();
    ASSERT_NE(w, nullptr);
    w->txtDay->setText("20/12/2025");
    // The window opened at 10:00:01, so it closes at 10:00:43. Without a click in the field, that
    // moment replaces the typed date.
    Clock::advance(42);
    closeAlert();
    const EvAgenda r = record(1);
    EXPECT_EQ(r.codeRappel, -7);
    EXPECT_EQ(r.date(), kLundi);
    EXPECT_EQ(r.heureDebut, QString("10:00:43"));
}

TEST_F(AlertSchedulerTest, ADailyAlertSnoozedFiveMinutesReturnsToItsOwnTime) {
    at(kLundi, "08:00:00");
    load({ev(kLundi, "08:00:00", "médicament", 4)});
    second();
    ASSERT_NE(alert(), nullptr);
    // Option 1 is the five-minute delay: 08:00:01 becomes 08:05:01.
    QTest::mouseClick(alert()->OptionRap[1], Qt::LeftButton);
    EXPECT_EQ(alert()->txtHh->text(), QString("08:05:01"));
    closeAlert();
    EvAgenda r = record(1);
    // The record now carries the short delay, while RappelSave and heureFin remember the daily
    // code and its own hour for the next opening.
    EXPECT_EQ(r.codeRappel, 1);
    EXPECT_EQ(r.heureDebut, QString("08:05:01"));
    EXPECT_EQ(r.RappelSave, -4);
    EXPECT_EQ(r.heureFin, QString("08:00:00"));

    // The clock stands on the start second itself; second() moves it to 08:05:02, the first moment
    // at which the alert is due.
    at(kLundi, "08:05:01");
    second();
    ASSERT_NE(alert(), nullptr);
    // Back to a daily alert: its proposal is the next working day at its own time.
    EXPECT_EQ(alert()->optionChoisie(), 4);
    EXPECT_EQ(alert()->txtDay->text(), QString("16/12/2025"));
    EXPECT_EQ(alert()->txtHh->text(), QString("08:00:00"));
    closeAlert();
    r = record(1);
    // The second close writes the daily code back, so one delay does not turn the daily alert into
    // a five-minute one.
    EXPECT_EQ(r.codeRappel, 4);
    EXPECT_EQ(r.date(), kLundi.addDays(1));
    EXPECT_EQ(r.heureDebut, QString("08:00:00"));
}

TEST_F(AlertSchedulerTest, ASecondDueAlertWaitsForTheFirstToClose) {
    at(kLundi, "12:00:00");
    load({ev(kLundi, "09:00:00", "premier", 2), ev(kLundi, "10:00:00", "second", 3)});
    second();
    frmAlert *first = alert();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sched->openRecord(), 1);
    // Whatever re-enables the editor or re-reads the file meanwhile, no second alert starts.
    host->enabled = true;
    host->readFich();
    for (int i = 0; i < 3; ++i)
        sched->tick();
    EXPECT_EQ(alert(), first);
    EXPECT_EQ(sched->openRecord(), 1);
    // Opening has marked the record in the file, yet WriteFich was not called: the mark takes
    // another way than a full rewrite, which comes at the close.
    EXPECT_EQ(host->writes, 0);
    closeAlert();
    // "premier" moved to 12:15:01, "second" is now record 1 and due.
    EXPECT_EQ(titles(), QStringList({"second", "premier"}));
    second();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->txtName->text(), QString("second"));
    // Again number 1, but another record: the close moved "premier" behind "second".
    EXPECT_EQ(sched->openRecord(), 1);
}

TEST_F(AlertSchedulerTest, UnsavedChangesAndADisabledEditorHoldTheAlertBack) {
    at(kLundi, "12:00:00");
    load({ev(kLundi, "09:00:00", "retenue", 2)});
    // One cause at a time: first the unsaved changes, then the disabled editor, so each must hold
    // the alert back alone.
    host->unsaved = true;
    second();
    EXPECT_EQ(alert(), nullptr);
    host->unsaved = false;
    host->enabled = false;
    second();
    EXPECT_EQ(alert(), nullptr);
    // An alert held back is not marked as open, so nothing has to be undone when it is allowed.
    EXPECT_EQ(record(1).alerteEnCours, 0);
    host->enabled = true;
    second();
    EXPECT_NE(alert(), nullptr);
}

TEST_F(AlertSchedulerTest, AStaleOpenFlagIsClearedAndTheNextAlertRuns) {
    at(kLundi, "12:00:00");
    EvAgenda stale = ev(kLundi.addDays(-1), "09:00:00", "inactif", -7);
    // Record 1 has ended (-7) but still carries the open mark, which is enough to make it the next
    // alert.
    stale.alerteEnCours = 1;
    load({stale, ev(kLundi, "10:00:00", "actif", 2)});
    ASSERT_EQ(host->numAlerte(), 1);
    // The first check clears the mark, opens no window and moves on to record 2. The alert itself
    // comes one second later.
    second();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(record(1).alerteEnCours, 0);
    EXPECT_EQ(record(1).codeRappel, -7);
    EXPECT_EQ(host->numAlerte(), 2);
    EXPECT_TRUE(host->timerOn);
    EXPECT_TRUE(dialogs->shown.empty());
    second();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->txtName->text(), QString("actif"));
}

TEST_F(AlertSchedulerTest, TheDesktopCloseIsTheCloseButton) {
    at(kLundi, "12:00:00");
    load({ev(kLundi, "09:00:00", "alt f4", 2)});
    second();
    frmAlert *w = alert();
    ASSERT_NE(w, nullptr);
    // A bad date keeps the window and writes nothing.
    w->txtDay->setText("32/12/2025");
    // close() takes the road of the desktop's close; with the date refused, the window must stay
    // and the agenda must remain held.
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(sched->alertOpen());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->last()->caption, QString("Format de la date"));
    EXPECT_EQ(host->writes, 0);
    EXPECT_FALSE(host->windowsEnabled);

    w->txtDay->setText("15/12/2025");
    w->close();
    // The window's own 300 ms run here, since this test does not go through closeAlert.
    EXPECT_TRUE(waitFor([this] { return alert() == nullptr; }));
    EXPECT_FALSE(sched->alertOpen());
    // One write in total: the refused close left none behind.
    EXPECT_EQ(host->writes, 1);
    EXPECT_TRUE(host->timerOn);
    EXPECT_TRUE(host->clicEnab);
    EXPECT_TRUE(host->windowsEnabled);
    EXPECT_EQ(record(1).alerteEnCours, 0);
}

TEST_F(AlertSchedulerTest, CloseRunsOnceAndAFailedEndLeavesTheRecordOpenButTheAgendaRunning) {
    at(kLundi, "12:00:00");
    load({ev(kLundi, "09:00:00", "disque plein", 4)});
    second();
    // Turns null by itself when the window is deleted, which the wait further down watches for.
    QPointer<frmAlert> w = alert();
    ASSERT_NE(w, nullptr);
    host->failWrite = true;
    w->cmdClose_Click();
    // The window still exists after the first click, so a second one can reach it; it must not
    // write again.
    w->cmdClose_Click();
    EXPECT_EQ(host->writes, 1);
    EXPECT_TRUE(host->timerOn);
    EXPECT_TRUE(host->windowsEnabled);
    EXPECT_TRUE(host->clicEnab);
    EXPECT_FALSE(sched->alertOpen());
    // The rewrite failed, so the file still has the record as it was when the alert opened.
    EXPECT_EQ(record(1).alerteEnCours, 1);
    EXPECT_TRUE(waitFor([&w] { return w.isNull(); }));
    host->failWrite = false;
    // Being still due, the record opens again at the next check: a failed write delays the alert
    // but does not lose it.
    second();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->txtName->text(), QString("disque plein"));
}

TEST_F(AlertSchedulerTest, AWindowDestroyedFromOutsideGivesTheAgendaBack) {
    at(kLundi, "12:00:00");
    load({ev(kLundi, "09:00:00", "perdue", 2)});
    second();
    ASSERT_NE(alert(), nullptr);
    // Destroys the window without its close, so no next occurrence is written and the record keeps
    // its open mark.
    Forms::unload<frmAlert>();
    // Waited for, because the scheduler may learn of the destruction through the event loop.
    EXPECT_TRUE(waitFor([this] { return !sched->alertOpen(); }));
    EXPECT_TRUE(host->timerOn);
    EXPECT_TRUE(host->windowsEnabled);
    EXPECT_EQ(record(1).alerteEnCours, 1);
    second();
    EXPECT_NE(alert(), nullptr);
}

TEST_F(AlertSchedulerTest, PauseHidesForTheLengthReadAtItsStart) {
    at(kLundi, "12:00:00");
    load({ev(kLundi, "09:00:00", "pause", 1)});
    // Three minutes, counted as three ticks of 60000 ms. The change to 30 during the pause must
    // not lengthen it.
    settingsWindow::txtPause(*param)->setText("3");
    second();
    frmAlert *w = alert();
    ASSERT_NE(w, nullptr);
    const QString proposition = w->txtHh->text();
    QTest::mouseClick(w->CmdPause, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->TimerPause->isActive());
    EXPECT_EQ(w->TimerPause->interval(), 60000);
    w->CmdPause_Click();  // a second pause does not restart the count
    settingsWindow::txtPause(*param)->setText("30");
    // The ticks are called by hand in place of waiting three minutes: the first two leave the
    // window hidden, the third shows it.
    w->TimerPause_Timer();
    w->TimerPause_Timer();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(sched->alertOpen());
    EXPECT_FALSE(host->windowsEnabled);
    w->TimerPause_Timer();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->TimerPause->isActive());
    EXPECT_EQ(compteurPause, 0);
    // The proposed hour does not move with the time spent in the pause.
    EXPECT_EQ(w->txtHh->text(), proposition);
    closeAlert();
    EXPECT_TRUE(host->windowsEnabled);
}

TEST_F(AlertSchedulerTest, TheFirstAlertAfterStartUpHasNoFlash) {
    // Undoes what SetUp did, so this test starts as the program does.
    AgendaSession::shared().setFirstAlert(true);
    at(kLundi, "12:00:00");
    load({ev(kLundi, "09:00:00", "un", 2), ev(kLundi, "09:30:00", "deux", 2)});
    // The count covers the whole process and may include flashes of earlier tests, so the checks
    // compare with this start value.
    const int avant = frmSplashAlert::shownCount();
    second();
    ASSERT_NE(alert(), nullptr);
    // The first alert uses the mark up, which is why the second one flashes and beeps.
    EXPECT_FALSE(AgendaSession::shared().firstAlert());
    EXPECT_EQ(frmSplashAlert::shownCount(), avant);
    EXPECT_TRUE(tone->notes.empty());
    closeAlert();
    second();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(frmSplashAlert::shownCount(), avant + 1);
    ASSERT_EQ(tone->notes.size(), 1u);
    EXPECT_EQ(tone->notes[0].frequency, 1760);
    EXPECT_EQ(tone->notes[0].duration, 100);
}

TEST_F(AlertSchedulerTest, TheFlashCoversTheScreenAndGoesByItself) {
    // With the beep box off, the flash must stay silent.
    settingsWindow::chkBeepEnab(*param)->setChecked(false);
    frmSplashAlert *f = frmSplashAlert::flash();
    QPointer<frmSplashAlert> alive(f);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->Label1->text(), QString("splash si alerte"));
    // An alpha of 128 out of 255, about half opaque.
    EXPECT_DOUBLE_EQ(f->windowOpacity(), 128.0 / 255.0);
    EXPECT_EQ(f->size(), QGuiApplication::primaryScreen()->geometry().size());
    EXPECT_TRUE(tone->notes.empty());
    // Five ticks of 100 ms, then it closes itself.
    QElapsedTimer depuis;
    depuis.start();
    EXPECT_TRUE(waitFor([&] { return alive.isNull(); }));
    // Five ticks make 500 ms; the bound of 450 leaves room for timers that fire a little early.
    EXPECT_GE(depuis.elapsed(), 450);
}

TEST_F(AlertSchedulerTest, AFlashStillShownGoesWithItsAlert) {
    at(kLundi, "12:00:00");
    load({ev(kLundi, "09:00:00", "un", 2)});
    auto flashes = [] {
        int n = 0;
        // Looks through the top-level windows and counts those of the flash's type, since the
        // flash is a window of its own beside the alert.
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<frmSplashAlert *>(w) ? 1 : 0;
        return n;
    };
    second();
    ASSERT_NE(alert(), nullptr);
    ASSERT_EQ(flashes(), 1);
    // Closed before its flash has run its half second: nothing of the alert stays behind.
    closeAlert();
    // Carries out the deletions still waiting in the queue, so a flash that is already condemned
    // is not counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(flashes(), 0);
}

TEST_F(AlertSchedulerTest, NoWorkingDayWarnsAndKeepsTodayPlusN) {
    // With no day ticked there is no next working day to search for: the user is warned once and
    // the proposal falls back to the next calendar day, here Saturday the 20th.
    for (QCheckBox *c : settingsWindow::ChkJour(*param))
        c->setChecked(false);
    at(kVendredi, "12:00:00");
    load({ev(kVendredi, "09:00:00", "jours", 4)});
    second();
    ASSERT_NE(alert(), nullptr);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->last()->text,
              QString("Attention !\n\nVous n'avez coché aucun jour ouvré.\nVous devriez revoir vos options."));
    EXPECT_EQ(alert()->txtDay->text(), QString("20/12/2025"));
}

TEST_F(AlertSchedulerTest, BadBeepSettingsWarnAndLeaveTheAlertSilent) {
    // A frequency that is not a number spoils the beep settings. The alert must open all the same,
    // with its sequencer at rest.
    settingsWindow::txtFreq(*param)[1]->setText("abc");
    at(kLundi, "12:00:00");
    load({ev(kLundi, "09:00:00", "muet", 2)});
    second();
    ASSERT_NE(alert(), nullptr);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->last()->text, QString("Erreur dans l'initialisations des paramètres de beeps\n\n"
                                             "Revoyez vos options dans l'onglet Beep"));
    EXPECT_FALSE(alert()->sequencer->timer()->isActive());
}

TEST_F(AlertSchedulerTest, TheWindowTakesItsBeepTimingsFromTheSettings) {
    // Index 0 (loop) and index 3 (first wait) are typed in seconds, 1 (note) and 2 (gap) in
    // milliseconds: 20 gives 20000, while 60 stays 60.
    settingsWindow::txtTempo(*param)[0]->setText("20");
    settingsWindow::txtTempo(*param)[1]->setText("60");
    settingsWindow::txtTempo(*param)[2]->setText("90");
    settingsWindow::txtTempo(*param)[3]->setText("5");
    settingsWindow::txtFreq(*param)[3]->setText("440");
    at(kLundi, "12:00:00");
    load({ev(kLundi, "09:00:00", "bip", 2)});
    second();
    ASSERT_NE(alert(), nullptr);
    const BeepSequencer::Settings &s = alert()->sequencer->settings();
    EXPECT_EQ(s.boucleMs, 20000);
    EXPECT_EQ(s.noteMs, 60);
    EXPECT_EQ(s.ecartMs, 90);
    EXPECT_EQ(s.delaiMs, 5000);
    // Index 3 alone was changed. The last step stays at 0, which sounds nothing.
    EXPECT_EQ(s.freq, (std::array<int, 5>{2093, 2637, 3136, 440, 0}));
    EXPECT_EQ(alert()->sequencer->phase(), BeepSequencer::Phase::FirstWait);
    EXPECT_EQ(alert()->sequencer->timer()->interval(), 5000);
}

// The sequencer alone, at test speed.
class BeepSequencerTest : public CorvaneTest {
protected:
    BeepSequencer seq;
    bool switchOn = true, paused = false, mayStart = true;
    void SetUp() override {
        CorvaneTest::SetUp();
        // The three conditions read the members at the moment they are called, so a test can
        // change them while the sequence runs.
        seq.beepsEnabled = [this] { return switchOn; };
        seq.paused = [this] { return paused; };
        seq.mayStart = [this] { return mayStart; };
    }
    // Short times for the tests. The frequencies keep their defaults: three notes and two silent
    // steps.
    BeepSequencer::Settings fast() const {
        BeepSequencer::Settings s;
        s.boucleMs = 400;
        s.noteMs = 10;
        s.ecartMs = 20;
        s.delaiMs = 100;
        return s;
    }
};

TEST_F(BeepSequencerTest, PlaysTheConfiguredNotesAfterTheFirstWait) {
    QElapsedTimer depuis;
    depuis.start();
    seq.start(fast());
    EXPECT_TRUE(tone->notes.empty());
    ASSERT_TRUE(waitFor([&] { return !tone->notes.empty(); }));
    EXPECT_GE(depuis.elapsed(), 90);  // the first wait is 100 ms
    // Reaching the loop wait means that the whole sequence has been played, so the count below is
    // final.
    ASSERT_TRUE(waitFor([&] { return seq.phase() == BeepSequencer::Phase::LoopWait; }));
    ASSERT_EQ(tone->notes.size(), 3u);  // the two silent steps sound nothing
    EXPECT_EQ(tone->notes[0].frequency, 2093);
    EXPECT_EQ(tone->notes[1].frequency, 2637);
    EXPECT_EQ(tone->notes[2].frequency, 3136);
    for (const auto &n : tone->notes)
        EXPECT_EQ(n.duration, 10);
    EXPECT_EQ(seq.phase(), BeepSequencer::Phase::LoopWait);
    // The next sequence after the loop wait.
    EXPECT_TRUE(waitFor([&] { return tone->notes.size() >= 6u && seq.phase() == BeepSequencer::Phase::LoopWait; }));
    // Exactly six: the 400 ms loop wait leaves time to count before a third sequence begins.
    EXPECT_EQ(tone->notes.size(), 6u);
}

TEST_F(BeepSequencerTest, SilentWhileSwitchedOffPausedOrNotAllowed) {
    for (int cas = 0; cas < 3; ++cas) {
        // One condition blocks per pass: 0 the switch, 1 the pause, 2 the permission to start.
        switchOn = cas != 0;
        paused = cas == 1;
        mayStart = cas != 2;
        tone->notes.clear();
        seq.start(fast());
        pumpEvents(250);  // two first waits of 100 ms: no note comes
        EXPECT_TRUE(tone->notes.empty()) << cas;
        // A blocked sequencer repeats its first wait and does not move on, so it can begin as soon
        // as it is allowed.
        EXPECT_EQ(seq.phase(), BeepSequencer::Phase::FirstWait) << cas;
    }
    // Allowed again: the sequence starts at the end of the current wait.
    switchOn = true;
    paused = false;
    mayStart = true;
    EXPECT_TRUE(waitFor([&] { return seq.phase() == BeepSequencer::Phase::LoopWait; }));
    EXPECT_EQ(tone->notes.size(), 3u);
}

// The alert before an appointment.
TEST_F(AlertSchedulerTest, AlertBeforeAnAppointmentProposals) {
    // Options 0, 2, 3 and 5 go back 5 minutes, 30 minutes, 1 hour and 4 hours; 6, 7 and 8 go back
    // 1, 2 and 7 days. 00:04:59 less 5 minutes is 23:59:59 the day before, and 03:00 on 1 March
    // 2024 less 4 hours falls on 29 February. A computed hour has no leading zero ("7:00:00"),
    // while the day options keep the hour as given.
    struct Case { int option; const char *date, *heure, *jour, *proposee; } cases[] = {
        {3, "15/12/2025", "08:00:00", "15/12/2025", "7:00:00"},
        {2, "15/12/2025", "00:30:00", "15/12/2025", "0:00:00"},
        {3, "15/12/2025", "00:30:00", "14/12/2025", "23:30:00"},
        {0, "15/12/2025", "00:04:59", "14/12/2025", "23:59:59"},
        {5, "01/03/2024", "03:00:00", "29/02/2024", "23:00:00"},
        {6, "01/01/2026", "09:00:00", "31/12/2025", "09:00:00"},
        {7, "15/12/2025", "09:00:00", "13/12/2025", "09:00:00"},
        {8, "05/03/2025", "09:00:00", "26/02/2025", "09:00:00"},
    };
    for (const Case &c : cases) {
        const frmAlerteProg::Proposition p = frmAlerteProg::proposer(c.option, c.date, c.heure);
        EXPECT_EQ(p.date, QString(c.jour)) << c.option << " " << c.heure;
        EXPECT_EQ(p.heure, QString(c.proposee)) << c.option << " " << c.heure;
    }
}

TEST_F(AlertSchedulerTest, AlertBeforeAnAppointmentDialog) {
    at(kLundi, "12:00:00");
    // Already due, so a check that ran under the dialog would open it.
    load({ev(kLundi, "09:00:00", "due pendant le dialogue", 2)});
    const QByteArray avant = readFile("agenda/agenda.dat");
    EvAgenda rdv = ev(kLundi, "08:00:00", "Dentiste", -9);
    rdv.heureFin = "09:00:00";
    // A full comment of 200 characters: the heading line is put before it and nothing is cut in
    // the dialog.
    rdv.commentaire = QString(200, u'c');
    sched->ProgAlerteRdv(rdv);
    frmAlerteProg *d = Forms::find<frmAlerteProg>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), QString("Programmer une alerte pour un Rendez-vous"));
    EXPECT_TRUE(d->OptRappel[3]->isChecked());
    EXPECT_EQ(d->labTitre->text(), rdv.titre);
    EXPECT_EQ(d->txtDate->text(), QString("15/12/2025"));
    // Option 3, chosen at the opening, is one hour before the appointment at 08:00.
    EXPECT_EQ(d->txtHeure->text(), QString("7:00:00"));
    EXPECT_EQ(d->evComment, "Rendez-vous 15/12/2025 de 08:00:00 à 09:00:00\r\n" + QString(200, u'c'));
    EXPECT_FALSE(host->windowsEnabled);
    // The hour goes to the record as "hh:mm:ss".
    EXPECT_EQ(d->choix().heure, QString("07:00:00"));
    EXPECT_EQ(d->choix().date, kLundi);
    QTest::mouseClick(d->OptRappel[8], Qt::LeftButton);
    // Option 8 goes back seven days and leaves the hour alone.
    EXPECT_EQ(d->txtDate->text(), QString("08/12/2025"));
    EXPECT_EQ(d->txtHeure->text(), QString("08:00:00"));

    // No alert starts under the dialog, even with the editor enabled behind its back.
    host->enabled = true;
    sched->tick();
    EXPECT_EQ(alert(), nullptr);

    QTest::mouseClick(d->cmdNo, Qt::LeftButton);
    EXPECT_TRUE(waitFor([] { return Forms::find<frmAlerteProg>() == nullptr; }));
    EXPECT_TRUE(host->windowsEnabled);
    EXPECT_FALSE(sched->alerteProgOpen());
    EXPECT_EQ(host->addNew, 0);
    // Refusing must leave the file the same, byte for byte.
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
    // With the dialog gone, the alert that was due all along opens at the next check.
    second();
    EXPECT_NE(alert(), nullptr);
}

TEST_F(AlertSchedulerTest, AlertBeforeAnAppointmentYesAndTitleBarClose) {
    at(kLundi, "07:00:00");
    load({ev(kLundi.addDays(5), "09:00:00", "plus tard", 2)});
    EvAgenda rdv = ev(kLundi, "14:00:00", "Banque", -10);
    sched->ProgAlerteRdv(rdv);
    frmAlerteProg *d = Forms::find<frmAlerteProg>();
    ASSERT_NE(d, nullptr);
    // Moves the choice away from option 3, so the second dialog can show that it does not inherit
    // it.
    QTest::mouseClick(d->OptRappel[0], Qt::LeftButton);
    // The title bar counts as a refusal: the agenda is given back and nothing is added.
    d->close();
    EXPECT_TRUE(waitFor([] { return Forms::find<frmAlerteProg>() == nullptr; }));
    EXPECT_TRUE(host->windowsEnabled);
    EXPECT_EQ(host->addNew, 0);

    // A fresh dialog each time, with the design choice.
    sched->ProgAlerteRdv(rdv);
    d = Forms::find<frmAlerteProg>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->OptRappel[3]->isChecked());
    EXPECT_EQ(d->txtHeure->text(), QString("13:00:00"));
    QTest::mouseClick(d->cmdYes, Qt::LeftButton);
    // A second "Oui" on the window that is closing must not create a second alert.
    d->cmdYes_Click();
    EXPECT_TRUE(waitFor([] { return Forms::find<frmAlerteProg>() == nullptr; }));
    EXPECT_EQ(host->addNew, 1);
    EXPECT_TRUE(host->windowsEnabled);
    EXPECT_FALSE(sched->alerteProgOpen());
}

// The same road over the real editor window and planner.
TEST_F(AlertSchedulerTest, OverTheEditorWindow) {
    at(kLundi, "10:00:00");
    frmAgenda &f = Forms::get<frmAgenda>();  // a fresh root: the demo record, dated now
    ASSERT_EQ(f.numAlerte, 1);
    editor::Timer1(f)->stop();  // the test gives the seconds
    AlertScheduler *s = AlertScheduler::attachTo(f);
    ASSERT_NE(s, nullptr);
    // Attaching twice returns the same scheduler, so one editor cannot end up with two that both
    // open alerts.
    EXPECT_EQ(AlertScheduler::attachTo(f), s);
    EXPECT_EQ(AlertScheduler::of(f), s);
    int uploads = 0;
    // Replaces the upload with a count. The total of two at the end is one for the opening and one
    // for the close.
    s->agendaHost()->upload = [&] { ++uploads; };
    Clock::advance(1);
    ASSERT_TRUE(f.alertCheck);
    // Runs by hand the check that the editor's timer, stopped above, would make.
    f.alertCheck();
    ASSERT_NE(alert(), nullptr);
    EXPECT_FALSE(AgendaSession::shared().firstAlert());
    EXPECT_FALSE(f.isEnabled());
    EXPECT_FALSE(editor::Timer1(f)->isActive());
    EXPECT_FALSE(f.clicEnab);
    EXPECT_FALSE(Forms::get<frmHebdo>().isEnabled());
    EXPECT_EQ(record(1).alerteEnCours, 1);
    closeAlert();
    EXPECT_TRUE(f.isEnabled());
    EXPECT_TRUE(editor::Timer1(f)->isActive());
    EXPECT_TRUE(f.clicEnab);
    EXPECT_TRUE(Forms::get<frmHebdo>().isEnabled());
    EXPECT_EQ(record(1).codeRappel, -7);
    EXPECT_EQ(record(1).heureDebut, QString("10:00:01"));
    // The demo record has ended and was the only one, so no next alert is left.
    EXPECT_EQ(f.numAlerte, 0);
    EXPECT_EQ(f.lastShownEvent(), 0);
    EXPECT_EQ(uploads, 2);
}

// After an alert's close the planner shows the week exactly as a fresh refill
// does, whether the new date keeps the event's place, moves it within the week
// or takes it out of the week.
TEST_F(AlertSchedulerTest, PlannerAfterTheCloseShowsWhatAFreshRefillShows) {
    struct Case {
        const char *what;
        // Days added to Monday for the new date: 0 keeps the event's place, 3 gives Thursday, 14
        // leaves the week shown.
        int jours;
        const char *heure;
        const char *ordre;  // the titles in the file after the close
    } cases[] = {
        {"keeps its place", 0, "10:30:00", "Alerte,Suite,Mercredi"},
        {"moves to another day of the week", 3, "12:00:00", "Suite,Mercredi,Alerte"},
        {"leaves the week", 14, "09:00:00", "Suite,Mercredi,Alerte"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        at(kLundi, "10:00:00");
        writeFile("agenda/agenda.dat",
                  fixtures::file({ev(kLundi, "10:00:00", "Alerte"), ev(kLundi, "11:00:00", "Suite"),
                                  ev(kLundi.addDays(2), "09:00:00", "Mercredi")}));
        frmAgenda &f = Forms::get<frmAgenda>();
        editor::Timer1(f)->stop();
        AlertScheduler *s = AlertScheduler::attachTo(f);
        frmHebdo &w = Forms::get<frmHebdo>();
        w.show();
        // The planner fills its grid on a timer, so the grid is read only once that timer has
        // stopped.
        ASSERT_TRUE(waitFor([&] { return !w.TimerFeel->isActive(); }));
        Clock::advance(1);
        f.alertCheck();
        ASSERT_NE(alert(), nullptr);
        // Picks a delay first; the date and hour typed next replace the ones it proposed.
        QTest::mouseClick(alert()->OptionRap[1], Qt::LeftButton);
        alert()->txtDay->setText(fonctionsTrov::DateTexte(kLundi.addDays(c.jours)));
        alert()->txtHh->setText(QString::fromLatin1(c.heure));
        closeAlert();
        EXPECT_FALSE(s->alertOpen());
        EXPECT_EQ(titles().join(u','), QString::fromLatin1(c.ordre));
        ASSERT_TRUE(waitFor([&] { return !w.TimerFeel->isActive(); }));
        // Reads the event cells as one list, from row 1 and column 1, so two states of the grid
        // can be compared whole.
        auto grille = [&] {
            QStringList t;
            for (int r = 1; r <= w.nbLignes; ++r)
                for (int col = 1; col <= 7; ++col)
                    t << w.MSHF->TextMatrix(r, col);
            return t;
        };
        // Taken before RemplirGrille: this is what the close itself left on screen, and the refill
        // is the model it must equal.
        const QStringList apres = grille();
        w.RemplirGrille();
        ASSERT_TRUE(waitFor([&] { return !w.TimerFeel->isActive(); }));
        EXPECT_EQ(apres, grille());
        // Guards against two equal but empty grids. One comma is expected per event: three in the
        // week, two once the alert has left it.
        EXPECT_EQ(apres.join(QString()).count(u','), c.jours >= 7 ? 2 : 3);
        Forms::unload<frmHebdo>();
        Forms::unload<frmAgenda>();
        // Drops the shared engine along with the windows, so the next case does not go on with
        // this one's records.
        AgendaEngine::releaseShared();
    }
}

// An appointment saved in the editor offers the alert before it; "Oui" creates it through the editor.
TEST_F(AlertSchedulerTest, OverTheEditorWindowTheAppointmentOffer) {
    at(kLundi, "07:00:00");
    writeFile("agenda/agenda.dat", fixtures::file({ev(kLundi.addDays(3), "09:00:00", "plus tard", 2)}));
    frmAgenda &f = Forms::get<frmAgenda>();
    editor::Timer1(f)->stop();
    AlertScheduler *s = AlertScheduler::attachTo(f);
    ASSERT_TRUE(f.offerAlertBeforeAppointment);
    EvAgenda rdv = ev(kLundi, "14:00:00", "Banque", -10);
    rdv.heureFin = "15:00:00";
    f.offerAlertBeforeAppointment(rdv);
    frmAlerteProg *d = Forms::find<frmAlerteProg>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(s->alerteProgOpen());
    EXPECT_FALSE(f.isEnabled());
    QTest::mouseClick(d->cmdYes, Qt::LeftButton);
    EXPECT_TRUE(waitFor([] { return Forms::find<frmAlerteProg>() == nullptr; }));
    EXPECT_FALSE(s->alerteProgOpen());
    EXPECT_TRUE(f.isEnabled());
    const QStringList t = titles();
    // The record's title may carry padding, so it is trimmed before the search; 0 again means not
    // found.
    const int n = int(t.indexOf(QString(rdv.titre).trimmed())) + 1;
    ASSERT_GT(n, 0) << t.join(",").toStdString();
    const EvAgenda a = record(n);
    // The default choice, one hour before 14:00.
    EXPECT_EQ(a.heureDebut, QString("13:00:00"));
    EXPECT_EQ(a.date(), kLundi);
    EXPECT_EQ(a.codeRappel, -7);
    EXPECT_EQ(a.numImage, 13);
    EXPECT_TRUE(a.commentaire.startsWith("Rendez-vous 15/12/2025 de 14:00:00 à 15:00:00\r\n"));
}

TEST_F(AlertSchedulerTest, TheSoundBoxSilencesOnlyThisShowing) {
    settingsWindow::txtTempo(*param)[3]->setText("1");  // a one-second wait keeps the test short
    settingsWindow::txtTempo(*param)[0]->setText("1");
    at(kLundi, "12:00:00");
    EvAgenda e = ev(kLundi, "09:00:00", "sans son", 2);
    e.Beep = 0;
    load({e});
    second();
    frmAlert *w = alert();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->ChkSon->isChecked());
    tone->notes.clear();  // the flash's beep
    pumpEvents(1100);  // past the one-second first wait, the shortest the settings allow: no note
    EXPECT_TRUE(tone->notes.empty());
    // Ticking the box during the showing is enough: the sequencer is still in its first wait and
    // starts at the end of it.
    QTest::mouseClick(w->ChkSon, Qt::LeftButton);
    ASSERT_TRUE(w->ChkSon->isChecked());
    ASSERT_TRUE(waitFor([&] { return tone->notes.size() >= 3u; }));
    ASSERT_EQ(tone->notes.size(), 3u);
    EXPECT_EQ(tone->notes[0].frequency, 2093);
    EXPECT_EQ(tone->notes[0].duration, 50);
    closeAlert();
    // The box was ticked before the close, yet the record keeps the 0 it came with.
    EXPECT_EQ(record(1).Beep, 0);  // the record's own flag is not changed
}

TEST_F(AlertSchedulerTest, TheCommentAndTitleGoBackAsTheyCame) {
    at(kLundi, "12:00:00");
    EvAgenda e = ev(kLundi, "09:00:00", "Rappel RDV", 2);
    e.commentaire = QStringLiteral("Rendez-vous 15/12/2025 de 14:00:00 à 15:00:00\r\nApporter le dossier");
    e.normaliseWidths();
    load({e});
    second();
    ASSERT_NE(alert(), nullptr);
    // The heading has 45 characters, the line break counts as two and the second line has 19,
    // which makes 66.
    EXPECT_EQ(alert()->labCharReste->text(), QString::number(200 - 66));
    closeAlert();
    // The text has passed through the window's edit control; the line break must come back as CR
    // LF.
    EXPECT_EQ(record(1).commentaire, e.commentaire);
    EXPECT_EQ(record(1).titre, e.titre);
}

TEST_F(AlertSchedulerTest, ARewriteDuringTheAlertDoesNotMisplaceItsEnd) {
    at(kLundi, "12:00:00");
    load({ev(kLundi, "09:00:00", "alerte", 2), ev(kLundi, "10:00:00", "matin", -9)});
    second();
    ASSERT_NE(alert(), nullptr);
    ASSERT_EQ(sched->openRecord(), 1);
    // The settings window gave the editor back, and a save put a record before it.
    int mode = AgendaRecords::Add;
    // The earlier record pushes "alerte" from number 1 to number 2 while its window is open. The
    // close has to find it again and not trust the number it was opened with.
    ASSERT_TRUE(host->engine.WriteFich(3, ev(kLundi, "08:00:00", "nouveau", -9), mode).ok);
    ASSERT_EQ(titles(), QStringList({"nouveau", "alerte", "matin"}));
    closeAlert();
    EXPECT_EQ(titles(), QStringList({"nouveau", "matin", "alerte"}));
    EXPECT_EQ(record(1).titre.trimmed(), QString("nouveau"));
    EXPECT_EQ(record(2).codeRappel, -9);
    EXPECT_EQ(record(3).alerteEnCours, 0);
    // Fifteen minutes after the opening at 12:00:01, which puts it behind "matin".
    EXPECT_EQ(record(3).heureDebut, QString("12:15:01"));

    // A file replaced whole meanwhile, without the record: nothing of it is written over another.
    second();
    EXPECT_EQ(alert(), nullptr);
    at(kLundi, "13:00:00");
    second();
    ASSERT_NE(alert(), nullptr);
    const QByteArray autre = fixtures::file({ev(kLundi, "07:00:00", "restauré", -9)});
    writeFile("agenda/agenda.dat", autre);
    host->readFich();
    closeAlert();
    // The record no longer exists, so the close writes nothing at all, but it still gives the
    // agenda back.
    EXPECT_EQ(readFile("agenda/agenda.dat"), autre);
    EXPECT_TRUE(host->timerOn);
    EXPECT_TRUE(host->windowsEnabled);
}
