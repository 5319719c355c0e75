// Adapters: the displays SDL knows (one adapter a display), or a configured set for tests.
#include "platform/gpu/GlDevice.h"

#include "platform/window/SdlVideo.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace NX2::gpu {

// SDL's window pointer travels through the device API as an opaque NativeWindow; this cast and
// nativeOf undo each other.
SDL_Window* windowOf(NativeWindow* window)
{
    return reinterpret_cast<SDL_Window*>(window);
}

NativeWindow* nativeOf(SDL_Window* window)
{
    return reinterpret_cast<NativeWindow*>(window);
}

// Channel order is ignored: both 24-bit orders map to X8R8G8B8 and all four 32-bit alpha orders to
// A8R8G8B8. Any unlisted format of 24 bits or more is also taken as X8R8G8B8, so an unlisted
// 24-bit format becomes X8R8G8B8 while an unlisted 16-bit one becomes Unknown.
Format formatOfSdl(uint32_t sdlFormat)
{
    switch (sdlFormat) {
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_BGR888: return Format::X8R8G8B8;
    case SDL_PIXELFORMAT_ARGB8888:
    case SDL_PIXELFORMAT_ABGR8888:
    case SDL_PIXELFORMAT_RGBA8888:
    case SDL_PIXELFORMAT_BGRA8888: return Format::A8R8G8B8;
    case SDL_PIXELFORMAT_RGB565: return Format::R5G6B5;
    case SDL_PIXELFORMAT_RGB555: return Format::X1R5G5B5;
    case SDL_PIXELFORMAT_INDEX8: return Format::P8;
    default: return SDL_BITSPERPIXEL(sdlFormat) >= 24 ? Format::X8R8G8B8 : Format::Unknown;
    }
}

// SDL reads these attributes when the context is created, so they must be set first. On success
// the new context is current, which the glGetString call below relies on. On failure the function
// returns false and leaves `context` null.
bool createContext(SDL_Window* window, SDL_GLContext& context)
{
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The device draws into its own buffers; the window's needs no depth.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    context = SDL_GL_CreateContext(window);
    if (!context) {
        std::fprintf(stderr, "gpu: no OpenGL context: %s\n", SDL_GetError());
        return false;
    }
    // atoi reads the major number and version[2] the minor digit of a "major.minor" string. For
    // example, "3.1 Mesa" gives 3 and '1', which is refused; "3.3" and "4.6" pass.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // The device needs framebuffer objects, samplers and GLSL 1.30: OpenGL 3.3.
    if (!version || std::atoi(version) < 3 || (std::atoi(version) == 3 && version[2] < '3')) {
        std::fprintf(stderr, "gpu: OpenGL 3.3 needed, found %s\n", version ? version : "none");
        // A context that is too old is deleted here, so the caller never holds one it cannot use.
        SDL_GL_DeleteContext(context);
        context = nullptr;
        return false;
    }
    return true;
}

namespace {

// Matches by substring, so a renderer string such as "llvmpipe (LLVM ...)" counts as CPU
// rasterization.
bool rasterizesOnCpu(const std::string& renderer)
{
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "lavapipe"})
        if (renderer.find(name) != std::string::npos)
            return true;
    return false;
}

// Holds the video system for as long as it, or a device made by it, lives.
class FactoryBase : public Factory {
public:
    FactoryBase() = default;
    // Balances the acquireVideo done in createFactory and createFixtureFactory before the factory
    // was built.
    ~FactoryBase() override { platform::releaseVideo(); }
    int addRef() override { return ++refs_; }
    // The count is read before a possible delete, so returning it never touches freed memory.
    int release() override
    {
        const int left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    // From now on every adapter's deviceCaps answers with these caps instead of its own.
    void overrideCaps(const Caps& caps) override { capsOverride_ = caps; }

    // Caps are checked before allowDevice, and the fixture's allowDevice indexes its failure list
    // without a range check, so an invalid adapter is stopped here. When init fails, the half-made
    // device is released and `out` stays null.
    Result createDevice(int adapter, const PresentParameters& params, Device*& out) override
    {
        out = nullptr;
        Caps caps;
        if (!succeeded(deviceCaps(adapter, caps)))
            return Result::InvalidCall;
        const Result allowed = allowDevice(adapter);
        if (!succeeded(allowed))
            return allowed;
        auto* device = new GlDevice(this, AdapterInfo{adapter, caps});
        // The spare context is taken only after allowDevice has passed, so a refused device does
        // not use it up.
        const Result made = device->init(params, takeSpareContext());
        if (!succeeded(made)) {
            device->release();
            return made;
        }
        out = device;
        return Result::Ok;
    }

protected:
    virtual Result allowDevice(int) { return Result::Ok; }
    // A context made before any device (to read the driver's limits), handed to the first
    // device made; null when there is none.
    virtual SDL_GLContext takeSpareContext() { return nullptr; }
    // The override wins for every adapter; without one, the adapter's own caps are copied.
    Result answerCaps(Caps& out, const Caps& own) const
    {
        out = capsOverride_ ? *capsOverride_ : own;
        return Result::Ok;
    }
    // Uses the derived factory's adapterCount, which is SDL's live display count or the fixture's
    // list size.
    bool validAdapter(int adapter) const { return adapter >= 0 && adapter < adapterCount(); }

private:
    // Starts at 1 for the caller of createFactory or createFixtureFactory.
    int refs_ = 1;
    std::optional<Caps> capsOverride_;
};

class SdlFactory final : public FactoryBase {
public:
    // Deletes the probe context if no device took it. This runs before ~FactoryBase releases the
    // video system.
    ~SdlFactory() override
    {
        if (spare_)
            SDL_GL_DeleteContext(spare_);
    }

