// Patch buttons: a top cap, as many middle slices as the wanted length needs and a bottom cap,
// placed by what each piece draws; the assembly hovers, presses, clicks and greys out as one
// button, also when turned; images that cannot make slices give none.
#include "game/shell/PatchButton.h"

#include "engine/render/Quad.h"
#include "widgets/ButtonFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// count frames drawn drawnHeight high from height pixel rows.
std::shared_ptr<Image> drawnFrames(int count, int height, int drawnHeight)
{
    auto image = std::make_shared<Image>();
    image->setFrameCount(count);
    for (int i = 0; i < count; ++i)
        image->getFrame(i)->setGeometry(0, 0, 40, height, 0, 0, 0, 0, 40, drawnHeight);
    return image;
}

class PatchButtonTest : public test::ButtonTest {
protected:
    // Caps 20 high, a middle 30 high, four frames each, at (100, 50) in the game tree.
    SmartPtr<PatchButton> makePatch(float height)
    {
        SmartPtr<PatchButton> button(new PatchButton(test::plainFrames(4, 40, 20), test::plainFrames(4, 40, 30),
                                                     test::plainFrames(4, 40, 20), height, 100.0f, 50.0f));
        tree->addChild(button.get());
        state->getGlobals()["b"] = button->getLuaTable();
        run("b.target = 'the target' function b:onClick(target) note('onClick ' .. tostring(target)) end");
        return button;
    }

    static std::vector<int> framesOf(const PatchButton& button)
    {
        std::vector<int> frames{button.getFrame(), button.getBottomSprite()->getFrame()};
        for (const auto& slice : button.getMiddleSprites())
            frames.push_back(slice->getFrame());
        return frames;
    }
};

TEST_F(PatchButtonTest, SlicesFillTheWantedLengthByWhatEachPieceDraws)
{
    const auto cap = [] { return test::plainFrames(4, 40, 20); };
    const auto middle = [] { return test::plainFrames(4, 40, 30); };
    struct Row {
        const char* what;
        std::shared_ptr<Image> top, middle, bottom;
        float height;
        std::vector<float> slices;
        float bottomY;
        float total;
    };
    const Row rows[] = {
        {"two slices fill it exactly", cap(), middle(), cap(), 100.0f, {20.0f, 50.0f}, 80.0f, 100.0f},
        {"one unit more takes a third slice", cap(), middle(), cap(), 101.0f, {20.0f, 50.0f, 80.0f}, 110.0f, 130.0f},
        {"the caps alone are as long", cap(), middle(), cap(), 40.0f, {}, 20.0f, 40.0f},
        {"the caps alone are longer", cap(), middle(), cap(), 10.0f, {}, 20.0f, 40.0f},
        // The caps' pixel rows (20 each) set the length to fill, 68; the pieces step by their drawn
        // 26 and 32.
        {"drawn heights place, pixel heights count", drawnFrames(4, 20, 26), drawnFrames(4, 30, 32), cap(), 108.0f,
         {26.0f, 58.0f, 90.0f}, 122.0f, 142.0f},
        {"no middle image", cap(), nullptr, cap(), 100.0f, {}, 20.0f, 40.0f},
        {"a middle image without frames", cap(), std::make_shared<Image>(), cap(), 100.0f, {}, 20.0f, 40.0f},
        {"a middle drawn 0 high", cap(), test::plainFrames(1, 40, 0), cap(), 100.0f, {}, 20.0f, 40.0f},
        {"an endless length", cap(), middle(), cap(), INFINITY, {}, 20.0f, 40.0f},
        {"no bottom image", cap(), middle(), nullptr, 100.0f, {}, 20.0f, 20.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SmartPtr<PatchButton> button(new PatchButton(row.top, row.middle, row.bottom, row.height, 0.0f, 0.0f));
        std::vector<float> slices;
        std::vector<GameNode*> expectedChildren;
        for (const auto& slice : button->getMiddleSprites()) {
            EXPECT_EQ(slice->getX(), 0.0f);
            slices.push_back(slice->getY());
            expectedChildren.push_back(slice.get());
        }
        EXPECT_EQ(slices, row.slices);
        ASSERT_NE(button->getBottomSprite(), nullptr);
        EXPECT_EQ(button->getBottomSprite()->getX(), 0.0f);
        EXPECT_EQ(button->getBottomSprite()->getY(), row.bottomY);
        EXPECT_EQ(button->getTotalHeight(), row.total);
        // Drawn after the button's own cap, top to bottom.
        expectedChildren.push_back(button->getBottomSprite());
        std::vector<GameNode*> children;
        for (GameNode* child = button->getFirstChild(); child; child = child->getSibling())
            children.push_back(child);
        EXPECT_EQ(children, expectedChildren);
    }
}

TEST_F(PatchButtonTest, EveryPieceHoversPressesClicksAndGreysOutAsOneButton)
{
    SmartPtr<PatchButton> button = makePatch(100.0f);
    // In screen space: the second slice spans y 100 to 130, the bottom cap 130 to 150.
    MouseMessageData overSlice = test::mouseAt(120.0f, 110.0f);
    button->onMouseMoved(&overSlice);
    EXPECT_TRUE(button->isOver());
    EXPECT_EQ(framesOf(*button), std::vector<int>(4, 1));

    MouseMessageData down = test::mouseAt(120.0f, 110.0f, MOUSE_LEFT);
    EXPECT_TRUE(button->onMouseLeftDown(&down));
    EXPECT_EQ(framesOf(*button), std::vector<int>(4, 2));
    MouseMessageData up = test::mouseAt(120.0f, 110.0f);
    EXPECT_TRUE(button->onMouseLeftUp(&up));
    EXPECT_EQ(journal, (std::vector<std::string>{"sound SOUND_BUTTON:default", "onClick the target"}));

    journal.clear();
    EXPECT_TRUE(clickAt(*button, 120.0f, 145.0f));
    EXPECT_EQ(journal.size(), 2u);
    // Beside the assembly and below it.
    EXPECT_FALSE(button->isInside(145.0f, 110.0f));
    EXPECT_FALSE(button->isInside(120.0f, 151.0f));

    button->setEnabled(false);
    EXPECT_EQ(framesOf(*button), std::vector<int>(4, 3));
    journal.clear();
    EXPECT_FALSE(clickAt(*button, 120.0f, 110.0f));
    EXPECT_TRUE(journal.empty());
}

TEST_F(PatchButtonTest, TheHitTestTurnsWithTheButton)
{
    SmartPtr<PatchButton> button = makePatch(100.0f);
    ASSERT_TRUE(button->isInside(120.0f, 140.0f));
    button->setPivotXY(0.0f, 0.0f);
    button->setRotation(float(M_PI / 2));
    // A quarter turn about the top-left corner at (100, 50) lays the assembly out to the left of
    // it: the bottom cap now lies across x 0 to 20, a slice across x 20 to 50.
    EXPECT_FALSE(button->isInside(120.0f, 140.0f));
    EXPECT_TRUE(button->isInside(10.0f, 70.0f));
    EXPECT_TRUE(button->isInside(35.0f, 70.0f));
    EXPECT_FALSE(button->isInside(35.0f, 30.0f));
    MouseMessageData down = test::mouseAt(10.0f, 70.0f, MOUSE_LEFT);
    EXPECT_TRUE(button->onMouseLeftDown(&down));
}

} // namespace
