#pragma once
// One day of the calendar: a plain sprite of the calendar's layout ("day1" to "day60") that the
// calendar fills according to the player's progress: a disabled lock for a day not reached yet,
// or a day switch with the day's number and, once finished, its stars. The cell keeps its parts
// so that the calendar can reach them; a locked cell turns playable at most once.

#include "engine/scene/RefCount.h"
#include "engine/scene/Sprite.h"
#include "engine/script/ObjectFactory.h"

#include <functional>

namespace NX2 {
class Button;
class Label;
class Switch;
} // namespace NX2

class DaySprite : public NX2::Sprite {
public:
    using DaySpriteFactory = NX2::NodeFactoryOf<DaySprite>;

    // The radio group every day switch joins: checking one day unchecks the others.
    static constexpr int32_t SWITCH_GROUP = 10;

    DaySprite();
    ~DaySprite() override;

    // Declares "Sprite" first when scripts do not know it.
    static void registerClass(NX2::LuaState* state);

    // A disabled lock at the cell's origin.
    void fillLocked();
    // The lock shown again as it was made.
    void refreshLocked();
    // A checked day switch at p that calls onClick whatever the click passes, the shift's number
    // and, for stars of 1 or more, the stars picture.
    void fillPlayable(int shift, int stars, NX2::PointF p, std::function<void()> onClick);
    // A locked cell becomes playable where its lock stood; false (and nothing changes) for a cell
    // without a lock.
    bool unlock(int shift, int stars, std::function<void()> onClick);

    NX2::Sprite* getStarsSprite() const { return m_starsSprite.get(); }
    NX2::Switch* getDaySwitch() const { return m_daySwitch.get(); }
    NX2::Button* getLockButton() const { return m_lockButton.get(); }
    NX2::Label* getDayLabel() const { return m_dayLabel.get(); }

private:
    NX2::SmartPtr<NX2::Sprite> m_starsSprite;
    NX2::SmartPtr<NX2::Switch> m_daySwitch;
    NX2::SmartPtr<NX2::Button> m_lockButton;
    NX2::SmartPtr<NX2::Label> m_dayLabel;
};
