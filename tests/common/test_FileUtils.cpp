/*
 * Runs the folder and file helpers on a real tree built under a temporary folder, and checks the
 * error journal beside their results. The fixture fixes the clock before each test, so the
 * journal's name and the time in front of its lines are known, and unlocks whatever a test has
 * locked before the parent fixture cleans up. Many tests read the journal last: an ordinary "no"
 * must leave it empty, while a failed access must add an exact line. Checks that need permissions
 * to be refused go through runWithoutRoot, because root is not bound by them.
 */
#include "common/FileUtils.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "support/SpecialFiles.h"
#include "support/TestEnv.h"
#include "support/WithoutRoot.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace sub_dir_to_array_and_more_file_manip;
using find_file::DirExists;

namespace {

class FileUtilsTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // Gives the journal name its 03-05-2007, month first, and its lines their 14:03:07. Day
        // and month differ, so swapping them would show.
        Clock::setFixed(QDateTime(QDate(2007, 3, 5), QTime(14, 3, 7)));
        base = dataPath("arbre");
        QDir().mkpath(base);
    }
    void TearDown() override {
        // Give write access back so the temporary folder can be removed.
        for (const QString &p : lockedPaths)
            QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        CorvaneTest::TearDown();
    }

    QString mkfile(const QString &rel, const QByteArray &bytes = "x") {
        const QString p = base + "/" + rel;
        // QFile::open does not create missing folders, so they are made first. The file closes
        // when f goes out of scope, which puts the bytes on disk before the caller uses the path.
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    QString mkdir(const QString &rel) {
        const QString p = base + "/" + rel;
        QDir().mkpath(p);
        return p;
    }
    // Clears every write bit: read-only for its owner, root included.
    void makeReadOnly(const QString &p) {
        // A folder keeps its execute bits so that it can still be entered while read-only; a file
        // gets none. The path is noted so that TearDown can unlock it.
        const bool dir = QFileInfo(p).isDir();
        QFile::setPermissions(p, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther
                                     | (dir ? (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)
                                            : QFileDevice::Permissions()));
        lockedPaths << p;
    }
    // The date in the name is the one set in SetUp. A test may move the clock within that day, but
    // on another day this would read the wrong journal.
    QByteArray journal() const { return readFile("journal_erreurs_03-05-2007.txt"); }
    // The order in which a folder lists its entries is not fixed, so names are compared sorted.
    // The sort goes by character code, which puts names starting with a dot before the letters, as
    // in the expected lists.
    static QStringList sorted(QStringList l) {
        l.sort();
        return l;
    }

    QString base;
    QStringList lockedPaths;
};

}  // namespace

