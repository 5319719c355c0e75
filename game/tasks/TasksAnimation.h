#pragma once
// A scene that several actors play together under one name: a modifier group whose contents are
// their tasks (side by side) and whose children follow them. It belongs to no modifier tree: the
// level's task system ticks it, drops it once it has finished or was cancelled, and tells the
// scripts when it starts and ends. It waits until its actors are idle (the whole level, while it
// is exclusive), locks them while it runs so their own schedulers stand still, and releases them
// when it finishes.
//
// The actors are watched through their nodes: one that has gone counts as idle and is no longer
// listed, even when nothing told the animation.

#include "engine/app/Lockable.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/Timer.h"

#include <cstdint>
#include <vector>

class Actor;

class TasksAnimation : public NX2::ModifierGroup {
public:
    using TasksAnimationFactory = NX2::SharedFactoryOf<TasksAnimation>;
    // How long an animation the player has seen before runs before it may be skipped.
    static constexpr int32_t SKIP_DELAY = 1000;
    // The stamp its members are ticked with. The animation runs outside every tree, so no member
    // carries it: what a script adds during the frame runs at once, as in any frame.
    static constexpr uint32_t TICK_STAMP = 0xFFFFFFFEu;

    explicit TasksAnimation(const NX2::utf8string& name = NX2::utf8string());
    // Locks still held are released.
    ~TasksAnimation() override;

    // Declares "ModifierGroup" first when missing, then "TasksAnimation" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The start gate, the skip timer, the contents and then the children; finished members leave,
    // and once none remain the animation finishes and tells the scripts (unless told already).
    int tickChildren(int ms, uint32_t stamp) override;
    // Once: sets the done bit and releases the locks.
    void finish() override;

    // Exclusive: nothing runs in the level; otherwise every live actor's running list is empty.
    bool canStart() const;
    // The done bit itself: a group counts as done whenever its contents are empty.
    bool hasDoneBit() const { return (getState() & DONE) != 0; }
    bool isStarted() const { return m_started; }
    // Always skippable, or seen before and running for a second without an unskippable task.
    bool isSkippableNow() const;
    // A task of this modifier's children or contents, at any depth, must not be skipped.
    static bool containsUnskippableTask(const NX2::Modifier& modifier);

    bool isExclusive() const { return m_exclusive; }
    void setExclusive(bool exclusive) { m_exclusive = exclusive; }
    bool isAnimSkippable() const { return m_animSkippable; }
    void setAnimSkippable(bool skippable) { m_animSkippable = skippable; }
    bool allowsAutoSkip() const { return m_allowAutoSkip; }
    void setAllowAutoSkip(bool allow) { m_allowAutoSkip = allow; }
    bool isFinishNotified() const { return m_finishNotified; }
    void setFinishNotified(bool notified) { m_finishNotified = notified; }
    Timer& getTimer() { return m_timer; }
    const Timer& getTimer() const { return m_timer; }

    // The listed actors that still live, in the order given.
    std::vector<Actor*> getActors() const;
    bool listsActor(const Actor* actor) const;
    // Appends the actor unless it is null, no node, or listed already.
    void addActor(Actor* actor);
    void removeActor(const Actor* actor);

private:
    struct Member {
        Actor* actor;
        NX2::WeakRef<NX2::GameNode> node;
        bool isAlive() const { return node.peek() != nullptr; }
    };
    void releaseLocks();

    std::vector<Member> m_actors;
    std::vector<NX2::LockHolder> m_locks;
    bool m_exclusive = false;
    bool m_started = false;
    Timer m_timer{SKIP_DELAY, true};
    bool m_animSkippable = true;
    bool m_finishNotified = false;
    bool m_allowAutoSkip = true;
};
