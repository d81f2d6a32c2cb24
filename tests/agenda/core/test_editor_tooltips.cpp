/*
 * Checks how the help bubbles of the editor and planner windows are switched on and off from two
 * tables of control names and texts. Plain windows filled with buttons bearing those names stand
 * for the real forms, since controls are found by object name. ToolTipActiv handles both windows
 * in one call and apply handles one, and each leaves controls outside the window's table alone.
 * The last test covers how the stored switch setting is read.
 */
#include "agenda/core/AgendaTooltips.h"
#include "support/TestEnv.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>

namespace {

// A window whose controls carry the given object names, inside a nested frame or two.
std::unique_ptr<QWidget> windowWith(const QStringList &names) {
    // The returned window owns the frames and buttons through Qt's parent links, so they are
    // destroyed with it.
    auto w = std::make_unique<QWidget>();
    auto *frame = new QWidget(w.get());
    auto *inner = new QWidget(frame);
    int i = 0;
    for (const QString &n : names) {
        // Buttons alternate between the inner and outer frame, the first going to the inner one,
        // so a search limited to direct children would find none.
        QWidget *c = new QPushButton(i++ % 2 ? frame : inner);
        c->setObjectName(n);
    }
    return w;
}

// A missing control gives "<absent>", so that a wrong name is not mistaken for an empty tooltip.
QString tip(QWidget *root, const QString &name) {
    QWidget *c = root->findChild<QWidget *>(name);
    return c ? c->toolTip() : QStringLiteral("<absent>");
}

}  // namespace

class EditorTooltips : public CorvaneTest {};

TEST_F(EditorTooltips, FortyNineControlsInTwoTables) {
    // 28 + 21 = 49; adding or removing an entry also means changing the mid(0, 28) and mid(0, 21)
    // ranges in the tests below.
    EXPECT_EQ(AgendaTooltips::table(AgendaTooltips::Window::Editor).size(), 28);
    EXPECT_EQ(AgendaTooltips::table(AgendaTooltips::Window::Planner).size(), 21);
}

TEST_F(EditorTooltips, EditorOffThenOnAgain) {
    QStringList names;
    for (const auto &e : AgendaTooltips::table(AgendaTooltips::Window::Editor))
        names << e.control;
    // Arrays in the spellings the windows may use.
    names.replaceInStrings("OptionRap(2)", "OptionRap_2");
    // One table name, such as OptionRap(3), must match a control called OptionRap[3], OptionRap_3
    // or OptionRap3; entries left alone, such as OptionRap(7), test the plain spelling.
    names.replaceInStrings("OptionRap(3)", "OptionRap[3]");
    names.replaceInStrings("OptionRap(4)", "OptionRap4");
    // Added after the table's names, so the first 28 entries of the list remain exactly those of
    // the table.
    names << "cmdMoinsMois" << "TxtIdEvt" << "chkOption";
    auto editor = windowWith(names);
    editor->findChild<QWidget *>("cmdMoinsMois")->setToolTip("design");
    editor->findChild<QWidget *>("chkOption")->setToolTip(AgendaTooltips::switchTooltip());

    // The result counts the table's controls that were found: 28 means each spelling was matched
    // and the three extra controls were left out.
    EXPECT_EQ(AgendaTooltips::apply(editor.get(), AgendaTooltips::Window::Editor, false), 28);
    for (const QString &n : names.mid(0, 28))
        EXPECT_EQ(tip(editor.get(), n), QString()) << n.toStdString();

    // A null planner is accepted, as when only the editor is open.
    AgendaTooltips::ToolTipActiv(true, editor.get(), nullptr);
    const struct {
        const char *name, *text;
    } expected[] = {
        {"labToday", "Les événements du jour selectionné"},
        {"labNumbEvent", "n° d'enregistrement dans le fichier agenda.dat"},
        {"Image1", ".../Corvane/Agenda/images/100 x 65.gif"},
        {"MonthView1", "Cliquez, la date s'incrit dans \"Date\" (Today pour aujourd'hui)"},
        {"txtHeure(0)", "Heure début de l'événement = déclenchement Beeps"},
        {"OptionRap_2", "Alerte déclenchée toutes les 15 minutes"},
        {"OptionRap[3]", "Alerte déclenchée toutes les heures"},
        {"OptionRap4", "Alerte déclenchée tous les jours"},
        {"OptionRap(7)", "Alerte déclenchée une seule fois"},
        {"cmdParam", "Paramètres, Options..."},
        {"listDay", "Cliquez sur la liste, l'évément correspondant sera édité."},
    };
    // Texts are compared to the letter, so a change of wording in the table has to be made here
    // too.
    for (const auto &e : expected)
        EXPECT_EQ(tip(editor.get(), e.name), QString::fromUtf8(e.text)) << e.name;
    for (const QString &n : names.mid(0, 28))
        EXPECT_FALSE(tip(editor.get(), n).isEmpty()) << n.toStdString();
    // Outside the table: the design tooltips stay whatever the switch.
    EXPECT_EQ(tip(editor.get(), "cmdMoinsMois"), QString("design"));
    // This control had no tooltip at the start and must not gain one from the switch.
    EXPECT_EQ(tip(editor.get(), "TxtIdEvt"), QString());
    EXPECT_EQ(tip(editor.get(), "chkOption"), QString("Activer/ Désactiver les bulles d'aide"));
}

