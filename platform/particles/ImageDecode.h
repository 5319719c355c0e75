#pragma once
// The pictures embedded in effect files, decoded into 32-bit words with red in the low byte, then
// green, blue and alpha, rows top to bottom: PNG through libpng, JFIF JPEG through libjpeg, TGA
// (uncompressed or run-length; true colour, palette or grey) by hand.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NX2::particles {

enum ImageKind : int32_t {
    IMAGE_UNKNOWN = 0,
    IMAGE_PNG = 1,
    IMAGE_JPEG2000 = 2,
    IMAGE_JPEG = 3,
    IMAGE_DDS = 4,
    IMAGE_PHOTOSHOP = 5,
    IMAGE_TGA = 6,
};

// Pixels one effect file's pictures may decode to, all together: a picture of a few hundred
// bytes may announce gigabytes of pixels.
constexpr uint64_t MAX_PICTURE_PIXELS = 4096 * 4096;

// The kind the first bytes announce.
ImageKind detectImageKind(const uint8_t* data, size_t size);

// The width and height a picture's header announces, read without decoding its pixels by the
// decoder's own header read, so a picture it decodes is never larger than this said; false for a
// kind that is not decoded or a header the decoder cannot read either.
bool readImageSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height);

// False, with pixels emptied, for a kind that is not decoded (reported on the standard output),
// broken data, a picture larger than maxDimension either way or of more than MAX_PICTURE_PIXELS,
// or one that promises more pixels than its bytes can hold; why, when given, then says which.
bool decodeImage(const uint8_t* data, size_t size, int32_t maxDimension, std::vector<uint32_t>& pixels,
                 int32_t& width, int32_t& height, std::string* why = nullptr);

} // namespace NX2::particles
