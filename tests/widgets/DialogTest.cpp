// The dialog: show, close and hide with their hooks, children's input, sizing through a painter,
// background repaints, dragging, the cover, components and commands.
#include "ButtonFixture.h"

#include "engine/render/DialogPainter.h"
#include "engine/render/Graphics.h"
#include "engine/widgets/Dialog.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace NX2::test {

namespace {

using Journal = std::vector<std::string>;

// Fits sizes up to whole tiles of 16 and counts what the dialog asks of it.
class TilePainter : public AbstractPainter {
public:
    bool paint(ImageFrame*) override
    {
        // Counts each paint and answers with paintSucceeds, so tests can make a paint fail.
        ++paints;
        return paintSucceeds;
    }
    std::shared_ptr<Image> createImage(float width, float height) override
    {
        ++images;
        return plainFrames(1, static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
    }
    float fitWidth(float width) override
    {
        ++fits;
        // Rounds up to whole tiles of 16, e.g. 100 -> 112; only this width fit is counted.
        return std::ceil(width / 16.0f) * 16.0f;
    }
    float fitHeight(float height) override { return std::ceil(height / 16.0f) * 16.0f; }

    int paints = 0;
    int images = 0;
    int fits = 0;
    bool paintSucceeds = true;
};

class CommandDialog : public Dialog {
public:
    explicit CommandDialog(std::vector<std::string>* journal) : Dialog(nullptr), m_journal(journal) {}
    void handleCommand(const utf8string& command, BaseObject*) override
    {
        m_journal->push_back("native " + command.str());
    }
    void onShow() override { m_journal->push_back("native onShow"); }

private:
    std::vector<std::string>* m_journal;
};

class DialogTest : public ButtonTest {
protected:
    void SetUp() override
    {
        ButtonTest::SetUp();
        app->getObjectFactory()->registerFactory("Dialog", std::make_shared<NodeFactoryWith<Dialog, SceneManager>>(nullptr));
    }

    // A dialog known to scripts as "d", set up from the description code and added to the tree.
    SmartPtr<CommandDialog> makeDialog(const char* description = "return {}")
    {
        SmartPtr<CommandDialog> dialog(new CommandDialog(&journal));
        // "d" is set before setup so the description's script functions can refer to the dialog.
        state->getGlobals()["d"] = dialog->getLuaTable();
        // run returns the description table; it is set up and laid out before it joins the tree.
        dialog->setup(run(description));
        dialog->layout();
        tree->addChild(dialog.get());
        return dialog;
    }

