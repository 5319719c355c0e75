/*
 * Turns a text string into positioned glyph quads drawn with a font, and sizes the sprite to fit
 * them. Each setter stores its value and, when it changed, calls `layoutText`. `layoutText` splits
 * the text into lines by wrap style, kept whole, word-wrapped or truncated with an ellipsis.
 * `measureLines` then places and aligns those lines and computes the text size and pad offset, and
 * the font builds one quad list per colour layer. Drawing hands those quads and the per-layer
 * colours back to the font. Script bindings and the description reader reach the same setters.
 */
#include "engine/widgets/Label.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierColor.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/render/Graphics.h"
#include "engine/render/Matrix3x3.h"
#include "engine/render/Quad.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/DataManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectHandles.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <string>

namespace NX2 {

// Each name's index is the number stored for that style or alignment, and the null entry ends the
// list for `toEnumIndex`.
const char* const Label::WRAP_STYLE_NAMES[4] = {"auto", "word", "truncate", nullptr};
const char* const Label::PAD_STYLE_NAMES[3] = {"offset", "none", nullptr};
const char* const Label::ALIGN_NAMES[4] = {"left", "center", "right", nullptr};

namespace {

// Layer keys 0 to 10 are always read; past them the scan stops at the first missing number.
constexpr int32_t ALWAYS_SCANNED_LAYERS = 10;
// Used by `getEllipsis` only when the font has a glyph for it; otherwise three full stops are
// used.
constexpr uint32_t ELLIPSIS = 0x2026;

// Where word style may end a line before the character.
bool isBreakSpace(uint32_t c)
{
    // 0xA0 and 0x202F, which `isSkippedSpace` lists, are absent here, so word wrap never breaks a
    // line at them.
    return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029 || c == 0x20 ||
           (c >= 0x2000 && c <= 0x200B) || c == 0x205F || c == 0x3000;
}

// Characters a truncated line never ends in before its ellipsis.
bool isSkippedSpace(uint32_t c)
{
    // Tab and the line-break characters are not included, so a truncated prefix may still end in
    // one of them.
    return c == 0x20 || (c >= 0x2000 && c <= 0x200B) || c == 0x205F || c == 0x3000 || c == 0xA0 || c == 0x202F;
}

bool isDigit(uint32_t c)
{
    // ASCII digits only; `wrapWords` uses this to keep a dash between a number and a digit on one
    // line.
    return c >= '0' && c <= '9';
}

// Every byte that is not a UTF-8 continuation byte (10xxxxxx) starts a character, so the result
// has one entry per code point. `codePointAt` is given that byte offset, and the byte count is an
// upper bound for the reserve.
std::vector<uint32_t> codePointsOf(const utf8string& text)
{
    std::vector<uint32_t> out;
    const std::string& bytes = text.str();
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)
            out.push_back(text.codePointAt(static_cast<int32_t>(i)));
    }
    return out;
}

// The pieces between line breaks, empty ones included; nothing after a final break.
std::vector<utf8string> paragraphsOf(const utf8string& text)
{
    std::vector<utf8string> out;
    const std::string& bytes = text.str();
    size_t start = 0;
    // Example: "a\n\nb\n" gives "a", "" and "b"; an empty text gives no paragraphs at all.
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            out.emplace_back(bytes.substr(start));
            break;
        }
        out.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Only the text is set; `measureLines` fills in x and y later.
TextLine lineOf(const utf8string& text)
{
    TextLine line;
    line.text = text;
    return line;
}

// Returns an empty pointer when there is no application or resource manager; `setFont` then clears
// the font and `layoutText` drops the image.
std::shared_ptr<Font> fontOfKey(const utf8string& key)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    return resources ? resources->getFont(key) : std::shared_ptr<Font>();
}

// Returns an empty text when there is no application or data manager.
utf8string textOfKey(const utf8string& key)
{
    Application* app = Application::getInstance();
    DataManager* data = app ? app->getDataManager() : nullptr;
    return data ? data->getText(key) : utf8string();
}

