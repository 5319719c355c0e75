/*
 * A one-line text field that keeps the plain text and hands a child Label only its shown form,
 * which is the text masked in password mode. Key, character and mouse handlers edit through
 * insertText, deleteChar and moveCursorTo; these end in setText, updateSelection or updateCursor,
 * which place the caret sprite and cache the selection's x positions from the label's font. The
 * optional caret is a child sprite that blinks by a blink modifier in the application's anim tree.
 * Focus is shared with the application's focused-input slot. Script hooks run with a strong
 * reference held on the field, and the selection is drawn under the label's text.
 */
#include "engine/widgets/LabelInput.h"

#include "engine/app/Application.h"
#include "engine/app/KeyCodes.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/app/PlatformUtils.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/render/Graphics.h"
#include "engine/render/Matrix3x3.h"
#include "engine/resources/Font.h"
#include "engine/resources/Image.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/ObjectFactory.h"
#include "engine/script/ObjectHandles.h"
#include "engine/widgets/Label.h"
#include "platform/os/Utf8.h"

#include <algorithm>

namespace NX2 {

// Keyboard names indexed by value and ended by null; setup stores the index of a matching name in
// m_keyboard.
const char* const LabelInput::KEYBOARD_NAMES[10] = {
    "default", "ascii", "numbersPunct", "url", "numberPad", "phonePad", "namePhonePad", "email", "decimalPad", nullptr};

namespace {

const Color DEFAULT_SELECTION_COLOR{0.5f, 1.0f, 0.0f, 1.0f};
const Color DEFAULT_BORDER_COLOR{1.0f, 0.0f, 0.0f, 0.0f};
// A space or tab after a double-clicked word goes with it; a full stop or comma does not.
const utf8string WORD_SEPARATORS("\t., ");

// Compared with the message's character while Control is down, for select all, copy, paste and
// cut.
constexpr uint32_t KEY_LETTER_A = 65;
constexpr uint32_t KEY_LETTER_C = 67;
constexpr uint32_t KEY_LETTER_V = 86;
constexpr uint32_t KEY_LETTER_X = 88;

// A Unicode scalar value is a code point of at most 0x10FFFF that is not a surrogate
// (0xD800..0xDFFF).
bool isScalarValue(uint32_t c)
{
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// Each scalar value of the text in turn; malformed bytes are skipped.
template <class Visit>
void forEachScalar(const utf8string& text, Visit visit)
{
    // The loop advances by the bytes consumed at each step: a decoded character's length, or the
    // skip length that skipInvalidUtf8 gives when decoding fails.
    const auto* p = reinterpret_cast<const unsigned char*>(text.str().data());
    size_t left = text.byteLength();
    while (left > 0) {
        uint32_t c = 0;
        size_t used = platform::decodeUtf8(p, left, c);
        if (used == 0)
            used = platform::skipInvalidUtf8(p, left);
        else
            visit(c);
        p += used;
        left -= used;
    }
}

// Valid, non-zero scalar values only: a mask is text the label shows like any other.
utf8string cleanText(const utf8string& text)
{
    // Used for the password mask, so a mask given with malformed bytes or NULs keeps only its
    // valid characters.
    utf8string out;
    forEachScalar(text, [&](uint32_t c) {
        if (c != 0)
            out.appendCodePoint(c);
    });
    return out;
}

int32_t lengthOf(const utf8string& text)
{
    // Lengths and indices in this file count characters, not bytes.
    return static_cast<int32_t>(text.length());
}

utf8string insertedAt(const utf8string& text, int32_t index, const utf8string& insert)
{
    // The index counts characters; 0 prepends the insert.
    return text.substr(0, index) + insert + text.substr(index);
}

Color colorOver(const Color& base, const LuaVar& value)
{
    // Fields the description leaves out keep the base's values.
    Color color = base;
    color.loadDescription(value);
    return color;
}

// Red, green and blue of a described colour (read over opaque white); the alpha stays.
void readRgb(const LuaVar& description, const char* key, Color& color)
{
    const LuaVar value = description[key].toLuaVar();
    // Any other kind of value, a missing key included, leaves the colour untouched.
    if (!(value.isTable() || value.isNumber() || value.isString()))
        return;
    const Color read = colorOver(Color::WHITE, value);
    color.red = read.red;
    color.green = read.green;
    color.blue = read.blue;
    // The packed 32-bit form is refreshed after every channel change, as in packed and the alpha
    // setters.
    color.toColor32();
}

Color packed(Color color)
{
    color.toColor32();
    return color;
}

} // namespace

// ---- registration ------------------------------------------------------------------------------

void LabelInput::registerClass(LuaState* state)
{
    // Registers the class under the base "Sprite", passing the base's registrar and this class's
    // exporter.
    registerLuaClass(state, "LabelInput", "Sprite", &Sprite::registerClass, &LabelInput::exportToLua);
}

// ---- binding -----------------------------------------------------------------------------------

// Scripts reach a field through its bases' names, "setup" and its hooks.
void LabelInput::exportToLua(LuaVar& classTable)
{
    // Only the input-listener bindings are added at this level.
    iInputListener::exportToLua(classTable);
}

// ---- construction ------------------------------------------------------------------------------

LabelInput::LabelInput()
    : m_passwordMask(utf8string::fromCodePointString(BULLET))
    , m_selectionColor(packed(DEFAULT_SELECTION_COLOR))
    , m_borderColor(packed(DEFAULT_BORDER_COLOR))
{
    // Fields start with the same defaults that reset restores: a bullet mask and the packed
    // default colours.
    setLuaClass("LabelInput");
}

// Not setFocused(false): the field must not place or re-attach its caret while it goes. It only
// gives the focus back and says so.
LabelInput::~LabelInput()
{
    // Cleared first, so nothing that runs during teardown treats the dying field as focused.
    m_focused = false;
    if (Application* app = Application::getInstance(); app && app->getFocusedInput() == this)
        app->setFocusedInput(nullptr);
    postFocusMessage(false);
    m_cursorLink.setRegistered(false);
    m_caption = nullptr;
    m_cursorBlink.reset();
    m_label = nullptr;
    m_cursor = nullptr;
}

// ---- description -------------------------------------------------------------------------------

void LabelInput::setup(const LuaVar& description)
{
    // The base parts are read first; the children come next, because setText hands its shown form
    // to m_label and checks glyphs against that label's font.
    Sprite::setup(description);
    iInputListener::loadDescription(description);

    readChildLabel(description["label"].toLuaVar(), m_label, true);
    readChildLabel(description["caption"].toLuaVar(), m_caption, false);
    readCursorImage(description);

    utf8string text;
    if (description.readString("text", text))
        setText(text);
    // A number counts as well as the numeric string: "maxLength = 12" must not mean no limit.
    const LuaVar maxLength = description["maxLength"].toLuaVar();
    // Only m_maxLength > 0 limits insertText, so 0 and the reset value -1 both mean no limit.
    if (maxLength.isString() || maxLength.isNumber())
        m_maxLength = maxLength.toInt();
    if (description.readString("filter", text))
        setFilter(text);
    bool flag = false;
    if (description.readBool("focused", flag))
        setFocused(flag);
    if (description.readBool("password", flag))
        setPassword(flag);
    if (description.readString("passwordMask", text))
        setPasswordMask(text);
    int32_t number = 0;
    if (description.readInt("maxWidth", number))
        setMaxWidth(number);
    description.readInt("leftOffset", m_leftOffset);
    description.readInt("rightOffset", m_rightOffset);
    description.readInt("topOffset", m_topOffset);
    description.readInt("bottomOffset", m_bottomOffset);
    description.readFloat("cursorX", m_cursorX);
    description.readFloat("cursorY", m_cursorY);
    float alpha = 0.0f;
    readRgb(description, "selectionColor", m_selectionColor);
    if (description.readFloat("selectionAlpha", alpha))
        setSelectionAlpha(alpha);
    readRgb(description, "borderColor", m_borderColor);
    if (description.readFloat("borderAlpha", alpha))
        setBorderAlpha(alpha);
    int32_t on = 0;
    if (description.readInt("durationOn", on)) {
        // A missing durationOff copies durationOn: durationOn = 400 alone blinks 400 ms on and 400
        // ms off.
        int32_t off = on;
        description.readInt("durationOff", off);
        setCursorDurations(on, off);
    }
    const int32_t keyboard = description["keyboard"].toLuaVar().toEnumIndex(KEYBOARD_NAMES);
    // Only a non-negative index is stored, so an unmatched name keeps the keyboard already set.
    if (keyboard >= 0)
        m_keyboard = keyboard;

    if (!m_label)
        log("Text field \"" + getName() + "\" has no usable \"label\": it shows nothing and measures nothing\n");
    // Runs last, so the caret reflects the final label, text, offsets and image.
    updateCursor();
}

// Three cases: a value wrapping a Label object is adopted, a plain table is built by the object
// factory, and anything else leaves the child unchanged. A replaced child is marked obsolete, and
// a built node that is not a Label leaves the child null.
void LabelInput::readChildLabel(const LuaVar& value, SmartPtr<Label>& child, bool isMainLabel)
{
    Label* found = nullptr;
    if (labelFromLua(value, found)) {
        if (child)
            child->setObsolete(true);
        child = found;
    } else if (value.isTable()) {
        if (child)
            child->setObsolete(true);
        Application* app = Application::getInstance();
        ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
        const SmartPtr<GameNode> node = factory ? factory->create(value) : SmartPtr<GameNode>();
        child = dynamic_cast<Label*>(node.get());
    } else {
        return;
    }
    if (!child)
        return;
    // A typed backslash and "n" stay two characters.
    if (isMainLabel)
        child->setNewlineEscapes(false);
    // A child adopted with a parent stays where it is; only a parentless one is added to this
    // field.
    if (!child->getParent())
        addChildRef(SmartPtr<GameNode>(child.get()));
}

// A table wrapping a C++ object that is not a Label gives false, so readChildLabel then treats
// that table as a description for the factory. A link that resolves to no object gives true with a
// null label.
bool LabelInput::labelFromLua(const LuaVar& value, Label*& label)
{
    label = nullptr;
    if (!value.isTable() || !value.getRawCpp().isLightUserdata())
        return false;
    LuaObject* object = LuaObject::fromLink(value.getCppPointer());
    if (!object)
        return true;
    label = dynamic_cast<Label*>(object);
    return label != nullptr;
}

void LabelInput::readCursorImage(const LuaVar& description)
{
    const LuaVar value = description["cursorImage"].toLuaVar();
    utf8string key;
    if (value.isLightUserdata()) {
        setCursorImage(objectFromHandleAs<Image>(value));
    } else if (value.tryGetString(key)) {
        utf8string section;
        // A non-empty "section" is appended after a colon: cursorImage "ui" with section "caret"
        // looks up "ui:caret".
        if (description.readString("section", section) && !section.empty())
            key = key + ":" + section;
        Application* app = Application::getInstance();
        ResourceManager* resources = app ? app->getResourceManager() : nullptr;
        // A missing manager or image passes null, which removes the caret.
        setCursorImage(resources ? resources->getImage(key) : std::shared_ptr<Image>());
    }
}

void LabelInput::reset()
{
    Sprite::reset();
    iInputListener::resetInputFlags();
    m_text.clear();
    m_filter.clear();
    m_focused = false;
    m_password = false;
    m_passwordMask = utf8string::fromCodePointString(BULLET);
    m_maxLength = -1;
    m_maxWidth = -1;
    m_cursorIndex = 0;
    m_cursorX = 0.0f;
    m_cursorY = 0.0f;
    // Both children are marked obsolete and released.
    for (SmartPtr<Label>* child : {&m_label, &m_caption}) {
        if (*child)
            (*child)->setObsolete(true);
        *child = nullptr;
    }
    // Cancels the blink and discards the caret sprite.
    dropCaret();
    m_leftOffset = m_topOffset = m_rightOffset = m_bottomOffset = 0;
    m_durationOn = DEFAULT_CARET_MS;
    m_durationOff = DEFAULT_CARET_MS;
    m_keyboard = 0;
    clearHeldKeys();
    m_mouseSelecting = false;
    m_wordSelected = false;
    m_selectionStart = m_selectionEnd = 0;
    m_selectionStartX = m_selectionEndX = 0.0f;
    m_selectionColor = packed(DEFAULT_SELECTION_COLOR);
    m_borderColor = packed(DEFAULT_BORDER_COLOR);
    m_cursorLink.setRegistered(false);
}

// ---- focus -------------------------------------------------------------------------------------

void LabelInput::setFocused(bool focused)
{
    m_focused = focused;
    if (m_cursor)
        m_cursor->setVisible(focused);
    if (!focused) {
        // Losing focus parks the caret at the end of the text and collapses the selection there.
        m_cursorIndex = lengthOf(m_text);
        collapseSelection();
        m_mouseSelecting = false;
        // A key held while the focus goes would otherwise act on later key presses.
        clearHeldKeys();
        updateCursor();
    }
    if (Application* app = Application::getInstance()) {
        if (focused) {
            // The application slot is cleared before the other field is told, so that field's own
            // lose path finds itself no longer focused and leaves the slot alone; this field then
            // claims it.
            if (LabelInput* other = app->getFocusedInput(); other && other != this) {
                app->setFocusedInput(nullptr);
                other->setFocused(false);
            }
            app->setFocusedInput(this);
        } else if (app->getFocusedInput() == this) {
            app->setFocusedInput(nullptr);
        }
    }
    // Posted on every call, even when the focus does not change; restartCursorBlink's call posts
    // one as well.
    postFocusMessage(focused);
}

void LabelInput::postFocusMessage(bool focused)
{
    Application* app = Application::getInstance();
    if (!app)
        return;
    app->postMessage(Message(focused ? MSG_FOCUS_TAKEN : MSG_FOCUS_DROPPED,
                             std::make_shared<TemplateMessageData<LabelInput*>>(this)),
                     POST_DRAIN);
}

// ---- text --------------------------------------------------------------------------------------

bool LabelInput::acceptsChar(uint32_t codePoint) const
{
    // A character passes when it is a non-zero scalar value, is in the filter (or the filter is
    // empty), and has a glyph in the label's font. Without a label or font, the glyph test is
    // skipped.
    if (codePoint == 0 || !isScalarValue(codePoint))
        return false;
    if (!m_filter.empty() && m_filter.find(codePoint) < 0)
        return false;
    const Font* font = m_label ? m_label->getFont().get() : nullptr;
    return !font || font->hasCharacter(codePoint);
}

utf8string LabelInput::filterText(const utf8string& text) const
{
    utf8string out;
    forEachScalar(text, [&](uint32_t c) {
        if (acceptsChar(c))
            out.appendCodePoint(c);
    });
    return out;
}

utf8string LabelInput::shownForm(const utf8string& text) const
{
    if (!m_password)
        return text;
    utf8string shown;
    // One mask copy per character: text "abc" with mask "**" shows "******", and an empty mask
    // shows nothing.
    for (int32_t i = lengthOf(text); i > 0; --i)
        shown += m_passwordMask;
    return shown;
}

float LabelInput::measureWidth(const utf8string& text) const
{
    const Font* font = m_label ? m_label->getFont().get() : nullptr;
    // The whole string (count -1) from its first character, at the label's character spacing; 0
    // without a font.
    return font ? font->measureText(text, m_label->getCharSpacing(), Font::MaxRight, 0, -1) : 0.0f;
}

int32_t LabelInput::clampIndex(int32_t index) const
{
    return std::clamp(index, 0, lengthOf(m_text));
}

void LabelInput::setText(const utf8string& text)
{
    utf8string clean = filterText(text);
    utf8string shown = shownForm(clean);
    if (m_maxWidth > 0) {
        // Width is checked on the shown form, and one trailing character is removed from both
        // strings per step until it fits or is empty.
        while (!shown.empty() && measureWidth(shown) > static_cast<float>(m_maxWidth)) {
            shown.erase(lengthOf(shown) - 1, 1);
            clean.erase(lengthOf(clean) - 1, 1);
        }
    }
    // The label gets the shown text even when the plain text is unchanged, so a mask or password
    // change takes effect here.
    if (m_label)
        m_label->setText(shown);
    if (clean != m_text) {
        m_text = std::move(clean);
        // The hook may set the text again or drop the field: everything after it reads afresh.
        const SmartPtr<GameNode> keep = getWeakRef().lock();
        callLuaHandler("textChanged");
    }
    // Clamped because a trimmed or shorter text may leave the old caret index past the end.
    m_cursorIndex = clampIndex(m_cursorIndex);
    updateCursor();
}

void LabelInput::insertText(const utf8string& text)
{
    utf8string copy = m_text;
    const utf8string insert = filterText(text);
    int32_t pos = m_cursorIndex;
    // A selection is replaced: its characters are erased, and the insert goes at its start.
    if (hasSelection()) {
        const int32_t a = std::max(m_selectionStart, 0);
        const int32_t b = std::min(m_selectionEnd, lengthOf(copy));
        if (a < b)
            copy.erase(a, b - a);
        pos = m_selectionStart;
    }
    if (pos >= lengthOf(copy))
        copy += insert;
    else
        copy = insertedAt(copy, std::max(pos, 0), insert);

    // The width limit holds for the text itself, masked or not.
    if ((m_maxLength > 0 && lengthOf(copy) > m_maxLength) ||
        (m_maxWidth > 0 && measureWidth(copy) > static_cast<float>(m_maxWidth)))
        return;

    // Keeps the field alive through the textChanged hook that setText may call.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    setText(copy);
    m_cursorIndex = clampIndex(pos + lengthOf(insert));
    updateCursor();
    collapseSelection();
    m_mouseSelecting = false;
}

void LabelInput::deleteChar(bool backward)
{
    if (m_text.empty())
        return;
    if (!hasSelection()) {
        // Without a selection, a one-character span is made before the caret (backspace) or after
        // it (delete).
        m_selectionStart = backward ? m_cursorIndex - 1 : m_cursorIndex;
        m_selectionEnd = m_selectionStart + 1;
    }
    utf8string copy = m_text;
    const int32_t a = std::max(m_selectionStart, 0);
    const int32_t b = std::min(m_selectionEnd, lengthOf(copy));
    // Edge spans erase nothing: a backspace at caret 0 gives span -1..0, clamped to 0..0, and the
    // caret stays at 0.
    if (a < b)
        copy.erase(a, b - a);
    m_cursorIndex = clampIndex(m_selectionStart);
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    setText(copy);
    collapseSelection();
    m_mouseSelecting = false;
}

utf8string LabelInput::getSelectedText() const
{
    // Start and end are character indices, ordered by updateSelection.
    return m_text.substr(m_selectionStart, m_selectionEnd - m_selectionStart);
}

void LabelInput::setPassword(bool password)
{
    m_password = password;
    // Re-measures the caret over the newly shown form.
    updateCursor();
}

void LabelInput::setPasswordMask(const utf8string& mask)
{
    // Stored cleaned; the label shows the new mask on the next setText.
    m_passwordMask = cleanText(mask);
    updateCursor();
}

void LabelInput::setSelectionAlpha(float alpha)
{
    m_selectionColor.alpha = alpha;
    m_selectionColor.toColor32();
}

void LabelInput::setBorderAlpha(float alpha)
{
    m_borderColor.alpha = alpha;
    m_borderColor.toColor32();
}

// ---- caret and selection -----------------------------------------------------------------------

void LabelInput::collapseSelection()
{
    m_selectionStart = m_selectionEnd = m_cursorIndex;
}

void LabelInput::clearHeldKeys()
{
    m_heldLeft = m_heldRight = m_heldDelete = m_heldBackspace = false;
}

float LabelInput::getCharX(int32_t n, int32_t component) const
{
    const Font* font = m_label ? m_label->getFont().get() : nullptr;
    if (!font)
        return 0.0f;
    // Measures the first n characters of the shown form with the given measure component, so caret
    // and selection positions follow the mask in password mode.
    return font->measureText(shownForm(m_text), m_label->getCharSpacing(), component, 0, n);
}

void LabelInput::moveCursorTo(int32_t index, bool extend, bool collapse)
{
    // With extend off and collapse off, the selection is left as it was.
    const int32_t old = m_cursorIndex;
    m_cursorIndex = clampIndex(index);
    if (extend) {
        // The caret sits at one end of the selection: that end follows it.
        if (old == m_selectionStart && m_cursorIndex < old)
            m_selectionStart = m_cursorIndex;
        else if (old == m_selectionEnd && m_cursorIndex > old)
            m_selectionEnd = m_cursorIndex;
        else if (old == m_selectionStart)
            m_selectionStart = m_cursorIndex;
        else
            m_selectionEnd = m_cursorIndex;
        // A move across the other end reverses the order, and updateSelection swaps it back: with
        // selection 2..3 and caret 2, a move to 4 sets the start to 4, giving 3..4.
        updateSelection();
    } else if (collapse) {
        collapseSelection();
        m_mouseSelecting = false;
    }
    updateCursor();
}

void LabelInput::updateSelection()
{
    // Keeps the start at or before the end, which getSelectedText and draw rely on.
    if (m_selectionStart > m_selectionEnd)
        std::swap(m_selectionStart, m_selectionEnd);
    m_selectionStartX = getCharX(m_selectionStart, Font::MaxLineEndRight);
    m_selectionEndX = getCharX(m_selectionEnd, Font::MaxLineEndRight);
}

void LabelInput::updateCursor()
{
    // Without a caret sprite or a label, nothing is placed.
    if (!m_cursor || !m_label)
        return;
    const PointF scale = m_label->getScale();
    // Caret x is the cursorX offset plus the pen position after m_cursorIndex shown characters,
    // plus the label's node x, minus its anchor x. The sum is then scaled by the label's scale.
    const float x = m_cursorX + getCharX(m_cursorIndex, Font::MaxPenAfter) + m_label->getNodeX() - m_label->getAnchor().x;
    m_cursor->setX(x * scale.x);
    m_cursor->setY((m_cursorY + m_label->getNodeY()) * scale.y);
    // In front of the label.
    addChildRef(SmartPtr<GameNode>(m_cursor.get()));
}

int32_t LabelInput::getCharIndexAt(float x, float y) const
{
    if (m_text.empty() || !m_label)
        return 0;
    // Image space of the label: 0 is the left edge of its box.
    const float lx = m_label->toLocal(x, y).x;
    // Clicks left of the label's box go before the first character.
    if (lx <= 0.0f)
        return 0;
    const int32_t length = lengthOf(m_text);
    float before = 0.0f;
    for (int32_t i = 0; i <= length; ++i) {
        const float w = getCharX(i, Font::MaxPenAfter);
        if (w > lx) {
            if (i == 0)
                return 0;
            // The nearer character boundary wins. With boundaries 10 and 20 and lx 13, 3 < 7 gives
            // index 1.
            return lx - before < w - lx ? i - 1 : i;
        }
        before = w;
    }
    // Clicks past the last boundary place the caret at the end.
    return length;
}

void LabelInput::selectWordAt(float x, float y)
{
    const int32_t index = getCharIndexAt(x, y);
    const int32_t length = lengthOf(m_text);
    // With no separator before the click, findLastOf gives -1 and the start becomes 0.
    m_selectionStart = 1 + m_text.findLastOf(WORD_SEPARATORS, index);
    const int32_t separator = m_text.findFirstOf(WORD_SEPARATORS, index);
    m_selectionEnd = 1 + separator;
    // A space or tab separator is kept inside the selection, while a full stop or comma is left
    // out. In "hi there", clicking inside "hi" selects "hi ".
    if (m_selectionEnd > 0) {
        const uint32_t c = m_text.charAt(separator);
        if (c == '.' || c == ',')
            --m_selectionEnd;
    }
    // No separator after the click (end 0) or an end past the text selects to the end of the text.
    if (m_selectionEnd == 0 || m_selectionEnd > length)
        m_selectionEnd = length;
    updateSelection();
    m_cursorIndex = clampIndex(m_selectionEnd);
    updateCursor();
    // Tells onMouseLeftUp not to replace the word with a drag selection.
    m_wordSelected = true;
}

// ---- caret sprite ------------------------------------------------------------------------------

void LabelInput::setCursorImage(const std::shared_ptr<Image>& image)
{
    // A null image removes the caret and its blink.
    if (!image) {
        dropCaret();
        return;
    }
    if (!m_cursor)
        m_cursor = SmartPtr<Sprite>(new Sprite(std::shared_ptr<Image>(), 0.0f, 0.0f));
    m_cursor->setImage(image);
    addChildRef(SmartPtr<GameNode>(m_cursor.get()));
    // Restarting the blink also shows or hides the caret according to the current focus.
    restartCursorBlink();
    updateCursor();
}

void LabelInput::dropCaret()
{
    if (m_cursorBlink)
        m_cursorBlink->setCancelled(true);
    m_cursorBlink.reset();
    if (m_cursor)
        m_cursor->setObsolete(true);
    // Releasing the reference after marking it obsolete leaves updateCursor and the blink code
    // with no caret to touch.
    m_cursor = nullptr;
}

void LabelInput::restartCursorBlink()
{
    if (!m_cursor)
        return;
    startCursorBlink();
    // Shows or hides the caret by the focus again.
    setFocused(m_focused);
}

// Shown for durationOn, then hidden for durationOff, without end. With both 0 no phase of the
// blink would ever end: the caret then stays shown.
void LabelInput::startCursorBlink()
{
    // Callers make sure m_cursor exists before this runs; the old blink is cancelled so that only
    // one modifier drives the caret.
    if (m_cursorBlink)
        m_cursorBlink->setCancelled(true);
    m_cursorBlink.reset();
    if (m_durationOn == 0 && m_durationOff == 0) {
        m_cursor->setAlpha(1.0f);
        return;
    }
    m_cursorBlink = addModifierBlink(m_cursor.get(), 0, 0, static_cast<uint32_t>(m_durationOn),
                                     static_cast<uint32_t>(m_durationOff), -1, CurvePair(&curveSquare, &curveSquare),
                                     0.0f, 1.0f);
    // Without an application or anim tree, the modifier is created but not added to a tree.
    Application* app = Application::getInstance();
    if (AnimTree* tree = app ? app->getAnimTree() : nullptr)
        tree->add(m_cursorBlink);
}

void LabelInput::setCursorDurations(int32_t on, int32_t off)
{
    // Negative durations are stored as 0.
    m_durationOn = std::max(on, 0);
    m_durationOff = std::max(off, 0);
    if (!m_cursor)
        return;
    // A running blink takes the new hold times in place. Both times at 0 restart it instead, which
    // leaves the caret shown with no blink.
    if (m_cursorBlink && (m_durationOn > 0 || m_durationOff > 0))
        m_cursorBlink->setHoldTimes(static_cast<uint32_t>(m_durationOn), static_cast<uint32_t>(m_durationOff));
    else
        startCursorBlink();
}

// ---- keyboard ----------------------------------------------------------------------------------

void LabelInput::copySelection(const utf8string& text) const
{
    // A password field never puts text on the clipboard.
    if (!m_password)
        setClipboardText(text);
}

bool LabelInput::onKeyDown(KeyboardMessageData* key)
{
    if (!m_focused)
        return false;
    // A strong reference held because paste and cut run insertText, whose textChanged hook may
    // drop the field.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    switch (key->key) {
    case KEY_BACKSPACE: m_heldBackspace = true; break;
    case KEY_DELETE: m_heldDelete = true; break;
    case KEY_LEFT: m_heldLeft = true; break;
    case KEY_RIGHT: m_heldRight = true; break;
    default: break;
    }
    // Shortcuts come as a character message with no key code while Control is down.
    if (key->key == KEY_NONE && isKeyDown(KEY_CONTROL)) {
        const int32_t length = lengthOf(m_text);
        switch (key->character) {
        case KEY_LETTER_A:
            m_selectionStart = 0;
            m_selectionEnd = length;
            updateSelection();
            m_cursorIndex = length;
            updateCursor();
            break;
        case KEY_LETTER_C:
            copySelection(hasSelection() ? getSelectedText() : m_text);
            break;
        case KEY_LETTER_V: {
            Application* app = Application::getInstance();
            insertText(getClipboardText(app ? app->getGameWindow() : nullptr));
            break;
        }
        case KEY_LETTER_X:
            // Cut with no selection cuts the whole text. In a password field the text is removed
            // without being copied.
            if (!hasSelection()) {
                m_selectionStart = 0;
                m_selectionEnd = length;
            }
            copySelection(getSelectedText());
            insertText(utf8string());
            break;
        default:
            break;
        }
    }
    // Only a focused field repeats held keys: one that lost the focus must not edit on.
    if (m_focused)
        applyHeldKeys();
    // The message counts as consumed while the field still has focus.
    return m_focused;
}

void LabelInput::applyHeldKeys()
{
    const bool shift = isKeyDown(KEY_SHIFT);
    // Each key-down applies one held action, so an OS repeat of any key repeats it. Left wins over
    // right, then delete, then backspace.
    if (m_heldLeft)
        moveCursorTo(m_cursorIndex - 1, shift, true);
    else if (m_heldRight)
        moveCursorTo(m_cursorIndex + 1, shift, true);
    else if (m_heldDelete)
        deleteChar(false);
    else if (m_heldBackspace)
        deleteChar(true);
}

bool LabelInput::onKeyUp(KeyboardMessageData* key)
{
    if (!m_focused)
        return false;
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    switch (key->key) {
    // Releases only clear the held flags; the action itself ran on key-down.
    case KEY_BACKSPACE: m_heldBackspace = false; return true;
    case KEY_DELETE: m_heldDelete = false; return true;
    case KEY_LEFT: m_heldLeft = false; return true;
    case KEY_RIGHT: m_heldRight = false; return true;
    case KEY_TAB:
        // Focus is dropped before each hook runs, so the hook sees an unfocused field.
        setFocused(false);
        callLuaHandler("onTab");
        return true;
    case KEY_ENTER:
        setFocused(false);
        callLuaHandler("onReturn");
        return true;
    case KEY_ESCAPE:
        setFocused(false);
        m_cursorLink.setRegistered(false);
        callLuaHandler("onEscape");
        return true;
    case KEY_END:
        // Home and End act on release, and Shift extends the selection.
        moveCursorTo(lengthOf(m_text), isKeyDown(KEY_SHIFT), true);
        return true;
    case KEY_HOME:
        moveCursorTo(0, isKeyDown(KEY_SHIFT), true);
        return true;
    default:
        return false;
    }
}

bool LabelInput::onChar(KeyboardMessageData* key)
{
    // Characters the filter or font rejects are ignored, but they still count as consumed while
    // focused.
    if (m_focused && acceptsChar(key->character)) {
        const SmartPtr<GameNode> keep = getWeakRef().lock();
        insertText(utf8string::fromCodePointString(key->character));
    }
    return m_focused;
}

// ---- mouse -------------------------------------------------------------------------------------

bool LabelInput::onMouseLeftDown(MouseMessageData* mouse)
{
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    m_wordSelected = false;
    // A press outside the field unfocuses it. A press inside focuses it and either selects a word
    // (double click) or places the caret and starts a drag selection.
    if (!isInside(mouse->x, mouse->y)) {
        setFocused(false);
    } else {
        setFocused(true);
        if (mouse->doubleClick) {
            selectWordAt(mouse->x, mouse->y);
        } else {
            moveCursorTo(getCharIndexAt(mouse->x, mouse->y), isKeyDown(KEY_SHIFT), true);
            m_mouseSelecting = true;
        }
    }
    m_cursorLink.setRegistered(!isObsolete() && m_focused);
    // Returns false so other listeners also see the press.
    return false;
}

bool LabelInput::onMouseMoved(MouseMessageData* mouse)
{
    if (m_focused && m_mouseSelecting)
        moveCursorTo(getCharIndexAt(mouse->x, mouse->y), true, false);
    // Registered while dragging or while the pointer is over the field.
    m_cursorLink.setRegistered(!isObsolete() &&
                               ((m_focused && m_mouseSelecting) || isInside(mouse->x, mouse->y)));
    return false;
}

bool LabelInput::onMouseLeftUp(MouseMessageData* mouse)
{
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    if (m_focused) {
        // A drag ends at the release point unless a word was selected. Without a drag, a release
        // outside the field drops the focus.
        if (m_mouseSelecting && !m_wordSelected)
            moveCursorTo(getCharIndexAt(mouse->x, mouse->y), true, false);
        else if (!m_mouseSelecting && !isInside(mouse->x, mouse->y))
            setFocused(false);
    }
    m_mouseSelecting = false;
    return false;
}

void LabelInput::onInputLost()
{
    m_cursorLink.setRegistered(false);
}

bool LabelInput::isInside(float x, float y) const
{
    // The field's own area or its label's area counts as inside.
    if (Sprite::isInside(x, y))
        return true;
    return m_label && m_label->isInside(x, y);
}

// ---- drawing -----------------------------------------------------------------------------------

// The selection lies in the label's space, under the text (a node draws before its children),
// with a one-pixel border around it.
void LabelInput::draw(Graphics& graphics)
{
    Sprite::draw(graphics);
    if (!hasSelection() || !m_label)
        return;
    const AnchorPoint& anchor = m_label->getAnchor();
    // Selection coordinates are the cached pen positions, moved by the label's anchor.
    float left = m_selectionStartX - anchor.x;
    const float top = static_cast<float>(m_topOffset) - anchor.y;
    float width = m_selectionEndX - m_selectionStartX;
    // The top and bottom offsets shrink the band: with text height 30, top 4 and bottom 2, it
    // spans 24 pixels starting 4 below the label's top.
    const float height = m_label->getTextHeight() - static_cast<float>(m_topOffset + m_bottomOffset);
    // The left offset trims the band only when it starts at the first character, and the right
    // offset only when it ends at the last.
    if (m_selectionStart == 0) {
        left += static_cast<float>(m_leftOffset);
        width -= static_cast<float>(m_leftOffset);
    }
    if (m_selectionEnd == lengthOf(m_text))
        width -= static_cast<float>(m_rightOffset);

    // Drawn in the label's space: this node's matrix times the label's own.
    graphics.pushMatrix(Matrix3x3::product(getMatrix(), m_label->getMatrix()));
    graphics.resetGraphics();
    graphics.setFullColor(m_borderColor);
    // The frame as four one-pixel strips: the same pixels as an outline of the grown rectangle,
    // whichever way the device rasterises lines that run along pixel edges.
    graphics.fillRect(RectangleF(left - 1.0f, top - 1.0f, width + 2.0f, 1.0f));
    graphics.fillRect(RectangleF(left - 1.0f, top + height, width + 2.0f, 1.0f));
    graphics.fillRect(RectangleF(left - 1.0f, top, 1.0f, height));
    graphics.fillRect(RectangleF(left + width, top, 1.0f, height));
    // The fill goes after the frame, and inside it.
    graphics.setFullColor(m_selectionColor);
    graphics.fillRect(RectangleF(left, top, width, height));
    graphics.popMatrix();
}

} // namespace NX2
