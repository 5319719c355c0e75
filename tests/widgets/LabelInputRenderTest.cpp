// A text field's selection on the off-screen device: filled between the measured edges, inside a
// one-pixel border, under the text.
#include "engine/app/FrameTasks.h"
#include "engine/app/MessageSender.h"
#include "engine/render/Graphics.h"
#include "engine/render/Quad.h"
#include "engine/resources/Font.h"
#include "engine/resources/ResourceFont.h"
#include "engine/script/LuaState.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/LabelInput.h"
#include "resources/ResourceTestSupport.h"
#include "support/OffscreenRenderer.h"

#include <cmath>
#include "support/TestPaths.h"

namespace {

class LabelInputRenderTest : public NX2Test::ResourceTest {};

TEST_F(LabelInputRenderTest, SelectionLiesUnderTheTextInsideItsBorder)
{
    app.addArchive("built", NX2Test::binaryPath("/data"));
    NX2::ObjectFactory* factory = app.getObjectFactory();
    factory->registerFactory("Label", std::make_shared<NX2::NodeFactoryOf<NX2::Label>>());
    factory->registerFactory("LabelInput", std::make_shared<NX2::NodeFactoryOf<NX2::LabelInput>>());
    NX2::MessageSender sender;
    NX2Test::OffscreenRenderer screen;
    ASSERT_EQ(screen.open(sender, "field test", 1024, 768), 0);
    NX2::RendererD3D* device = screen.renderer.get();
    NX2::ResourceFont resource(device);
    const auto font = loadBitmapFont(resource, "fonts/sans.lua");
    ASSERT_TRUE(font);

    NX2::SmartPtr<NX2::Label> label(new NX2::Label(font, 0.0f, 0.0f));
    NX2::SmartPtr<NX2::LabelInput> field(new NX2::LabelInput());
    field->setLocation(100.0f, 100.0f);
    app.getLuaState()->getGlobals()["lbl"] = label->getLuaTable();
    field->setup(table("{ label = lbl, text = 'aIIa', selectionColor = { r = 1, g = 0, b = 0 }, selectionAlpha = 1,"
                       " borderColor = { r = 0, g = 0, b = 1 } }"));
    field->moveCursorTo(1, false, true);
    field->moveCursorTo(3, true, false);
    ASSERT_EQ(field->getSelectedText(), "II");

    // Whole pixels keep the edges exact; the pad offset moves the label's node up and left.
    const float left = field->getSelectionStartX();
    const float right = field->getSelectionEndX();
    ASSERT_EQ(left, std::floor(left));
    ASSERT_EQ(right, std::floor(right));
    ASSERT_LT(left, right);
    const NX2::PointF origin(100.0f + label->getNodeX(), 100.0f + label->getNodeY());
    const int x0 = int(origin.x + left);
    const int x1 = int(origin.x + right); // first column past the fill
    const int top = int(origin.y);
    const int bottom = int(origin.y + label->getTextHeight()); // first row past the fill
    // Below the baseline "I" has no ink: only the selection is there.
    const int clearRow = bottom - 2;

    std::shared_ptr<NX2::Graphics> graphics = device->getGraphics();
    graphics->beginFrame();
    graphics->resetGraphics();
    graphics->pushColor(NX2::Color(0xFF4060A0u));
    graphics->fillRect(NX2::RectangleF(0.0f, 0.0f, 400.0f, 300.0f));
    graphics->popColor();
    NX2::TaskRender::renderTree(field.get(), *graphics, &NX2::TaskRender::isDrawable, &NX2::TaskRender::drawNode);
    EXPECT_TRUE(graphics->endFrame());
    const NX2Test::BackBufferCopy back(*device);
    auto rgb = [&](int x, int y) { return back.at(x, y) & 0xFFFFFFu; };

    EXPECT_EQ(rgb(x0, clearRow), 0xFF0000u);
    EXPECT_EQ(rgb(x1 - 1, clearRow), 0xFF0000u);
    EXPECT_EQ(rgb(x0 - 1, clearRow), 0x0000FFu);
    EXPECT_EQ(rgb(x1, clearRow), 0x0000FFu);
    EXPECT_EQ(rgb(x1 + 1, clearRow), 0x4060A0u);
    EXPECT_EQ(rgb((x0 + x1) / 2, top - 1), 0x0000FFu);
    EXPECT_EQ(rgb((x0 + x1) / 2, top - 2), 0x4060A0u);
    EXPECT_EQ(rgb((x0 + x1) / 2, bottom), 0x0000FFu);
    EXPECT_EQ(rgb((x0 + x1) / 2, bottom + 1), 0x4060A0u);

    // The first "I" of the selection is drawn over it in the font's white fill.
    const NX2::RectangleF bar = label->getGlyphLists()[0][1]->getBounds();
    EXPECT_EQ(rgb(int(origin.x + bar.x + bar.width / 2), int(origin.y + bar.y + bar.height / 2)), 0xFFFFFFu);
}

} // namespace
