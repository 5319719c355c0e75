// Surfaces, textures and buffers of the OpenGL device.
#include "platform/gpu/GlDevice.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace NX2::gpu {

namespace {

// Lays out 0xAARRGGBB words as they sit in memory on a little-endian machine (B, G, R, A).
constexpr GLenum pixelFormat = GL_BGRA;
constexpr GLenum pixelType = GL_UNSIGNED_INT_8_8_8_8_REV;

// The texture is bound first because glTexImage2D acts on the bound texture. Each level is
// allocated empty at half the previous size, clamped to 1: 100x30 with 3 levels gives 100x30,
// 50x15 and 25x7.
GLuint makeGlTexture(GlState& state, int width, int height, int levels, Format format)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    state.textureForUpdate(texture);
    for (int level = 0; level < levels; ++level)
        glTexImage2D(GL_TEXTURE_2D, level, internalFormat(format), std::max(1, width >> level),
                     std::max(1, height >> level), 0, pixelFormat, pixelType, nullptr);
    // Capping the level range at the allocated levels keeps the texture complete for sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    return texture;
}

} // namespace

// Every format other than X8R8G8B8 is stored as RGBA8, the 16-bit and palette formats included.
GLenum internalFormat(Format format)
{
    // X8 storage without alpha makes GL read its alpha as 1, as the device promises for X8 formats.
    return format == Format::X8R8G8B8 ? GL_RGB8 : GL_RGBA8;
}

// Unknown falls through to 0.
int bytesPerPixel(Format format)
{
    switch (format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8: return 4;
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::D16: return 2;
    case Format::P8: return 1;
    case Format::Unknown: break;
    }
    return 0;
}

bool isColourFormat(Format format)
{
    return format == Format::A8R8G8B8 || format == Format::X8R8G8B8;
}

// ---- counting ----

GlObject::GlObject(GlDevice* device, Pool pool, bool counted, int initialRefs)
    : device_(device), pool_(pool), refs_(initialRefs), counted_(counted)
{
    // An object made with no references, such as a texture's level surface, neither holds the
    // device nor counts as live.
    if (refs_ > 0) {
        device_->addRef();
        if (counted_)
            device_->countLive(pool_, 1);
    }
}

// Only the step from 0 to 1 takes a device reference and counts the object live; later references
// just add to the count.
int GlObject::addUserRef()
{
    if (refs_++ == 0) {
        device_->addRef();
        if (counted_)
            device_->countLive(pool_, 1);
    }
    return refs_;
}

// Releasing at 0 does nothing. At 0, the device pointer is saved before a possible delete, and the
// device is released afterwards so it outlives the destructor that uses it. An object still bound
// (binds_ > 0) survives until drop.
int GlObject::releaseUserRef()
{
    if (refs_ <= 0)
        return 0;
    const int left = --refs_;
    if (left == 0) {
        GlDevice* device = device_;
        if (counted_)
            device->countLive(pool_, -1);
        if (binds_ == 0)
            delete this;
        device->release();
    }
    return left;
}

// The last drop after all user references are gone deletes the object.
void GlObject::drop()
{
    if (--binds_ == 0 && refs_ == 0)
        delete this;
}

// ---- surfaces ----

GlSurface::GlSurface(GlDevice* device, GlTexture* container, int level, int width, int height, Format format,
                     Pool pool, uint32_t usage, bool backBuffer, bool inWindow)
    : GlObject(device, pool, !container && !backBuffer, container || backBuffer ? 0 : 1),
      container_(container), level_(level), width_(width), height_(height), format_(format), usage_(usage),
      backBuffer_(backBuffer), inWindow_(inWindow)
{
    // A standalone default-pool surface gets its own one-level texture, a window surface draws to
    // the default framebuffer, and other pools keep their pixels in memory.
    if (pool == Pool::Default) {
        if (!container && !inWindow)
            ownTexture_ = makeGlTexture(device->glState(), width, height, 1, format);
    } else {
        pixels_.resize(static_cast<size_t>(width) * height);
    }
}

