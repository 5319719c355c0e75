/*
 * Positions the layers a view watches so that a level point sits at the viewport's centre.
 * centerOn locks every weak layer link, drops those that are gone, and computes one translation
 * per axis from the first live layer's scale, the level's bounds and the viewport. It sets that
 * translation on every live layer, after the helper clamps it.
 */
#include "game/level/View.h"

#include "game/level/Layer.h"
#include "game/level/Level.h"

#include <vector>

using namespace NX2;

namespace {

// The lower bound is tested first, so bounds narrower than the viewport give the lower bound.
float clampTranslation(float wanted, float lowest, float highest)
{
    // Viewport x 0, width 800, scale 1, bounds x 0 width 2000, centring on 100: wanted 300, range
    // -1200 to 0, result 0.
    if (lowest >= wanted)
        return lowest;
    if (highest >= wanted)
        return wanted;
    return highest;
}

} // namespace

View::View() : GameNode(utf8string())
{
}

View::~View() = default;

void View::addLayer(Layer* layer)
{
    m_layers.push_back(WeakRef<Layer>(layer));
}

void View::centerOn(float px, float py)
{
    // Locked up front so every layer moved below stays alive for the whole call and all receive
    // the same translation.
    std::vector<SmartPtr<Layer>> layers;
    for (const WeakRef<Layer>& link : m_layers) {
        if (SmartPtr<Layer> layer = link.lock())
            layers.push_back(std::move(layer));
    }
    if (layers.empty())
        return;
    const PointF scale = layers.front()->getScale();
    const Rectangle_t<float> bounds = m_level ? m_level->getLevelBounds() : Rectangle_t<float>();
    const Rectangle_t<float>& view = m_viewport;
    // The wanted value puts px at the viewport's middle. The lower limit keeps the bounds' right
    // edge at or beyond the viewport's right edge, and the upper limit keeps the left edge at or
    // before the viewport's left edge.
    const float tx = clampTranslation(view.x + view.width * 0.5f - scale.x * px,
                                      view.x + view.width - scale.x * (bounds.x + bounds.width),
                                      view.x - scale.x * bounds.x);
    const float ty = clampTranslation(view.y + view.height * 0.5f - scale.y * py,
                                      view.y + view.height - scale.y * (bounds.y + bounds.height),
                                      view.y - scale.y * bounds.y);
    for (const SmartPtr<Layer>& layer : layers)
        layer->setLocation(tx, ty);
}

Layer* View::getLayer(int32_t index) const
{
    return index >= 0 && index < m_layers.size() ? m_layers[index].peek() : nullptr;
}
