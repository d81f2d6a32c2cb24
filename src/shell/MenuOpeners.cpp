#include "shell/frmMain.h"

// The menu's windows that other modules build. Each one present in the source
// tree is wired here, so that its module is linked into the program; a module
// may also register its own opener with frmMain::setOpener, which takes precedence.
// CORVANE_HAS_<WINDOW> comes from the build: set when that window's header exists.
#ifdef CORVANE_HAS_FRMTIMEHIDE
#include "services/frmTimeHide.h"
#endif
#ifdef CORVANE_HAS_FRMMUSICALARM
#include "services/frmMusicAlarm.h"
#endif
#ifdef CORVANE_HAS_FRMAZ
#include "tools/frmAZ.h"
#endif
#ifdef CORVANE_HAS_FRMFREQUENCE
#include "tools/frmFrequence.h"
#endif
#ifdef CORVANE_HAS_FRMVAVIDIDO
#include "tools/frmVaviDido.h"
#endif
#ifdef CORVANE_HAS_FRMWPAD
#include "tools/frmWPad.h"
#endif

namespace {

// Shows the single instance, creating it on first use; later only shows it again.
template <class T>
void showWindow() {
    T &w = Forms::get<T>();
    w.show();
    w.raise();
    w.activateWindow();
}

template <class T>
void wire(const char *itemName) {
    if (!frmMain::hasOpener(QString::fromLatin1(itemName)))
        frmMain::setOpener(QString::fromLatin1(itemName), [] { showWindow<T>(); });
}

}  // namespace

void frmMain::wireKnownWindows() {
#ifdef CORVANE_HAS_FRMTIMEHIDE
    wire<frmTimeHide>("MenuTimeHide");
#endif
#ifdef CORVANE_HAS_FRMMUSICALARM
    wire<frmMusicAlarm>("MenuMusicAlarm");
#endif
#ifdef CORVANE_HAS_FRMAZ
    wire<frmAZ>("MenuAZ");
#endif
#ifdef CORVANE_HAS_FRMFREQUENCE
    wire<frmFrequence>("MenuFrequence");
#endif
#ifdef CORVANE_HAS_FRMVAVIDIDO
    wire<frmVaviDido>("MenuCalc");
#endif
#ifdef CORVANE_HAS_FRMWPAD
    wire<frmWPad>("MenuWordPad");
#endif
}