// The context is made current before names are deleted, and the state cache forgets them so it
// never skips binding a reused name.
GlSurface::~GlSurface()
{
    if (fbo_ || ownTexture_) {
        device_->makeCurrent();
        if (fbo_) {
            device_->glState().forgetFramebuffer(fbo_);
            glDeleteFramebuffers(1, &fbo_);
        }
        if (ownTexture_) {
            device_->glState().forgetTexture(ownTexture_);
            glDeleteTextures(1, &ownTexture_);
        }
    }
}

// Level surfaces share their texture's count, so holding a level keeps the whole texture alive.
int GlSurface::addRef()
{
    return container_ ? container_->addRef() : addUserRef();
}

int GlSurface::release()
{
    return container_ ? container_->release() : releaseUserRef();
}

void GlSurface::hold()
{
    if (container_)
        container_->hold();
    else
        GlObject::hold();
}

void GlSurface::drop()
{
    if (container_)
        container_->drop();
    else
        GlObject::drop();
}

Result GlSurface::lockRect(LockedRect& out, const Rect* rect, uint32_t flags)
{
    out = {};
    // Memory pixels are required, and a second lock is refused.
    if (!hasPixels() || locked_)
        return Result::InvalidCall;
    // Draws held back read the pixels as they were when drawn.
    device_->flushPending();
    if (device_->fault(container_ ? FaultOp::LockTexture : FaultOp::LockSurface))
        return Result::Failed;
    Rect whole{0, 0, width_, height_};
    const Rect r = rect ? *rect : whole;
    // Right and bottom are exclusive, and empty rects are refused: on 64x64, {0,0,64,64} passes
    // and {10,10,10,20} fails.
    if (r.left < 0 || r.top < 0 || r.right > width_ || r.bottom > height_ || r.left >= r.right || r.top >= r.bottom)
        return Result::InvalidCall;
    // Pixels dropped after an upload are read back from GL before the caller sees them.
    restorePixels();
    locked_ = true;
    // Read-only and no-dirty locks leave the texture resident on unlock.
    lockWrites_ = !(flags & LockReadOnly) && !(flags & LockNoDirtyUpdate);
    out.pitch = width_ * 4;
    // `bits` starts at column r.left of row r.top; the pitch is in bytes, four per pixel.
    out.bits = pixels_.data() + static_cast<size_t>(r.top) * width_ + r.left;
    return Result::Ok;
}

Result GlSurface::unlockRect()
{
    if (!locked_)
        return Result::InvalidCall;
    // Cleared before the fault check, so a failed unlock still unlocks.
    locked_ = false;
    if (device_->fault(container_ ? FaultOp::UnlockTexture : FaultOp::LockSurface))
        return Result::Failed;
    // A written level makes the whole texture non-resident, so the next makeResident re-sends
    // every level.
    if (lockWrites_ && container_)
        container_->addDirtyRect(nullptr);
    return Result::Ok;
}

GLuint GlSurface::glTexture() const
{
    return container_ ? container_->glTexture() : ownTexture_;
}

GLuint GlSurface::framebuffer()
{
    // A window surface binds the default framebuffer.
    if (inWindow_) {
        device_->glState().framebuffer(0);
        return 0;
    }
    // The FBO is made on first use and bound before the attach, because the attach acts on the
    // bound framebuffer. It is left bound for the caller.
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        device_->glState().framebuffer(fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glTexture(), level_);
    } else {
        device_->glState().framebuffer(fbo_);
    }
    return fbo_;
}

void GlSurface::attachDepth(GLuint renderbuffer)
{
    // Relies on framebuffer() leaving this surface's FBO bound.
    framebuffer();
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
}

