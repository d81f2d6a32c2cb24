#include "platform/Program.h"

#include <QCoreApplication>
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
void addEndGuard(std::function<bool()> guard) { guards().push_back(std::move(guard)); }
bool mayEnd() {
    for (const auto &guard : guards())
        if (!guard())
            return false;
    return true;
}
}  // namespace Program
