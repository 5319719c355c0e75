#pragma once
// A surface the renderer draws into: the back buffer or a render-target image.

#include <cstdint>
#include <memory>

namespace NX2 {

class Graphics;
class ImageData;

class iRenderTarget : public std::enable_shared_from_this<iRenderTarget> {
public:
    virtual ~iRenderTarget() = default;

    // Around the drawing of a graphics context's batch into this target.
    virtual void beginDraw() = 0;
    virtual void endDraw() = 0;
    virtual void releaseSurface() = 0;
    virtual void restore() {}
    // Called before the target is used; false means nothing is drawn into it.
    virtual bool prepare() { return true; }
    // A new graphics context drawing into this target.
    virtual std::shared_ptr<Graphics> createGraphics() = 0;
    // The image this target also is, for render-target images; null for the back buffer.
    virtual ImageData* getImageData() { return nullptr; }

    int32_t width = 0;
    int32_t height = 0;
    // The back buffer's origin is the game area's top-left corner when full screen is letter-boxed.
    int32_t originX = 0;
    int32_t originY = 0;
};

} // namespace NX2
