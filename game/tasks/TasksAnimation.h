#pragma once
// A scene that several actors play together: a modifier group whose contents are their tasks.
// While it exists the scheduler starts no new task for the actors it lists (for any actor while
// it is exclusive).

#include "engine/modifiers/ModifierGroup.h"

#include <vector>

class Actor;

class TasksAnimation : public NX2::ModifierGroup {
public:
    explicit TasksAnimation(const NX2::utf8string& name = NX2::utf8string());
    ~TasksAnimation() override;

    bool isExclusive() const { return m_exclusive; }
    void setExclusive(bool exclusive) { m_exclusive = exclusive; }
    // Not owned; a destroyed actor takes itself out.
    const std::vector<Actor*>& getActors() const { return m_actors; }
    bool listsActor(const Actor* actor) const;
    // Appends the actor unless it is null or listed already.
    void addActor(Actor* actor);
    void removeActor(const Actor* actor);

private:
    std::vector<Actor*> m_actors;
    bool m_exclusive = false;
};
