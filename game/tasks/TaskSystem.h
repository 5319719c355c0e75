#pragma once
// The level's one place where tasks wait for an actor, are handed to it, started, updated,
// finished and cancelled, with the script hooks around each step. All actors share one queue:
// each takes the first queued task it accepts, from its own update, walking to the task's work
// target first when it does not stand on it. The level ticks the system for its scripted task
// animations; it is never part of the node tree.

#include "engine/scene/GameNode.h"
#include "engine/script/ObjectFactory.h"
#include "game/tasks/Actor.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class Object;
class Task;
class TasksAnimation;

class TaskSystem : public NX2::GameNode {
public:
    using TaskSystemFactory = NX2::NodeFactoryOf<TaskSystem>;
    using TaskList = std::vector<std::shared_ptr<Task>>;
    using TaskPredicate = std::function<bool(const Task*)>;
    // Refused starts one frame may work through for one actor.
    static constexpr int MAX_START_ATTEMPTS = 999;

    TaskSystem();
    ~TaskSystem() override;

    // Declares "GameNode" first when missing, then "TaskSystem" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // Cancels the tasks whose actor has died, then runs the animations unless the level is suspended.
    void tick(int ms) override;

    // False for null, and when the task's live actor refuses it; otherwise queued at the back (front).
    bool addTask(const std::shared_ptr<Task>& task);
    bool addTaskAtFront(const std::shared_ptr<Task>& task);
    std::shared_ptr<Task> findAcceptedTask(Actor* actor);
    // Certain that findAcceptedTask finds nothing for the actor: the queue is empty, or nothing in
    // it was on offer to the actor and nothing has changed since.
    bool offersNothingTo(const Actor& actor) const
    {
        return m_queue.empty() || actor.getQuietOfferEpoch() == s_offerEpoch;
    }
    bool hasTaskFor(Actor* actor) { return actor && findAcceptedTask(actor) != nullptr; }
    bool hasAnyTaskFor(Actor* actor) { return actor && (hasTaskFor(actor) || isActorInAnimation(actor)); }
    // Some animation, started or not, is exclusive or lists the actor.
    bool isActorInAnimation(const Actor* actor) const;
    // The per-actor scheduler.
    void updateActor(Actor* actor, int dt);
    bool startTask(const std::shared_ptr<Task>& task, Actor* actor);
    // One update step; true when the task is done.
    bool updateTask(Task* task, Actor* actor, int dt);
    // Each runs once per task: asked again while (or after) it runs, it does nothing.
    void finishTask(Task* task, Actor* actor);
    void cancelTaskOf(Task* task, Actor* actor);
    // The actor's queued tasks (never those without an actor), then its running ones, each once;
    // with onlyWalkTasks only walks.
    void cancelAllTasksFor(Actor* actor, bool onlyWalkTasks);
    // The same two passes over the actor's work tasks on the object.
    void abortWorkTasksFor(Actor* actor, const Object* object);
    Task* findRunningTaskIf(const TaskPredicate& predicate) const;
    Task* findQueuedTaskIf(const TaskPredicate& predicate) const;
    int countTasksIf(const TaskPredicate& predicate) const;
    // A work task whose work object is the object.
    static bool isWorkTaskOn(const Task* task, const Object* object);
    // A work task whose live actor is the actor.
    static bool isWorkTaskOf(const Task* task, const Actor* actor);

    // ---- scripted task animations
    // Made from the description and registered; its actors are the table's actors, each once. A
    // name the current player sees for the first time never becomes skippable by its timer.
    std::shared_ptr<TasksAnimation> newAnimation(const NX2::LuaVar& description, const NX2::LuaVar& actors);
    void addAnimation(const std::shared_ptr<TasksAnimation>& animation);
    // Cancels the first animation of that name; the next tick finishes and drops it.
    void removeAnimation(const NX2::utf8string& name);
    TasksAnimation* getScriptedAnimation(const NX2::utf8string& name) const;
    // For the trigger "animation" with {name = ..., root = ..., params = ...}: asks the scripts for
    // that animation and answers true whatever they made; false for anything else.
    bool handleTrigger(const NX2::utf8string& trigger, const NX2::LuaVar& parameters);
    // The scripts' "createAnimation" hook; null unless it answers an animation.
    std::shared_ptr<TasksAnimation> createAnimation(const NX2::utf8string& name, const NX2::LuaVar& root,
                                                    const NX2::LuaVar& parameters);
    // Tells the scripts now that every animation has finished; none tells them again later.
    void notifyAnimationsFinished();
    bool hasSkippableAnimation() const;
    // An exclusive story runs: nothing else in the level moves.
    bool hasBlockingAnimation() const;
    // Runs the animations to their end in huge steps, front first, while skipping; gives up at one
    // that does not end (or, with onlyAutoSkippable, at one that refuses the player's skip-all).
    void skipAnimations(bool onlyAutoSkippable);
    void removeActorFromAnimations(const Actor* actor);
    const std::vector<std::shared_ptr<TasksAnimation>>& getAnimations() const { return m_animations; }
    // The scripts' animation hook (a missing one is reported and reads as nil).
    void callAnimationHook(const char* name, TasksAnimation* animation);

    const TaskList& getQueue() const { return m_queue; }
    const TaskList& getRunning() const { return m_running; }
    bool isSkipping() const { return m_skipping; }
    void setSkipping(bool skipping) { m_skipping = skipping; }

    // Raised whenever what a queue offers to whom may have changed: a queue gained or lost a task,
    // a task changed its actor or an actor died. An actor to whom nothing was on offer need not
    // look again until it moves.
    static uint64_t offerEpoch() { return s_offerEpoch; }
    static void noteOfferChange() { ++s_offerEpoch; }
    // An actor died: its tasks are cancelled at the next tick of their system.
    static void noteActorDeath()
    {
        ++s_actorDeaths;
        ++s_offerEpoch;
    }

private:
    // The task system's own script hook; a missing one is reported by the bridge and reads as nil.
    NX2::LuaVar callHook(const char* name, const NX2::LuaObject* object);
    void runAnimations(int ms);
    void dropAnimation(const TasksAnimation* animation);
    void queueTask(const std::shared_ptr<Task>& task, bool atFront);
    // Every occurrence leaves the queue (only the first with firstOnly).
    void removeFromQueue(const Task* task, bool firstOnly);
    void removeFromRunning(const Task* task, bool firstOnly);
    void cancelTasksOfDeadActors();
    // The actor's queued tasks, then its running ones as they stand, that the filter accepts.
    void cancelTasksFor(Actor* actor, const TaskPredicate& filter);
    // A snapshot list of its own for each nested walk, kept for reuse so steady frames allocate nothing.
    TaskList& takeScratch();
    void returnScratch(TaskList& list);

    std::vector<std::shared_ptr<TasksAnimation>> m_animations;
    TaskList m_queue;
    TaskList m_running;
    bool m_skipping = false;
    uint64_t m_deathsSeen = 0;
    std::deque<TaskList> m_scratch;
    size_t m_scratchDepth = 0;

    static uint64_t s_offerEpoch;
    static uint64_t s_actorDeaths;
};
