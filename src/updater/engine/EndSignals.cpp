/*
 * Catches the three end signals in a handler that only sets two globals, and on destruction
 * restores the former handlers before raising the remembered signal, so that it meets the usual
 * handling.
 */
#include "updater/engine/EndSignals.h"

namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
std::atomic_bool g_requested {false};
volatile std::sig_atomic_t g_signal = 0;
static_assert(std::atomic_bool::is_always_lock_free, "set from a signal handler");

void remember(int sig) {
    // The first signal wins: SIGTERM followed by SIGINT still ends by SIGTERM.
    if (g_signal == 0)
        g_signal = sig;
    g_requested = true;
}

}  // namespace

EndSignalsDeferred::EndSignalsDeferred() {
    g_requested = false;
    g_signal = 0;
    struct sigaction action {};
    action.sa_handler = remember;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &action, &previous_[i]);
}

EndSignalsDeferred::~EndSignalsDeferred() {
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &previous_[i], nullptr);
    if (g_signal != 0)
        std::raise(g_signal);
}

const std::atomic_bool *EndSignalsDeferred::requested() const { return &g_requested; }
