// Drag scrolling: the threshold that tells a drag from a click, the content following the pointer
// with a rubber band beyond its ends, the fling measured from the press on the wrapping clock, the
// glide and the spring back, and the wheel.
#include "SliderFixture.h"

#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace NX2::test {

namespace {

using Journal = std::vector<std::string>;

const std::string kClicked = "onClick the target";

class ScrollNodeTest : public SliderTest {
protected:
    // A 300 x 200 panel at (0, 0) scrolling vertically by drags over a 3000-high content, with a
    // 40 x 20 button "b" at (10, 10) in it that notes its clicks.
    void SetUp() override
    {
        SliderTest::SetUp();
        panel = make<ScrollPanel>("p", "{class = 'ScrollPanel', width = 300, height = 200}");
        button = SmartPtr<Button>(new Button(plainFrames(4), 10, 10));
        panel->addComponent(button);
        state->getGlobals()["b"] = button->getLuaTable();
        run("b.target = 'the target' function b:onClick(target) note('onClick ' .. tostring(target)) end");
        panel->addComponent(SmartPtr<GameNode>(new Sprite(0, 0, 280, 3000)));
        panel->enableDragScrolling(false);
        node = panel->getScrollNode();
    }

    // The nodes go before the script state.
    void TearDown() override
    {
        node = nullptr;
        button.reset();
        panel.reset();
        SliderTest::TearDown();
    }

    float contentY() const { return panel->getScrollArea()->getY(); }

    // Ticks of ms until the content stops moving (at most limit ticks); the ticks that moved it.
    int glide(int ms, int limit = 2000)
    {
        int moving = 0;
        for (int i = 0; i < limit; ++i) {
            const float before = contentY();
            node->tick(ms);
            if (contentY() == before && node->getVelocity().y == 0.0f)
                break;
            ++moving;
        }
        return moving;
    }

