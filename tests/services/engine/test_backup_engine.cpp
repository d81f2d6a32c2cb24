/*
 * Runs the backup walk on real folder trees and compares the destination, the counters and the
 * journals with what each scenario must give. A run is one archive() followed by suiteArchive()
 * until it returns true; counters add up over the runs of one BackupWalk, so tests that count a
 * single run take a fresh one. Files often get explicit modification times, because equal time and
 * size count as unchanged, while a different time alone leads to a comparison of the bytes. The
 * fixture's fixed clock decides the journal names and the hour in the error lines. Other tests
 * take the copy function, the journal wording and the stored settings by themselves.
 */
#include "support/FileFixtures.h"
#include "support/TestEnv.h"

#include "common/FileUtils.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Registry.h"
#include "services/engine/BackupCopy.h"
#include "services/engine/BackupJournal.h"
#include "services/engine/BackupSettings.h"
#include "services/engine/BackupWalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utime.h>

using namespace backup;

namespace {

using namespace file_fixtures;

// Dates every folder below `root` (itself included) in the past, as in a tree left alone for a while.
void ageFolders(const QString &root) {
    struct utimbuf t {time_t(1690000000), time_t(1690000000)};
    ::utime(QFile::encodeName(root).constData(), &t);
    // Links are passed over, so the recursion stays inside the tree and cannot go round. Dating a
    // subfolder does not touch its parent's modification time, so the parent may be dated first.
    for (const QFileInfo &fi : QDir(root).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!fi.isSymLink())
            ageFolders(fi.filePath());
}

}  // namespace

class BackupEngineTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // The journal names expected below (12-14-2026, month first) and the 10:00:00 in the error
        // lines come from this date.
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0)));
        src = tmp->path() + "/src";
        dst = tmp->path() + "/dst";
        QDir().mkpath(src);
        // Both roots must exist before a run, since a missing one makes the whole task fail.
        QDir().mkpath(dst);
    }
    TaskRun task(int t = 3) {
        TaskRun r;
        r.task = t;
        r.source = src;
        r.destination = dst;
        return r;
    }
    // Runs a whole task the way the window's timer does, step by step.
    int runAll(BackupWalk &w, const TaskRun &r) {
        w.archive(r);
        int steps = 0;
        // Only calls that return false are counted, not the last one. The cap makes a walk that
        // goes round for ever end in failed checks instead of a hang.
        while (!w.suiteArchive() && steps < 100000)
            ++steps;
        return steps;
    }
    QString journal() const { return decode(readFile("journal_12-14-2026.txt")); }
    QString errors() const { return decode(readFile("journal_erreurs_12-14-2026.txt")); }
    // Root can read a file whatever its mode, so checks built on a mode of 0 hold only for other
    // users.
    static bool isRoot() { return ::geteuid() == 0; }

    QString src;
    QString dst;
};