// Starting from the base keeps every component the description leaves out; `toColor32` refreshes
// the packed form after the load.
Color colorOver(const Color& base, const LuaVar& value)
{
    Color color = base;
    color.loadDescription(value);
    color.toColor32();
    return color;
}

// Script "setFont" and the "font" property: a live font handle or a font resource name; stale
// handles and other objects change nothing.
void setFontFromScript(Label* label, const LuaVar& value)
{
    if (value.isLightUserdata()) {
        if (std::shared_ptr<Font> font = objectFromHandleAs<Font>(value))
            label->setFont(font);
    } else if (value.isString()) {
        label->setFont(fontOfKey(value.toString()));
    }
}

// A style number (fraction cut off) or a name; negatives and unknown names change nothing.
void setWrapStyleFromScript(Label* label, const LuaVar& value)
{
    int32_t style = -1;
    if (value.isNumber()) {
        // The fraction is cut off first, so 2.9 becomes style 2; numbers beyond the int32 range
        // become -1 and are ignored.
        const double number = std::trunc(value.toNumber());
        style = number < 0.0 || number > 2147483647.0 ? -1 : static_cast<int32_t>(number);
    } else {
        style = value.toEnumIndex(Label::WRAP_STYLE_NAMES);
    }
    if (style >= 0)
        label->setWrapStyle(style);
}

// A step that calls the function on the label while the label lives.
std::shared_ptr<Modifier> labelStep(Label* label, std::function<void(Label&)> call)
{
    // A weak reference keeps the step from holding the label alive; a step that runs after the
    // label is gone does nothing.
    WeakRef<GameNode> link(label);
    return makeModifierFunction(label, [link, call = std::move(call)]() {
        if (const SmartPtr<GameNode> alive = link.lock())
            call(static_cast<Label&>(*alive));
    });
}

} // namespace

// ---- registration ------------------------------------------------------------------------------

void Label::registerClass(LuaState* state)
{
    // Names Sprite as the base class and passes both classes' export functions.
    registerLuaClass(state, "Label", "Sprite", &Sprite::registerClass, &Label::exportToLua);
}

// ---- binding -----------------------------------------------------------------------------------

void Label::exportToLua(LuaVar& classTable)
{
    LuaState* state = classTable.getState();
    LuaBinder binder(classTable);
    // The braced names are the property names that go through the same setter.
    binder.setter("setText", [](Label* label, const utf8string& text) { label->setText(text); }, {"text"});
    binder.propertyGetter("text", [](Label* label) { return label->getText(); });
    binder.setter("setFont", [](Label* label, LuaVar value) { setFontFromScript(label, value); }, {"font"});
    // Returns a handle, which `setFont` and the "font" property accept back.
    binder.propertyGetter("font", [state](Label* label) { return makeObjectHandle(state, label->getFont()); });
    binder.setter("setMaxWidth", [](Label* label, float width) { label->setMaxWidth(width); }, {"maxWidth"});
    binder.propertyGetter("maxWidth", [](Label* label) { return label->getMaxWidth(); });
    binder.setter("setWrapStyle", [](Label* label, LuaVar value) { setWrapStyleFromScript(label, value); },
        {"wrapStyle"});
    binder.propertyGetter("wrapStyle", [](Label* label) { return label->getWrapStyle(); });
    binder.setter("setAutoFitHeight", [](Label* label, bool autoFit) { label->setAutoFitHeight(autoFit); },
        {"autoFitHeight"});
    binder.getter("isAutoFitHeight", [](Label* label) { return label->isAutoFitHeight(); }, {"autoFitHeight"});
    // Without an application the text stays as it was rather than being cleared.
    binder.setter("setTextID", [](Label* label, utf8string key) {
        if (Application::getInstance())
            label->setText(textOfKey(key));
    }, {"textId", "textID"});
    binder.method("setLayerColor", [](Label* label, Color color, int layer) { label->setLayerColor(color, layer); });
    binder.method("getLayerColor", [state](Label* label, int layer) {
        // An invalid layer gives nil; a valid layer past the current count is created white by
        // `ensureLayerCount`, so reading it returns white and grows the list.
        if (!isValidLayer(layer))
            return LuaVar();
        label->ensureLayerCount(layer + 1);
        // A fresh table is built on each call.
        LuaVar table = state->newTable();
        label->getLayerColors()[size_t(layer)].saveDescription(table);
        return table;
    });
    binder.method("setLayerAlpha", [](Label* label, float alpha, int layer) { label->setLayerAlpha(alpha, layer); });
    binder.method("getLayerAlpha", [state](Label* label, int layer) {
        if (!isValidLayer(layer))
            return LuaVar();
        return LuaVar(state, static_cast<double>(label->getLayerAlpha(layer)));
    });
}

