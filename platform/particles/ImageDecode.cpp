/*
 * Decodes PNG, JPEG and TGA pictures held in memory into one uint32_t per pixel, laid out as rgba
 * packs it, in rows top to bottom and columns left to right; it can also report a picture's size
 * without decoding it. detectImageKind picks the format from the leading bytes, and decodeImage
 * hands the bytes to that format's decoder. Before any pixel buffer is sized, each decoder refuses
 * a picture that is wider or higher than maxDimension, that has more than MAX_PICTURE_PIXELS
 * pixels, or that claims more pixels than its compressed bytes could hold. libpng and libjpeg
 * report errors by longjmp back to a setjmp in the decoder, which frees the library state and
 * copies out the saved reason; the TGA reader parses by hand and returns its reason directly. On
 * failure every output is reset, and why, when given, receives the reason.
 */
#include "platform/particles/ImageDecode.h"

#include <png.h>

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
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
// Room for why a picture was refused.
constexpr size_t WHY_LENGTH = 200;

// Red goes in the low byte and alpha in the high byte, so rgba(1, 2, 3, 4) is 0x04030201. On a
// little-endian machine its bytes in memory read R, G, B, A, which is the order libpng writes into
// the same pixels in decodePng.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | g << 8 | b << 16 | a << 24;
}

// Little-endian: the bytes {0x34, 0x12} give 0x1234.
uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// ---- PNG ----

struct PngSource {
    const uint8_t* data;
    size_t size;
    // Never past size: pngRead advances it only after checking that enough bytes remain.
    size_t position;
    // Set by openPng while it reads the header, then set again by decodePng for everything that
    // follows.
    jmp_buf jump;
    // Zeroed at construction. The first reason written is kept, so a refusal's own text is not
    // overwritten by the generic error that carries it.
    char why[WHY_LENGTH];
};

void pngRead(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Compares against the bytes left instead of testing position + count, so a huge count cannot
    // overflow. png_error does not return; it goes through pngError and the longjmp.
    if (count > source->size - source->position)
        png_error(png, "the data ends early");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

// libpng's error callback, which must not return. It jumps to whichever setjmp was set last on
// source.jump.
void pngError(png_structp png, png_const_charp message)
{
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    // Errors raised by libpng itself get the "PNG: " prefix; a reason that refusePng has already
    // stored passes through unchanged.
    if (!source->why[0])
        std::snprintf(source->why, sizeof source->why, "PNG: %s", message ? message : "error");
    longjmp(source->jump, 1);
}

// Warnings are dropped and decoding goes on.
void pngWarning(png_structp, png_const_charp) {}

// Formats the reason into why first and then raises it through png_error, so pngError finds why
// already filled and keeps this text.
[[noreturn]] __attribute__((format(printf, 2, 3))) void refusePng(png_structp png, const char* format, ...)
{
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(source->why, sizeof source->why, format, arguments);
    va_end(arguments);
    png_error(png, source->why);
}

// libpng over the picture with its chunks read up to the pixel data, as the decoder reads them
// (chunks it does not know may come before the header); false, libpng's state gone, when it
// refuses them. No size limit is set here: the decoder applies its own, so that every size it
// may accept is also what the size read counts.
bool openPng(PngSource& source, png_structp& png, png_infop& info)
{
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngError, pngWarning);
    if (!png)
        return false;
    info = png_create_info_struct(png);
    // This jump target is valid only while openPng runs. Callers must set their own with setjmp
    // before any further libpng call that could fail.
    if (!info || setjmp(source.jump)) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, pngRead);
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(png, info);
    return true;
}

