/*
 * Builds PNG and JPEG images in memory for the tests. makePng packs a flat list of samples into
 * rows for the chosen bit depth and gives libpng a writer that appends to a string. makeJpeg feeds
 * libjpeg one row at a time and copies its memory destination into a string. Both read missing
 * samples as 0. The solid helpers repeat one colour for every pixel and pass the result on.
 */
#include "support/ImageFixtures.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace NX2Test {

namespace {

// The write callback: libpng hands over each chunk of output, and it is appended to the string
// registered as the io pointer.
void appendToString(png_structp png, png_bytep data, size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// Samples per pixel for the PNG colour type: 2 is RGB, 4 is grey with alpha and 6 is RGBA. Grey
// (0) and palette (3) fall to the default of 1.
int channelsOf(int colorType)
{
    switch (colorType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

} // namespace

std::string makePng(const PngSpec& spec)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const int channels = channelsOf(spec.colorType);
    // Rows packed as libpng expects them, built before any call that may jump.
    const int bitsPerRow = spec.width * channels * spec.bitDepth;
    // Zeroed because depths below 8 OR their bits into place. A 3-pixel RGB row at depth 16 has
    // 144 bits, which is 18 bytes.
    std::vector<uint8_t> bytes(size_t((bitsPerRow + 7) / 8) * size_t(spec.height), 0);
    std::vector<png_bytep> rows(size_t(spec.height));
    const size_t rowBytes = size_t((bitsPerRow + 7) / 8);
    for (int y = 0; y < spec.height; ++y) {
        rows[size_t(y)] = bytes.data() + size_t(y) * rowBytes;
        for (int i = 0; i < spec.width * channels; ++i) {
            // Samples run row-major, one per channel, so row y starts at y·width·channels.
            const size_t index = size_t(y * spec.width * channels + i);
            const unsigned value = index < spec.samples.size() ? spec.samples[index] : 0;
            uint8_t* row = rows[size_t(y)];
            if (spec.bitDepth == 16) {
                row[i * 2] = uint8_t(value >> 8);
                row[i * 2 + 1] = uint8_t(value);
            } else if (spec.bitDepth == 8) {
                row[i] = uint8_t(value);
            } else {
                const int bit = i * spec.bitDepth;
                // Packs from the high bits down. At depth 2, i = 5 gives bit 10, which is byte 1
                // shifted left by 8−2−2 = 4.
                row[bit / 8] |= uint8_t(value << (8 - spec.bitDepth - bit % 8));
            }
        }
    }
    std::vector<png_color> palette;
    // Each three bytes make one colour, and a trailing one or two bytes are ignored.
    for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back(png_color{spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    // Any libpng error after this point jumps back here. The struct is then destroyed and the
    // answer is an empty string.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendToString, flushNothing);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_write_info(png, info);
    // With Adam7, libpng writes the seven passes itself from the full rows given to
    // png_write_image.
    if (spec.interlaced)
        png_set_interlace_handling(png);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string makeSolidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    // Four samples per pixel, in the order r, g, b, a.
    for (int i = 0; i < width * height; ++i)
        spec.samples.insert(spec.samples.end(), {r, g, b, a});
    return makePng(spec);
}

std::string makeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples, int quality)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    // Any count other than 3 or 1 is written as CMYK.
    cinfo.in_color_space = components == 3 ? JCS_RGB : components == 1 ? JCS_GRAYSCALE : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(width * components));
    while (cinfo.next_scanline < cinfo.image_height) {
        for (size_t i = 0; i < row.size(); ++i) {
            const size_t index = size_t(cinfo.next_scanline) * row.size() + i;
            row[i] = index < samples.size() ? samples[index] : 0;
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out before libjpeg's output buffer is freed.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

std::string makeSolidJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> samples;
    for (int i = 0; i < width * height; ++i)
        samples.insert(samples.end(), {r, g, b});
    // Uses makeJpeg's default quality.
    return makeJpeg(width, height, 3, samples);
}

} // namespace NX2Test
