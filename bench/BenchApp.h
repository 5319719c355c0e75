#pragma once
// What the whole-engine benchmarks share: the program's application on the build's data folder,
// presenting without waiting for the display, and the ways to wait for a frame's pixels.

#include "engine/app/Application.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Files.h"
#include "engine/render/d3d9/RendererD3D.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaState.h"

#include "BenchCheck.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <filesystem>
#include <string>

namespace NX2Bench {

class BenchApp : public NX2::Application {
public:
    // Window units and pixels of a bench that sets up its own window, whatever the demo's window entry says.
    static constexpr int ownWidth = 1024;
    static constexpr int ownHeight = 768;

    // ownWindow: the window is ownWidth × ownHeight pixels showing as many units, so that the
    // bench's scene is drawn at one pixel a unit; else the window the application script asks for.
    explicit BenchApp(bool ownWindow = true) : m_ownWindow(ownWindow) { setInstance(this); }
    ~BenchApp() override { setInstance(nullptr); }

    // Whether the window shows ownWidth × ownHeight units on as many pixels.
    bool hasOwnWindow() const
    {
        const NX2::GameWindow* window = getGameWindow();
        return window && window->getWidth() == ownWidth && window->getHeight() == ownHeight &&
               window->getUnitWidth() == static_cast<float>(ownWidth) &&
               window->getUnitHeight() == static_cast<float>(ownHeight);
    }

    // Starts the program as main() does; false (the benchmark skipped) when it could not draw.
    bool start(benchmark::State& state)
    {
        init();
        if (!isRunning() || !getRenderer() || !getRenderTask()) {
            state.SkipWithError("the program did not start (no data folder or no display)");
            finish();
            return false;
        }
        if (m_ownWindow && !hasOwnWindow()) {
            state.SkipWithError("the bench's own window was not made: its scene would be drawn at another scale");
            finish();
            return false;
        }
        return true;
    }

protected:
    // The built data folder, with the generated pictures and fonts, not the sources' data/ that
    // the search would find first from the build's bench folder.
    NX2::utf8string getExecutableFolder() const override { return NX2::getExecutableFolder() + "/../data"; }
    std::shared_ptr<NX2::Renderer> createRenderer() override
    {
        std::shared_ptr<NX2::Renderer> renderer = NX2::Application::createRenderer();
        if (auto* device = dynamic_cast<NX2::RendererD3D*>(renderer.get()))
            device->setVsync(false);
        return renderer;
    }
    // The window is exactly the size the application script asks for.
    void getScreenSize(int& width, int& height) const override
    {
        width = 1920;
        height = 1080;
    }
    std::shared_ptr<NX2::GameWindow> createGameWindow(const NX2::utf8string& title, int width, int height,
                                                      int unitWidth, int unitHeight, int builtForWidth,
                                                      int builtForHeight) override
    {
        if (m_ownWindow)
            return NX2::Application::createGameWindow(title, ownWidth, ownHeight, ownWidth, ownHeight, ownWidth,
                                                      ownHeight);
        return NX2::Application::createGameWindow(title, width, height, unitWidth, unitHeight, builtForWidth,
                                                  builtForHeight);
    }

private:
    bool m_ownWindow;
};

// Starts the program and replaces the demo scene by count sprites of 64 x 64 from three pictures
// (every fourth turned, every third faded) over a background. False, and the benchmark skipped,
// when the program did not start or the sprites did not get their pictures (a scene without
// them measures nothing worth comparing). extraFields is Lua added to every sprite's description
// (it may use i).
inline bool startSpriteScene(benchmark::State& state, BenchApp& app, int64_t count, const std::string& extraFields = "")
{
    if (!app.start(state))
        return false;
    NX2::utf8string scene("local count = " + std::to_string(count) + R"(
gameTree:releaseChildren()
gameTree.onTick = nil
gameTree:newChild{ class = "Sprite", draw = "color", color = { r = 0.1, g = 0.1, b = 0.15 }, width = 1024, height = 768 }
local images = { "checker:default", "button:default", "character:default" }
for i = 0, count - 1 do
    gameTree:newChild{ class = "Sprite", image = images[i % 3 + 1], anchor = "center", width = 64, height = 64,
        x = 32 + (i * 37) % 960, y = 32 + (i * 53) % 704,
        rotation = (i % 4 == 0) and (i % 360) or 0,
        alpha = (i % 3 == 0) and 0.5 or 1,
        )" + extraFields + R"( }
end
)");
    app.getLuaState()->runString(scene);
    int64_t drawn = 0;
    for (NX2::GameNode* node = app.getGameTree()->getFirstChild(); node; node = node->getSibling()) {
        if (auto* sprite = dynamic_cast<NX2::Sprite*>(node); sprite && sprite->getImage())
            ++drawn;
    }
    if (drawn == count)
        return true;
    state.SkipWithError("the scene's sprites did not get their pictures");
    app.finish();
    return false;
}

// Waits until what was drawn so far exists as pixels, so that a timed frame ends when its pixels
// do and not when its commands are queued. The program's device leaves its context current.
inline void waitForPixels()
{
    glFinish();
}

// Milliseconds a frame over a block of frames, the block ended when its pixels exist.
template <typename Frame>
double timeFrames(int frames, Frame&& frame)
{
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f)
        frame();
    waitForPixels();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

// The back buffer of a device, 0xAARRGGBB rows top-down; empty when it cannot be read.
inline std::vector<uint32_t> readBackBuffer(NX2::gpu::Device* device)
{
    std::vector<uint32_t> pixels;
    NX2::gpu::Ref<NX2::gpu::Surface> back;
    NX2::gpu::Ref<NX2::gpu::Surface> copy;
    if (device->getBackBuffer(back.out()) != NX2::gpu::Result::Ok ||
        device->createOffscreenPlainSurface(back->width(), back->height(), back->format(), NX2::gpu::Pool::SystemMem,
                                            copy.out()) != NX2::gpu::Result::Ok ||
        device->getRenderTargetData(back.get(), copy.get()) != NX2::gpu::Result::Ok)
        return pixels;
    NX2::gpu::LockedRect locked;
    if (copy->lockRect(locked, nullptr, NX2::gpu::LockReadOnly) != NX2::gpu::Result::Ok)
        return pixels;
    pixels.resize(static_cast<size_t>(back->width()) * static_cast<size_t>(back->height()));
    for (int y = 0; y < back->height(); ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(back->width()),
                    static_cast<const uint8_t*>(locked.bits) + y * locked.pitch,
                    static_cast<size_t>(back->width()) * 4);
    copy->unlockRect();
    return pixels;
}

} // namespace NX2Bench
