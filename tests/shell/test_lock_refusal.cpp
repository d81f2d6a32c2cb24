#include "ShellFixture.h"

#include <QDir>
#include <QFile>

// A start whose single-instance lock cannot be made says why, and is not taken
// for a second start.
namespace {
// Puts the lock's environment back whatever the test's outcome.
struct LockEnvironment {
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    ~LockEnvironment() {
        for (auto [name, value] : {std::pair{"XDG_RUNTIME_DIR", runtime}, std::pair{"XDG_CACHE_HOME", cache}}) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
};
}  // namespace

TEST_F(ShellTest, ALockThatCannotBeMadeStopsTheStartWithItsReason) {
    const LockEnvironment restore;
    qunsetenv("XDG_RUNTIME_DIR");
    const QString blocked = tmp->path() + "/cache";
    {
        QFile f(blocked);  // a file where the cache folder should be
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocked));

    frmMain &m = start();
    EXPECT_TRUE(m.refusedAsSecondInstance());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, "Corvane");
    EXPECT_EQ(dialogs->shown[0].text, "Corvane ne peut pas démarrer : impossible de créer le dossier " + blocked
                                          + "/corvane : un élément du chemin n'est pas un dossier.");
    EXPECT_EQ(Program::endRequests(), 1);
}
