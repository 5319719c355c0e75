// The tooltip label fits its width to the text up to its maximum width.
#include "LabelTestSupport.h"

#include "engine/widgets/ToolTipLabel.h"

#include <gtest/gtest.h>

namespace NX2::test {

namespace {

// With only maxWidth given, setup leaves the label word-wrapped. With the test font a short text
// keeps the label exactly as wide as the text (50). A long text wraps onto several lines, and the
// label stays within 200 but wider than 150.
TEST_F(LabelTest, ToolTipLabelIsAsWideAsAShortTextAndWrapsALongOneWithinItsMaximum)
{
    app->getObjectFactory()->registerFactory("ToolTipLabel", std::make_shared<NodeFactoryOf<ToolTipLabel>>());
    SmartPtr<ToolTipLabel> label(new ToolTipLabel());
    label->setFont(makeFont());
    label->setup(run("return {maxWidth = 200}"));
    EXPECT_EQ(label->getWrapStyle(), WRAP_WORD);

    label->setTooltip("short");
    EXPECT_FLOAT_EQ(label->getTextWidth(), 50.0f);
    EXPECT_FLOAT_EQ(label->getSize().x, 50.0f);

    label->setTooltip("a text far too long to stand on a single line of two hundred units");
    EXPECT_GT(label->getLineCount(), 1);
    EXPECT_LE(label->getSize().x, 200.0f);
    EXPECT_GT(label->getSize().x, 150.0f);
}

} // namespace

} // namespace NX2::test
