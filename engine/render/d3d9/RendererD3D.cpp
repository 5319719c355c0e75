/*
 * Sets up and runs the graphics device for the engine's window: it picks a display mode, creates
 * the device and its shared buffers, records draw state and turns batch entries into device draws,
 * and makes the texture and render-target image data the engine draws with. init and reset share
 * one order of steps: chooseDisplayMode, buildPresentParameters, device creation or reset,
 * setDefaultStates, updateProjection, createDeviceObjects, updateCursor. The m_srcBlend,
 * m_destBlend, m_alphaBlending, m_stageMode, m_renderTarget and m_texture fields cache what the
 * device holds, so a state is sent only when it changes; anything that makes the device forget its
 * state must reset these caches too. A lost device is found in endScene or present, and reset then
 * retries on each following frame until it succeeds.
 */
#include "engine/render/d3d9/RendererD3D.h"

#include "engine/app/GameWindow.h"
#include "engine/app/GameWindowSDL.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/app/MessageSender.h"
#include "engine/render/BatchEntry.h"
#include "engine/render/Graphics.h"
#include "engine/render/d3d9/DeviceObjectsD3D.h"
#include "engine/resources/ImageFrame.h"
#include "engine/widgets/CursorAnimation.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace NX2 {

namespace {

// The blend modes of the draw state: factors and whether alpha keeps the larger value.
struct BlendFactors {
    // Blend factor for the source colour, passed to the device as SrcBlend.
    uint32_t src;
    // Blend factor for the target colour, passed to the device as DestBlend.
    uint32_t dest;
    // True only for the buffer mode: with separate alpha blending, alpha keeps the larger of
    // source and target.
    bool separateMax;
};

// Fills out and answers true for modes 0 to 6; for any other mode out is left untouched, so a
// caller that seeds it with the current factors keeps them.
bool blendFactorsOf(int32_t mode, BlendFactors& out)
{
    switch (mode) {
    case 0: out = {gpu::BlendSrcAlpha, gpu::BlendInvSrcAlpha, false}; return true;  // blend
    case 1: out = {gpu::BlendSrcAlpha, gpu::BlendOne, false}; return true;          // additive
    case 2: out = {gpu::BlendOne, gpu::BlendOne, false}; return true;               // additive, ignoring alpha
    case 3: out = {gpu::BlendDestColor, gpu::BlendZero, false}; return true;        // multiply
    case 4:                                                                         // copy
    case 5: out = {gpu::BlendOne, gpu::BlendZero, false}; return true;              // copy colour
    case 6: out = {gpu::BlendSrcAlpha, gpu::BlendInvSrcAlpha, true}; return true;   // buffer
    default: return false;
    }
}

// Sorts a size by the ratio of its long side to its short side, so orientation does not matter:
// 1280x1024 (1.25) is 0, 1440x900 (1.6) is 1, 1920x1080 (1.78) is 2, and 2560x1080 (2.37) or a
// zero side gives 255.
int32_t aspectClassOf(int32_t width, int32_t height)
{
    if (width == 0 || height == 0)
        return 255;
    const float r = static_cast<float>(std::max(width, height)) / static_cast<float>(std::min(width, height));
    if (r <= 1.5f)
        return 0;
    if (r <= 1.65f)
        return 1;
    if (r <= 1.9f)
        return 2;
    return 255;
}

// -1, 0 or 1: which of two answers to one ranking question wins (1: the candidate).
int prefer(bool candidate, bool best)
{
    // prefer(true, false) is 1, prefer(false, true) is -1, and equal answers give 0, so the next
    // question is asked.
    return candidate == best ? 0 : (candidate ? 1 : -1);
}

// The smaller distance wins: preferSmaller(10, 40) is 1, because the candidate is closer.
int preferSmaller(int64_t candidate, int64_t best)
{
    return candidate == best ? 0 : (candidate < best ? 1 : -1);
}

float aspect(const DisplayMode& mode)
{
    // Width over height; a zero height gives an infinite or NaN ratio, which the caller's
    // comparison only passes on.
    return static_cast<float>(mode.width) / static_cast<float>(mode.height);
}

// Whether candidate c replaces the best so far b: the first question that tells them apart decides.
bool replaces(const DisplayMode& c, const DisplayMode& b, const DisplayMode& wanted, const DisplayMode* desktop)
{
    // The questions in order: wanted adapter, desktop size, wanted size (only when both desktop
    // and wanted have aspect class 0), orientation, at least the wanted width, at least the wanted
    // height, no larger than the desktop, closest aspect to the desktop, then closest width and
    // closest height.
    int verdict = prefer(c.adapter == wanted.adapter, b.adapter == wanted.adapter);
    if (!verdict && desktop) {
        verdict = prefer(c.sameSize(*desktop), b.sameSize(*desktop));
        // A wanted size is matched exactly only when the desktop and the game area both have
        // ratios up to 1.5; wider areas fall through to the later size questions.
        if (!verdict && desktop->aspectClass == 0 && wanted.aspectClass == 0)
            verdict = prefer(c.sameSize(wanted), b.sameSize(wanted));
    }
    if (!verdict)
        verdict = prefer(c.portrait == wanted.portrait, b.portrait == wanted.portrait);
    if (!verdict)
        verdict = prefer(c.width >= wanted.width, b.width >= wanted.width);
    if (!verdict)
        verdict = prefer(c.height >= wanted.height, b.height >= wanted.height);
    if (!verdict && desktop) {
        verdict = prefer(c.width <= desktop->width, b.width <= desktop->width);
        if (!verdict)
            verdict = prefer(c.height <= desktop->height, b.height <= desktop->height);
        // Aspect closeness is skipped when the candidate is larger in both sides, so a bigger mode
        // cannot win on a small aspect difference alone.
        if (!verdict && !(c.width > b.width && c.height > b.height)) {
            const float d = aspect(*desktop);
            const float dc = std::fabs(d - aspect(c));
            const float db = std::fabs(d - aspect(b));
            // Differences under 0.001 count as equal, so float noise between near-identical ratios
            // never decides; the distance questions below do.
            if (std::fabs(db - dc) > 0.001f)
                verdict = dc < db ? 1 : -1;
        }
    }
    if (!verdict)
        verdict = preferSmaller(std::abs(c.width - wanted.width), std::abs(b.width - wanted.width));
    if (!verdict)
        verdict = preferSmaller(std::abs(c.height - wanted.height), std::abs(b.height - wanted.height));
    // With no question telling the two apart, the earlier mode stays best.
    return verdict > 0;
}

gpu::Matrix identity()
{
    return gpu::Matrix::identity();
}

} // namespace

