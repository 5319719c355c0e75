/*
 * Schedules tasks for actors and runs scripted task animations. Tasks wait in one shared queue
 * until updateActor offers them to an idle actor through findAcceptedTask. startTask moves a task
 * onto the running list, and finishTask or cancelTaskOf takes it off. Each of these calls the
 * actor's hooks (its script table first, otherwise the native method) and the system's own script
 * hooks in a fixed order. Because hooks can re-enter the system, the code holds references to
 * tasks and actor nodes across the calls and loops over copies or scratch lists instead of the
 * live containers. Two static counters let work be skipped: an offer epoch and an actor-death
 * count.
 */
#include "game/tasks/TaskSystem.h"

#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/modifiers/Modifier.h"
#include "engine/scene/NodeCast.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/level/Level.h"
#include "game/progress/Player.h"
#include "game/tasks/Actor.h"
#include "game/tasks/Task.h"
#include "game/tasks/TasksAnimation.h"
#include "game/tasks/WalkToTask.h"
#include "game/tasks/WorkTask.h"
#include "game/objects/Object.h"

#include <algorithm>

using namespace NX2;

namespace {

// A skip runs an animation in steps this large, at most this often, before it gives up on it.
constexpr int SKIP_STEP = 0xFFFFFF;
// Caps the ticks given to one animation during a skip, so an animation that never ends cannot
// stall skipAnimations.
constexpr int SKIP_TICKS = 1000;
// Passes of one skip: a counter of this many, counted down before each pass.
constexpr int SKIP_PASSES = 1000;

// Ended for the task system: finished, or cancelled before it could finish.
bool hasEnded(const TasksAnimation& animation)
{
    // An animation counts as ended once it is cancelled or has its done bit set.
    return animation.isCancelled() || animation.hasDoneBit();
}

} // namespace

uint64_t TaskSystem::s_offerEpoch = 1;
// Compared with each system's own count of seen deaths, so the orphan scan runs only after a death
// that this system has not yet seen.
uint64_t TaskSystem::s_actorDeaths = 0;

namespace {

// An actor's task hook by name on its table, where its class binds the native defaults; an actor
// without a script table gets the native default itself.
template <typename Native>
bool askActor(Actor& actor, const char* name, Task* task, Native native)
{
    // An actor with a script table is answered by its script hook alone, and the native lambda is
    // not called. Hooks with no useful answer are read only for their truth value.
    const LuaVar& table = actor.getLuaVar();
    if (!table.isTable())
        return native();
    const LuaTableRef hook(table, LuaVar(table.getState(), name));
    return hook.toLuaVar().call(table, static_cast<const LuaObject*>(task)).isTrue();
}

// Hooks may release the last outside reference to the actor's node: keep it until the step is over.
// A node nothing counts yet is left alone: counting it up and down again would destroy it.
SmartPtr<GameNode> holdActor(Actor* actor)
{
    auto* node = sideCast<GameNode>(actor);
    // A node with no references yet is not wrapped; wrapping it and then releasing the wrapper
    // would drop its count to zero and free it.
    return node && !node->isUnreferenced() ? SmartPtr<GameNode>(node) : SmartPtr<GameNode>();
}

bool isWalk(const Task* task)
{
    return nodeCast<const WalkToTask>(task) != nullptr;
}

} // namespace

TaskSystem::TaskSystem() : GameNode("TASKSYSTEM")
{
    setLuaClass("TaskSystem");
}

TaskSystem::~TaskSystem() = default;

// ---- class ---------------------------------------------------------------------------------------

void TaskSystem::registerClass(LuaState* state)
{
    registerLuaClass(state, "TaskSystem", "GameNode", &GameNode::registerClass, &TaskSystem::exportToLua);
}

