#pragma once
// A picture of the screen held against a reference picture kept in the tree. Drivers round
// blending and filtering a little differently, so a pixel matches within a few steps per channel
// and a small share of pixels may differ further. A failing comparison writes what was drawn and
// where it differs into the build folder and says where. With NX2_WRITE_REFERENCES set in the
// environment the comparison writes the reference picture instead (look at it before committing).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace NX2 {
class Renderer;
} // namespace NX2

namespace NX2Test {

// Eight-bit RGB pixels, row after row from the top.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// The renderer's back buffer now; empty (and a test failure) when it cannot be read.
RgbPicture backBufferPicture(NX2::Renderer& renderer);

bool readPngPicture(const std::string& path, RgbPicture& picture);
bool writePngPicture(const std::string& path, const RgbPicture& picture);

struct PictureTolerance {
    // How far one channel of a pixel may be from the reference's.
    int channel = 8;
    // The share of pixels (0 to 1) that may differ further.
    double share = 0.005;
};

// The picture against folder/name.png. A failure writes <build>/reference-pictures/name.png and
// name-difference.png (differing pixels in red over the reference, dimmed).
::testing::AssertionResult matchesReferencePicture(const RgbPicture& picture, const std::string& folder,
                                                   const std::string& name, PictureTolerance tolerance = {});

} // namespace NX2Test