TEST_F(BackupEngineTest, CopiesNestedTreeWithHiddenFilesThenKeepsPreviousVersionOfChangedFile) {
    put(src + "/a.txt", "alpha\r\n", 1700000000);
    put(src + "/.cache", "hidden", 1700000000);
    put(src + "/photos/2024/img.jpg", QByteArray(300000, 'x'), 1700000000);
    put(src + "/photos/2024/.thumb/t.png", "thumb", 1700000000);
    put(src + "/.config/app/rapport.doc", "v1", 1700000000);
    QDir().mkpath(src + "/vide");

    BackupWalk w;
    runAll(w, task());
    EXPECT_TRUE(w.finished());
    EXPECT_EQ(w.nbErreurs, 0);
    // The five are a.txt, .cache, img.jpg, t.png and rapport.doc; the empty folder vide adds to
    // the folder count alone.
    EXPECT_EQ(w.nbFichiersCopies, 5);
    EXPECT_EQ(w.nbDossiersCrees, 6);  // photos, 2024, .thumb, .config, app, vide
    EXPECT_EQ(w.nbFichiersBak, 0);
    EXPECT_EQ(tree(dst), tree(src));
    EXPECT_TRUE(QFileInfo(dst + "/vide").isDir());
    // The modification time travels with the copy, so the next run knows the file unchanged.
    EXPECT_EQ(QFileInfo(dst + "/photos/2024/img.jpg").lastModified(), QFileInfo(src + "/photos/2024/img.jpg").lastModified());

    // A second run right after copies nothing.
    BackupWalk w2;
    runAll(w2, task());
    // Counters only go up from zero, so a sum of zero means that each of the four is zero.
    EXPECT_EQ(w2.nbFichiersCopies + w2.nbDossiersCrees + w2.nbFichiersBak + w2.nbErreurs, 0);

    // The report changes: its previous version stays beside it.
    put(src + "/.config/app/rapport.doc", "v2 plus long", 1700000100);
    BackupWalk w3;
    runAll(w3, task());
    EXPECT_EQ(w3.nbFichiersBak, 1);
    EXPECT_EQ(w3.nbFichiersCopies, 0);  // a replaced file is not a new copy
    EXPECT_EQ(w3.nbErreurs, 0);
    EXPECT_EQ(get(dst + "/.config/app/rapport.doc"), "v2 plus long");
    EXPECT_EQ(get(dst + "/.config/app/rapport_bak0.doc"), "v1");
    auto expected = tree(src);
    expected[".config/app/rapport_bak0.doc"] = "v1";
    EXPECT_EQ(tree(dst), expected);

    // All three runs fall on the same fixed day and share one journal, so it holds the copies of
    // the first run as well as the bak line of the third.
    const QString j = journal();
    EXPECT_TRUE(j.contains("copié fichier     " + dst + "/a.txt\r\n"));
    EXPECT_TRUE(j.contains("créé dossier      " + dst + "/photos\r\n"));
    EXPECT_TRUE(j.contains("copié fichier bak " + dst + "/.config/app/rapport_bak0.doc\r\n"));
    // No temporary file is left behind.
    for (const auto &kv : tree(dst))
        EXPECT_FALSE(kv.first.contains(".corvane-copie-")) << kv.first.toStdString();
    // Windows-1252 bytes on disk.
    EXPECT_TRUE(readFile("journal_12-14-2026.txt").contains("copi\xe9 fichier     "));
}

TEST_F(BackupEngineTest, PreviousCopyNamesFollowTheLastDot) {
    // The suffix goes before the last dot: archive.tar.gz splits into archive.tar and .gz. Without
    // a dot it goes at the end, and in .profile the part before the dot is empty, which leaves
    // _bak0 in front.
    struct Case { const char *name; const char *bak; } cases[] = {
        {"archive.tar.gz", "archive.tar_bak0.gz"},
        {"LISEZMOI", "LISEZMOI_bak0"},
        {".profile", "_bak0.profile"},
        {"rapport.doc", "rapport_bak2.doc"},  // bak0 and bak1 already there
    };
    // Numbers are tried upwards from 0: with 0 and 1 taken, the old rapport.doc goes to _bak2, and
    // the two earlier copies keep their content.
    put(dst + "/rapport_bak0.doc", "old0");
    put(dst + "/rapport_bak1.doc", "old1");
    for (const Case &c : cases) {
        put(src + "/" + c.name, "new", 1700000500);
        put(dst + "/" + c.name, "old", 1700000000);
    }
    BackupWalk w;
    runAll(w, task());
    EXPECT_EQ(w.nbErreurs, 0);
    for (const Case &c : cases) {
        EXPECT_EQ(get(dst + "/" + c.bak), "old") << c.name;
        EXPECT_EQ(get(dst + "/" + c.name), "new") << c.name;
    }
    EXPECT_EQ(get(dst + "/rapport_bak0.doc"), "old0");
    EXPECT_EQ(get(dst + "/rapport_bak1.doc"), "old1");
}

TEST_F(BackupEngineTest, ComparesTimeThenBytesBeforeReplacing) {
    // Same time, other content: left alone. Other time, same content: left alone.
    put(src + "/memeheure.txt", "nouveau", 1700000000);
    // Both texts are 7 bytes long, so neither time nor size gives the difference away and the
    // destination keeps its own.
    put(dst + "/memeheure.txt", "ancien!", 1700000000);
    put(src + "/memecontenu.txt", "pareil", 1700000500);
    put(dst + "/memecontenu.txt", "pareil", 1700000000);
    // Same length, one byte apart, other time: replaced.
    put(src + "/unoctet.bin", QByteArray("abc\0def", 7), 1700000500);
    // The length 7 is given because of the zero byte: read as a plain C string, both values would
    // end at abc and look equal.
    put(dst + "/unoctet.bin", QByteArray("abc\0deF", 7), 1700000000);
    BackupWalk w;
    runAll(w, task());
    EXPECT_EQ(get(dst + "/memeheure.txt"), "ancien!");
    EXPECT_FALSE(QFile::exists(dst + "/memecontenu_bak0.txt"));
    EXPECT_EQ(get(dst + "/unoctet.bin"), QByteArray("abc\0def", 7));
    EXPECT_EQ(get(dst + "/unoctet_bak0.bin"), QByteArray("abc\0deF", 7));
    // Of the three pairs only unoctet.bin differs in both time and content, so it alone is
    // replaced.
    EXPECT_EQ(w.nbFichiersBak, 1);
}

