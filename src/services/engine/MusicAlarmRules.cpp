/*
 * Turns typed digits into an alarm time, works out the time left and supplies the texts shown.
 * Keypad::type collects the digits, checks the time at the fourth and returns an outcome; after a
 * refused time the caller must clear the keypad before new digits count.
 */
#include "services/engine/MusicAlarmRules.h"

#include <QStringList>

namespace musicalarm {

namespace {

// A text read as the number its leading digits make (a text without digits is 0).
int leadingNumber(QStringView t) {
    int n = 0;
    for (QChar c : t) {
        if (!c.isDigit())
            break;
        n = n * 10 + c.digitValue();
    }
    return n;
}

const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

int Minut(const QString &loct) {
    // "07:30" gives 7 * 60 + 30 = 450. Reading stops at the colon, so "7:30" gives the same.
    return leadingNumber(QStringView(loct).left(2)) * 60 + leadingNumber(QStringView(loct).right(2));
}

bool isValidTime(const QString &ha) {
    if (ha.size() != 5 || ha[2] != QLatin1Char(':'))
        return false;
    for (int i : {0, 1, 3, 4})
        if (ha[i] < QLatin1Char('0') || ha[i] > QLatin1Char('9'))
            return false;
    return ha.left(2).toInt() <= 23 && ha.mid(3, 2).toInt() <= 59;
}

Keypad::Outcome Keypad::type(QChar key, bool canRing) {
    if (armed)
        return Outcome::Nothing;
    if (digits < 4 && key >= QLatin1Char('0') && key <= QLatin1Char('9')) {
        ++digits;
        ha += key;
        if (digits == 2)
            ha += QLatin1Char(':');
    }
    // With four digits already refused, a further key adds nothing and returns the verdict again,
    // with canRing as it is now.
    if (digits < 4)
        return Outcome::Nothing;
    const bool valid = isValidTime(ha);
    if (valid && canRing) {
        armed = true;
        return Outcome::Armed;
    }
    return valid ? Outcome::NoSound : Outcome::InvalidTime;
}

QString timeLeft(int alarmMinute, int nowMinute) {
    // An alarm at 07:00 (420) seen at 23:00 (1380) gives -960, then 480 after the added day:
    // "8:00". Equal minutes give "0:00".
    int left = alarmMinute - nowMinute;
    if (left < 0)
        left += 1440;
    const int minutes = left % 60;
    return QString::number(left / 60) + QLatin1Char(':') + (minutes < 10 ? QStringLiteral("0") : QString()) +
           QString::number(minutes);
}

QString soundLine(const QString &path) {
    // A path of 46 characters is shown with 14 + 3 + 28 = 45.
    const QString shown = path.size() > 45 ? path.left(14) + QStringLiteral("...") + path.right(28) : path;
    return QStringLiteral("Son : ") + shown;
}

QString keypadHelp() {
    return QStringList{QStringLiteral("Programmez l'alarme sur le pavé numérique : (touches 0 à 9)"),
                       QStringLiteral("    hh de 00 à 23 (heures)"),
                       QStringLiteral("    mm de 00 à 59 (minutes)")}
        .join(kCrLf);
}

QString invalidTimeText() {
    return QStringList{QStringLiteral("HEURE ERRONNEE"), QStringLiteral("   hh de 00 à 23 (heures)"),
                       QStringLiteral("   mm de 00 à 59 (minutes)")}
        .join(kCrLf);
}

QString noSoundText() {
    return QStringList{QStringLiteral("Choisissez un fichier mp3"), QStringLiteral("Pour que l'alarme se déclenche,"),
                       QStringLiteral("Touche OUVRIR un fichier SON.")}
        .join(kCrLf);
}

}  // namespace musicalarm
