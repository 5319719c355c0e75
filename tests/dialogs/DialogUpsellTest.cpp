// The more-games book: the first game's page as the scrapbooks open the book, its play button's
// link, the last page where the book stops, the cover when nobody opened it from the scrapbooks,
// and pages built without their pictures or texts.
#include "DialogFixture.h"

#include "engine/app/PlatformUtils.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DialogUpsell.h"
#include "game/shell/SceneScrapBooks.h"

#include <string>
#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

const char* const kUpsell = R"(
dialogFadeTime = 0
upsellURL = "https://www.example.com/more"
texts.UPSELL_c6 = "A bakery by the sea where the bread never waits and the gulls steal the crumbs."
texts.UPSELL_c10 = "The last game."
local function button(name, x, y) return { class = "Button", name = name, image = "d01_pin:calendar", x = x, y = y } end
dialogs.upsell = { class = "DialogUpsell", components = {
    { class = "Sprite", name = "book", image = "background_1:upsell", x = 80, y = 100 },
    button("prev", 100, 1300), button("next", 1800, 1300), button("back", 950, 1300),
} }
scenes.shelf = { class = "SceneScrapBooks", components = {
    { class = "Sprite", name = "background", image = "bar:scoredialog" },
} }
)";

class DialogUpsellTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        open(kUpsell);
        // Every printable character 10 units wide and 10 high, in a fill and an outline layer.
        std::string chars;
        for (int c = 32; c < 127; ++c)
            chars += "{c = " + std::to_string(c) + ", width = 10, sw = 10, sh = 10},";
        write("fonts/atlas.png", NX2Test::makeSolidPng(64, 32, 255, 255, 255, 255));
        write("fonts/f.lua", "return {image = {file = 'atlas.png'}, chars = {" + chars + "}, layers = {{}, {}}}");
        std::string list = "resourceList = {\n"
                           "  { class = 'Font', id = 'font_iphone_big', file = 'fonts/f.lua', sections = 'default' },\n"
                           "  { class = 'Image', id = 'button_play', sections = 'default', file = 'gfx/mark.png' },\n";
        for (int i = 1; i <= 5; ++i)
            list += "  { class = 'Image', id = 'background_" + std::to_string(i) +
                    "', sections = 'upsell', file = 'gfx/pin.png' },\n";
        // The second game's pictures are missing.
        for (const char* id : {"c6", "c8", "c9", "c10"}) {
            list += "  { class = 'Image', id = '" + std::string(id) + "', sections = 'upsell', file = 'gfx/wide.png' },\n";
            list += "  { class = 'Image', id = '" + std::string(id) +
                    "_logo', sections = 'upsell', file = 'gfx/pin.png' },\n";
        }
        write("script/upsell_resources.lua", list + "}\n");
        app->getResourceManager()->addResourceFile("script/upsell_resources.lua");
        app->getResourceManager()->readResourceList();
        setLaunchHook([this](const std::vector<std::string>& argv) {
            launched.push_back(argv.back());
            return true;
        });
    }

    void TearDown() override
    {
        book = nullptr;
        setLaunchHook(nullptr);
        DialogTest::TearDown();
    }

    // The book opened on the scene, by the scrapbooks when asked; the flip and fade run out.
    DialogUpsell& show(bool byScrapbooks)
    {
        if (byScrapbooks) {
            scene = enter("shelf");
            EXPECT_NE(dynamic_cast<SceneScrapBooks*>(scene.get()), nullptr);
        }
        book = make<DialogUpsell>("upsell");
        if (byScrapbooks)
            book->setOpenerScene(dynamic_cast<SceneScrapBooks*>(scene.get()));
        scene->openDialog(SmartPtr<Dialog>(book.get()));
        frames(140, 16);
        return *book;
    }

    void turnTo(int page)
    {
        book->goToPage(page, AnimTree::addToCurrentScene(utf8string()));
        frames(140, 16);
    }

    std::shared_ptr<Image> image(const std::string& key) { return app->getResourceManager()->getImage(key); }

    SmartPtr<DialogUpsell> book;
    std::vector<std::string> launched;
};

void expectAt(const GameNode& node, float x, float y)
{
    EXPECT_FLOAT_EQ(node.getX(), x) << node.getName().str();
    EXPECT_FLOAT_EQ(node.getY(), y) << node.getName().str();
}

} // namespace