    int adapterCount() const override { return SDL_GetNumVideoDisplays(); }

    // A null window gives -1. Otherwise SDL's display index is returned, which is negative when
    // SDL fails.
    int adapterOfWindow(NativeWindow* window) const override
    {
        return window ? SDL_GetWindowDisplayIndex(windowOf(window)) : -1;
    }

    Result adapterDisplayMode(int adapter, DisplayMode& out) const override
    {
        SDL_DisplayMode mode;
        if (!validAdapter(adapter) || SDL_GetDesktopDisplayMode(adapter, &mode) != 0)
            return Result::Failed;
        out = {mode.w, mode.h, mode.refresh_rate, formatOfSdl(mode.format)};
        return Result::Ok;
    }

    int adapterModeCount(int adapter, Format format) const override
    {
        int count = 0;
        for (const DisplayMode& mode : modes(adapter))
            count += mode.format == format;
        return count;
    }

    // `index` counts down over matching modes only. With modes X8, A8, X8 and format X8, index 1
    // selects the third entry. Running past the matches gives InvalidCall.
    Result enumAdapterModes(int adapter, Format format, int index, DisplayMode& out) const override
    {
        for (const DisplayMode& mode : modes(adapter)) {
            if (mode.format == format && index-- == 0) {
                out = mode;
                return Result::Ok;
            }
        }
        return Result::InvalidCall;
    }

    // The first caps query triggers the probe. A failed probe makes every later query answer
    // NotAvailable.
    Result deviceCaps(int adapter, Caps& out) const override
    {
        if (!validAdapter(adapter) || !probe())
            return Result::NotAvailable;
        return answerCaps(out, probed_->caps);
    }

    // The description is the renderer followed by " on " and the display name, for example "R on
    // D". When the probe fails, it is the display name alone.
    Result adapterIdentifier(int adapter, AdapterIdentifier& out) const override
    {
        if (!validAdapter(adapter))
            return Result::InvalidCall;
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* display = SDL_GetDisplayName(adapter);
        out.driver = driver ? driver : "";
        out.description = probe() ? probed_->renderer : std::string();
        if (display)
            out.description += out.description.empty() ? display : std::string(" on ") + display;
        return Result::Ok;
    }

    // Only the two 32-bit colour formats pass; the other arguments are not consulted.
    Result checkDeviceFormat(int adapter, Format, uint32_t, ResourceType, Format format) const override
    {
        return validAdapter(adapter) && isColourFormat(format) ? Result::Ok : Result::NotAvailable;
    }

private:
    struct Probe {
        Caps caps;
        std::string renderer;
    };

    // Zero-sized entries are skipped. The loop condition rechecks validAdapter, so an invalid
    // adapter runs no iterations, and its desktop mode fails too, leaving the list empty.
    std::vector<DisplayMode> modes(int adapter) const
    {
        std::vector<DisplayMode> found;
        for (int i = 0; validAdapter(adapter) && i < SDL_GetNumDisplayModes(adapter); ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(adapter, i, &mode) == 0 && mode.w > 0 && mode.h > 0)
                found.push_back({mode.w, mode.h, mode.refresh_rate, formatOfSdl(mode.format)});
        }
        // Displays that cannot switch modes (the off-screen one) list none: their desktop is their mode.
        DisplayMode desktop;
        if (found.empty() && succeeded(adapterDisplayMode(adapter, desktop)))
            found.push_back(desktop);
        return found;
    }

    // The exchange hands the spare context out once: the first device gets it, and later devices
    // get null.
    SDL_GLContext takeSpareContext() override { return std::exchange(spare_, nullptr); }

