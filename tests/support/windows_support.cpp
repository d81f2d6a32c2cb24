// The window programs' tests: a fake notification area, and every window and
// the shared agenda engine gone at the end of each test.
#include "support/TestEnv.h"

#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/AgendaSession.h"
#include "common/Forms.h"
#include "platform/NotificationArea.h"
#include "shell/AgendaWiring.h"

#include <QCoreApplication>

void supportSetUp(CorvaneTest &test) {
    // The agenda windows reach each other as in the program.
    AgendaSession::setWiring(&wireAgendaWindows);
    NotificationArea::setFactoryForTests([&test](QMenu *) {
        auto fake = std::make_unique<FakeNotificationArea>();
        test.tray = fake.get();
        return fake;
    });
}

void supportTearDown(CorvaneTest &test) {
    Forms::unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AgendaEngine::releaseShared();
    AgendaSession::releaseShared();
    NotificationArea::setFactoryForTests(nullptr);
    test.tray = nullptr;
}
