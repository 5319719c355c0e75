// Dialog painters: part images fetched through the resource manager, sizes fitted to whole tiles,
// and the painted pixels read back from the image's texture; the device cases run on the
// off-screen device renderer (so they live with the other device tests).
#include "scene/SceneScriptFixture.h"

#include "engine/app/FrameTasks.h"
#include "engine/app/GameWindowSDL.h"
#include "engine/app/MessageSender.h"
#include "engine/render/CorPainter.h"
#include "engine/render/DialogPainter.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/render/d3d9/RendererD3D.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"

#include "support/FileFixtures.h"
#include "support/ImageFixtures.h"
#include "support/OffscreenRenderer.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>
#include "support/TestPaths.h"

using namespace NX2;

namespace {

// Every pixel of a pattern part tells which part it is and where it came from.
uint32_t pat(uint32_t tag, uint32_t x, uint32_t y)
{
    return 0xFF000000u | tag << 20 | x << 10 | y;
}

std::string pngOf(int width, int height, const std::function<uint32_t(int, int)>& colour)
{
    NX2Test::PngSpec spec;
    spec.width = width;
    spec.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            spec.samples.insert(spec.samples.end(), {uint16_t(c >> 16 & 0xFF), uint16_t(c >> 8 & 0xFF),
                                                     uint16_t(c & 0xFF), uint16_t(c >> 24)});
        }
    return NX2Test::makePng(spec);
}

std::string patternPng(int width, int height, uint32_t tag)
{
    return pngOf(width, height, [tag](int x, int y) { return pat(tag, uint32_t(x), uint32_t(y)); });
}

std::string solidPng(int width, int height, uint32_t colour)
{
    return pngOf(width, height, [colour](int, int) { return colour; });
}

class PainterApp : public NX2::test::SceneScriptApp {
public:
    void setGameWindow(const std::shared_ptr<GameWindow>& window) { m_gameWindow = window; }
};

class PainterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unreadable part image may be reported in a box: no box may wait for a click here.
        setMessageBoxHook([](const MessageBoxRequest&) { return 1; });
        app = std::make_unique<PainterApp>();
        Application::setInstance(app.get());
        state = app->getLuaState();
        std::ifstream file(NX2Test::sourcePath("/data/engine/core.lua"), std::ios::binary);
        utf8string library{std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())};
        state->runString(library);
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerSharedFactory("Image", std::make_shared<SharedFactoryOf<ResourceImage>>());
        factory->registerSharedFactory("DialogPainter", std::make_shared<SharedFactoryOf<DialogPainter>>());
        factory->registerSharedFactory("CorPainter", std::make_shared<SharedFactoryOf<CorPainter>>());
        app->addArchive("work", folder.str());

        std::string list = "resourceList = {\n";
        const auto add = [&](const std::string& id, const std::string& bytes) {
            folder.write("gfx/" + id + ".png", bytes);
            list += "{class = 'Image', id = '" + id + "', file = 'gfx/" + id + ".png', sections = 'ui'},\n";
        };
        // 8 × 8 parts tagged 1 to 9 by their place in the grid.
        for (uint32_t tag = 1; tag <= 9; ++tag)
            add("p" + std::to_string(tag), patternPng(8, 8, tag));
        add("corner20", patternPng(20, 20, 1));
        add("edge10", patternPng(10, 10, 2));
        add("left20", patternPng(20, 10, 4));
        add("top30", patternPng(10, 30, 2));
        add("centre600", patternPng(600, 400, 5));
        add("small", patternPng(40, 20, 6));
        add("red50", solidPng(8, 8, 0x80FF0000u));
        add("clear8", solidPng(8, 8, 0x00000000u));
        add("red", solidPng(8, 8, 0xFFFF0000u));
        add("green", solidPng(4, 4, 0xFF00FF00u));
        add("7", patternPng(8, 8, 7));
        folder.write("gfx/garbage.png", "not a picture");
        list += "{class = 'Image', id = 'garbage', file = 'gfx/garbage.png', sections = 'ui'},\n}\n";
        folder.write("list.lua", list);
    }

    void TearDown() override
    {
        painter.reset();
        app->setResourceManager(nullptr);
        resources.reset();
        app->setRenderer(nullptr);
        device.reset();
        app->setGameWindow(nullptr);
        window.reset();
        app.reset();
        setMessageBoxHook(nullptr);
    }

    // The part images load on the renderer made now: a memory one, or the device on an
    // off-screen window whose content is built for builtFor × its 1024 × 768 units.
    void start(bool onDevice = false, int builtForWidth = 1024, int builtForHeight = 768)
    {
        if (onDevice) {
            window = GameWindowSDL::create(&sender, "painter", 1024, 768, 1024, 768, 1024, 768);
            window->setBuiltFor(builtForWidth, builtForHeight);
            app->setGameWindow(window);
            device = std::make_shared<RendererD3D>(window.get(), &sender);
            device->setVsync(false);
            device->setVertexCount(400);
            ASSERT_EQ(device->init(), 0);
            app->setRenderer(device);
        } else {
            auto memory = std::make_shared<NX2::testing::RecordingRenderer>();
            memory->init();
            app->setRenderer(memory);
        }
        resources = std::make_shared<ResourceManager>(state, app->getObjectFactory());
        resources->addResourceFile("list.lua");
        resources->readResourceList();
        app->setResourceManager(resources);
    }

    // A painter from a description written in Lua (the class and section are added).
    template <typename T = DialogPainter>
    std::shared_ptr<T> make(const std::string& keys, const char* kind = "DialogPainter")
    {
        utf8string code = "return {class = '" + std::string(kind) + "', section = 'ui', " + keys + "}";
        const LuaVar description = state->runString(code);
        painter = app->getObjectFactory()->createShared(description);
        return std::dynamic_pointer_cast<T>(painter);
    }

    // An image of exactly that many pixels, painted by the painter.
    std::shared_ptr<Image> paintExact(DialogPainter& with, int width, int height)
    {
        std::shared_ptr<Image> image = app->getRenderer()->createImage("Painter background", 1, width, height);
        EXPECT_TRUE(with.paint(image->getFirstFrame().get()));
        return image;
    }

    // The dialog's side before each of its draws.
    static void drawLikeADialog(AbstractPainter& with, std::shared_ptr<Image>& image, float width, float height)
    {
        const std::shared_ptr<ImageFrame> first = image ? image->getFirstFrame() : nullptr;
        if (image && (!first || first->ow == 0 || first->oh == 0))
            return;
        if (!image || float(first->ow) != width || float(first->oh) != height)
            with.setDirty(true);
        if (!with.isDirty())
            return;
        image = with.createImage(width, height);
        if (const std::shared_ptr<ImageFrame> frame = image ? image->getFirstFrame() : nullptr)
            if (with.paint(frame.get()))
                with.setDirty(false);
    }

    static uint32_t at(const std::shared_ptr<Image>& image, int x, int y) { return image->getFirstFrame()->getPixel(x, y); }

    // The image on a sprite of the given place and size, drawn alone on black by the device.
    NX2Test::BackBufferCopy drawnAt(const std::shared_ptr<Image>& image, float x, float y, float width, float height)
    {
        SmartPtr<GameTree> root(new GameTree());
        SmartPtr<Sprite> dialog(new Sprite(x, y, width, height));
        dialog->setImage(image);
        root->addChild(dialog.get());
        device->getDevice()->clear(gpu::ClearTarget, 0xFF000000u, 1.0f);
        std::shared_ptr<Graphics> graphics = device->getGraphics();
        graphics->beginFrame();
        TaskRender::renderTree(root.get(), *graphics, &TaskRender::isDrawable, &TaskRender::drawNode);
        EXPECT_TRUE(graphics->endFrame());
        return NX2Test::BackBufferCopy(*device);
    }

    // Each colour channel within a few steps: filtering rounds differently between drivers.
    static bool near(uint32_t actual, uint32_t expected)
    {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int(actual >> shift & 0xFF) - int(expected >> shift & 0xFF)) > 2)
                return false;
        return true;
    }

    NX2Test::TempFolder folder;
    MessageSender sender;
    std::unique_ptr<PainterApp> app;
    LuaState* state = nullptr;
    std::shared_ptr<GameWindowSDL> window;
    std::shared_ptr<RendererD3D> device;
    std::shared_ptr<ResourceManager> resources;
    std::shared_ptr<BaseObject> painter;
};