void TaskSystem::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    using S = TaskSystem;
    binder.propertyGetter("skipping", [](S* system) { return system->m_skipping; });
    binder.propertySetter("skipping", [](S* system, bool skipping) { system->m_skipping = skipping; });
    // A task, or a description made into one; nil when it is none or is refused.
    auto queued = [](S* system, const LuaVar& value, bool atFront) -> Task* {
        const std::shared_ptr<Task> task = std::dynamic_pointer_cast<Task>(Modifier::fromLua(value));
        const bool added = atFront ? system->addTaskAtFront(task) : system->addTask(task);
        return added ? task.get() : nullptr;
    };
    binder.method("addTask", [queued](S* system, LuaVar task) { return queued(system, task, false); });
    binder.method("addTaskAtFront", [queued](S* system, LuaVar task) { return queued(system, task, true); });
    binder.method("newAnimation", [](S* system, LuaVar description, LuaVar actors) {
        return system->newAnimation(description, actors);
    });
    binder.method("hasTaskFor", [](S* system, Actor* actor) { return system->hasTaskFor(actor); });
    binder.method("hasAnyTaskFor", [](S* system, Actor* actor) { return system->hasAnyTaskFor(actor); });
    binder.method("handleTrigger", [](S* system, utf8string trigger, LuaVar parameters) {
        return system->handleTrigger(trigger, parameters);
    });
    // false selects every task of the actor, not only the walks.
    binder.method("cancelAllTasksFor", [](S* system, Actor* actor) { system->cancelAllTasksFor(actor, false); });
    binder.method("abortWorkTasksFor",
                  [](S* system, Actor* actor, Object* object) { system->abortWorkTasksFor(actor, object); });
    // The task's own actor is used, so that actor's cancel hook runs too.
    binder.method("cancelTask", [](S* system, Task* task) {
        if (task)
            system->cancelTaskOf(task, task->getActor());
    });
    binder.method("getScriptedAnimation", [](S* system, utf8string name) { return system->getScriptedAnimation(name); });
    binder.method("removeAnimation", [](S* system, utf8string name) { system->removeAnimation(name); });
}

// ---- frame ---------------------------------------------------------------------------------------

void TaskSystem::tick(int ms)
{
    // Orphan cleanup runs even while the level is suspended; only the animations pause.
    cancelTasksOfDeadActors();
    const Level* level = Level::getLevelPtr();
    if (level && level->isSuspended())
        return;
    runAnimations(ms);
}

void TaskSystem::cancelTasksOfDeadActors()
{
    if (m_deathsSeen == s_actorDeaths)
        return;
    m_deathsSeen = s_actorDeaths;
    TaskList orphans;
    // The orphans are collected first, because cancelTaskOf erases from both lists.
    for (const TaskList* list : {&m_running, &m_queue})
        for (const std::shared_ptr<Task>& task : *list)
            if (task->hasLostActor())
                orphans.push_back(task);
    // No actor hooks: the actor has gone.
    for (const std::shared_ptr<Task>& task : orphans)
        cancelTaskOf(task.get(), nullptr);
}

// ---- queue ---------------------------------------------------------------------------------------

bool TaskSystem::addTask(const std::shared_ptr<Task>& task)
{
    if (!task)
        return false;
    // Only an actor can veto here; a task without an actor is always queued.
    if (Actor* actor = task->getActor(); actor && !actor->taskAdded(task.get()))
        return false;
    queueTask(task, false);
    return true;
}

bool TaskSystem::addTaskAtFront(const std::shared_ptr<Task>& task)
{
    if (!task)
        return false;
    if (Actor* actor = task->getActor(); actor && !actor->taskAdded(task.get()))
        return false;
    queueTask(task, true);
    return true;
}

void TaskSystem::queueTask(const std::shared_ptr<Task>& task, bool atFront)
{
    // The same task can be queued more than once. Adding it twice leaves its queued count at 2,
    // and the count drops back as entries are removed.
    m_queue.insert(atFront ? m_queue.begin() : m_queue.end(), task);
    task->addQueuedCount(1);
    noteOfferChange();
}

void TaskSystem::removeFromQueue(const Task* task, bool firstOnly)
{
    // With firstOnly false, every entry of the task is removed.
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->get() != task) {
            ++it;
            continue;
        }
        // Held: the queue may hold the last reference.
        const std::shared_ptr<Task> removed = *it;
        it = m_queue.erase(it);
        removed->addQueuedCount(-1);
        noteOfferChange();
        if (firstOnly)
            return;
    }
}

void TaskSystem::removeFromRunning(const Task* task, bool firstOnly)
{
    for (auto it = m_running.begin(); it != m_running.end();) {
        if (it->get() != task) {
            ++it;
            continue;
        }
        // Callers hold the task themselves, so erasing what may be the last list reference cannot
        // destroy it mid-call.
        it = m_running.erase(it);
        if (firstOnly)
            return;
    }
}

TaskSystem::TaskList& TaskSystem::takeScratch()
{
    // Each nested offer, for example one made from inside an actor's hook, takes its own list at
    // the next depth; the lists are kept and reused afterwards.
    if (m_scratchDepth == m_scratch.size())
        m_scratch.emplace_back();
    return m_scratch[m_scratchDepth++];
}

