#pragma once
#include "agenda/engine/AgendaSession.h"

// The agenda windows held as a group (and the clicks) for its lifetime, enabled
// again on every way out, errors included.
//     { AgendaWindowsDisabled busy; ...reload the agenda... }
using AgendaWindowsDisabled = AgendaSession::WindowsHeld;
