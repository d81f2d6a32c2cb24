/*
 * Plays a keyring daemon on the session bus, so that client code can be tested without a real one.
 * start() claims the service name and the object tree; from then on every method call below the
 * root reaches handleMessage(), which picks the answer by the member's name. Answers depend on the
 * public switches (locked, silent, dismissPrompts and the delays), which a test may change between
 * calls. Delayed answers run from timers, so the event loop must turn for them to leave.
 */
#include "support/FakeSecretService.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTimer>
#include <utility>

namespace {

// The other two paths lie under this root, so a single registration of the subtree receives the
// calls made to them too.
const QString kRoot = QStringLiteral("/org/freedesktop/secrets");
const QString kCollection = QStringLiteral("/org/freedesktop/secrets/collection/login");
const QString kSession = QStringLiteral("/org/freedesktop/secrets/session/s1");

// A secret as the protocol carries it: (session, parameters, value, content type).
struct WireSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// The order of the fields fixes the D-Bus signature, (oayays): object path, two byte arrays,
// string. Changing it here means changing the reading operator as well.
QDBusArgument &operator<<(QDBusArgument &a, const WireSecret &s) {
    a.beginStructure();
    a << s.session << s.parameters << s.value << s.contentType;
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, WireSecret &s) {
    a.beginStructure();
    a >> s.session >> s.parameters >> s.value >> s.contentType;
    a.endStructure();
    return a;
}

using Secrets = QMap<QDBusObjectPath, WireSecret>;
using Attributes = QMap<QString, QString>;

}  // namespace

// Needed before QVariant::fromValue can carry these types, and it must stand outside the unnamed
// namespace. The alias Secrets also keeps the comma of the QMap type out of the macro's argument.
Q_DECLARE_METATYPE(WireSecret)
Q_DECLARE_METATYPE(Secrets)

FakeSecretService::FakeSecretService()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fausse-cle"))) {
    // WireSecret goes first because the signature of the Secrets map is built from that of its
    // values.
    qDBusRegisterMetaType<WireSecret>();
    qDBusRegisterMetaType<Secrets>();
    qDBusRegisterMetaType<Attributes>();
}

