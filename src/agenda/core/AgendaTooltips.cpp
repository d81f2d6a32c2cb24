/*
 * Turns the help bubbles of two windows on or off by walking a fixed table of control names and
 * texts for each window. Each name is expanded into its accepted spellings, the matching widget is
 * searched for under the window, and its tooltip is set or emptied. A control that is not found is
 * skipped and simply not counted. The remaining functions convert the switch's value to and from
 * its stored text; apart from the tables, built once on first use, no state is kept here.
 */
#include "agenda/core/AgendaTooltips.h"

#include <QRegularExpression>
#include <QWidget>

namespace AgendaTooltips {

namespace {

// The literals are turned into QString as UTF-8, so this source must stay in that encoding or the
// accented letters will show wrongly. A control name must match the window's object name, letter
// case included.
QList<Entry> editorEntries() {
    return {
        {"labToday", "Les événements du jour selectionné"},
        {"cmbDate", "Tapez Ici votre recherche d'événements"},
        {"listDay", "Cliquez sur la liste, l'évément correspondant sera édité."},
        {"UpDownEvent", "Faire défiler les événements"},
        {"labNumbEvent", "n° d'enregistrement dans le fichier agenda.dat"},
        {"cmbNameEvent", "Titre de l'événement (max 40 caractères)"},
        {"Image1", ".../Corvane/Agenda/images/100 x 65.gif"},
        {"ChkSon", "Emettre des beeps au déclenchement de l'événement"},
        {"txtDate", "Date de l'événement Cliquez sur le calendrier ou tapez jj/mm/aaaa"},
        {"LabHeure", "Heure système"},
        {"txtHeure(0)", "Heure début de l'événement = déclenchement Beeps"},
        {"rtbComment", "Commentaire (pour info) (maxi 200 caractères)"},
        {"cmdNew", "Ajouter un événement Validez chaque case avec Entrée"},
        {"cmdDel", "Supprimer l'événement en cours"},
        {"cmdClose", "Fermer cette fenêtre, Agenda programmé en tâche de fond"},
        {"cmdValid", "Enregistrer les changements"},
        {"MonthView1", "Cliquez, la date s'incrit dans \"Date\" (Today pour aujourd'hui)"},
        {"cmdParam", "Paramètres, Options..."},
        {"cmdImport", "Importer des événements (depuis fichier.txt ou .csv)"},
        {"cmdExport", "Exporter l'agenda (.txt)"},
        {"cmdAddIm", "Ajouter une image (100 x 65 .gif)"},
        {"ListResult", "Affichage des résultats de la recherche"},
        {"OptionRap(2)", "Alerte déclenchée toutes les 15 minutes"},
        {"OptionRap(3)", "Alerte déclenchée toutes les heures"},
        {"OptionRap(4)", "Alerte déclenchée tous les jours"},
        {"OptionRap(5)", "Alerte déclenchée toutes les semaines"},
        {"OptionRap(6)", "Alerte déclenchée tous les mois"},
        {"OptionRap(7)", "Alerte déclenchée une seule fois"},
    };
}

// Kept apart from the editor's list because some names, such as txtDate, exist in both windows
// with different texts.
QList<Entry> plannerEntries() {
    return {
        {"cmdActu", "Actualiser la grille"},
        {"cmdEdit", "Ouvrir la fenêtre Agenda (édition)"},
        {"cmdMoinsMois", "Défiler par 3 mois"},
        {"cmdParam", "Paramètres, Options..."},
        {"cmdPlusMois", "Défiler par 3 mois"},
        {"cmdPrint", "Exporter vers Rtf"},
        {"cmdScroll(0)", "Alerte précédente"},
        {"cmdScroll(1)", "Alerte Suivante"},
        {"cmdScroll(2)", "RDV précédent"},
        {"cmdScroll(3)", "RDV Suivant"},
        {"cmdSemPlusMoins(0)", "Semaine Précédente"},
        {"cmdSemPlusMoins(1)", "Semaine Suivante"},
        {"MSHF", "Clic Droit pour afficher le menu"},
        {"cmbFileRemote", "Changer d'Agenda (ftp)"},
        {"OptReso(0)", "Résoltion de la grille"},
        {"OptReso(1)", "Résoltion de la grille"},
        {"OptReso(2)", "Résoltion de la grille"},
        {"OptReso(3)", "Résoltion de la grille"},
        {"txtDate", "Entrez une date jj/mm/aaaa [Entrée]"},
        {"TxtHdeb(0)",
         "Heure début d'affichage hh:mm (defaut 08:00) Les événements avant seront affichés dans la grille à "
         "partir de cette heure"},
        {"TxtHdeb(1)", "Heure de fin d'affichage hh:mm"},
    };
}

}  // namespace

// Both lists are built on the first call, whichever window is asked for, and live until the
// program ends, so the returned reference stays valid.
const QList<Entry> &table(Window w) {
    static const QList<Entry> editor = editorEntries();
    static const QList<Entry> planner = plannerEntries();
    return w == Window::Editor ? editor : planner;
}

QStringList objectNames(const QString &control) {
    // The pattern is anchored at both ends: only a name followed by a number in parentheses counts
    // as an array control. "cmdNew" does not match and is returned as its single spelling.
    static const QRegularExpression arrayName(QStringLiteral("^(\\w+)\\((\\d+)\\)$"));
    const QRegularExpressionMatch m = arrayName.match(control);
    if (!m.hasMatch())
        return {control};
    const QString base = m.captured(1), index = m.captured(2);
    // "TxtHdeb(1)" is captured as "TxtHdeb" and "1", giving "TxtHdeb(1)", "TxtHdeb_1",
    // "TxtHdeb[1]" and "TxtHdeb1", in that order of preference.
    return {control, base + u'_' + index, base + u'[' + index + u']', base + index};
}

QWidget *findControl(QWidget *root, const QString &control) {
    if (!root)
        return nullptr;
    // Spellings are tried one after the other over the whole tree, so an earlier spelling wins
    // wherever its widget stands. The root is compared separately because findChild looks only at
    // descendants, at any depth.
    for (const QString &name : objectNames(control)) {
        if (root->objectName() == name)
            return root;
        if (QWidget *w = root->findChild<QWidget *>(name))
            return w;
    }
    return nullptr;
}

int apply(QWidget *root, Window w, bool Flag) {
    int found = 0;
    for (const Entry &e : table(w)) {
        if (QWidget *c = findControl(root, e.control)) {
            // Switching off erases the text from the widget; switching on takes it from the table
            // again. A tooltip set elsewhere on a listed control is therefore lost either way.
            c->setToolTip(Flag ? e.text : QString());
            ++found;
        }
    }
    return found;
}

// A null window is harmless: findControl returns null for each entry, so apply changes nothing and
// returns 0.
void ToolTipActiv(bool Flag, QWidget *editor, QWidget *planner) {
    apply(editor, Window::Editor, Flag);
    apply(planner, Window::Planner, Flag);
}

QString switchTooltip() { return QStringLiteral("Activer/ Désactiver les bulles d'aide"); }

QString registryValue(int checkValue) { return QString::number(checkValue); }

int storedSwitchValue(const QString &stored) {
    // Blanks around the value are ignored, but the rest must match exactly: " 1 " gives 1, while
    // "01", "true" and an empty text all fall through to 2.
    const QString t = stored.trimmed();
    if (t == QLatin1String("0"))
        return 0;
    if (t == QLatin1String("1"))
        return 1;
    return 2;
}

}  // namespace AgendaTooltips
