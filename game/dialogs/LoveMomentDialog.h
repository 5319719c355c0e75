#pragma once
// The album of the love moments ("love_moments"): a book of a few intro pages and then nine pages
// of two photo slots each. A found moment shows its photo and caption; an empty slot of a shift the
// player has finished offers to play that shift again. The album opens on the page of the first
// photo not yet seen and reveals the new photos there with a flash; showing the album marks every
// new photo seen and saves the player list.

#include "game/dialogs/PageBookDialog.h"

#include <set>

class LoveMomentDialog : public PageBookDialog {
public:
    using LoveMomentDialogFactory = NX2::NodeFactoryOf<LoveMomentDialog>;

    static constexpr int MOMENT_PAGES = 9;
    static constexpr int REVEAL_WAIT_MS = 800;
    static constexpr int REVEAL_STAGGER_MS = 400;
    static constexpr int PHOTO_AFTER_BURST_MS = 60;
    static constexpr float BURST_SCALE = 2.0f;

    LoveMomentDialog();
    ~LoveMomentDialog() override;

    // Declares "CorDialog" first when scripts do not know it.
    static void registerClass(NX2::LuaState* state);

    // The book's keys and "numIntroPages".
    void setup(const NX2::LuaVar& description) override;

    // The question whether to play the moment's shift again; yes starts that shift.
    void askReplay(int episode, int shift);
    void showNoReplay();
    // The shift becomes the player's position and the game scene follows; the album stays open
    // until the scene changes.
    static void replayMemory(int episode, int shift);

    int getNumIntroPages() const { return m_numIntroPages; }

protected:
    void showStep() override;
    void buildPage(std::shared_ptr<NX2::Modifier>& chain) override;

private:
    void buildIntroPage(NX2::Sprite& content);
    void buildMomentPage(NX2::Sprite& content, std::shared_ptr<NX2::Modifier>& chain);
    // The slot of a moment not found: replay, or the message that it cannot be replayed yet.
    void fillEmptySlot(NX2::Button& slot, int moment);

    int m_numIntroPages = 0;
    // Moments whose shift lies outside the story, already logged.
    std::set<int> m_loggedEntries;
};
