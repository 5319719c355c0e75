// A label in the generated two-layer font drawn on the off-screen device: the white fill over
// its black outline, and a layer whose alpha is 0 left out.
#include "engine/app/MessageSender.h"
#include "engine/render/Graphics.h"
#include "engine/resources/Font.h"
#include "engine/resources/ResourceFont.h"
#include "engine/widgets/Label.h"
#include "resources/ResourceTestSupport.h"
#include "support/OffscreenRenderer.h"

#include <functional>
#include "support/TestPaths.h"

namespace {

class LabelRenderTest : public NX2Test::ResourceTest {};

TEST_F(LabelRenderTest, FillOverOutlineAndHiddenLayersLeftOut)
{
    app.addArchive("built", NX2Test::binaryPath("/data"));
    NX2::MessageSender sender;
    NX2Test::OffscreenRenderer screen;
    ASSERT_EQ(screen.open(sender, "label test", 1024, 768), 0);
    NX2::RendererD3D* device = screen.renderer.get();
    NX2::ResourceFont resource(device);
    const auto font = loadBitmapFont(resource, "fonts/sans.lua");
    ASSERT_TRUE(font);
    ASSERT_EQ(font->getLayerCount(), 2);

    // The pad offset puts the ink of the first glyph at the label's position.
    NX2::Label label(font, 100.0f, 100.0f);
    label.setText("I");
    const NX2::BitmapFont::Glyph* bar = font->findGlyph('I');
    const float p = font->getMaxPadding();
    const int middleX = int(100.0f + bar->width / 2);
    const int middleY = int(100.0f + bar->bearingY + bar->height / 2);
    const int outlineX = 99; // the outline reaches past the fill's left edge
    ASSERT_GE(p, 2.0f);

    auto render = [&](const std::function<void()>& change) {
        change();
        std::shared_ptr<NX2::Graphics> graphics = device->getGraphics();
        graphics->beginFrame();
        graphics->resetGraphics(); // the context keeps the last frame's colour
        graphics->pushColor(NX2::Color(0xFF4060A0u));
        graphics->fillRect(NX2::RectangleF(0.0f, 0.0f, 300.0f, 300.0f));
        graphics->popColor();
        label.draw(*graphics);
        EXPECT_TRUE(graphics->endFrame());
        return NX2Test::BackBufferCopy(*device);
    };
    auto rgb = [](const NX2Test::BackBufferCopy& back, int x, int y) { return back.at(x, y) & 0xFFFFFFu; };

    const NX2Test::BackBufferCopy both = render([] {});
    EXPECT_EQ(rgb(both, middleX, middleY), 0xFFFFFFu);
    EXPECT_EQ(rgb(both, outlineX, middleY), 0x000000u);

    const NX2Test::BackBufferCopy noFill = render([&] { label.setLayerAlpha(0.0f, 0); });
    EXPECT_EQ(rgb(noFill, middleX, middleY), 0x000000u);

    const NX2Test::BackBufferCopy tinted = render([&] {
        label.setLayerAlpha(1.0f, 0);
        label.setLayerColor(NX2::Color::RED, 0);
        label.setLayerAlpha(0.0f, 1);
    });
    EXPECT_EQ(rgb(tinted, middleX, middleY), 0xFF0000u);
    EXPECT_EQ(rgb(tinted, outlineX, middleY), 0x4060A0u);

    // A transparent label draws nothing at all.
    const NX2Test::BackBufferCopy hidden = render([&] { label.setAlpha(0.0f); });
    EXPECT_EQ(rgb(hidden, middleX, middleY), 0x4060A0u);
}

} // namespace
