// One Corvane per data folder whatever the road to it, and a start that finds
// the checked writer's temporary files of a killed run takes them away.
#include "ShellFixture.h"

#include "platform/DataRoot.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sets or clears environment variables, and puts them back at the end.
class Environment {
public:
    void set(const char *name, const QString &value) {
        keep(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~Environment() {
        for (const auto &[name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

private:
    void keep(const char *name) {
        for (const auto &s : saved_)
            if (s.first == name)
                return;
        saved_.push_back({name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
    }
    std::vector<std::pair<const char *, QByteArray>> saved_;
};

// A first instance in a process of its own, holding its locks until the end of
// the object: started in the environment of the moment, on `root`.
class FirstInstance {
public:
    explicit FirstInstance(const QString &root) {
        int ready[2], stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            SingleInstance instance(root);
            const char ok = instance.acquire() ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(stop[0], &c, 1);  // until the test closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        stop_ = stop[1];
        char ok = '0';
        holding_ = ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
    }
    ~FirstInstance() {
        if (stop_ >= 0)
            ::close(stop_);
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    bool holding() const { return holding_; }

private:
    pid_t pid_ = -1;
    int stop_ = -1;
    bool holding_ = false;
};

// The data folder seen at another path by a bind mount, unmounted at the end.
class BindMount {
public:
    BindMount(const QString &folder, const QString &at) : at_(at) {
        QDir().mkpath(at);
        mounted_ = ::mount(QFile::encodeName(folder).constData(), QFile::encodeName(at).constData(), nullptr, MS_BIND,
                           nullptr) == 0;
    }
    ~BindMount() {
        if (mounted_)
            ::umount2(QFile::encodeName(at_).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    QString at_;
    bool mounted_ = false;
};

QString privateFolder(const QString &path) {
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), 0700);
    return path;
}

}  // namespace

// The second start comes through another path to the same folder, from another
// session (its own XDG_RUNTIME_DIR, or none, as under cron or su) and another
// HOME: the lock held on a file of the data folder refuses it all the same.
TEST_F(ShellTest, ASecondStartOnTheSameDataFolderIsRefusedWhateverTheRoad) {
    const QString root = DataRoot::root();
    QDir().mkpath(root);
    const QString base = tmp->path();
    ASSERT_EQ(::symlink(QFile::encodeName(root).constData(), QFile::encodeName(base + "/lien").constData()), 0);
    BindMount bind(root, base + "/montage");
    if (!bind.mounted())
        std::fprintf(stderr, "bind mount not allowed here: the link roads only\n");

    const struct {
        const char *name;
        QString path;
        bool runtimeFolder;
    } roads[] = {
        {"a bind mount, another session's runtime folder", base + "/montage", true},
        {"a bind mount, no runtime folder", base + "/montage", false},
        {"a link, another session's runtime folder", base + "/lien", true},
        {"a link, no runtime folder", base + "/lien", false},
    };
    for (const auto &road : roads) {
        if (road.path.endsWith("montage") && !bind.mounted())
            continue;
        SCOPED_TRACE(road.name);
        Environment env;
        // The first instance: its session, its HOME.
        env.set("XDG_RUNTIME_DIR", privateFolder(base + "/run-a"));
        env.set("HOME", base + "/home-a");
        env.set("XDG_CACHE_HOME", QString());
        DataRoot::setRoot(root);
        FirstInstance first(root);
        ASSERT_TRUE(first.holding());

        // The second: another road, session and HOME.
        env.set("XDG_RUNTIME_DIR", road.runtimeFolder ? privateFolder(base + "/run-b") : QString());
        env.set("HOME", base + "/home-b");
        DataRoot::setRoot(road.path);
        dialogs->clear();
        const int ends = Program::endRequests();
        frmMain &m = start();
        EXPECT_TRUE(m.refusedAsSecondInstance());
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].text, "Corvane est déjà lancé !");
        EXPECT_EQ(dialogs->shown[0].caption, "Corvane : Lancements multiples");
        EXPECT_EQ(Program::endRequests(), ends + 1);
        Forms::unloadAll();
        DataRoot::setRoot(root);
    }
    // Once the first has gone, the same road starts.
    Environment env;
    env.set("XDG_RUNTIME_DIR", privateFolder(base + "/run-b"));
    env.set("HOME", base + "/home-b");
    DataRoot::setRoot(base + "/lien");
    dialogs->clear();
    EXPECT_FALSE(start().refusedAsSecondInstance());
    EXPECT_TRUE(dialogs->shown.empty());
    Forms::unloadAll();
    DataRoot::setRoot(root);
}

// Names the checked writer gives its temporary files, left by a killed run in
// the folders it writes, go at the next start; nothing else does, and a start
// refused as a second one touches nothing (the first may be writing).
TEST_F(ShellTest, TheStartTakesAwayTheCheckedWritersLeftoversAndNothingElse) {
    const QStringList leftovers = {
        "agenda/.agenda.dat.tmp-1a2b3c",
        "agenda/sauvegardes/.2030-05-01_08-15-42_avant-verification-agenda.dat.tmp-0",
        "agenda/skins/Defaut/.couleurs.txt.tmp-9e",
        "tmp-agenda/.full_archives.dat.tmp-ff",
        "tmp-agenda/.2030-05-01_08-15-42_archive-agenda.dat.tmp-abc123",
        "tmp-agenda/.lastClean.txt.tmp-42",
        ".LastDateCheckUpdate.txt.tmp-7",
    };
    const QStringList others = {
        "agenda/.agenda.dat.tmp-xyz",      // not the writer's digits
        "agenda/.agenda.dat.tmp-1234567",  // too many of them
        "agenda/.agenda.dat.tmp-ABC",      // upper case
        "agenda/.agenda.dat.tmp-",
        "agenda/agenda.dat.tmp-12",        // no leading dot
        "agenda/.notes.tmp",
        "documents/.rapport.odt.tmp-12",   // a folder the program does not write
    };
    for (const QString &f : leftovers + others)
        writeFile(f, "reste");
    QDir().mkpath(dataPath("agenda/.dossier.tmp-12"));
    ASSERT_EQ(::symlink("agenda.dat", QFile::encodeName(dataPath("agenda/.lien.tmp-12")).constData()), 0);

    {
        SingleInstance running(DataRoot::root());
        ASSERT_TRUE(running.acquire());
        EXPECT_TRUE(start().refusedAsSecondInstance());
        Forms::unloadAll();
        for (const QString &f : leftovers)
            EXPECT_TRUE(QFileInfo::exists(dataPath(f))) << f.toStdString();
    }

    EXPECT_FALSE(start().refusedAsSecondInstance());
    for (const QString &f : leftovers)
        EXPECT_FALSE(QFileInfo::exists(dataPath(f))) << f.toStdString();
    for (const QString &f : others)
        EXPECT_EQ(readFile(f), "reste") << f.toStdString();
    EXPECT_TRUE(QFileInfo(dataPath("agenda/.dossier.tmp-12")).isDir());
    EXPECT_TRUE(QFileInfo(dataPath("agenda/.lien.tmp-12")).isSymLink());
}
