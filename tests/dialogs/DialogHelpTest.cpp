// The help: one page for every page number up to 13 whose header text exists, in order, each
// from the page blueprint with its picture, header and text; the strip's page layer and the strip
// end the dialog's children; missing layout parts are logged and skipped.
#include "DialogFixture.h"

#include "engine/app/Log.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DialogHelp.h"
#include "game/shell/SwipeSprite.h"

#include <algorithm>

using namespace NX2;
using namespace NX2::test;

namespace {

const char* const kHelp = R"(
dialogFadeTime = 0
blueprints = blueprints or {}
blueprints.help_item = { class = "Sprite", children = {
    { class = "Sprite", name = "help_frame" },
    { class = "Label", name = "help_header" },
    { class = "Label", name = "help_text" },
} }
dialogs.help = { class = "DialogHelp", components = {
    { class = "Sprite", name = "deco" },
    { class = "SwipeSprite", name = "swipe", sceneWidth = 800 },
    { class = "Button", name = "button_ok", image = "d01_pin:calendar" },
} }
)";

class DialogHelpTest : public DialogTest {
protected:
    void TearDown() override
    {
        help = nullptr;
        setLogHook(nullptr);
        DialogTest::TearDown();
    }

    // The help opened over the test's texts (and the test's own lines).
    void openHelp(const std::string& texts, const std::string& more = "")
    {
        open(std::string(kHelp) + texts + more);
        std::string list = "resourceList = {\n";
        for (int n : {1, 2, 5})
            list += "  { class = 'Image', id = '" + std::to_string(n) + "', sections = 'help', file = 'gfx/pin.png' },\n";
        write("script/help_resources.lua", list + "}\n");
        app->getResourceManager()->addResourceFile("script/help_resources.lua");
        app->getResourceManager()->readResourceList();
        setLogHook([this](const utf8string& line) { logged.push_back(line.str()); });
        help = make<DialogHelp>("help");
        ASSERT_NE(help, nullptr);
        scene->openDialog(SmartPtr<Dialog>(help.get()));
    }

    std::vector<std::string> pageNames() const
    {
        std::vector<std::string> names;
        for (const SmartPtr<SwipeSpriteItem>& item : help->getSwipe()->getItems())
            names.push_back(item->getFirstChild()->getName().str());
        return names;
    }

    // The dialog's last two children: the strip's page layer, then the strip.
    void expectStripLast() const
    {
        SwipeSprite* swipe = help->getSwipe();
        ASSERT_NE(swipe, nullptr);
        EXPECT_EQ(help->getLastChild(), swipe);
        EXPECT_EQ(swipe->getItemParent()->getSibling(), swipe);
        EXPECT_EQ(swipe->getItemParent()->getParent(), help.get());
    }

    bool wasLogged(const std::string& part) const
    {
        return std::any_of(logged.begin(), logged.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
    }

    SmartPtr<DialogHelp> help;
    std::vector<std::string> logged;
};

} // namespace

// Headers 1, 2, 5 and 14 and a text without its header (3): pages 1, 2 and 5 in that order, each
// with the picture of its number, its header and its text; a page without a body text is empty.
TEST_F(DialogHelpTest, PagesFollowTheHeaderTextsUpToThirteen)
{
    openHelp(R"(
texts.HELP_HEADER_1 = "One" texts.HELP_TEXT_1 = "First page"
texts.HELP_HEADER_2 = "Two" texts.HELP_TEXT_2 = "Second page"
texts.HELP_TEXT_3 = "No header"
texts.HELP_HEADER_5 = "Five"
texts.HELP_HEADER_14 = "Fourteen" texts.HELP_TEXT_14 = "Never"
)");
    EXPECT_EQ(help->getPageCount(), 13);
    ASSERT_NE(help->getSwipe(), nullptr);
    EXPECT_EQ(pageNames(), (std::vector<std::string>{"help1", "help2", "help5"}));
    const struct {
        const char* page;
        const char* image;
        const char* header;
        const char* text;
    } pages[] = {{"help1", "1:help", "One", "First page"}, {"help2", "2:help", "Two", "Second page"},
                 {"help5", "5:help", "Five", ""}};
    for (const auto& p : pages) {
        GameNode* page = help->findChild(p.page, true);
        ASSERT_NE(page, nullptr) << p.page;
        auto* frame = page->findChild<Sprite>("help_frame");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getImage(), app->getResourceManager()->getImage(p.image)) << p.page;
        EXPECT_NE(frame->getImage(), nullptr) << p.page;
        EXPECT_EQ(page->findChild<Label>("help_header")->getText(), p.header);
        EXPECT_EQ(page->findChild<Label>("help_text")->getText(), p.text);
    }
    expectStripLast();
    EXPECT_EQ(help->getSwipe()->getActiveItem(), 0);
    EXPECT_TRUE(logged.empty());

    // OK closes.
    frames(1, 16);
    help->findChild<Button>("button_ok")->callLuaHandler("onClick");
    frames(3, 16);
    EXPECT_FALSE(scene->hasDialog("help"));
}

// Without any header text the strip stays empty, and still the page layer and the strip end the
// dialog's children.
TEST_F(DialogHelpTest, WithoutPagesTheStripStillEndsTheChildren)
{
    openHelp("texts.HELP_TEXT_1 = 'Orphan'");
    EXPECT_TRUE(help->getSwipe()->getItems().empty());
    expectStripLast();
}

// A layout without its strip: logged, no pages, the dialog still shows.
TEST_F(DialogHelpTest, WithoutItsStripTheHelpShowsNoPages)
{
    openHelp("texts.HELP_HEADER_1 = 'One'", "dialogs.help.components[2] = { class = 'Sprite', name = 'swipe' }");
    EXPECT_EQ(help->getSwipe(), nullptr);
    EXPECT_TRUE(wasLogged("no strip \"swipe\""));
    EXPECT_EQ(help->findChild("help1", true), nullptr);
    EXPECT_TRUE(help->isVisible());
}

// Without the page blueprint: logged once, no pages, the strip still ends the children.
TEST_F(DialogHelpTest, WithoutThePageBlueprintNoPagesAreMade)
{
    openHelp("texts.HELP_HEADER_1 = 'One' texts.HELP_HEADER_2 = 'Two'", "blueprints.help_item = nil");
    EXPECT_TRUE(help->getSwipe()->getItems().empty());
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& l) { return l.find("\"help_item\"") != l.npos; }),
              1);
    expectStripLast();
}

// A page without its picture or labels is still added; each missing node is logged.
TEST_F(DialogHelpTest, APageWithoutItsNodesIsAddedAndTheGapsLogged)
{
    openHelp("texts.HELP_HEADER_1 = 'One'", "blueprints.help_item = { class = 'Sprite' }");
    EXPECT_EQ(pageNames(), (std::vector<std::string>{"help1"}));
    EXPECT_TRUE(wasLogged("no picture \"help_frame\""));
    EXPECT_TRUE(wasLogged("no label \"help_header\""));
    EXPECT_TRUE(wasLogged("no label \"help_text\""));
}
