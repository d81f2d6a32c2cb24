#include "agenda/engine/PasswordStore.h"

#include "agenda/engine/BitmapText.h"
#include "agenda/engine/Windows1252.h"
#include "platform/DataRoot.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <array>
#include <optional>

static void initEngineResources() { Q_INIT_RESOURCE(engine); }

QString motDePasseFtp;
QString cleMp;
qint16 ligneMp = 0, pixelDebMp = 0, pixelFinMp = 0;

namespace modCRC32 {

namespace {
std::array<quint32, 256> g_table{};
}

quint32 InitCRC32Table(quint32 polynomial, quint32 initial) {
    for (quint32 i = 0; i < 256; ++i) {
        quint32 v = i;
        for (int k = 0; k < 8; ++k)
            v = (v & 1) ? (v >> 1) ^ polynomial : v >> 1;
        g_table[i] = v;
    }
    return initial;
}

quint32 UpdateCRC32(const QByteArray &bytes, quint32 crc) {
    for (char c : bytes)
        crc = (crc >> 8) ^ g_table[(crc ^ quint8(c)) & 0xFF];
    return crc;
}

quint32 FinalCRC32(quint32 crc) { return ~crc; }

qint32 StrCRC32(const QString &text) {
    if (text.isEmpty())
        return 0;
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    quint32 crc = InitCRC32Table(0xEDB88320u, 0xFFFFFFFFu);
    crc = UpdateCRC32(bytes, crc);
    return qint32(FinalCRC32(crc));
}

}  // namespace modCRC32

namespace modEncodeDecode {

namespace {

using Result = SecretBackend::Result;

std::optional<Installation> g_installation;
int g_actionDepth = 0;
// What stopped the secret store during this action: Failed (a refusal), NoAnswer, or nothing (Done).
Result g_trouble = Result::Done;
// A password (encoded; empty: the empty one) whose store waits for the secret store to answer.
std::optional<QString> g_owed;

// The secret store, asked no more once it refused or did not answer during this action.
Result readSecret(const QString &name, QString *value, QString *error) {
    if (g_trouble != Result::Done)
        return g_trouble;
    const Result r = SecretStore::backend().read(name, value, error);
    if (r == Result::Failed || r == Result::NoAnswer)
        g_trouble = r;
    return r;
}

Result writeSecret(const QString &name, const QString &value, QString *error) {
    if (g_trouble != Result::Done)
        return g_trouble;
    const Result r = SecretStore::backend().write(name, value, error);
    if (r != Result::Done)
        g_trouble = r == Result::NoAnswer ? Result::NoAnswer : Result::Failed;
    return r;
}

// An encoded password, from one step to another.
void reencode(QString &encoded, int from, int to) {
    if (!encoded.isEmpty())
        encoded = Encode(Decode(encoded, from), to);
}

QString randomKey() {
    QString key;
    for (int i = 0; i < 19; ++i)
        key += QChar(char(33 + QRandomGenerator::system()->bounded(94)));  // printable ASCII, no blank
    return key;
}

// Reads a value of the secret store, creating it with `make` when it is missing.
bool valueOrMake(const QString &name, const std::function<QString()> &make, QString *value, QString *error) {
    switch (readSecret(name, value, error)) {
    case Result::Found:
        return true;
    case Result::Missing:
        break;
    default:
        return false;
    }
    *value = make();
    return writeSecret(name, *value, error) == Result::Done;
}

// Adds the hider's message, when it has one, to what the user is told.
void addHiderMessage(PasswordResult &res, const BitmapText::HideMpResult &hidden) {
    if (!hidden.message.isEmpty())
        res.notices.append({Notice::Kind::NotBitmap, hidden.message});
}

// A store of `encoded` that did not happen. A keyring that did not answer owes
// it (the password stays in memory meanwhile); a refusal of the keyring is no
// "password too long".
PasswordResult storeFailure(const QString &encoded, PasswordResult res = {}) {
    res.ok = false;
    if (g_trouble == Result::NoAnswer) {
        g_owed = encoded;
        res.notices.append({Notice::Kind::KeyringNoAnswer, kKeyringNoAnswerMessage + kKeyringNoAnswerStoreText});
        return res;
    }
    g_owed.reset();
    if (g_trouble == Result::Failed)
        res.notices.append({Notice::Kind::KeyringRefused, kKeyringRefusedMessage + kKeyringStoreText});
    else
        res.notices.append({Notice::Kind::StoreFailed, kStoreFailedMessage});
    return res;
}

// Writes the template logo when the logo is missing; true when it wrote it.
bool ensureLogo(QString *error) {
    QDir().mkpath(DataRoot::path("agenda/skins"));
    if (QFileInfo::exists(logoPath()))
        return false;
    SafeFile::writeWhole(logoPath(), templateLogo(), error);
    return true;
}

void setHiderParameters() {
    const Installation &inst = installation();
    cleMp = inst.key;
    ligneMp = 3;
    pixelDebMp = 3;
    pixelFinMp = 46;
}

}  // namespace

KeyringAction::KeyringAction() {
    if (g_actionDepth++ == 0)
        g_trouble = Result::Done;
}

KeyringAction::~KeyringAction() { --g_actionDepth; }

bool keyringRefused() { return g_trouble == Result::Failed; }

int openKeyringActions() { return g_actionDepth; }

const Installation &installation() {
    if (g_installation && g_installation->ok)
        return *g_installation;
    // What this run encoded so far used the stand-in step below.
    // (0: nothing encoded yet; a step is never 0.)
    const int formerStep = g_installation ? g_installation->step : 0;
    Installation inst;
    QString stepText;
    if (valueOrMake(kSecretStep, [] { return QString::number(1 + QRandomGenerator::system()->bounded(255)); },
                    &stepText, &inst.error) &&
        valueOrMake(kSecretKey, randomKey, &inst.key, &inst.error)) {
        bool numeric = false;
        inst.step = stepText.toInt(&numeric);
        inst.ok = numeric && inst.step > 0 && inst.key.size() >= 1;
        if (!inst.ok)
            inst.error = QStringLiteral("valeurs d'installation illisibles");
    }
    if (!inst.ok) {
        // This run still encodes in memory; nothing it would store could be checked later.
        inst.step = 1;
        inst.key.clear();
    } else if (formerStep > 0 && formerStep != inst.step) {
        // The values came late (the keyring answered again): what the run holds
        // in memory is carried over to them, so it decodes to what was typed.
        reencode(motDePasseFtp, formerStep, inst.step);
        if (g_owed)
            reencode(*g_owed, formerStep, inst.step);
    }
    g_installation = inst;
    return *g_installation;
}

void resetForTests() {
    g_installation.reset();
    g_trouble = Result::Done;
    g_owed.reset();
    motDePasseFtp.clear();
    cleMp.clear();
}

QString Encode(const QString &text, int step) {
    QString r = QStringLiteral("{0");
    const QByteArray bytes = Windows1252::encode(text);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int v = int((quint8(bytes.at(i)) + qint64(step) * (i + 1)) % 256);
        r += QStringLiteral("%1").arg(v, 2, 16, QChar('0')).toUpper();
    }
    return r + QStringLiteral("FF0}");
}