void TaskSystem::returnScratch(TaskList& list)
{
    list.clear();
    --m_scratchDepth;
}

std::shared_ptr<Task> TaskSystem::findAcceptedTask(Actor* actor)
{
    if (!actor || m_queue.empty())
        return nullptr;
    const uint64_t epoch = s_offerEpoch;
    // The actor has already seen this epoch with no task addressed to it or to nobody. Any change
    // to the queue or to a task's actor moves the epoch on.
    if (actor->getQuietOfferEpoch() == epoch)
        return nullptr;
    // Tasks addressed to other actors are never offered: look for the first that may be, without
    // calling anything, so the queue cannot change under the look.
    size_t first = 0;
    for (; first < m_queue.size(); ++first) {
        const Actor* owner = m_queue[first]->getActor();
        if (!owner || owner == actor)
            break;
    }
    if (first == m_queue.size()) {
        // The quiet epoch is recorded only when no task could be offered at all. An actor that
        // refused every offer is asked again next frame.
        actor->setQuietOfferEpoch(epoch);
        return nullptr;
    }
    // The hooks may change the queue: offer the tasks as they stood, each still queued when offered.
    TaskList& offered = takeScratch();
    // The snapshot starts at the first task that may be offered, so the leading tasks addressed to
    // other actors are not copied.
    offered.assign(m_queue.begin() + static_cast<std::ptrdiff_t>(first), m_queue.end());
    std::shared_ptr<Task> accepted;
    for (const std::shared_ptr<Task>& task : offered) {
        // A count of zero or less means a hook has taken the task out of the queue since the
        // snapshot was made.
        if (task->getQueuedCount() <= 0)
            continue;
        const Actor* owner = task->getActor();
        // Checked again because a hook may have given an earlier-offered task a different actor.
        if (owner && owner != actor)
            continue;
        // The first task accepted wins, so queue order is priority and addTaskAtFront jumps ahead.
        if (askActor(*actor, "acceptsTask", task.get(), [&] { return actor->acceptsTask(task.get()); })) {
            accepted = task;
            break;
        }
    }
    returnScratch(offered);
    return accepted;
}

bool TaskSystem::isActorInAnimation(const Actor* actor) const
{
    // An exclusive animation counts as including every actor.
    for (const std::shared_ptr<TasksAnimation>& animation : m_animations)
        if (animation->isExclusive() || animation->listsActor(actor))
            return true;
    return false;
}

// ---- scheduler -----------------------------------------------------------------------------------

void TaskSystem::updateActor(Actor* actor, int dt)
{
    if (!actor)
        return;
    // Read once, before any hook runs, and used for every start attempt this frame.
    const bool inAnimation = isActorInAnimation(actor);
    SmartPtr<GameNode> keep;
    if (std::shared_ptr<Task> current = actor->getCurrentTask()) {
        keep = holdActor(actor);
        if (updateTask(current.get(), actor, dt)) {
            // What follows a finished task starts next frame.
            finishTask(current.get(), actor);
            return;
        }
    }
    // After a start, the running list is no longer empty and the next pass returns. The attempts
    // therefore only bound the passes where the start was refused and the task cancelled.
    for (int attempts = MAX_START_ATTEMPTS; attempts > 0; --attempts) {
        if (inAnimation || !actor->isAcceptingTasks() || !actor->getRunningTasks().empty())
            return;
        const std::shared_ptr<Task> candidate = findAcceptedTask(actor);
        if (!candidate)
            return;
        if (!keep)
            keep = holdActor(actor);
        // Standing on the target is exact equality with its position, not the rounded one walks end on.
        const Target target = candidate->getWorkTarget();
        bool needsWalk = false;
        if (target.isValid()) {
            const Point_t<float> at = actor->getPosition();
            const Point_t<float> goal = target.getPosition();
            // For example, an actor at (10, 5) with a goal at (10.4, 5) walks first, while one
            // already at (10.4, 5) starts at once.
            needsWalk = !(at.x == goal.x && at.y == goal.y);
        }
        if (needsWalk) {
            auto walk = std::make_shared<WalkToTask>(actor, target);
            walk->setPlayDefaultOnFinish(true);
            // The candidate stays queued: it is offered again once the walk is over.
            if (startTask(walk, actor))
                continue;
        }
        // When the walk does not start, the candidate starts anyway, from where the actor stands.
        startTask(candidate, actor);
    }
}

