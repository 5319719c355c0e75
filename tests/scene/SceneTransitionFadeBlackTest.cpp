// The fade-to-black transition: its timeline with the defaults in fixed frames, the cases without a
// label, without delays, without unloading and with a very short time, and its pixels on the
// off-screen window from a red scene to a blue one.
#include "scene/SceneFixture.h"

#include "engine/app/FrameTasks.h"
#include "engine/app/MessageSender.h"
#include "engine/render/Graphics.h"
#include "engine/scene/SceneTransitionFadeBlack.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "support/FileFixtures.h"
#include "support/ImageFixtures.h"
#include "support/OffscreenRenderer.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace NX2::test {

namespace {

class FadeBlackTest : public SceneManagerTest {
protected:
    void SetUp() override
    {
        SceneManagerTest::SetUp();
        run("scenes = { a = {class = 'JournalScene'}, x = {class = 'JournalScene'} }");
        a = manager->createSceneByName("a", "");
        x = manager->createSceneByName("x", "");
        manager->gotoScene("a");
        frame();
        a->addChild(new Sprite(0, 0, 10, 10));
    }

    void TearDown() override
    {
        a = nullptr;
        x = nullptr;
        held = nullptr;
        SceneManagerTest::TearDown();
    }

    // Installs the transition described by the fields and asks for x; the next frame starts it.
    SceneTransitionFadeBlack* start(const std::string& fields)
    {
        run(("scenes.fade = {class = 'FadeBlackTransition', " + fields + "}").c_str());
        SmartPtr<SceneTransition> t = manager->setTransition("fade");
        // Held past the purge that follows its end, for the checks after it.
        held = t;
        manager->gotoScene("x");
        return dynamic_cast<SceneTransitionFadeBlack*>(t.get());
    }

    // Frames of 10 ms until the condition holds (at most limit ms); the milliseconds it took.
    int msUntil(const std::function<bool()>& condition, int limit = 10000)
    {
        for (int ms = 0; ms <= limit; ms += 10) {
            if (condition())
                return ms;
            frame(10);
        }
        return -1;
    }

    void revealFollowsTheBlack(const std::string& fields);
    bool imageLoadedAfterChange(const std::string& fields);

    SmartPtr<Scene> a;
    SmartPtr<Scene> x;
    SmartPtr<SceneTransition> held;
};

const char* const kWithLabelAndSprite =
    "children = { {class = 'Label', name = 'LOADING_LABEL', text = 'Loading'},"
    " {class = 'Sprite', name = 'LOADING_SPRITE', width = 10, height = 10} }";

TEST_F(FadeBlackTest, DefaultTimelineWithLabelAndSprite)
{
    SceneTransitionFadeBlack* t = start(kWithLabelAndSprite);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getTime(), 1000);
    EXPECT_EQ(t->getShowDelay(), 1000);
    EXPECT_EQ(t->getShowTime(), 1500);
    SmartPtr<Sprite> sprite(dynamic_cast<Sprite*>(t->findChild("LOADING_SPRITE", true)));
    ASSERT_TRUE(sprite);

    // Frame by frame, with the time since the change began.
    int elapsed = 0;
    auto until = [&](int when) {
        while (elapsed < when) {
            frame(10);
            elapsed += 10;
        }
    };
    frame(10);
    elapsed = 10;
    ASSERT_EQ(current(), t);
    SmartPtr<Label> label(t->getLoadingLabel());
    ASSERT_TRUE(label);
    // Label and sprite in front of the black; the label hidden while its delay runs.
    EXPECT_EQ(t->getLastChild(), sprite.get());
    EXPECT_EQ(label->getFullColor().alpha, 0.0f);

    until(500);
    EXPECT_NEAR(t->getFullColor().alpha, 0.5f, 0.011f);
    EXPECT_NEAR(sprite->getFullColor().alpha, 0.5f, 0.011f);
    EXPECT_TRUE(a->isVisible());
    until(990);
    EXPECT_NE(a->getFirstChild(), nullptr);
    EXPECT_EQ(t->getPhase(), SceneTransitionFadeBlack::FADING_TO_BLACK);
    until(1000);
    // Black: the left scene is emptied, hidden and marked so that it is not entered again.
    EXPECT_EQ(t->getPhase(), SceneTransitionFadeBlack::WAITING);
    EXPECT_EQ(a->getFirstChild(), nullptr);
    EXPECT_EQ(a->getState(), SCENE_HIDDEN);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_FALSE(manager->findScene("a"));