// ---- display modes ----

DisplayMode::DisplayMode(int32_t w, int32_t h, int32_t adapterIndex, int32_t modeFormat)
    : width(w), height(h), format(modeFormat), portrait(h > w), adapter(adapterIndex), aspectClass(aspectClassOf(w, h))
{
}

// Skips a mode of the same size and format as one already listed, so the refresh-rate variants of
// one size collapse into one entry; the first seen is kept.
void addDisplayMode(std::vector<DisplayMode>& modes, const DisplayMode& mode)
{
    for (const DisplayMode& known : modes)
        if (known.sameSize(mode) && known.format == mode.format)
            return;
    modes.push_back(mode);
}

// The first acceptable mode seeds best and each later one replaces it only if replaces says so;
// false when none is acceptable, and best is then left as it was.
bool pickDisplayMode(const std::vector<DisplayMode>& modes, const DisplayMode& wanted, const DisplayMode* desktop,
                     DisplayMode& best)
{
    bool found = false;
    for (const DisplayMode& c : modes) {
        // With a desktop, only modes in the desktop's format and orientation are considered;
        // without one, as for the final pick across adapters, every candidate is.
        if (desktop && (c.format != desktop->format || c.portrait != desktop->portrait))
            continue;
        if (!found || replaces(c, best, wanted, desktop)) {
            best = c;
            found = true;
        }
    }
    return found;
}

// ---- the device ----

RendererD3D::RendererD3D(GameWindow* window, MessageSender* messageSender)
    : Renderer(window), m_messageSender(messageSender)
{
    // A zero size marks that no mode has been chosen yet.
    m_displayMode.width = m_displayMode.height = 0;
}

RendererD3D::~RendererD3D()
{
    // Shared buffers and the back buffer go first, and then every registered object, so that no
    // wrapper still holds a reference when the device and factory are released.
    releaseDeviceObjects();
    // Image data still held elsewhere (a cursor the window keeps, an image in a script) gives up
    // its device textures now: they would otherwise keep the device, and its use of the window,
    // alive past both.
    releaseAll();
    // The device is released before the factory that created it.
    m_device.reset();
    m_factory.reset();
}

gpu::NativeWindow* RendererD3D::windowHandle() const
{
    // Only an SDL game window with a platform window has a native handle; for any other window
    // there is none, and both init and present-parameter building then fail.
    auto* window = dynamic_cast<GameWindowSDL*>(getWindow());
    if (!window || !window->getPlatformWindow())
        return nullptr;
    return gpu::nativeWindow(window->getPlatformWindow()->nativeHandle());
}

