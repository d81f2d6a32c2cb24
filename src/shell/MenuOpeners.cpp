#include "shell/frmMain.h"
#include "tools/frmWPad.h"

// The menu's windows that other modules build. Each such window adds one wire<>()
// line below when it lands: referencing it here links its module into the program
// (a self-registering static inside a static library would be dropped by the linker).
// A module may also register its own opener with frmMain::setOpener, which takes precedence.

namespace {

// Shows the single instance, creating it on first use; later only shows it again.
template <class T>
[[maybe_unused]] void showWindow() {
    T &w = Forms::get<T>();
    w.show();
    w.raise();
    w.activateWindow();
}

template <class T>
[[maybe_unused]] void wire(const char *itemName) {
    if (!frmMain::hasOpener(QString::fromLatin1(itemName)))
        frmMain::setOpener(QString::fromLatin1(itemName), [] { showWindow<T>(); });
}

}  // namespace

void frmMain::wireKnownWindows() {
    // The " Word Pad" item's question opens the built-in editor on No.
    wire<frmWPad>("MenuWordPad");
    // None of "MenuTimeHide", "MenuMusicAlarm", "MenuAZ", "MenuFrequence" and "MenuCalc"
    // has its window yet: their items stay disabled.
}
