#pragma once
// The heroine's small child. She plays at her place ("mirelplace") until she gets bored, then
// crawls from table to table and visits the seated guests, whose mood she lifts or spoils; her own
// crawling mood runs down meanwhile, and when it is used up she cries, which costs every group a
// mood step. A click sends the heroine to carry her home and rock her, which restores her; a
// script can keep her busy at her place for a while with the can of speed ("canofspeed").
//
// One child per level: her node is named "mirel" and she is the field "mirel" of the level's
// table. Her behaviour is a named state ("mirelState"), compared by text, that scripts may set.
// A bar over her head shows what is left of her crawling mood, and a cloud beside her shows each
// change of it.

#include "engine/app/utf8string.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/Timer.h"
#include "game/restaurant/CorCharacter.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace NX2 {
class ImageFrame;
class Sprite;
} // namespace NX2

class CallTask;
class CustomerGroup;
class Object;
class SpriteExt;
class Table;
class WalkToTask;

class Mirel : public CorCharacter {
public:
    using MirelFactory = NX2::NodeFactoryOf<Mirel>;

    // The state texts other code compares with.
    static const NX2::utf8string STATE_PLACE_PLAY;
    static const NX2::utf8string STATE_PLACE;
    static const NX2::utf8string STATE_WALKING_AROUND;
    static const NX2::utf8string STATE_DROPPING_MOOD;
    static const NX2::utf8string STATE_AT_SPOT;
    static const NX2::utf8string STATE_AT_SPOT_ADD_HEART;
    static const NX2::utf8string STATE_AT_SPOT_ADD_MOOD;
    static const NX2::utf8string STATE_UPSET;
    static const NX2::utf8string STATE_PICKUP;
    static const NX2::utf8string STATE_TIMEOUT;
    static const NX2::utf8string STATE_WALKING_BACK;
    static const NX2::utf8string STATE_EVENT_TO_DOOR;
    static const NX2::utf8string STATE_EVENT_AT_DOOR;

    // The bar's frame hangs this far above her feet.
    static constexpr float MOOD_BAR_Y = -140.0f;
    // The height of the band above the bar's anchor that the fill shows.
    static constexpr float MOOD_BAR_FILL_HEIGHT = 30.0f;

    Mirel();
    ~Mirel() override;

    // Declares "CorCharacter" first when missing, then "Mirel" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The character's keys, then she becomes the level's field "mirel".
    void setup(const NX2::LuaVar& description) override;
    // The restaurant character's tick, the bar frame's visibility and, while the level plays, the
    // state's step; the bar follows her mood every frame.
    void tick(int ms) override;
    // The level sprite's own: the child is never split over a table.
    void playAnimationEntry(const Animation& entry) override;
    // Sends the heroine to carry her home (MirelPickup.cpp); false without a level or heroine.
    bool onClick() override;

    // ---- the child's own operations
    virtual void onLevelInitialized();

    // ---- states and her crawling mood
    // Stops the crying loop when she stops crying, makes her clickable, shows the bar frame, then
    // runs the new state's entry work (which may undo either).
    void setMirelState(const NX2::utf8string& state);
    const NX2::utf8string& getMirelState() const { return m_mirelState; }
    // The level's "mirelplace", looked up until found and then kept; also the global "mirelplace".
    Object* getMirelPlace();
    // The duration of her crawling mood's current step; its elapsed time stays.
    void setWalkingMoodTimer();
    // Settles her crawling mood against its timer: steps lost, steps regained, crying when used up.
    void updateWalkingMood();
    void becomeUpset();

    // ---- table visits (MirelVisits.cpp)
    // Picks the next table at random and puts its child position into the scratch field; false
    // when no table with a position was found.
    bool chooseVisitTable(bool occupiedOnly);
    void walkToCustomerSpot();
    // The target table's live group while one of its guests sits; null otherwise.
    CustomerGroup* getVisitedGroup() const;
    void enterCustomerSpot();
    void addHeart();
    void applyVisitMood();
    void moveOnFromGroup(const NX2::SmartPtr<CustomerGroup>& group);
    // A target whose guests are gone is exchanged for another occupied table; answers whether the
    // target changed.
    bool retestTarget();