const char* const nineParts = "images = {'p1', 'p2', 'p3', 'p4', 'p5', 'p6', 'p7', 'p8', 'p9'}";

TEST_F(PainterTest, WithoutPartsTheCentreColourFillsEverything)
{
    start();
    auto plain = make("");
    const std::shared_ptr<Image> image = paintExact(*plain, 40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(at(image, x, y), 0xFFFFFFFFu) << x << ", " << y;
    EXPECT_FALSE(plain->isDirty());
}

TEST_F(PainterTest, CentreAlphaAndClearColourAroundAnInsetCentre)
{
    start();
    auto painted = make("centerAlpha = 0.5, clearColor = {r = 1, g = 0, b = 0}, bounds = {4, 4, 4, 4}");
    const std::shared_ptr<Image> image = paintExact(*painted, 40, 30);
    EXPECT_EQ(at(image, 20, 15), 0x80FFFFFFu);
    EXPECT_EQ(at(image, 4, 4), 0x80FFFFFFu);
    EXPECT_EQ(at(image, 3, 15), 0x00FF0000u);
    EXPECT_EQ(at(image, 36, 26), 0x00FF0000u);
}

TEST_F(PainterTest, BoundsPlaceTheCentreAreaWhateverThePartSizes)
{
    start();
    auto bounded = make(std::string(nineParts) + ", bounds = {10, 20, 30, 40}");
    const std::shared_ptr<Image> image = paintExact(*bounded, 100, 100);
    // The centre part starts at (10, 30) and covers W - 30 by H - 70 (the edges lie over its rim).
    EXPECT_EQ(at(image, 10, 30), pat(5, 0, 0));
    EXPECT_EQ(at(image, 79, 59), pat(5, 69 % 8, 29 % 8));
    EXPECT_EQ(at(image, 80, 59), 0x00FFFFFFu);
    EXPECT_EQ(at(image, 79, 60), 0x00FFFFFFu);
    EXPECT_EQ(at(image, 9, 30), 0x00FFFFFFu);
}

TEST_F(PainterTest, BoundsAreReadByNameOrPlace)
{
    start();
    struct Case {
        const char* keys;
        bool made;
        DialogPainter::Bounds expected;
    } cases[] = {
        {"offsetTop = 8", true, {0, 0, 8, 0}},
        {"bounds = {offsetTop = 8}", true, {0, 0, 8, 0}},
        {"bounds = {12, 14, 8, 10}", true, {12, 14, 8, 10}},
        {"bounds = {offsetLeft = 3, 5, 6}", true, {3, 6, 0, 0}},
        {"offsetTop = '8'", false, {}},
    };
    for (const Case& c : cases) {
        auto read = make(c.keys);
        ASSERT_EQ(read->getBounds() != nullptr, c.made) << c.keys;
        if (!c.made)
            continue;
        const DialogPainter::Bounds& b = *read->getBounds();
        EXPECT_EQ(b.offsetLeft, c.expected.offsetLeft) << c.keys;
        EXPECT_EQ(b.offsetRight, c.expected.offsetRight) << c.keys;
        EXPECT_EQ(b.offsetTop, c.expected.offsetTop) << c.keys;
        EXPECT_EQ(b.offsetBottom, c.expected.offsetBottom) << c.keys;
    }
}

TEST_F(PainterTest, NinePartsPlaceCornersAndTileEdgesCutAtTheirEnd)
{
    start();
    auto nine = make(nineParts);
    // 45 × 37 is no multiple of the 8-pixel tiles.
    const std::shared_ptr<Image> image = paintExact(*nine, 45, 37);
    EXPECT_EQ(at(image, 0, 0), pat(1, 0, 0));
    EXPECT_EQ(at(image, 7, 7), pat(1, 7, 7));
    EXPECT_EQ(at(image, 37, 0), pat(3, 0, 0));
    EXPECT_EQ(at(image, 44, 7), pat(3, 7, 7));
    EXPECT_EQ(at(image, 0, 29), pat(7, 0, 0));
    EXPECT_EQ(at(image, 44, 36), pat(9, 7, 7));
    // Top edge from x 8 to 37: whole tiles at 8, 16, 24, the last cut to 5 columns.
    EXPECT_EQ(at(image, 9, 3), pat(2, 1, 3));
    EXPECT_EQ(at(image, 25, 3), pat(2, 1, 3));
    EXPECT_EQ(at(image, 36, 3), pat(2, 4, 3));
    // Left edge from y 8 to 29, the last tile cut to 5 rows; bottom and right likewise.
    EXPECT_EQ(at(image, 2, 28), pat(4, 2, 4));
    EXPECT_EQ(at(image, 2, 29), pat(7, 2, 0));
    EXPECT_EQ(at(image, 20, 33), pat(8, 4, 4));
    EXPECT_EQ(at(image, 40, 20), pat(6, 3, 4));
    // The centre tiled from (8, 8) over 29 × 21.
    EXPECT_EQ(at(image, 8, 8), pat(5, 0, 0));
    EXPECT_EQ(at(image, 36, 28), pat(5, 4, 4));
}

TEST_F(PainterTest, TilesStartingBeforeTheFrameOrCrossingItsEndAreSkippedWhole)
{
    start();
    struct Case {
        bool centred;
        int firstDrawn;  // where the first whole tile lies, in x and y
    } cases[] = {
        // Area -5 .. 41 over a 36-pixel frame; centred tiles start 1 pixel earlier, at -6.
        {true, 2},
        {false, 3},
    };
    for (const Case& c : cases) {
        auto centred = make(std::string("images = {'', '', '', '', 'p5'}, bounds = {-5, -5, -5, -5}, centerImages = ") +
                            (c.centred ? "true" : "false"));
        const std::shared_ptr<Image> image = paintExact(*centred, 36, 36);
        const int f = c.firstDrawn;
        EXPECT_EQ(at(image, f, f), pat(5, 0, 0)) << c.centred;
        EXPECT_EQ(at(image, f - 1, f), 0x00FFFFFFu) << c.centred;
        // The last whole tile ends at f + 32; the next one would cross the frame's end.
        EXPECT_EQ(at(image, f + 31, f + 31), pat(5, 7, 7)) << c.centred;
        EXPECT_EQ(at(image, f + 32, f), 0x00FFFFFFu) << c.centred;
        EXPECT_EQ(at(image, f, f + 32), 0x00FFFFFFu) << c.centred;
    }
}

TEST_F(PainterTest, TranslucentEdgesBlendOverTheCentreUnlessCopied)
{
    start();
    struct Case {
        const char* copy;
        uint32_t edge;
    } cases[] = {{"true", 0x80FF0000u}, {"false", 0xFF5400A9u}};
    for (const Case& c : cases) {
        auto blended = make(std::string("images = {'', '', '', 'red50'}, bounds = {0, 0, 0, 0}, "
                                        "centerColor = {r = 0, g = 0, b = 1}, useCopyToDrawBorder = ") +
                            c.copy);
        const std::shared_ptr<Image> image = paintExact(*blended, 16, 16);
        EXPECT_EQ(at(image, 2, 8), c.edge) << c.copy;
        EXPECT_EQ(at(image, 12, 8), 0xFF0000FFu) << c.copy;
    }
}

TEST_F(PainterTest, FittingSnapsToWholeEdgeTilesNeverBelowTheRequest)
{
    start();
    auto fitted = make("images = {'corner20', 'edge10', 'corner20', '', '', '', 'corner20', 'edge10', 'corner20'}");
    auto plain = make("");
    const std::pair<float, float> cases[] = {{95, 100}, {35, 40}, {30, 30}, {8, 40}};
    for (const auto& [request, expected] : cases)
        EXPECT_EQ(fitted->fitWidth(request), expected) << request;
    for (float request : {0.0f, 8.0f, 13.5f, 95.0f})
        EXPECT_EQ(plain->fitWidth(request), request) << request;
    // Rows: border 40 from the corners, no side edges and no centre to step by.
    EXPECT_EQ(fitted->fitHeight(95), 95);
    EXPECT_EQ(fitted->fitHeight(8), 40);
}

TEST_F(PainterTest, ImageNamesTakeNumbersAsTextAndLeaveMissingPartsOut)
{
    start();
    auto named = make("images = {7, true, 'nosuch', 'garbage', 'p1'}");
    EXPECT_EQ(named->getImageNames(), (std::vector<utf8string>{"7", "", "nosuch", "garbage", "p1"}));
    EXPECT_NE(named->getPartFrame(0), nullptr);
    EXPECT_EQ(named->getPartFrame(1), nullptr);
    EXPECT_EQ(named->getPartFrame(2), nullptr);
    EXPECT_EQ(named->getPartFrame(3), nullptr);
    EXPECT_NE(named->getPartFrame(4), nullptr);
    EXPECT_EQ(named->getPartFrame(5), nullptr);
    EXPECT_EQ(named->getPartFrame(-1), nullptr);
}

TEST_F(PainterTest, PartsWithoutAPositiveTileSizeAreSkipped)
{
    start();
    auto skipping = make("");
    const std::shared_ptr<ImageFrame> real = resources->getImage("p1:ui")->getFirstFrame();
    const std::function<void(ImageFrame&)> spoil[] = {
        [](ImageFrame& f) { f.sw = 0; }, [](ImageFrame& f) { f.sh = 0; }, [](ImageFrame& f) { f.ow = 0; },
        [](ImageFrame& f) { f.oh = -8; }, [](ImageFrame& f) { f.width = 0; },
    };
    for (const auto& change : spoil) {
        auto part = std::make_shared<ImageFrame>(*real);
        change(*part);
        std::shared_ptr<Image> image = app->getRenderer()->createImage("target", 1, 16, 16);
        ImageFrame& target = *image->getFirstFrame();
        target.fillRect(0, 0, 16, 16, 0xFF123456u);
        skipping->tileImage(&target, part, 0, 0, 16, 16, true);
        EXPECT_EQ(target.getPixel(0, 0), 0xFF123456u);
    }
}

TEST_F(PainterTest, PaintWithoutTextureDataFailsAndStaysDirty)
{
    start();
    auto plain = make("");
    ImageFrame bare;
    EXPECT_FALSE(plain->paint(&bare));
    EXPECT_FALSE(plain->paint(nullptr));
    EXPECT_TRUE(plain->isDirty());
}

TEST_F(PainterTest, AFailedLockOrUploadLeavesThePainterDirtyForTheNextDraw)
{
    start(true);
    for (gpu::FaultOp op : {gpu::FaultOp::LockTexture, gpu::FaultOp::UnlockTexture}) {
        auto plain = make("");
        std::shared_ptr<Image> image;
        device->getDevice()->injectFault(op, 1);
        drawLikeADialog(*plain, image, 40, 30);
        EXPECT_TRUE(plain->isDirty());
        drawLikeADialog(*plain, image, 40, 30);
        EXPECT_FALSE(plain->isDirty());
        EXPECT_EQ(at(image, 20, 15), 0xFFFFFFFFu);
    }
}

TEST_F(PainterTest, ImagesArePaintedAtTheBuiltForResolutionAndReportTheDialogSize)
{
    start(true, 2048, 1536);
    // Red 8-pixel corners, green 4-pixel edges: 200 and 100 are whole numbers of edge tiles.
    auto panel = make("images = {'red', 'green', 'red', 'green', '', 'green', 'red', 'green', 'red'}");
    std::shared_ptr<Image> image;
    drawLikeADialog(*panel, image, 100, 50);
    ASSERT_TRUE(image);
    const std::shared_ptr<ImageFrame> frame = image->getFirstFrame();
    EXPECT_EQ(frame->texture->getWidth(), 200);
    EXPECT_EQ(frame->texture->getHeight(), 100);
    EXPECT_EQ(frame->width, 200);
    EXPECT_EQ(frame->height, 100);
    EXPECT_EQ(frame->sw, 100);
    EXPECT_EQ(frame->sh, 50);
    EXPECT_EQ(frame->ow, 100);
    EXPECT_EQ(frame->oh, 50);
    // The dialog's size matches: the next draw paints nothing new.
    drawLikeADialog(*panel, image, 100, 50);
    EXPECT_EQ(image->getFirstFrame(), frame);
    // A fractional size is reported rounded up, so it never matches and is painted again.
    std::shared_ptr<Image> fractional;
    drawLikeADialog(*panel, fractional, 100.5f, 50);
    EXPECT_EQ(fractional->getFirstFrame()->ow, 101);
}

TEST_F(PainterTest, APaintedImageDrawnAtOnceShowsItsBorderInPlace)
{
    start(true);
    auto panel = make("images = {'red', 'green', 'red', 'green', '', 'green', 'red', 'green', 'red'}");
    std::shared_ptr<Image> image;
    drawLikeADialog(*panel, image, 100, 52);
    ASSERT_TRUE(image);

    // At (100, 100): 8-pixel red corners, 4-pixel green edges, the white centre, black around.
    const NX2Test::BackBufferCopy back = drawnAt(image, 100, 100, 100, 52);
    EXPECT_PRED2(near, back.at(101, 101), 0xFFFF0000u);
    EXPECT_PRED2(near, back.at(198, 150), 0xFFFF0000u);
    EXPECT_PRED2(near, back.at(150, 101), 0xFF00FF00u);
    EXPECT_PRED2(near, back.at(101, 125), 0xFF00FF00u);
    EXPECT_PRED2(near, back.at(150, 125), 0xFFFFFFFFu);
    EXPECT_PRED2(near, back.at(99, 125), 0xFF000000u);
    EXPECT_PRED2(near, back.at(150, 152), 0xFF000000u);
}

TEST_F(PainterTest, AFramePaintedForATwiceAsLargeWindowDrawsAtTheDialogsSize)
{
    start(true, 2048, 1536);
    auto panel = make("images = {'red', 'green', 'red', 'green', '', 'green', 'red', 'green', 'red'}");
    std::shared_ptr<Image> image;
    drawLikeADialog(*panel, image, 100, 52);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getFirstFrame()->width, 200);

    // The parts are painted at twice the resolution, so they show at half their pixel size: 4-unit
    // red corners, 2-unit green edges, and the whole frame inside the dialog's 100 × 52.
    const NX2Test::BackBufferCopy back = drawnAt(image, 100, 100, 100, 52);
    EXPECT_PRED2(near, back.at(101, 101), 0xFFFF0000u);
    EXPECT_PRED2(near, back.at(198, 150), 0xFFFF0000u);
    EXPECT_PRED2(near, back.at(150, 100), 0xFF00FF00u);
    EXPECT_PRED2(near, back.at(198, 125), 0xFF00FF00u);
    EXPECT_PRED2(near, back.at(150, 125), 0xFFFFFFFFu);
    EXPECT_PRED2(near, back.at(150, 104), 0xFFFFFFFFu);
    EXPECT_PRED2(near, back.at(201, 125), 0xFF000000u);
    EXPECT_PRED2(near, back.at(250, 180), 0xFF000000u);
    EXPECT_PRED2(near, back.at(150, 153), 0xFF000000u);
}

