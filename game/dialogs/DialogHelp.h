#pragma once
// The help ("help"): pages on a swipeable strip, one for every page number up to 13 whose header
// text exists, so content adds or removes pages through its texts alone. Each page is made from
// the blueprint "help_item" and gets the picture of its number from the section "help", its header
// and its text.

#include "engine/scene/RefCount.h"
#include "game/dialogs/CorDialog.h"

class SwipeSprite;

class DialogHelp : public CorDialog {
public:
    using DialogHelpFactory = NX2::NodeFactoryOf<DialogHelp>;

    static constexpr int PAGE_NUMBERS = 13;

    // Instances keep the script class "CorDialog"; "DialogHelp" names the class for descriptions.
    DialogHelp() = default;
    ~DialogHelp() override;
    static void registerClass(NX2::LuaState* state);

    // The dialog's keys, the page numbers to try, and "button_ok" bound to close.
    void setup(const NX2::LuaVar& description) override;
    // Builds the pages, then puts the strip's page layer and the strip above everything else.
    void onShown() override;

    SwipeSprite* getSwipe() const { return swipe.get(); }
    int getPageCount() const { return pageCount; }

private:
    // One page on the strip; false when the blueprint makes no sprite.
    bool addPage(int number);

    NX2::SmartPtr<SwipeSprite> swipe;
    int pageCount = 0;
};