TEST_F(FileUtilsTest, DirExists) {
    const QString d = mkdir("dossier");
    const QString f = mkfile("fichier.txt");
    EXPECT_TRUE(DirExists(d));
    EXPECT_TRUE(DirExists(d + "/"));
    EXPECT_TRUE(DirExists(d + "\\"));
    // QString(d) makes a copy, so replace() leaves d itself with its forward slashes.
    EXPECT_TRUE(DirExists(QString(d).replace('/', '\\')));
    EXPECT_TRUE(DirExists(mkdir(".cache")));  // hidden folders exist too
    EXPECT_TRUE(DirExists("arbre"));          // relative to the program's folder
    EXPECT_FALSE(DirExists(f));
    EXPECT_FALSE(DirExists(base + "/absent"));
    EXPECT_FALSE(DirExists(""));
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(FileUtilsTest, FileExistsSeesNormalFilesOnly) {
    const QString f = mkfile("notes.txt");
    const QString ro = mkfile("lecture.txt");
    makeReadOnly(ro);
    EXPECT_TRUE(FileExists(f));
    EXPECT_TRUE(FileExists(QString(f).replace('/', '\\')));
    EXPECT_TRUE(FileExists(ro));                       // read-only files are normal files
    EXPECT_TRUE(FileExists("arbre\\notes.txt"));
    EXPECT_FALSE(FileExists(mkfile(".cache.txt")));    // hidden
    EXPECT_FALSE(FileExists(mkdir("dossier")));        // a folder
    EXPECT_FALSE(FileExists(base + "/absent.txt"));
    EXPECT_FALSE(FileExists(""));
    // A named pipe is neither a plain file nor a folder, and these helpers class it as a system
    // entry. The name goes through encodeName because mkfifo takes bytes, not a QString.
    ASSERT_EQ(::mkfifo(QFile::encodeName(base + "/tube").constData(), 0600), 0);
    EXPECT_FALSE(FileExists(base + "/tube"));          // system
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(FileUtilsTest, FileExistsWithWildcards) {
    mkfile("sous/a.doc");
    mkfile("sous/.b.txt");
    mkdir("sous/c.txt");
    EXPECT_TRUE(FileExists(base + "/sous/*.doc"));
    // Wildcards ignore case, and ? stands for one character: "?.DOC" finds a.doc.
    EXPECT_TRUE(FileExists(base + "/sous/?.DOC"));
    EXPECT_TRUE(FileExists(base + "/sous/*.*"));
    EXPECT_FALSE(FileExists(base + "/sous/*.txt"));  // only a hidden file and a folder match
    EXPECT_FALSE(FileExists(base + "/absent/*.*"));
    // Read as a character set, [a] would match the existing a.doc and give true. Once a file
    // really named "[a].doc" exists, the next pattern must find it.
    EXPECT_FALSE(FileExists(base + "/sous/[a].doc"));  // brackets are plain characters
    mkfile("sous/[a].doc");
    EXPECT_TRUE(FileExists(base + "/sous/[a]*"));
}

TEST_F(FileUtilsTest, FilesToArrayListsFilesByTheirFlags) {
    const QString d = mkdir("src");
    mkfile("src/a.txt");
    mkfile("src/b.txt");
    makeReadOnly(mkfile("src/lecture.txt"));
    mkfile("src/.cache");
    mkdir("src/sousdossier");
    mkdir("src/.cachedir");
    ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/tube").constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/.tubecache").constData(), 0600), 0);

    // An entry is listed when each of its attributes is allowed. .tubecache is both hidden and a
    // system entry, so it appears only when both flags are set. Being read-only needs no flag
    // here, unlike in SubDirsToArray, and the two folders are in none of the lists.
    struct Cas {
        bool caches, systeme;
        QStringList attendus;
    } cas[] = {
        {false, false, {"a.txt", "b.txt", "lecture.txt"}},
        {true, false, {".cache", "a.txt", "b.txt", "lecture.txt"}},
        {false, true, {"a.txt", "b.txt", "lecture.txt", "tube"}},
        {true, true, {".cache", ".tubecache", "a.txt", "b.txt", "lecture.txt", "tube"}},
    };
    for (const auto &c : cas) {
        QString dossier = d;
        // Seven old names, one more than the longest expected list, so that a name left over from
        // before would show in any case.
        QStringList noms{"ancien1", "ancien2", "ancien3", "ancien4", "ancien5", "ancien6", "ancien7"};
        EXPECT_EQ(FilesToArray(dossier, c.caches, c.systeme, noms), c.attendus.size());
        EXPECT_EQ(sorted(noms), c.attendus) << c.caches << c.systeme;  // exactly the names found
        // The folder is an in-out parameter: it comes back with a separator at its end, ready for
        // a file name to be added.
        EXPECT_EQ(dossier, d + "/");
    }
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(FileUtilsTest, FilesToArrayAddsTheSeparatorInTheCallersStyle) {
    mkfile("x/f.txt");
    QStringList noms;
    QString dossier = "arbre\\x";
    EXPECT_EQ(FilesToArray(dossier, false, false, noms), 1);
    // A path written with backslashes gets a backslash, one with slashes a slash. A path that
    // already ends in either is left alone, even where the two are mixed, as in the last case.
    EXPECT_EQ(dossier, "arbre\\x\\");
    EXPECT_EQ(noms, QStringList{"f.txt"});

    dossier = base + "/x";
    EXPECT_EQ(FilesToArray(dossier, false, false, noms), 1);
    EXPECT_EQ(dossier, base + "/x/");

    dossier = base + "/x\\";
    EXPECT_EQ(FilesToArray(dossier, false, false, noms), 1);
    EXPECT_EQ(dossier, base + "/x\\");
}