// Returns 0 on success and a nonzero code otherwise; on success it stores the mode and the
// centring offsets and passes them to the window as its input mapping.
int32_t RendererD3D::chooseDisplayMode()
{
    GameWindow* window = getWindow();
    const int32_t count = m_factory->adapterCount();
    int32_t windowAdapter = 0;
    if (gpu::NativeWindow* handle = windowHandle()) {
        const int32_t shown = m_factory->adapterOfWindow(handle);
        // An adapter index the factory reports out of range falls back to adapter 0.
        windowAdapter = shown >= 0 && shown < count ? shown : 0;
    }
    std::vector<int32_t> examined;
    // Every adapter is examined while none is fixed; once a mode has been chosen, its adapter is
    // the only one examined, and it becomes the wanted adapter too.
    if (m_displayMode.adapter == -1) {
        for (int32_t i = 0; i < count; ++i)
            examined.push_back(i);
    } else {
        examined.push_back(m_displayMode.adapter);
        windowAdapter = m_displayMode.adapter;
    }

    const int32_t windowWidth = window ? window->getWidth() : 0;
    const int32_t windowHeight = window ? window->getHeight() : 0;
    // A window without a size (minimised) has no game area to fit: nothing to choose until it has one.
    if (windowWidth <= 0 || windowHeight <= 0)
        return 11;
    // The game area is the window clamped to the window's aspect limits: a 1000x400 window (2.5)
    // with a maximum of 2.0 gets w = 400 * 2.0 = 800, h = 400.
    int32_t w = windowWidth, h = windowHeight;
    const float a = static_cast<float>(w) / static_cast<float>(h);
    if (a < window->getMinAspectRatio())
        h = static_cast<int32_t>(static_cast<float>(w) / window->getMinAspectRatio());
    else if (a > window->getMaxAspectRatio())
        w = static_cast<int32_t>(static_cast<float>(h) * window->getMaxAspectRatio());
    const DisplayMode wanted(w, h, windowAdapter, -1);

    // worst records the furthest stage any adapter reached: 1 no desktop mode, 2 no capabilities,
    // 3 textures too small, 4 modes listed.
    int32_t worst = 0;
    std::vector<DisplayMode> candidates;
    for (int32_t i : examined) {
        gpu::DisplayMode desktopMode;
        if (!gpu::succeeded(m_factory->adapterDisplayMode(i, desktopMode))) {
            worst = std::max(worst, 1);
            continue;
        }
        gpu::Caps caps;
        if (!gpu::succeeded(m_factory->deviceCaps(i, caps))) {
            worst = std::max(worst, 2);
            continue;
        }
        // An adapter whose textures cannot reach MIN_TEXTURE_SIZE on either side is not
        // considered.
        if (caps.maxTextureWidth < MIN_TEXTURE_SIZE || caps.maxTextureHeight < MIN_TEXTURE_SIZE) {
            worst = std::max(worst, 3);
            continue;
        }
        const auto format = static_cast<int32_t>(desktopMode.format);
        const DisplayMode desktop(desktopMode.width, desktopMode.height, i, format);
        std::vector<DisplayMode> modes;
        const int32_t modeCount = m_factory->adapterModeCount(i, desktopMode.format);
        for (int32_t m = 0; m < modeCount; ++m) {
            gpu::DisplayMode mode;
            if (gpu::succeeded(m_factory->enumAdapterModes(i, desktopMode.format, m, mode)))
                addDisplayMode(modes, DisplayMode(mode.width, mode.height, i, static_cast<int32_t>(mode.format)));
        }
        // Each adapter offers at most one candidate: its best mode in the desktop's format and
        // orientation.
        DisplayMode best;
        if (pickDisplayMode(modes, wanted, &desktop, best))
            candidates.push_back(best);
        // Reached even when no mode suited this adapter, so worst can be 4 while candidates stays
        // empty.
        worst = std::max(worst, 4);
    }

    DisplayMode chosen;
    // With no candidate, the code is 7 plus the furthest stage reached: 11 when some adapter
    // listed modes but none suited, 8 when every adapter failed at its desktop mode.
    if (!pickDisplayMode(candidates, wanted, nullptr, chosen))
        return 7 + worst;
    m_displayMode = chosen;

    // Whole pixels: a half-pixel offset would blur every frame.
    m_offsetX = std::floor(static_cast<float>(std::abs(windowWidth - wanted.width)) * 0.5f);
    // For the 1000x400 window above, offsetX = floor(|1000 - 800| * 0.5) = 100 and offsetY = 0:
    // the game area is centred with 100-pixel bars left and right.
    m_offsetY = std::floor(static_cast<float>(std::abs(windowHeight - wanted.height)) * 0.5f);
    m_scaleX = m_scaleY = 1.0f;
    // Input coordinates from the window are mapped back through the same offsets and scale as the
    // picture.
    window->inputOffsetX = m_offsetX;
    window->inputOffsetY = m_offsetY;
    window->inputFactorX = m_scaleX;
    window->inputFactorY = m_scaleY;
    return 0;
}

// Returns 3 without a native window handle; params is written only when there is one.
int32_t RendererD3D::buildPresentParameters(gpu::PresentParameters& params)
{
    gpu::NativeWindow* handle = windowHandle();
    if (!handle)
        return 3;
    GameWindow* window = getWindow();
    params = {};
    // A minimised fullscreen window is treated as windowed.
    params.windowed = !(window->isFullscreen() && !window->isMinimised());
    // Windowed, the back buffer follows the window size; fullscreen, it takes the chosen mode's
    // size.
    params.backBufferWidth = params.windowed ? window->getWidth() : m_displayMode.width;
    params.backBufferHeight = params.windowed ? window->getHeight() : m_displayMode.height;
    gpu::DisplayMode desktop;
    m_factory->adapterDisplayMode(m_displayMode.adapter, desktop);
    // The back buffer uses the format of the adapter's current desktop mode.
    params.backBufferFormat = desktop.format;
    params.autoDepthStencil = m_zBuffer;
    // The depth buffer, when m_zBuffer asks for one, is 16-bit.
    params.autoDepthStencilFormat = gpu::Format::D16;
    params.window = handle;
    params.vsync = m_vsync;
    return 0;
}

int32_t RendererD3D::init()
{
    if (!getWindow())
        return 3;
    // The factory adopts the reference createFactory returns, with no extra one added.
    m_factory = gpu::Ref<gpu::Factory>(gpu::createFactory());
    if (!m_factory)
        return 2;
    // Any nonzero code from choosing a mode is init's own result.
    if (const int32_t code = chooseDisplayMode())
        return code;
    gpu::AdapterIdentifier identifier;
    if (!gpu::succeeded(m_factory->adapterIdentifier(m_displayMode.adapter, identifier)))
        return 12;
    gpu::DisplayMode desktop;
    if (!gpu::succeeded(m_factory->deviceCaps(m_displayMode.adapter, m_caps)) ||
        !gpu::succeeded(m_factory->adapterDisplayMode(m_displayMode.adapter, desktop)))
        return 11;
    // A zero maximum from the capabilities falls back to the renderer's default texture size.
    m_maxTextureWidth = m_caps.maxTextureWidth ? m_caps.maxTextureWidth : m_defaultTextureWidth;
    m_maxTextureHeight = m_caps.maxTextureHeight ? m_caps.maxTextureHeight : m_defaultTextureHeight;
    if (const int32_t code = buildPresentParameters(m_presentParameters))
        return code;
    m_powerOfTwoTextures = m_caps.powerOfTwoTextures;
    m_squareTextures = m_caps.squareOnlyTextures;
    m_separateAlphaBlend = m_caps.separateAlphaBlend;
    if (!gpu::succeeded(m_factory->createDevice(m_displayMode.adapter, m_presentParameters, m_device.out())))
        return 13;
    // States, projection and device objects come after the device exists; the projection reads
    // m_presentParameters, since no back buffer is set yet.
    setDefaultStates();
    updateProjection();
    createDeviceObjects();
    // A device without shared buffers can draw nothing, so init fails instead of reporting
    // success.
    if (!m_vertexBuffer || !m_indexBuffer) {
        logf("Renderer: the shared vertex and index buffers could not be made.\n");
        return 13;
    }
    // The cursor is given to the device last, once the device is ready to take it.
    updateCursor();
    return 0;
}

