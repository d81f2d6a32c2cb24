#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

// The maker signs each setup with Ed25519; the signature sits beside it on the
// server as "<setup>.sig" (the 64 raw bytes). A setup is started only when its
// signature checks against the maker's public key.
namespace SetupSignature {

// The signature file's path for a setup path.
QString signaturePath(const QString &setupPath);

// `publicKey`: the key in PEM form, or the base64 text between its PEM lines.
bool verify(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey);

// Reads the setup and its signature file and checks them.
bool verifyFile(const QString &setupPath, const QByteArray &publicKey);

// Checks the setup as read once into memory and writes those very bytes into a
// new folder that only this user can enter, under `parentFolder`, as an
// executable file of the same name. Returns the copy's path, empty when the
// check or the copy failed. The copy is what gets started: nobody can swap it
// between the check and the start.
QString verifiedPrivateCopy(const QString &setupPath, const QByteArray &publicKey, const QString &parentFolder);

// Removes the private copies under `parentFolder` last changed before `before`
// (their setups have long finished).
void removeOldCopies(const QString &parentFolder, const QDateTime &before);

// Deletes the setup and its signature (a file that failed the check).
void discard(const QString &setupPath);

}  // namespace SetupSignature
