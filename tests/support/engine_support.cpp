// The engines' tests: each test starts with a new shared agenda engine.
#include "support/TestEnv.h"

#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/AgendaSession.h"

void supportSetUp(CorvaneTest &) {}
void supportTearDown(CorvaneTest &) {
    AgendaEngine::releaseShared();
    AgendaSession::releaseShared();
}