// ---- construction ------------------------------------------------------------------------------

Label::Label(float x, float y, float width, float height, int32_t wrapStyle, const std::shared_ptr<Font>& font)
    : Sprite(x, y, width, height)
    , m_font(font)
    , m_wrapStyle(wrapStyle)
{
    const Point_t<float> size = getSize();
    // Wrap and truncate limits start out at the constructed size until `setMaxWidth` or
    // `setMaxHeight` change them.
    m_maxWidth = size.x;
    m_maxHeight = size.y;
    setRoundPos(true);
    setLuaClass("Label");
}

Label::~Label() = default;

// ---- description -------------------------------------------------------------------------------

// Serves the draw state's reader too (loadDescription): the bases are called by their qualified
// names so that it does not come back here.
void Label::setup(const LuaVar& description)
{
    // Each setter below that changes a value lays the text out again, so one description can cause
    // several layouts.
    Sprite::setup(description);

    const LuaVar font = description["font"].toLuaVar();
    utf8string name;
    // Either a live font handle or a resource name is accepted. With a "section" the key becomes
    // name:section, for example "title" and "bold" give "title:bold"; an empty name leaves the
    // font unchanged.
    if (font.isLightUserdata()) {
        if (std::shared_ptr<Font> object = objectFromHandleAs<Font>(font))
            setFont(object);
    } else if (font.tryGetString(name) && !name.empty()) {
        utf8string section;
        if (description.readString("section", section) && !section.empty())
            name = name + ":" + section;
        setFont(fontOfKey(name));
    }

    // Missing keys up to color10 are skipped; past that, the first gap ends the scan. With color0
    // and color12 set but color11 missing, color12 is never read. Omitted components default to
    // white.
    for (int32_t layer = 0; layer <= MAX_LAYER; ++layer) {
        const LuaVar value = description[utf8string("color" + std::to_string(layer))].toLuaVar();
        if (value.isNil()) {
            if (layer > ALWAYS_SCANNED_LAYERS)
                break;
            continue;
        }
        setLayerColor(colorOver(Color::WHITE, value), layer);
    }
    // Same scan for alphaN keys; a value that is not a number counts as missing.
    for (int32_t layer = 0; layer <= MAX_LAYER; ++layer) {
        const LuaVar value = description[utf8string("alpha" + std::to_string(layer))].toLuaVar();
        if (!value.isNumber()) {
            if (layer > ALWAYS_SCANNED_LAYERS)
                break;
            continue;
        }
        setLayerAlpha(value.toFloat(), layer);
    }

    // A negative index means the key is absent or unknown, and the style stays as it was.
    const int32_t wrapStyle = description["wrapStyle"].toLuaVar().toEnumIndex(WRAP_STYLE_NAMES);
    if (wrapStyle >= 0)
        setWrapStyle(wrapStyle);
    const int32_t padStyle = description["padStyle"].toLuaVar().toEnumIndex(PAD_STYLE_NAMES);
    // Pad style has no setter, so the change check and the new layout happen here.
    if (padStyle >= 0 && padStyle != m_padStyle) {
        m_padStyle = padStyle;
        layoutText();
    }
    const int32_t align = description.getEnumField("align|alignH", ALIGN_NAMES);
    if (align >= 0)
        setAlign(align);
    bool autoFit = false;
    if (description.readBool("autoFitHeight", autoFit))
        setAutoFitHeight(autoFit);
    float number = 0.0f;
    if (description.readFloat("lineHeight", number))
        setLineHeight(number);
    if (description.readFloat("maxWidth", number))
        setMaxWidth(number);
    if (description.readFloat("maxHeight", number))
        setMaxHeight(number);
    if (description.readFloat("textScale", number))
        setTextScale(number);
    if (description.readFloat("charSpacing", number))
        setCharSpacing(number);

    utf8string text;
    // A text key wins over "text". With a key but no application, nothing is set and "text" is not
    // read either.
    if (description.readString("textID|textId", text)) {
        if (Application::getInstance())
            setText(textOfKey(text));
    } else if (description.readString("text", text)) {
        setText(text);
    }
}

