// The page book over small frames: the opening and closing flips and the input they hold back,
// turns between pages with their cross-fade, clamped and refused turns, the drag that turns, the
// back button, the next button's highlight, the opener's zoom back and a layout without its parts.
#include "DialogFixture.h"

#include "engine/app/Message.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Button.h"
#include "game/dialogs/PageBookDialog.h"
#include "game/shell/SceneScrapBooks.h"

#include <functional>
#include <string>
#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

// A book of four pages whose page content is one empty sprite named after its page.
class TestBook : public PageBookDialog {
public:
    using TestBookFactory = NodeFactoryOf<TestBook>;

    // A book of four pages after the cover; its Lua class is TestBook.
    TestBook() : PageBookDialog("testbook", 4) { setLuaClass("TestBook"); }
    static void registerClass(LuaState* state)
    {
        // TestBook is registered with CorDialog as its parent Lua class.
        registerLuaClass(state, "TestBook", "CorDialog", &CorDialog::registerClass, nullptr);
    }
    // Exposes the protected setter so a test can switch on opening by a vertical drag.
    void opensOnVerticalRelease() { setOpensOnVerticalRelease(true); }

    // The pages whose content was built, in order. Tests compare its size before and after a turn
    // to tell whether the turn built a page.
    std::vector<int> built;

protected:
    // placeAfterBook puts the new content right after the book sprite, where the tests look for it
    // with getBook()->getSibling(). The modifier argument is not used.
    void buildPage(std::shared_ptr<Modifier>&) override
    {
        const SmartPtr<Sprite> content(new Sprite());
        content->setName("page" + std::to_string(getCurrentPage()));
        placeAfterBook(content.get());
        setPageContent(content);
        built.push_back(getCurrentPage());
    }
};

// The sound id whose plays the tests count with played().
const char* const kFlip = "flip_photo_album_page";

// In "book" the book sprite starts on background_1, there is a title, prev, next and back buttons,
// and next has an arrow_tip child. broken_book has no title, no back button and no tip. "shelf" is
// a SceneScrapBooks scene with a background that a book can zoom back.
const char* const kBook = R"(
dialogFadeTime = 0
local function button(name, x, y, children)
    return { class = "Button", name = name, image = "arrow:testbook", x = x, y = y, children = children }
end
dialogs.book = { class = "TestBook", components = {
    { class = "Sprite", name = "book", image = "background_1:testbook", x = 400, y = 200 },
    { class = "Sprite", name = "title", image = "arrow:testbook", x = 900, y = 250 },
    button("prev", 100, 1300),
    button("next", 1800, 1300, { { class = "Sprite", name = "arrow_tip", image = "arrow:testbook" } }),
    button("back", 950, 1300),
} }
dialogs.broken_book = { class = "TestBook", components = {
    { class = "Sprite", name = "book", image = "background_1:testbook" },
    button("prev", 100, 1300),
    button("next", 1800, 1300),
} }
scenes.shelf = { class = "SceneScrapBooks", components = {
    { class = "Sprite", name = "background", image = "bar:scoredialog" },
} }
)";

class PageBookTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // An InputHandler entry is added to the fixture's extra entries before the descriptions
        // are opened.
        moreEntries = "  { name = \"InputHandler\" },\n";
        open(kBook);
        // The descriptions name the class "TestBook", so its factory must be registered before
        // make<TestBook> is called.
        app->getObjectFactory()->registerFactory("TestBook", std::make_shared<TestBook::TestBookFactory>());
        std::string list = "resourceList = {\n"
                           "  { class = 'Image', id = 'arrow', sections = 'testbook', file = 'gfx/pin.png' },\n"
                           "  { class = 'Sound', id = 'flip_photo_album_page', sections = 'sound',"
                           " file = 'sfx/tone.wav' },\n";
        // Five page pictures, 210 to 250 wide, with different colours, are listed as background_1
        // to background_5. The flips show 2 to 5, and the closed book is 1.
        for (int i = 1; i <= 5; ++i) {
            const std::string file = "gfx/page" + std::to_string(i) + ".png";
            write(file, NX2Test::makeSolidPng(200 + 10 * i, 160, 40 * i, 60, 60, 255));
            list += "  { class = 'Image', id = 'background_" + std::to_string(i) +
                    "', sections = 'testbook', file = '" + file + "' },\n";
        }
        write("script/book_resources.lua", list + "}\n");
        app->getResourceManager()->addResourceFile("script/book_resources.lua");
        app->getResourceManager()->readResourceList();
    }

    void TearDown() override
    {
        // The fixture's reference to the book is dropped before the base teardown runs.
        book = nullptr;
        DialogTest::TearDown();
    }

    // The book made and opened in the scene; its removals from the scene are counted.
    TestBook& show(const char* name = "book")
    {
        book = make<TestBook>(name);
        run("removals = 0");
        // Each call to the book's onHide adds one to the Lua counter read by removals().
        book->getLuaTable()["onHide"] = run("result = function() removals = removals + 1 end");
        scene->openDialog(SmartPtr<Dialog>(book.get()));
        return *book;
    }

    int removals() { return run("result = removals").toInt(); }

    std::shared_ptr<Image> image(int number)
    {
        return app->getResourceManager()->getImage("background_" + std::to_string(number) + ":testbook");
    }

    // Turned to the page and left until every step of the turn has run.
    void turnTo(int page)
    {
        // 140 frames of 16 ms, 2240 ms, is enough for an opening flip and the content fades that
        // follow.
        book->goToPage(page, AnimTree::addToCurrentScene(utf8string()));
        frames(140, 16);
    }

    // The nodes after the back button: the flip's frames while it runs.
    std::vector<Sprite*> flipFrames() const
    {
        // Flip frames sit as siblings after the back button. Obsolete nodes are skipped, and a
        // node that is not a Sprite is recorded as null.
        std::vector<Sprite*> found;
        for (GameNode* node = book->getBackButton()->getSibling(); node; node = node->getSibling())
            if (!node->isObsolete())
                found.push_back(dynamic_cast<Sprite*>(node));
        return found;
    }

    // A press at (1000, 700) and a release offset by (dx, dy). The return value is whether
    // onMouseLeftUp consumed the release.
    bool release(float dx, float dy)
    {
        MouseMessageData press;
        press.x = 1000.0f;
        press.y = 700.0f;
        book->onMouseLeftDown(&press);
        MouseMessageData up;
        up.x = press.x + dx;
        up.y = press.y + dy;
        return book->onMouseLeftUp(&up);
    }

    // Posted messages go through the application's queue and reach the book only when frames run.
    void post(uint32_t id, float x, float y)
    {
        auto data = std::make_shared<MouseMessageData>();
        data->x = x;
        data->y = y;
        app->postMessage(Message(id, data));
    }

    // Valid only for Sprites; any other node makes the cast null.
    static float alpha(const GameNode* node) { return dynamic_cast<const Sprite*>(node)->getFullColor().alpha; }

    // Scale steps of the scene acting on the node, finished ones included until they are purged.
    static int scaleSteps(const Modifier& modifier, const GameNode* node)
    {
        int count = 0;
        if (dynamic_cast<const ModifierScale*>(&modifier) && modifier.lockClient().get() == node)
            ++count;
        if (auto* group = dynamic_cast<const ModifierGroup*>(&modifier))
            for (const auto& inner : group->getContents())
                count += scaleSteps(*inner, node);
        for (const auto& child : modifier.getChildren())
            count += scaleSteps(*child, node);
        return count;
    }

    // Holds the shown book beyond show(), so tests can keep a reference to it.
    SmartPtr<TestBook> book;
};