    std::vector<iInputListener*> collected() const
    {
        std::vector<iInputListener*> listeners;
        iInputListener::collectFromTree(tree.get(), listeners);
        return listeners;
    }
};

bool holds(const std::vector<iInputListener*>& listeners, iInputListener* listener)
{
    return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
}

TEST_F(DialogTest, ChildrenTakeInputOnlyBetweenShowAndCloseOrHide)
{
    SmartPtr<CommandDialog> dialog = makeDialog("return {width = 200, height = 100, components = {{class = 'Button'}}}");
    auto* button = dynamic_cast<Button*>(dialog->getComponents()->getFirstChild());
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(dialog->isModal());
    // Before show the modal dialog is itself a listener, but its children are not collected.
    EXPECT_FALSE(holds(collected(), button));
    EXPECT_TRUE(holds(collected(), dialog.get()));

    dialog->show();
    EXPECT_TRUE(holds(collected(), button));
    dialog->close();
    EXPECT_FALSE(holds(collected(), button));
    dialog->show();
    dialog->hide();
    EXPECT_FALSE(holds(collected(), button));
}

TEST_F(DialogTest, ShowCentresRunsHooksThenLaysOutParentsFirst)
{
    SmartPtr<CommandDialog> dialog = makeDialog(
        "return {width = 101.5, height = 51, autoCenter = true, components = {{class = 'GameNode', name = 'child'}},"
        " onShow = function(self) note('script onShow') end}");
    state->getGlobals()["child"] = dialog->getComponents()->getFirstChild()->getLuaTable();
    run("function d:layout() note('layout dialog') end function child:layout() note('layout child') end");
    dialog->setScaleX(2.0f);
    dialog->setScaleY(2.0f);
    dialog->show();
    // autoCenter alone: the exact centre for the scaled size.
    EXPECT_FLOAT_EQ(dialog->getX(), (1024.0f - 203.0f) / 2);
    // The script onShow runs before the native one, then layout runs on the dialog before its
    // child.
    EXPECT_EQ(journal, (Journal{"script onShow", "native onShow", "layout dialog", "layout child"}));

    run("d.centerOnScreen = true");
    dialog->show();
    // centerOnScreen rounds down: x = floor(410.5) = 410, y = floor((768 - 102) / 2) = 333.
    EXPECT_FLOAT_EQ(dialog->getX(), std::floor((1024.0f - 203.0f) / 2));
    EXPECT_FLOAT_EQ(dialog->getY(), std::floor((768.0f - 102.0f) / 2));
}

// A centred dialog laid out for four to three on a screen of sixteen to nine (1024 x 576 units) is
// made smaller to the screen's height and stands in its middle; on a taller screen again it takes
// back the scale it was given, and a scale set in between is kept as given. One that fits is left
// as it is.
TEST_F(DialogTest, ACentredDialogLargerThanTheScreenIsFittedOnItAndGrowsBackWithIt)
{
    window->setUnitSize(1024.0f, 576.0f);
    SmartPtr<CommandDialog> card = makeDialog("return {width = 1024, height = 768, autoCenter = true}");
    card->show();
    // 768 high on a 576-high screen: scale 576 / 768 = 0.75, so 768 x 576 at x = (1024 - 768) / 2
    // = 128, y = 0.
    EXPECT_FLOAT_EQ(card->getScale().x, 0.75f);
    EXPECT_FLOAT_EQ(card->getScale().y, 0.75f);
    EXPECT_FLOAT_EQ(card->getX(), 128.0f);
    EXPECT_FLOAT_EQ(card->getY(), 0.0f);

    window->setUnitSize(1024.0f, 768.0f);
    // On a 768-high screen the dialog fits again at its own scale 1, at x = 0.
    card->layout();
    EXPECT_FLOAT_EQ(card->getScale().x, 1.0f);
    EXPECT_FLOAT_EQ(card->getX(), 0.0f);

    card->setUniformScale(0.9f);
    window->setUnitSize(1024.0f, 576.0f);
    card->layout();
    // 0.9 * 768 would still overflow 576, so the fit to 0.75 wins; back on 768 the scale 0.9 set
    // in between returns.
    EXPECT_FLOAT_EQ(card->getScale().y, 0.75f);
    window->setUnitSize(1024.0f, 768.0f);
    card->layout();
    EXPECT_FLOAT_EQ(card->getScale().y, 0.9f);

    window->setUnitSize(1024.0f, 576.0f);
    SmartPtr<CommandDialog> small = makeDialog("return {width = 200, height = 100, autoCenter = true}");
    small->setUniformScale(2.0f);
    small->show();
    EXPECT_FLOAT_EQ(small->getScale().x, 2.0f);
    // 200 x 100 at scale 2 is 400 x 200, which fits: x = (1024 - 400) / 2 = 312, y = (576 - 200) /
    // 2 = 188.
    EXPECT_FLOAT_EQ(small->getX(), 312.0f);
    EXPECT_FLOAT_EQ(small->getY(), 188.0f);
}

// In a parent anchored in its middle (a scene placed about its centre) the centred dialog still
// stands in the middle of the screen.
TEST_F(DialogTest, ACentredDialogInAParentAnchoredInItsMiddleStandsInTheMiddleOfTheScreen)
{
    window->setUnitSize(1024.0f, 576.0f);
    SmartPtr<Sprite> holder(new Sprite());
    holder->setSize(1024.0f, 576.0f);
    holder->setAnchorType(AnchorPoint::CENTER);
    holder->setLocation(512.0f, 384.0f);
    tree->addChild(holder.get());
    SmartPtr<CommandDialog> card(new CommandDialog(&journal));
    card->setup(run("return {width = 200, height = 100, autoCenter = true}"));
    holder->addChild(card.get());
    card->show();
    const Point_t<float> corner = card->toGlobal(0.0f, 0.0f);
    // The corner stands at (1024 - 200) / 2 = 412 and (576 - 100) / 2 = 238 in the holder's global
    // terms, whatever the holder's centre anchor.
    EXPECT_FLOAT_EQ(corner.x, 412.0f);
    EXPECT_FLOAT_EQ(corner.y, 238.0f);
}

TEST_F(DialogTest, MinWidthSizesOnceThroughThePaintersFit)
{
    SmartPtr<CommandDialog> dialog = makeDialog("return {height = 40}");
    auto painter = std::make_shared<TilePainter>();
    dialog->setPainter(painter);
    // Giving the same minWidth twice asks the painter's fit once.
    run("d.minWidth = 100 d.minWidth = 100");
    EXPECT_EQ(painter->fits, 1);
    // The painter's fit makes 100 into 112, while minWidth still reads back 100.
    EXPECT_FLOAT_EQ(dialog->getSize().x, 112.0f);
    EXPECT_TRUE(check("return d.minWidth == 100"));

    dialog->setAutoEnlarge(false);
    run("d.minWidth = 50");
    // Without autoEnlarge the width is exactly minWidth, with no fit and even when that makes it
    // smaller.
    EXPECT_FLOAT_EQ(dialog->getSize().x, 50.0f);
}

TEST_F(DialogTest, BackgroundIsPaintedOnlyWhenMarkedOrResized)
{
    SmartPtr<CommandDialog> dialog = makeDialog("return {autoEnlarge = false, width = 100.5, height = 30}");
    auto painter = std::make_shared<TilePainter>();
    dialog->setPainter(painter);
    dialog->updateBackground();
    dialog->updateBackground();
    // The second update finds nothing marked and does nothing.
    EXPECT_EQ(painter->images, 1);
    EXPECT_EQ(painter->paints, 1);

    dialog->setSize(120.0f, 30.0f);
    painter->paintSucceeds = false;
    dialog->updateBackground();
    painter->paintSucceeds = true;
    dialog->updateBackground();
    dialog->updateBackground();
    // The resize makes a second image and a failed paint; that failure leaves the background
    // marked, so the next update makes a third image and paints, and the last update does nothing.
    EXPECT_EQ(painter->images, 3);
    EXPECT_EQ(painter->paints, 3);
}

TEST_F(DialogTest, AnEmptyFirstFrameIsLeftAlone)
{
    SmartPtr<CommandDialog> dialog = makeDialog("return {width = 100, height = 30}");
    std::shared_ptr<Image> empty = plainFrames(1, 0, 0);
    dialog->setImage(empty);
    auto painter = std::make_shared<TilePainter>();
    dialog->setPainter(painter);
    dialog->updateBackground();
    // A 0 x 0 first frame makes no new image and keeps the one set.
    EXPECT_EQ(painter->images, 0);
    EXPECT_EQ(dialog->getImage(), empty);
}

TEST_F(DialogTest, PressesAreConsumedInsideAndDragsStartPastTheThreshold)
{
    SmartPtr<CommandDialog> dialog = makeDialog("return {width = 200, height = 100}");
    dialog->show();
    MouseMessageData inside = mouseAt(50, 50, MOUSE_LEFT);
    MouseMessageData outside = mouseAt(500, 50, MOUSE_LEFT);
    MouseMessageData release = mouseAt(50, 50);
    // A press outside the dialog is not consumed, one inside is; the release and the right button
    // are not.
    EXPECT_FALSE(dialog->onMouseLeftDown(&outside));
    EXPECT_TRUE(dialog->onMouseLeftDown(&inside));
    EXPECT_FALSE(dialog->onMouseLeftUp(&release));
    EXPECT_FALSE(dialog->onMouseRightDown(&inside));
    EXPECT_FALSE(dialog->onMouseRightUp(&release));

    dialog->setMovable(true);
    struct Step {
        float dx, dy;
        bool drags;
    };
    // A move of 3, 3 (18 squared) stays pending; one a hair longer, 18.01 squared, starts the
    // drag.
    for (const Step step : {Step{3.0f, 3.0f, false}, Step{3.0f, std::sqrt(9.01f), true}}) {
        dialog->setLocation(0.0f, 0.0f);
        EXPECT_TRUE(dialog->onMouseLeftDown(&inside));
        MouseMessageData move = mouseAt(50 + step.dx, 50 + step.dy, MOUSE_LEFT);
        EXPECT_FALSE(dialog->onMouseMoved(&move));
        // Drag state 1 is a press waiting to become a drag, 2 a drag under way; while dragging the
        // children take no input and the dialog follows the move.
        EXPECT_EQ(dialog->getDragState(), step.drags ? 2 : 1) << step.dy;
        EXPECT_EQ(dialog->isChildrenInputActive(), !step.drags);
        EXPECT_FLOAT_EQ(dialog->getX(), step.drags ? step.dx : 0.0f);
        EXPECT_FLOAT_EQ(dialog->getY(), step.drags ? step.dy : 0.0f);
        // The release ends either one, consumes the message and gives the children input back.
        EXPECT_TRUE(dialog->onMouseLeftUp(&move));
        EXPECT_TRUE(dialog->isChildrenInputActive());
        EXPECT_EQ(dialog->getDragState(), 0);
    }
}

TEST_F(DialogTest, CommandsReachTheScriptThenTheNativeHandler)
{
    SmartPtr<CommandDialog> dialog = makeDialog(
        "return {width = 300, height = 100, components = {"
        "  {class = 'Button', name = 'first', width = 40, height = 20},"
        "  {class = 'Button', name = 'second', command = 'go', x = 50, width = 40, height = 20},"
        "  {class = 'Button', name = 'own', x = 100, width = 40, height = 20,"
        "   onClick = function() note('own onClick') end}}}");
    run("function d:handleCommand(command, sender) note('script ' .. command .. ' ' .. sender.name) end");
    std::vector<Button*> buttons;
    for (GameNode* node = dialog->getComponents()->getFirstChild(); node; node = node->getSibling()) {
        buttons.push_back(dynamic_cast<Button*>(node));
        // Each button gets four frames so that clickAt hits it.
        buttons.back()->setImage(plainFrames(4));
    }
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->getName(), "first");
    EXPECT_EQ(buttons[2]->getName(), "own");

