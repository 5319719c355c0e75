// Engine-drawn cursor records: stepping through the image's frames by their frame time.
#include "engine/widgets/CursorAnimation.h"

#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"

#include <gtest/gtest.h>

namespace NX2 {

namespace {

std::shared_ptr<Image> framesOf(int count)
{
    return std::make_shared<Image>(nullptr, count);
}

TEST(CursorAnimation, StepsOnePerFullFrameTimeAndWrapsAfterTheImagesLastFrame)
{
    std::shared_ptr<Image> image = framesOf(4);
    CursorAnimation cursor(image, {4, 5}, 100);
    EXPECT_EQ(cursor.getCurrentFrame(), image->getFrame(0));
    // 250 at a frame time of 100 is two whole steps, to frame 2, with 50 carried; true means the
    // frame changed.
    EXPECT_TRUE(cursor.advance(250));
    EXPECT_EQ(cursor.frameIndex, 2);
    EXPECT_EQ(cursor.elapsed, 50);
    // 50 + 30 = 80 is short of a step, so nothing changes.
    EXPECT_FALSE(cursor.advance(30));
    EXPECT_TRUE(cursor.advance(20));
    EXPECT_EQ(cursor.frameIndex, 3);
    EXPECT_EQ(cursor.getCurrentFrame(), image->getFrame(3));
    // A step from the last of four frames wraps to 0.
    EXPECT_TRUE(cursor.advance(100));
    EXPECT_EQ(cursor.frameIndex, 0);
}

TEST(CursorAnimation, NoFrameTimeNoAnimationAndNoImageIsOneFrameWithoutAFrameToShow)
{
    // A frame time of 0 never steps.
    CursorAnimation still(framesOf(4), {0, 0}, 0);
    EXPECT_FALSE(still.advance(1000));
    EXPECT_EQ(still.frameIndex, 0);

    // Without an image there is one frame: the step wraps back to 0 and reports a change, and
    // there is no frame to show.
    CursorAnimation bare(nullptr, {0, 0}, 100);
    EXPECT_TRUE(bare.advance(100));
    EXPECT_EQ(bare.frameIndex, 0);
    EXPECT_EQ(bare.getCurrentFrame(), nullptr);

    CursorAnimation beyond(framesOf(2), {0, 0}, 100);
    // An index past the image's frames shows nothing.
    beyond.frameIndex = 2;
    EXPECT_EQ(beyond.getCurrentFrame(), nullptr);
}

} // namespace

} // namespace NX2
