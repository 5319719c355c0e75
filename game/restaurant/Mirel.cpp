/*
 * Runs the child's behaviour as a state machine keyed by text. setMirelState does each state's
 * entry work once, and tick calls stepState every frame while the level plays, which advances two
 * timers and switches state when they expire. The state timer paces her time at her place, the
 * table checks and standing still; the mood timer paces her crawling mood, which updateWalkingMood
 * turns into lost or regained steps, mood clouds and, at zero, crying. Tuning values come from her
 * own Lua table, read as numbers, as lists indexed from 1, or as points.
 */
#include "game/restaurant/Mirel.h"

#include "engine/app/DataGatherer.h"
#include "engine/app/Formatting.h"
#include "engine/modifiers/Modifier.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/level/Level.h"
#include "game/progress/Player.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/restaurant/ScriptValues.h"
#include "game/restaurant/Table.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/TasksAnimation.h"

#include <algorithm>
#include <initializer_list>

using namespace NX2;

const utf8string Mirel::STATE_PLACE_PLAY = "atMirelPlacePlay";
const utf8string Mirel::STATE_PLACE = "atMirelPlace";
const utf8string Mirel::STATE_WALKING_AROUND = "walking around";
const utf8string Mirel::STATE_DROPPING_MOOD = "dropping mood while walking around";
const utf8string Mirel::STATE_AT_SPOT = "at customer's spot";
const utf8string Mirel::STATE_AT_SPOT_ADD_HEART = "at customer's spot Add Heart";
const utf8string Mirel::STATE_AT_SPOT_ADD_MOOD = "at customer's spot Add Mirelr Mood";
const utf8string Mirel::STATE_UPSET = "upset";
const utf8string Mirel::STATE_PICKUP = "pickup";
const utf8string Mirel::STATE_TIMEOUT = "Timeout";
const utf8string Mirel::STATE_WALKING_BACK = "walking back";
const utf8string Mirel::STATE_EVENT_TO_DOOR = "EventToDoor";
const utf8string Mirel::STATE_EVENT_AT_DOOR = "EventAtDoor";

namespace {

// Indexed by place mood 0 or 1; she enters play at place mood 1, so the second pose shows first.
const char* const PLACE_POSES[] = {"atpenn1", "atpenn3"};
// Indexed by walk mood 0 to 4; only moods 0 and 1 name a pose, and higher moods give an empty
// name.
const char* const WALK_POSES[] = {"sad", "sad", "", "", ""};

// The appearance a list gives a mood; a mood outside the list (a start mood above 4) shows none.
template <size_t N>
utf8string poseOf(const char* const (&list)[N], int32_t mood)
{
    return mood >= 0 && static_cast<size_t>(mood) < N ? utf8string(list[mood]) : utf8string();
}

bool isOneOf(const utf8string& state, std::initializer_list<const utf8string*> states)
{
    // Compares by text, so a state set from Lua with the same words matches even though it is
    // another string object.
    return std::any_of(states.begin(), states.end(), [&state](const utf8string* s) { return *s == state; });
}

} // namespace

utf8string Mirel::tablePose(int32_t mood)
{
    static const char* const TABLE_POSES[] = {"attable1", "attable2", "attable3", "attable4", "attable5"};
    return poseOf(TABLE_POSES, mood);
}

// ---- construction ------------------------------------------------------------------------------------

Mirel::Mirel()
{
    setLuaClass("Mirel");
    setName("mirel");
    // The bar is built once here; tick and the state entries only show, hide or refill it.
    buildMoodBar();
}

Mirel::~Mirel() = default;

void Mirel::registerClass(LuaState* state)
{
    registerLuaClass(state, "Mirel", "CorCharacter", &CorCharacter::registerClass, &Mirel::exportToLua);
}

void Mirel::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.method("onShiftStartEnd", [](Mirel* child) { child->setMirelState(STATE_PLACE_PLAY); });
    binder.method("onLevelInitialized", [](Mirel* child) { child->onLevelInitialized(); });
    binder.method("returnToMirelPlace", [](Mirel* child) { child->returnToMirelPlace(); });
    binder.method("doTimeOut",
                  [](Mirel* child, int32_t duration, int32_t variant) { child->doTimeOut(duration, variant); });
    binder.propertyGetter("mirelState", [](Mirel* child) { return child->m_mirelState; });
    // Setting the state from a script goes through setMirelState, so its entry work runs;
    // startMood is stored as given and only read when the next crawl starts.
    binder.propertySetter("mirelState", [](Mirel* child, utf8string state) { child->setMirelState(state); });
    binder.propertySetter("startMood", [](Mirel* child, int32_t mood) { child->m_startMood = mood; });
}

