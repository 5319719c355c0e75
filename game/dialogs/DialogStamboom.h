#pragma once
// The family tree ("stamboom"): an album of the story's people whose numbered buttons ("button0",
// "button1", ... up to the first missing number, at most 100) each open the page of that person
// ("stamboomItem") over the album: the picture "n:characterintro" and the texts
// "STAMBOOM_HEADER_n" and "STAMBOOM_TEXT_n". Which people there are is the layout's choice alone.
// Two pages, 9 and 11, make their picture a button that plays the story's first level again. The
// scrapbooks open the album and zoom back out once it has gone; the in-game menu opens it too.

#include "engine/scene/RefCount.h"
#include "game/dialogs/CorDialog.h"
#include "game/shell/iScrapBookDialog.h"

namespace NX2 {
class Button;
} // namespace NX2

class DialogStamboom : public CorDialog, public iScrapBookDialog {
public:
    using DialogStamboomFactory = NX2::NodeFactoryOf<DialogStamboom>;

    // Buttons "button0" to "button99" at most.
    static constexpr int MAX_BUTTONS = 100;

    DialogStamboom() = default;
    ~DialogStamboom() override;
    static void registerClass(NX2::LuaState* state);

    // The dialog's keys, then "button_ok" kept and bound to close.
    void setup(const NX2::LuaVar& description) override;
    // Show sound, darkening and fade-in; then each numbered button opens its page.
    void onShown() override;
    // Out of the current scene, then the scrapbooks that opened the album zoom back.
    void removeFromScene() override;

    // Opens page n over the album, on the current scene.
    void openItem(int n);

    NX2::Button* getOkButton() const { return okButton.get(); }

private:
    NX2::SmartPtr<NX2::Button> okButton;
};

// One person's page of the family tree. Its index is set by the album before it is shown.
class DialogStamboomItem : public CorDialog {
public:
    using DialogStamboomItemFactory = NX2::NodeFactoryOf<DialogStamboomItem>;

    // The pages whose picture replays the story.
    static constexpr int REPLAY_PAGES[] = {9, 11};
    static constexpr const char* REPLAY_SCRIPT = "script/levels/jungle_1.lua";

    DialogStamboomItem() = default;
    static void registerClass(NX2::LuaState* state);

    // The dialog's keys, then "button_close" and "close" bound to close.
    void setup(const NX2::LuaVar& description) override;
    // Show sound, darkening and fade-in; then the picture and texts of the page's person.
    void onShown() override;

    // Back to the story's first level through the splash transition, in the game scene.
    void replayStory();

    int getIndex() const { return index; }
    void setIndex(int n) { index = n; }

private:
    int index = -1;
};