TEST_F(PageBookTest, TheOpeningFlipRunsItsFramesAndHoldsInputBackUntilItEnds)
{
    TestBook& b = show();
    EXPECT_FLOAT_EQ(alpha(b.getPrevButton()), 0.0f);
    // Neither show sound, darkening nor fade of the common dialog.
    EXPECT_FLOAT_EQ(b.getFullColor().alpha, 1.0f);
    // On the cover, next has an additive highlight child that uses the button's own picture.
    ASSERT_NE(b.getNextHighlight(), nullptr);
    EXPECT_EQ(b.getNextHighlight()->getParent(), b.getNextButton());
    EXPECT_EQ(b.getNextHighlight()->getBlendMode(), GraphicsSettings::ADDITIVE);
    EXPECT_EQ(b.getNextHighlight()->getImage(), b.getNextButton()->getImage());
    EXPECT_EQ(played(kFlip), 0);

    // Turning from the cover to page 1 plays the flip once, locks input and hides back while the
    // flip runs.
    b.nextPage();
    EXPECT_EQ(b.getCurrentPage(), 1);
    EXPECT_EQ(played(kFlip), 1);
    EXPECT_FALSE(b.isSelfInputActive());
    EXPECT_FALSE(b.isChildrenInputActive());
    EXPECT_FALSE(b.getBackButton()->isVisible());
    const std::vector<Sprite*> frames4 = flipFrames();
    // Four frames, pictures 2 to 5. The first three are at scale 2 and the last at 1, and all
    // start unseen.
    ASSERT_EQ(frames4.size(), 4u);
    // Keeping the frames alive lets the test check that they are detached once the flip ends.
    const std::vector<SmartPtr<Sprite>> held(frames4.begin(), frames4.end());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frames4[i]->getImage(), image(i + 2)) << i;
        EXPECT_FLOAT_EQ(frames4[i]->getScale().x, i < 3 ? 2.0f : 1.0f) << i;
        EXPECT_FLOAT_EQ(alpha(frames4[i]), 0.0f) << i;
    }
    // The page is there at once, unseen, right above the book.
    ASSERT_NE(b.getPageContent(), nullptr);
    EXPECT_EQ(b.getBook()->getSibling(), b.getPageContent());
    EXPECT_FLOAT_EQ(alpha(b.getPageContent()), 0.0f);

    // 15 frames of 5 ms: at 75 ms the first frame is half in, and the book is still fully visible.
    frames(15, 5);
    EXPECT_NEAR(alpha(frames4[0]), 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(alpha(b.getBook()), 1.0f);
    frames(15, 5);
    EXPECT_FLOAT_EQ(alpha(b.getBook()), 0.0f);
    // After 197 frames, 985 ms, the book still shows picture 1. One more frame, at 990 ms, shows
    // the last flip frame fully and switches the book to picture 5.
    frames(167, 5);
    EXPECT_EQ(b.getBook()->getImage(), image(1));
    frames(1, 5);
    EXPECT_FLOAT_EQ(alpha(frames4[3]), 1.0f);
    EXPECT_EQ(b.getBook()->getImage(), image(5));
    // At 1005 ms input is still locked. At 1010 ms it returns, the frames are gone and the book is
    // opaque.
    frames(3, 5);
    EXPECT_FALSE(b.isSelfInputActive());
    EXPECT_FALSE(b.getBackButton()->isVisible());
    EXPECT_EQ(flipFrames().size(), 4u);
    frames(1, 5);
    EXPECT_TRUE(b.isSelfInputActive());
    EXPECT_TRUE(b.isChildrenInputActive());
    EXPECT_TRUE(b.getBackButton()->isVisible());
    EXPECT_FLOAT_EQ(alpha(b.getBook()), 1.0f);
    EXPECT_TRUE(flipFrames().empty());
    for (const SmartPtr<Sprite>& frame : held)
        EXPECT_EQ(frame->getParent(), nullptr);
    // The page fades in over a second from the flip's end; prev stays away on page 1.
    frames(100, 5);
    // 100 frames of 5 ms is 500 ms of a one-second fade, so half in.
    EXPECT_NEAR(alpha(b.getPageContent()), 0.5f, 1e-4);
    EXPECT_FALSE(b.getPrevButton()->isVisible());
    EXPECT_TRUE(b.getNextButton()->isVisible());
    EXPECT_EQ(b.built, std::vector<int>{1});
}

