// The backup under conditions a desktop meets: names that are not UTF-8 or hold
// line breaks, files changing under the copy, copies cut short by a crash, a
// file-size limit, set-user bits, entries that fail in wide folders.
#include "support/FileFixtures.h"
#include "support/TestEnv.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "services/engine/BackupCopy.h"
#include "services/engine/BackupJournal.h"
#include "services/engine/BackupSettings.h"
#include "services/engine/BackupWalk.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace backup;
using namespace file_fixtures;

namespace {

// Files named by raw bytes: QString paths cannot hold every name.
void putRaw(const QByteArray &path, const QByteArray &bytes) {
    // O_TRUNC rewrites an existing file in place, so its inode stays the same. The tests that
    // change a file under its copy depend on this, and use a rename where they want another inode.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

// Gives the marker "<absent>" for a file that cannot be opened, so that a comparison tells a
// missing copy from an empty one.
QByteArray getRaw(const QByteArray &path) {
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return "<absent>";
    QByteArray out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, n);
    ::close(fd);
    return out;
}

void setTime(const QByteArray &path, qint64 sec, long nsec) {
    const struct timespec t[2] = {{time_t(sec), nsec}, {time_t(sec), nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), t, 0), 0);
}

struct timespec mtimeOf(const QByteArray &path) {
    struct stat st {};
    ::stat(path.constData(), &st);
    return st.st_mtim;
}

QList<QByteArray> namesIn(const QByteArray &folder) {
    std::vector<FileSystem::Entry> entries;
    FileSystem::list(folder, entries);
    QList<QByteArray> out;
    for (const auto &e : entries)
        out.append(e.name);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// Each test gets an empty source and destination, held in two forms: src and dst as QString for
// the task and the journal texts, s and d as encoded bytes to which raw names can be appended.
class BackupHostileTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // The fixed clock decides the journal file names read below, month first
        // (journal_12-14-2026.txt), and the "10:00:00" that opens an error line.
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0)));
        src = tmp->path() + "/src";
        dst = tmp->path() + "/dst";
        QDir().mkpath(src);
        QDir().mkpath(dst);
        s = QFile::encodeName(src);
        d = QFile::encodeName(dst);
    }
    void TearDown() override {
        // The hook outlives the test that sets it, while its lambda captures that test's locals by
        // reference; left in place, it would be called with dead references.
        setAfterCopyHookForTests(nullptr);
        CorvaneTest::TearDown();
    }
    TaskRun task() {
        TaskRun r;
        r.task = 4;
        r.source = src;
        r.destination = dst;
        return r;
    }
    // archive() opens the task, then suiteArchive() is called until it returns true. The cap lets
    // a walk that does not finish fall through to the assertions instead of hanging the test run.
    void runAll(BackupWalk &w) {
        w.archive(task());
        for (int i = 0; i < 100000 && !w.suiteArchive(); ++i) {
        }
    }
    QByteArray journalBytes() const { return readFile("journal_12-14-2026.txt"); }
    QString journal() const { return decode(journalBytes()); }
    QString errors() const { return decode(readFile("journal_erreurs_12-14-2026.txt")); }

    QString src, dst;
    QByteArray s, d;
};

