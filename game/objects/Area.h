#pragma once
// A named part of a level that knows where characters come in and where they go out, in level
// coordinates.

#include "engine/app/NXVector.h"
#include "engine/render/Geometry.h"
#include "engine/scene/Sprite.h"
#include "engine/script/ObjectFactory.h"

class Area : public NX2::Sprite {
public:
    using AreaFactory = NX2::NodeFactoryOf<Area>;

    Area();
    ~Area() override;

    // Declares "Sprite" first when missing, then "Area" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The sprite keys, then "entranceList" and "exitList"; the points are appended to those held.
    void setup(const NX2::LuaVar& description) override;

    // The first exit, (0, 0) without one.
    void getExit(NX2::Point_t<float>& out) const;

    const NX2::NXVector<NX2::Point_t<float>>& getEntrances() const { return m_entrances; }
    const NX2::NXVector<NX2::Point_t<float>>& getExits() const { return m_exits; }

private:
    NX2::NXVector<NX2::Point_t<float>> m_entrances;
    NX2::NXVector<NX2::Point_t<float>> m_exits;
};