bool TaskSystem::startTask(const std::shared_ptr<Task>& task, Actor* actor)
{
    if (!task)
        return false;
    const SmartPtr<GameNode> keep = holdActor(actor);
    // setActor also moves the offer epoch on, since the task now belongs to this actor.
    task->setActor(actor);
    if (actor) {
        // The task joins the actor's running list before any hook runs, so the hooks see it there.
        // On refusal, cancelTaskOf removes it again.
        actor->appendRunningTask(task);
        askActor(*actor, "onTaskAssigned", task.get(), [&] {
            actor->onTaskAssigned(task.get());
            return false;
        });
    }
    // The system's hook vetoes by truth; a missing hook reads as nil and never refuses.
    const bool refused = callHook("onTaskStart", task.get()).isTrue();
    bool started = false;
    if (!refused && task->taskStart()) {
        if (actor)
            askActor(*actor, "onTaskStart", task.get(), [&] { return actor->onTaskStart(task.get()); });
        // Only the first queue entry is removed, so a task queued twice keeps its second entry.
        m_running.push_back(task);
        removeFromQueue(task.get(), true);
        started = true;
    } else {
        cancelTaskOf(task.get(), actor);
    }
    if (m_skipping)
        m_skipping = task->isSkippable();
    return started;
}

bool TaskSystem::updateTask(Task* task, Actor* actor, int dt)
{
    // The actor's hook, the task's own step and the skip check all run; any of them can report
    // done.
    bool done = actor && actor->onTaskUpdate(task, dt);
    // The task's own step runs whatever the hook answered.
    if (task->update(dt))
        done = true;
    if (m_skipping && task->skip())
        done = true;
    return done;
}

void TaskSystem::finishTask(Task* task, Actor* actor)
{
    // hasEnded makes finish and cancel mutually exclusive and lets each run only once per task.
    if (!task || task->hasEnded())
        return;
    task->markEnded();
    const std::shared_ptr<Task> hold = task->sharedFromThis<Task>();
    const SmartPtr<GameNode> keep = holdActor(actor);
    if (actor) {
        // The order is: the actor's onTaskFinishing, then the system's onTaskFinish, then the
        // task's taskFinish, then the actor's onTaskFinished, and finally removal from the actor's
        // running list.
        askActor(*actor, "onTaskFinishing", task, [&] {
            actor->onTaskFinishing(task);
            return false;
        });
    }
    callHook("onTaskFinish", task);
    task->taskFinish();
    if (actor) {
        askActor(*actor, "onTaskFinished", task, [&] {
            actor->onTaskFinished(task);
            return false;
        });
        actor->removeRunningTask(task);
    }
    // A finished task is also marked cancelled, which leaves it in the same end state as
    // cancelTaskOf.
    task->setCancelled(true);
    task->setStatus(Modifier::DONE);
    removeFromRunning(task, true);
}

void TaskSystem::cancelTaskOf(Task* task, Actor* actor)
{
    if (!task || task->hasEnded())
        return;
    task->markEnded();
    const std::shared_ptr<Task> hold = task->sharedFromThis<Task>();
    const SmartPtr<GameNode> keep = holdActor(actor);
    // Cancelling runs the task's own step first and the hooks afterwards, the reverse of
    // finishing.
    task->taskCancel();
    if (actor) {
        askActor(*actor, "onTaskCancel", task, [&] {
            actor->onTaskCancel(task);
            return false;
        });
    }
    callHook("onTaskCancel", task);
    if (actor)
        actor->removeRunningTask(task);
    task->setCancelled(true);
    task->setStatus(Modifier::DONE);
    removeFromRunning(task, false);
    // Every entry in both lists is removed, including repeats of a task queued more than once.
    removeFromQueue(task, false);
}

void TaskSystem::cancelAllTasksFor(Actor* actor, bool onlyWalkTasks)
{
    cancelTasksFor(actor, [onlyWalkTasks](const Task* task) { return !onlyWalkTasks || isWalk(task); });
}

void TaskSystem::abortWorkTasksFor(Actor* actor, const Object* object)
{
    cancelTasksFor(actor, [object](const Task* task) { return isWorkTaskOn(task, object); });
}

