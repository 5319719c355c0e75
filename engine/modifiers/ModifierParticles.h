#pragma once
// Spawns a particle effect into its client at every repeat boundary, the last one included: a
// number of effects one duration apart, the first at once for a duration of 0. The effects live
// on as children of the client after the modifier is done; without a live client none is made.

#include "engine/modifiers/ModifierFraction.h"
#include "engine/render/Geometry.h"

namespace NX2 {

class ParticleLibrary;

class ModifierParticles : public ModifierFraction {
public:
    ModifierParticles(std::shared_ptr<ParticleLibrary> library, const utf8string& emitterName, int duration,
                      int repeatCount, float x, float y, float scale);

    void onRepeat(bool last) override;

    const utf8string& getEmitterName() const { return m_emitterName; }
    PointF getSpawnPoint() const { return {m_spawnX, m_spawnY}; }

private:
    float m_spawnX;
    float m_spawnY;
    std::shared_ptr<ParticleLibrary> m_particleLibrary;
    utf8string m_emitterName;
    float m_effectScale;
};

// One effect at once at (x, y) in the node.
std::shared_ptr<ModifierParticles> makeModifierParticles(GameNode* node, std::shared_ptr<ParticleLibrary> library,
                                                         const utf8string& emitterName, float x, float y,
                                                         float scale);
std::shared_ptr<ModifierParticles> makeModifierParticlesForNode(GameNode* node,
                                                                std::shared_ptr<ParticleLibrary> library,
                                                                const utf8string& emitterName, float scale);
// One effect a second, repeatCount times.
std::shared_ptr<ModifierParticles> makeModifierParticlesTimed(GameNode* node,
                                                              std::shared_ptr<ParticleLibrary> library,
                                                              const utf8string& emitterName, float x, float y,
                                                              int repeatCount, float scale);

} // namespace NX2
