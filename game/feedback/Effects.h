#pragma once
// Ready-made animations that game code starts with one call: pops, the balloon's pop-in and
// pop-out, sparkle bursts and icons that spring up and sway away. The pops build a new modifier
// group in the current scene and hand it back, so the caller can append steps that run once the
// effect is over. Random draws come from the application's generator in a fixed order per call.

#include "engine/app/utf8string.h"
#include "engine/render/Geometry.h"
#include "engine/scene/RefCount.h"

#include <cstdint>
#include <memory>

namespace NX2 {
class GameNode;
class GraphicsSettings;
class Modifier;
class ModifierGroup;
} // namespace NX2

namespace Effects {

// A squash-and-stretch pulse of the node's scale (430 ms) in the group "Pop " + the node's name:
// from 0 with popIn, to 0 with remove or popOut; after delayAfter the node is hidden and made obsolete
// (remove) or faded out at once (hide). Null without a current scene.
std::shared_ptr<NX2::ModifierGroup> pop(const NX2::SmartPtr<NX2::GameNode>& node, int32_t delayBefore,
                                        int32_t delayAfter, bool remove, bool popIn, bool hide, bool popOut);
// Transparent at 0.8 of its scale at once, then grown back and faded in over 180 ms.
std::shared_ptr<NX2::ModifierGroup> popDialogIn(const NX2::SmartPtr<NX2::GameNode>& node);
// After the delay (always a step, also at 0) shrunk to 0.8 and faded out over 300 ms, then hidden
// and made obsolete.
std::shared_ptr<NX2::ModifierGroup> popDialogOut(const NX2::SmartPtr<NX2::GameNode>& node, int32_t delay);

// count sparkles flying out of the centre (a negative count is 40): a burst sends them all at once
// to the radius or two thirds of it; otherwise one every 20 ms, 10 to 44 units out. Without a group
// a new one in the current scene takes them.
void sparkles(NX2::GameNode* parent, const NX2::PointF& centre, float radius, bool burst, int32_t count,
              std::shared_ptr<NX2::Modifier> group);
// One additive "sparkle" sprite flying from start to target while it fades and plays its frames
// (forwards or backwards, drawn at random) once, then removed.
void sparkle(NX2::GameNode* parent, const NX2::PointF& start, const NX2::PointF& target, int32_t delay,
             int32_t frameTime, const std::shared_ptr<NX2::Modifier>& group);
// The image (a "name:section" key) grows from (x, y) to endScale in 300 ms, rises 80 units while it
// sways, fades and is gone 1500 to 1799 ms after the call.
void flyIcon(NX2::GameNode* parent, const NX2::utf8string& imageKey, float x, float y, float endScale);
void flyHeart(NX2::GameNode* parent, float x, float y);
void flyMoney(NX2::GameNode* parent, float x, float y);

// A linear scale step from the given start (the node's own scale is not read); an axis whose start
// equals its end is left alone.
std::shared_ptr<NX2::Modifier> makeScaleFromTo(NX2::GraphicsSettings* settings, float startX, float startY,
                                               float endX, float endY, int32_t duration);

} // namespace Effects
