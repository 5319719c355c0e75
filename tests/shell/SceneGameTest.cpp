// The game scene: the level of the player's position under everything else it shows with the level
// overlay right in front, the pauses it holds for the in-game menu and the quit question, and the
// ways out (the calendar, a replayed shift). A small dialog class stands behind the game's message
// maker, as in the other scene tests.
#include "GameSceneFixture.h"
#include "TestDialogs.h"

#include "engine/app/DataGatherer.h"
#include "engine/app/Log.h"
#include "engine/media/Sound.h"
#include "engine/resources/ResourceManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dialog.h"
#include "game/dialogs/DialogCredits.h"
#include "game/dialogs/DialogLevelDone.h"
#include "game/dialogs/DialogYesNo.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/objects/SpriteExt.h"
#include "game/shell/MessageDialogs.h"
#include "game/shell/SceneGame.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/TasksAnimation.h"
#include "platform/window/WindowEvent.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

// Shift 1 of episode 1 has two levels, shift 2 one story level, shifts 3 to 5 broken levels and
// shift 6 a level that ends itself; the other episodes one level a shift.
const char* const kGameScript = R"(
scenes.game = { class = "SceneGame",
    choiceBar = { class = "Sprite", children = { { class = "Button", name = "choice_continue" } } },
}
scenes.calendar = { class = "CorScene" }
scenes.ingameTransition = { class = "FadeBlackTransition", time = 100, marker = "ingame" }
dialogs.ingame_menu = { class = "Dialog" }
dialogs.levelDone = { class = "Dialog" }
dialogs.credits = { class = "DialogCredits" }
dialogs.choices = { class = "Dialog" }
dialogs.yes_no = { class = "Dialog", onClose = function(self) self.closed = true end, children = {
    { class = "Button", name = "BUTTON_YES" },
    { class = "Button", name = "BUTTON_NO" },
} }
shifts = {
    { room = "diner",
        { levels = { { "script/levels/first_1.lua" }, { "script/levels/first_2.lua" } } },
        { levels = { { "script/levels/story_1.lua" } } },
        { levels = { { "script/levels/sprite_1.lua" } } },
        { levels = { { "script/levels/plain_1.lua" } } },
        { levels = { { "script/levels/none_1.lua" } } },
        { levels = { { "script/levels/trigger_1.lua" }, { "script/levels/first_2.lua" } } },
    },
}
for episode = 2, 6 do
    shifts[episode] = { room = "diner" }
    for shift = 1, 10 do
        shifts[episode][shift] = { levels = { { "script/levels/first_1.lua" } } }
    end
end
)";

class SceneGameTest : public GameSceneTest {
protected:
    void SetUp() override
    {
        GameSceneTest::SetUp();
        write("script/levels/first_1.lua", "levelDesc = { class = 'CorLevel', name = 'first' }");
        write("script/levels/first_2.lua", "levelDesc = { class = 'CorLevel', name = 'second' }");
        write("script/levels/story_1.lua", "levelDesc = { class = 'CorLevel', name = 'story', isGamePlayLevel = false }");
        write("script/levels/sprite_1.lua", "levelDesc = { class = 'Sprite' }");
        write("script/levels/plain_1.lua", "levelDesc = { class = 'Level' }");
        write("script/levels/none_1.lua", "levelDesc = 5");
        write("script/levels/trigger_1.lua",
              "levelDesc = { class = 'CorLevel', name = 'trigger',\n"
              "  trigger = { class = 'TriggerSystem', triggers = { { trigger = 'done', delay = 50 } } } }\n"
              "function levelDesc:getDifficultyValue(entry) return entry end\n"
              "function levelDesc:fireTrigger(name) self:handleTrigger('nextLevel', {}) end\n");
        profiles = "{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3 }";
        setMessageDialogMaker([this](const MessageDialogRequest& request) { return makeTestDialog(request, requests); });
    }

    void TearDown() override
    {
        shown.reset();
        setMessageDialogMaker(nullptr);
        GameSceneTest::TearDown();
    }

