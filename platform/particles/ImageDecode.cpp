#include "platform/particles/ImageDecode.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace NX2::particles {

namespace {

// How many pixels one byte of compressed data can stand for at most: deflate expands at most
// about 1032 to 1, a JPEG block of 64 pixels needs some bits of every component, and a TGA run
// packet of a few bytes gives 128 pixels. Pictures promising more are broken or hostile.
constexpr uint64_t PNG_BYTES_PER_INPUT_BYTE = 1032;
constexpr uint64_t JPEG_PIXELS_PER_INPUT_BYTE = 1024;
constexpr uint64_t TGA_RLE_PIXELS_PER_INPUT_BYTE = 128;
// libjpeg's own working memory (progressive pictures keep every coefficient).
constexpr long JPEG_MEMORY_LIMIT = 256L * 1024 * 1024;

uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | g << 8 | b << 16 | a << 24;
}

uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// ---- PNG ----

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t position;
    jmp_buf jump;
};

void pngRead(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position)
        png_error(png, "short image data");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

void pngError(png_structp png, png_const_charp)
{
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    longjmp(source->jump, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Everything that must survive a longjmp lives in the caller's objects.
bool decodePng(const uint8_t* data, size_t size, int32_t maxDimension, std::vector<uint32_t>& pixels,
               std::vector<png_bytep>& rows, int32_t& width, int32_t& height)
{
    PngSource source{data, size, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngError, pngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(source.jump)) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, pngRead);
    png_set_user_limits(png, static_cast<png_uint_32>(maxDimension), static_cast<png_uint_32>(maxDimension));
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (static_cast<uint64_t>(w) * h > MAX_PICTURE_PIXELS)
        png_error(png, "too many pixels");
    if (static_cast<uint64_t>(h) * (png_get_rowbytes(png, info) + 1) > size * PNG_BYTES_PER_INPUT_BYTE)
        png_error(png, "more pixels than bytes");
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    (void)passes;
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4)
        png_error(png, "unexpected row layout");
    pixels.resize(static_cast<size_t>(w) * h);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = reinterpret_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * w);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

// ---- JPEG ----

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// A picture that ends before its last row would be filled up with grey: refuse it instead.
void jpegMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

bool decodeJpeg(const uint8_t* data, size_t size, int32_t maxDimension, std::vector<uint32_t>& pixels,
                std::vector<uint8_t>& row, int32_t& width, int32_t& height)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = JPEG_MEMORY_LIMIT;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        jpegErrorExit(reinterpret_cast<j_common_ptr>(&info));
    const uint64_t w = info.image_width;
    const uint64_t h = info.image_height;
    if (w == 0 || h == 0 || w > static_cast<uint64_t>(maxDimension) || h > static_cast<uint64_t>(maxDimension) ||
        w * h > MAX_PICTURE_PIXELS || w * h > size * JPEG_PIXELS_PER_INPUT_BYTE)
        jpegErrorExit(reinterpret_cast<j_common_ptr>(&info));
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3)
        jpegErrorExit(reinterpret_cast<j_common_ptr>(&info));
    row.resize(static_cast<size_t>(w) * 3);
    pixels.resize(static_cast<size_t>(w * h));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rowPointer = row.data();
        const JDIMENSION y = info.output_scanline;
        if (jpeg_read_scanlines(&info, &rowPointer, 1) != 1)
            jpegErrorExit(reinterpret_cast<j_common_ptr>(&info));
        uint32_t* out = pixels.data() + static_cast<size_t>(y) * w;
        for (uint64_t x = 0; x < w; ++x)
            out[x] = rgba(row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 0xFF);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

// ---- TGA ----

struct TgaHeader {
    uint8_t idLength, colorMapType, imageType;
    uint16_t mapFirst, mapLength;
    uint8_t mapEntryBits;
    uint16_t width, height;
    uint8_t bits, descriptor;
};

TgaHeader readTgaHeader(const uint8_t* p)
{
    return {p[0], p[1], p[2], le16(p + 3), le16(p + 5), p[7], le16(p + 12), le16(p + 14), p[16], p[17]};
}