    for (Button* button : buttons)
        clickAt(*button, button->getX() + 10, 10);
    // A button with no command sends its name, "second" sends its command "go", the script handler
    // runs before the native one, and the button with its own onClick sends no command.
    EXPECT_EQ(journal, (Journal{"script first first", "native first", "script go second", "native go", "own onClick"}));
}

TEST_F(DialogTest, ResetKeepsOffsetsAndComponentsButClearsTheRest)
{
    SmartPtr<CommandDialog> dialog = makeDialog("return {components = {{class = 'GameNode'}}, coverColor = 'black'}");
    run("d.movable = true d.dialogCenterOffsetX = 7");
    dialog->reset();
    EXPECT_FALSE(dialog->isMovable());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_FLOAT_EQ(dialog->getCenterOffsetX(), 7.0f);
    EXPECT_EQ(dialog->getCoverColor().alpha, 0.0f);
    // Reset clears movable, modal and the cover's alpha but keeps the centre offset and the
    // components.
    EXPECT_NE(dialog->getComponents()->getFirstChild(), nullptr);
}

TEST_F(DialogTest, ThePainterComesFromBlueprintsTablesAndHandles)
{
    SmartPtr<CommandDialog> dialog = makeDialog();
    app->getObjectFactory()->registerSharedFactory("DialogPainter", std::make_shared<SharedFactoryOf<DialogPainter>>());
    run("blueprints = {framed = {class = 'DialogPainter'}}");
    dialog->setup(run("return {painter = 'framed'}"));
    std::shared_ptr<AbstractPainter> framed = dialog->getPainter();
    ASSERT_NE(std::dynamic_pointer_cast<DialogPainter>(framed), nullptr);
    // A missing blueprint keeps the painter; nil removes it.
    dialog->setup(run("return {painter = 'missing'}"));
    // A blueprint name that does not exist leaves the painter set.
    EXPECT_EQ(dialog->getPainter(), framed);
    dialog->setup(run("return {}"));
    // A description without painter removes it.
    EXPECT_EQ(dialog->getPainter(), nullptr);
}

// The cover spans the screen in screen units at the cover's alpha times the dialog's.
TEST_F(DialogTest, CoverDarkensTheWholeScreenWhateverTheTransform)
{
    SmartPtr<CommandDialog> dialog = makeDialog("return {width = 100, height = 100, coverColor = {a = 0.5, r = 0, g = 0, b = 0}}");
    dialog->setAlpha(0.5f);
    dialog->setScaleX(3.0f);
    dialog->setLocation(300.0f, 200.0f);
    for (float coverAlpha : {0.5f, 0.0f}) {
        Color cover = dialog->getCoverColor();
        cover.alpha = coverAlpha;
        dialog->setCoverColor(cover);
        NX2::testing::RecordingRenderer renderer;
        renderer.init();
        std::shared_ptr<Graphics> graphics = renderer.getGraphics();
        ASSERT_TRUE(graphics->beginFrame());
        dialog->draw(*graphics);
        graphics->endFrame();
        bool covered = false;
        for (const NX2::testing::RecordedDraw& draw : renderer.draws) {
            if (draw.vertices.empty())
                continue;
            float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
            for (const BufferVertex& v : draw.vertices) {
                left = std::min(left, v.x);
                right = std::max(right, v.x);
                top = std::min(top, v.y);
                bottom = std::max(bottom, v.y);
            }
            // A draw whose bounds reach every screen edge is the cover, despite the dialog's scale
            // and location.
            if (left <= 0 && top <= 0 && right >= 1024 && bottom >= 768) {
                covered = true;
                // Cover alpha 0.5 times the dialog's 0.5 is 0.25 of 255, about 64.
                EXPECT_NEAR(draw.vertices[0].color >> 24, 64u, 1u);
                EXPECT_EQ(draw.vertices[0].color & 0xFFFFFFu, 0u);
            }
        }
        // At cover alpha 0 no cover is drawn.
        EXPECT_EQ(covered, coverAlpha > 0.0f);
    }
}

} // namespace

} // namespace NX2::test