    // Ends one run of the game; nothing of it outlives the application.
    void end()
    {
        shown.reset();
        stop();
    }

    // The game scene at that day and level, shown and active.
    SceneGame* play(int episode, int shift, int level = 1)
    {
        startGame(kGameScript);
        player()->setCurrentLevel(episode, shift, level);
        shown = enter("game");
        return dynamic_cast<SceneGame*>(shown.get());
    }

    void windowEvent(platform::EventKind kind)
    {
        platform::WindowEvent event;
        event.kind = kind;
        app->getGameWindow()->windowProc(event);
    }

    int pauses(const SceneGame& scene) const { return scene.getLevel()->getPauseCount(); }

    // Questions asked in the game's own question box, with its yes and no (made by the scene itself:
    // no message-dialog maker set before the scene is played).
    void useTheGamesQuestionBox()
    {
        evaluate("dialogs.yes_no = { class = 'DialogYesNo', components = {\n"
                 "  { class = 'Label', name = 'HEADER' }, { class = 'Label', name = 'MESSAGE' },\n"
                 "  { class = 'Button', name = 'BUTTON_YES' }, { class = 'Button', name = 'BUTTON_NO' } } }");
    }

    // The scene's dialogs of that name.
    static int count(const Scene& scene, const char* name)
    {
        int found = 0;
        for (const SmartPtr<Dialog>& dialog : scene.getDialogs())
            found += dialog->getName() == name ? 1 : 0;
        return found;
    }

    SmartPtr<Scene> shown;
    std::vector<MessageDialogRequest> requests;
};

TEST_F(SceneGameTest, TheLevelComesFirstUnderTheSceneWithItsOverlayRightInFront)
{
    SceneGame* scene = play(1, 1);
    ASSERT_NE(scene, nullptr);
    CorLevel* level = scene->getLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getName(), "first");
    EXPECT_EQ(Level::getLevelPtr(), level);
    EXPECT_FALSE(level->isObsolete());
    GameNode* components = scene->getComponents();
    ASSERT_EQ(components->getFirstChild(), level);
    Sprite* overlay = scene->getLevelOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(level->getSibling(), overlay);
    EXPECT_EQ(typeid(*overlay), typeid(Sprite));
    EXPECT_TRUE(global("scene") == scene->getLuaTable());
    // The level may keep its music through the end: by default it falls silent.
    EXPECT_TRUE(level->playEndLevelSound);

    // Every load makes both afresh; the old ones go.
    const SmartPtr<CorLevel> before(level);
    const SmartPtr<Sprite> overlayBefore(overlay);
    scene->loadLevel();
    EXPECT_TRUE(before->isObsolete());
    EXPECT_TRUE(overlayBefore->isObsolete());
    ASSERT_NE(scene->getLevel(), nullptr);
    EXPECT_NE(scene->getLevel(), before.get());
    EXPECT_NE(scene->getLevelOverlay(), overlayBefore.get());
    EXPECT_EQ(components->getFirstChild(), scene->getLevel());
    EXPECT_EQ(scene->getLevel()->getSibling(), scene->getLevelOverlay());
}

// A script that leaves no table, a class that is no level and a level of the generic kind: no
// level, no overlay, nothing paused or opened, and "calendar" still leaves.
TEST_F(SceneGameTest, WithoutARestaurantLevelTheSceneHoldsNoneAndStillLeavesForTheCalendar)
{
    for (int shift : {3, 4, 5}) {
        SCOPED_TRACE(shift);
        SceneGame* scene = play(1, shift);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->getLevel(), nullptr);
        EXPECT_EQ(scene->getLevelOverlay(), nullptr);
        EXPECT_EQ(Level::getLevelPtr(), nullptr) << "no stray level stays current";

        windowEvent(platform::EventKind::Deactivated);
        scene->handleCommand("menu", nullptr);
        EXPECT_TRUE(scene->onQuitRequest());
        frames(2, 16);
        EXPECT_EQ(count(*scene, "ingame_menu"), 0);
        EXPECT_FALSE(scene->isPausedForQuit());

        scene->handleCommand("calendar", nullptr);
        EXPECT_EQ(pendingName(), "calendar");
        EXPECT_EQ(transitionMarker(), "default");
        end();
    }
}

