// agenda.dat as a link, or a chain of links, to the user's own file: every save,
// in place or whole (a cleaning, an alert's close that moves its event, the
// verification, a download), reaches the file the chain leads to, each link
// stays a link, and no temporary file stays anywhere. A link that leads into a
// missing folder is named in the refusal with where it leads.
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/engine/ExportDocuments.h"
#include "agenda/engine/FtpPreferences.h"
#include "platform/Clock.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using fixtures::ev;

namespace {

constexpr int L = EvAgenda::kLength;
const QDate kToday(2030, 5, 1);

// What the link `path` says; empty when it is no link.
QString linkText(const QString &path) {
    char buf[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
    return n > 0 ? QFile::decodeName(QByteArray(buf, int(n))) : QString();
}

QByteArray old(int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += ev(QDate(2020, 1, 1).addDays(i), "09:00:00", QStringLiteral("ancien %1").arg(i)).toBytes();
    return b;
}

QByteArray recent(int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += ev(kToday.addDays(1 + i), "10:00:00", QStringLiteral("futur %1").arg(i)).toBytes();
    return b;
}

// How the links lead from agenda/agenda.dat to the real file: each hop is
// (link, what it says), relative to the data root; the last one names the file.
struct Chain {
    const char *name;
    std::vector<std::pair<const char *, const char *>> hops;
    const char *real;
};

const Chain kChains[] = {
    {"one link", {{"agenda/agenda.dat", "../ailleurs/real.dat"}}, "ailleurs/real.dat"},
    {"two links, relative (agenda.dat -> data/link2 -> real.dat)",
     {{"agenda/agenda.dat", "data/link2"}, {"agenda/data/link2", "../../ailleurs/real.dat"}},
     "ailleurs/real.dat"},
    {"two links, absolute", {{"agenda/agenda.dat", "@agenda/data/link2"}, {"agenda/data/link2", "@ailleurs/real.dat"}},
     "ailleurs/real.dat"},
    {"three links, the last in the real file's folder",
     {{"agenda/agenda.dat", "data/link2"}, {"agenda/data/link2", "../../ailleurs/link3"}, {"ailleurs/link3", "real.dat"}},
     "ailleurs/real.dat"},
};

class LinkedDataFileTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(kToday, QTime(8, 15, 42)));
    }
    // A fresh data root holding `chain` to a real file of `bytes`.
    void make(const Chain &chain, const QByteArray &bytes) {
        for (const char *f : {"agenda", "tmp-agenda", "ailleurs"})
            QDir(dataPath(f)).removeRecursively();
        for (const char *f : {"agenda/data", "tmp-agenda", "ailleurs"})
            QDir().mkpath(dataPath(f));
        writeFile(chain.real, bytes);
        for (const auto &[link, to] : chain.hops)
            ASSERT_EQ(::symlink(QFile::encodeName(target(to)).constData(), QFile::encodeName(dataPath(link)).constData()), 0);
    }
    QString target(const char *to) const { return to[0] == '@' ? dataPath(to + 1) : QString::fromUtf8(to); }
    // Each link still says what it said, the real file is a file, and no
    // temporary file stands in any folder of the chain.
    void expectChainKept(const Chain &chain) const {
        for (const auto &[link, to] : chain.hops)
            EXPECT_EQ(linkText(dataPath(link)), target(to)) << link;
        EXPECT_FALSE(QFileInfo(dataPath(chain.real)).isSymLink());
        for (const char *folder : {"agenda", "agenda/data", "ailleurs", "tmp-agenda"})
            EXPECT_EQ(QDir(dataPath(folder)).entryList({".*tmp-*", ".*attente-*"}, QDir::AllEntries | QDir::Hidden | QDir::System),
                      QStringList())
                << folder;
    }
};

}  // namespace

