// The splash: which picture for which screen, how long it stays, how it fades, which entries are
// skipped, and where the splash leaves for with and without a player.
#include "GameSceneFixture.h"

#include "engine/scene/SceneTransition.h"
#include "game/shell/SceneSplash.h"

#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

class SceneSplashTest : public GameSceneTest {
protected:
    void SetUp() override
    {
        GameSceneTest::SetUp();
        write("branding/ios_publisher_qk.jpg", NX2Test::makeSolidJpeg(64, 48, 200, 40, 40));
        // The 32-wide picture stored under the "_1024" name is the variant that smaller screens
        // are expected to get.
        write("branding/ios_publisher_qk_1024.jpg", NX2Test::makeSolidJpeg(32, 24, 40, 200, 40));
        // This is the companion picture, which the tests find under the child name "sub" next to
        // the full picture only.
        write("branding/ios_publisher_qk_sub.png", NX2Test::makeSolidPng(16, 8, 255, 255, 255, 255));
    }

    // The splash the start made, after its first frame.
    SceneSplash* firstSplash()
    {
        // One frame of zero milliseconds lets the start scene become current without moving any
        // clock, so the splash's timeline still stands at zero.
        frames(1, 0);
        // The cast yields null when the current scene is of another type; EXPECT_NE records that
        // but still returns null, so every caller asserts before dereferencing.
        auto* splash = dynamic_cast<SceneSplash*>(manager->getCurrentScene().get());
        EXPECT_NE(splash, nullptr);
        return splash;
    }

    // The container of the picture on show, or null.
    static GameNode* shownContainer(SceneSplash& splash)
    {
        // Children are walked in order and the first one not marked obsolete is returned, so a
        // container already being let go is passed over.
        for (GameNode* node = splash.getComponents()->getFirstChild(); node; node = node->getSibling())
            if (!node->isObsolete())
                return node;
        return nullptr;
    }
    static Sprite* shownPicture(SceneSplash& splash)
    {
        GameNode* container = shownContainer(splash);
        // The picture is taken to be the container's first child, and static_cast does not check
        // that it is a Sprite.
        return container ? static_cast<Sprite*>(container->getFirstChild()) : nullptr;
    }
};

TEST_F(SceneSplashTest, TheScreenWidthPicksThePictureAndItsScale)
{
    struct Case {
        int screenWidth;
        int pictureWidth;
        float scale;
    };
    // 1400 is the boundary: width 1400 takes the 32-wide picture at scale 2 (32 × 2 = 64 on
    // screen), while 1401 takes the 64-wide one at scale 1.
    for (const Case& c : {Case{1400, 32, 2.0f}, Case{1401, 64, 1.0f}}) {
        SCOPED_TRACE(c.screenWidth);
        makeGame().screenWidth = c.screenWidth;
        app->init();
        // The manager is fetched again after init, so the frames of this case drive the scenes of
        // the app that was just initialised.
        manager = app->getSceneManager();
        SceneSplash* splash = firstSplash();
        ASSERT_NE(splash, nullptr);
        EXPECT_FLOAT_EQ(splash->getImageScale(), c.scale);
        Sprite* picture = shownPicture(*splash);
        ASSERT_NE(picture, nullptr);
        EXPECT_FLOAT_EQ(picture->getSize().x, static_cast<float>(c.pictureWidth));
        EXPECT_FLOAT_EQ(picture->getScale().x, c.scale);
        // The full picture's companion, bottom right of the screen's centre, scaled the same.
        Sprite* sub = shownContainer(*splash)->findChild<Sprite>("sub");
        // Only the full 64-wide picture has the companion; it stands at (1024, 768) and is
        // anchored by its bottom-right corner.
        if (c.pictureWidth == 64) {
            ASSERT_NE(sub, nullptr);
            EXPECT_FLOAT_EQ(sub->getX(), 1024.0f);
            EXPECT_FLOAT_EQ(sub->getY(), 768.0f);
            EXPECT_EQ(sub->getAnchor().type, AnchorPoint::BOTTOM_RIGHT);
        } else {
            EXPECT_EQ(sub, nullptr);
        }
        // Each case stops its app, so the next case's init starts from nothing.
        stop();
    }
}

