// Tooltips: timing, placement near the edges, dialogs hiding what lies behind them, and the
// tooltip label's fitting and colours.
#include "ButtonFixture.h"

#include "engine/app/InputHandler.h"
#include "engine/app/Task.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/ToolTipLabel.h"
#include "engine/widgets/Tooltip.h"

#include <gtest/gtest.h>

namespace NX2::test {

namespace {

// Fixture with a 100 x 20 renderer sprite that the tooltip shows its text in. A tipped target
// covers the whole 1024 x 768 screen, so every pointer position hovers some tipped sprite.
class TooltipTest : public ButtonTest {
protected:
    void SetUp() override
    {
        ButtonTest::SetUp();
        app->getObjectFactory()->registerFactory("ToolTipLabel", std::make_shared<NodeFactoryOf<ToolTipLabel>>());
        renderer = SmartPtr<Sprite>(new Sprite(0.0f, 0.0f, 100.0f, 20.0f));
        tooltip = std::make_shared<Tooltip>(tree.get(), renderer);
        // After start the renderer is a hidden child of the tree, as the first test checks.
        tooltip->start();
        target = addTipped(tree.get(), 0.0f, 0.0f, 1024.0f, 768.0f, "everywhere");
    }

    void TearDown() override
    {
        // Nodes keep their script tables: all of them go before the script state does.
        tooltip.reset();
        target = nullptr;
        renderer = nullptr;
        ButtonTest::TearDown();
    }

    // The returned handle keeps the sprite alive for the caller, in addition to its place under
    // parent.
    static SmartPtr<Sprite> addTipped(GameNode* parent, float x, float y, float w, float h, const char* text)
    {
        SmartPtr<Sprite> sprite(new Sprite(x, y, w, h));
        sprite->setTooltip(text);
        parent->addChild(sprite.get());
        return sprite;
    }

    void moveTo(float x, float y)
    {
        MouseMessageData move = mouseAt(x, y);
        // The tooltip never consumes a move, so the input listeners after it still receive the
        // move.
        EXPECT_FALSE(tooltip->onMouseMoved(&move));
    }

    // Frames of ms each; whether the renderer was visible after each.
    std::vector<bool> frames(int count, int ms)
    {
        std::vector<bool> shown;
        for (int i = 0; i < count; ++i) {
            tooltip->update(ms);
            // One entry per frame, so a comparison with the expected vector shows the frame in
            // which the text appears or goes.
            shown.push_back(renderer->isVisible());
        }
        return shown;
    }

