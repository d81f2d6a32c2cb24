// The start when a file it reads is not a file: a named pipe, a device, a socket,
// a folder, or a link to one. The agenda's data file is refused with boxes that
// name it, the other files count as missing or unreadable; the start never waits
// on a pipe nor reads a device without end, and the icon stays. Each start runs
// in a fresh process with a deadline, so that a start that hangs fails the test.
#include "ShellFixture.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/AgendaFixtures.h"
#include "support/EditorControls.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>

using special_files::Kind;

namespace {

constexpr int kDeadlineMs = 15000;

class StartFilesTest : public ShellTest {
protected:
    // The whole start: the icon, the services, then the agenda at Timer1's tick.
    frmMain &startThroughTheAgenda() {
        frmMain &m = start();
        EXPECT_FALSE(m.refusedAsSecondInstance());
        m.Timer1_Timer();
        return m;
    }
    // The agenda runs: loaded, its alert timer on, its clicks enabled; the icon is there.
    void expectRunning() {
        ASSERT_NE(tray, nullptr);
        EXPECT_TRUE(tray->shown);
        ASSERT_TRUE(Forms::exists<frmAgenda>());
        frmAgenda &f = *Forms::find<frmAgenda>();
        EXPECT_TRUE(editor::Timer1(f)->isActive());
        EXPECT_TRUE(f.clicEnab);
    }
    QStringList boxes() const {
        QStringList l;
        for (const ShownDialog &d : dialogs->shown)
            l << d.caption + QStringLiteral(" | ") + d.text;
        return l;
    }
};

}  // namespace

TEST_F(StartFilesTest, AnAgendaThatIsNotAFileIsRefusedByNameAndTheStartGoesOn) {
    for (const special_files::Case &c : special_files::kCases) {
        const QString name = QString::fromUtf8(c.name);
        if (!special_files::runsHere(name, kDeadlineMs))
            continue;
        const QString agenda = dataPath("agenda/agenda.dat");
        QDir().mkpath(dataPath("agenda"));
        ASSERT_TRUE(special_files::make(c.kind, agenda));
        startThroughTheAgenda();
        expectRunning();
        const QString why = QStringLiteral("Lecture impossible du fichier ") + QDir::toNativeSeparators(agenda)
                            + QStringLiteral(" : ") + QString::fromUtf8(c.whatItIs);
        EXPECT_EQ(boxes(), (QStringList{QStringLiteral("Corvane | Erreur dans VerifAgenda\n") + why,
                                        QStringLiteral("Corvane | Erreur dans readFich\n") + why}));
        EXPECT_EQ(editor::cmbNameEvent(*Forms::find<frmAgenda>())->count(), 0);
        EXPECT_TRUE(special_files::stillThere(c.kind, agenda));
    }
}

// Every other file the start reads, each in turn made a pipe, a link to a zero
// device, a socket...: the start ends, and each is left where it stands. What
// the start says about it, when it says anything, names the file.
TEST_F(StartFilesTest, EveryOtherFileReadAtStartIsNeverWaitedOnNorReadWithoutEnd) {
    const struct {
        const char *file;
        bool reported;  // the start says, naming it, that it could not use it
    } files[] = {
        {"tmp-agenda/lastClean.txt", true},
        {"tmp-agenda/full_archives.dat", true},
        {"agenda/agendaFtpSettings.txt", false},
        {"agenda/ftpEnvoiEnAttente.txt", false},
        {"agenda/images/Im001.gif", false},
        {"LastDateCheckUpdate.txt", false},
        {"registry/corvane.ini", false},
        {"registry/corvane-machine.ini", false},
    };
    // Links to a pipe or a socket, and folders, take the roads of the agenda's
    // own test and of the safe rewrite's.
    const Kind kinds[] = {Kind::Pipe, Kind::LinkToZero, Kind::Socket};
    for (const auto &file : files) {
        for (const Kind kind : kinds) {
            const special_files::Case &c = special_files::kCases[int(kind)];
            const QString name = QString::fromLatin1(file.file) + QStringLiteral(", ") + QString::fromUtf8(c.name);
            if (!special_files::runsHere(name, kDeadlineMs))
                continue;
            Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(8, 15, 42)));
            // An old record, so that the cleaning is due and reads and writes its files.
            writeFile("agenda/agenda.dat", fixtures::file({fixtures::ev(QDate(2020, 1, 1), "09:00:00", "ancien"),
                                                           fixtures::ev(QDate(2030, 6, 1), "09:00:00", "futur")}));
            for (const QString &folder : {dataPath("agenda/images"), dataPath("tmp-agenda"), tmp->path() + "/registry"})
                QDir().mkpath(folder);
            const QString relative = QString::fromLatin1(file.file);
            const QString path =
                relative.startsWith(QLatin1String("registry/")) ? tmp->path() + u'/' + relative : dataPath(relative);
            ASSERT_TRUE(special_files::make(c.kind, path));
            startThroughTheAgenda();
            expectRunning();
            const QStringList shown = boxes();
            EXPECT_EQ(shown.size(), file.reported ? 1 : 0) << shown.join(u'\n').toStdString();
            for (const QString &box : shown)
                EXPECT_TRUE(box.contains(QDir::toNativeSeparators(path) + QStringLiteral(" : ")
                                         + QString::fromUtf8(c.whatItIs)))
                    << box.toStdString();
            EXPECT_TRUE(special_files::stillThere(c.kind, path));
        }
    }
}
