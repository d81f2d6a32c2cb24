#pragma once
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QMap>
#include <QString>
#include <QStringList>

// A Secret Service of the tests' own (org.freedesktop.secrets on the session
// bus, through a connection of its own): one collection, "login", the default,
// holding the items put in it, and as much of the protocol as the keyring
// library's reads and our unlock use. The collection can be locked; an unlock
// shows a "prompt" that the test answers (dismissed or unlocked) after a while;
// the first session can be answered late, as a keyring whose prompt is left
// open answers; the whole service can fall silent and resume, as a stopped
// daemon does; a prompt withdrawn by the caller (Dismiss) ends dismissed.
class FakeSecretService : public QDBusVirtualObject {
    Q_OBJECT
public:
    FakeSecretService();
    ~FakeSecretService() override;
    // False, with the reason, when there is no session bus or the name is taken.
    bool start(QString *error);

    // An item as QtKeychain stores it: user = the value's name, server = the service.
    void addItem(const QString &user, const QString &server, const QByteArray &secret);

    bool locked = false;
    // A keyring that does not answer (a stopped daemon): calls are held, unanswered, until resume().
    bool silent = false;
    void resume();
    bool dismissPrompts = true;   // the user's answer to an unlock prompt
    int promptAnswerMs = 50;      // how long the user takes
    int firstSessionDelayMs = 0;  // the first OpenSession is answered this late
    int promptsShown = 0;
    QStringList calls;            // "Interface.Method", in order of arrival
    int heldCalls() const;        // calls left unanswered while silent
    int sessionsOpened = 0;
    int sessionsAnswered = 0;

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    struct Item {
        QString path;
        QMap<QString, QString> attributes;
        QByteArray secret;
    };
    QList<Item> items_;
    QList<QDBusMessage> held_;
    QStringList withdrawn_;  // prompts dismissed by the caller
    QDBusConnection bus_;
    int prompts_ = 0;
};