TEST_F(SceneSplashTest, TheDisplayTimeIsAWholeNumberOfMillisecondsOrStaysAtItsDefault)
{
    struct Case {
        const char* script;
        int displayTime;
    };
    // 250.9 becomes 250 and -0.5 becomes 0, both cut toward zero; the string '900' is not taken as
    // a number and leaves the default of 1700, the same as an empty script.
    for (const Case& c : {Case{"SPLASH_DISPLAY_TIME = 250.9", 250}, Case{"SPLASH_DISPLAY_TIME = -0.5", 0},
                          Case{"SPLASH_DISPLAY_TIME = '900'", 1700}, Case{"", 1700}}) {
        SCOPED_TRACE(c.script);
        startGame(c.script);
        SceneSplash* splash = firstSplash();
        ASSERT_NE(splash, nullptr);
        EXPECT_EQ(splash->getDisplayTime(), c.displayTime);
        stop();
    }
}

// With a display time of 250: full alpha until 1750 ms, half at 2500, gone and finished at 3250.
TEST_F(SceneSplashTest, APictureStaysFadesAndGoesThenTheSplashIsFinished)
{
    startGame("SPLASH_DISPLAY_TIME = 250");
    SceneSplash* splash = firstSplash();
    ASSERT_NE(splash, nullptr);
    // SmartPtr holders keep the picture, the companion and their container alive after the splash
    // lets them go, so their state can still be read at the end.
    const SmartPtr<Sprite> picture(shownPicture(*splash));
    ASSERT_NE(picture, nullptr);
    const SmartPtr<Sprite> sub(shownContainer(*splash)->findChild<Sprite>("sub"));
    ASSERT_NE(sub, nullptr);
    const SmartPtr<GameNode> container(picture->getParent());

    frames(35, 50); // 1750 ms
    EXPECT_FLOAT_EQ(picture->getFullColor().alpha, 1.0f);
    EXPECT_FALSE(splash->isFinished());
    frames(15, 50); // 2500 ms
    EXPECT_NEAR(picture->getFullColor().alpha, 0.5f, 0.01f);
    EXPECT_NEAR(sub->getFullColor().alpha, 0.5f, 0.01f);
    EXPECT_FALSE(container->isObsolete());
    // At 3200 ms, 50 ms short of the end, the splash still runs; the single 50 ms frame that
    // follows reaches 3250.
    frames(14, 50); // 3200 ms
    EXPECT_FALSE(splash->isFinished());
    frames(1, 50);
    // Being marked obsolete or being already detached both count as gone, since either may be the
    // container's state right after the fade.
    EXPECT_TRUE(container->isObsolete() || container->getParent() == nullptr);
    EXPECT_TRUE(splash->isFinished());
}

// The splash checks again every frame: one new look per frame, not a loop within one.
TEST_F(SceneSplashTest, EntriesOfOtherKindsAndPicturesThatDoNotLoadAreSkipped)
{
    // The text content makes this file fail to load as a picture.
    write("pics/broken.png", "not a picture");
    // The upper-case extension is still taken; the width of 10 identifies this picture below.
    write("pics/good.PNG", NX2Test::makeSolidPng(10, 10, 1, 2, 3, 255));
    // This file holds valid PNG bytes, yet its .bmp name makes it an entry of another kind.
    write("pics/plain.bmp", NX2Test::makeSolidPng(10, 10, 1, 2, 3, 255));
    startGame();
    frames(1, 0);
    // A second splash is made by name but never made current, so its showNext runs only when this
    // test calls it.
    const SmartPtr<Scene> made = manager->createSceneByName("splash", "second splash");
    auto* splash = dynamic_cast<SceneSplash*>(made.get());
    ASSERT_NE(splash, nullptr);
    // One showNext call gets past the skipped kind, the broken file and the absent file to the
    // good picture at the end.
    for (const char* name : {"pics/plain.bmp", "pics/broken.png", "pics/missing.jpg", "pics/good.PNG"})
        splash->getImages().push_back(name);
    splash->showNext();
    Sprite* picture = shownPicture(*splash);
    ASSERT_NE(picture, nullptr);
    EXPECT_FLOAT_EQ(picture->getSize().x, 10.0f);
    EXPECT_FALSE(splash->isFinished());

    // Nothing left: finished at once, and the look is made again in the next step only.
    splash->getImages().clear();
    splash->showNext();
    EXPECT_TRUE(splash->isFinished());
    // The same sprite is still found, so finishing leaves the last picture in place.
    EXPECT_EQ(shownPicture(*splash), picture);
}

