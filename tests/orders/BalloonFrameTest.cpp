// The balloon frame builder: whole tiles around the asked size, the tip under the body, the strip
// beside the tip left transparent, the window's pixel scale, and the frames it declines to build.
#include "OrderFixture.h"

#include "engine/app/GameWindow.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "game/feedback/BalloonDialog.h"

#include <gtest/gtest.h>

#include <memory>

using namespace NX2;

namespace {

using test::PIECE_COLOURS;

constexpr uint32_t TIP_COLOUR = PIECE_COLOURS[9];

class BalloonFrameTest : public test::OrderTestBase {
protected:
    struct Built {
        std::shared_ptr<Image> image;
        int32_t bodyHeight = -1;
        Point_t<float> tipPoint{-1.0f, -1.0f};
    };

    Built build(int width, int height, int tipType = BalloonDialog::TIP_POINT, int tipSide = BalloonDialog::TIP_CENTER,
                int tipShift = 0, bool measureOnly = false)
    {
        Built built;
        built.image = BalloonDialog::buildFrame(node.get(), pieces, width, height, tipType, tipSide, measureOnly,
                                                &built.bodyHeight, &built.tipPoint, tipShift, utf8string());
        return built;
    }

    static uint32_t pixel(const Built& built, int x, int y) { return built.image->getFirstFrame()->getPixel(x, y); }

    // Where the tip starts: the first column of the bottom row showing the tip's colour.
    static int tipX(const Built& built, int bottomY)
    {
        const int width = built.image->getFirstFrame()->width;
        for (int x = 0; x < width; ++x) {
            if (pixel(built, x, bottomY) == TIP_COLOUR)
                return x;
        }
        return -1;
    }

