/*
 * Keeps a flag of whether the heroine's tray holds products and uses it in the animation lookup.
 * Each tick compares the tray's product count with the flag and replays the current animation only
 * when the flag flips. The candidate lookup then offers the "tray" key while the flag is set.
 */
#include "game/restaurant/Hero.h"

#include "engine/script/LuaBinding.h"
#include "game/orders/Tray.h"
#include "game/shift/CorLevel.h"

using namespace NX2;

Hero::Hero()
{
    setLuaClass("Hero");
}

Hero::Hero(const Hero& other) : CorCharacter(other), m_carryingProducts(other.m_carryingProducts) {}

Hero::~Hero() = default;

void Hero::registerClass(LuaState* state)
{
    registerLuaClass(state, "Hero", "CorCharacter", &CorCharacter::registerClass, &Hero::exportToLua);
}

void Hero::exportToLua(LuaVar&) {}

void Hero::tick(int ms)
{
    CorCharacter::tick(ms);
    const auto* level = dynamic_cast<const CorLevel*>(Level::getLevelPtr());
    const Tray* tray = level ? level->getTray(this) : nullptr;
    if (!tray)
        return;
    const bool carrying = tray->getProductCount() > 0;
    // Replaying only on a change keeps her animation from restarting every frame while the tray
    // stays as it is.
    if (carrying == m_carryingProducts)
        return;
    m_carryingProducts = carrying;
    replayCurrentAnimation();
}

void Hero::getAnimationCandidates(const utf8string& name, CandidateList& candidates)
{
    CorCharacter::getAnimationCandidates(name, candidates);
    if (!m_carryingProducts || getLockCount() > 0)
        return;
    const auto* level = dynamic_cast<const CorLevel*>(Level::getLevelPtr());
    if (level && !level->hasShiftFinished())
        candidates.items.push_back(AnimationCandidate{"tray", TRAY_WORTH});
}

SmartPtr<CorCharacter> Hero::clone() const
{
    return SmartPtr<CorCharacter>(new Hero(*this));
}
