// The in-game menu over a running shift: its questions (asked again, answered no and yes), the
// dialogs it opens over itself, and what happens outside a game scene.
#include "DialogFixture.h"

#include "engine/app/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DialogMenu.h"
#include "game/dialogs/DialogYesNo.h"
#include "game/level/Level.h"
#include "game/shell/SceneGame.h"
#include "game/shift/CorLevel.h"

using namespace NX2;
using namespace NX2::test;

namespace {

const char* const kMenu = R"(
dialogFadeTime = 0
texts.TEXT_GOTO_CALENDAR = "Leave the day?"
texts.TEXT_GOTO_CALENDAR_HEADER = "Calendar"
texts.TEXT_RETRY_LEVEL = "Again?"
texts.TEXT_RETRY_LEVEL_HEADER = "Retry"
scenes.game = { class = "SceneGame" }
scenes.calendar = { class = "CorScene" }
scenes.ingameTransition = { class = "FadeBlackTransition", time = 100, marker = "ingame" }
shifts = {}
for e = 1, 6 do
    shifts[e] = { room = "diner" }
    for s = 1, 10 do shifts[e][s] = { levels = { { "script/levels/menu_1.lua" } } } end
end
dialogs.yes_no = { class = "DialogYesNo", components = {
    { class = "Label", name = "HEADER" }, { class = "Label", name = "MESSAGE" },
    { class = "Button", name = "BUTTON_YES", image = "d01_pin:calendar" },
    { class = "Button", name = "BUTTON_NO", image = "d01_pin:calendar" },
} }
local function button(name) return { class = "Button", name = name, image = "d01_pin:calendar" } end
dialogs.ingame_menu = { class = "DialogMenu", components = {
    button("button_cast"), button("BUTTON_SETTINGS"), button("BUTTON_HELP"), button("BUTTON_CALENDAR"),
    button("BUTTON_RETRY"), button("BUTTON_RESUME"),
} }
dialogs.settings = { class = "Dialog" }
dialogs.help = { class = "CorDialog" }
)";

class DialogMenuTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        write("script/levels/menu_1.lua", "levelDesc = { class = 'CorLevel', name = 'menu' }");
    }

    void TearDown() override
    {
        menu = nullptr;
        DialogTest::TearDown();
    }

    // A shift in the game scene with the menu open over it.
    SceneGame* openMenu()
    {
        open(kMenu);
        player()->setCurrentLevel(1, 1, 1);
        scene = enter("game");
        auto* game = dynamic_cast<SceneGame*>(scene.get());
        EXPECT_NE(game, nullptr);
        game->handleCommand("menu", nullptr);
        frames(2, 16);
        menu = SmartPtr<DialogMenu>(dynamic_cast<DialogMenu*>(scene->findDialog("ingame_menu").get()));
        EXPECT_NE(menu, nullptr);
        return game;
    }

    static void click(GameNode* button)
    {
        ASSERT_NE(button, nullptr);
        static_cast<Sprite*>(button)->callLuaHandler("onClick");
    }

    DialogYesNo* question(const char* name)
    {
        return dynamic_cast<DialogYesNo*>(scene->findDialog(name).get());
    }

    SmartPtr<DialogMenu> menu;
};

} // namespace

