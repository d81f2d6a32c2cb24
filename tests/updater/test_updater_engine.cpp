// The updater's logic without its window: command line, page reading, the
// notice's course, the setup's signature.
#include "UpdaterFixture.h"

#include "updater/engine/HttpTransfer.h"
#include "updater/engine/NoticeMotion.h"
#include "updater/engine/PageAnalysis.h"
#include "updater/engine/SetupSignature.h"
#include "updater/engine/UpdaterArgs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <utime.h>

// Feeds each step of the updater its input directly and compares the result, with no window,
// server or real timer. The command line and the page are covered by tables of accepted and
// refused input, the notice by counting its ticks on a given screen size. The signature tests work
// on real files in a temporary folder, with keys made for each test. The last test checks which
// leftovers of interrupted downloads may be deleted.
TEST(UpdaterArgsTest, FieldsAreSplitOnTabsAndChecked) {
    const struct { QString line; bool valid; int revision; QString program; } cases[] = {
        {"", false, 0, ""},
        {"setup_corvane\t62", false, 0, ""},                                   // two fields
        {"setup_corvane\t62\tCorvane", false, 0, ""},                          // three
        {"setup_corvane\t62\tCorvane\tcorvane", true, 62, "corvane"},
        {"setup_corvane\t62\tCorvane\tCorvane.exe", true, 62, "Corvane"},      // ".exe" of the classic name
        {"setup_corvane\t0\tCorvane\tcorvane\tplus", true, 0, "corvane"},      // a fifth field is ignored
        {"setup_corvane\t2147483647\tCorvane\tcorvane", true, 2147483647, "corvane"},
        {"setup_corvane\t2147483648\tCorvane\tcorvane", false, 0, ""},         // beyond 32 bits
        {"setup_corvane\t-1\tCorvane\tcorvane", false, 0, ""},
        {"setup_corvane\t6x\tCorvane\tcorvane", false, 0, ""},
        {"setup_corvane\t\tCorvane\tcorvane", false, 0, ""},
        {"setup_corvane 62 Corvane corvane", false, 0, ""},                    // blanks, not tabs
        {"../setup\t62\tCorvane\tcorvane", false, 0, ""},                      // prefix not a plain name
        {"setup_corvane\t62\tCorvane\t../bin/corvane", false, 0, ""},          // program with a folder
        {"setup_corvane\t62\t\tcorvane", false, 0, ""},                        // no product name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const auto a = UpdaterArgs::parse(c.line);
        // Compared before any field is read: a refused line gives an empty optional, so its other
        // columns in the table are never looked at.
        ASSERT_EQ(a.has_value(), c.valid);
        if (!a)
            continue;
        EXPECT_EQ(a->installedRevision, c.revision);
        // Two spellings lead to the same kind of name: "Corvane.exe" loses its ending and keeps
        // its capital, "corvane" stays as it is.
        EXPECT_EQ(a->programFileName(), c.program);
        EXPECT_EQ(a->titreMiseAJour(), QStringLiteral("Mise à jour de Corvane"));
    }
}

