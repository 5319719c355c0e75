/*
 * Builds modifiers that drop particle effects into a game node. The constructor passes duration
 * and repeat count to ModifierFraction. onRepeat does all the work: it checks the client and the
 * emitter, then creates a ParticleEffect, places, scales and starts it, and adds it as a child of
 * the client. The three makers differ only in the numbers they pass: one effect at duration 0, the
 * same at the node's origin, or one every 1000 ms for repeatCount repeats.
 */
#include "engine/modifiers/ModifierParticles.h"

#include "engine/app/Log.h"
#include "engine/media/ParticleEffect.h"
#include "engine/media/ParticleLibrary.h"

#include <set>
#include <utility>

namespace NX2 {

// Spawn point, library, emitter name and scale are stored once and reused unchanged for every
// effect this modifier makes.
ModifierParticles::ModifierParticles(std::shared_ptr<ParticleLibrary> library, const utf8string& emitterName,
                                     int duration, int repeatCount, float x, float y, float scale)
    : ModifierFraction(duration, repeatCount, makeCurvePair(0)), m_spawnX(x), m_spawnY(y),
      m_particleLibrary(std::move(library)), m_emitterName(emitterName), m_effectScale(scale)
{
}

void ModifierParticles::onRepeat(bool)
{
    const SmartPtr<GameNode> client = lockClient();
    if (!client)
        return;
    // An effect that never comes alive never finishes: a timed spawner would pile them up.
    if (!m_particleLibrary || !m_particleLibrary->hasEmitter(m_emitterName)) {
        // The set is static and keyed by emitter name, so each missing name is logged once across
        // all instances, however many repeats or modifiers ask for it.
        static std::set<std::string> reported;
        if (reported.insert(m_emitterName.str()).second)
            logf("No particle emitter '%s' to show\n", m_emitterName.c_str());
        return;
    }
    // Location and scale are set before start() and before the client receives the child.
    SmartPtr<ParticleEffect> effect(new ParticleEffect(m_particleLibrary, m_emitterName));
    effect->setLocation(m_spawnX, m_spawnY);
    effect->setUniformScale(m_effectScale);
    effect->start();
    client->addChild(effect.get());
}

std::shared_ptr<ModifierParticles> makeModifierParticles(GameNode* node, std::shared_ptr<ParticleLibrary> library,
                                                         const utf8string& emitterName, float x, float y, float scale)
{
    // Duration 0 with a repeat count of 1, so a single effect is spawned.
    auto modifier = std::make_shared<ModifierParticles>(std::move(library), emitterName, 0, 1, x, y, scale);
    modifier->setClient(node);
    return modifier;
}

std::shared_ptr<ModifierParticles> makeModifierParticlesForNode(GameNode* node,
                                                                std::shared_ptr<ParticleLibrary> library,
                                                                const utf8string& emitterName, float scale)
{
    // The node's origin is used as the spawn point.
    return makeModifierParticles(node, std::move(library), emitterName, 0.0f, 0.0f, scale);
}

std::shared_ptr<ModifierParticles> makeModifierParticlesTimed(GameNode* node,
                                                              std::shared_ptr<ParticleLibrary> library,
                                                              const utf8string& emitterName, float x, float y,
                                                              int repeatCount, float scale)
{
    // Effects are 1000 ms apart, repeatCount of them.
    auto modifier =
        std::make_shared<ModifierParticles>(std::move(library), emitterName, 1000, repeatCount, x, y, scale);
    modifier->setClient(node);
    return modifier;
}

} // namespace NX2
