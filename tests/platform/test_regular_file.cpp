// The one check before a data file is read, and the layers that rely on it: the
// safe rewrite and the registry. What is not a regular file (a pipe, a device, a
// socket, a folder, a link to one) is never opened blocking, never read, never
// replaced; a regular file, or a link to one, reads as always.
#include "platform/FileSystem.h"
#include "platform/RegularFile.h"
#include "platform/Registry.h"
#include "platform/SafeFile.h"
#include "platform/SecretStore.h"
#include "support/SpecialFiles.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using special_files::Kind;

namespace {

constexpr int kDeadlineMs = 5000;

class RegularFileTest : public CorvaneTest {};

RegularFile::Kind expectedKind(Kind k) {
    switch (k) {
    case Kind::Pipe:
    case Kind::LinkToPipe: return RegularFile::Kind::Pipe;
    case Kind::LinkToZero: return RegularFile::Kind::Device;
    case Kind::Socket:
    case Kind::LinkToSocket: return RegularFile::Kind::Socket;
    case Kind::Folder: return RegularFile::Kind::Folder;
    }
    return RegularFile::Kind::Other;
}

}  // namespace

TEST_F(RegularFileTest, WhatIsNotAFileIsNeverOpenedAndSaysWhatItIs) {
    for (const special_files::Case &c : special_files::kCases) {
        SCOPED_TRACE(c.name);
        const QString path = dataPath(QStringLiteral("entree-%1").arg(int(c.kind)));
        ASSERT_TRUE(special_files::make(c.kind, path));
        special_files::runWithinDeadline(kDeadlineMs, [&] {
            EXPECT_EQ(RegularFile::kindOf(path), expectedKind(c.kind));
            EXPECT_EQ(RegularFile::whatItIs(RegularFile::kindOf(path)), QString::fromUtf8(c.whatItIs));
            QFile f(path);
            RegularFile::Kind found = RegularFile::Kind::Regular;
            EXPECT_FALSE(RegularFile::openForReading(f, &found));
            EXPECT_FALSE(f.isOpen());
            EXPECT_EQ(found, expectedKind(c.kind));
        });
        EXPECT_TRUE(special_files::stillThere(c.kind, path));
    }
}

// Every way in: reading, appending (journals), reading and writing, the
// descriptor itself (the archive's append, the backup's copies). None opens
// what is not a file, none waits on it, none makes a file in its place.
TEST_F(RegularFileTest, EveryOpenRefusesWhatIsNotAFile) {
    const struct {
        const char *name;
        std::function<bool(const QString &, RegularFile::Kind *)> open;
    } opens[] = {
        {"appending", [](const QString &path, RegularFile::Kind *found) {
             QFile f(path);
             const bool opened = RegularFile::openForAppending(f, found);
             EXPECT_EQ(opened, f.isOpen());
             return opened;
         }},
        {"reading and writing", [](const QString &path, RegularFile::Kind *found) {
             QFile f(path);
             return RegularFile::open(f, QIODevice::ReadWrite, found);
         }},
        {"descriptor", [](const QString &path, RegularFile::Kind *found) {
             const int fd = RegularFile::openDescriptor(QFile::encodeName(path), O_WRONLY | O_APPEND | O_CREAT, found);
             if (fd >= 0)
                 ::close(fd);
             else
                 EXPECT_EQ(errno, EINVAL);
             return fd >= 0;
         }},
        {"the backup's reader", [](const QString &path, RegularFile::Kind *found) {
             FileSystem::Reader r;
             const int e = r.open(QFile::encodeName(path));
             EXPECT_EQ(e, EINVAL);
             *found = RegularFile::kindOf(path);
             return e == 0;
         }},
    };
    for (const special_files::Case &c : special_files::kCases) {
        for (const auto &o : opens) {
            SCOPED_TRACE(std::string(c.name) + ", " + o.name);
            const QString path = dataPath(QStringLiteral("entree-%1").arg(int(c.kind)));
            ASSERT_TRUE(special_files::make(c.kind, path));
            special_files::runWithinDeadline(kDeadlineMs, [&] {
                RegularFile::Kind found = RegularFile::Kind::Regular;
                EXPECT_FALSE(o.open(path, &found));
                EXPECT_EQ(found, expectedKind(c.kind));
                EXPECT_EQ(RegularFile::cannotRead(path, found),
                          QStringLiteral("Lecture impossible du fichier ") + path + QStringLiteral(" : ")
                              + QString::fromUtf8(c.whatItIs));
            });
            EXPECT_TRUE(special_files::stillThere(c.kind, path));
            QFile::remove(path);
            QDir(path).removeRecursively();
            QFile::remove(path + QStringLiteral(".cible"));
        }
    }
}

// Appending adds at the end of a file or of a link's target, and makes a missing file.
TEST_F(RegularFileTest, AppendingAddsAtTheEndAndMakesAMissingFile) {
    writeFile("journal.txt", "un\r\n");
    ASSERT_TRUE(QFile::link(dataPath("journal.txt"), dataPath("lien.txt")));
    for (const char *name : {"journal.txt", "lien.txt", "nouveau.txt"}) {
        SCOPED_TRACE(name);
        QFile f(dataPath(name));
        RegularFile::Kind found = RegularFile::Kind::Missing;
        ASSERT_TRUE(RegularFile::openForAppending(f, &found));
        EXPECT_EQ(found, RegularFile::Kind::Regular);
        EXPECT_EQ(f.write("deux\r\n"), 6);
        f.close();
    }
    EXPECT_EQ(readFile("journal.txt"), "un\r\ndeux\r\ndeux\r\n");
    EXPECT_TRUE(QFileInfo(dataPath("lien.txt")).isSymLink());
    EXPECT_EQ(readFile("nouveau.txt"), "deux\r\n");
    QFile rw(dataPath("vide.txt"));
    ASSERT_TRUE(RegularFile::open(rw, QIODevice::ReadWrite));
    EXPECT_EQ(rw.readAll(), QByteArray());
    rw.close();
    EXPECT_TRUE(QFileInfo(dataPath("vide.txt")).isFile());
}