    until(1990);
    EXPECT_EQ(label->getFullColor().alpha, 0.0f);
    until(2300);
    EXPECT_NEAR(label->getFullColor().alpha, 1.0f, 0.04f);
    EXPECT_EQ(x->getState(), SCENE_CREATED);

    // The reveal, to within a frame of 3500: the new scene is built and shown then.
    const int reveal = elapsed + msUntil([&] { return x->getState() != SCENE_CREATED; });
    EXPECT_NEAR(reveal, 3500, 10);
    elapsed = reveal;
    EXPECT_EQ(t->getPhase(), SceneTransitionFadeBlack::REVEALING);
    EXPECT_EQ(x->getState(), SCENE_SHOWN);
    EXPECT_TRUE(x->isVisible());
    // The sprite is gone within a quarter of the time, the black and the label within the time.
    const int spriteOut = msUntil([&] { return sprite->getFullColor().alpha == 0.0f; });
    EXPECT_NEAR(spriteOut, 250, 10);
    const int blackOut = msUntil([&] { return current() == x.get(); });
    EXPECT_NEAR(spriteOut + blackOut, 1000, 30);
    EXPECT_EQ(label->getFullColor().alpha, 0.0f);
    EXPECT_EQ(x->getState(), SCENE_ACTIVE);
    EXPECT_EQ(t->getParent(), nullptr);
}

// The reveal comes in the first frame after the screen is black.
void FadeBlackTest::revealFollowsTheBlack(const std::string& fields)
{
    SceneTransitionFadeBlack* t = start(fields);
    frame(10);
    const int black = msUntil([&] { return t->getPhase() == SceneTransitionFadeBlack::WAITING; });
    EXPECT_NEAR(black, 90, 10);
    EXPECT_EQ(x->getState(), SCENE_CREATED);
    frame(10);
    EXPECT_EQ(x->getState(), SCENE_SHOWN);
    // A label never hidden keeps the alpha of its description until it fades with the black.
    if (Label* label = t->getLoadingLabel()) {
        EXPECT_GT(label->getFullColor().alpha, 0.85f);
    }
    msUntil([&] { return current() == x.get(); });
    EXPECT_EQ(x->getState(), SCENE_ACTIVE);
}

TEST_F(FadeBlackTest, WithoutALabelTheRevealFollowsTheBlack)
{
    revealFollowsTheBlack("time = 100");
}

TEST_F(FadeBlackTest, WithoutDelaysTheLabelNeverHidesAndTheRevealFollowsTheBlack)
{
    revealFollowsTheBlack("time = 100, showDelay = 0, showTime = 0,"
                          " children = { {class = 'Label', name = 'LOADING_LABEL', text = 'Loading'} }");
}

// An image of the resource list, loaded before the change; whether it is still loaded after it.
bool FadeBlackTest::imageLoadedAfterChange(const std::string& fields)
{
    NX2Test::TempFolder folder;
    folder.write("img.png", NX2Test::makeSolidPng(4, 4, 255, 0, 0, 255));
    folder.write("list.lua", "resourceList = { ['img.png'] = {class = 'Image', id = 'img', sections = 'default'} }");
    app->addArchive("work", folder.str());
    app->getObjectFactory()->registerSharedFactory("Image", std::make_shared<SharedFactoryOf<ResourceImage>>());
    app->setRenderer(std::make_shared<NX2::testing::RecordingRenderer>());
    auto resources = std::make_shared<ResourceManager>();
    app->setResourceManager(resources);
    resources->addResourceFile("list.lua");
    resources->readResourceList();
    EXPECT_TRUE(resources->getImage("img"));
    std::shared_ptr<ResourceObject> image = resources->findResource("img");
    EXPECT_TRUE(image && image->isLoaded());

    start(fields);
    msUntil([&] { return current() == x.get(); });
    const bool loaded = image && image->isLoaded();
    app->setResourceManager(nullptr);
    app->setRenderer(nullptr);
    return loaded;
}

TEST_F(FadeBlackTest, TheRevealFreesLoadedImagesUnlessToldNotTo)
{
    EXPECT_FALSE(imageLoadedAfterChange("time = 100"));
}

