#pragma once
// The in-game menu ("ingame_menu"): resume, settings, help and the family tree open over it, and
// going back to the calendar or playing the shift again are asked first. The game scene pauses the
// level while it is open; the menu itself pauses nothing.

#include "game/dialogs/CorDialog.h"

class DialogMenu : public CorDialog {
public:
    using DialogMenuFactory = NX2::NodeFactoryOf<DialogMenu>;

    // Instances keep the script class "CorDialog"; "DialogMenu" names the class for descriptions.
    DialogMenu() = default;
    static void registerClass(NX2::LuaState* state);

    void onShown() override;

    void openFamilyTree();
    void openSettings();
    void openHelp();
    void askGotoCalendar();
    void askRetryLevel();

private:
    // The question in the current scene; outside a game scene its yes keeps its own action.
    void ask(const char* textKey, void (*answer)(NX2::GameNode& scene));
};
