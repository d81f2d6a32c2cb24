/*
 * Gives tests one accessor for a control, or for a numbered row of controls, of the settings
 * window passed in. An accessor goes through control() or controls() to the shared lookup by
 * object name, which searches the window's children at run time. Nothing is cached, so a pointer
 * lasts no longer than the window that owns it. The window comes in as const, yet the controls
 * come back modifiable, so a test can click them and type in them.
 */
#pragma once
// The agenda settings window's controls, found by the names the window gives
// them, as a user's script finds them: the window keeps them private.
//     QTest::mouseClick(settingsWindow::cmdValidFtp(p), Qt::LeftButton);
#include "agenda/settings/frmParamAgenda.h"
#include "support/NamedControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTimer>
#include <array>
#include <gtest/gtest.h>

namespace settingsWindow {

template <class T>
T *control(const frmParamAgenda &p, const QString &name) {
    // A missing name records a failure without stopping the test, and null comes back: a caller
    // that goes on to use it would crash.
    return namedControl<T>(p, name);
}

template <class T, size_t N>
std::array<T *, N> controls(const frmParamAgenda &p, const char *prefix) {
    // N is spelled out because it can't be deduced from the arguments; indexes run from 0 to N-1.
    return namedControls<T, N>(p, prefix);
}

// The one token serves as both function name and object name: (QLineEdit, txtHost) defines
// txtHost(p), which looks up "txtHost". A control renamed in the window therefore still compiles
// here and fails only when a test asks for it.
#define CORVANE_SETTINGS_CONTROL(Type, name) \
    inline Type *name(const frmParamAgenda &p) { return control<Type>(p, QStringLiteral(#name)); }

// Tabs.
CORVANE_SETTINGS_CONTROL(QTabBar, TabStrip)
CORVANE_SETTINGS_CONTROL(QPushButton, cmdOk)
inline std::array<QGroupBox *, 6> Frame(const frmParamAgenda &p) { return controls<QGroupBox, 6>(p, "Frame"); }
// Working days.
inline std::array<QCheckBox *, frmParamAgenda::kDays> ChkJour(const frmParamAgenda &p) {
    return controls<QCheckBox, frmParamAgenda::kDays>(p, "ChkJour");
}
// Beeps.
CORVANE_SETTINGS_CONTROL(QCheckBox, chkBeepEnab)
inline std::array<QLineEdit *, frmParamAgenda::kTempos> txtTempo(const frmParamAgenda &p) {
    return controls<QLineEdit, frmParamAgenda::kTempos>(p, "txtTempo");
}
// Sized by kFreqs, not kTempos: don't carry an index over from txtTempo without checking.
inline std::array<QLineEdit *, frmParamAgenda::kFreqs> txtFreq(const frmParamAgenda &p) {
    return controls<QLineEdit, frmParamAgenda::kFreqs>(p, "txtFreq");
}
// Shares its bound with txtTempo, so an index valid in one is valid in the other.
inline std::array<QLabel *, frmParamAgenda::kTempos> labTempo(const frmParamAgenda &p) {
    return controls<QLabel, frmParamAgenda::kTempos>(p, "labTempo");
}
// The type takes part in the search: an object with the right name but another class is not found.
// chkEcoute is thus asked for as a QPushButton, whatever its prefix suggests.
CORVANE_SETTINGS_CONTROL(QPushButton, CmdFreq)
CORVANE_SETTINGS_CONTROL(QPushButton, chkEcoute)
CORVANE_SETTINGS_CONTROL(QPushButton, CmdDefault)
CORVANE_SETTINGS_CONTROL(QTimer, timerBeep)
// Skins.
CORVANE_SETTINGS_CONTROL(QComboBox, CmbSkin)
CORVANE_SETTINGS_CONTROL(QPushButton, CmdNewSkin)
CORVANE_SETTINGS_CONTROL(QPushButton, CmdImage)
inline std::array<QRadioButton *, 2> OptForm(const frmParamAgenda &p) { return controls<QRadioButton, 2>(p, "OptForm"); }
CORVANE_SETTINGS_CONTROL(QComboBox, CmbObject)
inline std::array<QLineEdit *, 2> TextColor(const frmParamAgenda &p) { return controls<QLineEdit, 2>(p, "TextColor"); }
// Looks up Picture0 and Picture1; the 2 is written by hand here, so it must follow the window if
// that number changes.
inline std::array<QLabel *, 2> Picture(const frmParamAgenda &p) { return controls<QLabel, 2>(p, "Picture"); }
// Restore.
CORVANE_SETTINGS_CONTROL(QListWidget, FileList)
CORVANE_SETTINGS_CONTROL(QPushButton, cmdRestore)
CORVANE_SETTINGS_CONTROL(QPushButton, cmdOpen)
CORVANE_SETTINGS_CONTROL(QPushButton, cmdRefresh)
// Ftp.
CORVANE_SETTINGS_CONTROL(QCheckBox, chkFtp)
CORVANE_SETTINGS_CONTROL(QPushButton, cmdView)
CORVANE_SETTINGS_CONTROL(QPushButton, cmdTest)
CORVANE_SETTINGS_CONTROL(QPushButton, cmdValidFtp)
CORVANE_SETTINGS_CONTROL(QLabel, labHost)
CORVANE_SETTINGS_CONTROL(QLineEdit, txtHost)
CORVANE_SETTINGS_CONTROL(QLabel, Label13)
CORVANE_SETTINGS_CONTROL(QLineEdit, txtPort)
CORVANE_SETTINGS_CONTROL(QLabel, labUser)
CORVANE_SETTINGS_CONTROL(QLineEdit, txtUser)
CORVANE_SETTINGS_CONTROL(QCheckBox, chkMp)
CORVANE_SETTINGS_CONTROL(QLineEdit, txtMp)
CORVANE_SETTINGS_CONTROL(QLabel, labRemote)
CORVANE_SETTINGS_CONTROL(QComboBox, cmbFileRemote)
CORVANE_SETTINGS_CONTROL(QPushButton, cmdAddItemFtp)
CORVANE_SETTINGS_CONTROL(QPushButton, cmdDelItemFtp)
CORVANE_SETTINGS_CONTROL(QLabel, Label12)
CORVANE_SETTINGS_CONTROL(QPushButton, cmdUpload)
CORVANE_SETTINGS_CONTROL(QLabel, Label11)
// Pause and archiving.
CORVANE_SETTINGS_CONTROL(QLineEdit, txtPause)
CORVANE_SETTINGS_CONTROL(QSlider, SliderClean)
CORVANE_SETTINGS_CONTROL(QLabel, Label15)
CORVANE_SETTINGS_CONTROL(QLabel, Label16)
CORVANE_SETTINGS_CONTROL(QPushButton, cmdArchives)

#undef CORVANE_SETTINGS_CONTROL

}  // namespace settingsWindow