void RendererD3D::createDeviceObjects()
{
    // In fullscreen the back buffer has the mode's size; windowed, it has the window's.
    const bool fullscreen = !m_presentParameters.windowed;
    gpu::Ref<gpu::Surface> surface;
    if (gpu::succeeded(m_device->getRenderTarget(0, surface.out()))) {
        const GameWindow* window = getWindow();
        const int32_t w = fullscreen ? m_displayMode.width : window->getWidth();
        const int32_t h = fullscreen ? m_displayMode.height : window->getHeight();
        // The wrapper adds its own reference to render target 0; the local Ref's reference is
        // dropped at scope end.
        auto backBuffer = std::make_shared<BufferD3D>(this, surface.get(), w, h);
        // Shifting the origin by the centring offsets keeps 4:3 content inside the bars;
        // widescreen content starts at the back buffer's corner.
        if (fullscreen && !m_widescreenContent) {
            backBuffer->originX = static_cast<int32_t>(std::lround(m_offsetX));
            backBuffer->originY = static_cast<int32_t>(std::lround(m_offsetY));
        }
        setBackBuffer(backBuffer);
    } else {
        // Without render target 0 the renderer has no back buffer, and endScene skips the bars and
        // cursor.
        setBackBuffer({});
    }
    std::shared_ptr<VertexBufferD3D> vertices;
    std::shared_ptr<IndexBufferD3D> indices;
    // The vertex buffer is made with m_vertices places, and the index buffer with 1.5 indices for
    // each.
    if (createSharedBuffers(this, m_device.get(), m_vertices, vertices, indices)) {
        m_vertexBuffer = vertices;
        m_indexBuffer = indices;
        m_device->setVertexLayout(gpu::VertexLayout::Engine);
        // Every draw reads from this one stream; the stride is one BufferVertex.
        m_device->setStreamSource(vertices->getBuffer(), 0, static_cast<int>(sizeof(BufferVertex)));
        m_device->setIndices(indices->getBuffer());
    } else {
        // On failure neither buffer is kept: the renderer has either both or neither.
        m_vertexBuffer.reset();
        m_indexBuffer.reset();
    }
}

void RendererD3D::releaseDeviceObjects()
{
    // The back buffer's surface is released before the wrapper is dropped, so the device keeps no
    // outstanding reference to it across a reset.
    if (m_backBuffer)
        m_backBuffer->releaseSurface();
    setBackBuffer({});
    // A separate current render target gives up its surface as well; it is rebuilt on its next use
    // as a target.
    if (m_renderTarget && m_renderTarget != m_backBuffer)
        m_renderTarget->releaseSurface();
    if (m_vertexBuffer)
        m_vertexBuffer->release();
    if (m_indexBuffer)
        m_indexBuffer->release();
    m_vertexBuffer.reset();
    m_indexBuffer.reset();
    if (m_device) {
        // Unbinding stream and indices drops the device's own references to the released buffers.
        m_device->setStreamSource(nullptr, 0, 0);
        m_device->setIndices(nullptr);
    }
}

// Returns 0 when the device is working again, 5 when it must be tried again later, 14 without a
// device, or the code from choosing a mode or building parameters.
int32_t RendererD3D::reset()
{
    // The owners of device objects hear of the loss before anything is released.
    notifyDeviceLost();
    releaseDeviceObjects();
    if (!m_device)
        return 14;
    if (m_device->testCooperativeLevel() == gpu::Result::DeviceLost) {
        // Cannot be reset yet: the next frame's endScene tries again.
        createDeviceObjects();
        return 5;
    }
    // A window without a size (minimised) is left alone until it has one.
    if (!getWindow() || getWindow()->getWidth() <= 0 || getWindow()->getHeight() <= 0) {
        createDeviceObjects();
        return 5;
    }
    if (const int32_t code = chooseDisplayMode())
        return code;
    if (const int32_t code = buildPresentParameters(m_presentParameters))
        return code;
    // A failed reset rebuilds the wrappers and answers 5, so the next frame tries again.
    if (!gpu::succeeded(m_device->reset(m_presentParameters))) {
        createDeviceObjects();
        return 5;
    }
    // The device forgot its bindings: so does the cache.
    m_renderTarget.reset();
    m_texture.reset();
    setDefaultStates();
    updateProjection();
    createDeviceObjects();
    updateCursor();
    // Cleared only here: checkDeviceLost keeps the flag set until a reset succeeds.
    m_deviceLost = false;
    notifyDeviceReset();
    return 0;
}

void RendererD3D::onMessage(const Message& message)
{
    // A resize that changes nothing about the mode or parameters is swallowed; any other resize
    // goes to the base renderer.
    if (message.id == MSG_RESIZED && fitsWindow())
        return;
    Renderer::onMessage(message);
}