std::shared_ptr<Modifier> Label::parseAnimation(AnimTree& builder, const LuaVar& description, int duration)
{
    // `last` tracks the final modifier added, so each step below replaces the base's result.
    std::shared_ptr<Modifier> last = Sprite::parseAnimation(builder, description, duration);
    utf8string text;
    if (description.readString("text", text))
        last = builder.addAnimation(this, labelStep(this, [text](Label& label) { label.setText(text); }), duration);

    const LuaVar value = description["layerColor"].toLuaVar();
    if (value.isTable() || value.isNumber() || value.isString()) {
        // Components the value leaves out keep the label's own colour, not the layer's.
        const Color target = colorOver(getFullColor(), value);
        int layer = 0;
        // The layer defaults to 0 when "layer" is absent.
        description.readInt("layer", layer);
        std::shared_ptr<Modifier> step;
        // With no duration the colour is set instantly through `setLayerColor`, which keeps the
        // layer's alpha. Otherwise a fade is built and told whether the value carried alpha: a
        // number, an array whose first entry is a number, or a table with "a".
        if (duration == 0) {
            step = labelStep(this, [target, layer](Label& label) { label.setLayerColor(target, layer); });
        } else {
            const bool fullColor =
                value.isNumber() || (value.isTable() && (value.at(0).isNumber() || value["a"].toLuaVar().isNumber()));
            auto fade = makeModifierLayerColor(this, target, layer, duration, fullColor);
            fade->setCurves(readEasingStyle(description));
            step = fade;
        }
        last = builder.addAnimation(this, step, duration);
    }
    return last;
}

void Label::reset()
{
    // Unlike the constructor, reset leaves the max width and height at 0 and turns auto-fit height
    // on. The glyph lists are cleared directly rather than through `layoutText`.
    Sprite::reset();
    m_layerColors.clear();
    m_glyphLists.clear();
    m_font.reset();
    m_text.clear();
    m_textOffset = {0.0f, 0.0f};
    m_textWidth = 0.0f;
    m_textHeight = 0.0f;
    m_wrapStyle = WRAP_AUTO;
    m_align = ALIGN_LEFT;
    m_padStyle = PAD_OFFSET;
    m_autoFitHeight = true;
    m_maxWidth = 0.0f;
    m_maxHeight = 0.0f;
    m_textScale = 1.0f;
    m_lineHeight = -1.0f;
    m_charSpacing = 0.0f;
    m_newlineEscapes = true;
    m_lineCount = 0;
    setMatrixDirty();
}

utf8string Label::toString() const
{
    return Sprite::toString() + " \"" + m_text + "\"; ";
}

// ---- setters -----------------------------------------------------------------------------------

