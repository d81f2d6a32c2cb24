#pragma once
#include <QMap>
#include <QString>
#include <functional>

// Small secrets of this installation (keys, check values), by name. They go to
// the desktop's secret store (Secret Service through QtKeychain); where no
// secret store answers, to a file that only the user can read (0600, in a 0700
// folder beside the registry files). Values are never logged.
class SecretBackend {
public:
    virtual ~SecretBackend() = default;
    // What the store said. Reads give Found, Missing, Failed or NoAnswer; writes
    // and removals Done, Failed or NoAnswer. Failed: it said no (a refusal, an
    // error). NoAnswer: it said nothing within the wait, and may still answer.
    enum class Result { Found, Missing, Done, Failed, NoAnswer };
    virtual Result read(const QString &name, QString *value, QString *error) = 0;
    virtual Result write(const QString &name, const QString &value, QString *error) = 0;
    virtual Result remove(const QString &name, QString *error) = 0;
    // "keyring" or "fichier": where the values went (shown in no message; tests read it).
    virtual QString where() const = 0;
};

// The desktop's secret store, service "corvane". `available` says whether this
// session has one: a Secret Service on the bus (asked of the bus itself, which
// answers even while the keyring does not) unless it answers with an error of
// its own, or one the bus can start (a start that fails is none), else a store
// that answers a read.
// Each call first unlocks what holds our values when it is locked: one prompt,
// whose dismissal is a refusal (Failed), never a value "missing". A call not
// answered within the wait gives NoAnswer; a prompt still open then stays open
// for the user (the next call waits on it rather than bring another), and the
// store's late answer is dropped.
class KeychainSecrets : public SecretBackend {
public:
    explicit KeychainSecrets(int timeoutMs = 20000);
    Result read(const QString &name, QString *value, QString *error) override;
    Result write(const QString &name, const QString &value, QString *error) override;
    Result remove(const QString &name, QString *error) override;
    QString where() const override { return QStringLiteral("keyring"); }
    bool available();

private:
    Result unlock(QString *error);
    enum class Start { Started, Unanswered, Failed };
    Start startOnDemand();
    bool answersWithoutError();
    Result readValue(const QString &name, QString *value, QString *error, bool unlockFirst);
    int timeoutMs_;
};

// The fallback file: <folder>/secrets.ini in a 0700 folder, file 0600.
class FileSecrets : public SecretBackend {
public:
    explicit FileSecrets(const QString &folder);
    Result read(const QString &name, QString *value, QString *error) override;
    Result write(const QString &name, const QString &value, QString *error) override;
    Result remove(const QString &name, QString *error) override;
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
    Result write(const QString &name, const QString &value, QString *error) override;
    Result remove(const QString &name, QString *error) override;
    QString where() const override { return QStringLiteral("test"); }
    QMap<QString, QString> values;
    bool failWrites = false;
    int writes = 0;
    // A locked keyring: every read and write is refused, as when the user dismisses its unlock prompt.
    bool locked = false;
    // A keyring that does not answer (stopped, or its prompt left open): every
    // read and write gives NoAnswer and changes nothing.
    bool silent = false;
    // > 0: each read and write answers after this long, the event loop running
    // meanwhile, as the desktop's store does while its prompt is open.
    int answerAfterMs = 0;
    int asks = 0;  // reads and writes asked of it (each would be a prompt on a locked keyring)

private:
    SecretBackend *previous_ = nullptr;
};

namespace SecretStore {
// The back end in use: the one set, else the desktop's secret store when the
// session has one, else the file beside the registry files (chosen once per
// run; a keyring that does not answer is still the keyring).
SecretBackend &backend();
void setBackend(SecretBackend *b);  // null: choose again
// The wait of the desktop's store that backend() chooses (tests shorten it; 0: the usual 20 s).
void setWaitForTests(int ms);
// Runs `f` each time the desktop's store answers again after a call it left
// unanswered (a stopped keyring resumed, an unlock prompt left open and then
// unlocked), from the event loop, never inside a call. One listener; null: none.
void onAnsweringAgain(std::function<void()> f);
// Tests: says the store answers again, as the desktop's store does.
void announceAnsweringAgain();
// The back end set with setBackend (null when none), without choosing one.
SecretBackend *installed();
// The folder of the fallback file.
QString fallbackFolder();
}  // namespace SecretStore
