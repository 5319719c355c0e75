#pragma once
// A sprite that shows a text in a bitmap font. Every change of a layout input lays the text out
// again at once (layoutText): the text becomes lines, the font turns the lines into glyph quads,
// one list per font layer, and the label takes the size of the laid-out text. Drawing hands
// those lists to the font with the label's own colour per layer.

#include "engine/render/Color.h"
#include "engine/resources/Font.h"
#include "engine/scene/Sprite.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NX2 {

class AnimTree;
class Modifier;

enum eTextWrapStyle : int32_t {
    WRAP_AUTO = 0,     // one line per paragraph
    WRAP_WORD = 1,     // break between words to fit maxWidth
    WRAP_TRUNCATE = 2, // one line per paragraph, cut with an ellipsis to fit maxWidth
};

class Label : public Sprite {
public:
    enum Align : int32_t { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };
    enum PadStyle : int32_t { PAD_OFFSET = 0, PAD_NONE = 1 };
    // Layer numbers outside 0..MAX_LAYER name no layer.
    static constexpr int32_t MAX_LAYER = 255;

    // Description names, indexed by value, each list ended by null.
    static const char* const WRAP_STYLE_NAMES[4];
    static const char* const PAD_STYLE_NAMES[3];
    static const char* const ALIGN_NAMES[4];

    Label() : Label(0.0f, 0.0f, 0.0f, 0.0f, WRAP_AUTO, nullptr) {}
    Label(float x, float y, float width, float height, int32_t wrapStyle, const std::shared_ptr<Font>& font);
    Label(const std::shared_ptr<Font>& font, float x, float y) : Label(x, y, 0.0f, 0.0f, WRAP_AUTO, font) {}
    ~Label() override;

    // Declares "Label" (and "Sprite" first when missing) with its bindings.
    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

    // ---- node and draw-state operations
    void reset() override;
    void draw(Graphics& graphics) override;
    void setup(const LuaVar& description) override;
    // The sprite's animate keys, then the label's: "text" (a step that sets the text) and
    // "layerColor" with "layer" and "style" (a layer colour fade over the duration, or a step that
    // sets it for 0 ms); each step goes to the builder's addAnimation with the duration. The last
    // step made, or the sprite's result when the label made none.
    std::shared_ptr<Modifier> parseAnimation(AnimTree& builder, const LuaVar& description, int duration) override;
    utf8string toString() const override;
    // The draw-state reader of a label is the label's whole description reader.
    void loadDescription(const LuaVar& description) override { setup(description); }
    // The text offset moves the node transform, and with it the text and the children.
    float getNodeX() const override { return getX() + m_textOffset.x; }
    float getNodeY() const override { return getY() + m_textOffset.y; }
    void setAnchorType(int32_t type) override;
    void setAnchor(const AnchorPoint& anchor) override;
    void setAnchorXY(float x, float y) override;

    // ---- label operations
    virtual int32_t getAlign() const { return m_align; }
    virtual void setAlign(int32_t align);
    virtual Point_t<float> getTextOffset() const { return m_textOffset; }
    // With newline escapes on, each backslash followed by "n" becomes a line break.
    virtual void setText(const utf8string& text);
    virtual const utf8string& getText() const { return m_text; }
    // A negative width is stored as 0.
    virtual void setMaxWidth(float width);
    virtual float getMaxWidth() const { return m_maxWidth; }
    virtual void setMaxHeight(float height);
    virtual float getMaxHeight() const { return m_maxHeight; }
    virtual void setTextScale(float scale);
    virtual float getTextScale() const { return m_textScale; }
    // Always lays out: the font object may be the same one with other contents.
    virtual void setFont(const std::shared_ptr<Font>& font);
    virtual const std::shared_ptr<Font>& getFont() const { return m_font; }
    // Red, green and blue of the layer; its alpha stays.
    virtual void setLayerColor(const Color& color, int32_t layer);
    virtual void setLayerAlpha(float alpha, int32_t layer);
    virtual void setWrapStyle(int32_t style);
    virtual int32_t getWrapStyle() const { return m_wrapStyle; }
    virtual void setNewlineEscapes(bool on) { m_newlineEscapes = on; }

    void setAutoFitHeight(bool autoFit);
    bool isAutoFitHeight() const { return m_autoFitHeight; }
    // Negative: the font's line height.
    void setLineHeight(float height);
    float getLineHeight() const { return m_lineHeight; }
    void setCharSpacing(float spacing);
    float getCharSpacing() const { return m_charSpacing; }
    int32_t getPadStyle() const { return m_padStyle; }
    // Grows the layer list first; 0 for a layer number out of range.
    float getLayerAlpha(int32_t layer);
    // Appends opaque white entries until there are n.
    void ensureLayerCount(int32_t n);
    const std::vector<Color>& getLayerColors() const { return m_layerColors; }
    const LayerQuads& getGlyphLists() const { return m_glyphLists; }
    float getTextWidth() const { return m_textWidth; }
    float getTextHeight() const { return m_textHeight; }
    int32_t getLineCount() const { return m_lineCount; }

    // Lays the text out completely; derived widgets call it after changing label fields.
    void layoutText();
    // The ellipsis the truncate style ends a cut line with in this font.
    static utf8string getEllipsis(const Font& font);

    static bool isValidLayer(int32_t layer) { return layer >= 0 && layer <= MAX_LAYER; }

protected:
    // The line records of the text by wrap style: unplaced, unmeasured.
    void buildLines(std::vector<TextLine>& lines) const;
    void wrapWords(const std::vector<utf8string>& paragraphs, std::vector<TextLine>& lines) const;
    void truncateLines(const std::vector<utf8string>& paragraphs, std::vector<TextLine>& lines) const;
    // Widths, positions, text size and pad offset.
    void measureLines(std::vector<TextLine>& lines);
    float measure(const utf8string& text, int32_t count = -1) const;
    // The label's drawing with the given glyph lists in place of its laid-out ones; nothing when
    // the label has no font or layout, is transparent or is scaled to nothing.
    void drawGlyphs(Graphics& graphics, const LayerQuads& glyphs);

    std::vector<Color> m_layerColors;
    LayerQuads m_glyphLists;
    std::shared_ptr<Font> m_font;
    utf8string m_text;
    Point_t<float> m_textOffset{0.0f, 0.0f};
    float m_textWidth = 0.0f;
    float m_textHeight = 0.0f;
    int32_t m_wrapStyle = WRAP_AUTO;
    int32_t m_align = ALIGN_LEFT;
    int32_t m_padStyle = PAD_OFFSET;
    bool m_autoFitHeight = true;
    float m_maxWidth = 0.0f;
    float m_maxHeight = 0.0f;
    float m_textScale = 1.0f;
    float m_lineHeight = -1.0f;
    float m_charSpacing = 0.0f;
    bool m_newlineEscapes = true;
    int32_t m_lineCount = 0;
};

} // namespace NX2