TEST_F(BackupEngineTest, AChangeWithinTheSecondOfTheCopyIsBackedUpNextRun) {
    // Dates a file to the nanosecond, as a write 0.6 s after the copy leaves it.
    auto dateNs = [](const QString &path, qint64 sec, long nsec) {
        // Access and modification time get the same value; the walk's decision rests on the
        // second.
        const timespec t[2] = {{time_t(sec), nsec}, {time_t(sec), nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), t, 0), 0);
    };
    // v1 is 7 bytes dated .200000000. In the first case v2 has the same size and second, so only
    // the nanoseconds (.800000000) reveal it; in the second the time is equal and the size, 2
    // against 7, reveals it. In the third the time differs but the bytes agree, so no previous
    // copy is made.
    struct Case {
        const char *what;
        QByteArray v2;
        long nsec;       // v1 is dated 1700000000.200000000
        bool backedUp;
    } cases[] = {
        {"same second, later nanoseconds, same size", "v2-----", 800000000, true},
        {"same time to the nanosecond, other size", "v2", 200000000, true},
        {"same second, same bytes written again", "v1-----", 800000000, false},
        {"nothing changed", "v1-----", 200000000, false},
    };
    for (const Case &c : cases) {
        QDir(src).removeRecursively();
        QDir(dst).removeRecursively();
        // Only the destination is made again by hand: put() creates the folders its file needs,
        // which brings the source back.
        QDir().mkpath(dst);
        put(src + "/f.txt", "v1-----");
        dateNs(src + "/f.txt", 1700000000, 200000000);
        BackupWalk w1;
        runAll(w1, task());
        ASSERT_EQ(get(dst + "/f.txt"), "v1-----") << c.what;
        put(src + "/f.txt", c.v2);
        // Dated after the write, which would otherwise leave the current time on the file.
        dateNs(src + "/f.txt", 1700000000, c.nsec);
        BackupWalk w2;
        runAll(w2, task());
        EXPECT_EQ(get(dst + "/f.txt"), c.v2) << c.what;
        EXPECT_EQ(QFile::exists(dst + "/f_bak0.txt"), c.backedUp) << c.what;
        EXPECT_EQ(w2.nbFichiersBak, c.backedUp ? 1 : 0) << c.what;
    }
}

TEST_F(BackupEngineTest, PreviousCopyNeverLandsOnAFileJustCopied) {
    // The source holds x_bak0.txt as a file of its own, listed before x.txt may be.
    put(src + "/x_bak0.txt", "a file of the source", 1700000000);
    put(src + "/x.txt", "new", 1700000500);
    put(dst + "/x.txt", "old", 1700000000);
    BackupWalk w;
    runAll(w, task());
    EXPECT_EQ(get(dst + "/x.txt"), "new");
    // Number 0 is passed over because that name belongs to a file of the source; the old x.txt
    // goes to number 1, so neither content is lost.
    EXPECT_EQ(get(dst + "/x_bak0.txt"), "a file of the source");
    EXPECT_EQ(get(dst + "/x_bak1.txt"), "old");
}

TEST_F(BackupEngineTest, TildeFilesFollowTheOption) {
    put(src + "/~WRL0001.tmp", "temp");
    put(src + "/doc.txt", "doc");
    BackupWalk w;
    TaskRun r = task();
    r.ignorerTilde = true;
    runAll(w, r);
    EXPECT_FALSE(QFile::exists(dst + "/~WRL0001.tmp"));
    EXPECT_EQ(w.nbFichiersVus, 2);  // examined all the same
    r.ignorerTilde = false;
    runAll(w, r);
    EXPECT_EQ(get(dst + "/~WRL0001.tmp"), "temp");
    // The same walk is used again: 2 files seen in the first run and 2 in the second make 4, even
    // though doc.txt was not copied again.
    EXPECT_EQ(w.nbFichiersVus, 4);  // never reset
}