void Mirel::setup(const LuaVar& description)
{
    CorCharacter::setup(description);
    // Without a level, nothing is stored.
    if (Level* level = Level::getLevelPtr())
        level->getLuaTable()["mirel"] = luaTable;
}

void Mirel::onLevelInitialized()
{
    setState(STATE_IDLE);
}

void Mirel::playAnimationEntry(const Animation& entry)
{
    SpriteExt::playAnimationEntry(entry);
}

// ---- settings ----------------------------------------------------------------------------------------

int32_t Mirel::intSetting(const char* key) const
{
    return luaTable[key].toInt();
}

int32_t Mirel::listSetting(const char* key, int32_t index) const
{
    const LuaVar list = luaTable[key].toLuaVar();
    if (!list.isTable())
        return 0;
    return list[index].toInt();
}

Point_t<float> Mirel::pointSetting(const char* key) const
{
    Point_t<float> point;
    fieldToVector2(luaTable[key], point);
    return point;
}

int32_t Mirel::placeDropDuration(int32_t placeMood) const
{
    // Lua lists start at 1, so place mood 0 reads element 1 and place mood 1 reads element 2.
    return listSetting("mirelMoodDropDuration_AtMirelPlace", placeMood + 1);
}

void Mirel::setMood(const utf8string& pose)
{
    setAppearance("mood", pose, nullptr);
}

// ---- states ------------------------------------------------------------------------------------------

void Mirel::setMirelState(const utf8string& state)
{
    // The text may be one of this object's own fields, which the entry work changes.
    const utf8string next = state;
    // Keeps her alive until this method returns, even if the entry work releases her elsewhere.
    const SmartPtr<Mirel> self(this);
    // The crying loop is started by cry(), so it stops on any change away from upset; setting
    // upset again keeps it running.
    if (m_mirelState == STATE_UPSET && next != STATE_UPSET)
        stopLoopSample();
    m_mirelState = next;
    // Every state starts out clickable with the bar frame shown; pickup and the place states then
    // undo one or both.
    setClickable(true);
    Sprite* frame = getMoodBarFrame();
    if (frame)
        frame->setVisible(true);
    const auto hideFrame = [frame]() {
        if (frame)
            frame->setVisible(false);
    };

    if (next == STATE_PLACE_PLAY) {
        hideFrame();
        removeMoodCloud();
        // Play restarts at place mood 1. The zero duration lets stepState move on to STATE_PLACE
        // as soon as the timer counts as expired.
        m_placeMood = 1;
        m_moodTimer.reset();
        removeOverhead(true);
        setMood(PLACE_POSES[1]);
        makeCanUsable();
        m_stateTimer.setDuration(0);
        m_stateTimer.reset();
    } else if (next == STATE_PLACE) {
        hideFrame();
        makeCanUsable();
        // The duration follows the current place mood, so entering this state again keeps any mood
        // already lost.
        m_stateTimer.setDuration(placeDropDuration(m_placeMood));
        m_stateTimer.reset();
        playDefaultAnimation();
    } else if (next == STATE_WALKING_BACK) {
        hideFrame();
        // Going home resets her place mood to 1 with its matching duration and leaves the group
        // she was visiting.
        m_placeMood = 1;
        m_stateTimer.setDuration(placeDropDuration(1));
        m_stateTimer.reset();
        m_moodTimer.reset();
        removeOverhead(true);
        setMood(PLACE_POSES[1]);
        clearVisiting();
        walkBackToPlace();
    } else if (next == STATE_WALKING_AROUND) {
        Level* level = Level::getLevelPtr();
        // The can of speed stays grey and unclickable while she crawls; makeCanUsable restores it
        // once she is back at her place.
        greyCan(level ? level->findObject("canofspeed") : nullptr);
        // Here the state timer paces the table checks; stepState sets it again each time it
        // expires.
        m_stateTimer.setDuration(intSetting("mirelWalkingTableCheckInterval"));
        m_stateTimer.reset();
        walkToCustomerSpot();
    } else if (next == STATE_AT_SPOT) {
        enterCustomerSpot();
    } else if (next == STATE_UPSET) {
        removeMoodCloud();
        clearVisiting();
        // Moods may send groups away while the others are still being told: hold them weakly.
        NXVector<WeakRef<CustomerGroup>> groups;
        if (auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr())) {
            NXVector<Customer*> customers;
            level->collectCustomers(customers);
            for (Customer* customer : customers) {
                CustomerGroup* group = customer->getGroup();
                // Only a group's main customer adds its group, so a group with several guests is
                // told once.
                if (group && group->getMain() == customer) {
                    groups.push_back(WeakRef<CustomerGroup>());
                    groups.back().reset(group);
                }
            }
        }
        for (const WeakRef<CustomerGroup>& link : groups) {
            const SmartPtr<CustomerGroup> group = link.lock();
            if (!group)
                continue;
            group->syncMoodHearts();
            // Each group that still exists loses one mood step.
            group->updateMood(-1);
        }
        // The event carries episode and shift, for example "3-2".
        recordChildEvent("MirelCry");
    } else if (next == STATE_PICKUP) {
        hideFrame();
        // Pickup drops any running time-out: the saved state is cleared and the remaining time is
        // made negative.
        m_stateBeforeTimeout = utf8string();
        m_timeoutRemaining = -1;
        // She stays unclickable while carried; any later state entry makes her clickable again.
        setClickable(false);
        removeOverhead(true);
        replayCurrentAnimation();
        clearVisiting();
        removeMoodCloud();
    } else if (next == STATE_TIMEOUT) {
        hideFrame();
        cancelOwnTasks();
        removeOverhead(true);
        clearVisiting();
        removeMoodCloud();
    } else if (next == STATE_EVENT_AT_DOOR) {
        // Scripts walk her to the door; only her mood runs faster there.
    } else {
        // Any other text, such as dropping mood, the spot sub-states or a script's own state, only
        // removes the overhead icon.
        removeOverhead(true);
    }
}

