#pragma once
// A sprite that shows a particle effect.

#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class ParticleEffect : public Sprite {
public:
    ParticleEffect() { setLuaClass("ParticleEffect"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ParticleEffect", "Sprite", &Sprite::registerClass, nullptr);
    }
};

} // namespace NX2
