// A bare window for the device where no game window exists (device tests, benchmarks).
#pragma once

#include <memory>
#include <string>

#include "platform/gpu/Gpu.h"

namespace NX2::gpu {

class PlainWindow {
public:
    // Null when the display cannot make an OpenGL window.
    static std::unique_ptr<PlainWindow> open(int width, int height, const std::string& title, bool visible);
    ~PlainWindow();
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;

    NativeWindow* native() const { return window_; }
    // Answers the new size the display gave.
    void resize(int width, int height);
    int width() const;
    int height() const;

private:
    explicit PlainWindow(NativeWindow* window) : window_(window) {}
    NativeWindow* window_;
};

} // namespace NX2::gpu
