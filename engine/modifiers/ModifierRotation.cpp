/*
 * Turns a GraphicsSettings target's rotation over time, counting its own elapsed milliseconds. The
 * spin constructor fixes both angles up front, one full turn apart, and tick repeats that turn
 * with no end of its own. The other constructor has start() capture the current angle, and tick
 * eases from it toward endAngle() until the duration is used up; finish() then pins the final
 * angle. Every write goes through lockDrawState, so a target that cannot be locked is skipped.
 */
#include "engine/modifiers/ModifierRotation.h"

#include "engine/app/Numeric.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/scene/GameNode.h"

namespace NX2 {

namespace {

// 2π, one full turn; the spin constructor puts the end angle this far from the start.
constexpr float FULL_TURN = 6.2831855f;

} // namespace

// Clockwise adds the turn, and otherwise it is subtracted. No CAPTURE_START is set, so start()
// keeps the given startRotation.
ModifierRotation::ModifierRotation(Kind, int32_t duration, bool clockwise, const CurvePair& curves, float startRotation)
    : m_startRotation(startRotation)
    , m_endRotation(clockwise ? startRotation + FULL_TURN : startRotation - FULL_TURN)
    , m_duration(duration)
    , m_curves(curves)
    , m_spin(true)
{
    setLuaClass("Modifier");
}

ModifierRotation::ModifierRotation(int32_t duration, bool relative, const CurvePair& curves, float endRotation)
    : m_endRotation(endRotation)
    , m_duration(duration)
    , m_curves(curves)
{
    setOptions(getOptions() | ModifierFraction::CAPTURE_START | (relative ? uint32_t(ModifierFraction::RELATIVE_END) : 0u));
    setLuaClass("Modifier");
}

void ModifierRotation::setTarget(GraphicsSettings* settings)
{
    bindDrawState(*this, settings);
}

void ModifierRotation::setClient(GameNode* node)
{
    // A node that is not a GraphicsSettings is bound as a null target.
    bindDrawState(*this, dynamic_cast<GraphicsSettings*>(node));
}

void ModifierRotation::start()
{
    if (!(getOptions() & ModifierFraction::CAPTURE_START))
        return;
    SmartPtr<GameNode> hold;
    if (const GraphicsSettings* target = lockDrawState(*this, hold))
        m_startRotation = target->getRotation();
}

float ModifierRotation::endAngle() const
{
    // Example: a captured start of 1.0 and a relative end of 0.5 give 1.5.
    return (getOptions() & ModifierFraction::RELATIVE_END) ? m_endRotation + m_startRotation : m_endRotation;
}

int ModifierRotation::tick(int ms)
{
    m_elapsed += ms;
    if (m_spin) {
        // A spin without a duration stands at its start angle rather than dividing by zero.
        const float t = m_duration > 0 ? wrapValue(float(m_elapsed) / float(m_duration), 1.0f) : 0.0f;
        // Example: duration 1000 and 2500 ms elapsed give 2.5, which wraps to 0.5, halfway round
        // the third turn. Returning -1 keeps the spin running.
        write((m_endRotation - m_startRotation) * blendCurves(m_curves, t) + m_startRotation);
        return -1;
    }
    // This also catches a duration of 0 on the first tick, so the division below never sees zero.
    // Example: with duration 300 and 330 ms elapsed, the step finishes and returns 30 ms to what
    // follows.
    if (m_elapsed >= m_duration) {
        const int left = m_elapsed - m_duration;
        finish();
        return left;
    }
    const float t = float(m_elapsed) / float(m_duration);
    write((endAngle() - m_startRotation) * blendCurves(m_curves, t) + m_startRotation);
    return -1;
}

void ModifierRotation::finish()
{
    m_elapsed = m_duration;
    // A spin ends back at its start angle; the other kind ends exactly on its end angle.
    write(m_spin ? m_startRotation : endAngle());
    Modifier::finish();
}

void ModifierRotation::write(float rotation)
{
    SmartPtr<GameNode> hold;
    if (GraphicsSettings* target = lockDrawState(*this, hold))
        target->setRotation(rotation);
}

std::shared_ptr<ModifierRotation> makeModifierRotation(GraphicsSettings* settings, int32_t duration, bool clockwise,
                                                       float startRotation, const CurvePair& curves)
{
    auto modifier =
        std::make_shared<ModifierRotation>(ModifierRotation::SPIN, duration, clockwise, curves, startRotation);
    modifier->setTarget(settings);
    return modifier;
}

std::shared_ptr<ModifierRotation> addModifierRotation(GraphicsSettings* settings, int32_t duration, bool relative,
                                                      const CurvePair& curves, float endRotation)
{
    auto modifier = std::make_shared<ModifierRotation>(duration, relative, curves, endRotation);
    modifier->setTarget(settings);
    return modifier;
}

} // namespace NX2
