#pragma once
// The particle layer's graphics device over the engine's renderer: its buffers live in memory, its
// bitmaps become texture data cached by name (shared by every library that names the same frame),
// its blend and alpha states become the draw state of the graphics context an effect draws into,
// and its quads become one batch entry of that context.

#include "engine/app/utf8string.h"
#include "engine/script/BaseObject.h"
#include "platform/particles/Device.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace NX2 {

class Graphics;
class ImageData;
class ImageFrame;
class ParticleManager;
class Renderer;

class ParticleDevice : public BaseObject, public particles::iDevice {
public:
    class ParticleVertexBuffer : public particles::iVertexBuffer {
    public:
        explicit ParticleVertexBuffer(size_t bytes) : m_data(bytes) {}
        int32_t copyData(const void* source, uint32_t offset, uint32_t size, uint32_t flags) override;
        const uint8_t* data() const { return m_data.data(); }
        size_t size() const { return m_data.size(); }

    private:
        std::vector<uint8_t> m_data;
    };

    class ParticleIndexBuffer : public particles::iIndexBuffer {
    public:
        explicit ParticleIndexBuffer(size_t count) : m_data(count) {}
        int32_t lock() override { return 1; }
        int32_t unlock() override { return 1; }
        uint16_t* getData() override { return m_data.data(); }

    private:
        std::vector<uint16_t> m_data;
    };

    class ParticleImageData : public particles::iTexture {
    public:
        explicit ParticleImageData(std::shared_ptr<ImageFrame> frame) : m_frame(std::move(frame)) {}
        const std::shared_ptr<ImageFrame>& getFrame() const { return m_frame; }

    private:
        std::shared_ptr<ImageFrame> m_frame;
    };

    ParticleDevice(ParticleManager* owner, Renderer* renderer);
    ~ParticleDevice() override;

    // The context the next draws go into; empty outside an effect's draw.
    void setGraphics(const std::shared_ptr<Graphics>& graphics) { m_graphics = graphics; }
    const std::shared_ptr<Graphics>& getGraphics() const { return m_graphics; }
    const std::shared_ptr<ImageFrame>& getCurrentFrame() const { return m_frame; }
    ParticleManager* getOwner() const { return m_owner; }

    int32_t setRenderState(uint32_t state, uint32_t value) override;
    int32_t setBlendFactors(uint32_t source, uint32_t destination) override;
    int32_t createVertexBuffer(std::unique_ptr<particles::iVertexBuffer>& out, uint32_t vertexCount,
                               uint32_t vertexSize, uint32_t format, uint32_t flags) override;
    int32_t createIndexBuffer(std::unique_ptr<particles::iIndexBuffer>& out, uint32_t indexCount, uint32_t format,
                              uint32_t flags) override;
    int32_t createTexture(const std::string& name, std::unique_ptr<particles::iTexture>& out,
                          const particles::Bitmap* bitmap, uint32_t flags) override;
    bool isTextureNeeded(const std::string& name) override;
    int32_t createBitmap(const std::string& name, std::unique_ptr<particles::Bitmap>& out, const uint32_t* pixels,
                         int32_t width, int32_t height, uint32_t flags) override;
    int32_t drawImmediate(const uint64_t block[6]) override;
    int32_t setTexture(uint32_t stage, particles::iTexture* texture) override;
    int32_t drawQuads(particles::iVertexBuffer* buffer, uint32_t firstQuad, uint32_t count, uint32_t flags) override;
    int32_t usesRgbaColors() override { return 1; }
    int32_t maxBitmapDimension() const override;

    // Texture data by name; a weak reference, so the cache never keeps a texture alive.
    std::unordered_map<utf8string, std::weak_ptr<ImageData>> textureCache;

private:
    ParticleManager* m_owner;
    Renderer* m_renderer;
    std::shared_ptr<Graphics> m_graphics;
    std::shared_ptr<ImageFrame> m_frame;
};

} // namespace NX2