void Mirel::makeCanUsable()
{
    Level* level = Level::getLevelPtr();
    Object* can = level ? level->findObject("canofspeed") : nullptr;
    if (!can)
        return;
    can->removeAppearance("grey");
    can->setClickable(true);
}

void Mirel::greyCan(Object* can)
{
    if (!can)
        return;
    const uint32_t worth = 1000;
    can->setAppearance("grey", "grey", &worth);
    can->setClickable(false);
}

void Mirel::clearVisiting()
{
    // Only a group that still exists and is being visited has its flag cleared.
    if (CustomerGroup* group = getVisitedGroup())
        group->mirelVisiting = false;
}

void Mirel::cancelOwnTasks()
{
    if (TaskSystem* tasks = Level::getCurrentTaskSystem())
        tasks->cancelAllTasksFor(this, false);
}

void Mirel::finishDeliverScene()
{
    TaskSystem* tasks = Level::getCurrentTaskSystem();
    if (TasksAnimation* scene = tasks ? tasks->getScriptedAnimation("deliverOrderStart") : nullptr)
        scene->finish();
}

void Mirel::recordChildEvent(const char* name)
{
    const Player* player = Level::getCurrentPlayer();
    // Without a player both numbers are 0, which gives "0-0".
    const int episode = player ? player->getEpisode() : 0;
    const int shift = player ? player->getCurrentShift() : 0;
    recordSessionEvent(name, formatString("%d-%d", episode, shift));
}

Object* Mirel::getMirelPlace()
{
    // Once found, the place is held weakly and reused. While it is missing, each call searches the
    // level again and clears the global.
    if (Object* place = m_mirelPlace.peek())
        return place;
    Level* level = Level::getLevelPtr();
    if (!level)
        return nullptr;
    auto* place = dynamic_cast<Object*>(level->findChild("mirelplace", true));
    m_mirelPlace.reset(place);
    if (LuaState* lua = luaTable.getState()) {
        LuaVar globals = lua->getGlobals();
        if (place)
            globals["mirelplace"] = place->getLuaTable();
        else
            globals["mirelplace"].setNil();
    }
    return place;
}

Table* Mirel::getTargetTable() const
{
    // Returns null once the table is gone, because it is held weakly.
    return m_targetTable.peek();
}

