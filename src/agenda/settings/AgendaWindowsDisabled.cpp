#include "agenda/settings/AgendaWindowsDisabled.h"

#include "agenda/settings/frmParamAgenda.h"

AgendaWindowsDisabled::AgendaWindowsDisabled() { Forms::get<frmParamAgenda>().EnabledAllForms(false); }

AgendaWindowsDisabled::~AgendaWindowsDisabled() {
    // Never let an error leave the agenda windows (and so the alerts) switched off.
    try {
        Forms::get<frmParamAgenda>().EnabledAllForms(true);
    } catch (...) {
    }
}