// ---- the game's painter ----

TEST_F(PainterTest, CorPainterCutsItsCentrePictureFromTheMiddleOfTheCentrePart)
{
    start();
    auto cor = make<CorPainter>("images = {'', 'top30', '', 'left20', 'centre600'}, sides_offset_x = 4, "
                                "sides_offset_y = 6",
                                "CorPainter");
    // Insets 16 and 24; a 500 × 300 area taken from (50, 50) of the 600 × 400 part.
    const std::shared_ptr<Image> image = paintExact(*cor, 516, 324);
    EXPECT_EQ(at(image, 20, 30), pat(5, 54, 56));
    EXPECT_EQ(at(image, 515, 323), pat(5, 549, 349));
    // The edges lie over the centre's margin.
    EXPECT_EQ(at(image, 16, 24), pat(4, 16, 4));
    EXPECT_EQ(at(image, 100, 29), pat(2, 0, 29));
    // Fitting leaves any size as it is.
    EXPECT_EQ(cor->fitWidth(95.5f), 95.5f);
    EXPECT_EQ(cor->fitHeight(8.0f), 8.0f);
}

TEST_F(PainterTest, CorPainterCopiesItsCentreWithoutInsetsAndOnlyWhatThePartHolds)
{
    start();
    // Offsets beyond the edges: insets 0, yet the centre still comes from the part's middle.
    auto wide = make<CorPainter>("images = {'', 'top30', '', 'left20', 'centre600'}, sides_offset_x = 30, "
                                 "sides_offset_y = 40",
                                 "CorPainter");
    const std::shared_ptr<Image> image = paintExact(*wide, 516, 324);
    EXPECT_EQ(at(image, 25, 35), pat(5, 42 + 25, 38 + 35));

    // A 40 × 20 centre over a 92 × 50 area, the left edge see-through and blended: the part sits
    // in the middle, the rest keeps the texture's colour, alpha 0 in the left strip.
    auto small = make<CorPainter>("images = {'', '', '', 'clear8', 'small'}, useCopyToDrawBorder = false",
                                  "CorPainter");
    std::shared_ptr<Image> target = app->getRenderer()->createImage("target", 1, 100, 50);
    ImageFrame& frame = *target->getFirstFrame();
    frame.fillRect(0, 0, 100, 50, 0xFF123456u);
    small->paintFrame(&frame);
    EXPECT_EQ(frame.getPixel(34, 15), pat(6, 0, 0));
    EXPECT_EQ(frame.getPixel(73, 34), pat(6, 39, 19));
    EXPECT_EQ(frame.getPixel(33, 15), 0xFF123456u);
    EXPECT_EQ(frame.getPixel(74, 34), 0xFF123456u);
    EXPECT_EQ(frame.getPixel(50, 35), 0xFF123456u);
    EXPECT_EQ(frame.getPixel(5, 5), 0x00123456u);
}

