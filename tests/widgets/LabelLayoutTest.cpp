// Text layout: how a text becomes lines by wrap style, where lines and glyphs are placed, the
// size a label takes, and that only a real change lays the text out again.
#include "engine/render/Quad.h"

#include "LabelTestSupport.h"

#include <gtest/gtest.h>

using namespace NX2;
using NX2::test::LabelProbe;
using NX2::test::TestFontSpec;

namespace {

// The fixture adds nothing of its own; the tests below rely on LabelTest's makeFont and run
// helpers.
class LabelLayoutTest : public NX2::test::LabelTest {};

// One row of the wrap table: a style, a width limit, the input text and the lines expected.
// ellipsisGlyph makes the test font carry its own ellipsis character, which changes where
// truncation cuts.
struct LineCase {
    const char* name;
    // Kept as a plain int32_t so that a value outside the known styles, such as 7, can be tested.
    int32_t style;
    float maxWidth;
    const char* text;
    std::vector<std::string> lines;
    bool ellipsisGlyph = false;
};

TEST_F(LabelLayoutTest, WrapStylesMakeTheirLines)
{
    // A named string is needed because, inside one literal, the escape "\x80" followed directly by
    // "cd" would read the letters as more hex digits. That is also why the case text splits the
    // literal before "cd".
    const std::string ideographicSpace = "\xE3\x80\x80";
    // With makeFont each glyph is 10 wide. So "hello world" is 110 and fits a 110 limit exactly,
    // while "hello worlds" is 120 and breaks at its space. At width 50, "abcdef" keeps five glyphs
    // on the first line. In word style a limit of 0 puts each character on a line of its own and
    // drops the space.
    const std::vector<LineCase> cases = {
        {"auto: one line a paragraph", WRAP_AUTO, 0, "a\nb", {"a", "b"}},
        {"auto: no line after a final break", WRAP_AUTO, 0, "a\nb\n", {"a", "b"}},
        {"auto: an empty paragraph is an empty line", WRAP_AUTO, 0, "a\n\nb", {"a", "", "b"}},
        {"word: breaks at the last space that fits", WRAP_WORD, 110, "hello worlds", {"hello", "worlds"}},
        {"word: a whole paragraph that fits stays", WRAP_WORD, 110, "hello world", {"hello world"}},
        {"word: no break opportunity", WRAP_WORD, 50, "abcdef", {"abcde", "f"}},
        {"word: no break before a space and !", WRAP_WORD, 110, "Oh Bonjour !", {"Oh", "Bonjour !"}},
        {"word: no break after a dash before a digit", WRAP_WORD, 70, "ab 10-20", {"ab", "10-20"}},
        {"word: a break after a dash", WRAP_WORD, 80, "well-known", {"well-", "known"}},
        {"word: U+3000 starts the next line", WRAP_WORD, 30, "ab\xE3\x80\x80" "cd", {"ab", ideographicSpace + "cd"}},
        {"word: a space does not start the next line", WRAP_WORD, 30, "ab cd", {"ab", "cd"}},
        {"word: every character alone without a width", WRAP_WORD, 0, "ab c", {"a", "b", "c"}},
        {"truncate: never a space before the ellipsis", WRAP_TRUNCATE, 90, "Hello world", {"Hello..."}},
        {"truncate: fitting paragraphs stay", WRAP_TRUNCATE, 90, "Hi\nHello world", {"Hi", "Hello..."}},
        {"truncate: the font's own ellipsis", WRAP_TRUNCATE, 70, "Hello world", {"Hello\xE2\x80\xA6"}, true},
        {"truncate: not even one character fits", WRAP_TRUNCATE, 30, "Hello", {""}},
        {"unknown style: no lines", 7, 100, "Hello", {}},
    };
    // Each row builds a fresh font and label, so no layout from an earlier row carries over.
    for (const LineCase& c : cases) {
        TestFontSpec spec;
        spec.ellipsis = c.ellipsisGlyph;
        // The third constructor argument acts as the width limit, as the SizeFollowsTheText cases
        // show.
        LabelProbe label(0, 0, c.maxWidth, 0, c.style, makeFont(spec));
        label.setText(c.text);
        // The row's name is streamed into the message so that a failure points to its row.
        EXPECT_EQ(label.lines(), c.lines) << c.name;
        // The count must agree with the line list, including zero for the unknown style.
        EXPECT_EQ(label.getLineCount(), int32_t(c.lines.size())) << c.name;
    }
}

TEST_F(LabelLayoutTest, LinesAreAlignedToTheWidestLine)
{
    Label label(makeFont(), 0, 0);
    label.setAlign(Label::ALIGN_CENTER);
    label.setText("aaaaaaaaaa\nbbbbbb"); // widths 100 and 60
    // There is one font layer, so there is one quad list. It holds a quad per glyph, 10 + 6 = 16,
    // and the break itself makes no quad.
    const LayerQuads& quads = label.getGlyphLists();
    ASSERT_EQ(quads.size(), 1u);
    ASSERT_EQ(quads[0].size(), 16u);
    EXPECT_FLOAT_EQ(quads[0][0]->getBounds().x, 0.0f);
    // Quad 10 is the first 'b'. Centred, it starts (100 - 60) / 2 = 20 in from the widest line's
    // edge, and one line height, 20, down.
    EXPECT_FLOAT_EQ(quads[0][10]->getBounds().x, 20.0f);
    EXPECT_FLOAT_EQ(quads[0][10]->getBounds().y, 20.0f);

    label.setAlign(Label::ALIGN_RIGHT);
    // Changing the alignment alone moves the quads: 100 - 60 = 40 for right alignment.
    EXPECT_FLOAT_EQ(label.getGlyphLists()[0][10]->getBounds().x, 40.0f);
    EXPECT_FLOAT_EQ(label.getTextWidth(), 100.0f);
    EXPECT_FLOAT_EQ(label.getSize().x, 100.0f);
    // Two lines: a glyph height of 20 plus one line height of 20.
    EXPECT_FLOAT_EQ(label.getSize().y, 40.0f);

    // A line height of 0 puts every line at the top.
    label.setLineHeight(0.0f);
    // Line height 0 leaves every line at y = 0, so the text height is one glyph height, 20 + 0.
    EXPECT_FLOAT_EQ(label.getGlyphLists()[0][10]->getBounds().y, 0.0f);
    EXPECT_FLOAT_EQ(label.getTextHeight(), 20.0f);
}

TEST_F(LabelLayoutTest, PadOffsetFollowsTheAnchor)
{
    TestFontSpec padded;
    padded.padding = 4;
    Label label(makeFont(padded), 10, 20);
    label.setText("ab");
    // With the default anchor the offset is minus the padding on both axes. Node x is 10 - 4 = 6
    // and node y is 20 - 4 = 16.
    EXPECT_EQ(label.getTextOffset(), (Point_t<float>{-4.0f, -4.0f}));
    EXPECT_FLOAT_EQ(label.getNodeX(), 6.0f);
    EXPECT_FLOAT_EQ(label.getNodeY(), 16.0f);

    label.setAnchorType(AnchorPoint::BOTTOM_RIGHT);
    // A bottom-right anchor flips the sign of the offset.
    EXPECT_EQ(label.getTextOffset(), (Point_t<float>{4.0f, 4.0f}));
    label.setAnchorType(AnchorPoint::CENTER);
    EXPECT_EQ(label.getTextOffset(), (Point_t<float>{0.0f, 0.0f}));
    label.setAnchorType(AnchorPoint::BOTTOM_RIGHT);
    // After setAnchorXY the offset is zero, even though bottom-right was set just before.
    label.setAnchorXY(3.0f, 3.0f);
    EXPECT_EQ(label.getTextOffset(), (Point_t<float>{0.0f, 0.0f}));

    label.setAnchorType(AnchorPoint::BOTTOM_RIGHT);
    // padStyle 'none', given through a script description, removes the offset whatever the anchor.
    label.setup(run("return { padStyle = 'none' }"));
    EXPECT_EQ(label.getTextOffset(), (Point_t<float>{0.0f, 0.0f}));
}

TEST_F(LabelLayoutTest, SizeFollowsTheText)
{
    // Three lines: one glyph height and two line heights.
    TestFontSpec tall;
    // Three lines: the last adds the glyph height and the two before it add a line height each, so
    // 30 + 24 + 24 = 78.
    tall.glyphHeight = 30;
    tall.lineHeight = 24;
    Label three(makeFont(tall), 0, 0);
    three.setText("a\nb\nc");
    EXPECT_FLOAT_EQ(three.getTextHeight(), 78.0f);
    EXPECT_FLOAT_EQ(three.getSize().y, 78.0f);

    // The height is capped only without autoFitHeight.
    Label capped(makeFont(), 0, 0);
    capped.setText("a\nb");
    EXPECT_FLOAT_EQ(capped.getSize().y, 40.0f);
    // Without autoFitHeight, the size keeps the node's own height, 0 here, while the text height
    // is still measured.
    capped.setAutoFitHeight(false);
    EXPECT_FLOAT_EQ(capped.getSize().y, 0.0f);
    EXPECT_FLOAT_EQ(capped.getTextHeight(), 40.0f);

    // Word style without a width keeps the node's size, and so does a label without a font.
    Label unbounded(0, 0, 33, 44, WRAP_WORD, makeFont());
    // Word style with no width limit does not resize the node, so it keeps 33 x 44 from the
    // constructor.
    unbounded.setMaxWidth(0.0f);
    unbounded.setText("hello");
    EXPECT_EQ(unbounded.getSize(), (Point_t<float>{33.0f, 44.0f}));
    // Without a font there is no layout: zero lines and the constructor size.
    Label fontless(0, 0, 33, 44, WRAP_AUTO, nullptr);
    fontless.setText("hello");
    EXPECT_EQ(fontless.getSize(), (Point_t<float>{33.0f, 44.0f}));
    EXPECT_EQ(fontless.getLineCount(), 0);

    // Word style: the text's width up to maxWidth (a character wider than the limit stands alone).
    Label wrapped(0, 0, 5, 0, WRAP_WORD, makeFont());
    wrapped.setText("ab");
    EXPECT_FLOAT_EQ(wrapped.getTextWidth(), 10.0f);
    EXPECT_EQ(wrapped.getSize(), (Point_t<float>{5.0f, 40.0f}));
}

TEST_F(LabelLayoutTest, TextScaleScalesGlyphsAndSizeAndHalvesTheLimit)
{
    Label plain(makeFont(), 0, 0);
    plain.setText("ab");
    Label scaled(makeFont(), 0, 0);
    scaled.setTextScale(2.0f);
    scaled.setText("ab");
    EXPECT_FLOAT_EQ(scaled.getTextWidth(), 2.0f * plain.getTextWidth());
    EXPECT_FLOAT_EQ(scaled.getTextHeight(), 2.0f * plain.getTextHeight());
    // Plain "ab" is 20 x 20, so at scale 2 it is 40 x 40.
    EXPECT_EQ(scaled.getSize(), (Point_t<float>{40.0f, 40.0f}));
    const Quad& before = *plain.getGlyphLists()[0][1];
    const Quad& after = *scaled.getGlyphLists()[0][1];
    // All four corners of the second glyph's quad double, so the scale multiplies positions as
    // well as sizes.
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_FLOAT_EQ(after.vertices[corner].x, 2.0f * before.vertices[corner].x) << corner;
        EXPECT_FLOAT_EQ(after.vertices[corner].y, 2.0f * before.vertices[corner].y) << corner;
    }

