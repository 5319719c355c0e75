#pragma once
// A mask read from an image: one byte per pixel after reading (the first channel of each decoded
// pixel: the alpha of an image with alpha, the grey or palette value of an 8-bit one), one bit per
// pixel after conversion. Frames are equal bands stacked from top to bottom. A mask handed to
// scripts is known by its engine link, so a script value can name it safely.

#include "engine/app/utf8string.h"
#include "engine/script/BaseObject.h"
#include "engine/script/LuaObject.h"

#include <cstdint>
#include <vector>

namespace NX2 {

class Mask : public BaseObject, public LuaObject {
public:
    enum Kind : int32_t {
        AlphaBytes = 0,
        Bits = 1,
    };

    Mask(const utf8string& file, int32_t kind);

    // A resource error code: -1 loaded, 4 no file name, 0 the image cannot be read.
    int32_t load(float threshold);
    // Bytes of t = threshold × 255 + 0.5 (0..255) or more become set bits, most significant bit first.
    void alphaToBits(float threshold);

    // Bit n = y × width + x of the whole mask; false outside the data.
    bool bit(int32_t x, int32_t y) const;

    const utf8string& getFile() const { return m_file; }
    int32_t getKind() const { return m_kind; }
    const std::vector<uint8_t>& getData() const { return m_data; }
    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }
    int32_t getFrames() const { return m_frames; }
    void setFrames(int32_t frames) { m_frames = frames; }

private:
    utf8string m_file;
    std::vector<uint8_t> m_data;
    int32_t m_kind;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_frames = 1;
};

} // namespace NX2
