// Internal to platform/gpu: linked programs kept on disk in the driver's own binary form, so that a
// later start loads them instead of compiling GLSL. The first compile in a process sets up the
// driver's whole GLSL compiler (some 7 MiB and 30 ms on Mesa's software rasterizer, even when its
// own cache then skips the work); a program loaded from its binary needs none of that.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

namespace NX2::gpu {

class GlProgramStore {
public:
    // Without a folder, or where the driver offers no binary form, nothing is kept or loaded.
    void open(std::string folder);
    bool enabled() const { return enabled_; }
    // A program linked earlier from exactly `sources` on this driver, or 0: never stored, the
    // file unreadable or not ours, or the driver refusing it (updated since, say). A refused or
    // damaged file is said so once and replaced by the next store.
    GLuint load(const std::string& sources);
    // Keeps the linked program's binary under `sources`; a file left half written by a killed
    // program is never read back as a program (written beside, then renamed over).
    void store(const std::string& sources, GLuint program);
    // The file a program of these sources is kept in (empty when disabled).
    std::string pathFor(const std::string& sources) const;

private:
    std::string folder_;
    std::string driver_;  // vendor, renderer and version: part of every key
    bool enabled_ = false;
};

} // namespace NX2::gpu
