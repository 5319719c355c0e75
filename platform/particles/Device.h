#pragma once
// What the particle layer needs of a graphics device: buffers, bitmaps, textures cached by name, the
// blend and alpha state, and a call that draws quads. The engine implements it over its renderer;
// the particle layer never touches a renderer itself. Every operation answers a status: 1 done,
// 0 refused; a negative status is a hard failure that ends the operation asking for it.

#include <cstdint>
#include <memory>
#include <string>

namespace NX2::particles {

// The blend factor codes a layer asks for.
enum BlendFactor : uint32_t {
    BLEND_ZERO = 0,
    BLEND_ONE = 1,
    BLEND_DEST_COLOR = 2,
    BLEND_SRC_ALPHA = 4,
    BLEND_INV_SRC_ALPHA = 5,
};

// Render state 0 switches alpha use on and off; other states mean nothing to the engine's device.
enum RenderState : uint32_t { RENDER_STATE_USE_ALPHA = 0 };

// Vertex format codes passed when buffers are asked for (informative only).
constexpr uint32_t PARTICLE_VERTEX_FORMAT = 0x1000d;
constexpr uint32_t MESH_VERTEX_FORMAT = 0x10009;

// One particle corner as the simulation fills its vertex buffer: 28 bytes, colour with red in
// the low byte.
struct ParticleVertex {
    float x, y;
    uint32_t reserved0, reserved1;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ParticleVertex) == 28);

// One corner of a mesh's triangle list: 24 bytes.
struct MeshVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(MeshVertex) == 24);

class iDeviceObject {
public:
    virtual ~iDeviceObject() = default;
    // Device-loss hooks; nothing here needs them, so both answer 0.
    virtual int32_t invalidate() { return 0; }
    virtual int32_t restore() { return 0; }
};

class iVertexBuffer : public iDeviceObject {
public:
    virtual int32_t copyData(const void* source, uint32_t offset, uint32_t size, uint32_t flags) = 0;
};

class iIndexBuffer : public iDeviceObject {
public:
    virtual int32_t lock() = 0;
    virtual int32_t unlock() = 0;
    virtual uint16_t* getData() = 0;
};

class iTexture : public iDeviceObject {};

// Pixels as 32-bit words, red in the low byte, then green, blue, alpha; rows top to bottom without
// padding. The bitmap does not own its pixels: whoever made them keeps them while it lives.
struct Bitmap {
    const uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t flags = 0;
};

class iDevice {
public:
    virtual ~iDevice() = default;

    virtual int32_t setRenderState(uint32_t state, uint32_t value) = 0;
    virtual int32_t setBlendFactors(uint32_t source, uint32_t destination) = 0;
    virtual int32_t createVertexBuffer(std::unique_ptr<iVertexBuffer>& out, uint32_t vertexCount,
                                       uint32_t vertexSize, uint32_t format, uint32_t flags) = 0;
    virtual int32_t createIndexBuffer(std::unique_ptr<iIndexBuffer>& out, uint32_t indexCount, uint32_t format,
                                      uint32_t flags) = 0;
    virtual int32_t createTexture(const std::string& name, std::unique_ptr<iTexture>& out, const Bitmap* bitmap,
                                  uint32_t flags) = 0;
    virtual bool isTextureNeeded(const std::string& name) = 0;
    virtual int32_t createBitmap(const std::string& name, std::unique_ptr<Bitmap>& out, const uint32_t* pixels,
                                 int32_t width, int32_t height, uint32_t flags) = 0;
    virtual int32_t drawImmediate(const uint64_t block[6]) = 0;
    virtual int32_t setTexture(uint32_t stage, iTexture* texture) = 0;
    // Draws count quads from the start of the buffer (four ParticleVertex each).
    virtual int32_t drawQuads(iVertexBuffer* buffer, uint32_t firstQuad, uint32_t count, uint32_t flags) = 0;
    virtual int32_t usesRgbaColors() = 0;

    // Embedded pictures larger than this either way are not decoded.
    virtual int32_t maxBitmapDimension() const { return 16384; }
};

} // namespace NX2::particles
