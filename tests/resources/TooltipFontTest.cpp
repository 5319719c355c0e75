// The tooltip's label names its font at start and loads it with the first tooltip it shows.
#include "engine/widgets/ToolTipLabel.h"

#include "ResourceTestSupport.h"
#include "support/ImageFixtures.h"

namespace {

using TooltipFont = NX2Test::ResourceTest;

TEST_F(TooltipFont, TheLabelLoadsItsFontWithTheFirstTooltip)
{
    write("fonts/atlas.png", NX2Test::makeSolidPng(64, 32, 255, 255, 255, 255));
    write("fonts/f.lua", R"(return {image = {file = "atlas.png"}, chars = {{c = 97, width = 12, sw = 10, sh = 10}}})");
    addList("list.lua", R"(resourceList = {{class = "Font", id = "f", file = "fonts/f.lua", sections = "default"}})");
    app.getObjectFactory()->registerSharedFactory("Font", std::make_shared<NX2::SharedFactoryOf<NX2::ResourceFont>>());
    manager->readResourceList();
    NX2::ToolTipLabel::registerClass(app.getLuaState());

    NX2::SmartPtr<NX2::ToolTipLabel> label(new NX2::ToolTipLabel());
    label->setup(table("{font = 'f', maxWidth = 200, padding = 5}"));
    // The rest of the description is taken at once; the font waits.
    EXPECT_FLOAT_EQ(label->getPadding(), 5.0f);
    EXPECT_FLOAT_EQ(label->getTooltipMaxWidth(), 200.0f);
    EXPECT_EQ(label->getPendingFont(), "f");
    EXPECT_FALSE(label->getFont());
    EXPECT_FALSE(manager->findResource("f")->isLoaded());

    label->setTooltip("aaa");
    EXPECT_TRUE(label->getPendingFont().empty());
    ASSERT_TRUE(label->getFont());
    EXPECT_EQ(label->getFont(), manager->getFont("f"));
    EXPECT_GT(label->getTextWidth(), 30.0f);

    // A font set before the first tooltip replaces the one named.
    NX2::SmartPtr<NX2::ToolTipLabel> other(new NX2::ToolTipLabel());
    other->setup(table("{font = 'missing'}"));
    other->setFont(manager->getFont("f"));
    other->setTooltip("a");
    EXPECT_EQ(other->getFont(), manager->getFont("f"));
}

} // namespace
