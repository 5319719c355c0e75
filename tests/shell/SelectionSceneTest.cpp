// The main menu: what it binds and adds at its build, what every show does, the bonus menu's bar
// fade, the scrolling background and the hidden click sequence.
#include "GameSceneFixture.h"

#include "engine/resources/ResourceManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/shell/MessageDialogs.h"
#include "game/shell/SelectionScene.h"

#include <string>
#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

// This is a profile with an unlocked shift of 3, which the greeting shows as "Welcome Chef".
const char* const kChef = "{ class = 'CorPlayer', _name = 'Chef', _unlockedShift = 3 }";

class SelectionSceneTest : public GameSceneTest {
protected:
    // The scene goes before the script state.
    void TearDown() override
    {
        menu.reset();
        GameSceneTest::TearDown();
    }
    void stopGame()
    {
        // The menu is dropped before stop, so a test can start a second game afterwards.
        menu.reset();
        stop();
    }

    // The main menu, shown, with a profile unless the test says otherwise.
    SelectionScene* openMenu(const std::string& script = "", const char* profile = kChef)
    {
        // A null profile writes an empty profile list, so no player exists.
        profiles = profile ? profile : "";
        startGame(script);
        menu = enter("selection");
        return dynamic_cast<SelectionScene*>(menu.get());
    }

    Button* button(const char* name) const { return menu->findChild<Button>(name); }

    static void click(Button& button)
    {
        // The button's Lua callback is called directly, with the button's table as its argument,
        // without any mouse input. The ASSERT only leaves this helper, not the test.
        const LuaVar handler = button.getCallback().toLuaVar();
        ASSERT_TRUE(handler.isCallable()) << button.getName().str();
        handler.call(button.getLuaTable());
    }

    void release(float x, float y)
    {
        MouseMessageData mouse;
        mouse.x = x;
        mouse.y = y;
        menu->onMouseLeftUp(&mouse);
    }

    SmartPtr<Scene> menu;
};

TEST_F(SelectionSceneTest, TheBarGetsTheButtonsTheLayoutLeavesOut)
{
    std::vector<std::string> asked;
    // The maker records each question's text key and returns an empty dialog, so nothing opens.
    setMessageDialogMaker([&asked](const MessageDialogRequest& request) {
        asked.push_back(request.textKey.str());
        return SmartPtr<Dialog>();
    });
    SelectionScene* scene = openMenu();
    ASSERT_NE(scene, nullptr);
    ResourceManager& resources = *app->getResourceManager();

    // The exit button is added to the bar at (248, -71), anchored at its centre.
    Button* exit = button("button_exit");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->getParent(), scene->getGuiBar());
    EXPECT_FLOAT_EQ(exit->getX(), 248.0f);
    EXPECT_FLOAT_EQ(exit->getY(), -71.0f);
    EXPECT_EQ(exit->getAnchor().type, AnchorPoint::CENTER);
    EXPECT_EQ(exit->getImage(), resources.getImage("exit_button:selection_scene"));
    // Clicking exit asks the quit question exactly once.
    click(*exit);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "CTEXT_QUESTION_QUIT");

    Button* extra = button("button_extra");
    ASSERT_NE(extra, nullptr);
    EXPECT_FLOAT_EQ(extra->getX(), 1808.0f);
    EXPECT_EQ(extra->getImage(), resources.getImage("extrava_button:selection_scene"));

    // The play button glows: a child with its picture, added on top, blinking from nothing.
    Button* play = button("play_button");
    ASSERT_NE(play, nullptr);
    auto* glow = dynamic_cast<Sprite*>(play->getFirstChild());
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->getImage(), play->getImage());
    EXPECT_EQ(glow->getBlendMode(), GraphicsSettings::ADDITIVE);
    // Half way up after half a second, growing with the square of the time.
    frames(10, 50);
    EXPECT_GT(glow->getFullColor().alpha, 0.08f);
    EXPECT_LT(glow->getFullColor().alpha, 0.18f);
    setMessageDialogMaker(nullptr);
    stopGame();

    // A layout's own buttons keep their handlers; a deluxe build's bonus button is the other picture.
    write("script/scenes.lua", std::string(kGameScenes) + R"(
table.insert(scenes.selection.components, { class = "Button", name = "button_exit", image = "deco:selection_scene",
    onClick = function() ownExit = true end })
)");
    // The deluxe build switches the bonus button to the extras picture.
    scene = openMenu("deluxeBuild = true");
    ASSERT_NE(scene, nullptr);
    click(*button("button_exit"));
    EXPECT_TRUE(global("ownExit").isTrue());
    EXPECT_TRUE(app->isRunning());
    EXPECT_EQ(button("button_extra")->getImage(), app->getResourceManager()->getImage("extras_button:selection_scene"));
}

TEST_F(SelectionSceneTest, EveryShowGreetsReleasesThePreloadsAndStartsTheMusic)
{
    SelectionScene* scene = openMenu();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(global("selectionScene").isTrue());
    // Showing the menu releases the preload section.
    EXPECT_EQ(app->getResourceManager()->getSection("preload"), nullptr);
    auto* greeting = scene->findChild<Label>("player_name");
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(greeting->getText(), "Welcome Chef");
    EXPECT_EQ(greeting->getAlign(), Label::ALIGN_CENTER);
    EXPECT_FALSE(scene->hasDialog("new_player"));
    SoundManager& sound = *app->getSoundManager();
    const auto music = app->getResourceManager()->getStream("MUSIC_menu:music");
    ASSERT_NE(music, nullptr);
    // The menu music is either playing or still coming in.
    EXPECT_TRUE(sound.getMusic() == music || sound.getIncoming() == music);

    // Another player made current, then the command that says so.
    auto ann = std::make_shared<CorPlayer>("Ann");
    app->getPlayerManager()->getPlayers().push_back(ann);
    app->getPlayerManager()->setCurrentPlayer(ann);
    // The change_player command refreshes the greeting from the new current player.
    scene->handleCommand("change_player", nullptr);
    EXPECT_EQ(greeting->getText(), "Welcome Ann");

    // Entering another scene clears the global and the bar.
    enter("egg");
    EXPECT_TRUE(global("selectionScene").isNil());
    EXPECT_EQ(scene->getGuiBar(), nullptr);
}

