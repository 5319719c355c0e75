/*
 * RecordingRenderer stands in for a device renderer. init builds memory-backed vertex and index
 * buffers and an 800 × 600 MemoryTarget back buffer. draw copies the slice of those buffers that a
 * BatchEntry covers into a RecordedDraw, together with the render target current at that moment.
 * Image data is a MemoryImageData whose texture size follows the limits given to setTextureLimits.
 * The public counters record scenes, resets, view sizes and transforms, while deviceLost and
 * endSceneResult set what the device queries answer.
 */
#pragma once
// A renderer without a device for tests: image data, render targets and the shared buffers
// live in memory, and every draw call is recorded with a copy of the vertices and indices it
// covers. Render-target images keep what was "drawn" into them as the recorded draws.

#include "engine/render/BatchEntry.h"
#include "engine/render/DeviceBuffer.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"

#include <memory>
#include <vector>

namespace NX2::testing {

class MemoryVertexBuffer : public VertexBuffer {
public:
    // The storage is sized to the capacity once, and map hands out its start, so whatever is
    // written while the buffer is locked lands in this vector.
    explicit MemoryVertexBuffer(int32_t capacity) : VertexBuffer(capacity), m_storage(static_cast<size_t>(capacity)) {}
    ~MemoryVertexBuffer() override { unlockForDestruction(); }
    // After release, map returns null, so later locks get no storage even though the vector still
    // exists.
    void release() override { m_released = true; }
    // Only maps that hand out storage are counted, so a map after release leaves mapCount and
    // lastMapFlags unchanged.
    int mapCount = 0;
    int unmapCount = 0;
    uint32_t lastMapFlags = 0;

protected:
    void* map(uint32_t flags) override
    {
        if (m_released)
            return nullptr;
        ++mapCount;
        lastMapFlags = flags;
        return m_storage.data();
    }
    bool unmap() override
    {
        // Every unmap succeeds and is counted, including those after release.
        ++unmapCount;
        return true;
    }

private:
    std::vector<BufferVertex> m_storage;
    bool m_released = false;
};

class MemoryIndexBuffer : public IndexBuffer {
public:
    explicit MemoryIndexBuffer(int32_t capacity) : IndexBuffer(capacity), m_storage(static_cast<size_t>(capacity)) {}
    ~MemoryIndexBuffer() override { unlockForDestruction(); }
    void release() override { m_released = true; }

protected:
    void* map(uint32_t) override { return m_released ? nullptr : m_storage.data(); }
    bool unmap() override { return true; }

private:
    std::vector<uint16_t> m_storage;
    bool m_released = false;
};

class MemoryImageData : public ImageData {
public:
    // pixels covers the whole fitted texture, not just width × height, and every texel starts at
    // the same fixed value.
    MemoryImageData(Renderer* renderer, const utf8string& name, int32_t width, int32_t height, int32_t textureWidth,
                    int32_t textureHeight)
        : ImageData(renderer, name, width, height, textureWidth, textureHeight),
          pixels(static_cast<size_t>(textureWidth) * static_cast<size_t>(textureHeight), 0xDEADBEEFu)
    {
        // The pitch is the texture width in bytes at four per texel, not the image width. A
        // 100-wide image fitted to a 128-wide texture has a pitch of 512.
        m_pitch = textureWidth * 4;
    }
    // A pointer is handed out only while the image is locked; unlocked callers get null.
    void* getBits() const override { return isLocked() ? const_cast<uint32_t*>(pixels.data()) : nullptr; }
    // Only counts the notification; the pixels are kept.
    void onDeviceLost() override { ++deviceLostCount; }
    bool releasesWhenUnused() const override { return true; }

    std::vector<uint32_t> pixels;
    int deviceLostCount = 0;
};

// One draw call as the renderer received it, with the vertex and index ranges copied out at the
// moment of drawing.
struct RecordedDraw {
    BatchEntry entry;
    std::vector<BufferVertex> vertices;
    std::vector<uint16_t> indices;
    // A raw pointer taken from the shared target at draw time. It is not owned, so it stays valid
    // only while something else holds that target.
    iRenderTarget* target = nullptr;
};

class RecordingRenderer;

// The back buffer, or a render-target image when made by createImageDataBuffer.
class MemoryTarget : public iRenderTarget {
public:
    // With no surface behind it, beginDraw, endDraw and releaseSurface have nothing to do.
    MemoryTarget(RecordingRenderer* renderer, int32_t w, int32_t h) : m_renderer(renderer)
    {
        width = w;
        height = h;
    }
    void beginDraw() override {}
    void endDraw() override {}
    void releaseSurface() override {}
    std::shared_ptr<Graphics> createGraphics() override;

private:
    RecordingRenderer* m_renderer;
};

class RecordingRenderer : public Renderer {
public:
    RecordingRenderer() : Renderer(nullptr) {}

