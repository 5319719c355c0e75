// The restaurant level's HUD: installing the scene's GUI descriptions, the layout in both of its
// forms, the story controls, the score bar and star marks, the clock, silver coins, the golden
// heart and reservations on the clock.
#include "ShiftFixture.h"
#include "SilentSoundFixture.h"

#include "engine/app/GameWindow.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/render/Clipping.h"
#include "engine/widgets/AnchorPoint.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/feedback/Hints.h"
#include "game/level/TriggerSystem.h"
#include "game/progress/CorPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// Fixture for the CorLevel HUD: a shift test with silent sound, plus Label, Button and
// TriggerSystem factories. It adds a GameWindow whose unit size drives the layout, generated
// pictures and sounds, and a Lua hudBar function that builds the bar description with or without a
// tray.
class HudTest : public test::WithSilentSound<test::ShiftTest> {
protected:
    void SetUp() override
    {
        // The base SetUp comes first, because the app, folder, resources, Lua state and command
        // scene used below come from it.
        WithSilentSound<ShiftTest>::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerFactory("Label", std::make_shared<NodeFactoryOf<Label>>());
        factory->registerFactory("Button", std::make_shared<NodeFactoryOf<Button>>());
        factory->registerFactory("TriggerSystem", std::make_shared<TriggerSystem::TriggerSystemFactory>());
        // The window is sized at 4:3 before it is given to the app, so a level made without
        // changing it is laid out at the bottom.
        window = std::make_shared<GameWindow>(app.get());
        setWindow(1024.0f, 768.0f);
        app->setGameWindow(window);

        std::string list = "resourceList = {\n";
        // Writes a solid grey PNG and appends its list entry. The file is frames times w wide, so
        // each of its frames columns is w by h. For example, a star at 10, 10, 2 is a 20 by 10
        // file cut into two 10 by 10 frames.
        auto image = [&](const char* id, const char* section, int w, int h, int frames = 1) {
            const std::string file = std::string("gfx/") + id + ".png";
            folder.write(file, NX2Test::makeSolidPng(w * frames, h, 90, 90, 90, 255));
            list += std::string("{class = 'Image', id = '") + id + "', file = '" + file + "', sections = '" + section +
                    "', cols = " + std::to_string(frames) + "},\n";
        };
        // Each bar measures 1000 units along its length, which the score bar tests below turn into
        // fill widths: 1000 wide for the bottom layout and 1000 high for the side layout.
        image("money_bar_goal", "gamescene", 1000, 20);
        image("money_bar_goal_silver", "gamescene", 1000, 20);
        image("side_money_bar_goal", "gamescene", 20, 1000);
        image("side_money_bar_goal_silver", "gamescene", 20, 1000);
        // Two frames each. The tests read frame 1 on marks whose score has been reached.
        for (const char* star : {"star1", "star2", "star3", "side_star1", "side_star2", "side_star3"})
            image(star, "gamescene", 10, 10, 2);
        // The banners shown when a star or the golden heart is reached.
        for (const char* banner : {"star1_reached", "star2_reached", "star3_reached", "golden_heart"})
            image(banner, "gamescene", 40, 20);
        image("clock", "gamescene", 100, 100);
        image("heart", "gamescene", 60, 90);
        image("heart_golden", "gamescene", 60, 90);
        image("exclamation", "icons", 10, 10);
        image("reservation_timer2", "level_icons", 12, 12);
        // Sounds are only registered here. soundPlayed later checks whether one has been loaded.
        for (const char* sound : {"1star_score_reached", "2star_score_reached", "3star_score_reached", "get_gold_heart"})
            list += std::string("{class = 'Sound', id = '") + sound + "', file = 'ping.wav', sections = 'sound'},\n";
        // The closing brace ends the Lua table built up above.
        folder.write("hud.lua", list + "}");
        resources->addResourceFile("hud.lua");
        resources->readResourceList();

        // The digit grouping text gives the ',' seen in labels such as 12,345. The blueprints give
        // the story controls' classes and names, floaters collects what createFloater records, and
        // hudBar returns a bar whose children carry the names the level looks up.
        run(R"(texts = {CTEXT_DIGIT_GROUPING_SYMBOL = ','}
            blueprints = {click_to_continue = {class = 'Label', name = 'continue'},
                          skip_story = {class = 'Button', name = 'skip'}}
            floaters = {}
            function hudBar(withTray)
                local children = {
                    {class = 'Button', name = 'menu'},
                    {class = 'Sprite', name = 'EPISODE_TEXT'}, {class = 'Label', name = 'EPISODE_VALUE'},
                    {class = 'Sprite', name = 'SCORE_TEXT'}, {class = 'Label', name = 'SCORE_VALUE'},
                    {class = 'Sprite', name = 'SCORE_BAR'}, {class = 'Sprite', name = 'SCORE_BAR_SILVER'},
                    {class = 'Sprite', name = 'CLOCK_FRAME_RED'},
                    {class = 'Sprite', name = 'CLOCK_FRAME', image = 'clock:gamescene', anchor = 'center'},
                    {class = 'Sprite', name = 'CLOCK_POINTER'},
                    {class = 'Sprite', name = '1star_indicator'}, {class = 'Label', name = '1star_score'},
                    {class = 'Sprite', name = '2star_indicator'}, {class = 'Label', name = '2star_score'},
                    {class = 'Sprite', name = '3star_indicator'}, {class = 'Label', name = '3star_score'},
                    {class = 'Sprite', name = 'heart', image = 'heart:gamescene', anchor = 'bottom'},
                }
                if withTray then table.insert(children, {class = 'Tray', name = 'TRAY'}) end
                return {class = 'Sprite', name = 'bar', children = children}
            end)");
        // By default the bar carries a tray. Tests that want none call setScene(false) before
        // making the level.
        setScene(true);
    }

    void TearDown() override
    {
        // The window is detached from the app and released before the base fixture tears down the
        // rest.
        app->setGameWindow(nullptr);
        window.reset();
        WithSilentSound<ShiftTest>::TearDown();
    }

    // Window size in units. The level's scale and layout are worked out from it when a level is
    // made or when buildGui runs.
    void setWindow(float width, float height) { window->setUnitSize(width, height); }

