#pragma once
// The clickable widget: a sprite that takes mouse and keyboard input and tests hits against its
// mask. A small state word (over, pressed, disabled) chooses one of up to four frames of its
// image, the overlay and the pointer; a press and a release both inside while enabled make a
// click: the click sound, an optional flash while input is held off, then the script's onClick.

#include "engine/app/KeyStroke.h"
#include "engine/resources/HitMask.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/iInputListener.h"
#include "engine/widgets/InputListenerLink.h"

#include <functional>
#include <memory>
#include <vector>

namespace NX2 {

class Label;
class LockHolder;

class Button : public Sprite, public iInputListener, public iHitMask {
public:
    enum StateBits : uint32_t {
        STATE_OVER = 1,
        STATE_PRESSED = 2,
        STATE_DISABLED = 4,
    };
    // "flash" = true.
    static constexpr int32_t DEFAULT_FLASH_MS = 372;
    // The window's hand pointer while the button is hovered or pressed.
    static constexpr uint32_t CURSOR_PRIORITY = 2;

    // The shown frame, not the hit mask's.
    using Sprite::getFrame;

    Button();
    Button(const std::shared_ptr<Image>& image, float x, float y);
    ~Button() override;

    // Declares "Button" (and "Sprite" first when missing) with its bindings.
    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

    // Every button sound goes through here as a resource key ("id" or "id:section").
    using SoundPlayer = std::function<void(const utf8string& key)>;
    // An empty player restores the engine's own.
    static void setSoundPlayer(SoundPlayer player);

    // ---- one body for the node, listener and hit-mask parts
    void reset() override;
    void resetInputFlags() override { reset(); }
    void setup(const LuaVar& description) override;
    void loadDescription(const LuaVar& description) override { setup(description); }
    void readProperties(const LuaVar& description) override { setup(description); }
    void saveDescription(LuaVar& description) override;

    // ---- node operations
    void draw(Graphics& graphics) override;
    // The quad, then the hit mask (a mask without an opinion lets the quad decide).
    bool isInside(float x, float y) const override;
    bool isInputListener() const override { return true; }
    void onInputLost() override;
    void resetInputState() override { onInputLost(); }
    // The slot "onClick" of the button's table.
    LuaTableRef getCallback() override;
    // The sprite's keys, then "enabled": a step that enables or disables the button when reached.
    std::shared_ptr<Modifier> parseAnimation(AnimTree& builder, const LuaVar& description, int duration) override;
    // The same image again changes nothing (the frame stays).
    void setImage(const std::shared_ptr<Image>& image) override;

    // ---- input
    bool onKeyDown(KeyboardMessageData* key) override;
    bool onKeyUp(KeyboardMessageData* key) override;
    bool onChar(KeyboardMessageData* key) override { return onKeyUp(key); }
    bool onMouseMoved(MouseMessageData* mouse) override;
    bool onMouseLeftDown(MouseMessageData* mouse) override;
    bool onMouseLeftUp(MouseMessageData* mouse) override;

    // The first frame of the image, whatever frame is shown.
    std::shared_ptr<ImageFrame> getHitMaskFrame() override;

    // ---- the button's own operations
    // Frame, overlay, caption style and pointer registration from the state.
    virtual void updateFrame();
    virtual bool acceptsValue(int32_t) { return true; }
    virtual void setEnabled(bool enabled) { setState(STATE_DISABLED, !enabled); }
    virtual void setFireOnDown(bool fireOnDown) { m_fireOnDown = fireOnDown; }
    // Sets or clears the bits; a change (all bits of mask counted together) updates the frame.
    virtual void setState(uint32_t mask, bool on);
    // The sound stored for the event, with ":" and the "section" entry when there is one.
    virtual void playSound(const utf8string& event);
    // The click sound, then the flash (when set) or the report at once; answers true.
    virtual bool click(float x, float y);
    // Gives input back, clears the overlay and calls the script's onClick.
    virtual void fireOnClick();

    // The caption's text; without a caption nothing, and an empty text.
    void setCaption(const utf8string& text);
    utf8string getText() const;
    Label* getLabel() const { return m_label.get(); }
    bool isEnabled() const { return (m_state & STATE_DISABLED) == 0; }
    // A key that presses and clicks the button like the pointer does.
    void addFireKey(const KeyStroke& stroke) { m_fireKeys.push_back(stroke); }
    // An empty id removes the event's sound.
    void setSoundId(const utf8string& event, const utf8string& id);
    void setHighlightAlpha(float alpha) { m_highlightAlpha = alpha; }
    void setDownScale(float scale) { m_downScale = scale; }
    float getDownScale() const { return m_downScale; }
    void setFeedbackAlpha(float alpha) { m_feedbackAlpha = alpha; }
    float getFeedbackAlpha() const { return m_feedbackAlpha; }

    uint32_t getState() const { return m_state; }
    bool isOver() const { return (m_state & STATE_OVER) != 0; }
    bool isPressed() const { return (m_state & STATE_PRESSED) != 0; }
    int32_t getFlash() const { return m_flash; }
    bool isFireOnDown() const { return m_fireOnDown; }
    const std::vector<KeyStroke>& getFireKeys() const { return m_fireKeys; }
    const LuaVar& getSounds() const { return m_sounds; }
    const std::shared_ptr<Image>& getHighlightImage() const { return m_highlightImage; }
    void setHighlightImage(const std::shared_ptr<Image>& image) { m_highlightImage = image; }
    const InputListenerLink& getCursorLink() const { return m_cursorLink; }
    bool holdsInputLock() const;

private:
    bool isFireKey(const KeyboardMessageData* key) const;
    void addFireKey(const utf8string& text);
    // False when there is nowhere to run a flash: the report is then due at once.
    bool startFlash();
    void releaseInputLock();
    void readHighlightImage(const LuaVar& description);
    void readLabel(const LuaVar& description);
    void applyLabelStyle();

    uint32_t m_state = 0;
    bool m_hasHighlightFrame = true;
    bool m_hasPressedDownFrame = true;
    bool m_fireOnDown = false;
    bool m_blockInputDuringFlash = true;
    int32_t m_flash = -1;
    float m_feedbackAlpha = 0.0f;
    float m_highlightAlpha = 0.0f;
    float m_downScale = 1.0f;
    LuaVar m_sounds;
    std::vector<KeyStroke> m_fireKeys;
    std::shared_ptr<Image> m_highlightImage;
    SmartPtr<Label> m_label;
    InputListenerLink m_cursorLink{this, CURSOR_PRIORITY};
    // The running flash's report owns the lock, so a flash that is cancelled and purged gives
    // input back as it goes; the button only reaches it.
    std::weak_ptr<LockHolder> m_inputLock;
};

} // namespace NX2
