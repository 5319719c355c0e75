// Fuzz target: a picture with its "_.png" alpha companion, read as an image (the companion's
// alpha put in) and as a mask. Input: one byte choosing PNG (even) or JPEG (odd), two bytes of
// the picture's length (little-endian), the picture, then the companion.
#include "engine/resources/ImageLoader.h"
#include "engine/resources/Mask.h"
#include "engine/resources/ResourceObject.h"

#include "resources/fuzz/ScratchFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// The picture and its companion beside the scratch file, removed with the process.
struct PicturePaths {
    std::string base = NX2Test::scratchPath(".pic").substr(0, NX2Test::scratchPath(".pic").size() - 4);
    std::string png = base + ".png";
    std::string jpeg = base + ".jpg";
    std::string companion = base + "_.png";
    ~PicturePaths()
    {
        std::error_code ignored;
        for (const std::string* path : {&png, &jpeg, &companion})
            std::filesystem::remove(*path, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const PicturePaths paths;
    if (size < 3)
        return 0;
    const std::string& picture = (data[0] & 1) ? paths.jpeg : paths.png;
    const size_t length = std::min<size_t>(size - 3, size_t(data[1]) | size_t(data[2]) << 8);
    writeFile(picture, data + 3, length);
    writeFile(paths.companion, data + 3 + length, size - 3 - length);

    // Keeps a hostile header from asking for gigabytes; the limit itself is what is under test.
    NX2::ImageLoader::setMaxDimension(1024);
    {
        NX2::ImageLoader loader(picture);
        int32_t width = 0, height = 0;
        if (loader.getSize(width, height) && loader.prepare()) {
            std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4 + 4);
            loader.writePixels(pixels.data(), width * 4, width, height);
        }
    }
    NX2::Mask mask(picture, NX2::Mask::Bits);
    if (mask.load(0.5f) == NX2::ResourceObject::ErrorNone)
        mask.bit(mask.getWidth() - 1, mask.getHeight() - 1);
    std::filesystem::remove(picture);
    return 0;
}
