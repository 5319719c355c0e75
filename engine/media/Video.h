#pragma once
// A sprite that shows a playing video.

#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class Video : public Sprite {
public:
    Video() { setLuaClass("Video"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "Video", "Sprite", &Sprite::registerClass, nullptr);
    }
};

} // namespace NX2
