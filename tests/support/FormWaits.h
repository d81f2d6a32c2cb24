#pragma once
#include "common/Forms.h"
#include "support/TestEnv.h"

#include <QSignalSpy>
#include <functional>

// Runs `show` (which shows `form`) and waits for the window's own check of the
// place the desktop gave it, which comes Form::kDesktopPlacementDelayMs later.
inline bool showAndWaitPlacement(Form &form, const std::function<void()> &show, int timeoutMs = 5000) {
    QSignalSpy checked(&form, &Form::placementChecked);
    show();
    return waitFor([&] { return !checked.isEmpty(); }, timeoutMs);
}
