// The restaurant level's story mode (the HUD and the story value fading out and back), the
// animation settings its script gives, the clock exclamation, and when the player may act: input,
// the mouse-over, clicks on the kitchen floor and the cleaner.
#include "ShiftFixture.h"

#include "engine/app/Message.h"
#include "engine/modifiers/ModifierGroup.h"
#include "game/level/Animation.h"
#include "game/objects/Character.h"
#include "game/orders/OrderBalloon.h"
#include "game/orders/Tray.h"
#include "game/shift/StoryFade.h"
#include "game/tasks/WalkToTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// Adds fade timings to the shift fixture, along with the HUD sprites the level picks up from the
// command scene.
class StoryTest : public test::ShiftTest {
protected:
    void SetUp() override
    {
        ShiftTest::SetUp();
        // A story fade goes from full to none over 1000 ms, which the proportional timings below
        // rely on.
        run("storyFadeDuration = 1000 storyBarsDuration = 200");
        LuaVar sceneTable = commandScene->getLuaTable();
        // The guiHud and guiBar entries on the scene's table become the level's HUD and bar.
        sceneTable["guiHud"] = run("return {class = 'Sprite', name = 'hud'}");
        sceneTable["guiBar"] = run("return {class = 'Sprite', name = 'bar'}");
    }

    // How often the story fade stands in the level's animation root.
    static int fadesInRoot(const CorLevel& level)
    {
        // The match is by identity, so the same fade modifier added twice counts as 2.
        const auto& contents = level.getOwnAnimationRoot()->getContents();
        return static_cast<int>(std::count_if(contents.begin(), contents.end(), [&level](const auto& modifier) {
            return modifier.get() == level.storyFade.get();
        }));
    }
};

TEST_F(StoryTest, NestedStoriesHideTheHudOnceAndBringItBackAtTheLastEnd)
{
    SmartPtr<CorLevel> level = startShift("objects = {{class = 'Character', name = 'hero'}}");
    ASSERT_NE(level->getGuiHud(), nullptr);
    ASSERT_NE(level->getGuiBar(), nullptr);
    EXPECT_FLOAT_EQ(level->getStoryFade(), 1.0f);
    const uint64_t before = level->storyStartTime;

    // The first story hides the HUD at once and records when it started.
    level->startStory(false, true);
    frame(0);
    EXPECT_FLOAT_EQ(level->getGuiHud()->getFullColor().alpha, 0.0f);
    // The side layout keeps its bar.
    EXPECT_FLOAT_EQ(level->getGuiBar()->getFullColor().alpha, 1.0f);
    EXPECT_EQ(level->getGuiBar()->getTag(), 0);
    const uint64_t started = level->storyStartTime;
    EXPECT_GE(started, before);
    frame(300);
    const float faded = level->getStoryFade();

    // A nested story changes nothing but the count.
    level->startStory(true, true);
    EXPECT_EQ(level->getStoryCount(), 2);
    EXPECT_EQ(level->storyStartTime, started);
    EXPECT_FLOAT_EQ(level->getStoryFade(), faded);
    level->endStory(false);
    frame(0);
    EXPECT_TRUE(level->isStoryPaused());
    EXPECT_FLOAT_EQ(level->getGuiHud()->getFullColor().alpha, 0.0f);

    // The last end unpauses the level, shows the HUD again and sets the bar's tag to 1.
    level->endStory(false);
    frame(0);
    EXPECT_FALSE(level->isStoryPaused());
    EXPECT_FLOAT_EQ(level->getGuiHud()->getFullColor().alpha, 1.0f);
    EXPECT_EQ(level->getGuiBar()->getTag(), 1);
    // Not paused: ending again does nothing.
    level->endStory(false);
    EXPECT_EQ(level->getStoryCount(), 0);
}