TEST_F(SceneGameTest, AnInactiveWindowDuringPlayPausesOnceAndOpensTheMenuUntilBothAreBack)
{
    SceneGame* scene = play(1, 1);
    ASSERT_NE(scene, nullptr);
    // The day's choices made: the shift runs.
    scene->getLevel()->initializeLevel();
    // Outside play (a story runs) the window may go: nothing happens.
    scene->getLevel()->startStory(false, false);
    windowEvent(platform::EventKind::Deactivated);
    frames(2, 16);
    EXPECT_EQ(pauses(*scene), 0);
    EXPECT_EQ(count(*scene, "ingame_menu"), 0);

    scene->getLevel()->endStory(false);
    frames(3, 16);
    EXPECT_EQ(pauses(*scene), 1);
    EXPECT_TRUE(scene->isPausedForMenu());
    EXPECT_EQ(count(*scene, "ingame_menu"), 1);

    // Active again with the menu still open: still paused.
    windowEvent(platform::EventKind::Activated);
    frames(2, 16);
    EXPECT_EQ(pauses(*scene), 1);

    // The menu gone and the window active: the pause is given back in the next frame.
    scene->removeDialog(scene->findDialog("ingame_menu").get());
    frames(1, 16);
    EXPECT_EQ(pauses(*scene), 0);
    EXPECT_FALSE(scene->isPausedForMenu());
    EXPECT_EQ(count(*scene, "ingame_menu"), 0);

    // The menu closed while the window is still away: it opens again without a second pause.
    windowEvent(platform::EventKind::Deactivated);
    frames(1, 16);
    scene->removeDialog(scene->findDialog("ingame_menu").get());
    frames(1, 16);
    EXPECT_EQ(pauses(*scene), 1);
    EXPECT_EQ(count(*scene, "ingame_menu"), 1);
}

TEST_F(SceneGameTest, MenuWhileTheMenuIsOpenIsRememberedUntilItCloses)
{
    SceneGame* scene = play(1, 1);
    ASSERT_NE(scene, nullptr);
    scene->handleCommand("menu", nullptr);
    EXPECT_EQ(count(*scene, "ingame_menu"), 0) << "the menu opens in the next frame";
    frames(1, 16);
    const SmartPtr<Dialog> first = scene->findDialog("ingame_menu");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pauses(*scene), 1);

    scene->handleCommand("menu", nullptr);
    frames(3, 16);
    EXPECT_EQ(scene->findDialog("ingame_menu"), first);
    EXPECT_EQ(count(*scene, "ingame_menu"), 1);

    // Closed: the remembered request opens it once more, under the same pause.
    scene->removeDialog(first.get());
    frames(1, 16);
    const SmartPtr<Dialog> second = scene->findDialog("ingame_menu");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(pauses(*scene), 1);
    scene->removeDialog(second.get());
    frames(1, 16);
    EXPECT_EQ(pauses(*scene), 0);
    EXPECT_EQ(count(*scene, "ingame_menu"), 0);
}

TEST_F(SceneGameTest, TwoQuitRequestsPauseOnceAndTheClosedQuestionGivesItBack)
{
    SceneGame* scene = play(1, 1);
    ASSERT_NE(scene, nullptr);
    windowEvent(platform::EventKind::Close);
    windowEvent(platform::EventKind::Close);
    frames(1, 16);
    EXPECT_TRUE(app->isRunning());
    EXPECT_EQ(count(*scene, "CTEXT_QUESTION_QUIT"), 1);
    EXPECT_EQ(pauses(*scene), 1);
    EXPECT_TRUE(scene->isPausedForQuit());

    // Both at once: the menu's pause and the question's are separate.
    scene->handleCommand("menu", nullptr);
    frames(1, 16);
    EXPECT_EQ(pauses(*scene), 2);

    scene->removeDialog(scene->findDialog("CTEXT_QUESTION_QUIT").get());
    frames(1, 16);
    EXPECT_EQ(pauses(*scene), 1);
    EXPECT_FALSE(scene->isPausedForQuit());
}

