/*
 * Implements the device-independent half of the renderer. A shared liveness token lets links tell
 * when the renderer is gone. A weakly held registry of image data is walked for device-lost, reset
 * and release events, and unused images are purged each frame. The rest rounds texture sizes to
 * device limits and binds settings for scripts. Back-end subclasses do the device work through the
 * pure virtuals and read the shared state kept here: back buffer, graphics context, target and
 * texture. The registry lock is recursive, so an object that unregisters itself during a walk on
 * the same thread does not block.
 */
#include "engine/render/Renderer.h"

#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/render/DeviceBuffer.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Shader.h"
#include "engine/resources/Image.h"
#include "engine/script/LuaBinding.h"

#include <algorithm>

namespace NX2 {

// A null renderer leaves the weak reference empty, so get() answers null from the start.
RendererLink::RendererLink(Renderer* renderer)
{
    if (renderer)
        m_alive = renderer->m_alive;
}

Renderer* RendererLink::get() const
{
    // The lock succeeds only while the renderer's own m_alive still owns the block; once the
    // destructor resets it, this yields null.
    const std::shared_ptr<Renderer* const> alive = m_alive.lock();
    return alive ? *alive : nullptr;
}

bool RendererLink::reaches(const Renderer* renderer) const
{
    // One renderer's links share its control block, which outlives the renderer as long as any
    // link does: the same block is the same renderer.
    return renderer && !m_alive.owner_before(renderer->m_alive) && !renderer->m_alive.owner_before(m_alive);
}

// m_alive is the single strong owner of a pointer to this renderer; every link copies it only as a
// weak reference.
Renderer::Renderer(GameWindow* window) : m_window(window), m_alive(std::make_shared<Renderer* const>(this))
{
    setLuaClass("Renderer");
}

Renderer::~Renderer()
{
    m_alive.reset();
}

template <typename Op>
void Renderer::forEachDeviceObject(Op op)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // Expired entries are skipped, not removed; the locked temporary keeps each object alive for
    // the length of its op call.
    for (size_t i = 0; i < m_deviceObjects.size(); ++i) {
        if (std::shared_ptr<ImageData> object = m_deviceObjects[i].lock())
            op(*object);
    }
}

void Renderer::notifyDeviceLost()
{
    forEachDeviceObject([](ImageData& object) { object.onDeviceLost(); });
}

void Renderer::notifyDeviceReset()
{
    forEachDeviceObject([](ImageData& object) { object.onDeviceReset(); });
}

// Three separate walks: every object hears onDeviceLost, then every object gets prepareRelease
// before any gets releaseResources. After that, only this renderer's own references are dropped;
// objects held elsewhere live on.
void Renderer::releaseAll()
{
    notifyDeviceLost();
    forEachDeviceObject([](ImageData& object) { object.prepareRelease(); });
    forEachDeviceObject([](ImageData& object) { object.releaseResources(); });
    m_vertexBuffer.reset();
    m_indexBuffer.reset();
    m_vertexShader.reset();
    m_pixelShader.reset();
    m_backBuffer.reset();
    m_graphics.reset();
    m_texture.reset();
    m_renderTarget.reset();
}

// A non-null target gets a fresh graphics context of its own; null clears both, so getGraphics
// answers null until a new back buffer is set.
void Renderer::setBackBuffer(const std::shared_ptr<iRenderTarget>& target)
{
    if (target) {
        m_backBuffer = target;
        m_graphics = target->createGraphics();
    } else {
        m_backBuffer.reset();
        m_graphics.reset();
    }
}

// Any other target gets a projection of its own pixel size; the back buffer gets the window's kept
// transforms instead. A null target is stored with no projection change.
void Renderer::setRenderTarget(const std::shared_ptr<iRenderTarget>& target)
{
    m_renderTarget = target;
    if (target && target != m_backBuffer)
        setViewSize(static_cast<float>(target->width), static_cast<float>(target->height));
    else if (target)
        applyTransforms();
}

// Binding stamps the image with its owner's frame time, which purgeStale compares against; an
// image without a live renderer is bound unstamped.
void Renderer::setTexture(const std::shared_ptr<ImageData>& image)
{
    if (image) {
        // Nearly always this renderer's own image, known so without locking the image's link.
        const Renderer* owner = image->isOfRenderer(this) ? this : image->getRenderer();
        if (owner)
            image->setLastUsed(owner->getFrameTime());
    }
    m_texture = image;
}

void Renderer::onMessage(const Message& message)
{
    switch (message.id) {
    // Display-mode and size changes always rebuild the device.
    case MSG_FULLSCREEN_SWITCHED:
    case MSG_RESIZED:
        reset();
        break;
    case MSG_MINIMIZED:
        // Minimising and restoring the window needs a new device only in full screen.
        if (m_window && m_window->isFullscreen())
            reset();
        break;
    case MSG_CURSOR_CHANGED:
        updateCursor();
        break;
    default:
        break;
    }
}

// Every object goes in the main list; those answering releasesWhenUnused also go in the second, so
// purgeStale looks at no others. A null pointer is stored as an already expired entry.
void Renderer::registerDeviceObject(const std::shared_ptr<ImageData>& object)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_deviceObjects.push_back(object);
    if (object && object->releasesWhenUnused())
        m_releasedWhenUnused.push_back(object);
}

