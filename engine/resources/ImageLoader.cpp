/*
 * Loads PNG and JPEG pictures and reads a PKM header for textures. decodeStraight writes PNG or
 * JPEG rows directly into locked texture memory in B, G, R, A order. prepare instead decodes into
 * an owned buffer, which writePixels converts and decodeFirstChannel reads. open detects the
 * format and reads the header, and getSize, canDecodeStraight and prepare each call it first.
 * close drops the decoder, rows, file and companion mask, so the loader can open again. A file
 * named after the picture plus "_.png" supplies alpha bytes when its size matches. Decoder errors
 * jump back through setjmp into the calling method, which logs and returns false.
 */
#include "engine/resources/ImageLoader.h"

#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/Log.h"
#include "engine/render/ImageData.h"
#include "engine/resources/ArchiveFile.h"
#include "engine/resources/Mask.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

namespace NX2 {

// libpng and libjpeg report errors by jumping back to the setjmp of the function that called
// them: the frames in between (theirs, and our read callbacks) hold nothing with a destructor.
struct ImageLoader::PngReader {
    // Created in openPng and freed by the destructor, so a jump out of any step leaves nothing
    // behind.
    png_structp png = nullptr;
    png_infop info = nullptr;
    jmp_buf jump;
    // Filled by pngError before it jumps, so the catching method can log the reason.
    char message[160] = {};

    ~PngReader()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

struct ImageLoader::JpegReader {
    struct ErrorManager {
        // pub must stay the first member: jpegErrorExit casts cinfo->err back to ErrorManager.
        jpeg_error_mgr pub;
        jmp_buf jump;
    };
    struct Source {
        // pub must stay first for the same reason: the source callbacks cast cinfo->src back to
        // Source.
        jpeg_source_mgr pub;
        ArchiveFile* file;
        JOCTET buffer[4096];
        // Set once the file runs out, which adds "cut short" to the later messages.
        bool cutShort = false;
    };

    jpeg_decompress_struct cinfo;
    ErrorManager error;
    Source source;
    // Set only after jpeg_create_decompress, so the destructor never destroys a struct that was
    // never created.
    bool created = false;

