#pragma once
// The more-games book ("upsell"): a page book whose five pages each present another game of ours
// with its picture, logo, a short text and a play button that opens the game's page in the
// browser. A page's id is "c" followed by its number + 5 (c6 .. c10); its pictures are
// "<id>:upsell" and "<id>_logo:upsell", its text "UPSELL_<id>", and the address comes from the
// script global upsellURL when the button is clicked. Opened by the scrapbooks, the book opens at
// once on its first game; otherwise it waits on its cover.

#include "game/dialogs/PageBookDialog.h"

class DialogUpsell : public PageBookDialog {
public:
    using DialogUpsellFactory = NX2::NodeFactoryOf<DialogUpsell>;

    static constexpr int LAST_PAGE = 5;
    static constexpr const char* SECTION = "upsell";
    static constexpr const char* FONT = "font_iphone_big:default";
    static constexpr const char* PLAY_IMAGE = "button_play:default";
    static constexpr float TEXT_MAX_WIDTH = 650.0f;

    DialogUpsell();
    static void registerClass(NX2::LuaState* state);

    // "c" followed by the page number + 5.
    static NX2::utf8string pageId(int page);
    // The store page of the game shown, in the browser.
    void onPlay();

protected:
    void showStep() override;
    void buildPage(std::shared_ptr<NX2::Modifier>& chain) override;
};