TEST_F(BackupEngineTest, HiddenAndSystemOptionsLeaveThoseEntriesOut) {
    put(src + "/.cache", "h");
    put(src + "/.dossier/f.txt", "f");
    put(src + "/normal.txt", "n");
    BackupWalk w;
    TaskRun r = task();
    r.fileHidden = false;
    r.dirHidden = false;
    runAll(w, r);
    EXPECT_EQ(w.nbErreurs, 0);
    // A hidden folder that is left out takes its content with it: f.txt has an ordinary name, yet
    // it is absent. Leaving entries out by option is not an error.
    EXPECT_EQ(tree(dst), (std::map<QString, QByteArray>{{"normal.txt", "n"}}));
}

TEST_F(BackupEngineTest, DeletedSourceFileStaysInDestination) {
    put(src + "/garde.txt", "g");
    BackupWalk w;
    runAll(w, task());
    QFile::remove(src + "/garde.txt");
    // The walk goes by what the source holds, so a file that exists only in the destination is not
    // touched.
    runAll(w, task());
    EXPECT_EQ(get(dst + "/garde.txt"), "g");
}

TEST_F(BackupEngineTest, RootsLoseOneTrailingSeparator) {
    put(src + "/f.txt", "f");
    BackupWalk w;
    TaskRun r = task();
    r.source = src + "/";
    r.destination = dst + "/";
    runAll(w, r);
    EXPECT_EQ(w.source(), src);
    EXPECT_EQ(w.destination(), dst);
    // With the separator still there, the journal would show two slashes before f.txt.
    EXPECT_TRUE(journal().contains("copié fichier     " + dst + "/f.txt\r\n"));
}

TEST_F(BackupEngineTest, ThreeLevelTreeHandlesEachFolderOnce) {
    for (const char *d : {"a/a1", "a/a2", "b/b1", "b/b2"})
        put(src + "/" + d + "/f.txt", "f");
    put(src + "/racine.txt", "r");
    put(src + "/a/fa.txt", "a");
    BackupWalk w;
    std::map<QString, int> passes;
    // rel is empty for the root and begins with a slash below it, so the keys read /racine.txt or
    // /a/fa.txt.
    w.onFile = [&](const QString &rel, const QString &nom) { ++passes[rel + "/" + nom]; };
    const int steps = runAll(w, task());
    // Coming back to a parent goes on to its next subfolder without a second look at its files.
    for (const auto &[fichier, n] : passes)
        EXPECT_EQ(n, 1) << fichier.toStdString();
    EXPECT_EQ(passes.size(), 6u);
    EXPECT_EQ(steps, 6);  // root, a, a1, a2, b, b1 each lead on to a further folder; b2 ends it
    EXPECT_EQ(w.nbFichiersVus, 6);
    EXPECT_EQ(w.nbFichiersCopies, 6);
}

TEST_F(BackupEngineTest, TaskThatCannotRunIsReportedAsFailed) {
    // The two roots may not contain one another in either direction, nor be the same folder. Each
    // case ends with one error and no copy.
    struct Case { QString source, destination, dayText; } cases[] = {
        {tmp->path() + "/absent", dst, "dossier source introuvable"},
        {"", dst, "dossier source introuvable"},
        {src, tmp->path() + "/absent", "dossier destination introuvable"},
        {src, src + "/sauvegarde", "la destination est dans la source"},
        {src + "/sous", src, "la destination est dans la source"},
        {src, src, "la destination est dans la source"},
    };
    // These folders are made so that the cases are refused for nesting and not for a missing
    // folder.
    QDir().mkpath(src + "/sauvegarde");
    QDir().mkpath(src + "/sous");
    put(src + "/f.txt", "f");
    for (const Case &c : cases) {
        BackupWalk w;
        TaskRun r = task();
        r.source = c.source;
        r.destination = c.destination;
        w.archive(r);
        EXPECT_TRUE(w.finished()) << c.dayText.toStdString();
        // After a refused task the next step returns true at once and adds no error, so a caller
        // that loops on it stops.
        EXPECT_TRUE(w.suiteArchive());
        EXPECT_EQ(w.nbErreurs, 1);
        EXPECT_EQ(w.nbFichiersCopies, 0);
    }
    EXPECT_FALSE(QFile::exists(src + "/sauvegarde/f.txt"));
    // The day's journal marks a failure with question marks, while the error journal starts the
    // line with the time and a capital letter.
    EXPECT_TRUE(journal().contains("????????? impossible de sauvegarder : dossier source introuvable " + tmp->path() + "/absent\r\n"));
    EXPECT_TRUE(errors().contains("10:00:00 Impossible de sauvegarder : dossier destination introuvable "));
}

