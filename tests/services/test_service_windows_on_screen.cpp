// The backup windows open whole on the screen: where the desktop or the design
// would put them partly below its bottom edge, they come back inside, same size.
#include "support/FormWaits.h"
#include "support/TestEnv.h"

#include "services/frmBackUp.h"
#include "services/frmBackUpAlert.h"
#include "services/message.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

class ServiceWindowsOnScreenTest : public CorvaneTest {};

QRect libre() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Shows `w` placed as the desktop did in the trial: from near the left edge, past
// the bottom, and waits for the check of its place.
void montrerEnBas(Form &w) {
    const QSize taille = w.size();
    w.move(libre().left() + 2, libre().bottom() - taille.height() / 3);
    EXPECT_TRUE(showAndWaitPlacement(w, [&] { w.show(); }));
}

}  // namespace

TEST_F(ServiceWindowsOnScreenTest, TheReportAndTheCountdownOpenWholeOnTheScreen) {
    message &rapport = Forms::get<message>();
    const QSize tailleRapport = rapport.size();
    montrerEnBas(rapport);
    EXPECT_TRUE(libre().contains(rapport.frameGeometry())) << rapport.frameGeometry().bottom();
    EXPECT_EQ(rapport.size(), tailleRapport);
    EXPECT_EQ(rapport.frameGeometry().left(), libre().left() + 2);  // only as far as needed

    frmBackUpAlert &alerte = Forms::get<frmBackUpAlert>();
    const QSize tailleAlerte = alerte.size();
    montrerEnBas(alerte);
    EXPECT_TRUE(libre().contains(alerte.frameGeometry())) << alerte.frameGeometry().bottom();
    EXPECT_EQ(alerte.size(), tailleAlerte);
}

TEST_F(ServiceWindowsOnScreenTest, TheBackupWindowKeepsItsSizeAndShowsItsTitleBar) {
    frmBackUp &w = Forms::get<frmBackUp>();
    const QSize taille = w.size();
    EXPECT_TRUE(showAndWaitPlacement(w, [&] { w.show(); }));
    const QRect cadre = w.frameGeometry();
    EXPECT_EQ(w.size(), taille);
    EXPECT_GE(cadre.top(), libre().top());
    EXPECT_GE(cadre.left(), libre().left());
    if (cadre.width() <= libre().width()) {
        EXPECT_LE(cadre.right(), libre().right());
    }
    if (cadre.height() <= libre().height()) {
        EXPECT_LE(cadre.bottom(), libre().bottom());
    }
    else
        EXPECT_EQ(cadre.top(), libre().top());
}