// Opened by the scrapbooks the book turns at once to the first game, c6: its picture, the logo in
// the picture, the centred black text wrapped within 650, and the play button, whose click opens
// the game's link with the action "up" and the id c6 (the button keeps its own handler).
TEST_F(DialogUpsellTest, TheFirstPagePresentsTheSixthGame)
{
    DialogUpsell& upsell = show(true);
    ASSERT_EQ(upsell.getCurrentPage(), 1);
    Sprite* content = upsell.getPageContent();
    ASSERT_NE(content, nullptr);
    expectAt(*content, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(content->getFullColor().alpha, 1.0f);

    auto* picture = dynamic_cast<Sprite*>(content->getFirstChild());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getName().str(), "c6");
    expectAt(*picture, 195.38f, 227.38f);
    EXPECT_EQ(picture->getImage(), image("c6:upsell"));
    auto* logo = dynamic_cast<Sprite*>(picture->getFirstChild());
    ASSERT_NE(logo, nullptr);
    expectAt(*logo, 881.11f, -42.67f);
    EXPECT_EQ(logo->getImage(), image("c6_logo:upsell"));

    auto* text = dynamic_cast<Label*>(picture->getSibling());
    ASSERT_NE(text, nullptr);
    expectAt(*text, 1485.98f, 809.44f);
    // Centred on its point.
    EXPECT_GT(text->getAnchor().x, 0.0f);
    EXPECT_NEAR(text->getAnchor().x, text->getSize().x * 0.5f, 1.0f);
    EXPECT_NEAR(text->getAnchor().y, text->getSize().y * 0.5f, 1.0f);
    EXPECT_EQ(text->getText().str(), "A bakery by the sea where the bread never waits and the gulls steal the crumbs.");
    const Color black = text->getLayerColors().at(0);
    EXPECT_FLOAT_EQ(black.red, 0.0f);
    EXPECT_FLOAT_EQ(black.green, 0.0f);
    EXPECT_FLOAT_EQ(black.blue, 0.0f);
    EXPECT_FLOAT_EQ(black.alpha, 1.0f);
    EXPECT_FLOAT_EQ(text->getLayerAlpha(1), 0.0f);
    EXPECT_FLOAT_EQ(text->getTextScale(), 1.1538461f);
    EXPECT_FLOAT_EQ(text->getMaxWidth(), 650.0f);
    EXPECT_EQ(text->getAlign(), Label::ALIGN_CENTER);
    EXPECT_EQ(text->getWrapStyle(), WRAP_WORD);
    EXPECT_GT(text->getLineCount(), 1);

    auto* play = dynamic_cast<Button*>(text->getSibling());
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getName().str(), "c6");
    expectAt(*play, 1279.11f, 974.05f);
    EXPECT_EQ(play->getImage(), image("button_play:default"));
    play->callLuaHandler("onClick");
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].rfind("https://www.example.com/more?ac=up&", 0), 0u) << launched[0];
    EXPECT_NE(launched[0].find("&id=c6&"), std::string::npos) << launched[0];

    // An address that is no web page opens nothing.
    run("upsellURL = 'javascript:alert(1)'");
    play->callLuaHandler("onClick");
    EXPECT_EQ(launched.size(), 1u);
}

// The fifth page shows c10 and hides the next button; a drag that would turn forward does nothing.
TEST_F(DialogUpsellTest, TheFifthPageIsTheLast)
{
    DialogUpsell& upsell = show(true);
    turnTo(4);
    EXPECT_TRUE(upsell.getNextButton()->isVisible());
    upsell.nextPage();
    frames(140, 16);
    ASSERT_EQ(upsell.getCurrentPage(), 5);
    EXPECT_EQ(upsell.getPageContent()->getFirstChild()->getName().str(), "c10");
    EXPECT_FALSE(upsell.getNextButton()->isVisible());

    Sprite* shown = upsell.getPageContent();
    MouseMessageData press;
    press.x = 500.0f;
    press.y = 700.0f;
    upsell.onMouseLeftDown(&press);
    MouseMessageData release = press;
    release.x = 900.0f;
    EXPECT_FALSE(upsell.onMouseLeftUp(&release));
    frames(10, 16);
    EXPECT_EQ(upsell.getCurrentPage(), 5);
    EXPECT_EQ(upsell.getPageContent(), shown);
    static_cast<Sprite*>(upsell.getPageContent()->getLastChild())->callLuaHandler("onClick");
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_NE(launched[0].find("&id=c10&"), std::string::npos) << launched[0];
}

// Opened otherwise the book waits on its cover.
TEST_F(DialogUpsellTest, WithoutTheScrapbooksTheBookStaysClosed)
{
    DialogUpsell& upsell = show(false);
    EXPECT_EQ(upsell.getCurrentPage(), 0);
    EXPECT_EQ(upsell.getPageContent(), nullptr);
    EXPECT_EQ(upsell.getBook()->getImage(), image("background_1:upsell"));
}

// A game without its pictures or text still gets its page: the sprites without images, the text
// empty, the play button in its place.
TEST_F(DialogUpsellTest, AGameWithoutPicturesOrTextStillGetsItsPage)
{
    DialogUpsell& upsell = show(true);
    turnTo(2);
    Sprite* content = upsell.getPageContent();
    ASSERT_NE(content, nullptr);
    auto* picture = dynamic_cast<Sprite*>(content->getFirstChild());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getName().str(), "c7");
    EXPECT_EQ(picture->getImage(), nullptr);
    EXPECT_EQ(dynamic_cast<Sprite*>(picture->getFirstChild())->getImage(), nullptr);
    EXPECT_EQ(dynamic_cast<Label*>(picture->getSibling())->getText().str(), "");
    auto* play = dynamic_cast<Button*>(content->getLastChild());
    ASSERT_NE(play, nullptr);
    expectAt(*play, 1279.11f, 974.05f);
}
