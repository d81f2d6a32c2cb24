// The mirror's roads where it could lose the user's work: a restore, a start
// with changes the server never received, and downloads that are short, no
// agenda, too large, stalled, dripping, or over a TLS that cannot be verified or
// that fails. Each row: the start state, the action, what the server holds ->
// agenda.dat, the server's copy, the pending mark, the boxes of the mirror, the
// transfer window's status line, and whether the next change is sent. Every
// line of the log is French.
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
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Drives one test through a table of scenarios, each Road row being one pass of the same loop. A
// pass puts back the starting files and flags, brings up the server its Server value calls for,
// points the settings at it, queues the answers to the coming questions, and then runs the Action
// through the fixture's helpers. The checks that follow compare files, boxes, log and status with
// the row. The mirror, the transfers, the forms and the agenda engine are shared by the passes, so
// the resets at the top of the loop must come before anything else.
const QString kMirrorBox = QStringLiteral("Corvane : Téléchargement ftp");
const QString kPendingQuestion = QStringLiteral("modifications qui n'ont pas été envoyées");
// Serves both as the file name written under sauvegardes and as the list entry that restore()
// looks for by exact match, so the two must stay identical.
const QString kRestoredCopy = QStringLiteral("2026-3-1_08'00'00_agenda_a.dat");

// Real, NoValidEvent and RandomRecords use the fixture's own server and differ only in the file it
// holds. SelfSignedTls starts a second FtpServer, and the other values select a fault of
// MisbehavingFtpServer.
enum class Server {
    Real,
    ShortAfterSizeRefused,
    CutAfterSize,
    Huge,
    NoValidEvent,
    RandomRecords,
    SilentAfterSize,
    HalfThenSilentAfterSize,
    Drip,
    EndlessListing,
    SelfSignedTls,
    BrokenTls
};
// Both restore actions begin with an ordinary start that downloads the remote agenda, so the
// restore replaces a file that matches the server's.
enum class Action { Start, RestoreThenRestart, RestoreWithTheBoxUntickedThenRestart };
enum class Content { Local, Remote, Restored };

// Rows are filled by position, and a swap of two neighbouring bools would still compile. A new
// field belongs at the end with a default value, as logLine has, so that existing rows keep their
// meaning.
struct Road {
    const char *name;
    Server server;
    bool pendingBefore;  // changes owed to the server when the action starts
    Action action;
    std::vector<Msg::Answer> answers;  // to the mirror's questions, in order
    Content agenda;                    // agenda.dat afterwards
    // Compared for Real and NoValidEvent rows, against the file that the row itself put on the
    // server.
    bool serverChanged;                // the server's copy is no longer the remote agenda
    bool pendingAfter;
    // The count must match exactly, so an empty list means that the mirror may show no box at all.
    QStringList boxes;                 // the mirror's boxes, a fragment of each, in order
    bool nextChangeSent;               // a change afterwards reaches the server 30 s later
    // Compared in full, not as a fragment. When it is empty the window's label is not compared.
    QString status;                    // the transfer window's status line afterwards
    QString logLine = QString();       // a fragment of a line the log must show
};

// What the transfer library says in English: none of it reaches the log.
bool saysEnglish(const QString &text) {
    // The search is case-sensitive, hence both "Failed" and "failed". The unaccented "Operation"
    // does not match the French "Opération". Fragments match anywhere in a line, so French
    // messages must avoid "SSL" too; they say TLS.
    for (const char *word : {"Operation", "transferred", "does not exist", "denied", "Couldn't", "Could not",
                             "Failed", "failed", "timed out", "Timeout", "bytes/sec", "Access", "SSL", "certificate"})
        if (text.contains(QLatin1String(word)))
            return true;
    return false;
}

