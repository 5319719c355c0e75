#pragma once
// The single-line text entry field: a sprite that takes input and shows its text through a child
// label, with an optional caption label and a blinking caret sprite. At most one field holds the
// keyboard focus (the application's focusedInput); a focused field edits its text from typed
// characters and the editing keys, selects with Shift or the mouse, copies, cuts and pastes
// through the clipboard, can mask its text as a password, and keeps the text within its filter,
// the label font's glyphs, a character count and a pixel width.

#include "engine/render/Color.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/iInputListener.h"
#include "engine/widgets/InputListenerLink.h"

#include <cstdint>
#include <memory>

namespace NX2 {

class Label;
class ModifierBlink;

class LabelInput : public Sprite, public iInputListener {
public:
    // Engine messages posted with the field as payload (TemplateMessageData<LabelInput*>); a
    // listener may compare the pointer with fields it knows, never use it after the field is gone.
    static constexpr uint32_t MSG_FOCUS_TAKEN = 0x721;
    static constexpr uint32_t MSG_FOCUS_DROPPED = 0x722;
    // The window's text pointer while the mouse is over a field or drags a selection.
    static constexpr uint32_t CURSOR_PRIORITY = 3;
    static constexpr uint32_t BULLET = 0x2022;
    static constexpr int32_t DEFAULT_CARET_MS = 500;
    // "keyboard" names, indexed by value, ended by null.
    static const char* const KEYBOARD_NAMES[10];

    LabelInput();
    ~LabelInput() override;

    // Declares "LabelInput" (and "Sprite" first when missing) with the input-listener names.
    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

    // ---- one body for the node and listener parts
    void reset() override;
    void resetInputFlags() override { reset(); }
    void setup(const LuaVar& description) override;
    void loadDescription(const LuaVar& description) override { setup(description); }

    // ---- node operations
    void draw(Graphics& graphics) override;
    bool isInside(float x, float y) const override;
    bool isInputListener() const override { return true; }
    void onInputLost() override;
    void resetInputState() override { onInputLost(); }

    // ---- input
    bool onKeyDown(KeyboardMessageData* key) override;
    bool onKeyUp(KeyboardMessageData* key) override;
    bool onChar(KeyboardMessageData* key) override;
    bool onMouseMoved(MouseMessageData* mouse) override;
    bool onMouseLeftDown(MouseMessageData* mouse) override;
    bool onMouseLeftUp(MouseMessageData* mouse) override;

    // ---- the field's operations
    void setFocused(bool focused);
    // Filters the text, masks it for the label and cuts it to the width limit; "textChanged"
    // when the kept text differs. The selection stays as it was.
    void setText(const utf8string& text);
    // Replaces the selection or inserts at the caret; an edit past maxLength or maxWidth is
    // refused whole.
    void insertText(const utf8string& text);
    void deleteChar(bool backward);
    void moveCursorTo(int32_t index, bool extend, bool collapse);
    void updateCursor();
    void updateSelection();
    // Scalar values of text (malformed bytes dropped) that acceptsChar accepts.
    utf8string filterText(const utf8string& text) const;
    // A scalar value other than U+0000 that the filter holds (an empty filter holds all) and
    // the label's font can draw (a field without a label font draws anything).
    bool acceptsChar(uint32_t codePoint) const;
    // The font's measure (component 1 caret, 2 selection edge) after the first n characters of
    // the shown text; 0 without a label font.
    float getCharX(int32_t n, int32_t component) const;
    // The character boundary nearest to a screen point.
    int32_t getCharIndexAt(float x, float y) const;
    void applyHeldKeys();
    utf8string getSelectedText() const;
    void setCursorImage(const std::shared_ptr<Image>& image);
    void restartCursorBlink();
    // Negative times count as 0.
    void setCursorDurations(int32_t on, int32_t off);
    void setFilter(const utf8string& filter) { m_filter = filter; }
    void setPassword(bool password);
    void setPasswordMask(const utf8string& mask);
    void setMaxWidth(int32_t width) { m_maxWidth = width; }
    void setMaxLength(int32_t length) { m_maxLength = length; }
    void setSelectionAlpha(float alpha);
    void setBorderAlpha(float alpha);
    // The label behind a script table ("__cpp"): true with the label (or null for a null
    // pointer); false for any other value or object.
    static bool labelFromLua(const LuaVar& value, Label*& label);