TEST_F(SelectionSceneTest, WithNoPlayerAtAllTheNameQuestionOpensAndTheGreetingWaits)
{
    SelectionScene* scene = openMenu("", nullptr);
    ASSERT_NE(scene, nullptr);
    const SmartPtr<Dialog> question = scene->findDialog("new_player");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getParent(), scene);
    // With no player the greeting stays empty until the new_player command arrives with a current
    // player.
    EXPECT_EQ(scene->findChild<Label>("player_name")->getText(), "");

    auto made = std::make_shared<CorPlayer>("Bo");
    app->getPlayerManager()->getPlayers().push_back(made);
    app->getPlayerManager()->setCurrentPlayer(made);
    scene->handleCommand("new_player", nullptr);
    EXPECT_EQ(scene->findChild<Label>("player_name")->getText(), "Welcome Bo");
}

TEST_F(SelectionSceneTest, TheBonusMenuFadesTheBarAndDisablesTheButtonsUntilItCloses)
{
    SelectionScene* scene = openMenu();
    ASSERT_NE(scene, nullptr);
    Sprite* bar = scene->getGuiBar();
    ASSERT_NE(bar, nullptr);
    // The click opens extrava_menu and disables all five buttons.
    click(*button("button_extra"));
    Dialog* bonus = scene->findDialog("extrava_menu").get();
    ASSERT_NE(bonus, nullptr);
    // Drawn just beneath the bar.
    EXPECT_EQ(bonus->getSibling(), bar);
    for (const char* name : {"play_button", "button_changeplayer", "button_settings", "button_exit", "button_extra"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    frames(1, 100);
    // After 100 ms the bar stands at half alpha.
    EXPECT_NEAR(bar->getFullColor().alpha, 0.5f, 0.01f);

    // From half way the fade back takes 100 ms.
    scene->handleCommand("EXTRAVA_CLOSE", nullptr);
    for (const char* name : {"play_button", "button_changeplayer", "button_settings", "button_exit", "button_extra"})
        EXPECT_TRUE(button(name)->isEnabled()) << name;
    frames(1, 50);
    EXPECT_NEAR(bar->getFullColor().alpha, 0.75f, 0.01f);
    frames(1, 50);
    EXPECT_FLOAT_EQ(bar->getFullColor().alpha, 1.0f);
    stopGame();

    // Without a bonus dialog nothing changes: nothing would enable the buttons again.
    scene = openMenu("dialogs.extrava_menu = nil");
    click(*button("button_extra"));
    frames(1, 100);
    EXPECT_TRUE(button("play_button")->isEnabled());
    EXPECT_FLOAT_EQ(scene->getGuiBar()->getFullColor().alpha, 1.0f);
}

TEST_F(SelectionSceneTest, TheBackgroundScrollsRoundAndHiddenClicksLeadToTheEgg)
{
    SelectionScene* scene = openMenu();
    ASSERT_NE(scene, nullptr);
    GameNode* strip = scene->findChild("scrolling_background", true);
    ASSERT_NE(strip, nullptr);
    struct Case {
        float from, to;
    };
    // A 500 ms tick moves the strip by 5. From 1020 it would reach 1025, past 1024, and wraps by
    // 2048 to -1023; from 1019 it reaches exactly 1024 and stays.
    for (const Case& c : {Case{1020.0f, -1023.0f}, Case{1019.0f, 1024.0f}}) {
        strip->setX(c.from);
        scene->tick(500);
        EXPECT_FLOAT_EQ(strip->getX(), c.to) << c.from;
    }

    // Lamp, clock, plant (each 100 wide at y 100); a miss starts again.
    release(350, 150); // the clock first: nothing
    EXPECT_EQ(scene->getHiddenClickStep(), 0);
    release(150, 150);
    EXPECT_EQ(scene->getHiddenClickStep(), 1);
    release(350, 150);
    EXPECT_EQ(scene->getHiddenClickStep(), 2);
    // A miss anywhere sets the sequence back to zero.
    release(900, 900);
    EXPECT_EQ(scene->getHiddenClickStep(), 0);
    EXPECT_EQ(pendingName(), "(none)");
    release(150, 150);
    release(350, 150);
    release(550, 150);
    EXPECT_EQ(scene->getHiddenClickStep(), 0);
    // The full sequence makes the egg scene pending with no transition marker and resets the step.
    EXPECT_EQ(pendingName(), "egg");
    EXPECT_EQ(transitionMarker(), "(none)");
}

TEST_F(SelectionSceneTest, PlayGoesToTheCalendarThroughTheDefaultTransition)
{
    openMenu();
    // Play makes the calendar pending through the default transition.
    click(*button("play_button"));
    EXPECT_EQ(pendingName(), "calendar");
    EXPECT_EQ(transitionMarker(), "default");
}

} // namespace
