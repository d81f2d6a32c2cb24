// The mirror's roads where it could lose the user's work: a restore, a start
// with changes the server never received, and downloads that are short, no
// agenda, too large or over a TLS that cannot be checked. Each row: the start
// state, the action, what the server holds -> agenda.dat, the server's copy,
// the pending mark, the boxes of the mirror, and whether the next change is sent.
#include "AgendaBytes.h"
#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/FtpPreferences.h"
#include "agenda/engine/PasswordStore.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/FtpTransfers.h"
#include "agenda/settings/frmFtp.h"
#include "agenda/settings/frmParamAgenda.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "support/FtpServer.h"
#include "support/MirrorWaits.h"
#include "support/FtpMirrorTest.h"
#include "support/TestEnv.h"
#include "support/SettingsControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

const QString kMirrorBox = QStringLiteral("Corvane : Téléchargement ftp");
const QString kPendingQuestion = QStringLiteral("modifications qui n'ont pas été envoyées");
const QString kRestoredCopy = QStringLiteral("2026-3-1_08'00'00_agenda_a.dat");

enum class Server { Real, ShortAfterSizeRefused, CutAfterSize, Huge, NoValidEvent, UncheckedTls };
enum class Action { Start, RestoreThenRestart, RestoreWithTheBoxUntickedThenRestart };
enum class Content { Local, Remote, Restored };

struct Road {
    const char *name;
    Server server;
    bool pendingBefore;  // changes owed to the server when the action starts
    Action action;
    std::vector<Msg::Answer> answers;  // to the mirror's questions, in order
    Content agenda;                    // agenda.dat afterwards
    bool serverChanged;                // the server's copy is no longer the remote agenda
    bool pendingAfter;
    QStringList boxes;                 // the mirror's boxes, a fragment of each, in order
    bool nextChangeSent;               // a change afterwards reaches the server 30 s later
};

class MirrorRoads : public FtpMirrorTest {
protected:
    MirrorRoads() : FtpMirrorTest(10) {}
    void SetUp() override {
        FtpMirrorTest::SetUp();
        if (HasFatalFailure())
            return;
        Forms::get<frmAgenda>();
        motDePasseFtp = modEncodeDecode::Encode(FtpServer::kWriterPassword);
    }
    void TearDown() override {
        FtpTransfer::setTrustedCertificatesForTests(QString());
        FtpMirrorTest::TearDown();
    }
    void preferences(const QString &host) {
        ASSERT_TRUE(FtpPreferencesFile::write(mirrorOn(host, {"agenda_a.dat"})));
    }
    // The restore tab's road, by clicks: the copy chosen, "Restaurer les données !", "Oui".
    void restore() {
        frmParamAgenda &p = Forms::get<frmParamAgenda>();
        p.show();
        settingsWindow::TabStrip(p)->setCurrentIndex(3);
        QTest::mouseClick(settingsWindow::cmdRefresh(p), Qt::LeftButton);
        const auto items = settingsWindow::FileList(p)->findItems(kRestoredCopy, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        QListWidget *list = settingsWindow::FileList(p);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
        dialogs->answer(Msg::Yes);
        QTest::mouseClick(settingsWindow::cmdRestore(p), Qt::LeftButton);
    }
    // A new run of the program: the provisional switch-off is gone, the settings are read again.
    void restart() {
        FtpMirror::resetForTests();
        ASSERT_TRUE(readPreferencesAndWait());
    }
    QStringList mirrorBoxes() const {
        QStringList out;
        for (const ShownDialog &d : dialogs->shown)
            if (d.caption == kMirrorBox)
                out << d.text;
        return out;
    }

};

}  // namespace