TEST_F(FileUtilsTest, FilesToArrayWithNothingLeavesTheArrayAlone) {
    mkdir("vide");
    mkdir("vide/sous");
    const QStringList avant{"garde", "moi"};
    // One folder holds only a subfolder, the other does not exist. Both give 0 and keep the old
    // names, so callers must go by the returned count and not by the array. The separator is added
    // all the same, and a missing folder is not journalled.
    for (const QString &dossierInitial : {base + "/vide", base + "/absent"}) {
        QStringList noms = avant;
        QString dossier = dossierInitial;
        EXPECT_EQ(FilesToArray(dossier, true, true, noms), 0);
        EXPECT_EQ(noms, avant);
        EXPECT_EQ(dossier, dossierInitial + "/");
    }
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(FileUtilsTest, SubDirsToArrayByItsFlags) {
    const QString d = mkdir("racine");
    mkdir("racine/normal");
    mkdir("racine/.cache");
    mkdir("racine/lecture");
    // Lies one level further down and must be in none of the lists of racine, which shows that the
    // listing does not descend.
    mkdir("racine/.cache/enfant");
    mkfile("racine/fichier.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/tube").constData(), 0600), 0);
    makeReadOnly(d + "/lecture");

    // Here a read-only folder needs its own flag: lecture appears only with the first one set,
    // .cache only with the second. The plain file and the pipe are in none of the lists.
    struct Cas {
        bool lectureSeule, caches;
        QStringList attendus;
    } cas[] = {
        {false, false, {"normal"}},
        {true, false, {"lecture", "normal"}},
        {false, true, {".cache", "normal"}},
        {true, true, {".cache", "lecture", "normal"}},
    };
    for (const auto &c : cas) {
        QString dossier = d;
        QStringList noms{"a", "b", "c", "d", "e"};
        EXPECT_EQ(SubDirsToArray(dossier, noms, c.lectureSeule, c.caches), c.attendus.size());
        EXPECT_EQ(sorted(noms), c.attendus) << c.lectureSeule << c.caches;
        // Both entries start with a dot, as hidden folders do, so they must stay out even when
        // hidden folders are asked for.
        EXPECT_FALSE(noms.contains(".") || noms.contains(".."));
        EXPECT_EQ(dossier, d + "/");
    }
    // A subfolder of a hidden folder is listed like any other.
    QString dossier = d + "/.cache";
    QStringList noms;
    EXPECT_EQ(SubDirsToArray(dossier, noms, false, false), 1);
    EXPECT_EQ(noms, QStringList{"enfant"});

    // Nothing found: the array stays as it was.
    dossier = d + "/normal";
    noms = QStringList{"garde"};
    EXPECT_EQ(SubDirsToArray(dossier, noms, true, true), 0);
    EXPECT_EQ(noms, QStringList{"garde"});
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(FileUtilsTest, IsAttrSetBits) {
    const QString f = mkfile("f.txt");
    const QString ro = mkfile("ro.txt");
    makeReadOnly(ro);
    const QString cache = mkfile(".cache.txt");
    const QString roCache = mkfile(".ro.txt");
    makeReadOnly(roCache);
    const QString d = mkdir("d");
    ASSERT_EQ(::mkfifo(QFile::encodeName(base + "/tube").constData(), 0600), 0);

    // All the bits asked for must be set, not just one of them. The value 3 is true for .ro.txt,
    // which is read-only and hidden, but false for ro.txt, which is only read-only. A mask of 0
    // asks for nothing and is true for a file that exists.
    struct Cas {
        QString chemin;
        int bits;
        bool attendu;
    } cas[] = {
        {f, ReadOnly, false},       {f, Hidden, false},        {f, Directory, false}, {f, 0, true},
        {ro, ReadOnly, true},       {ro, 3, false},            {cache, Hidden, true}, {cache, ReadOnly, false},
        {roCache, 3, true},         {d, Directory, true},      {d, Hidden, false},    {base + "/tube", System, true},
        {base + "/tube", Directory, false},
    };
    for (const auto &c : cas)
        EXPECT_EQ(IsAttrSet(c.chemin, c.bits), c.attendu) << c.chemin.toStdString() << " " << c.bits;
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(FileUtilsTest, ReadOnlyMeansNotWritableByTheUser) {
    // A file the user cannot write, whoever owns it; root writes everything, so
    // the check runs as a user whom the permissions bind.
    const QString f = mkfile("autre.txt");
    // Set by hand because makeReadOnly would also let group and others read. The path is still
    // noted for TearDown.
    QFile::setPermissions(f, QFile::ReadOwner);
    lockedPaths << f;
    runWithoutRoot(tmp->path(), [&] { EXPECT_TRUE(IsAttrSet(f, ReadOnly)); });
}

TEST_F(FileUtilsTest, ErrorsGoToTheDaysJournalByteForByte) {
    const QString absent = base + "/absent.txt";
    EXPECT_FALSE(IsAttrSet(absent, ReadOnly));
    // With a mask of 0 the answer is true for an existing file, so false here comes from the
    // missing file alone, and it is journalled like the call before.
    EXPECT_FALSE(IsAttrSet(absent, 0));
    // Only the time moves, so the third line lands in the same journal with its own time, padded
    // to 09:05:01. Its path is written as the caller gave it, relative and with backslashes.
    Clock::setFixed(QDateTime(QDate(2007, 3, 5), QTime(9, 5, 1)));
    EXPECT_FALSE(IsAttrSet("arbre\\manque\\x.txt", Hidden));
    const QByteArray attendu =
        "14:03:07 Error: 53. Fichier introuvable IsAttrSet  fichier " + QFile::encodeName(absent) + "\r\n"
        "14:03:07 Error: 53. Fichier introuvable IsAttrSet  fichier " + QFile::encodeName(absent) + "\r\n"
        "09:05:01 Error: 53. Fichier introuvable IsAttrSet  fichier arbre\\manque\\x.txt\r\n";
    EXPECT_EQ(journal(), attendu);
}

TEST_F(FileUtilsTest, UnreadableFolderIsJournalled) {
    // Root reads every folder: the listing runs as a user whom the permissions bind.
    const QString d = mkdir("ferme");
    mkfile("ferme/f.txt");
    mkdir("ferme/s");
    // No permission at all, not even for the owner. The contents had to be created before this
    // point.
    QFile::setPermissions(d, QFileDevice::Permissions());
    lockedPaths << d;
    runWithoutRoot(tmp->path(), [&] {
        QStringList noms{"garde"};
        QString dossier = d;
        EXPECT_EQ(FilesToArray(dossier, true, true, noms), 0);
        // The first call added a separator to dossier, so it is reset and the second call has to
        // add its own, which the journal line then shows.
        dossier = d;
        EXPECT_EQ(SubDirsToArray(dossier, noms, true, true), 0);
        EXPECT_EQ(noms, QStringList{"garde"});
    });
    const QByteArray enc = QFile::encodeName(d);
    // The literal is split after \xe9 because a hex escape takes in every hex digit that follows:
    // unsplit, the "e" of "refusée" would become part of the number. The byte e9 is é in the
    // journal's single-byte encoding.
    EXPECT_EQ(journal(), "14:03:07 Error: 70. Permission refus\xe9" "e FilesToArray  dir " + enc + "/\r\n"
                         "14:03:07 Error: 70. Permission refus\xe9" "e SubDirsToArray  dir " + enc + "/\r\n");
}

TEST_F(FileUtilsTest, JournalNameAndEncodingIgnoreTheLocale) {
    // A default-built QLocale copies the current default. That default is shared by the whole
    // process, so it has to be put back before other tests run.
    const QLocale avant;
    for (const QLocale &loc : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(loc);
        EXPECT_EQ(ErrorJournal::path(), dataPath("journal_erreurs_03-05-2007.txt"));
    }
    QLocale::setDefault(avant);
    writeFile("journal_erreurs_03-05-2007.txt", "08:00:00 ligne du matin\r\n");  // lines are added, never replaced
    // The euro sign becomes byte 80, its place in code page 1252. Latin-1 has no euro sign, so
    // this case tells the two encodings apart.
    EXPECT_TRUE(ErrorJournal::append(QString::fromUtf8("Sauvegarde terminée €")));
    // The third argument brings its own spaces: the line is built from number, message, that text
    // and the path, with nothing added between the last three.
    EXPECT_TRUE(ErrorJournal::appendError(76, "Chemin d'accès introuvable", " FilesToArray  dir ", "C:\\x\\"));
    EXPECT_EQ(journal(), QByteArray("08:00:00 ligne du matin\r\n"
                                    "14:03:07 Sauvegarde termin\xe9" "e \x80\r\n"
                                    "14:03:07 Error: 76. Chemin d'acc\xe8" "s introuvable FilesToArray  dir C:\\x\\\r\n"));
}

TEST_F(FileUtilsTest, JournalThatCannotBeWrittenGivesFalse) {
    QDir().mkpath(ErrorJournal::path());  // a folder where the file should be
    EXPECT_FALSE(ErrorJournal::append("x"));
    // IsAttrSet tries to journal the missing file and cannot. That second failure must not change
    // its answer.
    EXPECT_FALSE(IsAttrSet(base + "/absent", 1));  // still false, no crash
}

// The day's error journal (and every journal appended through the file
// utilities) as a pipe, a device, a socket, a folder or a link to one: the
// append fails as any journal that cannot be written, at once, and the
// entry stays as it stands.
TEST_F(FileUtilsTest, AJournalThatIsNotAFileFailsWithoutWaiting) {
    for (const special_files::Case &c : special_files::kCases) {
        SCOPED_TRACE(c.name);
        const QString journalPath = ErrorJournal::path();
        ASSERT_TRUE(special_files::make(c.kind, journalPath));
        // Opening a pipe for writing normally waits until someone reads from it, so a plain open
        // could hang here. The deadline turns such a wait into a failed test.
        special_files::runWithinDeadline(5000, [&] {
            EXPECT_FALSE(ErrorJournal::append("x"));
            EXPECT_FALSE(FileUtils::appendText(journalPath, "y"));
        });
        EXPECT_TRUE(special_files::stillThere(c.kind, journalPath));
        // The kinds leave different entries at the same path, so each way of removal is tried and
        // its result ignored: remove() does not delete a folder, removeRecursively() does. The
        // next case needs the path free.
        QFile::remove(journalPath);
        QDir(journalPath).removeRecursively();
        QFile::remove(journalPath + ".cible");
    }
}

TEST_F(FileUtilsTest, CmpSameFilesComparesBytes) {
    const QString a = mkfile("a.txt", "ligne1\r\nligne2\r\n");
    const QString b = mkfile("b.txt", "ligne1\r\nligne2\r\n");
    const QString c = mkfile("c.txt", "ligne1\r\nLIGNE2\r\n");
    const QString d = mkfile("d.txt", "ligne1\r\nligne2\r\nx");
    const QString e1 = mkfile("e1.txt", "");
    const QString e2 = mkfile("e2.txt", "");
    // Both a.txt and this file are 16 bytes long (6+2+6+2 and 6+1+6+3), so comparing sizes cannot
    // tell them apart.
    const QString lf = mkfile("lf.txt", "ligne1\nligne2\n\n\n");   // same length, other line ends
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end, leaving both files empty and equal.
    const QString bin1 = mkfile("bin1", QByteArray("\0\x01\x02\xff", 4));
    const QString bin2 = mkfile("bin2", QByteArray("\0\x01\x02\xfe", 4));
    QByteArray gros(300000, 'z');
    const QString big1 = mkfile("big1", gros);
    // The two large files differ only in their last byte, so the comparison has to read all 300000
    // of them.
    gros[299999] = 'y';
    const QString big2 = mkfile("big2", gros);

    struct Cas {
        QString f1, f2;
        bool attendu;
    } cas[] = {
        {a, b, true},     {a, a, true},       {a, c, false},      {a, d, false}, {e1, e2, true},
        {a, lf, false},   {bin1, bin2, false}, {bin1, bin1, true}, {big1, big2, false}, {big1, big1, true},
    };
    for (const auto &k : cas)
        EXPECT_EQ(fonctionsTrov::CmpSameFiles(k.f1, k.f2), k.attendu)
            << k.f1.toStdString() << " " << k.f2.toStdString();
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(FileUtilsTest, CmpSameFilesFailureCountsAsDifferentAndIsJournalled) {
    const QString a = mkfile("a.txt", "");
    const QString absent = base + "/absent.txt";
    ASSERT_EQ(::mkfifo(QFile::encodeName(base + "/tube").constData(), 0600), 0);
    EXPECT_FALSE(fonctionsTrov::CmpSameFiles(a, absent));  // both "empty": still not the same
    // A path compared with itself is still "different" when it cannot be read. The journal gets
    // one line for this call, not two: the first failure ends it.
    EXPECT_FALSE(fonctionsTrov::CmpSameFiles(absent, absent));
    EXPECT_FALSE(fonctionsTrov::CmpSameFiles(a, base + "/tube"));  // never opened, never blocks
    EXPECT_FALSE(fonctionsTrov::CmpSameFiles(a, base));
    EXPECT_TRUE(dialogs->shown.empty());
    const QByteArray abs = QFile::encodeName(absent);
    // A missing file is error 53; something that exists but is not a plain file, here the pipe and
    // the folder, is error 75.
    EXPECT_EQ(journal(), "14:03:07 Error: 53. Fichier introuvable CmpSameFiles  fichier " + abs + "\r\n"
                         "14:03:07 Error: 53. Fichier introuvable CmpSameFiles  fichier " + abs + "\r\n"
                         "14:03:07 Error: 75. Erreur d'acc\xe8" "s au chemin/fichier CmpSameFiles  fichier "
                             + QFile::encodeName(base) + "/tube\r\n"
                         "14:03:07 Error: 75. Erreur d'acc\xe8" "s au chemin/fichier CmpSameFiles  fichier "
                             + QFile::encodeName(base) + "\r\n");
}

TEST_F(FileUtilsTest, BrowseForFolderGoesThroughTheChooser) {
    // The answer has to be given before the call, which takes it in place of a user.
    dialogs->answerText("/home/moi/Documents");
    EXPECT_EQ(BrowseForFolder("Choisir le dossier source"), "/home/moi/Documents");
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, ShownDialog::Folder);
    EXPECT_EQ(dialogs->shown[0].caption, "Choisir le dossier source");

    dialogs->answerCancel();
    EXPECT_EQ(BrowseForFolder("Choisir"), "");
    // The result ends at the first null character, so "reste" is dropped. Cancelling, just above,
    // gives an empty string.
    dialogs->answerText(QString("/tmp/x") + QChar(0) + "reste");
    EXPECT_EQ(BrowseForFolder("Choisir"), "/tmp/x");
}
