/*
 * Adapts the particle layer's device calls to the engine renderer. Buffers created here are plain
 * memory: the layer fills vertex buffers through copyData, and drawQuads reads them back, turning
 * each quad into four vertices and six indices of one batch entry in the current Graphics. Blend,
 * alpha and texture calls only change that Graphics' draw state, so they matter only while a
 * Graphics is set. Textures are built from bitmaps into renderer image data, cached weakly by
 * name, and handed back as frames.
 */
#include "engine/media/ParticleDevice.h"

#include "engine/render/DeviceBuffer.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/ImageLoader.h"

#include <climits>
#include <cstring>

namespace NX2 {

namespace {

constexpr int32_t TEXTURE_FORMAT = 3;
// Write-and-discard locking: the old contents need not be kept, since every texel is cleared and
// refilled.
constexpr uint32_t LOCK_FOR_WRITING = Lockable::LOCK_WRITE | Lockable::LOCK_DISCARD;

// Red in the low byte and ARGB differ only in where red and blue sit.
uint32_t swapRedBlue(uint32_t c)
{
    // Example: 0xAABBCCDD becomes 0xAADDCCBB; alpha and green stay while the low and third bytes
    // swap, and applying it twice restores the value.
    return (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu);
}

// Each channel of the particle's ARGB colour times the context's, over 256.
uint32_t modulate(uint32_t particleArgb, uint32_t contextArgb)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t a = particleArgb >> shift & 0xFFu;
        const uint32_t b = contextArgb >> shift & 0xFFu;
        // Dividing by 256 rather than 255 rounds down, so 255 times 255 gives 254 and 255 times
        // 128 gives 127.
        out |= (a * b / 256u) << shift;
    }
    return out;
}

int32_t blendModeOf(uint32_t source, uint32_t destination)
{
    using namespace particles;
    if (source == BLEND_SRC_ALPHA && destination == BLEND_INV_SRC_ALPHA)
        return GraphicsSettings::BLEND;
    if (source == BLEND_SRC_ALPHA && destination == BLEND_ONE)
        return GraphicsSettings::ADDITIVE;
    if (source == BLEND_ONE && destination == BLEND_ONE)
        return GraphicsSettings::ADDITIVE_IGNOREALPHA;
    if (source == BLEND_ONE && destination == BLEND_ZERO)
        return GraphicsSettings::COPY;
    if (source == BLEND_DEST_COLOR && destination == BLEND_ZERO)
        return GraphicsSettings::MULTIPLY;
    // Any other pair of factors falls back to ordinary alpha blending.
    return GraphicsSettings::BLEND;
}

} // namespace

int32_t ParticleDevice::ParticleVertexBuffer::copyData(const void* source, uint32_t offset, uint32_t size, uint32_t)
{
    // The layer only ever copies within what it asked for; anything else is refused, not written.
    if (uint64_t(offset) + size > m_data.size() || (size > 0 && !source))
        return -1;
    if (size > 0)
        std::memcpy(m_data.data() + offset, source, size);
    return 0;
}

ParticleDevice::ParticleDevice(ParticleManager* owner, Renderer* renderer) : m_owner(owner), m_renderer(renderer) {}

ParticleDevice::~ParticleDevice() = default;

int32_t ParticleDevice::setRenderState(uint32_t state, uint32_t value)
{
    // Only the use-alpha state is applied, and only while a Graphics is set; other states are
    // ignored, yet 1 is returned for all.
    if (state == particles::RENDER_STATE_USE_ALPHA && m_graphics) {
        const bool on = value != 0;
        // The flag is written only when it differs from the current one.
        if (m_graphics->hasFlag(GraphicsSettings::USE_ALPHA) != on)
            m_graphics->setFlag(GraphicsSettings::USE_ALPHA, on);
    }
    return 1;
}

int32_t ParticleDevice::setBlendFactors(uint32_t source, uint32_t destination)
{
    // Without a Graphics the factors are dropped, not kept for later.
    if (m_graphics)
        m_graphics->setBlendMode(blendModeOf(source, destination));
    return 1;
}

int32_t ParticleDevice::createVertexBuffer(std::unique_ptr<particles::iVertexBuffer>& out, uint32_t vertexCount,
                                           uint32_t vertexSize, uint32_t, uint32_t)
{
    // A zero count returns 0 and leaves out as it was.
    if (vertexCount == 0)
        return 0;
    // The byte size is computed in size_t, so vertexCount times vertexSize does not wrap at 32
    // bits.
    out = std::make_unique<ParticleVertexBuffer>(size_t(vertexCount) * vertexSize);
    return 1;
}

int32_t ParticleDevice::createIndexBuffer(std::unique_ptr<particles::iIndexBuffer>& out, uint32_t indexCount, uint32_t,
                                          uint32_t)
{
    if (indexCount == 0)
        return 0;
    out = std::make_unique<ParticleIndexBuffer>(indexCount);
    return 1;
}