TEST_F(BackupEngineTest, UnreadableFilesAreErrorsAndNeverOpened) {
    put(src + "/bon.txt", "ok");
    // A pipe: opening it to read would wait for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(src + "/tube").constData(), 0644), 0);
    // A link to nothing.
    ASSERT_EQ(::symlink("/nonexistent/target", QFile::encodeName(src + "/lien").constData()), 0);
    // The pipe and the dangling link count one error each; the unreadable file adds a third when
    // the user is not root.
    int expected = 2;
    if (!isRoot()) {
        put(src + "/secret.txt", "s");
        ::chmod(QFile::encodeName(src + "/secret.txt").constData(), 0);
        ++expected;
    }
    BackupWalk w;
    runAll(w, task());
    EXPECT_EQ(w.nbErreurs, expected);
    EXPECT_EQ(get(dst + "/bon.txt"), "ok");
    EXPECT_FALSE(QFileInfo::exists(dst + "/tube"));
    EXPECT_FALSE(QFileInfo(dst + "/lien").exists());
    const QString e = errors();
    EXPECT_TRUE(e.contains("10:00:00 Impossible de copier fichier " + dst + "/tube erreur 75. Erreur d'accès au chemin/fichier\r\n")) << e.toStdString();
    EXPECT_TRUE(e.contains("Impossible de copier fichier " + dst + "/lien erreur "));
    // On top of the line for each file, the folder gets one summary line, which is not counted in
    // nbErreurs. Its closing words do not depend on the cause: no name is too long here.
    EXPECT_TRUE(e.contains("10:00:00 Impossible de copier des fichiers dans " + dst + "(noms trop longs)\r\n"));
    EXPECT_TRUE(journal().contains("????????? impossible de copier fichier " + dst + "/tube erreur 75. "));
    if (!isRoot())
        ::chmod(QFile::encodeName(src + "/secret.txt").constData(), 0644);
}

TEST_F(BackupEngineTest, OverLongPathsAreSkippedAndReported) {
    // A destination folder path of exactly 254 characters holds files; one longer does not.
    const QString base = dst + "/";
    // The name's length makes up the rest of the limit: if dst and its slash take 30 characters,
    // room is 224 and the whole path is exactly 254.
    const int room = 254 - int(base.size());
    ASSERT_GT(room, 20);
    const QString longName = QString(room, u'n');  // dst + "/" + name: 254 characters, still allowed
    put(src + "/" + longName, "juste");
    put(src + "/" + longName + "x", "trop long pour un fichier");  // 255 characters
    put(src + "/court.txt", "c");
    BackupWalk w;
    runAll(w, task());
    EXPECT_GE(w.nbErreurs, 1);
    EXPECT_EQ(get(dst + "/court.txt"), "c");
    EXPECT_EQ(get(dst + "/" + longName), "juste");
    EXPECT_FALSE(QFile::exists(dst + "/" + longName + "x"));
    EXPECT_TRUE(errors().contains("Impossible de copier fichier " + dst + "/" + longName + "x (nom trop long)\r\n"));
    EXPECT_TRUE(journal().contains("????????? impossible de copier des fichiers dans" + dst + "/(noms trop longs)\r\n"));

    // A folder whose destination path passes 254 characters: its files are not copied, the rest is.
    BackupWalk w2;
    // Five characters more than room give a folder path of 259, past the limit before f.txt is
    // even added.
    const QString deep = QString(room + 5, u'd');
    put(src + "/" + deep + "/f.txt", "f");
    runAll(w2, task());
    // The over-long file of the first run is still in the source and fails again, so the count is
    // only a lower bound; the journal line below names the folder itself.
    EXPECT_GE(w2.nbErreurs, 1);
    EXPECT_FALSE(QFile::exists(dst + "/" + deep + "/f.txt"));
    EXPECT_TRUE(journal().contains("????????? impossible de copier des fichiers dans" + dst + "/" + deep + "(noms trop longs)\r\n"));
}

TEST_F(BackupEngineTest, FailedFolderCreationFailsTheTaskWithoutEndingTheProgram) {
    put(src + "/sous/f.txt", "f");
    put(dst + "/sous", "a file where the folder should go");
    BackupWalk w;
    runAll(w, task());
    EXPECT_TRUE(w.finished());
    // The folder that could not be made counts once; f.txt below it adds no error of its own.
    EXPECT_EQ(w.nbErreurs, 1);
    EXPECT_TRUE(errors().contains("10:00:00 Impossible de de créer le dossier " + dst + "\r\n"));
}

