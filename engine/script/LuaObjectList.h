#pragma once
// Script views of native object lists.

#include "engine/script/LuaObject.h"

namespace NX2 {

// A fresh array of the objects' tables in the order given, made in the state of the owner's table.
template <typename Range>
LuaVar tablesOf(const LuaVar& owner, const Range& objects)
{
    LuaVar list = owner.newTable();
    for (const auto* object : objects)
        list.append(object->getLuaTable());
    return list;
}

} // namespace NX2