void TaskSystem::cancelTasksFor(Actor* actor, const TaskPredicate& filter)
{
    if (!actor)
        return;
    const SmartPtr<GameNode> keep = holdActor(actor);
    // A copy is taken because each cancel erases from the live queue.
    const TaskList queued = m_queue;
    for (const std::shared_ptr<Task>& task : queued) {
        // A count of zero skips entries that a hook from an earlier cancel has already taken out
        // of the queue.
        if (task->getQueuedCount() > 0 && task->getActor() == actor && filter(task.get()))
            cancelTaskOf(task.get(), actor);
    }
    TaskList running;
    // Running tasks come from the actor's own weak list. Expired entries are skipped, and the
    // filter alone decides which of the rest are cancelled.
    for (const std::weak_ptr<Task>& entry : actor->getRunningTasks())
        if (std::shared_ptr<Task> task = entry.lock())
            running.push_back(std::move(task));
    for (const std::shared_ptr<Task>& task : running) {
        if (filter(task.get()))
            cancelTaskOf(task.get(), actor);
    }
}

bool TaskSystem::isWorkTaskOn(const Task* task, const Object* object)
{
    const auto* work = nodeCast<const WorkTask>(task);
    return work && work->getWorkObject() == object;
}

bool TaskSystem::isWorkTaskOf(const Task* task, const Actor* actor)
{
    return task && task->getActor() == actor && nodeCast<const WorkTask>(task);
}

Task* TaskSystem::findRunningTaskIf(const TaskPredicate& predicate) const
{
    const auto it = std::find_if(m_running.begin(), m_running.end(),
                                 [&](const std::shared_ptr<Task>& task) { return predicate(task.get()); });
    return it == m_running.end() ? nullptr : it->get();
}

Task* TaskSystem::findQueuedTaskIf(const TaskPredicate& predicate) const
{
    const auto it = std::find_if(m_queue.begin(), m_queue.end(),
                                 [&](const std::shared_ptr<Task>& task) { return predicate(task.get()); });
    return it == m_queue.end() ? nullptr : it->get();
}

int TaskSystem::countTasksIf(const TaskPredicate& predicate) const
{
    int count = 0;
    // Counts list entries, so a task queued twice adds 2.
    for (const TaskList* list : {&m_running, &m_queue})
        for (const std::shared_ptr<Task>& task : *list)
            count += predicate(task.get()) ? 1 : 0;
    return count;
}

// ---- animations ----------------------------------------------------------------------------------

std::shared_ptr<TasksAnimation> TaskSystem::newAnimation(const LuaVar& description, const LuaVar& actors)
{
    auto animation = std::make_shared<TasksAnimation>();
    animation->setup(description);
    Player* player = Level::getCurrentPlayer();
    // When the player's markAnimationSeen answers false, the animation's timer is stopped and
    // reset before the animation is stored.
    if (player && !player->markAnimationSeen(animation->getName())) {
        Timer& timer = animation->getTimer();
        timer.setActive(false);
        timer.reset();
    }
    m_animations.push_back(animation);
    if (actors.isTable()) {
        for (const auto& entry : actors) {
            const LuaVar& value = entry.value;
            const void* link = value.isTable() || value.isLightUserdata() ? value.getCppPointer() : nullptr;
            // Each entry is read as an engine object; an entry that is not an actor is passed on
            // as null.
            animation->addActor(dynamic_cast<Actor*>(LuaObject::fromLink(link)));
        }
    }
    Application* app = Application::getInstance();
    if (DataGatherer* gatherer = app ? app->getDataGatherer() : nullptr) {
        LuaVar record = gatherer->setSessionValue("Level_Animation");
        record["level"] = player ? player->getLevelScriptPath() : utf8string();
        record["name"] = animation->getName();
    }
    return animation;
}

void TaskSystem::addAnimation(const std::shared_ptr<TasksAnimation>& animation)
{
    if (animation)
        m_animations.push_back(animation);
}

void TaskSystem::runAnimations(int ms)
{
    if (m_animations.empty())
        return;
    // A copy is taken because an animation's finish may add or drop animations while the loop
    // runs.
    const std::vector<std::shared_ptr<TasksAnimation>> animations = m_animations;
    for (const std::shared_ptr<TasksAnimation>& animation : animations) {
        animation->tickChildren(ms, TasksAnimation::TICK_STAMP);
        if (hasEnded(*animation)) {
            animation->finish();
            dropAnimation(animation.get());
        }
    }
}

void TaskSystem::dropAnimation(const TasksAnimation* animation)
{
    const auto it = std::find_if(m_animations.begin(), m_animations.end(),
                                 [animation](const std::shared_ptr<TasksAnimation>& a) { return a.get() == animation; });
    if (it != m_animations.end())
        m_animations.erase(it);
}

void TaskSystem::removeAnimation(const utf8string& name)
{
    // Only the first animation with that name is cancelled. runAnimations drops it on its next
    // pass.
    if (TasksAnimation* animation = getScriptedAnimation(name))
        animation->setCancelled(true);
}

