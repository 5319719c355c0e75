// Ingredient buttons: a new button, script state changes, the timed cycle with its hooks and
// sounds, what freezes the cycle, restocking, the looks that follow the stock, the click area, the
// script interface and its errors.
#include "IngredientFixture.h"

#include "engine/app/Log.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"

#include <string>
#include <vector>

using namespace NX2;

namespace {

using Lines = std::vector<std::string>;

class IngredientButtonTest : public test::IngredientTest {
protected:
    // n frames of 100 ms; the journal lines they made.
    Lines frames(IngredientButton* button, int n, int ms = 100)
    {
        for (int i = 0; i < n; ++i)
            tickButton(button, ms);
        return takeJournal();
    }

    static int count(const Lines& lines, const std::string& line)
    {
        int n = 0;
        for (const std::string& entry : lines)
            n += entry == line;
        return n;
    }
};

TEST_F(IngredientButtonTest, ANewButtonIsAvailableAndScriptsSetItsState)
{
    IngredientButton* pot =
        makeButton("prepareDuration = 1000, prepareLoop = 'sizzle', availableSound = 'ready', decaySound = 'spoil'");
    EXPECT_STREQ(pot->getStateName(), "available");
    EXPECT_TRUE(pot->isVisible());
    EXPECT_TRUE(check("return pot.clickable and pot.state == 'available' and pot.nrOfTurnsActiveLeft == 1"));
    EXPECT_TRUE(check("return pot.introductionTextId == 'NEW_PRODUCT'"));
    // The hook ran while the button was made, silently.
    EXPECT_EQ(takeJournal(), (Lines{"onBecomeAvailable false"}));
    EXPECT_TRUE(played.empty());

    // Entering the current state again restarts its timer and runs its hook, stops the loop and
    // plays nothing.
    run("pot:setIngredientState('prepare')");
    EXPECT_EQ(soundNames(), (std::vector<std::string>{"sizzle"}));
    EXPECT_TRUE(played.back().looped);
    tickButton(pot, 100);
    EXPECT_EQ(pot->getStateTimer().getTime(), 100);
    takeJournal();
    run("pot.state = 'prepare'");
    EXPECT_EQ(takeJournal(), (Lines{"onStartPreparing false"}));
    EXPECT_EQ(pot->getStateTimer().getTime(), 0);
    EXPECT_TRUE(pot->getLoopSampleName().empty());
    EXPECT_EQ(played.size(), 1u);

    struct Case {
        const char* code;
        const char* state;
        const char* sound; // the sound the change played, or null
    };
    const Case cases[] = {
        {"pot:setIngredientState({'decay', false})", "decay", nullptr},
        {"pot:setIngredientState('Available')", "decay", nullptr},
        {"pot:setIngredientState(2)", "decay", nullptr},
        {"pot.state = {}", "decay", nullptr},
        {"pot:setIngredientState({'available', 'loud'})", "available", "ready"},
        {"pot.state = 'decay'", "decay", "spoil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        played.clear();
        run(c.code);
        EXPECT_STREQ(pot->getStateName(), c.state);
        EXPECT_EQ(soundNames(), c.sound ? std::vector<std::string>{c.sound} : std::vector<std::string>{});
    }
    // Not clickable outside "available", nor there when the script prevents it.
    EXPECT_FALSE(check("return pot.clickable"));
    run("pot.preventClickable = true pot.state = 'available'");
    EXPECT_FALSE(check("return pot.clickable"));
}

TEST_F(IngredientButtonTest, TheTimerLeadsThroughTheCycle)
{
    IngredientButton* pot = makeButton("x = 256, prepareDuration = 1000, decayDelay = 1000, decayDuration = 500, "
                                       "nrOfTurnsAvailable = 3, availableSound = 'ready', prepareLoop = 'sizzle', "
                                       "decaySound = 'spoil', decaySoundVolume = 0.5, decaySoundPitch = 'high'");
    run("pot:setIngredientState('prepare')");
    takeJournal();
    played.clear();

    // Prepared after 1000 ms: the loop stops after the hook, the sound plays panned by x.
    Lines lines = frames(pot, 9);
    EXPECT_EQ(lines.back(), "status 0.90");
    EXPECT_STREQ(pot->getStateName(), "prepare");
    lines = frames(pot, 1);
    EXPECT_EQ(lines, (Lines{"onBecomeAvailable true", "status 0.00"}));
    EXPECT_TRUE(pot->getLoopSampleName().empty());
    ASSERT_EQ(soundNames(), (std::vector<std::string>{"ready"}));
    EXPECT_FLOAT_EQ(played[0].pan, 256.0f / 1024.0f * 1.7f - 0.85f);
    EXPECT_FALSE(played[0].looped);

    // Three periods of 1000 ms: the fraction climbs three times, then the product decays; the
    // decay hook still sees the timer of "available".
    lines = frames(pot, 30);
    EXPECT_EQ(count(lines, "status 0.90"), 3);
    EXPECT_EQ(lines[lines.size() - 2], "onDecay true 1000 1000");
    EXPECT_STREQ(pot->getStateName(), "decay");
    EXPECT_EQ(played.back().name, "spoil");
    EXPECT_FLOAT_EQ(played.back().volume, 0.5f);
    EXPECT_FLOAT_EQ(played.back().pitch, 1.0f);

    // Decayed after 500 ms more: inactive and hidden, for good.
    lines = frames(pot, 5);
    EXPECT_EQ(lines, (Lines{"status 0.20", "status 0.40", "status 0.60", "status 0.80", "onDeactivate true",
                            "status 1.00"}));
    EXPECT_FALSE(pot->isVisible());
    EXPECT_TRUE(frames(pot, 20).empty());
    // Turns are taken on entering "available": a change counts from the next availability.
    run("pot.nrOfTurnsAvailable = 1 pot.state = 'available'");
    EXPECT_EQ(pot->nrOfTurnsActiveLeft, 1);
}

TEST_F(IngredientButtonTest, ZeroAndNegativeDurations)
{
    struct Case {
        const char* fields;
        const char* start;
        int frames;
        const char* state;
        bool visible;
    };
    const Case cases[] = {
        {"prepareDuration = 0", "prepare", 1, "available", true},
        {"decayDuration = 0", "decay", 1, "inactive", false},
        {"prepareDuration = -1", "prepare", 50, "prepare", true},
        {"decayDuration = -5", "decay", 50, "decay", true},
        {"decayDelay = 0", "available", 50, "available", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        IngredientButton* pot = makeButton(c.fields);
        run((std::string("pot.state = '") + c.start + "'").c_str());
        takeJournal();
        frames(pot, c.frames);
        EXPECT_STREQ(pot->getStateName(), c.state);
        EXPECT_EQ(pot->isVisible(), c.visible);
    }
    // A prepare that never ends reports a full fraction every frame.
    IngredientButton* pot = makeButton("prepareDuration = -1");
    run("pot.state = 'prepare'");
    takeJournal();
    EXPECT_EQ(frames(pot, 2), (Lines{"status 1.00", "status 1.00"}));
}

TEST_F(IngredientButtonTest, WhatFreezesTheCycle)
{
    IngredientButton* pot = makeButton("prepareDuration = 1000, restockInterval = 40, restockActive = true");
    run("pot.state = 'prepare'");

    // No level time: nothing advances, nothing restocks.
    level->addLevelTime = false;
    frames(pot, 5);
    EXPECT_EQ(pot->getStateTimer().getTime(), 0);
    EXPECT_EQ(pot->getStock().target, 0);
    level->addLevelTime = true;

    // The heroine's work pending on the button: the timer stands, restocking goes on.
    const std::shared_ptr<WorkTask> task = work(hero, "pot");
    frames(pot, 2);
    EXPECT_EQ(pot->getStateTimer().getTime(), 0);
    EXPECT_EQ(pot->getStock().target, 4);
    level->getTaskSystem()->cancelAllTasksFor(hero, false);
    run("pot.restockActive = false");

    // Its ingredient among the heroine's committed ones: frozen; once it leaves, the next frame
    // deactivates the button, or only that frame stands still.
    for (const bool deactivate : {false, true}) {
        SCOPED_TRACE(deactivate);
        run(deactivate ? "pot.deactivateOnWorkCancel = 1" : "pot.deactivateOnWorkCancel = false");
        run("pot.state = 'prepare'");
        TrayQueue& queue = tray->getQueue(hero);
        queue.ingredients.push_back(IngDesc{"#pot", SmartPtr<Object>(pot)});
        frames(pot, 3);
        EXPECT_EQ(pot->getStateTimer().getTime(), 0);
        EXPECT_TRUE(pot->isIngredientOnTray());
        queue.ingredients.clear();
        takeJournal();
        EXPECT_EQ(frames(pot, 1), deactivate ? Lines{"onDeactivate false"} : Lines{});
        EXPECT_STREQ(pot->getStateName(), deactivate ? "inactive" : "prepare");
        EXPECT_FALSE(pot->isIngredientOnTray());
        if (!deactivate) {
            frames(pot, 1);
            EXPECT_EQ(pot->getStateTimer().getTime(), 100);
        }
    }

    // A queue without a key never freezes a button.
    run("pot.state = 'prepare'");
    tray->getQueue(nullptr).ingredients.push_back(IngDesc{"#pot", SmartPtr<Object>(pot)});
    frames(pot, 1);
    EXPECT_EQ(pot->getStateTimer().getTime(), 100);
    tray->getQueue(nullptr).ingredients.clear();
}

TEST_F(IngredientButtonTest, RestockingAndTheStockLooks)
{
    struct Case {
        const char* label;
        const char* fields;
        std::vector<int> frameMs;
        int stock;
        int elapsed;
        int stockHooks;
    };
    const Case cases[] = {
        {"two units and 20 ms kept", "restockInterval = 40", {100}, 2, 20, 2},
        {"equality waits", "restockInterval = 100", {100}, 0, 100, 0},
        {"and a later frame takes it", "restockInterval = 100", {100, 100}, 1, 100, 1},
        {"at the maximum", "restockInterval = 40, maxStock = 1, stock = 1", {100}, 1, 20, 2},
        {"paused", "restockInterval = 40, restockActive = false", {100}, 0, 0, 0},
        {"a negative interval", "restockInterval = -1", {100}, 0, 0, 0},
        {"an interval of 0", "restockInterval = 0", {100, 100}, 0, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string fields = std::string("restockActive = true, ") + c.fields;
        IngredientButton* pot = makeButton(fields);
        takeJournal();
        for (int ms : c.frameMs)
            tickButton(pot, ms);
        EXPECT_EQ(pot->getStock().target, c.stock);
        EXPECT_EQ(pot->getStock().value, c.stock);
        EXPECT_EQ(pot->getRestockTimer().getTime(), c.elapsed);
        const Lines lines = takeJournal();
        int hooks = 0;
        for (const std::string& line : lines)
            hooks += line.rfind("stock ", 0) == 0;
        EXPECT_EQ(hooks, c.stockHooks);
        EXPECT_EQ(lines.size() - hooks, static_cast<size_t>(c.stockHooks)); // one display hook each
    }

    // An empty display hides the button and takes its clicks, whatever its state; the stock, not
    // the display, answers checkStock.
    IngredientButton* pot = makeButton("maxStock = 3, hideWhenStockEmpty = true, hideStockIndicatorWhenEmpty = true, "
                                       "restockInterval = 40, stockPos = {0, 0}");
    EXPECT_FALSE(check("return pot.clickable"));
    EXPECT_FALSE(pot->checkStock());
    EXPECT_STREQ(pot->getStateName(), "available");
    run("pot:incStock({1, false})");
    EXPECT_TRUE(pot->checkStock());
    EXPECT_FALSE(check("return pot.clickable"));
    // The indicator shows a frame after the restock that filled the display.
    ASSERT_NE(pot->getStockIndicator(), nullptr);
    tickButton(pot, 10);
    EXPECT_FALSE(pot->getStockIndicator()->isVisible());
    run("pot.restockActive = true");
    tickButton(pot, 50);
    EXPECT_EQ(pot->getStock().value, 1);
    EXPECT_TRUE(check("return pot.clickable"));
    EXPECT_FALSE(pot->getStockIndicator()->isVisible());
    tickButton(pot, 10);
    EXPECT_TRUE(pot->getStockIndicator()->isVisible());
    // Without the flag the indicator is shown every frame.
    run("pot.hideStockIndicatorWhenEmpty = false pot.stock = 0");
    pot->getStockIndicator()->setVisible(false);
    tickButton(pot, 1);
    EXPECT_TRUE(pot->getStockIndicator()->isVisible());
}

TEST_F(IngredientButtonTest, TheFrameFollowsHighlightAndStock)
{
    // Nine frames; three units of stock: rows of three frames per highlight state.
    struct Case {
        bool hideWhenEmpty;
        int highlight;
        int stock;
        int frame;
    };
    const Case cases[] = {
        {true, 0, 1, 0}, {true, 0, 3, 2}, {true, 1, 1, 3}, {true, 2, 3, 8}, {true, 1, 0, 3},
        {false, 0, 0, 0}, {false, 1, 0, 3}, {false, 1, 3, 6}, {false, 2, 3, 8},
    };
    IngredientButton* pot = makeButton("image = 'button:menu', maxStock = 3, matchStockFrame = true");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hideWhenEmpty << " " << c.highlight << " " << c.stock);
        pot->hideWhenStockEmpty = c.hideWhenEmpty;
        pot->setStock(c.stock);
        pot->setHighlightState(c.highlight);
        pot->updateAppearance();
        EXPECT_EQ(pot->getFrame(), c.frame);
    }
    // Without the stock rule the frame is the highlight state alone.
    pot->matchStockFrame = false;
    pot->setHighlightState(2);
    pot->updateAppearance();
    EXPECT_EQ(pot->getFrame(), 2);
}

TEST_F(IngredientButtonTest, TheLargeClickAreaReachesEightUnitsOut)
{
    IngredientButton* pot = makeButton("image = 'button:menu', x = 100, y = 100");
    struct Case {
        float x;
        float y;
        bool large;
        bool normal;
    };
    const Case cases[] = {
        {110.0f, 105.0f, true, true},  {92.0f, 100.0f, true, false},  {91.5f, 100.0f, false, false},
        {127.9f, 117.9f, true, false}, {128.0f, 105.0f, false, false}, {110.0f, 92.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        pot->useLargeClickArea = true;
        EXPECT_EQ(pot->isInside(c.x, c.y), c.large);
        pot->useLargeClickArea = false;
        EXPECT_EQ(pot->isInside(c.x, c.y), c.normal);
    }
}

TEST_F(IngredientButtonTest, ScriptInterface)
{
    makeButton("maxStock = 5");
    const std::pair<const char*, const char*> cases[] = {
        {"pot.restockActive = 1 return tostring(pot.restockActive)", "true"},
        {"pot.restockInterval = 40.9 return pot.restockInterval", "40"},
        {"pot.state = 'prepare' return pot.state", "prepare"},
        {"return pot.timer.duration", "0"},
        {"pot.doButtonBehavior = false return tostring(pot.doButtonBehavior)", "false"},
        {"pot.matchStockFrame = true return tostring(pot.matchStockFrame)", "true"},
        {"pot.hideWhenStockEmpty = 'yes' return tostring(pot.hideWhenStockEmpty)", "true"},
        {"pot.hideStockIndicatorWhenEmpty = true return tostring(pot.hideStockIndicatorWhenEmpty)", "true"},
        {"pot.useLargeClickArea = nil return tostring(pot.useLargeClickArea)", "false"},
        {"pot.nrOfTurnsAvailable = 3.7 return pot.nrOfTurnsAvailable", "3"},
        {"return pot.nrOfTurnsActiveLeft", "1"},
        {"pot:incStock({1, false}) return tostring(pot:checkStock())", "true"},
        {"return tostring(pcall(function() pot.timer = 1 end) and pot.timer ~= 1)", "true"},
    };
    for (const auto& [code, expected] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(run(code).toString().str(), expected);
    }
}

TEST_F(IngredientButtonTest, AMissingHookIsAScriptErrorAndTheStepGoesOn)
{
    IngredientButton* pot = makeButton("decayDuration = 300");
    int errors = 0;
    setLogHook([&errors](const utf8string& line) { errors += line.str().find("LuaState error") != std::string::npos; });
    run("local B = getClass('IngredientButton') B.onDecay = nil B.updateStatusObjects = nil");
    run("pot.state = 'decay'");
    EXPECT_EQ(errors, 1);
    EXPECT_STREQ(pot->getStateName(), "decay");
    EXPECT_EQ(pot->getStateTimer().getDuration(), 300);
    tickButton(pot, 100);
    tickButton(pot, 100);
    setLogHook(nullptr);
    EXPECT_EQ(errors, 3);
    EXPECT_EQ(pot->getStateTimer().getTime(), 200);
}

TEST_F(IngredientButtonTest, AnimatedDisplayStockCatchesUpAfterItsModifier)
{
    IngredientButton* pot = makeButton("maxStock = 5");
    const std::shared_ptr<Modifier> delay = ModifierDelay::makeShared(200);
    Level::getAnimationRoot(utf8string())->add(delay);
    state->getGlobals()["delay"] = delay->getLuaTable();
    run("pot:incStock({1, false}) step = pot:animateIncDisplayStock(1, delay)");
    EXPECT_TRUE(check("return step ~= nil and step ~= delay"));
    EXPECT_EQ(pot->getStock().value, 0);
    frame(100);
    EXPECT_EQ(pot->getStock().value, 0);
    frame(100);
    frame(10);
    EXPECT_EQ(pot->getStock().value, 1);
    EXPECT_TRUE(pot->getStock().pending.empty());

    // Without a modifier, or on something that is no button: a script error, nothing made.
    for (const char* code : {"return pot:animateIncDisplayStock(1)", "return pot:animateIncDisplayStock(1, pot)",
                             "return pot.animateIncDisplayStock(level, 1, delay)"}) {
        SCOPED_TRACE(code);
        const std::string guarded = std::string("return select('#', pcall(function() ") + code + " end))";
        const std::string failed = std::string("return (pcall(function() ") + code + " end))";
        EXPECT_FALSE(check(failed.c_str()));
        EXPECT_EQ(run(guarded.c_str()).toInt(), 2);
    }
    EXPECT_EQ(pot->getStock().value, 1);
}

} // namespace
