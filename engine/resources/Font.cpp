/*
 * Builds a bitmap font from either a Lua table or a property tree, lays text out one character at
 * a time, and turns laid-out lines into textured quads for each layer. Both constructors fill the
 * glyph map with the space glyphs, the listed characters and the kerning pairs, then call finish,
 * which has to come last because it derives the missing glyph and the fast lookup table from the
 * completed map. Every character lookup goes through resolveCharacter, so layout, measuring and
 * quad building agree on which glyph stands for a code point. buildQuads reuses layoutCharacters,
 * and drawQuads submits what buildQuads produced, one layer at a time.
 */
#include "engine/resources/Font.h"

#include "engine/app/Formatting.h"
#include "engine/app/Utf8IndexScan.h"
#include "engine/render/Graphics.h"
#include "engine/render/Quad.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/PropertyStore.h"
#include "engine/script/LuaVar.h"

#include <algorithm>
#include <cstdio>

namespace NX2 {

namespace {

// Each inner list is one group of look-alikes. A code point in a group that the font lacks is
// drawn as the first member of that group that has a glyph.
const std::vector<std::vector<uint32_t>> kSubstitutionGroups = {
    {0x0022, 0x00A8, 0x00BB, 0x201C, 0x201D, 0x201E, 0x2033, 0x275D, 0x275E, 0x301D, 0x301E},
    {0x0027, 0x0060, 0x00B4, 0x02BB, 0x02BC, 0x2018, 0x2019, 0x275B, 0x275C, 0x07F4},
    {0x00BA, 0x00B0, 0x02DA, 0x030A, 0x2070, 0x2218},
    {0x002D, 0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0xFE58, 0xFE63, 0xFF0D},
};

float scanFloat(const utf8string& text)
{
    float value = 0.0f;
    // When the text does not start with a number, sscanf leaves the 0 in place.
    std::sscanf(text.c_str(), "%f", &value);
    return value;
}

std::vector<uint32_t> codePoints(const utf8string& text)
{
    std::vector<uint32_t> out;
    Utf8IndexScan scan(text);
    // Indexes by character, not by byte, so the result has one entry per character.
    for (uint32_t i = 0, n = text.length(); i < n; ++i)
        out.push_back(scan.charAt(int32_t(i)));
    return out;
}

int hexDigit(uint32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    // A character that is not a hex digit counts as 0, so "#4G;" reads as 0x40.
    return 0;
}

// One kerning character at position: a literal, or "#" hex digits ";" (at least two digits).
// Answers false when nothing can be read; position moves past what was looked at.
bool readKerningCharacter(const std::vector<uint32_t>& chars, size_t& position, uint32_t& codePoint)
{
    // The caller must keep position below chars.size().
    if (chars[position] != '#') {
        codePoint = chars[position++];
        return true;
    }
    size_t end = position + 1;
    while (end < chars.size() && chars[end] != ';')
        ++end;
    if (end >= chars.size()) {
        // An entity without its ";" ends the string.
        position = chars.size();
        return false;
    }
    const size_t digits = end - position - 1;
    uint32_t value = 0;
    for (size_t i = position + 1; i < end; ++i)
        value = value * 16 + uint32_t(hexDigit(chars[i]));
    position = end + 1;
    // Position already points past the ";", so a short entity such as "#4;" is skipped, and
    // reading goes on after it.
    if (digits < 2)
        return false;
    codePoint = value;
    return true;
}

} // namespace

bool BitmapFont::isSpace(uint32_t cp)
{
    return cp == 0x0020 || cp == 0x00A0 || (cp >= 0x2000 && cp <= 0x200B) || cp == 0x202F || cp == 0x205F
        || cp == 0x3000;
}

BitmapFont::BitmapFont(const std::shared_ptr<Image>& image)
    : m_image(image)
    , m_substitutions(kSubstitutionGroups)
{
}

BitmapFont::BitmapFont(const LuaVar& description, const std::shared_ptr<Image>& image)
    : BitmapFont(image)
{
    // A key that is absent leaves the member's default.
    description.readFloat("charspacing", m_charSpacing);
    description.readFloat("lineheight", m_lineHeight);
    description.readFloat("maxpadding", m_maxPadding);
    description.readFloat("baseline", m_baseline);
    float spaceWidth = 2.0f;
    description.readFloat("spacewidth", spaceWidth);
    // The space glyphs are added before "chars", so an entry for a space code point overrides
    // them.
    addSpaceGlyphs(spaceWidth);

    const LuaVar chars = description["chars"].toLuaVar();
    if (chars.isTable())
        for (int i = 1, n = chars.length(); i <= n; ++i) {
            const LuaVar entry = chars.at(i);
            if (!entry.isTable())
                continue;
            // Without a code (or with NaN) the entry names no character.
            int code = -1;
            entry.readInt("c", code);
            // A code outside Unicode names no character the text can hold.
            if (code < 0 || code > 0x10FFFF)
                continue;
            // operator[] reuses an existing glyph, so a repeated code overwrites the metrics of
            // the earlier entry. Cell fields that it does not set keep their earlier values.
            Glyph& glyph = m_glyphs[uint32_t(code)];
            auto number = [&entry](const char* key) {
                float value = 0.0f;
                entry.readFloat(key, value);
                return value;
            };
            glyph.advance = number("width");
            glyph.width = number("sw");
            glyph.height = number("sh");
            glyph.bearingX = number("bx");
            glyph.bearingY = number("by");
            if (entry["ix"].isNumber()) {
                glyph.cellX = 0;
                glyph.cellY = 0;
                entry.readInt("ix", glyph.cellX);
                entry.readInt("iy", glyph.cellY);
            }
            if (entry["sx"].isNumber()) {
                glyph.sourceX = number("sx");
                glyph.sourceY = number("sy");
            }
            // Keeps the lowest glyph bottom, which getHeight adds to the padding.
            m_glyphBottom = std::max(m_glyphBottom, glyph.bearingY + glyph.height);
        }

    // Both tables are read in this order, so a pair listed in both keeps the "manualkerning"
    // width.
    for (const char* key : {"newkerning", "manualkerning"}) {
        const LuaVar table = description[key].toLuaVar();
        if (!table.isTable())
            continue;
        for (const auto& entry : table) {
            if (!entry.value.isTable())
                continue;
            float width = 0.0f;
            entry.value.readFloat("width", width);
            const LuaVar strings = entry.value["chars"].toLuaVar();
            if (!strings.isTable())
                continue;
            for (const auto& text : strings)
                addKerningPairs(text.value.toDisplayString(), width);
        }
    }
    finish();
}

BitmapFont::BitmapFont(const PropertyNode& description, const std::shared_ptr<Image>& image)
    : BitmapFont(image)
{
    m_charSpacing = scanFloat(description.getText("charspacing", "0"));
    m_lineHeight = scanFloat(description.getText("lineheight", "0"));
    m_maxPadding = scanFloat(description.getText("maxpadding", "0"));
    m_baseline = scanFloat(description.getText("baseline", "0"));
    addSpaceGlyphs(scanFloat(description.getText("spacewidth", "2")));

    if (const auto chars = description.getVector("chars"))
        for (const auto& item : chars->getItems()) {
            const auto entry = std::dynamic_pointer_cast<PropertyNode>(item);
            if (!entry)
                continue;
            const utf8string c = entry->getText("c");
            // An empty "c" maps to code point 0; any other value without "#" uses only its first
            // character.
            const uint32_t cp = c.startsWith("#") ? uint32_t(parseInt(c)) : (c.empty() ? 0 : c.charAt(0));
            Glyph& glyph = m_glyphs[cp];
            glyph.advance = scanFloat(entry->getText("width"));
            glyph.width = scanFloat(entry->getText("sw"));
            glyph.height = scanFloat(entry->getText("sh"));
            glyph.bearingX = scanFloat(entry->getText("bx"));
            glyph.bearingY = scanFloat(entry->getText("by"));
            if (entry->has("ix")) {
                glyph.cellX = parseInt(entry->getText("ix"));
                glyph.cellY = parseInt(entry->getText("iy"));
            }
            if (entry->has("sx")) {
                glyph.sourceX = scanFloat(entry->getText("sx"));
                glyph.sourceY = scanFloat(entry->getText("sy"));
            }
            m_glyphBottom = std::max(m_glyphBottom, glyph.bearingY + glyph.height);
        }

    for (const char* key : {"newkerning", "manualkerning"}) {
        const auto list = description.getVector(key);
        if (!list)
            continue;
        for (const auto& item : list->getItems()) {
            const auto entry = std::dynamic_pointer_cast<PropertyNode>(item);
            if (!entry || !entry->has("chars"))
                continue;
            const float width = scanFloat(entry->getText("width", "0"));
            std::vector<utf8string> strings;
            // Each piece of the comma-separated list is its own kerning string, with its own left
            // character.
            entry->getText("chars").split(strings, ",", true);
            for (const utf8string& text : strings)
                addKerningPairs(text, width);
        }
    }
    finish();
}

void BitmapFont::addSpaceGlyphs(float spaceWidth)
{
    // These two code points get the full width both as ink width and as advance.
    for (uint32_t cp : {0x0020u, 0x00A0u}) {
        Glyph& glyph = m_glyphs[cp];
        glyph.advance = spaceWidth;
        glyph.width = spaceWidth;
    }
    Glyph& enSpace = m_glyphs[0x2002];
    enSpace.width = spaceWidth;
    // Example: spacewidth 8 gives this glyph a box 8 wide but an advance of 4.
    enSpace.advance = spaceWidth * 0.5f;
}

void BitmapFont::addKerningPairs(const utf8string& text, float width)
{
    const std::vector<uint32_t> chars = codePoints(text);
    // A single character gives no pair. Example: "AVW" with width -1 sets A's kerning for V and
    // for W to -1.
    if (chars.size() < 2)
        return;
    size_t position = 0;
    uint32_t left = 0;
    // When the left character is unreadable, the whole string is ignored.
    if (!readKerningCharacter(chars, position, left))
        return;
    Glyph& glyph = m_glyphs[left];
    while (position < chars.size()) {
        uint32_t right = 0;
        if (readKerningCharacter(chars, position, right))
            glyph.kerning[right] = width;
    }
}

void BitmapFont::finish()
{
    float bearingSum = 0.0f;
    for (const auto& [cp, glyph] : m_glyphs) {
        // 224 slots cover 0x20 to 0xFF, which lets resolveCharacter skip the hash lookup for
        // these.
        if (cp >= 0x20 && cp <= 0xFF)
            m_present[cp - 0x20] = true;
        bearingSum += glyph.bearingX;
    }
    // This must run after m_present is filled. The space glyph always exists, so with the default
    // spacewidth 2 the missing glyph advances 4.
    m_missingGlyph.advance = 2.0f * getAdvance(0x20);
    m_missingGlyph.width = m_missingGlyph.advance;
    m_missingGlyph.bearingX = m_glyphs.empty() ? 0.0f : bearingSum / float(m_glyphs.size());
}

void BitmapFont::addLayer(const std::shared_ptr<FontLayer>& layer)
{
    m_layers.push_back(layer);
    // finish has already run, so only the padding and getHeight change, not the missing glyph.
    m_maxPadding = std::max(m_maxPadding, layer->padding);
}

uint32_t BitmapFont::resolveCharacter(uint32_t cp) const
{
    if (cp >= 0x20 && cp <= 0xFF && m_present[cp - 0x20])
        return cp;
    // A space is returned even without a glyph of its own, and glyphFor then falls back to the
    // missing glyph.
    if (isSpace(cp) || m_glyphs.count(cp))
        return cp;
    for (const auto& group : m_substitutions) {
        if (std::find(group.begin(), group.end(), cp) == group.end())
            continue;
        // Groups are tried in order. When no member of one group has a glyph, later groups that
        // also hold the code point are still tried.
        for (uint32_t member : group)
            if (m_glyphs.count(member))
                return member;
    }
    return 0;
}

const BitmapFont::Glyph* BitmapFont::findGlyph(uint32_t cp) const
{
    const auto it = m_glyphs.find(cp);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

const BitmapFont::Glyph& BitmapFont::glyphFor(uint32_t cp) const
{
    const Glyph* glyph = findGlyph(resolveCharacter(cp));
    return glyph ? *glyph : m_missingGlyph;
}

float BitmapFont::getAdvance(uint32_t cp) const
{
    return glyphFor(cp).advance;
}

Color BitmapFont::getTopLayerColor() const
{
    // With no layers, this fixed colour is returned; otherwise it is the colour of the last layer
    // added.
    return m_layers.empty() ? Color(1.0f, 0.0f, 0.0f, 0.0f) : m_layers.back()->color;
}

const std::shared_ptr<Image>& BitmapFont::layerImage(const FontLayer& layer) const
{
    return layer.image ? layer.image : m_image;
}

bool BitmapFont::lacksImage() const
{
    // Only the first layer's image is checked, or the font's own image when there are no layers.
    const std::shared_ptr<Image>& image = m_layers.empty() ? m_image : layerImage(*m_layers.front());
    return !(image && image->getFirstFrame());
}

void BitmapFont::layoutCharacters(const utf8string& text, LineLayout& layout, float extraSpacing, int32_t start,
                                  int32_t count) const
{
    const auto length = int32_t(text.length());
    // A negative count, or one that runs past the end, means the rest of the text.
    start = std::max(start, 0);
    if (start >= length)
        return;
    if (count < 0 || start + count > length)
        count = length - start;
    if (count <= 0)
        return;
    // The result is appended to the layout, and the maxima are combined with whatever the layout
    // already holds.
    float pen = m_maxPadding;
    float inkEnd = 0.0f;
    const float spacing = m_charSpacing + extraSpacing;
    Utf8IndexScan scan(text);
    for (int32_t i = start; i < start + count; ++i) {
        const uint32_t cp = scan.charAt(i);
        const Glyph& g = glyphFor(cp);
        // A space's box reaches back to the previous ink end, so trailing spaces extend the
        // measured right edge.
        const float w = isSpace(cp) ? (inkEnd - pen) + g.width : g.width;
        CharBox box;
        box.top = g.bearingY + m_maxPadding;
        // This branch applies only to index 0, when start is 0. Example: maxPadding 2, bearingX 1,
        // width 8, advance 10, spacing 1 gives left 2 and right 12, the pen moves to 1, and
        // penAfter is 12; a next glyph with bearingX 1 starts at 13 plus kerning.
        if (i == 0) {
            box.left = pen;
            pen -= g.bearingX;
        } else {
            box.left = pen + g.bearingX;
        }
        box.right = box.left + w + m_maxPadding;
        box.penAfter = pen + g.advance + spacing;
        // This compares with the end of the whole text, not the end of the range, so only the
        // text's final character keeps its right padding.
        const bool last = i >= length - 1;
        box.lineEndRight = last ? box.right : box.right - m_maxPadding;
        layout.boxes.push_back(box);
        layout.maxRight = std::max(layout.maxRight, box.right);
        layout.maxPenAfter = std::max(layout.maxPenAfter, box.penAfter);
        layout.maxLineEndRight = std::max(layout.maxLineEndRight, box.lineEndRight);
        float kerning = 0.0f;
        if (!last) {
            // Kerning looks up the next raw code point, not its resolved look-alike.
            const auto it = g.kerning.find(scan.charAt(i + 1));
            if (it != g.kerning.end())
                kerning = it->second;
        }
        pen = pen + g.advance + spacing + kerning;
        inkEnd = box.left + g.width;
    }
}

float BitmapFont::measureText(const utf8string& text, float extraSpacing, int32_t metric, int32_t start,
                              int32_t count) const
{
    LineLayout layout;
    layoutCharacters(text, layout, extraSpacing, start, count);
    if (layout.boxes.empty())
        return (!text.empty() && metric == MaxPenAfter) ? m_maxPadding : 0.0f;
    switch (metric) {
    case MaxRight:
        return layout.maxRight;
    case MaxPenAfter:
        return layout.maxPenAfter;
    // MaxLineEndRight and any other metric value land here.
    default:
        return layout.maxLineEndRight;
    }
}

void BitmapFont::buildQuads(LayerQuads& quads, const std::vector<TextLine>& lines, float extraSpacing) const
{
    // Each line is laid out in full, so the box index matches the character index.
    std::vector<LineLayout> layouts(lines.size());
    size_t total = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        layoutCharacters(lines[l].text, layouts[l], extraSpacing, 0, -1);
        total += lines[l].text.length();
    }
    quads.resize(m_layers.size());
    // The lists are sized for every character first, then shrunk at the end to the n glyphs
    // actually drawn.
    for (auto& list : quads)
        list.resize(total);
    // A layer whose image has no frame has nothing to sample: it gets no quads.
    std::vector<std::shared_ptr<ImageFrame>> frames(m_layers.size());
    for (size_t layer = 0; layer < m_layers.size(); ++layer) {
        const std::shared_ptr<Image>& image = layerImage(*m_layers[layer]);
        frames[layer] = image ? image->getFirstFrame() : nullptr;
    }

    size_t n = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        const utf8string& text = lines[l].text;
        Utf8IndexScan scan(text);
        for (int32_t i = 0, count = int32_t(text.length()); i < count; ++i) {
            const uint32_t r = resolveCharacter(scan.charAt(i));
            const Glyph* g = r ? findGlyph(r) : nullptr;
            // Spaces and characters that resolve to no glyph take no quad slot, so n counts drawn
            // glyphs only.
            if (!g || isSpace(r) || size_t(i) >= layouts[l].boxes.size())
                continue;
            const CharBox& box = layouts[l].boxes[size_t(i)];
            const float originX = lines[l].x + box.left;
            const float originY = lines[l].y + box.top;
            for (size_t layer = 0; layer < m_layers.size(); ++layer) {
                const ImageFrame* frame = frames[layer].get();
                if (!frame)
                    continue;
                const float p = m_layers[layer]->padding;
                std::shared_ptr<Quad>& quad = quads[layer][n];
                // Quads already in the caller's lists are reused, so repeated builds keep their
                // allocations.
                if (!quad)
                    quad = std::make_shared<Quad>();
                // The bounds grow by the layer padding on every side.
                quad->setBounds(RectangleF{originX - p, originY - p, g->width + 2 * p, g->height + 2 * p});
                // A zero-sized frame divides by 1 instead of 0.
                const float w = frame->width > 0 ? float(frame->width) : 1.0f;
                const float h = frame->height > 0 ? float(frame->height) : 1.0f;
                // Cells are spaced by twice the padding. Example: p 2, cellX 3, sourceX 40 and
                // width 10 give u from 52 to 66, that is 52/128 to 66/128 on a 128-wide frame.
                const float uLeft = float(g->cellX) * 2 * p + g->sourceX;
                const float vTop = float(g->cellY) * 2 * p + g->sourceY;
                const float uRight = uLeft + g->width + 2 * p;
                const float vBottom = vTop + g->height + 2 * p;
                // Corners go top-left, top-right, bottom-right, bottom-left.
                const float us[4] = {uLeft / w, uRight / w, uRight / w, uLeft / w};
                const float vs[4] = {vTop / h, vTop / h, vBottom / h, vBottom / h};
                for (int v = 0; v < 4; ++v) {
                    quad->vertices[v].u = us[v];
                    quad->vertices[v].v = vs[v];
                }
            }
            ++n;
        }
    }
    for (size_t layer = 0; layer < quads.size(); ++layer)
        quads[layer].resize(frames[layer] ? n : 0);
}

