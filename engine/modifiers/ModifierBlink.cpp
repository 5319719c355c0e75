/*
 * Runs a blink of four phases: a hold at the start value, a fade toward the end value, a hold at
 * the end value and a fade back, repeated for a set number of loops or without end.
 * ModifierBlinkBase owns the phase clock and a weakly held list of extra nodes. Each tick it
 * advances the phases and hands the current phase and its elapsed fraction to the subclass's
 * write. On finishing it calls restore, which writes the start value back. ModifierBlink writes
 * alpha to its client and its extra nodes, shaping the fades with curves; ModifierBlinkColor
 * blends colour linearly and keeps every node, its client included, in the extra list.
 */
#include "engine/modifiers/ModifierBlink.h"

#include "engine/render/GraphicsSettings.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/NodeCast.h"

#include <algorithm>

namespace NX2 {

// ---- phase clock -------------------------------------------------------------------------------

ModifierBlinkBase::ModifierBlinkBase(uint32_t fadeIn, uint32_t fadeOut, uint32_t fadedIn, uint32_t fadedOut,
                                     int32_t loops)
    : m_fadeIn(fadeIn), m_fadeOut(fadeOut), m_fadedIn(fadedIn), m_fadedOut(fadedOut),
      m_holdLimit(loops < 1 ? -1 : 2 * loops)
{
    // m_holdLimit counts holds, two per loop (the faded-in and the faded-out one), so loops = 3
    // allows 6. Loops below 1 leave it at -1, which the tests below skip, so the blink runs until
    // it is finished or cancelled from outside.
    setLuaClass("Modifier");
}

int ModifierBlinkBase::tick(int ms)
{
    // A cycle without time would never leave the phase loop.
    if (static_cast<uint64_t>(m_fadeIn) + m_fadeOut + m_fadedIn + m_fadedOut == 0) {
        // The sum is taken in 64 bits so that four long times cannot wrap round to zero; the whole
        // frame is handed on.
        finish();
        return ms;
    }
    // A negative frame time counts as none.
    m_phaseTime += static_cast<uint32_t>(std::max(ms, 0));
    while (m_phaseTime >= m_phaseDuration) {
        m_phaseTime -= m_phaseDuration;
        // Holds are counted as they are entered. Starting in the faded-out hold with no count,
        // loops = 1 (a limit of 2) counts 1 on reaching faded in and 2 on coming back to faded
        // out, which ends the blink there.
        m_phase = (m_phase + 1) % 4;
        switch (m_phase) {
        case FADED_OUT:
            m_phaseDuration = m_fadedOut;
            ++m_holdCount;
            break;
        case FADING_IN: m_phaseDuration = m_fadeIn; break;
        case FADED_IN:
            m_phaseDuration = m_fadedIn;
            ++m_holdCount;
            break;
        default: m_phaseDuration = m_fadeOut; break;
        }
        // Stopping here keeps the leftover exact for what follows, however long the frame.
        if (m_holdLimit > 0 && m_holdCount >= m_holdLimit)
            break;
    }
    if (m_holdLimit > 0 && m_holdCount >= m_holdLimit) {
        finish();
        // The leftover is the time already spent in the phase just entered, which is the part of
        // the frame this blink did not use.
        return static_cast<int>(m_phaseTime);
    }
    // A phase of no length counts as complete.
    const float t = m_phaseDuration == 0 ? 1.0f
                                         : static_cast<float>(m_phaseTime) / static_cast<float>(m_phaseDuration);
    write(m_phase, t);
    return -1;
}

void ModifierBlinkBase::finish()
{
    // The DONE bit is set directly rather than through Modifier::finish; restore then writes the
    // start value back.
    m_state |= DONE;
    restore();
}

void ModifierBlinkBase::addNode(GameNode* node)
{
    if (!node)
        return;
    // Nodes are matched by address, so a node added twice is kept once; a null node is ignored.
    const bool known = std::any_of(m_extraNodes.begin(), m_extraNodes.end(),
                                   [node](const WeakRef<GameNode>& link) { return link.getUnsafe() == node; });
    if (!known)
        m_extraNodes.emplace_back(node);
}

void ModifierBlinkBase::setHoldTimes(uint32_t fadedIn, uint32_t fadedOut)
{
    // Only the hold now running takes its new length at once; the other hold gets its length when
    // it is next entered.
    m_fadedIn = fadedIn;
    m_fadedOut = fadedOut;
    // The hold before the first tick has no length yet: the clock passes it at once.
    if (m_phase == FADED_IN)
        m_phaseDuration = fadedIn;
    else if (m_phase == FADED_OUT && m_phaseDuration != 0)
        m_phaseDuration = fadedOut;
}

void ModifierBlinkBase::setFadeTimes(uint32_t fadeIn, uint32_t fadeOut)
{
    m_fadeIn = fadeIn;
    m_fadeOut = fadeOut;
    // If the running fade is shortened below the time already spent in it, the next tick passes
    // the fade with the excess carried over: 500 ms into an 800 ms fade set to 300 leaves 200 ms,
    // plus the frame, for the following phase.
    if (m_phase == FADING_IN)
        m_phaseDuration = fadeIn;
    else if (m_phase == FADING_OUT)
        m_phaseDuration = fadeOut;
}

void ModifierBlinkBase::cancelForClient(GameNode* node)
{
    if (node) {
        const size_t before = m_extraNodes.size();
        std::erase_if(m_extraNodes, [node](const WeakRef<GameNode>& link) { return link.getUnsafe() == node; });
        // The blink cancels itself only when this call took away its last extra node and no client
        // is alive, as for a colour blink whose only node is destroyed.
        if (m_extraNodes.size() != before && m_extraNodes.empty() && !lockClient())
            setCancelled(true);
    }
    // The base then deals with the client itself and with everything below this modifier.
    Modifier::cancelForClient(node);
}

// ---- alpha -------------------------------------------------------------------------------------

ModifierBlink::ModifierBlink(uint32_t fadeIn, uint32_t fadeOut, uint32_t fadedIn, uint32_t fadedOut, int32_t loops,
                             const CurvePair& curves, float startAlpha, float endAlpha)
    : ModifierBlinkBase(fadeIn, fadeOut, fadedIn, fadedOut, loops), m_startAlpha(startAlpha), m_endAlpha(endAlpha),
      m_currentAlpha(startAlpha), m_curves(curves)
{
}

void ModifierBlink::write(uint32_t phase, float t)
{
    switch (phase) {
    case FADED_OUT: m_currentAlpha = m_startAlpha; break;
    // Fading out mirrors fading in from the end value: with start 0, end 1 and blendCurves
    // returning 0.25, the fade in reads 0.25 and the fade out 0.75.
    case FADING_IN: m_currentAlpha = m_startAlpha + (m_endAlpha - m_startAlpha) * blendCurves(m_curves, t); break;
    case FADED_IN: m_currentAlpha = m_endAlpha; break;
    default: m_currentAlpha = m_endAlpha + (m_startAlpha - m_endAlpha) * blendCurves(m_curves, t); break;
    }
    writeAlpha(m_currentAlpha);
}

void ModifierBlink::restore()
{
    writeAlpha(m_startAlpha);
}

void ModifierBlink::writeAlpha(float alpha)
{
    // The client and every extra node get the same alpha; nodes without a draw state are skipped.
    if (const SmartPtr<GameNode> client = lockClient())
        if (auto* settings = sideCast<GraphicsSettings>(client.get()))
            settings->setAlpha(alpha);
    forEachExtraNode([alpha](GameNode& node) {
        if (auto* settings = sideCast<GraphicsSettings>(&node))
            settings->setAlpha(alpha);
    });
}

// ---- colour ------------------------------------------------------------------------------------

ModifierBlinkColor::ModifierBlinkColor(const Color& startColor, const Color& endColor, uint32_t fadeIn,
                                       uint32_t fadeOut, uint32_t fadedIn, int32_t loops)
    : ModifierBlinkBase(fadeIn, fadeOut, fadedIn, 0, loops), m_startColor(startColor), m_endColor(endColor)
{
}

void ModifierBlinkColor::setClient(GameNode* node)
{
    // The node is not stored as the client; it joins the extra nodes, which are the only nodes
    // writeColor reaches.
    addNode(node);
}

void ModifierBlinkColor::start()
{
    // Replaces the base start, so an inherited client becomes one more extra node instead of the
    // client.
    if (const SmartPtr<GameNode> inherited = getInheritedClient())
        addNode(inherited.get());
}

void ModifierBlinkColor::write(uint32_t phase, float t)
{
    float f = 0.0f;
    switch (phase) {
    case FADED_OUT: f = 0.0f; break;
    case FADING_IN: f = t; break;
    case FADED_IN: f = 1.0f; break;
    default: f = 1.0f - t; break;
    }
    // Colour is blended linearly without curves: red going from 0 to 1 is 0.25 at t = 0.25 while
    // fading in and 0.75 while fading out.
    Color color = m_startColor;
    color.alpha += (m_endColor.alpha - m_startColor.alpha) * f;
    color.red += (m_endColor.red - m_startColor.red) * f;
    color.green += (m_endColor.green - m_startColor.green) * f;
    color.blue += (m_endColor.blue - m_startColor.blue) * f;
    color.toColor32();
    writeColor(color);
}

void ModifierBlinkColor::restore()
{
    writeColor(m_startColor);
}

void ModifierBlinkColor::writeColor(const Color& color)
{
    forEachExtraNode([&color](GameNode& node) {
        if (auto* settings = sideCast<GraphicsSettings>(&node))
            settings->setColor(color);
    });
}

// ---- makers ------------------------------------------------------------------------------------

std::shared_ptr<ModifierBlink> addModifierBlink(GameNode* node, uint32_t fadeIn, uint32_t fadeOut, uint32_t fadedIn,
                                                uint32_t fadedOut, int32_t loops, const CurvePair& curves,
                                                float startAlpha, float endAlpha)
{
    auto blink =
        std::make_shared<ModifierBlink>(fadeIn, fadeOut, fadedIn, fadedOut, loops, curves, startAlpha, endAlpha);
    blink->setClient(node);
    return blink;
}

std::shared_ptr<ModifierBlink> makeModifierPulse(const CurvePair& curves, float startAlpha, float endAlpha)
{
    // Makes endless 800 ms fades each way with no holds and no client of its own.
    return std::make_shared<ModifierBlink>(800, 800, 0, 0, -1, curves, startAlpha, endAlpha);
}

std::shared_ptr<ModifierBlinkColor> addModifierBlinkColor(GameNode* node, const Color& startColor,
                                                          const Color& endColor, uint32_t fadeIn, uint32_t fadeOut,
                                                          uint32_t fadedIn, int32_t loops)
{
    auto blink = std::make_shared<ModifierBlinkColor>(startColor, endColor, fadeIn, fadeOut, fadedIn, loops);
    // For a colour blink, setting the client adds the node to its extra nodes.
    blink->setClient(node);
    return blink;
}

} // namespace NX2
