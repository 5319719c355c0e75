/*
 * Animates a sprite's clip rectangle toward a fixed end rectangle, moving each of x, y, width and
 * height by the modifier's fraction from the rectangle captured at start.
 */
#include "engine/modifiers/ModifierClipRect.h"

#include "engine/render/Clipping.h"
#include "engine/scene/Sprite.h"

namespace NX2 {

namespace {

// Locks the client into hold, which keeps the node alive while the caller uses the returned
// pointer; null when the client is gone or is not a sprite.
Sprite* lockSprite(const Modifier& modifier, SmartPtr<GameNode>& hold)
{
    hold = modifier.lockClient();
    return dynamic_cast<Sprite*>(hold.get());
}

} // namespace

ModifierClipRect::ModifierClipRect(const RectangleF& end, int32_t duration, const CurvePair& curves)
    : ModifierProperty(duration, 1, curves)
    , m_endRect(end)
{
    setOptions(getOptions() | CAPTURE_START);
}

void ModifierClipRect::start()
{
    if (!(getOptions() & CAPTURE_START))
        return;
    SmartPtr<GameNode> hold;
    const Sprite* sprite = lockSprite(*this, hold);
    const std::shared_ptr<Fans_t>& shape = sprite ? sprite->getClipShape() : nullptr;
    // With no sprite, no clip shape or a shape without a rectangle, the start rectangle keeps its
    // earlier value.
    if (shape && shape->rectangle)
        m_startRect = *shape->rectangle;
}

void ModifierClipRect::apply()
{
    SmartPtr<GameNode> hold;
    Sprite* sprite = lockSprite(*this, hold);
    if (!sprite)
        return;
    const float f = getFraction();
    // For example, x from 0 to 100 at fraction 0.25 gives 25; an eased fraction outside 0 to 1
    // carries the rectangle past either end.
    auto lerp = [f](float a, float b) { return a + (b - a) * f; };
    sprite->setClipRectangle({lerp(m_startRect.x, m_endRect.x), lerp(m_startRect.y, m_endRect.y),
                              lerp(m_startRect.width, m_endRect.width), lerp(m_startRect.height, m_endRect.height)});
}

std::shared_ptr<ModifierClipRect> makeModifierClipRect(Sprite* sprite, const RectangleF& end, int32_t duration,
                                                       const CurvePair& curves)
{
    auto modifier = std::make_shared<ModifierClipRect>(end, duration, curves);
    modifier->setClient(sprite);
    return modifier;
}

} // namespace NX2
