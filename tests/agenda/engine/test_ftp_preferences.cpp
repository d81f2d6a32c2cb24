/*
 * Checks the FTP preferences text file in both directions: the exact bytes that write() puts on
 * disk, and what read() and parse() make of sound, empty-list and damaged content. The format has
 * one value per line and no keys, so a value is known only by its position, and the count before
 * the names tells where they stop. Parsed fields are optional: a missing one marks an unusable
 * value, while damage holds the text saying so.
 */
#include "agenda/engine/FtpPreferences.h"
#include "platform/SafeFile.h"
#include "support/TestEnv.h"

using namespace FtpPreferencesFile;

class FtpPreferencesTest : public CorvaneTest {};

TEST_F(FtpPreferencesTest, WrittenExactlyAndReadBack) {
    FtpPreferences p;
    p.chkFtp = 2;  // grey: provisionally off, kept as on
    p.host = " ftp.example.org ";
    p.user = "jean";
    p.chkMp = 1;
    // A comma needs no quoting since each name has its own line; the accent must come out as the
    // single byte E9, not as UTF-8.
    p.names = {"agenda_maison.dat", "agenda_a,b été.dat"};
    p.index = 1;
    p.chkShow = 0;
    ASSERT_TRUE(write(p));
    EXPECT_EQ(readFile("agenda/agendaFtpSettings.txt"),
              QByteArray("1\r\n ftp.example.org \r\njean\r\n1\r\n2\r\nagenda_maison.dat\r\nagenda_a,b \xE9t\xE9.dat\r\n"
                         "1\r\n0\r\n"));
    const auto r = read();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->damaged()) << r->damage.toStdString();
    EXPECT_EQ(r->chkFtp, 1);
    EXPECT_EQ(r->host, " ftp.example.org ");
    EXPECT_EQ(r->user, "jean");
    EXPECT_EQ(r->chkMp, 1);
    EXPECT_EQ(r->names, p.names);
    EXPECT_EQ(r->index, 1);
    EXPECT_EQ(r->chkShow, 0);
}

TEST_F(FtpPreferencesTest, EmptyListAndBareLineFeeds) {
    // The count of 0 is followed directly by the index, also 0, which points at no name here yet
    // is not damage.
    const auto r = parse("0\nh\nu\n0\n0\n0\n1\n");
    EXPECT_FALSE(r.damaged()) << r.damage.toStdString();
    EXPECT_EQ(r.names, QStringList());
    EXPECT_FALSE(r.index);  // selects nothing
    EXPECT_EQ(r.chkShow, 1);
    EXPECT_EQ(r.chkFtp, 0);
}

TEST_F(FtpPreferencesTest, DamagedFilesGiveOnlyTheSoundValues) {
    const struct {
        const char *what;
        QByteArray bytes;
        // Whether each value survives. A bad count loses everything after it, as the end of the
        // names is unknown; with one name, index 5 loses only itself and chkShow is still read.
        bool chkFtp, host, names, index, chkShow;
    } cases[] = {
        {"empty", "", false, false, false, false, false},
        {"cut after the host", "1\r\nftp.h\r\n", true, true, false, false, false},
        {"cut inside the names", "1\r\nh\r\nu\r\n0\r\n3\r\na\r\nb\r\n", true, true, false, false, false},
        {"count not a number", "1\r\nh\r\nu\r\n0\r\ndeux\r\na\r\nb\r\n0\r\n1\r\n", true, true, false, false, false},
        {"negative count", "1\r\nh\r\nu\r\n0\r\n-1\r\n0\r\n1\r\n", true, true, false, false, false},
        {"index past the list", "1\r\nh\r\nu\r\n0\r\n1\r\na\r\n5\r\n1\r\n", true, true, true, false, true},
        {"negative index", "1\r\nh\r\nu\r\n0\r\n1\r\na\r\n-1\r\n1\r\n", true, true, true, false, true},
        {"switch not a number", "oui\r\nh\r\nu\r\n0\r\n1\r\na\r\n0\r\n1\r\n", false, true, true, true, true},
        {"show switch missing", "1\r\nh\r\nu\r\n0\r\n1\r\na\r\n0\r\n", true, true, true, true, false},
    };
    for (const auto &c : cases) {
        const auto r = parse(c.bytes);
        EXPECT_TRUE(r.damaged()) << c.what;
        EXPECT_EQ(bool(r.chkFtp), c.chkFtp) << c.what;
        EXPECT_EQ(bool(r.host), c.host) << c.what;
        EXPECT_EQ(bool(r.names), c.names) << c.what;
        EXPECT_EQ(bool(r.index), c.index) << c.what;
        EXPECT_EQ(bool(r.chkShow), c.chkShow) << c.what;
    }
}

TEST_F(FtpPreferencesTest, AFailedWriteLeavesTheOldFile) {
    writeFile("agenda/agendaFtpSettings.txt", "ancien");
    SafeFile::failAfterBytesForTests(3);
    QString error;
    EXPECT_FALSE(write(FtpPreferences{}, &error));
    // The limit is set by a static call, so it is lifted before other writes; EXPECT above, unlike
    // ASSERT, lets a failing test reach this line.
    SafeFile::failAfterBytesForTests(-1);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile("agenda/agendaFtpSettings.txt"), "ancien");
}