// Leaving takes a pause that is never given back: the scene is on its way out.
TEST_F(SceneGameTest, TheWaysOutLeaveForFreshScenesThroughTheirTransitions)
{
    struct Case {
        const char* name;
        void (*act)(SceneGame&);
        int pauses;
        const char* pending;
        const char* marker;
    };
    const Case cases[] = {
        {"calendar", [](SceneGame& s) { s.handleCommand("calendar", nullptr); }, 1, "calendar", "default"},
        {"returnToCalendar", [](SceneGame& s) { s.returnToCalendar(); }, 1, "calendar", "default"},
        {"finalAnimEnd", [](SceneGame& s) { s.handleCommand("finalAnimEnd", nullptr); }, 0, "calendar", "default"},
        {"restartGame", [](SceneGame& s) { s.restartGame(1, 2); }, 1, "game", "ingame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneGame* scene = play(1, 1, 2);
        ASSERT_NE(scene, nullptr);
        scene->handleCommand("menu", nullptr);
        frames(1, 16);
        ASSERT_EQ(pauses(*scene), 1);

        c.act(*scene);
        EXPECT_EQ(pauses(*scene), 1 + c.pauses);
        EXPECT_EQ(pendingName(), c.pending);
        EXPECT_NE(manager->getPendingScene(), shown);
        EXPECT_EQ(transitionMarker(), c.marker);
        end();
    }
}

TEST_F(SceneGameTest, ReplayingAShiftStartsItsFirstLevelInAFreshGameScene)
{
    SceneGame* scene = play(1, 1, 2);
    ASSERT_NE(scene, nullptr);
    scene->handleCommand("menu", nullptr);
    frames(1, 16);
    const SmartPtr<CorLevel> level(scene->getLevel());

    scene->restartGame(1, 2);
    EXPECT_EQ(player()->getEpisode(), 1);
    EXPECT_EQ(player()->getShiftId(), 2);
    EXPECT_EQ(player()->getLevel(), 1);
    EXPECT_EQ(player()->getLevelScriptPath(), "script/levels/story_1.lua");
    EXPECT_TRUE(scene->getDialogs().empty());
    EXPECT_TRUE(scene->isSuspended());
    EXPECT_TRUE(level->isSuspended());

    // The retry of the in-game menu: the current shift, level 1 again.
    player()->setCurrentLevel(1, 1, 2);
    scene->restartCurrentShift();
    EXPECT_EQ(player()->getShiftId(), 1);
    EXPECT_EQ(player()->getLevel(), 1);
    EXPECT_EQ(level->getPauseCount(), 3);

    // The fresh scene plays the shift's first level.
    SceneGame* fresh = nullptr;
    for (int i = 0; i < 100 && (!fresh || fresh == scene || fresh->getState() != SCENE_ACTIVE); ++i) {
        frames(1, 16);
        fresh = dynamic_cast<SceneGame*>(manager->getCurrentScene().get());
    }
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, scene);
    ASSERT_NE(fresh->getLevel(), nullptr);
    EXPECT_EQ(fresh->getLevel()->getName(), "first");
    EXPECT_EQ(Level::getLevelPtr(), fresh->getLevel());
}

