// The bonus menu: its tabs and what each shows, the concept pictures on the strip inside "INFO",
// the bonus episode's button for players far enough in the story, the wallpapers handed to the
// desktop, and the close that tells the scene.
#include "DialogFixture.h"

#include "engine/app/Log.h"
#include "engine/app/PlatformUtils.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransition.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Switch.h"
#include "game/dialogs/DialogExtrava.h"
#include "game/shell/SwipeSprite.h"

#include <algorithm>

using namespace NX2;
using namespace NX2::test;

namespace {

const char* const kBonusMenu = R"(
dialogFadeTime = 0
shifts = {}
for e = 1, 6 do
    shifts[e] = { room = "diner" }
    for s = 1, 10 do shifts[e][s] = { levels = { { "script/levels/story_" .. e .. "_" .. s .. ".lua" } } } end
end
local function button(name, extra)
    local b = { class = "Button", name = name, image = "d01_pin:calendar" }
    for k, v in pairs(extra or {}) do b[k] = v end
    return b
end
local function tab(name, layout, x)
    return { class = "Switch", name = name, image = "d01_pin:calendar", x = x, y = 0, layoutId = layout }
end
local function caption(name, x) return { class = "Sprite", name = name, image = "d01_pin:calendar", x = x, y = 200 } end
dialogs.extrava_menu = { class = "DialogExtrava", nrConceptImages = 3,
    onClose = function() closeSeen = (closeSeen or 0) + 1 end, components = {
    tab("BUTTON_BONUS_EPISODE", "bonus", 0), tab("BUTTON_WALLPAPER", "wallpaper", 300),
    tab("BUTTON_CONCEPT", "concept", 600),
    caption("LABEL_BONUS_EPISODE", 0), caption("LABEL_WALLPAPER", 300), caption("LABEL_CONCEPT", 600),
    { class = "Sprite", name = "bonus", visible = false, children = {
        button("BUTTON_PLAY_BONUS", { visible = false }) } },
    { class = "Sprite", name = "wallpaper", visible = true, children = {
        button("BUTTON_WALL1_INSTALL"), button("BUTTON_WALL2_INSTALL"), button("BUTTON_WALL3_INSTALL") } },
    { class = "Sprite", name = "concept", visible = false },
    { class = "Sprite", name = "INFO", x = 100, y = 400, children = { { class = "Sprite", name = "info_deco" } } },
    { class = "SwipeSprite", name = "concept_swipe", sceneWidth = 800 },
    button("button_back"),
} }
dialogs.TEXT_EXTRAVA_WALLPAPER = { class = "CorDialog" }
scenes.listener = { class = "CommandScene" }
)";

// A scene that notes each command it is sent, with what the menu had done by then.
struct Command {
    std::string name;
    BaseObject* sender;
    int closeHandlersRun;
    bool inputOff;
};

class CommandScene : public Scene {
public:
    CommandScene() : Scene(Application::getInstance()->getSceneManager()) {}
    void handleCommand(const utf8string& command, BaseObject* sender) override
    {
        auto* dialog = dynamic_cast<Dialog*>(sender);
        received.push_back({command.str(), sender, Application::getInstance()->getLuaGlobal("closeSeen").toInt(),
                            dialog && !dialog->isSelfInputActive()});
    }
    std::vector<Command> received;
};

class DialogExtravaTest : public DialogTest {
protected:
    void TearDown() override
    {
        menu = nullptr;
        setLogHook(nullptr);
        setLaunchHook(nullptr);
        DialogTest::TearDown();
    }

    void start(const std::string& more = "")
    {
        open(std::string(kBonusMenu) + more);
        app->getObjectFactory()->registerFactory("CommandScene", std::make_shared<NodeFactoryOf<CommandScene>>());
        write("script/bonus_resources.lua",
              "resourceList = {\n"
              "  { class = 'Image', id = 'concept_back', sections = 'extrava', file = 'gfx/wide.png' },\n"
              "  { class = 'Image', id = 'concept_1', sections = 'concepts', file = 'gfx/pin.png' },\n"
              "  { class = 'Image', id = 'concept_2', sections = 'concepts', file = 'gfx/mark.png' },\n"
              "  { class = 'Image', id = 'concept_3', sections = 'other', file = 'gfx/pin.png' },\n"
              "}\n");
        app->getResourceManager()->addResourceFile("script/bonus_resources.lua");
        app->getResourceManager()->readResourceList();
    }

