#pragma once
#include <QString>

// The music alarm's rules, without a window: the four digits typed into
// "hh:mm", the minute of the day, the time left and the sound file line.
namespace musicalarm {

// Minute of the day of an "hh:mm" text: the first two characters times 60 plus the last two.
int Minut(const QString &loct);

// True when `ha` reads hh:mm with hours 00 to 23 and minutes 00 to 59.
bool isValidTime(const QString &ha);

// What a key did to the typed time.
struct Keypad {
    QString ha;      // the alarm time as typed so far, "", "0", "07:", "07:3", "07:30"
    int digits = 0;  // 0 to 4
    bool armed = false;

    enum class Outcome {
        Nothing,       // a digit added, or a key that counts for nothing
        Armed,         // four valid digits with a sound or the speaker mode: "O K" shows
        InvalidTime,   // four digits that are no time: the "HEURE ERRONNEE" box, then clear()
        NoSound,       // a valid time but nothing to ring with: the "Choisissez" box, then clear()
    };
    // `key` is the typed character (main keyboard or keypad). Once armed nothing changes.
    // After InvalidTime and NoSound the four digits stay shown until the caller clears them.
    Outcome type(QChar key, bool canRing);
    void clear() {
        ha.clear();
        digits = 0;
        armed = false;
    }
};

// The time left as hours, ":" and minutes on two digits ("0:05", "8:20", "23:59"),
// across midnight when the alarm minute is earlier than now.
QString timeLeft(int alarmMinute, int nowMinute);

// "Son : " and the path, cut to its first 14 and last 28 characters around "..." beyond 45.
QString soundLine(const QString &path);

// The box texts, lines joined by CR LF.
QString keypadHelp();
QString invalidTimeText();
QString noSoundText();

}  // namespace musicalarm