// `allocate` creates the level's storage with glTexImage2D; otherwise the existing storage is
// overwritten. The unpack settings are reset because the rows are tightly packed.
void GlSurface::uploadPixels(bool allocate)
{
    const GLuint texture = glTexture();
    if (!texture || pixels_.empty())
        return;
    device_->glState().textureForUpdate(texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (allocate)
        glTexImage2D(GL_TEXTURE_2D, level_, internalFormat(format_), width_, height_, 0, pixelFormat, pixelType,
                     pixels_.data());
    else
        glTexSubImage2D(GL_TEXTURE_2D, level_, 0, 0, width_, height_, pixelFormat, pixelType, pixels_.data());
}

// Only unlocked managed surfaces holding pixels drop them. Swapping with an empty buffer frees the
// memory, which clear would keep.
void GlSurface::dropPixels()
{
    if (pool_ != Pool::Managed || locked_ || pixels_.empty())
        return;
    PixelBuffer().swap(pixels_);
    pixelsInGl_ = true;
}

// Reads the level back from its texture and marks the pixels as held in memory again.
void GlSurface::restorePixels()
{
    if (!pixelsInGl_)
        return;
    device_->makeCurrent();
    PixelBuffer read(static_cast<size_t>(width_) * height_);
    device_->glState().textureForUpdate(glTexture());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glGetTexImage(GL_TEXTURE_2D, level_, pixelFormat, pixelType, read.data());
    pixels_.swap(read);
    pixelsInGl_ = false;
}

// Surfaces with memory pixels copy them; others read their framebuffer.
void GlSurface::readPixels(PixelBuffer& out)
{
    restorePixels();
    out.resize(static_cast<size_t>(width_) * height_);
    if (!pixels_.empty()) {
        out = pixels_;
        return;
    }
    framebuffer();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, width_, height_, pixelFormat, pixelType, out.data());
    // GL returns the window's rows bottom-up, so they are swapped to put the top row first. With a
    // height of 5, rows 0↔4 and 1↔3 swap and row 2 stays.
    if (inWindow_) {
        const size_t row = static_cast<size_t>(width_);
        for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(out.begin() + static_cast<long>(top * row), out.begin() + static_cast<long>((top + 1) * row),
                             out.begin() + static_cast<long>(bottom * row));
    }
}

// ---- textures ----

GlTexture::GlTexture(GlDevice* device, int width, int height, int levels, uint32_t usage, Format format, Pool pool)
    : GlObject(device, pool, true, 1), width_(width), height_(height), usage_(usage), format_(format)
{
    // A managed texture gets only a name now; makeResident's first upload allocates its storage.
    // SystemMem textures get no GL texture at all.
    if (pool == Pool::Managed) {
        // Its storage comes with the first upload, which every use of the texture makes first.
        glGenTextures(1, &texture_);
        device->glState().textureForUpdate(texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
        storageMade_ = false;
        resident_ = false;
    } else if (pool != Pool::SystemMem) {
        texture_ = makeGlTexture(device->glState(), width, height, levels, format);
    }
    // Each level is a surface made with this texture as its container, so it starts with no
    // references and shares the texture's count.
    for (int level = 0; level < levels; ++level) {
        // Levels of a GL-backed texture point at its storage; managed and system levels also keep pixels.
        auto surface = std::make_unique<GlSurface>(device, this, level, std::max(1, width >> level),
                                                   std::max(1, height >> level), format, pool, usage, false);
        levels_.push_back(std::move(surface));
    }
    device->addTexture(this);
}

// Leaves the device's list first. Levels are destroyed before the texture name, since their FBOs
// attach to it, and a layer slot is handed back last.
GlTexture::~GlTexture()
{
    device_->removeTexture(this);
    levels_.clear();
    if (texture_) {
        device_->makeCurrent();
        device_->glState().forgetTexture(texture_);
        glDeleteTextures(1, &texture_);
    }
    if (page_)
        device_->freeLayer(this);
}

// Returns the first empty slot, or -1 when the page is full.
int GlLayerPage::freeLayer() const
{
    const auto free = std::find(layers.begin(), layers.end(), nullptr);
    return free == layers.end() ? -1 : static_cast<int>(free - layers.begin());
}

// The view covers one layer of the array with all levels, so texture_ still binds as a 2D texture.
// Pixels already in GL are copied across. storageMade_ becomes true because the array layer has
// storage, so later uploads write into it.
void GlTexture::moveToLayer(GlLayerPage& page, int layer)
{
    device_->makeCurrent();
    GLuint view = 0;
    glGenTextures(1, &view);
    glTextureView(view, GL_TEXTURE_2D, page.array, internalFormat(format_), 0, static_cast<GLuint>(levelCount()),
                  static_cast<GLuint>(layer), 1);
    // Whatever GL holds of the picture goes along; levels still to be sent go to the layer later.
    if (storageMade_ && texture_)
        for (int level = 0; level < levelCount(); ++level)
            glCopyImageSubData(texture_, GL_TEXTURE_2D, level, 0, 0, 0, page.array, GL_TEXTURE_2D_ARRAY, level, 0, 0,
                               layer, levels_[level]->width(), levels_[level]->height(), 1);
    if (texture_) {
        device_->glState().forgetTexture(texture_);
        glDeleteTextures(1, &texture_);
    }
    texture_ = view;
    storageMade_ = true;
    page_ = &page;
    layer_ = layer;
    page.layers[static_cast<size_t>(layer)] = this;
    ++page.used;
}

// The returned level is referenced through the texture's count.
Result GlTexture::getSurfaceLevel(int level, Surface*& out)
{
    out = nullptr;
    if (level < 0 || level >= levelCount())
        return Result::InvalidCall;
    if (device_->fault(FaultOp::GetSurfaceLevel))
        return Result::Failed;
    out = levels_[level].get();
    out->addRef();
    return Result::Ok;
}

Result GlTexture::lockRect(int level, LockedRect& out, const Rect* rect, uint32_t flags)
{
    if (level < 0 || level >= levelCount()) {
        out = {};
        return Result::InvalidCall;
    }
    return levels_[level]->lockRect(out, rect, flags);
}

Result GlTexture::unlockRect(int level)
{
    if (level < 0 || level >= levelCount())
        return Result::InvalidCall;
    return levels_[level]->unlockRect();
}

// The rect is ignored: any dirty region re-sends every level.
void GlTexture::addDirtyRect(const Rect*)
{
    if (pool_ == Pool::Managed)
        resident_ = false;
}

bool GlTexture::isLocked() const
{
    return std::any_of(levels_.begin(), levels_.end(), [](const auto& level) { return level->isLocked(); });
}

// The first upload allocates storage, and later ones overwrite it.
void GlTexture::makeResident()
{
    if (resident_)
        return;
    for (auto& level : levels_)
        level->uploadPixels(!storageMade_);
    storageMade_ = true;
    resident_ = true;
    // GL holds the pictures now: a second copy of each would only double what a start needs.
    for (auto& level : levels_)
        level->dropPixels();
}

// ---- buffers ----

GlBufferStore::GlBufferStore(int bytes)
    : size_(std::max(bytes, 0)), data_(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(std::max(size_, 1)), 1)))
{
    // At least one byte is allocated, so a zero-size store still has a pointer; calloc zero-fills
    // the copy.
    if (!data_)
        throw std::bad_alloc();
}