void Label::setText(const utf8string& text)
{
    // Re-assigning the text a label shows is common in scripts: compare before copying.
    if (!m_newlineEscapes || text.str().find("\\n") == std::string::npos) {
        // With escapes on, a literal backslash-n becomes a newline before the comparison, so
        // "a\\nb" matches a label already showing "a" newline "b" and nothing is laid out again.
        if (text == m_text)
            return;
        m_text = text;
    } else {
        utf8string copy = text;
        copy.replaceAll("\\n", "\n");
        if (copy == m_text)
            return;
        m_text = std::move(copy);
    }
    layoutText();
}

void Label::setAlign(int32_t align)
{
    if (align == m_align)
        return;
    m_align = align;
    layoutText();
}

void Label::setMaxWidth(float width)
{
    // Negative widths are stored as 0; the comparison uses the value before clamping.
    if (width == getMaxWidth())
        return;
    m_maxWidth = std::max(width, 0.0f);
    layoutText();
}

void Label::setMaxHeight(float height)
{
    if (height == getMaxHeight())
        return;
    // Not clamped; it limits the size only while auto-fit height is off.
    m_maxHeight = height;
    layoutText();
}

void Label::setTextScale(float scale)
{
    if (scale == getTextScale())
        return;
    m_textScale = scale;
    layoutText();
}

void Label::setFont(const std::shared_ptr<Font>& font)
{
    // No equality check here: every call lays the text out again.
    m_font = font;
    layoutText();
}

void Label::setWrapStyle(int32_t style)
{
    if (style == m_wrapStyle)
        return;
    m_wrapStyle = style;
    layoutText();
}

void Label::setAutoFitHeight(bool autoFit)
{
    if (autoFit == m_autoFitHeight)
        return;
    m_autoFitHeight = autoFit;
    layoutText();
}

void Label::setLineHeight(float height)
{
    if (height == m_lineHeight)
        return;
    m_lineHeight = height;
    layoutText();
}

void Label::setCharSpacing(float spacing)
{
    if (spacing == m_charSpacing)
        return;
    m_charSpacing = spacing;
    layoutText();
}

// ---- layer colours -----------------------------------------------------------------------------

void Label::ensureLayerCount(int32_t n)
{
    // Only grows the list, filling it with white; n of zero or less does nothing.
    if (n > 0 && m_layerColors.size() < size_t(n))
        m_layerColors.resize(size_t(n), Color::WHITE);
}

void Label::setLayerColor(const Color& color, int32_t layer)
{
    if (!isValidLayer(layer))
        return;
    ensureLayerCount(layer + 1);
    Color& entry = m_layerColors[size_t(layer)];
    // The whole colour is compared, but only red, green and blue are copied; the layer's alpha is
    // changed through `setLayerAlpha`.
    if (color == entry)
        return;
    entry.red = color.red;
    entry.green = color.green;
    entry.blue = color.blue;
    entry.toColor32();
    layoutText();
}

void Label::setLayerAlpha(float alpha, int32_t layer)
{
    if (!isValidLayer(layer))
        return;
    ensureLayerCount(layer + 1);
    Color& entry = m_layerColors[size_t(layer)];
    if (alpha == entry.alpha)
        return;
    entry.alpha = alpha;
    entry.toColor32();
    layoutText();
}

float Label::getLayerAlpha(int32_t layer)
{
    if (!isValidLayer(layer))
        return 0.0f;
    // Reading a valid layer past the current count creates it white, so a new layer reports
    // white's alpha.
    ensureLayerCount(layer + 1);
    return m_layerColors[size_t(layer)].alpha;
}

// ---- anchor ------------------------------------------------------------------------------------

// Alignment rounding and the pad offset follow the anchor: a new type or a new explicit point
// lays the text out again.
void Label::setAnchorType(int32_t type)
{
    // The type is read first because the base call replaces it.
    const int32_t before = getAnchor().type;
    Sprite::setAnchorType(type);
    if (type != before)
        layoutText();
}