TEST_F(StoryTest, TheStoryFadeTakesTimeInProportionToTheWayLeft)
{
    SmartPtr<CorLevel> level = startShift("");
    // With a 1000 ms fade the value moves 0.001 per ms: 0.5 after 500 ms and 0 after 1000; rising
    // again, it reaches 0.25 after 250 ms.
    level->startStory(false, false);
    frame(500);
    EXPECT_NEAR(level->getStoryFade(), 0.5f, 1e-4f);
    frame(500);
    EXPECT_NEAR(level->getStoryFade(), 0.0f, 1e-4f);
    level->endStory(false);
    frame(250);
    EXPECT_NEAR(level->getStoryFade(), 0.25f, 1e-4f);

    // Started again at 0.25: 250 ms down; ended at 0: back over the whole 1000 ms.
    level->startStory(false, false);
    // The duration is the way left times the full duration: 0.25 × 1000 = 250 ms down.
    EXPECT_EQ(level->storyFade->getDuration(), 250);
    frame(250);
    EXPECT_NEAR(level->getStoryFade(), 0.0f, 1e-4f);
    level->endStory(false);
    frame(250);
    EXPECT_NEAR(level->getStoryFade(), 0.25f, 1e-4f);
    // A story ended while the value is still 0.25 takes 750 ms back to 1.
    level->startStory(false, false);
    frame(0);
    level->endStory(false);
    // Going up from 0.25 leaves 0.75 of the way, so the fade takes 750 ms.
    EXPECT_EQ(level->storyFade->getDuration(), 750);
    frame(750);
    EXPECT_NEAR(level->getStoryFade(), 1.0f, 1e-4f);
    // However often the fade is restarted, its modifier never stands in the animation root more
    // than once.
    EXPECT_LE(fadesInRoot(*level), 1);

    // The clock's overhead alpha follows the fade only in the states that show it.
    level->startStory(false, false);
    frame(500);
    // In the running state the clock's overhead alpha equals the fade, 0.5 here; in SHIFT_STARTING
    // it is 0.
    EXPECT_NEAR(level->getClockStoryFade(), 0.5f, 1e-4f);
    level->shiftState = CorLevel::SHIFT_STARTING;
    EXPECT_FLOAT_EQ(level->getClockStoryFade(), 0.0f);
}

TEST_F(StoryTest, AStoryEndingAfterTheShiftKeepsTheHudHiddenUnlessAsked)
{
    // Runs once without and once with showGuiBarsAfterShiftFinish.
    for (const bool showBars : {false, true}) {
        SCOPED_TRACE(showBars);
        SmartPtr<CorLevel> level = startShift("");
        level->showGuiBarsAfterShiftFinish = showBars;
        // Once the shift waits to finish, a story's end brings the HUD back only if the flag is
        // set; without it the fade value stays where the story left it.
        level->shiftState = CorLevel::SHIFT_WAITING_TO_FINISH;
        level->startStory(false, true);
        frame(300);
        const float faded = level->getStoryFade();
        level->endStory(false);
        frame(0);
        EXPECT_FLOAT_EQ(level->getGuiHud()->getFullColor().alpha, showBars ? 1.0f : 0.0f);
        frame(300);
        if (showBars)
            EXPECT_GT(level->getStoryFade(), faded);
        else
            EXPECT_FLOAT_EQ(level->getStoryFade(), faded);
    }
}

TEST_F(StoryTest, AnimationSettingsFromTheScript)
{
    // round has a fractional hold time and a sound, half an exact half, range a random span and no
    // story play; odd has values of the wrong types, plain is a number instead of a table, and
    // missing has no entry.
    SmartPtr<CorLevel> level = makeShiftLevel(R"(animationDescs = {
        round = {holdCycleDuration = 250.6, sound = 'SOUND_POT'}, half = {holdCycleDuration = 250.5},
        range = {holdCycleDuration = {100, 300}, shouldPlayInStoryMode = false},
        odd = {sound = 5, shouldPlayInStoryMode = 'no'}, plain = 7})");
    auto settings = [&level](const char* name) {
        const Animation animation(name, 0, -1, 0, false);
        return std::to_string(level->getAnimationHoldDuration(animation)) + " " +
               level->getAnimationSound(animation).str() + " " +
               (level->shouldPlayAnimationInStory(animation) ? "story" : "-");
    };
    // 250.6 becomes 251 and 250.5 becomes 250; a sound that is not a string gives an empty sound,
    // a story flag that is not a boolean leaves story play on, and a non-table entry or an absent
    // name gives 0, no sound and story play.
    EXPECT_EQ(settings("round"), "251 SOUND_POT story");
    EXPECT_EQ(settings("half"), "250  story");
    EXPECT_EQ(settings("odd"), "0  story");
    EXPECT_EQ(settings("plain"), "0  story");
    EXPECT_EQ(settings("missing"), "0  story");
    const Animation range("range", 0, -1, 0, false);
    EXPECT_FALSE(level->shouldPlayAnimationInStory(range));
    // A {low, high} pair draws a hold time from 100 up to 299, never the upper bound itself; 50
    // draws check the range.
    for (int i = 0; i < 50; ++i) {
        const int32_t hold = level->getAnimationHoldDuration(range);
        EXPECT_GE(hold, 100);
        EXPECT_LE(hold, 299);
    }
}