// The dirty range is half-open and grows to cover each write: with [16,32) dirty, a 16-byte write
// at 48 gives [16,64). A discard marks all of the store dirty and asks for new storage.
void GlBufferStore::noteWrite(int offset, int size, uint32_t flags)
{
    if (flags & LockDiscard) {
        orphaned_ = true;
        dirtyBegin_ = 0;
        dirtyEnd_ = this->size();
    } else if (dirtyBegin_ == dirtyEnd_) {
        dirtyBegin_ = offset;
        dirtyEnd_ = offset + size;
    } else {
        dirtyBegin_ = std::min(dirtyBegin_, offset);
        dirtyEnd_ = std::max(dirtyEnd_, offset + size);
    }
}

// Returns the bytes of new GL storage made, or 0, for the device's counter.
int GlBufferStore::upload(GLenum target, int begin, int end)
{
    if (end > glSize_) {
        // Larger storage holds none of what GL had: all of it is sent again from the copy.
        if (!orphaned_) {
            dirtyEnd_ = dirtyBegin_ == dirtyEnd_ ? glSize_ : std::max(dirtyEnd_, glSize_);
            dirtyBegin_ = 0;
        }
        // Growth starts at kFirstGlSize and doubles until it covers `end`, capped at the store
        // size. With glSize_ 0 and `end` = 3*kFirstGlSize, it grows to 4*kFirstGlSize unless the
        // store is smaller.
        int grown = std::max(glSize_, kFirstGlSize);
        while (grown < end && grown < size())
            grown *= 2;
        glSize_ = std::min(grown, size());
        orphaned_ = true;
    }
    int made = 0;
    if (orphaned_) {
        // Fresh storage filled from the copy in the same call: drivers then take storage of the
        // same size back (or rename it while draws still read it) instead of making new storage
        // and clearing it, which a software driver does, page by page, every frame.
        glBufferData(target, glSize_, data(), GL_STREAM_DRAW);
        orphaned_ = false;
        made = glSize_;
    }
    const int from = std::max(begin, dirtyBegin_);
    const int to = std::min(end, dirtyEnd_);
    if (from >= to)
        return made;
    // New storage was already filled from the copy, so no sub-upload is needed.
    if (!made)
        glBufferSubData(target, from, to - from, data() + from);
    // The sent part is removed only from an end of the dirty range; a piece from the middle leaves
    // the range unchanged.
    if (from == dirtyBegin_)
        dirtyBegin_ = to;
    else if (to == dirtyEnd_)
        dirtyEnd_ = from;
    if (dirtyBegin_ >= dirtyEnd_)
        dirtyBegin_ = dirtyEnd_ = 0;
    return made;
}

