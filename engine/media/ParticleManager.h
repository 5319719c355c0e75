#pragma once
// The particle system: its library object and its device over the renderer.

namespace NX2 {

class Renderer;

class ParticleManager {
public:
    virtual ~ParticleManager() = default;
    virtual void init(Renderer* renderer) { m_renderer = renderer; }

protected:
    Renderer* m_renderer = nullptr;
};

} // namespace NX2
