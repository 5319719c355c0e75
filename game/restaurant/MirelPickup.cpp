// Taking the child back under control: the heroine carries her home after a click, she crawls
// home by herself when a script asks, and the can of speed keeps her busy at her place.
#include "game/restaurant/Mirel.h"

#include "engine/app/Formatting.h"
#include "game/feedback/Effects.h"
#include "game/level/Animation.h"
#include "game/level/Event.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/tasks/CallTask.h"
#include "game/tasks/DirectionTask.h"
#include "game/tasks/PlayAnimationTask.h"
#include "game/tasks/Target.h"
#include "game/tasks/WalkToTask.h"

using namespace NX2;

namespace {

constexpr int32_t DIRECTION_DOWN = 1;
constexpr int32_t DIRECTION_LEFT = 2;

// Wraps a named animation, with its cycle count and direction, in a play task that lasts for
// duration.
std::shared_ptr<PlayAnimationTask> heroAnimation(const char* name, int32_t cycles, bool reversed, int32_t duration)
{
    return std::make_shared<PlayAnimationTask>(
        Animation(name, cycles, Animation::CALCULATE_FRAME_TIME, Animation::STAY, reversed), duration);
}

} // namespace

bool Mirel::onClick()
{
    Level* level = Level::getLevelPtr();
    Character* hero = level ? level->getHero() : nullptr;
    if (!hero)
        return false;
    // These smart pointers keep both characters alive until the method returns, whatever the calls
    // below release.
    const SmartPtr<Mirel> self(this);
    const SmartPtr<Character> heroine(hero);
    finishDeliverScene();
    cancelOwnTasks();
    // A script event running while she is away from her place is told the interaction did not
    // complete, through its onInteractionDone called with false.
    if (m_mirelState != STATE_PLACE && m_mirelState != STATE_PLACE_PLAY &&
        luaTable["eventActive"].toLuaVar() == LuaVar(luaTable.getState(), true)) {
        if (const std::shared_ptr<Event> event = level->getEventPtr()) {
            const LuaVar table = event->getLuaTable();
            if (table["onInteractionDone"].isCallable())
                table["onInteractionDone"].callWith(false);
        }
    }
    // Picking her up while she is upset is not recorded as a child event.
    if (m_mirelState != STATE_UPSET)
        recordChildEvent("MirelPickup");
    setMirelState(STATE_PICKUP);

    const Point_t<float> offset = pointSetting("mirelPickupOffset");
    const Point_t<float> here = getLocation();
    const Point_t<float> home = pointSetting("mirelPlacePos");
    // The heroine's queue runs in order: walk beside her, take her, lift, carry her home to the
    // same offset from mirelPlacePos, face down and rock, face left, put her down with the lift
    // played backwards, then hand her back.
    hero->addTask(std::make_shared<WalkToTask>(Target::point(here.x + offset.x, here.y + offset.y)));
    hero->addTask(makeCallTask([](Mirel& child) { child.onPickedUp(); }));
    hero->addTask(heroAnimation("pickupmirel2", 1, false, intSetting("pickUpMirelDuration")));
    hero->addTask(std::make_shared<WalkToTask>(Target::point(home.x + offset.x, home.y + offset.y)));
    hero->addTask(std::make_shared<DirectionTask>(DIRECTION_DOWN));
    hero->addTask(heroAnimation("rocking", 2, false, intSetting("cradleSwingDuration")));
    hero->addTask(std::make_shared<DirectionTask>(DIRECTION_LEFT));
    hero->addTask(heroAnimation("pickupmirel2", 1, true, intSetting("putDownMirelDuration")));
    hero->addTask(makeCallTask([](Mirel& child) { child.onPutDown(); }));
    // False only when there is no level or heroine, and then nothing has changed.
    return true;
}

void Mirel::onPickedUp()
{
    // Hidden while carried; the heroine's carry appearance stands in for her.
    setVisible(false);
    if (Character* hero = Level::getCurrentHero()) {
        hero->setDirection(DIRECTION_LEFT);
        hero->setAppearance("carry", "holdmirel", nullptr);
    }
    playSample("mirel_pickup:sound", 1.0f, 0.0f, 1.0f);
}

void Mirel::onPutDown()
{
    const SmartPtr<Mirel> self(this);
    // Undoes the carry: she becomes clickable, reappears at mirelPlacePos and settles into play
    // there.
    setClickable(true);
    if (Character* hero = Level::getCurrentHero()) {
        hero->setDirection(DIRECTION_DOWN);
        hero->removeAppearance("carry");
        hero->playDefaultAnimation();
    }
    const Point_t<float> home = pointSetting("mirelPlacePos");
    setLocation(home.x, home.y);
    setVisible(true);
    playDefaultAnimation();
    setMirelState(STATE_PLACE_PLAY);
    Level* level = Level::getLevelPtr();
    // The restore icon flies from her floater position on the level's fade layer, when there is
    // one.
    if (Layer* fade = level ? level->getFadeLayer() : nullptr)
        Effects::flyIcon(fade, "mirel_mood_restore:icons", getFloaterPosition().x, getFloaterPosition().y, 1.0f);
}

void Mirel::returnToMirelPlace()
{
    const SmartPtr<Mirel> self(this);
    cancelOwnTasks();
    if (m_mirelState == STATE_PLACE_PLAY)
        setMirelState(STATE_PLACE_PLAY);
    setMirelState(STATE_WALKING_BACK);
}

void Mirel::walkBackToPlace()
{
    // Her own queue is dropped first, so the walk home is all she does; the state changes only
    // when the walk finishes and the call task runs.
    cancelOwnTasks();
    addTask(makeWalkHome(pointSetting("mirelPlacePos")));
    addTask(makeCallTask([](Mirel& child) { child.setMirelState(STATE_PLACE_PLAY); }));
}

void Mirel::doTimeOut(int32_t duration, int32_t variant)
{
    const SmartPtr<Mirel> self(this);
    if (m_mirelState == STATE_TIMEOUT) {
        // Timeouts stack: a second one while she is in timeout adds its duration, so 3000 then
        // 2000 leaves 5000, and keeps the state saved by the first.
        m_timeoutRemaining += duration;
    } else {
        m_timeoutRemaining = duration;
        m_stateBeforeTimeout = m_mirelState;
        setMirelState(STATE_TIMEOUT);
    }
    // Each timeout puts her mood back to the starting mood and restarts both timers.
    m_walkMood = m_startMood;
    m_stateTimer.reset();
    m_moodTimer.reset();
    updateWalkingMood();
    Level* level = Level::getLevelPtr();
    greyCan(level ? level->findObject("canofspeed") : nullptr);
    // The variant picks the animation by name suffix, so variant 2 plays "penn-can2".
    playAnimation("penn-can" + NX2::toString(variant), -1, 160, Animation::STAY, false);
}
