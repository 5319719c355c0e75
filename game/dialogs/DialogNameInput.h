#pragma once
// The name of a new player profile ("new_player"): the player types a name and picks a difficulty.
// Confirming makes the profile (first in the list, current, saved), keeps the volumes the dialog
// raised, closes an open player selection and tells the scene "new_player". A name already in use
// is refused with a message, except on the splash, where the profile of exactly that name is taken.
// While open, the volumes are at least the script's defaults; cancelling puts them back.

#include "game/dialogs/CorDialog.h"

namespace NX2 {
class Button;
class LabelInput;
} // namespace NX2

class DialogNameInput : public CorDialog {
public:
    using DialogNameInputFactory = NX2::NodeFactoryOf<DialogNameInput>;

    // Instances keep the script class "CorDialog".
    DialogNameInput();
    ~DialogNameInput() override;
    static void registerClass(NX2::LuaState* state);

    // Finds and binds the input and the buttons; the first profile cannot be cancelled.
    void setup(const NX2::LuaVar& description) override;
    void loadDescription(const NX2::LuaVar& description) override { setup(description); }
    // Centred on the screen also while the scene it is made for stands displaced.
    void layout() override;
    // The input takes the focus back every frame.
    void tick(int ms) override;
    void onShown() override;

    void onConfirm();
    void onCancel();
    void onTextChanged();

    NX2::LabelInput* getInputField() const { return m_inputField.get(); }
    NX2::Button* getOkButton() const { return m_okButton.get(); }

private:
    // A closure for a script slot that reaches this dialog only while it lives.
    std::function<void()> call(void (DialogNameInput::*handler)());
    // The checked difficulty switch "D0" to "D2"; -1 for none.
    int checkedDifficulty() const;
    // The profile the splash may take for the name: only one whose name is exactly the typed one.
    bool selectOnSplash(const NX2::utf8string& name);
    void makeProfile(const NX2::utf8string& name);
    void startDecoration();

    NX2::SmartPtr<NX2::LabelInput> m_inputField;
    NX2::SmartPtr<NX2::Button> m_okButton;
    float m_savedSoundVolume = 1.0f;
    float m_savedMusicVolume = 1.0f;
};