TEST_F(LinkedDataFileTest, EverySaveReachesTheFileAtTheEndOfTheChain) {
    const QByteArray oldOnes = old(6), kept = recent(4);
    for (const Chain &chain : kChains) {
        SCOPED_TRACE(chain.name);
        {
            SCOPED_TRACE("a forced cleaning");
            make(chain, oldOnes + kept);
            AgendaEngine e;
            const AgendaEngine::Outcome r = e.NettoyageAgenda(1);
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_EQ(readFile(chain.real), kept);
            EXPECT_EQ(readFile("tmp-agenda/full_archives.dat"), oldOnes);
            const QStringList copies = QDir(dataPath("tmp-agenda")).entryList({"*_archive-agenda.dat"}, QDir::Files);
            ASSERT_EQ(copies.size(), 1);
            EXPECT_EQ(readFile("tmp-agenda/" + copies[0]), oldOnes + kept);
            expectChainKept(chain);
            // In-place writes after it reach the same file.
            QString error;
            ASSERT_TRUE(e.writeInPlace(1, ev(kToday.addDays(1), "10:00:00", "ouvert"), &error)) << error.toStdString();
            EXPECT_EQ(readFile(chain.real).left(L), ev(kToday.addDays(1), "10:00:00", "ouvert").toBytes());
            expectChainKept(chain);
        }
        {
            SCOPED_TRACE("an alert's close that moves its event (and an added one)");
            make(chain, kept);
            AgendaEngine e;
            ASSERT_TRUE(e.readFich().ok);
            int mode = AgendaRecords::Update;
            const EvAgenda moved = ev(kToday.addDays(30), "11:00:00", "futur 0");
            ASSERT_TRUE(e.WriteFich(1, moved, mode).ok);
            EXPECT_EQ(readFile(chain.real), kept.mid(L) + moved.toBytes());
            expectChainKept(chain);
            mode = AgendaRecords::Add;
            const EvAgenda added = ev(kToday, "23:00:00", "ajouté");
            ASSERT_TRUE(e.WriteFich(0, added, mode).ok);
            EXPECT_EQ(readFile(chain.real), added.toBytes() + kept.mid(L) + moved.toBytes());
            expectChainKept(chain);
        }
        {
            SCOPED_TRACE("the verification and a download");
            make(chain, ev(kToday.addDays(2), "08:00:00", "a;b").toBytes() + kept);
            AgendaEngine e;
            const AgendaEngine::Outcome r = e.VerifAgenda();
            ASSERT_TRUE(r.ok && r.ran) << r.error.toStdString();
            EXPECT_EQ(readFile(chain.real).size(), 5 * L);
            EXPECT_FALSE(readFile(chain.real).contains("a;b"));
            expectChainKept(chain);
            QString error;
            ASSERT_TRUE(e.replaceDataFile(dataPath("tmp-agenda/agenda.tmp"), recent(2), &error)) << error.toStdString();
            EXPECT_EQ(readFile(chain.real), recent(2));
            expectChainKept(chain);
        }
    }
}