int32_t ParticleDevice::createTexture(const std::string& name, std::unique_ptr<particles::iTexture>& out,
                                      const particles::Bitmap* bitmap, uint32_t)
{
    if (!bitmap)
        return 0;
    const utf8string key(name);
    std::shared_ptr<ImageData> data;
    // A cached entry counts only while some frame still holds its data; an expired weak reference
    // locks to null and the texture is rebuilt.
    if (auto found = textureCache.find(key); found != textureCache.end())
        data = found->second.lock();
    if (!data) {
        // Each dimension grows by two texels, so sizes above INT_MAX - 2 would overflow; negative
        // sizes are refused too.
        if (!m_renderer || bitmap->width < 0 || bitmap->height < 0 || bitmap->width > INT_MAX - 2 ||
            bitmap->height > INT_MAX - 2)
            return 0;
        data = m_renderer->createImageData(key, TEXTURE_FORMAT, bitmap->width + 2, bitmap->height + 2, false, true);
        // A failed creation or lock returns 0 before anything is cached.
        if (!data || !data->lock(LOCK_FOR_WRITING))
            return 0;
        auto* bits = static_cast<uint8_t*>(data->getBits());
        // The data is unlocked before returning so it is not left locked.
        if (!bits || !bitmap->pixels) {
            data->unlock();
            return 0;
        }
        const size_t pitch = static_cast<size_t>(data->getPitch());
        // Clears every row of the texture, including the two extra rows and columns the bitmap
        // does not cover, so those texels are transparent black.
        std::memset(bits, 0, pitch * static_cast<size_t>(data->getTextureHeight()));
        for (int32_t y = 0; y < bitmap->height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + pitch * static_cast<size_t>(y));
            // Bitmap rows are packed at width pixels each, while texture rows are pitch bytes
            // apart.
            const uint32_t* source = bitmap->pixels + static_cast<size_t>(y) * static_cast<size_t>(bitmap->width);
            for (int32_t x = 0; x < bitmap->width; ++x)
                row[x] = swapRedBlue(source[x]);
        }
        data->unlock();
        // Only a fully written texture enters the cache.
        textureCache[key] = data;
    }
    // The frame starts one texel in and spans the whole texture data; the edge texels it reaches
    // past the bitmap are transparent black (or the sampler's clamp at the texture's edge).
    auto frame = std::make_shared<ImageFrame>(data, 1, 1, data->getWidth(), data->getHeight(), 0, 0, 0, 0, 0, 0);
    out = std::make_unique<ParticleImageData>(std::move(frame));
    return 1;
}

bool ParticleDevice::isTextureNeeded(const std::string& name)
{
    const auto found = textureCache.find(utf8string(name));
    // True when no texture of that name is cached or its data has been released.
    return found == textureCache.end() || found->second.expired();
}

int32_t ParticleDevice::createBitmap(const std::string&, std::unique_ptr<particles::Bitmap>& out,
                                     const uint32_t* pixels, int32_t width, int32_t height, uint32_t flags)
{
    out = std::make_unique<particles::Bitmap>();
    // Only the pointer is stored, so the pixels must stay valid until createTexture reads them.
    out->pixels = pixels;
    out->width = width;
    out->height = height;
    out->flags = flags;
    return 1;
}

int32_t ParticleDevice::drawImmediate(const uint64_t*)
{
    // Reports success without drawing anything.
    return 1;
}

int32_t ParticleDevice::setTexture(uint32_t, particles::iTexture* texture)
{
    if (!m_graphics)
        return 0;
    auto* image = dynamic_cast<ParticleImageData*>(texture);
    // Null or a texture of another type clears the frame, and drawing falls back to flat colour.
    m_frame = image ? image->getFrame() : nullptr;
    m_graphics->setImageFrame(m_frame);
    m_graphics->setDrawStyle(m_frame ? GraphicsSettings::DRAW_IMAGE : GraphicsSettings::DRAW_COLOR);
    return 1;
}

