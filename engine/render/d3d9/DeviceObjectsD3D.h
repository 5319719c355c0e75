#pragma once
// The device objects the device renderer hands to the engine, over the graphics device layer:
// render targets, texture data in the managed pool, render-target images that keep a copy in
// system memory (so they survive a lost device and long disuse), and the shared vertex and
// index buffers. Each wrapper holds exactly one reference on each device object.

#include "engine/render/DeviceBuffer.h"
#include "engine/render/ImageData.h"
#include "engine/render/RenderTarget.h"
#include "platform/gpu/Gpu.h"

namespace NX2 {

class Renderer;

// A surface the renderer draws into; the device's back buffer is a plain one.
class BufferD3D : public iRenderTarget {
public:
    // Adds a reference to surface.
    BufferD3D(Renderer* renderer, gpu::Surface* surface, int32_t width, int32_t height);
    ~BufferD3D() override;

    void beginDraw() override {}
    void endDraw() override {}
    void releaseSurface() override;
    bool prepare() override;
    std::shared_ptr<Graphics> createGraphics() override;

    gpu::Surface* getSurface() const { return m_surface.get(); }

protected:
    // A render-target image may outlive the renderer.
    RendererLink m_renderer;
    gpu::Ref<gpu::Surface> m_surface;
};

class VertexBufferD3D : public VertexBuffer {
public:
    // A failed creation leaves the buffer without storage: hasStorage answers false.
    VertexBufferD3D(Renderer* renderer, gpu::Device* device, int32_t capacity);
    ~VertexBufferD3D() override;
    void release() override { m_buffer.reset(); }
    bool hasStorage() const { return static_cast<bool>(m_buffer); }
    gpu::VertexBuffer* getBuffer() const { return m_buffer.get(); }

protected:
    void* map(uint32_t flags) override;
    bool unmap() override;

private:
    Renderer* m_renderer;
    gpu::Ref<gpu::VertexBuffer> m_buffer;
};

class IndexBufferD3D : public IndexBuffer {
public:
    IndexBufferD3D(gpu::Device* device, int32_t capacity);
    ~IndexBufferD3D() override;
    void release() override { m_buffer.reset(); }
    bool hasStorage() const { return static_cast<bool>(m_buffer); }
    gpu::IndexBuffer* getBuffer() const { return m_buffer.get(); }

protected:
    void* map(uint32_t flags) override;
    bool unmap() override;

private:
    gpu::Ref<gpu::IndexBuffer> m_buffer;
};

// The shared buffers of a device renderer: `vertices` vertices and 1.5 indices for each (six
// for every four). False when either has no storage: init then fails instead of reporting a
// device that never draws anything.
bool createSharedBuffers(Renderer* renderer, gpu::Device* device, int32_t vertices,
                         std::shared_ptr<VertexBufferD3D>& vertexBuffer, std::shared_ptr<IndexBufferD3D>& indexBuffer);

// Texture data in the managed pool: it survives a lost device by itself.
class ImageDataD3D : public ImageData {
public:
    // Adds a reference to texture.
    ImageDataD3D(Renderer* renderer, const utf8string& name, gpu::Texture* texture, int32_t width, int32_t height,
                 int32_t textureWidth, int32_t textureHeight);
    ~ImageDataD3D() override;

    void releaseResources() override;
    void* getBits() const override { return m_bits; }
    gpu::Texture* getTexture() override { return m_texture.get(); }

protected:
    bool doLock(uint32_t flags) override;
    bool doUnlock() override;

    gpu::Ref<gpu::Texture> m_texture;
    void* m_bits = nullptr;
};

// A render target and an image at once. What is drawn into it is copied to system memory at
// the end of each draw, and a write lock goes through that copy; when the video-memory texture
// is given up (lost device, 500 ms unused) the next use rebuilds it from the copy.
class ImageDataBufferD3D : public BufferD3D, public ImageDataD3D {
public:
    // Adds references to surface and texture; takes over the caller's reference to systemSurface.
    ImageDataBufferD3D(Renderer* renderer, gpu::Device* device, const utf8string& name, gpu::Surface* surface,
                       gpu::Texture* texture, gpu::Surface* systemSurface, int32_t width, int32_t height,
                       int32_t textureWidth, int32_t textureHeight, gpu::Format format);
    ~ImageDataBufferD3D() override;

    void endDraw() override;
    void restore() override;
    bool prepare() override;
    ImageData* getImageData() override { return this; }
    // The device flags of a lock of the system copy.
    static uint32_t deviceLockFlags(uint32_t flags);

    void onDeviceLost() override;
    bool releasesWhenUnused() const override { return true; }
    void releaseResources() override;
    gpu::Texture* getTexture() override;

protected:
    bool doLock(uint32_t flags) override;
    bool doUnlock() override;

private:
    // The device while the renderer lives: once it is gone, the system copy stays readable but
    // nothing is rebuilt or copied on the device.
    gpu::Device* device() const { return ImageData::getRenderer() ? m_device : nullptr; }

    gpu::Device* m_device;
    gpu::Ref<gpu::Surface> m_systemSurface;
    gpu::Format m_format;
};

} // namespace NX2
