#include "game/tasks/TasksAnimation.h"

#include <algorithm>

using namespace NX2;

TasksAnimation::TasksAnimation(const utf8string& name) : ModifierGroup(name) {}

TasksAnimation::~TasksAnimation() = default;

bool TasksAnimation::listsActor(const Actor* actor) const
{
    return std::find(m_actors.begin(), m_actors.end(), actor) != m_actors.end();
}

void TasksAnimation::addActor(Actor* actor)
{
    if (actor && !listsActor(actor))
        m_actors.push_back(actor);
}

void TasksAnimation::removeActor(const Actor* actor)
{
    m_actors.erase(std::remove(m_actors.begin(), m_actors.end(), actor), m_actors.end());
}
