#pragma once
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/FtpTransfers.h"
#include "agenda/settings/frmFtp.h"
#include "common/Forms.h"
#include "support/TestEnv.h"

#include <memory>

// The mirror's operations return at once and go on when their transfer ends:
// these wait, running the event loop, for what follows them to be done.

// Reads the FTP settings and, with the mirror on, fetches the remote agenda (and
// first sends the changes the user chose to send): true once all that has ended.
inline bool readPreferencesAndWait(int timeoutMs = 30000) {
    auto done = std::make_shared<bool>(false);
    AgendaFtp::ReadPreferences([done] { *done = true; });
    return waitFor([done] { return *done; }, timeoutMs);
}

// No transfer runs or waits for its turn, and what followed the last one is done.
inline bool transfersEnded(int timeoutMs = 30000) {
    return waitFor([] { return !FtpTransfers::shared().transferRunning(); }, timeoutMs);
}
