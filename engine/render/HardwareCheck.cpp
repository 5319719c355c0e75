/*
 * Decides before the game starts whether this machine can run its renderer, and shows a localized
 * error when it cannot. run checks the display driver, creates the GPU factory, then calls
 * checkCapabilities, which picks the first adapter that passes every stage and leaves its device
 * in m_device. checkDriver then uses that device to create, lock, upload, draw into and read back
 * 256-style test textures of TEXTURE_SIZE. Each check returns 0 on success or a stage number,
 * which showError appends to a two-letter code. The destructor releases whatever device and
 * factory were created.
 */
#include "engine/render/HardwareCheck.h"

#include "engine/app/Formatting.h"
#include "engine/app/PlatformUtils.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "platform/gpu/Gpu.h"
#include "platform/window/Window.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace NX2 {

namespace {

// Used only by the texture-creation helper in checkDriver.
constexpr int CREATE_ATTEMPTS = 10;
constexpr int RETRY_MS = 10;

// SDL's driver without any output: a machine on it has no display to run the game on.
constexpr const char* REFUSED_DRIVER = "dummy";

} // namespace

// m_sleeper performs the delay between texture-creation attempts.
HardwareCheck::HardwareCheck(LuaState* luaState)
    : m_luaState(luaState), m_sleeper([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

HardwareCheck::~HardwareCheck()
{
    if (m_device)
        m_device->release();
    if (m_factory)
        m_factory->release();
}

// Stops at the first failing stage. The texts key, the letter code and the number identify it, for
// example "HS5". A number of −1 shows the letters alone.
bool HardwareCheck::run(bool usingBuffering)
{
    // The display comes first: without one there is no point in loading the graphics backend.
    std::string driver;
    if (!platform::primaryDisplayDriver(driver) || driver == REFUSED_DRIVER) {
        showError("CTEXT_ERROR_NO_DRIVER", "ND", -1);
        return false;
    }
    m_factory = gpu::createFactory();
    if (!m_factory) {
        showError("CTEXT_ERROR_WRONG_DIRECTX", "DX", -1);
        return false;
    }
    if (const int32_t result = checkCapabilities()) {
        showError("CTEXT_ERROR_NO_HARDWARESUPPORT", "HS", result);
        return false;
    }
    if (const int32_t result = checkDriver(usingBuffering)) {
        showError("CTEXT_ERROR_WRONG_DRIVER", "WD", result);
        return false;
    }
    return true;
}

// worst records the furthest stage any adapter reached before failing. The loop ends at the first
// adapter that passes all stages.
int32_t HardwareCheck::checkCapabilities()
{
    int32_t worst = 0;
    const int32_t count = m_factory->adapterCount();
    for (int32_t i = 0; i < count && m_adapter < 0; ++i) {
        gpu::Caps caps;
        if (!gpu::succeeded(m_factory->deviceCaps(i, caps))) {
            worst = std::max(worst, 1);
            continue;
        }
        // A mode of 32 bits a pixel on the primary display.
        if (m_factory->adapterModeCount(0, gpu::Format::X8R8G8B8) + m_factory->adapterModeCount(0, gpu::Format::A8R8G8B8) <= 0) {
            worst = std::max(worst, 2);
            continue;
        }
        if (caps.maxTextureWidth < TEXTURE_SIZE || caps.maxTextureHeight < TEXTURE_SIZE) {
            worst = std::max(worst, 3);
            continue;
        }
        gpu::DisplayMode desktop;
        if (!gpu::succeeded(m_factory->adapterDisplayMode(i, desktop)) || desktop.format == gpu::Format::P8) {
            worst = std::max(worst, 4);
            continue;
        }
        gpu::PresentParameters params;
        params.windowed = true;
        params.backBufferFormat = desktop.format;
        params.autoDepthStencil = false;
        params.window = nullptr;  // the device makes a hidden window of its own
        // A failed creation may leave a value behind, so the device pointer is cleared before the
        // next adapter is tried.
        if (!gpu::succeeded(m_factory->createDevice(i, params, m_device))) {
            m_device = nullptr;
            worst = std::max(worst, 5);
            continue;
        }
        // An optional callback that receives each newly created device before it is tested
        // further.
        if (m_deviceHook)
            m_deviceHook(m_device);
        if (!gpu::succeeded(m_factory->checkDeviceFormat(i, desktop.format, gpu::UsageRenderTarget,
                                                         gpu::ResourceType::Texture, gpu::Format::A8R8G8B8))) {
            // Released so that only the chosen adapter's device survives the loop.
            m_device->release();
            m_device = nullptr;
            worst = std::max(worst, 6);
            continue;
        }
        m_adapter = i;
    }
    if (m_adapter < 0) {
        // Maps the furthest failed stage to the reported number: 0 (no adapter tested) → 3, 1 → 4,
        // 2 → 5, 3 → 6, 4 → 7, 5 → 9, 6 → 8.
        static const int32_t byStage[] = {3, 4, 5, 6, 7, 9, 8};
        return byStage[worst];
    }
    // Sets alpha blending and linear filtering on the chosen device, then a clear must succeed,
    // otherwise 10 is returned.
    m_device->setRenderState(gpu::RenderState::Lighting, 0);
    m_device->setRenderState(gpu::RenderState::AlphaBlendEnable, 1);
    m_device->setRenderState(gpu::RenderState::SrcBlend, gpu::BlendSrcAlpha);
    m_device->setRenderState(gpu::RenderState::DestBlend, gpu::BlendInvSrcAlpha);
    m_device->setSamplerState(0, gpu::SamplerState::MagFilter, gpu::FilterLinear);
    m_device->setSamplerState(0, gpu::SamplerState::MinFilter, gpu::FilterLinear);
    m_device->setTextureStageState(0, gpu::StageState::ColorArg2, gpu::ArgDiffuse);
    m_device->setTextureStageState(0, gpu::StageState::AlphaArg2, gpu::ArgDiffuse);
    m_device->setTextureStageState(0, gpu::StageState::AlphaOp, gpu::OpModulate);
    if (!gpu::succeeded(m_device->clear(gpu::ClearTarget, 0, 1.0f)))
        return 10;
    return 0;
}

// Needs the device left by a successful checkCapabilities, and run calls it only then. The
// projection maps TEXTURE_SIZE units onto the −1…1 range.
int32_t HardwareCheck::checkDriver(bool usingBuffering)
{
    gpu::Device* device = m_device;
    device->setTransform(gpu::TransformKind::World, gpu::Matrix::identity());
    device->setTransform(gpu::TransformKind::View, gpu::Matrix::identity());
    gpu::Matrix ortho;
    ortho.m[0][0] = ortho.m[1][1] = 2.0f / TEXTURE_SIZE;
    ortho.m[2][2] = 1.0f / 12.0f;
    ortho.m[3][2] = 1.0f / 6.0f;
    ortho.m[3][3] = 1.0f;
    device->setTransform(gpu::TransformKind::Projection, ortho);

    // Creation may fail for a moment while the driver settles: ten attempts, 10 ms apart.
    auto create = [&](uint32_t usage, gpu::Pool pool, gpu::Ref<gpu::Texture>& out) {
        // The first attempt runs at once. The nine retries sleep RETRY_MS each, adding up to at
        // most 90 ms of waiting.
        for (int attempt = 0; attempt < CREATE_ATTEMPTS; ++attempt) {
            if (attempt > 0)
                m_sleeper(RETRY_MS);
            if (gpu::succeeded(device->createTexture(TEXTURE_SIZE, TEXTURE_SIZE, 0, usage, gpu::Format::A8R8G8B8,
                                                     pool, out.out())))
                return true;
        }
        return false;
    };

    gpu::Ref<gpu::Texture> target, system, managed;
    gpu::Ref<gpu::Surface> targetLevel, systemLevel;
    // The render-target texture exists only when buffering is used. Without it, the update and
    // draw steps below are skipped.
    if (usingBuffering) {
        if (!create(gpu::UsageRenderTarget, gpu::Pool::Default, target))
            return 1;
        if (!gpu::succeeded(target->getSurfaceLevel(0, targetLevel.out())))
            return 2;
    }
    if (!create(0, gpu::Pool::SystemMem, system))
        return 3;
    if (!gpu::succeeded(system->getSurfaceLevel(0, systemLevel.out())))
        return 4;
    gpu::LockedRect locked;
    if (!gpu::succeeded(system->lockRect(0, locked, nullptr, 0)))
        return 5;
    if (!gpu::succeeded(system->unlockRect(0)))
        return 6;
    // Marks the whole texture dirty (null rect) so updateTexture copies all of it to the target.
    system->addDirtyRect(nullptr);
    if (usingBuffering && !gpu::succeeded(device->updateTexture(system.get(), target.get())))
        return 7;
    // Created in a single attempt, unlike the textures made through the retry helper.
    if (!gpu::succeeded(device->createTexture(TEXTURE_SIZE, TEXTURE_SIZE, 0, 0, gpu::Format::A8R8G8B8,
                                              gpu::Pool::Managed, managed.out())))
        return 8;
    if (!gpu::succeeded(managed->lockRect(0, locked, nullptr, 0)))
        return 9;
    if (!gpu::succeeded(managed->unlockRect(0)))
        return 10;
    // Without buffering, passing the lock and unlock steps is enough.
    if (!usingBuffering)
        return 0;

    managed->addDirtyRect(nullptr);
    device->setVertexLayout(gpu::VertexLayout::PreTransformed);
    device->setRenderTarget(0, targetLevel.get());
    gpu::Ref<gpu::VertexBuffer> vertices;
    void* data = nullptr;
    // The quad is written only when both creating and locking the vertex buffer succeed.
    if (gpu::succeeded(device->createVertexBuffer(4 * sizeof(gpu::PreTransformedVertex),
                                                  gpu::UsageDynamic | gpu::UsageWriteOnly |
                                                      gpu::UsageSoftwareProcessing,
                                                  gpu::Pool::Default, vertices.out())) &&
        gpu::succeeded(vertices->lock(0, 0, data, gpu::LockDiscard))) {
        // Pre-transformed corners are shifted by half a pixel so that texel centres line up with
        // pixel centres, covering the full texture with UVs from 0 to 1.
        const float far = TEXTURE_SIZE - 0.5f;
        const gpu::PreTransformedVertex quad[] = {{-0.5f, -0.5f, 0, 1, 0xAAFFFFFF, 0, 0},
                                                  {far, -0.5f, 0, 1, 0xAAFFFFFF, 1, 0},
                                                  {-0.5f, far, 0, 1, 0xAAFFFFFF, 0, 1},
                                                  {far, far, 0, 1, 0xAAFFFFFF, 1, 1}};
        std::memcpy(data, quad, sizeof(quad));
        vertices->unlock();
    }
    device->beginScene();
    device->setTexture(0, managed.get());
    device->setStreamSource(vertices.get(), 0, sizeof(gpu::PreTransformedVertex));
    // Four strip vertices make two triangles.
    device->drawPrimitive(gpu::PrimitiveType::TriangleStrip, 0, 2);
    device->endScene();
    target->addDirtyRect(nullptr);
    // Reading the render target back into system memory decides the result: 0 when it works, 11
    // otherwise.
    const bool copied = gpu::succeeded(device->getRenderTargetData(targetLevel.get(), systemLevel.get()));
    // Nothing made here outlives the test.
    device->setTexture(0, nullptr);
    device->setStreamSource(nullptr, 0, 0);
    gpu::Ref<gpu::Surface> back;
    if (gpu::succeeded(device->getBackBuffer(back.out())))
        device->setRenderTarget(0, back.get());
    return copied ? 0 : 11;
}

void HardwareCheck::showError(const char* key, const char* code, int32_t number)
{
    // Without a Lua state there are no texts to read, so nothing is shown.
    if (!m_luaState)
        return;
    LuaVar texts = m_luaState->getGlobals()["texts"];
    utf8string shownCode = code;
    // The number is appended only when it is 0 or more. For example, "WD" with 2 gives "WD2".
    if (number >= 0)
        shownCode = formatString("%s%d", code, number);
    utf8string text = formatString("%s\n\n%s %s", texts[key].toString().c_str(),
                                   texts["CTEXT_ERROR_HELP"].toString().c_str(), shownCode.c_str());
    // The message is built in a buffer of 1024 bytes.
    if (text.str().size() > 1023)
        text = utf8string(text.str().substr(0, 1023));
    showMessageBox(text, texts["CTEXT_ERROR"].toString(), 0);
}

} // namespace NX2