void Renderer::unregisterDeviceObject(ImageData* object)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // The index advances only when nothing was erased, so runs of removals are not skipped. For
    // example, [dead, target, live] erases index 0 twice and leaves live at index 0.
    for (std::vector<std::weak_ptr<ImageData>>* list : {&m_deviceObjects, &m_releasedWhenUnused}) {
        for (size_t i = 0; i < list->size();) {
            // A weak reference to an object in its destructor has already expired.
            const std::shared_ptr<ImageData> live = (*list)[i].lock();
            if (!live || live.get() == object)
                list->erase(list->begin() + static_cast<ptrdiff_t>(i));
            else
                ++i;
        }
    }
}

// Names are compared by their string forms; the first live match in registration order wins, else
// an empty pointer.
std::shared_ptr<ImageData> Renderer::findDeviceObject(const utf8string& name)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    for (const std::weak_ptr<ImageData>& entry : m_deviceObjects) {
        std::shared_ptr<ImageData> object = entry.lock();
        if (object && object->getName().str() == name.str())
            return object;
    }
    return {};
}

// Also records now as the frame time that setTexture stamps. The limit is signed, so before 500 ms
// it is negative and nothing is stale. At now 1200 the limit is 700: an object last used at 650
// hears onDeviceLost, one at 700 does not. Entries stay in the list, so a stale object hears it
// again every frame until it is bound again.
void Renderer::purgeStale(uint64_t now)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_frameTime = now;
    const int64_t limit = static_cast<int64_t>(now) - STALE_AFTER_MS;
    for (size_t i = 0; i < m_releasedWhenUnused.size(); ++i) {
        const std::shared_ptr<ImageData> object = m_releasedWhenUnused[i].lock();
        if (object && static_cast<int64_t>(object->getLastUsed()) < limit)
            object->onDeviceLost();
    }
}

// Rounds a requested size up to what the device accepts. For 300×100: square and power of two give
// 512×512, power of two alone gives 512×128, square alone gives 300×300, neither leaves it
// unchanged. powerOfTwo answers 1 for sizes of 1 or less.
void Renderer::fitTextureSize(int32_t& width, int32_t& height) const
{
    auto powerOfTwo = [](int32_t size) {
        int32_t p = 1;
        while (p < size)
            p *= 2;
        return p;
    };
    if (m_squareTextures && m_powerOfTwoTextures) {
        width = height = powerOfTwo(std::max(width, height));
    } else if (m_squareTextures) {
        width = height = std::max(width, height);
    } else if (m_powerOfTwoTextures) {
        width = powerOfTwo(width);
        height = powerOfTwo(height);
    }
}

// A dimension fails only when it exceeds both the default and the device maximum. Width 4096
// passes with a maximum of 8192 but fails while the maximum is still -1.
bool Renderer::isTextureSizeSupported(int32_t width, int32_t height) const
{
    if (width > m_defaultTextureWidth && width > m_maxTextureWidth)
        return false;
    if (height > m_defaultTextureHeight && height > m_maxTextureHeight)
        return false;
    return true;
}

void Renderer::getWindowUnitSize(float& width, float& height) const
{
    width = m_window ? m_window->getUnitWidth() : 0.0f;
    height = m_window ? m_window->getUnitHeight() : 0.0f;
}

// For example, 100000 is logged and stored as 65536; values at or below the cap, negatives
// included, pass unchanged.
void Renderer::setVertexCount(int32_t vertices)
{
    if (vertices > MAX_VERTICES) {
        logf("Renderer: %d vertices is more than 16-bit indices reach; using %d.\n", vertices, MAX_VERTICES);
        vertices = MAX_VERTICES;
    }
    m_vertices = vertices;
}

void Renderer::declareLuaClass(LuaState* state)
{
    registerLuaClass(state, "Renderer", "LuaObject", &LuaObject::registerClass, &Renderer::exportToLua);
}

// Only setters are exported, and a null receiver is ignored.
void Renderer::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertySetter("alwaysPad", [](Renderer* renderer, bool on) {
        if (renderer)
            renderer->setAlwaysPad(on);
    });
    binder.propertySetter("vertices", [](Renderer* renderer, int32_t count) {
        if (renderer)
            renderer->setVertexCount(count);
    });
    binder.propertySetter("zBuffer", [](Renderer* renderer, bool on) {
        if (renderer)
            renderer->setZBuffer(on);
    });
}

// Code 1 and every unlisted code give "Unknown error.".
utf8string Renderer::describeDeviceError(int32_t code)
{
    switch (code) {
    case 0: return "None.";
    case 2: return "DirectX DLL not found.\nPlease make sure DirectX 9 or higher is installed.";
    case 3: return "No window handle.";
    case 4: return "No DirectX create function.";
    case 5: return "Re-initialization failed.";
    case 6: return "Failed to create a DirectX object.";
    case 7: return "Couldn't find any adapters.";
    case 8: return "Getting the current adapter's display mode failed.";
    case 9:
        return "No adapter supports hardware acceleration.\nPlease make DirectX and hardware acceleration are "
               "enabled on your computer.";
    case 10: return "No adapter supports the minimum required texture size (1024x1024).";
    case 11: return "No adapter can provide a fitting display mode.";
    case 12: return "Could not read the adapter ID.";
    case 13: return "Failed to create a DirectX device.";
    case 14: return "The DirectX device was NULL.";
    default: return "Unknown error.";
    }
}

// The data is made uncleared and registered with this renderer; the Image is built even when that
// data is empty.
std::shared_ptr<Image> Renderer::createImage(const utf8string& name, int32_t format, int32_t width, int32_t height)
{
    return std::make_shared<Image>(createImageData(name, format, width, height, false, true), 1);
}

} // namespace NX2