// The end of a level, by the pending result and where the level stands in the story.
TEST_F(SceneGameTest, TheEndOfALevelFollowsItsResultAndWhereItStandsInTheShift)
{
    enum Result { NONE, WON, LOST };
    struct Case {
        const char* name;
        int episode, shift, level;
        Result result;
        const char* levelAfter;  // the level in this scene afterwards ("-" when it is the same one)
        bool done;               // the end-of-level dialog opens
        const char* pending;     // the scene pending, "(none)" for none
        int shiftAfter, levelNumberAfter;
    };
    const Case cases[] = {
        {"won, a further level", 1, 1, 1, WON, "second", false, "(none)", 1, 2},
        {"no result, a further level", 1, 1, 1, NONE, "second", false, "(none)", 1, 2},
        {"lost, a further level", 1, 1, 1, LOST, "-", true, "(none)", 1, 1},
        {"lost, the last level", 1, 1, 2, LOST, "-", true, "(none)", 1, 2},
        {"won, the last level", 1, 1, 2, WON, "-", true, "(none)", 2, 1},
        {"a story level never loses", 1, 2, 1, LOST, "-", true, "(none)", 3, 1},
        {"no result, the last level", 1, 1, 2, NONE, "-", false, "calendar", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SceneGame* scene = play(c.episode, c.shift, c.level);
            ASSERT_NE(scene, nullptr);
            if (c.result != NONE)
                player()->setEndLevelInfo(std::make_shared<EndLevelInfo>(EndLevelInfo{.episode = c.episode, .shift = c.shift, .won = c.result == WON}));
            const SmartPtr<CorLevel> before(scene->getLevel());
            const auto animation = std::make_shared<TasksAnimation>("scene");
            before->getTaskSystem()->addAnimation(animation);

            scene->handleCommand("nextLevel", before.get());
            ASSERT_NE(scene->getLevel(), nullptr);
            if (std::string(c.levelAfter) == "-") {
                EXPECT_EQ(scene->getLevel(), before.get());
            } else {
                EXPECT_TRUE(before->isObsolete());
                EXPECT_EQ(scene->getLevel()->getName(), c.levelAfter);
                EXPECT_TRUE(animation->isFinishNotified());
            }
            EXPECT_EQ(count(*scene, "levelDone"), c.done ? 1 : 0);
            EXPECT_EQ(pendingName(), c.pending);
            EXPECT_EQ(player()->getShiftId(), c.shiftAfter);
            EXPECT_EQ(player()->getLevel(), c.levelNumberAfter);
            if (*c.pending != '(') {
                EXPECT_EQ(transitionMarker(), "default");
            }
        }
        end();
    }
}

// The result's dialog takes the level's input and starts a story over it; the music falls silent
// unless the level keeps it.
TEST_F(SceneGameTest, TheResultsDialogStopsTheLevelsInputAndItsMusicUnlessItKeepsIt)
{
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        SceneGame* scene = play(1, 1, 2);
        ASSERT_NE(scene, nullptr);
        CorLevel* level = scene->getLevel();
        level->playEndLevelSound = !keep;
        SoundManager* sound = app->getSoundManager();
        sound->playMusic(1, 1, app->getResourceManager()->getStream("MUSIC_menu:music"), 0, 1.0f);
        frames(2, 16);
        ASSERT_NE(sound->getMusic(), nullptr);
        player()->setEndLevelInfo(std::make_shared<EndLevelInfo>(EndLevelInfo{.episode = 1, .shift = 1, .won = true}));

        scene->handleCommand("nextLevel", level);
        EXPECT_FALSE(level->isSelfInputActive());
        EXPECT_FALSE(level->isChildrenInputActive());
        EXPECT_TRUE(level->isStoryRunning());
        EXPECT_EQ(sound->getMusic()->level == 0.0f, !keep);
        end();
    }
}