bool looksLikeTga(const uint8_t* data, size_t size)
{
    if (size < 18)
        return false;
    const TgaHeader h = readTgaHeader(data);
    return (h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32) && h.width > 0 && h.height > 0;
}

// One stored pixel of bytesPerPixel bytes as a colour, through the palette for palette pictures.
class TgaPixelReader {
public:
    TgaPixelReader(const TgaHeader& header, const std::vector<uint32_t>& palette)
        : m_header(header), m_palette(palette), m_bytes(header.bits / 8)
    {
    }
    int bytes() const { return m_bytes; }
    // False for a palette index outside the palette.
    bool convert(const uint8_t* p, uint32_t& out) const
    {
        const int kind = m_header.imageType & 7;
        if (kind == 1) {
            const uint32_t index = m_bytes == 1 ? p[0] : le16(p);
            if (index < m_header.mapFirst || index - m_header.mapFirst >= m_palette.size())
                return false;
            out = m_palette[index - m_header.mapFirst];
            return true;
        }
        if (kind == 3) {
            out = rgba(p[0], p[0], p[0], m_bytes == 2 ? p[1] : 0xFF);
            return true;
        }
        out = colorOf(p, m_bytes);
        return true;
    }
    static uint32_t colorOf(const uint8_t* p, int bytes)
    {
        switch (bytes) {
        case 2: {
            const uint32_t v = le16(p);
            auto five = [](uint32_t c) { return (c << 3) | (c >> 2); };
            return rgba(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31), (v & 0x8000) ? 0xFF : 0);
        }
        case 3: return rgba(p[2], p[1], p[0], 0xFF);
        case 4: return rgba(p[2], p[1], p[0], p[3]);
        default: return rgba(p[0], p[0], p[0], 0xFF);
        }
    }

private:
    const TgaHeader& m_header;
    const std::vector<uint32_t>& m_palette;
    int m_bytes;
};

bool decodeTga(const uint8_t* data, size_t size, int32_t maxDimension, std::vector<uint32_t>& pixels,
               int32_t& width, int32_t& height)
{
    const TgaHeader h = readTgaHeader(data);
    const int kind = h.imageType & 7;
    const bool rle = (h.imageType & 8) != 0;
    if ((h.imageType & ~0xB) != 0 || kind == 0 || h.width > maxDimension || h.height > maxDimension ||
        uint64_t(h.width) * h.height > MAX_PICTURE_PIXELS)
        return false;
    if ((kind == 1 && (h.bits != 8 && h.bits != 16)) || (kind == 2 && h.bits == 8) || (kind == 3 && h.bits > 16))
        return false;
    size_t position = 18 + size_t(h.idLength);
    std::vector<uint32_t> palette;
    if (h.colorMapType == 1) {
        const int entryBytes = (h.mapEntryBits + 7) / 8;
        if (entryBytes < 2 || entryBytes > 4)
            return false;
        const size_t mapBytes = size_t(h.mapLength) * size_t(entryBytes);
        if (position > size || mapBytes > size - position)
            return false;
        if (kind == 1) {
            palette.resize(h.mapLength);
            for (size_t i = 0; i < h.mapLength; ++i)
                palette[i] = TgaPixelReader::colorOf(data + position + i * size_t(entryBytes), entryBytes);
        }
        position += mapBytes;
    } else if (kind == 1 || h.colorMapType != 0) {
        return false;
    }
    if (position > size)
        return false;
    const uint64_t count = uint64_t(h.width) * h.height;
    const TgaPixelReader reader(h, palette);
    const size_t pixelBytes = size_t(reader.bytes());
    const size_t left = size - position;
    if (rle ? count > uint64_t(left) * TGA_RLE_PIXELS_PER_INPUT_BYTE : count * pixelBytes > left)
        return false;

    // Stored order first, then flipped into rows top to bottom and columns left to right.
    std::vector<uint32_t> stored(static_cast<size_t>(count));
    const uint8_t* p = data + position;
    const uint8_t* end = data + size;
    for (size_t i = 0; i < stored.size();) {
        if (!rle) {
            if (!reader.convert(p, stored[i]))
                return false;
            p += pixelBytes;
            ++i;
            continue;
        }
        if (p >= end)
            return false;
        const uint8_t packet = *p++;
        const size_t run = size_t(packet & 0x7F) + 1;
        if (run > stored.size() - i)
            return false;
        if (packet & 0x80) {
            if (size_t(end - p) < pixelBytes)
                return false;
            uint32_t colour;
            if (!reader.convert(p, colour))
                return false;
            p += pixelBytes;
            for (size_t k = 0; k < run; ++k)
                stored[i++] = colour;
        } else {
            if (size_t(end - p) < run * pixelBytes)
                return false;
            for (size_t k = 0; k < run; ++k, p += pixelBytes)
                if (!reader.convert(p, stored[i++]))
                    return false;
        }
    }
    const bool topDown = (h.descriptor & 0x20) != 0;
    const bool rightToLeft = (h.descriptor & 0x10) != 0;
    pixels.resize(stored.size());
    for (size_t y = 0; y < h.height; ++y) {
        const size_t sourceRow = topDown ? y : h.height - 1 - y;
        for (size_t x = 0; x < h.width; ++x) {
            const size_t sourceX = rightToLeft ? h.width - 1 - x : x;
            pixels[y * h.width + x] = stored[sourceRow * h.width + sourceX];
        }
    }
    width = h.width;
    height = h.height;
    return true;
}

} // namespace