QString Decode(const QString &text, int step) {
    if (text.size() <= 6)
        return QString();
    QByteArray bytes;
    const qsizetype n = text.size() - 5;
    int j = 1;
    // Positions counted from 1 as the encoded form is described: pairs start at 3, 5, 7...
    for (qsizetype i = 3; i <= n; i += 2, ++j) {
        int x = 0;
        for (qsizetype k = i - 1; k <= i && k < text.size(); ++k) {
            const int digit = QString(text.at(k)).toInt(nullptr, 16);
            const bool isHex = text.at(k).isDigit() || QStringLiteral("abcdefABCDEF").contains(text.at(k));
            if (!isHex)
                break;
            x = x * 16 + digit;
        }
        const qint64 c = ((x - qint64(step) * j) % 256 + 256) % 256;
        bytes.append(char(c));
    }
    return Windows1252::decode(bytes);
}

QString Encode(const QString &text) { return Encode(text, installation().step); }
QString Decode(const QString &text) { return Decode(text, installation().step); }

QString logoPath() { return DataRoot::path("agenda/skins/logo_Corvan.bmp"); }

QByteArray templateLogo() {
    initEngineResources();
    QFile f(QStringLiteral(":/agenda/logo_Corvan.bmp"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

PasswordResult InitImagePassWord() {
    KeyringAction action;
    QString error;
    const bool created = ensureLogo(&error);
    setHiderParameters();
    if (created) {
        motDePasseFtp.clear();
        PasswordResult res = writeMp();
        // The empty password of a new logo is none the user typed: when the keyring
        // does not answer, nothing waits to be stored for the user (the next restore
        // finds no password either way), so nothing is owed and nothing is said.
        if (g_owed && g_owed->isEmpty()) {
            res.notices.removeIf([](const Notice &n) { return n.kind == Notice::Kind::KeyringNoAnswer; });
            g_owed.reset();
        }
        return res;
    }
    return {};
}

namespace {

// Stores the password `encoded` (the empty text: the empty password).
PasswordResult store(const QString &encoded) {
    KeyringAction action;
    const Installation &inst = installation();
    if (!inst.ok)
        return storeFailure(encoded);
    QString error;
    // A logo deleted meanwhile comes back from the template; the password being stored is kept.
    ensureLogo(&error);
    setHiderParameters();

    QFile logo(logoPath());
    QByteArray before;
    RegularFile::Kind kind = RegularFile::Kind::Missing;
    if (RegularFile::openForReading(logo, &kind)) {
        before = logo.readAll();
        logo.close();
    } else if (RegularFile::standsInTheWay(kind)) {
        PasswordResult res;
        res.notices.append({Notice::Kind::NotBitmap, RegularFile::cannotRead(logoPath(), kind)});
        return storeFailure(encoded, res);
    }
    if (before.isEmpty())
        return storeFailure(encoded);
    QString plain = Decode(encoded);
    PasswordResult res;
    const auto hidden = HideMp(plain, logoPath(), logoPath(), cleMp, true, ligneMp, pixelDebMp, pixelFinMp);
    addHiderMessage(res, hidden);
    if (!hidden)
        return storeFailure(encoded, res);
    // The check value goes last: until it is written the password stored before
    // stays restorable; when it cannot be written, the former logo goes back.
    const QString check = encoded.isEmpty() ? QStringLiteral("0") : QString::number(modCRC32::StrCRC32(encoded));
    if (writeSecret(kSecretCheck, check, &error) != Result::Done) {
        SafeFile::writeWhole(logoPath(), before);
        return storeFailure(encoded, res);
    }
    g_owed.reset();
    return res;
}

}  // namespace

PasswordResult writeMp() { return store(motDePasseFtp); }

bool storeOwed() { return g_owed.has_value(); }

PasswordResult storeOwedPassword() {
    KeyringAction action;
    // The installation's values first: when they come now, the owed password is carried over to them.
    installation();
    if (!g_owed)
        return {};
    const QString owed = *g_owed;
    return store(owed);
}

PasswordResult forgetMp() {
    KeyringAction action;
    // Asked first whether one is stored; a keyring that does not say owes the
    // forget, so a password stored before its silence does not come back either.
    if (!g_owed && !hasStoredPassword() && g_trouble != Result::NoAnswer)
        return {};
    PasswordResult res = store(QString());
    // Owed, the forget is said as such: done once the keyring answers, lost if Corvane closes first.
    for (Notice &n : res.notices)
        if (n.kind == Notice::Kind::KeyringNoAnswer)
            n.text = kKeyringNoAnswerMessage + kKeyringNoAnswerForgetText;
    return res;
}

bool hasStoredPassword() {
    KeyringAction action;
    QString value, error;
    if (readSecret(kSecretCheck, &value, &error) != Result::Found)
        return false;
    return !value.trimmed().isEmpty() && value.trimmed() != QLatin1String("0");
}

PasswordResult readMp() {
    KeyringAction action;
    if (g_owed) {
        // The password typed while the keyring did not answer is the one to keep:
        // stored now, it is what the store gives back; else it serves this run.
        PasswordResult owed = storeOwedPassword();
        if (g_owed) {
            motDePasseFtp = *g_owed;
            owed.ok = !motDePasseFtp.isEmpty();
            return owed;
        }
        if (!owed) {
            motDePasseFtp.clear();
            return owed;
        }
    }
    PasswordResult res;
    motDePasseFtp.clear();
    bool failed = false;
    QString value, error;
    if (readSecret(kSecretCheck, &value, &error) != Result::Found)
        value.clear();
    bool numeric = false;
    const qint64 check = value.trimmed().toLongLong(&numeric);
    if (!numeric || check == 0)
        failed = true;
    QString text;
    if (!failed) {
        const Installation &inst = installation();
        setHiderParameters();
        if (!inst.ok) {
            failed = true;
        } else {
            const auto hidden = HideMp(text, logoPath(), QString(), cleMp, false, ligneMp, pixelDebMp, pixelFinMp);
            addHiderMessage(res, hidden);
            failed = !hidden;
        }
    }
    if (!failed) {
        motDePasseFtp = Encode(text);
        if (modCRC32::StrCRC32(motDePasseFtp) != check)
            failed = true;
    }
    if (failed) {
        motDePasseFtp.clear();
        res.ok = false;
        if (g_trouble == Result::NoAnswer)
            res.notices.append({Notice::Kind::KeyringNoAnswer, kKeyringNoAnswerMessage + kKeyringNoAnswerReadText});
        else if (g_trouble == Result::Failed)
            res.notices.append({Notice::Kind::KeyringRefused, kKeyringRefusedMessage + kKeyringReadText});
        else
            res.notices.append({Notice::Kind::NoPasswordStored, kNoPasswordMessage});
    }
    return res;
}

}  // namespace modEncodeDecode
