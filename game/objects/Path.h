#pragma once
// A walk route: points in level coordinates, from the walker's exact start to the goal.

#include "engine/app/NXVector.h"
#include "engine/render/Geometry.h"
#include "engine/script/BaseObject.h"

namespace NX2 {
class LuaVar;
}

class Path : public NX2::BaseObject, public NX2::NXVector<NX2::Point_t<float>> {
public:
    Path() = default;
    ~Path() override = default;

    // Smooths the staircase of cell centres in place: drops the middle of straight runs, slants
    // small sideways jogs and rounds the remaining corners. Each setting comes from the owner's table
    // (the walker's), else from the global table pathSettings, else its default. The first and last
    // points never move.
    void smooth(const NX2::LuaVar& settingsOwner);
};
