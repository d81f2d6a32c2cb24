#include "common/ReentryGuard.h"

#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

// A handler that calls itself back from inside (as Qt's echo of a hidden widget
// does) runs once; the flag is free again once it returns, whichever way it leaves.
TEST(ReentryGuard, AHandlerCalledFromInsideItselfRunsOnce) {
    bool busy = false;
    int runs = 0;
    int refused = 0;
    std::function<void(int)> handler = [&](int echoes) {
        if (busy) {
            ++refused;
            return;
        }
        const ReentryGuard guard(busy);
        ++runs;
        for (int i = 0; i < echoes; ++i)
            handler(echoes);
    };
    handler(3);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(refused, 3);
    EXPECT_FALSE(busy);
    handler(0);
    EXPECT_EQ(runs, 2);

    auto throwing = [&] {
        const ReentryGuard guard(busy);
        throw std::runtime_error("out");
    };
    EXPECT_THROW(throwing(), std::runtime_error);
    EXPECT_FALSE(busy);
}
