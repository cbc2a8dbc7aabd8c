/*
 * Checks that under ScopedVirtualTime sleeps add up on the clock (200 + 1000 = 1200 ms), while
 * Advance moves it without counting as sleep.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(VirtualTime, SleepsMoveOnlyTheVirtualClock)
{
    platform::ScopedVirtualTime scoped;
    const uint64_t start = platform::MonotonicMs();
    platform::SleepMs(200);
    platform::SleepMs(1000);
    EXPECT_EQ(platform::MonotonicMs() - start, 1200u);
    EXPECT_EQ(scoped.time().SleepCount(), 2u);
    scoped.time().Advance(5);
    EXPECT_EQ(platform::MonotonicMs() - start, 1205u);
    EXPECT_EQ(scoped.time().SleptMs(), 1200u);
}