TEST(PageAnalysisTest, FirstLinkWithThePrefixGivesNameAndRevision) {
    using O = PageAnalysis::Outcome;
    // Name and digits are compared only for the Newer outcome; the other rows leave them empty.
    // The digits are kept as written, so "0063" counts as 63 against 62 but is still reported with
    // its zeros.
    const struct { const char *page; int installed; O outcome; const char *name; const char *digits; } cases[] = {
        // The prefix in capitals still matches; the name keeps the page's case.
        {"<p>x</p><a href=\"Setup_Corvane63.exe\">go</a>", 62, O::Newer, "Setup_Corvane63.exe", "63"},
        {"<A HREF=\"setup_corvane63.exe\">go</A>", 62, O::Newer, "setup_corvane63.exe", "63"},
        {"<a href=\"setup_corvane63.exe\">", 63, O::NotNewer, "", ""},                  // equal
        {"<a href=\"setup_corvane63.exe\">", 64, O::NotNewer, "", ""},                  // older
        {"<a href=\"setup_corvane100.exe\">", 99, O::Newer, "setup_corvane100.exe", "100"},  // as numbers
        {"<a href=\"setup_corvane_1.2-0063.exe\">", 62, O::Newer, "setup_corvane_1.2-0063.exe", "0063"},
        // Only the first link counts.
        {"<a href=\"setup_corvane70.exe\"><a href=\"setup_corvane80.exe\">", 75, O::NotNewer, "", ""},
        {"<a href=\"setup_corvane80.exe\"><a href=\"setup_corvane70.exe\">", 75, O::Newer, "setup_corvane80.exe", "80"},
        // Seven digits: the revision is the last six.
        {"<a href=\"setup_corvane1234567.exe\">", 62, O::Newer, "setup_corvane1234567.exe", "234567"},
        {"", 62, O::LinkNotFound, "", ""},
        {"<a href=\"other_program63.exe\">", 62, O::LinkNotFound, "", ""},
        {"<a href='setup_corvane63.exe'>", 62, O::LinkNotFound, "", ""},                // single quotes
        {"<a href=setup_corvane63.exe>", 62, O::LinkNotFound, "", ""},                  // no quotes
        {"<a class=\"x\" href=\"setup_corvane63.exe\">", 62, O::LinkNotFound, "", ""},  // another attribute first
        {"<a href=\"setup_corvane.exe\">", 62, O::LinkNotFound, "", ""},                // no digit
        {"<a href=\"setup_corvane63.zip\">", 62, O::LinkNotFound, "", ""},              // no ".exe"
        {"<a href=\"setup_corvane/../../x63.exe\">", 62, O::LinkNotFound, "", ""},      // a path, not a name
        {"<a href=\"setup_corvane63\".exe\">", 62, O::LinkNotFound, "", ""},            // a quote in it
        // Upper-case ".EXE": the search goes on to the next ".exe", which makes no plain name.
        {"<a href=\"setup_corvane63.EXE\">x</a><a href=\"b64.exe\">", 62, O::LinkNotFound, "", ""},
        {"<a href=\"setup_corvane63.EXE\">x</a>", 62, O::LinkNotFound, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        // The prefix is given in small letters throughout, so the first row passes only because
        // case is ignored when matching.
        const PageAnalysis r = PageAnalysis::analyse(QString::fromLatin1(c.page), "setup_corvane", c.installed);
        EXPECT_EQ(r.outcome, c.outcome);
        if (c.outcome == O::Newer) {
            EXPECT_EQ(r.fichierDistant, QString::fromLatin1(c.name));
            EXPECT_EQ(r.revisionDigits, QString::fromLatin1(c.digits));
        }
    }
}

TEST(PageAnalysisTest, BodyIsWhatTheAnalysisReads) {
    // The link in the head must not appear in the result, or it could be taken for the first link.
    // The bytes \xe9 are "é" in Latin-1, which shows how the page is decoded.
    EXPECT_EQ(bodyHtml("<html><head><a href=\"h\"></head><BODY class=\"m\">\xe9t\xe9</body></html>"),
              QStringLiteral("été"));
    // Without a body tag the whole text is used, and without a closing tag everything up to the
    // end: a sloppy page is still read.
    EXPECT_EQ(bodyHtml("no body here"), QStringLiteral("no body here"));
    EXPECT_EQ(bodyHtml("<body>open to the end"), QStringLiteral("open to the end"));
}

TEST(NoticeMotionTest, SlidesInRestsThirtyTicksAndSlidesOut) {
    // Sizes are in twips, 15 to a pixel, as are the positions below.
    const NoticeMotion::Screen screen {1024 * 15, 768 * 15};  // 15360 x 11520 twips
    NoticeMotion m(250 * 15, 143 * 15);                       // 3750 x 2145
    EXPECT_EQ(m.state(), NoticeMotion::Waiting);
    EXPECT_EQ(m.interval(), 2000);
    // tick returns true only when the notice has finished; false means that more ticks are
    // expected.
    EXPECT_FALSE(m.tick(screen));  // waiting: nothing moves

    m.show(screen);
    EXPECT_EQ(m.interval(), 10);
    EXPECT_EQ(m.left(), 15360 - 3750 - 50);
    // The notice starts 100 twips below the bottom edge, out of sight.
    EXPECT_EQ(m.top(), 11520 + 100);

    // Rises 15 a tick until the top is above 11520 - 2145 - 600 = 8775 (strictly).
    int rises = 0;
    // After 189 ticks the top is 11620 - 2835 = 8785, not yet above 8775; the 190th brings it to
    // 8770 and ends the rise.
    while (m.state() == NoticeMotion::SlidingIn) {
        ASSERT_FALSE(m.tick(screen));
        ++rises;
    }
    EXPECT_EQ(m.top(), 8770);
    EXPECT_EQ(rises, (11620 - 8770) / 15);
    // restingTop gives the position the rise really stops at, in whole steps of 15 from the start,
    // not the limit of 8775.
    EXPECT_EQ(m.restingTop(screen), 8770);
    EXPECT_EQ(m.interval(), 1000);
    EXPECT_EQ(m.compteurAffichage(), 0);

    // Twenty-nine ticks leave the state unchanged. The thirtieth, below, only changes state and
    // interval: the top is still 8770 after it.
    for (int i = 1; i < 30; ++i) {
        ASSERT_FALSE(m.tick(screen));
        ASSERT_EQ(m.state(), NoticeMotion::Resting) << i;
    }
    EXPECT_FALSE(m.tick(screen));  // the 30th
    EXPECT_EQ(m.interval(), 11);
    EXPECT_EQ(m.top(), 8770);

    // The loop does not count the tick that returns true, hence the + 1 below: 8770 + 184 * 15 =
    // 11530, the first position past 11520.
    int sinks = 0;
    while (!m.tick(screen))
        ++sinks;
    EXPECT_GT(m.top(), 11520);
    EXPECT_EQ(m.top(), 11530);
    EXPECT_EQ(sinks + 1, (11530 - 8770) / 15);
}

TEST(NoticeMotionTest, ClickSendsAnyVisibleStateToSlidingOut) {
    const NoticeMotion::Screen screen {800 * 15, 600 * 15};
    NoticeMotion waiting(3750, 2145);
    // Before show there is nothing on the screen to click, so the click must not start a slide.
    waiting.click();
    EXPECT_EQ(waiting.state(), NoticeMotion::Waiting);  // not shown yet

    NoticeMotion rising(3750, 2145);
    rising.show(screen);
    // Twenty ticks move it from 9100 to 8800, far from the resting limit of 9000 - 2145 - 600 =
    // 6255, so the click really comes during the rise.
    for (int i = 0; i < 20; ++i)
        rising.tick(screen);
    const int top = rising.top();
    rising.click();
    EXPECT_EQ(rising.state(), NoticeMotion::SlidingOut);
    rising.tick(screen);
    EXPECT_EQ(rising.top(), top + 15);  // down from where it stood

    NoticeMotion resting(3750, 2145);
    resting.show(screen);
    while (resting.state() != NoticeMotion::Resting)
        resting.tick(screen);
    // One tick of rest first, so the click cuts short a count that has already begun.
    resting.tick(screen);
    resting.click();
    EXPECT_EQ(resting.state(), NoticeMotion::SlidingOut);
}

TEST(NoticeMotionTest, WhereWindowsCannotBePlacedItShowsAtRestAndGoes) {
    const NoticeMotion::Screen screen {800 * 15, 600 * 15};
    NoticeMotion m(3750, 2145);
    // The false argument skips the slide: the notice appears at once where the rise would have
    // ended.
    m.show(screen, false);
    EXPECT_EQ(m.state(), NoticeMotion::Resting);
    EXPECT_EQ(m.top(), m.restingTop(screen));
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(m.tick(screen));
    EXPECT_EQ(m.state(), NoticeMotion::SlidingOut);
    // The full thirty ticks of rest are kept, but the first sinking tick already ends it, since a
    // window that cannot be moved has no way down.
    EXPECT_TRUE(m.tick(screen));
}

class SignatureTest : public ::testing::Test {
protected:
    // Runs before each test in a new temporary folder, so a test may delete or alter the setup and
    // its signature freely.
    void SetUp() override {
        key = std::make_unique<TestKey>(dir.path() + "/k1");
        other = std::make_unique<TestKey>(dir.path() + "/k2");
        setup = dir.path() + "/setup_corvane63.exe";
        writeWhole(setup, "#!/bin/sh\necho installed\n");
        key->sign(setup);
    }
    // Declared before the keys, so it is destroyed after them: members go in reverse order.
    QTemporaryDir dir;
    std::unique_ptr<TestKey> key, other;
    QString setup;
};

TEST_F(SignatureTest, OnlyTheRightKeyOverTheSameNameAndBytesPasses) {
    const QByteArray bytes = readWhole(setup);
    // The signed message is built from the name and the bytes together, which is what ties a
    // signature to one revision.
    const QByteArray data = SetupSignature::signedMessage("setup_corvane63.exe", bytes);
    const QByteArray sig = readWhole(setup + ".sig");
    ASSERT_EQ(sig.size(), 64);
    QByteArray flipped = sig;
    // One bit of one byte changes, the smallest damage possible; the length stays right, so only
    // the verification itself can refuse it.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    // The second line of the PEM text, between its header and footer: an Ed25519 public key is
    // short enough to fit on one line.
    const QByteArray bareKey = key->publicKeyPem().split('\n').value(1);
    // Each refused row differs from the good one in a single input. "the bytes alone" shows that a
    // signature made over name and bytes does not pass for the bytes by themselves.
    const struct { const char *what; QByteArray data, sig, key; bool ok; } cases[] = {
        {"good", data, sig, key->publicKeyPem(), true},
        {"key as its base64 line", data, sig, bareKey, true},
        {"another key", data, sig, other->publicKeyPem(), false},
        {"tampered setup", data + "x", sig, key->publicKeyPem(), false},
        {"renamed setup", SetupSignature::signedMessage("setup_corvane64.exe", bytes), sig, key->publicKeyPem(), false},
        {"the bytes alone", bytes, sig, key->publicKeyPem(), false},
        {"flipped signature bit", data, flipped, key->publicKeyPem(), false},
        {"short signature", data, sig.left(63), key->publicKeyPem(), false},
        {"no signature", data, QByteArray(), key->publicKeyPem(), false},
        {"garbage key", data, sig, "not a key", false},
        {"empty key", data, sig, QByteArray(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SetupSignature::verify(c.data, c.sig, c.key), c.ok) << c.what;
    EXPECT_TRUE(SetupSignature::verifyFile(setup, key->publicKeyPem()));
    // The same file and signature under a higher revision's name.
    const QString renamed = dir.path() + "/setup_corvane64.exe";
    // Both files are copied unchanged, so the name is the only difference. Without the name in the
    // message, an old setup could be offered again as a higher revision.
    ASSERT_TRUE(QFile::copy(setup, renamed));
    ASSERT_TRUE(QFile::copy(setup + ".sig", renamed + ".sig"));
    EXPECT_FALSE(SetupSignature::verifyFile(renamed, key->publicKeyPem()));
    // Failure is reported as an empty path, so a caller has to test for that before using the
    // result.
    EXPECT_TRUE(SetupSignature::verifiedPrivateCopy(renamed, key->publicKeyPem(), dir.path()).isEmpty());
    // A missing signature file counts as a failed check, the same as a wrong one.
    QFile::remove(setup + ".sig");
    EXPECT_FALSE(SetupSignature::verifyFile(setup, key->publicKeyPem()));
}

TEST_F(SignatureTest, PrivateCopyIsTheCheckedBytesInAUserOnlyFolder) {
    const QString copy = SetupSignature::verifiedPrivateCopy(setup, key->publicKeyPem(), dir.path());
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(readWhole(copy), readWhole(setup));
    // The copy keeps its file name because it gets a folder of its own; the folder's name is what
    // makes it unique.
    EXPECT_EQ(QFileInfo(copy).fileName(), "setup_corvane63.exe");
    const QFileInfo folder(QFileInfo(copy).absolutePath());
    EXPECT_EQ(folder.absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    // Qt gives each class of user one hexadecimal digit, the group in 0x0070 and others in 0x0007,
    // so the mask covers both at once.
    EXPECT_EQ(folder.permissions() & 0x0077, QFileDevice::Permissions());  // nothing for group and others
    EXPECT_EQ(QFileInfo(copy).permissions() & 0x0077, QFileDevice::Permissions());
    // The copy is what gets started, so it needs the execute right as well as being private.
    EXPECT_TRUE(QFileInfo(copy).isExecutable());

    // A copy is made only of a setup that passes.
    EXPECT_TRUE(SetupSignature::verifiedPrivateCopy(setup, other->publicKeyPem(), dir.path()).isEmpty());
    // Setup and signature go together, so no signature is left without its file.
    SetupSignature::discard(setup);
    EXPECT_FALSE(QFileInfo::exists(setup));
    EXPECT_FALSE(QFileInfo::exists(setup + ".sig"));
}

TEST_F(SignatureTest, OldPrivateCopiesAreRemovedRecentOnesKept) {
    // Two copies of the same setup land in separate folders, so one can be aged without touching
    // the other.
    const QString recent = SetupSignature::verifiedPrivateCopy(setup, key->publicKeyPem(), dir.path());
    const QString old = SetupSignature::verifiedPrivateCopy(setup, key->publicKeyPem(), dir.path());
    ASSERT_FALSE(recent.isEmpty());
    ASSERT_FALSE(old.isEmpty());
    const QString oldFolder = QFileInfo(old).absolutePath();
    QDir().mkpath(dir.path() + "/.setup-notme/keep");  // not one of ours
    const QDateTime twoDaysAgo = QDateTime::currentDateTime().addDays(-2);
    // Access time first, then modification time. The folder is aged, not the file in it, since the
    // folder is what gets removed.
    const utimbuf times {twoDaysAgo.toSecsSinceEpoch(), twoDaysAgo.toSecsSinceEpoch()};
    ASSERT_EQ(utime(QFile::encodeName(oldFolder).constData(), &times), 0);
    // The limit is one day ago: the folder dated two days back is beyond it, the one just made is
    // not.
    SetupSignature::removeOldCopies(dir.path(), QDateTime::currentDateTime().addDays(-1));
    EXPECT_FALSE(QFileInfo::exists(oldFolder));
    EXPECT_TRUE(QFileInfo::exists(recent));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/.setup-notme/keep"));
    EXPECT_TRUE(QFileInfo::exists(setup));
}

// Only the temporary files of our own setup downloads are taken for leftovers.
TEST(AbandonedDownloadsTest, OnlyPartialSetupsAndSignaturesGo) {
    QTemporaryDir dir;
    // To go, a name needs the leading dot, the setup prefix in either case, ".exe" or ".exe.sig",
    // then ".tmp-" with at least one character and nothing foreign behind it. The last three rows
    // each fail one of these conditions.
    const struct { const char *name; bool goes; } cases[] = {
        {".setup_corvane63.exe.tmp-1a2b3c", true},
        {".Setup_Corvane63.exe.tmp-ff", true},            // the page's letter case
        {".setup_corvane63.exe.sig.tmp-0", true},
        {"setup_corvane63.exe", false},                   // a whole setup, checked later
        {"setup_corvane63.exe.sig", false},
        {".agenda.dat.tmp-1a2b3c", false},                // another writer's, maybe at work
        {".setup_corvane63.exe.tmp-", false},
        {".setup_corvane63.exe.tmp-1a2b3c.keep", false},
        {".setup_other63.exe.tmp-1a2b3c", false},
    };
    for (const auto &c : cases)
        writeWhole(dir.path() + "/" + c.name, "x");
    // A link with a leftover's name is not followed, and stays.
    QDir().mkpath(dir.path() + "/sub");
    // The first argument is the target, the second the link. The target is a folder, so following
    // the link would reach outside the set of leftovers.
    ASSERT_TRUE(QFile::link(dir.path() + "/sub", dir.path() + "/.setup_corvane64.exe.tmp-12"));
    HttpTransfer::removeAbandonedDownloads(dir.path(), "setup_corvane");
    for (const auto &c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.path() + "/" + c.name), !c.goes) << c.name;
    // isSymLink looks at the link itself, whereas exists would answer for its target.
    EXPECT_TRUE(QFileInfo(dir.path() + "/.setup_corvane64.exe.tmp-12").isSymLink());
}