FakeSecretService::~FakeSecretService() {
    bus_.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
    bus_.unregisterService(QStringLiteral("org.freedesktop.secrets"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fausse-cle"));
}

bool FakeSecretService::start(QString *error) {
    if (!bus_.isConnected()) {
        *error = QStringLiteral("pas de bus de session");
        return false;
    }
    // The objects are registered before the name, so a client that sees the service appear finds
    // them already answering.
    if (!bus_.registerVirtualObject(kRoot, this, QDBusConnection::SubPath) ||
        !bus_.registerService(QStringLiteral("org.freedesktop.secrets"))) {
        *error = bus_.lastError().message();
        return false;
    }
    return true;
}

void FakeSecretService::addItem(const QString &user, const QString &server, const QByteArray &secret) {
    Item item;
    // Paths are numbered from 1: the first item is ".../login/1". Adding the same user and server
    // twice keeps both items, under two paths.
    item.path = kCollection + "/" + QString::number(items_.size() + 1);
    item.attributes = {{"user", user}, {"server", server}, {"type", "plaintext"}, {"xdg:schema", "org.qt.keychain"}};
    item.secret = secret;
    items_ << item;
}

QString FakeSecretService::introspect(const QString &) const { return QString(); }

int FakeSecretService::heldCalls() const { return int(held_.size()); }

void FakeSecretService::resume() {
    // Cleared before the replay, otherwise handleMessage() would hold the same calls again.
    silent = false;
    const QList<QDBusMessage> held = std::exchange(held_, {});
    for (const QDBusMessage &m : held)
        handleMessage(m, bus_);
}

// Returns true in every case, held and unknown calls included, to tell Qt that the message has
// been taken care of.
bool FakeSecretService::handleMessage(const QDBusMessage &message, const QDBusConnection &) {
    // Keeps the last part of the interface: "org.freedesktop.Secret.Service" and "OpenSession"
    // give "Service.OpenSession".
    const QString name = message.interface().section('.', -1) + "." + message.member();
    // A held call is not yet logged in calls; it is when resume() replays it.
    if (silent) {
        held_ << message;
        return true;
    }
    calls << name;
    const QList<QVariant> args = message.arguments();
    QDBusConnection bus = bus_;
    const auto reply = [bus](const QDBusMessage &m) { QDBusConnection(bus).send(m); };

    if (message.member() == "GetAll") {
        reply(message.createReply(QVariant::fromValue(QVariantMap())));
    } else if (message.member() == "Get") {
        // The arguments of Get are the interface, then the property, hence index 1.
        const QString property = args.value(1).toString();
        if (property == "Locked")
            reply(message.createReply(QVariant::fromValue(QDBusVariant(locked))));
        else
            reply(message.createErrorReply(QDBusError::UnknownProperty, property));
    } else if (message.member() == "ReadAlias") {
        reply(message.createReply(QVariant::fromValue(QDBusObjectPath(kCollection))));
    } else if (message.member() == "OpenSession") {
        ++sessionsOpened;
        const bool plain = args.value(0).toString() == "plain";
        QDBusMessage answer = plain ? message.createReply({QVariant::fromValue(QDBusVariant(QString())),
                                                           QVariant::fromValue(QDBusObjectPath(kSession))})
                                    : message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                                               QStringLiteral("plain seulement"));
        // With firstSessionDelayMs at 300, the first session is answered after 300 ms but a second
        // one as soon as the event loop turns, so it can overtake the first.
        const int delay = sessionsOpened == 1 ? firstSessionDelayMs : 0;
        QTimer::singleShot(delay, this, [this, reply, answer] {
            ++sessionsAnswered;
            reply(answer);
        });
    } else if (message.member() == "SearchItems") {
        const Attributes wanted = qdbus_cast<Attributes>(args.value(0));
        QList<QDBusObjectPath> open, closed;
        for (const Item &item : items_) {
            // Every wanted attribute must be equal; an empty search therefore matches all items.
            bool match = true;
            for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
                match = match && item.attributes.value(it.key()) == it.value();
            if (match)
                (locked ? closed : open) << QDBusObjectPath(item.path);
        }
        reply(message.createReply({QVariant::fromValue(open), QVariant::fromValue(closed)}));
    } else if (message.member() == "Unlock") {
        if (!locked) {
            // Nothing to unlock: the requested paths come back as they are, and "/" means that no
            // prompt is needed.
            reply(message.createReply({QVariant::fromValue(qdbus_cast<QList<QDBusObjectPath>>(args.value(0))),
                                       QVariant::fromValue(QDBusObjectPath("/"))}));
        } else {
            const QString prompt = kRoot + "/prompt/p" + QString::number(++prompts_);
            reply(message.createReply(
                {QVariant::fromValue(QList<QDBusObjectPath>()), QVariant::fromValue(QDBusObjectPath(prompt))}));
        }
    } else if (message.member() == "Prompt") {
        ++promptsShown;
        reply(message.createReply());
        const QString path = message.path();
        QTimer::singleShot(promptAnswerMs, this, [this, bus, path] {
            // Dismiss has already sent Completed for this prompt; a second signal must not follow.
            if (withdrawn_.contains(path))
                return;
            // Read when the timer fires, so a test can still change the answer while the prompt is
            // open.
            const bool dismissed = dismissPrompts;
            QList<QDBusObjectPath> unlocked;
            if (!dismissed) {
                locked = false;
                unlocked << QDBusObjectPath(kCollection);
                for (const Item &item : items_)
                    unlocked << QDBusObjectPath(item.path);
            }
            QDBusMessage done =
                QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.Secret.Prompt"), "Completed");
            done.setArguments({dismissed, QVariant::fromValue(QDBusVariant(QVariant::fromValue(unlocked)))});
            QDBusConnection(bus).send(done);
        });
    } else if (message.member() == "Dismiss") {
        reply(message.createReply());
        // Withdrawn: it ends dismissed at once and the keyring stays locked.
        withdrawn_ << message.path();
        QDBusMessage done =
            QDBusMessage::createSignal(message.path(), QStringLiteral("org.freedesktop.Secret.Prompt"), "Completed");
        done.setArguments({true, QVariant::fromValue(QDBusVariant(QVariant::fromValue(QList<QDBusObjectPath>())))});
        QDBusConnection(bus).send(done);
    } else if (message.member() == "GetSecrets") {
        Secrets out;
        // Unknown paths, and all paths while locked, are left out of the map instead of causing an
        // error.
        for (const QDBusObjectPath &p : qdbus_cast<QList<QDBusObjectPath>>(args.value(0)))
            for (const Item &item : items_)
                if (!locked && item.path == p.path())
                    out.insert(p, WireSecret{QDBusObjectPath(kSession), {}, item.secret, "text/plain"});
        reply(message.createReply(QVariant::fromValue(out)));
    } else {
        reply(message.createErrorReply(QDBusError::UnknownMethod, name));
    }
    return true;
}
