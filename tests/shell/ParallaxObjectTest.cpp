// Parallax backgrounds: a layer's step and wrap over a table of speeds, periods and starts; the
// settings script's layers, window, init, lead time and triggers; what a missing, failing or odd
// settings script gives; getLayer's indexes.
#include "game/shell/ParallaxObject.h"

#include "ShellFixture.h"
#include "engine/render/Clipping.h"
#include "engine/script/ObjectFactory.h"
#include "support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NX2;

namespace {

// Builds a small running application with a window, a recording renderer and a resource list that
// holds a single 100-wide picture, "band". The create helper evaluates a Lua description, passes
// it to the application's object factory and downcasts the result, which is null when another
// class or nothing was made. The object helper writes the settings script to
// script/parallax/test.lua and makes a ParallaxObject that names it. The tests go on to step
// single layers, load whole settings scripts, and check what broken settings give.
class ParallaxTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // With spacing 1, a layer's period is this picture's width of 100 units, the bound that
        // every wrap case and each -100 check below relies on.
        write("gfx/band.png", NX2Test::makeSolidPng(100, 20, 200, 100, 50, 255));
        write("gfx/none.png", NX2Test::makeSolidPng(1, 1, 0, 0, 0, 0));
        // Only "band" is listed, so a layer naming 'missing' gets a picture of no width.
        write("script/resources.lua", "resourceList = {\n"
                                      "  ['gfx/band.png'] = { class = 'Image', id = 'band', sections = 'parallax' },\n"
                                      "}\n");
        make("return {\n"
             "  { name = \"Application\", gameId = \"ShellTest\" },\n"
             "  { name = \"GameTree\" },\n"
             "  { name = \"AnimTree\" },\n"
             "  { name = \"TaskManager\" },\n"
             "  { name = \"GameWindow\", width = 1024, height = 768, fullScreen = false },\n"
             "  { name = \"Renderer\" },\n"
             "  { name = \"ResourceManager\", file = \"script/resources.lua\" },\n"
             "}\n");
        app->recordingRenderer = true;
        app->init();
        // A fatal failure here stops SetUp, and gtest then skips the test body.
        ASSERT_TRUE(app->isRunning());
    }

    template <typename T>
    SmartPtr<T> create(const std::string& description)
    {
        // The description is assigned to the Lua global "result", whose value evaluate returns as
        // the object's table.
        const LuaVar desc = evaluate("result = " + description);
        SmartPtr<GameNode> made = app->getObjectFactory()->create(desc);
        return SmartPtr<T>(dynamic_cast<T*>(made.get()));
    }

    SmartPtr<ParallaxObject> object(const std::string& settings, const std::string& more = "")
    {
        // Every call overwrites the same file, which the last test relies on: a trigger there
        // calls setup with 'test.lua' again and reads these same settings.
        write("script/parallax/test.lua", settings);
        // The extra text goes inside the table, so it has to start with a comma.
        return create<ParallaxObject>("{ class = 'ParallaxObject', x = 30, y = 40, settingsFile = 'test.lua'" + more +
                                      " }");
    }
};

