#pragma once
#include <functional>

// Ending the program "at once" (quit confirmed, unusable data file). Tests
// replace the ending so the test process survives and can check it happened.
namespace Program {
void end(int code = 0);
void setEndHandlerForTests(std::function<void(int)> handler);  // null: quit the application
int endRequests();                                             // how many ends were asked (tests)
// Checks run before the user's request to quit is carried out: a window with unsaved
// work asks its question there; false (Cancel) keeps the program running.
void addEndGuard(std::function<bool()> guard);
bool mayEnd();
}  // namespace Program
