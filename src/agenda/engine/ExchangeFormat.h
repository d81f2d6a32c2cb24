#pragma once
#include "agenda/engine/EvAgenda.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

// The text exchange format: agenda events as one header line, then one line per
// event, each field between quote characters, fields joined by a separator. A
// spreadsheet opens it; the agenda imports it back. Files are Windows-1252 and
// every line ends with CR LF; a field may hold a bare LF, so only CR LF ends a line.

namespace fonctionsTrov {

// One record as one line, without its line end: title, date ("jj/mm/aaaa"), start,
// end, comment, picture, reminder code, beep, saved code and the reminder label,
// each cleaned by ChampCsv with `guillemet`, joined by `separateur`.
QString EvenementEnLigne(const EvAgenda &record, const QString &guillemet, const QString &separateur);

}  // namespace fonctionsTrov

namespace ExchangeFormat {

// The label of field 10: "Rendez-vous" for every code below -7, "Inactif" for
// -1 to -7, "Rappel 5'"... for 1 to 7, empty otherwise.
QString libelleRappel(int codeRappel);
// The same rule for the selections of the export and the import: any code below
// -7 is an appointment, the others are alerts.
bool estRendezVous(const EvAgenda &record);

// The header the text export writes (nine quoted titles joined by ";"), and the
// bare form of the same titles, the only two first lines the import takes as is.
QString enTete();
QString enTeteSansGuillemets();
bool enTeteAccepte(const QString &ligne);
// The header of the archive browser's text exports: the nine titles and "Type de
// Rappel", each between `guillemet`, joined by `separateur`.
QString enTeteArchives(const QString &guillemet, const QString &separateur);

// The title of a record that lireLigne could not read ("&#erReur#"), without its padding.
QString marqueurErreur();
bool estMarqueurErreur(const EvAgenda &record);

struct LigneVerifiee {
    bool valide = false;
    QDate dateLigne;  // field 2, when it reads
};

// The check every line after the header passes before anything is imported:
// at most ten fields, a "jj/mm/aaaa" date that exists, a start time, a picture
// number of 1 or more, a reminder code from -10 to 7, a beep flag 0 or 1; and
// lireLigne reads it (so a line of eight fields, without the saved code, fails).
LigneVerifiee verifieLigne(const QString &ligne);

// One line as a record. A field missing or not converting gives the marker title
// (the record keeps the fields read before it).
EvAgenda lireLigne(const QString &ligne);
// Both at once, from one copy of the line: the check's verdict, and in `record`
// what lireLigne reads.
LigneVerifiee verifieEtLit(const QString &ligne, EvAgenda *record);

// The same check and reading straight from a line's bytes, without making its
// texts: the record as the data file stores it. Taken only where both roads
// agree byte for byte: false (`out` untouched) when the line holds a byte that
// the text road would read otherwise, that is a byte above 127 outside the title
// and the comment, or in a file read as UTF-8, or one the code page does not
// give back as it reads it. The caller then decodes the line and takes
// verifieEtLit.
struct LigneOctets {
    bool valide = false;
    QDate date;            // valide: the date of field 2
    int secondes = 0;      // valide: the start time in seconds of the day
    bool heureLue = false; // valide: LireHeure reads the stored start time (else secondes is 0)
    char record[EvAgenda::kLength];  // valide: the record's 274 bytes
};
bool verifieEtLitOctets(const char *ligne, qsizetype longueur, bool utf8, LigneOctets *out);

// File bytes and texts, Windows-1252 both ways.
QString decoderFichier(const QByteArray &octets);
QByteArray encoderFichier(const QString &texte);
// The lines of a file's text. Only CR LF ends a line; a last line without its
// CR LF still counts, and a final CR LF opens no empty line.
QStringList decouperLignes(const QString &texte);

// ---- The text export (the export window's "Exporter en .txt") ----

struct SelectionExport {
    QDate debut;             // txtDate(0)
    QDate fin;               // txtDate(1)
    bool rendezVous = true;  // chkRdv
    bool alertes = true;     // chkAlerte
};

struct ResultatExport {
    bool ok = false;
    int evenements = 0;  // record lines written after the header
    QString erreur;      // why it failed, in French
};

// The whole export file as bytes, from records in file order: header, then the
// records of the range and kinds chosen (the first date after `fin` ends it).
QByteArray texteExport(const QList<EvAgenda> &records, const SelectionExport &selection, int *evenements = nullptr);
// The same bytes, made straight from the records as the data file holds them (a
// `RecordFile::counted` buffer), without decoding them into texts first.
QByteArray texteExport(const QByteArray &records, const SelectionExport &selection, int *evenements = nullptr);

// Writes the export of agenda\agenda.dat to `chemin` (a new file, or one that
// replaces a file of that name whole). Shows nothing.
ResultatExport exporterTexte(const QString &chemin, const SelectionExport &selection);

// The spreadsheet notice the export window shows after its first text export of the run.
QString avisTableur();

}  // namespace ExchangeFormat