void Label::setAnchor(const AnchorPoint& anchor)
{
    const AnchorPoint& current = getAnchor();
    // Named anchors compare by type only; explicit anchors also compare their point.
    const bool differs = anchor.type != current.type ||
                         (anchor.type == AnchorPoint::EXPLICIT && (anchor.x != current.x || anchor.y != current.y));
    if (!differs)
        return;
    Sprite::setAnchor(anchor);
    layoutText();
}

void Label::setAnchorXY(float x, float y)
{
    const AnchorPoint before = getAnchor();
    Sprite::setAnchorXY(x, y);
    // Lays out whenever the anchor was not already explicit at exactly this point.
    if (before.type != AnchorPoint::EXPLICIT || before.x != x || before.y != y)
        layoutText();
}

// ---- layout ------------------------------------------------------------------------------------

float Label::measure(const utf8string& text, int32_t count) const
{
    // The width of the first count characters, or of all of them by default, in unscaled font
    // units with the label's character spacing; callers compare it with maxWidth divided by
    // textScale.
    return m_font->measureText(text, m_charSpacing, Font::MaxRight, 0, count);
}

utf8string Label::getEllipsis(const Font& font)
{
    // Three full stops stand in when the font lacks the ellipsis glyph.
    return font.hasCharacter(ELLIPSIS) ? utf8string::fromCodePointString(ELLIPSIS) : utf8string("...");
}

void Label::layoutText()
{
    m_glyphLists.clear();
    m_lineCount = 0;
    // Without a font nothing can be measured. With a font, an empty text still runs through layout
    // below, with no lines.
    if (!m_font || m_text.empty()) {
        setImage(nullptr);
        m_textOffset = {0.0f, 0.0f};
        m_textWidth = 0.0f;
        m_textHeight = 0.0f;
        setMatrixDirty();
        if (!m_font)
            return;
    }

    std::vector<TextLine> lines;
    // Order matters: `measureLines` needs the split lines and sets their positions, and
    // `buildQuads` needs those positions.
    buildLines(lines);
    measureLines(lines);
    m_font->buildQuads(m_glyphLists, lines, m_charSpacing);

    // Scaling happens after the quads are built. Wrap limits use maxWidth divided by the scale, so
    // with maxWidth 100 and scale 2 the lines wrap at 50 unscaled and come out 100 wide.
    if (m_textScale != 1.0f) {
        m_textWidth *= m_textScale;
        m_textHeight *= m_textScale;
        // About the label's origin; a uniform negative scale is a half turn, so corners keep their order.
        const Matrix3x3 scaling = Matrix3x3::scaling(m_textScale, m_textScale, 1.0f);
        for (auto& list : m_glyphLists) {
            for (auto& quad : list) {
                if (quad)
                    quad->transform(scaling);
            }
        }
    }

    // Word or truncate style with no positive max width clears the image and keeps the previous
    // size; the check as written also catches NaN.
    if (getWrapStyle() != WRAP_AUTO && !(getMaxWidth() > 0.0f)) {
        setImage(nullptr);
        return;
    }
    float width = m_textWidth;
    float height = m_textHeight;
    // Only wrap and truncate clamp the width, while auto style grows with the text. Height is
    // clamped only with auto-fit off. The ceil turns 40.2 into 41.
    if (getWrapStyle() != WRAP_AUTO && width > m_maxWidth)
        width = m_maxWidth;
    if (!m_autoFitHeight && height > getMaxHeight())
        height = getMaxHeight();
    setSize(std::ceil(width), std::ceil(height));
}

void Label::buildLines(std::vector<TextLine>& lines) const
{
    const std::vector<utf8string> paragraphs = paragraphsOf(m_text);
    lines.reserve(std::max<size_t>(16, paragraphs.size()));
    switch (m_wrapStyle) {
    case WRAP_AUTO:
        for (const utf8string& paragraph : paragraphs)
            lines.push_back(lineOf(paragraph));
        break;
    case WRAP_WORD:
        wrapWords(paragraphs, lines);
        break;
    case WRAP_TRUNCATE:
        truncateLines(paragraphs, lines);
        break;
    // Any other style number produces no lines.
    default:
        break;
    }
}