ImageKind detectImageKind(const uint8_t* data, size_t size)
{
    if (size >= 4 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
        return IMAGE_PNG;
    if (size >= 4 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF && data[3] == 0xE0)
        return IMAGE_JPEG;
    if (size >= 4 && std::memcmp(data, "8BPS", 4) == 0)
        return IMAGE_PHOTOSHOP;
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0)
        return IMAGE_DDS;
    if (size >= 8 && std::memcmp(data + 4, "jP  ", 4) == 0)
        return IMAGE_JPEG2000;
    if (looksLikeTga(data, size))
        return IMAGE_TGA;
    return IMAGE_UNKNOWN;
}

bool readImageSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height)
{
    auto be16 = [data](size_t at) { return uint32_t(data[at]) << 8 | data[at + 1]; };
    switch (detectImageKind(data, size)) {
    case IMAGE_PNG:
        // The header chunk comes first: its width and height follow its length and name.
        if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0)
            return false;
        width = be16(16) << 16 | be16(18);
        height = be16(20) << 16 | be16(22);
        return true;
    case IMAGE_JPEG:
        // Segment after segment up to the first frame header (SOF0 to SOF15 but for the table and
        // arithmetic-coding markers C4, C8 and CC).
        for (size_t at = 2; at + 4 <= size && data[at] == 0xFF;) {
            const uint8_t marker = data[at + 1];
            if (marker == 0xFF) {
                ++at;
                continue;
            }
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                if (at + 9 > size)
                    return false;
                height = be16(at + 5);
                width = be16(at + 7);
                return true;
            }
            if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                at += 2;
                continue;
            }
            if (marker == 0xD9 || marker == 0xDA)
                return false;
            at += 2 + be16(at + 2);
        }
        return false;
    case IMAGE_TGA:
        width = le16(data + 12);
        height = le16(data + 14);
        return true;
    default:
        return false;
    }
}

bool decodeImage(const uint8_t* data, size_t size, int32_t maxDimension, std::vector<uint32_t>& pixels,
                 int32_t& width, int32_t& height)
{
    pixels.clear();
    width = height = 0;
    bool ok = false;
    const ImageKind kind = detectImageKind(data, size);
    switch (kind) {
    case IMAGE_PNG: {
        std::vector<png_bytep> rows;
        ok = decodePng(data, size, maxDimension, pixels, rows, width, height);
        break;
    }
    case IMAGE_JPEG: {
        std::vector<uint8_t> row;
        ok = decodeJpeg(data, size, maxDimension, pixels, row, width, height);
        break;
    }
    case IMAGE_TGA: ok = decodeTga(data, size, maxDimension, pixels, width, height); break;
    default: std::printf("Can only handle PNG & TGA, not Format #'%d'\n", static_cast<int>(kind)); break;
    }
    if (!ok) {
        pixels.clear();
        width = height = 0;
    }
    return ok;
}

} // namespace NX2::particles
