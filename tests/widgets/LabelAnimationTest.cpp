// The label's animate keys: "text" sets the text when the chain reaches it, "layerColor" fades one
// text layer (or sets it at once for 0 ms).
#include "engine/modifiers/AnimTree.h"
#include "support/FrameDriver.h"

#include "LabelTestSupport.h"

#include <gtest/gtest.h>

using namespace NX2;

namespace {

class LabelAnimationTest : public NX2::test::LabelTest {
protected:
    void SetUp() override
    {
        LabelTest::SetUp();
        driver = std::make_unique<NX2::test::FrameDriver>();
        app->setAnimTree(driver->treePointer());
    }
    void TearDown() override
    {
        // The tree and the script tables of its modifiers go before the script state.
        app->setAnimTree(nullptr);
        driver.reset();
        LabelTest::TearDown();
    }

    // In a new animation of its own each time: a finished one leaves the tree.
    std::shared_ptr<Modifier> parse(Label& label, const char* description, int duration)
    {
        driver->tree().beginAnimation("label test", driver->treePointer());
        return label.parseAnimation(driver->tree(), run(description), duration);
    }

    std::unique_ptr<NX2::test::FrameDriver> driver;
};

TEST_F(LabelAnimationTest, TextStepRunsInItsPlaceInTheChain)
{
    SmartPtr<Label> label(new Label(makeFont(), 0, 0));
    label->setText("before");
    const std::shared_ptr<Modifier> step = parse(*label, "return { text = 'after' }", 0);
    ASSERT_TRUE(step);
    EXPECT_EQ(label->getText(), "before");
    driver->frame(16);
    EXPECT_EQ(label->getText(), "after");

    // A description without label keys gives nothing.
    EXPECT_FALSE(parse(*label, "return { duration = 5 }", 5));
}

TEST_F(LabelAnimationTest, LayerColourFadesOneLayerFromItsColourToTheLabelsWithTheValueOver)
{
    SmartPtr<Label> label(new Label(makeFont(), 0, 0));
    label->setText("ab");
    label->setColor(Color(1.0f, 1.0f, 1.0f, 0.0f)); // the label's own colour: yellow
    parse(*label, "return { layerColor = { r = 0 }, layer = 1 }", 100);
    driver->frame(50);
    ASSERT_EQ(label->getLayerColors().size(), 2u);
    // From white to (0, 1, 0): the blue the value did not give comes from the label, not the layer.
    EXPECT_EQ(label->getLayerColors()[1], (Color{1.0f, 0.5f, 1.0f, 0.5f}));
    EXPECT_TRUE(label->getLayerColors()[0].isWhite());
    driver->frame(60);
    EXPECT_EQ(label->getLayerColors()[1], (Color{1.0f, 0.0f, 1.0f, 0.0f}));

    // Eased by the description's style; for 0 ms set at once.
    label->setLayerColor(Color::WHITE, 0);
    parse(*label, "return { layerColor = 'black', style = 'easeIn' }", 100);
    driver->frame(50);
    EXPECT_FLOAT_EQ(label->getLayerColors()[0].red, 0.75f);
    driver->frame(50);
    parse(*label, "return { layerColor = { g = 0.5 } }", 0);
    driver->frame(1);
    EXPECT_EQ(label->getLayerColors()[0], (Color{1.0f, 1.0f, 0.5f, 0.0f}));
}

TEST_F(LabelAnimationTest, StepsOfAGoneLabelDoNothing)
{
    SmartPtr<Label> label(new Label(makeFont(), 0, 0));
    parse(*label, "return { text = 'late', layerColor = { r = 0 } }", 0);
    label.reset();
    driver->frames(2, 16);
    EXPECT_TRUE(driver->tree().getChildren().empty());
}

} // namespace
