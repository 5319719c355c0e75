#pragma once
// PNG output shared by the build-time generators: 8-bit RGBA, best compression, rows unfiltered, so
// the same pixels always give the same bytes.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace tools {

// rowAt(y) gives the y-th row as width × 4 bytes (R, G, B, A). Answers false, with a line on
// stderr, when the file cannot be written.
template <class RowAt>
bool writeRgbaPng(const std::string& path, int width, int height, RowAt&& rowAt)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::fprintf(stderr, "libpng failed on %s\n", path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    // Rows stored unfiltered: the generated pictures are flat colours, which compress as small that
    // way and read back three to four times faster (nothing to undo row by row after inflating).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rowAt(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

} // namespace tools
