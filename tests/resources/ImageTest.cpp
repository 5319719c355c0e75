/*
 * Tests how an Image works out its frame grid from property text and how ImageFrame edits, copies,
 * blends and hit-tests pixels in an in-memory texture. The fixture builds Images from property
 * tables alone, so frame count and columns are fixed before any texture exists. setImageData then
 * cuts frame rectangles out of the texture size. The pixel tests build ImageFrames straight over
 * one shared MemoryImageData and check its pixel vector after each call.
 */
#include "engine/render/ImageData.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"

#include "ResourceTestSupport.h"

using NX2::Image;
using NX2::ImageFrame;

namespace {

class ImageTest : public NX2Test::ResourceTest {
protected:
    // Builds a w by h in-memory texture on the fixture's renderer and sets every pixel to fill, so
    // an untouched pixel can be told apart after an operation.
    std::shared_ptr<NX2::testing::MemoryImageData> texture(int w, int h, uint32_t fill = 0)
    {
        auto data = std::make_shared<NX2::testing::MemoryImageData>(app.getRenderer(), "t", w, h, w, h);
        std::fill(data->pixels.begin(), data->pixels.end(), fill);
        return data;
    }

    // Only readProperties runs here, so the returned Image has a layout but no texture and no
    // pixel rectangles yet.
    Image layout(const std::string& description)
    {
        Image image;
        image.readProperties(table(description));
        return image;
    }
};

} // namespace

TEST_F(ImageTest, GridLayouts)
{
    const struct {
        const char* description;
        int frames;
        int cols;
    } cases[] = {
        {"{cols = 4, frames = 10}", 10, 4},
        {"{frames = 10, rows = 2}", 10, 5},
        {"{cols = 3, rows = 2}", 6, 3},
        {"{frames = 2, cols = 5}", 5, 5},
        {"{}", 1, 1},
    };
    // Each failure message carries the property text of its case. For example, rows = 2 with
    // frames = 10 gives 10 / 2 = 5 columns, and frames = 2 with cols = 5 is raised to 5 frames.
    for (const auto& c : cases) {
        const Image image = layout(c.description);
        EXPECT_EQ(image.getFrameCount(), c.frames) << c.description;
        EXPECT_EQ(image.getCols(), c.cols) << c.description;
    }

    // With 4 columns and 10 frames there are 3 rows. A 256x192 texture gives cells of 256 / 4 = 64
    // by 192 / 3 = 64. Frame 9 sits in column 9 % 4 = 1 and row 9 / 4 = 2, so it starts at (64,
    // 128), and u = 64 / 256 = 0.25.
    Image grid = layout("{cols = 4, frames = 10}");
    grid.setImageData(texture(256, 192));
    const auto last = grid.getFrame(9);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->x, 64);
    EXPECT_EQ(last->y, 128);
    EXPECT_EQ(last->width, 64);
    EXPECT_EQ(last->height, 64);
    EXPECT_EQ(last->sw, 64);
    EXPECT_FLOAT_EQ(last->u, 0.25f);
    // Indices below 0 or at and past the frame count give an empty result.
    EXPECT_FALSE(grid.getFrame(-1));
    EXPECT_FALSE(grid.getFrame(10));
}

TEST_F(ImageTest, ScaleFromTheSizeThePictureWasMadeFor)
{
    // The scale is the built-for width over createdWidth: 1024 / 800 = 1.28. The 100x50 texture is
    // then shown at 128x64 (sw, ow, sh, oh), while width stays in texture pixels.
    app.getGameWindow()->setBuiltFor(1024, 768);
    Image image = layout("{createdWidth = 800}");
    EXPECT_FLOAT_EQ(image.getScale(), 1.28f);
    image.setImageData(texture(100, 50));
    const auto frame = image.getFirstFrame();
    EXPECT_EQ(frame->sw, 128);
    EXPECT_EQ(frame->ow, 128);
    EXPECT_EQ(frame->sh, 64);
    EXPECT_EQ(frame->oh, 64);
    EXPECT_EQ(frame->width, 100);

    // When the built-for width is 0, the scale comes from the heights instead: 600 / 300 = 2.0.
    app.getGameWindow()->setBuiltFor(0, 600);
    EXPECT_FLOAT_EQ(layout("{createdWidth = 800, createdHeight = 300}").getScale(), 2.0f);
}

