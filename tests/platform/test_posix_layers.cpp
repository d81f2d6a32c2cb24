// The layers over the Linux system calls: what a path is, a folder's names, and
// how long the process has run.
#include "platform/PosixFiles.h"
#include "platform/ProcessClock.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace {

// The first two tests make real entries under the fixture's tmp folder and compare what the layer
// reports with them; the last one only bounds the process's age.
class PosixLayersTest : public CorvaneTest {};

TEST_F(PosixLayersTest, WhatEachKindOfEntryIs) {
    const QString root = tmp->path();
    QDir().mkpath(root + "/dossier");
    QFile f(root + "/fichier");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A symbolic link can be made to a target that isn't there. Nothing may create "absent" in
    // this test: both this link and the "absent" row need it missing.
    ASSERT_TRUE(QFile::link(root + "/absent", root + "/lien-mort"));
    ASSERT_TRUE(QFile::link(root + "/dossier", root + "/lien-dossier"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/tube").constData(), 0600), 0);
    // After the name come exists, dangling, dir and regular. A dead link still exists, as the link
    // itself is there, while a live one takes its target's kind. The pipe exists but is neither
    // folder nor regular file.
    struct Case { const char *name; bool exists, dangling, dir, regular; } cases[] = {
        {"dossier", true, false, true, false},     {"fichier", true, false, false, true},
        {"lien-mort", true, true, false, false},   {"lien-dossier", true, false, true, false},
        {"tube", true, false, false, false},       {"absent", false, false, false, false},
    };
    for (const Case &c : cases) {
        const PosixFiles::Status s = PosixFiles::status(root + "/" + c.name);
        EXPECT_EQ(s.exists, c.exists) << c.name;
        EXPECT_EQ(s.danglingLink, c.dangling) << c.name;
        EXPECT_EQ(s.isDir, c.dir) << c.name;
        EXPECT_EQ(s.isRegular, c.regular) << c.name;
    }
    EXPECT_EQ(PosixFiles::status(root + "/absent").error, ENOENT);
    EXPECT_TRUE(PosixFiles::status(root + "/fichier").writable);
    QFile::setPermissions(root + "/fichier", QFile::ReadOwner);
    EXPECT_FALSE(PosixFiles::status(root + "/fichier").writable);  // the owner's bit, even for root
}

TEST_F(PosixLayersTest, AFoldersNamesAndAStoppedListing) {
    const QString root = tmp->path() + "/liste";
    QDir().mkpath(root + "/sous");
    for (const char *n : {"a", ".cache", "b"}) {
        QFile f(root + "/" + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList names;
    int error = -1;
    // Returning true asks for the next name. Hidden names are passed on, "." and ".." are not; the
    // sort is needed because a folder has no fixed order.
    ASSERT_TRUE(PosixFiles::listFolder(root, &error, [&](const QString &n) { names << n; return true; }));
    names.sort();
    EXPECT_EQ(names, (QStringList{".cache", "a", "b", "sous"}));
    int seen = 0;
    // The second name makes seen 2, so 2 < 2 is false and the listing stops with two of the four
    // names unread. False with error 0 means stopped by the callback, not failed.
    EXPECT_FALSE(PosixFiles::listFolder(root, &error, [&](const QString &) { return ++seen < 2; }));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(seen, 2);
    // A missing folder counts as listed to the end, with no names.
    EXPECT_TRUE(PosixFiles::listFolder(root + "/absent", &error, [](const QString &) { return true; }));
    EXPECT_FALSE(PosixFiles::listFolder(root + "/a", &error, [](const QString &) { return true; }) && error != 0);
}

TEST_F(PosixLayersTest, TheProcessHasRunSinceItsStart) {
    const long long ms = ProcessClock::msSinceStart();
    EXPECT_GE(ms, 0);
    // One day is 86,400,000 ms; a time counted from 1970 would be far above it.
    EXPECT_LT(ms, 24LL * 3600 * 1000);
}

}  // namespace