TEST_F(ParallaxTest, ALayerStepsAndWrapsIntoOnePeriod)
{
    struct Case {
        const char* what;
        const char* layer;
        float startX;
        int ms;
        float speed;
        float endX; // NAN: anywhere in (-period, 0]
        bool wrapped;
    };
    // Worked numbers for two cases: at half speed, -50 + 0.016 s × 100 × 0.5 = -49.2, which stays
    // inside (-100, 0] and does not wrap. Going backwards from -99, the layer reaches -100.6 and
    // wraps by one period to -0.6.
    const Case cases[] = {
        {"half speed, 16 ms", "background = 'band', speedMultiplier = 0.5", -50.0f, 16, 100.0f, -49.2f, false},
        {"from 0 forwards", "background = 'band'", 0.0f, 16, 100.0f, 1.6f - 100.0f, true},
        {"from 0 backwards", "background = 'band'", 0.0f, 16, -100.0f, -1.6f, false},
        {"backwards past the period", "background = 'band'", -99.0f, 16, -100.0f, -0.6f, true},
        {"still at 0 wraps every step", "background = 'band'", 0.0f, 16, 0.0f, 0.0f, true},
        {"no multiplier at 0", "background = 'band', speedMultiplier = 0", 0.0f, 16, 100.0f, 0.0f, true},
        {"period of two widths", "background = 'band', spacing = 2", -10.0f, 100, 200.0f, 10.0f - 200.0f, true},
        {"a huge speed", "background = 'band'", -20.0f, 16, 1e9f, NAN, true},
        {"a huge speed backwards", "background = 'band'", -20.0f, 16, -1e9f, NAN, true},
        {"no background", "", -20.0f, 16, 100.0f, -20.0f, false},
        {"spacing 0", "background = 'band', spacing = 0", -20.0f, 16, 100.0f, -20.0f, false},
        {"a picture of no width", "background = 'missing'", 0.0f, 16, 100.0f, 0.0f, false},
    };
    // Each case makes a fresh layer, so no position carries over from the previous one.
    for (const Case& c : cases) {
        SmartPtr<ParallaxLayer> layer = create<ParallaxLayer>(std::string("{ class = 'ParallaxLayer', ") + c.layer + " }");
        ASSERT_TRUE(layer) << c.what;
        layer->setX(c.startX);
        EXPECT_EQ(layer->scroll(c.ms, c.speed), c.wrapped) << c.what;
        // After a step of 1.6e7 units, float precision has lost the fraction, so only the landing
        // inside one period is checked.
        if (std::isnan(c.endX)) {
            EXPECT_GT(layer->getX(), -100.0f) << c.what;
            EXPECT_LE(layer->getX(), 0.0f) << c.what;
        } else {
            EXPECT_NEAR(layer->getX(), c.endX, 1e-3) << c.what;
        }
    }

    // The copies: side by side a spacing of widths apart, the layer's own picture behind them.
    SmartPtr<ParallaxLayer> spaced = create<ParallaxLayer>("{ class = 'ParallaxLayer', background = 'band', spacing = 1.5 }");
    // With a width of 100 and spacing 1.5, the copies stand 150 units apart.
    ASSERT_EQ(spaced->getBackgroundSprites().size(), 2u);
    EXPECT_FLOAT_EQ(spaced->getBackgroundSprites()[1]->getX(), 150.0f);
    EXPECT_EQ(spaced->getFirstChild(), spaced->getBackgroundSprites()[0].get());
}