// The score screen gets the shift's result before it opens; after a lost shift its button plays
// the shift again in a fresh game scene.
TEST_F(SceneGameTest, TheScoreScreenGetsTheResultAndReplaysALostShift)
{
    SceneGame* scene = play(1, 1, 2);
    ASSERT_NE(scene, nullptr);
    evaluate("dialogs.levelDone = { class = 'DialogLevelDone', components = {\n"
             "  { class = 'Button', name = 'replay', image = 'button:selection_scene' } } }");
    const auto result = std::make_shared<EndLevelInfo>(EndLevelInfo{.episode = 1, .shift = 1, .won = false});
    player()->setEndLevelInfo(result);
    scene->handleCommand("nextLevel", scene->getLevel());
    auto* screen = dynamic_cast<DialogLevelDone*>(scene->findDialog("levelDone").get());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getEndLevelInfo(), result);
    player()->setCurrentLevel(2, 5, 1);
    auto* replay = screen->findChild<Button>("replay");
    ASSERT_NE(replay, nullptr);
    replay->getCallback().toLuaVar().call(replay->getLuaTable(), 1);
    EXPECT_EQ(player()->getEpisode(), 1);
    EXPECT_EQ(player()->getShiftId(), 1);
    EXPECT_EQ(pendingName(), "game");
    EXPECT_EQ(transitionMarker(), "ingame");
    end();
}

TEST_F(SceneGameTest, TheLastShiftOfTheLastRestaurantsEndsInTheCreditsUnlessTheFinaleRuns)
{
    SceneGame* scene = play(5, 10);
    ASSERT_NE(scene, nullptr);
    player()->setEndLevelInfo(std::make_shared<EndLevelInfo>(EndLevelInfo{.episode = 5, .shift = 10, .won = true}));
    scene->handleCommand("nextLevel", scene->getLevel());
    EXPECT_EQ(count(*scene, "credits"), 1);
    auto* credits = dynamic_cast<DialogCredits*>(scene->findDialog("credits").get());
    ASSERT_NE(credits, nullptr);
    EXPECT_TRUE(credits->getIsFinale());
    EXPECT_EQ(count(*scene, "levelDone"), 0);
    EXPECT_EQ(player()->getEpisode(), 5);
    EXPECT_EQ(player()->getShiftId(), 10);

    scene->removeAllDialogs();
    scene->finaleRunning = true;
    scene->handleCommand("nextLevel", scene->getLevel());
    EXPECT_EQ(count(*scene, "credits"), 0);
    EXPECT_EQ(count(*scene, "levelDone"), 1);
    EXPECT_EQ(player()->getEpisode(), 6);
    EXPECT_EQ(player()->getShiftId(), 1);
}

// The level's own trigger ends it: the next level replaces it while the trigger still runs.
TEST_F(SceneGameTest, ALevelsOwnTriggerLoadsTheNextLevelInPlace)
{
    SceneGame* scene = play(1, 6);
    ASSERT_NE(scene, nullptr);
    // Out of the shop to the choices, and on into the shift.
    EXPECT_EQ(scene->getLevel()->shiftState, CorLevel::SHIFT_SHOP);
    scene->handleCommand("shop_continue", nullptr);
    EXPECT_EQ(scene->getLevel()->shiftState, CorLevel::SHIFT_CHOICES);
    scene->getLevel()->initializeLevel();
    player()->setEndLevelInfo(std::make_shared<EndLevelInfo>(EndLevelInfo{.episode = 1, .shift = 6, .won = true}));
    for (int i = 0; i < 40 && scene->getLevel()->getName() != "second"; ++i)
        frames(1, 16);
    ASSERT_NE(scene->getLevel(), nullptr);
    EXPECT_EQ(scene->getLevel()->getName(), "second");
    EXPECT_EQ(player()->getLevel(), 2);
    EXPECT_EQ(Level::getLevelPtr(), scene->getLevel());
    frames(3, 16);
    EXPECT_EQ(scene->getComponents()->getFirstChild(), scene->getLevel());
}

