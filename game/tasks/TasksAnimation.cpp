/*
 * Runs a named group of actor tasks as one scene. Each tick it waits at its start gate, locks its
 * live actors once, steps the skip timer, then ticks its contents and then its children, and
 * finishes once both lists are empty. Finishing sets the done bit a single time and releases the
 * locks. The scripts hear of the start and the end through the current level's task system. Actors
 * are held as raw pointers paired with weak node references, so every query skips members whose
 * node has gone.
 */
#include "game/tasks/TasksAnimation.h"

#include "engine/scene/GameNode.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/level/Level.h"
#include "game/tasks/Actor.h"
#include "game/tasks/Task.h"
#include "game/tasks/TaskSystem.h"

#include <algorithm>

using namespace NX2;

namespace {

// The scripts hear of animations through the current level's task system, when there is one.
void tellScripts(const char* hook, TasksAnimation* animation)
{
    // Without a current level task system the hook is skipped, and the animation itself still
    // runs.
    if (TaskSystem* system = Level::getCurrentTaskSystem())
        system->callAnimationHook(hook, animation);
}

} // namespace

TasksAnimation::TasksAnimation(const utf8string& animationName) : ModifierGroup(animationName)
{
    setLuaClass("TasksAnimation");
}

TasksAnimation::~TasksAnimation() = default;

// ---- class ---------------------------------------------------------------------------------------

void TasksAnimation::registerClass(LuaState* state)
{
    registerLuaClass(state, "TasksAnimation", "ModifierGroup", &ModifierGroup::registerClass,
                     &TasksAnimation::exportToLua);
}

void TasksAnimation::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    using A = TasksAnimation;
    binder.propertySetter("exclusive", [](A* animation, bool exclusive) { animation->m_exclusive = exclusive; });
    binder.propertySetter("animSkippable", [](A* animation, bool skippable) { animation->m_animSkippable = skippable; });
    binder.propertySetter("allowAutoSkip", [](A* animation, bool allow) { animation->m_allowAutoSkip = allow; });
    LuaState* state = classTable.getState();
    // Builds a new table on each call from the live actors only, in list order, so a dead member
    // never reaches the scripts.
    binder.method("getActors", [state](A* animation) {
        LuaVar list = state->newTable();
        for (const Actor* actor : animation->getActors())
            list.append(actor->getLuaObject());
        return list;
    });
}

// ---- frame ---------------------------------------------------------------------------------------

int TasksAnimation::tickChildren(int ms, uint32_t stamp)
{
    // Hooks may drop the script's last reference.
    const std::shared_ptr<Modifier> self = sharedFromThis<Modifier>();
    // Until the gate opens, the whole frame is handed back unspent and the timer does not run, so
    // the skip delay counts from the start, not from creation.
    if (!m_started) {
        if (!canStart())
            return ms;
        // Locks are taken once, on the first frame that passes the gate, and only for members
        // still alive; an actor added later is not locked.
        for (const Member& member : m_actors)
            if (member.isAlive())
                m_locks.emplace_back(member.actor->getLockable(), Actor::LOCK_FLAGS);
        m_started = true;
        tellScripts("onAnimationStarted", this);
    }
    // Saturates: skipping steps by huge amounts many times over.
    m_timer.update(ms);
    int left = ms;
    // A cancelled animation stops ticking its contents but still ticks its children, and a
    // negative remainder from the contents holds the children back for this frame.
    if (!isCancelled() && hasContents())
        left = tickChildList(getContents(), ms, stamp);
    if (left >= 0 && hasChildren())
        left = tickChildList(getChildren(), left, stamp);
    // Finished members leave before the emptiness check, so the frame in which the last one ends
    // is the frame the animation finishes.
    purgeDescendants();
    if (!hasContents() && !hasChildren()) {
        finish();
        if (!m_finishNotified)
            tellScripts("onAnimationFinished", this);
    }
    return left;
}

void TasksAnimation::finish()
{
    if (hasDoneBit())
        return;
    setStatus(DONE);
    releaseLocks();
}

void TasksAnimation::releaseLocks()
{
    // Moved out first: a release may run code that looks at the animation.
    std::vector<LockHolder> locks = std::move(m_locks);
    // A moved-from vector has no promised contents; clearing it makes it empty before any release
    // runs.
    m_locks.clear();
    for (LockHolder& lock : locks)
        lock.release();
}

bool TasksAnimation::canStart() const
{
    // An exclusive animation waits on the whole level: it starts only when no task runs anywhere,
    // or when there is no current task system at all.
    if (m_exclusive) {
        const TaskSystem* system = Level::getCurrentTaskSystem();
        return !system || system->getRunning().empty();
    }
    // With no actors, or only dead ones, this holds at once.
    return std::all_of(m_actors.begin(), m_actors.end(), [](const Member& member) {
        return !member.isAlive() || member.actor->getRunningTasks().empty();
    });
}

// ---- skipping ------------------------------------------------------------------------------------

bool TasksAnimation::isSkippableNow() const
{
    // The always-skippable flag wins over the timer. Otherwise, with SKIP_DELAY at 1000, the
    // animation becomes skippable one second after it starts, and then only while no unskippable
    // task remains in it.
    if (m_animSkippable)
        return true;
    return m_timer.isExpired() && !containsUnskippableTask(*this);
}

bool TasksAnimation::containsUnskippableTask(const Modifier& modifier)
{
    const auto holdsOne = [](const Modifier::List& members) {
        return std::any_of(members.begin(), members.end(), [](const std::shared_ptr<Modifier>& member) {
            // A skippable task is still searched, since an unskippable one may sit among its own
            // children.
            const auto* task = dynamic_cast<const Task*>(member.get());
            return (task && !task->isSkippable()) || containsUnskippableTask(*member);
        });
    };
    if (holdsOne(modifier.getChildren()))
        return true;
    const auto* group = dynamic_cast<const ModifierGroup*>(&modifier);
    return group && holdsOne(group->getContents());
}

// ---- actors --------------------------------------------------------------------------------------

std::vector<Actor*> TasksAnimation::getActors() const
{
    std::vector<Actor*> live;
    for (const Member& member : m_actors)
        if (member.isAlive())
            live.push_back(member.actor);
    return live;
}

bool TasksAnimation::listsActor(const Actor* actor) const
{
    // A dead entry at the same address does not count, which lets addActor replace it.
    return actor && std::any_of(m_actors.begin(), m_actors.end(), [actor](const Member& member) {
               return member.actor == actor && member.isAlive();
           });
}

void TasksAnimation::addActor(Actor* actor)
{
    auto* node = dynamic_cast<GameNode*>(actor);
    // Actors that are not scene nodes cannot be watched for death and are refused.
    if (!node || listsActor(actor))
        return;
    // A dead actor's place may be taken by a new one at the same address.
    removeActor(actor);
    m_actors.push_back(Member{actor, WeakRef<GameNode>(node)});
}

void TasksAnimation::removeActor(const Actor* actor)
{
    m_actors.erase(std::remove_if(m_actors.begin(), m_actors.end(),
                                  [actor](const Member& member) { return member.actor == actor; }),
                   m_actors.end());
}
