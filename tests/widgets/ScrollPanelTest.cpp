// The scroll panel: scroll fractions and placement with its bars in step, the bars' events
// coming back, components growing the content, the width and height rules, the content clip (also
// in pixels), bars attached from script values and the wheel handed to the bars' step buttons.
#include "SliderFixture.h"

#include "engine/app/FrameTasks.h"
#include "engine/app/MessageSender.h"
#include "engine/render/Clipping.h"
#include "engine/render/Graphics.h"
#include "support/OffscreenRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace NX2::test {

namespace {

using Journal = std::vector<std::string>;

// Builds on SliderTest, so make, run, press, drag, release and the journal are at hand; its one
// helper builds the tall panel that most cases share.
class ScrollPanelTest : public SliderTest {
protected:
    // A 300 x 200 panel "p" with a 20-wide vertical bar "bar" and a content of 280 x 1000; the
    // bar's events are journalled before the panel's own handler runs.
    SmartPtr<ScrollPanel> makeTallPanel()
    {
        // make binds the panel to the global "p", which lets the script below attach the bar
        // through p.verticalScroll.
        SmartPtr<ScrollPanel> panel = make<ScrollPanel>("p", "{class = 'ScrollPanel', width = 300, height = 200}");
        // Assigning a description table makes the panel build the Slider. The wrapper notes first
        // and then calls the stored native handler, so every bar event is journalled even when the
        // panel's own handler goes on to move the content.
        run("p.verticalScroll = {class = 'Slider', vertical = true, width = 20, height = 200} bar = p.verticalScroll "
            "local native = bar.valueChanged "
            "bar.valueChanged = function(self, target) note('bar ' .. self.value) native(self, target) end");
        // Sized after the bar is attached: with the panel 200 high, 1000 gives an overflow of 1000
        // - 200 = 800, and the fraction checks below scale by that.
        panel->getScrollArea()->setSize(280, 1000);
        // Setting the same width again counts as a size change, which places the bar at 300 - 20 =
        // 280 and narrows the visible width; attaching alone leaves the layout until a size
        // change, as the clip test shows.
        panel->setWidth(300);
        return panel;
    }
};

TEST_F(ScrollPanelTest, ANewPanelHasOnlyItsContent)
{
    // Built directly rather than through make, so it has no Lua global and no parent, and the
    // checks read the constructor's defaults.
    SmartPtr<ScrollPanel> panel(new ScrollPanel());
    Sprite* content = panel->getScrollArea();
    EXPECT_EQ(panel->getFirstChild(), content);
    EXPECT_EQ(content->getSibling(), nullptr);
    EXPECT_EQ(content->getName().str(), "Scroll Area");
    EXPECT_EQ(content->getLocation(), (Point_t<float>{0, 0}));
    EXPECT_TRUE(panel->isContentClippingLeftRight() && panel->isContentClippingTopBottom());
    EXPECT_TRUE(panel->isScrollingEnabled());
    // The wheel step that ScrollNodeTest relies on: one notch from -500 lands on -436.
    EXPECT_EQ(panel->getScrollTickDistance(), 64.0f);
    // The rubber-band factor: past either end the content moves half the pointer's distance.
    EXPECT_EQ(panel->getOutOfBoundsMultiplier(), 0.5f);
    EXPECT_EQ(panel->getHorizontalScroll(), nullptr);
    // A scroll node exists only once drag scrolling is enabled.
    EXPECT_EQ(panel->getScrollNode(), nullptr);
}

TEST_F(ScrollPanelTest, FractionsPlaceTheContentAndTheBarFollows)
{
    SmartPtr<ScrollPanel> panel = makeTallPanel();
    Slider* bar = panel->getVerticalScroll();
    Sprite* content = panel->getScrollArea();
    EXPECT_EQ(bar->getX(), 280.0f) << "inside the right edge";
    EXPECT_EQ(panel->getVisibleWidth(), 280.0f);
    EXPECT_EQ(panel->getOverflowY(), 800.0f);

    // The content goes to -fraction × overflow, -0.25 × 800 = -200, and the bar is given the same
    // value.
    panel->setScrollFractionY(0.25f);
    EXPECT_EQ(content->getY(), -200.0f);
    EXPECT_EQ(bar->getValue(), 0.25f);
    EXPECT_EQ(journal, Journal{"bar 0.25"}) << "the event comes back once and stops";

    // 1.5 is clamped to 1, which gives -800, and the fraction reads back as 1.
    panel->setScrollFractionY(1.5f);
    EXPECT_EQ(content->getY(), -800.0f);
    EXPECT_EQ(bar->getValue(), 1.0f);
    EXPECT_EQ(panel->getScrollFractionY(), 1.0f);

    // NaN counts as 0: no position becomes NaN.
    panel->setScrollFractionY(std::nanf(""));
    EXPECT_EQ(content->getY(), 0.0f);
    EXPECT_EQ(bar->getValue(), 0.0f);

    // The bar's own value moves the content.
    run("bar.value = 0.5");
    EXPECT_EQ(content->getY(), -400.0f);
}

TEST_F(ScrollPanelTest, PlacingOutOfRangeIsPulledBackOnlyWhileTheBarsValueChanges)
{
    SmartPtr<ScrollPanel> panel = makeTallPanel();
    // Starts from -200 with the bar at 0.25, then drops that event so that only the next one is
    // counted.
    panel->setScrollFractionY(0.25f);
    journal.clear();
    // 50 is above the top: the bar's value is clamped from 0.25 to 0, that change raises an event,
    // and the panel's handler re-places the content from the bar's 0, which gives 0.
    panel->setScrollY(50.0f);
    EXPECT_EQ(panel->getScrollArea()->getY(), 0.0f);
    EXPECT_EQ(journal, Journal{"bar 0"});
    // The bar already stands at 0, so nothing changes and no event fires, and the content keeps
    // the asked 50.
    panel->setScrollY(50.0f);
    EXPECT_EQ(panel->getScrollArea()->getY(), 50.0f);
    EXPECT_EQ(journal.size(), 1u);
    // -50 / 800 = -0.0625.
    EXPECT_EQ(panel->getScrollFractionY(), -0.0625f) << "read back unclamped";
}

TEST_F(ScrollPanelTest, ComponentsGrowTheContent)
{
    SmartPtr<ScrollPanel> panel = make<ScrollPanel>("p", R"({class = 'ScrollPanel', width = 150, height = 200,
        components = {
            {class = 'Sprite', width = 100, height = 40, y = 0},
            {class = 'Sprite', width = 100, height = 40, y = 400},
            {class = 'Sprite', width = 100, height = 40, y = 800},
            {class = 'Sprite', width = 100, height = 40, x = 150, y = 100, anchor = 'center'},
            {class = 'NoSuchWidget', y = 5000},
        }})");
    ASSERT_TRUE(panel);
    Sprite* content = panel->getScrollArea();
    // The height is the lowest bottom, 800 + 40; the width comes from the centred sprite.
    EXPECT_EQ(content->getSize(), (Point_t<float>{200, 840}));
    int children = 0;
    for (GameNode* child = content->getFirstChild(); child; child = child->getSibling())
        ++children;
    EXPECT_EQ(children, 4) << "an unknown class adds nothing";
    EXPECT_EQ(boxes.size(), 1u);

