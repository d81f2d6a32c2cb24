// The updater against a live listing on 127.0.0.1: page, decision, download,
// signature, and the boxes of a failed run.
#include "UpdaterFixture.h"

#include "platform/Registry.h"
#include "platform/SafeFile.h"
#include "updater/engine/HttpTransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// Drives the updater's window by calling its timer handlers directly, so that each expectation
// falls on a known tick. A test puts a page, a setup and a signature in the served folder, starts
// the window with a command line, then ticks Timer1 until the page is read and a newer setup
// fetched. TimerSplash takes over from there: its first tick checks the signature and shows the
// notice, later ones move it. Tests that loop over cases must reset the site, the recorded dialogs
// and the open windows between rounds, since all of them outlive a round.
const QString kSetup = QStringLiteral("Setup_Corvane63.exe");
const QByteArray kSetupBytes = "#!/bin/sh\n# setup of revision 63\nexit 0\n";

// The text ends with two empty fields because no link was accepted: the box is compared whole, so
// a remote name or a download path taken from a refused page would show up here.
QString linkNotFoundText(const QString &fields) {
    return QStringLiteral("Impossible de trouver la page des mises à jour de Corvane !\n\n"
                          "Vous n'êtes peut-être pas connecté(e)\n"
                          "ou la page kw_Addons n'est pas disponible ou n'est plus conforme\n\n"
                          "Paramètres passés: \n") +
           fields + QStringLiteral("\nfichier distant=\nDl AppPach=");
}

// Ninety ticks pass with the page not completed; the 91st gives its box and ends the updater.
void expectPageNotLoadedBoxOnThe91stTick(Form1 &w, const ScriptedDialogs &dialogs) {
    // The handler is called directly, so ninety ticks pass without waiting for the timer's own
    // interval.
    for (int i = 0; i < 90; ++i)
        w.Timer1_Timer();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(w.hasEnded());
    w.Timer1_Timer();  // the 91st
    // An ASSERT in a helper leaves only the helper, not the test that called it. It is fatal here
    // because the next lines index the first dialog.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, QStringLiteral("updater : Corvane"));
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Impossible de charger la page contenant la mise à jour."));
    EXPECT_EQ(dialogs.shown[0].style, int(Msg::Information));
}

}  // namespace