int32_t ParticleDevice::drawQuads(particles::iVertexBuffer* buffer, uint32_t, uint32_t count, uint32_t)
{
    // An empty draw succeeds at once, even with no Graphics.
    if (count == 0)
        return 1;
    if (!m_graphics)
        return 0;
    Graphics& g = *m_graphics;
    const Color c = g.getColor();
    // A fully transparent colour draws nothing; the negated test also skips a NaN alpha.
    if (!(c.alpha > 0.0f))
        return 1;
    // An image style with no frame has nothing to sample, so nothing is drawn but success is
    // reported.
    if (!m_frame && g.getDrawStyle() == GraphicsSettings::DRAW_IMAGE)
        return 1;
    auto* source = dynamic_cast<ParticleVertexBuffer*>(buffer);
    // Never read past what the layer filled.
    if (!source || uint64_t(count) * 4 * sizeof(particles::ParticleVertex) > source->size())
        return 0;

    // Reserves count * 4 vertices and count * 6 indices in the Graphics' batch; firstVertex and
    // firstIndex say where this entry's share begins.
    BatchEntry& entry = g.addBatchEntry(count * 4, count * 6);
    if (!entry.vertexBuffer || !entry.indexBuffer)
        return 0;
    BufferVertex* vertices = entry.vertexBuffer->getVertices();
    uint16_t* indices = entry.indexBuffer->getIndices();
    if (!vertices || !indices)
        return 0;

    const int32_t blend = g.getBlendMode();
    if (m_frame)
        entry.setTexture(m_frame->texture);
    else
        entry.texture.reset();
    entry.setVertexShader(g.getVertexShader());
    entry.setPixelShader(g.getPixelShader());
    entry.blendMode = blend;
    entry.kind = BatchEntry::KIND_TRIANGLES;
    entry.shape = BatchEntry::SHAPE_LIST;
    // A translucent context colour forces alpha blending; otherwise texture alpha decides for
    // blend and copy, colour copy never blends, and the use-alpha flag decides for the other
    // modes.
    if (c.alpha < 1.0f)
        entry.alphaBlend = true;
    else if (blend == GraphicsSettings::BLEND || blend == GraphicsSettings::COPY)
        entry.alphaBlend = m_frame && m_frame->texture && m_frame->texture->hasAlpha();
    else if (blend == GraphicsSettings::COPY_COLOR)
        entry.alphaBlend = false;
    else
        entry.alphaBlend = g.hasFlag(GraphicsSettings::USE_ALPHA);

    indices += entry.firstIndex;
    for (uint32_t q = 0; q < count; ++q) {
        // Two triangles per quad share its first and third corners: with firstVertex 8, quad 0
        // gives 8, 9, 10 and 8, 10, 11.
        const auto b = static_cast<uint16_t>(entry.firstVertex + 4 * q);
        *indices++ = b;
        *indices++ = static_cast<uint16_t>(b + 1);
        *indices++ = static_cast<uint16_t>(b + 2);
        *indices++ = b;
        *indices++ = static_cast<uint16_t>(b + 2);
        *indices++ = static_cast<uint16_t>(b + 3);
    }

    // Without a frame texture coordinates pass through; with one they are scaled and offset into
    // the frame's region, e.g. u 0.5 with uSize 0.5 and offset 0.25 lands at 0.5.
    float ou = 0.0f, ov = 0.0f, su = 1.0f, sv = 1.0f;
    if (m_frame) {
        ou = m_frame->u;
        ov = m_frame->v;
        su = m_frame->uSize;
        sv = m_frame->vSize;
    }
    Matrix3x3 m;
    // multiplyTransform fills m, and its result chooses between the matrix and the plain copy
    // below.
    const bool transformed = g.multiplyTransform(m);
    const bool white = c.isWhite();
    const uint32_t contextArgb = c.argb;
    const auto* in = reinterpret_cast<const particles::ParticleVertex*>(source->data());
    BufferVertex* out = vertices + entry.firstVertex;
    const uint32_t n = count * 4;
    // One loop per combination, so the per-vertex work carries no branches.
    auto write = [&](auto transform, auto colour) {
        for (uint32_t i = 0; i < n; ++i) {
            particles::ParticleVertex v;
            // memcpy reads each vertex without relying on the byte buffer's alignment.
            std::memcpy(&v, in + i, sizeof v);
            float x, y;
            transform(v.x, v.y, x, y);
            // The particle colour is swapped into ARGB first, then tinted by the context colour
            // unless that colour is white.
            out[i] = {x, y, 0.0f, colour(swapRedBlue(v.color)), v.u * su + ou, v.v * sv + ov};
        }
    };
    auto byMatrix = [&m](float x, float y, float& ox, float& oy) { m.transformPoint(x, y, ox, oy); };
    auto copy = [](float x, float y, float& ox, float& oy) { ox = x; oy = y; };
    auto asIs = [](uint32_t argb) { return argb; };
    auto tinted = [contextArgb](uint32_t argb) { return modulate(argb, contextArgb); };
    if (transformed && white)
        write(byMatrix, asIs);
    else if (transformed)
        write(byMatrix, tinted);
    else if (white)
        write(copy, asIs);
    else
        write(copy, tinted);
    if (Renderer* renderer = m_renderer)
        renderer->afterFill(entry);
    return 1;
}

int32_t ParticleDevice::maxBitmapDimension() const
{
    // Bitmaps are limited to what the image loader accepts.
    return ImageLoader::maxDimension();
}

} // namespace NX2
