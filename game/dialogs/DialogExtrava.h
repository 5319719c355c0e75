#pragma once
// The bonus menu ("extrava_menu"), opened from the main menu: three tabs, each a switch whose
// script field "layoutId" names the layout node it shows. The bonus episode's tab offers a play
// button to players far enough in the story; the wallpaper tab's three buttons make the pictures
// in the data folder's "wallpaper" folder the desktop's wallpaper; the concept tab ("concept")
// shows a swipeable strip of concept pictures, "nrConceptImages" of them. Closing the menu tells
// the current scene with the command "EXTRAVA_CLOSE".

#include "engine/scene/RefCount.h"
#include "game/dialogs/CorDialog.h"

class SwipeSprite;

class DialogExtrava : public CorDialog {
public:
    using DialogExtravaFactory = NX2::NodeFactoryOf<DialogExtrava>;

    static constexpr const char* CONCEPT_LAYOUT = "concept";
    static constexpr const char* CLOSE_COMMAND = "EXTRAVA_CLOSE";
    static constexpr const char* WALLPAPER_QUESTION = "TEXT_EXTRAVA_WALLPAPER";
    // The bonus episode opens to a player whose unlocked episode is past this one, or this one
    // with a shift unlocked.
    static constexpr int BONUS_EPISODE = 18;

    DialogExtrava() = default;
    ~DialogExtrava() override;
    static void registerClass(NX2::LuaState* state);

    // Builds the concept pages, binds the tabs and buttons and opens on the bonus episode's tab.
    void onShown() override;
    // The script's onClose and the fade-out, then "EXTRAVA_CLOSE" to the current scene.
    void close() override;

    // Hides the tab shown before and shows the node named id; the strip shows with "concept" only.
    void showLayout(const NX2::utf8string& id);
    // The tab of the switch of that name, by its "layoutId" read now.
    void selectTab(const NX2::utf8string& switchName);
    // The last episode's first shift, in the game scene.
    void playBonusEpisode();
    // The picture of that name in the data folder's "wallpaper" folder becomes the desktop's.
    void installWallpaper(const NX2::utf8string& fileName);

    SwipeSprite* getConceptSwipe() const { return conceptSwipe.get(); }
    const NX2::utf8string& getCurrentLayout() const { return currentLayout; }

private:
    void attachStrip();
    void addConceptPages();
    void bindTabs();

    NX2::SmartPtr<SwipeSprite> conceptSwipe;
    NX2::utf8string currentLayout;
};