    void openMenu()
    {
        menu = make<DialogExtrava>("extrava_menu");
        ASSERT_NE(menu, nullptr);
        scene->openDialog(SmartPtr<Dialog>(menu.get()));
        frames(1, 16);
    }

    bool visible(const char* name) const { return menu->findChild(name, true)->isVisible(); }

    static void click(GameNode* node)
    {
        ASSERT_NE(node, nullptr);
        static_cast<Sprite*>(node)->callLuaHandler("onClick");
    }
    void click(const char* name) const { click(menu->findChild(name, true)); }

    SmartPtr<DialogExtrava> menu;
};

} // namespace

// At the start only the bonus tab's node is made visible (the others keep their layout's look);
// "concept" shows the strip with its pages, any other tab hides both and the tab before; the tab
// shown again stays; a layout id naming no node only hides; a caption works its switch.
TEST_F(DialogExtravaTest, TabsShowTheirNodeAndTheStripOnlyForConcept)
{
    start();
    openMenu();
    SwipeSprite* strip = menu->getConceptSwipe();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(visible("bonus"));
    EXPECT_TRUE(visible("wallpaper"));
    EXPECT_FALSE(visible("concept"));
    EXPECT_FALSE(strip->isVisible());
    EXPECT_FALSE(strip->getItemParent()->isVisible());
    EXPECT_EQ(menu->getCurrentLayout().str(), "bonus");

    click("BUTTON_CONCEPT");
    EXPECT_TRUE(visible("concept"));
    EXPECT_FALSE(visible("bonus"));
    EXPECT_TRUE(strip->isVisible());
    EXPECT_TRUE(strip->getItemParent()->isVisible());

    click("BUTTON_WALLPAPER");
    EXPECT_FALSE(visible("concept"));
    EXPECT_TRUE(visible("wallpaper"));
    EXPECT_FALSE(strip->isVisible());
    EXPECT_FALSE(strip->getItemParent()->isVisible());
    click("BUTTON_WALLPAPER");
    EXPECT_TRUE(visible("wallpaper"));

    // The id is read from the switch at each choice.
    menu->findChild("BUTTON_BONUS_EPISODE", true)->getLuaTable()["layoutId"] = "nowhere";
    click("BUTTON_BONUS_EPISODE");
    EXPECT_FALSE(visible("wallpaper"));
    EXPECT_FALSE(visible("bonus"));
    EXPECT_EQ(menu->getCurrentLayout().str(), "nowhere");

    for (const auto& [tab, caption] : {std::pair{"BUTTON_BONUS_EPISODE", "LABEL_BONUS_EPISODE"},
                                       std::pair{"BUTTON_WALLPAPER", "LABEL_WALLPAPER"},
                                       std::pair{"BUTTON_CONCEPT", "LABEL_CONCEPT"}}) {
        auto* tabSwitch = menu->findChild<Switch>(tab);
        auto* label = menu->findChild<Sprite>(caption);
        EXPECT_EQ(tabSwitch->getExtraLabel(), label) << tab;
        const PointF inLabel(label->getX() + 10.0f, label->getY() + 10.0f);
        EXPECT_FALSE(tabSwitch->Button::isInside(inLabel.x, inLabel.y)) << tab;
        EXPECT_TRUE(tabSwitch->isInside(inLabel.x, inLabel.y)) << tab;
    }
}

