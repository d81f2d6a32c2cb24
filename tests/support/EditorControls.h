/*
 * Gives tests typed pointers to the widgets and timers of an agenda window. Every accessor passes
 * the window, a fixed object name and a Qt type to control(), which hands the search to
 * namedControl(). Nothing is cached here: each call searches again, so a test that uses a control
 * often may keep the pointer in a local variable. The controls belong to the window, so such a
 * pointer is good only while that window lives. Numbered controls come back as arrays filled by
 * the same search.
 */
#pragma once
// The agenda editor's controls, found by the names the window gives them, as a
// user's script finds them: the window keeps them private.
//     QTest::mouseClick(editor::cmdNew(f), Qt::LeftButton);
#include "agenda/core/AnalogClock.h"
#include "agenda/core/frmAgenda.h"
#include "agenda/planner/MonthView.h"
#include "support/NamedControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <gtest/gtest.h>

namespace editor {

// T appears only in the return type and cannot be deduced, so callers must write it, as in
// control<QLabel>(f, name). The window is taken by const reference, yet the pointer is not const:
// a test can click or type through it.
template <class T>
T *control(const frmAgenda &f, const QString &name) {
    return namedControl<T>(f, name);
}

// In these accessors the string is what finds the control, and the function's name only repeats
// it. A control renamed in the window needs its string changed here, though the compiler will not
// point it out. They are inline so that several test sources can include this header without
// defining them twice.
inline QLabel *labToday(const frmAgenda &f) { return control<QLabel>(f, QStringLiteral("labToday")); }
inline QProgressBar *ProgressBar1(const frmAgenda &f) { return control<QProgressBar>(f, QStringLiteral("ProgressBar1")); }
inline QLabel *Label1(const frmAgenda &f) { return control<QLabel>(f, QStringLiteral("Label1")); }
inline QComboBox *cmbDate(const frmAgenda &f) { return control<QComboBox>(f, QStringLiteral("cmbDate")); }
inline QLabel *LabListDay(const frmAgenda &f) { return control<QLabel>(f, QStringLiteral("LabListDay")); }
// Typed as a QListView, which has no item objects of its own: a test reads its rows through
// model() and indexes. ListResult is typed the same way.
inline QListView *listDay(const frmAgenda &f) { return control<QListView>(f, QStringLiteral("listDay")); }
inline QLabel *labListArchive(const frmAgenda &f) { return control<QLabel>(f, QStringLiteral("labListArchive")); }
inline QListView *ListResult(const frmAgenda &f) { return control<QListView>(f, QStringLiteral("ListResult")); }
inline QLineEdit *TxtIdEvt(const frmAgenda &f) { return control<QLineEdit>(f, QStringLiteral("TxtIdEvt")); }
inline QSpinBox *UpDownEvent(const frmAgenda &f) { return control<QSpinBox>(f, QStringLiteral("UpDownEvent")); }
inline QLabel *labNumbEvent(const frmAgenda &f) { return control<QLabel>(f, QStringLiteral("labNumbEvent")); }
inline QComboBox *cmbNameEvent(const frmAgenda &f) { return control<QComboBox>(f, QStringLiteral("cmbNameEvent")); }
inline QLabel *Image1(const frmAgenda &f) { return control<QLabel>(f, QStringLiteral("Image1")); }
inline QScrollBar *HScrollImage(const frmAgenda &f) { return control<QScrollBar>(f, QStringLiteral("HScrollImage")); }
inline QLineEdit *TxtImag(const frmAgenda &f) { return control<QLineEdit>(f, QStringLiteral("TxtImag")); }
inline QPushButton *cmdAddIm(const frmAgenda &f) { return control<QPushButton>(f, QStringLiteral("cmdAddIm")); }
inline QLabel *PictureRdv(const frmAgenda &f) { return control<QLabel>(f, QStringLiteral("PictureRdv")); }
// Looked up as a push button, unlike chkOption, which is a QCheckBox. On a QPushButton,
// isChecked() tells something only if the button is checkable.
inline QPushButton *ChkSon(const frmAgenda &f) { return control<QPushButton>(f, QStringLiteral("ChkSon")); }
inline QLabel *LabDate(const frmAgenda &f) { return control<QLabel>(f, QStringLiteral("LabDate")); }
inline QLabel *LabJourSem(const frmAgenda &f) { return control<QLabel>(f, QStringLiteral("LabJourSem")); }
inline QLineEdit *txtDate(const frmAgenda &f) { return control<QLineEdit>(f, QStringLiteral("txtDate")); }
inline QLabel *LabHeureDeb(const frmAgenda &f) { return control<QLabel>(f, QStringLiteral("LabHeureDeb")); }
inline QLabel *LabHeureFin(const frmAgenda &f) { return control<QLabel>(f, QStringLiteral("LabHeureFin")); }
inline QLabel *LabHeure(const frmAgenda &f) { return control<QLabel>(f, QStringLiteral("LabHeure")); }
inline QLabel *LabDuJour(const frmAgenda &f) { return control<QLabel>(f, QStringLiteral("LabDuJour")); }
inline QGroupBox *frameRdv(const frmAgenda &f) { return control<QGroupBox>(f, QStringLiteral("frameRdv")); }
inline QTextEdit *rtbComment(const frmAgenda &f) { return control<QTextEdit>(f, QStringLiteral("rtbComment")); }
inline QLabel *LabReste(const frmAgenda &f) { return control<QLabel>(f, QStringLiteral("LabReste")); }
inline QPushButton *cmdNew(const frmAgenda &f) { return control<QPushButton>(f, QStringLiteral("cmdNew")); }
inline QPushButton *cmdDel(const frmAgenda &f) { return control<QPushButton>(f, QStringLiteral("cmdDel")); }
inline QPushButton *cmdClose(const frmAgenda &f) { return control<QPushButton>(f, QStringLiteral("cmdClose")); }
inline QCheckBox *chkOption(const frmAgenda &f) { return control<QCheckBox>(f, QStringLiteral("chkOption")); }
inline QPushButton *cmdParam(const frmAgenda &f) { return control<QPushButton>(f, QStringLiteral("cmdParam")); }
inline QPushButton *cmdExport(const frmAgenda &f) { return control<QPushButton>(f, QStringLiteral("cmdExport")); }
inline QPushButton *cmdImport(const frmAgenda &f) { return control<QPushButton>(f, QStringLiteral("cmdImport")); }
inline QPushButton *cmdValid(const frmAgenda &f) { return control<QPushButton>(f, QStringLiteral("cmdValid")); }
inline QPushButton *cmdHebdo(const frmAgenda &f) { return control<QPushButton>(f, QStringLiteral("cmdHebdo")); }
inline QPushButton *cmdMoinsMois(const frmAgenda &f) { return control<QPushButton>(f, QStringLiteral("cmdMoinsMois")); }
inline MonthView *MonthView1(const frmAgenda &f) { return control<MonthView>(f, QStringLiteral("MonthView1")); }
inline QPushButton *cmdPlusMois(const frmAgenda &f) { return control<QPushButton>(f, QStringLiteral("cmdPlusMois")); }
inline QPushButton *Command1(const frmAgenda &f) { return control<QPushButton>(f, QStringLiteral("Command1")); }
inline AnalogClock *clock(const frmAgenda &f) { return control<AnalogClock>(f, QStringLiteral("clock")); }
// A QTimer is a QObject but not a widget: it can be found by object name, but has no place, focus
// or visibility to test.
inline QTimer *Timer1(const frmAgenda &f) { return control<QTimer>(f, QStringLiteral("Timer1")); }
inline QTimer *Timerfocus(const frmAgenda &f) { return control<QTimer>(f, QStringLiteral("Timerfocus")); }
// The two fields come in the order of their number: txtHeure(f)[0] is "txtHeure_0" and
// txtHeure(f)[1] is "txtHeure_1".
inline std::array<QLineEdit *, 2> txtHeure(const frmAgenda &f) {
    std::array<QLineEdit *, 2> c{};
    for (int i = 0; i < 2; ++i)
        c[size_t(i)] = control<QLineEdit>(f, QStringLiteral("txtHeure_%1").arg(i));
    return c;
}
// The index is the number in the control's name, so OptionRap(f)[2] is "OptionRap_2" and [7] is
// "OptionRap_7". The search starts at 2: slots 0 and 1 keep the null of the initializer, and a
// loop over the array must skip them.
inline std::array<QToolButton *, 8> OptionRap(const frmAgenda &f) {
    std::array<QToolButton *, 8> c{};
    for (int i = 2; i < 8; ++i)
        c[size_t(i)] = control<QToolButton>(f, QStringLiteral("OptionRap_%1").arg(i));
    return c;
}
// Here the numbers start at 0, so all three slots are looked up, from "OptRdv_0" to "OptRdv_2".
inline std::array<QRadioButton *, 3> OptRdv(const frmAgenda &f) {
    std::array<QRadioButton *, 3> c{};
    for (int i = 0; i < 3; ++i)
        c[size_t(i)] = control<QRadioButton>(f, QStringLiteral("OptRdv_%1").arg(i));
    return c;
}

}  // namespace editor
