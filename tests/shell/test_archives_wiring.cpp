// The program's wiring of the archive browser: the settings' "Voir Archives"
// opens it, and a successful import ends the program by the quit's own steps.
#include "shell/ShellFixture.h"

#include "agenda/engine/AgendaFixtures.h"
#include "agenda/settings/frmArchives.h"
#include "agenda/settings/frmParamAgenda.h"
#include "support/SettingsControls.h"

#include <QListView>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {
class ArchivesWiring : public ShellTest {
protected:
    void TearDown() override {
        frmParamAgenda::resetHooks();
        frmArchives::setProgramEnd(nullptr);
        ShellTest::TearDown();
    }
};
}  // namespace

TEST_F(ArchivesWiring, VoirArchivesOpensTheBrowserAndAnImportEndsTheProgramWithoutItsQuestion) {
    start();
    // Inactive events: an alert already due would ring once the agenda starts and
    // take the windows away from the clicks below on a slow machine.
    const QByteArray agenda = fixtures::file({fixtures::ev(QDate(2024, 1, 5), "10:00:00", "Agenda", -7)});
    writeFile("agenda/agenda.dat", agenda);
    writeFile("tmp-agenda/full_archives.dat",
              fixtures::file({fixtures::ev(QDate(2022, 1, 5), "10:00:00", "Archive", -7)}));

    frmParamAgenda &p = Forms::get<frmParamAgenda>();
    p.show();
    settingsWindow::TabStrip(p)->setCurrentIndex(5);
    ASSERT_TRUE(settingsWindow::cmdArchives(p)->isEnabled());
    QTest::mouseClick(settingsWindow::cmdArchives(p), Qt::LeftButton);
    frmArchives *w = Forms::find<frmArchives>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->model().rowCount(), 1);

    QTest::mouseClick(w->cmdAll, Qt::LeftButton);
    QTest::mouseClick(w->cmdCocher, Qt::LeftButton);
    dialogs->answer(Msg::Ok);
    QTest::mouseClick(w->cmdImport, Qt::LeftButton);
    EXPECT_EQ(fixtures::titles(readFile("agenda/agenda.dat")), (QStringList{"Archive", "Agenda"}));
    EXPECT_EQ(tray->removes, 1);
    EXPECT_EQ(Program::endRequests(), 1);
    for (const ShownDialog &d : dialogs->shown)
        EXPECT_FALSE(d.text.contains("Etes-vous sûr(e) de vouloir quitter")) << d.text.toStdString();
}
