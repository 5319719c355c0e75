#pragma once
// Shared body of the picture fuzz targets: the bytes go through the whole decoding path
// (format detection, header, decoding, alpha companion look-up, writing pixels, first channel).
#include "engine/resources/ImageLoader.h"

#include "resources/fuzz/ScratchFile.h"

#include <vector>

namespace NX2Test {

inline int fuzzPicture(const uint8_t* data, size_t size, const char* extension)
{
    // Keeps a hostile header from asking for gigabytes; the limit itself is what is under test.
    NX2::ImageLoader::setMaxDimension(1024);
    NX2::ImageLoader loader(writeScratch(data, size, extension));
    int32_t width = 0, height = 0;
    if (!loader.getSize(width, height) || !loader.prepare())
        return 0;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4 + 4);
    loader.writePixels(pixels.data(), width * 4, width, height);
    loader.decodeFirstChannel(width, height, pixels.data());
    return 0;
}

} // namespace NX2Test
