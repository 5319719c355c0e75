/*
 * Animates a colour, either on a node's draw state or on one text layer of a label, blending all
 * four channels along a linear fraction from the colour captured at start to the end colour.
 */
#include "engine/modifiers/ModifierColor.h"

#include "engine/render/GraphicsSettings.h"
#include "engine/scene/GameNode.h"
#include "engine/widgets/Label.h"

namespace NX2 {

ModifierColor::ModifierColor(const Color& end, int32_t duration, bool fullColor)
    : ModifierColor(end, -1, duration, fullColor)
{
}

// A layer index below 0 selects the draw state and 0 or more selects a label layer; the linear
// curve pair makes the fraction grow evenly with time.
ModifierColor::ModifierColor(const Color& end, int32_t layerIndex, int32_t duration, bool fullColor)
    : ModifierProperty(duration, 1, makeCurvePair(0))
    , m_endColor(end)
    , m_fullColor(fullColor)
    , m_layerIndex(layerIndex)
{
    setOptions(getOptions() | CAPTURE_START);
}

void ModifierColor::setTarget(GraphicsSettings* settings)
{
    bindDrawState(*this, settings);
}

void ModifierColor::setClient(GameNode* node)
{
    // A node that is not a GraphicsSettings is passed on as null.
    bindDrawState(*this, dynamic_cast<GraphicsSettings*>(node));
}

void ModifierColor::start()
{
    if (!(getOptions() & CAPTURE_START))
        return;
    SmartPtr<GameNode> hold;
    GraphicsSettings* target = lockDrawState(*this, hold);
    if (!target)
        return;
    if (m_layerIndex < 0) {
        m_startColor = target->getFullColor();
    } else if (auto* label = dynamic_cast<Label*>(target); label && Label::isValidLayer(m_layerIndex)) {
        // Grows the label so the layer exists before it is read: index 2 needs 3 layers. An
        // invalid index, or a target that is not a label, leaves the start colour as it was.
        label->ensureLayerCount(m_layerIndex + 1);
        m_startColor = label->getLayerColors()[size_t(m_layerIndex)];
    }
}

void ModifierColor::apply()
{
    const float f = getFraction();
    Color color;
    // The colour is computed before the target is locked; with no target the result is dropped.
    color.alpha = m_startColor.alpha + (m_endColor.alpha - m_startColor.alpha) * f;
    color.red = m_startColor.red + (m_endColor.red - m_startColor.red) * f;
    color.green = m_startColor.green + (m_endColor.green - m_startColor.green) * f;
    color.blue = m_startColor.blue + (m_endColor.blue - m_startColor.blue) * f;
    color.toColor32();
    SmartPtr<GameNode> hold;
    GraphicsSettings* target = lockDrawState(*this, hold);
    if (!target)
        return;
    if (m_layerIndex < 0) {
        if (m_fullColor)
            target->setFullColor(color);
        else
            target->setColor(color);
    } else if (auto* label = dynamic_cast<Label*>(target)) {
        // A layer colour on any other node writes nothing.
        label->setLayerColor(color, m_layerIndex);
    }
}

std::shared_ptr<ModifierColor> addModifierColor(GraphicsSettings* settings, const Color& end, int32_t duration,
                                                bool fullColor)
{
    auto modifier = std::make_shared<ModifierColor>(end, duration, fullColor);
    modifier->setTarget(settings);
    return modifier;
}

std::shared_ptr<ModifierColor> makeModifierLayerColor(Label* label, const Color& end, int32_t layerIndex,
                                                      int32_t duration, bool fullColor)
{
    auto modifier = std::make_shared<ModifierColor>(end, layerIndex, duration, fullColor);
    // Goes through setClient, so the label is cast to its draw state like any other node.
    modifier->setClient(label);
    return modifier;
}

} // namespace NX2