class MirrorRoads : public FtpMirrorTest {
protected:
    MirrorRoads() : FtpMirrorTest(10) {}
    void SetUp() override {
        FtpMirrorTest::SetUp();
        // A failed ASSERT in the base set-up leaves only that function, so this one has to stop by
        // itself.
        if (HasFatalFailure())
            return;
        // A silent data connection ends after 2 s, a pace under 4096 bytes a second after 3 s.
        FtpTransfers::setPaceForTests(2, 4096, 3);
        Forms::get<frmAgenda>();
        motDePasseFtp = modEncodeDecode::Encode(FtpServer::kWriterPassword);
    }
    void TearDown() override {
        // The setting is static and would carry over to later tests in the same process. Clearing
        // it here also covers a test body that an ASSERT cut short.
        FtpTransfer::setTrustedCertificatesForTests(QString());
        FtpMirrorTest::TearDown();
    }
    void preferences(const QString &host) {
        // Only the settings file changes here; the mirror learns of the host when the preferences
        // are read afterwards.
        ASSERT_TRUE(FtpPreferencesFile::write(mirrorOn(host, {"agenda_a.dat"})));
    }
    // The restore tab's road, by clicks: the copy chosen, "Restaurer les données !", "Oui".
    void restore() {
        frmParamAgenda &p = Forms::get<frmParamAgenda>();
        p.show();
        settingsWindow::TabStrip(p)->setCurrentIndex(3);
        // The copy was written to disk at the start of the row, so the list is refreshed before it
        // is searched.
        QTest::mouseClick(settingsWindow::cmdRefresh(p), Qt::LeftButton);
        const auto items = settingsWindow::FileList(p)->findItems(kRestoredCopy, Qt::MatchExactly);
        // items[0] is read just below, so there must be a match. A failure leaves only this
        // helper, and the caller's comparison of agenda.dat with the restored bytes then stops the
        // test.
        ASSERT_EQ(items.size(), 1);
        QListWidget *list = settingsWindow::FileList(p);
        // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to
        // the list widget.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
        // Queued before the click, because the question comes up while the click is being handled.
        dialogs->answer(Msg::Yes);
        QTest::mouseClick(settingsWindow::cmdRestore(p), Qt::LeftButton);
    }
    // A new run of the program: the provisional switch-off is gone, the settings are read again.
    void restart() {
        // The pending mark outlives this reset: the restore rows expect the question about unsent
        // changes right after it. That is also why the loop clears the mark with a call of its
        // own.
        FtpMirror::resetForTests();
        ASSERT_TRUE(readPreferencesAndWait());
    }
    // Filters by caption, so boxes from other windows are not counted. It covers everything shown
    // since the last dialogs->clear().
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
    // The three agendas hold two, one and three events, so a byte comparison tells which of them
    // ended up in agenda.dat.
    const QByteArray local = agendaOf({"ici 1", "ici 2"});
    const QByteArray remote = agendaOf({"distant"});
    const QByteArray restored = agendaOf({"ancien 1", "ancien 2", "ancien 3"});
    // 822 bytes, exactly three records of 274, so the length gives no reason to refuse the file
    // and the refusal has to come from its content.
    const QByteArray noValidEvent(274 * 3, 'x');
    const QByteArray randomRecords = [] {
        QByteArray b(274 * 4, '\0');
        // A fixed seed gives the same 1096 bytes on each run, so a failure can be repeated. It
        // must not be zero, since these shifts and xors would then yield zero for ever. The first
        // step turns it into 723471715 (0x2B1F4D63), whose low byte 0x63 becomes the first
        // character.
        quint32 x = 2463534242u;
        for (char &c : b) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            c = char(x);
        }
        return b;
    }();
    // Rows that append to this text also pin down the reason given to the user; rows that use it
    // alone accept any reason.
    const QString kWhole = QStringLiteral("n'a pas été reçu en entier");
    // Where a download is refused, the row expects the local agenda, no pending mark and a failed
    // status. In the half-then-silent row the file is the remote agenda twice, 548 bytes, of which
    // 274 arrive, and the 2 s is the silence limit set in SetUp.
    const Road roads[] = {
        {"start, nothing pending: the server's agenda", Server::Real, false, Action::Start, {}, Content::Remote,
         false, false, {}, true, "DownLoad Ok"},
        {"start, changes pending, work locally", Server::Real, true, Action::Start, {Msg::Cancel}, Content::Local,
         false, true, {kPendingQuestion}, false, ""},
        {"start, changes pending, send mine", Server::Real, true, Action::Start, {Msg::Yes}, Content::Local, true,
         false, {kPendingQuestion}, true, "UpLoad Ok"},
        {"restore with the mirror on, next start", Server::Real, false, Action::RestoreThenRestart, {Msg::Cancel},
         Content::Restored, false, true, {kPendingQuestion}, false, ""},
        {"restore with the box unticked on the tab, next start", Server::Real, false,
         Action::RestoreWithTheBoxUntickedThenRestart, {Msg::Cancel}, Content::Restored, false, true,
         {kPendingQuestion}, false, ""},
        {"SIZE refused, half the file then 226", Server::ShortAfterSizeRefused, false, Action::Start, {},
         Content::Local, false, false, {kWhole}, false, "Erreur"},
        {"size given, the data connection closed half-way", Server::CutAfterSize, false, Action::Start, {},
         Content::Local, false, false, {kWhole + " : fichier reçu incomplet"}, false, "Erreur"},
        {"629 MB remote file", Server::Huge, false, Action::Start, {}, Content::Local, false, false, {kWhole}, false,
         "Erreur"},
        {"whole records, no valid event", Server::NoValidEvent, false, Action::Start, {}, Content::Local, false,
         false, {"ne contient aucun événement valide"}, false, "Erreur"},
        {"records of random bytes", Server::RandomRecords, false, Action::Start, {}, Content::Local, false, false,
         {"ne contient aucun événement valide"}, false, "Erreur"},
        {"RETR answered, then silence", Server::SilentAfterSize, false, Action::Start, {}, Content::Local, false,
         false, {kWhole + " : le serveur a cessé d'envoyer le fichier"}, false, "Erreur"},
        {"half the file, then silence", Server::HalfThenSilentAfterSize, false, Action::Start, {}, Content::Local,
         false, false, {kWhole + " : le serveur a cessé d'envoyer le fichier : rien reçu depuis 2 s (274 octets "
                        "reçus sur 548)"}, false, "Erreur"},
        {"the true size, then 2 bytes a second", Server::Drip, false, Action::Start, {}, Content::Local, false,
         false, {kWhole + " : le serveur envoie trop lentement pour finir"}, false, "Erreur"},
        {"SIZE refused, the whole file, then a listing over 64 KiB", Server::EndlessListing, false, Action::Start, {},
         Content::Local, false, false,
         {"Le fichier /agenda_a.dat a été reçu, mais sa taille n'a pas pu être vérifiée : le serveur ne donne pas la "
          "taille de agenda_a.dat : sa liste de fichiers dépasse 65536 octets"},
         false, "Erreur"},
        {"TLS with a self-signed certificate: encrypted, unverified", Server::SelfSignedTls, false, Action::Start,
         {}, Content::Remote, false, false, {}, false, "DownLoad Ok",
         "Connexion chiffrée (TLS) sans vérification : le certificat du serveur ftp ne peut pas être vérifié"},
        {"TLS offered, then failed", Server::BrokenTls, false, Action::Start, {}, Content::Local, false, false,
         {"La connexion chiffrée (TLS) proposée par le serveur ftp a échoué"}, false, "Erreur",
         "Erreur : connexion chiffrée (TLS) impossible"},
    };
    // A failed EXPECT lets the remaining rows run, while a failed ASSERT in this body ends the
    // whole table. The trace names the row in either case.
    for (const Road &r : roads) {
        SCOPED_TRACE(r.name);
        FtpMirror::resetForTests();
        FtpMirror::clearPendingUpload();
        dialogs->clear();
        frmFtp &window = Forms::get<frmFtp>();
        // Leaves only this row's lines for the log checks below.
        window.lstEv->clear();
        writeFile("agenda/agenda.dat", local);
        // The engine must reread the file just written, or it would go on with the agenda that the
        // previous row left in memory.
        AgendaEngine::shared().readFich();
        // Removes copies left by earlier rows before the one known copy is written.
        QDir(dataPath("agenda/sauvegardes")).removeRecursively();
        writeFile("agenda/sauvegardes/" + kRestoredCopy, restored);
        server.write("agenda_a.dat", remote);

        // At most one of these is set in a row. Both belong to the loop body, so an extra server
        // lives through all the checks and is destroyed before the next row.
        std::unique_ptr<MisbehavingFtpServer> odd;
        std::unique_ptr<FtpServer> tls;
        QString host = server.hostText(), why;
        switch (r.server) {
        case Server::Real:
            break;
        case Server::NoValidEvent:
            server.write("agenda_a.dat", noValidEvent);
            break;
        case Server::RandomRecords:
            server.write("agenda_a.dat", randomRecords);
            break;
        case Server::ShortAfterSizeRefused:
        case Server::CutAfterSize:
        case Server::Huge:
        case Server::SilentAfterSize:
        case Server::HalfThenSilentAfterSize:
        case Server::Drip:
        case Server::EndlessListing:
        case Server::BrokenTls: {
            using Fault = MisbehavingFtpServer::Fault;
            // The last branch catches everything else: a new faulty Server value needs both a case
            // label and an entry here, or it would silently run as ShortAfterSizeRefused. The file
            // served is the remote agenda twice, so its first half is a complete agenda of one
            // record. Content alone cannot reveal such a cut; the size has to.
            const Fault fault = r.server == Server::Huge                      ? Fault::Huge
                                : r.server == Server::CutAfterSize            ? Fault::CutAfterSize
                                : r.server == Server::SilentAfterSize         ? Fault::SilentAfterSize
                                : r.server == Server::HalfThenSilentAfterSize ? Fault::HalfThenSilentAfterSize
                                : r.server == Server::Drip                    ? Fault::Drip
                                : r.server == Server::BrokenTls               ? Fault::BrokenTls
                                : r.server == Server::EndlessListing          ? Fault::EndlessListing
                                                                              : Fault::ShortAfterSizeRefused;
            // The listing without end streams fast, well above the pace floor: it is left at its bound.
            odd = std::make_unique<MisbehavingFtpServer>(fault, "agenda_a.dat", remote + remote,
                                                         fault == Fault::EndlessListing ? 1 << 20 : 2);
            ASSERT_TRUE(odd->start(&why)) << why.toStdString();
            host = odd->hostText();
            break;
        }
        case Server::SelfSignedTls:
            tls = std::make_unique<FtpServer>(0, true);
            ASSERT_TRUE(tls->start(&why)) << why.toStdString();
            // This server has its own storage, so the copy written to the fixture's server has to
            // be written here as well.
            tls->write("agenda_a.dat", remote);
            host = tls->hostText();
            break;
        }
        // Has to follow the switch, which settles the host.
        preferences(host);
        // Set after the clearing at the top of the loop and before the start, which decides on it
        // whether to ask the user.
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
            // Proves that the mirror was on and had downloaded before the restore; otherwise the
            // row would test nothing about a mirrored agenda.
            ASSERT_EQ(readFile("agenda/agenda.dat"), remote);
            if (r.action == Action::RestoreWithTheBoxUntickedThenRestart) {
                // Unticked on the tab, "Valider" not pressed: the settings file still says on.
                frmParamAgenda &p = Forms::get<frmParamAgenda>();
                p.show();
                settingsWindow::TabStrip(p)->setCurrentIndex(FtpMirror::kFtpTab);
                QCheckBox *box = settingsWindow::chkFtp(p);
                // A check box reacts only on its indicator or label, and the middle of a wide one
                // may lie beyond its text, so the click lands near the left edge.
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
                ASSERT_EQ(settingsWindow::chkFtp(p)->checkState(), Qt::Unchecked);
            }
            restore();
            ASSERT_EQ(readFile("agenda/agenda.dat"), restored) << "right after the restore";
            // Held back until re-activated: no change of agenda from the planner meanwhile.
            EXPECT_FALSE(Forms::get<frmHebdo>().cmbFileRemote->isEnabled());
            // The third state, neither on nor off, is expected in both restore rows, even where
            // the box had just been unticked.
            EXPECT_EQ(settingsWindow::chkFtp(Forms::get<frmParamAgenda>())->checkState(), Qt::PartiallyChecked);
            ASSERT_TRUE(dialogs->last() && dialogs->last()->text.contains("restauré avec succès"));
            // Drops the boxes of the restore itself, so that r.boxes describes only the restart.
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
            // In the "send mine" row the server now holds the local agenda, which differs from
            // remote, so the comparison is true and matches serverChanged.
            EXPECT_EQ(server.read("agenda_a.dat") != (r.server == Server::Real ? remote : noValidEvent),
                      r.serverChanged);
        }
        // The status line says how the transfer ended, whatever the log's last line.
        EXPECT_EQ(FtpTransfers::shared().statusText(), r.status);
        EXPECT_EQ(FtpTransfers::shared().LastStatusFtp, r.status);
        if (!r.status.isEmpty()) {
            EXPECT_EQ(window.labStatusFtp->text(), r.status);
        }
        QStringList log;
        for (int i = 0; i < window.lstEv->count(); ++i)
            log << window.lstEv->item(i)->text();
        for (const QString &line : log)
            EXPECT_FALSE(saysEnglish(line)) << line.toStdString();
        if (!r.logLine.isEmpty()) {
            EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString &l) { return l.contains(r.logLine); }))
                << log.join("\n").toStdString();
        }
        if (r.server == Server::BrokenTls) {
            // The client must have tried TLS and then stopped before giving the password: falling
            // back to a plain connection would send it in clear.
            EXPECT_TRUE(odd->commands().contains("AUTH"));
            EXPECT_FALSE(odd->commands().contains("PASS")) << odd->commands().join(' ').toStdString();
        }
        if (tls) {
            // A start with nothing pending only reads, so the server's copy must be unchanged.
            EXPECT_EQ(tls->read("agenda_a.dat"), remote);
        }
        // The mark is the name of the remote file still owed; an empty name means that nothing is
        // pending.
        EXPECT_EQ(!FtpMirror::pendingUploadName().isEmpty(), r.pendingAfter);
        const QStringList boxes = mirrorBoxes();
        // Must be an ASSERT, since the loop below indexes r.boxes with the positions of boxes.
        ASSERT_EQ(boxes.size(), r.boxes.size()) << boxes.join("\n---\n").toStdString();
        for (int i = 0; i < boxes.size(); ++i)
            EXPECT_TRUE(boxes[i].contains(r.boxes[i])) << boxes[i].toStdString();
        // No temporary download may remain, whether the transfer succeeded, failed or never took
        // place.
        EXPECT_FALSE(QFile::exists(dataPath("agenda/agendaTmp.dat")));

        // The next change: sent 30 s later only when the mirror took the server's word.
        if (r.server == Server::Real || r.server == Server::NoValidEvent) {
            // Taken after the row's action, because "send mine" has already changed the server's
            // copy; only the effect of the new change is measured.
            const QByteArray before = server.read("agenda_a.dat");
            dialogs->clear();
            EvAgenda ev = AgendaRecords::demoRecord();
            // Padded with 30 spaces to the 40 characters of the title.
            ev.titre = QStringLiteral("changement").leftJustified(40, ' ');
            int mode = AgendaRecords::Add;
            ASSERT_TRUE(AgendaEngine::shared().WriteFich(0, ev, mode).ok);
            // The countdown's ticks, as its timer gives them while it runs.
            for (int i = 0; i < 30 && FtpMirror::instance().TimerUpload->isActive(); ++i)
                FtpMirror::instance().TimerUpload_Timer();
            // The upload runs on after the last tick, so the server's copy is read only once
            // transfers have ended.
            ASSERT_TRUE(transfersEnded());
            EXPECT_EQ(server.read("agenda_a.dat") != before, r.nextChangeSent);
            if (r.nextChangeSent) {
                // The whole agenda is sent, not just the new event, so both files must be equal
                // byte for byte.
                EXPECT_EQ(server.read("agenda_a.dat"), readFile("agenda/agenda.dat"));
            }
        }
    }
}