// "nrConceptImages", truncated toward zero, makes that many pages, each the backing with the
// numbered picture (found in any section) at (1, 0); the page layer and then the strip end the
// children of "INFO".
TEST_F(DialogExtravaTest, ConceptPagesFollowTheirCountInsideInfo)
{
    start();
    struct Case {
        const char* count;
        size_t pages;
    };
    for (const Case& c : {Case{"3", 3}, Case{"nil", 0}, Case{"0", 0}, Case{"-2", 0}, Case{"2.9", 2}}) {
        run(std::string("dialogs.extrava_menu.nrConceptImages = ") + c.count);
        openMenu();
        SwipeSprite* strip = menu->getConceptSwipe();
        ASSERT_EQ(strip->getItems().size(), c.pages) << c.count;
        for (size_t i = 0; i < c.pages; ++i) {
            auto* backing = dynamic_cast<Sprite*>(strip->getItems()[i]->getFirstChild());
            ASSERT_NE(backing, nullptr);
            EXPECT_EQ(backing->getImage(), app->getResourceManager()->getImage("concept_back:extrava"));
            auto* picture = dynamic_cast<Sprite*>(backing->getFirstChild());
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->getImage(), app->getResourceManager()->getImage("concept_" + std::to_string(i + 1)));
            EXPECT_NE(picture->getImage(), nullptr);
            EXPECT_FLOAT_EQ(picture->getX(), 1.0f);
            EXPECT_FLOAT_EQ(picture->getY(), 0.0f);
        }
        GameNode* info = menu->findChild("INFO", true);
        EXPECT_EQ(info->getLastChild(), strip);
        EXPECT_EQ(strip->getItemParent()->getParent(), info);
        EXPECT_EQ(strip->getItemParent()->getSibling(), strip);
        scene->removeDialog(menu.get());
    }
}

// The bonus episode's button shows with its handler above episode 18, or at 18 with a shift; the
// handler goes through the splash transition to the last episode's first shift in the game scene.
TEST_F(DialogExtravaTest, TheBonusEpisodeOpensToPlayersPastItsThreshold)
{
    start();
    struct Case {
        int episode;
        int shift;
        bool offered;
    };
    for (const Case& c : {Case{18, 0, false}, Case{18, 1, true}, Case{19, 0, true}, Case{7, 1, false}}) {
        player()->setUnlocked(c.episode, c.shift);
        player()->setCurrentLevel(2, 3, 1);
        openMenu();
        EXPECT_EQ(visible("BUTTON_PLAY_BONUS"), c.offered) << c.episode << "/" << c.shift;
        click("BUTTON_PLAY_BONUS");
        if (!c.offered) {
            EXPECT_EQ(manager->getPendingScene(), nullptr);
            EXPECT_EQ(player()->getEpisode(), 2);
        } else {
            ASSERT_NE(manager->getTransition(), nullptr);
            EXPECT_EQ(manager->getTransition()->getLuaTable()["marker"].toString().str(), "splash");
            EXPECT_EQ(player()->getEpisode(), 6);
            EXPECT_EQ(player()->getShiftId(), 1);
            EXPECT_EQ(player()->getLevel(), 1);
            EXPECT_EQ(player()->getLevelScriptPath().str(), "script/levels/story_6_1.lua");
            ASSERT_NE(manager->getPendingScene(), nullptr);
            // The scene change ends the menu; it does not close itself.
            EXPECT_TRUE(scene->findDialog("extrava_menu"));
        }
        manager->setPendingScene(nullptr);
        scene->removeDialog(menu.get());
    }
}