TEST_F(ImageTest, FrameListsAndRectangles)
{
    // The first frame is given by position (x, y, width, height). In the second, minY = 10 with h
    // = -4 yields y = 14. In the third, maxX = 50 with width = 20 yields x = 30. The image-level h
    // = 7 sets oh, but w = 0 leaves ow at the frame's 30.
    Image image = layout("{f = {{1, 2, 30, 40}, {x = 5, minY = 10, w = 8, h = -4, sw = 9, rx = 1}, {maxX = 50, width = 20}}, w = 0, h = 7}");
    ASSERT_EQ(image.getFrameCount(), 3);
    // An explicit frame list reports -1 columns.
    EXPECT_EQ(image.getCols(), -1);
    const auto a = image.getFrame(0), b = image.getFrame(1), c = image.getFrame(2);
    EXPECT_EQ(a->x, 1);
    EXPECT_EQ(a->height, 40);
    EXPECT_EQ(a->ow, 30);
    EXPECT_EQ(a->oh, 7);
    EXPECT_EQ(b->y, 14);
    EXPECT_EQ(b->sw, 9);
    EXPECT_EQ(b->rx, 1);
    EXPECT_EQ(c->x, 30);

    // A frame list keeps its rectangles when the texture arrives.
    image.setImageData(texture(64, 64));
    // All listed frames point at the one texture the image was given.
    EXPECT_EQ(image.getFrame(0)->width, 30);
    EXPECT_EQ(image.getFrame(0)->texture, image.getFrame(1)->texture);
}

TEST_F(ImageTest, PixelOperationsClipToFramesAndTexture)
{
    auto data = texture(8, 8, 0x11223344);
    ImageFrame left(data, 0, 0, 4, 8, 0, 0, 0, 0, 0, 0);
    ImageFrame right(data, 4, 0, 4, 8, 0, 0, 0, 0, 0, 0);
    // The fill is clipped to the left frame's 4x8 area. Rows -1..1 keep only rows 0 and 1, and
    // columns 0..3, so the call still reports success.
    EXPECT_TRUE(left.fillRect(-2, -1, 100, 3, 0xFF00FF00));
    EXPECT_EQ(data->pixels[0], 0xFF00FF00u);
    EXPECT_EQ(data->pixels[3 + 8], 0xFF00FF00u);
    EXPECT_EQ(data->pixels[4], 0x11223344u);  // the right frame is untouched
    EXPECT_EQ(data->pixels[2 * 8], 0x11223344u); // only rows 0 and 1 after clipping

    // The destination offset of 2 leaves room for only 2 of the right frame's 4 columns, so
    // texture columns 6 and 7 change and column 5 does not.
    EXPECT_TRUE(left.copyRect(0, 0, 10, 10, right, 2, 0));
    EXPECT_EQ(data->pixels[6], 0xFF00FF00u);
    EXPECT_EQ(data->pixels[7], 0xFF00FF00u);
    EXPECT_EQ(data->pixels[5], 0x11223344u);

    // Mask 8 | 1 clears the top and bottom bytes. 0xFF00FF00 becomes 0x0000FF00, and 0x11223344
    // becomes 0x00223300.
    EXPECT_TRUE(right.clearChannels(0, 0, 4, 1, 8 | 1));
    EXPECT_EQ(data->pixels[6], 0x0000FF00u);
    EXPECT_EQ(data->pixels[4], 0x00223300u);
    // None of the calls above leaves the texture locked.
    EXPECT_FALSE(data->isLocked());

    // An overlapping move inside one texture copies the rows as they were.
    auto column = texture(1, 4);
    column->pixels = {1, 2, 3, 4};
    ImageFrame strip(column, 0, 0, 1, 4, 0, 0, 0, 0, 0, 0);
    // Copying rows 0..2 onto rows 1..3 reads the source as it was before the copy. Reading it row
    // by row as the copy advances would give {1,1,1,1}.
    EXPECT_TRUE(strip.copyRect(0, 0, 1, 3, strip, 0, 1));
    EXPECT_EQ(column->pixels, (std::vector<uint32_t>{1, 1, 2, 3}));

    // The frame's rectangle runs past the 8x8 texture. The fill writes only the in-texture corner,
    // ending at pixel 63, which is (7, 7).
    ImageFrame outside(data, 6, 6, 4, 4, 0, 0, 0, 0, 0, 0); // reaches past the texture
    EXPECT_TRUE(outside.fillRect(0, 0, 4, 4, 0xABCDEF01));
    EXPECT_EQ(data->pixels[63], 0xABCDEF01u);
}

