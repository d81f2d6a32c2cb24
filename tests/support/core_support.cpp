// The platform and common layers' tests: nothing beyond the common set-up.
#include "support/TestEnv.h"

void supportSetUp(CorvaneTest &) {}
void supportTearDown(CorvaneTest &) {}