void BitmapFont::drawQuads(Graphics& graphics, const LayerQuads& quads, const std::vector<Color>* layerColors) const
{
    graphics.setFullColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    // Nothing is drawn when the colour is fully transparent or either scale axis is 0.
    if (graphics.getColor().alpha == 0.0f || graphics.getScale().x == 0.0f || graphics.getScale().y == 0.0f)
        return;
    // The pivot is saved here and restored at the end, so the caller's pivot survives drawing.
    const AnchorPoint pivot = graphics.getPivot();
    // The last layer is drawn first, so layer 0 lands on top.
    for (int32_t layer = int32_t(m_layers.size()) - 1; layer >= 0; --layer) {
        if (size_t(layer) >= quads.size())
            continue;
        const std::shared_ptr<Image>& image = layerImage(*m_layers[size_t(layer)]);
        const std::shared_ptr<ImageFrame> frame = image ? image->getFirstFrame() : nullptr;
        // A layer whose image has no frame has nothing to sample.
        if (!frame)
            continue;
        graphics.setImageFrame(frame);
        if (layerColors && size_t(layer) < layerColors->size()) {
            const Color& color = (*layerColors)[size_t(layer)];
            // A caller colour with alpha 0 hides this layer entirely.
            if (color.alpha == 0.0f)
                continue;
            graphics.setFullColor(color);
        } else {
            graphics.setColor(m_layers[size_t(layer)]->color);
        }
        for (const auto& quad : quads[size_t(layer)]) {
            if (!quad)
                continue;
            graphics.setQuad(*quad);
            // The context queues its held quad with the current frame, colour and transform.
            graphics.draw();
        }
    }
    graphics.setPivot(pivot);
}

} // namespace NX2
