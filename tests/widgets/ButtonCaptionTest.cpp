// The caption: a label made from the button's "label" description, centred on it, restyled by
// the entries of its own table for each look of the button.
#include "ButtonFixture.h"

#include "engine/app/Log.h"
#include "engine/widgets/Label.h"

#include <gtest/gtest.h>

namespace NX2::test {

namespace {

class ButtonCaptionTest : public ButtonTest {
protected:
    void SetUp() override
    {
        ButtonTest::SetUp();
        app->getObjectFactory()->registerFactory("Label", std::make_shared<NodeFactoryOf<Label>>());
        app->getObjectFactory()->registerFactory("Sprite", std::make_shared<NodeFactoryOf<Sprite>>());
    }

    static Color layerColor(const Label& label)
    {
        return label.getLayerColors().empty() ? Color::WHITE : label.getLayerColors()[0];
    }
};

TEST_F(ButtonCaptionTest, TheCaptionSitsCentredOnTheButtonAndRestylesWithItsLook)
{
    SmartPtr<Button> button = makeButton();
    run("b:setup{label = {class = 'Label', text = 'Go', normal = {color0 = {r = 1, g = 1, b = 1}},"
        "    highlight = {color0 = {r = 1, g = 0, b = 0}}}}");
    Label* label = button->getLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getParent(), button.get());
    EXPECT_EQ(label->getAlign(), Label::ALIGN_CENTER);
    EXPECT_EQ(label->getAnchor().type, AnchorPoint::CENTER);
    EXPECT_EQ(label->getLocation(), (Point_t<float>{20, 10}));
    // (The description's copy in the button's table stands in front of the "label" property.)
    EXPECT_TRUE(check("return b.text == 'Go' and b:getText() == 'Go' and b:getLabel() ~= nil"));

    MouseMessageData in = mouseAt(10, 10);
    MouseMessageData out = mouseAt(100, 10);
    button->onMouseMoved(&in);
    EXPECT_EQ(layerColor(*label), Color(1, 1, 0, 0));
    button->onMouseMoved(&out);
    EXPECT_EQ(layerColor(*label), Color::WHITE);
    // No entry for the look: the caption stays as it is.
    button->setEnabled(false);
    EXPECT_EQ(layerColor(*label), Color::WHITE);

    run("b.text = 'Stop'");
    EXPECT_EQ(label->getText(), "Stop");
}

TEST_F(ButtonCaptionTest, ALabelDescriptionThatMakesNoLabelMakesNoCaption)
{
    SmartPtr<Button> button = makeButton();
    run("b:setup{label = {class = 'Label', text = 'Go'}}");
    SmartPtr<Label> first = button->getLabel();
    ASSERT_TRUE(first);

    std::string logged;
    setLogHook([&](const utf8string& line) { logged += line.str(); });
    for (const char* description : {"{class = 'Sprite'}", "{text = 'no class'}"}) {
        run((std::string("b:setup{label = ") + description + "}").c_str());
        EXPECT_EQ(button->getLabel(), nullptr) << description;
    }
    setLogHook({});
    EXPECT_NE(logged.find("no label"), std::string::npos) << logged;
    EXPECT_TRUE(first->isObsolete()) << "the old caption goes";

    run("b.text = 'ignored'");
    EXPECT_TRUE(check("return b.text == '' and b:getLabel() == nil"));
}

} // namespace

} // namespace NX2::test