    // ---- the heroine's pick-up, the way home and the time-out (MirelPickup.cpp)
    void onPickedUp();
    void onPutDown();
    void returnToMirelPlace();
    void walkBackToPlace();
    // Time-outs add up while one runs; the state before the first is kept.
    void doTimeOut(int32_t duration, int32_t variant);

    // ---- the mood bar and the mood cloud (MirelMoodDisplay.cpp)
    // fraction 0 shows no fill, 1 a full one in the strip's last colour.
    void updateMoodBar(float fraction);
    void showMoodCloud(int32_t oldMood, int32_t minShow);
    void removeMoodCloud();
    NX2::Sprite* getMoodBarFrame() const;
    NX2::Sprite* getMoodBarFill() const { return m_moodBarFill.get(); }
    SpriteExt* getMoodCloud() const { return m_moodCloud.get(); }

    // The pose at a table for a crawling mood; none outside 0 to 4.
    static NX2::utf8string tablePose(int32_t mood);

    // ---- fields read by tests and the hint system
    int32_t getPlaceMood() const { return m_placeMood; }
    int32_t getWalkMood() const { return m_walkMood; }
    void setWalkMood(int32_t mood) { m_walkMood = mood; }
    int32_t getStartMood() const { return m_startMood; }
    void setStartMood(int32_t mood) { m_startMood = mood; }
    Timer& getStateTimer() { return m_stateTimer; }
    Timer& getMoodTimer() { return m_moodTimer; }
    int32_t getTimeoutRemaining() const { return m_timeoutRemaining; }
    const NX2::utf8string& getStateBeforeTimeout() const { return m_stateBeforeTimeout; }
    Table* getTargetTable() const;
    CustomerGroup* getVisitGroup() const;

private:
    // The state's step of the frame.
    void stepState(int ms);
    void stepAtPlace(int ms);
    void stepAtSpot(int ms);
    void stepAddHeart(int ms);
    void stepAddMood(int ms);
    // A negative visit result: one step of her crawling mood, or crying when none is left.
    void loseMoodAtTable();
    // Her own tuning value as a whole number (0 when missing or not a number).
    int32_t intSetting(const char* key) const;
    // Element index (from 1) of a list in her table, as a whole number.
    int32_t listSetting(const char* key, int32_t index) const;
    // A point in her table ({x, y} or {x = , y = }); (0, 0) when missing.
    NX2::Point_t<float> pointSetting(const char* key) const;
    int32_t placeDropDuration(int32_t placeMood) const;
    void setMood(const NX2::utf8string& pose);
    void makeCanUsable();
    void greyCan(Object* can);
    void clearVisiting();
    void cancelOwnTasks();
    void finishDeliverScene();
    // Crying: the exclamation, no mood pose, the endless "cry" and its sound looping. A mood used
    // up at a table also shows her mood timer run out.
    void cry(bool moodUsedUp);
    // "MirelCry" and "MirelPickup" carry episode + "-" + shift.
    static void recordChildEvent(const char* name);
    void buildMoodBar();
    // The result the current visit applies: the stored one when a group faced her, else 0.
    int32_t visitResult() const;
    // A call task that runs the step on her while she lives.
    std::shared_ptr<CallTask> makeCallTask(std::function<void(Mirel&)> step);
    // A walk to the point that ends facing down in the default animation.
    static std::shared_ptr<WalkToTask> makeWalkHome(const NX2::Point_t<float>& point);

    NX2::WeakRef<Object> m_mirelPlace;
    NX2::WeakRef<Table> m_targetTable;
    NX2::WeakRef<CustomerGroup> m_visitGroup;
    NX2::utf8string m_mirelState;
    Timer m_stateTimer;
    Timer m_moodTimer;
    int32_t m_placeMood = 0;
    int32_t m_walkMood = 0;
    int32_t m_startMood = 4;
    NX2::SmartPtr<SpriteExt> m_moodCloud;
    NX2::SmartPtr<NX2::Sprite> m_moodBarFill;
    std::shared_ptr<NX2::ImageFrame> m_moodBarColors;
    int32_t m_timeoutRemaining = 0;
    NX2::utf8string m_stateBeforeTimeout;
    // Whether a group faced her on this visit: only such a group takes the stored result.
    bool m_visitFaced = false;
};