TEST_F(EditorTooltips, PlannerTableOnItsOwnWindowOnly) {
    // cmdMoinsMois is listed for the planner but not for the editor, and txtDate is listed for
    // both with different texts, so applying a table to the wrong window would show.
    auto editor = windowWith({"cmdMoinsMois", "txtDate", "cmdParam"});
    editor->findChild<QWidget *>("cmdMoinsMois")->setToolTip("design");
    QStringList names;
    for (const auto &e : AgendaTooltips::table(AgendaTooltips::Window::Planner))
        names << e.control;
    // Turns a name ending in a one-digit index, such as OptReso(3), into OptReso_3; other names
    // pass unchanged.
    names.replaceInStrings(QRegularExpression("^(\\w+)\\((\\d)\\)$"), "\\1_\\2");
    names << "cmbSearch" << "txtEvSearch";
    auto planner = windowWith(names);
    planner->findChild<QWidget *>("cmbSearch")->setToolTip("recherche");

    AgendaTooltips::ToolTipActiv(true, editor.get(), planner.get());
    EXPECT_EQ(tip(planner.get(), "cmdMoinsMois"), QString("Défiler par 3 mois"));
    EXPECT_EQ(tip(planner.get(), "txtDate"), QString("Entrez une date jj/mm/aaaa [Entrée]"));
    EXPECT_EQ(tip(planner.get(), "OptReso_3"), QString("Résoltion de la grille"));
    EXPECT_EQ(tip(planner.get(), "cmdScroll_2"), QString("RDV précédent"));
    EXPECT_EQ(tip(planner.get(), "TxtHdeb_0"),
              QString("Heure début d'affichage hh:mm (defaut 08:00) Les événements avant seront affichés dans la "
                      "grille à partir de cette heure"));
    EXPECT_EQ(tip(editor.get(), "cmdMoinsMois"), QString("design"));  // the editor's own keeps its design text
    EXPECT_EQ(tip(editor.get(), "txtDate"),
              QString("Date de l'événement Cliquez sur le calendrier ou tapez jj/mm/aaaa"));

    AgendaTooltips::ToolTipActiv(false, editor.get(), planner.get());
    // Only the 21 names from the table are emptied; cmbSearch comes after them in the list and
    // keeps its own text.
    for (const QString &n : names.mid(0, 21))
        EXPECT_EQ(tip(planner.get(), n), QString()) << n.toStdString();
    EXPECT_EQ(tip(planner.get(), "cmbSearch"), QString("recherche"));
    EXPECT_EQ(tip(editor.get(), "txtDate"), QString());
}

// Spaces around the value are ignored, so " 1 " gives 1. Whatever is then neither "0" nor "1",
// including empty text, "-1" and "10", becomes 2, which isOn treats as off.
TEST_F(EditorTooltips, StoredSwitchValues) {
    const struct {
        const char *stored;
        int value;
    } cases[] = {{"1", 1}, {"0", 0}, {" 1 ", 1}, {"2", 2}, {"", 2}, {"-1", 2}, {"oui", 2}, {"10", 2}};
    for (const auto &c : cases)
        EXPECT_EQ(AgendaTooltips::storedSwitchValue(c.stored), c.value) << c.stored;
    EXPECT_TRUE(AgendaTooltips::isOn(1));
    EXPECT_FALSE(AgendaTooltips::isOn(2));
    EXPECT_EQ(AgendaTooltips::registryValue(0), QString("0"));
    EXPECT_EQ(QString(AgendaTooltips::registryName()), QString("chkBullesAide"));
}