// The settings follow the script's changes however it makes them: an entry changed in place, the
// whole table replaced by a script or from the engine, removed.
TEST_F(StoryTest, AnimationSettingsFollowEveryChangeOfTheScriptsTable)
{
    // Every query reads animationDescs afresh, so each change below shows at once: 20 changed in
    // place, 30 replaced by script, 40 set from C++, then the sounds, then 0 and no sound once the
    // table is removed.
    SmartPtr<CorLevel> level = makeShiftLevel("animationDescs = {pot = {holdCycleDuration = 10}}");
    const Animation pot("pot", 0, -1, 0, false);
    EXPECT_EQ(level->getAnimationHoldDuration(pot), 10);
    run("level.animationDescs.pot.holdCycleDuration = 20");
    EXPECT_EQ(level->getAnimationHoldDuration(pot), 20);
    run("level.animationDescs = {pot = {holdCycleDuration = 30}}");
    EXPECT_EQ(level->getAnimationHoldDuration(pot), 30);
    LuaVar replaced = newLuaTable(level->getLuaTable().getState());
    replaced["pot"] = newLuaTable(level->getLuaTable().getState());
    replaced["pot"]["holdCycleDuration"] = 40;
    level->getLuaTable()["animationDescs"] = replaced;
    EXPECT_EQ(level->getAnimationHoldDuration(pot), 40);
    run("level.animationDescs.pot.sound = 'SOUND_POT'");
    EXPECT_EQ(level->getAnimationSound(pot), utf8string("SOUND_POT"));
    run("level.animationDescs.pot = {sound = 'SOUND_LID'}");
    EXPECT_EQ(level->getAnimationSound(pot), utf8string("SOUND_LID"));
    run("level.animationDescs = nil");
    EXPECT_EQ(level->getAnimationHoldDuration(pot), 0);
    EXPECT_EQ(level->getAnimationSound(pot), utf8string());
}

TEST_F(StoryTest, TheClockExclamationCountsItsOpeningsAndGoesBelowZero)
{
    SmartPtr<CorLevel> level = startShift("");
    // The exclamation sprite is set up by hand on the GUI layer.
    level->clockExclamation = SmartPtr<Sprite>(new Sprite());
    level->clockExclamation->setName("exclamation");
    level->getGuiLayer()->addChildRef(level->clockExclamation);
    // Two openings and one close leave the count at 1; after a frame a positive count shows the
    // sprite at full scale.
    run("level:incClockExclamation() level:incClockExclamation() level:decClockExclamation()");
    EXPECT_EQ(level->clockExclamationCount, 1);
    frame(1000);
    EXPECT_TRUE(level->clockExclamation->isVisible());
    EXPECT_FLOAT_EQ(level->clockExclamation->getScale().x, 1.0f);

    // A close without an opening takes the count below 0; the next opening only raises it.
    level->decClockExclamation();
    level->decClockExclamation();
    EXPECT_EQ(level->clockExclamationCount, -1);
    level->incClockExclamation();
    EXPECT_EQ(level->clockExclamationCount, 0);

    // Every frame the exclamation takes the story fade as its alpha.
    level->startStory(false, false);
    frame(500);
    ticks(*level, 1, 0);
    EXPECT_NEAR(level->clockExclamation->getFullColor().alpha, 0.5f, 1e-4f);
}

TEST_F(StoryTest, SkippingAStoryWritesTheSkipIntoTheLevelsRecord)
{
    SmartPtr<CorLevel> level = startShift("");
    // The two balloon times average (100 + 201) / 2 = 150.5, which is recorded as 150.
    level->balloonTimes = {100, 201};
    // Skipping writes one level record ending in "skip" with a numeric duration, plus one record
    // in Level_SkipAnimation.
    level->skipStory();
    const LuaVar records = gatherer->getSessionTable("level");
    ASSERT_EQ(records.length(), 1);
    const LuaVar record = records.at(1);
    EXPECT_EQ(LuaVar(record["End"]).toString(), "skip");
    EXPECT_TRUE(LuaVar(record["Duration"]).isNumber());
    EXPECT_EQ(LuaVar(record["AverageBalloonTime"]).toInt(), 150);
    EXPECT_EQ(gatherer->getSessionTable("Level_SkipAnimation").length(), 1);
}

// ---- input ---------------------------------------------------------------------------------------

