#pragma once
#include <QString>
#include <functional>

#include "agenda/settings/frmFtp.h"

class frmHebdo;
class frmParamAgenda;

// The handlers of the settings window's FTP tab and of the planner's list of
// remote agendas. Every handler acts only while frmAgenda.clicEnab is true,
// except "test", "Voir" and "Upload". One transfer at a time: "Valider",
// "Upload", "test" and the changes of agenda wait for, or refuse during, a
// running transfer.
namespace FtpSettingsTab {

frmParamAgenda &settings();
// The switch as the tab shows it: 0 off, 1 on, 2 grey.
int switchValue();

// Connects the tab's controls (once per window); they follow the mirror's settings.
void attach(frmParamAgenda &p);
// Connects the planner's cmbFileRemote (once per window).
void attachPlanner(frmHebdo &h);

// The handlers, public so that tests reach the same paths as a click.
void chkFtp_Click();
void chkMp_Click();
void cmbFileRemote_Click(int index);
void cmdAddItemFtp_Click();
void cmdDelItemFtp_Click();
void cmdValidFtp_Click();
void cmdUpload_Click();
void cmdTest_Click();
void cmdView_Click();
void plannerRemote_Click(int index);

// Loads the remote agenda just designated (agenda windows disabled meanwhile);
// when it could not be put in place, the names, the index, the captions and the
// settings file go back to the agenda the local file still holds.
void loadDesignated(const QString &formerName, int formerIndex);

// The account as it stands on the tab, a password typed and not validated included.
frmFtp::Account typedAccount();

void resetHooks();

}  // namespace FtpSettingsTab