TEST_F(BackupEngineTest, LinksAreNotFollowedIntoLoops) {
    put(src + "/a/f.txt", "f");
    ASSERT_EQ(::symlink(QFile::encodeName(src).constData(), QFile::encodeName(src + "/a/retour").constData()), 0);
    // A link to the destination is as bad as one to the source: following it would copy the backup
    // into itself.
    ASSERT_EQ(::symlink(QFile::encodeName(dst).constData(), QFile::encodeName(src + "/vers_dest").constData()), 0);
    put(tmp->path() + "/ailleurs/g.txt", "g");
    ASSERT_EQ(::symlink(QFile::encodeName(tmp->path() + "/ailleurs").constData(), QFile::encodeName(src + "/lien_ok").constData()), 0);
    BackupWalk w;
    const int steps = runAll(w, task());
    // The tree has only a few folders, so a small bound is enough to show that no link was
    // followed round.
    EXPECT_LT(steps, 20);
    // A link left out because of a loop is written to the journal with the question marks, but it
    // does not count as an error.
    EXPECT_EQ(w.nbErreurs, 0);
    EXPECT_EQ(get(dst + "/a/f.txt"), "f");
    EXPECT_EQ(get(dst + "/lien_ok/g.txt"), "g");  // a link elsewhere is followed
    EXPECT_FALSE(QFileInfo::exists(dst + "/a/retour"));
    EXPECT_FALSE(QFileInfo::exists(dst + "/vers_dest"));
    EXPECT_TRUE(journal().contains("????????? lien non suivi (boucle) " + src + "/a/retour\r\n"));
}

