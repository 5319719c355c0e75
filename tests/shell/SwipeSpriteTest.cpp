// Swipe strips driven like the running program: messages through the application's input handler,
// the pointer of the window read by the drag ticks, frames of the task manager. Glides, the jump
// and re-snap of an index out of range, the drag threshold and the rubber band, flicks, the arrows'
// wide hit area and the Left key, and a strip that may not be swiped.
#include "game/shell/SwipeSprite.h"

#include "ShellFixture.h"
#include "engine/app/InputHandler.h"
#include "engine/app/KeyCodes.h"
#include "engine/app/Message.h"
#include "engine/app/Task.h"
#include "engine/scene/GameTree.h"
#include "engine/script/LuaBinding.h"
#include "engine/widgets/Button.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NX2;

namespace {

class PointerWindow : public GameWindow {
public:
    using GameWindow::GameWindow;
    void setCursorAt(int x, int y) { m_cursorClientPosition = {x, y}; }
};

class PointerApp : public test::HeadlessGameApp {
public:
    using HeadlessGameApp::HeadlessGameApp;
    PointerWindow* window = nullptr;

protected:
    std::shared_ptr<GameWindow> createGameWindow(const utf8string&, int, int, int unitWidth, int unitHeight, int,
                                                 int) override
    {
        auto made = std::make_shared<PointerWindow>(this);
        made->setUnitSize(float(unitWidth), float(unitHeight));
        made->setSize(1024, 768);
        made->updateGameArea();
        window = made.get();
        return made;
    }
};

// Three pages 200 wide in a strip 400 wide at x 100: page k rests at 200 - 200 k.
class SwipeSpriteTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        write("script/Application.lua", "return {\n"
                                        "  { name = \"Application\", gameId = \"ShellTest\" },\n"
                                        "  { name = \"GameTree\" },\n"
                                        "  { name = \"AnimTree\" },\n"
                                        "  { name = \"TaskManager\" },\n"
                                        "  { name = \"GameWindow\", width = 1024, height = 768, fullScreen = false },\n"
                                        "  { name = \"InputHandler\" },\n"
                                        "}\n");
        app = std::make_unique<PointerApp>(data);
        pointerApp = static_cast<PointerApp*>(app.get());
        Application::setInstance(app.get());
        app->init();
        ASSERT_TRUE(app->isRunning());
        ASSERT_NE(app->getInputHandler(), nullptr);
        ASSERT_NE(pointerApp->window, nullptr);
    }

    // The content layer first, so that the strip lies in front of the pages.
    SmartPtr<SwipeSprite> makeStrip(const char* description, int pages, bool refresh)
    {
        const LuaVar desc = evaluate(std::string("result = ") + description);
        SmartPtr<GameNode> made = app->getObjectFactory()->create(desc);
        SmartPtr<SwipeSprite> strip(dynamic_cast<SwipeSprite*>(made.get()));
        EXPECT_NE(strip, nullptr);
        if (!strip)
            return strip;
        for (int i = 0; i < pages; ++i)
            strip->addItem(SmartPtr<GameNode>(new Sprite(0.0f, 0.0f, 200.0f, 100.0f)), refresh);
        app->getGameTree()->addChild(strip->getItemParent());
        app->getGameTree()->addChild(strip.get());
        return strip;
    }

    void frames(int count, int ms)
    {
        for (int i = 0; i < count; ++i)
            app->getTaskManager()->runTasks(ms);
    }

    void mouse(uint32_t id, float x, float y = 50.0f)
    {
        auto data = std::make_shared<MouseMessageData>();
        data->x = x;
        data->y = y;
        app->postMessage(Message(id, data));
    }

    void key(uint32_t id, uint32_t code)
    {
        auto data = std::make_shared<KeyboardMessageData>();
        data->key = code;
        app->postMessage(Message(id, data));
    }

    PointerApp* pointerApp = nullptr;
};

const char* const kStrip = "{ class = 'SwipeSprite', x = 100, y = 0, sceneWidth = 400 }";

