// When the data folder goes back to the browser's storage: batched, at most one write begun a second, and
// at once when the page is going away.
#include <gtest/gtest.h>

#include <limits>

#include "engine/platform/WriteBackSchedule.h"

namespace engine {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

TEST(WriteBackScheduleTest, BurstsOfChangesCostOneWriteAndWritesBeginAtMostOncePerInterval) {
    WriteBackSchedule s(1.0);
    EXPECT_EQ(s.NextWriteAt(), kNever) << "nothing changed, nothing to write";
    EXPECT_FALSE(s.BeginIfDue(0.0));

    s.Changed();
    EXPECT_TRUE(s.BeginIfDue(0.0)) << "the first change goes back at once";
    EXPECT_FALSE(s.HasChanges());
    s.Finished();

    for (int i = 0; i < 3; ++i) s.Changed();
    EXPECT_DOUBLE_EQ(s.NextWriteAt(), 1.0);
    EXPECT_FALSE(s.BeginIfDue(0.99));
    EXPECT_TRUE(s.BeginIfDue(1.0));
    s.Finished();
    EXPECT_FALSE(s.BeginIfDue(5.0)) << "the three changes went in one write";

    s.Changed();
    EXPECT_TRUE(s.BeginIfDue(7.0)) << "a change long after the last write goes at once";
}

TEST(WriteBackScheduleTest, ChangesDuringAWriteWaitForItToEnd) {
    WriteBackSchedule s(1.0);
    s.Changed();
    ASSERT_TRUE(s.BeginIfDue(0.0));
    s.Changed();
    EXPECT_EQ(s.NextWriteAt(), kNever) << "one write at a time";
    EXPECT_FALSE(s.BeginIfDue(3.0));
    s.Finished();
    EXPECT_TRUE(s.BeginIfDue(3.0));
    EXPECT_TRUE(s.InFlight());
}

TEST(WriteBackScheduleTest, RequestNowSkipsTheIntervalOnlyForChangesAlreadyWaiting) {
    WriteBackSchedule s(1.0);
    s.Changed();
    ASSERT_TRUE(s.BeginIfDue(0.0));
    s.Finished();

    s.Changed();
    s.RequestNow();
    EXPECT_TRUE(s.BeginIfDue(0.1)) << "the page is going away: no waiting";

    // Asked while a write is in flight: the next one begins the moment it ends.
    s.Changed();
    s.RequestNow();
    EXPECT_FALSE(s.BeginIfDue(0.2));
    s.Finished();
    EXPECT_TRUE(s.BeginIfDue(0.2));
    s.Finished();

    // Asked with nothing waiting: a later change waits for the interval as usual.
    s.RequestNow();
    EXPECT_FALSE(s.BeginIfDue(0.3));
    s.Changed();
    EXPECT_FALSE(s.BeginIfDue(0.3));
    EXPECT_TRUE(s.BeginIfDue(1.2));
}

}  // namespace
}  // namespace engine