// A link to nothing whose folder is there: the first save makes the file there.
// One whose folder is missing: the refusal says where the link leads; nothing is
// made, the link stays.
TEST_F(LinkedDataFileTest, ALinkToNothingIsWrittenThroughOrNamedWithWhereItLeads) {
    QDir().mkpath(dataPath("agenda"));
    QDir().mkpath(dataPath("ailleurs"));
    const QString agenda = dataPath("agenda/agenda.dat");
    const EvAgenda one = ev(kToday.addDays(1), "10:00:00", "premier");

    ASSERT_EQ(::symlink("../ailleurs/real.dat", QFile::encodeName(agenda).constData()), 0);
    {
        AgendaEngine e;
        int mode = AgendaRecords::Add;
        const AgendaEngine::WriteOutcome r = e.WriteFich(0, one, mode);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(readFile("ailleurs/real.dat"), one.toBytes());
        EXPECT_TRUE(QFileInfo(agenda).isSymLink());
    }

    const struct {
        const char *name;
        const char *to;
        QString where;
    } dangling[] = {
        {"relative, two links", "data/link2", dataPath("parti/real.dat")},
        {"absolute", "@", dataPath("parti/real.dat")},
    };
    for (const auto &d : dangling) {
        SCOPED_TRACE(d.name);
        QFile::remove(agenda);
        QDir(dataPath("agenda/data")).removeRecursively();
        if (d.to[0] == '@') {
            ASSERT_EQ(::symlink(QFile::encodeName(d.where).constData(), QFile::encodeName(agenda).constData()), 0);
        } else {
            QDir().mkpath(dataPath("agenda/data"));
            ASSERT_EQ(::symlink(d.to, QFile::encodeName(agenda).constData()), 0);
            ASSERT_EQ(::symlink("../../parti/real.dat", QFile::encodeName(dataPath("agenda/data/link2")).constData()), 0);
        }
        const QString expected = QStringLiteral("Remplacement impossible du fichier %1 : c'est un lien vers %2, dont le dossier n'existe pas")
                                     .arg(QDir::toNativeSeparators(agenda), QDir::toNativeSeparators(d.where));
        AgendaEngine e;
        int mode = AgendaRecords::Add;
        EXPECT_EQ(e.WriteFich(0, one, mode).error, expected);
        QString error;
        EXPECT_FALSE(e.CreatNewAgendaFile(&error));
        EXPECT_EQ(error, expected);
        EXPECT_TRUE(QFileInfo(agenda).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(dataPath("parti")));
    }
}

// The other whole-file writers take the same road: each file behind two links
// gets its new content at the chain's end, and every link stays.
TEST_F(LinkedDataFileTest, TheOtherWholeFileWritersFollowTheChainToo) {
    const struct {
        const char *name;
        const char *file;  // the name the writer writes, relative to the data root
        std::function<bool()> write;
        QByteArray expected;  // empty: any new content
    } writers[] = {
        {"lastClean.txt", "tmp-agenda/lastClean.txt", [] { return AgendaEngine().NettoyageAgenda(1).ok; }, {}},
        {"agendaFtpSettings.txt", "agenda/agendaFtpSettings.txt",
         [] {
             FtpPreferences p;
             p.host = QStringLiteral("ftp.example.org");
             return FtpPreferencesFile::write(p);
         },
         {}},
        {"an export", "exports/agenda.csv",
         [this] { return ExportDocuments::ecrireFichier(dataPath("exports/agenda.csv"), "nouveau;\r\n", nullptr); },
         "nouveau;\r\n"},
    };
    for (const auto &w : writers) {
        SCOPED_TRACE(w.name);
        for (const char *f : {"agenda", "tmp-agenda", "ailleurs", "exports"})
            QDir(dataPath(f)).removeRecursively();
        for (const char *f : {"agenda/data", "tmp-agenda", "ailleurs", "exports"})
            QDir().mkpath(dataPath(f));
        writeFile("agenda/agenda.dat", recent(2));
        writeFile("ailleurs/real.txt", "ancien");
        const QString file = dataPath(w.file);
        ASSERT_EQ(::symlink(QFile::encodeName(dataPath("agenda/data/link2")).constData(), QFile::encodeName(file).constData()), 0);
        ASSERT_EQ(::symlink("../../ailleurs/real.txt", QFile::encodeName(dataPath("agenda/data/link2")).constData()), 0);
        ASSERT_TRUE(w.write());
        EXPECT_NE(readFile("ailleurs/real.txt"), "ancien");
        if (!w.expected.isEmpty())
            EXPECT_EQ(readFile("ailleurs/real.txt"), w.expected);
        EXPECT_EQ(linkText(file), dataPath("agenda/data/link2"));
        EXPECT_EQ(linkText(dataPath("agenda/data/link2")), "../../ailleurs/real.txt");
        EXPECT_EQ(QDir(dataPath("ailleurs")).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());
    }
}
