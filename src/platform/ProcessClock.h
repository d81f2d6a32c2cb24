#pragma once

// How long this process has run, from the kernel's record of its start (Linux
// /proc and clock calls, kept in this layer).
namespace ProcessClock {

// Milliseconds since this process started; -1 when unknown.
long long msSinceStart();

}  // namespace ProcessClock