    void setScene(bool withTray)
    {
        // The tests set these entries before hudLevel, and the level made afterwards takes its
        // guiHud and guiBar from them.
        LuaVar sceneTable = commandScene->getLuaTable();
        sceneTable["guiHud"] = run("return {class = 'Sprite', name = 'hud'}");
        sceneTable["guiBar"] = run(withTray ? "return hudBar(true)" : "return hudBar(false)");
    }

    // The GUI bar pictures: one 120 units high for the bottom, one 1536 high for the side.
    void addBarImages()
    {
        folder.write("gfx/gui_bar.png", NX2Test::makeSolidPng(2048, 120, 10, 10, 10, 255));
        folder.write("gfx/side_gui_bar.png", NX2Test::makeSolidPng(320, 1536, 10, 10, 10, 255));
        folder.write("bars.lua", R"(resourceList = {
            {class = 'Image', id = 'gui_bar', file = 'gfx/gui_bar.png', sections = 'gamescene'},
            {class = 'Image', id = 'side_gui_bar', file = 'gfx/side_gui_bar.png', sections = 'gamescene'},
        })");
        // Added and read in the same way as the fixture's own list, so levels made afterwards find
        // the bar pictures.
        resources->addResourceFile("bars.lua");
        resources->readResourceList();
    }

    // A running shift with the HUD, its floaters noted in the global "floaters".
    SmartPtr<CorLevel> hudLevel(const std::string& fields = std::string())
    {
        // The caller's fields are appended after the fixed ones, so a caller passes further table
        // fields or nothing. createFloater formats x and y with %.0f, so recorded positions are
        // rounded to whole units; for example, 1024.4 becomes 1024.
        return startShift("resourceSection = 'level', values = {closeDelay = 500, maxTraySize = 3}, "
                          "createFloater = function(self, kind, done, key, x, y) "
                          "  table.insert(floaters, string.format('%s %s %s %.0f %.0f', kind, done, key, x, y)) end, " +
                          fields);
    }

    // All recorded floaters in order, joined by '; ', or an empty string when there are none.
    std::string floaterText() { return run("return table.concat(floaters, '; ')").toString().str(); }

    static std::optional<RectangleF> clipOf(const Sprite& sprite)
    {
        // The clip rectangle, or nullopt when the sprite has no clip shape. Fills are checked
        // through it.
        return sprite.getClipShape() ? sprite.getClipShape()->rectangle : std::nullopt;
    }

    // Counts a sound as played once its resource is loaded, so it cannot tell one play from two.
    bool soundPlayed(const char* key) { return resources->findResource(key)->isLoaded(); }

    // Modifiers of that kind anywhere in the level's animation root, depth first.
    template <typename T>
    std::vector<T*> modifiersIn(const CorLevel& level)
    {
        std::vector<T*> found;
        // Visits each child and then, for a group, each of its contents, recursing into both. The
        // root itself is never matched.
        std::function<void(const Modifier&)> walk = [&](const Modifier& modifier) {
            for (const auto& child : modifier.getChildren()) {
                if (auto* match = dynamic_cast<T*>(child.get()))
                    found.push_back(match);
                walk(*child);
            }
            if (auto* group = dynamic_cast<const ModifierGroup*>(&modifier)) {
                for (const auto& content : group->getContents()) {
                    if (auto* match = dynamic_cast<T*>(content.get()))
                        found.push_back(match);
                    walk(*content);
                }
            }
        };
        // Starts at the level's own animation root, so modifiers elsewhere are not counted.
        walk(*level.getOwnAnimationRoot());
        return found;
    }

    // Owned by the fixture. The app only holds it between SetUp and TearDown.
    std::shared_ptr<GameWindow> window;
};

// ---- layout ------------------------------------------------------------------------------------

