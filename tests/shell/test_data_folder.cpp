// One Corvane per data folder whatever the road to it, and a start that finds
// the checked writer's temporary files of a killed run takes them away (beside
// the files agenda.dat's links lead to too), and names a cleaning's dated copy.
#include "ShellFixture.h"

#include "agenda/engine/AgendaFixtures.h"
#include "support/FolderOpenings.h"
#include "platform/DataRoot.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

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

namespace {

// Runs `work` on a fresh engine in a child process that the engine's hook kills
// just before a new copy of a file whose name ends with `suffix` takes its name;
// true when it died so.
bool killedBeforeCommitOf(const char *suffix, const std::function<void(AgendaEngine &)> &work) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        AgendaEngine engine;
        engine.beforeReplace = [suffix](const QString &target) {
            if (target.endsWith(QLatin1String(suffix)))
                ::raise(SIGKILL);
            return QString();
        };
        work(engine);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

QByteArray events(int n, int year, const char *title) {
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += fixtures::ev(QDate(year, 1, 1).addDays(i / 4), QStringLiteral("%1:00:00").arg(8 + i % 4, 2, 10, QChar(u'0')),
                          QStringLiteral("%1 %2").arg(QLatin1String(title)).arg(i))
                 .toBytes();
    return b;
}

}  // namespace

// The cleaning's dated copy of agenda.dat waits under a hidden name until the
// new agenda.dat stands, whether it is a second name of the old file or its
// bytes written whole (agenda.dat behind links, a file system without hard
// links). Killed there, the next start gives it its name when agenda.dat was
// replaced, and takes the hidden name away when it was not (the start's own
// cleaning makes the copy again): one dated copy after that start and the next.
TEST_F(ShellTest, TheStartNamesTheDatedCopyOfACleaningKilledBeforeItsName) {
    Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(8, 15, 42)));
    const QByteArray oldOnes = events(4000, 2018, "ancien"), current = events(4000, 2031, "futur");
    const struct {
        const char *name;
        const char *real;  // the file agenda.dat leads to
        bool noHardLinks;
    } roads[] = {
        {"a plain agenda.dat", "agenda/agenda.dat", false},
        {"agenda.dat behind two links", "ailleurs/real.dat", false},
        {"a plain agenda.dat where hard links are refused", "agenda/agenda.dat", true},
    };
    const struct {
        const char *name;
        const char *killBefore;
        QByteArray agendaAfterKill;
        int namedCopies;
    } cases[] = {
        {"killed at the dated copy's rename", "archive-agenda.dat", current, 1},
        {"killed before agenda.dat was replaced", "/agenda.dat", oldOnes + current, 0},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        AgendaEngine::refuseSecondNamesForTests(road.noHardLinks);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(8, 15, 42)));
            for (const char *f : {"agenda", "tmp-agenda", "ailleurs"}) {
                QDir(dataPath(f)).removeRecursively();
                QDir().mkpath(dataPath(f));
            }
            QDir().mkpath(dataPath("agenda/data"));
            writeFile(road.real, oldOnes + current);
            if (QLatin1String(road.real) != QLatin1String("agenda/agenda.dat")) {
                ASSERT_EQ(::symlink("data/link2", QFile::encodeName(dataPath("agenda/agenda.dat")).constData()), 0);
                ASSERT_EQ(::symlink("../../ailleurs/real.dat", QFile::encodeName(dataPath("agenda/data/link2")).constData()), 0);
            }
            ASSERT_TRUE(killedBeforeCommitOf(c.killBefore, [](AgendaEngine &e) { e.NettoyageAgenda(1); }));
            ASSERT_EQ(readFile(road.real), c.agendaAfterKill);
            const QStringList hidden = {".*archive-agenda.dat.*"};
            ASSERT_EQ(QDir(dataPath("tmp-agenda")).entryList(hidden, QDir::Files | QDir::Hidden).size(), 1);
            ASSERT_EQ(QDir(dataPath("tmp-agenda")).entryList({"*_archive-agenda.dat"}, QDir::Files), QStringList());

            for (int n = 1; n <= 2; ++n) {
                SCOPED_TRACE(n);
                Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(8, 15 + n, 42)));
                EXPECT_FALSE(start().refusedAsSecondInstance());
                if (n == 1 && c.namedCopies == 1) {
                    // Named before the start's own cleaning, which then has nothing to archive.
                    EXPECT_EQ(QDir(dataPath("tmp-agenda")).entryList({"*_archive-agenda.dat"}, QDir::Files),
                              QStringList{"2030-05-01_08-15-42_archive-agenda.dat"});
                }
                // The agenda loads (and is cleaned) at the loop's first turns after the start.
                EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(dataPath("tmp-agenda/lastClean.txt")); }, 20000));
                EXPECT_EQ(readFile(road.real), current);
                EXPECT_EQ(QDir(dataPath("tmp-agenda")).entryList(hidden, QDir::Files | QDir::Hidden), QStringList());
                const QStringList named = QDir(dataPath("tmp-agenda")).entryList({"*_archive-agenda.dat"}, QDir::Files);
                ASSERT_EQ(named.size(), 1) << named.join(u' ').toStdString();
                EXPECT_EQ(readFile("tmp-agenda/" + named[0]), oldOnes + current);
                EXPECT_EQ(readFile("tmp-agenda/full_archives.dat"), oldOnes);
                Forms::unloadAll();
            }
        }
        AgendaEngine::refuseSecondNamesForTests(false);
    }
}