TEST_F(SwipeSpriteTest, UnrefreshedPagesGlideFromZeroAndAnIndexOutOfRangeJumpsThenResnaps)
{
    SmartPtr<SwipeSprite> strip = makeStrip(kStrip, 3, false);
    ASSERT_TRUE(strip);
    EXPECT_FLOAT_EQ(strip->getRestPosition(0), 200.0f);
    EXPECT_FLOAT_EQ(strip->getRestPosition(2), -200.0f);
    EXPECT_FLOAT_EQ(strip->getItems()[1]->getX(), 200.0f);
    frames(1, 0);
    EXPECT_FLOAT_EQ(strip->getItemParent()->getX(), 0.0f);
    frames(3, 100);
    EXPECT_NEAR(strip->getItemParent()->getX(), 100.0f, 1e-3);
    frames(3, 100);
    EXPECT_FLOAT_EQ(strip->getItemParent()->getX(), 200.0f);

    // Through the script property: a jump, clamped where a position is needed, kept as given.
    strip->getLuaTable()["activeItem"] = 5;
    EXPECT_EQ(strip->getActiveItem(), 5);
    EXPECT_FLOAT_EQ(strip->getItemParent()->getX(), -200.0f);
    EXPECT_TRUE(strip->getLeftButton()->isVisible());
    EXPECT_FALSE(strip->getRightButton()->isVisible());
    for (const SmartPtr<Sprite>& dot : strip->getDots())
        EXPECT_EQ(dot->getFrame(), 0);
    frames(7, 100);
    EXPECT_EQ(strip->getActiveItem(), 2);
    EXPECT_EQ(strip->getDots()[2]->getFrame(), 1);
    EXPECT_EQ(strip->getLuaTable()["activeItem"].toLuaVar().toNumber(), 2.0);
    frames(7, 100);
    EXPECT_FLOAT_EQ(strip->getItemParent()->getX(), -200.0f);
}

TEST_F(SwipeSpriteTest, TenUnitsLeaveTheClickToTheButtonBelowAndMoreStartADrag)
{
    SmartPtr<SwipeSprite> strip = makeStrip(kStrip, 2, true);
    ASSERT_TRUE(strip);
    // A button on the first page, under the strip.
    SmartPtr<Button> button(new Button(nullptr, 0.0f, 0.0f));
    button->setSize(200.0f, 100.0f);
    strip->getItems()[0]->addChild(button.get());
    int clicks = 0;
    button->getCallback() = makeLuaFunction(app->getLuaState(), [&clicks]() { ++clicks; });
    frames(40, 16);

    struct Case {
        float travel;
        bool drags;
    };
    for (const Case& c : {Case{10.0f, false}, Case{-10.0f, false}, Case{10.5f, true}}) {
        clicks = 0;
        mouse(MSG_MOUSE_LEFT_DOWN, 300.0f);
        mouse(MSG_MOUSE_MOVED, 300.0f + c.travel);
        frames(1, 0);
        EXPECT_EQ(strip->isDragging(), c.drags) << c.travel;
        mouse(MSG_MOUSE_LEFT_UP, 300.0f + c.travel);
        frames(1, 0);
        EXPECT_EQ(clicks, c.drags ? 0 : 1) << c.travel;
        frames(40, 16);
    }
}