TEST_F(UpdaterTest, NewerSetupIsDownloadedCheckedAndAnnounced) {
    publishPage(linkPage(kSetup));
    publishSetup(kSetup, kSetupBytes);
    // Installed revision 62 against 63 in the link's name: newer by one, the smallest step that
    // must start a download.
    Form1 &w = startUpdater(updaterLine(62));
    EXPECT_EQ(w.titreMiseAJour, QStringLiteral("Mise à jour de Corvane"));
    EXPECT_TRUE(w.isHidden());

    loadAndAnalyse(w);
    // The whole list is compared, so the order counts (page, setup, signature), and so would a
    // repeated or extra request.
    EXPECT_EQ(server->requests(),
              (QStringList {"/kw_addons/kw_addons.htm", "/kw_addons/" + kSetup, "/kw_addons/" + kSetup + ".sig"}));
    // The file keeps the letter case of the page's link, although the prefix on the command line
    // is in small letters.
    EXPECT_EQ(w.cheminSetup, DataRoot::root() + "/" + kSetup);
    EXPECT_EQ(readWhole(w.cheminSetup), kSetupBytes);
    // Nothing else is written: no partial file left beside it.
    EXPECT_EQ(programFolderFiles(), (QStringList {kSetup, kSetup + ".sig"}));
    EXPECT_EQ(w.labMess->text(), QStringLiteral("Une nouvelle version de\nCorvane  (révision 63)\nest disponible !\n\n"
                                                "Cliquez ici pour l'installer."));
    EXPECT_TRUE(w.isHidden());
    // A running TimerSplash is the sign that setup and signature both arrived. The signature has
    // not been judged yet: that happens on the first tick.
    ASSERT_TRUE(w.TimerSplash->isActive());
    EXPECT_EQ(w.TimerSplash->interval(), 2000);

    // Waiting state: the file is there and passes, the notice appears below the screen.
    w.TimerSplash_Timer();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.TimerSplash->interval(), 10);
    // Twips turned into pixels at 15 to one, on a screen of 400 x 300: left is (6000 - 3750 - 50)
    // / 15 = 146, top is (4500 + 100) / 15 = 306, both rounded down.
    EXPECT_EQ(w.pos(), QPoint((400 * 15 - 3750 - 50) / 15, (300 * 15 + 100) / 15));
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(Program::endRequests(), 0);

    // Left alone, it rises, rests 30 ticks and sinks, then the program ends without starting anything.
    w.TimerSplash->stop();  // the test gives the ticks
    // Screen 4500 twips high, notice 2145: it rises from 4600 until its top is
    // above 4500 - 2145 - 600 = 1755, that is 190 ticks to 1750.
    for (int i = 0; i < 190; ++i)
        w.TimerSplash_Timer();
    // The longer interval marks the change from rising to resting: 4600 - 190 * 15 = 1750, the
    // first position above 1755.
    EXPECT_EQ(w.TimerSplash->interval(), 1000);
    EXPECT_EQ(w.pos().y(), 1750 / 15);
    // The thirtieth resting tick only switches to sinking, seen in the new interval; the notice
    // moves again from the next tick.
    for (int i = 0; i < 30; ++i)
        w.TimerSplash_Timer();
    EXPECT_EQ(w.TimerSplash->interval(), 11);
    // Then down past 4500: 184 ticks.
    int ticks = 0;
    // The bound of 10000 turns a notice that never leaves into a failed count instead of a test
    // that hangs.
    while (!w.hasEnded() && ticks < 10000) {
        w.TimerSplash_Timer();
        ++ticks;
    }
    // 1750 + 183 * 15 = 4495 is still on the screen, 1750 + 184 * 15 = 4510 is past 4500. The tick
    // that ends the program is included in the count.
    EXPECT_EQ(ticks, 184);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Program::endRequests(), 1);
    EXPECT_TRUE(launcher->started.empty());
}

