#pragma once
// Labels on small fonts made from description tables: every character from "!" to "~" (and
// U+3000) is 10 units wide, so a line of n characters measures 10·n plus twice the padding.

#include "engine/resources/Font.h"
#include "engine/resources/Image.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/Label.h"
#include "scene/SceneScriptFixture.h"
#include "support/RecordingRenderer.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace NX2::test {

struct TestFontSpec {
    float glyphHeight = 20.0f;
    float lineHeight = 0.0f;
    float padding = 0.0f;
    bool ellipsis = false;
    // Further characters as {code point, width}.
    std::vector<std::pair<uint32_t, int>> extraChars;
};

// Reaches the line records a layout builds before they are measured and placed.
class LabelProbe : public Label {
public:
    using Label::Label;
    std::vector<std::string> lines() const
    {
        std::vector<TextLine> records;
        buildLines(records);
        std::vector<std::string> out;
        for (const TextLine& line : records)
            out.push_back(line.text.str());
        return out;
    }
};

class LabelTest : public SceneScriptTest {
protected:
    void SetUp() override
    {
        SceneScriptTest::SetUp();
        app->getObjectFactory()->registerFactory("Label", std::make_shared<NodeFactoryOf<Label>>());
    }

    // One layer that samples a 64 × 64 picture, so layouts make quads.
    std::shared_ptr<BitmapFont> makeFont(const TestFontSpec& spec = {})
    {
        const std::string code = "local chars = {}\n"
                                 "local function add(c) chars[#chars + 1] = { c = c, width = 10, sw = 10, sh = " +
                                 std::to_string(spec.glyphHeight) + " } end\n"
                                 "for c = 33, 126 do add(c) end\nadd(0x3000)\n" +
                                 (spec.ellipsis ? "add(0x2026)\n" : "") + extraCharsCode(spec) +
                                 "return { spacewidth = 10, lineheight = " + std::to_string(spec.lineHeight) +
                                 ", maxpadding = " + std::to_string(spec.padding) + ", chars = chars }";
        auto font = std::make_shared<BitmapFont>(run(code.c_str()), nullptr);
        auto layer = std::make_shared<FontLayer>();
        layer->image = std::make_shared<Image>(
            std::make_shared<testing::MemoryImageData>(&m_renderer, "glyphs", 64, 64, 64, 64), 1);
        font->addLayer(layer);
        return font;
    }

private:
    static std::string extraCharsCode(const TestFontSpec& spec)
    {
        std::string code;
        for (const auto& [c, width] : spec.extraChars)
            code += "chars[#chars + 1] = { c = " + std::to_string(c) + ", width = " + std::to_string(width) +
                    ", sw = " + std::to_string(width) + ", sh = " + std::to_string(spec.glyphHeight) + " }\n";
        return code;
    }

    testing::RecordingRenderer m_renderer;
};

} // namespace NX2::test
