#pragma once
// The renderer as the frame tasks and the application see it: its window, the graphics
// context of the frame, presentation and the release of device objects.

#include <cstdint>
#include <memory>

namespace NX2 {

class GameWindow;
class Graphics;

class Renderer {
public:
    virtual ~Renderer() = default;

    GameWindow* getWindow() const { return m_window; }
    const std::shared_ptr<Graphics>& getGraphics() const { return m_graphics; }

    // Shows the drawn frame.
    virtual void present() {}
    // Releases the device objects not used during the 500 ms before stamp.
    virtual void releaseUnusedObjects(uint64_t stamp) { m_lastReleaseStamp = stamp; }
    // Tells every device object the device is lost and releases the renderer's own; the
    // renderer stays usable for its destruction.
    virtual void releaseAll() {}

protected:
    GameWindow* m_window = nullptr;
    std::shared_ptr<Graphics> m_graphics;
    uint64_t m_lastReleaseStamp = 0;
};

} // namespace NX2
