#pragma once
// What a part of a scene covers of the screen, in window units: a sprite's own rectangle (its
// picture, a button's frame) or the glyphs a label draws, every layer's, where they are drawn (not
// its box, which holds the font's whole line height).

#include "engine/render/Quad.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Label.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace NX2Test {

struct Area {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    bool any = false;

    bool empty() const { return !(right > left && bottom > top); }
    void add(NX2::PointF p)
    {
        if (!any) {
            any = true;
            left = right = p.x;
            top = bottom = p.y;
            return;
        }
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Drawn pixels of a window's scale of at most one half: a unit's grace either way.
    bool overlaps(const Area& other) const
    {
        return left + 1.0f < other.right && other.left + 1.0f < right && top + 1.0f < other.bottom &&
               other.top + 1.0f < bottom;
    }
    bool inside(const Area& outer) const
    {
        return left + 1.0f >= outer.left && top + 1.0f >= outer.top && right - 1.0f <= outer.right &&
               bottom - 1.0f <= outer.bottom;
    }
    std::string str() const
    {
        std::ostringstream out;
        out << "(" << left << ", " << top << ")-(" << right << ", " << bottom << ")";
        return out.str();
    }
};

inline Area boxOf(const NX2::Sprite& sprite)
{
    const NX2::Point_t<float> size = sprite.getSize();
    Area area;
    area.add(sprite.toGlobal(0.0f, 0.0f));
    area.add(sprite.toGlobal(size.x, size.y));
    return area;
}

inline Area textOf(const NX2::Label& label)
{
    Area area;
    for (const auto& layer : label.getGlyphLists())
        for (const auto& quad : layer)
            if (quad)
                for (const NX2::Vertex& corner : quad->vertices)
                    area.add(label.toGlobal(corner.x, corner.y));
    return area;
}

} // namespace NX2Test