bool RendererD3D::fitsWindow()
{
    const GameWindow* window = getWindow();
    // No fit is claimed while the device is missing, lost or not ready, or the window has no size.
    if (!m_device || m_deviceLost || !window || window->getWidth() <= 0 || window->getHeight() <= 0 ||
        m_device->testCooperativeLevel() != gpu::Result::Ok)
        return false;
    // Snapshots the current mode, offsets and scale, because chooseDisplayMode overwrites them and
    // the window's input mapping.
    const DisplayMode mode = m_displayMode;
    const float offsetX = m_offsetX, offsetY = m_offsetY, scaleX = m_scaleX, scaleY = m_scaleY;
    gpu::PresentParameters wanted;
    // Choosing again changes nothing when the answer is the same; when it differs the reset follows.
    if (chooseDisplayMode() != 0 || buildPresentParameters(wanted) != 0)
        return false;
    const gpu::PresentParameters& now = m_presentParameters;
    // The window fits only when the new choice and the wanted parameters match the current ones in
    // size, adapter, offsets, scale, windowing, back-buffer size and format, and window handle.
    return m_displayMode.sameSize(mode) && m_displayMode.adapter == mode.adapter && m_offsetX == offsetX &&
           m_offsetY == offsetY && m_scaleX == scaleX && m_scaleY == scaleY && wanted.windowed == now.windowed &&
           wanted.backBufferWidth == now.backBufferWidth && wanted.backBufferHeight == now.backBufferHeight &&
           wanted.backBufferFormat == now.backBufferFormat && wanted.window == now.window;
}

bool RendererD3D::checkDeviceLost()
{
    // Once set, the flag stays set and the device is not asked again.
    if (!m_deviceLost)
        m_deviceLost = !m_device || m_device->testCooperativeLevel() != gpu::Result::Ok;
    return m_deviceLost;
}

// ---- projection ----

gpu::Matrix RendererD3D::projectionFor(float width, float height, float x0, float y0) const
{
    // Maps pixels to clip space with y pointing down: clip x = (x + x0 - 0.5) * 2 / width - 1. For
    // width 800 and x0 = 0, pixel centre 0.5 lands on -1 and 800.5 on +1, the half pixel lining
    // pixel centres up with texel centres.
    gpu::Matrix m;
    m.m[0][0] = 2.0f / width;
    m.m[1][1] = -2.0f / height;
    m.m[2][2] = 1.0f;
    m.m[3][0] = (x0 - 0.5f) * 2.0f / width - 1.0f;
    // The same for y, flipped: for height 600 and y0 = 0, y = 0.5 maps to +1, the top of the view.
    m.m[3][1] = (y0 - 0.5f) * (-2.0f / height) + 1.0f;
    m.m[3][3] = 1.0f;
    return m;
}

void RendererD3D::setViewSize(float width, float height)
{
    // A zero or negative size would divide by zero in the projection, so the device's projection
    // is then left as it was.
    if (m_device && width > 0.0f && height > 0.0f)
        m_device->setTransform(gpu::TransformKind::Projection, projectionFor(width, height, 0.0f, 0.0f));
}

void RendererD3D::updateProjection()
{
    // Before a back buffer exists, as during init, the present parameters give the size.
    const float w = m_backBuffer ? static_cast<float>(m_backBuffer->width) : static_cast<float>(m_presentParameters.backBufferWidth);
    const float h = m_backBuffer ? static_cast<float>(m_backBuffer->height) : static_cast<float>(m_presentParameters.backBufferHeight);
    // With a zero size m_projection keeps its previous value, but it is still applied.
    if (w > 0.0f && h > 0.0f)
        m_projection = projectionFor(w * m_scaleX, h * m_scaleY, m_offsetX, m_offsetY);
    applyTransforms();
}

void RendererD3D::applyTransforms()
{
    if (!m_device)
        return;
    // World and view are identity: vertices arrive in pixels and only the projection maps them.
    m_device->setTransform(gpu::TransformKind::World, identity());
    m_device->setTransform(gpu::TransformKind::View, identity());
    m_device->setTransform(gpu::TransformKind::Projection, m_projection);
}

// ---- the frame ----

void RendererD3D::beginScene()
{
    // Only depth is cleared here, and only with a depth buffer; colour is cleared by clear entries
    // in the batch.
    clear(Color(0xFF000000u), CLEAR_DEPTH);
    if (m_device)
        m_device->beginScene();
}

void RendererD3D::fillBars()
{
    gpu::Ref<gpu::Surface> surface;
    if (!gpu::succeeded(m_device->getRenderTarget(0, surface.out())))
        return;
    const GameWindow* window = getWindow();
    const int32_t W = window ? window->getWidth() : 0;
    const int32_t H = window ? window->getHeight() : 0;
    // Bar sizes in back-buffer pixels, rounded up so no partial column stays uncovered: an offset
    // of 100 at scale 1 gives b = 100.
    const int32_t b = std::max(0, static_cast<int32_t>(std::ceil(m_offsetX / m_scaleX)));
    const int32_t c = std::max(0, static_cast<int32_t>(std::ceil(m_offsetY / m_scaleY)));
    auto fill = [&](int left, int top, int right, int bottom) {
        const gpu::Rect rect{left, top, right, bottom};
        m_device->colorFill(surface.get(), &rect, 0);
    };
    // The side bars span the full height.
    if (b > 0 && H > 0) {
        fill(0, 0, b, H);
        fill(W - b, 0, W, H);
    }
    // The top and bottom bars run only between the side bars, so the corners are not filled twice.
    if (c > 0 && W - b > 0) {
        fill(b, 0, W - b, c);
        fill(b, H - c, W - b, H);
    }
}

bool RendererD3D::endScene()
{
    if (!m_device)
        return false;
    // Bars and the hardware cursor belong to the window's picture, not to an image being drawn
    // into.
    if (m_renderTarget && m_renderTarget == m_backBuffer) {
        if (m_offsetX > 0.0f || m_offsetY > 0.0f)
            fillBars();
        if (getWindow() && getWindow()->isCustomCursorShown())
            m_device->showCursor(true);
    }
    m_device->endScene();
    // A loss found after drawing starts a reset at once, and the frame is reported as not drawn.
    if (checkDeviceLost()) {
        reset();
        return false;
    }
    return true;
}