    // The centred one reaches 150 - 50 + 100; this one further.
    SmartPtr<GameNode> wide(new Sprite(250, 10, 100, 10));
    // This sprite reaches 250 + 100 = 350, and with no vertical bar the visible width stays 150,
    // so the overflow is 350 - 150 = 200.
    panel->addComponent(wide);
    EXPECT_EQ(content->getSize(), (Point_t<float>{350, 840}));
    EXPECT_EQ(panel->getOverflowX(), 200.0f);
}

TEST_F(ScrollPanelTest, SizeRulesKeepTheBarsInsideAndTheContentAtLeastVisible)
{
    SmartPtr<ScrollPanel> panel = make<ScrollPanel>("p", "{class = 'ScrollPanel', width = 300, height = 100}");
    // The 20-wide step button adds to the bar's 130, so the bar's total is 150.
    run("p.horizontalScroll = {class = 'Slider', width = 130, height = 12} "
        "p.horizontalScroll.decButton = {class = 'Button', width = 20, height = 12}");
    Slider* bar = panel->getHorizontalScroll();
    ASSERT_NE(bar->getDecreaseButton(), nullptr);
    EXPECT_EQ(bar->getTotalWidth(), 150.0f);
    // Asking for less than the bar's total width keeps 150.
    panel->setWidth(100);
    EXPECT_EQ(panel->getSize().x, 150.0f);
    // The height cannot fall below the bar's 12, and the bar then sits at 12 - 12 = 0.
    panel->setHeight(5);
    EXPECT_EQ(panel->getSize().y, 12.0f);
    EXPECT_EQ(bar->getY(), 0.0f) << "inside the bottom edge";
    panel->setHeight(100);
    // 100 - 12 puts the bar on the bottom edge.
    EXPECT_EQ(bar->getY(), 88.0f);
    // The content stays at the largest visible area it has had, 300 × 100, although the panel was
    // narrowed to 150 and lowered to 12.
    EXPECT_EQ(panel->getScrollArea()->getSize(), (Point_t<float>{300, 100})) << "the content never shrinks";
}

