#pragma once
// The card of one upgrade choice ("choice_item"): its two options side by side, each with the
// customer type it brings, its icon and title, how that type likes the heroine's child and a coin
// on the option chosen. A click on an option's background records it with the level and closes
// the card. The level gives it the choice's upgrade group before it opens. The first choice of the
// game leads the player to option B in tutorial steps: a tip and an arrow at B, and after a click
// on A a second tip with A locked.

#include "game/dialogs/CorDialog.h"

class DialogChoiceItem : public CorDialog {
public:
    using DialogChoiceItemFactory = NX2::NodeFactoryOf<DialogChoiceItem>;

    static constexpr const char* FIRST_TIP = "ChoiceTutorial5";
    static constexpr const char* SECOND_TIP = "ChoiceTutorial6";
    static constexpr const char* FIRST_ARROW = "ChoiceTutorialArrow1-2";
    static constexpr const char* SECOND_ARROW = "ChoiceTutorialArrow2-2";
    static constexpr float TIP_WIDTH = 2000.0f;
    static constexpr float TIP_Y = 991.0f;

    DialogChoiceItem();
    ~DialogChoiceItem() override;
    static void registerClass(NX2::LuaState* state);

    void setUpgradeGroup(const NX2::utf8string& group) { m_upgradeGroup = group; }
    const NX2::utf8string& getUpgradeGroup() const { return m_upgradeGroup; }
    // -1 no tutorial, 1 and 2 its steps, 3 done.
    int32_t getTutorialStep() const { return m_tutorialStep; }

    // Fills the card from the room's choice of the group and starts the tutorial where it runs.
    void onShown() override;
    void onChoiceClicked(bool isA, const NX2::utf8string& characterId);
    // The arrow and tip of the current step, then the layout again.
    void runTutorialStep();
    // The engine dialog's layout, then the current step's tip in its place.
    void layout() override;

private:
    NX2::utf8string m_upgradeGroup;
    int32_t m_tutorialStep = -1;
};
