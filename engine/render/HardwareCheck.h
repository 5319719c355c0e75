#pragma once
// The start-up self-test of the graphics device: a usable display, the graphics backend, an
// adapter with the needed capabilities, and a device on which textures, render targets and a
// textured draw actually work. A failed test shows the player one localised message and the
// game does not start. It shares nothing with the renderer: it makes its own device and lets
// it go.

#include "engine/app/utf8string.h"

#include <cstdint>
#include <functional>

namespace NX2 {

namespace gpu {
class Device;
class Factory;
}

class LuaState;

class HardwareCheck {
public:
    // The texture size every test asks for (the renderer asks the same of its adapter).
    static constexpr int32_t TEXTURE_SIZE = 1024;

    explicit HardwareCheck(LuaState* luaState);
    virtual ~HardwareCheck();

    HardwareCheck(const HardwareCheck&) = delete;
    HardwareCheck& operator=(const HardwareCheck&) = delete;

    // True when every test passed; otherwise one message box was shown (when there are texts).
    bool run(bool usingBuffering);

    // Waits between creation attempts; tests put a recorder in its place.
    void setSleeper(std::function<void(int ms)> sleeper) { m_sleeper = std::move(sleeper); }
    // Sees the test device as soon as it is made (tests inject its faults).
    void setDeviceHook(std::function<void(gpu::Device*)> hook) { m_deviceHook = std::move(hook); }
    int32_t getAdapter() const { return m_adapter; }

private:
    int32_t checkCapabilities();
    int32_t checkDriver(bool usingBuffering);
    void showError(const char* key, const char* code, int32_t number);

    gpu::Factory* m_factory = nullptr;
    gpu::Device* m_device = nullptr;
    int32_t m_adapter = -1;
    LuaState* m_luaState;
    std::function<void(int ms)> m_sleeper;
    std::function<void(gpu::Device*)> m_deviceHook;
};

} // namespace NX2
