#pragma once
#include "agenda/engine/EvAgenda.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The export documents of the agenda, built without a window: the events pass
// (which records go out, and the appointments of each day), the RTF document
// (title, events table, month calendars), the HTML page and the CSV file of
// month calendars, and the page head taken from css\style.css.
namespace Rtf {
class Document;
}

namespace ExportDocuments {

// What the export window's controls ask for.
struct Selection {
    QDate debut;                  // txtDate(0)
    QDate fin;                    // txtDate(1)
    bool alertes = false;         // chkAlerte: alerts, inactive ones included
    bool rendezVous = false;      // chkRdv: appointments of every priority
    bool commentaires = false;    // chkComment: the comment column of the RTF table
    bool calendrier = true;       // chkCalen: the month calendars
    bool tableauComptes = false;  // chkTabComptes: HTML accounts table beside each month
};

// tabRdv: one entry per day of the range holding exported appointments, ascending.
struct RdvDuJour {
    QDate jour;
    qint32 nombre = 0;
};
using TabRdv = QList<RdvDuJour>;

// Rows of a table of texts: rows[i][j] is row i + 1, column j + 1.
using TableTextes = QList<QStringList>;

// Told each progress text the label of the export window shows.
using Progression = std::function<void(const QString &)>;

// ---- The events pass (tableEvents) ----

struct Evenements {
    QList<double> largeurs;  // column widths in centimetres
    TableTextes lignes;      // one row per exported record, no header row
    TabRdv tabRdv;
};
// Records in file order; reading stops at the first record dated after `fin`.
Evenements tableEvents(const QList<EvAgenda> &records, const Selection &selection,
                       const Progression &progression = {});

// The records of agenda\agenda.dat as the agenda counts them. A missing file is
// an agenda without events; false with the reason when it cannot be read.
bool lireAgenda(QList<EvAgenda> *records, QString *erreur);

// ---- Month calendars, the same grid in every format ----

// The first day of each month from the month of `debut` to that of `fin`.
QList<QDate> moisExportes(const QDate &debut, const QDate &fin);
// Row 1 the day names; then week rows, Monday to Sunday: " " + day, plus
// "   " + count + " Rdv " on a day of tabRdv; empty cells around the month.
TableTextes grilleMois(const QDate &mois, const TabRdv &tabRdv, bool nomsAlignes);
// "DÉCEMBRE" for any date of December.
QString moisMajuscules(const QDate &mois);
// "Exportation calendrier : Décembre 2026".
QString texteProgressionCalendrier(const QDate &mois);

// ---- RTF ----

struct Resultat {
    bool ok = false;
    QByteArray octets;  // the file, when ok
    QString procedure;  // where it failed ("InsertTabl"...)
    QString erreur;     // the message to show, when not ok
    TabRdv tabRdv;      // the appointments of each day, from the events pass
};

// "\b DETAIL des EVENEMENTS \b0 \par " CR LF "Edition du jj/mm/aaaa \par ".
QString titreRtf(const QDate &aujourdhui);
// "\b DÉCEMBRE 2026 \b0 \par ", escaped.
QString titreMoisRtf(const QDate &mois);
// The message of a table that could not be built.
QString messageInsertTabl(const QString &description);
// One bordered table fragment (InsertTabl); progress on rows 1, 11, 21... unless notProgLab.
bool InsertTabl(const QList<double> &largeurs, const TableTextes &tabText, int align, bool notProgLab,
                QString *fragment, QString *erreur, const Progression &progression = {});

// Appends one raw RTF fragment at the end of the document.
void AjouteRtf(Rtf::Document &doc, const QString &texte);
// Appends the month calendars, each its title then its table; false with the
// message of the table that could not be built.
bool calendrierRtf(Rtf::Document &doc, const Selection &selection, const TabRdv &tabRdv, QString *erreur,
                   const Progression &progression = {});

// The whole RTF file: title block, events table, then one titled calendar per month.
Resultat documentRtf(const QList<EvAgenda> &records, const Selection &selection, const QDate &aujourdhui,
                     const Progression &progression = {});

// ---- HTML ----

// The built-in style sheet: its 19 lines, each followed by CR LF.
QString feuilleIntegree();
// &, <, > and double quotes as entities.
QString echapperHtml(const QString &texte);

struct Feuille {
    bool ok = false;
    QString tete;     // the page head
    QString chemin;   // <data root>/css/style.css
    bool creee = false;
    QString erreur;
};
// css\style.css with its line breaks dropped; when it is missing, the shipped
// sheet (or the built-in one) is written to css\style.css and css\style_par_defaut.css
// and is the head as it stands.
Feuille lireOuCreerFeuille();

QString InsertTablHtml(const TableTextes &tabText, bool notProgLab, bool tableauComptes,
                       const Progression &progression = {});
QString calendrierHtml(const Selection &selection, const TabRdv &tabRdv, const Progression &progression = {});
// head + calendars (when asked) + "</body></html>".
QString texteHtml(const QString &tete, const Selection &selection, const TabRdv &tabRdv,
                  const Progression &progression = {});

// ---- CSV ----

QString InsertTablCsv(const TableTextes &tabText, bool notProgLab, const Progression &progression = {});
QString calendrierCsv(const Selection &selection, const TabRdv &tabRdv, const Progression &progression = {});
QString texteCsv(const Selection &selection, const TabRdv &tabRdv, const Progression &progression = {});

// ---- Files ----

// The text of an HTML or CSV export as the file stores it: code page 1252 (HTML:
// characters it lacks as &#N;), then CR LF.
QByteArray octetsHtml(const QString &texte);
// The page with <meta charset="windows-1252"> at the start of its head (in front
// when it has none), so that every browser reads its accents right; a page that
// names its character set already is left as it is.
QString avecJeuDeCaracteres(const QString &page);
QByteArray octetsCsv(const QString &texte);

// Writes a whole export file; an existing file of that name is replaced only
// once the new one is complete. False with the reason when it cannot.
bool ecrireFichier(const QString &chemin, const QByteArray &octets, QString *erreur);
// The same write without the message: `ouvertureRefusee` tells a file that could
// not be opened (or created) from a write that failed on the way.
bool ecrireDocument(const QString &chemin, const QByteArray &octets, bool *ouvertureRefusee);

}  // namespace ExportDocuments
