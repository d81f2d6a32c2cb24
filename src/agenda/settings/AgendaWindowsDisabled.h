#pragma once

// Disables the agenda windows as a group (and the agenda's clicks-enabled flag)
// for its lifetime, and enables them again on every way out, errors included.
//     { AgendaWindowsDisabled busy; ...reload the agenda... }
class AgendaWindowsDisabled {
public:
    AgendaWindowsDisabled();
    ~AgendaWindowsDisabled();
    AgendaWindowsDisabled(const AgendaWindowsDisabled &) = delete;
    AgendaWindowsDisabled &operator=(const AgendaWindowsDisabled &) = delete;
};
