#pragma once
// The list of the room's upgrade choices ("choices"), opened from the level's choices button: one
// row a choice with its A box (mirrored) and its B box, each showing the option's icon, the
// customer type it brings and a coin on the option chosen; a choice of a later shift is one
// locked box across the row naming that shift. A click chooses at once and the list stays open;
// closing slides it back to the button and leaves the scene at the end of the slide.

#include "game/dialogs/CorDialog.h"

namespace NX2 {
class Switch;
} // namespace NX2

class DialogChoices : public CorDialog {
public:
    using DialogChoicesFactory = NX2::NodeFactoryOf<DialogChoices>;

    static constexpr const char* TUTORIAL_ARROW = "ChoiceTutorialArrow2-1";
    static constexpr int32_t SLIDE_MS = 500;

    DialogChoices();
    static void registerClass(NX2::LuaState* state);

    // Builds the rows, binds the close button, asks the script for its scroll bar and, once per
    // profile after the first shift, points the tutorial arrow at the first box.
    void onShown() override;
    // The box's children from the choice entry; false when the box is not to be shown (the B box
    // of a locked choice).
    bool buildChoiceBox(NX2::Switch* box, const NX2::LuaVar& entry, int column);
    void onChoiceClicked(bool isA, const NX2::utf8string& characterId, const NX2::utf8string& group);
    // The close button, the scrolling and the boxes "1" to "9"; box "0" always answers.
    void setInputEnabled(bool enabled);
    // Neither the engine's close nor a fade: the slide back to the choices button, onClose at once.
    void close() override;
    // Out of the scene, then the choices button answers again.
    void removeFromScene() override;

    bool getKeepRowChoice() const { return m_keepRowChoice; }
    // From the close on: the list is on its way out and no longer placed.
    bool isClosing() const { return m_closing; }

private:
    bool m_keepRowChoice = false;
    bool m_closing = false;
};
