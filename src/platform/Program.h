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
// The same checks run when the desktop session ends (logout): the first guard added
// makes the program follow the session manager's save request.
void addEndGuard(std::function<bool()> guard);
bool mayEnd();

// The session manager's save request as the program answers it (QSessionManager in
// the program, a stand-in in tests).
class SessionEndRequest {
public:
    virtual ~SessionEndRequest() = default;
    virtual bool allowsInteraction() = 0;  // the program may ask the user now
    virtual void cancel() = 0;             // the session should not end
    virtual void release() = 0;            // done asking
};
// Asks the end guards' questions when the session lets the program ask; Cancel in
// one of them asks the session to stay.
void answerSessionEnd(SessionEndRequest &request);
}  // namespace Program