    ~JpegReader()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

namespace {

void pngError(png_structp png, png_const_charp message)
{
    // openPng passed the PngReader as the error pointer, which gives access to its jump buffer and
    // message.
    auto* reader = static_cast<ImageLoader::PngReader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof reader->message, "%s", message ? message : "");
    // longjmp skips C++ destructors in the frames between, which is why those frames hold none.
    std::longjmp(reader->jump, 1);
}

// Warnings are dropped.
void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep data, size_t length)
{
    auto* file = static_cast<ArchiveFile*>(png_get_io_ptr(png));
    size_t done = 0;
    while (done < length) {
        // Reads are capped at 1 GiB so the count fits int32_t, and short reads loop. A read of
        // zero or less raises a libpng error, which jumps out.
        const int32_t n = file->read(data + done, int32_t(std::min<size_t>(length - done, size_t(1) << 30)));
        if (n <= 0)
            png_error(png, "unexpected end of file");
        done += size_t(n);
    }
}

void jpegErrorExit(j_common_ptr cinfo)
{
    auto* error = reinterpret_cast<ImageLoader::JpegReader::ErrorManager*>(cinfo->err);
    std::longjmp(error->jump, 1);
}

void jpegOutputMessage(j_common_ptr) {}

void jpegInitSource(j_decompress_ptr) {}

void jpegTermSource(j_decompress_ptr) {}

boolean jpegFillInputBuffer(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<ImageLoader::JpegReader::Source*>(cinfo->src);
    int32_t n = source->file->read(source->buffer, int32_t(sizeof source->buffer));
    // Each refill reads up to one buffer's worth of bytes from the file.
    if (n <= 0) {
        // A truncated file ends in an end-of-image marker, so the decoder finishes cleanly.
        source->cutShort = true;
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        n = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = size_t(n);
    return TRUE;
}

void jpegSkipInputData(j_decompress_ptr cinfo, long count)
{
    auto* source = reinterpret_cast<ImageLoader::JpegReader::Source*>(cinfo->src);
    if (count <= 0)
        return;
    // A skip inside the buffered bytes only moves the read position.
    if (size_t(count) <= source->pub.bytes_in_buffer) {
        source->pub.next_input_byte += count;
        source->pub.bytes_in_buffer -= size_t(count);
        return;
    }
    // A longer skip drops the buffer and skips the rest in the file by a seek capped at INT32_MAX.
    const long rest = count - long(source->pub.bytes_in_buffer);
    source->pub.bytes_in_buffer = 0;
    source->file->seek(int32_t(std::min<long>(rest, INT32_MAX)), 1);
}

// The limit is shared by every loader. PNG enforces it through libpng's user limits, and JPEG
// checks it by hand. It is atomic, so reads and writes from different threads do not race.
std::atomic<int32_t> g_maxDimension{16384};

// Packs the bytes into 0xAARRGGBB.
uint32_t argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

} // namespace

void ImageLoader::setMaxDimension(int32_t pixels)
{
    g_maxDimension = pixels;
}

int32_t ImageLoader::maxDimension()
{
    return g_maxDimension;
}

ImageLoader::ImageLoader(const utf8string& path)
    : m_path(path)
{
}

ImageLoader::~ImageLoader() = default;

bool ImageLoader::openFile()
{
    // The file is opened once and kept until close.
    if (!m_file)
        m_file = Application::readFile(m_path);
    return m_file != nullptr;
}

int32_t ImageLoader::detectFormat()
{
    // PKM is chosen by extension alone, without reading the file.
    if (m_path.endsWith(".pkm"))
        return FormatPkm;
    if (!openFile())
        return FormatUnknown;
    m_file->seek(0, 0);
    uint8_t head[11];
    if (m_file->read(head, sizeof head) < int32_t(sizeof head))
        return FormatUnknown;
    // PNG is recognised by its first four signature bytes. JPEG needs the start marker and a JFIF
    // or Exif identifier at bytes 6 to 9, so a JPEG with another segment first reads as unknown.
    if (head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G')
        return FormatPng;
    if (head[0] == 0xFF && head[1] == 0xD8
        && (std::memcmp(head + 6, "JFIF", 4) == 0 || std::memcmp(head + 6, "Exif", 4) == 0))
        return FormatJpeg;
    return FormatUnknown;
}

bool ImageLoader::open()
{
    // A second open does nothing; only close resets the state.
    if (m_opened)
        return true;
    m_format = detectFormat();
    bool ok = false;
    switch (m_format) {
    case FormatPng:
        ok = openPng();
        break;
    case FormatJpeg:
        ok = openJpeg();
        break;
    case FormatPkm:
        ok = openPkm();
        break;
    default:
        break;
    }
    if (!ok) {
        // A missing file, and one that is there but no picture, are reported once per loader; a
        // picture that fails inside its decoder has said why there.
        if ((!m_file || m_format == FormatUnknown) && !m_unreadableReported) {
            m_unreadableReported = true;
            if (!m_file)
                logf("Image '%s' cannot be read: the file is missing\n", m_path.c_str());
            else if (m_file->size() == 0)
                logf("Image '%s' cannot be read: the file is empty\n", m_path.c_str());
            else
                logf("Image '%s' cannot be read: it is neither PNG nor JPEG\n", m_path.c_str());
        }
        // Closing lets the next open start fresh, reopening the file.
        close();
        return false;
    }
    m_opened = true;
    return true;
}

bool ImageLoader::openPng()
{
    m_png = std::make_unique<PngReader>();
    PngReader* r = m_png.get();
    // The reader is passed as the error pointer so pngError can find its jump buffer and message.
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r, pngError, pngWarning);
    if (!r->png)
        return false;
    r->info = png_create_info_struct(r->png);
    if (!r->info)
        return false;
    m_file->seek(0, 0);
    png_set_read_fn(r->png, m_file.get(), pngRead);
    // libpng rejects larger pictures inside png_read_info, which jumps to the setjmp below.
    png_set_user_limits(r->png, png_uint_32(maxDimension()), png_uint_32(maxDimension()));
    // setjmp comes after the allocations, so a jump loses nothing owned; it returns nonzero when
    // pngError jumps back.
    if (setjmp(r->jump)) {
        logf("Image '%s' cannot be read: %s\n", m_path.c_str(), r->message);
        return false;
    }
    png_read_info(r->png, r->info);
    m_width = int32_t(png_get_image_width(r->png, r->info));
    m_height = int32_t(png_get_image_height(r->png, r->info));
    return true;
}

// 16-bit channels become 8-bit, small grey and palette depths one byte per pixel, grey with
// alpha becomes A R G B like every picture with alpha.
bool ImageLoader::readPngTransforms()
{
    PngReader* r = m_png.get();
    if (setjmp(r->jump)) {
        logf("Image '%s' cannot be read: %s\n", m_path.c_str(), r->message);
        return false;
    }
    const int bitDepth = png_get_bit_depth(r->png, r->info);
    const int colorType = png_get_color_type(r->png, r->info);
    // Transforms must be set before png_read_update_info, after which rowbytes and channels
    // describe the output. Example: a 16-bit RGBA picture comes out as 4 bytes per pixel, in A, R,
    // G, B order.
    if (bitDepth == 16)
        png_set_strip_16(r->png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(r->png);
    if (colorType == PNG_COLOR_TYPE_PALETTE && bitDepth < 8)
        png_set_packing(r->png);
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r->png);
    // Moving alpha first matches the A, R, G, B order that pixelAt and writePixels expect for
    // 4-byte pixels.
    if (colorType & PNG_COLOR_MASK_ALPHA)
        png_set_swap_alpha(r->png);
    png_set_interlace_handling(r->png);
    png_read_update_info(r->png, r->info);

    m_rowBytes = png_get_rowbytes(r->png, r->info);
    m_pixelBytes = png_get_channels(r->png, r->info);
    // Palette pictures keep one index byte per pixel, and pixelAt looks the colours up.
    m_isPalette = colorType == PNG_COLOR_TYPE_PALETTE;
    if (m_isPalette) {
        png_colorp palette = nullptr;
        int count = 0;
        if (png_get_PLTE(r->png, r->info, &palette, &count) && palette)
            for (int i = 0; i < std::min(count, 256); ++i) {
                m_palette[i * 3] = palette[i].red;
                m_palette[i * 3 + 1] = palette[i].green;
                m_palette[i * 3 + 2] = palette[i].blue;
            }
    }
    return true;
}

// The texture's layout straight from libpng: B, G, R, A bytes, grey spread over the three colours,
// 0xFF as the alpha of pictures without one (a tRNS chunk is not used, as in the decoded copy).
bool ImageLoader::readPngStraight(uint8_t* bits, int32_t pitch)
{
    PngReader* r = m_png.get();
    for (int32_t y = 0; y < m_height; ++y)
        m_rows[size_t(y)] = bits + size_t(y) * size_t(pitch);
    if (setjmp(r->jump)) {
        logf("Image '%s' cannot be read: %s\n", m_path.c_str(), r->message);
        return false;
    }
    const int bitDepth = png_get_bit_depth(r->png, r->info);
    const int colorType = png_get_color_type(r->png, r->info);
    if (bitDepth == 16)
        png_set_strip_16(r->png);
    if (colorType == PNG_COLOR_TYPE_GRAY) {
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(r->png);
        png_set_gray_to_rgb(r->png);
    }
    // A filler after the colours, combined with png_set_bgr, gives B, G, R, 0xFF for pictures
    // without alpha.
    if (!(colorType & PNG_COLOR_MASK_ALPHA))
        png_set_filler(r->png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(r->png);
    png_set_interlace_handling(r->png);
    png_read_update_info(r->png, r->info);
    // This check makes sure each row writes exactly width × 4 bytes, which decodeStraight has
    // checked against the pitch.
    if (png_get_rowbytes(r->png, r->info) != size_t(m_width) * 4)
        png_error(r->png, "unexpected pixel layout");
    png_read_image(r->png, m_rows.data());
    png_read_end(r->png, nullptr);
    return true;
}

bool ImageLoader::readPngRows()
{
    PngReader* r = m_png.get();
    if (setjmp(r->jump)) {
        logf("Image '%s' cannot be read: %s\n", m_path.c_str(), r->message);
        return false;
    }
    png_read_image(r->png, m_rows.data());
    png_read_end(r->png, nullptr);
    return true;
}

bool ImageLoader::openJpeg()
{
    m_jpeg = std::make_unique<JpegReader>();
    JpegReader* r = m_jpeg.get();
    // The standard error manager is used, but fatal errors jump back and messages are silenced.
    r->cinfo.err = jpeg_std_error(&r->error.pub);
    r->error.pub.error_exit = jpegErrorExit;
    r->error.pub.output_message = jpegOutputMessage;
    // This setjmp comes before jpeg_create_decompress, so any later library error lands here.
    if (setjmp(r->error.jump)) {
        logf("Image '%s' cannot be read as JPEG%s\n", m_path.c_str(),
             r->source.cutShort ? ": the file is cut short" : "");
        return false;
    }
    jpeg_create_decompress(&r->cinfo);
    r->created = true;
    r->source.file = m_file.get();
    r->source.cutShort = false;
    r->source.pub.init_source = jpegInitSource;
    r->source.pub.fill_input_buffer = jpegFillInputBuffer;
    r->source.pub.skip_input_data = jpegSkipInputData;
    r->source.pub.resync_to_restart = jpeg_resync_to_restart;
    r->source.pub.term_source = jpegTermSource;
    r->source.pub.next_input_byte = nullptr;
    r->source.pub.bytes_in_buffer = 0;
    r->cinfo.src = &r->source.pub;
    m_file->seek(0, 0);
    jpeg_read_header(&r->cinfo, TRUE);
    // CMYK is rejected after the header has been read, before any decoding.
    if (r->cinfo.jpeg_color_space == JCS_CMYK || r->cinfo.jpeg_color_space == JCS_YCCK) {
        logf("Image '%s' is a CMYK JPEG, which is not supported\n", m_path.c_str());
        return false;
    }
    // The size limit is checked before decompression starts.
    if (r->cinfo.image_width > JDIMENSION(maxDimension()) || r->cinfo.image_height > JDIMENSION(maxDimension())) {
        logf("Image '%s' is too large\n", m_path.c_str());
        return false;
    }
#ifdef JCS_ALPHA_EXTENSIONS
    // Rows in the texture's own layout (B, G, R and an alpha of 0xFF; grey spread over the three
    // colours), so the picture can be decoded straight into texture memory.
    r->cinfo.out_color_space = JCS_EXT_BGRA;
    m_texelRows = true;
    m_pixelBytes = 4;
#else
    // Grey pictures are delivered as RGB too: the writer takes three bytes per pixel.
    r->cinfo.out_color_space = JCS_RGB;
    m_pixelBytes = 3;
#endif
    jpeg_start_decompress(&r->cinfo);
    // The delivered bytes per pixel must match what the writer assumes; a mismatch fails without a
    // log.
    if (r->cinfo.output_components != m_pixelBytes)
        return false;
    m_width = int32_t(r->cinfo.output_width);
    m_height = int32_t(r->cinfo.output_height);
    m_rowBytes = size_t(m_width) * size_t(m_pixelBytes);
    return true;
}

bool ImageLoader::readJpegRows()
{
    JpegReader* r = m_jpeg.get();
    if (setjmp(r->error.jump)) {
        logf("Image '%s' cannot be read as JPEG%s\n", m_path.c_str(),
             r->source.cutShort ? ": the file is cut short" : "");
        return false;
    }
    // Lines are decoded one at a time into m_rows, which point either into the texture or into
    // m_pixels.
    while (r->cinfo.output_scanline < r->cinfo.output_height) {
        JSAMPROW row = m_rows[r->cinfo.output_scanline];
        if (jpeg_read_scanlines(&r->cinfo, &row, 1) != 1)
            return false;
    }
    // Shown as far as it goes, like a picture still arriving.
    if (r->source.cutShort)
        logf("Image '%s' is cut short: the picture ends early\n", m_path.c_str());
    return true;
}

bool ImageLoader::openPkm()
{
    if (!openFile())
        return false;
    const uint8_t* bytes = m_file->readAll();
    // The file needs at least 4 bytes, and byte 3 must be 0 or 1.
    if (!bytes || m_file->size() < 4 || bytes[3] > 1)
        return false;
    m_height = bytes[1];
    m_width = bytes[2];
    // The size is counted in 4×4 blocks of 8 bytes. Example: 100×60 gives 25 × 15 × 8 = 3000.
    m_pkmCompressedSize = uint32_t((m_height + 3) / 4) * uint32_t((m_width + 3) / 4) * 8;
    return true;
}

bool ImageLoader::getSize(int32_t& width, int32_t& height)
{
    if (!open())
        return false;
    width = m_width;
    height = m_height;
    return true;
}

bool ImageLoader::canDecodeStraight()
{
    // After prepare, the decoder has already used up its rows, so a straight decode is refused.
    if (m_prepared || !open())
        return false;
    if (m_format == FormatJpeg)
        return m_jpeg && m_texelRows;
    if (m_format != FormatPng || !m_png)
        return false;
    const int colorType = png_get_color_type(m_png->png, m_png->info);
    // Palette and grey-with-alpha PNGs need the conversion in writePixels.
    return colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGBA;
}

bool ImageLoader::decodeStraight(uint8_t* bits, int32_t pitch, int32_t width, int32_t height)
{
    // Any mismatch closes the loader and discards the decoder. pitch / 4 >= width makes sure a row
    // fits.
    if (!bits || !canDecodeStraight() || width != m_width || height != m_height || pitch / 4 < m_width) {
        close();
        return false;
    }
    // Only the row pointers are allocated, outside the decoder's jump region.
    m_rows.resize(size_t(m_height));
    bool ok = false;
    if (m_format == FormatJpeg) {
        for (int32_t y = 0; y < m_height; ++y)
            m_rows[size_t(y)] = bits + size_t(y) * size_t(pitch);
        ok = readJpegRows();
    } else {
        ok = readPngStraight(bits, pitch);
    }
    if (ok) {
        // The companion's alpha overwrites the fourth byte of each pixel.
        findAlphaCompanion();
        applyAlphaMask(bits, pitch, m_width, m_height);
    }
    // A straight decode always ends by closing, so the next use reopens from scratch.
    close();
    return ok;
}

bool ImageLoader::prepare()
{
    if (m_prepared)
        return true;
    if (!open())
        return false;
    bool ok = true;
    if (m_format == FormatPng)
        ok = readPngTransforms();
    // PKM has no rows: it counts as prepared with no buffer, and writePixels and decodeInto then
    // write nothing.
    if (ok && m_format != FormatPkm) {
        // A picture this size was accepted by the size limits; allocate its rows outside the
        // decoders' jump regions.
        // Every row is written by a decode that succeeds; a failed one drops the rows unread.
        m_pixels = std::make_unique_for_overwrite<uint8_t[]>(m_rowBytes * size_t(m_height));
        m_rows.resize(size_t(m_height));
        for (int32_t y = 0; y < m_height; ++y)
            m_rows[size_t(y)] = m_pixels.get() + size_t(y) * m_rowBytes;
        // Only 1, 3 and 4 bytes per pixel are handled; grey with alpha reaches 4 through
        // png_set_gray_to_rgb.
        ok = m_pixelBytes == 1 || m_pixelBytes == 3 || m_pixelBytes == 4;
        if (ok)
            ok = m_format == FormatPng ? readPngRows() : readJpegRows();
    }
    if (!ok) {
        close();
        return false;
    }
    m_prepared = true;
    findAlphaCompanion();
    return true;
}

void ImageLoader::findAlphaCompanion()
{
    // Example: "ui/button.png" looks for "ui/button_.png".
    const utf8string name = removeExtension(m_path) + "_.png";
    Application* app = Application::getInstance();
    if (!(app ? app->fileExists(name) : isFile(name)))
        return;
    auto mask = std::make_shared<Mask>(name, Mask::AlphaBytes);
    // The mask is kept only if it loads, its width matches and each of its frames is as tall as
    // the picture; applyAlphaMask then reads its first frame's rows.
    if (mask->load(0.0f) == ResourceObject::ErrorNone && mask->getWidth() == m_width
        && mask->getHeight() / std::max(mask->getFrames(), 1) == m_height)
        m_alphaMask = std::move(mask);
}

uint32_t ImageLoader::pixelAt(const uint8_t* row, int32_t x) const
{
    const uint8_t* p = row + size_t(x) * size_t(m_pixelBytes);
    switch (m_pixelBytes) {
    case 1:
        // Palette entries are RGB triples, indexed by the byte × 3.
        if (m_isPalette)
            return argb(0xFF, m_palette[p[0] * 3], m_palette[p[0] * 3 + 1], m_palette[p[0] * 3 + 2]);
        return argb(0xFF, p[0], p[0], p[0]);
    case 3:
        return argb(0xFF, p[0], p[1], p[2]);
    default:
        // Four bytes are A, R, G, B here because of png_set_swap_alpha.
        return argb(p[0], p[1], p[2], p[3]);
    }
}

bool ImageLoader::writePixels(uint8_t* bits, int32_t pitch, int32_t width, int32_t height) const
{
    if (m_format == FormatPkm)
        return true;
    if (!m_prepared || !bits)
        return false;
    const int32_t rows = std::min(height, m_height);
    // Columns are also bounded by pitch / 4, so a row never spills past the next one.
    const int32_t cols = std::min({width, m_width, pitch / 4});
    // Output is 0xAARRGGBB stored little-endian: B, G, R, A in memory. Each source layout has its
    // own loop, so the common ones run without a per-pixel branch.
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* out = bits + size_t(y) * size_t(pitch);
        const uint8_t* in = m_rows[size_t(y)];
        // Texel rows are already in B, G, R, A order, so the whole row is copied.
        if (m_texelRows) {
            std::memcpy(out, in, size_t(cols) * 4);
            continue;
        }
        switch (m_pixelBytes) {
        case 4:
            // A R G B in, B G R A out: each pixel's bytes reversed.
            for (int32_t x = 0; x < cols; ++x) {
                uint32_t word;
                std::memcpy(&word, in + x * 4, 4);
                // Reversing the word's byte order turns A, R, G, B into B, G, R, A.
                word = __builtin_bswap32(word);
                std::memcpy(out + x * 4, &word, 4);
            }
            break;
        case 3:
            for (int32_t x = 0; x < cols; ++x) {
                out[x * 4] = in[x * 3 + 2];
                out[x * 4 + 1] = in[x * 3 + 1];
                out[x * 4 + 2] = in[x * 3];
                out[x * 4 + 3] = 0xFF;
            }
            break;
        default:
            // One-byte grey or palette pixels go through pixelAt and are written byte by byte, low
            // byte first.
            for (int32_t x = 0; x < cols; ++x) {
                const uint32_t word = pixelAt(in, x);
                out[x * 4] = uint8_t(word);
                out[x * 4 + 1] = uint8_t(word >> 8);
                out[x * 4 + 2] = uint8_t(word >> 16);
                out[x * 4 + 3] = uint8_t(word >> 24);
            }
            break;
        }
    }
    applyAlphaMask(bits, pitch, cols, rows);
    return true;
}

void ImageLoader::applyAlphaMask(uint8_t* bits, int32_t pitch, int32_t cols, int32_t rows) const
{
    if (!m_alphaMask || m_alphaMask->getData().empty())
        return;
    const uint8_t* mask = m_alphaMask->getData().data();
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* out = bits + size_t(y) * size_t(pitch);
        // Mask rows are m_width bytes apart, however many columns are written.
        const uint8_t* alpha = mask + size_t(y) * size_t(m_width);
        for (int32_t x = 0; x < cols; ++x)
            out[x * 4 + 3] = alpha[x];
    }
}

bool ImageLoader::decodeInto(int32_t width, int32_t height, ImageData& data)
{
    if (m_format == FormatPkm)
        return true;
    if (!data.lock(Lockable::LOCK_WRITE))
        return false;
    auto* bits = static_cast<uint8_t*>(data.getBits());
    if (!bits) {
        log("Error: no buffer for image '" + m_path + "'.\n");
        data.unlock();
        return false;
    }
    // Straight in when the texture holds the whole picture; else through the decoded copy.
    if (canDecodeStraight() && width == m_width && height == m_height && data.getPitch() / 4 >= m_width &&
        data.getTextureHeight() >= m_height) {
        const bool ok = decodeStraight(bits, data.getPitch(), width, height);
        data.unlock();
        return ok;
    }
    if (!prepare()) {
        data.unlock();
        return false;
    }
    // Never past the texture: its pitch bounds the columns, its allocated height the rows.
    const bool ok = writePixels(bits, data.getPitch(), width, std::min(height, data.getTextureHeight()));
    data.unlock();
    return ok;
}

bool ImageLoader::decodeFirstChannel(int32_t width, int32_t height, uint8_t* out) const
{
    // Only a prepared PNG qualifies. The first byte is the grey value for grey pictures, the red
    // for palette pictures and the alpha for pictures with alpha, after the swap.
    if (m_format != FormatPng || !m_prepared || !out)
        return false;
    const int32_t rows = std::min(height, m_height);
    const int32_t cols = std::min(width, m_width);
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* row = m_rows[size_t(y)];
        for (int32_t x = 0; x < cols; ++x) {
            const uint8_t first = row[size_t(x) * size_t(m_pixelBytes)];
            // Output rows are width bytes apart, and rows or columns beyond the picture are left
            // untouched.
            out[size_t(y) * size_t(width) + size_t(x)] = m_isPalette ? m_palette[first * 3] : first;
        }
    }
    return true;
}

void ImageLoader::close()
{
    m_png.reset();
    m_jpeg.reset();
    m_pixels.reset();
    m_rows.clear();
    // Shrinking releases the row pointer memory, not only the count.
    m_rows.shrink_to_fit();
    m_texelRows = false;
    m_alphaMask.reset();
    m_file.reset();
    m_opened = false;
    m_prepared = false;
}

bool ImageLoader::isSameAs(const Loader& other) const
{
    const auto* loader = dynamic_cast<const ImageLoader*>(&other);
    // Two loaders count as the same when they are both ImageLoaders with the same path.
    return loader && loader->m_path == m_path;
}

} // namespace NX2

