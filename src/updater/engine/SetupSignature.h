#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

// The maker signs each setup with Ed25519; the signature sits beside it on the
// server as "<setup>.sig" (the 64 raw bytes). What is signed is the setup's file
// name, a line feed, then its bytes: the name carries the revision, so a setup
// published under another name (an old one as a newer revision) fails the check.
// A setup is started only when its signature checks against the maker's public key.
namespace SetupSignature {

// The signature file's path for a setup path.
QString signaturePath(const QString &setupPath);

// What the maker signs for a setup of that file name and content.
QByteArray signedMessage(const QString &fileName, const QByteArray &data);

// `publicKey`: the key in PEM form, or the base64 text between its PEM lines.
bool verify(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey);

// Reads the setup and its signature file and checks them, the setup's name included.
bool verifyFile(const QString &setupPath, const QByteArray &publicKey);

// Checks the setup as read once into memory and writes those very bytes into a
// new folder that only this user can enter, under `parentFolder`, as an
// executable file of the same name. Returns the copy's path, empty when the
// check or the copy failed. The copy is what gets started: nobody can swap it
// between the check and the start.
QString verifiedPrivateCopy(const QString &setupPath, const QByteArray &publicKey, const QString &parentFolder);

// Removes a private copy made above, with its folder (its setup has ended or
// never started). An empty path does nothing.
void removePrivateCopy(const QString &copyPath);

// Removes the private copies under `parentFolder` last changed before `before`
// (left by an updater that was ended while its setup ran).
void removeOldCopies(const QString &parentFolder, const QDateTime &before);

// Deletes the setup and its signature (a file that failed the check).
void discard(const QString &setupPath);

}  // namespace SetupSignature