void Label::wrapWords(const std::vector<utf8string>& paragraphs, std::vector<TextLine>& lines) const
{
    const float limit = m_maxWidth / m_textScale;
    for (const utf8string& paragraph : paragraphs) {
        // Empty and fitting paragraphs pass through whole.
        if (paragraph.empty() || !(measure(paragraph) > limit)) {
            lines.push_back(lineOf(paragraph));
            continue;
        }
        utf8string rest = paragraph;
        for (;;) {
            const std::vector<uint32_t> chars = codePointsOf(rest);
            const auto count = static_cast<int32_t>(chars.size());
            // widths[i]: the width of the first i characters. A prefix lays out exactly as it does
            // inside the whole text, so one layout serves every prefix.
            LineLayout layout;
            m_font->layoutCharacters(rest, layout, m_charSpacing, 0, -1);
            // Each entry is a running maximum of the character boxes' right edges, so the widths
            // never shrink and the first overflow ends the scan. When the layout has fewer boxes
            // than characters, the prefix is measured directly.
            std::vector<float> widths(size_t(count) + 1, 0.0f);
            for (int32_t i = 1; i <= count; ++i) {
                const float right = size_t(i) <= layout.boxes.size() ? layout.boxes[size_t(i) - 1].right
                                                                     : measure(rest, i);
                widths[size_t(i)] = std::max(widths[size_t(i) - 1], right);
            }

            int32_t overflow = count + 1;
            int32_t breakAt = 1;
            bool found = false;
            // Records the last break chance whose prefix still fits. A break at a space cuts
            // before the space; a break after a dash keeps the dash on the line. In "aa bb cc"
            // with room for five characters, the breaks come at 2 and 5, index 6 overflows, and
            // the line is "aa bb".
            for (int32_t i = 1; i <= count; ++i) {
                if (widths[size_t(i)] > limit) {
                    overflow = i;
                    break;
                }
                // The last character has no following one, so it offers no break.
                if (i >= count)
                    continue;
                const uint32_t c = chars[size_t(i)];
                const bool hasNext = i + 1 < count;
                if (isBreakSpace(c)) {
                    // "Bonjour !" keeps its mark: no break before a space that precedes "?" or "!".
                    if (!(hasNext && (chars[size_t(i) + 1] == '?' || chars[size_t(i) + 1] == '!'))) {
                        breakAt = i;
                        found = true;
                    }
                } else if (isDashCharacter(c)) {
                    // "10-20" stays whole; "well-" may end a line.
                    if (hasNext && !isDigit(chars[size_t(i) + 1])) {
                        breakAt = i + 1;
                        found = true;
                    }
                }
            }
            int32_t cut = breakAt;
            // With no break chance the cut is hard, at the longest fitting prefix and never below
            // one character, so a single glyph wider than the limit still moves the loop on. With
            // room for three characters, "abcdefgh" gives "abc".
            if (!found) {
                cut = std::min(overflow - 1, count);
                while (cut > 1 && widths[size_t(cut)] > limit)
                    --cut;
                cut = std::max(cut, 1);
            }

            lines.push_back(lineOf(rest.substr(0, cut)));
            rest = rest.substr(cut);
            rest.trimWhitespace(false);
            // A rest that still overflows goes around the loop again; otherwise it becomes the
            // paragraph's final line.
            if (!rest.empty() && measure(rest) > limit)
                continue;
            rest.trimWhitespace(false);
            if (!rest.empty())
                lines.push_back(lineOf(rest));
            break;
        }
    }
}