    const utf8string& getText() const { return m_text; }
    const utf8string& getFilter() const { return m_filter; }
    bool isFocused() const { return m_focused; }
    bool isPassword() const { return m_password; }
    const utf8string& getPasswordMask() const { return m_passwordMask; }
    int32_t getMaxWidth() const { return m_maxWidth; }
    int32_t getMaxLength() const { return m_maxLength; }
    int32_t getCursorIndex() const { return m_cursorIndex; }
    int32_t getSelectionStart() const { return m_selectionStart; }
    int32_t getSelectionEnd() const { return m_selectionEnd; }
    bool hasSelection() const { return m_selectionStart != m_selectionEnd; }
    float getSelectionStartX() const { return m_selectionStartX; }
    float getSelectionEndX() const { return m_selectionEndX; }
    const Color& getSelectionColor() const { return m_selectionColor; }
    const Color& getBorderColor() const { return m_borderColor; }
    int32_t getDurationOn() const { return m_durationOn; }
    int32_t getDurationOff() const { return m_durationOff; }
    int32_t getKeyboard() const { return m_keyboard; }
    Label* getLabel() const { return m_label.get(); }
    Label* getCaption() const { return m_caption.get(); }
    Sprite* getCursor() const { return m_cursor.get(); }
    const std::shared_ptr<ModifierBlink>& getCursorBlink() const { return m_cursorBlink; }
    const InputListenerLink& getCursorLink() const { return m_cursorLink; }

private:
    // The text as the label shows it: the text, or the mask once per character.
    utf8string shownForm(const utf8string& text) const;
    float measureWidth(const utf8string& text) const;
    int32_t clampIndex(int32_t index) const;
    void collapseSelection();
    void clearHeldKeys();
    void copySelection(const utf8string& text) const;
    void selectWordAt(float x, float y);
    // Applies the "label" or "caption" value to the child of that role.
    void readChildLabel(const LuaVar& value, SmartPtr<Label>& child, bool isMainLabel);
    void readCursorImage(const LuaVar& description);
    void postFocusMessage(bool focused);
    void startCursorBlink();
    void dropCaret();

    utf8string m_text;
    utf8string m_filter;
    bool m_focused = false;
    bool m_password = false;
    utf8string m_passwordMask;
    bool m_heldLeft = false;
    bool m_heldRight = false;
    bool m_heldDelete = false;
    bool m_heldBackspace = false;
    bool m_mouseSelecting = false;
    bool m_wordSelected = false;
    int32_t m_selectionStart = 0;
    int32_t m_selectionEnd = 0;
    int32_t m_leftOffset = 0;
    int32_t m_topOffset = 0;
    int32_t m_rightOffset = 0;
    int32_t m_bottomOffset = 0;
    float m_selectionStartX = 0.0f;
    float m_selectionEndX = 0.0f;
    Color m_selectionColor;
    Color m_borderColor;
    int32_t m_maxWidth = -1;
    int32_t m_maxLength = -1;
    int32_t m_cursorIndex = 0;
    SmartPtr<Sprite> m_cursor;
    float m_cursorX = 0.0f;
    float m_cursorY = 0.0f;
    int32_t m_durationOn = DEFAULT_CARET_MS;
    int32_t m_durationOff = DEFAULT_CARET_MS;
    SmartPtr<Label> m_label;
    std::shared_ptr<ModifierBlink> m_cursorBlink;
    SmartPtr<Label> m_caption;
    InputListenerLink m_cursorLink{this, CURSOR_PRIORITY};
    int32_t m_keyboard = 0;
};

} // namespace NX2