CustomerGroup* Mirel::getVisitGroup() const
{
    return m_visitGroup.peek();
}

// ---- the frame ---------------------------------------------------------------------------------------

void Mirel::tick(int ms)
{
    CorCharacter::tick(ms);
    // Keeps her alive through the step, whose state changes may release her elsewhere.
    const SmartPtr<Mirel> self(this);
    const Level* level = Level::getLevelPtr();
    const bool playing = level && level->isPlaying();
    if (Sprite* frame = getMoodBarFrame()) {
        // The frame is hidden whenever the level is not playing, and in the states at or on the
        // way to her place, pickup and time-out.
        frame->setVisible(playing && !isOneOf(m_mirelState, {&STATE_PLACE, &STATE_PLACE_PLAY, &STATE_WALKING_BACK,
                                                             &STATE_PICKUP, &STATE_TIMEOUT}));
    }
    if (!playing)
        return;
    stepState(ms);
    const int32_t duration = m_moodTimer.getDuration();
    // The share of the current mood step already used; a zero duration counts as fully used.
    const float used = duration > 0 ? static_cast<float>(m_moodTimer.getTime()) / static_cast<float>(duration) : 1.0f;
    // The bar shows the mood steps left out of five. For example, walk mood 2 with a quarter of
    // its step used gives (2 + 1 - 0.25) / 5 = 0.55.
    updateMoodBar((static_cast<float>(m_walkMood) + 1.0f - used) / 5.0f);
    if (m_timeoutRemaining > 0)
        m_timeoutRemaining -= ms;
}

void Mirel::stepState(int ms)
{
    const utf8string& state = m_mirelState;
    if (state == STATE_TIMEOUT) {
        // When the time-out has run out she goes back to the state saved before it, and the saved
        // text is then cleared.
        if (m_timeoutRemaining <= 0) {
            setMirelState(m_stateBeforeTimeout);
            m_stateBeforeTimeout = utf8string();
        }
        m_timeoutRemaining -= ms;
    } else if (state == STATE_PLACE_PLAY) {
        m_stateTimer.update(ms);
        if (m_stateTimer.isExpired())
            setMirelState(STATE_PLACE);
    } else if (state == STATE_PLACE) {
        stepAtPlace(ms);
    } else if (state == STATE_AT_SPOT) {
        stepAtSpot(ms);
    } else if (state == STATE_AT_SPOT_ADD_HEART) {
        stepAddHeart(ms);
    } else if (state == STATE_AT_SPOT_ADD_MOOD) {
        stepAddMood(ms);
    } else if (state == STATE_WALKING_AROUND) {
        // The table check runs when update reports expiry or when the timer already counts as
        // expired.
        if (m_stateTimer.update(ms) || m_stateTimer.isExpired()) {
            m_stateTimer.setDuration(intSetting("mirelWalkingTableCheckInterval"));
            m_stateTimer.reset();
            // She starts a new walk only when retestTarget changed her target.
            if (retestTarget())
                walkToCustomerSpot();
        }
        // The level's multiplier (default 1) speeds up or slows her mood while she crawls; at the
        // door it always runs four times as fast.
        const float multiplier = calcValue("mirelMoodDurationMultiplier", 1.0f);
        m_moodTimer.update(static_cast<int32_t>(static_cast<float>(ms) * multiplier));
        updateWalkingMood();
    } else if (state == STATE_EVENT_AT_DOOR) {
        m_moodTimer.update(4 * ms);
        updateWalkingMood();
    } else if (state == STATE_DROPPING_MOOD) {
        // After standing still for a mood drop, she checks her target again and crawls on.
        m_stateTimer.update(ms);
        if (m_stateTimer.isExpired()) {
            retestTarget();
            setMirelState(STATE_WALKING_AROUND);
            walkToCustomerSpot();
        }
    }
}