TEST_F(BackupHostileTest, NamesThatAreNotUtf8AreCopiedByteForByteAndJournalledReadably) {
    // A lone 0xE9 is é in Latin-1 but an incomplete sequence in UTF-8, so a name that passed
    // through QString would come back as other bytes.
    ASSERT_EQ(::mkdir((s + "/r\xe9p").constData(), 0755), 0);
    putRaw(s + "/caf\xe9.txt", "latin-1 name");
    // The length is given because the content starts with a zero byte, where a plain C string
    // would end.
    putRaw(s + "/r\xe9p/f\xff\xfe.bin", QByteArray("\0\1", 2));
    putRaw(s + "/caf\xc3\xa9.txt", "utf-8 name");  // the same word in UTF-8: another file
    putRaw(s + "/ligne\rcoupée\n.txt", "cr lf");
    // A pipe with such a name cannot be copied: one error, named readably.
    ASSERT_EQ(::mkfifo((s + "/tub\xe9").constData(), 0644), 0);

    BackupWalk w;
    runAll(w);
    EXPECT_EQ(w.nbErreurs, 1);
    EXPECT_EQ(w.nbFichiersCopies, 4);
    EXPECT_EQ(w.nbDossiersCrees, 1);
    EXPECT_EQ(getRaw(d + "/caf\xe9.txt"), "latin-1 name");
    EXPECT_EQ(getRaw(d + "/caf\xc3\xa9.txt"), "utf-8 name");
    EXPECT_EQ(getRaw(d + "/r\xe9p/f\xff\xfe.bin"), QByteArray("\0\1", 2));
    EXPECT_EQ(getRaw(d + "/ligne\rcoupée\n.txt"), "cr lf");
    EXPECT_EQ(namesIn(d), (QList<QByteArray>{"caf\xc3\xa9.txt", "caf\xe9.txt", "ligne\rcoupée\n.txt", "r\xe9p"}));

    // Every journal line is whole: a name's CR or LF shows as "?".
    const QString j = journal();
    EXPECT_TRUE(j.contains("copié fichier     " + dst + "/caf?.txt\r\n")) << j.toStdString();
    EXPECT_TRUE(j.contains("copié fichier     " + dst + "/café.txt\r\n"));
    EXPECT_TRUE(j.contains("créé dossier      " + dst + "/r?p\r\n"));
    EXPECT_TRUE(j.contains("copié fichier     " + dst + "/r?p/f??.bin\r\n"));
    EXPECT_TRUE(j.contains("copié fichier     " + dst + "/ligne?coupée?.txt\r\n"));
    // Splitting at LF exposes both characters: a CR from a name would give its line two of them,
    // and an LF from a name would leave a piece without the closing CR.
    for (const QByteArray &line : journalBytes().split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_TRUE(line.endsWith('\r') && line.count('\r') == 1) << line.constData();
        }
    }
    EXPECT_TRUE(errors().contains("10:00:00 Impossible de copier fichier " + dst + "/tub? erreur 75. "));

    // The names compare byte for byte: a second run finds everything up to date.
    BackupWalk w2;
    runAll(w2);
    EXPECT_EQ(w2.nbFichiersCopies + w2.nbDossiersCrees + w2.nbFichiersBak, 0);
    EXPECT_EQ(w2.nbErreurs, 1);  // the pipe, again
}

