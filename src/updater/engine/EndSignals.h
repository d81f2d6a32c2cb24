#pragma once
#include <atomic>
#include <csignal>

// While a download runs, a request to end the updater (SIGTERM at the end of
// the session, SIGINT, SIGHUP) first abandons the transfer, so that no partial
// file stays behind; the updater then ends as it was asked. One at a time.
class EndSignalsDeferred {
public:
    EndSignalsDeferred();
    // Puts the usual handling back, and ends the program by the signal that came meanwhile.
    ~EndSignalsDeferred();
    EndSignalsDeferred(const EndSignalsDeferred &) = delete;
    EndSignalsDeferred &operator=(const EndSignalsDeferred &) = delete;

    // Set once one of those signals came: the transfer watches it.
    const std::atomic_bool *requested() const;

private:
    struct sigaction previous_[3] {};
};