TEST_F(BackupEngineTest, FailedCopyLeavesTheDestinationWhole) {
    put(dst + "/f.txt", "ancienne version complète");
    ASSERT_EQ(::mkfifo(QFile::encodeName(src + "/tube").constData(), 0644), 0);
    CopyError err;
    EXPECT_FALSE(copyFileSafely(src + "/tube", dst + "/f.txt", &err));
    // 75 stands for a path that cannot be accessed as a file, 53 for one that is not found; the
    // second also covers a missing destination folder below.
    EXPECT_EQ(err.numero, 75);
    EXPECT_FALSE(copyFileSafely(src + "/absent", dst + "/f.txt", &err));
    EXPECT_EQ(err.numero, 53);
    EXPECT_EQ(err.description, "Fichier introuvable");
    EXPECT_EQ(get(dst + "/f.txt"), "ancienne version complète");
    // Hidden files are listed too, so a single entry means that neither failed copy left a
    // temporary file beside f.txt.
    EXPECT_EQ(QDir(dst).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // A copy into a folder that is not there fails the same way.
    put(src + "/g.txt", "g");
    EXPECT_FALSE(copyFileSafely(src + "/g.txt", dst + "/absent/g.txt", &err));
    EXPECT_EQ(err.numero, 53);
}

TEST_F(BackupEngineTest, ProgressDoublesItsMaximum) {
    for (int i = 0; i < 25; ++i)
        put(src + QString("/f%1").arg(i), "x");
    BackupWalk w;
    TaskRun r = task();
    r.maxProgress = 10;
    runAll(w, r);
    EXPECT_EQ(w.progressValue, 25);
    // The maximum goes from 10 to 20 to 40, the first doubling that has room for 25 files, while
    // the value keeps counting without going back.
    EXPECT_EQ(w.progressMax, 40);
    EXPECT_EQ(w.progressCycle, 25);
}

TEST_F(BackupEngineTest, JournalLinesAndSummary) {
    const QDateTime at(QDate(2026, 12, 14), QTime(9, 5, 3));
    const QStringList h = headerLines(7, "C:\\src", "D:\\dst", at);
    EXPECT_EQ(h, (QStringList{QString(67, u'*'), "Journal de la sauvegarde tache 7 du 12-14-2026 à 09:05:03",
                              "Répertoire source      C:\\src", "Répertoire destination D:\\dst", QString(67, u'*')}));
    TaskOutcome o;
    o.task = 3;
    // 125.7 seconds are 2 minutes and 5.7 seconds; the fraction is cut, not rounded, so the text
    // says 5s.
    o.dureeSecondes = 125.7;
    o.dossiersCrees = 2;
    o.fichiersCopies = 10;
    o.fichiersBak = 1;
    o.fin = QTime(9, 7, 8);
    EXPECT_EQ(summaryLines(o), (QStringList{"TACHE 3 : Sauvegarde terminée avec succès en 2 min 5s",
                                            "2 dossier(s) créé(s) dans l'archive", "10 fichier(s) copié(s)",
                                            "1 fichier(s) bak créé(s)", "Terminé à 09:07:08"}));
    o.erreurs = 4;
    EXPECT_EQ(summaryLines(o).first(), "TACHE 3 : Sauvegarde terminée avec 4 erreur(s) en 2 min 5s");
    EXPECT_EQ(dayJournalPath(), DataRoot::path("journal_12-14-2026.txt"));
    ASSERT_TRUE(appendLines(summaryPath(), {"é", "b"}));
    // The text is stored in Windows-1252, where é is the single byte E9, and each line, the last
    // included, ends with CR LF.
    EXPECT_EQ(readFile("tmp_mess.txt"), QByteArray("\xe9\r\nb\r\n"));
}

TEST_F(BackupEngineTest, SettingsRoundTripAndOutOfRangeValues) {
    Settings s;
    for (int i = 0; i < kNbTaches; ++i) {
        TaskSettings &t = s.tasks[size_t(i)];
        t.source = QString("/src/tâche %1").arg(i);
        t.destination = QString("/dst/%1").arg(i);
        // The divisors 2, 3, 5 and 7 give the four flags different patterns over the tasks, so two
        // flags saved under each other's key would show up.
        t.dirHidden = i % 2;
        t.dirReadOnly = i % 3;
        t.fileHidden = i % 5;
        t.fileSystem = i % 7;
        t.ticked = i % 4 == 0;
        t.maxProgress = 100 + i;
        // Task 0 keeps -1, the default; the others get a fraction, as 77.5 for task 7, which a
        // store of whole numbers would lose.
        t.maxTime = i == 0 ? -1.0f : 70.5f + float(i);
    }
    s.heure = "09:30:00";
    s.jours = {true, false, true, false, false, false, true};
    s.vitesse = 17;
    s.ignorerTilde = false;
    s.montrer = false;
    s.tacheEnCours = 12;
    saveSettings(s);
    EXPECT_EQ(Registry::read("back_up\\Settings7\\SourceText"), "/src/tâche 7");
    // Days are numbered from 0: jour2 is the third element, true. Numbered from 1 it would be the
    // second, false.
    EXPECT_EQ(Registry::read("back_up\\Settings\\jour2"), "1");
    const Settings r = loadSettings();
    for (int i = 0; i < kNbTaches; ++i) {
        const TaskSettings &a = s.tasks[size_t(i)];
        const TaskSettings &b = r.tasks[size_t(i)];
        EXPECT_EQ(a.source, b.source);
        EXPECT_EQ(a.destination, b.destination);
        EXPECT_EQ(a.dirHidden, b.dirHidden);
        EXPECT_EQ(a.dirReadOnly, b.dirReadOnly);
        EXPECT_EQ(a.fileHidden, b.fileHidden);
        EXPECT_EQ(a.fileSystem, b.fileSystem);
        EXPECT_EQ(a.ticked, b.ticked);
        EXPECT_EQ(a.maxProgress, b.maxProgress);
        EXPECT_FLOAT_EQ(a.maxTime, b.maxTime);
    }
    EXPECT_EQ(r.heure, "09:30:00");
    EXPECT_EQ(r.jours, s.jours);
    EXPECT_EQ(r.vitesse, 17);
    EXPECT_FALSE(r.ignorerTilde);
    EXPECT_FALSE(r.montrer);
    EXPECT_EQ(r.tacheEnCours, 12);

    // Values out of range fall back to their defaults.
    Registry::write("back_up\\Settings\\Vitesse", "0");
    // The highest index accepted is 29, which is also the default on a first start.
    Registry::write("back_up\\Settings\\TacheEnCours", "30");
    Registry::write("back_up\\Settings\\chkTilde", "oui");
    Registry::write("back_up\\Settings4\\maxProgress", "-5");
    Registry::write("back_up\\Settings4\\maxTime", "abc");
    Registry::write("back_up\\Settings5\\maxTime", "-3");
    Registry::write("back_up\\Settings6\\chkTacheActive", "2");
    const Settings d = loadSettings();
    EXPECT_EQ(d.vitesse, 2);
    EXPECT_EQ(d.tacheEnCours, 29);
    // The saved value was false, so true shows that an unreadable text brings the default back and
    // not the earlier setting.
    EXPECT_TRUE(d.ignorerTilde);
    EXPECT_EQ(d.tasks[4].maxProgress, 10);
    EXPECT_EQ(d.tasks[4].maxTime, -1.0f);
    // -1 is the only negative time that is kept as such; -3 is replaced by it.
    EXPECT_EQ(d.tasks[5].maxTime, -1.0f);
    EXPECT_FALSE(d.tasks[6].ticked);
}

TEST_F(BackupEngineTest, FirstStartHasTheDefaults) {
    // Nothing has been saved in this test, so each value read here is the one used when its key is
    // absent.
    const Settings d = loadSettings();
    EXPECT_EQ(d.heure, "12:00:00");
    EXPECT_EQ(d.vitesse, 2);
    EXPECT_TRUE(d.ignorerTilde);
    EXPECT_TRUE(d.montrer);
    EXPECT_EQ(d.tacheEnCours, 29);
    for (bool j : d.jours)
        EXPECT_FALSE(j);
    for (const TaskSettings &t : d.tasks) {
        EXPECT_TRUE(t.source.isEmpty());
        EXPECT_TRUE(t.dirHidden && t.dirReadOnly && t.fileHidden && t.fileSystem);
        EXPECT_FALSE(t.ticked);
        EXPECT_EQ(t.maxProgress, 10);
        EXPECT_EQ(t.maxTime, -1.0f);
    }
}

TEST_F(BackupEngineTest, ParentChangedDuringTheWalkIsBroughtUpToDateByTheNextRun) {
    put(src + "/r.txt", "v1", 1700000000);
    put(src + "/a/f.txt", "a");
    put(src + "/b/g.txt", "b");
    put(src + "/c/h.txt", "c");
    BackupWalk w;
    w.onFolder = [&](const QString &rel) {
        // The test on v1 makes the change happen once, even if the folder is reported again.
        if (rel == "/a" && get(src + "/r.txt") == "v1") {
            // While the walk is inside the first subfolder, the parent changes.
            put(src + "/r.txt", "v2", 1700000100);
            put(src + "/nouveau.txt", "n", 1700000100);
        }
    };
    runAll(w, task());
    EXPECT_EQ(w.nbErreurs, 0);
    // The parent was handled on the way down, once: this run kept what it found then.
    EXPECT_EQ(get(dst + "/r.txt"), "v1");
    EXPECT_FALSE(QFile::exists(dst + "/nouveau.txt"));

    BackupWalk w2;
    runAll(w2, task());
    EXPECT_EQ(w2.nbErreurs, 0);
    EXPECT_EQ(get(dst + "/r.txt"), "v2");
    EXPECT_EQ(get(dst + "/r_bak0.txt"), "v1");
    EXPECT_EQ(get(dst + "/nouveau.txt"), "n");
    // r.txt is replaced and counts as a bak; nouveau.txt is new and counts as a copy.
    EXPECT_EQ(w2.nbFichiersBak, 1);
    EXPECT_EQ(w2.nbFichiersCopies, 1);
    // The one file more in the destination is r_bak0.txt.
    EXPECT_EQ(tree(dst).size(), tree(src).size() + 1);
}

TEST_F(BackupEngineTest, EachFileIsCountedOnceWhateverTheFolderDates) {
    for (const char *d : {"a/a1", "a/a2", "a/a3", "b/b1", "b/b2"})
        put(src + "/" + d + "/f.txt", "f");
    put(src + "/racine.txt", "r");
    put(src + "/a/fa.txt", "a");
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            // Done once the files are in place, because adding an entry to a folder would renew
            // its date. Pass 0 walks fresh folders and pass 1 old ones, and the counts must not
            // differ.
            ageFolders(src);
            // Emptied so that the second pass copies everything again; otherwise its files would
            // be found unchanged and the copy count would be 0.
            QDir(dst).removeRecursively();
            QDir().mkpath(dst);
        }
        BackupWalk w;
        std::map<QString, int> passes;
        w.onFile = [&](const QString &rel, const QString &nom) { ++passes[rel + "/" + nom]; };
        runAll(w, task());
        EXPECT_EQ(passes["/racine.txt"], 1) << pass;
        EXPECT_EQ(passes["/a/fa.txt"], 1) << pass;
        EXPECT_EQ(w.nbFichiersVus, 7) << pass;  // racine, fa and five leaves
        EXPECT_EQ(w.nbFichiersCopies, 7) << pass;
        // a with its three subfolders and b with its two make 7 folders, the same number as the
        // files by coincidence.
        EXPECT_EQ(w.nbDossiersCrees, 7) << pass;
        EXPECT_EQ(w.progressValue, 7) << pass;
        EXPECT_EQ(tree(dst), tree(src)) << pass;
    }
}