TEST_F(StoryTest, InputIsOnWhilePlayingWithOnlyTheHintAndShiftCloseDialogsOpen)
{
    SmartPtr<CorLevel> level = startShift("objects = {{class = 'Character', name = 'hero'}}");
    struct Row {
        const char* what;
        std::vector<const char*> dialogs;
        bool suspended, always, story, noHero;
        int state;
        bool enabled;
    };
    // Only shift_close and DIALOG_HINT leave input on; a menu turns it off; suspension turns it
    // off unless a hint is open; a story or a missing hero turns it off; inputAlwaysEnabled
    // overrides the state and a missing hero but not a story. State 6 is playing and state 3 the
    // choices.
    const Row rows[] = {
        {"playing", {}, false, false, false, false, 6, true},
        {"shift close open", {"shift_close"}, false, false, false, false, 6, true},
        {"a menu, even hidden", {"shift_close", "menu"}, false, false, false, false, 6, false},
        {"suspended", {}, true, false, false, false, 6, false},
        {"suspended, shift close open", {"shift_close"}, true, false, false, false, 6, false},
        {"suspended under a hint", {"DIALOG_HINT"}, true, false, false, false, 6, true},
        {"in a story", {}, false, false, true, false, 6, false},
        {"no hero", {}, false, false, false, true, 6, false},
        {"choices", {}, false, false, false, false, 3, false},
        {"always, choices, no hero", {}, false, true, false, true, 3, true},
        {"always, in a story", {}, false, true, true, false, 3, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        commandScene->removeAllDialogs();
        for (const char* name : row.dialogs) {
            const SmartPtr<Dialog> dialog = commandScene->createDialog(name);
            ASSERT_NE(dialog, nullptr);
            // The dialogs are hidden, so an open dialog counts whether or not it is visible.
            dialog->setVisible(false);
        }
        level->setSuspended(row.suspended);
        level->inputAlwaysEnabled = row.always;
        level->shiftState = row.state;
        Character* hero = row.noHero ? nullptr : dynamic_cast<Character*>(level->findObject("hero"));
        level->setHero(hero);
        if (row.story)
            level->startStory(false, false);
        EXPECT_EQ(level->isInputEnabled(), row.enabled);
        EXPECT_EQ(run("return level.inputEnabled").toBool(), row.enabled);
        // Ending the story brings the count back to 0 for the next row.
        if (row.story)
            level->endStory(false);
    }
}

TEST_F(StoryTest, ATrayShowingProductsUnderTheCursorComesFirst)
{
    SmartPtr<CorLevel> level = startShift(R"(objects = {{class = 'Character', name = 'hero'},
        {class = 'Object', name = 'stove', image = 'box', x = 20, y = 10}})");
    // One hidden and one shown tray stand at the stove's spot, so only visibility tells them
    // apart.
    Tray* hidden = level->addTray(nullptr, false, 3);
    Tray* shown = level->addTray(nullptr, true, 3);
    ASSERT_TRUE(hidden && shown);
    for (Tray* tray : {hidden, shown}) {
        tray->setX(20.0f);
        tray->setY(10.0f);
    }
    ASSERT_TRUE(shown->isInside(20.0f, 10.0f));
    // The shift's opening dialog has gone.
    commandScene->removeAllDialogs();
    // With input on, the shown tray wins over both the hidden tray and the stove under the cursor.
    level->updateMouseOver(20.0f, 10.0f);
    EXPECT_EQ(level->getMouseOverObject(), shown);
    // Without input the level's own search runs: never the tray.
    level->startStory(false, false);
    level->updateMouseOver(20.0f, 10.0f);
    EXPECT_NE(level->getMouseOverObject(), shown);
}