TEST_F(HudTest, TheLayoutFitsTheDesignToTheWindow)
{
    addBarImages();
    // The width-to-height ratio at which the layout switches. At 512 high, a width of 1.5228426 ×
    // 512 ≈ 779.7 is still laid out at the bottom, and the next float above it is laid out at the
    // side.
    const float edge = 1.5228426f * 512.0f;
    // A NAN in s, x0 or t skips that check. s is the level's scale, and x0 and t are its x and y.
    struct Case {
        const char* label;
        float width, height;
        bool story;
        const char* fields;
        bool side;
        float s, x0, t;
    };
    // 4:3 gives s = 1024 / 2048 = 0.5, and at the edge the width still holds 2048 units. At 16:9
    // the 1536-high design loses 80 at the top and 190 at the bottom, so 1266 units fill 720 and y
    // = -80 × 720 / 1266 ≈ -45.5. A story at the side fits the width: 1280 / 2048 = 0.625.
    const Case cases[] = {
        {"4:3", 1024, 768, false, "", false, 0.5f, 0.0f, 0.0f},
        {"at the edge", edge, 512, false, "", false, edge / 2048.0f, 0.0f, NAN},
        {"past the edge", std::nextafter(edge, 2000.0f), 512, false, "", true, NAN, NAN, NAN},
        {"16:9", 1280, 720, false, "", true, 720.0f / 1266.0f, 115.3f, -45.5f},
        {"story at the side", 1280, 720, true, "", true, 0.625f, 0.0f, NAN},
        {"free bottom covers the overflow", 1280, 720, false, "freeCutoffBottom = 1000", true, 720.0f / 1266.0f,
         115.3f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The story case describes a shift with a story level, and every other case restores the
        // plain list, so one case's shifts do not carry into the next.
        run(c.story ? "shifts = {{room = 'kitchen', [2] = {levels = {{'story.lua', story = true}}}}}"
                    : "shifts = {{room = 'kitchen'}}");
        setWindow(c.width, c.height);
        SmartPtr<CorLevel> level = hudLevel(c.fields);
        EXPECT_EQ(level->isGuiAtSide, c.side);
        const float s = level->getScale().x;
        if (!std::isnan(c.s)) {
            EXPECT_NEAR(s, c.s, 1e-5f);
        }
        if (!std::isnan(c.x0)) {
            EXPECT_NEAR(level->getX(), c.x0, 0.05f);
        }
        if (!std::isnan(c.t)) {
            EXPECT_NEAR(level->getY(), c.t, 0.05f);
        }
        EXPECT_FLOAT_EQ(level->getScale().y, s);
        // The visible height is the part of the screen below the level's top, in level units. For
        // example, at 4:3: (768 - 0) / 0.5 = 1536.
        EXPECT_NEAR(level->visibleHeight, (c.height - level->getY()) / s, 1e-3f);
        // The HUD node stays at the top of the screen.
        EXPECT_NEAR(level->getGuiHud()->getY(), -level->getY() / s, 1e-3f);
        // While a story runs, the bar is hidden.
        EXPECT_EQ(level->getGuiBar()->isVisible(), !c.story);

        const std::string label = c.label;
        if (label == "4:3") {
            EXPECT_FLOAT_EQ(level->visibleHeight, 1536.0f);
        } else if (label == "16:9") {
            // Exactly the allowed 80 units at the top and 190 at the bottom fall off the screen.
            EXPECT_NEAR(-level->getY() / s, 80.0f, 1e-3f);
            EXPECT_NEAR(1536.0f - level->visibleHeight, 190.0f, 1e-2f);
            // The bar at screen height: its own scale on screen is 720 / 1536.
            EXPECT_NEAR(level->getGuiBar()->getScale().x * s, 0.46875f, 1e-6f);
        }

        // A second run gives the same.
        const float x = level->getX();
        const float y = level->getY();
        const Point_t<float> bar(level->getGuiBar()->getX(), level->getGuiBar()->getY());
        // Laying out again on the same window must give exactly the same numbers, so a repeated
        // buildGui does not drift.
        level->buildGui();
        EXPECT_EQ(level->getScale().x, s);
        EXPECT_EQ(level->getX(), x);
        EXPECT_EQ(level->getY(), y);
        EXPECT_EQ(level->getGuiBar()->getX(), bar.x);
        EXPECT_EQ(level->getGuiBar()->getY(), bar.y);
        // Each case makes a new level, so the previous one is destroyed first.
        Level::destroy(gCurrentLevel);
    }
}

TEST_F(HudTest, TheHudStandsAlongTheBottomOrUpTheSide)
{
    addBarImages();
    SmartPtr<CorLevel> level = hudLevel();
    Sprite* bar = level->getGuiBar();
    // The tray comes from the TRAY child that hudBar(true) adds.
    Tray* tray = level->getTray(nullptr);
    ASSERT_NE(tray, nullptr);
    Sprite* star = level->starIndicators[0].get();
    Label* score = level->scoreValue.get();

    // 4:3, the bottom layout.
    EXPECT_EQ(bar->getImage(), image("gui_bar:gamescene"));
    EXPECT_EQ(bar->getAnchor().type, AnchorPoint::BOTTOM_LEFT);
    // At 4:3 the bar is anchored by its bottom-left corner at the bottom of the 1536-high design.
    EXPECT_FLOAT_EQ(bar->getY(), 1536.0f);
    EXPECT_FLOAT_EQ(bar->getFullColor().alpha, 1.0f);
    EXPECT_FLOAT_EQ(score->getX(), 1275.0f);
    EXPECT_FLOAT_EQ(score->getY(), -52.0f);
    EXPECT_EQ(score->getAnchor().type, AnchorPoint::BOTTOM_LEFT);
    EXPECT_EQ(star->getImage(), image("star1:gamescene"));
    EXPECT_FLOAT_EQ(star->getX(), 1587.0f);
    EXPECT_EQ(star->getAnchor().type, AnchorPoint::BOTTOM);
    EXPECT_EQ(level->scoreBar->getImage(), image("money_bar_goal:gamescene"));
    EXPECT_EQ(tray->getImage(), image("tray3:gamescene"));
    EXPECT_FALSE(tray->isVertical());
    EXPECT_FLOAT_EQ(tray->getX(), 173.0f);
    EXPECT_FLOAT_EQ(tray->getY(), -125.0f);
    // The story controls stand 50 above the screen's bottom.
    EXPECT_FLOAT_EQ(level->skipButton->getY(), 1486.0f);
    EXPECT_FLOAT_EQ(level->clickToContinueLabel->getY(), 1486.0f);

    // A bar a script made transparent stays so at the bottom.
    bar->setTag(0);
    level->buildGui();
    EXPECT_FLOAT_EQ(bar->getFullColor().alpha, 0.0f);

    // 16:9, the side layout: "side_" pictures, everything upright.
    setWindow(1280.0f, 720.0f);
    level->buildGui();
    const float s = level->getScale().x;
    // Moving to the side makes the bar opaque again, unlike the rebuild at the bottom above.
    EXPECT_FLOAT_EQ(bar->getFullColor().alpha, 1.0f);
    EXPECT_EQ(bar->getImage(), image("side_gui_bar:gamescene"));
    EXPECT_EQ(bar->getAnchor().type, AnchorPoint::TOP_LEFT);
    // The bar is shown at 720 / 1536 = 0.46875 of its size. 309 of its units at that scale,
    // divided by s, give the offset in level units.
    EXPECT_NEAR(bar->getX(), -0.46875f * 309.0f / s, 1e-3f);
    // Its top follows the screen's top, like the HUD node.
    EXPECT_NEAR(bar->getY(), -level->getY() / s, 1e-3f);
    EXPECT_FLOAT_EQ(score->getX(), 178.0f);
    EXPECT_FLOAT_EQ(score->getY(), 222.0f);
    EXPECT_EQ(score->getAnchor().type, AnchorPoint::TOP);
    EXPECT_EQ(star->getImage(), image("side_star1:gamescene"));
    EXPECT_EQ(star->getAnchor().type, AnchorPoint::CENTER);
    EXPECT_FLOAT_EQ(star->getY(), 575.0f);
    EXPECT_EQ(level->scoreBar->getImage(), image("side_money_bar_goal:gamescene"));
    EXPECT_TRUE(tray->isVertical());
    EXPECT_FLOAT_EQ(tray->getX(), 147.0f);
    EXPECT_FLOAT_EQ(tray->getY(), 664.0f);
    // The heart sits low on the side bar, at 1209.
    EXPECT_FLOAT_EQ(level->heart->getY(), 1209.0f);
}

TEST_F(HudTest, WithoutATrayOrABarPictureTheRestIsLaidOut)
{
    // No bar pictures: the side bar cannot be measured and keeps its own size.
    setScene(false);
    setWindow(1280.0f, 720.0f);
    SmartPtr<CorLevel> level = hudLevel();
    EXPECT_EQ(level->getTray(nullptr), nullptr);
    EXPECT_TRUE(level->isGuiAtSide);
    const float s = level->getScale().x;
    EXPECT_TRUE(std::isfinite(s));
    EXPECT_GT(s, 0.0f);
    EXPECT_TRUE(std::isfinite(level->getX()));
    EXPECT_TRUE(std::isfinite(level->getY()));
    // With no side picture to measure, the bar keeps its own size on screen, so its scale is the
    // inverse of the level's, 1 / s.
    EXPECT_NEAR(level->getGuiBar()->getScale().x, 1.0f / s, 1e-5f);
    // The score label and heart still take their side positions, the same as in the test above.
    EXPECT_FLOAT_EQ(level->scoreValue->getX(), 178.0f);
    EXPECT_FLOAT_EQ(level->heart->getX(), 176.0f);
}

// ---- installation ------------------------------------------------------------------------------

TEST_F(HudTest, InstallingFindsTheNodesWritesTheirTextsAndAddsTheStoryControls)
{
    addBarImages();
    // Episode 2, shift 7 is shown as '2-7' in the episode label.
    player->setEpisodeAndShift(2, 7);
    // The values table is given again with the same closeDelay and maxTraySize, plus star2Score.
    SmartPtr<CorLevel> level = hudLevel("values = {closeDelay = 500, maxTraySize = 3, star2Score = 12345}");
    EXPECT_EQ(level->episodeValue->getText(), "2-7");
    EXPECT_EQ(level->scoreValue->getText(), "0");
    // The difficulty's star score, grouped, as the shift is played for it.
    EXPECT_EQ(level->star2Score, 12345);
    EXPECT_EQ(level->starScoreLabels[1]->getText(), "12,345");
    EXPECT_TRUE(run("return eventBar == nil").toBool());

    // The skip button, then the label, right after the GUI layer; the skip button starts disabled.
    Layer* gui = level->getGuiLayer();
    ASSERT_NE(level->skipButton, nullptr);
    ASSERT_NE(level->clickToContinueLabel, nullptr);
    EXPECT_EQ(gui->getSibling(), level->skipButton.get());
    EXPECT_EQ(level->skipButton->getSibling(), level->clickToContinueLabel.get());
    EXPECT_FALSE(level->skipButton->isEnabled());

    // The exclamation stands on the clock's top, invisible, in either layout.
    Sprite* clock = level->clockFrame.get();
    Sprite* exclamation = level->clockExclamation.get();
    ASSERT_NE(exclamation, nullptr);
    EXPECT_EQ(exclamation->getParent(), clock->getParent());
    EXPECT_FLOAT_EQ(exclamation->getScale().x, 0.0f);
    EXPECT_EQ(exclamation->getAnchor().type, AnchorPoint::BOTTOM);
    // 1024 × 720 is below the 1.52 ratio, so it is laid out at the bottom, while 1280 × 720 is
    // laid out at the side. The exclamation follows the clock in both.
    for (const float width : {1024.0f, 1280.0f}) {
        setWindow(width, 720.0f);
        level->buildGui();
        EXPECT_FLOAT_EQ(exclamation->getX(), clock->getX());
        EXPECT_FLOAT_EQ(exclamation->getY(), clock->getTop());
    }

    // A second installation replaces every reference and what it made.
    const SmartPtr<Label> oldScore = level->scoreValue;
    const SmartPtr<Label> oldLabel = level->clickToContinueLabel;
    const SmartPtr<Sprite> oldExclamation = level->clockExclamation;
    // Installs again with a bar that has no tray.
    level->setGui(run("return {class = 'Sprite'}"), run("return hudBar(false)"));
    EXPECT_NE(level->scoreValue, oldScore);
    EXPECT_FALSE(level->scoreValue->isObsolete());
    EXPECT_TRUE(oldLabel->isObsolete());
    EXPECT_TRUE(oldExclamation->isObsolete());
    EXPECT_FALSE(level->clickToContinueLabel->isObsolete());
    // The new bar brings no tray, so the level's tray is still the one from the first bar, which
    // is the old score label's parent.
    EXPECT_EQ(level->getTray(nullptr)->getParent(), oldScore->getParent());
}

TEST_F(HudTest, ANodeOfAnotherClassCountsAsAbsent)
{
    LuaVar sceneTable = commandScene->getLuaTable();
    // SCORE_VALUE and menu are plain Sprites where a Label and a Button are expected, so both stay
    // null. A Label named CLOCK_FRAME is still taken as the clock frame.
    sceneTable["guiBar"] = run("return {class = 'Sprite', children = {{class = 'Sprite', name = 'SCORE_VALUE'}, "
                               "{class = 'Sprite', name = 'menu'}, {class = 'Label', name = 'CLOCK_FRAME'}}}");
    SmartPtr<CorLevel> level = hudLevel();
    EXPECT_EQ(level->scoreValue, nullptr);
    EXPECT_EQ(level->menuButton, nullptr);
    ASSERT_NE(level->clockFrame, nullptr);
    // Without a pointer the clock does not turn; nothing else breaks.
    level->elapsedTime = 100.0f;
    level->updateClock();
    level->updateStarProgress();
    // Star progress and the golden heart check both run with the score label and pointer missing.
    level->checkGoldenHeart();
}

// ---- story controls ----------------------------------------------------------------------------

TEST_F(HudTest, TheStoryControlsFadeAsTheScriptsAsk)
{
    SmartPtr<CorLevel> level = hudLevel();
    Label* label = level->clickToContinueLabel.get();
    // The label's alpha as it is shown, taken from getFullColor.
    auto alpha = [label] { return label->getFullColor().alpha; };

    // 300: the fade in starts at once, from the label's own alpha.
    label->setAlpha(0.0f);
    run("level:showClickToContinue(300)");
    // A fade in lasts 800 ms, so 400 ms in, it is halfway.
    frame(400);
    EXPECT_NEAR(alpha(), 0.5f, 0.01f);
    frame(400);
    EXPECT_FLOAT_EQ(alpha(), 1.0f);

    // 301: out over 300 ms, a 1 ms wait, then in.
    run("level:showClickToContinue(301)");
    frame(150);
    EXPECT_NEAR(alpha(), 0.5f, 0.01f);
    frame(150);
    EXPECT_FLOAT_EQ(alpha(), 0.0f);
    frame(1);
    frame(400);
    EXPECT_NEAR(alpha(), 0.5f, 0.01f);
    frame(400);
    EXPECT_FLOAT_EQ(alpha(), 1.0f);

    // Hidden during the long wait: gone 500 ms later, the pulse never comes.
    frame(1000);
    run("level:hideClickToContinue()");
    // The hide holds for 200 ms before its 300 ms fade.
    frame(200);
    EXPECT_FLOAT_EQ(alpha(), 1.0f);
    frame(300);
    EXPECT_FLOAT_EQ(alpha(), 0.0f);
    frame(8000);
    EXPECT_FLOAT_EQ(alpha(), 0.0f);

    // Shown again halfway down a hide: the fade in starts from where the label stands.
    run("level:showClickToContinue(0)");
    frame(800);
    run("level:hideClickToContinue()");
    // The 200 ms hold plus half of the 300 ms fade gives 0.5.
    frame(200 + 150);
    EXPECT_NEAR(alpha(), 0.5f, 0.01f);
    run("level:showClickToContinue(0)");
    // Starting from 0.5, half of the 800 ms fade in covers half of the rest: 0.5 + 0.5 × 0.5 =
    // 0.75.
    frame(400);
    EXPECT_NEAR(alpha(), 0.75f, 0.01f);
    // After its wait the label pulses between 1 and 0.5.
    frame(400);
    frame(5200);
    frame(500);
    // By now the frames have run past the wait, so the alpha lies strictly between the pulse's two
    // ends.
    EXPECT_GT(alpha(), 0.5f);
    EXPECT_LT(alpha(), 1.0f);

    // The skip button: a hide taken back within its wait leaves it shown and clickable.
    Button* skip = level->skipButton.get();
    run("level:showSkip()");
    frame(300);
    EXPECT_FLOAT_EQ(skip->getFullColor().alpha, 1.0f);
    // The hide disables the button at once, before any fade.
    run("level:hideSkip()");
    EXPECT_FALSE(skip->isEnabled());
    frame(100);
    // Shown again 100 ms into the hide's wait.
    run("level:showSkip()");
    frame(600);
    EXPECT_FLOAT_EQ(skip->getFullColor().alpha, 1.0f);
    EXPECT_TRUE(skip->isEnabled());
    run("level:hideSkip()");
    // A 200 ms wait, then a 300 ms fade, the same as for the label.
    frame(200);
    frame(300);
    EXPECT_FLOAT_EQ(skip->getFullColor().alpha, 0.0f);
}

TEST_F(HudTest, TheSkipButtonsClickSkipsTheStory)
{
    SmartPtr<CorLevel> level = hudLevel();
    // Counted as a difference, because earlier events may already be recorded.
    const size_t before = events("SkipStory").size();
    // Calls the button's callback directly, without a click.
    level->skipButton->getCallback().call();
    EXPECT_EQ(events("SkipStory").size(), before + 1);
}

// ---- score bar and stars -----------------------------------------------------------------------

TEST_F(HudTest, TheScoreBarFillsThroughTheStarMarks)
{
    SmartPtr<CorLevel> level = hudLevel();
    // The bottom bar runs 1000 units from x 1116; the marks stand at 20, 50 and 80 % of it.
    level->star1Score = 100;
    level->star2Score = 200;
    level->star3Score = 300;
    level->maximumScore = 400;
    // 1116 plus 200, 500 and 800: the marks at 20, 50 and 80 % of the 1000-unit bar.
    const float marks[3] = {1316.0f, 1616.0f, 1916.0f};
    for (int i = 0; i < 3; ++i)
        level->starIndicators[i]->setX(marks[i]);
    struct Case {
        int32_t score, silver, maximum;
        float plainEnd, silverEnd;
    };
    // The fill runs piecewise between the marks, not in proportion to the maximum: 150 lies
    // halfway from 100 to 200, so 20 % + 0.5 × 30 % = 35 %, not 150 / 400. The plain part shows
    // the score minus silver, 120 - 30 = 90, giving 90 / 100 × 20 % = 18 %. The silver part
    // reaches 120, giving 20 % + 0.2 × 30 % = 26 %. A score above the maximum stops at 100 %.
    const Case cases[] = {
        {150, 0, 400, 0.35f, 0.35f},
        {250, 0, 400, 0.65f, 0.65f},
        {120, 30, 400, 0.18f, 0.26f},
        {900, 0, 400, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        level->maximumScore = c.maximum;
        level->getScore().set(c.score);
        level->silverCoins.set(c.silver);
        level->updateStarProgress();
        // The plain fill comes first, and the silver part starts where it ends.
        const auto plain = clipOf(*level->scoreBar);
        const auto silver = clipOf(*level->scoreBarSilver);
        ASSERT_TRUE(plain && silver);
        EXPECT_FLOAT_EQ(plain->x, 1116.0f);
        EXPECT_NEAR(plain->width, c.plainEnd * 1000.0f, 0.01f);
        EXPECT_NEAR(silver->x, 1116.0f + c.plainEnd * 1000.0f, 0.01f);
        EXPECT_NEAR(silver->x + silver->width, 1116.0f + c.silverEnd * 1000.0f, 0.01f);
        // The tip follows the bar's end, never right of 1860.
        EXPECT_NEAR(level->scoreBarTip->getX(), std::min(1116.0f + c.silverEnd * 1000.0f, 1860.0f), 0.01f);
    }
    // Below 1000 nothing is grouped.
    EXPECT_EQ(level->scoreValue->getText(), "900");

    // No maximum: no fill, the label and the marks still follow the score.
    level->scoreBar->setClipShape(nullptr);
    level->maximumScore = 0;
    level->getScore().set(1234);
    level->updateStarProgress();
    EXPECT_FALSE(clipOf(*level->scoreBar));
    EXPECT_EQ(level->scoreValue->getText(), "1,234");
    // 1234 is past the third mark's 300, so that mark shows its reached frame.
    EXPECT_EQ(level->starIndicators[2]->getFrame(), 1);

    // Upright at the side the tip stops at 277.
    setWindow(1280.0f, 720.0f);
    level->buildGui();
    // With the bar at y 0, the marks are placed 20, 50 and 80 % of 1000 up from its bottom.
    level->scoreBar->setY(0.0f);
    level->maximumScore = 400;
    for (int i = 0; i < 3; ++i)
        level->starIndicators[i]->setY(level->scoreBar->getBottom() - 1000.0f * (0.2f + 0.3f * i));
    level->updateStarProgress();
    EXPECT_FLOAT_EQ(level->scoreBarTip->getY(), 277.0f);
    const auto plain = clipOf(*level->scoreBar);
    ASSERT_TRUE(plain);
    // Upright, the clip starts 1000 units above the bottom, so the fill grows upward.
    EXPECT_NEAR(plain->y, level->scoreBar->getBottom() - 1000.0f, 0.01f);
}

TEST_F(HudTest, AStarCelebratesOncePerCrossingTheHighestFirst)
{
    SmartPtr<CorLevel> level = hudLevel("maxHearts = 5");
    level->star1Score = 100;
    level->star2Score = 200;
    level->star3Score = 300;
    level->maximumScore = 400;
    // A first update at score 0 settles the marks before anything is counted.
    level->updateStarProgress();
    run("floaters = {}");
    // Before any celebration, nothing stands between the top layer and the fade layer.
    const Layer* top = level->getTopLayer();
    EXPECT_EQ(top->getSibling(), level->getFadeLayer());

    // 0 to 350 at once: only the third star's event; every mark lights.
    level->getScore().set(350);
    level->updateStarProgress();
    // Held: the banner leaves the tree when it has folded away.
    SmartPtr<Sprite> banner(dynamic_cast<Sprite*>(top->getSibling()));
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->getImage(), image("star3_reached:gamescene"));
    // The banner starts transparent and unfolds in the frames below.
    EXPECT_FLOAT_EQ(banner->getFullColor().alpha, 0.0f);
    EXPECT_EQ(banner->getSibling(), level->getFadeLayer());
    std::vector<std::string> emitters;
    for (const ModifierParticles* particles : modifiersIn<ModifierParticles>(*level))
        emitters.push_back(particles->getEmitterName().str());
    // One particle emitter, for the third star only.
    EXPECT_EQ(emitters, (std::vector<std::string>{"got_expert"}));
    const Point_t<float> mark = level->starIndicators[2]->getScreenCenter();
    char expected[128];
    // The floater stands 50 units above the third mark's screen centre.
    std::snprintf(expected, sizeof expected, "miscFloaters eventDone TEXT_MONEY_3STAR_REACHED %.0f %.0f", mark.x,
                  mark.y - 50.0f);
    EXPECT_EQ(floaterText(), expected);
    EXPECT_TRUE(soundPlayed("1star_score_reached:sound"));
    EXPECT_FALSE(soundPlayed("3star_score_reached:sound"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(level->starIndicators[i]->getFrame(), 1);
        EXPECT_EQ(level->starIndicators[i]->getTag(), 1);
    }

    // The banner unfolds, holds and folds away.
    frame(200);
    EXPECT_NEAR(banner->getScale().x, 0.5f, 0.01f);
    EXPECT_NEAR(banner->getFullColor().alpha, 0.5f, 0.01f);
    frame(200);
    frame(2000);
    frame(400);
    frame(0);
    EXPECT_TRUE(banner->isObsolete() || banner->getParent() == nullptr);

    // Nothing more while the score stays; falling back and crossing again celebrates again.
    level->updateStarProgress();
    EXPECT_EQ(run("return #floaters").toInt(), 1);
    level->getScore().set(150);
    level->updateStarProgress();
    // Falling below a mark clears its tag, so the next crossing counts again.
    EXPECT_EQ(level->starIndicators[2]->getTag(), 0);
    EXPECT_EQ(run("return #floaters").toInt(), 1);
    level->getScore().set(320);
    level->updateStarProgress();
    EXPECT_EQ(run("return #floaters").toInt(), 2);

    // No event while the shift-close message shows, yet the marks follow.
    level->getScore().set(0);
    level->updateStarProgress();
    // An open dialog named shift_close.
    const SmartPtr<Dialog> closing = commandScene->createDialog("shift_close");
    closing->setName("shift_close");
    commandScene->openDialog(closing);
    level->getScore().set(120);
    level->updateStarProgress();
    EXPECT_EQ(run("return #floaters").toInt(), 2);
    // The mark's tag still follows the score, even though no floater is recorded.
    EXPECT_EQ(level->starIndicators[0]->getTag(), 1);
}

// ---- clock and silver coins --------------------------------------------------------------------

TEST_F(HudTest, TheClockTurnsAndBlinksFasterThroughTheLastStretch)
{
    SmartPtr<CorLevel> level = hudLevel();
    Sprite* clock = level->clockFrame.get();
    level->levelDuration = 60000;
    level->elapsedTime = 30000.0f;
    level->updateClock();
    // Half of 60000 elapsed turns the pointer halfway, π radians.
    EXPECT_NEAR(level->clockPointer->getRotation(), 3.1415927f, 1e-5f);
    EXPECT_EQ(level->clockBlink, nullptr);

    // The blink starts only once more than 51000 of 60000 have passed: not at 51000, but at 51010.
    level->elapsedTime = 51000.0f;
    level->updateClock();
    EXPECT_EQ(level->clockBlink, nullptr);
    level->elapsedTime = 51010.0f;
    level->updateClock();
    ASSERT_NE(level->clockBlink, nullptr);
    const std::shared_ptr<ModifierBlink> blink = level->clockBlink;
    // How long the blink's next fade in lasts, in frames of 1 ms.
    auto nextFadeIn = [&] {
        // Waits up to 5000 frames for a fade in to begin, then counts its frames, also capped at
        // 5000.
        for (int guard = 0; blink->getPhase() != ModifierBlink::FADING_IN && guard < 5000; ++guard)
            frame(1);
        int length = 0;
        for (; blink->getPhase() == ModifierBlink::FADING_IN && length < 5000; ++length)
            frame(1);
        return length;
    };
    // Just under 1500 ms a fade.
    const int first = nextFadeIn();
    EXPECT_GE(first, 1490);
    EXPECT_LT(first, 1500);
    // Closer to the end, the same blink runs faster, at about 800 ms per fade.
    level->elapsedTime = 55500.0f;
    level->updateClock();
    EXPECT_EQ(level->clockBlink, blink);
    EXPECT_NEAR(nextFadeIn(), 800, 1);

    // At the end it stops and the face comes back over 100 ms.
    level->elapsedTime = 60000.0f;
    level->updateClock();
    EXPECT_EQ(level->clockBlink, nullptr);
    EXPECT_TRUE(blink->isFinished());
    // The face is made transparent so the 100 ms fade back can be seen: 50 ms gives half.
    clock->setAlpha(0.0f);
    frame(50);
    EXPECT_NEAR(clock->getFullColor().alpha, 0.5f, 0.01f);
    frame(50);
    EXPECT_FLOAT_EQ(clock->getFullColor().alpha, 1.0f);
    // At the end the pointer has made a full turn, 2π.
    EXPECT_NEAR(level->clockPointer->getRotation(), 6.2831855f, 1e-5f);

    // A shift of no length: a full turn, no blink.
    level->levelDuration = 0;
    level->elapsedTime = 10.0f;
    level->updateClock();
    EXPECT_FLOAT_EQ(level->clockPointer->getRotation(), 6.2831855f);
    EXPECT_EQ(level->clockBlink, nullptr);
}

TEST_F(HudTest, SilverCoinsCountForTheProfileAndShowAsTheirFloatersArrive)
{
    SmartPtr<CorLevel> level = hudLevel();
    const int32_t before = player->getGameStatistics().silverCoinsCollected;
    // Collecting counts for the profile at once and raises the target, but the shown value waits,
    // with one pending entry per coin.
    level->collectSilverCoins(3);
    EXPECT_EQ(level->silverCoins.target, 3);
    EXPECT_EQ(level->silverCoins.value, 0);
    EXPECT_EQ(level->silverCoins.pending.size(), 3);
    EXPECT_EQ(player->getGameStatistics().silverCoinsCollected, before + 3);
    // Each arriving floater moves one coin from pending into the shown value.
    level->addShownSilverCoins(1);
    level->addShownSilverCoins(1);
    EXPECT_EQ(level->silverCoins.value, 2);
    EXPECT_EQ(level->silverCoins.pending.size(), 1);
    // Collecting zero coins changes nothing.
    level->collectSilverCoins(0);
    EXPECT_EQ(level->silverCoins.target, 3);
}

// ---- golden heart ------------------------------------------------------------------------------

TEST_F(HudTest, TheHeartFillsAndTurnsGoldenOnce)
{
    SmartPtr<CorLevel> level = hudLevel("maxHearts = 3");
    Sprite* heart = level->heart.get();
    ASSERT_EQ(level->maxHearts, 3);
    run("floaters = {}");
    // The heart (60 x 90, anchored at its bottom) shows the part of the shown hearts from below.
    auto fillTop = [heart] { return clipOf(*heart)->y - heart->getTop(); };
    // Three hearts are gained against a limit of three, but only two floaters have arrived, so 90
    // × (1 - 2/3) = 30 units at the top stay unfilled.
    for (int i = 0; i < 3; ++i)
        level->hearts.change(1);
    level->onHeartFloaterArrived();
    level->onHeartFloaterArrived();
    EXPECT_NEAR(fillTop(), 30.0f, 1e-3f);
    // The tag is 0 and there is no banner yet.
    EXPECT_EQ(heart->getTag(), 0);
    EXPECT_EQ(level->getTopLayer()->getSibling(), level->getFadeLayer());

    // The third arrival fills the heart, turns it golden and celebrates.
    level->onHeartFloaterArrived();
    EXPECT_EQ(heart->getTag(), 1);
    EXPECT_EQ(heart->getImage(), image("heart_golden:gamescene"));
    EXPECT_NEAR(fillTop(), 0.0f, 1e-3f);
    auto* banner = dynamic_cast<Sprite*>(level->getTopLayer()->getSibling());
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->getImage(), image("golden_heart:gamescene"));
    EXPECT_FLOAT_EQ(banner->getY(), 384.0f);
    // The floater stands at x 1024, 50 above the banner's y of 384.
    EXPECT_EQ(floaterText(), "miscFloaters eventDone TEXT_GOLDEN_HEART_REACHED 1024 334");
    EXPECT_TRUE(soundPlayed("get_gold_heart:sound"));
    ASSERT_EQ(modifiersIn<ModifierParticles>(*level).size(), 1u);
    EXPECT_EQ(modifiersIn<ModifierParticles>(*level)[0]->getEmitterName(), "got_target");

    // The counter stops at three: a fourth heart celebrates nothing more.
    level->hearts.change(1);
    level->onHeartFloaterArrived();
    EXPECT_EQ(run("return #floaters").toInt(), 1);
}

TEST_F(HudTest, AHeartLimitOfNothingShowsAFullHeart)
{
    SmartPtr<CorLevel> level = hudLevel();
    // With no maxHearts field, the limit is 0.
    EXPECT_EQ(level->maxHearts, 0);
    Sprite* heart = level->heart.get();
    const auto clip = clipOf(*heart);
    ASSERT_TRUE(clip);
    // The clip starts at the heart's top, so all of it shows, and the tag is 1, as it is after the
    // heart turns golden.
    EXPECT_FLOAT_EQ(clip->y, heart->getTop());
    EXPECT_EQ(heart->getTag(), 1);
}

TEST_F(HudTest, TheResendHintPointsAtTheHeartOnlyWhenNoHeartIsInFlight)
{
    SmartPtr<CorLevel> level = hudLevel("maxHearts = 3");
    Hints* hints = level->getHints();
    ASSERT_NE(hints, nullptr);
    // Two hearts are gained. At the first arrival the second is still in flight, so no hint is
    // queued.
    level->hearts.change(1);
    level->hearts.change(1);
    level->onHeartFloaterArrived();
    EXPECT_TRUE(hints->getPendingDialogs().empty());
    // At the second arrival none is in flight and the limit of 3 is not yet reached, so the hint
    // is queued, aimed at the heart.
    level->onHeartFloaterArrived();
    ASSERT_EQ(hints->getPendingDialogs().size(), 1u);
    const HintDialogDescription* hint = hints->findPendingDialog("KalvoResend");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->flags, 387);
    EXPECT_EQ(hint->corner, 8);
    EXPECT_EQ(hint->target.lock().get(), level->heart.get());

    // Not once the limit is won, nor for a player done with the hint.
    SmartPtr<CorLevel> full = hudLevel("maxHearts = 1");
    full->hearts.change(1);
    full->onHeartFloaterArrived();
    EXPECT_TRUE(full->getHints()->getPendingDialogs().empty());
    // A player marked never to see the hint gets none.
    player->setNeverShowHint("KalvoResend");
    SmartPtr<CorLevel> done = hudLevel("maxHearts = 3");
    done->hearts.change(1);
    done->onHeartFloaterArrived();
    EXPECT_TRUE(done->getHints()->getPendingDialogs().empty());
}

