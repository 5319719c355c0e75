#pragma once
// A sprite that shows a particle effect.

#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"

#include <memory>
#include <utility>

namespace NX2 {

class ParticleLibrary;

class ParticleEffect : public Sprite {
public:
    ParticleEffect() { setLuaClass("ParticleEffect"); }
    // The effect of one emitter of the library.
    ParticleEffect(std::shared_ptr<ParticleLibrary> library, const utf8string& emitterName)
        : m_library(std::move(library)), m_emitterName(emitterName)
    {
        setLuaClass("ParticleEffect");
    }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ParticleEffect", "Sprite", &Sprite::registerClass, nullptr);
    }

    // Starts the effect from its beginning. The particle kit comes later: nothing runs yet.
    void start() {}

    const std::shared_ptr<ParticleLibrary>& getLibrary() const { return m_library; }
    const utf8string& getEmitterName() const { return m_emitterName; }

private:
    std::shared_ptr<ParticleLibrary> m_library;
    utf8string m_emitterName;
};

} // namespace NX2
