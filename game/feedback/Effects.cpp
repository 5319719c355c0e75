/*
 * Ready-made pops, balloon pop-ins and pop-outs, sparkle bursts and flying icons, each built as a
 * chain of modifiers under a group in the current scene. A local cursor walks the chain: adding to
 * the cursor appends a step, and reassigning the cursor makes later steps wait for it. Scaling
 * needs the node to be a GraphicsSettings; without one, only the delays, visibility and removal
 * steps are built. Random values come from the application's generator through draw, and images
 * are looked up through the application's resource manager.
 */
#include "game/feedback/Effects.h"

#include "engine/app/Application.h"
#include "engine/app/Random.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/resources/Image.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"

#include <cmath>

using namespace NX2;

namespace Effects {

namespace {

// Built once, for every step in this file that names a curve.
const CurvePair LINEAR = makeCurvePair(0);
const CurvePair EASE_IN = makeCurvePair(2);
const CurvePair EASE_OUT = makeCurvePair(3);

// A node that is already scaled (or mirrored) keeps its size and orientation after the pop.
float baseScale(const GraphicsSettings* settings)
{
    // Only the x scale is read, so a node scaled unevenly pops around its x value on both axes.
    const float scale = settings ? settings->getScale().x : 1.0f;
    // A zero scale falls back to 1, so a node created at scale 0 still pops to full size instead
    // of staying invisible.
    return scale == 0.0f ? 1.0f : scale;
}

// A whole number in [0, n) from the application's generator.
int32_t draw(int32_t n)
{
    return getOrMakeRandom()->nextInt(0, n);
}

std::shared_ptr<Image> findImage(const utf8string& key)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    // A missing application or resource manager gives a null image, not a failure; the Sprite is
    // still created.
    return resources ? resources->getImage(key) : nullptr;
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
    // Nodes that are not GraphicsSettings get no scale steps and cannot fade, but they still get
    // the delays and removal.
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
        // For example, with s = 2 and popIn, the scale goes 0 → (2.4, 1.6) → (1.6, 2.4) → (2.2,
        // 1.8) → (1.8, 2.2) → 2 over 130+90+70+70+70 ms.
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
        // These steps hang off the last cursor, so removal waits for the pulse and the delayAfter.
        cursor->add(makeModifierVisibility(node.get(), ModifierVisible::HIDE))->add(makeModifierObsolete(node.get()));
    } else if (hide && settings) {
        // A one-millisecond fade, so the node vanishes at once after the pulse while it stays in
        // the scene.
        cursor->add(makeModifierAlpha(settings, 1, LINEAR, 0.0f));
    }
    return group;
}

std::shared_ptr<ModifierGroup> popDialogIn(const SmartPtr<GameNode>& node)
{
    if (!node)
        return nullptr;
    GraphicsSettings* settings = dynamic_cast<GraphicsSettings*>(node.get());
    const float s = baseScale(settings);
    std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene("PopDialogIn " + node->getName());
    // A group without settings is returned empty, so steps the caller adds run at once.
    if (!group || !settings)
        return group;
    // Set before the group's first frame, so the balloon never shows at full size first.
    settings->setAlpha(0.0f);
    settings->setScale({0.8f * s, 0.8f * s});
    group->add(makeModifierScale(settings, 180, EASE_OUT, s))->also(makeModifierAlpha(settings, 180, LINEAR, 1.0f));
    return group;
}

std::shared_ptr<ModifierGroup> popDialogOut(const SmartPtr<GameNode>& node, int32_t delay)
{
    if (!node)
        return nullptr;
    GraphicsSettings* settings = dynamic_cast<GraphicsSettings*>(node.get());
    const float s = baseScale(settings);
    std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene("PopDialogOut " + node->getName());
    if (!group)
        return nullptr;
    // The delay step is added even when delay is 0, so the scale, fade and removal always come
    // after it.
    std::shared_ptr<Modifier> cursor = group->add(ModifierDelay::makeShared(delay));
    if (settings) {
        cursor = cursor->add(makeModifierScale(settings, 300, EASE_IN, 0.8f * s));
        cursor->also(makeModifierAlpha(settings, 300, LINEAR, 0.0f));
    }
    // This runs even without settings, so a node that cannot fade is still hidden and made
    // obsolete once the delay ends.
    cursor->add(makeModifierVisibility(node.get(), ModifierVisible::HIDE))->add(makeModifierObsolete(node.get()));
    return group;
}