void RendererD3D::present()
{
    if (!m_device)
        return;
    // A frame without entries never reaches endScene: the loss is found here, so that recovery
    // does not wait for something to be drawn.
    if (checkDeviceLost()) {
        reset();
        return;
    }
    m_device->present();
    // Listeners hear of the shown frame through a queued message and are not called from inside
    // present.
    if (m_messageSender)
        m_messageSender->postMessage(Message(MSG_FRAME_PRESENTED), POST_DRAIN);
}

void RendererD3D::evictManagedResources()
{
    if (m_device)
        m_device->evictManagedResources();
}

void RendererD3D::updateCursor()
{
    GameWindow* window = getWindow();
    // Only a custom cursor is passed to the device.
    if (!m_device || !window || !window->isCustomCursorShown())
        return;
    const std::shared_ptr<CursorAnimation> cursor = window->getCustomCursor();
    const std::shared_ptr<ImageFrame> frame = cursor ? cursor->getCurrentFrame() : nullptr;
    // Only image data of this renderer can give the device a texture.
    auto* data = frame ? dynamic_cast<ImageDataD3D*>(frame->texture.get()) : nullptr;
    gpu::Texture* texture = data ? data->getTexture() : nullptr;
    if (!texture)
        return;
    gpu::Ref<gpu::Surface> level;
    // The cursor is taken from the texture's top level.
    if (!gpu::succeeded(texture->getSurfaceLevel(0, level.out())))
        return;
    gpu::Ref<gpu::Surface> picture = cursorPicture(level.get(), *frame);
    if (picture)
        m_device->setCursorProperties(static_cast<int>(cursor->hotSpot.x), static_cast<int>(cursor->hotSpot.y),
                                      picture.get());
}

gpu::Ref<gpu::Surface> RendererD3D::cursorPicture(gpu::Surface* level, const ImageFrame& frame)
{
    // The frame's area is clamped to the level: a frame at x = 32, width 32 on a 128-wide texture
    // gives left 32, right 64.
    const gpu::Rect rect{std::max(0, frame.x), std::max(0, frame.y), std::min(level->width(), frame.x + frame.width),
                         std::min(level->height(), frame.y + frame.height)};
    if (rect.left == 0 && rect.top == 0 && rect.right == level->width() && rect.bottom == level->height()) {
        // The returned Ref adopts a reference, so one is added first and the caller's level keeps
        // its own.
        level->addRef();
        return gpu::Ref<gpu::Surface>(level);
    }
    // The frames of an animated cursor share one texture: the device gets only the current one.
    gpu::Ref<gpu::Surface> picture;
    // An empty area, or a failure to create the system-memory copy, gives no picture and the
    // device's cursor stays as it was.
    if (rect.right <= rect.left || rect.bottom <= rect.top ||
        !gpu::succeeded(m_device->createOffscreenPlainSurface(rect.right - rect.left, rect.bottom - rect.top,
                                                              gpu::Format::A8R8G8B8, gpu::Pool::SystemMem,
                                                              picture.out())))
        return {};
    gpu::LockedRect source;
    if (!gpu::succeeded(level->lockRect(source, &rect, gpu::LockReadOnly)))
        return {};
    gpu::LockedRect target;
    const bool copied = gpu::succeeded(picture->lockRect(target, nullptr, 0));
    if (copied) {
        // Four bytes a pixel, matching A8R8G8B8; rows are copied one by one because source and
        // target pitches can differ.
        const auto rowBytes = static_cast<size_t>(rect.right - rect.left) * 4;
        for (int y = 0; y < rect.bottom - rect.top; ++y)
            std::memcpy(static_cast<uint8_t*>(target.bits) + static_cast<ptrdiff_t>(y) * target.pitch,
                        static_cast<const uint8_t*>(source.bits) + static_cast<ptrdiff_t>(y) * source.pitch, rowBytes);
        picture->unlockRect();
    }
    level->unlockRect();
    // A failed target lock returns no picture, and the Ref releases the surface that was created.
    return copied ? picture : gpu::Ref<gpu::Surface>();
}

// ---- states ----

void RendererD3D::setDefaultStates()
{
    // The caches are set to the values written below, because setBlendMode and setAlphaBlending
    // compare against them and send only changes.
    m_stageMode = 0;
    m_alphaBlending = true;
    m_srcBlend = gpu::BlendSrcAlpha;
    m_destBlend = gpu::BlendInvSrcAlpha;
    m_separateAlphaActive = false;
    m_device->setRenderState(gpu::RenderState::ZEnable, m_zBuffer ? 1 : 0);
    m_device->setRenderState(gpu::RenderState::Lighting, 0);
    m_device->setRenderState(gpu::RenderState::AlphaBlendEnable, 1);
    m_device->setRenderState(gpu::RenderState::SrcBlend, gpu::BlendSrcAlpha);
    m_device->setRenderState(gpu::RenderState::DestBlend, gpu::BlendInvSrcAlpha);
    m_device->setSamplerState(0, gpu::SamplerState::MagFilter, gpu::FilterLinear);
    m_device->setSamplerState(0, gpu::SamplerState::MinFilter, gpu::FilterLinear);
    // Mirrored addressing on both axes.
    m_device->setSamplerState(0, gpu::SamplerState::AddressU, gpu::AddressMirror);
    m_device->setSamplerState(0, gpu::SamplerState::AddressV, gpu::AddressMirror);
    m_device->setTextureStageState(0, gpu::StageState::ColorArg2, gpu::ArgDiffuse);
    m_device->setTextureStageState(0, gpu::StageState::AlphaArg2, gpu::ArgDiffuse);
    m_device->setTextureStageState(0, gpu::StageState::AlphaOp, gpu::OpModulate);
    clear(Color(0xFF000000u), CLEAR_COLOR | CLEAR_DEPTH | 4);
    // Separate alpha counts as active only if the device has it on and the capabilities allow it;
    // setBlendMode then keeps it in step.
    m_separateAlphaActive =
        m_device->getRenderState(gpu::RenderState::SeparateAlphaBlendEnable) == 1 && m_separateAlphaBlend;
    // The device's current alpha blend operation is cached for setBlendMode to compare against.
    m_alphaBlendOp = m_device->getRenderState(gpu::RenderState::BlendOpAlpha);
    // The device's own halves draw until an entry names shaders.
    m_device->setVertexShader(nullptr);
    m_device->setPixelShader(nullptr);
    // The cached shaders are dropped along with the device's, so the next entry that names shaders
    // sets them again.
    m_vertexShader.reset();
    m_pixelShader.reset();
}