// "choice_continue" only says so while a choice is open; with none it asks, and only yes commits.
TEST_F(SceneGameTest, ContinuingPastTheChoicesAsksFirstAndOnlyYesCommitsThem)
{
    SceneGame* scene = play(1, 1);
    ASSERT_NE(scene, nullptr);
    CorLevel* level = scene->getLevel();
    player()->setUpgradeChoice("stove", "steel", "");
    const SmartPtr<SpriteExt> open(new SpriteExt());
    level->getGameLayer()->addChild(open.get());
    open->setChoiceMark(true);
    auto* proceed = level->getChoiceBar()->findChild<Button>("choice_continue");
    ASSERT_NE(proceed, nullptr);
    proceed->setEnabled(false);
    const std::filesystem::path playerFile = std::filesystem::path(saved) / "players.dtt";
    std::filesystem::remove(playerFile);

    scene->handleCommand("choice_continue", nullptr);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].textKey, "TEXT_NOT_DONE_CHOICE");
    EXPECT_EQ(requests[0].headerKey, "TEXT_NOT_DONE_CHOICE_HEADER");
    EXPECT_TRUE(requests[0].message);
    EXPECT_EQ(count(*scene, "TEXT_NOT_DONE_CHOICE"), 1);
    EXPECT_EQ(player()->getPendingUpgradeChoices().size(), 1u);

    // Chosen: the question, whose no leaves everything as it was.
    open->setChoiceMark(false);
    scene->handleCommand("choice_continue", nullptr);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].textKey, "TEXT_MAKE_CHOICE");
    EXPECT_EQ(requests[1].headerKey, "TEXT_MAKE_CHOICE_HEADER");
    EXPECT_FALSE(requests[1].message);
    SmartPtr<Dialog> question = scene->findDialog("TEXT_MAKE_CHOICE");
    ASSERT_NE(question, nullptr);
    question->findChild<Button>("BUTTON_NO")->getCallback().call();
    EXPECT_TRUE(question->getLuaTable()["closed"].isTrue());
    EXPECT_EQ(player()->getPendingUpgradeChoices().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(playerFile));

    // Yes: the choices dialog goes with the level's choice animation, the bar's button is back, the
    // pick is made and saved, and the level is initialised: its shift runs.
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_CHOICES);
    const SmartPtr<Sprite> animation(new Sprite());
    level->choicesCover = animation;
    scene->openDialog(scene->createDialog("choices"));
    scene->handleCommand("choice_continue", nullptr);
    question = scene->findDialog("TEXT_MAKE_CHOICE");
    ASSERT_NE(question, nullptr);
    question->findChild<Button>("BUTTON_YES")->getCallback().call();
    EXPECT_TRUE(question->getLuaTable()["closed"].isTrue());
    EXPECT_EQ(scene->findDialog("choices"), nullptr);
    EXPECT_TRUE(proceed->isEnabled());
    EXPECT_TRUE(player()->getPendingUpgradeChoices().empty());
    EXPECT_EQ(player()->getUpgradeRecord("stove").selection, "steel");
    EXPECT_TRUE(std::filesystem::exists(playerFile));
    EXPECT_TRUE(animation->isObsolete());
    EXPECT_EQ(level->choicesCover, nullptr);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_RUNNING);
}


// With the game's own question box: a message while a choice is open, then a question whose yes
// commits the choices.
TEST_F(SceneGameTest, TheChoiceQuestionsAreTheGamesQuestionBox)
{
    setMessageDialogMaker(nullptr);
    SceneGame* scene = play(1, 1);
    ASSERT_NE(scene, nullptr);
    useTheGamesQuestionBox();
    CorLevel* level = scene->getLevel();
    player()->setUpgradeChoice("stove", "steel", "");
    const SmartPtr<SpriteExt> open(new SpriteExt());
    level->getGameLayer()->addChild(open.get());
    open->setChoiceMark(true);

    scene->handleCommand("choice_continue", nullptr);
    auto* message = dynamic_cast<DialogYesNo*>(scene->findDialog("TEXT_NOT_DONE_CHOICE").get());
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->getNoButton()->isVisible());

    open->setChoiceMark(false);
    scene->handleCommand("choice_continue", nullptr);
    auto* question = dynamic_cast<DialogYesNo*>(scene->findDialog("TEXT_MAKE_CHOICE").get());
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->getNoButton()->isVisible());
    question->getYesButton()->callLuaHandler("onClick");
    EXPECT_EQ(player()->getUpgradeRecord("stove").selection, "steel");
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_RUNNING);
}