TEST_F(PageBookTest, TurnsBetweenPagesKeepInputAndCrossFadeTheContent)
{
    TestBook& b = show();
    turnTo(1);
    const SmartPtr<Sprite> first(b.getPageContent());
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(alpha(first.get()), 1.0f);

    // A turn between two pages keeps input, runs no flip frames, and builds new content right
    // above the book.
    b.nextPage();
    EXPECT_EQ(b.getCurrentPage(), 2);
    EXPECT_TRUE(b.isSelfInputActive());
    EXPECT_TRUE(flipFrames().empty());
    const SmartPtr<Sprite> second(b.getPageContent());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(b.getBook()->getSibling(), second.get());
    EXPECT_TRUE(b.getPrevButton()->isVisible());
    EXPECT_TRUE(b.getPrevButton()->isEnabled());
    // At 200 ms the old page is half faded and the new one has not started. The old page is
    // detached by 405 ms, and the new one is half in by 800 ms.
    frames(40, 5);
    EXPECT_NEAR(alpha(first.get()), 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(alpha(second.get()), 0.0f);
    frames(41, 5);
    EXPECT_EQ(first->getParent(), nullptr);
    frames(79, 5);
    EXPECT_NEAR(alpha(second.get()), 0.5f, 1e-4);

    // Half faded in: it goes in half the time.
    b.nextPage();
    const SmartPtr<Sprite> third(b.getPageContent());
    frames(20, 5);
    // Starting from 0.5, the leaving page reaches 0.25 after 100 ms and is gone by 205 ms, against
    // 405 ms for a page that was fully visible.
    EXPECT_NEAR(alpha(second.get()), 0.25f, 1e-4);
    frames(21, 5);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_NE(third->getParent(), nullptr);
    // Every turn, page to page included, plays the flip sound once.
    EXPECT_EQ(b.built, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(played(kFlip), 3);
}

TEST_F(PageBookTest, RefusedTurnsOnlyTakeTheHighlightAndFarTurnsAreClamped)
{
    struct Row {
        int from;
        std::function<void(TestBook&)> turn;
        int to;
        bool moves;
    };
    // The first three rows are refused turns: next on page 4, prev on the cover, and a turn to the
    // page already shown. Then -3 is clamped to the cover and 99 to page 4.
    const Row rows[] = {
        {4, [](TestBook& b) { b.nextPage(); }, 4, false},
        {0, [](TestBook& b) { b.prevPage(); }, 0, false},
        {2, [](TestBook& b) { b.goToPage(2, AnimTree::addToCurrentScene(utf8string())); }, 2, false},
        {2, [](TestBook& b) { b.goToPage(-3, AnimTree::addToCurrentScene(utf8string())); }, 0, true},
        {1, [](TestBook& b) { b.goToPage(99, AnimTree::addToCurrentScene(utf8string())); }, 4, true},
    };
    for (const Row& row : rows) {
        TestBook& b = show();
        if (row.from > 0)
            turnTo(row.from);
        // A foreign child on the next button lets the test show that only the book's own highlight
        // is removed.
        const SmartPtr<Sprite> other(new Sprite());
        b.getNextButton()->addChild(other.get());
        const size_t builds = b.built.size();
        const int flips = played(kFlip);
        const SmartPtr<Sprite> content(b.getPageContent());
        if (row.from == 0) {
            ASSERT_NE(b.getNextHighlight(), nullptr);
        }

        row.turn(b);
        EXPECT_EQ(b.getCurrentPage(), row.to) << row.from;
        EXPECT_EQ(played(kFlip) - flips, row.moves ? 1 : 0) << row.from;
        // A build happens only on a move to a page above the cover; closing to the cover builds
        // nothing.
        EXPECT_EQ(b.built.size() - builds, size_t(row.moves && row.to > 0 ? 1 : 0)) << row.from;
        // Any turn, refused or not, takes the highlight away.
        EXPECT_EQ(b.getNextHighlight(), nullptr) << row.from;
        frames(80, 16);
        // After 1280 ms, prev shows only from page 2 on, and next only below page 4.
        EXPECT_EQ(b.getPrevButton()->isVisible() && alpha(b.getPrevButton()) > 0.0f, row.to > 1) << row.from;
        EXPECT_EQ(b.getNextButton()->isVisible(), row.to < 4) << row.from;
        if (!row.moves) {
            EXPECT_EQ(b.getPageContent(), content.get()) << row.from;
        }
        // Only the book's own highlight goes.
        EXPECT_EQ(other->getParent(), b.getNextButton()) << row.from;
        // Each row's book is removed and a frame runs before the next row shows a fresh one.
        scene->removeDialog(&b);
        frames(1, 16);
    }
}

TEST_F(PageBookTest, SidewaysDragsTurnPagesAndAreConsumedWhenTheyDo)
{
    struct Row {
        int from;
        float dx, dy;
        bool consumed;
        int to;
    };
    // Edge rows: dx 351 turns, dx 350 does not, and dy 99 still turns while dy 100 blocks the
    // turn. Positive dx goes forward. A drag past the last page or the cover, or a purely vertical
    // drag on a page, is not consumed.
    const Row rows[] = {
        {1, 351.0f, 99.0f, true, 2},   {1, 351.0f, 100.0f, false, 1}, {1, 350.0f, 0.0f, false, 1},
        {2, -351.0f, -99.0f, true, 1}, {4, 400.0f, 0.0f, false, 4},   {0, -400.0f, 0.0f, false, 0},
        {1, 0.0f, -300.0f, false, 1},
    };
    for (const Row& row : rows) {
        TestBook& b = show();
        if (row.from > 0)
            turnTo(row.from);
        EXPECT_EQ(release(row.dx, row.dy), row.consumed) << row.dx << "," << row.dy;
        EXPECT_EQ(b.getCurrentPage(), row.to) << row.dx << "," << row.dy;
        scene->removeDialog(&b);
        frames(1, 16);
    }

    // On the cover a drag up or down opens a book that asks for it; only there.
    TestBook& b = show();
    // Before opting in, a vertical drag on the cover does nothing. After it, the drag opens page
    // 1, but the release is still reported as not consumed.
    release(0.0f, 100.0f);
    EXPECT_EQ(b.getCurrentPage(), 0);
    b.opensOnVerticalRelease();
    EXPECT_FALSE(release(10.0f, -100.0f));
    EXPECT_EQ(b.getCurrentPage(), 1);
}

TEST_F(PageBookTest, ClosingFromTheFirstPageTakesTheBookAwayAndZoomsTheOpenerBack)
{
    scene = enter("shelf");
    auto* shelf = dynamic_cast<SceneScrapBooks*>(scene.get());
    ASSERT_NE(shelf, nullptr);
    TestBook& b = show();
    b.setOpenerScene(shelf);
    turnTo(1);
    // The opener's background is set to scale 2 so the zoom back to 1 can be seen.
    shelf->getBackground()->setUniformScale(2.0f);

    // A backward drag on page 1 is consumed and starts closing to the cover.
    EXPECT_TRUE(release(-351.0f, 0.0f));
    EXPECT_EQ(b.getCurrentPage(), 0);
    EXPECT_FALSE(b.isSelfInputActive());
    const std::vector<Sprite*> frames4 = flipFrames();
    ASSERT_EQ(frames4.size(), 4u);
    // Closing lays the frames the other way: the first to fade in is on top.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frames4[i]->getImage(), image(i + 1)) << i;
    // The page fades out first: the flip starts 300 ms later.
    frames(257, 5);
    // At 1285 ms the book still shows picture 5. At 1290 ms, 300 ms after the opening flip's 990
    // ms switch, it shows picture 1.
    EXPECT_EQ(b.getBook()->getImage(), image(5));
    EXPECT_FLOAT_EQ(alpha(b.getPrevButton()), 0.0f);
    frames(1, 5);
    EXPECT_EQ(b.getBook()->getImage(), image(1));
    // At 1305 ms the book is still in the scene. At 1310 ms it is gone, and onHide has run once.
    frames(3, 5);
    EXPECT_EQ(scene->findDialog("book"), SmartPtr<Dialog>(&b));
    frames(1, 5);
    EXPECT_EQ(scene->findDialog("book"), nullptr);
    EXPECT_EQ(removals(), 1);
    // The closing adds exactly one scale step on the opener's background.
    EXPECT_EQ(scaleSteps(*scene->getModifierRoot(), shelf->getBackground()), 1);
    // After 1120 ms the background is back at scale 1, and onHide has not run again.
    frames(70, 16);
    EXPECT_FLOAT_EQ(shelf->getBackground()->getScale().x, 1.0f);
    EXPECT_EQ(removals(), 1);
}

TEST_F(PageBookTest, BackClosesFromAnyPageAndKeepsThePageNumber)
{
    // Without an opener the closed book stays.
    TestBook& b = show();
    turnTo(3);
    const int flips = played(kFlip);
    // Back from page 3 keeps the page number but drops the content and shows the cover picture,
    // with no flip sound.
    b.onBack();
    EXPECT_FALSE(b.isSelfInputActive());
    frames(90, 16);
    EXPECT_EQ(b.getCurrentPage(), 3);
    EXPECT_EQ(b.getPageContent(), nullptr);
    EXPECT_EQ(b.getBook()->getImage(), image(1));
    EXPECT_FALSE(b.getBackButton()->isVisible());
    EXPECT_TRUE(b.isSelfInputActive());
    EXPECT_EQ(played(kFlip), flips);
    EXPECT_EQ(scene->findDialog("book"), SmartPtr<Dialog>(&b));

    // In the shelf scene the book gets an opener, so the same back now removes it from the scene.
    scene = enter("shelf");
    TestBook& opened = show();
    opened.setOpenerScene(dynamic_cast<SceneScrapBooks*>(scene.get()));
    turnTo(3);
    opened.onBack();
    frames(90, 16);
    EXPECT_EQ(opened.getCurrentPage(), 3);
    EXPECT_EQ(scene->findDialog("book"), nullptr);
    EXPECT_EQ(removals(), 1);
}

// The title heads the open pages only: hidden on the cover, through both flips, and back on the cover.
TEST_F(PageBookTest, TheTitleShowsOnlyWhileTheBookLiesOpen)
{
    TestBook& b = show();
    GameNode* title = b.findChild("title", true);
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->isVisible());
    // At 320 ms the opening flip is still running and the title stays hidden. At 2240 ms the title
    // is shown.
    b.goToPage(1, AnimTree::addToCurrentScene(utf8string()));
    frames(20, 16);
    EXPECT_FALSE(title->isVisible()) << "during the opening flip";
    frames(120, 16);
    EXPECT_TRUE(title->isVisible());
    turnTo(2);
    EXPECT_TRUE(title->isVisible());
    // Back hides the title at once, before the closing ends.
    b.onBack();
    EXPECT_FALSE(title->isVisible());
    frames(90, 16);
    EXPECT_FALSE(title->isVisible());
    EXPECT_EQ(b.getBook()->getImage(), image(1));
}

TEST_F(PageBookTest, AClickOnNextTurnsOnePageAndTheScriptsMouseHooksStayQuiet)
{
    TestBook& b = show();
    turnTo(1);
    // Every Lua mouse hook on the book adds to one counter; it reading 0 after the click shows
    // none was called.
    run("hooks = 0");
    for (const char* hook : {"onMouseDown", "onMouseLeftDown", "onMouseLeftUp", "onMouseMoved"})
        b.getLuaTable()[hook] = run("result = function() hooks = hooks + 1 end");
    // Moving, pressing and releasing on the next button's screen centre, through the queue, turns
    // exactly one page.
    const Point_t<float> at = b.getNextButton()->getScreenCenter();
    post(MSG_MOUSE_MOVED, at.x, at.y);
    post(MSG_MOUSE_LEFT_DOWN, at.x, at.y);
    post(MSG_MOUSE_LEFT_UP, at.x, at.y);
    frames(30, 16);
    EXPECT_EQ(b.getCurrentPage(), 2);
    EXPECT_EQ(run("result = hooks").toInt(), 0);
}

TEST_F(PageBookTest, HoveringNextFadesItsHighlightOnceAndItNeverReturns)
{
    TestBook& b = show();
    const SmartPtr<Sprite> highlight(b.getNextHighlight());
    ASSERT_NE(highlight, nullptr);
    Sprite* tip = b.getNextButton()->findChild<Sprite>("arrow_tip");
    ASSERT_NE(tip, nullptr);
    const Point_t<float> at = b.getNextButton()->getScreenCenter();
    // Hovering on all the while: the fade is not started over.
    const auto hover = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            post(MSG_MOUSE_MOVED, at.x + float(i % 2), at.y);
            frames(1, 10);
        }
    };
    // After 100 ms of hovering the book has let go of the highlight, which is about half faded. It
    // is detached after 210 ms.
    hover(10);
    EXPECT_EQ(b.getNextHighlight(), nullptr);
    EXPECT_NEAR(alpha(highlight.get()), 0.5f, 0.06f);
    hover(11);
    EXPECT_EQ(highlight->getParent(), nullptr);
    turnTo(1);
    // Turning pages does not bring the highlight back.
    turnTo(2);
    EXPECT_EQ(b.getNextHighlight(), nullptr);
    // The button's own child stays, alone.
    EXPECT_EQ(b.getNextButton()->getFirstChild(), tip);
    EXPECT_EQ(tip->getSibling(), nullptr);
}