void RendererD3D::setBlendMode(int32_t mode)
{
    if (!m_device)
        return;
    // Seeded with the current factors, so an unknown mode changes nothing.
    BlendFactors factors{m_srcBlend, m_destBlend, false};
    blendFactorsOf(mode, factors);
    if (factors.src != m_srcBlend) {
        m_device->setRenderState(gpu::RenderState::SrcBlend, factors.src);
        m_srcBlend = factors.src;
    }
    if (factors.dest != m_destBlend) {
        m_device->setRenderState(gpu::RenderState::DestBlend, factors.dest);
        m_destBlend = factors.dest;
    }
    // Only the buffer mode (6) asks for separate alpha, and only with the capability.
    const bool separate = factors.separateMax && m_separateAlphaBlend;
    if (separate != m_separateAlphaActive) {
        m_device->setRenderState(gpu::RenderState::SeparateAlphaBlendEnable, separate ? 1 : 0);
        m_separateAlphaActive = separate;
    }
    if (m_separateAlphaActive) {
        // In buffer mode alpha keeps the larger of source and target, so drawing into an image
        // never lowers its opacity.
        const uint32_t op = mode == 6 ? static_cast<uint32_t>(gpu::BlendOpMax) : m_alphaBlendOp;
        if (op != m_alphaBlendOp) {
            m_device->setRenderState(gpu::RenderState::BlendOpAlpha, op);
            m_alphaBlendOp = op;
        }
    }
}

void RendererD3D::setAlphaBlending(bool enabled)
{
    // Nothing is sent when the state is unchanged or there is no device.
    if (enabled == m_alphaBlending || !m_device)
        return;
    m_alphaBlending = enabled;
    m_device->setRenderState(gpu::RenderState::AlphaBlendEnable, enabled ? 1 : 0);
}

void RendererD3D::setRenderTarget(const std::shared_ptr<iRenderTarget>& target)
{
    if (target == m_renderTarget)
        return;
    if (m_device) {
        // Only device surfaces are bound; an image buffer whose surface was given up is rebuilt
        // from its system copy first.
        if (auto* buffer = dynamic_cast<BufferD3D*>(target.get())) {
            if (!buffer->getSurface())
                buffer->restore();
            if (buffer->getSurface())
                m_device->setRenderTarget(0, buffer->getSurface());
        }
    }
    // The base renderer records the new target in every case, bound or not.
    Renderer::setRenderTarget(target);
}

void RendererD3D::setTexture(const std::shared_ptr<ImageData>& image)
{
    if (image == m_texture)
        return;
    // Null image data unbinds the texture stage.
    if (m_device)
        m_device->setTexture(0, image ? image->getTexture() : nullptr);
    Renderer::setTexture(image);
}

void RendererD3D::clear(const Color& color, int32_t flags)
{
    if (!m_device)
        return;
    uint32_t deviceFlags = 0;
    if (flags & CLEAR_COLOR)
        deviceFlags |= gpu::ClearTarget;
    // Depth is cleared only when there is a depth buffer; flags with nothing to clear send no
    // call.
    if ((flags & CLEAR_DEPTH) && m_zBuffer)
        deviceFlags |= gpu::ClearZBuffer;
    if (deviceFlags)
        m_device->clear(deviceFlags, color.argb, 1.0f);
}

