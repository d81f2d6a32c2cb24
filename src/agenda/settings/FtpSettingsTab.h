#pragma once
#include <QString>
#include <functional>

#include "agenda/settings/FtpTransfers.h"

class QComboBox;
class frmParamAgenda;

// The handlers of the settings window's FTP tab and of the planner's list of
// remote agendas. Every handler acts only while frmAgenda.clicEnab is true,
// except "test", "Voir" and "Upload". One transfer at a time: "Valider",
// "Upload", "test" and the changes of agenda wait for, or refuse during, a
// running transfer. Part of the settings window: it alone reaches the tab's controls.
class FtpSettingsTab {
public:
    FtpSettingsTab() = delete;

    static frmParamAgenda &settings();
    // The switch as the tab shows it: 0 off, 1 on, 2 grey.
    static int switchValue();

    // Connects the tab's controls (at the window's loading); they follow the mirror.
    static void attach(frmParamAgenda &p);
    // Fills a list of remote agendas (the planner's) with the mirror's names and selection.
    static void showRemoteNames(QComboBox *list);

    // The handlers, public so that tests reach the same paths as a click.
    static void chkFtp_Click();
    static void chkMp_Click();
    static void cmbFileRemote_Click(int index);
    static void cmdAddItemFtp_Click();
    static void cmdDelItemFtp_Click();
    static void cmdValidFtp_Click();
    static void cmdUpload_Click();
    static void cmdTest_Click();
    static void cmdView_Click();
    // The planner's choice of remote agenda (the item's index in the mirror's names).
    static void plannerRemote_Click(int index);

    // Loads the remote agenda just designated (agenda windows disabled meanwhile);
    // when it could not be put in place, the names, the index, the captions and the
    // settings file go back to the agenda the local file still holds. Returns at
    // once; `then` runs when the load is done and the windows are enabled again.
    static void loadDesignated(const QString &formerName, int formerIndex, const std::function<void()> &then = {});

    // The account as it stands on the tab, a password typed and not validated included.
    static FtpTransfers::Account typedAccount();

    // The settings file from the tab's controls (AgendaFtp::WritePreferences).
    static void writePreferences();
    // The tab's remote names as "Valider" normalises them (AgendaFtp::FileFtpClean).
    static void cleanRemoteNames();

    static void resetHooks();

private:
    // The tab shows a copy of the mirror's settings.
    static void followMirror();
    // What follows the load of another remote agenda: a refused one gives the former back.
    static void afterDesignatedLoad(const QString &formerName, int formerIndex);
    // "Valider" itself, once an upload that waited has ended.
    static void validateFtp();
};