TEST_F(SceneSplashTest, APlayerAtTheFirstShiftGoesToTheGameOthersToTheMenu)
{
    struct Case {
        const char* profile;
        const char* next;
    };
    // The first profile has only _episodeId and _shiftId and goes to the game. An unlocked shift
    // of 3 in episode 1, or any unlock in episode 2, goes to the menu scene "selection".
    const Case cases[] = {
        {"{ class = 'CorPlayer', _name = 'New', _episodeId = 4, _shiftId = 7 }", "game"},
        {"{ class = 'CorPlayer', _name = 'On', _unlockedEpisode = 1, _unlockedShift = 3 }", "selection"},
        {"{ class = 'CorPlayer', _name = 'Far', _unlockedEpisode = 2, _unlockedShift = 1 }", "selection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        profiles = c.profile;
        // The display time is zero and there is one shift whose single level has the script
        // first.lua.
        startGame("SPLASH_DISPLAY_TIME = 0 shifts = { { { levels = { { 'script/levels/first.lua' } } } } }");
        SceneSplash* splash = firstSplash();
        ASSERT_NE(splash, nullptr);
        runUntilPending(100);
        EXPECT_FALSE(splash->isLeavePending());
        EXPECT_EQ(pendingName(), c.next);
        EXPECT_EQ(transitionMarker(), "splash");
        if (std::string(c.next) == "game") {
            // The saved episode 4 and shift 7 are reset to episode 1, shift 1 and level 1, and the
            // level script path is taken from the shifts table.
            EXPECT_EQ(player()->getEpisode(), 1);
            EXPECT_EQ(player()->getShiftId(), 1);
            EXPECT_EQ(player()->getLevel(), 1);
            EXPECT_EQ(player()->getLevelScriptPath(), "script/levels/first.lua");
        }
        stop();
    }
}

TEST_F(SceneSplashTest, WithoutPlayersTheNameQuestionOpensAndOnlyItsCommandLeaves)
{
    startGame("SPLASH_DISPLAY_TIME = 0 shifts = { { { levels = { { 'script/levels/first.lua' } } } } }");
    SceneSplash* splash = firstSplash();
    ASSERT_NE(splash, nullptr);
    // 70 frames of 50 ms make 3.5 s, past the whole splash at display time zero.
    frames(70, 50);
    EXPECT_TRUE(splash->isFinished());
    const SmartPtr<Dialog> question = splash->findDialog("new_player");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getParent(), splash);
    // With no profile the splash opens the new_player dialog as its own child and schedules no
    // scene.
    EXPECT_EQ(pendingName(), "(none)");

    // Any other command leaves nothing pending, even after five more frames.
    splash->handleCommand("something_else", nullptr);
    frames(5, 50);
    EXPECT_EQ(pendingName(), "(none)");

    // What the name question does: a new profile, current, then its command to the scene.
    auto made = std::make_shared<CorPlayer>("Ann");
    app->getPlayerManager()->getPlayers().push_back(made);
    app->getPlayerManager()->setCurrentPlayer(made);
    // The command leads to the game only once a current player exists, and that player gets the
    // level script from the single shift.
    splash->handleCommand("new_player", nullptr);
    EXPECT_EQ(pendingName(), "game");
    EXPECT_EQ(made->getLevelScriptPath(), "script/levels/first.lua");
}

// Later classes: no name question and no game scene make the splash go on, never stop.
TEST_F(SceneSplashTest, WithoutANameQuestionTheSplashGoesToTheMenuWithoutAPlayer)
{
    // With the name dialog removed, a splash without a profile goes on to the menu.
    startGame("SPLASH_DISPLAY_TIME = 0 dialogs.new_player = nil");
    SceneSplash* splash = firstSplash();
    ASSERT_NE(splash, nullptr);
    runUntilPending(100);
    EXPECT_EQ(pendingName(), "selection");

    stop();
    profiles = "{ class = 'CorPlayer', _name = 'New' }";
    // With the game scene removed, a new player's splash stays current and nothing becomes
    // pending.
    startGame("SPLASH_DISPLAY_TIME = 0 scenes.game = nil");
    splash = firstSplash();
    ASSERT_NE(splash, nullptr);
    frames(70, 50);
    EXPECT_EQ(pendingName(), "(none)");
    EXPECT_EQ(manager->getCurrentScene().get(), splash);
}

} // namespace