void RendererD3D::draw(BatchEntry& entry)
{
    // During a loss entries are dropped, not queued.
    if (isDeviceLost() || !m_device)
        return;
    if (entry.kind == BatchEntry::KIND_CLEAR) {
        // A clear entry fills colour only and draws no geometry.
        clear(entry.color, CLEAR_COLOR);
        return;
    }
    setBlendMode(entry.blendMode);
    setAlphaBlending(entry.alphaBlend);
    const bool textured = static_cast<bool>(entry.texture);
    // Stage mode 0 multiplies the texture with the vertex colour; mode 1 takes the vertex colour
    // alone. The stage is rewritten only when the mode changes.
    if (textured && m_stageMode != 0) {
        m_device->setTextureStageState(0, gpu::StageState::ColorOp, gpu::OpModulate);
        m_device->setTextureStageState(0, gpu::StageState::ColorArg1, gpu::ArgTexture);
        m_device->setTextureStageState(0, gpu::StageState::AlphaOp, gpu::OpModulate);
        m_device->setTextureStageState(0, gpu::StageState::AlphaArg1, gpu::ArgTexture);
        m_stageMode = 0;
    } else if (!textured && m_stageMode != 1) {
        m_device->setTextureStageState(0, gpu::StageState::ColorOp, gpu::OpSelectArg1);
        m_device->setTextureStageState(0, gpu::StageState::ColorArg1, gpu::ArgDiffuse);
        m_device->setTextureStageState(0, gpu::StageState::AlphaOp, gpu::OpSelectArg1);
        m_device->setTextureStageState(0, gpu::StageState::AlphaArg1, gpu::ArgDiffuse);
        m_stageMode = 1;
    }
    // Shaders are set before the check below, so an entry without vertices still changes them.
    setVertexShader(entry.vertexShader);
    setPixelShader(entry.pixelShader);
    if (!entry.vertexBuffer)
        return;

    const auto first = static_cast<int>(entry.firstVertex);
    const auto count = static_cast<int>(entry.vertexCount);
    if (entry.kind == BatchEntry::KIND_TRIANGLES) {
        // A texture being filled (a script holding its lock) is skipped, not drawn untextured.
        if (entry.texture && entry.texture->isLocked())
            return;
        setTexture(entry.texture);
        switch (entry.shape) {
        case BatchEntry::SHAPE_LIST:
            // Indexed lists draw indexCount / 3 triangles: a quad of 4 vertices and 6 indices
            // gives 2.
            m_device->drawIndexedPrimitive(gpu::PrimitiveType::TriangleList, 0, first, count,
                                           static_cast<int>(entry.firstIndex), static_cast<int>(entry.indexCount / 3));
            break;
        case BatchEntry::SHAPE_STRIP:
            // Strips and fans need no indices: n vertices give n - 2 triangles.
            m_device->drawPrimitive(gpu::PrimitiveType::TriangleStrip, first, count - 2);
            break;
        case BatchEntry::SHAPE_FAN:
            m_device->drawPrimitive(gpu::PrimitiveType::TriangleFan, first, count - 2);
            break;
        default: break;
        }
    } else if (entry.kind == BatchEntry::KIND_LINES) {
        // Line lists draw count / 2 lines, strips count - 1.
        if (entry.shape == BatchEntry::SHAPE_LIST)
            m_device->drawPrimitive(gpu::PrimitiveType::LineList, first, count / 2);
        else if (entry.shape == BatchEntry::SHAPE_STRIP)
            m_device->drawPrimitive(gpu::PrimitiveType::LineStrip, first, count - 1);
    }
}

// ---- image data ----

std::shared_ptr<ImageData> RendererD3D::createImageData(const utf8string& name, int32_t, int32_t width,
                                                        int32_t height, bool clear, bool registerObject)
{
    // A size beyond the device's limits gives no image data.
    if (!m_device || !isTextureSizeSupported(width, height))
        return {};
    int32_t w = width, h = height;
    // The texture may be larger than asked, fitted to the device's size rules; the image keeps the
    // asked width and height.
    fitTextureSize(w, h);
    gpu::Ref<gpu::Texture> texture;
    // The managed pool keeps a copy the device restores after a loss, so these images need no
    // rebuilding.
    if (!gpu::succeeded(m_device->createTexture(w, h, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Managed,
                                                texture.out())))
        return {};
    auto image = std::make_shared<ImageDataD3D>(this, name, texture.get(), width, height, w, h);
    if (clear)
        image->clear();
    if (registerObject)
        registerDeviceObject(image);
    return image;
}

std::shared_ptr<ImageData> RendererD3D::createImageDataBuffer(const utf8string& name, int32_t width, int32_t height,
                                                              bool alpha, bool clear, bool registerObject)
{
    if (!m_device || !isTextureSizeSupported(width, height))
        return {};
    int32_t w = width, h = height;
    fitTextureSize(w, h);
    const gpu::Format format = alpha ? gpu::Format::A8R8G8B8 : gpu::Format::X8R8G8B8;
    gpu::Ref<gpu::Texture> texture;
    // A render-target texture in the default pool, lost with the device, paired with a
    // system-memory copy that keeps its contents.
    if (!gpu::succeeded(m_device->createTexture(w, h, 1, gpu::UsageRenderTarget, format, gpu::Pool::Default,
                                                texture.out())) ||
        !texture)
        return {};
    gpu::Surface* system = nullptr;
    // The created surface's reference goes to the buffer, which takes it over; the Ref level keeps
    // its own reference alongside the wrapper's.
    m_device->createOffscreenPlainSurface(w, h, format, gpu::Pool::SystemMem, system);
    gpu::Ref<gpu::Surface> level;
    texture->getSurfaceLevel(0, level.out());
    auto buffer = std::make_shared<ImageDataBufferD3D>(this, m_device.get(), name, level.get(), texture.get(), system,
                                                       width, height, w, h, format);
    buffer->setHasAlpha(alpha);
    // The cast goes through ImageDataD3D, because ImageData is reached along that side of the
    // buffer.
    std::shared_ptr<ImageData> image = std::static_pointer_cast<ImageDataD3D>(buffer);
    if (clear)
        image->clear();
    if (registerObject)
        registerDeviceObject(image);
    return image;
}

std::shared_ptr<ImageData> RendererD3D::getBackBuffer()
{
    // No back buffer, no snapshot.
    if (!m_device || !m_backBuffer)
        return {};
    gpu::Ref<gpu::Surface> surface;
    if (!gpu::succeeded(m_device->getBackBuffer(surface.out())))
        return {};
    const int32_t w = m_backBuffer->width, h = m_backBuffer->height;
    gpu::Surface* system = nullptr;
    // A system-memory surface in the back buffer's format takes the copy of its contents.
    m_device->createOffscreenPlainSurface(w, h, m_presentParameters.backBufferFormat, gpu::Pool::SystemMem, system);
    // The snapshot has no texture of its own: it wraps the back-buffer surface and its system
    // copy.
    auto buffer = std::make_shared<ImageDataBufferD3D>(this, m_device.get(), "BackBuffer", surface.get(), nullptr,
                                                       system, w, h, w, h, m_presentParameters.backBufferFormat);
    if (system)
        m_device->getRenderTargetData(surface.get(), system);
    std::shared_ptr<ImageData> image = std::static_pointer_cast<ImageDataD3D>(buffer);
    // The snapshot is always registered with the renderer.
    registerDeviceObject(image);
    return image;
}

} // namespace NX2
