/*
 * Forwards both calls to the shared AgendaSession, which holds the probe; nothing is kept here.
 */
#include "agenda/settings/TransferGuard.h"

#include "agenda/engine/AgendaSession.h"

namespace TransferGuard {

void setProbe(std::function<QString()> p) { AgendaSession::shared().setTransferProbe(std::move(p)); }

QString refusal() { return AgendaSession::shared().transferRefusal(); }

}  // namespace TransferGuard
