/*
 * Checks how the lock on a data folder behaves: different spellings of one folder compete for one
 * lock, the lock file goes into a folder private to the user, and a lock that cannot be made gives
 * its reason. Before each test the fixture unsets XDG_RUNTIME_DIR and points XDG_CACHE_HOME below
 * the temporary folder, so the lock's place does not depend on the session running the tests. A
 * test that wants another runtime folder nests a second EnvScope in a block, whose end brings the
 * fixture's setting back.
 */
#include "support/TestEnv.h"

#include "platform/DataRoot.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable for the test's lifetime.
class EnvScope {
public:
    EnvScope(const char *name, const QByteArray &value) : name_(name), had_(qEnvironmentVariableIsSet(name)),
                                                          old_(qgetenv(name)) {
        // Null and empty differ here: a null value unsets the variable, an empty one that is not
        // null would set it to nothing.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvScope() {
        // Without had_, a variable that was unset before would come back as set but empty.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    bool had_;
    QByteArray old_;
};

mode_t modeOf(const QString &path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    // lstat judges a link itself, not its target; the mask drops the file type and keeps the
    // permission bits with setuid, setgid and sticky.
    return st.st_mode & 07777;
}

}  // namespace

class SingleInstanceTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // tmp is used only after the base class has done its own SetUp.
        cache = tmp->path() + "/cache";
        runtime = std::make_unique<EnvScope>("XDG_RUNTIME_DIR", QByteArray());
        cacheHome = std::make_unique<EnvScope>("XDG_CACHE_HOME", QFile::encodeName(cache));
    }
    void TearDown() override {
        cacheHome.reset();
        runtime.reset();
        CorvaneTest::TearDown();
    }
    QString cache;
    std::unique_ptr<EnvScope> runtime;
    std::unique_ptr<EnvScope> cacheHome;
};

TEST_F(SingleInstanceTest, ADataRootReachedThroughALinkIsTheSameRoot) {
    const QString root = tmp->path() + "/donnees";
    QDir().mkpath(root);
    ASSERT_EQ(::symlink(QFile::encodeName(root).constData(), QFile::encodeName(tmp->path() + "/lien").constData()), 0);
    SingleInstance first(root);
    ASSERT_TRUE(first.acquire());
    for (const QString &other : {tmp->path() + "/lien", tmp->path() + "/lien/", tmp->path() + "/donnees/../lien/."}) {
        SingleInstance second(other);
        EXPECT_FALSE(second.acquire()) << other.toStdString();
        // A refused acquire() has two meanings, told apart by errorString(): empty when the lock
        // is already held, filled when it could not be made.
        EXPECT_TRUE(second.errorString().isEmpty());  // another instance, not a failure
    }
}

TEST_F(SingleInstanceTest, TheLockLivesInAFolderOnlyTheUserCanWrite) {
    // No private runtime folder: a folder of the user's cache, made for the user alone.
    {
        SingleInstance one(DataRoot::root());
        ASSERT_TRUE(one.acquire()) << one.errorString().toStdString();
        const QString folder = QFileInfo(one.lockPath()).absolutePath();
        EXPECT_EQ(folder, cache + "/corvane");
        EXPECT_EQ(modeOf(folder), 0700u);
    }
    // A runtime folder others may write is never used; the session's private one is.
    const QString shared = tmp->path() + "/partage";
    QDir().mkpath(shared);
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    {
        EnvScope env("XDG_RUNTIME_DIR", QFile::encodeName(shared));
        SingleInstance one(DataRoot::root());
        // The place is chosen without acquire(), so the shared folder is ruled out before a lock
        // is tried.
        EXPECT_FALSE(one.lockPath().startsWith(shared)) << one.lockPath().toStdString();
    }
    const QString prive = tmp->path() + "/prive";
    QDir().mkpath(prive);
    ::chmod(QFile::encodeName(prive).constData(), 0700);
    {
        EnvScope env("XDG_RUNTIME_DIR", QFile::encodeName(prive));
        SingleInstance one(DataRoot::root());
        EXPECT_EQ(QFileInfo(one.lockPath()).absolutePath(), prive);
        EXPECT_TRUE(one.acquire());
    }
}

TEST_F(SingleInstanceTest, ALockThatCannotBeMadeSaysWhy) {
    struct Case { const char *what; std::function<void()> prepare; QString reason; } cases[] = {
        {"folder opened to others",
         [&] {
             QDir().mkpath(cache + "/corvane");
             ::chmod(QFile::encodeName(cache + "/corvane").constData(), 0777);
         },
         "le dossier du verrou " + cache + "/corvane n'est pas un dossier réservé à l'utilisateur"},
        {"a link in its place",
         [&] {
             QDir().mkpath(cache);
             // The target is itself private (0700), so the link is the only ground for refusal.
             QDir().mkpath(tmp->path() + "/ailleurs");
             ::chmod(QFile::encodeName(tmp->path() + "/ailleurs").constData(), 0700);
             ::symlink(QFile::encodeName(tmp->path() + "/ailleurs").constData(),
                       QFile::encodeName(cache + "/corvane").constData());
         },
         "le dossier du verrou " + cache + "/corvane n'est pas un dossier réservé à l'utilisateur"},
        {"a file in the way",
         [&] { QFile f(cache); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); },
         "impossible de créer le dossier " + cache + "/corvane : un élément du chemin n'est pas un dossier"},
    };
    for (const Case &c : cases) {
        // The cases leave either a folder or a plain file at this path, so both kinds of removal
        // are needed before the next one prepares its own obstacle.
        QDir(cache).removeRecursively();
        QFile::remove(cache);
        QDir().mkpath(QFileInfo(cache).absolutePath());
        c.prepare();
        SingleInstance one(DataRoot::root());
        EXPECT_FALSE(one.acquire()) << c.what;
        EXPECT_EQ(one.errorString(), c.reason) << c.what;
    }
}