// The header's dimensions only, with no limit checked. Libpng's state is freed before it returns.
bool readPngSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height)
{
    PngSource source{data, size, 0, {}, {}};
    png_structp png = nullptr;
    png_infop info = nullptr;
    if (!openPng(source, png, info))
        return false;
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Everything that must survive a longjmp lives in the caller's objects.
bool decodePng(const uint8_t* data, size_t size, int32_t maxDimension, std::vector<uint32_t>& pixels,
               std::vector<png_bytep>& rows, int32_t& width, int32_t& height, std::string& why)
{
    PngSource source{data, size, 0, {}, {}};
    png_structp png = nullptr;
    png_infop info = nullptr;
    if (!openPng(source, png, info)) {
        why = source.why;
        return false;
    }
    // Replaces openPng's jump target, which went stale when openPng returned. Every refusal and
    // libpng error from here on lands here.
    if (setjmp(source.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        why = source.why;
        return false;
    }
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    // Widened to int64_t so that a width above INT32_MAX is compared correctly against the signed
    // limit.
    if (int64_t(w) > maxDimension || int64_t(h) > maxDimension)
        refusePng(png, "a PNG of %ux%u is larger than %d pixels either way", w, h, maxDimension);
    if (static_cast<uint64_t>(w) * h > MAX_PICTURE_PIXELS)
        refusePng(png, "a PNG of %ux%u has more than %llu pixels", w, h,
                  static_cast<unsigned long long>(MAX_PICTURE_PIXELS));
    // Each row is stored with one filter byte ahead of it. For example, 1000x1000 RGBA at 8 bits
    // needs 1000 × 4001 = 4,001,000 bytes after inflating, so at 1032 to 1 the file must be at
    // least 3877 bytes.
    if (static_cast<uint64_t>(h) * (png_get_rowbytes(png, info) + 1) > size * PNG_BYTES_PER_INPUT_BYTE)
        refusePng(png, "a PNG of %ux%u cannot be held in its %zu bytes", w, h, size);
    // Palettes and low-depth grey are expanded to 8 bits, 16-bit samples are cut to 8, grey
    // becomes RGB, and an opaque 0xFF alpha is added after colours that lack one. Every pixel ends
    // as four bytes.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // With interlace handling on, png_read_image runs every pass into the full rows, so interlaced
    // pictures need no other handling.
    const int passes = png_set_interlace_handling(png);
    (void)passes;
    png_read_update_info(png, info);
    // Confirms that the transforms above give exactly four bytes a pixel before rows are pointed
    // into pixels.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4)
        refusePng(png, "a PNG whose rows are not laid out as expected");
    pixels.resize(static_cast<size_t>(w) * h);
    // Each row pointer aims straight into pixels, so libpng writes the final RGBA with no extra
    // copy.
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
    // Must stay the first member: libjpeg hands back info->err as this manager, and the handlers
    // cast it to JpegError.
    jpeg_error_mgr manager;
    jmp_buf jump;
    char why[WHY_LENGTH];
};

// Replaces libjpeg's default exit, which would end the process. The reason is formatted from
// libjpeg's current message, and control jumps back to the decoder's setjmp.
void jpegErrorExit(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    if (!error->why[0]) {
        char message[JMSG_LENGTH_MAX];
        (*info->err->format_message)(info, message);
        // The message is cut at 180 characters so that, with the prefix, it fits in the 200 bytes
        // of why.
        std::snprintf(error->why, sizeof error->why, "JPEG: %.180s", message);
    }
    longjmp(error->jump, 1);
}

// Jumps straight to the setjmp with its own reason. Unlike refusePng, it does not pass through
// jpegErrorExit.
[[noreturn]] __attribute__((format(printf, 2, 3))) void refuseJpeg(jpeg_decompress_struct& info, const char* format,
                                                                   ...)
{
    auto* error = reinterpret_cast<JpegError*>(info.err);
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(error->why, sizeof error->why, format, arguments);
    va_end(arguments);
    longjmp(error->jump, 1);
}

// A picture that ends before its last row would be filled up with grey: refuse it instead.
void jpegMessage(j_common_ptr info, int level)
{
    // A negative level is a warning. Only the early end of data is turned into an error; other
    // warnings and trace messages are dropped.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        jpegErrorExit(info);
}

// libjpeg over the picture with its header read as the decoder reads it (stray bytes between
// segments are skipped with a warning); false, libjpeg's state gone, when it refuses it.
bool openJpeg(jpeg_decompress_struct& info, JpegError& error, const uint8_t* data, size_t size)
{
    // Zeroed so that the struct holds defined values if the jump is taken before
    // jpeg_create_decompress completes.
    std::memset(&info, 0, sizeof info);
    error.why[0] = 0;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // Caps the memory that libjpeg may allocate for its own work, on top of the pixel limits the
    // decoder checks.
    info.mem->max_memory_to_use = JPEG_MEMORY_LIMIT;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    // Any answer other than a full header with an image goes through the same error exit, and so
    // to the setjmp above.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        jpegErrorExit(reinterpret_cast<j_common_ptr>(&info));
    return true;
}

// Dimensions from the header alone, with no limit checked. libjpeg's state is freed before it
// returns.
bool readJpegSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height)
{
    jpeg_decompress_struct info;
    JpegError error;
    if (!openJpeg(info, error, data, size))
        return false;
    width = info.image_width;
    height = info.image_height;
    jpeg_destroy_decompress(&info);
    return true;
}

bool decodeJpeg(const uint8_t* data, size_t size, int32_t maxDimension, std::vector<uint32_t>& pixels,
                std::vector<uint8_t>& row, int32_t& width, int32_t& height, std::string& why)
{
    jpeg_decompress_struct info;
    JpegError error;
    if (!openJpeg(info, error, data, size)) {
        why = error.why;
        return false;
    }
    // A new jump target for the work after openPng-style setup, since openJpeg's setjmp went stale
    // when openJpeg returned.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        why = error.why;
        return false;
    }
    // Held as 64 bits so that w * h and the size products below cannot overflow.
    const uint64_t w = info.image_width;
    const uint64_t h = info.image_height;
    // Unsigned copies for the %u formats of the refusal messages.
    const unsigned wide = info.image_width, high = info.image_height;
    if (w == 0 || h == 0)
        refuseJpeg(info, "a JPEG of %ux%u has no pixels", wide, high);
    if (int64_t(w) > maxDimension || int64_t(h) > maxDimension)
        refuseJpeg(info, "a JPEG of %ux%u is larger than %d pixels either way", wide, high, maxDimension);
    if (w * h > MAX_PICTURE_PIXELS)
        refuseJpeg(info, "a JPEG of %ux%u has more than %llu pixels", wide, high,
                   static_cast<unsigned long long>(MAX_PICTURE_PIXELS));
    // For example, 1024x1024 is 1,048,576 pixels, so it needs at least 1024 bytes of file.
    if (w * h > size * JPEG_PIXELS_PER_INPUT_BYTE)
        refuseJpeg(info, "a JPEG of %ux%u cannot be held in its %zu bytes", wide, high, size);
    // Asks libjpeg to convert to three-component RGB. A source whose colours cannot convert fails
    // inside jpeg_start_decompress or is caught by the component check.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3)
        refuseJpeg(info, "a JPEG of %ux%u whose colours do not convert to RGB", wide, high);
    row.resize(static_cast<size_t>(w) * 3);
    pixels.resize(static_cast<size_t>(w * h));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rowPointer = row.data();
        // Read before jpeg_read_scanlines, which advances output_scanline past the row it
        // delivers.
        const JDIMENSION y = info.output_scanline;
        if (jpeg_read_scanlines(&info, &rowPointer, 1) != 1)
            jpegErrorExit(reinterpret_cast<j_common_ptr>(&info));
        uint32_t* out = pixels.data() + static_cast<size_t>(y) * w;
        for (uint64_t x = 0; x < w; ++x)
            out[x] = rgba(row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 0xFF);
    }
    // Can still raise an error, which lands on the same setjmp.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

