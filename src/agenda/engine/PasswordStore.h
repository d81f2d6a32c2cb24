#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// The remembered FTP password (modEncodeDecode, modCRC32). In memory the password
// lives encoded in motDePasseFtp ("{0", two upper-case hex digits a character,
// "FF0}"). To outlive the program it is hidden in the skin logo
// agenda/skins/logo_Corvan.bmp, and the CRC-32 of its encoded form is kept as a
// check value. The hider's key, the encoder's step and the check value are this
// installation's own: made at random on first use and kept in the secret store,
// so the logo alone tells nothing. Nothing here logs or shows a password, and
// nothing here shows a box: each operation returns what the user is to be told,
// and the settings window shows it.

// The FTP password, encoded; empty: none in memory.
extern QString motDePasseFtp;
// The hider's parameters, set by InitImagePassWord.
extern QString cleMp;
extern qint16 ligneMp, pixelDebMp, pixelFinMp;

namespace modEncodeDecode {

// What the password box shows while a password is remembered.
inline const QString kMarker = QStringLiteral("&#EqnhThsn#");
// The box's design text: left as it is, it is no password.
inline const QString kDesignText = QStringLiteral("********");
// Longest password the logo can carry.
constexpr int kMaxLength = 43;

// With the installation's step.
QString Encode(const QString &text);
QString Decode(const QString &text);
// With a given step (tests and the installation's own calls).
QString Encode(const QString &text, int step);
QString Decode(const QString &text, int step);

// Something the user is to be told about a store or a restore.
struct Notice {
    enum class Kind {
        NotBitmap,         // the logo is no bitmap at all, or no file (the hider's own message)
        StoreFailed,       // the password could not be stored
        NoPasswordStored,  // no password could be restored
        KeyringRefused,    // the desktop's secret store refused (said instead of the above)
        KeyringNoAnswer,   // it did not answer within the wait (stopped, or its unlock prompt still open)
    };
    Kind kind;
    QString text;
};
inline const QString kStoreFailedMessage =
    QStringLiteral("Erreur dans writeMp() : \n\nImpossible de mémoriser le mot de passe"
                   "Faites un nouvel essai (ou le mot de passe est trop long)");
inline const QString kNoPasswordMessage =
    QStringLiteral("Aucun mot de passe enregistré pour le ftp\n\n"
                   "Allez dans paramètres, onglet ftp pour resaisir le mot de passe\n"
                   "ou décochez 'mémoriser le mot de passe' pour le taper manuellement à chaque "
                   "ouverture de Corvane");

inline const QString kKeyringRefusedMessage =
    QStringLiteral("Le trousseau de clés du bureau a refusé l'accès (verrouillé ?) :\n");
inline const QString kKeyringStoreText = QStringLiteral("le mot de passe n'a pas pu être mémorisé.\n\nDéverrouillez "
                                                        "le trousseau, puis validez à nouveau l'onglet ftp.");
inline const QString kKeyringReadText = QStringLiteral("le mot de passe mémorisé n'a pas pu être relu.");
// A keyring that has not answered (yet) is neither a refusal nor a missing password.
inline const QString kKeyringNoAnswerMessage =
    QStringLiteral("Pas de réponse du trousseau de clés du bureau : le trousseau ne répond pas (ou attend encore "
                   "d'être déverrouillé).\n\n");
inline const QString kKeyringNoAnswerReadText =
    QStringLiteral("Le mot de passe mémorisé n'a pas pu être relu pour l'instant ; il reste mémorisé et sera "
                   "relu au prochain démarrage de Corvane.");
inline const QString kKeyringNoAnswerStoreText =
    QStringLiteral("Le mot de passe n'a pas encore pu être mémorisé : il sert jusqu'à la fermeture de Corvane "
                   "et sera mémorisé dès que le trousseau répondra.");
inline const QString kKeyringNoAnswerForgetText =
    QStringLiteral("Le mot de passe n'a pas encore pu être oublié : il sera oublié dès que le trousseau répondra, "
                   "ou restera mémorisé si Corvane est fermé avant.");

// One action of the user on the remembered password (a start, a validation):
// the secret store is asked until it refuses or leaves a call unanswered once,
// then not again before the next action, so a locked keyring shows one unlock
// prompt and a silent one costs one wait. Actions nest.
class KeyringAction {
public:
    KeyringAction();
    ~KeyringAction();
    KeyringAction(const KeyringAction &) = delete;
    KeyringAction &operator=(const KeyringAction &) = delete;
};
// The secret store refused during the current (or last) action.
bool keyringRefused();
// How many actions are open now (nested ones included).
int openKeyringActions();

// What a store or a restore came to, and what to tell the user, in order.
struct PasswordResult {
    bool ok = true;
    QList<Notice> notices;
    explicit operator bool() const { return ok; }
};

// Stores motDePasseFtp: the logo is rewritten in one step, then the check value
// written. A failure (not ok, the notice StoreFailed, after NotBitmap when the
// logo is no bitmap) leaves the password stored before restorable. The empty
// password stores "0". When the secret store does not answer, the store is
// owed (KeyringNoAnswer): the password stays in memory and is stored by
// storeOwedPassword once the secret store answers again.
PasswordResult writeMp();
// A store waits for the secret store to answer.
bool storeOwed();
// Makes the owed store (nothing when none is owed); still owed when the secret
// store does not answer this time either.
PasswordResult storeOwedPassword();
// Restores motDePasseFtp from the logo and the check value. Not ok, with the
// notice NoPasswordStored (after NotBitmap when the logo is no bitmap) and
// motDePasseFtp empty, when no password can be restored; the caller then shows
// the settings and disables the mirror provisionally. A store still owed comes
// first: that password, typed last, is the one kept.
PasswordResult readMp();
// Forgets the remembered password: the stored one (the empty one is stored in
// its place) and one whose store is still owed, which is dropped. Nothing when
// neither is there. When the secret store does not answer, the forget is owed
// in its turn, with its notice (KeyringNoAnswer). The password in memory stays.
PasswordResult forgetMp();
// A password is stored (its check value is neither missing nor "0").
bool hasStoredPassword();

// Folders, the logo from the template when missing (then the empty password is
// stored, whose failure comes back as from writeMp; a keyring that does not
// answer leaves it undone, neither said nor owed: it was not the user's), and
// the hider's parameters.
PasswordResult InitImagePassWord();
// The template logo (a 48 x 48, 24-bit bitmap).
QByteArray templateLogo();
QString logoPath();  // <root>/agenda/skins/logo_Corvan.bmp

// The installation's own values; created at random and stored on first use.
struct Installation {
    QString key;    // 19 printable ASCII characters
    int step = 0;   // 1 to 255
    bool ok = false;
    QString error;
};
const Installation &installation();
// Names of the values in the secret store.
inline const QString kSecretKey = QStringLiteral("ftp/cleMp");
inline const QString kSecretStep = QStringLiteral("ftp/pasEncode");
inline const QString kSecretCheck = QStringLiteral("ftp/controleMp");
// Tests: forget the cached installation values and the password in memory.
void resetForTests();

}  // namespace modEncodeDecode

namespace modCRC32 {
quint32 InitCRC32Table(quint32 polynomial, quint32 initial);
quint32 UpdateCRC32(const QByteArray &bytes, quint32 crc);
quint32 FinalCRC32(quint32 crc);
// CRC-32 (zlib's) of the text as UTF-16LE bytes, signed; 0 for the empty text.
qint32 StrCRC32(const QString &text);
}  // namespace modCRC32
