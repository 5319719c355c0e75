#pragma once
// The unit of timed behaviour, ticked once per frame within a modifier tree.

#include "engine/script/BaseObject.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaObject.h"

#include <memory>

namespace NX2 {

class Modifier : public BaseObject, public LuaObject {
public:
    // Ticks the modifiers below this one; each at most once per frame stamp.
    virtual void tickChildren(int /*ms*/, int /*frameStamp*/) {}
    // Takes finished and cancelled modifiers out of the tree below root.
    static void purgeTree(const std::shared_ptr<Modifier>& /*root*/) {}

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "Modifier", "LuaObject", &LuaObject::registerClass, nullptr);
    }
};

} // namespace NX2