    SmartPtr<Sprite> renderer;
    std::shared_ptr<Tooltip> tooltip;
    SmartPtr<Sprite> target;
};

TEST_F(TooltipTest, ShowsAfterTheDelayGoesAfterTheOtherAndReturnsOnlyAfterLeaving)
{
    ASSERT_EQ(renderer->getParent(), tree.get());
    EXPECT_FALSE(renderer->isVisible());
    moveTo(10, 10);
    tooltip->update(0); // finds the sprite: the countdown starts with the next frame
    EXPECT_EQ(renderer->getTooltip(), "everywhere");
    // The text is hidden after 500 ms and shown after 1000 ms, so the show delay falls between the
    // two.
    EXPECT_EQ(frames(2, 500), (std::vector<bool>{false, true}));
    // Ten seconds in all.
    EXPECT_EQ(frames(19, 500), std::vector<bool>(19, true));
    // Once its time is up the text stays hidden for as long as the pointer stays on the same
    // sprite.
    EXPECT_EQ(frames(2, 500), (std::vector<bool>{false, false}));

    // Emptying the text for one frame counts as leaving the sprite; giving it text again lets the
    // tooltip start over.
    target->setTooltip("");
    frames(1, 16);
    target->setTooltip("back");
    tooltip->update(0);
    EXPECT_EQ(renderer->getTooltip(), "back");
    EXPECT_EQ(frames(2, 500), (std::vector<bool>{false, true}));
}

TEST_F(TooltipTest, WithoutDelayTheTextIsPlacedInItsFirstFrame)
{
    tooltip->setShowDelay(0);
    moveTo(10, 10);
    tooltip->update(16);
    EXPECT_TRUE(renderer->isVisible());
    // The text goes at the pointer's x and 24 units below it, so (10, 10) gives (10, 34).
    EXPECT_FLOAT_EQ(renderer->getX(), 10.0f);
    EXPECT_FLOAT_EQ(renderer->getY(), 34.0f);
}

// Tracing the first case: at scale 1 with the pointer at (500, 750), the spot 24 below the pointer
// plus 23 runs past 768. The box is therefore pinned to the bottom, at 768 - 23 = 745, and moved
// 16 to the right, to 516. At (1000, 750) it goes left of the pointer instead: 1000 - 103 - 2. At
// (1000, 300) it fits below the pointer, and x is clamped to 1024 - 103.
TEST_F(TooltipTest, PlacementKeepsTheBoxOnScreen)
{
    tooltip->setShowDelay(0);
    struct Case {
        float scale, mx, my, x, y;
    };
    // The box is 100 x 20, 103 x 23 with its margin; scaled by 2 it covers 206 x 46 of the screen.
    for (const Case c : {Case{1, 500, 750, 516, 745}, Case{1, 1000, 750, 1000 - 103 - 2, 745},
             Case{1, 1000, 300, 1024 - 103, 324}, Case{1, 500, 700, 500, 724}, Case{2, 500, 750, 516, 768 - 46},
             Case{2, 1000, 750, 1000 - 206 - 2, 768 - 46}, Case{2, 1000, 300, 1024 - 206, 324},
             Case{2, 500, 600, 500, 624}}) {
        // The scale enlarges the area the renderer covers on screen, so scale 2 places the box by
        // 206 x 46.
        renderer->setScale(PointF(c.scale, c.scale));
        moveTo(c.mx, c.my);
        // Leaving and coming back places the text again.
        target->setTooltip("");
        tooltip->update(16);
        target->setTooltip("tip");
        tooltip->update(16);
        EXPECT_FLOAT_EQ(renderer->getX(), c.x) << c.scale << ": " << c.mx << ", " << c.my;
        EXPECT_FLOAT_EQ(renderer->getY(), c.y) << c.scale << ": " << c.mx << ", " << c.my;
    }
}

TEST_F(TooltipTest, ALaterDialogHidesTheTooltipsBehindIt)
{
    tooltip->setShowDelay(0);
    SmartPtr<Dialog> dialog(new Dialog(nullptr));
    dialog->setSize(100.0f, 100.0f);
    dialog->setLocation(600.0f, 0.0f);
    tree->addChild(dialog.get());
    SmartPtr<Sprite> inside = addTipped(dialog.get(), 10.0f, 10.0f, 20.0f, 20.0f, "inside");
    // The pointer is nowhere near the dialog at x 600, yet the target gets no tooltip: a later
    // visible dialog hides every tooltip behind it, not only those under its own area.
    moveTo(10, 10);
    tooltip->update(16);
    EXPECT_FALSE(renderer->isVisible());
    EXPECT_EQ(tooltip->getHoverNode(), nullptr);

    // The dialog's child spans 610 to 630 on screen, so (615, 15) hovers it.
    moveTo(615, 15);
    tooltip->update(16);
    EXPECT_TRUE(renderer->isVisible());
    EXPECT_EQ(renderer->getTooltip(), "inside");

    // Once the dialog is hidden, the tooltip finds the full-screen target again.
    dialog->setVisible(false);
    moveTo(10, 10);
    tooltip->update(16);
    EXPECT_EQ(renderer->getTooltip(), "everywhere");
}

// Installing puts the task right after the input handler's, whatever follows it, and the listener
// among the handler's own; uninstalling takes both away.
TEST_F(TooltipTest, InstallRunsRightAfterTheInputHandlerAndUninstallUndoesIt)
{
    TaskManager tasks;
    auto input = std::make_shared<InputHandler>(nullptr, SmartPtr<GameNode>(tree.get()));
    auto before = std::make_shared<iTask>("before");
    auto after = std::make_shared<iTask>("after");
    tasks.addTask(before);
    tasks.addTask(input);
    tasks.addTask(after);
    Tooltip::install(tooltip, tasks, *input);
    std::vector<iTask*> order;
    for (const auto& task : tasks.getTasks())
        order.push_back(task.get());
    EXPECT_EQ(order, (std::vector<iTask*>{before.get(), input.get(), tooltip.get(), after.get()}));
    EXPECT_TRUE(input->isRegistered(tooltip.get()));

    Tooltip::uninstall(tooltip, tasks, *input);
    // Only the tooltip's task is taken away; before, the input handler and after remain.
    EXPECT_EQ(tasks.getTasks().size(), 3u);
    EXPECT_FALSE(input->isRegistered(tooltip.get()));
    tasks.clear();
}

TEST_F(TooltipTest, ReplacingTheRendererRetiresTheOldOne)
{
    SmartPtr<Sprite> next(new Sprite(0.0f, 0.0f, 10.0f, 10.0f));
    // setRenderer retires the old renderer and adds the new one to the tree, hidden.
    tooltip->setRenderer(next);
    EXPECT_TRUE(renderer->isObsolete());
    EXPECT_EQ(next->getParent(), tree.get());
    EXPECT_FALSE(next->isVisible());
}

TEST_F(TooltipTest, LabelBackgroundTakesOnlyTheColourAndKeepsItsAlpha)
{
    SmartPtr<ToolTipLabel> label(new ToolTipLabel());
    // The background table sets alpha 0.5 and red 0, but only the colour is taken: red becomes 0,
    // green and blue stay 1 and alpha stays 1. Padding given as a string leaves the padding at 3
    // and the pad style at PAD_NONE.
    label->setup(run("return {backgroundColor = {a = 0.5, r = 0}, borderColor = 'white', padding = 'wide'}"));
    const Color& background = label->getBackgroundColor();
    EXPECT_FLOAT_EQ(background.alpha, 1.0f);
    EXPECT_FLOAT_EQ(background.red, 0.0f);
    EXPECT_FLOAT_EQ(background.green, 1.0f);
    EXPECT_FLOAT_EQ(background.blue, 1.0f);
    EXPECT_FLOAT_EQ(label->getPadding(), 3.0f);
    EXPECT_EQ(label->getPadStyle(), Label::PAD_NONE);
}

} // namespace

} // namespace NX2::test
