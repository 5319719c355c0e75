#pragma once
// A video decoded from an Ogg Theora stream.

#include "engine/media/Video.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class TheoraVideo : public Video {
public:
    TheoraVideo() { setLuaClass("TheoraVideo"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "TheoraVideo", "Video", &Video::registerClass, nullptr);
    }
};

} // namespace NX2
