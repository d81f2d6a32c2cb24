#pragma once
#include <QMap>
#include <QString>

// Small secrets of this installation (keys, check values), by name. They go to
// the desktop's secret store (Secret Service through QtKeychain); where no
// secret store answers, to a file that only the user can read (0600, in a 0700
// folder beside the registry files). Values are never logged.
class SecretBackend {
public:
    virtual ~SecretBackend() = default;
    enum class Result { Found, Missing, Failed };
    virtual Result read(const QString &name, QString *value, QString *error) = 0;
    virtual bool write(const QString &name, const QString &value, QString *error) = 0;
    virtual bool remove(const QString &name, QString *error) = 0;
    // "keyring" or "fichier": where the values went (shown in no message; tests read it).
    virtual QString where() const = 0;
};

// The desktop's secret store, service "corvane". `available` asks it once
// whether it answers at all (false: no Secret Service on this session). Each
// call first unlocks what holds our values when it is locked: one prompt, whose
// dismissal is a refusal (Failed), never a value "missing". A call not answered
// within the wait fails; the store's late answer is then dropped.
class KeychainSecrets : public SecretBackend {
public:
    explicit KeychainSecrets(int timeoutMs = 20000);
    Result read(const QString &name, QString *value, QString *error) override;
    bool write(const QString &name, const QString &value, QString *error) override;
    bool remove(const QString &name, QString *error) override;
    QString where() const override { return QStringLiteral("keyring"); }
    bool available();

private:
    bool unlock(QString *error);
    Result readValue(const QString &name, QString *value, QString *error, bool unlockFirst);
    int timeoutMs_;
};

// The fallback file: <folder>/secrets.ini in a 0700 folder, file 0600.
class FileSecrets : public SecretBackend {
public:
    explicit FileSecrets(const QString &folder);
    Result read(const QString &name, QString *value, QString *error) override;
    bool write(const QString &name, const QString &value, QString *error) override;
    bool remove(const QString &name, QString *error) override;
    QString where() const override { return QStringLiteral("fichier"); }
    QString fileName() const { return folder_ + "/secrets.txt"; }

private:
    bool load(QMap<QString, QString> *values, QString *error) const;
    bool save(const QMap<QString, QString> &values, QString *error) const;
    QString folder_;
};

// Test back end: values in memory; `failWrites` makes every write fail. Installs itself for its lifetime.
class FakeSecrets : public SecretBackend {
public:
    FakeSecrets();
    ~FakeSecrets() override;
    Result read(const QString &name, QString *value, QString *error) override;
    bool write(const QString &name, const QString &value, QString *error) override;
    bool remove(const QString &name, QString *error) override;
    QString where() const override { return QStringLiteral("test"); }
    QMap<QString, QString> values;
    bool failWrites = false;
    int writes = 0;
    // A locked keyring: every read and write is refused, as when the user dismisses its unlock prompt.
    bool locked = false;
    // > 0: each read and write answers after this long, the event loop running
    // meanwhile, as the desktop's store does while its prompt is open.
    int answerAfterMs = 0;
    int asks = 0;  // reads and writes asked of it (each would be a prompt on a locked keyring)

private:
    SecretBackend *previous_ = nullptr;
};

namespace SecretStore {
// The back end in use: the one set, else the desktop's secret store when it
// answers, else the file beside the registry files (chosen once per run).
SecretBackend &backend();
void setBackend(SecretBackend *b);  // null: choose again
// The back end set with setBackend (null when none), without choosing one.
SecretBackend *installed();
// The folder of the fallback file.
QString fallbackFolder();
}  // namespace SecretStore
