/*
 * Text passes through these types in stages. layoutCharacters fills a LineLayout with one CharBox
 * per character. measureText reduces that layout to one Metric. buildQuads lays out every TextLine
 * and fills a LayerQuads, one quad list per layer in layer order. drawQuads then submits those
 * lists. The quads must be rebuilt after the font's layers change, because the list count follows
 * the layer count.
 */
#pragma once
// The text interface every widget draws with, and the bitmap font that implements it: glyphs cut
// from atlas images with per-glyph metrics, pair kerning, look-alike substitutions and coloured
// layers drawn on top of each other (layer 0 on top).

#include "engine/app/utf8string.h"
#include "engine/render/Color.h"
#include "engine/script/BaseObject.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace NX2 {

class Graphics;
class Image;
class LuaVar;
class PropertyNode;
class Quad;

struct FontLayer {
    // When null, the layer uses the font's own image.
    std::shared_ptr<Image> image;
    // This grows each quad and its texture rectangle on every side, and it raises the font's
    // maximum padding.
    float padding = 0.0f;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
};

// The layout of one character within its run.
struct CharBox {
    float left = 0.0f;
    float top = 0.0f;
    // This is left plus the ink width plus the maximum padding.
    float right = 0.0f;
    // This is where the pen stands after the character, before kerning.
    float penAfter = 0.0f;
    // This is the right edge without padding, except for the final character of the text.
    float lineEndRight = 0.0f;
};

struct LineLayout {
    std::vector<CharBox> boxes;
    float maxRight = 0.0f;
    float maxPenAfter = 0.0f;
    float maxLineEndRight = 0.0f;
};

struct TextLine {
    utf8string text;
    int32_t userValue = 0;
    // The line's origin; each box's left and top are added to it.
    float x = 0.0f;
    float y = 0.0f;
};

using LayerQuads = std::vector<std::vector<std::shared_ptr<Quad>>>;

class Font : public BaseObject {
public:
    // Chooses which maximum of a LineLayout measureText returns.
    enum Metric : int32_t {
        MaxRight = 0,
        MaxPenAfter = 1,
        MaxLineEndRight = 2,
    };

    ~Font() override = default;

    virtual void drawQuads(Graphics& graphics, const LayerQuads& quads, const std::vector<Color>* layerColors) const = 0;
    virtual void layoutCharacters(const utf8string& text, LineLayout& layout, float extraSpacing, int32_t start,
                                  int32_t count) const = 0;
    virtual void buildQuads(LayerQuads& quads, const std::vector<TextLine>& lines, float extraSpacing) const = 0;
    virtual float measureText(const utf8string& text, float extraSpacing, int32_t metric, int32_t start = 0,
                              int32_t count = -1) const = 0;
    virtual bool hasCharacter(uint32_t codePoint) const = 0;
    virtual bool getCustomFlag() const { return m_customFlag; }
    virtual void setCustomFlag(bool flag) { m_customFlag = flag; }
    virtual bool getFixedFlag() const { return m_fixedFlag; }
    virtual float getHeight() const = 0;
    virtual float getBaseline() const = 0;
    virtual float getCharSpacing() const = 0;
    virtual float getLineHeight() const = 0;
    virtual Color getTopLayerColor() const = 0;
    virtual bool lacksImage() const = 0;
    virtual const FontLayer& getLayer(int32_t index) const = 0;
    virtual int32_t getLayerCount() const = 0;
    virtual float getMaxPadding() const = 0;

protected:
    // There is a setter for this flag but none for m_fixedFlag, so the fixed flag stays false
    // unless a subclass sets it.
    bool m_customFlag = true;
    bool m_fixedFlag = false;
};

class BitmapFont : public Font {
public:
    struct Glyph {
        // The glyph's cell in the atlas grid; each cell index adds twice the layer padding to the
        // texture position.
        int32_t cellX = 0, cellY = 0;
        float sourceX = 0.0f, sourceY = 0.0f;
        float width = 0.0f, height = 0.0f;
        // bearingX shifts the ink right of the pen, and bearingY is the top of the ink.
        float bearingX = 0.0f, bearingY = 0.0f;
        float advance = 0.0f;
        // The extra pen advance, keyed by the code point that follows.
        std::unordered_map<uint32_t, float> kerning;
    };

    BitmapFont(const LuaVar& description, const std::shared_ptr<Image>& image);
    BitmapFont(const PropertyNode& description, const std::shared_ptr<Image>& image);
    ~BitmapFont() override = default;

    void drawQuads(Graphics& graphics, const LayerQuads& quads, const std::vector<Color>* layerColors) const override;
    void layoutCharacters(const utf8string& text, LineLayout& layout, float extraSpacing, int32_t start,
                          int32_t count) const override;
    void buildQuads(LayerQuads& quads, const std::vector<TextLine>& lines, float extraSpacing) const override;
    float measureText(const utf8string& text, float extraSpacing, int32_t metric, int32_t start = 0,
                      int32_t count = -1) const override;
    bool hasCharacter(uint32_t codePoint) const override { return resolveCharacter(codePoint) != 0; }
    // Example: padding 2 and a lowest glyph bottom of 20 give 24.
    float getHeight() const override { return 2.0f * m_maxPadding + m_glyphBottom; }
    float getBaseline() const override { return m_baseline; }
    float getCharSpacing() const override { return m_charSpacing; }
    // A lineheight of 0 or less falls back to getHeight.
    float getLineHeight() const override { return m_lineHeight > 0.0f ? m_lineHeight : getHeight(); }
    Color getTopLayerColor() const override;
    bool lacksImage() const override;
    // The index must be in 0 to getLayerCount() - 1.
    const FontLayer& getLayer(int32_t index) const override { return *m_layers[size_t(index)]; }
    int32_t getLayerCount() const override { return int32_t(m_layers.size()); }
    float getMaxPadding() const override { return m_maxPadding; }

    // The code point actually drawn (itself, a space, or a look-alike the font has), or 0.
    uint32_t resolveCharacter(uint32_t codePoint) const;
    float getAdvance(uint32_t codePoint) const;
    // Appends a layer and raises maxpadding to its padding.
    void addLayer(const std::shared_ptr<FontLayer>& layer);

    const Glyph* findGlyph(uint32_t codePoint) const;
    const Glyph& getMissingGlyph() const { return m_missingGlyph; }
    const std::shared_ptr<Image>& getImage() const { return m_image; }
    static bool isSpace(uint32_t codePoint);

private:
    BitmapFont(const std::shared_ptr<Image>& image);
    void addSpaceGlyphs(float spaceWidth);
    // Pairs from one kerning string: its first character is the left one, each later one a right one.
    void addKerningPairs(const utf8string& chars, float width);
    void finish();
    const Glyph& glyphFor(uint32_t codePoint) const;
    const std::shared_ptr<Image>& layerImage(const FontLayer& layer) const;

    std::shared_ptr<Image> m_image;
    std::vector<std::shared_ptr<FontLayer>> m_layers;
    std::unordered_map<uint32_t, Glyph> m_glyphs;
    float m_charSpacing = 0.0f;
    float m_lineHeight = 0.0f;
    float m_glyphBottom = 0.0f;
    float m_baseline = 0.0f;
    float m_maxPadding = 0.0f;
    // Built by finish: twice the space advance, with the average bearingX.
    Glyph m_missingGlyph;
    std::vector<std::vector<uint32_t>> m_substitutions;
    // One flag per code point from 0x20 to 0xFF; true when that code point has a glyph.
    bool m_present[224] = {};
};

} // namespace NX2
