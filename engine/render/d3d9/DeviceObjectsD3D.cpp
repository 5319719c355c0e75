/*
 * Backs the renderer's abstractions with device objects: render-target surfaces, the shared
 * dynamic vertex and index buffers, lockable textures, and render-target images that keep a
 * system-memory copy. Each wrapper adds a count to the device references it is given, so it owns
 * its own reference. Render-target images draw into a default-pool texture and copy the result to
 * the system surface after each draw. They copy it back whenever the texture is rebuilt, so
 * contents outlast a device loss. Locks go to the system copy, and an unlock that wrote uploads it
 * to the device surface.
 */
#include "engine/render/d3d9/DeviceObjectsD3D.h"

#include "engine/render/Graphics.h"
#include "engine/render/Renderer.h"

namespace NX2 {

namespace {

template <typename T>
gpu::Ref<T> addRef(T* object)
{
    // The extra count balances the Ref's eventual release against the caller's own reference; null
    // passes through.
    if (object)
        object->addRef();
    return gpu::Ref<T>(object);
}

// Buffers: a discarding lock may throw the old contents away; any other must not touch what
// the GPU may still read.
uint32_t bufferLockFlags(uint32_t flags)
{
    return (flags & Lockable::LOCK_DISCARD) ? gpu::LockDiscard : gpu::LockNoOverwrite;
}

uint32_t imageLockFlags(uint32_t flags)
{
    // A lock without write access is read-only and marks no region dirty.
    return (flags & Lockable::LOCK_WRITE) ? 0u : (gpu::LockReadOnly | gpu::LockNoDirtyUpdate);
}

} // namespace

// ---- BufferD3D ----

BufferD3D::BufferD3D(Renderer* renderer, gpu::Surface* surface, int32_t w, int32_t h)
    : m_renderer(renderer), m_surface(addRef(surface))
{
    width = w;
    height = h;
}

BufferD3D::~BufferD3D() = default;

void BufferD3D::releaseSurface()
{
    m_surface.reset();
}

bool BufferD3D::prepare()
{
    // A target whose surface was dropped tries restore() once; false tells the caller not to draw
    // into it.
    if (!m_surface)
        restore();
    return static_cast<bool>(m_surface);
}

std::shared_ptr<Graphics> BufferD3D::createGraphics()
{
    Renderer* renderer = m_renderer.get();
    // Null once the renderer is destroyed; otherwise the context shares ownership of this target.
    if (!renderer)
        return {};
    return std::make_shared<Graphics>(renderer, shared_from_this());
}

// ---- shared buffers ----

VertexBufferD3D::VertexBufferD3D(Renderer* renderer, gpu::Device* device, int32_t capacity)
    : VertexBuffer(capacity), m_renderer(renderer)
{
    if (!device)
        return;
    uint32_t usage = gpu::UsageDynamic | gpu::UsageWriteOnly;
    // Without hardware transform the buffer needs software processing. A failed creation leaves
    // m_buffer empty, which map answers with null and createSharedBuffers with false.
    if (!device->caps().hardwareTransform)
        usage |= gpu::UsageSoftwareProcessing;
    device->createVertexBuffer(getSizeInBytes(), usage, gpu::Pool::Default, m_buffer.out());
}

VertexBufferD3D::~VertexBufferD3D()
{
    unlockForDestruction();
}

void* VertexBufferD3D::map(uint32_t flags)
{
    // The vertex buffer also refuses mapping while the device is lost.
    if (!m_buffer || (m_renderer && m_renderer->checkDeviceLost()))
        return nullptr;
    void* data = nullptr;
    if (!gpu::succeeded(m_buffer->lock(0, 0, data, bufferLockFlags(flags))))
        return nullptr;
    return data;
}

bool VertexBufferD3D::unmap()
{
    return m_buffer && gpu::succeeded(m_buffer->unlock());
}

IndexBufferD3D::IndexBufferD3D(gpu::Device* device, int32_t capacity) : IndexBuffer(capacity)
{
    if (device)
        device->createIndexBuffer(getSizeInBytes(), gpu::UsageDynamic | gpu::UsageWriteOnly, gpu::Pool::Default,
                                  m_buffer.out());
}

IndexBufferD3D::~IndexBufferD3D()
{
    unlockForDestruction();
}

void* IndexBufferD3D::map(uint32_t flags)
{
    if (!m_buffer)
        return nullptr;
    void* data = nullptr;
    if (!gpu::succeeded(m_buffer->lock(0, 0, data, bufferLockFlags(flags))))
        return nullptr;
    return data;
}

bool IndexBufferD3D::unmap()
{
    return m_buffer && gpu::succeeded(m_buffer->unlock());
}

bool createSharedBuffers(Renderer* renderer, gpu::Device* device, int32_t vertices,
                         std::shared_ptr<VertexBufferD3D>& vertexBuffer, std::shared_ptr<IndexBufferD3D>& indexBuffer)
{
    vertexBuffer = std::make_shared<VertexBufferD3D>(renderer, device, vertices);
    // Six indices for every four vertices: 40000 vertices give 60000 indices.
    indexBuffer = std::make_shared<IndexBufferD3D>(device, vertices * 3 / 2);
    return vertexBuffer->hasStorage() && indexBuffer->hasStorage();
}

// ---- ImageDataD3D ----

ImageDataD3D::ImageDataD3D(Renderer* renderer, const utf8string& name, gpu::Texture* texture, int32_t w,
                           int32_t h, int32_t textureWidth, int32_t textureHeight)
    : ImageData(renderer, name, w, h, textureWidth, textureHeight), m_texture(addRef(texture))
{
}

ImageDataD3D::~ImageDataD3D() = default;

void ImageDataD3D::releaseResources()
{
    m_texture.reset();
}

bool ImageDataD3D::doLock(uint32_t flags)
{
    if (!m_texture)
        return false;
    gpu::LockedRect locked;
    if (!gpu::succeeded(m_texture->lockRect(0, locked, nullptr, imageLockFlags(flags))))
        return false;
    m_bits = locked.bits;
    m_pitch = locked.pitch;
    return true;
}

bool ImageDataD3D::doUnlock()
{
    m_bits = nullptr;
    return m_texture && gpu::succeeded(m_texture->unlockRect(0));
}

// ---- ImageDataBufferD3D ----

ImageDataBufferD3D::ImageDataBufferD3D(Renderer* renderer, gpu::Device* device, const utf8string& name,
                                       gpu::Surface* surface, gpu::Texture* texture, gpu::Surface* systemSurface,
                                       int32_t w, int32_t h, int32_t textureWidth, int32_t textureHeight,
                                       gpu::Format format)
    : BufferD3D(renderer, surface, textureWidth, textureHeight),
      ImageDataD3D(renderer, name, texture, w, h, textureWidth, textureHeight), m_device(device),
      m_systemSurface(systemSurface), m_format(format)
{
}

ImageDataBufferD3D::~ImageDataBufferD3D()
{
    m_texture.reset();
    m_systemSurface.reset();
    m_surface.reset();
}

uint32_t ImageDataBufferD3D::deviceLockFlags(uint32_t flags)
{
    // For example: LOCK_WRITE alone adds discard; LOCK_READ with LOCK_WRITE keeps the contents;
    // LOCK_READ alone is read-only without dirty update.
    uint32_t deviceFlags = imageLockFlags(flags);
    // A write that does not read keeps nothing of the old copy.
    if ((flags & LOCK_DISCARD) || ((flags & LOCK_WRITE) && !(flags & LOCK_READ)))
        deviceFlags |= gpu::LockDiscard;
    return deviceFlags;
}

bool ImageDataBufferD3D::doLock(uint32_t flags)
{
    if (!m_systemSurface)
        return false;
    gpu::LockedRect locked;
    if (!gpu::succeeded(m_systemSurface->lockRect(locked, nullptr, deviceLockFlags(flags))))
        return false;
    m_bits = locked.bits;
    m_pitch = locked.pitch;
    return true;
}

bool ImageDataBufferD3D::doUnlock()
{
    m_bits = nullptr;
    if (!m_systemSurface || !gpu::succeeded(m_systemSurface->unlockRect()))
        return false;
    // Read-only locks and images without a live renderer stop after unlocking the system copy;
    // writes are uploaded to the device surface, which is rebuilt first if it was lost.
    if (!(getLockFlags() & LOCK_WRITE) || !ImageData::getRenderer())
        return true;
    if (!m_surface)
        restore();
    return m_surface && device() &&
           gpu::succeeded(device()->updateSurface(m_systemSurface.get(), nullptr, m_surface.get(), 0, 0));
}

void ImageDataBufferD3D::restore()
{
    if (!device() || !m_systemSurface)
        return;
    int32_t w = ImageData::m_width;
    int32_t h = ImageData::m_height;
    // The device texture is made at the fitted size, for example 300×100 becomes 512×128 on a
    // power-of-two device.
    if (Renderer* renderer = ImageData::getRenderer())
        renderer->fitTextureSize(w, h);
    m_bits = nullptr;
    gpu::Ref<gpu::Texture> texture;
    // On a failure the texture and surface stay empty, and the next getTexture, prepare or writing
    // unlock tries again.
    if (!gpu::succeeded(device()->createTexture(w, h, 1, gpu::UsageRenderTarget, m_format, gpu::Pool::Default,
                                                texture.out())))
        return;
    gpu::Ref<gpu::Surface> surface;
    if (!gpu::succeeded(texture->getSurfaceLevel(0, surface.out())))
        return;
    m_texture = std::move(texture);
    m_surface = std::move(surface);
    // The copy kept in system memory comes back.
    device()->updateSurface(m_systemSurface.get(), nullptr, m_surface.get(), 0, 0);
}

bool ImageDataBufferD3D::prepare()
{
    return BufferD3D::prepare();
}

void ImageDataBufferD3D::endDraw()
{
    // Marks the whole texture dirty, rebuilding it if lost, then reads the drawn pixels back into
    // the system copy that a later restore refills from.
    if (gpu::Texture* texture = getTexture())
        texture->addDirtyRect(nullptr);
    if (!m_surface)
        restore();
    if (m_surface && device() && m_systemSurface)
        device()->getRenderTargetData(m_surface.get(), m_systemSurface.get());
}

void ImageDataBufferD3D::onDeviceLost()
{
    // Only default-pool objects are dropped; the system copy stays for restore. The lock count is
    // reset only when a texture was held. purgeStale calls this to free images left unused.
    if (m_texture) {
        m_texture.reset();
        resetLockCount();
    }
    m_surface.reset();
}

void ImageDataBufferD3D::releaseResources()
{
    m_texture.reset();
    m_systemSurface.reset();
}

gpu::Texture* ImageDataBufferD3D::getTexture()
{
    // Rebuilt lazily, so binding an image emptied by a device loss or a purge brings it back.
    if (!m_texture)
        restore();
    return m_texture.get();
}

} // namespace NX2