// An existing picture goes to the desktop by its path in the data folder's "wallpaper" folder; a
// missing one or a folder of that name goes nowhere, without a word. The wallpaper question of the
// scene is closed either way.
TEST_F(DialogExtravaTest, WallpapersGoToTheDesktopWhenTheFileExists)
{
    start();
    write("wallpaper/extrava1.bmp", "BM");
    std::filesystem::create_directories(data / "wallpaper" / "extrava2.bmp");
    std::vector<std::vector<std::string>> launched;
    setLaunchHook([&launched](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    std::vector<std::string> logged;
    openMenu();
    setLogHook([&logged](const utf8string& line) { logged.push_back(line.str()); });

    const std::string expected = std::filesystem::canonical(data).string() + "/wallpaper/extrava1.bmp";
    struct Case {
        const char* button;
        size_t pictureLaunches;
    };
    for (const Case& c : {Case{"BUTTON_WALL1_INSTALL", 1}, Case{"BUTTON_WALL2_INSTALL", 0},
                          Case{"BUTTON_WALL3_INSTALL", 0}}) {
        launched.clear();
        const SmartPtr<Dialog> question = scene->createDialog("TEXT_EXTRAVA_WALLPAPER");
        question->setName("TEXT_EXTRAVA_WALLPAPER");
        scene->openDialog(question);
        click(c.button);
        const size_t pictures = std::count_if(launched.begin(), launched.end(), [](const auto& argv) {
            return std::find(argv.begin(), argv.end(), "picture-uri") != argv.end();
        });
        EXPECT_EQ(pictures, c.pictureLaunches) << c.button;
        if (c.pictureLaunches > 0) {
            const auto& argv = *std::find_if(launched.begin(), launched.end(), [](const auto& a) {
                return std::find(a.begin(), a.end(), "picture-uri") != a.end();
            });
            EXPECT_EQ(argv.back(), "file://" + expected);
        } else {
            EXPECT_TRUE(launched.empty()) << c.button;
        }
        frames(2, 16);
        EXPECT_FALSE(scene->findDialog("TEXT_EXTRAVA_WALLPAPER")) << c.button;
    }
    EXPECT_TRUE(logged.empty());
}

// Close runs the script's onClose and starts the fade-out, then at once sends "EXTRAVA_CLOSE" to
// the current scene with the menu as sender.
TEST_F(DialogExtravaTest, ClosingTellsTheCurrentSceneAfterTheFadeOutStarts)
{
    start("dialogFadeTime = 200\n");
    scene = enter("listener");
    auto* listener = dynamic_cast<CommandScene*>(scene.get());
    ASSERT_NE(listener, nullptr);
    openMenu();
    frames(20, 16);
    click("button_back");
    ASSERT_EQ(listener->received.size(), 1u);
    EXPECT_EQ(listener->received[0].name, "EXTRAVA_CLOSE");
    EXPECT_EQ(listener->received[0].sender, menu.get());
    EXPECT_EQ(listener->received[0].closeHandlersRun, 1);
    EXPECT_TRUE(listener->received[0].inputOff);
    EXPECT_TRUE(scene->findDialog("extrava_menu"));
    frames(20, 16);
    EXPECT_FALSE(scene->findDialog("extrava_menu"));
    EXPECT_EQ(listener->received.size(), 1u);
}

// A desktop that refuses the picture is noted in the log; nothing else changes.
TEST_F(DialogExtravaTest, ARefusedWallpaperIsLogged)
{
    start();
    write("wallpaper/extrava1.bmp", "BM");
    setLaunchHook([](const std::vector<std::string>&) { return false; });
    std::vector<std::string> logged;
    openMenu();
    setLogHook([&logged](const utf8string& line) { logged.push_back(line.str()); });
    click("BUTTON_WALL1_INSTALL");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("wallpaper/extrava1.bmp"), std::string::npos) << logged[0];
}

// A layout without the strip, "INFO", a tab's switch or the installs logs what it lacks and works
// on without them: no concept pages, and the tabs it has still switch; a switch without a layout
// id hides the tab before.
TEST_F(DialogExtravaTest, MissingLayoutPartsAreLoggedAndSkipped)
{
    start(R"(
dialogs.bare_menu = { class = "DialogExtrava", nrConceptImages = 3, components = {
    { class = "Switch", name = "BUTTON_BONUS_EPISODE", layoutId = "bonus" },
    { class = "Switch", name = "BUTTON_CONCEPT", layoutId = "concept" },
    { class = "Switch", name = "BUTTON_WALLPAPER" },
    { class = "Sprite", name = "bonus", visible = false },
    { class = "Sprite", name = "concept", visible = false },
} }
)");
    std::vector<std::string> logged;
    setLogHook([&logged](const utf8string& line) { logged.push_back(line.str()); });
    menu = make<DialogExtrava>("bare_menu");
    ASSERT_NE(menu, nullptr);
    scene->openDialog(SmartPtr<Dialog>(menu.get()));
    frames(1, 16);
    EXPECT_EQ(menu->getConceptSwipe(), nullptr);
    for (const char* part : {"concept_swipe", "LABEL_CONCEPT", "BUTTON_WALL1_INSTALL", "BUTTON_WALL3_INSTALL"})
        EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                                [part](const std::string& l) { return l.find(part) != std::string::npos; }))
            << part;
    EXPECT_TRUE(visible("bonus"));
    click("BUTTON_CONCEPT");
    EXPECT_TRUE(visible("concept"));
    EXPECT_FALSE(visible("bonus"));
    click("BUTTON_WALLPAPER");
    EXPECT_FALSE(visible("concept"));
    EXPECT_EQ(menu->getCurrentLayout().str(), "");
}
