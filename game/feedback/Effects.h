#pragma once
// Ready-made animations that game code starts with one call. Each builds a new modifier group in the
// current scene and hands it back, so the caller can append steps that run once the effect is over.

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

// A linear scale step from the given start (the node's own scale is not read); an axis whose start
// equals its end is left alone.
std::shared_ptr<NX2::Modifier> makeScaleFromTo(NX2::GraphicsSettings* settings, float startX, float startY,
                                               float endX, float endY, int32_t duration);

} // namespace Effects