void sparkles(GameNode* parent, const PointF& centre, float radius, bool burst, int32_t count,
              std::shared_ptr<Modifier> group)
{
    if (!group)
        group = AnimTree::addToCurrentScene(utf8string());
    if (!parent || !group)
        return;
    // A count of 0 is kept as 0 and adds no sparkles.
    const int32_t n = count < 0 ? 40 : count;
    for (int32_t i = 0; i < n; ++i) {
        int32_t distance;
        if (burst) {
            // b is 0 or 1, so a burst sparkle travels the full radius or radius / 1.5.
            const int32_t b = draw(20000) / 10000;
            distance = static_cast<int32_t>(radius / (1.0f + 0.5f * static_cast<float>(b)));
        } else {
            // 10 plus a draw of 0 to 34 gives 10 to 44 units.
            distance = 10 + draw(350000) / 10000;
        }
        // One k (0 to 199) is drawn for each sparkle, and the angle is i/n times k radians. For
        // example, with n = 40 and k = 100, sparkle 1 sits at 2.5 rad.
        const int32_t k = draw(2000000) / 10000;
        const double angle = static_cast<double>(i) / static_cast<double>(n) * static_cast<double>(k);
        const PointF target{centre.x + static_cast<float>(std::cos(angle)) * static_cast<float>(distance),
                            centre.y + static_cast<float>(std::sin(angle)) * static_cast<float>(distance)};
        // A trickle spaces the sparkles 20·i ms apart and plays frames at 60 ms, while a burst
        // starts them together at 50 ms per frame.
        sparkle(parent, centre, target, burst ? 0 : 20 * i, burst ? 50 : 60, group);
    }
}

void sparkle(GameNode* parent, const PointF& start, const PointF& target, int32_t delay, int32_t frameTime,
             const std::shared_ptr<Modifier>& group)
{
    if (!parent || !group)
        return;
    SmartPtr<Sprite> sprite(new Sprite(findImage("sparkle"), start.x, start.y));
    sprite->setBlendMode(GraphicsSettings::ADDITIVE);
    sprite->setAnchorType(AnchorPoint::CENTER);
    const bool backwards = draw(2) != 0;
    // A missing image counts as one frame. For example, 8 frames at 60 ms give a 480 ms fade and
    // flight.
    const int32_t frames = sprite->getImage() ? std::max(1, sprite->getFrameCount()) : 1;
    const int32_t lifetime = frameTime * frames;
    std::shared_ptr<Modifier> cursor = group;
    if (delay > 0)
        cursor = group->add(ModifierDelay::makeShared(delay));
    // The sprite is hidden until the delay ends; the visibility step then turns it on.
    sprite->setVisible(false);
    // The fade, the flight and the frame run all hang on the same cursor, so each starts after the
    // delay. Only the frame run ends in removal.
    cursor->add(makeModifierVisible(sprite.get(), true))->also(makeModifierAlpha(sprite.get(), lifetime, LINEAR, 0.0f));
    cursor->add(makeModifierLocationLineXY(sprite.get(), lifetime, false, LINEAR, target.x, target.y));
    cursor->add(makeModifierFrame(sprite.get(), frameTime, 1, backwards ? ModifierFrame::BACKWARD : ModifierFrame::FORWARD,
                                  false))
        ->add(makeModifierObsolete(sprite.get()));
    // The sprite is attached after its steps are queued; the group keeps working on it through the
    // raw pointer.
    parent->addChild(sprite.get());
}

void flyIcon(GameNode* parent, const utf8string& imageKey, float x, float y, float endScale)
{
    if (!parent)
        return;
    SmartPtr<Sprite> icon(new Sprite(findImage(imageKey), x, y));
    icon->setFrame(0);
    icon->setAnchorType(AnchorPoint::BOTTOM);
    icon->setScale({0.0f, 0.0f});
    // The sway amplitude is 15 to 29 units, and its sign is flipped on half the draws.
    int32_t amplitude = 15 + draw(150000) / 10000;
    if (draw(20000) / 10000 != 0)
        amplitude = -amplitude;
    // hold is 700 to 999 ms and sets how long the icon stays before it fades.
    const int32_t hold = 700 + draw(3000000) / 10000;
    parent->addChild(icon.get());
    std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene(utf8string());
    // Without a scene, the icon is already attached at scale 0, so it stays invisible and is never
    // removed.
    if (!group)
        return;
    const std::shared_ptr<Modifier> grown =
        group->add(makeScaleFromTo(icon.get(), 0.0f, 0.0f, endScale, endScale, 300));
    const int32_t swayGrowth = 1500 + draw(500);
    // 4π radians, which is two full turns of the wave.
    const float fullTurns = 12.566371f;
    const std::shared_ptr<Modifier> held =
        grown->add(makeModifierSlideY(icon.get(), hold + 500, LINEAR, y, y - 80.0f))
            ->also(makeModifierLocationWave(icon.get(), {0.0f, static_cast<float>(amplitude)}, {0.0f, fullTurns},
                                            swayGrowth, 3000, 1, x))
            ->also(ModifierDelay::makeShared(hold));
    held->add(makeModifierAlphaFromTo(icon.get(), 500, 1.0f, 0.0f))->add(makeModifierObsolete(icon.get()));
}

void flyHeart(GameNode* parent, float x, float y)
{
    flyIcon(parent, "big_heart:icons", x, y, 1.0f);
}

void flyMoney(GameNode* parent, float x, float y)
{
    flyIcon(parent, "money:choice", x, y, 0.5f);
}

} // namespace Effects