    // maxWidth 100 at scale 2 leaves 50 font units: "hello world" wraps.
    LabelProbe wrapped(0, 0, 100, 0, WRAP_WORD, makeFont());
    wrapped.setTextScale(2.0f);
    wrapped.setText("hello world");
    EXPECT_EQ(wrapped.lines(), (std::vector<std::string>{"hello", "world"}));
    // The size stays at maxWidth 100, and two scaled lines give 2 x 20 x 2 = 80.
    EXPECT_EQ(wrapped.getSize(), (Point_t<float>{100.0f, 80.0f}));
}

TEST_F(LabelLayoutTest, OnlyChangesLayOut)
{
    Label label(makeFont(), 0, 0);
    label.setText("a\nb");
    // Holding the first quad's pointer shows whether a layout ran: the same pointer later means no
    // new quads were built.
    const std::shared_ptr<Quad> first = label.getGlyphLists()[0][0];
    auto unchanged = [&] { return label.getGlyphLists()[0][0] == first; };

    label.setText("a\nb");
    EXPECT_TRUE(unchanged());
    label.setText("a\\nb"); // the escape reads as the break already shown
    EXPECT_TRUE(unchanged());
    // The setters below are all given values that leave the layout as it is, so none of them may
    // rebuild the quads.
    label.setAlign(Label::ALIGN_LEFT);
    label.setTextScale(1.0f);
    label.setLineHeight(-1.0f);
    label.setCharSpacing(0.0f);
    label.setLayerColor(Color::WHITE, 0);
    label.setLayerAlpha(1.0f, 0);
    label.setAnchorType(AnchorPoint::TOP_LEFT);
    EXPECT_TRUE(unchanged());
    // A real change of text lays out again.
    label.setText("a\nc");
    EXPECT_FALSE(unchanged());

    // A negative width limit is stored as 0.
    label.setMaxWidth(-5.0f);
    EXPECT_EQ(label.getMaxWidth(), 0.0f);

    // Without escapes the backslash and n stay as they are.
    label.setNewlineEscapes(false);
    label.setText("a\\nb");
    EXPECT_EQ(label.getText(), "a\\nb");
    // The backslash and n stay on the one line.
    EXPECT_EQ(label.getLineCount(), 1);
}

