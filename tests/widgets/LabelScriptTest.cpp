// The script class "Label": its description keys, methods and properties, and fonts handed
// between labels as checked handles.
#include "engine/script/ObjectHandles.h"

#include "LabelTestSupport.h"

#include <gtest/gtest.h>

using namespace NX2;

namespace {

class LabelScriptTest : public NX2::test::LabelTest {
protected:
    void SetUp() override
    {
        LabelTest::SetUp();
        font = makeFont();
        // The fixture's font reaches script as a handle in the global testFont, which labels can
        // then take and pass on.
        state->getGlobals()["testFont"] = makeObjectHandle(state, font);
    }

    Label* labelNamed(const char* name)
    {
        // Looks up the script global, maps its C++ pointer back to an object and casts it; a
        // non-Label object gives null through dynamic_cast.
        return dynamic_cast<Label*>(LuaObject::fromLink(state->getGlobals()[name].toLuaVar().getCppPointer()));
    }

    std::shared_ptr<BitmapFont> font;
};

TEST_F(LabelScriptTest, DescriptionKeys)
{
    // In Lua "a\\nb" is a backslash and an n, which the label reads as a break. The capitalised
    // "Word" in the second description leaves the wrap style at auto.
    run(R"(
        label = gameTree:newChild{ class = "Label", font = testFont, text = "a\\nb", wrapStyle = "word",
            maxWidth = 100, align = "center", padStyle = "none", color0 = { r = 0 }, color12 = { g = 0 },
            alpha0 = 0, alpha1 = "half" }
        other = gameTree:newChild{ class = "Label", font = testFont, wrapStyle = "Word", alignH = "right",
            autoFitHeight = 1, text = "x", textID = 5 })");
    Label* label = labelNamed("label");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getFont(), font);
    EXPECT_EQ(label->getText(), "a\nb");
    EXPECT_EQ(label->getLineCount(), 2);
    EXPECT_EQ(label->getWrapStyle(), WRAP_WORD);
    EXPECT_EQ(label->getAlign(), Label::ALIGN_CENTER);
    EXPECT_EQ(label->getPadStyle(), Label::PAD_NONE);
    // Layer 12 is past the gap at 11; the alpha never touched the colour, nor the colour the alpha.
    ASSERT_EQ(label->getLayerColors().size(), 1u);
    // alpha0 = 0 and color0's r = 0 leave green and blue at 1. alpha1 = "half" adds no second
    // entry.
    EXPECT_EQ(label->getLayerColors()[0], (Color{0.0f, 0.0f, 1.0f, 1.0f}));

    Label* other = labelNamed("other");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->getWrapStyle(), WRAP_AUTO);
    EXPECT_EQ(other->getAlign(), Label::ALIGN_RIGHT);
    EXPECT_TRUE(other->isAutoFitHeight());
    EXPECT_EQ(other->getText(), "x");
    // toString ends with the quoted text followed by "; ".
    EXPECT_EQ(other->toString().str().substr(other->toString().str().size() - 5), "\"x\"; ");
}

TEST_F(LabelScriptTest, WrapStyleFromScript)
{
    run(R"(label = gameTree:newChild{ class = "Label", font = testFont, text = "ab", maxWidth = 100 })");
    Label* label = labelNamed("label");
    ASSERT_TRUE(label);
    struct Case {
        const char* code;
        int32_t style;
    };
    // The rows run in order on one label. Where a row expects the style the row before left, as
    // 'Word', -1 and {} do, that input changed nothing.
    for (const Case& c : {Case{"label:setWrapStyle(1.9)", WRAP_WORD}, Case{"label:setWrapStyle('Word')", WRAP_WORD},
                          Case{"label.wrapStyle = 'truncate'", WRAP_TRUNCATE}, Case{"label:setWrapStyle(-1)", WRAP_TRUNCATE},
                          Case{"label:setWrapStyle({})", WRAP_TRUNCATE}, Case{"label.wrapStyle = 7", 7}}) {
        run(c.code);
        EXPECT_EQ(label->getWrapStyle(), c.style) << c.code;
    }
    // Style 7 lays out no lines, and script reads the same 7 back.
    EXPECT_EQ(label->getLineCount(), 0);
    EXPECT_TRUE(check("return label.wrapStyle == 7"));
}

TEST_F(LabelScriptTest, LayerColoursReadAndGrowOnlyInRange)
{
    run(R"(label = gameTree:newChild{ class = "Label" })");
    Label* label = labelNamed("label");
    ASSERT_TRUE(label);
    // Reading layer 2 of a fresh label returns an empty table and grows the list to three white
    // entries.
    EXPECT_TRUE(check("local c = label:getLayerColor(2) return type(c) == 'table' and next(c) == nil"));
    ASSERT_EQ(label->getLayerColors().size(), 3u);
    for (const Color& color : label->getLayerColors())
        EXPECT_TRUE(color.isWhite());

    // Out-of-range indices read as nil, and setting them leaves the list at three entries.
    EXPECT_TRUE(check("return label:getLayerColor(-1) == nil and label:getLayerColor(1e9) == nil"));
    EXPECT_TRUE(check("return label:getLayerAlpha(-1) == nil and label:getLayerAlpha(256) == nil"));
    run("label:setLayerColor({ r = 0 }, 1e9) label:setLayerAlpha(0, -1)");
    EXPECT_EQ(label->getLayerColors().size(), 3u);

    run("label:setLayerColor('red', 1) label:setLayerAlpha(0.25, 1)");
    // Components equal to 1 are left out of the table, so red with alpha 0.25 shows a and g but no
    // r.
    EXPECT_TRUE(check("local c = label:getLayerColor(1) return c.a == 0.25 and c.g == 0 and c.r == nil"));
    EXPECT_TRUE(check("return label:getLayerAlpha(1) == 0.25"));
}

TEST_F(LabelScriptTest, FontsPassAsCheckedHandles)
{
    run(R"(
        a = gameTree:newChild{ class = "Label", text = "ab" }
        b = gameTree:newChild{ class = "Label", text = "ab" }
        a:setFont(testFont)
        b.font = a.font
        held = a.font)");
    Label* a = labelNamed("a");
    Label* b = labelNamed("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getFont(), font);
    EXPECT_EQ(b->getFont(), font);
    // b lays out its text as soon as it receives the font.
    EXPECT_EQ(b->getLineCount(), 1);
    EXPECT_TRUE(check("return a.text == 'ab' and a.maxWidth == 0 and a.autoFitHeight == true"));

    // A node, a number and a handle whose font is gone change nothing.
    run("b.font = a b:setFont(3)");
    EXPECT_EQ(b->getFont(), font);
    // Clearing a's font from script leaves b's font in place.
    run("a.font = nil");
    EXPECT_TRUE(check("return b.font ~= nil"));
    // Every owner of the font lets go: both labels, the fixture and the global. The weak pointer
    // confirms the font is destroyed while the script still holds its handle.
    a->setFont(nullptr);
    b->setFont(makeFont());
    const std::weak_ptr<Font> gone = font;
    font.reset();
    state->getGlobals()["testFont"] = LuaVar();
    ASSERT_TRUE(gone.expired());
    const std::shared_ptr<Font> current = b->getFont();
    // The handle in held now refers to a destroyed font, so neither form of assignment changes b's
    // font.
    run("b.font = held b:setFont(held)");
    EXPECT_EQ(b->getFont(), current);
    EXPECT_TRUE(check("return a.font == nil"));
}

} // namespace
