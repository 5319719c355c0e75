#pragma once
// A point of a node's box: one of nine named points (resolved against the box size) or an
// explicit offset from the top-left corner. Draw states keep one as anchor and one as pivot.

#include <cstdint>

namespace NX2 {

class LuaVar;

struct AnchorPoint {
    enum Type : int32_t {
        TOP_LEFT = 0,
        TOP,
        TOP_RIGHT,
        LEFT,
        CENTER,
        RIGHT,
        BOTTOM_LEFT,
        BOTTOM,
        BOTTOM_RIGHT,
        EXPLICIT,
    };
    static constexpr int32_t NAMED_TYPES = 9;
    // Indexed by type; the description forms read and write these exact names.
    static const char* const TYPE_NAMES[NAMED_TYPES];

    int32_t type = TOP_LEFT;
    float x = 0.0f;
    float y = 0.0f;
    bool roundDown = true;

    bool isNamed() const { return type >= 0 && type < NAMED_TYPES; }
    // The type of an exact, case-sensitive name; -1 for any other text.
    static int32_t typeOfName(const char* name);

    // Named types take their point in a box of width w and height h (floored when roundDown);
    // an explicit point is kept as it is.
    void resolve(float w, float h);

    // From "center", {type = "right", roundDown = false}, {x = 3, y = 4} or {3, 4}; anything
    // not understood gives the default (top-left, rounded).
    static AnchorPoint load(const LuaVar& value);
    // Full form: {roundDown, type (named types only), x, y}.
    void save(LuaVar& value) const;
    // Compact form: the bare name for a rounded named type, else a table of what differs.
    void saveIfSet(LuaVar& value) const;

    bool operator==(const AnchorPoint& o) const
    {
        return type == o.type && x == o.x && y == o.y && roundDown == o.roundDown;
    }
};

} // namespace NX2
