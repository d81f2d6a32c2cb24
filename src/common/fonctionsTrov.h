#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

// Shared date, time and text procedures. Dates as text are always "jj/mm/aaaa",
// times "hh:mm:ss", month and weekday names French, whatever the locale.
namespace fonctionsTrov {

QString NettoieTexteCsv(const QString &texte);
QString Mois(const QString &dateTexte);
bool TestChrono(const QDate &date1, const QString &heure1, const QDate &date2, const QString &heure2);
QString NbToStr(qint64 n, int longueur);
QString NomJour(const QDate &d);
QString NomJourNum(int n);
QString DateCourte(const QDate &d);
bool VerifHeure(QString &texte, bool silencieux);
bool VerifDate(QString &texte, bool silencieux);
QString SecEnHeure(qint64 &secondes, bool court);
qint64 HeureEnSec(const QString &texte);
QString soustraire(const QString &heure, qint64 minutes);
QString NomEstampille(const QString &nom);

// A one-shot replacement for the agenda's name in the next copy that NomHorodate
// names: the change of remote agenda sets it to the agenda the local file holds.
extern QString nomSauvegarde;
// "2024-3-7_09'05'03_agenda.dat": date without leading zeros, time with "'" for ":",
// then nomSauvegarde (emptied here) or else `nomAgenda` (the remote agenda in use).
// Names the copies taken before an FTP download and before a restore.
QString NomHorodate(const QString &nomAgenda);
bool CmpSameFiles(const QString &fichier1, const QString &fichier2);
QString ChampCsv(QString texte, const QString &guillemet);

// Blanks are spaces only: what the entry fields and the records' padding leave
// at both ends. Tabs and line breaks stay.
QString trimBlanks(const QString &texte);
QStringView trimBlanks(QStringView texte);

// The fixed text forms, whatever the locale.
QString DateTexte(const QDate &d);                    // "jj/mm/aaaa"
QDate TexteDate(const QString &texte);                // reads "jj/mm/aaaa" (and "j/m/aaaa"); invalid otherwise
bool LireHeure(const QString &texte, int *secondes);  // "h:mm", "hh:mm:ss"...; false when not a time of day

// OLE Automation dates: days since 30/12/1899 as a double.
double DateVersOle(const QDate &d);
// The date part of an OLE date; invalid for NaN, infinities and values outside 01/01/100 .. 31/12/9999.
QDate OleVersDate(double ole);

}  // namespace fonctionsTrov

// A growable text buffer (grows by 256 slots).
class CStringBuffer {
public:
    void Append(const QString &texte);
    QString Value() const;
    void Clear();
    void Store(const QString &texte);
    int count() const { return count_; }
    int capacity() const { return capacity_; }
private:
    QStringList items_;
    int count_ = 0;
    int capacity_ = 0;
};