// agenda.dat behind two links to the user's file: a save killed before its
// rename leaves its temporary file beside the user's file; the next start takes it.
TEST_F(ShellTest, TheStartTakesWhatAKilledSaveLeftBesideTheLinkedAgenda) {
    Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(8, 15, 42)));
    QDir().mkpath(dataPath("agenda/data"));
    QDir().mkpath(dataPath("ailleurs"));
    const QByteArray agenda = events(300, 2031, "futur");
    writeFile("ailleurs/real.dat", agenda);
    ASSERT_EQ(::symlink("data/link2", QFile::encodeName(dataPath("agenda/agenda.dat")).constData()), 0);
    ASSERT_EQ(::symlink("../../ailleurs/real.dat", QFile::encodeName(dataPath("agenda/data/link2")).constData()), 0);
    // A move of the first event to the end: a whole save.
    ASSERT_TRUE(killedBeforeCommitOf("/agenda.dat", [](AgendaEngine &e) {
        e.readFich();
        int mode = AgendaRecords::Update;
        e.WriteFich(1, fixtures::ev(QDate(2032, 1, 1), "09:00:00", "déplacé"), mode);
    }));
    const QStringList form = {".real.dat.tmp-*"};
    ASSERT_EQ(QDir(dataPath("ailleurs")).entryList(form, QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(readFile("ailleurs/real.dat"), agenda);

    EXPECT_FALSE(start().refusedAsSecondInstance());
    EXPECT_EQ(QDir(dataPath("ailleurs")).entryList(form, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(dataPath("agenda/data")).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(QFileInfo(dataPath("agenda/agenda.dat")).isSymLink());
    EXPECT_TRUE(QFileInfo(dataPath("agenda/data/link2")).isSymLink());
    EXPECT_EQ(readFile("ailleurs/real.dat").size(), agenda.size());
}

// A picture of the library that is a link to a picture elsewhere: the start
// does not read that folder, and another program's file there, named as the
// checked writer would name a temporary copy of the picture, stays.
TEST_F(ShellTest, TheStartLooksIntoNoFolderAPictureLinkLeadsTo) {
    QDir().mkpath(dataPath("agenda/images"));
    QDir().mkpath(dataPath("photos"));
    QImage picture(100, 65, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(dataPath("photos/vacances.gif"), "GIF") || picture.save(dataPath("photos/vacances.gif"), "PNG"));
    writeFile("photos/.vacances.gif.tmp-12", "fichier d'un autre programme");
    ASSERT_EQ(::symlink("../../photos/vacances.gif", QFile::encodeName(dataPath("agenda/images/Im001.gif")).constData()), 0);

    FolderOpenings photos(dataPath("photos"));
    ASSERT_TRUE(photos.watching());
    EXPECT_FALSE(start().refusedAsSecondInstance());
    EXPECT_EQ(photos.count(), 0) << "the start read the folder the picture's link leads to";
    EXPECT_EQ(readFile("photos/.vacances.gif.tmp-12"), "fichier d'un autre programme");
    EXPECT_TRUE(QFileInfo(dataPath("agenda/images/Im001.gif")).isSymLink());
    EXPECT_EQ(QDir(dataPath("photos")).entryList(QDir::Files | QDir::Hidden), (QStringList{".vacances.gif.tmp-12", "vacances.gif"}));
}