void Label::truncateLines(const std::vector<utf8string>& paragraphs, std::vector<TextLine>& lines) const
{
    const float limit = m_maxWidth / m_textScale;
    const utf8string ellipsis = getEllipsis(*m_font);
    for (const utf8string& paragraph : paragraphs) {
        if (paragraph.empty() || !(measure(paragraph) > limit)) {
            lines.push_back(lineOf(paragraph));
            continue;
        }
        const std::vector<uint32_t> chars = codePointsOf(paragraph);
        const auto length = static_cast<int32_t>(chars.size());
        utf8string best;
        // The prefix grows one character at a time while it still fits with the ellipsis added.
        // Skipped spaces are stepped over, so "ab cd" tries "a…", "ab…", then "ab c…", never "ab
        // …".
        for (int32_t n = 1; n <= length; ++n) {
            while (n <= length && isSkippedSpace(chars[size_t(n) - 1]))
                ++n;
            const utf8string candidate = (n > length ? paragraph : paragraph.substr(0, n)) + ellipsis;
            if (measure(candidate) > limit)
                break;
            best = candidate;
        }
        // If even one character plus the ellipsis is too wide, the line is empty.
        lines.push_back(lineOf(best));
    }
}

void Label::measureLines(std::vector<TextLine>& lines)
{
    // A negative line height, as reset sets, means the font's own line height.
    const float lineHeight = m_lineHeight >= 0.0f ? m_lineHeight : m_font->getLineHeight();
    std::vector<float> widths;
    widths.reserve(lines.size());
    float y = 0.0f;
    float widest = 0.0f;
    for (TextLine& line : lines) {
        widths.push_back(measure(line.text));
        widest = std::max(widest, widths.back());
        line.y = y;
        y += lineHeight;
    }
    // With the anchor's `roundDown`, positions are floored, so a centred x of 2.5 becomes 2.
    const bool round = getAnchor().roundDown;
    for (size_t i = 0; i < lines.size(); ++i) {
        TextLine& line = lines[i];
        if (m_align == ALIGN_CENTER)
            line.x = (widest - widths[i]) * 0.5f;
        else if (m_align == ALIGN_RIGHT)
            line.x = widest - widths[i];
        else
            line.x = 0.0f;
        if (round) {
            line.x = std::floor(line.x);
            line.y = std::floor(line.y);
        }
    }
    m_textWidth = widest;
    // One full font height for the first line plus one line step for each further line: height 20,
    // step 24 and 3 lines give 68.
    m_textHeight = m_font->getHeight() + (static_cast<float>(lines.size()) - 1.0f) * lineHeight;

    // The glyphs carry the font's padding around their ink: the offset puts the ink, not the
    // padded box, at the anchor's side.
    static const float DIRECTIONS[AnchorPoint::NAMED_TYPES][2] = {
        {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    m_textOffset = {0.0f, 0.0f};
    // Only named anchors have a direction. A direction of (-1,-1) with padding 3 gives an offset
    // of (-3,-3), and `PAD_NONE` keeps the offset at zero.
    if (m_padStyle == PAD_OFFSET && getAnchor().isNamed()) {
        const float padding = m_font->getMaxPadding();
        m_textOffset = {padding * DIRECTIONS[getAnchor().type][0], padding * DIRECTIONS[getAnchor().type][1]};
    }
    m_lineCount = static_cast<int32_t>(lines.size());
    setMatrixDirty();
}

// ---- drawing -----------------------------------------------------------------------------------

void Label::draw(Graphics& graphics)
{
    drawGlyphs(graphics, m_glyphLists);
}

void Label::drawGlyphs(Graphics& graphics, const LayerQuads& glyphs)
{
    const PointF scale = getScale();
    // Drawing is skipped with no font or glyphs, a fully transparent colour, or a scale no larger
    // than 0.001 on either axis.
    if (!m_font || m_glyphLists.empty() || !(getFullColor().alpha > 0.0f) || std::fabs(scale.x) <= 0.001f ||
        std::fabs(scale.y) <= 0.001f)
        return;
    graphics.copyFrom(*this);
    // The colour is pushed for the glyph draw and popped right after, so it ends with this label.
    graphics.pushColor(getFullColor());
    m_font->drawQuads(graphics, glyphs, &m_layerColors);
    graphics.popColor();
}

} // namespace NX2
