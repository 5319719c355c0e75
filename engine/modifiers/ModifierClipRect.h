#pragma once
// A sprite's clip rectangle {x, y, width, height} (in its parent's space) over time.

#include "engine/modifiers/ModifierAlpha.h"
#include "engine/render/Geometry.h"

namespace NX2 {

class Sprite;

class ModifierClipRect : public ModifierProperty {
public:
    ModifierClipRect() = default;
    // From the sprite's current clip rectangle (all 0 when it has none).
    ModifierClipRect(const RectangleF& end, int32_t duration, const CurvePair& curves);

    // Captures only: it takes no inherited client.
    void start() override;

private:
    void apply() override;

    RectangleF m_startRect{0.0f, 0.0f, 0.0f, 0.0f};
    RectangleF m_endRect{0.0f, 0.0f, 0.0f, 0.0f};
};

std::shared_ptr<ModifierClipRect> makeModifierClipRect(Sprite* sprite, const RectangleF& end, int32_t duration,
                                                       const CurvePair& curves);

} // namespace NX2
