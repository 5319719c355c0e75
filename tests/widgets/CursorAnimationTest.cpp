// Engine-drawn cursor records: stepping frames by their frame time.
#include "engine/widgets/CursorAnimation.h"

#include <gtest/gtest.h>

namespace NX2 {

namespace {

TEST(CursorAnimation, StepsOnePerFullFrameTimeAndWraps)
{
    CursorAnimation cursor(nullptr, {4, 5}, 100, 4);
    EXPECT_TRUE(cursor.advance(250));
    EXPECT_EQ(cursor.frameIndex, 2);
    EXPECT_EQ(cursor.elapsed, 50);
    EXPECT_FALSE(cursor.advance(30));
    EXPECT_TRUE(cursor.advance(20));
    EXPECT_EQ(cursor.frameIndex, 3);
    EXPECT_TRUE(cursor.advance(100));
    EXPECT_EQ(cursor.frameIndex, 0);
}

TEST(CursorAnimation, NoFrameTimeNoAnimationAndNoImageIsOneFrame)
{
    CursorAnimation still(nullptr, {0, 0}, 0, 4);
    EXPECT_FALSE(still.advance(1000));
    EXPECT_EQ(still.frameIndex, 0);

    CursorAnimation single(nullptr, {0, 0}, 100);
    EXPECT_TRUE(single.advance(100));
    EXPECT_EQ(single.frameIndex, 0);
}

} // namespace

} // namespace NX2
