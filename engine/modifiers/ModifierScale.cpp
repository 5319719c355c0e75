/*
 * Animates the scale or skew of a GraphicsSettings target along two independent axes. ModifierAxes
 * holds each axis's start and end and can capture the start in start(). In apply() it blends each
 * applied axis by the fraction from its base class, using the subclass's read, write and
 * relativeEnd: for a relative end, scale multiplies and skew adds. The makers build one of the
 * two, choose which axes apply, choose whether to capture the start or keep a given one, and then
 * bind the target.
 */
#include "engine/modifiers/ModifierScale.h"

#include "engine/render/GraphicsSettings.h"
#include "engine/scene/GameNode.h"

namespace NX2 {

// ---- axes --------------------------------------------------------------------------------------

void ModifierAxes::setTarget(GraphicsSettings* settings)
{
    bindDrawState(*this, settings);
}

void ModifierAxes::setClient(GameNode* node)
{
    // A node that is not a GraphicsSettings is bound as a null target.
    bindDrawState(*this, dynamic_cast<GraphicsSettings*>(node));
}

void ModifierAxes::start()
{
    // Without CAPTURE_START, the startX and startY already set are used as they are.
    if (!(getOptions() & CAPTURE_START))
        return;
    SmartPtr<GameNode> hold;
    if (const GraphicsSettings* target = lockDrawState(*this, hold)) {
        const PointF current = read(*target);
        startX = current.x;
        startY = current.y;
    }
}

void ModifierAxes::apply()
{
    const bool relative = (getOptions() & RELATIVE_END) != 0;
    const float fraction = getFraction();
    // Example for scale: a start of 2 and an end of 1.5 with RELATIVE_END give 3, and a fraction
    // of 0.5 writes 2.5.
    const float toX = relative ? relativeEnd(startX, endX) : endX;
    const float toY = relative ? relativeEnd(startY, endY) : endY;
    SmartPtr<GameNode> hold;
    GraphicsSettings* target = lockDrawState(*this, hold);
    // Nothing is written when the target cannot be locked.
    if (!target)
        return;
    // An axis that is not applied keeps whatever value the target already has.
    if (applyX)
        write(*target, true, (toX - startX) * fraction + startX);
    if (applyY)
        write(*target, false, (toY - startY) * fraction + startY);
}

// ---- scale and skew ----------------------------------------------------------------------------

ModifierScale::ModifierScale(int32_t duration, bool relative, const CurvePair& curves, float x, float y)
    : ModifierAxes(duration, 1, curves)
{
    endX = x;
    endY = y;
    // The start is always read from the target in start(); scaleFromTo clears this option again to
    // keep its own start.
    setOptions(getOptions() | CAPTURE_START | (relative ? uint32_t(RELATIVE_END) : 0u));
}

PointF ModifierScale::read(const GraphicsSettings& target) const
{
    return target.getScale();
}

void ModifierScale::write(GraphicsSettings& target, bool x, float value) const
{
    if (x)
        target.setScaleX(value);
    else
        target.setScaleY(value);
}

PointF ModifierSkew::read(const GraphicsSettings& target) const
{
    return {target.getSkewX(), target.getSkewY()};
}

void ModifierSkew::write(GraphicsSettings& target, bool x, float value) const
{
    if (x)
        target.setSkewX(value);
    else
        target.setSkewY(value);
}

// ---- makers ------------------------------------------------------------------------------------

namespace {

template <typename T>
std::shared_ptr<T> bound(const std::shared_ptr<T>& modifier, GraphicsSettings* settings)
{
    modifier->setTarget(settings);
    return modifier;
}

// From the given start to the end, nothing captured.
std::shared_ptr<ModifierScale> scaleFromTo(GraphicsSettings* settings, int32_t duration, const CurvePair& curves,
                                           float startX, float startY, float endX, float endY, bool applyX,
                                           bool applyY)
{
    auto modifier = std::make_shared<ModifierScale>(duration, false, curves, endX, endY);
    // Cleared so that start() does not replace the given start with the current scale.
    modifier->setOptions(modifier->getOptions() & ~uint32_t(ModifierFraction::CAPTURE_START));
    modifier->startX = startX;
    modifier->startY = startY;
    modifier->applyX = applyX;
    modifier->applyY = applyY;
    return bound(modifier, settings);
}

} // namespace

std::shared_ptr<ModifierScale> makeModifierScale(GraphicsSettings* settings, int32_t duration, const CurvePair& curves,
                                                 float scale)
{
    // Both axes go from the captured current scale to scale.
    return bound(std::make_shared<ModifierScale>(duration, false, curves, scale, scale), settings);
}

std::shared_ptr<ModifierScale> makeModifierScaleForNode(GraphicsSettings* settings, int32_t duration, bool relative,
                                                        const CurvePair& curves, float endX, float endY)
{
    return bound(std::make_shared<ModifierScale>(duration, relative, curves, endX, endY), settings);
}

std::shared_ptr<ModifierScale> makeModifierScaleY(GraphicsSettings* settings, int32_t duration,
                                                  const CurvePair& curves, float endY)
{
    // The endX of 1 is never reached, because X is not applied.
    auto modifier = std::make_shared<ModifierScale>(duration, false, curves, 1.0f, endY);
    modifier->applyX = false;
    return bound(modifier, settings);
}

std::shared_ptr<ModifierScale> makeModifierScaleFromTo(GraphicsSettings* settings, float startX, float startY,
                                                       float endX, float endY, int32_t duration,
                                                       const CurvePair& curves)
{
    // Axes are compared exactly: a start of (1, 2) and an end of (1, 3) apply only Y.
    return scaleFromTo(settings, duration, curves, startX, startY, endX, endY, startX != endX, startY != endY);
}

std::shared_ptr<ModifierScale> makeModifierScaleX(GraphicsSettings* settings, const CurvePair& curves, float startX,
                                                  float endX)
{
    // Y is given 1.0 but not applied, so only X moves, over 400 ms.
    return scaleFromTo(settings, 400, curves, startX, 1.0f, endX, 1.0f, true, false);
}

std::shared_ptr<ModifierScale> makeModifierScaleUniformFromTo(GraphicsSettings* settings, int32_t duration,
                                                              const CurvePair& curves, float start, float end)
{
    return scaleFromTo(settings, duration, curves, start, start, end, end, true, true);
}

std::shared_ptr<ModifierScale> makeModifierScaleYFromTo(GraphicsSettings* settings, int32_t duration,
                                                        const CurvePair& curves, float startY, float endY)
{
    return scaleFromTo(settings, duration, curves, 1.0f, startY, 1.0f, endY, false, true);
}

std::shared_ptr<ModifierSkew> makeModifierSkew(GraphicsSettings* settings, int32_t duration, const CurvePair& curves,
                                               float endX, float endY)
{
    auto modifier = std::make_shared<ModifierSkew>(duration, curves);
    modifier->endX = endX;
    modifier->endY = endY;
    // The current skew is captured as the start. This maker adds no RELATIVE_END, so endX and endY
    // are taken as absolute values.
    modifier->setOptions(modifier->getOptions() | ModifierFraction::CAPTURE_START);
    return bound(modifier, settings);
}

std::shared_ptr<ModifierSkew> makeModifierSkewX(GraphicsSettings* settings, const CurvePair& curves, float startX,
                                                float endX)
{
    auto modifier = std::make_shared<ModifierSkew>(200, curves);
    // CAPTURE_START is not added here, so start() leaves the given startX; Y is not applied.
    modifier->startX = startX;
    modifier->endX = endX;
    modifier->applyY = false;
    return bound(modifier, settings);
}

} // namespace NX2