    // Makes the buffers and the back buffer the way a device renderer's init does.
    int32_t init() override
    {
        // The index buffer holds one and a half times the vertex count. For example, 400 vertices
        // give 600 indices, six for every four vertices.
        m_vertexBuffer = std::make_shared<MemoryVertexBuffer>(m_vertices);
        m_indexBuffer = std::make_shared<MemoryIndexBuffer>(m_vertices * 3 / 2);
        // The back buffer is always 800 × 600, whatever view size is set later.
        setBackBuffer(std::make_shared<MemoryTarget>(this, 800, 600));
        return 0;
    }
    // Replaces both buffers with any capacities, without the 3/2 ratio. Call it after init,
    // because init would replace them again.
    void setBufferCapacities(int32_t vertices, int32_t indices)
    {
        m_vertexBuffer = std::make_shared<MemoryVertexBuffer>(vertices);
        m_indexBuffer = std::make_shared<MemoryIndexBuffer>(indices);
    }
    // The static_cast relies on m_vertexBuffer being a MemoryVertexBuffer, which init and
    // setBufferCapacities both provide.
    MemoryVertexBuffer* memoryVertexBuffer() const { return static_cast<MemoryVertexBuffer*>(m_vertexBuffer.get()); }
    void setTextureLimits(bool powerOfTwo, bool square, int32_t maxWidth, int32_t maxHeight)
    {
        m_powerOfTwoTextures = powerOfTwo;
        m_squareTextures = square;
        m_maxTextureWidth = maxWidth;
        m_maxTextureHeight = maxHeight;
    }
    // Grows by one for each createImageData call made with registerObject true.
    size_t registrySize() const { return m_deviceObjects.size(); }

    int32_t reset() override { ++resets; return 0; }
    int32_t queryReserved() override { return 0; }
    void setViewSize(float w, float h) override { viewSizes.push_back({w, h}); }
    void applyTransforms() override { ++transformsApplied; }
    void beginScene() override { ++scenes; }
    bool endScene() override { return endSceneResult; }
    void present() override {}
    // Recovery goes through reset, so it also raises resets.
    void recover() override { reset(); }
    bool isDeviceLost() override { return deviceLost; }
    bool checkDeviceLost() override { return deviceLost; }
    void setDeviceLost() override { deviceLost = true; }
    void setBlendMode(int32_t) override {}
    void setAlphaBlending(bool) override {}
    void clear(const Color&, int32_t) override {}
    // Every draw is recorded; nothing is rendered.
    void draw(BatchEntry& entry) override
    {
        RecordedDraw record;
        record.entry = entry;
        record.target = getRenderTarget().get();
        if (auto* vb = static_cast<MemoryVertexBuffer*>(entry.vertexBuffer)) {
            // Recording reads the storage the test owns; the buffers are unlocked here.
            vb->lock(Lockable::LOCK_READ);
            const BufferVertex* v = vb->getVertices();
            // Copies vertexCount vertices starting at firstVertex. For example, firstVertex 4 with
            // vertexCount 8 copies entries 4 to 11.
            record.vertices.assign(v + entry.firstVertex, v + entry.firstVertex + entry.vertexCount);
            vb->unlock();
        }
        if (auto* ib = entry.indexBuffer) {
            ib->lock(Lockable::LOCK_READ);
            const uint16_t* i = ib->getIndices();
            record.indices.assign(i + entry.firstIndex, i + entry.firstIndex + entry.indexCount);
            ib->unlock();
        }
        draws.push_back(std::move(record));
    }
    std::shared_ptr<ImageData> createImageData(const utf8string& name, int32_t, int32_t width, int32_t height,
                                               bool clear, bool registerObject) override
    {
        // Unsupported sizes return null before anything is created. fitTextureSize may then change
        // tw and th to meet the current limits, while width and height stay the image's own size.
        if (!isTextureSizeSupported(width, height))
            return {};
        int32_t tw = width, th = height;
        fitTextureSize(tw, th);
        auto data = std::make_shared<MemoryImageData>(this, name, width, height, tw, th);
        if (clear)
            data->clear();
        if (registerObject)
            registerDeviceObject(data);
        return data;
    }
    std::shared_ptr<ImageData> createImageDataBuffer(const utf8string& name, int32_t width, int32_t height, bool,
                                                     bool clear, bool registerObject) override
    {
        // Buffer images are plain image data. It passes 1 for createImageData's second argument,
        // which that method ignores, and drops the unnamed bool.
        return createImageData(name, 1, width, height, clear, registerObject);
    }
    // There is never a back buffer image, so a BackBufferCopy or backBufferPicture taken from this
    // renderer records a test failure.
    std::shared_ptr<ImageData> getBackBuffer() override { return {}; }
    std::shared_ptr<Shader> createVertexShader(const utf8string&) override { return {}; }
    std::shared_ptr<Shader> createPixelShader(const utf8string&) override { return {}; }

    std::vector<RecordedDraw> draws;
    std::vector<std::pair<float, float>> viewSizes;
    int transformsApplied = 0;
    int scenes = 0;
    int resets = 0;
    bool deviceLost = false;
    // endScene answers whatever this holds, which lets a test simulate a failed scene.
    bool endSceneResult = true;
};

// shared_from_this requires the MemoryTarget to be owned by a std::shared_ptr already, as init's
// make_shared provides.
inline std::shared_ptr<Graphics> MemoryTarget::createGraphics()
{
    return std::make_shared<Graphics>(m_renderer, shared_from_this());
}

} // namespace NX2::testing
