#pragma once
// What the love moment's two sources share: resource look-ups, the screen, the random dust point,
// the scene's animation groups.

#include "engine/render/Geometry.h"

#include <cstdint>
#include <memory>

namespace NX2 {
class Image;
class Modifier;
class ModifierGroup;
class ParticleLibrary;
class ResourceManager;
class Sprite;
} // namespace NX2

namespace lovemoment {

NX2::ResourceManager* resources();
std::shared_ptr<NX2::Image> image(const char* key);
// "effects:particles".
std::shared_ptr<NX2::ParticleLibrary> effectsLibrary();
// The game area in units; the window object's first size without a window.
NX2::PointF screenSize();
// A whole-numbered point of the screen from the application's generator, y drawn first; (0, 0)
// without a generator.
NX2::PointF randomScreenPoint(const NX2::PointF& screen);
// A new unnamed group in the current scene; null (and a log line) without a scene.
std::shared_ptr<NX2::ModifierGroup> sceneGroup();
// A linear fade of the node after the step, or beside it.
void fade(const std::shared_ptr<NX2::Modifier>& after, NX2::Sprite* node, int32_t ms, float alpha, bool beside);

} // namespace lovemoment
