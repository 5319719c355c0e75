/*
 * Turns the back buffer into RGB pictures, reads and writes those pictures as PNGs through
 * libpng's simplified API, and checks a picture against a stored reference.
 * matchesReferencePicture either writes the reference, when NX2_WRITE_REFERENCES is set, or loads
 * it and compares sizes. It then counts pixels whose largest channel difference exceeds the
 * channel tolerance, and fails only when their share exceeds the allowed share. On failure it
 * writes the shot and a difference picture into the build folder.
 */
#include "support/ReferencePicture.h"

#include "support/OffscreenRenderer.h"
#include "support/TestPaths.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace NX2Test {

RgbPicture backBufferPicture(NX2::Renderer& renderer)
{
    const BackBufferCopy back(renderer);
    RgbPicture picture;
    if (back.empty())
        return picture;
    picture.width = back.width();
    picture.height = back.height();
    picture.rgb.reserve(static_cast<size_t>(picture.width) * picture.height * 3);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = back.at(x, y);
            picture.rgb.push_back(static_cast<uint8_t>(p >> 16));
            picture.rgb.push_back(static_cast<uint8_t>(p >> 8));
            picture.rgb.push_back(static_cast<uint8_t>(p));
        }
    return picture;
}

bool readPngPicture(const std::string& path, RgbPicture& picture)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The format is set after the header is read, so libpng converts any colour type to three
    // eight-bit channels. PNG_IMAGE_SIZE is then width × height × 3.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means packed rows. On failure the image is freed and picture is left
    // untouched.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb = std::move(pixels);
    return true;
}

bool writePngPicture(const std::string& path, const RgbPicture& picture)
{
    std::error_code ignored;
    // Missing parent folders are created first. Errors are ignored here, so a failure only shows
    // up as the write returning false.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    // rgb must hold width × height × 3 packed bytes, since the stride of 0 tells libpng the rows
    // have no padding.
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

::testing::AssertionResult matchesReferencePicture(const RgbPicture& picture, const std::string& folder,
                                                   const std::string& name, PictureTolerance tolerance)
{
    const std::string referencePath = folder + "/" + name + ".png";
    if (picture.rgb.empty())
        return ::testing::AssertionFailure() << name << ": no picture was taken";
    // Any value of the variable counts, and nothing is compared in that mode.
    if (std::getenv("NX2_WRITE_REFERENCES")) {
        if (!writePngPicture(referencePath, picture))
            return ::testing::AssertionFailure() << "could not write " << referencePath;
        std::printf("wrote the reference picture %s\n", referencePath.c_str());
        return ::testing::AssertionSuccess();
    }
    RgbPicture reference;
    if (!readPngPicture(referencePath, reference))
        return ::testing::AssertionFailure() << "no reference picture " << referencePath
                                             << " (NX2_WRITE_REFERENCES=1 writes it)";

    const std::string outFolder = binaryDir() + "/reference-pictures";
    const std::string shotPath = outFolder + "/" + name + ".png";
    // A size mismatch writes only the shot, because no per-pixel difference exists.
    if (reference.width != picture.width || reference.height != picture.height) {
        writePngPicture(shotPath, picture);
        return ::testing::AssertionFailure() << name << ": the picture is " << picture.width << " x " << picture.height
                                             << ", the reference " << reference.width << " x " << reference.height
                                             << "; the picture is in " << shotPath;
    }
    // The difference: differing pixels in red over the reference, dimmed to a third.
    RgbPicture difference = reference;
    size_t differing = 0;
    int largest = 0;
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    for (size_t i = 0; i < count; ++i) {
        // far is the largest of the three channel differences. For example, picture (10, 20, 30)
        // against reference (12, 20, 45) gives 15, which is over the default tolerance of 8.
        int far = 0;
        for (size_t c = 0; c < 3; ++c)
            far = std::max(far, std::abs(int(picture.rgb[i * 3 + c]) - int(reference.rgb[i * 3 + c])));
        largest = std::max(largest, far);
        const bool differs = far > tolerance.channel;
        differing += differs ? 1 : 0;
        for (size_t c = 0; c < 3; ++c)
            difference.rgb[i * 3 + c] = differs ? (c == 0 ? 255 : 0) : uint8_t(reference.rgb[i * 3 + c] / 3);
    }
    const double share = static_cast<double>(differing) / static_cast<double>(count);
    // With the default share of 0.005, a 100 × 100 picture passes with at most 50 differing
    // pixels.
    if (share <= tolerance.share)
        return ::testing::AssertionSuccess();
    const std::string differencePath = outFolder + "/" + name + "-difference.png";
    writePngPicture(shotPath, picture);
    writePngPicture(differencePath, difference);
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels (" << share * 100.0
                                         << "%) differ from " << referencePath << " by more than " << tolerance.channel
                                         << " (at most " << largest << "); the picture is in " << shotPath
                                         << ", the difference in " << differencePath;
}

} // namespace NX2Test
