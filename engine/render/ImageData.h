#pragma once
// Texture data: the pixels of one texture as the renderer made it, locked for reading or writing
// through the engine's lock count. Every piece of image data registers with its renderer, which
// tells it of a lost or reset device and of long disuse.

#include "engine/app/Lockable.h"
#include "engine/app/utf8string.h"
#include "engine/render/RendererLink.h"

#include <cstdint>

namespace NX2 {

namespace gpu {
class Texture;
}

class ImageData : public Lockable {
public:
    // textureWidth and textureHeight are the allocated size (width and height fitted to what
    // the device accepts); never smaller than the content size.
    ImageData(Renderer* renderer, const utf8string& name, int32_t width, int32_t height, int32_t textureWidth,
              int32_t textureHeight);
    ~ImageData() override;

    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    // Device events, called by the renderer on every registered object.
    virtual void onDeviceLost() {}
    // Whether the object gives up its device memory when unused for a while: only such objects
    // hear onDeviceLost from the renderer's purge of stale objects.
    virtual bool releasesWhenUnused() const { return false; }
    virtual void restore() {}
    virtual void prepareRelease() {}
    virtual void releaseResources() {}
    virtual void onDeviceReset() {}
    virtual bool isUsable() const { return true; }

    // The locked pixels (0xAARRGGBB words, rows getPitch() bytes apart); null while unlocked.
    virtual void* getBits() const = 0;
    // The device texture to bind; null when there is none.
    virtual gpu::Texture* getTexture() { return nullptr; }

    // Fills the content, plus one column and row of the texture beyond it when there is room,
    // with transparent white: bilinear filtering then fades to nothing at the edge.
    bool clear();

    // Null once the renderer is gone: image data may outlive it.
    Renderer* getRenderer() const { return m_renderer.get(); }
    // Whether the image is of renderer (alive, as the caller knows), without locking the link.
    bool isOfRenderer(const Renderer* renderer) const { return m_renderer.reaches(renderer); }
    const utf8string& getName() const { return m_name; }
    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }
    int32_t getTextureWidth() const { return m_textureWidth; }
    int32_t getTextureHeight() const { return m_textureHeight; }
    int32_t getBytesPerPixel() const { return m_bytesPerPixel; }
    int32_t getPitch() const { return m_pitch; }
    bool hasAlpha() const { return m_hasAlpha; }
    void setHasAlpha(bool hasAlpha) { m_hasAlpha = hasAlpha; }
    uint64_t getLastUsed() const { return m_lastUsed; }
    void setLastUsed(uint64_t time) { m_lastUsed = time; }

protected:
    int32_t m_bytesPerPixel = 4;
    int32_t m_pitch = 0;
    int32_t m_width;
    int32_t m_height;
    int32_t m_textureWidth;
    int32_t m_textureHeight;
    bool m_hasAlpha = true;
    uint64_t m_lastUsed = 0;
    RendererLink m_renderer;
    utf8string m_name;
};

} // namespace NX2