TEST_F(FadeBlackTest, WithoutUnloadingLoadedImagesStayButTheLeftSceneIsStillEmptied)
{
    EXPECT_TRUE(imageLoadedAfterChange("time = 100, unload = false"));
    EXPECT_EQ(a->getFirstChild(), nullptr);
    EXPECT_EQ(a->getState(), SCENE_HIDDEN);
}

TEST_F(FadeBlackTest, AVeryShortTimeTakesTheSpriteAwayAtOnce)
{
    SceneTransitionFadeBlack* t =
        start("time = 2, children = { {class = 'Sprite', name = 'LOADING_SPRITE', width = 10, height = 10} }");
    auto* sprite = dynamic_cast<Sprite*>(t->findChild("LOADING_SPRITE", true));
    ASSERT_NE(sprite, nullptr);
    frame(10);
    // Black after the first frame, revealed in the second: 2 / 4 ms is no time at all.
    frame(10);
    EXPECT_EQ(t->getPhase(), SceneTransitionFadeBlack::REVEALING);
    EXPECT_EQ(sprite->getFullColor().alpha, 0.0f);
}

TEST_F(FadeBlackTest, WaitAndShowGPNAreReadAndKept)
{
    SceneTransitionFadeBlack* t = start("wait = false, unload = false, showGPN = true, time = 'slow'");
    EXPECT_FALSE(t->isWaiting());
    EXPECT_FALSE(t->isUnloading());
    EXPECT_TRUE(t->isShowingGPN());
    EXPECT_EQ(t->getTime(), 1000);
}

// Red scene to blue scene on the off-screen window: half-dark red mid-fade, black with the loading
// sprite in front, then blue.
TEST_F(FadeBlackTest, PixelsGoFromRedThroughBlackToBlue)
{
    NX2Test::OffscreenRenderer screen;
    ASSERT_EQ(screen.open(*app, "fade test", 1024, 768), 0);
    RendererD3D& renderer = *screen.renderer;
    run("local function filled(r, g, b)"
        "  return {class = 'Scene', children = {{class = 'Sprite', draw = 'color', color = {r = r, g = g, b = b},"
        "    width = 1024, height = 768}}} end "
        "scenes.red = filled(1, 0, 0) scenes.blue = filled(0, 0, 1)");
    SmartPtr<Scene> red = manager->createSceneByName("red", "");
    SmartPtr<Scene> blue = manager->createSceneByName("blue", "");
    manager->gotoScene("red");
    frame();
    run("scenes.fade = {class = 'FadeBlackTransition', time = 400, showDelay = 0, showTime = 200,"
        " children = {{class = 'Sprite', name = 'LOADING_SPRITE', draw = 'color', color = {r = 0, g = 1, b = 0},"
        " x = 900, y = 700, width = 40, height = 40}}}");
    manager->setTransition("fade");
    manager->gotoScene("blue");

    struct Rgb {
        int r, g, b;
    };
    auto shot = [&](int x, int y) {
        std::shared_ptr<Graphics> graphics = renderer.getGraphics();
        graphics->beginFrame();
        TaskRender::renderTree(tree.get(), *graphics, &TaskRender::isDrawable, &TaskRender::drawNode);
        EXPECT_TRUE(graphics->endFrame());
        const uint32_t p = NX2Test::BackBufferCopy(renderer).at(x, y);
        return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    };
    auto near = [](Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 4 && std::abs(a.g - b.g) <= 4 && std::abs(a.b - b.b) <= 4; };

    frames(20, 10);
    Rgb mid = shot(100, 100);
    EXPECT_TRUE(near(mid, {128, 0, 0})) << mid.r << " " << mid.g << " " << mid.b;
    auto* t = dynamic_cast<SceneTransitionFadeBlack*>(current());
    ASSERT_NE(t, nullptr);
    msUntil([&] { return t->getPhase() == SceneTransitionFadeBlack::WAITING; });
    Rgb black = shot(100, 100);
    EXPECT_TRUE(near(black, {0, 0, 0})) << black.r << " " << black.g << " " << black.b;
    Rgb sprite = shot(920, 720);
    EXPECT_TRUE(near(sprite, {0, 255, 0})) << sprite.r << " " << sprite.g << " " << sprite.b;
    msUntil([&] { return current() == blue.get(); });
    Rgb end = shot(100, 100);
    EXPECT_TRUE(near(end, {0, 0, 255})) << end.r << " " << end.g << " " << end.b;
}

} // namespace

} // namespace NX2::test