TEST_F(StoryTest, AClickOnTheKitchenFloorSendsTheHeroineBackToHerPlace)
{
    // The kitchen area spans x 100 to 300 and y 100 to 200; the hook's return value, set through
    // answer, can stop the walk.
    SmartPtr<CorLevel> level = startShift(R"(objects = {{class = 'Character', name = 'hero'}},
        kitchenAreaTopLeft = {100, 100}, kitchenAreaBottomRight = {300, 200}, heroPosition = {40, 50},
        beforeAddWorkTaskOnClick = function(self, hero) asked = hero.name return answer end)");
    Character* hero = level->getHero();
    ASSERT_NE(hero, nullptr);
    struct Row {
        float x, y;
        const char* answer;
        bool walks;
    };
    // The left and top edges are inside and the right and bottom ones are not (x 300 and y 200
    // miss, as does x 99); nil or false from the hook lets her walk, while true stops her.
    const Row rows[] = {
        {100, 100, "nil", true},   {299, 199, "false", true}, {300, 150, "nil", false},
        {150, 200, "nil", false},  {99, 150, "nil", false},   {150, 150, "true", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y) + " " + row.answer);
        // Tasks from the previous row are cancelled, so only this click's walk can be found.
        level->getTaskSystem()->cancelAllTasksFor(hero, false);
        run((std::string("answer = ") + row.answer).c_str());
        MouseMessageData click;
        click.x = row.x;
        click.y = row.y;
        // The click is never consumed: handleMouseUp returns false in every row.
        EXPECT_FALSE(level->handleMouseUp(&click));
        const auto& queue = level->getTaskSystem()->getQueue();
        const auto walk = std::find_if(queue.begin(), queue.end(), [hero](const std::shared_ptr<Task>& task) {
            return task->getActor() == static_cast<Actor*>(hero) && dynamic_cast<WalkToTask*>(task.get());
        });
        ASSERT_EQ(walk != queue.end(), row.walks);
        if (row.walks) {
            const auto* task = dynamic_cast<WalkToTask*>(walk->get());
            // She walks to heroPosition, faces down and plays her default animation on arrival.
            EXPECT_EQ(task->getTarget().getPosition().x, 40.0f);
            EXPECT_EQ(task->getDirectionOnFinish(), Character::DOWN);
            EXPECT_TRUE(task->getPlayDefaultOnFinish());
        }
    }
    // While she builds a compound on her tray the floor click leaves her at it; once it is done
    // the click sends her back again.
    run("answer = nil asked = nil");
    Tray* tray = level->addTray(nullptr, true, 3);
    ASSERT_NE(tray, nullptr);
    TrayQueue& queue = tray->getQueue(hero);
    for (const bool building : {true, false}) {
        SCOPED_TRACE(building ? "building" : "done");
        level->getTaskSystem()->cancelAllTasksFor(hero, false);
        // A balloon in her tray queue means she is still building; an empty pointer means she is
        // done.
        queue.balloon = building ? SmartPtr<OrderBalloon>(new OrderBalloon(3, 3)) : SmartPtr<OrderBalloon>();
        MouseMessageData click;
        click.x = 150;
        click.y = 150;
        level->handleMouseUp(&click);
        // While she is building, no task is queued and the hook is not even asked; once she is
        // done, the hook sees her name and the walk is queued.
        EXPECT_EQ(level->getTaskSystem()->getQueue().empty(), building);
        EXPECT_EQ(run("return asked == nil").toBool(), building);
        run("asked = nil");
    }

    // Once the shift has finished the floor is no longer a place to send her.
    level->getTaskSystem()->cancelAllTasksFor(hero, false);
    // SHIFT_WAITING_FOR_STAFF comes after the running shift, so the floor click queues nothing.
    level->shiftState = CorLevel::SHIFT_WAITING_FOR_STAFF;
    MouseMessageData click;
    click.x = 150;
    click.y = 150;
    level->handleMouseUp(&click);
    EXPECT_TRUE(level->getTaskSystem()->getQueue().empty());
}

TEST_F(StoryTest, TheCleanerIsTheHelperAtWorkElseTheHeroineAndNoneWhileWorkIsBlocked)
{
    SmartPtr<CorLevel> level = startShift(R"(objects = {{class = 'Character', name = 'hero'},
        {class = 'StationaryCharacter', name = 'mop', isWorkActive = function(self) return active end}})");
    struct Row {
        const char* setup;
        const char* cleaner; // "nil" for none
    };
    // The cleaner getter yields the assigned helper while its isWorkActive returns true and the
    // heroine otherwise, but nothing while the helper's blockWork is true; a blockWork of 'yes'
    // does not block.
    const Row rows[] = {
        {"level.cleaner = nil", "hero"},
        {"level.cleaner = level:getCharacter('mop') active = true", "mop"},
        {"active = false", "hero"},
        {"active = 1 level:getCharacter('mop').blockWork = true", "nil"},
        {"level:getCharacter('mop').blockWork = 'yes'", "mop"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setup);
        run(row.setup);
        EXPECT_EQ(run("local c = level.cleaner return c and c.name or 'nil'").toString(), row.cleaner);
    }
    // With the mop active again, the level has a cleaner.
    EXPECT_TRUE(level->hasCleaner());
}

} // namespace
