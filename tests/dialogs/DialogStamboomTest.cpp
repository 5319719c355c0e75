// The family tree: the album's numbered buttons up to the first gap, the pages they open over the
// album with their person's picture and texts, the replay of pages 9 and 11, and the zoom back of
// the scrapbooks that opened the album.
#include "DialogFixture.h"

#include "engine/app/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransition.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DialogStamboom.h"
#include "game/shell/SceneScrapBooks.h"

#include <algorithm>

using namespace NX2;
using namespace NX2::test;

namespace {

const char* const kFamilyTree = R"(
dialogFadeTime = 0
shifts = {}
for e = 1, 6 do
    shifts[e] = { room = "diner" }
    for s = 1, 10 do shifts[e][s] = { levels = { { "script/levels/story_" .. e .. "_" .. s .. ".lua" } } } end
end
texts.STAMBOOM_HEADER_0 = "Grandma"
texts.STAMBOOM_TEXT_0 = "She started it all."
texts.STAMBOOM_HEADER_9 = "Cousin"
local function button(name) return { class = "Button", name = name, image = "d01_pin:calendar" } end
dialogs.stamboomItem = { class = "DialogStamboomItem", components = {
    { class = "Button", name = "stamboom_frame", enabled = false },
    { class = "Label", name = "stamboom_header" }, { class = "Label", name = "stamboom_text" },
    button("close"),
} }
scenes.scrapbooks = { class = "SceneScrapBooks", castPivot = { x = 100, y = 100 }, castScale = 2, components = {
    { class = "Sprite", name = "background", image = "bar:selection_scene" },
    { class = "Button", name = "cast", image = "button:selection_scene", x = 600, y = 600 },
} }
)";

// An album whose layout holds the numbered buttons given (and "button_ok").
std::string album(const std::vector<int>& numbers)
{
    std::string layout = "dialogs.stamboom = { class = 'DialogStamboom', components = { button('button_ok'),\n";
    for (int n : numbers)
        layout += "  button('button" + std::to_string(n) + "'),\n";
    return layout + "} }\n";
}

class DialogStamboomTest : public DialogTest {
protected:
    void TearDown() override
    {
        tree = nullptr;
        setLogHook(nullptr);
        DialogTest::TearDown();
    }

    void openAlbum(const std::vector<int>& numbers, const std::string& more = "")
    {
        open(std::string(kFamilyTree) + album(numbers) + more);
        std::string list = "resourceList = {\n";
        for (int n = 0; n <= 11; ++n)
            list += "  { class = 'Image', id = '" + std::to_string(n) +
                    "', sections = 'characterintro', file = 'gfx/pin.png' },\n";
        write("script/tree_resources.lua", list + "}\n");
        app->getResourceManager()->addResourceFile("script/tree_resources.lua");
        app->getResourceManager()->readResourceList();
        tree = make<DialogStamboom>("stamboom");
        ASSERT_NE(tree, nullptr);
        scene->openDialog(SmartPtr<Dialog>(tree.get()));
        frames(1, 16);
    }

    // Whether a click on button n opens page n; the page is closed again.
    bool opensItsPage(int n)
    {
        DialogStamboomItem* page = openPage(n);
        if (!page)
            return false;
        const bool right = page->getIndex() == n;
        scene->removeDialog(page);
        frames(1, 16);
        return right;
    }

    static void click(GameNode* node)
    {
        ASSERT_NE(node, nullptr);
        static_cast<Sprite*>(node)->callLuaHandler("onClick");
    }

    // The pages open on the scene, last opened first.
    std::vector<DialogStamboomItem*> pages() const
    {
        std::vector<DialogStamboomItem*> open;
        for (const SmartPtr<Dialog>& dialog : scene->getDialogs())
            if (auto* page = dynamic_cast<DialogStamboomItem*>(dialog.get()); page && !page->isObsolete())
                open.insert(open.begin(), page);
        return open;
    }

    DialogStamboomItem* openPage(int n)
    {
        click(tree->findChild(("button" + std::to_string(n)).c_str(), true));
        frames(1, 16);
        const std::vector<DialogStamboomItem*> open = pages();
        return open.empty() ? nullptr : open.front();
    }

    SmartPtr<DialogStamboom> tree;
};

} // namespace

// The numbered buttons get a handler from 0 up to the first gap, and never beyond "button99".
TEST_F(DialogStamboomTest, NumberedButtonsAreBoundUpToTheFirstGap)
{
    struct Case {
        std::vector<int> layout;
        std::vector<int> boundNumbers;
        std::vector<int> unboundNumbers;
    };
    std::vector<int> hundredAndOne(101);
    for (int n = 0; n <= 100; ++n)
        hundredAndOne[n] = n;
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 6}, {0, 1, 2, 3, 4}, {6}},
        {{1, 2}, {}, {1, 2}},
        {hundredAndOne, {0, 50, 99}, {100}},
    };
    openAlbum({});
    for (const Case& c : cases) {
        run("local function button(name) return { class = 'Button', name = name, image = 'd01_pin:calendar' } end\n" +
            album(c.layout));
        tree = make<DialogStamboom>("stamboom");
        ASSERT_NE(tree, nullptr);
        scene->openDialog(SmartPtr<Dialog>(tree.get()));
        frames(1, 16);
        for (int n : c.boundNumbers)
            EXPECT_TRUE(opensItsPage(n)) << n;
        for (int n : c.unboundNumbers)
            EXPECT_FALSE(opensItsPage(n)) << n;
        scene->removeDialog(tree.get());
    }
}

