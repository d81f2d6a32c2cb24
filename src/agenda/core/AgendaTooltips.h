#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// The agenda's help bubbles: the tooltips of 49 controls of the editor (frmAgenda)
// and the week planner (frmHebdo), switched on and off together by the two
// chkOption boxes.
//
// Controls are found by object name under a window. A control of an array,
// "OptionRap(2)", may be named "OptionRap(2)", "OptionRap_2", "OptionRap[2]" or
// "OptionRap2".
//
// How the windows use it:
//   - at construction each window gives its controls their design tooltips:
//     AgendaTooltips::apply(this, AgendaTooltips::Window::Editor, true) (or Planner);
//   - frmAgenda::ToolTipActiv(Flag) calls
//     AgendaTooltips::ToolTipActiv(Flag, this, &Forms::get<frmHebdo>()),
//     then writeRegistre() while clicEnab is True (chkBullesAide among the values,
//     AgendaTooltips::registryValue(chkOption value)), then FocusOff;
//   - readRegistre passes the stored chkBullesAide through storedSwitchValue():
//     0 or 1 goes into frmAgenda.chkOption, 2 leaves the box at its design value;
//   - the chkOption boxes carry switchTooltip() always; the bubbles are on exactly
//     when the box's value is 1 (isOn()).
namespace AgendaTooltips {

enum class Window { Editor, Planner };

struct Entry {
    QString control;  // as named in the window: "cmdNew", "txtHeure(0)"
    QString text;     // the tooltip while the bubbles are on
};

const QList<Entry> &table(Window w);

// Sets (Flag True) or empties (Flag False) the tooltip of every control of the
// window's table found under `root` (root included). Returns how many were found.
int apply(QWidget *root, Window w, bool Flag);

// Both windows at once; either may be null (not created yet).
void ToolTipActiv(bool Flag, QWidget *editor, QWidget *planner);

// The control named `control` under `root` (array spellings above); null when absent.
QWidget *findControl(QWidget *root, const QString &control);
// The object names accepted for a control name.
QStringList objectNames(const QString &control);

// The chkOption boxes' own tooltip, never changed.
QString switchTooltip();

// Registry value under Agenda\Settings\.
inline const char *registryName() { return "chkBullesAide"; }
// A check-box value as saved ("0", "1" or "2").
QString registryValue(int checkValue);
// A stored value read back: 0 or 1; 2 (leave the design value) for 2, a missing or a wrong value.
int storedSwitchValue(const QString &stored);
// Help bubbles on for this check-box value.
inline bool isOn(int checkValue) { return checkValue == 1; }

}  // namespace AgendaTooltips