TEST_F(ScrollPanelTest, ClipRectangleForEveryPairOfFlags)
{
    SmartPtr<ScrollPanel> panel = makeTallPanel();
    struct Case {
        bool leftRight, topBottom;
        std::optional<Rectangle_t<float>> clip;
    };
    // The visible area is 280 × 200 next to the bar; an axis that is not clipped is opened by
    // 99999 on each side, hence the offset of -99999 and the extra 199998 in that axis's extent.
    const Case cases[] = {
        {true, true, Rectangle_t<float>{0, 0, 280, 200}},
        {true, false, Rectangle_t<float>{0, -99999, 280, 200 + 199998}},
        {false, true, Rectangle_t<float>{-99999, 0, 280 + 199998, 200}},
        {false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Sets all three properties each round, so no case depends on the one before it.
        run(("p.contentClipping = true p.doContentClippingLeftRight = " + std::string(c.leftRight ? "true" : "false") +
             " p.doContentClippingTopBottom = " + (c.topBottom ? "true" : "false"))
                .c_str());
        const std::shared_ptr<Fans_t>& shape = panel->getScrollArea()->getClipShape();
        if (!c.clip) {
            EXPECT_EQ(shape, nullptr);
            continue;
        }
        ASSERT_TRUE(shape && shape->rectangle) << c.leftRight << c.topBottom;
        EXPECT_EQ(*shape->rectangle, *c.clip) << c.leftRight << c.topBottom;
    }
    // Attaching a bar leaves the clip until the next size change.
    run("p.contentClipping = true p.verticalScroll = nil");
    // Still 280 from when the bar took its 20.
    EXPECT_EQ(panel->getScrollArea()->getClipShape()->rectangle->width, 280.0f);
    panel->setHeight(200);
    // The size change measures again without a bar: the full 300.
    EXPECT_EQ(panel->getScrollArea()->getClipShape()->rectangle->width, 300.0f);
}

TEST_F(ScrollPanelTest, BarsFromScriptValues)
{
    SmartPtr<ScrollPanel> panel = make<ScrollPanel>("p", "{class = 'ScrollPanel', width = 300, height = 200}");
    // A description table makes a fresh Slider parented to the panel, and the panel installs its
    // own valueChanged handler on it.
    run("p.verticalScroll = {class = 'Slider', vertical = true, width = 20, height = 200}");
    SmartPtr<Slider> described = panel->getVerticalScroll();
    ASSERT_TRUE(described);
    EXPECT_EQ(described->getParent(), panel.get());
    EXPECT_TRUE(check("return type(p.verticalScroll.valueChanged) == 'function'"));

    // A slider object with a thumb: attaching binds its event (the script's handler goes) and fits
    // its track, which has no end positions yet.
    run("own = gameTree:newChild{class = 'Slider', vertical = true, width = 20, height = 200} "
        "own.button = 'knob:default' function own:valueChanged() note('lost') end p.verticalScroll = own");
    Slider* own = panel->getVerticalScroll();
    // The earlier bar is marked obsolete when it is replaced.
    EXPECT_TRUE(described->isObsolete());
    EXPECT_EQ(own->getParent(), panel.get());
    // x 10 is half the 20 width, and the ends stand 5 in from either end of the 200 height.
    EXPECT_EQ(own->getMinPos(), (Point_t<float>{10, 5}));
    EXPECT_EQ(own->getMaxPos(), (Point_t<float>{10, 195}));
    // The overflow is now 600 - 200 = 400, so 0.5 places the content at -200.
    panel->getScrollArea()->setSize(280, 600);
    run("own.value = 0.5");
    EXPECT_EQ(panel->getScrollArea()->getY(), -200.0f);
    // Nothing noted "lost", so the script's handler no longer runs.
    EXPECT_TRUE(journal.empty());

    // Another class of object, or nil, detaches.
    run("p.verticalScroll = gameTree:newChild{class = 'Sprite'}");
    EXPECT_EQ(panel->getVerticalScroll(), nullptr);
    EXPECT_TRUE(own->isObsolete());
    // A freshly described bar is dropped again by nil, and the property then reads nil from
    // script.
    run("p.verticalScroll = {class = 'Slider'} p.verticalScroll = nil");
    EXPECT_EQ(panel->getVerticalScroll(), nullptr);
    EXPECT_TRUE(check("return p.verticalScroll == nil"));

    // Locks are only stored.
    run("p.scrollLockX = true");
    // Reading the lock back shows it stored, and the next check shows the content unmoved.
    EXPECT_TRUE(check("return p.scrollLockX == true and p.scrollLockY == false"));
    EXPECT_EQ(panel->getScrollArea()->getY(), -200.0f);
}

TEST_F(ScrollPanelTest, DraggingTheBarScrollsTheContent)
{
    SmartPtr<ScrollPanel> panel = makeTallPanel();
    // Gives the bar a thumb; layoutTrack then fits the track's ends for it.
    run("bar.button = 'knob:default'");
    panel->getVerticalScroll()->layoutTrack();
    // The bar's track runs from y 5 to 195 at x 290 on the screen.
    press(290, 100);
    EXPECT_EQ(panel->getScrollArea()->getY(), -400.0f);
    // Ends the press so that the thumb does not stay held.
    release(290, 100);
}

TEST_F(ScrollPanelTest, WheelCallsTheStepButtonsOnScrollAndGoesOn)
{
    SmartPtr<ScrollPanel> panel = makeTallPanel();
    // Both step buttons come from descriptions, and each gets a script onScroll that notes; only
    // the decrease button has a target.
    run("bar.decButton = {class = 'Button'} bar.incButton = {class = 'Button'} "
        "function bar.decreaseButton:onScroll(target) note('up ' .. tostring(target)) end "
        "function bar.increaseButton:onScroll() note('down') end bar.decreaseButton.target = 'list'");
    // Starts the journal empty, so it holds only the wheel's notes.
    journal.clear();
    ScrollMessageData wheel;
    wheel.wheel = true;
    wheel.y = -1.0f;
    // A negative y reaches the decrease button's onScroll with that button's target, a positive y
    // the increase button's; onMouseWheel returns false both times, so the message goes on.
    EXPECT_FALSE(panel->onMouseWheel(&wheel));
    wheel.y = 2.0f;
    EXPECT_FALSE(panel->onMouseWheel(&wheel));
    EXPECT_EQ(journal, (Journal{"up list", "down"}));
    EXPECT_EQ(panel->getScrollArea()->getY(), 0.0f) << "the wheel steps nothing by itself";
}

TEST(ScrollPanelRender, ContentIsCutAtThePanelsEdgeAndTheClipStaysPut)
{
    MessageSender sender;
    NX2Test::OffscreenRenderer screen;
    // A result of 0 is taken as a successful open.
    ASSERT_EQ(screen.open(sender, "scroll panel clip", 1024, 768), 0);
    RendererD3D& renderer = *screen.renderer;

    // A 200 x 100 panel at (100, 100); a red 100 x 200 block in its content at y 80, of which only
    // the top 20 rows are in the visible area.
    SmartPtr<GameTree> root(new GameTree());
    SmartPtr<ScrollPanel> panel(new ScrollPanel());
    panel->setLocation(100, 100);
    panel->setWidth(200);
    panel->setHeight(100);
    root->addChild(panel.get());
    SmartPtr<Sprite> block(new Sprite(20, 80, 100, 200));
    block->setDrawStyle(GraphicsSettings::DRAW_COLOR);
    block->setFullColor(Color(0xFFFF0000u));
    panel->addComponent(block);
    // The content is 80 + 200 = 280 high in a 100-high panel, so the overflow is 180.
    EXPECT_EQ(panel->getOverflowY(), 180.0f);

    // Every frame clears to white, draws the whole tree and copies the back buffer, so the samples
    // show only this frame.
    auto frame = [&]() {
        renderer.getDevice()->clear(gpu::ClearTarget, 0xFFFFFFFFu, 1.0f);
        std::shared_ptr<Graphics> graphics = renderer.getGraphics();
        graphics->beginFrame();
        TaskRender::renderTree(root.get(), *graphics, &TaskRender::isDrawable, &TaskRender::drawNode);
        EXPECT_TRUE(graphics->endFrame());
        return NX2Test::BackBufferCopy(renderer);
    };
    const uint32_t red = 0xFFFF0000u;
    const uint32_t white = 0xFFFFFFFFu;
    {
        const NX2Test::BackBufferCopy back = frame();
        // Forcing the top byte compares colour alone, whatever alpha the back buffer holds.
        EXPECT_EQ(back.at(150, 150) | 0xFF000000u, white);
        // The panel starts at screen y 100 and the block at 100 + 80 = 180, so 185 and 199 fall on
        // it.
        EXPECT_EQ(back.at(150, 185) | 0xFF000000u, red);
        EXPECT_EQ(back.at(150, 199) | 0xFF000000u, red);
        // The panel ends at 100 + 100 = 200, so the block's rows below that are not drawn.
        EXPECT_EQ(back.at(150, 201) | 0xFF000000u, white) << "cut at the panel's bottom edge";
        EXPECT_EQ(back.at(150, 260) | 0xFF000000u, white);
    }
    // The block now starts at screen 80 and covers 80 to 280; only 100 to 200 may show.
    panel->setScrollY(-100);
    {
        const NX2Test::BackBufferCopy back = frame();
        EXPECT_EQ(back.at(150, 105) | 0xFF000000u, red) << "scrolled into view";
        EXPECT_EQ(back.at(150, 199) | 0xFF000000u, red);
        // 95 lies on the block but outside the panel, so the clip follows the panel and not the
        // scrolled content.
        EXPECT_EQ(back.at(150, 95) | 0xFF000000u, white) << "the clip stays on the visible area";
        EXPECT_EQ(back.at(150, 201) | 0xFF000000u, white);
    }
}

} // namespace

} // namespace NX2::test
