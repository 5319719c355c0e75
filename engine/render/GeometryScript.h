#pragma once
// Geometry handed to scripts (the readers of script descriptions are declared with their types).

#include "engine/render/Geometry.h"

namespace NX2 {

class LuaState;

// A new table of the state with the number fields "x" and "y".
LuaVar newPointTable(LuaState* state, const PointF& point);

} // namespace NX2