void Mirel::stepAtPlace(int ms)
{
    m_stateTimer.update(ms);
    if (!m_stateTimer.isExpired())
        return;
    if (m_placeMood > 0) {
        // The overshoot carries into the next step: a 5000 ms timer at 5200 ms restarts at 200 ms.
        m_stateTimer.setTime(m_stateTimer.getTime() - m_stateTimer.getDuration());
        // Starting from place mood 1, this branch runs once, dropping to 0 and the first place
        // pose.
        --m_placeMood;
        m_stateTimer.setDuration(placeDropDuration(m_placeMood));
        setMood(poseOf(PLACE_POSES, m_placeMood));
        replayCurrentAnimation();
        return;
    }
    // With no table to visit she stays at her place and tries again on later steps while the timer
    // stays expired.
    if (!chooseVisitTable(false)) {
        replayCurrentAnimation();
        return;
    }
    setMirelState(STATE_WALKING_AROUND);
    // The state's entry work comes first. Her walk mood then starts at startMood, for example 4,
    // and the mood timer takes that step's duration from element 5 of the walking list.
    m_walkMood = m_startMood;
    m_stateTimer.reset();
    m_moodTimer.reset();
    setWalkingMoodTimer();
    removeOverhead(true);
    setMood(poseOf(WALK_POSES, m_walkMood));
    playSample("mirel_crawl:sound", 1.0f, 0.0f, 1.0f);
    replayCurrentAnimation();
}

// ---- her crawling mood -------------------------------------------------------------------------------

void Mirel::setWalkingMoodTimer()
{
    // The list starts at 1, so walk mood 0 reads element 1.
    m_moodTimer.setDuration(listSetting("mirelMoodDropDuration_WalkingAround", m_walkMood + 1));
}

void Mirel::updateWalkingMood()
{
    const int32_t oldMood = m_walkMood;
    Timer& timer = m_moodTimer;
    // She loses one step per full duration elapsed and the remainder carries over. She never goes
    // below 0, so at mood 0 the timer keeps running past its duration.
    while (timer.getDuration() > 0 && timer.getTime() >= timer.getDuration() && m_walkMood > 0) {
        timer.setTime(timer.getTime() - timer.getDuration());
        --m_walkMood;
        setWalkingMoodTimer();
    }
    // A negative elapsed time regains steps, each adding its duration back: -300 ms with a 1000 ms
    // step gives one more mood at 700 ms. At startMood any rest is dropped.
    while (timer.getTime() < 0 && timer.getDuration() > 0) {
        if (m_walkMood >= m_startMood) {
            timer.setTime(0);
            break;
        }
        ++m_walkMood;
        setWalkingMoodTimer();
        timer.setTime(timer.getTime() + timer.getDuration());
    }
    // At mood 0 with the timer run out, she cries only while crawling or in the door events; in
    // either case no cloud shows.
    if (timer.isExpired() && m_walkMood <= 0) {
        if (isOneOf(m_mirelState, {&STATE_WALKING_AROUND, &STATE_EVENT_TO_DOOR, &STATE_EVENT_AT_DOOR}))
            becomeUpset();
        return;
    }
    if (m_walkMood == oldMood)
        return;
    // At a customer's spot she shows the table pose for her mood; elsewhere she shows the crawling
    // pose.
    setMood(m_mirelState == STATE_AT_SPOT ? tablePose(m_walkMood) : poseOf(WALK_POSES, m_walkMood));
    replayCurrentAnimation();
    // While crawling, a lost step makes her stand still for timeStandingStillDuringMoodDrop, and
    // the cloud shows for four fifths of that time: 2000 ms gives 1600 ms.
    if (m_mirelState == STATE_WALKING_AROUND) {
        cancelOwnTasks();
        setMirelState(STATE_DROPPING_MOOD);
        playDefaultAnimation();
        const int32_t still = intSetting("timeStandingStillDuringMoodDrop");
        m_stateTimer.setDuration(still);
        m_stateTimer.reset();
        showMoodCloud(oldMood, static_cast<int32_t>(static_cast<float>(still) / 5.0f * 4.0f));
    } else {
        showMoodCloud(oldMood, 0);
    }
}

void Mirel::becomeUpset()
{
    // The delivery scene and her tasks end before the upset entry lowers every group's mood, and
    // then the crying starts.
    finishDeliverScene();
    cancelOwnTasks();
    setMirelState(STATE_UPSET);
    cry(false);
}

void Mirel::cry(bool moodUsedUp)
{
    createOverheadFromName("exclamation:icons", nullptr, utf8string(), 2);
    removeAppearance("mood");
    playAnimation("cry", -1, Animation::SPRITE_FRAME_TIME, Animation::STAY, false);
    if (moodUsedUp)
        m_moodTimer.setTime(m_moodTimer.getDuration());
    loopSample("mirel_cry:sound", 1.0f, 0.0f, 1.0f);
}
