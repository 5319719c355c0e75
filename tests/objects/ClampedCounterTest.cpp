// Logical and shown counts with pending deltas, bounds, and sums that never wrap around.
#include "game/objects/ClampedCounter.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Copies the pending deltas into a vector so that EXPECT_EQ can compare them with a literal list.
std::vector<int32_t> pendingOf(const ClampedCounter& counter)
{
    return std::vector<int32_t>(counter.pending.begin(), counter.pending.end());
}

} // namespace

TEST(ClampedCounterTest, DisplayStepsConsumePendingDeltasOfTheSameSizeOnly)
{
    ClampedCounter counter;
    // Each change moves the target at once and records its delta as pending: two changes of 1 give
    // target 2 and pending {1, 1}.
    counter.change(1);
    counter.change(1);
    // A display step of 2 moves the shown value to 2, but it matches neither pending 1, so both
    // stay queued.
    counter.add(2);
    EXPECT_EQ(counter.target, 2);
    EXPECT_EQ(counter.value, 2);
    EXPECT_EQ(pendingOf(counter), (std::vector<int32_t>{1, 1}));

    ClampedCounter three;
    three.change(3);
    // Three steps of 1 bring the value to 3, yet the pending 3 is never matched by a step of its
    // size, so it remains.
    three.add(1);
    three.add(1);
    three.add(1);
    EXPECT_EQ(three.value, 3);
    EXPECT_EQ(pendingOf(three), (std::vector<int32_t>{3}));

    // set moves target and value together and drops every pending delta.
    three.set(7);
    EXPECT_EQ(three.target, 7);
    EXPECT_EQ(three.value, 7);
    EXPECT_TRUE(three.pending.empty());
}

TEST(ClampedCounterTest, ClampingSwallowsTheChangeButKeepsItPending)
{
    ClampedCounter counter;
    counter.setBounds(0, 5, true);
    counter.set(5);
    // At the upper bound 5 the target cannot grow, but the delta of 1 is still queued.
    counter.change(1);
    EXPECT_EQ(counter.target, 5);
    EXPECT_EQ(pendingOf(counter), (std::vector<int32_t>{1}));
    // Below the lower bound the value is clamped: -3 becomes 0.
    counter.set(-3);
    EXPECT_EQ(counter.value, 0);
}

TEST(ClampedCounterTest, SumsPastTheLargestIntDoNotWrap)
{
    struct Case {
        bool clamped;
        int32_t start;
        int32_t delta;
        int32_t expected;
    };
    const Case cases[] = {
        {true, INT_MAX, 1, INT_MAX},
        {false, INT_MAX, 1, INT_MAX},
        {false, INT_MIN, -1, INT_MIN},
        {true, 0, INT_MIN, 0},
    };
    for (const Case& c : cases) {
        ClampedCounter counter;
        // Clamped cases use the range 0 to INT_MAX, and the others use -2147483647 to INT_MAX.
        counter.setBounds(c.clamped ? 0 : -2147483647, INT_MAX, c.clamped);
        // Both fields are assigned directly, so the start value skips set's clamping and the
        // pending list stays empty.
        counter.target = counter.value = c.start;
        // The same delta reaches the target through change and the value through add, so both sums
        // are checked for saturation rather than wrap-around.
        counter.change(c.delta);
        counter.add(c.delta);
        EXPECT_EQ(counter.target, c.expected) << c.clamped << " " << c.start << " " << c.delta;
        EXPECT_EQ(counter.value, c.expected) << c.clamped << " " << c.start << " " << c.delta;
    }
}