TEST_F(ParallaxTest, SettingsBuildLayersAWindowThenInitThenTheLeadTime)
{
    SmartPtr<ParallaxObject> parallax = object(R"(
hits = {}
return {
    width = 300, height = 120,
    layers = {
        { class = 'ParallaxLayer', name = 'far', background = 'band', speedMultiplier = 0.5 },
        { class = 'Sprite', name = 'stray' },
        { class = 'ParallaxLayer', name = 'near', background = 'band',
          trigger = function(o, l) hits[#hits + 1] = { o = o, l = l } end },
    },
    init = function(o) seenAtInit = { layers = o:getLayer(1) ~= nil, x = o:getLayer(1).x } end,
    start = 250,
}
)");
    ASSERT_TRUE(parallax);
    // The 'stray' Sprite entry does not count, so only the two ParallaxLayer entries become
    // layers.
    ASSERT_EQ(parallax->getLayers().size(), 2u);
    EXPECT_EQ(parallax->getLayers()[0]->getName(), "far");
    EXPECT_EQ(parallax->getLayers()[1]->getParent(), parallax.get());
    ASSERT_NE(parallax->getClipShape(), nullptr);
    EXPECT_TRUE(evaluate("result = seenAtInit.layers").isTrue());
    // init sees the layers while they still stand at 0, which places it before the lead steps.
    EXPECT_EQ(evaluate("result = seenAtInit.x").toNumber(), 0.0);
    // Two lead steps of 100 ms at 100 units a second: the first wraps, the second does not.
    EXPECT_NEAR(parallax->getLayers()[1]->getX(), 20.0f - 100.0f, 1e-3);
    // For the far layer at half speed, the steps go 0 → 5 → -95 after the wrap, then -90, which is
    // 10 - 100. The near layer moves 0 → 10 → -90, then -80.
    EXPECT_NEAR(parallax->getLayers()[0]->getX(), 10.0f - 100.0f, 1e-3);
    // Only the near layer has a trigger, and it wrapped once, on the first step.
    EXPECT_EQ(evaluate("result = #hits").toNumber(), 1.0);
    EXPECT_TRUE(evaluate("result = hits[1].o == " "hits[1].l:getParent()").isTrue());

    // Scripts reach the speeds and the layers by index, truncated; outside the list, nil.
    EXPECT_TRUE(evaluate("result = hits[1].o:getLayer(1.9) == hits[1].l").isTrue());
    EXPECT_TRUE(evaluate("result = hits[1].o:getLayer(0).name == 'far'").isTrue());
    // Indexes count from 0, so with two layers both -1 and 2 fall outside the list.
    EXPECT_TRUE(evaluate("result = hits[1].o:getLayer(-1) == nil and hits[1].o:getLayer(2) == nil").isTrue());
    // These writes go through the Lua tables and are read back on the C++ objects below.
    evaluate("hits[1].o.speed = -50; hits[1].l.speedMultiplier = 2; hits[1].l.spacing = 3; result = hits[1].o.speed");
    EXPECT_FLOAT_EQ(parallax->getSpeed(), -50.0f);
    EXPECT_FLOAT_EQ(parallax->getLayers()[1]->getSpeedMultiplier(), 2.0f);
    EXPECT_FLOAT_EQ(parallax->getLayers()[1]->getSpacing(), 3.0f);
}

TEST_F(ParallaxTest, LeadTimesAndWindowSizesFromOddSettings)
{
    struct Case {
        const char* start;
        float nearX;
    };
    // Lead time comes in whole 100 ms steps. So 99 gives none, while -5 and a string give none as
    // well. 200 gives two steps, 0 → 10 (wraps to -90) → -80.
    for (const Case& c : {Case{"99", 0.0f}, Case{"-5", 0.0f}, Case{"'x'", 0.0f}, Case{"200", 20.0f - 100.0f}}) {
        SmartPtr<ParallaxObject> parallax =
            object(std::string("return { layers = { { class = 'ParallaxLayer', background = 'band' } }, start = ") +
                   c.start + " }");
        ASSERT_TRUE(parallax) << c.start;
        ASSERT_EQ(parallax->getLayers().size(), 1u) << c.start;
        EXPECT_NEAR(parallax->getLayers()[0]->getX(), c.nearX, 1e-3) << c.start;
        // No size given: a window of nothing.
        ASSERT_NE(parallax->getClipShape(), nullptr);
    }

    // A settings script that returns nothing usable, or that fails, still leaves an object: it has
    // no layers and no clip window.
    for (const char* broken : {"return nil", "error('broken settings')", "return false"}) {
        SmartPtr<ParallaxObject> parallax = object(broken);
        ASSERT_TRUE(parallax) << broken;
        EXPECT_TRUE(parallax->getLayers().empty()) << broken;
        EXPECT_EQ(parallax->getClipShape(), nullptr) << broken;
    }
    // A settings file that does not exist gives the same empty object.
    SmartPtr<ParallaxObject> missing =
        create<ParallaxObject>("{ class = 'ParallaxObject', settingsFile = 'no such file.lua' }");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->getLayers().empty());
    EXPECT_EQ(missing->getClipShape(), nullptr);
}

TEST_F(ParallaxTest, ATriggerThatAddsLayersDuringTheFrameIsSafe)
{
    SmartPtr<ParallaxObject> parallax = object(R"(
return {
    width = 100, height = 20,
    layers = {
        { class = 'ParallaxLayer', background = 'band',
          trigger = function(o, l) if not grown then grown = true; o:setup({ settingsFile = 'test.lua' }) end end },
        { class = 'ParallaxLayer', background = 'band' },
    },
}
)");
    ASSERT_TRUE(parallax);
    // In the first tick, the first layer steps forward from 0 and wraps, so its trigger calls
    // setup, which adds two more layers to the two already there.
    parallax->tick(16);
    EXPECT_EQ(parallax->getLayers().size(), 4u);
    // The global "grown" keeps the trigger from adding layers a second time.
    parallax->tick(16);
    EXPECT_EQ(parallax->getLayers().size(), 4u);
}

} // namespace