// The calendar question is named after its text: asked again, it replaces itself. No takes only
// the question away; yes leaves for the calendar through the default transition.
TEST_F(DialogMenuTest, TheCalendarQuestionIsAskedOnceAndItsYesLeavesForTheCalendar)
{
    SceneGame* game = openMenu();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->getLevel()->getPauseCount(), 1);
    click(menu->findChild("BUTTON_CALENDAR", true));
    DialogYesNo* first = question("TEXT_GOTO_CALENDAR");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getHeaderLabel()->getText(), "Calendar");
    EXPECT_EQ(first->getMessageLabel()->getText(), "Leave the day?");
    const SmartPtr<Dialog> keep(first);
    click(menu->findChild("BUTTON_CALENDAR", true));
    DialogYesNo* second = question("TEXT_GOTO_CALENDAR");
    EXPECT_NE(second, first);
    int asked = 0;
    for (const SmartPtr<Dialog>& dialog : scene->getDialogs())
        asked += dialog->getName() == "TEXT_GOTO_CALENDAR";
    EXPECT_EQ(asked, 1);

    frames(1, 16);
    click(second->getNoButton());
    frames(2, 16);
    EXPECT_EQ(question("TEXT_GOTO_CALENDAR"), nullptr);
    EXPECT_TRUE(scene->hasDialog("ingame_menu"));
    EXPECT_TRUE(menu->isChildrenInputActive());
    EXPECT_EQ(manager->getPendingScene(), nullptr);

    click(menu->findChild("BUTTON_CALENDAR", true));
    click(question("TEXT_GOTO_CALENDAR")->getYesButton());
    EXPECT_EQ(pendingName(), "calendar");
    EXPECT_EQ(transitionMarker(), "default");
}

// Retry's yes plays the shift again in a fresh game scene through the in-game transition.
TEST_F(DialogMenuTest, TheRetryQuestionsYesStartsAFreshGameScene)
{
    ASSERT_NE(openMenu(), nullptr);
    click(menu->findChild("BUTTON_RETRY", true));
    DialogYesNo* retry = question("TEXT_RETRY_LEVEL");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->getHeaderLabel()->getText(), "Retry");
    click(retry->getYesButton());
    ASSERT_NE(manager->getPendingScene(), nullptr);
    EXPECT_EQ(pendingName(), "game");
    EXPECT_NE(manager->getPendingScene(), scene);
    EXPECT_EQ(transitionMarker(), "ingame");
}

// Settings and help open over the menu by their description names, whatever their class; the menu
// stays and the level stays paused. A dialog the content lacks opens nothing.
TEST_F(DialogMenuTest, SettingsAndHelpOpenOverTheMenuWhichStays)
{
    SceneGame* game = openMenu();
    ASSERT_NE(game, nullptr);
    click(menu->findChild("BUTTON_SETTINGS", true));
    click(menu->findChild("BUTTON_HELP", true));
    const size_t before = scene->getDialogs().size();
    click(menu->findChild("button_cast", true));
    EXPECT_EQ(scene->getDialogs().size(), before);
    const SmartPtr<Dialog> settings = scene->findDialog("settings");
    const SmartPtr<Dialog> help = scene->findDialog("help");
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(settings->getParent(), scene.get());
    EXPECT_EQ(help->getParent(), scene.get());
    scene->removeDialog(settings.get());
    scene->removeDialog(help.get());
    frames(2, 16);
    EXPECT_TRUE(scene->hasDialog("ingame_menu"));
    EXPECT_EQ(game->getLevel()->getPauseCount(), 1);

    click(menu->findChild("BUTTON_RESUME", true));
    frames(3, 16);
    EXPECT_FALSE(scene->hasDialog("ingame_menu"));
    EXPECT_EQ(game->getLevel()->getPauseCount(), 0);
}

// Outside a game scene the question keeps its own yes: it only goes.
TEST_F(DialogMenuTest, OutsideAGameSceneTheQuestionsYesOnlyClosesIt)
{
    open(kMenu);
    const SmartPtr<Dialog> made = scene->createDialog("ingame_menu");
    scene->openDialog(made);
    frames(1, 16);
    click(made->findChild("BUTTON_CALENDAR", true));
    ASSERT_NE(question("TEXT_GOTO_CALENDAR"), nullptr);
    click(question("TEXT_GOTO_CALENDAR")->getYesButton());
    frames(2, 16);
    EXPECT_EQ(question("TEXT_GOTO_CALENDAR"), nullptr);
    EXPECT_EQ(manager->getPendingScene(), nullptr);
    EXPECT_TRUE(scene->hasDialog("ingame_menu"));
}
