#pragma once
// The tip bubble ("hint"): a header, the tip and an OK button inside a border whose corner towards
// the thing the tip is about carries an arrow. Its opener fills it, places it beside a point of a
// level node (setupBorder) and opens it. While shown it holds one pause of the level it paused;
// its flags say which clicks close it and what input it lets through to its subjects. The tip's
// id enters the current player's never-show set when it shows and is saved when it closes.
//
// A click the player began before the bubble could have been seen is meant for what lies under it:
// a press from before the bubble showed, or in its first CLICK_GRACE_MS, never answers the bubble.
// Its press and its release go on to what is behind it (OK takes no press until then).

#include "engine/scene/RefCount.h"
#include "engine/widgets/InputListenerLink.h"
#include "game/dialogs/CorDialog.h"

#include <cstdint>
#include <vector>

namespace NX2 {
class Button;
class Label;
} // namespace NX2

class Level;

class DialogHint : public CorDialog {
public:
    using DialogHintFactory = NX2::NodeFactoryOf<DialogHint>;

    enum Flag : uint32_t {
        SHOW_BUTTON = 0x1,
        CAPTURE_MOUSE = 0x2,
        PASS_OVER_SUBJECTS = 0x4,
        SUBJECTS_INSIDE = 0x8,
        QUAD_INSIDE = 0x10,
        CLOSE_ON_CLICK_SUBJECT = 0x20,
        CLOSE_ON_CLICK_ANYWHERE = 0x40,
        CLOSE_ON_CLICK_INSIDE = 0x80,
        TICK_SUBJECTS = 0x400,
        // Read by openers, which then darken the scene behind the bubble.
        DARKEN_BACKGROUND = 0x800,
        DEFAULT_FLAGS = 0x13F,
    };
    // Corners of the arrow: 0 top left, 1 top right, 2 bottom left, 3 bottom right; 4 to 8 choose
    // by the point's place on the screen; 9 centres the bubble without an arrow.
    static constexpr int CENTRED = 9;
    // How long after showing the bubble takes no press of its own: a click begun as it appeared
    // was aimed at what was there before.
    static constexpr int32_t CLICK_GRACE_MS = 300;

    // Instances keep the script class "CorDialog".
    DialogHint();
    ~DialogHint() override;
    static void registerClass(NX2::LuaState* state);

    // "arrowOffset" besides the dialog's keys; the bubble plays its own sounds and darkens nothing.
    void setup(const NX2::LuaVar& description) override;
    void loadDescription(const NX2::LuaVar& description) override { setup(description); }

    // The tip's text; the bubble grows with it and OK keeps its distance to the bottom edge.
    void updateLayout(const NX2::utf8string& text);
    void setWidth(float width) override;
    void setHintId(const NX2::utf8string& id) { m_hintId = id; }
    const NX2::utf8string& getHintId() const { return m_hintId; }
    // A subject the level has selected is deselected.
    void setSubjects(const std::vector<NX2::WeakRef<NX2::GameNode>>& subjects);
    const std::vector<NX2::WeakRef<NX2::GameNode>>& getSubjects() const { return m_subjects; }
    void setLinkedNode(NX2::GameNode* node);
    void setFlags(uint32_t flags) { m_flags = flags; }
    uint32_t getFlags() const { return m_flags; }

    // The description's border images back in the painter, in list order.
    void loadPainterImages();
    // Places the bubble with its arrow tip at (x, y) in the parent's space; a bubble that does not
    // fit on the screen there is centred without an arrow and not moved.
    void setupBorder(int corner, NX2::GameNode* parent, float x, float y);

    // The screen's size in game units: the game window's, else the size a window starts with.
    static NX2::PointF getScreenUnits();

    bool isInside(float x, float y) const override;
    // Whether the bubble keeps a mouse message; its subjects hear it as a move first.
    bool forwardToSubjects(NX2::MouseMessageData* mouse);
    bool closesOnClickAt(float x, float y) const;
    // Whether a press now would be the bubble's: it has faded in and its grace time has passed.
    bool takesClicks() const;

    void tick(int ms) override;
    void close() override;
    void onShown() override;
    // Every road out of the scene ends here: the close sound and the pause go with the bubble.
    void onHide() override;
    void onInputLost() override;
    void resetInputState() override { onInputLost(); }
    bool onMouseMoved(NX2::MouseMessageData* mouse) override;
    bool onMouseLeftDown(NX2::MouseMessageData* mouse) override;
    bool onMouseLeftUp(NX2::MouseMessageData* mouse) override;

    NX2::Button* getOkButton() const { return m_okButton.get(); }
    NX2::Label* getTextLabel() const { return m_textLabel.get(); }
    NX2::Label* getHeaderLabel() const { return m_headerLabel.get(); }
    const NX2::InputListenerLink& getCursorRequest() const { return m_cursorRequest; }
    NX2::PointF getArrowOffset() const { return m_arrowOffset; }

private:
    template <typename F>
    void forEachLiveSubject(F visit) const;
    void releasePause();
    // OK takes presses only once the grace time has passed.
    void updateOkInput();

    NX2::SmartPtr<NX2::Button> m_okButton;
    NX2::SmartPtr<NX2::Label> m_textLabel;
    NX2::SmartPtr<NX2::Label> m_headerLabel;
    NX2::utf8string m_hintId;
    std::vector<NX2::WeakRef<NX2::GameNode>> m_subjects;
    uint32_t m_flags = DEFAULT_FLAGS;
    NX2::InputListenerLink m_cursorRequest;
    float m_baseHeight = 0.0f;
    float m_buttonY = 0.0f;
    NX2::PointF m_arrowOffset{0.0f, 0.0f};
    NX2::WeakRef<NX2::GameNode> m_linkedNode;
    // The level this bubble paused, until the pause is given back.
    NX2::WeakRef<NX2::GameNode> m_pausedLevel;
    // Frame time since the bubble showed, counted up to the grace time.
    int32_t m_shownMs = 0;
    // The bubble took the press of the click under way: its release may answer the bubble.
    bool m_pressTaken = false;
};