TEST_F(PageBookTest, ABookWithoutItsPartsLeavesWhenShownAndItsOpenerZoomsBack)
{
    scene = enter("shelf");
    auto* shelf = dynamic_cast<SceneScrapBooks*>(scene.get());
    shelf->getBackground()->setUniformScale(2.0f);
    book = make<TestBook>("broken_book");
    book->setOpenerScene(shelf);
    // A book without its parts leaves the scene as soon as it is opened and gets no highlight.
    scene->openDialog(SmartPtr<Dialog>(book.get()));
    EXPECT_EQ(scene->findDialog("broken_book"), nullptr);
    EXPECT_EQ(book->getNextHighlight(), nullptr);
    // Turning it does nothing either.
    book->nextPage();
    book->onBack();
    EXPECT_EQ(book->getCurrentPage(), 0);
    frames(70, 16);
    EXPECT_FLOAT_EQ(shelf->getBackground()->getScale().x, 1.0f);
}

} // namespace

namespace {

TEST_F(PageBookTest, ABookOutlivingItsOpenerLeavesWithoutTellingIt)
{
    scene = enter("shelf");
    TestBook& b = show();
    b.setOpenerScene(dynamic_cast<SceneScrapBooks*>(scene.get()));
    turnTo(1);
    // The scene changes with the book still open, as a replay from the album does.
    scene = enter("egg");
    // Two frames after the scene change, the book no longer has an opener. Back and
    // removeFromScene then run without it, and the page stays 1.
    frames(2, 16);
    EXPECT_EQ(b.getOpenerScene(), nullptr);
    b.onBack();
    frames(90, 16);
    b.removeFromScene();
    EXPECT_EQ(b.getCurrentPage(), 1);
}

} // namespace
