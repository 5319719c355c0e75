/*
 * Implements the alpha modifier and the rule shared by property modifiers for writing on each
 * tick. Every read or write locks the client through lockDrawState, which keeps the node alive in
 * a local hold while its draw state is touched. When the node is gone or has no draw state,
 * nothing is read or written. The start alpha is either given or, with CAPTURE_START, read from
 * the client by captureStartValues. apply then blends from the start toward the end by the
 * fraction that ModifierFraction computes.
 */
#include "engine/modifiers/ModifierAlpha.h"

#include "engine/render/GraphicsSettings.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/NodeCast.h"
#include "engine/script/LuaBinding.h"

#include <cmath>

namespace NX2 {

// The caller keeps the hold in scope for as long as it uses the returned pointer, so the node
// cannot go away while its settings are written.
GraphicsSettings* lockDrawState(const Modifier& modifier, SmartPtr<GameNode>& hold)
{
    hold = modifier.lockClient();
    return sideCast<GraphicsSettings>(hold.get());
}

void bindDrawState(Modifier& modifier, GraphicsSettings* settings)
{
    // The qualified call goes straight to the base setClient. A virtual call would land in
    // ModifierAlpha::setClient, which calls back into this function without end.
    if (auto* node = dynamic_cast<GameNode*>(settings))
        modifier.Modifier::setClient(node);
    else
        modifier.clearClient();
}

int ModifierProperty::tick(int ms)
{
    // The leftover from ModifierFraction passes through unchanged, so a chain after this one gets
    // exactly what the fraction clock left over.
    const int result = ModifierFraction::tick(ms);
    if (!hasReachedEnd())
        apply();
    return result;
}

void ModifierProperty::finish()
{
    ModifierFraction::finish();
    apply();
}

// ---- registration ------------------------------------------------------------------------------

void ModifierAlpha::registerClass(LuaState* state)
{
    registerLuaClass(state, "ModifierAlpha", "ModifierFraction", &ModifierFraction::registerClass,
        &ModifierAlpha::exportToLua);
}

// ---- binding -----------------------------------------------------------------------------------

void ModifierAlpha::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.getter("getStartAlpha", &ModifierAlpha::getStartAlpha, {"startAlpha"});
    binder.getter("getEndAlpha", &ModifierAlpha::getEndAlpha, {"endAlpha"});
    binder.setter("setStartAlpha", &ModifierAlpha::setStartAlpha, {"startAlpha"});
    binder.setter("setEndAlpha", &ModifierAlpha::setEndAlpha, {"endAlpha"});
}

// ---- construction ------------------------------------------------------------------------------

ModifierAlpha::ModifierAlpha()
{
    setLuaClass("ModifierAlpha");
}

ModifierAlpha::ModifierAlpha(int32_t duration, float startAlpha, float endAlpha)
    : ModifierProperty(duration, 1, makeCurvePair(0))
    , m_startAlpha(startAlpha)
    , m_endAlpha(endAlpha)
{
    setLuaClass("ModifierAlpha");
}

ModifierAlpha::ModifierAlpha(int32_t duration, const CurvePair& curves, float endAlpha)
    : ModifierProperty(duration, 1, curves)
    , m_endAlpha(endAlpha)
{
    // No start alpha is given, so the client's alpha at start becomes the start; until then
    // m_startAlpha keeps its default of 1.
    setOptions(getOptions() | CAPTURE_START);
    setLuaClass("ModifierAlpha");
}

// ---- description -------------------------------------------------------------------------------

void ModifierAlpha::setup(const LuaVar& description)
{
    ModifierFraction::setup(description);
    // A description without an end alpha under either key returns here, keeping the defaults and
    // capturing nothing. With an end but no startAlpha, the client's alpha at start is used, so
    // {alpha = 0} fades from wherever the node stands to 0.
    if (!description.readFloat("endAlpha|alpha", m_endAlpha))
        return;
    if (!description.readFloat("startAlpha", m_startAlpha))
        setOptions(getOptions() | CAPTURE_START);
}

// ---- client ------------------------------------------------------------------------------------

void ModifierAlpha::setTarget(GraphicsSettings* settings)
{
    bindDrawState(*this, settings);
}

// A node without a draw state leaves the modifier without a client.
void ModifierAlpha::setClient(GameNode* node)
{
    bindDrawState(*this, dynamic_cast<GraphicsSettings*>(node));
}

// ---- running -----------------------------------------------------------------------------------

void ModifierAlpha::captureStartValues()
{
    SmartPtr<GameNode> hold;
    // Without a live client that has a draw state, the start keeps its previous value.
    if (GraphicsSettings* target = lockDrawState(*this, hold))
        m_startAlpha = target->getFullColor().alpha;
}

float ModifierAlpha::getRemainingDistance()
{
    SmartPtr<GameNode> hold;
    const GraphicsSettings* target = lockDrawState(*this, hold);
    // The distance is measured against the client's current alpha rather than the stored start; no
    // target counts as no distance.
    return target ? std::fabs(m_endAlpha - target->getFullColor().alpha) : 0.0f;
}

void ModifierAlpha::apply()
{
    // With RELATIVE_END the end is an offset from the start: start 0.2 and end 0.5 give a real end
    // of 0.7, so at fraction 0.5 the alpha is 0.45 (without the option it is 0.35).
    const float end = (getOptions() & RELATIVE_END) ? m_endAlpha + m_startAlpha : m_endAlpha;
    const float alpha = (end - m_startAlpha) * getFraction() + m_startAlpha;
    SmartPtr<GameNode> hold;
    if (GraphicsSettings* target = lockDrawState(*this, hold))
        target->setAlpha(alpha);
}

// ---- makers ------------------------------------------------------------------------------------

std::shared_ptr<ModifierAlpha> makeModifierAlpha(GraphicsSettings* settings, int32_t duration, const CurvePair& curves,
                                                 float endAlpha)
{
    // This constructor sets CAPTURE_START, so the fade begins at the node's alpha when the
    // modifier starts.
    auto modifier = std::make_shared<ModifierAlpha>(duration, curves, endAlpha);
    modifier->setTarget(settings);
    return modifier;
}

std::shared_ptr<ModifierAlpha> makeModifierAlphaByDistance(GraphicsSettings* settings, const CurvePair& curves,
                                                           float endAlpha)
{
    auto modifier = makeModifierAlpha(settings, 200, curves, endAlpha);
    // With scaling by distance, the 200 ms becomes the time for a distance of 1, so a fade from
    // 0.25 to 1 takes 150 ms.
    modifier->setOptions(modifier->getOptions() | ModifierFraction::SCALE_DURATION_BY_DISTANCE);
    return modifier;
}

std::shared_ptr<ModifierAlpha> makeModifierAlphaFromTo(GraphicsSettings* settings, int32_t duration, float startAlpha,
                                                       float endAlpha)
{
    // The explicit start means nothing is captured from the client.
    auto modifier = std::make_shared<ModifierAlpha>(duration, startAlpha, endAlpha);
    modifier->setTarget(settings);
    return modifier;
}

} // namespace NX2