    FakeClock clock{0xFFFFFFFFull - 40};
    SmartPtr<ScrollPanel> panel;
    SmartPtr<Button> button;
    ScrollNode* node = nullptr;
};

TEST_F(ScrollNodeTest, ShortMovesClickTheButtonAndLongOnesDragTheContent)
{
    ASSERT_EQ(panel->getLastChild(), node);
    press(20, 20);
    drag(20, 45);
    EXPECT_FALSE(node->isDragging());
    EXPECT_EQ(contentY(), 0.0f);
    release(20, 25);
    EXPECT_EQ(journal, Journal{kClicked});

    journal.clear();
    press(20, 20);
    EXPECT_TRUE(button->isPressed());
    drag(20, -10);
    EXPECT_TRUE(node->isDragging());
    EXPECT_EQ(contentY(), -30.0f) << "the whole distance from the press";
    EXPECT_FALSE(button->isPressed()) << "the press is taken from the widgets in the content";
    drag(25, -15);
    EXPECT_EQ(contentY(), -35.0f);
    release(15, 15);
    EXPECT_TRUE(journal.empty()) << "the release is consumed";
    EXPECT_TRUE(node->isDragging()) << "until the next move or press";
    drag(15, 15);
    EXPECT_FALSE(node->isDragging());
}

TEST_F(ScrollNodeTest, AFastFlingGlidesAndASlowOneDoesNot)
{
    panel->setScrollY(-1000);
    press(20, 150);
    clock.advance(60);
    drag(20, 100);
    clock.advance(40);
    drag(20, -150);
    // From the press across the clock's wrap: 300 units in 100 ms.
    release(20, -150);
    EXPECT_EQ(contentY(), -1300.0f);
    const float speed = -std::pow(300.0f, 0.7f) * 8000.0f / 100.0f;
    EXPECT_NEAR(node->getVelocity().y, speed, 0.5f);
    EXPECT_EQ(node->getVelocity().x, 0.0f);

    const int ms = glide(1);
    EXPECT_NEAR(ms, 433, 2);
    EXPECT_NEAR(contentY(), -1300.0f - 940.0f, 10.0f);

    press(20, 100);
    clock.advance(200);
    drag(20, 0);
    release(20, 0);
    EXPECT_EQ(node->getVelocity().y, 0.0f);
    EXPECT_EQ(glide(16), 0);
}

TEST_F(ScrollNodeTest, PressAndReleaseInOneMillisecondGiveAFiniteSpeed)
{
    panel->setScrollY(-1000);
    press(20, 150);
    drag(20, 50);
    release(20, 50);
    EXPECT_FLOAT_EQ(node->getVelocity().y, -std::pow(100.0f, 0.7f) * 8000.0f);
}

TEST_F(ScrollNodeTest, BeyondTheEndsTheContentFollowsByTheMultiplierAndSpringsBack)
{
    press(20, 20);
    drag(20, 60);
    EXPECT_EQ(contentY(), 20.0f);
    drag(20, 80);
    EXPECT_EQ(contentY(), 30.0f) << "further out counts half as well";
    clock.advance(500);
    release(20, 80);
    EXPECT_GE(glide(16), 2);
    EXPECT_EQ(contentY(), 0.0f) << "exactly on the end";

    // The far end, with a multiplier of 0: nothing moves beyond it.
    panel->setOutOfBoundsMultiplier(0.0f);
    panel->setScrollY(-2790);
    press(20, 100);
    drag(20, 40);
    EXPECT_EQ(contentY(), -2800.0f);
    drag(20, 0);
    EXPECT_EQ(contentY(), -2800.0f);
    clock.advance(500);
    release(20, 0);
    glide(16);
    EXPECT_EQ(contentY(), -2800.0f);
}

TEST_F(ScrollNodeTest, ATapStopsAGlideAndItsReleaseLetsItGoOn)
{
    panel->setScrollY(-1000);
    press(20, 150);
    clock.advance(50);
    drag(20, -150);
    release(20, -150);
    node->tick(16);
    const Point_t<float> speed = node->getVelocity();
    ASSERT_LT(speed.y, 0.0f);

    press(200, 100);
    const float held = contentY();
    node->tick(16);
    node->tick(16);
    EXPECT_EQ(contentY(), held);
    release(200, 100);
    EXPECT_EQ(node->getVelocity(), speed);
    node->tick(16);
    EXPECT_LT(contentY(), held);
    EXPECT_EQ(journal, Journal{}) << "the tap was not on the button";
}

TEST_F(ScrollNodeTest, TheWheelScrollsByTheTickDistanceAndIsAlwaysConsumed)
{
    panel->setScrollY(-500);
    ScrollMessageData wheel;
    wheel.wheel = true;
    wheel.y = 1.0f;
    EXPECT_TRUE(node->onMouseWheel(&wheel));
    EXPECT_EQ(contentY(), -436.0f);
    panel->setScrollTickDistance(10.0f);
    wheel.y = -2.0f;
    EXPECT_TRUE(node->onMouseWheel(&wheel));
    EXPECT_EQ(contentY(), -456.0f);

    panel->setScrollingEnabled(false);
    EXPECT_TRUE(node->onMouseWheel(&wheel));
    EXPECT_EQ(contentY(), -456.0f);
    press(20, 20);
    EXPECT_FALSE(node->isHeld());
    node->tick(16);
    EXPECT_EQ(contentY(), -456.0f);
}

TEST_F(ScrollNodeTest, TheFirstAxisStaysAndTheNodeMovesLastAgain)
{
    run("p.verticalScroll = {class = 'Slider', vertical = true, width = 20, height = 200}");
    EXPECT_NE(panel->getLastChild(), node);
    panel->enableDragScrolling(true);
    EXPECT_EQ(panel->getScrollNode(), node);
    EXPECT_FALSE(node->isHorizontal());
    EXPECT_EQ(panel->getLastChild(), node);

    // With the bar attached a drag out of range that changes its value is pulled back.
    panel->setWidth(300);
    panel->setScrollY(-100);
    press(20, 20);
    drag(20, 200);
    EXPECT_EQ(contentY(), 0.0f);
    drag(20, 240);
    EXPECT_EQ(contentY(), 20.0f) << "once the value stands at 0 the rubber band shows";
}

} // namespace

} // namespace NX2::test