TEST_F(HudTest, NoHeartNoCelebration)
{
    LuaVar sceneTable = commandScene->getLuaTable();
    // A bar with no children, so there is no heart node.
    sceneTable["guiBar"] = run("return {class = 'Sprite'}");
    SmartPtr<CorLevel> level = hudLevel("maxHearts = 1");
    run("floaters = {}");
    level->hearts.change(1);
    level->onHeartFloaterArrived();
    // No banner above the top layer and no floater.
    EXPECT_EQ(level->getTopLayer()->getSibling(), level->getFadeLayer());
    EXPECT_EQ(floaterText(), "");
}

// ---- reservations ------------------------------------------------------------------------------

TEST_F(HudTest, AReservationMarksTheClockAndSchedulesItsGroup)
{
    // An open trigger due at 1000, and reservation exclamations 3000 ms ahead.
    // onReservationCreated stores its arguments in the global created.
    SmartPtr<CorLevel> level = hudLevel(
        "trigger = {class = 'TriggerSystem', triggers = {{trigger = 'open', delay = 1000}}}, "
        "values = {closeDelay = 500, maxTraySize = 3, reservationExclamationTime = 3000}, "
        "onReservationCreated = function(self, size, marker, ring) created = {size, marker, ring} end, "
        "");
    TriggerSystem* triggers = level->getTriggerSystem();
    ASSERT_NE(triggers, nullptr);
    // Later reservations are scheduled from 5000 elapsed. The duration of 1500 here is the open
    // trigger's 1000 plus the closeDelay of 500.
    level->elapsedTime = 5000.0f;
    level->calcLevelDuration();
    ASSERT_EQ(level->levelDuration, 1500);

    run("reserved = {size = 2, timing = 10000, ringDuration = 777, look = 'blue'}");
    // The group is due at 5000 + 10000 = 15000, and its exclamation at 15000 - 3000 = 12000.
    run("level:handleTrigger('reservation', reserved)");

    // The exclamation 3000 before the group is due, calling the level; then the spawn entry, the
    // value table itself.
    const auto& list = triggers->getTriggers();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1]->name, "call");
    EXPECT_EQ(list[1]->dueTime, 12000);
    EXPECT_EQ(list[2]->name, "spawn");
    EXPECT_EQ(list[2]->dueTime, 15000);
    // The value table itself becomes the spawn trigger: delay holds the timing and look is kept.
    // created received the size, the marker and the ring duration.
    EXPECT_TRUE(run("return reserved.trigger == 'spawn' and reserved.delay == 10000 and reserved.hasReservation "
                    "and reserved.look == 'blue' and created[1] == 2 and created[2] == reserved.clockSprite "
                    "and created[3] == 777")
                    .toBool());
    const int before = level->clockExclamationCount;
    // Calling the stored function raises the exclamation count by one.
    list[1]->value["func"].toLuaVar().call();
    EXPECT_EQ(level->clockExclamationCount, before + 1);

    // The shift now lasts past the group's coming; the marker sits at that time on the clock.
    EXPECT_EQ(level->levelDuration, 15500);
    auto* marker = dynamic_cast<Sprite*>(
        LuaObject::fromLink(run("return reserved.clockSprite").getCppPointer()));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->getParent(), level->clockPointer->getParent());
    // Markers carry this tag, and the next test counts them by it.
    EXPECT_EQ(marker->getTag(), 567345);
    EXPECT_FLOAT_EQ(marker->getFullColor().alpha, 0.0f);
    EXPECT_EQ(marker->getImage(), image("reservation_timer2:level_icons"));
    EXPECT_EQ(marker->getAnchor().type, AnchorPoint::CENTER);
    // The marker's angle is its due time over the duration, as a fraction of a full turn. Sine for
    // x and minus cosine for y put 0 straight up, 41 units from the clock's centre.
    const float angle = 15000.0f / 15500.0f * 6.2831855f;
    Sprite* clock = level->clockFrame.get();
    EXPECT_NEAR(marker->getX(), clock->getX() + std::sin(angle) * 41.0f, 1e-3f);
    EXPECT_NEAR(marker->getY(), clock->getY() - std::cos(angle) * 41.0f, 1e-3f);

    // A second group due at the same time moves out until it is clear of the first.
    run("level:handleTrigger('reservation', {size = 2, timing = 10000})");
    auto* second = dynamic_cast<Sprite*>(marker->getSibling());
    ASSERT_NE(second, nullptr);
    const float dx = second->getX() - marker->getX();
    const float dy = second->getY() - marker->getY();
    // More than 11 units apart, since 121 = 11².
    EXPECT_GT(dx * dx + dy * dy, 121.0f);
    // Pushed out to 41 + 12 units from the clock's centre, where 12 is the size of the marker
    // picture.
    EXPECT_NEAR(std::hypot(second->getX() - clock->getX(), second->getY() - clock->getY()), 41.0f + 12.0f, 1e-2f);
}