TEST_F(SwipeSpriteTest, BeyondTheEndsTheRowFollowsAtHalfSpeedAndAReGrabDoesNotJump)
{
    SmartPtr<SwipeSprite> strip = makeStrip(kStrip, 3, true);
    ASSERT_TRUE(strip);
    frames(40, 16);
    mouse(MSG_MOUSE_LEFT_DOWN, 500.0f);
    mouse(MSG_MOUSE_MOVED, 560.0f);
    mouse(MSG_MOUSE_MOVED, 660.0f);
    frames(1, 0);
    EXPECT_FLOAT_EQ(strip->getItemParent()->getX(), 250.0f);
    mouse(MSG_MOUSE_LEFT_UP, 660.0f);
    frames(1, 0);
    EXPECT_FALSE(strip->isDragging());
    EXPECT_EQ(strip->getActiveItem(), 0);

    // Taken again out there: the row continues from where it is shown.
    mouse(MSG_MOUSE_LEFT_DOWN, 660.0f);
    mouse(MSG_MOUSE_MOVED, 680.0f);
    frames(1, 0);
    EXPECT_TRUE(strip->isDragging());
    EXPECT_FLOAT_EQ(strip->getItemParent()->getX(), 250.0f);
    mouse(MSG_MOUSE_MOVED, 700.0f);
    frames(1, 0);
    EXPECT_FLOAT_EQ(strip->getItemParent()->getX(), 260.0f);
    mouse(MSG_MOUSE_LEFT_UP, 700.0f);
    frames(40, 16);
    EXPECT_FLOAT_EQ(strip->getItemParent()->getX(), 200.0f);

    // The same past the last page, to the left.
    strip->setActiveItem(2, false);
    mouse(MSG_MOUSE_LEFT_DOWN, 500.0f);
    mouse(MSG_MOUSE_MOVED, 480.0f);
    mouse(MSG_MOUSE_MOVED, 380.0f);
    frames(1, 0);
    EXPECT_FLOAT_EQ(strip->getItemParent()->getX(), -250.0f);
    mouse(MSG_MOUSE_LEFT_UP, 380.0f);
    frames(40, 16);
}

TEST_F(SwipeSpriteTest, AReleaseFlicksOnlyAboveTheSpeedAndOnlyTheFlicksWay)
{
    struct Case {
        const char* what;
        float dragTo;   // pointer after the drag began at 515 (the row follows it)
        float lastTick; // pointer at the drag's last 10 ms tick
        int active;
        bool easeOut;
    };
    const Case cases[] = {
        {"0.8 units/ms is no flick", 525.0f, 517.0f, 1, false},
        {"left flick near rest", 525.0f, 505.0f, 2, true},
        {"left flick after 30 right", 545.0f, 505.0f, 1, true},
        {"right flick after 30 right", 545.0f, 565.0f, 0, true},
        {"left flick after 30 left", 485.0f, 470.0f, 2, true},
    };
    for (const Case& c : cases) {
        SmartPtr<SwipeSprite> strip = makeStrip(kStrip, 3, true);
        ASSERT_TRUE(strip);
        strip->setActiveItem(1, false);
        frames(40, 16);
        ASSERT_FLOAT_EQ(strip->getItemParent()->getX(), 0.0f);
        mouse(MSG_MOUSE_LEFT_DOWN, 500.0f);
        mouse(MSG_MOUSE_MOVED, 515.0f);
        mouse(MSG_MOUSE_MOVED, c.dragTo);
        // The first tick samples where the drag began; the second measures the speed.
        pointerApp->window->setCursorAt(int(c.dragTo), 50);
        frames(1, 10);
        pointerApp->window->setCursorAt(int(c.lastTick), 50);
        frames(1, 10);
        mouse(MSG_MOUSE_LEFT_UP, c.lastTick);
        frames(1, 0);
        EXPECT_EQ(strip->getActiveItem(), c.active) << c.what;
        EXPECT_EQ(strip->isEaseOut(), c.easeOut) << c.what;
        strip->setObsolete(true);
        strip->getItemParent()->setObsolete(true);
        frames(1, 0);
    }
}

TEST_F(SwipeSpriteTest, ADragMeasuresItsSpeedFromWhereItBeganAndATickOfNoTimeKeepsIt)
{
    SmartPtr<SwipeSprite> strip = makeStrip(kStrip, 3, true);
    ASSERT_TRUE(strip);
    strip->setActiveItem(1, false);
    frames(40, 16);
    // An earlier drag leaves the pointer far to the left.
    mouse(MSG_MOUSE_LEFT_DOWN, 300.0f);
    mouse(MSG_MOUSE_MOVED, 100.0f);
    pointerApp->window->setCursorAt(100, 50);
    frames(1, 10);
    mouse(MSG_MOUSE_LEFT_UP, 100.0f);
    frames(40, 16);
    strip->setActiveItem(1, false);
    frames(40, 16);

    // A new drag released in its first tick, the pointer still: no flick, back to its page.
    mouse(MSG_MOUSE_LEFT_DOWN, 500.0f);
    mouse(MSG_MOUSE_MOVED, 515.0f);
    pointerApp->window->setCursorAt(515, 50);
    frames(1, 10);
    EXPECT_FLOAT_EQ(strip->getVelocity(), 0.0f);
    pointerApp->window->setCursorAt(500, 50);
    frames(1, 10);
    EXPECT_FLOAT_EQ(strip->getVelocity(), 1.5f);
    frames(1, 0);
    EXPECT_FLOAT_EQ(strip->getVelocity(), 1.5f);
    mouse(MSG_MOUSE_MOVED, 500.0f);
    mouse(MSG_MOUSE_LEFT_UP, 500.0f);
    frames(1, 0);
    EXPECT_EQ(strip->getActiveItem(), 2);
    EXPECT_TRUE(strip->isEaseOut());
}

