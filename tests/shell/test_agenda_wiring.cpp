// The agenda windows ask each other through the session and the program answers:
// a request reaches its window even when that window was never opened.
#include "shell/ShellFixture.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/engine/AgendaSession.h"
#include "agenda/planner/frmExport.h"
#include "agenda/planner/frmHebdo.h"
#include "support/EditorControls.h"
#include "support/PlannerFixtures.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

const QDate kMercredi(2030, 5, 1);

class AgendaWiring : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Clock::setFixed(QDateTime(kMercredi, QTime(8, 15, 42)));
        writeFile("tmp-agenda/lastClean.txt", "01/05/2030\r\nJJ/MM/AAAA\r\n");  // no archiving today
        writeFile("agenda/agenda.dat",
                  fixtures::file({fixtures::ev(QDate(2030, 5, 2), "10:00:00", "Dentiste", -9),
                                  fixtures::ev(QDate(2030, 5, 6), "07:30:00", "Poubelles", 5)}));
    }
};

}  // namespace

TEST_F(AgendaWiring, ThePlannersNewEventMakesTheEditorAndWritesAtTheChosenSlot) {
    frmHebdo &h = Forms::get<frmHebdo>();
    h.show();
    planner_fixtures::waitFill(h);
    ASSERT_FALSE(Forms::exists<frmAgenda>());
    h.MSHF->setRow(4);
    h.MSHF->setCol(5);  // Friday 3 May 2030
    h.MSHF->setRowSel(4);
    const QString debut = h.MSHF->TextMatrix(4, 0) + QStringLiteral(":00");

    h.menuAlerteAdd->trigger();
    frmAgenda *f = Forms::find<frmAgenda>();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    const QStringList titres = fixtures::titles(readFile("agenda/agenda.dat"));
    ASSERT_EQ(titres.size(), 3) << titres.join(u'|').toStdString();
    EXPECT_EQ(titres.at(1), QStringLiteral("titre de l'événement"));
    const EvAgenda nouveau = fixtures::recordOf(readFile("agenda/agenda.dat"), 2);
    EXPECT_EQ(nouveau.date(), QDate(2030, 5, 3));
    EXPECT_EQ(nouveau.heureDebut, debut);
    EXPECT_EQ(editor::labNumbEvent(*f)->text(), QStringLiteral("Création de l'événement n°2"));

    // The editor parks its focus on a button once shown after loading; the new
    // event's title keeps it, so typing replaces the default title.
    QTest::qWait(1200);
    ASSERT_EQ(QApplication::focusWidget(), editor::cmbNameEvent(*f))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    QTest::keyClicks(editor::cmbNameEvent(*f), QStringLiteral("Reunion"));
    EXPECT_EQ(editor::cmbNameEvent(*f)->currentText(), QStringLiteral("Reunion"));
}

TEST_F(AgendaWiring, TheExportOpenedBeforeThePlannerShowsTheWeekThePlannerWillShow) {
    frmExport::ouvrir();
    frmExport *e = Forms::find<frmExport>();
    ASSERT_NE(e, nullptr);
    // The planner is made for its week: Monday 29 April to Sunday 5 May.
    EXPECT_TRUE(Forms::exists<frmHebdo>());
    EXPECT_EQ(e->txtDate[0]->text(), QStringLiteral("29/04/2030"));
    EXPECT_EQ(e->txtDate[1]->text(), QStringLiteral("05/05/2030"));
    // Later weeks of the planner are the ones a new export takes.
    Forms::unload<frmExport>();
    Forms::find<frmHebdo>()->MonthView1_DateClick(QDate(2030, 6, 12));
    frmExport::ouvrir(true);
    e = Forms::find<frmExport>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->txtDate[0]->text(), QStringLiteral("10/06/2030"));
    EXPECT_EQ(e->txtDate[1]->text(), QStringLiteral("16/06/2030"));
}

TEST_F(AgendaWiring, SearchesGoBothWaysWhicheverWindowWasOpenedFirst) {
    // Typed in the planner with no editor yet: the editor is made and searches.
    frmHebdo &h = Forms::get<frmHebdo>();
    h.show();
    planner_fixtures::waitFill(h);
    h.cmbSearch->lineEdit()->selectAll();
    QTest::keyClicks(h.cmbSearch->lineEdit(), QStringLiteral("dent"));
    frmAgenda *f = Forms::find<frmAgenda>();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(waitFor([&] { return h.cmbSearch->count() == 1; }));
    EXPECT_EQ(h.cmbSearch->itemData(0).toInt(), 1);
    EXPECT_EQ(h.frameSearch->title(), QStringLiteral("Recherche de dent : 1 événement trouvé"));

    // Typed in the editor once the planner is gone: a planner is made again and
    // opens with the results.
    Forms::unload<frmHebdo>();
    pumpEvents();
    editor::cmbDate(*f)->lineEdit()->selectAll();
    QTest::keyClicks(editor::cmbDate(*f)->lineEdit(), QStringLiteral("poub"));
    ASSERT_TRUE(waitFor([&] {
        const frmHebdo *p = Forms::find<frmHebdo>();
        return p && p->cmbSearch->count() == 1;
    }));
    EXPECT_EQ(Forms::find<frmHebdo>()->cmbSearch->itemData(0).toInt(), 2);
    EXPECT_FALSE(Forms::find<frmHebdo>()->isVisible());
}
