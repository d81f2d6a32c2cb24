/*
 * Checks a setup against an Ed25519 public key and makes a private copy of the checked bytes to
 * start. Both file checks read the setup and its .sig into memory under a size limit, rebuild the
 * signed message from the file name and the bytes, and pass it to verify. A failure comes back as
 * false or an empty path, without a reason. Creation and both removals of private copies depend on
 * the same folder name, .setup- plus six characters.
 */
#include "updater/engine/SetupSignature.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace SetupSignature {

namespace {

constexpr qint64 kLargestSetup = 1024LL * 1024 * 1024;

// Lines that start with five dashes are dropped and the rest joined, so a full PEM text and its
// bare base64 line give the same DER bytes.
QByteArray derFromKeyText(const QByteArray &text) {
    QByteArray base64;
    for (const QByteArray &line : text.split('\n')) {
        const QByteArray l = line.trimmed();
        if (!l.startsWith("-----"))
            base64 += l;
    }
    return QByteArray::fromBase64(base64);
}

// The limit is tested before the read. With 64 for the signature, a longer .sig fails here and a
// shorter one fails the size test in verify.
bool readAll(const QString &path, qint64 limit, QByteArray &out) {
    QFile f(path);
    if (!RegularFile::openForReading(f) || f.size() > limit)
        return false;
    out = f.readAll();
    return f.error() == QFile::NoError;
}

}  // namespace

QString signaturePath(const QString &setupPath) { return setupPath + QStringLiteral(".sig"); }

QByteArray signedMessage(const QString &fileName, const QByteArray &data) {
    return fileName.toUtf8() + '\n' + data;
}

bool verify(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey) {
    if (signature.size() != 64)
        return false;
    const QByteArray der = derFromKeyText(publicKey);
    // d2i_PUBKEY moves the pointer it is given forward, so it gets this local one; der must stay
    // alive during the call.
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    EVP_PKEY *key = d2i_PUBKEY(nullptr, &p, der.size());
    if (!key)
        return false;
    bool ok = false;
    if (EVP_PKEY_id(key) == EVP_PKEY_ED25519) {
        if (EVP_MD_CTX *ctx = EVP_MD_CTX_new()) {
            // Ed25519 takes no separate digest, hence the null digest argument and the whole
            // message in one call.
            ok = EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                 EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char *>(signature.constData()),
                                  static_cast<size_t>(signature.size()),
                                  reinterpret_cast<const unsigned char *>(message.constData()),
                                  static_cast<size_t>(message.size())) == 1;
            EVP_MD_CTX_free(ctx);
        }
    }
    EVP_PKEY_free(key);
    return ok;
}

bool verifyFile(const QString &setupPath, const QByteArray &publicKey) {
    QByteArray data, signature;
    return readAll(setupPath, kLargestSetup, data) && readAll(signaturePath(setupPath), 64, signature) &&
           verify(signedMessage(QFileInfo(setupPath).fileName(), data), signature, publicKey);
}

QString verifiedPrivateCopy(const QString &setupPath, const QByteArray &publicKey, const QString &parentFolder) {
    QByteArray data, signature;
    if (!readAll(setupPath, kLargestSetup, data) || !readAll(signaturePath(setupPath), 64, signature) ||
        !verify(signedMessage(QFileInfo(setupPath).fileName(), data), signature, publicKey))
        return QString();
    // mkdtemp: a fresh folder with rights for this user alone.
    QTemporaryDir folder(parentFolder + QStringLiteral("/.setup-XXXXXX"));
    if (!folder.isValid())
        return QString();
    const QString copy = folder.filePath(QFileInfo(setupPath).fileName());
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(data) != data.size() || !out.flush())
        return QString();
    // Closed before the path is handed out: Linux refuses to execute a file that is still open for
    // writing.
    out.close();
    if (out.error() != QFile::NoError ||
        !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    // Until here a failed return lets QTemporaryDir delete the folder with a partial copy. From
    // here on the caller owns it and ends it with removePrivateCopy.
    folder.setAutoRemove(false);
    return copy;
}

void removePrivateCopy(const QString &copyPath) {
    if (copyPath.isEmpty())
        return;
    const QFileInfo folder(QFileInfo(copyPath).absolutePath());
    if (folder.fileName().startsWith(QLatin1String(".setup-")) && folder.isDir() && !folder.isSymLink())
        QDir(folder.absoluteFilePath()).removeRecursively();
}

void removeOldCopies(const QString &parentFolder, const QDateTime &before) {
    // QDir::Hidden is needed because the names start with a dot.
    const QFileInfoList folders =
        QDir(parentFolder).entryInfoList({QStringLiteral(".setup-??????")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &f : folders)
        if (f.lastModified() < before)
            QDir(f.absoluteFilePath()).removeRecursively();
}

void discard(const QString &setupPath) {
    QFile::remove(setupPath);
    QFile::remove(signaturePath(setupPath));
}

}  // namespace SetupSignature