TasksAnimation* TaskSystem::getScriptedAnimation(const utf8string& name) const
{
    for (const std::shared_ptr<TasksAnimation>& animation : m_animations)
        if (animation->getName() == name)
            return animation.get();
    return nullptr;
}

bool TaskSystem::handleTrigger(const utf8string& trigger, const LuaVar& parameters)
{
    // Returns true once the trigger is recognised and has a name, whether or not the hook makes an
    // animation.
    if (trigger != "animation" || !parameters.isTable())
        return false;
    const LuaVar name = parameters["name"].toLuaVar();
    if (!name.isString())
        return false;
    createAnimation(name.toString(), parameters["root"].toLuaVar(), parameters["params"].toLuaVar());
    return true;
}

std::shared_ptr<TasksAnimation> TaskSystem::createAnimation(const utf8string& name, const LuaVar& root,
                                                            const LuaVar& parameters)
{
    if (!luaTable.isTable())
        return nullptr;
    // A level without animations of its own (an end scene) has no hook to ask.
    const LuaVar hook = LuaTableRef(luaTable, LuaVar(luaTable.getState(), "createAnimation")).toLuaVar();
    if (!hook.isFunction())
        return nullptr;
    const LuaVar made = hook.call(luaTable, name, root, parameters);
    // A result that is not a task animation comes back null.
    return std::dynamic_pointer_cast<TasksAnimation>(Modifier::fromTable(made));
}

void TaskSystem::notifyAnimationsFinished()
{
    const std::vector<std::shared_ptr<TasksAnimation>> animations = m_animations;
    for (const std::shared_ptr<TasksAnimation>& animation : animations) {
        animation->setFinishNotified(true);
        // The hook is called on the current level's system, which is not necessarily this one.
        if (TaskSystem* system = Level::getCurrentTaskSystem())
            system->callAnimationHook("onAnimationFinished", animation.get());
    }
}

bool TaskSystem::hasSkippableAnimation() const
{
    return std::any_of(m_animations.begin(), m_animations.end(),
                       [](const std::shared_ptr<TasksAnimation>& animation) { return animation->isSkippableNow(); });
}

bool TaskSystem::hasBlockingAnimation() const
{
    // A group's own "finished" only says it never holds its parent back; the animation blocks
    // until it has ended for the task system.
    return std::any_of(m_animations.begin(), m_animations.end(), [](const std::shared_ptr<TasksAnimation>& animation) {
        return animation->isExclusive() && !hasEnded(*animation);
    });
}

void TaskSystem::skipAnimations(bool onlyAutoSkippable)
{
    const bool wasSkipping = m_skipping;
    m_skipping = true;
    // Decrementing before the test gives at most 999 passes: the counter starts at 1000, and the
    // pass at 1 stops when the counter reaches 0.
    for (int passes = SKIP_PASSES; --passes > 0;) {
        if (m_animations.empty())
            break;
        const std::shared_ptr<TasksAnimation> first = m_animations.front();
        // It stays first: no later pass gets past it either.
        if (onlyAutoSkippable && !first->allowsAutoSkip())
            break;
        bool ended = false;
        for (int ticks = 0; ticks < SKIP_TICKS && !ended; ++ticks) {
            first->tickChildren(SKIP_STEP, TasksAnimation::TICK_STAMP);
            ended = hasEnded(*first);
        }
        // An animation that does not end within the cap stops the whole skip, and the ones after
        // it stay untouched.
        if (!ended)
            break;
        first->finish();
        dropAnimation(first.get());
        // A task that must not be skipped has started.
        if (!m_skipping)
            break;
    }
    // The earlier skipping state comes back even if a task that is not skippable turned skipping
    // off during the skip.
    m_skipping = wasSkipping;
}

void TaskSystem::removeActorFromAnimations(const Actor* actor)
{
    for (const std::shared_ptr<TasksAnimation>& animation : m_animations)
        animation->removeActor(actor);
}

// ---- hooks ---------------------------------------------------------------------------------------

LuaVar TaskSystem::callHook(const char* name, const LuaObject* object)
{
    if (!luaTable.isTable())
        return LuaVar();
    const LuaTableRef hook(luaTable, LuaVar(luaTable.getState(), name));
    // Called with the system's table as the first argument and the object as the second.
    return hook.toLuaVar().call(luaTable, object);
}

void TaskSystem::callAnimationHook(const char* name, TasksAnimation* animation)
{
    callHook(name, animation);
}
