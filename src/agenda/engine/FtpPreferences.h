#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The FTP mirror's settings file agenda/agendaFtpSettings.txt: 7 + N lines,
// Windows-1252, each ended by CR LF (LF alone is read too):
//   1 mirror switch "0"/"1" (a grey switch is written "1"), 2 host, 3 user,
//   4 remember the password "0"/"1", 5 N, 6..5+N the remote agenda names,
//   6+N the selected index from 0, 7+N show the transfer window "0"/"1".
// Neither a password nor a port is stored.
struct FtpPreferences {
    int chkFtp = 0;          // 0 off, 1 on, 2 grey (provisionally disabled)
    QString host;
    QString user;
    int chkMp = 0;
    QStringList names;       // remote agendas, in list order
    int index = 0;           // indexAgendaFtp
    int chkShow = 1;
};

namespace FtpPreferencesFile {

QString path();  // <root>/agenda/agendaFtpSettings.txt

QByteArray format(const FtpPreferences &p);
// Writes the file in one step; false (the old file untouched) when it cannot.
bool write(const FtpPreferences &p, QString *error = nullptr);

// What a reading found. A value is present only when its line was there and
// sound: the caller leaves the control of an absent value as it was. `damage`
// says what was wrong (empty for a sound file).
struct Reading {
    std::optional<int> chkFtp;
    std::optional<QString> host;
    std::optional<QString> user;
    std::optional<int> chkMp;
    std::optional<QStringList> names;  // absent when the count is not a number
    std::optional<int> index;          // absent when outside the list
    std::optional<int> chkShow;
    QString damage;
    bool damaged() const { return !damage.isEmpty(); }
};
Reading parse(const QByteArray &bytes);
// Reads the file; nothing when it cannot be opened (`error` says why).
std::optional<Reading> read(QString *error = nullptr);
bool exists();

}  // namespace FtpPreferencesFile