TEST_F(MirrorRoads, NothingTheUserHasIsReplacedByWhatTheServerCannotVouchFor) {
    const QByteArray local = agendaOf({"ici 1", "ici 2"});
    const QByteArray remote = agendaOf({"distant"});
    const QByteArray restored = agendaOf({"ancien 1", "ancien 2", "ancien 3"});
    const QByteArray noValidEvent(274 * 3, 'x');
    const Road roads[] = {
        {"start, nothing pending: the server's agenda", Server::Real, false, Action::Start, {}, Content::Remote,
         false, false, {}, true},
        {"start, changes pending, work locally", Server::Real, true, Action::Start, {Msg::Cancel}, Content::Local,
         false, true, {kPendingQuestion}, false},
        {"start, changes pending, send mine", Server::Real, true, Action::Start, {Msg::Yes}, Content::Local, true,
         false, {kPendingQuestion}, true},
        {"restore with the mirror on, next start", Server::Real, false, Action::RestoreThenRestart, {Msg::Cancel},
         Content::Restored, false, true, {kPendingQuestion}, false},
        {"restore with the box unticked on the tab, next start", Server::Real, false,
         Action::RestoreWithTheBoxUntickedThenRestart, {Msg::Cancel}, Content::Restored, false, true,
         {kPendingQuestion}, false},
        {"SIZE refused, half the file then 226", Server::ShortAfterSizeRefused, false, Action::Start, {},
         Content::Local, false, false, {"n'a pas été reçu en entier"}, false},
        {"size given, the data connection closed half-way", Server::CutAfterSize, false, Action::Start, {},
         Content::Local, false, false, {"n'a pas été reçu en entier : fichier reçu incomplet"}, false},
        {"629 MB remote file", Server::Huge, false, Action::Start, {}, Content::Local, false, false,
         {"n'a pas été reçu en entier"}, false},
        {"whole records, no valid event", Server::NoValidEvent, false, Action::Start, {}, Content::Local, false,
         false, {"ne contient aucun événement valide"}, false},
        {"TLS whose certificate cannot be checked", Server::UncheckedTls, false, Action::Start, {}, Content::Local,
         false, false, {"son certificat ne peut pas être vérifié"}, false},
    };
    for (const Road &r : roads) {
        SCOPED_TRACE(r.name);
        FtpMirror::resetForTests();
        FtpMirror::clearPendingUpload();
        dialogs->clear();
        Forms::get<frmFtp>().lstEv->clear();
        writeFile("agenda/agenda.dat", local);
        AgendaEngine::shared().readFich();
        QDir(dataPath("agenda/sauvegardes")).removeRecursively();
        writeFile("agenda/sauvegardes/" + kRestoredCopy, restored);
        server.write("agenda_a.dat", remote);

        std::unique_ptr<MisbehavingFtpServer> odd;
        std::unique_ptr<FtpServer> tls;
        QString host = server.hostText(), why;
        switch (r.server) {
        case Server::Real:
            break;
        case Server::NoValidEvent:
            server.write("agenda_a.dat", noValidEvent);
            break;
        case Server::ShortAfterSizeRefused:
        case Server::CutAfterSize:
        case Server::Huge:
            odd = std::make_unique<MisbehavingFtpServer>(r.server == Server::Huge ? MisbehavingFtpServer::Fault::Huge
                                                         : r.server == Server::CutAfterSize
                                                             ? MisbehavingFtpServer::Fault::CutAfterSize
                                                             : MisbehavingFtpServer::Fault::ShortAfterSizeRefused,
                                                         "agenda_a.dat", remote + remote);
            ASSERT_TRUE(odd->start(&why)) << why.toStdString();
            host = odd->hostText();
            break;
        case Server::UncheckedTls:
            tls = std::make_unique<FtpServer>(0, true);
            ASSERT_TRUE(tls->start(&why)) << why.toStdString();
            tls->write("agenda_a.dat", remote);
            host = tls->hostText();
            break;
        }
        preferences(host);
        if (r.pendingBefore)
            FtpMirror::setPendingUpload("agenda_a.dat");

        switch (r.action) {
        case Action::Start:
            for (Msg::Answer a : r.answers)
                dialogs->answer(a);
            ASSERT_TRUE(readPreferencesAndWait());
            break;
        case Action::RestoreThenRestart:
        case Action::RestoreWithTheBoxUntickedThenRestart:
            ASSERT_TRUE(readPreferencesAndWait());  // the start of the run that restores
            ASSERT_EQ(readFile("agenda/agenda.dat"), remote);
            if (r.action == Action::RestoreWithTheBoxUntickedThenRestart) {
                // Unticked on the tab, "Valider" not pressed: the settings file still says on.
                frmParamAgenda &p = Forms::get<frmParamAgenda>();
                p.show();
                settingsWindow::TabStrip(p)->setCurrentIndex(FtpMirror::kFtpTab);
                QCheckBox *box = settingsWindow::chkFtp(p);
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
                ASSERT_EQ(settingsWindow::chkFtp(p)->checkState(), Qt::Unchecked);
            }
            restore();
            ASSERT_EQ(readFile("agenda/agenda.dat"), restored) << "right after the restore";
            // Held back until re-activated: no change of agenda from the planner meanwhile.
            EXPECT_FALSE(Forms::get<frmHebdo>().cmbFileRemote->isEnabled());
            EXPECT_EQ(settingsWindow::chkFtp(Forms::get<frmParamAgenda>())->checkState(), Qt::PartiallyChecked);
            ASSERT_TRUE(dialogs->last() && dialogs->last()->text.contains("restauré avec succès"));
            dialogs->clear();
            for (Msg::Answer a : r.answers)
                dialogs->answer(a);
            restart();
            break;
        }

        const QByteArray expected = r.agenda == Content::Local    ? local
                                    : r.agenda == Content::Remote ? remote
                                                                  : restored;
        EXPECT_EQ(readFile("agenda/agenda.dat"), expected);
        if (r.server == Server::Real || r.server == Server::NoValidEvent) {
            EXPECT_EQ(server.read("agenda_a.dat") != (r.server == Server::Real ? remote : noValidEvent),
                      r.serverChanged);
        }
        if (tls) {
            EXPECT_EQ(tls->read("agenda_a.dat"), remote);
        }
        EXPECT_EQ(!FtpMirror::pendingUploadName().isEmpty(), r.pendingAfter);
        const QStringList boxes = mirrorBoxes();
        ASSERT_EQ(boxes.size(), r.boxes.size()) << boxes.join("\n---\n").toStdString();
        for (int i = 0; i < boxes.size(); ++i)
            EXPECT_TRUE(boxes[i].contains(r.boxes[i])) << boxes[i].toStdString();
        EXPECT_FALSE(QFile::exists(dataPath("agenda/agendaTmp.dat")));

        // The next change: sent 30 s later only when the mirror took the server's word.
        if (r.server == Server::Real || r.server == Server::NoValidEvent) {
            const QByteArray before = server.read("agenda_a.dat");
            dialogs->clear();
            EvAgenda ev = AgendaRecords::demoRecord();
            ev.titre = QStringLiteral("changement").leftJustified(40, ' ');
            int mode = AgendaRecords::Add;
            ASSERT_TRUE(AgendaEngine::shared().WriteFich(0, ev, mode).ok);
            // The countdown's ticks, as its timer gives them while it runs.
            for (int i = 0; i < 30 && FtpMirror::instance().TimerUpload->isActive(); ++i)
                FtpMirror::instance().TimerUpload_Timer();
            ASSERT_TRUE(transfersEnded());
            EXPECT_EQ(server.read("agenda_a.dat") != before, r.nextChangeSent);
            if (r.nextChangeSent) {
                EXPECT_EQ(server.read("agenda_a.dat"), readFile("agenda/agenda.dat"));
            }
        }
    }
}