// Button n opens page n over the album with the picture "n:characterintro" and the texts of n;
// page 0 is a page like any other. Closing a page leaves the album open and its buttons working.
TEST_F(DialogStamboomTest, AButtonOpensItsPersonsPageOverTheAlbum)
{
    openAlbum({0, 1, 2, 3});
    DialogStamboomItem* page = openPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getIndex(), 0);
    auto* frame = page->findChild<Button>("stamboom_frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getImage(), app->getResourceManager()->getImage("0:characterintro"));
    EXPECT_NE(frame->getImage(), nullptr);
    EXPECT_EQ(page->findChild<Label>("stamboom_header")->getText().str(), "Grandma");
    EXPECT_EQ(page->findChild<Label>("stamboom_text")->getText().str(), "She started it all.");
    EXPECT_TRUE(scene->findDialog("stamboom"));

    click(page->findChild("close", true));
    frames(2, 16);
    EXPECT_TRUE(pages().empty());
    EXPECT_TRUE(scene->findDialog("stamboom"));

    DialogStamboomItem* next = openPage(3);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getIndex(), 3);
    EXPECT_EQ(next->findChild<Button>("stamboom_frame")->getImage(),
              app->getResourceManager()->getImage("3:characterintro"));
    // A text the content lacks leaves its label empty.
    EXPECT_EQ(next->findChild<Label>("stamboom_text")->getText().str(), "");
}

// Pages 9 and 11 enable their picture as the replay: the splash transition, the story's first
// level, the replay's own script after the shift table's, and a game scene waiting to come. The
// page between keeps its picture as its layout has it, without a handler.
TEST_F(DialogStamboomTest, PagesNineAndElevenReplayTheStory)
{
    openAlbum({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    for (int n : {9, 11}) {
        player()->setCurrentLevel(3, 4, 1);
        DialogStamboomItem* page = openPage(n);
        ASSERT_NE(page, nullptr);
        auto* frame = page->findChild<Button>("stamboom_frame");
        EXPECT_TRUE(frame->isEnabled()) << n;
        click(frame);
        ASSERT_NE(manager->getTransition(), nullptr);
        EXPECT_EQ(manager->getTransition()->getLuaTable()["marker"].toString().str(), "splash");
        EXPECT_EQ(player()->getEpisode(), 1);
        EXPECT_EQ(player()->getShiftId(), 1);
        EXPECT_EQ(player()->getLevel(), 1);
        EXPECT_EQ(player()->getLevelScriptPath().str(), "script/levels/jungle_1.lua");
        ASSERT_NE(manager->getPendingScene(), nullptr);
        EXPECT_NE(manager->getPendingScene()->getName().str().find("game"), std::string::npos);
        // Neither page nor album closes itself: the change of scene ends them.
        EXPECT_TRUE(scene->findDialog("stamboom"));
        EXPECT_EQ(pages().size(), 1u);
        manager->setPendingScene(nullptr);
        page->removeFromScene();
        frames(1, 16);
    }
    DialogStamboomItem* ten = openPage(10);
    ASSERT_NE(ten, nullptr);
    EXPECT_FALSE(ten->findChild<Button>("stamboom_frame")->isEnabled());
    click(ten->findChild("stamboom_frame", true));
    EXPECT_EQ(manager->getPendingScene(), nullptr);
}

// A "stamboomItem" that makes no page opens nothing and says so.
TEST_F(DialogStamboomTest, AnItemDescriptionOfAnotherClassOpensNothing)
{
    std::vector<std::string> logged;
    openAlbum({0}, "dialogs.stamboomItem = { class = 'CorDialog' }\n");
    setLogHook([&logged](const utf8string& line) { logged.push_back(line.str()); });
    EXPECT_EQ(openPage(0), nullptr);
    EXPECT_FALSE(scene->findDialog("stamboomItem"));
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [](const std::string& l) { return l.find("stamboomItem") != std::string::npos; }));
}

// Opened by the scrapbooks the album zooms them back once it has left its scene; opened without
// an opener (as the in-game menu does) its close leaves the scene as it was.
TEST_F(DialogStamboomTest, ClosingTheAlbumZoomsBackOnlyTheScrapbooksThatOpenedIt)
{
    open(std::string(kFamilyTree) + album({0}));
    scene = enter("scrapbooks");
    auto* books = dynamic_cast<SceneScrapBooks*>(scene.get());
    ASSERT_NE(books, nullptr);
    books->onCastClicked();
    frames(70, 16);
    tree = SmartPtr<DialogStamboom>(dynamic_cast<DialogStamboom*>(scene->findDialog("stamboom").get()));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getOpenerScene(), books);
    EXPECT_FLOAT_EQ(books->getBackground()->getScale().x, 2.0f);
    EXPECT_FALSE(books->findChild<Button>("cast")->isEnabled());

    click(tree->getOkButton());
    frames(3, 16);
    EXPECT_FALSE(scene->findDialog("stamboom"));
    frames(70, 16);
    EXPECT_FLOAT_EQ(books->getBackground()->getScale().x, 1.0f);
    EXPECT_TRUE(books->findChild<Button>("cast")->isEnabled());

    // The same album without an opener: the scrapbooks stay as they are.
    books->onCastClicked();
    frames(70, 16);
    scene->removeDialog(scene->findDialog("stamboom").get());
    frames(1, 16);
    EXPECT_FLOAT_EQ(books->getBackground()->getScale().x, 2.0f);
    tree = make<DialogStamboom>("stamboom");
    scene->openDialog(SmartPtr<Dialog>(tree.get()));
    frames(1, 16);
    click(tree->getOkButton());
    frames(70, 16);
    EXPECT_FALSE(scene->findDialog("stamboom"));
    EXPECT_FLOAT_EQ(books->getBackground()->getScale().x, 2.0f);
    EXPECT_FALSE(books->findChild<Button>("cast")->isEnabled());
}
