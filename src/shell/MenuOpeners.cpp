#include "shell/frmMain.h"

#include "agenda/engine/AgendaSession.h"
#include "shell/AgendaWiring.h"

#include "agenda/settings/frmArchives.h"
#include "agenda/settings/frmParamAgenda.h"
#include "services/frmMusicAlarm.h"
#include "services/frmTimeHide.h"
#include "tools/frmAZ.h"
#include "tools/frmFrequence.h"
#include "tools/frmVaviDido.h"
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
    // Zaza Veza's window may close itself while it opens (a listed path is missing):
    // it then refuses to show, so the plain opener serves it too.
    wire<frmTimeHide>("MenuTimeHide");
    wire<frmMusicAlarm>("MenuMusicAlarm");
    wire<frmVaviDido>("MenuCalc");
    wire<frmAZ>("MenuAZ");
    wire<frmFrequence>("MenuFrequence");
    // The " Word Pad" item's question opens the built-in editor on No.
    wire<frmWPad>("MenuWordPad");
    // The agenda settings' "Assistant" opens the same note tool; the shell joins
    // the two so that neither library depends on the other.
    frmParamAgenda::setFrequencyToolOpener([] { showWindow<frmFrequence>(); });
    frmParamAgenda::setArchiveBrowserOpener(&frmArchives::ouvrir);
    frmArchives::setProgramEnd([] { Forms::get<frmMain>().quitWithoutQuestion(); });
    // The agenda windows ask each other through the session; the shell answers.
    AgendaSession::setWiring(&wireAgendaWindows);
}
