#include "game/feedback/Effects.h"

#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/scene/GameNode.h"

using namespace NX2;

namespace Effects {

namespace {

const CurvePair LINEAR = makeCurvePair(0);

// A node that is already scaled (or mirrored) keeps its size and orientation after the pop.
float baseScale(const GraphicsSettings* settings)
{
    const float scale = settings ? settings->getScale().x : 1.0f;
    return scale == 0.0f ? 1.0f : scale;
}

} // namespace

std::shared_ptr<Modifier> makeScaleFromTo(GraphicsSettings* settings, float startX, float startY, float endX,
                                          float endY, int32_t duration)
{
    return makeModifierScaleFromTo(settings, startX, startY, endX, endY, duration, LINEAR);
}

std::shared_ptr<ModifierGroup> pop(const SmartPtr<GameNode>& node, int32_t delayBefore, int32_t delayAfter,
                                   bool remove, bool popIn, bool hide, bool popOut)
{
    if (!node)
        return nullptr;
    GraphicsSettings* settings = dynamic_cast<GraphicsSettings*>(node.get());
    const float s = baseScale(settings);
    std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene("Pop " + node->getName());
    if (!group)
        return nullptr;
    std::shared_ptr<Modifier> cursor = group;
    if (delayBefore > 0)
        cursor = cursor->add(ModifierDelay::makeShared(delayBefore));
    if (popIn)
        cursor = cursor->add(makeModifierVisibility(node.get(), ModifierVisible::SHOW));
    if (settings) {
        struct Step {
            float fromX, fromY, toX, toY;
            int32_t duration;
        };
        const float start = popIn ? 0.0f : s;
        const float end = (remove || popOut) ? 0.0f : s;
        const Step steps[] = {
            {start, start, 1.2f * s, 0.8f * s, 130},
            {1.2f * s, 0.8f * s, 0.8f * s, 1.2f * s, 90},
            {0.8f * s, 1.2f * s, 1.1f * s, 0.9f * s, 70},
            {1.1f * s, 0.9f * s, 0.9f * s, 1.1f * s, 70},
            {0.9f * s, 1.1f * s, end, end, 70},
        };
        for (const Step& step : steps) {
            cursor = cursor->add(makeScaleFromTo(settings, step.fromX, step.fromY, step.toX, step.toY, step.duration));
        }
    }
    if (delayAfter > 0)
        cursor = cursor->add(ModifierDelay::makeShared(delayAfter));
    if (remove) {
        cursor->add(makeModifierVisibility(node.get(), ModifierVisible::HIDE))->add(makeModifierObsolete(node.get()));
    } else if (hide && settings) {
        cursor->add(makeModifierAlpha(settings, 1, LINEAR, 0.0f));
    }
    return group;
}

} // namespace Effects