namespace {

// Locks of both kinds of buffer: range checks, and held-back draws sent before their bytes may
// change (a no-overwrite lock promises not to touch what draws read).
Result lockStore(GlDevice* device, GlBufferStore& store, bool& locked, int offset, int size, void*& data,
                 uint32_t flags)
{
    data = nullptr;
    const int total = store.size();
    if (locked || offset < 0 || size < 0 || offset + size > total)
        return Result::InvalidCall;
    if (device->fault(FaultOp::LockBuffer))
        return Result::Failed;
    if (!(flags & LockNoOverwrite) || (flags & LockDiscard))
        device->flushPending();
    // A size of 0 means up to the end: total 256 and offset 64 give 192.
    if (size == 0)
        size = total - offset;
    store.noteWrite(offset, size, flags);
    locked = true;
    data = store.data() + offset;
    return Result::Ok;
}

Result unlockStore(GlDevice* device, bool& locked)
{
    if (!locked)
        return Result::InvalidCall;
    // Cleared before the fault check, so a failed unlock still unlocks.
    locked = false;
    if (device->fault(FaultOp::UnlockBuffer))
        return Result::Failed;
    return Result::Ok;
}

} // namespace

GlVertexBuffer::GlVertexBuffer(GlDevice* device, int bytes, Pool pool)
    : GlObject(device, pool, true, 1), store_(bytes)
{
    glGenBuffers(1, &store_.name);
}

GlVertexBuffer::~GlVertexBuffer()
{
    device_->makeCurrent();
    device_->glState().forgetBuffer(store_.name);
    glDeleteBuffers(1, &store_.name);
}

Result GlVertexBuffer::lock(int offset, int size, void*& data, uint32_t flags)
{
    return lockStore(device_, store_, locked_, offset, size, data, flags);
}

Result GlVertexBuffer::unlock()
{
    return unlockStore(device_, locked_);
}

void GlVertexBuffer::upload(int begin, int end)
{
    // The buffer is bound first because the upload acts on the bound target.
    device_->glState().arrayBuffer(store_.name);
    device_->counters().bufferStorageBytes += static_cast<uint64_t>(store_.upload(GL_ARRAY_BUFFER, begin, end));
}

// Indices are 16-bit, so the size is rounded down to whole indices: 7 bytes become 6.
GlIndexBuffer::GlIndexBuffer(GlDevice* device, int bytes, Pool pool)
    : GlObject(device, pool, true, 1), store_(bytes / 2 * 2)
{
    device->makeCurrent();
    glGenBuffers(1, &store_.name);
}

GlIndexBuffer::~GlIndexBuffer()
{
    device_->makeCurrent();
    device_->glState().forgetBuffer(store_.name);
    glDeleteBuffers(1, &store_.name);
}

Result GlIndexBuffer::lock(int offset, int size, void*& data, uint32_t flags)
{
    // An odd offset would split an index.
    if (offset % 2)
        return Result::InvalidCall;
    return lockStore(device_, store_, locked_, offset, size, data, flags);
}

Result GlIndexBuffer::unlock()
{
    return unlockStore(device_, locked_);
}

void GlIndexBuffer::upload(int first, int count)
{
    // The element binding belongs to the vertex array the device draws with.
    device_->glState().elementBuffer(store_.name);
    // Index counts become byte offsets: first 3 and count 4 send bytes [6,14).
    device_->counters().bufferStorageBytes +=
        static_cast<uint64_t>(store_.upload(GL_ELEMENT_ARRAY_BUFFER, first * 2, (first + count) * 2));
}

} // namespace NX2::gpu