TEST_F(LabelLayoutTest, LayerColoursAndAlphasAreSetApart)
{
    Label label(makeFont(), 0, 0);
    // The alpha is set before the colour and survives it. Components read alpha, red, green, blue,
    // and alpha 0.5 packs to 0x80.
    label.setLayerAlpha(0.5f, 0);
    label.setLayerColor(Color::RED, 0);
    ASSERT_EQ(label.getLayerColors().size(), 1u);
    EXPECT_EQ(label.getLayerColors()[0], (Color{0.5f, 1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(label.getLayerColors()[0].argb, 0x80FF0000u);

    // Setting layer 2 grows the list to three entries and fills the skipped layer 1 with white.
    label.setLayerColor(Color::BLUE, 2);
    EXPECT_EQ(label.getLayerColors().size(), 3u);
    EXPECT_TRUE(label.getLayerColors()[1].isWhite());
    // Layers -1 and 256 are out of range. Setting them changes nothing, reading their alpha gives
    // 0, and the list keeps three entries.
    for (int32_t layer : {-1, 256}) {
        label.setLayerColor(Color::RED, layer);
        label.setLayerAlpha(0.0f, layer);
        EXPECT_EQ(label.getLayerAlpha(layer), 0.0f);
    }
    EXPECT_EQ(label.getLayerColors().size(), 3u);
}

} // namespace
