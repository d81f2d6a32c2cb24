#pragma once

// A handler that shows, hides, moves or focuses widgets can be sent its own event
// again before it returns (Qt re-sends the pointer's enter and move, and the focus
// changes it makes, at once). Such a handler runs once at a time:
//     if (busy_) return;
//     const ReentryGuard guard(busy_);
// The flag is set for the guard's lifetime and cleared on every way out.
class ReentryGuard {
public:
    explicit ReentryGuard(bool &busy) : busy_(busy) { busy_ = true; }
    ~ReentryGuard() { busy_ = false; }
    ReentryGuard(const ReentryGuard &) = delete;
    ReentryGuard &operator=(const ReentryGuard &) = delete;

private:
    bool &busy_;
};
