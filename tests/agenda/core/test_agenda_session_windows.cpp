// The agenda windows share their state through AgendaSession, not through each
// other's controls: what the user does in one window shows in the others.
#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/engine/AgendaSession.h"
#include "agenda/planner/frmExport.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/Clock.h"
#include "support/EditorControls.h"
#include "support/FormWaits.h"
#include "support/TestEnv.h"

#include <QTest>

using fixtures::ev;

namespace {

// A Thursday. The first event of the test agenda lies two days before it, the two others after it.
const QDate kJeudi(2030, 5, 2);

class AgendaSessionWindows : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(kJeudi, QTime(8, 0, 0)));
        writeFile("tmp-agenda/lastClean.txt", "02/05/2030\r\nJJ/MM/AAAA\r\n");
        // Records are numbered from 1 in file order: Ancien, Dentiste, Poubelles. Poubelles alone
        // has a positive recurrence code, which makes it the next alert, n° 3.
        writeFile("agenda/agenda.dat", fixtures::file({ev(QDate(2030, 4, 30), "09:00:00", "Ancien", -7),
                                                      ev(QDate(2030, 5, 3), "10:00:00", "Dentiste", -7),
                                                      ev(QDate(2030, 5, 6), "07:30:00", "Poubelles", 5)}));
    }
    AgendaSession &session() { return AgendaSession::shared(); }
};

}  // namespace

TEST_F(AgendaSessionWindows, TheEventShownAndTheChangesWaitingAreKnownWithoutTheEditorsControls) {
    frmAgenda &f = Forms::get<frmAgenda>();
    f.show();
    // The editor opens on the next alert, n° 3; one step back.
    EXPECT_EQ(session().currentEvent(), 3);
    QSpinBox *numero = editor::UpDownEvent(f);
    numero->setFocus();
    // One step down takes the number from 3 to 2, and the session must follow without being told
    // by the test.
    QTest::keyClick(numero, Qt::Key_Down);
    EXPECT_EQ(session().currentEvent(), 2);
    EXPECT_EQ(session().currentTitle(), QStringLiteral("Dentiste"));
    EXPECT_FALSE(session().pendingChanges());

    // A letter typed in the title: the validate button shows, the session knows it.
    QLineEdit *titre = editor::cmbNameEvent(f)->lineEdit();
    titre->setFocus();
    // Puts the cursor after the last letter with nothing selected, so the typed "s" gives
    // "Dentistes" and does not replace the title.
    titre->end(false);
    QTest::keyClicks(titre, "s");
    ASSERT_TRUE(editor::cmdValid(f)->isVisible());
    EXPECT_TRUE(session().pendingChanges());
    QTest::mouseClick(editor::cmdValid(f), Qt::LeftButton);
    EXPECT_FALSE(editor::cmdValid(f)->isVisible());
    EXPECT_FALSE(session().pendingChanges());
    EXPECT_EQ(session().currentTitle(), QStringLiteral("Dentistes"));
}

TEST_F(AgendaSessionWindows, AWindowOpenedWhileTheAgendaIsHeldOpensDisabledAndComesBack) {
    frmAgenda &f = Forms::get<frmAgenda>();
    {
        // The hold lasts as long as this object. The end of the inner block releases it, and the
        // checks after the brace rely on that.
        AgendaSession::WindowsHeld busy;
        EXPECT_FALSE(f.isEnabled());
        // First request for the planner in this test, made during the hold: a window created late
        // must take over the held state, not just the windows that were already there.
        frmHebdo &planner = Forms::get<frmHebdo>();
        planner.show();
        EXPECT_FALSE(planner.isEnabled());
        // The user's clicks wait with the windows.
        EXPECT_FALSE(session().clicksEnabled());
    }
    EXPECT_TRUE(f.isEnabled());
    EXPECT_TRUE(Forms::get<frmHebdo>().isEnabled());
    EXPECT_TRUE(session().clicksEnabled());
}

TEST_F(AgendaSessionWindows, TheAlertChecksRunAsTheSessionSays) {
    frmAgenda &f = Forms::get<frmAgenda>();
    // Were the checks already held at this point, the stopped timer below would prove nothing.
    ASSERT_TRUE(session().alertChecksRunning());
    EXPECT_TRUE(editor::Timer1(f)->isActive());
    {
        // Stops the editor's timer for the length of this block; its end must start the timer
        // again without a call from the test.
        AgendaSession::AlertChecksHeld paused;
        EXPECT_FALSE(editor::Timer1(f)->isActive());
    }
    EXPECT_TRUE(editor::Timer1(f)->isActive());
}

TEST_F(AgendaSessionWindows, TheCaptionsGivenToTheSessionShowInEveryAgendaWindow) {
    frmAgenda &f = Forms::get<frmAgenda>();
    frmHebdo &planner = Forms::get<frmHebdo>();
    frmParamAgenda &settings = Forms::get<frmParamAgenda>();
    // Kept to show that setCaptions really changed the title, and that the expected text was not
    // there beforehand.
    const QString before = f.windowTitle();
    session().setCaptions(QStringLiteral("agenda_b.dat"), QStringLiteral(" [sauvegarde ftp] Save ftp ok !"));
    // The editor and the planner show the file name and the suffix, while the settings window
    // takes the suffix alone.
    const std::pair<QWidget *, QString> cases[] = {
        {&f, QStringLiteral("Corvane Agenda - Edition : agenda_b.dat [sauvegarde ftp] Save ftp ok !")},
        {&planner, QStringLiteral("Corvane Agenda - Semainier : agenda_b.dat [sauvegarde ftp] Save ftp ok !")},
        {&settings, QStringLiteral("Corvane Agenda - Paramètres [sauvegarde ftp] Save ftp ok !")},
    };
    for (const auto &[w, caption] : cases)
        EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_NE(before, f.windowTitle());
    // A window opened afterwards takes them too.
    Forms::unload<frmParamAgenda>();
    // Runs the deletions still waiting in the event queue, so the old settings window is gone and
    // the next get has to build a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Forms::get<frmParamAgenda>().windowTitle(),
              QStringLiteral("Corvane Agenda - Paramètres [sauvegarde ftp] Save ftp ok !"));
}