// ---- TGA ----

const char* const TGA_DATA_ENDS = "a TGA whose data ends early";
const char* const TGA_BAD_INDEX = "a TGA with a colour index outside its colour map";

// False, with why the picture was refused.
__attribute__((format(printf, 2, 3))) bool refuse(std::string& why, const char* format, ...)
{
    char text[WHY_LENGTH];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    why = text;
    return false;
}

// The fields of the fixed 18-byte TGA header.
struct TgaHeader {
    uint8_t idLength, colorMapType, imageType;
    uint16_t mapFirst, mapLength;
    uint8_t mapEntryBits;
    uint16_t width, height;
    uint8_t bits, descriptor;
};

TgaHeader readTgaHeader(const uint8_t* p)
{
    // Reads the header at byte offsets 0, 1, 2, 3, 5, 7, 12, 14, 16 and 17. The caller must supply
    // at least 18 bytes.
    return {p[0], p[1], p[2], le16(p + 3), le16(p + 5), p[7], le16(p + 12), le16(p + 14), p[16], p[17]};
}

// TGA has no signature. A usable depth and a non-zero size are all that is checked, so
// detectImageKind tries it last.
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
    // Keeps references to the header and palette, so it must not outlive either. The byte count
    // comes from bits, giving 1 to 4 bytes.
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
            // Indices count from mapFirst. With mapFirst 16 and 240 entries, index 10 is refused
            // and index 20 reads palette[4]. The first test keeps the subtraction from wrapping.
            if (index < m_header.mapFirst || index - m_header.mapFirst >= m_palette.size())
                return false;
            out = m_palette[index - m_header.mapFirst];
            return true;
        }
        if (kind == 3) {
            // Grey takes its alpha from the second byte at 16 bits and is opaque at 8 bits.
            out = rgba(p[0], p[0], p[0], m_bytes == 2 ? p[1] : 0xFF);
            return true;
        }
        out = colorOf(p, m_bytes);
        return true;
    }
    // Turns stored pixels into colours, and is also used for palette entries. Two bytes hold 5-5-5
    // colour with the top bit as alpha; three or four bytes are stored blue first.
    static uint32_t colorOf(const uint8_t* p, int bytes)
    {
        switch (bytes) {
        case 2: {
            const uint32_t v = le16(p);
            // Spreads 5 bits over 8 by repeating the high bits: 31 becomes 255, and 16 becomes
            // 132.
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

// Reached through decodeImage only after looksLikeTga, so at least 18 bytes are present.
bool decodeTga(const uint8_t* data, size_t size, int32_t maxDimension, std::vector<uint32_t>& pixels,
               int32_t& width, int32_t& height, std::string& why)
{
    const TgaHeader h = readTgaHeader(data);
    const int kind = h.imageType & 7;
    const bool rle = (h.imageType & 8) != 0;
    // Only the type bits 1, 2 and 8 may be set. Palette pictures need 8 or 16 bits, true colour
    // 16, 24 or 32, and grey 8 or 16.
    if ((h.imageType & ~0xB) != 0 || kind == 0 || (kind == 1 && (h.bits != 8 && h.bits != 16)) ||
        (kind == 2 && h.bits == 8) || (kind == 3 && h.bits > 16))
        return refuse(why, "a TGA of image type %d at %d bits per pixel, which is not supported", h.imageType, h.bits);
    if (h.width > maxDimension || h.height > maxDimension)
        return refuse(why, "a TGA of %ux%u is larger than %d pixels either way", h.width, h.height, maxDimension);
    if (uint64_t(h.width) * h.height > MAX_PICTURE_PIXELS)
        return refuse(why, "a TGA of %ux%u has more than %llu pixels", h.width, h.height,
                      static_cast<unsigned long long>(MAX_PICTURE_PIXELS));
    // Pixel data starts after the header, the image id and, when present, the colour map.
    size_t position = 18 + size_t(h.idLength);
    std::vector<uint32_t> palette;
    if (h.colorMapType == 1) {
        // Entries of 9 to 16 bits read as 5-5-5, 24 bits as BGR and 32 bits as BGRA.
        const int entryBytes = (h.mapEntryBits + 7) / 8;
        if (entryBytes < 2 || entryBytes > 4)
            return refuse(why, "a TGA whose colour map has %d bits an entry", h.mapEntryBits);
        const size_t mapBytes = size_t(h.mapLength) * size_t(entryBytes);
        if (position > size || mapBytes > size - position)
            return refuse(why, "%s", TGA_DATA_ENDS);
        // A true-colour or grey picture may carry a map; it is only skipped.
        if (kind == 1) {
            palette.resize(h.mapLength);
            for (size_t i = 0; i < h.mapLength; ++i)
                palette[i] = TgaPixelReader::colorOf(data + position + i * size_t(entryBytes), entryBytes);
        }
        position += mapBytes;
    } else if (kind == 1 || h.colorMapType != 0) {
        return refuse(why, "a TGA of colour map type %d, which does not fit image type %d", h.colorMapType,
                      h.imageType);
    }
    if (position > size)
        return refuse(why, "%s", TGA_DATA_ENDS);
    const uint64_t count = uint64_t(h.width) * h.height;
    const TgaPixelReader reader(h, palette);
    const size_t pixelBytes = size_t(reader.bytes());
    const size_t left = size - position;
    // Raw data must hold every pixel, which also keeps the raw loop within bounds without further
    // checks. Run-length data is bounded by 128 pixels a byte, so 256x256 needs at least 512 bytes
    // after the map.
    if (rle ? count > uint64_t(left) * TGA_RLE_PIXELS_PER_INPUT_BYTE : count * pixelBytes > left)
        return refuse(why, "a TGA of %ux%u cannot be held in its %zu bytes", h.width, h.height, size);

    // Stored order first, then flipped into rows top to bottom and columns left to right.
    std::vector<uint32_t> stored(static_cast<size_t>(count));
    const uint8_t* p = data + position;
    const uint8_t* end = data + size;
    for (size_t i = 0; i < stored.size();) {
        if (!rle) {
            if (!reader.convert(p, stored[i]))
                return refuse(why, "%s", TGA_BAD_INDEX);
            p += pixelBytes;
            ++i;
            continue;
        }
        if (p >= end)
            return refuse(why, "%s", TGA_DATA_ENDS);
        const uint8_t packet = *p++;
        // The low seven bits give a run of 1 to 128. 0x83 repeats the next pixel four times, and
        // 0x02 is followed by three literal pixels.
        const size_t run = size_t(packet & 0x7F) + 1;
        // A run may not spill past the last pixel.
        if (run > stored.size() - i)
            return refuse(why, "a TGA whose runs go past its last pixel");
        if (packet & 0x80) {
            if (size_t(end - p) < pixelBytes)
                return refuse(why, "%s", TGA_DATA_ENDS);
            uint32_t colour;
            if (!reader.convert(p, colour))
                return refuse(why, "%s", TGA_BAD_INDEX);
            p += pixelBytes;
            for (size_t k = 0; k < run; ++k)
                stored[i++] = colour;
        } else {
            if (size_t(end - p) < run * pixelBytes)
                return refuse(why, "%s", TGA_DATA_ENDS);
            for (size_t k = 0; k < run; ++k, p += pixelBytes)
                if (!reader.convert(p, stored[i++]))
                    return refuse(why, "%s", TGA_BAD_INDEX);
        }
    }
    // Without bit 0x20 the rows are stored bottom to top; with 0x10 the columns are stored right
    // to left.
    const bool topDown = (h.descriptor & 0x20) != 0;
    const bool rightToLeft = (h.descriptor & 0x10) != 0;
    pixels.resize(stored.size());
    for (size_t y = 0; y < h.height; ++y) {
        // For a height of 4 and rows stored bottom up, output row 0 reads stored row 3.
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

// Formats other than PNG, JPEG and TGA are recognised only so that decodeImage can refuse them.
// Anything of fewer than 4 bytes can only be TGA or unknown, and TGA needs 18 bytes.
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

// PNG and JPEG sizes come from their libraries' header parse. The TGA size is read straight from
// the header without checking its image type.
bool readImageSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height)
{
    switch (detectImageKind(data, size)) {
    case IMAGE_PNG: return readPngSize(data, size, width, height);
    case IMAGE_JPEG: return readJpegSize(data, size, width, height);
    case IMAGE_TGA:
        width = le16(data + 12);
        height = le16(data + 14);
        return true;
    default: return false;
    }
}

// Outputs are cleared first, so a failure leaves empty pixels and a zero size whatever the decoder
// had filled in.
bool decodeImage(const uint8_t* data, size_t size, int32_t maxDimension, std::vector<uint32_t>& pixels,
                 int32_t& width, int32_t& height, std::string* why)
{
    pixels.clear();
    width = height = 0;
    bool ok = false;
    std::string reason;
    const ImageKind kind = detectImageKind(data, size);
    switch (kind) {
    case IMAGE_PNG: {
        std::vector<png_bytep> rows;
        ok = decodePng(data, size, maxDimension, pixels, rows, width, height, reason);
        break;
    }
    case IMAGE_JPEG: {
        std::vector<uint8_t> row;
        ok = decodeJpeg(data, size, maxDimension, pixels, row, width, height, reason);
        break;
    }
    case IMAGE_TGA: ok = decodeTga(data, size, maxDimension, pixels, width, height, reason); break;
    default:
        std::printf("Can only handle PNG & TGA, not Format #'%d'\n", static_cast<int>(kind));
        reason = size == 0 ? "no bytes" : "neither PNG, JPEG nor TGA";
        break;
    }
    // A decoder that failed without giving a reason is reported as "not decoded".
    if (!ok) {
        pixels.clear();
        width = height = 0;
        if (why)
            *why = reason.empty() ? "not decoded" : reason;
    }
    return ok;
}

} // namespace NX2::particles