// ---- the demo's painters ----

TEST_F(PainterTest, TheDemoBlueprintsPaintFramedPanels)
{
    // The built data folder: the part sets the demo image tool writes and the script naming them.
    app->addArchive("built", NX2Test::binaryPath("/data"));
    std::string list = "resourceList = {\n";
    for (const char* set : {"panel", "cor"})
        for (const char* place : {"tl", "t", "tr", "l", "c", "r", "bl", "b", "br"})
            list += "{class = 'Image', id = '" + std::string(set) + "_" + place + "', file = 'gfx/demo/" + set + "_" +
                    place + ".png', sections = 'default'},\n";
    folder.write("demo.lua", list + "}\n");
    start();
    resources->addResourceFile("demo.lua");
    resources->readResourceList();
    const std::string painters = NX2Test::readFileBytes(NX2Test::binaryPath("/data/script/painters.lua"));
    ASSERT_FALSE(painters.empty());
    utf8string code{painters};
    state->runString(code);

    for (const char* name : {"panelPainter", "corPainter"}) {
        const LuaVar blueprint = state->getGlobals()["blueprints"].toLuaVar()[name].toLuaVar();
        ASSERT_TRUE(blueprint.isTable()) << name;
        painter = app->getObjectFactory()->createShared(blueprint);
        auto* made = dynamic_cast<DialogPainter*>(painter.get());
        ASSERT_NE(made, nullptr) << name;
        std::shared_ptr<Image> image;
        drawLikeADialog(*made, image, 240, 160);
        ASSERT_TRUE(image) << name;
        EXPECT_FALSE(made->isDirty()) << name;
        const ImageFrame& frame = *image->getFirstFrame();
        // Rounded corners leave the very corner see-through; the middle is opaque.
        EXPECT_EQ(frame.getPixel(0, 0) >> 24, 0u) << name;
        EXPECT_EQ(frame.getPixel(frame.width / 2, frame.height / 2) >> 24, 0xFFu) << name;
        EXPECT_EQ(frame.getPixel(frame.width / 2, 1) >> 24, 0xFFu) << name;
    }
}

} // namespace