TEST_F(UpdaterTest, NothingNewerEndsSilentlyWithoutDownloading) {
    // Equal, one higher and far higher. 1000 also shows that revisions compare as numbers: as
    // text, "63" would sort after "1000" and look newer.
    for (int installed : {63, 64, 1000}) {
        SCOPED_TRACE(installed);
        publishPage(linkPage(kSetup));
        publishSetup(kSetup, kSetupBytes);
        // The request log outlives a round, and the exact comparison below must see this round's
        // requests alone.
        QFile::remove(site("../requests.log"));
        Form1 &w = startUpdater(updaterLine(installed));
        loadAndAnalyse(w);
        EXPECT_TRUE(w.hasEnded());
        EXPECT_EQ(server->requests(), QStringList {"/kw_addons/kw_addons.htm"});
        EXPECT_TRUE(programFolderFiles().isEmpty());
        EXPECT_TRUE(dialogs->shown.empty());
        Forms::unloadAll();
        // Objects given to deleteLater go only when their DeferredDelete events are delivered.
        // Doing it here keeps a window of this round from living on into the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(UpdaterTest, FailedDownloadLeavesNothingAndEndsSilently) {
    // Each row breaks one part of the pair. The last one matters most: a setup that arrived whole
    // must still go when its signature cannot be fetched.
    const struct { const char *what; bool setupThere, truncated, sigThere; } cases[] = {
        {"404 for the setup", false, false, true},
        {"truncated setup", true, true, true},
        {"404 for the signature", true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the setup, the signature and the switch files of the previous case, any of which
        // would change what the server does in this one.
        QDir(site()).removeRecursively();
        publishPage(linkPage(kSetup));
        if (c.setupThere)
            publishSetup(kSetup, QByteArray(200000, 'x'));
        if (c.truncated)
            writeWhole(site(kSetup + ".truncate"), "");
        // publishSetup signs by default, so the signature has to be taken away afterwards to get
        // the 404.
        if (!c.sigThere)
            QFile::remove(site(kSetup + ".sig"));
        Form1 &w = startUpdater(updaterLine(62));
        loadAndAnalyse(w);
        EXPECT_TRUE(w.hasEnded());
        // The run stops before the waiting state, so no later tick could show a notice for a file
        // that is not there.
        EXPECT_FALSE(w.TimerSplash->isActive());
        EXPECT_TRUE(programFolderFiles().isEmpty()) << programFolderFiles().join(' ').toStdString();
        EXPECT_TRUE(dialogs->shown.empty());
        Forms::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Whatever the server sends, a download ends: at the size cap whether or not a
// length is announced, at its overall time limit however slowly the bytes
// come; it leaves nothing behind and the run ends quietly.
TEST_F(UpdaterTest, DownloadStopsAtItsLimitsAndLeavesNothing) {
    // The real limits are checked first (1 GiB, 30 minutes in all, 30 seconds of silence), because
    // the cases below run with much smaller ones and would not notice a change in them.
    const UpdaterPlaces shipped = UpdaterPlaces::fromEnvironment();
    ASSERT_EQ(shipped.download.largestBytes, 1024LL * 1024 * 1024);
    ASSERT_EQ(shipped.download.totalSeconds, 30 * 60);
    ASSERT_EQ(shipped.download.stallSeconds, 30);
    // 1 MiB and 3 seconds let each case reach its limit quickly.
    places.download.largestBytes = 1024 * 1024;
    places.download.totalSeconds = 3;
    const qint64 cap = places.download.largestBytes;
    // The cap is inclusive: 1048576 bytes are kept, 1048577 are not. The endless answer announces
    // no length, so only counting the received bytes can stop it. The slow one keeps sending and
    // stays far below the cap, which leaves the total time to end it.
    const struct { const char *what; qint64 size; const char *serving; bool kept; } cases[] = {
        {"exactly the cap, length announced", cap, nullptr, true},
        {"one byte over, length announced", cap + 1, nullptr, false},
        {"endless, chunked, no length", 1, ".endless", false},
        {"2 bytes a second, no length", 1, ".slow", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(site()).removeRecursively();
        // This log lies in the site's root, above the folder removed just before, so it needs its
        // own removal.
        QFile::remove(tmp->path() + "/site/outcomes.log");
        publishPage(linkPage(kSetup));
        publishSetup(kSetup, QByteArray(c.size, 'x'));
        if (c.serving)
            writeWhole(site(kSetup + c.serving), "");
        Form1 &w = startUpdater(updaterLine(62));
        loadAndAnalyse(w);
        if (c.kept) {
            EXPECT_TRUE(w.TimerSplash->isActive());
            EXPECT_EQ(programFolderFiles(), (QStringList {kSetup, kSetup + ".sig"}));
            // A setup already in the program's folder is used again instead of being fetched, so
            // leaving this one would keep the next case from downloading at all.
            QFile::remove(w.cheminSetup);
            QFile::remove(w.cheminSetup + ".sig");
        } else {
            EXPECT_TRUE(w.hasEnded());
            EXPECT_TRUE(programFolderFiles().isEmpty()) << programFolderFiles().join(' ').toStdString();
        }
        EXPECT_TRUE(dialogs->shown.empty());
        // The updater hung up: the server did not get to the end of what it meant to send.
        const QString outcomes = tmp->path() + "/site/outcomes.log";
        if (c.serving) {
            // The server may learn of the closed connection only when it next writes, hence the
            // polling. Equality with a single line also shows that the setup was asked for once.
            EXPECT_TRUE(waitUntil([&] { return readWhole(outcomes) == "/kw_addons/" + kSetup.toLatin1() + " cut\n"; },
                                  10000))
                << readWhole(outcomes).constData();
        }
        Forms::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The session ends (SIGTERM) while the real updater downloads: the transfer is
// abandoned, nothing stays, and the updater ends as asked. What a run killed
// outright left goes at the next start.
TEST_F(UpdaterTest, DownloadAbandonedAtTheEndOfTheSessionLeavesNothing) {
    const QString config = tmp->path() + "/config";
    // The real updater is another process and reads its settings from the folder named in its
    // environment. They are written there first, then this process goes back to its own registry
    // folder.
    Registry::setFolderForTests(config + "/halvenir");
    ASSERT_TRUE(Registry::write("Updater\\Settings\\urlMisesAJour", places.url, Registry::Scope::Machine));
    ASSERT_TRUE(Registry::write("Updater\\Settings\\ClePublique", key->publicKeyPem(), Registry::Scope::Machine));
    Registry::setFolderForTests(tmp->path() + "/registry");
    publishPage(linkPage(kSetup));
    publishSetup(kSetup, kSetupBytes);
    // Slow serving keeps the transfer open long enough for the signal to arrive in the middle of
    // it.
    writeWhole(site(kSetup + ".slow"), "");
    const QString killedRun = DataRoot::path(SafeFile::temporaryPrefix(kSetup) + "1a2b3c");
    writeWhole(killedRun, "the start of a setup");
    // Same naming pattern and same suffix as the leftover above, but for a file that is not a
    // setup: only the name in front tells them apart.
    const QString notOurs = DataRoot::path(SafeFile::temporaryPrefix("agenda.dat") + "1a2b3c");
    writeWhole(notOurs, "another writer's file");

    const QProcessEnvironment env = programEnvironment(config);
    QProcess updater;
    updater.setProcessEnvironment(env);
    updater.start(QCoreApplication::applicationDirPath() + "/updater", {updaterLine(62)});
    ASSERT_TRUE(updater.waitForStarted(5000));
    // True once exactly one partial file exists and it is not the planted one. That takes two
    // events, the old leftover removed and the new download begun, so the signal cannot be sent
    // too early. The names start with a dot, hence the Hidden filter.
    const auto downloading = [&] {
        const QStringList partial =
            QDir(DataRoot::root()).entryList({SafeFile::temporaryPrefix(kSetup) + "*"}, QDir::Files | QDir::Hidden);
        return partial.size() == 1 && partial[0] != QFileInfo(killedRun).fileName();
    };
    ASSERT_TRUE(waitUntil(downloading, 30000));
    EXPECT_FALSE(QFileInfo::exists(killedRun));
    ::kill(static_cast<pid_t>(updater.processId()), SIGTERM);
    ASSERT_TRUE(updater.waitForFinished(10000));
    // QProcess reports CrashExit for a process that a signal ended. An updater that cleaned up and
    // then returned from main would give NormalExit.
    EXPECT_EQ(updater.exitStatus(), QProcess::CrashExit);  // ended by the signal, as asked
    // The new partial file is gone and the other writer's file is untouched, both shown by one
    // comparison of the whole folder.
    EXPECT_EQ(programFolderFiles(), QStringList {QFileInfo(notOurs).fileName()});
}

TEST_F(UpdaterTest, BadlySignedSetupIsDeletedAndNeverShown) {
    // Four ways for a signature to be wrong: no real one, bytes changed after signing, a different
    // key, and a signature made for another file name.
    const UpdaterTest::Signing bad[] = {Unsigned, SignedThenTampered, SignedByAnotherKey, SignedUnderAnotherName};
    for (auto signing : bad) {
        SCOPED_TRACE(int(signing));
        QDir(site()).removeRecursively();
        publishPage(linkPage(kSetup));
        publishSetup(kSetup, kSetupBytes, signing);
        // With no signature file the download itself would fail and the check would never run. 64
        // bytes have the length of an Ed25519 signature, so the refusal has to come from the
        // verification.
        if (signing == Unsigned)
            writeWhole(site(kSetup + ".sig"), QByteArray(64, '\0'));
        Form1 &w = startUpdater(updaterLine(62));
        loadAndAnalyse(w);
        // The download succeeded in spite of the bad signature; the refusal belongs to the next
        // tick.
        ASSERT_TRUE(w.TimerSplash->isActive());
        w.TimerSplash_Timer();
        EXPECT_TRUE(w.hasEnded());
        EXPECT_FALSE(w.isVisible());
        // The signature is deleted along with the setup, so the next start finds nothing to use
        // again.
        EXPECT_TRUE(programFolderFiles().isEmpty());
        EXPECT_TRUE(launcher->started.empty());
        EXPECT_TRUE(dialogs->shown.empty());
        Forms::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(UpdaterTest, SetupAlreadyHereIsKeptButCheckedAgain) {
    publishPage(linkPage(kSetup));  // the server has no setup: a download would fail
    // A good one from an earlier run, different from anything on the server.
    writeWhole(DataRoot::path(kSetup), kSetupBytes);
    // The signature covers the file's name as well as its bytes, so the file is signed in place
    // under its final name.
    key->sign(DataRoot::path(kSetup));
    {
        Form1 &w = startUpdater(updaterLine(62));
        loadAndAnalyse(w);
        // Only the page is asked for. Together with the missing setup on the server, this shows
        // that the local file was taken as it stood.
        EXPECT_EQ(server->requests(), QStringList {"/kw_addons/kw_addons.htm"});
        w.TimerSplash_Timer();
        EXPECT_TRUE(w.isVisible());
        Forms::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The same file changed since: deleted, not shown.
    writeWhole(DataRoot::path(kSetup), kSetupBytes + "rm -rf ~\n");
    // The signature beside the file still belongs to the earlier bytes, so this run must refuse
    // what the previous one accepted.
    Form1 &w = startUpdater(updaterLine(62));
    loadAndAnalyse(w);
    w.TimerSplash_Timer();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.hasEnded());
    EXPECT_TRUE(programFolderFiles().isEmpty());
}

TEST_F(UpdaterTest, PageIsAnalysedFromTheFifteenthTickOnly) {
    publishPage(linkPage(kSetup));
    // With 70 installed the analysis ends the run at once, which makes the tick on which it
    // happens visible without any download.
    Form1 &w = startUpdater(updaterLine(70));
    ASSERT_TRUE(waitUntil([&] { return w.pageLoaded; }, 20000));  // loaded long before
    for (int i = 0; i < 14; ++i)
        w.Timer1_Timer();
    EXPECT_FALSE(w.hasEnded());
    w.Timer1_Timer();
    EXPECT_TRUE(w.hasEnded());  // nothing newer
    EXPECT_EQ(w.compteurAttente, 15);
}

TEST_F(UpdaterTest, PageStillLoadingAfterNinetyTicksGivesTheBox) {
    publishPage(linkPage(kSetup));
    writeWhole(tmp->path() + "/site/hold", "");
    Form1 &w = startUpdater(updaterLine(62));
    // Waits until the server has the request, so the ninety ticks measure a page that is asked for
    // and unanswered, not one that was never requested.
    ASSERT_TRUE(waitUntil([&] { return !server->requests().isEmpty(); }, 20000));
    expectPageNotLoadedBoxOnThe91stTick(w, *dialogs);
    EXPECT_TRUE(w.hasEnded());
    QFile::remove(tmp->path() + "/site/hold");
}

TEST_F(UpdaterTest, PagesWithoutAUsableLinkGiveTheLinkNotFoundBox) {
    // In order: no link, single quotes, an extension in capitals, a path in place of a plain name,
    // and a name without digits. Only the first page has no link at all; the others come close and
    // must still be refused.
    const QByteArray pages[] = {
        "<html><body>Rien</body></html>",
        "<body><a href='setup_corvane63.exe'>x</a></body>",
        "<body><a href=\"setup_corvane63.EXE\">x</a></body>",
        "<body><a href=\"setup_corvane/../../../tmp/x63.exe\">x</a></body>",
        "<body><a href=\"setup_corvane.exe\">x</a></body>",
    };
    for (const QByteArray &page : pages) {
        SCOPED_TRACE(page.constData());
        publishPage(page);
        // Dialogs add up over the rounds, and the checks below expect exactly one, at index 0.
        dialogs->clear();
        Form1 &w = startUpdater(updaterLine(62));
        loadAndAnalyse(w);
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].caption, QStringLiteral("Mise à jour de Corvane"));
        EXPECT_EQ(dialogs->shown[0].style, int(Msg::OkOnly));
        EXPECT_EQ(dialogs->shown[0].text,
                  linkNotFoundText("setup name=setup_corvane révision=62 projectName=Corvane processExeName=corvane"));
        EXPECT_TRUE(w.hasEnded());
        EXPECT_TRUE(programFolderFiles().isEmpty());
        Forms::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A listing that cannot be read always ends with a box, as in a browser: a
// connection that fails still completes, with an error page that holds no link
// (the link-not-found box, on the 15th tick); a page still coming on the 91st
// tick gives the loading box. The listing on the site would offer revision 63:
// nothing is fetched past the page.
TEST_F(UpdaterTest, ListingThatCannotBeReadEndsWithItsBox) {
    enum Box { LinkNotFound, NotLoaded };
    // A port that nobody listens on any more.
    QTcpServer closed;
    // Listening without a port number lets the system choose a free one. Once it is closed, a
    // connection to that port is refused at once.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedPort = QStringLiteral("http://127.0.0.1:%1/kw_addons/").arg(closed.serverPort());
    closed.close();
    // The word "link" in the page column stands for the valid page, a null pointer for no page at
    // all; other text is served as it is. A switch file's path starts at the site's root, since
    // "hold" lies outside the update folder.
    const struct { const char *what; const char *page; const char *switchFile; bool closedPort; Box box; } cases[] = {
        {"page without the link", "<html><body>Rien</body></html>", nullptr, false, LinkNotFound},
        {"no page (404)", nullptr, nullptr, false, LinkNotFound},
        {"closed port: connection refused", "link", nullptr, true, LinkNotFound},
        {"connection reset by the server", "link", "kw_addons/kw_addons.htm.reset", false, LinkNotFound},
        {"connection closed with no answer", "link", "kw_addons/kw_addons.htm.hangup", false, LinkNotFound},
        {"answer cut short", "link", "kw_addons/kw_addons.htm.truncate", false, LinkNotFound},
        {"server that never answers", "link", "hold", false, NotLoaded},
        {"page that never ends", "link", "kw_addons/kw_addons.htm.slow", false, NotLoaded},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the whole root, request log included, so a non-empty request list further down
        // can only come from this case.
        QDir(tmp->path() + "/site").removeRecursively();
        QDir().mkpath(site());
        if (c.page)
            publishPage(qstrcmp(c.page, "link") == 0 ? linkPage(kSetup) : QByteArray(c.page));
        // The setup is there in every case, so an updater that went on after a failed page would
        // find it and be caught by the checks on requests and files.
        publishSetup(kSetup, kSetupBytes);
        if (c.switchFile)
            writeWhole(tmp->path() + "/site/" + c.switchFile, "");
        // Only this window is to see the closed port: the address is put back as soon as the
        // window is created, ready for the next case.
        const QString url = places.url;
        if (c.closedPort)
            places.url = closedPort;
        dialogs->clear();
        // The count of end requests runs on through the cases, so each one is compared with its
        // own starting value.
        const int ends = Program::endRequests();
        Form1 &w = startUpdater(updaterLine(62));
        places.url = url;

        if (c.box == LinkNotFound) {
            // Fourteen ticks come first, whether or not the failure has been noticed, and must
            // stay silent. The page is then awaited, so the fifteenth tick finds it completed.
            for (int i = 0; i < 14; ++i)
                w.Timer1_Timer();
            ASSERT_TRUE(waitUntil([&] { return w.pageLoaded; }, 20000));
            EXPECT_TRUE(dialogs->shown.empty());
            w.Timer1_Timer();  // the 15th
            ASSERT_EQ(dialogs->shown.size(), 1u);
            EXPECT_EQ(dialogs->shown[0].caption, QStringLiteral("Mise à jour de Corvane"));
            EXPECT_EQ(dialogs->shown[0].text, linkNotFoundText("setup name=setup_corvane révision=62 "
                                                               "projectName=Corvane processExeName=corvane"));
            EXPECT_EQ(dialogs->shown[0].style, int(Msg::OkOnly));
        } else {
            ASSERT_TRUE(waitUntil([&] { return !server->requests().isEmpty(); }, 20000));
            expectPageNotLoadedBoxOnThe91stTick(w, *dialogs);
        }
        EXPECT_TRUE(w.hasEnded());
        EXPECT_EQ(Program::endRequests(), ends + 1);
        EXPECT_FALSE(w.TimerSplash->isActive());
        EXPECT_TRUE(programFolderFiles().isEmpty()) << programFolderFiles().join(' ').toStdString();
        // For the closed port the list is empty and the loop checks nothing; elsewhere each entry
        // must be the page.
        for (const QString &r : server->requests())
            EXPECT_EQ(r, QStringLiteral("/kw_addons/kw_addons.htm"));
        QFile::remove(tmp->path() + "/site/hold");
        Forms::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(UpdaterTest, EmptyOrMalformedCommandLineExplainsAndEnds) {
    const QString manualText = QStringLiteral(
        "Ce programme ne peut pas s'exécuter sans arguments.\n\n"
        "Il recherche automatiquement des mises à jour sur la base de données Halvenir.\n\n"
        "Il est lancé par une application Halvenir comme\nMirelta, Dravost, Corvane, Sorbanne...");
    // No arguments, too few fields, and a revision that is not a number all lead to the same box.
    for (const QString &line : {QString(), QStringLiteral("setup_corvane\t62"),
                                QStringLiteral("setup_corvane\tdouze\tCorvane\tcorvane")}) {
        SCOPED_TRACE(line.toStdString());
        dialogs->clear();
        Form1 &w = startUpdater(line);
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].caption, QStringLiteral("Updater : lancement manuel"));
        EXPECT_EQ(dialogs->shown[0].text, manualText);
        EXPECT_EQ(dialogs->shown[0].style, int(Msg::Information));
        EXPECT_TRUE(w.hasEnded());
        Forms::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A refused command line ends the run before the listing is contacted.
    EXPECT_TRUE(server->requests().isEmpty());

    // Five fields: the fifth is ignored and the run goes on.
    dialogs->clear();
    publishPage(linkPage(kSetup));
    // Installed 70 is above the 63 on the page, so an accepted command line shows as a silent end
    // with no box.
    Form1 &w = startUpdater(updaterLine(70) + "\tplus");
    EXPECT_TRUE(dialogs->shown.empty());
    loadAndAnalyse(w);
    EXPECT_TRUE(w.hasEnded());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST(HttpTransferTest, DownloadToAFolderThatCannotTakeItFails) {
    QTemporaryDir dir;
    EXPECT_FALSE(HttpTransfer::downloadFile("http://127.0.0.1:9/x.exe", dir.path() + "/no/such/folder/x.exe"));
    // The destination folder exists this time, so a local file address has to be refused for
    // itself, not for want of a place to write.
    EXPECT_FALSE(HttpTransfer::downloadFile("file:///etc/passwd", dir.path() + "/passwd"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/passwd"));
}