// The top button's command asks the in-game menu's calendar question over the level, which waits
// with one pause however often it is asked; no gives the pause back, yes leaves. Without a
// question box to ask with, the command still leaves (the case above).
TEST_F(SceneGameTest, TheCalendarCommandAsksFirstWithTheLevelPausedOnce)
{
    setMessageDialogMaker(nullptr);
    SceneGame* scene = play(1, 1);
    ASSERT_NE(scene, nullptr);
    useTheGamesQuestionBox();
    const int before = pauses(*scene);
    scene->handleCommand("calendar", nullptr);
    scene->handleCommand("calendar", nullptr);
    EXPECT_EQ(count(*scene, "TEXT_GOTO_CALENDAR"), 1);
    EXPECT_EQ(pauses(*scene), before + 1);
    EXPECT_TRUE(scene->isPausedForCalendar());
    EXPECT_EQ(manager->getPendingScene(), SmartPtr<Scene>());

    scene->removeDialog(scene->findDialog("TEXT_GOTO_CALENDAR").get());
    frames(1, 16);
    EXPECT_EQ(pauses(*scene), before);
    EXPECT_FALSE(scene->isPausedForCalendar());

    scene->handleCommand("calendar", nullptr);
    auto* question = dynamic_cast<DialogYesNo*>(scene->findDialog("TEXT_GOTO_CALENDAR").get());
    ASSERT_NE(question, nullptr);
    question->getYesButton()->callLuaHandler("onClick");
    EXPECT_EQ(pendingName(), "calendar");
    EXPECT_EQ(transitionMarker(), "default");
}

// Leaving the game scene closes the level's telemetry record as quit while the scene still holds
// the level: the test keeps the level alive, so the record cannot come from its destruction.
TEST_F(SceneGameTest, LeavingTheSceneClosesTheLevelsRecordAsQuitBeforeTheLevelGoes)
{
    moreEntries = "  { name = \"DataGatherer\" },\n";
    SceneGame* scene = play(1, 1);
    ASSERT_NE(scene, nullptr);
    DataGatherer* gatherer = app->getDataGatherer();
    ASSERT_NE(gatherer, nullptr);
    scene->handleCommand("shop_continue", nullptr);
    SmartPtr<CorLevel> held(scene->getLevel());
    held->initializeLevel();
    held->addScore(40);
    LuaVar records = gatherer->getSessionTable("level");
    ASSERT_EQ(records.length(), 1);
    LuaVar record = records.at(1);
    EXPECT_TRUE(LuaVar(record["EndReason"]).isNil());

    scene->handleCommand("calendar", nullptr);
    // Through the transition until the game scene is hidden.
    for (int i = 0; i < 40 && shown->getState() != SCENE_HIDDEN; ++i)
        frames(1, 50);
    ASSERT_EQ(shown->getState(), SCENE_HIDDEN);
    ASSERT_NE(manager->getCurrentScene(), shown);
    EXPECT_EQ(scene->getLevel(), nullptr);
    EXPECT_TRUE(held->isObsolete());
    EXPECT_NE(Level::getLevelPtr(), held.get());
    EXPECT_EQ(LuaVar(record["EndReason"]).toString(), "quit");
    EXPECT_EQ(LuaVar(record["End"]).toString(), "quit");
    EXPECT_EQ(LuaVar(record["Score"]).toInt(), 40);
    EXPECT_TRUE(LuaVar(record.getOrCreateMetatable()["closed"]).isTrue());

    // The level's own end afterwards adds no second record.
    held.reset();
    frames(2, 16);
    EXPECT_EQ(gatherer->getSessionTable("level").length(), 1);
    // Script values go before the script state they point into.
    record = LuaVar();
    records = LuaVar();
    end();
}

} // namespace