// The level's own step comes first and every trigger then goes on to the generic handler, whose
// answer is the level's: a reservation puts its marker on the clock and, as the generic handler
// does with any trigger it does not know, answers false and tells the scene nothing; the generic
// handler's own triggers reach the scene as commands.
TEST_F(HudTest, EveryTriggerStillReachesTheGenericHandler)
{
    SmartPtr<CorLevel> level = hudLevel();
    ASSERT_TRUE(level->clockPointer && level->clockPointer->getParent());
    // Counts the children of the clock pointer's parent that carry the marker tag.
    auto markers = [&level] {
        int count = 0;
        for (GameNode* node = level->clockPointer->getParent()->getFirstChild(); node; node = node->getSibling())
            count += node->getTag() == 567345 ? 1 : 0;
        return count;
    };
    // A reservation answers false, adds one marker and sends no command.
    EXPECT_FALSE(run("return level:handleTrigger('reservation', {size = 2, timing = 100})").toBool());
    EXPECT_EQ(markers(), 1);
    EXPECT_TRUE(commandScene->commands.empty());
    // The generic handler's triggers also answer false, but reach the scene as commands in the
    // order they were given.
    EXPECT_FALSE(run("return level:handleTrigger('nextLevel', {})").toBool());
    EXPECT_FALSE(run("return level:handleTrigger('finalAnimEnd', {})").toBool());
    EXPECT_EQ(commandScene->commands, (std::vector<std::string>{"nextLevel", "finalAnimEnd"}));
    EXPECT_EQ(markers(), 1);
}

} // namespace
