#pragma once
// Engine objects that scripts see as light userdata holding the object's address (images, image
// frames). A script may keep such a value after every owner has let the object go, so a value
// is only turned back into an object while the object it was made from still lives; any other
// address, a stale one included, names no object.

#include "engine/script/BaseObject.h"
#include "engine/script/LuaVar.h"

#include <memory>

namespace NX2 {

// The light userdata of the object; nil for none.
LuaVar makeObjectHandle(LuaState* state, const std::shared_ptr<BaseObject>& object);
// The live object a light userdata made by makeObjectHandle names; null for any other value.
std::shared_ptr<BaseObject> objectFromHandle(const LuaVar& value);

template <typename T>
std::shared_ptr<T> objectFromHandleAs(const LuaVar& value)
{
    return std::dynamic_pointer_cast<T>(objectFromHandle(value));
}

} // namespace NX2
