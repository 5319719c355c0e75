#pragma once
// The calendar ("calendar"): the story as one horizontally scrolling map of six restaurants with
// ten days each. Days the player has reached are switches that open the level start card (or the
// replay card for a day already played); later days show a lock; areas of the map are coloured or
// grey by progress. A newly reached day is presented once per profile, the two buttons to the
// love-moment book and the trophy room sparkle when first seen, and their counters follow the
// profile every frame. The layout comes from the scene's description; the scene keeps nothing
// between visits: what it presents is remembered in the profile.

#include "engine/scene/RefCount.h"
#include "game/shell/CorScene.h"

#include <array>
#include <memory>
#include <vector>

namespace NX2 {
class Button;
class Label;
class ModifierGroup;
class ScrollPanel;
class Sprite;
} // namespace NX2

class CorPlayer;
class DaySprite;
class PatchSprite;

class CalendarScene : public CorScene {
public:
    using CalendarSceneFactory = NX2::NodeFactoryOf<CalendarScene>;

    static constexpr int DAY_COUNT = 60;
    static constexpr int RESTAURANTS = 6;
    static constexpr int DAYS_PER_RESTAURANT = 10;
    // The lock over a new day waits this long when the day opens a new area.
    static constexpr int NEW_AREA_LOCK_DELAY_MS = 1800;
    static constexpr int NEW_AREA_POP_DELAY_MS = 3800;
    static constexpr int SECOND_DAY_POP_DELAY_MS = 2000;

    CalendarScene();
    ~CalendarScene() override;

    // Declares "CorScene" first when scripts do not know it.
    static void registerClass(NX2::LuaState* state);

    void handleCommand(const NX2::utf8string& command, NX2::BaseObject* sender) override;
    // The counters of the two buttons.
    void tick(int ms) override;
    void onShow() override;
    void build() override;
    // An activated window shows the days the profile reached meanwhile.
    void onMessage(const NX2::Message& message) override;

    void startDay(int episode, int shift);
    // The current day; with no shift chosen, the last one played (the first when none was).
    void playCurrentDay();
    void refreshDays();
    void openLevelDialog(int episode, int shift);
    // dayIndex counts from 0; an index past the last day scrolls nothing.
    void scrollToDay(int episode, int dayIndex);
    static int getDayCount() { return DAY_COUNT; }
    void playUnlockDaysSound();

    NX2::ScrollPanel* getScrollArea() const { return m_scrollArea.get(); }
    DaySprite* getDay(int dayIndex) const;
    const std::vector<NX2::SmartPtr<PatchSprite>>& getPatches() const { return m_patches; }
    NX2::Button* getCollectablesButton() const { return m_collectablesButton.get(); }
    NX2::Button* getLoveMomentsButton() const { return m_loveMomentsButton.get(); }

private:
    // A day switch whose click starts that day while the scene lives; where the lock stood when
    // the cell has one.
    void fillPlayable(DaySprite& day, int episode, int shift, int stars);
    void presentNewDay(int dayIndex);
    // Two endless sparkles on the button; the burst is the caller's.
    std::shared_ptr<NX2::ModifierGroup> sparkle(NX2::Button& button);
    void introduce(NX2::Button& button);
    void updateCounter(NX2::Label* label, NX2::Sprite* sprite, int count);
    void goTo(const char* sceneName, const char* transition);

    NX2::SmartPtr<NX2::ScrollPanel> m_scrollArea;
    std::array<NX2::SmartPtr<DaySprite>, DAY_COUNT> m_days;
    std::vector<NX2::SmartPtr<PatchSprite>> m_patches;
    NX2::SmartPtr<NX2::Button> m_collectablesButton;
    NX2::SmartPtr<NX2::Sprite> m_collectablesLeftSprite;
    NX2::SmartPtr<NX2::Label> m_collectablesLeftLabel;
    NX2::SmartPtr<NX2::Button> m_loveMomentsButton;
    NX2::SmartPtr<NX2::Sprite> m_loveMomentsLeftSprite;
    NX2::SmartPtr<NX2::Label> m_loveMomentsLeftLabel;
};
