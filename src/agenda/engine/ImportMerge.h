#pragma once
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/EvAgenda.h"

#include <QDate>
#include <QString>
#include <functional>

// The import of a text exchange file into agenda\agenda.dat, without its window:
// the check of the chosen file, line by line, and the merge of its events with
// the agenda's in date and start-time order, after a safety copy.
namespace ImportMerge {

// What the check of a file found. Lines are numbered from 1, line 1 being the
// first line after the header.
struct AnalyseFichier {
    bool lisible = false;        // the file opened, read, and holds a first line
    bool enTeteReconnu = false;  // its first line is one of the two accepted headers
    int nbEvenements = 0;        // lines after the header (all valid when ligneFautive is 0)
    int ligneFautive = 0;        // the first line that fails the check, 0 when none
    QString texteLigneFautive;   // that line as the file holds it
    QDate premiereDate;          // the span of the events' dates (earliest, latest)
    QDate derniereDate;
    QString refus;               // not read: what stands in the file's place (a pipe...), named
};

// Reads and checks the whole file; shows nothing.
AnalyseFichier analyserFichier(const QString &chemin);

// How the check ended, as the import window goes on from it.
enum class IssueVerification {
    Accepte,      // every line valid: the options open when nbEvenements > 0
    Abandonne,    // unknown header and the user answered No (the window's answer)
    LigneFautive, // a line fails the check: the window shows messageLigneFautive
    NonConforme,  // the file could not be read: the window shows "Le format du fichier n'est pas conforme", then the format help
};

// The check's verdict, for the import window to tell the user in this order:
// the unknown-header question first (a No ends there, Abandonne), then the faulty
// line's box. An unreadable file gets its two boxes and nothing else.
struct Verification {
    IssueVerification issue = IssueVerification::NonConforme;
    AnalyseFichier analyse;
    bool questionEnTete = false;  // readable, but its first line is no known header: ask before going on
    QString messageErreur;        // LigneFautive: messageLigneFautive(...); NonConforme: messageNonConforme()
    QString dateDebut;  // txtDate(0): the earliest date, "jj/mm/aaaa" (empty without events)
    QString dateFin;    // txtDate(1): the latest date
};

// The check the import window runs when a file has been chosen. Shows nothing:
// the verdict says which boxes the window shows.
Verification verifierFichier(const QString &chemin);

// The window's texts.
QString titreQuestionEnTete();  // "Corvane - Agenda : Importer des événements"
QString questionEnTete();
QString messageLigneFautive(int numero, const QString &ligne);
QString messageNonConforme();   // "Le format du fichier n'est pas conforme"
QString titreAideFormat();      // "Format de fichier pour importation"
QString aideFormat();
// labNbEv: the count and the span of an accepted file.
QString texteNbEvenements(int nombre, const QString &dateDebut, const QString &dateFin);
// The box after a successful import, naming the safety copy.
QString messageSucces(const QString &nomCopieSecurite);
// "L'importation n'a pas réussi.", then the reason after an empty line when there is one.
QString messageEchec(const QString &raison = QString());
QString messageOrdreDates();    // the start date after the end date

struct OptionsImport {
    QDate debut;                  // txtDate(0)
    QDate fin;                    // txtDate(1)
    bool alertes = false;         // chkAlerte: every record whose code is -7 or more
    bool rendezVous = true;       // chkRdv: codes below -7
    bool ignorerDoublons = true;  // chkDoubl: same date and title as a record of the agenda
};

struct ResultatImport {
    bool remplace = false;     // agenda\agenda.dat now holds the merge
    QString nomCopieSecurite;  // the safety copy's name in agenda\sauvegardes
    int importes = 0;          // records taken from the file
    int doublons = 0;          // lines passed over as already in the agenda
    QString erreur;            // why it failed, in French
};

// The merge: the file's lines (after its first line) are checked and read again,
// sorted by date and start time (lines of the same moment keep the file's order),
// filtered by range, kind and duplicates, and merged with the agenda's records,
// an imported record going before the agenda's records of the same moment. The
// previous agenda.dat goes to agenda\sauvegardes\<NomEstampille("save_agenda.dat")>,
// then the merged copy replaces agenda.dat in one step, both through the agenda's
// engine (its change signal follows; its beforeReplace hook sees both copies). Any failure leaves
// agenda.dat as it was. Shows nothing but TestChrono's box for an agenda record
// whose date or start time does not read.
// The caller then reloads the agenda (LoadVar, without fetching the FTP copy)
// and schedules the upload; the planner refills from the engine's signal.
ResultatImport importer(const QString &chemin, const OptionsImport &options,
                        AgendaEngine &moteur = AgendaEngine::shared());

// The duplicate key of a record: its date "jj/mm/aaaa", one blank, its title
// without the blanks at its ends (the form of the editor's date list).
QString cleDoublon(const EvAgenda &record);

}  // namespace ImportMerge
