/*
 * Parses, resolves and writes anchor points. The nine names index TYPE_NAMES as a 3×3 grid in row
 * order, which resolve turns into coordinates inside a box. load accepts a bare name, a table with
 * a type, or an x/y pair; save writes the full form and saveIfSet the compact one.
 */
#include "engine/widgets/AnchorPoint.h"

#include "engine/script/LuaVar.h"

#include <cmath>
#include <cstring>

namespace NX2 {

const char* const AnchorPoint::TYPE_NAMES[NAMED_TYPES] = {
    "topLeft", "top", "topRight", "left", "center", "right", "bottomLeft", "bottom", "bottomRight",
};

int32_t AnchorPoint::typeOfName(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < NAMED_TYPES; ++i)
        if (std::strcmp(name, TYPE_NAMES[i]) == 0)
            return i;
    return -1;
}

void AnchorPoint::resolve(float w, float h)
{
    if (!isNamed())
        return;
    // The index splits into grid cells: RIGHT (5) is column 2, row 1, giving (w, h/2). CENTER in a
    // 101×51 box is (50.5, 25.5), floored to (50, 25) when roundDown is set.
    const int32_t column = type % 3;
    const int32_t row = type / 3;
    x = column == 0 ? 0.0f : column == 1 ? w * 0.5f : w;
    y = row == 0 ? 0.0f : row == 1 ? h * 0.5f : h;
    if (roundDown) {
        x = std::floor(x);
        y = std::floor(y);
    }
}

AnchorPoint AnchorPoint::load(const LuaVar& value)
{
    AnchorPoint point;
    if (value.isString()) {
        const int32_t named = typeOfName(value.toString().c_str());
        // An unknown bare string gives top-left. A string carries no roundDown, so that flag stays
        // true.
        point.type = named >= 0 ? named : TOP_LEFT;
        return point;
    }
    if (!value.isTable())
        return point;
    value.readBool("roundDown", point.roundDown);
    const LuaVar type = value.getFirstOf("type");
    if (type.isString()) {
        const int32_t named = typeOfName(type.toString().c_str());
        // An unknown type name keeps top-left but still returns, so x and y are not read.
        if (named >= 0)
            point.type = named;
        return point;
    }
    float x = 0.0f, y = 0.0f;
    const bool hasX = value.readFloat("x", x) || value.readFloatAt(1, x);
    // Both coordinates are needed: named keys are tried before positional ones, and an x without a
    // y leaves the default point.
    if (hasX && (value.readFloat("y", y) || value.readFloatAt(2, y))) {
        point.type = EXPLICIT;
        point.x = x;
        point.y = y;
    }
    return point;
}

void AnchorPoint::save(LuaVar& value) const
{
    value.ensureTable();
    value["roundDown"] = roundDown;
    if (isNamed())
        value["type"] = TYPE_NAMES[type];
    value["x"] = static_cast<double>(x);
    value["y"] = static_cast<double>(y);
}

void AnchorPoint::saveIfSet(LuaVar& value) const
{
    // The bare name suffices only with roundDown true, because load of a string keeps that
    // default.
    if (isNamed() && roundDown) {
        value = TYPE_NAMES[type];
        return;
    }
    value.ensureTable();
    if (!roundDown)
        value["roundDown"] = false;
    if (isNamed()) {
        value["type"] = TYPE_NAMES[type];
    } else {
        value["x"] = static_cast<double>(x);
        value["y"] = static_cast<double>(y);
    }
}

} // namespace NX2
