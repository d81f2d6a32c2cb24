#pragma once
#include <QString>
#include <functional>

// Kept for the mirror, which registers here: the probe lives in AgendaSession.
// Whether an FTP upload of the agenda is pending or running. The procedures that
// replace agenda.dat whole (restore, archive import) refuse meanwhile, or the
// upload would send a file that is no longer the agenda.
namespace TransferGuard {

// The FTP mirror registers its probe: it returns the refusal text, empty when no
// upload is pending or running. No probe: nothing is refused.
void setProbe(std::function<QString()> probe);
QString refusal();

}  // namespace TransferGuard
