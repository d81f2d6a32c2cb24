// The editor's side of the agenda settings in the registry: its procedures read
// and write the settings value (AgendaSettings.h) that the settings window fills.
#include "agenda/core/frmAgenda.h"
#include "agenda/settings/AgendaSettings.h"
#include "agenda/settings/frmParamAgenda.h"

#include <QCheckBox>

int frmAgenda::chkOptionValue() const {
    switch (chkOption->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void frmAgenda::setChkOptionValue(int value) {
    if (value == 2)
        chkOption->setTristate(true);
    chkOption->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

// The settings window holds the settings: the editor asks it through the session.
void frmAgenda::writeRegistre() { AgendaSession::shared().requestSettingsWrite(); }

// Read once when the agenda starts.
void frmAgenda::readRegistre() { AgendaSession::shared().requestSettingsRead(); }

void frmParamAgenda::writeRegistre() { ::writeRegistre(settings()); }

void frmParamAgenda::readRegistre() {
    // The change handlers raised below must not save the settings half read.
    const AgendaSession::ClicksHeld quiet;  // clicks off for the read, back as they were
    AgendaSettings s = settings();
    ::readRegistre(s);
    applySettings(s);
}
