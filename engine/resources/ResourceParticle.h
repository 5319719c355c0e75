#pragma once
// The resource kind "Pyro": a particle effect file loaded into a particle library. A library a
// running effect still holds survives an unload and is taken back by the next load.

#include "engine/resources/ResourceObject.h"

#include <memory>

namespace NX2 {

class ParticleLibrary;

class ResourceParticle : public ResourceObject {
public:
    ResourceParticle() = default;
    ~ResourceParticle() override = default;

    static void registerClass(LuaState* state);

    void load(ResourceManager* manager) override;
    void unload() override;
    bool isAvailable() const override { return m_library || !m_weakLibrary.expired(); }

    std::shared_ptr<ParticleLibrary> getLibrary() const;

private:
    std::shared_ptr<ParticleLibrary> m_library;
    std::weak_ptr<ParticleLibrary> m_weakLibrary;
};

} // namespace NX2