TEST_F(ImageTest, BlendRules)
{
    auto source = texture(2, 1, 0x80FF0000);
    auto target = texture(2, 1, 0xFF0000FF);
    target->pixels[1] = 0x00123456;
    ImageFrame from(source, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0);
    ImageFrame to(target, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0);

    // A blend factor of 0 leaves the target as it was.
    EXPECT_TRUE(from.blendInto(2, 1, to, 0, 0, 0.0f));
    EXPECT_EQ(target->pixels[0], 0xFF0000FFu);

    EXPECT_TRUE(from.blendInto(2, 1, to, 0, 0, 1.0f));
    // a = 128, f = 256 * 128 / 383 = 85: red (0*170 + 255*85)/256 = 84, blue (255*170)/256 = 169.
    EXPECT_EQ(target->pixels[0], 0xFF5400A9u);
    // A transparent target pixel takes the source unchanged.
    EXPECT_EQ(target->pixels[1], 0x80FF0000u);

    // A fully opaque source pixel replaces the target pixel outright.
    source->pixels[0] = 0xFF010203;
    EXPECT_TRUE(from.blendInto(1, 1, to, 0, 0, 1.0f));
    EXPECT_EQ(target->pixels[0], 0xFF010203u);
}

TEST_F(ImageTest, AlphaBitsAndHitTests)
{
    auto data = texture(8, 8, 0x00000000);
    data->pixels[3 * 8 + 5] = 0x80FFFFFF;
    ImageFrame frame(data, 0, 0, 8, 8, 0, 0, 0, 0, 0, 0);
    // Before bits are built, every point inside the frame counts as a hit, and a point outside it
    // does not.
    EXPECT_TRUE(frame.hitTestAlphaBits(0, 0, 0)); // no bits yet: anything inside hits
    EXPECT_FALSE(frame.hitTestAlphaBits(-3, 0, 0));

    // With threshold 0.5, the lone pixel of alpha 0x80 (128 / 255, just over 0.5) is set. The
    // third argument widens the test: (7, 3) is 2 away and (9, 3), outside the frame, is 4 away.
    ASSERT_TRUE(frame.buildAlphaBits(0.5f));
    EXPECT_TRUE(frame.hitTestAlphaBits(5, 3, 0));
    EXPECT_FALSE(frame.hitTestAlphaBits(7, 3, 0));
    EXPECT_TRUE(frame.hitTestAlphaBits(7, 3, 2));
    EXPECT_FALSE(frame.hitTestAlphaBits(9, 3, 0));
    EXPECT_TRUE(frame.hitTestAlphaBits(9, 3, 4));

    // Building again replaces the bits. At 0.6 the 0x80 pixel falls below the threshold.
    ASSERT_TRUE(frame.buildAlphaBits(0.6f));
    EXPECT_FALSE(frame.hitTestAlphaBits(5, 3, 0));

    ImageFrame empty;
    // A default frame has no texture, so there is nothing to build bits from.
    EXPECT_FALSE(empty.buildAlphaBits(0.5f));
    EXPECT_FALSE(empty.hasAlphaBits());
}
