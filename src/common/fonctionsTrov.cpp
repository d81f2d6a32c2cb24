/*
 * Reads, checks and writes dates and times in the program's text forms, builds time-stamped names,
 * compares two files and gathers text pieces in a buffer. Text readers strip blanks, cut the text
 * into groups and pass them to one strict digit reader, then report a failure by false or an
 * invalid QDate. The checking functions also rewrite the caller's text in place. Mistakes in dates
 * and times are shown in message boxes, while the file comparison writes its failures to the error
 * journal. One global name is shared with outside code and used up by the next stamped name.
 */
#include "common/fonctionsTrov.h"

#include "common/FileUtils.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fonctionsTrov {

namespace {

// A group of ASCII digits only: a sign, a blank or a letter makes it "not a number".
bool lireNombre(QStringView groupe, int *valeur) {
    // No overflow test is made here, so the caller must bound the length first; the callers below
    // pass four digits at most. *valeur is written only on success.
    if (groupe.isEmpty())
        return false;
    int v = 0;
    for (QChar c : groupe) {
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    *valeur = v;
    return true;
}

QString deuxChiffres(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Division rounded towards minus infinity, as the classic Int() of a quotient.
qint64 divPlancher(qint64 a, qint64 b) {
    // C++ division cuts towards zero: -7 / 2 gives -3 with a remainder. The signs differ, so one
    // is taken off, giving -4.
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Day 0 of the OLE count: 31/12/1899 is 1 and 01/01/1900 is 2.
const QDate kOrigineOle(1899, 12, 30);
constexpr qint64 kOlePremierJour = -657434;  // 01/01/100
constexpr qint64 kOleDernierJour = 2958465;  // 31/12/9999

}  // namespace

QStringView trimBlanks(QStringView texte) {
    // Only the space character is trimmed; tabs and line ends stay. The result is a view into the
    // caller's text, which must outlive it.
    qsizetype debut = 0;
    qsizetype fin = texte.size();
    while (debut < fin && texte.at(debut) == u' ')
        ++debut;
    while (fin > debut && texte.at(fin - 1) == u' ')
        --fin;
    return texte.mid(debut, fin - debut);
}

QString trimBlanks(const QString &texte) { return trimBlanks(QStringView(texte)).toString(); }

QString NettoieTexteCsv(const QString &texte) {
    // Both replacements keep the length: a semicolon would start a new CSV field and a quote would
    // open or close one.
    QString r = texte;
    r.replace(u';', u',');
    r.replace(u'"', u' ');
    return r;
}

QString Mois(const QString &dateTexte) {
    // The final comma adds a thirteenth, empty entry that is not reached, as month() - 1 stays
    // within 0..11.
    static const QStringList noms = QStringLiteral(
        "Janvier,Février,Mars,Avril,Mai,Juin,Juillet,Août,Septembre,Octobre,Novembre,Décembre,").split(u',');
    const QDate d = TexteDate(dateTexte);
    if (!d.isValid()) {
        Dialogs::msgBox(QStringLiteral("Erreur dans Function Mois()\n\nIncompatibilité de type"), Msg::OkOnly);
        return QString();
    }
    return noms.at(d.month() - 1);
}

bool TestChrono(const QDate &date1, const QString &heure1, const QDate &date2, const QString &heure2) {
    // The order is strict: two equal moments give false. Unreadable input also gives false, after
    // the box, so false alone does not prove that the second moment comes first.
    int s1 = 0;
    int s2 = 0;
    if (!date1.isValid() || !date2.isValid() || !LireHeure(heure1, &s1) || !LireHeure(heure2, &s2)) {
        Dialogs::msgBox(QStringLiteral("Erreur de date et/ou d'heure"), Msg::OkOnly, QStringLiteral("TestChrono"));
        return false;
    }
    if (date1 < date2)
        return true;
    if (date1 > date2)
        return false;
    return s1 < s2;
}

QString NbToStr(qint64 n, int longueur) {
    if (longueur < 0)
        return QStringLiteral("???NbToStr");
    // Zeros go in front, then the rightmost characters are kept: 7 on 3 gives "0007", then "007".
    // A longer number loses its leading digits: 12345 on 3 gives "345".
    const QString t = QString(longueur, u'0') + QString::number(n);
    return t.right(longueur);
}

QString NomJour(const QDate &d) {
    if (!d.isValid())
        return QStringLiteral("erreur jour");
    // Qt numbers Monday 1 .. Sunday 7; the names count from Sunday = 1.
    return NomJourNum(d.dayOfWeek() % 7 + 1);
}

QString NomJourNum(int n) {
    // Numbers from 0 to 14 repeat by sevens, so 1 and 8 are both dimanche; anything else,
    // negatives included, falls to the default.
    switch (n) {
    case 0: case 7: case 14: return QStringLiteral("samedi");
    case 1: case 8: return QStringLiteral("dimanche");
    case 2: case 9: return QStringLiteral("lundi");
    case 3: case 10: return QStringLiteral("mardi");
    case 4: case 11: return QStringLiteral("mercredi");
    case 5: case 12: return QStringLiteral("jeudi");
    case 6: case 13: return QStringLiteral("vendredi");
    default: return QStringLiteral("ErreurJour");
    }
}

QString DateCourte(const QDate &d) {
    const QString t = DateTexte(d);
    // "05/03/2024" becomes "05/03/" + "24". An invalid date gives an empty text, since DateTexte
    // returns one.
    return t.left(6) + t.right(2);
}

bool VerifHeure(QString &texte, bool silencieux) {
    // The caller's text is changed even when it is then refused.
    texte = trimBlanks(texte);
    // Seconds are added before the leading zero because the next test relies on the new length:
    // "9:05" becomes "9:05:00", then "09:05:00".
    if (texte.size() == 4 || texte.size() == 5)
        texte += QStringLiteral(":00");
    if (texte.size() == 7)
        texte.prepend(u'0');

    bool valide = false;
    int h = 0, m = 0, s = 0;
    // The length is tested first, so that at(2) and at(5) stay inside the text.
    if (texte.size() == 8 && texte.at(2) == u':' && texte.at(5) == u':') {
        const QStringView v(texte);
        valide = lireNombre(v.mid(0, 2), &h) && h <= 23 && lireNombre(v.mid(3, 2), &m) && m <= 59
                 && lireNombre(v.mid(6, 2), &s) && s <= 59;
    }
    if (valide)
        return true;
    if (!silencieux)
        Dialogs::msgBox(QStringLiteral("L'heure n'est pas correcte.\rFormat de l'heure hh:mm:ss ou hh:mm\r"
                                       "Veuillez rectifier."),
                        Msg::OkOnly, QStringLiteral("Format de l'Heure"));
    return false;
}

bool VerifDate(QString &texte, bool silencieux) {
    texte = trimBlanks(texte);
    bool valide = false;
    if (texte.size() == 10 && texte.at(2) == u'/' && texte.at(5) == u'/') {
        const QStringView v(texte);
        // Month and year are read and bounded before the day, because daysInMonth needs both to be
        // valid.
        int j = 0, m = 0, a = 0;
        // Every caller turns the text into a date next, so a day the calendar
        // lacks (29/02 of a common year, 31/04) is refused like any wrong date.
        valide = lireNombre(v.mid(3, 2), &m) && m >= 1 && m <= 12 && lireNombre(v.mid(0, 2), &j)
                 && lireNombre(v.mid(6, 4), &a) && a >= 1753 && a <= 9999 && j >= 1
                 && j <= QDate(a, m, 1).daysInMonth();
    }
    if (valide)
        return true;
    if (!silencieux)
        Dialogs::msgBox(QStringLiteral("La date n'est pas correcte.\rFormat de la date jj/mm/aaaa\r"
                                       "Veuillez rectifier."),
                        Msg::OkOnly, QStringLiteral("Format de la date"));
    return false;
}

QString SecEnHeure(qint64 &secondes, bool court) {
    // One day is added, in the caller's own variable: -90 becomes 86310, written 23:58:30.
    if (secondes < 0)
        secondes += 86400;
    // Rounding down keeps minutes and seconds within 0..59 even for a total still below zero.
    // Hours are not wrapped at 24: 90000 gives 25:00:00.
    const qint64 h = divPlancher(secondes, 3600);
    const qint64 r = secondes - 3600 * h;
    const qint64 m = divPlancher(r, 60);
    const qint64 s = r - 60 * m;

    QString heures = QString::number(h);
    // Only the short form pads the hour: 32700 seconds gives "09:05" when short, "9:05:00"
    // otherwise.
    if (court && heures.size() == 1)
        heures.prepend(u'0');
    QString t = heures + u':';
    if (m < 10)
        t += u'0';
    t += QString::number(m);
    if (court)
        return t;
    t += u':';
    if (s < 10)
        t += u'0';
    t += QString::number(s);
    return t;
}

qint64 HeureEnSec(const QString &texte) {
    int s = 0;
    // An unreadable time counts as 0, which the caller cannot tell from midnight.
    return LireHeure(texte, &s) ? s : 0;
}

QString soustraire(const QString &heure, qint64 minutes) {
    // The time of day is a 32-bit count of seconds: beyond it the subtraction overflows.
    constexpr qint64 bas = std::numeric_limits<qint32>::min();
    constexpr qint64 haut = std::numeric_limits<qint32>::max();
    // Clamping comes before the multiplication so that the product fits in 64 bits; the test below
    // still looks at the unclamped minutes.
    const qint64 retrait = 60 * std::clamp<qint64>(minutes, bas, haut);
    const qint64 t = HeureEnSec(heure) - retrait;
    if (minutes < bas || minutes > haut || retrait < bas || retrait > haut || t < bas || t > haut) {
        Dialogs::msgBox(QStringLiteral("Dépassement de capacité dans fonction soustraire (temps)"), Msg::OkOnly);
        return heure;
    }
    // SecEnHeure may change its argument, hence a copy. It also brings a time before midnight back
    // into the day: "00:10:00" less 15 minutes is -300, written 23:55:00.
    qint64 sec = t;
    return SecEnHeure(sec, false);
}

// Serves once: when not empty, it replaces the name given to the next NomHorodate, which clears
// it. It must be set again before each call that needs it.
QString nomSauvegarde;

QString NomHorodate(const QString &nomAgenda) {
    const QString nom = nomSauvegarde.isEmpty() ? nomAgenda : nomSauvegarde;
    nomSauvegarde.clear();
    // The clock is read once, so the date and the time cannot fall on two sides of midnight.
    const QDateTime now = Clock::now();
    const QDate d = now.date();
    QString texte = QString::number(d.year()) + "-" + QString::number(d.month()) + "-" + QString::number(d.day()) +
                    "_" + now.time().toString("hh:mm:ss");
    // Done before the name is added, so only the stamp's colons change. Month and day are not
    // padded: 2024-3-5_09'07'02_ and the name.
    texte.replace(':', '\'');
    return texte + "_" + nom;
}

QString NomEstampille(const QString &nom) {
    const QDateTime now = Clock::now();
    const QDate d = now.date();
    const QTime h = now.time();
    // Fixed widths make these names sort in time order, as in 2024-03-05_09-07-02_. The name is
    // joined afterwards, so a "%1" inside it is not taken for a place to fill.
    return QStringLiteral("%1-%2-%3_%4-%5-%6_")
               .arg(d.year(), 4, 10, QLatin1Char('0'))
               .arg(deuxChiffres(d.month()), deuxChiffres(d.day()), deuxChiffres(h.hour()),
                    deuxChiffres(h.minute()), deuxChiffres(h.second()))
           + nom;
}

bool CmpSameFiles(const QString &fichier1, const QString &fichier2) {
    using namespace sub_dir_to_array_and_more_file_manip;
    // The backup calls this unattended: a failure goes to the error journal and
    // counts as "different", so the copy is made again rather than skipped.
    const QString p1 = FileUtils::localPath(fichier1);
    const QString p2 = FileUtils::localPath(fichier2);
    const QString tag = QStringLiteral(" CmpSameFiles  fichier ");

    // Both paths are checked before either file is opened. The journal gets the path as the caller
    // wrote it, not the local one.
    for (const QString *p : {&p1, &p2}) {
        // Pipes, sockets and devices are never opened: reading one could block for ever.
        int numero = 0;
        QString description;
        if (!FileUtils::openableFile(*p, &numero, &description)) {
            ErrorJournal::appendError(numero, description, tag, p == &p1 ? fichier1 : fichier2);
            return false;
        }
    }
    // Different sizes settle the answer without reading any content.
    if (QFileInfo(p1).size() != QFileInfo(p2).size())
        return false;

    QFile f1(p1);
    QFile f2(p2);
    if (!RegularFile::openForReading(f1)) {
        ErrorJournal::appendError(75, FileUtils::errorDescription(75), tag, fichier1);
        return false;
    }
    if (!RegularFile::openForReading(f2)) {
        ErrorJournal::appendError(75, FileUtils::errorDescription(75), tag, fichier2);
        return false;
    }
    constexpr qint64 kBloc = 64 * 1024;
    for (;;) {
        const QByteArray a = f1.read(kBloc);
        const QByteArray b = f2.read(kBloc);
        // An empty read can also mean a failure, so both files must be at their end too. Two empty
        // files are found equal here on the first pass.
        if (a.isEmpty() && b.isEmpty() && f1.atEnd() && f2.atEnd())
            return true;
        // A read error is written to the journal; a file that merely changed length gives
        // "different" without a line.
        if (a.size() != b.size()) {
            // One of the files changed or failed under us.
            if (f1.error() != QFileDevice::NoError || f2.error() != QFileDevice::NoError)
                ErrorJournal::appendError(57, FileUtils::errorDescription(57), tag,
                                          f1.error() != QFileDevice::NoError ? fichier1 : fichier2);
            return false;
        }
        if (a != b)
            return false;
        if (a.isEmpty())
            return true;
    }
}

QString ChampCsv(QString texte, const QString &guillemet) {
    // Quotes go before the trim, so blanks just inside them are trimmed as well. Semicolons go
    // after it, so a blank beside an outer one stays: "; a" gives " a".
    texte.remove(u'"');
    texte = trimBlanks(texte);
    texte.remove(u';');
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return guillemet + texte + guillemet;
}

QString DateTexte(const QDate &d) {
    if (!d.isValid())
        return QString();
    return deuxChiffres(d.day()) + u'/' + deuxChiffres(d.month()) + u'/'
           + QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
}

QDate TexteDate(const QString &texte) {
    const QStringList parts = trimBlanks(texte).split(u'/');
    if (parts.size() != 3)
        return QDate();
    int j = 0, m = 0, a = 0;
    // The sizes are tested before the digits are read, which bounds the numbers. One-digit days
    // and months pass, so "5/3/2024" is read here although VerifDate refuses it.
    if (parts[0].size() > 2 || parts[1].size() > 2 || parts[2].size() != 4 || !lireNombre(parts[0], &j)
        || !lireNombre(parts[1], &m) || !lireNombre(parts[2], &a))
        return QDate();
    return QDate(a, m, j);  // invalid for a day the calendar lacks
}

bool LireHeure(const QString &texte, int *secondes) {
    const QStringList parts = trimBlanks(texte).split(u':');
    if (parts.size() != 2 && parts.size() != 3)
        return false;
    int h = 0, m = 0, s = 0;
    if (parts[0].isEmpty() || parts[0].size() > 2 || !lireNombre(parts[0], &h) || h > 23)
        return false;
    // Minutes and seconds of one digit read as the system's time parser reads them ("9:5" is 09:05).
    if (parts[1].isEmpty() || parts[1].size() > 2 || !lireNombre(parts[1], &m) || m > 59)
        return false;
    if (parts.size() == 3 && (parts[2].isEmpty() || parts[2].size() > 2 || !lireNombre(parts[2], &s) || s > 59))
        return false;
    // A null pointer is accepted when only validity matters. The largest value is 86399, and a
    // refused text leaves *secondes untouched.
    if (secondes)
        *secondes = h * 3600 + m * 60 + s;
    return true;
}

double DateVersOle(const QDate &d) {
    // The origin day also gives 0, so OleVersDate turns this value into 30/12/1899, not into an
    // invalid date.
    if (!d.isValid())
        return 0.0;  // the empty date value
    return double(kOrigineOle.daysTo(d));
}

QDate OleVersDate(double ole) {
    // A NaN would pass both range comparisons below and reach the integer conversion, which is
    // undefined for it.
    if (!std::isfinite(ole))
        return QDate();
    // The whole part is the day on both sides of the origin (-1.5 is 29/12/1899 at noon).
    const double jour = std::trunc(ole);
    if (jour < double(kOlePremierJour) || jour > double(kOleDernierJour))
        return QDate();
    return kOrigineOle.addDays(qint64(jour));
}

}  // namespace fonctionsTrov

void CStringBuffer::Append(const QString &texte) {
    // count_ is the number of pieces held, capacity_ the number of slots in items_. Slots are
    // added 256 at a time, so the 257th piece brings them to 512.
    if (count_ == capacity_) {
        capacity_ += 256;
        items_.resize(capacity_);
    }
    items_[count_] = texte;
    ++count_;
}

QString CStringBuffer::Value() const {
    QString r;
    // Stops at count_, as the slots beyond it hold no piece.
    for (int i = 0; i < count_; ++i)
        r += items_.at(i);
    return r;
}

void CStringBuffer::Clear() {
    // The list and both counters are reset together: a capacity_ left above zero would make Append
    // write into a slot that no longer exists.
    items_ = QStringList();
    count_ = 0;
    capacity_ = 0;
}

void CStringBuffer::Store(const QString &texte) {
    Clear();
    Append(texte);
}
