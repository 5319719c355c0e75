/*
 * Each encoder builds a whole file in a byte vector and shares no state with the others, so calls
 * can come in any order. PNG and JPEG go through libpng and libjpeg, whose errors jump back to a
 * setjmp point that frees everything and returns an empty vector. TGA is written by hand: a fixed
 * header, then raw pixels. JPEG drops the alpha channel; the other two keep it.
 */
#pragma once
// Pictures encoded into memory as whole image files (PNG, baseline JFIF JPEG, 32-bit TGA in either
// row order), for generators that embed them in other files and for the tests of their readers.
// The same pixels always give the same bytes.
#include "Picture.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace tools {

inline std::vector<uint8_t> encodePng(const Picture& picture)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng longjmps here on any later failure, so every error after this point ends in the empty
    // result.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // With no file, libpng hands each chunk of output to this callback, which appends it to out;
    // no flush function is needed.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + n);
        },
        nullptr);
    // Fixed compression and filter settings keep the output the same for the same pixels.
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(&picture.pixels[static_cast<size_t>(y) * picture.width]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Uncompressed 32-bit true colour; bottom-up unless topDown (descriptor bit 5).
inline std::vector<uint8_t> encodeTga(const Picture& picture, bool topDown)
{
    // An 18-byte header with no image id and no colour map; type 2 is uncompressed true colour.
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;
    // Width and height are little-endian 16-bit, e.g. a width of 300 gives bytes 0x2C, 0x01.
    out[12] = static_cast<uint8_t>(picture.width);
    out[13] = static_cast<uint8_t>(picture.width >> 8);
    out[14] = static_cast<uint8_t>(picture.height);
    out[15] = static_cast<uint8_t>(picture.height >> 8);
    out[16] = 32;
    // The low bits give 8 alpha bits per pixel; bit 5 marks the first stored row as the top.
    out[17] = static_cast<uint8_t>(8 | (topDown ? 0x20 : 0));
    for (int row = 0; row < picture.height; ++row) {
        const int y = topDown ? row : picture.height - 1 - row;
        for (int x = 0; x < picture.width; ++x) {
            const Rgba& p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
            // TGA stores each pixel as blue, green, red, alpha.
            out.insert(out.end(), {p.b, p.g, p.r, p.a});
        }
    }
    return out;
}

// Colour only (JPEG has no alpha).
inline std::vector<uint8_t> encodeJpeg(const Picture& picture, int quality)
{
    struct ErrorJump {
        jpeg_error_mgr manager;
        jmp_buf jump;
    };
    jpeg_compress_struct info;
    ErrorJump error;
    info.err = jpeg_std_error(&error.manager);
    // Replacing error_exit makes libjpeg errors longjmp back instead of ending the process; the
    // cast works because manager is ErrorJump's first member.
    error.manager.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<ErrorJump*>(c->err)->jump, 1); };
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 3);
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        // jpeg_mem_dest allocates the output buffer, so it is freed here as well as on success.
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const size_t y = info.next_scanline;
        for (int x = 0; x < picture.width; ++x) {
            const Rgba& p = picture.pixels[y * static_cast<size_t>(picture.width) + static_cast<size_t>(x)];
            row[static_cast<size_t>(x) * 3] = p.r;
            row[static_cast<size_t>(x) * 3 + 1] = p.g;
            row[static_cast<size_t>(x) * 3 + 2] = p.b;
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied out before the library's buffer is freed.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

} // namespace tools
