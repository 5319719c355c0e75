#pragma once

#include <memory>

namespace NX2 {

class Renderer;

// Reaches a renderer while it lives and answers null once it is gone: for objects that may
// outlive it (a cursor image the window keeps, an image a script still holds after shut-down).
class RendererLink {
public:
    RendererLink() = default;
    explicit RendererLink(Renderer* renderer);
    Renderer* get() const;
    // Whether the link reaches renderer, which the caller knows to be alive; unlike get(), it
    // takes no hold of the renderer (no atomic count), for checks made once a draw.
    bool reaches(const Renderer* renderer) const;

private:
    std::weak_ptr<Renderer* const> m_alive;
};

} // namespace NX2
