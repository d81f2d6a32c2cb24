// The default skin's files on a disk that fills up: the writer says so and every
// file it could not write whole keeps its old bytes.
#include "agenda/settings/frmParamAgenda.h"
#include "platform/DataRoot.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>

namespace {
class SkinWriteLimitTest : public CorvaneTest {};
}  // namespace

TEST_F(SkinWriteLimitTest, TheDefaultSkinReportsAFullDiskAndKeepsTheOldFiles) {
    frmParamAgenda &p = Forms::get<frmParamAgenda>();
    const QString skin = dataPath("agenda/skins/Essai");
    ASSERT_TRUE(p.creeSkinDefaut(skin));
    const QStringList files = {"fond_agenda.gif", "fond_parametres_agenda.gif", "couleurs.txt"};
    // The pictures are far over 16 KiB, the colours far under.
    ASSERT_GT(QFileInfo(skin + "/fond_agenda.gif").size(), 64 * 1024);
    ASSERT_LT(QFileInfo(skin + "/couleurs.txt").size(), 4 * 1024);

    const struct {
        qint64 limit;
        QStringList failing;  // the files that cannot be written under the limit
    } cases[] = {
        {32, files},
        {20 * 1024, {"fond_agenda.gif", "fond_parametres_agenda.gif"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.limit);
        for (const QString &f : files)
            writeFile("agenda/skins/Essai/" + f, "ancien " + f.toLatin1());
        const auto outcome = file_size_limit::run(c.limit, [&] { return p.creeSkinDefaut(skin); });
        EXPECT_EQ(outcome, file_size_limit::Outcome::ReportedFailure) << file_size_limit::name(outcome);
        for (const QString &f : c.failing)
            EXPECT_EQ(readFile("agenda/skins/Essai/" + f), "ancien " + f.toLatin1()) << f.toStdString();
        EXPECT_EQ(file_size_limit::leftovers(skin), QStringList());
    }
}