    // What the OpenGL implementation can do, asked once through a hidden window's context. The
    // context is kept for the first device: a second one would cost the start its time and memory.
    bool probe() const
    {
        // Probe{} is stored before any attempt, so a failed probe is remembered with a width of 0
        // and never retried.
        if (probed_)
            return probed_->caps.maxTextureWidth > 0;
        probed_ = Probe{};
        // The window is 1x1 and hidden because it exists only to own a context for the queries.
        SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return false;
        // The current window and context are saved so the caller's GL state survives the probe.
        SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext previous = SDL_GL_GetCurrentContext();
        SDL_GLContext context = nullptr;
        if (createContext(window, context)) {
            GLint size = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
            const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            // Both leading fields take GL_MAX_TEXTURE_SIZE; a width of 0 from a failed query
            // counts as a failed probe.
            probed_->caps = {size, size, false, false, true, true};
            probed_->renderer = renderer ? renderer : "";
            // A rasterizer on the CPU runs every unit's branch of a joined draw for every pixel,
            // which costs more than the draws it saves (measured with bench/gpu_quads): draws of
            // different textures stay apart there. A GPU takes the joined draws.
            if (rasterizesOnCpu(probed_->renderer))
                probed_->caps.textureUnits = 1;
            // The context is detached before its window is destroyed, so the spare context is not
            // left current on a dead window.
            SDL_GL_MakeCurrent(window, nullptr);
            spare_ = context;
        }
        SDL_DestroyWindow(window);
        // Restores the earlier context only if there was one.
        if (previous)
            SDL_GL_MakeCurrent(previousWindow, previous);
        return probed_->caps.maxTextureWidth > 0;
    }

    // These are mutable because the const queries above run the probe lazily.
    mutable std::optional<Probe> probed_;
    mutable SDL_GLContext spare_ = nullptr;
};

class FixtureFactory final : public FactoryBase {
public:
    // Failure counts are copied so allowDevice can count them down without changing the config.
    explicit FixtureFactory(FixtureConfig config) : config_(std::move(config))
    {
        for (const FixtureAdapter& adapter : config_.adapters)
            createFailures_.push_back(adapter.failCreateDevice);
    }

    int adapterCount() const override { return static_cast<int>(config_.adapters.size()); }

    // The window is ignored; the configured adapter is returned when it is in range, otherwise -1.
    int adapterOfWindow(NativeWindow*) const override
    {
        return validAdapter(config_.windowAdapter) ? config_.windowAdapter : -1;
    }

    Result adapterDisplayMode(int adapter, DisplayMode& out) const override
    {
        if (!validAdapter(adapter) || at(adapter).failDesktopMode)
            return Result::Failed;
        out = at(adapter).desktop;
        return Result::Ok;
    }

    int adapterModeCount(int adapter, Format format) const override
    {
        int count = 0;
        // An invalid adapter iterates an empty vector and counts 0.
        for (const DisplayMode& mode : validAdapter(adapter) ? at(adapter).modes : std::vector<DisplayMode>{})
            count += mode.format == format;
        return count;
    }

    Result enumAdapterModes(int adapter, Format format, int index, DisplayMode& out) const override
    {
        if (!validAdapter(adapter) || at(adapter).failModes)
            return Result::Failed;
        for (const DisplayMode& mode : at(adapter).modes) {
            if (mode.format == format && index-- == 0) {
                out = mode;
                return Result::Ok;
            }
        }
        return Result::InvalidCall;
    }

    Result deviceCaps(int adapter, Caps& out) const override
    {
        if (!validAdapter(adapter) || at(adapter).failCaps)
            return Result::Failed;
        return answerCaps(out, at(adapter).caps);
    }

    Result adapterIdentifier(int adapter, AdapterIdentifier& out) const override
    {
        if (!validAdapter(adapter) || at(adapter).failIdentifier)
            return Result::Failed;
        out = at(adapter).identifier;
        return Result::Ok;
    }

    Result checkDeviceFormat(int adapter, Format, uint32_t, ResourceType, Format format) const override
    {
        if (!validAdapter(adapter) || at(adapter).failFormatCheck || !isColourFormat(format))
            return Result::NotAvailable;
        return Result::Ok;
    }

private:
    // No range check here; every caller checks validAdapter first.
    const FixtureAdapter& at(int adapter) const { return config_.adapters[static_cast<size_t>(adapter)]; }

    // A count of 0 allows the device. A positive count refuses that many times and then allows: 2
    // means the first two attempts fail and the third succeeds. A negative count is never
    // decremented, so it refuses every time.
    Result allowDevice(int adapter) override
    {
        int& failures = createFailures_[static_cast<size_t>(adapter)];
        if (failures == 0)
            return Result::Ok;
        if (failures > 0)
            --failures;
        return Result::NotAvailable;
    }

    FixtureConfig config_;
    std::vector<int> createFailures_;
};

} // namespace

std::function<Factory*()>& factoryMaker()
{
    // A function-local static, so the maker exists before any other static might call
    // createFactory.
    static std::function<Factory*()> maker;
    return maker;
}

void setFactoryMaker(std::function<Factory*()> maker)
{
    factoryMaker() = std::move(maker);
}

Factory* createFactory()
{
    // A set maker replaces the SDL factory entirely, and this function then acquires no video for
    // it.
    if (factoryMaker())
        return factoryMaker()();
    // Acquired before construction; ~FactoryBase releases it.
    if (!platform::acquireVideo())
        return nullptr;
    return new SdlFactory;
}

Factory* createFixtureFactory(const FixtureConfig& config)
{
    if (!platform::acquireVideo())
        return nullptr;
    return new FixtureFactory(config);
}

} // namespace NX2::gpu