TEST_F(SwipeSpriteTest, ArrowsAnswerFortyUnitsOutOnlyNearRestAndTheLeftKeyFiresTheLeftArrow)
{
    SmartPtr<SwipeSprite> strip = makeStrip("{ class = 'SwipeSprite', x = 100, sceneWidth = 400, maySwipe = false }", 3,
                                            true);
    ASSERT_TRUE(strip);
    BiggerButton* left = strip->getLeftButton();
    // No picture: a square of 80 around the arrow's corner, the far edges excluded.
    EXPECT_FLOAT_EQ(left->getX(), 20.0f);
    struct Hit {
        float x, y;
        bool inside;
    };
    for (const Hit& h : {Hit{80.0f, 10.0f, true}, Hit{159.9f, 39.9f, true}, Hit{160.0f, 0.0f, false},
                         Hit{120.0f, 40.0f, false}, Hit{80.0f, -40.0f, true}, Hit{79.9f, 0.0f, false}})
        EXPECT_EQ(left->isInside(h.x, h.y), h.inside) << h.x << "," << h.y;

    // Not swipeable: a drag does nothing, the commands still glide.
    mouse(MSG_MOUSE_LEFT_DOWN, 500.0f);
    mouse(MSG_MOUSE_MOVED, 300.0f);
    frames(1, 16);
    EXPECT_FALSE(strip->isPressed());
    EXPECT_FLOAT_EQ(strip->getItemParent()->getX(), 200.0f);
    mouse(MSG_MOUSE_LEFT_UP, 300.0f);
    frames(1, 16);
    strip->handleCommand("right", nullptr);
    frames(40, 16);
    EXPECT_EQ(strip->getActiveItem(), 1);
    EXPECT_TRUE(left->isVisible());

    // A click on the arrow while the row is on its way is not taken.
    strip->handleCommand("right", nullptr);
    frames(10, 16);
    EXPECT_FALSE(strip->isChildrenInputActive());
    mouse(MSG_MOUSE_LEFT_DOWN, 125.0f, 10.0f);
    mouse(MSG_MOUSE_LEFT_UP, 125.0f, 10.0f);
    frames(1, 16);
    EXPECT_EQ(strip->getActiveItem(), 2);
    frames(40, 16);
    EXPECT_TRUE(strip->isChildrenInputActive());

    // At rest: a click 40 units out, then the Left key.
    mouse(MSG_MOUSE_LEFT_DOWN, 85.0f, -35.0f);
    mouse(MSG_MOUSE_LEFT_UP, 85.0f, -35.0f);
    frames(1, 16);
    EXPECT_EQ(strip->getActiveItem(), 1);
    frames(40, 16);
    key(MSG_KEY_DOWN, KEY_LEFT);
    key(MSG_KEY_UP, KEY_LEFT);
    frames(1, 16);
    EXPECT_EQ(strip->getActiveItem(), 0);
    frames(40, 16);
    EXPECT_FLOAT_EQ(strip->getItemParent()->getX(), 200.0f);
    EXPECT_FALSE(left->isVisible());
}