TEST_F(RegularFileTest, FilesAndLinksToThemReadAsAlways) {
    writeFile("fichier.txt", "bonjour\r\n");
    ASSERT_TRUE(QFile::link(dataPath("fichier.txt"), dataPath("lien.txt")));
    ASSERT_TRUE(QFile::link(dataPath("absent.txt"), dataPath("lien-mort.txt")));
    for (const char *name : {"fichier.txt", "lien.txt"}) {
        SCOPED_TRACE(name);
        QFile f(dataPath(name));
        RegularFile::Kind found = RegularFile::Kind::Missing;
        ASSERT_TRUE(RegularFile::openForReading(f, &found));
        EXPECT_EQ(found, RegularFile::Kind::Regular);
        EXPECT_EQ(f.size(), 9);
        EXPECT_EQ(f.readAll(), "bonjour\r\n");
    }
    for (const char *name : {"absent.txt", "lien-mort.txt"}) {
        SCOPED_TRACE(name);
        QFile f(dataPath(name));
        RegularFile::Kind found = RegularFile::Kind::Regular;
        EXPECT_FALSE(RegularFile::openForReading(f, &found));
        EXPECT_EQ(found, RegularFile::Kind::Missing);
        EXPECT_EQ(RegularFile::kindOf(dataPath(name)), RegularFile::Kind::Missing);
        EXPECT_FALSE(f.errorString().isEmpty());  // QFile's own reason, as the readers report it
    }
}

// The safe rewrite never puts a file of its own in place of a pipe or a socket,
// nor follows a link into /dev: the old entry stays and the failure says why.
TEST_F(RegularFileTest, TheSafeRewriteRefusesWhatIsNotAFile) {
    for (const special_files::Case &c : special_files::kCases) {
        SCOPED_TRACE(c.name);
        const QString path = dataPath(QStringLiteral("cible-%1").arg(int(c.kind)));
        ASSERT_TRUE(special_files::make(c.kind, path));
        special_files::runWithinDeadline(kDeadlineMs, [&] {
            QString error;
            EXPECT_FALSE(SafeFile::writeWhole(path, "nouveau", &error));
            EXPECT_TRUE(error.startsWith(QStringLiteral("Écriture impossible : "))) << error.toStdString();
            EXPECT_TRUE(error.endsWith(QStringLiteral(" : ") + QString::fromUtf8(c.whatItIs))) << error.toStdString();
        });
        EXPECT_TRUE(special_files::stillThere(c.kind, path));
    }
}

// A registry file that is not a file: every value reads as missing (the
// program starts on its defaults), every write fails, and nothing waits.
TEST_F(RegularFileTest, ARegistryThatIsNotAFileReadsAsEmptyAndRefusesWrites) {
    const QString key = QStringLiteral("Agenda\\Settings\\BeepEnabled");
    for (const special_files::Case &c : special_files::kCases) {
        SCOPED_TRACE(c.name);
        const QString folder = dataPath(QStringLiteral("registre-%1").arg(int(c.kind)));
        QDir().mkpath(folder);
        Registry::setFolderForTests(folder);
        for (const Registry::Scope scope : {Registry::Scope::User, Registry::Scope::Machine})
            ASSERT_TRUE(special_files::make(c.kind, Registry::fileName(scope)));
        special_files::runWithinDeadline(kDeadlineMs, [&] {
            for (const Registry::Scope scope : {Registry::Scope::User, Registry::Scope::Machine}) {
                EXPECT_EQ(Registry::read(key, QStringLiteral("défaut"), scope), QStringLiteral("défaut"));
                EXPECT_FALSE(Registry::exists(key, scope));
                EXPECT_FALSE(Registry::write(key, QStringLiteral("0"), scope));
                EXPECT_FALSE(Registry::remove(key, scope));
            }
        });
        for (const Registry::Scope scope : {Registry::Scope::User, Registry::Scope::Machine})
            EXPECT_TRUE(special_files::stillThere(c.kind, Registry::fileName(scope)));
    }
}

// The secrets file kept where no keyring answers, read at start: not a file, it
// is a failure that says what stands there, and nothing waits nor replaces it.
TEST_F(RegularFileTest, ASecretsFileThatIsNotAFileFailsAndStays) {
    for (const special_files::Case &c : special_files::kCases) {
        SCOPED_TRACE(c.name);
        const QString folder = dataPath(QStringLiteral("secrets-%1").arg(int(c.kind)));
        QDir().mkpath(folder);
        FileSecrets secrets(folder);
        ASSERT_TRUE(special_files::make(c.kind, secrets.fileName()));
        special_files::runWithinDeadline(kDeadlineMs, [&] {
            QString value, error;
            EXPECT_EQ(secrets.read(QStringLiteral("ftp"), &value, &error), SecretBackend::Result::Failed);
            EXPECT_EQ(error, QString::fromUtf8(c.whatItIs));
            EXPECT_EQ(secrets.write(QStringLiteral("ftp"), QStringLiteral("secret"), &error), SecretBackend::Result::Failed);
        });
        EXPECT_TRUE(special_files::stillThere(c.kind, secrets.fileName()));
    }
}
