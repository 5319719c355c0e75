#pragma once
// A piece of work an actor does. A task is a modifier, so it runs in one of two ways: queued in
// the level's task system, whose scheduler starts, updates, finishes and cancels it for its actor,
// or placed in a modifier tree (a scripted animation), whose start, tick and finish reach the same
// steps through the task system. The modifier's start and finish and the task's own (taskStart,
// taskFinish) are different operations: the first pair is the tree's, the second the system's.
//
// A task watches its actor through the actor's node: once that node is gone the task has no actor.

#include "engine/modifiers/Modifier.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/Timer.h"
#include "game/tasks/Target.h"

#include <cstdint>
#include <memory>

class Actor;
class Object;
class TaskSystem;

class Task : public NX2::Modifier {
public:
    using TaskFactory = NX2::SharedFactoryOf<Task>;

    // Each takes the current level's task system (none without a level); duration 0.
    Task();
    explicit Task(Actor* actor);
    // A negative duration never ends by the timer.
    explicit Task(int32_t duration);
    ~Task() override;

    // Declares "Modifier" first when missing, then "Task" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // ---- the modifier side: a task in a modifier tree
    // One update step through the task system; the whole time back once it is done.
    int tick(int ms) override;
    // A true "condition" the actor's setting does not meet drops the task unstarted; otherwise the
    // task system starts it, and a task it does not start is done.
    void start() override;
    // Sets the done flag and lets the task system finish the task, once.
    void finish() override;

    // ---- the task's own operations, in the order kinds know them
    // Asked when the task is queued for its actor; false refuses.
    virtual bool onAdded() { return true; }
    // False makes the task system cancel the task instead of running it.
    virtual bool taskStart() { return true; }
    // Once per frame while running; true when done.
    virtual bool update(int dt) { return updateTimer(dt); }
    virtual void taskFinish() {}
    virtual void taskCancel() {}
    // A click offered by the level; true consumes it.
    virtual bool click(float, float) { return false; }
    // Asked each update while the task system skips; true ends the task.
    virtual bool skip() { return true; }
    // Where the work happens; the scheduler walks the actor there first.
    virtual Target getWorkTarget() const { return Target(); }
    // The object the level keeps under the pointer while this task runs, ahead of its hit test.
    virtual NX2::SmartPtr<Object> getMouseOverObject() const;
    // The timer step: true once the timer has run out, and on every later call.
    virtual bool updateTimer(int dt);

    // The actor while its node lives; null otherwise.
    Actor* getActor() const;
    // An actor that is no node counts as none.
    void setActor(Actor* actor);
    // A name (the current level's node of that name), or an engine object.
    void setActorFromScript(const NX2::LuaVar& value);
    // The task was given an actor whose node has since died.
    bool hasLostActor() const { return m_actor && m_actorNode.isDead(); }
    // Null once the task system has gone.
    TaskSystem* getTaskSystem() const;

    Timer& getTimer() { return m_timer; }
    int32_t getDuration() const { return m_timer.getDuration(); }
    void setDuration(int32_t duration) { m_timer.setDuration(duration); }
    bool isSkippable() const { return m_skippable; }
    void setSkippable(bool skippable) { m_skippable = skippable; }
    bool isSkipped() const { return m_skipped; }
    void setSkipped(bool skipped) { m_skipped = skipped; }

    // ---- the task system's bookkeeping
    // Set for good when its finish or cancel begins: a second one does nothing.
    bool hasEnded() const { return m_ended; }
    void markEnded() { m_ended = true; }
    // How often the task stands in its system's queue.
    int32_t getQueuedCount() const { return m_queuedCount; }
    void addQueuedCount(int32_t delta) { m_queuedCount += delta; }

private:
    Actor* m_actor = nullptr;
    NX2::WeakRef<NX2::GameNode> m_actorNode;
    NX2::WeakRef<TaskSystem> m_taskSystem;
    Timer m_timer;
    bool m_skippable = true;
    bool m_skipped = false;
    bool m_ended = false;
    int32_t m_queuedCount = 0;
};