TEST_F(SwipeSpriteTest, OnePageAndTheVisibleWindow)
{
    // One page: no divider, no arrow, and the commands glide back to it.
    SmartPtr<SwipeSprite> single =
        makeStrip("{ class = 'SwipeSprite', x = 100, sceneWidth = 400, divider = 'none' }", 1, true);
    ASSERT_TRUE(single);
    EXPECT_TRUE(single->getDividers().empty());
    single->handleCommand("right", nullptr);
    frames(40, 16);
    EXPECT_EQ(single->getActiveItem(), 0);
    EXPECT_FALSE(single->getLeftButton()->isVisible());
    EXPECT_FALSE(single->getRightButton()->isVisible());
    EXPECT_FLOAT_EQ(single->getItemParent()->getX(), 200.0f);

    // Pages outside the window are hidden; without a window of its own, the game window's width.
    SmartPtr<SwipeSprite> strip = makeStrip(kStrip, 6, true);
    ASSERT_TRUE(strip);
    strip->setActiveItem(0, false);
    // Pages stand at 200, 400, ... on the screen: 1024 units show the first five.
    EXPECT_TRUE(strip->getItems()[4]->isVisible());
    EXPECT_FALSE(strip->getItems()[5]->isVisible());
    strip->setVisibleLeftX(450.0f);
    strip->setVisibleRightX(650.0f);
    strip->setActiveItem(0, false);
    std::vector<bool> shown;
    for (const SmartPtr<SwipeSpriteItem>& item : strip->getItems())
        shown.push_back(item->isVisible());
    EXPECT_EQ(shown, (std::vector<bool>{false, true, true, false, false, false}));

    // A child width centres by that width instead of the page's.
    SmartPtr<SwipeSprite> narrow =
        makeStrip("{ class = 'SwipeSprite', x = 100, sceneWidth = 400, childWidth = 100, itemSpacing = 300 }", 2, true);
    ASSERT_TRUE(narrow);
    EXPECT_FLOAT_EQ(narrow->getRestPosition(0), 250.0f);
    EXPECT_FLOAT_EQ(narrow->getRestPosition(1), -50.0f);
    EXPECT_FLOAT_EQ(narrow->getItems()[1]->getX(), 300.0f);
}

TEST_F(SwipeSpriteTest, DotsAndDividersAreLaidOutFromTheScriptFields)
{
    SmartPtr<SwipeSprite> strip = makeStrip(
        "{ class = 'SwipeSprite', x = 100, sceneWidth = 400, divider = 'none', dotsSpacing = 30, dotsY = 90,"
        " dividerOffset = { x = 3, y = 7 } }",
        4, true);
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->getDividers().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Each on the seam between two pages, moved by the offset, above every page.
        EXPECT_FLOAT_EQ(strip->getDividers()[i]->getX(), 200.0f * float(i + 1) + 3.0f);
        EXPECT_FLOAT_EQ(strip->getDividers()[i]->getY(), 7.0f);
        EXPECT_EQ(strip->getDividers()[i]->getParent(), strip->getItemParent());
    }
    EXPECT_EQ(strip->getItemParent()->getLastChild(), strip->getDividers()[2].get());
    EXPECT_FLOAT_EQ(strip->getDotsParent()->getX(), 200.0f);
    EXPECT_FLOAT_EQ(strip->getDotsParent()->getY(), 90.0f);
    EXPECT_FLOAT_EQ(strip->getDots()[0]->getX(), -60.0f);
    EXPECT_FLOAT_EQ(strip->getDots()[3]->getX(), 30.0f);
    EXPECT_FALSE(strip->getDots()[0]->isVisible());
    EXPECT_EQ(strip->getDots()[0]->getFrame(), 1);

    // A dot's command glides to its page.
    strip->handleCommand("dot", strip->getDots()[3].get());
    frames(40, 16);
    EXPECT_EQ(strip->getActiveItem(), 3);
    EXPECT_FLOAT_EQ(strip->getItemParent()->getX(), -400.0f);
    // After a jump, the page nearest the middle is drawn last among the pages.
    strip->setActiveItem(2, false);
    GameNode* lastPage = nullptr;
    for (GameNode* child = strip->getItemParent()->getFirstChild(); child; child = child->getSibling())
        if (dynamic_cast<SwipeSpriteItem*>(child))
            lastPage = child;
    EXPECT_EQ(lastPage, strip->getItems()[2].get());
}

} // namespace