TEST_F(BackupHostileTest, ReadableNamesReplaceWhatIsNotText) {
    // One "?" stands for one unreadable byte, so 0xFF 0xFE gives two. CR, LF, tab and 0x7F count
    // as unreadable too.
    struct Case { QByteArray bytes; QString shown; } cases[] = {
        {"café", "café"},
        {"caf\xe9", "caf?"},
        {"a\rb\nc\td", "a?b?c?d"},
        {"\xff\xfe", "??"},
        {"x\x7fy", "x?y"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readableName(c.bytes), c.shown) << c.bytes.toHex().constData();
}

TEST_F(BackupHostileTest, FileRewrittenDuringItsCopyNeverKeepsAStaleCopy) {
    // Both versions carry the same second, as an editor saving twice quickly would:
    // a copy dated with the first version's time would look up to date for ever.
    const QByteArray f = s + "/doc.txt";
    // Both texts are 11 bytes long and share the second 1700000000, so size and whole seconds
    // cannot tell them apart; the time differs only in its nanoseconds, 100 against 200.
    putRaw(f, "version one");
    setTime(f, 1700000000, 100);
    setAfterCopyHookForTests([&](const QByteArray &source, int attempt) {
        if (source == f && attempt == 1) {
            putRaw(f, "version two");
            setTime(f, 1700000000, 200);
        }
    });
    BackupWalk w;
    runAll(w);
    EXPECT_EQ(w.nbErreurs, 0);
    EXPECT_EQ(getRaw(d + "/doc.txt"), "version two");  // copied again at once
    EXPECT_EQ(mtimeOf(d + "/doc.txt").tv_nsec, 200);

    // A file that never holds still: its copy is left dated older, and the next run takes it again.
    int attempts = 0;
    setAfterCopyHookForTests([&](const QByteArray &source, int attempt) {
        if (source != f)
            return;
        attempts = attempt;
        // Each attempt is followed by new content and a new nanosecond value, starting from the 0
        // set below: after attempt 1 the file reads "version 3!" and carries 1 ns.
        putRaw(f, "version " + QByteArray::number(attempt + 2) + "!");
        setTime(f, 1700000500, attempt);
    });
    putRaw(f, "version 2!");
    setTime(f, 1700000500, 0);
    BackupWalk w2;
    runAll(w2);
    EXPECT_EQ(attempts, kCopyAttempts);
    // A copy dated 1700000500 would pass for current although its content had been overtaken; an
    // earlier second makes the third run copy the file again.
    EXPECT_LT(mtimeOf(d + "/doc.txt").tv_sec, 1700000500);
    setAfterCopyHookForTests(nullptr);
    BackupWalk w3;
    runAll(w3);
    EXPECT_EQ(w3.nbErreurs, 0);
    EXPECT_EQ(getRaw(d + "/doc.txt"), getRaw(f));
    EXPECT_EQ(mtimeOf(d + "/doc.txt").tv_sec, 1700000500);
    // A file renamed over the source during the copy counts as a change too.
    putRaw(s + "/autre.txt", "before");
    // The replacement has the same size, 6 bytes, and the same time to the nanosecond. Comparing
    // those two would miss it; the renamed file has another inode.
    setTime(s + "/autre.txt", 1700000900, 1);
    setAfterCopyHookForTests([&](const QByteArray &source, int attempt) {
        if (source == s + "/autre.txt" && attempt == 1) {
            putRaw(s + "/autre.tmp", "after!");
            setTime(s + "/autre.tmp", 1700000900, 1);
            ::rename((s + "/autre.tmp").constData(), source.constData());
        }
    });
    BackupWalk w4;
    runAll(w4);
    EXPECT_EQ(getRaw(d + "/autre.txt"), "after!");
}

TEST_F(BackupHostileTest, TemporaryCopiesLeftByACrashGoAtTheNextRun) {
    put(src + "/f.txt", "f", 1700000000);
    put(src + "/sous/g.txt", "g", 1700000000);
    // The user's own file that merely looks like one stays, and is backed up.
    put(src + "/.notes.tmp-abc", "mine", 1700000000);
    // The leftovers carry a leading dot and either ".tmp-" with a suffix or "corvane-copie-". Two
    // lie in a subfolder, so the clearing has to reach there as well.
    put(dst + "/.f.txt.tmp-1a2b3c", "partial");
    put(dst + "/sous/.g.txt.tmp-ff", "partial");
    put(dst + "/sous/.corvane-copie-Ab12Cd", "partial");
    put(dst + "/.notes.tmp-abc", "mine", 1700000000);
    put(dst + "/garde.tmp-zz", "not a temporary name");
    BackupWalk w;
    runAll(w);
    EXPECT_EQ(w.nbErreurs, 0);
    // The source tree already holds ".notes.tmp-abc". The name without a leading dot is added by
    // hand: it has no source, and the backup leaves it in the destination.
    auto expected = tree(src);
    expected["garde.tmp-zz"] = "not a temporary name";
    EXPECT_EQ(tree(dst), expected);
    // Copies themselves leave nothing behind.
    put(src + "/f.txt", "f2", 1700000100);
    BackupWalk w2;
    runAll(w2);
    EXPECT_EQ(get(dst + "/f.txt"), "f2");
    auto apres = tree(src);
    apres["garde.tmp-zz"] = "not a temporary name";
    // The first run's copy, "f", is older than the new source, so it is kept as f_bak0.txt when
    // "f2" takes its place.
    apres["f_bak0.txt"] = "f";
    EXPECT_EQ(tree(dst), apres);
}

TEST_F(BackupHostileTest, CopiesNeverCarryTheSetUserOrSetGroupBit) {
    struct Case { const char *name; mode_t mode; mode_t expected; } cases[] = {
        {"suid", 04755, 0755}, {"sgid", 02750, 0750}, {"both", 06711, 0711}, {"plain", 0640, 0640},
    };
    for (const Case &c : cases) {
        put(src + "/" + c.name, "exe");
        // Set after the content is written, because writing to a file can clear its set-user and
        // set-group bits.
        ASSERT_EQ(::chmod((s + "/" + c.name).constData(), c.mode), 0);
    }
    BackupWalk w;
    runAll(w);
    for (const Case &c : cases) {
        struct stat st {};
        ASSERT_EQ(::stat((d + "/" + c.name).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected) << c.name;
    }
}

TEST_F(BackupHostileTest, CopyUnderAFileSizeLimitFailsAndKeepsTheOldCopy) {
    // Sizes on both sides of what a buffered writer would hold back.
    for (int size : {10 * 1024, 40 * 1024}) {
        const QString name = QString("f%1.bin").arg(size);
        put(src + "/" + name, QByteArray(size, 'n'), 1700000500);
        put(dst + "/" + name, "old copy", 1700000000);
    }
    struct sigaction ignore {};
    struct sigaction before {};
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. Once ignored,
    // it lets the write fail with an error that the backup can report.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &before);
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit limit = old;
    // Only the soft limit is lowered, so an unprivileged process can raise it again. Both sources,
    // 10240 and 40960 bytes, exceed it and were therefore written beforehand.
    limit.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    BackupWalk w;
    runAll(w);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &before, nullptr);

    for (int size : {10 * 1024, 40 * 1024})
        EXPECT_EQ(get(dst + QString("/f%1.bin").arg(size)), "old copy") << size;
    EXPECT_EQ(w.nbErreurs, 2);
    EXPECT_TRUE(errors().contains("Impossible de copier fichier " + dst + "/f10240.bin erreur 61. Disque plein"));
    for (const auto &kv : tree(dst))
        EXPECT_FALSE(kv.first.contains(".tmp-")) << kv.first.toStdString();
}

TEST_F(BackupHostileTest, OneFailingEntryIsOneErrorHoweverManySubfolders) {
    ASSERT_EQ(::mkfifo((s + "/tube").constData(), 0644), 0);
    // If the parent's entries were tried again after each subfolder, the pipe would count several
    // times instead of once.
    for (const char *sub : {"a", "b", "c"})
        put(src + "/" + sub + "/f.txt", "f");
    BackupWalk w;
    runAll(w);
    EXPECT_EQ(w.nbErreurs, 1);
    TaskOutcome o;
    o.task = 4;
    o.erreurs = w.nbErreurs;
    EXPECT_EQ(summaryLines(o).first(), "TACHE 4 : Sauvegarde terminée avec 1 erreur(s) en 0 min 0s");
    EXPECT_EQ(errors().count("Impossible de copier fichier " + dst + "/tube"), 1);
}

TEST_F(BackupHostileTest, StoredTimeThatIsNoTimeGivesThePresetQuietly) {
    struct Case { QString stored, read; } cases[] = {
        {"25:00:00", "12:00:00"}, {"12:60:00", "12:00:00"}, {"abc", "12:00:00"}, {"", "12:00:00"},
        {"99999999", "12:00:00"}, {"9:00", "09:00:00"}, {"07:30:15", "07:30:15"}, {" 8:15:00", "08:15:00"},
    };
    for (const Case &c : cases) {
        // The callback returns false for a key without a stored value. Only the hour is answered
        // here; the other settings are read as missing.
        const Settings r = settingsFromValues([&](const QString &key, QString *value) {
            if (key != "back_up\\Settings\\Heure")
                return false;
            *value = c.stored;
            return true;
        });
        EXPECT_EQ(r.heure, c.read) << c.stored.toStdString();
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(BackupHostileTest, ManyCopiesShareTheirFlushesAndEachTakesItsName) {
    // More copies than one flush takes, some of them replacing older copies.
    constexpr int kFiles = 1200;
    // The files spread over the subfolders 0, 1 and 2. The multiples of 100 from 0 to 1100, twelve
    // files, get an older copy in the destination.
    for (int i = 0; i < kFiles; ++i) {
        put(src + QString("/%1/f%2.txt").arg(i % 3).arg(i), QByteArray::number(i), 1700000500);
        if (i % 100 == 0)
            put(dst + QString("/%1/f%2.txt").arg(i % 3).arg(i), "old", 1700000000);
    }
    BackupWalk w;
    runAll(w);
    EXPECT_EQ(w.nbErreurs, 0);
    // A file that replaces an older copy counts in nbFichiersBak and not in nbFichiersCopies,
    // which leaves 1200 - 12 = 1188 plain copies.
    EXPECT_EQ(w.nbFichiersCopies, kFiles - 12);
    EXPECT_EQ(w.nbFichiersBak, 12);
    auto expected = tree(src);
    for (int i = 0; i < kFiles; i += 100)
        expected[QString("%1/f%2_bak0.txt").arg(i % 3).arg(i)] = "old";
    EXPECT_EQ(tree(dst), expected);
    EXPECT_EQ(journal().count("copié fichier     "), kFiles - 12);
    EXPECT_EQ(journal().count("copié fichier bak "), 12);
}
