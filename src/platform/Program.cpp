#include "platform/Program.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <cstdlib>
#include <vector>

namespace {
std::function<void(int)> g_handler;
int g_requests = 0;
std::vector<std::function<bool()>> &guards() {
    static std::vector<std::function<bool()>> all;
    return all;
}
}  // namespace

namespace Program {
void end(int code) {
    ++g_requests;
    if (g_handler) {
        g_handler(code);
        return;
    }
    // Nothing is saved at quit: leave now, without running window close handlers.
    QCoreApplication::exit(code);
    std::_Exit(code);
}
void setEndHandlerForTests(std::function<void(int)> handler) {
    g_handler = std::move(handler);
    g_requests = 0;
}
int endRequests() { return g_requests; }
namespace {
class DesktopSessionEnd : public SessionEndRequest {
public:
    explicit DesktopSessionEnd(QSessionManager &m) : m_(m) {}
    bool allowsInteraction() override { return m_.allowsInteraction(); }
    void cancel() override { m_.cancel(); }
    void release() override { m_.release(); }

private:
    QSessionManager &m_;
};

void followSessionEnd() {
    static bool following = false;
    if (following || !qGuiApp)
        return;
    following = true;
    // Direct: the manager's request must be answered before the signal returns.
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, qGuiApp, [](QSessionManager &m) {
        DesktopSessionEnd request(m);
        answerSessionEnd(request);
    }, Qt::DirectConnection);
}
}  // namespace

void addEndGuard(std::function<bool()> guard) {
    guards().push_back(std::move(guard));
    followSessionEnd();
}

void answerSessionEnd(SessionEndRequest &request) {
    // Without leave to ask, nothing can be asked: the session goes on as it decides.
    if (!request.allowsInteraction())
        return;
    if (!mayEnd())
        request.cancel();
    request.release();
}
bool mayEnd() {
    for (const auto &guard : guards())
        if (!guard())
            return false;
    return true;
}
}  // namespace Program
