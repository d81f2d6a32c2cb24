#pragma once
#include <QByteArray>
#include <QString>

// The remembered FTP password (modEncodeDecode, modCRC32). In memory the password
// lives encoded in motDePasseFtp ("{0", two upper-case hex digits a character,
// "FF0}"). To outlive the program it is hidden in the skin logo
// agenda/skins/logo_Corvan.bmp, and the CRC-32 of its encoded form is kept as a
// check value. The hider's key, the encoder's step and the check value are this
// installation's own: made at random on first use and kept in the secret store,
// so the logo alone tells nothing. Nothing here logs or shows a password.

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

// Stores motDePasseFtp: the logo is rewritten in one step, then the check value
// written. A failure is reported (its message shown) and leaves the password
// stored before restorable; false then. The empty password stores "0".
bool writeMp();
// Restores motDePasseFtp from the logo and the check value. False, with the
// message "Aucun mot de passe enregistré pour le ftp..." shown and motDePasseFtp
// empty, when no password can be restored; the caller then shows the settings
// and disables the mirror provisionally.
bool readMp();
// Forgets the stored password (stores the empty one); the password in memory stays.
bool forgetMp();
// A password is stored (its check value is neither missing nor "0").
bool hasStoredPassword();

// Folders, the logo from the template when missing (then the empty password is
// stored), and the hider's parameters.
void InitImagePassWord();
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