    SmartPtr<Sprite> node{new Sprite(std::shared_ptr<Image>(), 0.0f, 0.0f)};
    BalloonDialog::FramePieces pieces;
};

TEST_F(BalloonFrameTest, WholeTilesAroundTheBodyAndTheTipBelowIt)
{
    const Built built = build(100, 50);
    ASSERT_NE(built.image, nullptr);
    EXPECT_EQ(node->getImage(), built.image);
    const std::shared_ptr<ImageFrame> frame = built.image->getFirstFrame();
    EXPECT_EQ(frame->width, 100);
    EXPECT_EQ(frame->height, 54);
    EXPECT_EQ(node->getBounds().width, 100.0f);
    EXPECT_EQ(node->getBounds().height, 54.0f);
    EXPECT_EQ(built.bodyHeight, 50);
    EXPECT_EQ(built.tipPoint.x, 50.0f);
    EXPECT_EQ(built.tipPoint.y, 54.0f);
    // Corners, edges and the middle in their cells; the bottom row at y 30.
    EXPECT_EQ(pixel(built, 0, 0), PIECE_COLOURS[0]);
    EXPECT_EQ(pixel(built, 55, 5), PIECE_COLOURS[1]);
    EXPECT_EQ(pixel(built, 99, 0), PIECE_COLOURS[2]);
    EXPECT_EQ(pixel(built, 5, 25), PIECE_COLOURS[3]);
    EXPECT_EQ(pixel(built, 75, 25), PIECE_COLOURS[4]);
    EXPECT_EQ(pixel(built, 85, 25), PIECE_COLOURS[5]);
    EXPECT_EQ(pixel(built, 0, 49), PIECE_COLOURS[6]);
    EXPECT_EQ(pixel(built, 30, 35), PIECE_COLOURS[7]);
    EXPECT_EQ(pixel(built, 99, 49), PIECE_COLOURS[8]);
    // The tip over the bottom row from x 42, down past the body, where the rest of the strip stays
    // transparent white.
    EXPECT_EQ(tipX(built, 30), 42);
    EXPECT_EQ(pixel(built, 57, 53), TIP_COLOUR);
    EXPECT_EQ(pixel(built, 41, 52), 0x00FFFFFFu);
    EXPECT_EQ(pixel(built, 99, 50), 0x00FFFFFFu);
}

TEST_F(BalloonFrameTest, SizesTipSidesAndShifts)
{
    struct Case {
        const char* name;
        int width, height, side, shift;
        int imageWidth, imageHeight, bodyHeight, tipAt;
    };
    const Case cases[] = {
        {"whole tiles", 95, 50, BalloonDialog::TIP_CENTER, 0, 100, 54, 50, 42},
        {"room for the tip", 30, 50, BalloonDialog::TIP_CENTER, 0, 60, 54, 50, 22},
        {"left", 100, 50, BalloonDialog::TIP_LEFT, 0, 100, 54, 50, 20},
        {"right", 100, 50, BalloonDialog::TIP_RIGHT, 0, 100, 54, 50, 64},
        {"shifted past the corner", 100, 50, BalloonDialog::TIP_CENTER, -30, 100, 54, 50, 20},
        {"shifted past the right", 100, 50, BalloonDialog::TIP_CENTER, 40, 100, 54, 50, 64},
        {"no middle row", 100, 30, BalloonDialog::TIP_CENTER, 0, 100, 44, 40, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Built built = build(c.width, c.height, BalloonDialog::TIP_POINT, c.side, c.shift);
        ASSERT_NE(built.image, nullptr);
        EXPECT_EQ(built.image->getFirstFrame()->width, c.imageWidth);
        EXPECT_EQ(built.image->getFirstFrame()->height, c.imageHeight);
        EXPECT_EQ(built.bodyHeight, c.bodyHeight);
        EXPECT_EQ(tipX(built, c.bodyHeight - 20), c.tipAt);
        EXPECT_EQ(built.tipPoint.x, c.tipAt + 8.0f);
    }
}

TEST_F(BalloonFrameTest, PixelsFollowTheWindowsScale)
{
    auto window = std::make_shared<GameWindow>(app.get());
    window->setUnitSize(100.0f, 50.0f);
    window->setSize(200, 100);
    app->setGameWindow(window);
    const Built built = build(100, 50);
    app->setGameWindow(nullptr);
    ASSERT_NE(built.image, nullptr);
    // 20-pixel corners now make 10 units: the frame is 200 pixels of 100 units.
    EXPECT_EQ(built.image->getFirstFrame()->width, 200);
    EXPECT_EQ(node->getBounds().width, 100.0f);
    EXPECT_EQ(built.bodyHeight, 50);
    EXPECT_EQ(built.tipPoint.x, 50.0f);
    EXPECT_EQ(built.tipPoint.y, 52.0f);
}

TEST_F(BalloonFrameTest, FramesNotBuilt)
{
    const Built first = build(100, 50);
    ASSERT_NE(first.image, nullptr);

    // No tip: nothing built, the node keeps its picture, the outputs stay.
    const Built none = build(100, 50, BalloonDialog::TIP_NONE);
    EXPECT_EQ(none.image, nullptr);
    EXPECT_EQ(none.bodyHeight, -1);
    EXPECT_EQ(node->getImage(), first.image);
    // A missing tip picture is no tip either; a custom tip is the point for now.
    EXPECT_EQ(build(100, 50, BalloonDialog::TIP_LONG_POINT).image, nullptr);
    EXPECT_NE(build(100, 50, BalloonDialog::TIP_CUSTOM).image, nullptr);

    // Measuring sizes the node and writes the outputs, but leaves the node without a picture.
    const Built measured = build(200, 50, BalloonDialog::TIP_POINT, BalloonDialog::TIP_CENTER, 0, true);
    EXPECT_EQ(measured.image, nullptr);
    EXPECT_EQ(measured.bodyHeight, 50);
    EXPECT_EQ(node->getImage(), nullptr);
    EXPECT_EQ(node->getBounds().width, 200.0f);

    // A piece missing under its name with the suffix leaves a hole in the cache: no frame.
    BalloonDialog::FramePieces other;
    int32_t body = -1;
    EXPECT_EQ(BalloonDialog::buildFrame(node.get(), other, 100, 50, BalloonDialog::TIP_POINT,
                                        BalloonDialog::TIP_CENTER, false, &body, nullptr, 0, "_red"),
              nullptr);
    EXPECT_EQ(other.size(), 9u);
    EXPECT_EQ(other[0], nullptr);
    EXPECT_EQ(body, -1);
    // The cache, once filled, serves every later suffix: only the tip follows it.
    const std::shared_ptr<ImageFrame> firstCorner = pieces[0];
    EXPECT_NE(BalloonDialog::buildFrame(node.get(), pieces, 100, 50, BalloonDialog::TIP_POINT,
                                        BalloonDialog::TIP_CENTER, false, nullptr, nullptr, 0, "_blue"),
              nullptr);
    EXPECT_EQ(pieces[0], firstCorner);
}

TEST_F(BalloonFrameTest, ABalloonMayNameItsOwnTip)
{
    folder.write("gfx/mytip.png", NX2Test::makeSolidPng(30, 10, 0, 0, 0xC0, 0xFF));
    folder.write("mytip.lua", "resourceList = {{class = 'Image', id = 'mytip', file = 'gfx/mytip.png', "
                              "sections = 'gamescene'}}");
    resources->addResourceFile("mytip.lua");
    resources->readResourceList();
    struct Case {
        const char* description; // null: a plain sprite
        int imageHeight;
        float tipX;
    };
    const Case cases[] = {
        {"return {class = 'BalloonDialog', customTip = 'mytip'}", 50, 50.0f},
        // No tip of its own, or one without a picture: the point.
        {"return {class = 'BalloonDialog', customTip = 'nowhere'}", 54, 50.0f},
        {"return {class = 'BalloonDialog'}", 54, 50.0f},
        {nullptr, 54, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description ? c.description : "sprite");
        SmartPtr<GameNode> target = c.description ? app->getObjectFactory()->create(run(c.description))
                                                  : SmartPtr<GameNode>(node.get());
        ASSERT_TRUE(target);
        Point_t<float> tip;
        const std::shared_ptr<Image> image = BalloonDialog::buildFrame(
            target.get(), pieces, 100, 50, BalloonDialog::TIP_CUSTOM, BalloonDialog::TIP_CENTER, false, nullptr, &tip,
            0, utf8string());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getFirstFrame()->height, c.imageHeight);
        EXPECT_EQ(tip.x, c.tipX);
        EXPECT_EQ(tip.y, static_cast<float>(c.imageHeight));
    }
}

TEST_F(BalloonFrameTest, PiecesLargerThanTheirCellsStayInsideTheImage)
{
    // A right edge three times as wide as its column: its copies are cut at the image's edge.
    folder.write("gfx/wideedge.png", NX2Test::makeSolidPng(30, 10, 0x12, 0x34, 0x56, 0xFF));
    folder.write("wide.lua", "resourceList = {{class = 'Image', id = 'wideedge', file = 'gfx/wideedge.png', "
                             "sections = 'gamescene'}}");
    resources->addResourceFile("wide.lua");
    resources->readResourceList();
    ASSERT_NE(build(100, 50).image, nullptr);
    pieces[5] = image("wideedge:gamescene")->getFirstFrame();
    const Built built = build(100, 60);
    ASSERT_NE(built.image, nullptr);
    EXPECT_EQ(built.image->getFirstFrame()->width, 100);
    EXPECT_EQ(pixel(built, 99, 25), 0xFF123456u);
    EXPECT_EQ(pixel(built, 85, 25), 0xFF123456u);
    EXPECT_EQ(pixel(built, 75, 25), PIECE_COLOURS[4]);
}

} // namespace
