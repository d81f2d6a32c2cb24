#include "platform/SecretStore.h"

#include "platform/Registry.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("corvane");

// Runs one keychain job to its end. The jobs answer through D-Bus; a local loop
// waits for the answer, bounded so that a store that never answers cannot hang us.
bool runJob(QKeychain::Job &job, int timeoutMs, QString *error) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        if (error)
            *error = QStringLiteral("le trousseau ne répond pas");
        return false;
    }
    return true;
}

}  // namespace

KeychainSecrets::KeychainSecrets(int timeoutMs) : timeoutMs_(timeoutMs) {}

SecretBackend::Result KeychainSecrets::read(const QString &name, QString *value, QString *error) {
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(name);
    if (!runJob(job, timeoutMs_, error))
        return Result::Failed;
    if (job.error() == QKeychain::EntryNotFound)
        return Result::Missing;
    if (job.error() != QKeychain::NoError) {
        if (error)
            *error = job.errorString();
        return Result::Failed;
    }
    *value = job.textData();
    return Result::Found;
}

bool KeychainSecrets::write(const QString &name, const QString &value, QString *error) {
    QKeychain::WritePasswordJob job(kService);
    job.setKey(name);
    job.setTextData(value);
    if (!runJob(job, timeoutMs_, error))
        return false;
    if (job.error() != QKeychain::NoError) {
        if (error)
            *error = job.errorString();
        return false;
    }
    return true;
}

bool KeychainSecrets::remove(const QString &name, QString *error) {
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(name);
    if (!runJob(job, timeoutMs_, error))
        return false;
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
        if (error)
            *error = job.errorString();
        return false;
    }
    return true;
}

bool KeychainSecrets::available() {
    // No session bus at all: nothing to ask.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (runtime.isEmpty() || !QFileInfo::exists(runtime + "/bus")))
        return false;
    // A read of a name that is never written: a store that answers says "not found".
    QString value, error;
    return read(QStringLiteral("presence"), &value, &error) != Result::Failed;
}

// --- File fallback.

FileSecrets::FileSecrets(const QString &folder) : folder_(folder) {}

bool FileSecrets::load(QMap<QString, QString> *values, QString *error) const {
    QFile f(fileName());
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // One "name=value" a line; values are printable text without line breaks.
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QString l = QString::fromUtf8(line).remove('\r');
        const qsizetype eq = l.indexOf('=');
        if (eq > 0)
            values->insert(l.left(eq), l.mid(eq + 1));
    }
    return true;
}

bool FileSecrets::save(const QMap<QString, QString> &values, QString *error) const {
    // The folder is the user's alone, so the file is never readable by others, not
    // even for the moment the safe rewrite's temporary copy exists.
    if (!QDir().mkpath(folder_) ||
        !QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        if (error)
            *error = QStringLiteral("dossier %1 inutilisable").arg(folder_);
        return false;
    }
    QByteArray bytes;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        bytes += (it.key() + '=' + it.value()).toUtf8() + '\n';
    if (!SafeFile::writeWhole(fileName(), bytes, error))
        return false;
    QFile::setPermissions(fileName(), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

SecretBackend::Result FileSecrets::read(const QString &name, QString *value, QString *error) {
    QMap<QString, QString> values;
    if (!load(&values, error))
        return Result::Failed;
    if (!values.contains(name))
        return Result::Missing;
    *value = values.value(name);
    return Result::Found;
}

bool FileSecrets::write(const QString &name, const QString &value, QString *error) {
    if (name.contains('=') || name.contains('\n') || value.contains('\n') || value.contains('\r')) {
        if (error)
            *error = QStringLiteral("valeur non enregistrable");
        return false;
    }
    QMap<QString, QString> values;
    if (!load(&values, error))
        return false;
    values.insert(name, value);
    return save(values, error);
}

bool FileSecrets::remove(const QString &name, QString *error) {
    QMap<QString, QString> values;
    if (!load(&values, error))
        return false;
    if (values.remove(name) == 0)
        return true;
    return save(values, error);
}

// --- Fake.

FakeSecrets::FakeSecrets() : previous_(SecretStore::installed()) { SecretStore::setBackend(this); }

FakeSecrets::~FakeSecrets() { SecretStore::setBackend(previous_); }

SecretBackend::Result FakeSecrets::read(const QString &name, QString *value, QString *error) {
    ++asks;
    if (locked) {
        if (error)
            *error = QStringLiteral("trousseau verrouillé");
        return Result::Failed;
    }
    if (!values.contains(name))
        return Result::Missing;
    *value = values.value(name);
    return Result::Found;
}

bool FakeSecrets::write(const QString &name, const QString &value, QString *error) {
    ++writes;
    ++asks;
    if (failWrites || locked) {
        if (error)
            *error = QStringLiteral("écriture refusée");
        return false;
    }
    values.insert(name, value);
    return true;
}

bool FakeSecrets::remove(const QString &name, QString *) {
    values.remove(name);
    return true;
}

// --- Choice of the back end.

namespace SecretStore {

namespace {
SecretBackend *g_set = nullptr;
std::unique_ptr<SecretBackend> g_chosen;
}  // namespace

QString fallbackFolder() { return QFileInfo(Registry::fileName(Registry::Scope::User)).absolutePath() + "/secrets"; }

SecretBackend &backend() {
    if (g_set)
        return *g_set;
    if (!g_chosen) {
        auto keychain = std::make_unique<KeychainSecrets>();  // asked once per run
        if (keychain->available())
            g_chosen = std::move(keychain);
        else
            g_chosen = std::make_unique<FileSecrets>(fallbackFolder());
    }
    return *g_chosen;
}

SecretBackend *installed() { return g_set; }

void setBackend(SecretBackend *b) {
    g_set = b;
    g_chosen.reset();
}

}  // namespace SecretStore
