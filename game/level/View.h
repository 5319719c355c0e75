#pragma once
// Moves several layers of a level together so that a level point sits in the middle of the screen
// area the level is shown in, as far as the level's bounds allow. Not part of the node tree.

#include "engine/app/NXVector.h"
#include "engine/render/Geometry.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/RefCount.h"

class Layer;
class Level;

class View : public NX2::GameNode {
public:
    View();
    ~View() override;

    void setLevel(Level* level) { m_level = level; }
    Level* getLevel() const { return m_level; }
    // The layers are the level's: the view only watches them, and a layer that has gone is passed over.
    void addLayer(Layer* layer);
    void clearLayers() { m_layers.clear(); }
    int32_t getLayerCount() const { return m_layers.size(); }
    // The layer added at that place while it lives; null otherwise.
    Layer* getLayer(int32_t index) const;
    void setViewport(const NX2::Rectangle_t<float>& viewport) { m_viewport = viewport; }
    const NX2::Rectangle_t<float>& getViewport() const { return m_viewport; }

    // Every live layer gets the translation that centres the level point, clamped so that the layers
    // cover the viewport with the level's bounds; the scale is the first live layer's.
    void centerOn(float x, float y);

private:
    Level* m_level = nullptr;
    NX2::NXVector<NX2::WeakRef<Layer>> m_layers;
    NX2::Rectangle_t<float> m_viewport;
};
