#pragma once
// Turns a picture file into 32-bit ARGB pixels (0xAARRGGBB words, little-endian in memory):
// PNG through libpng, JPEG through libjpeg, and ".pkm" compressed textures of which only the
// small header is read. A PNG named like the picture with "_.png" in place of its extension
// supplies the alpha of a picture of the same size.

#include "engine/app/utf8string.h"
#include "engine/resources/ResourceObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NX2 {

class ArchiveFile;
class ImageData;
class Mask;

class ImageLoader : public Loader {
public:
    enum Format : int32_t {
        FormatUnknown = -1,
        FormatPng = 0,
        FormatJpeg = 1,
        FormatPkm = 4,
    };

    // Pictures larger than this either way (16384 unless set) are refused before anything is
    // allocated for them.
    static void setMaxDimension(int32_t pixels);
    static int32_t maxDimension();

    explicit ImageLoader(const utf8string& path);
    ~ImageLoader() override;
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    // Opens the file once through the application's archives and keeps it.
    bool openFile();
    // PKM by name (".pkm"), otherwise PNG or JPEG by the first bytes, else FormatUnknown.
    int32_t detectFormat();

    bool open() override;
    bool prepare() override;
    void close() override;
    bool isSameAs(const Loader& other) const override;

    bool getSize(int32_t& width, int32_t& height);
    // Whether the opened, not yet prepared picture can be decoded straight into texture memory (a PNG
    // of grey, RGB or RGBA pixels, or a JPEG): no decoded copy is made and no pass converts one, so
    // prepare() is not needed before decodeInto.
    bool canDecodeStraight();
    // Decodes the opened picture straight into memory of rows pitch bytes apart, which must hold the
    // whole picture (width and height its own size). The loader is closed afterwards, decoded or not:
    // its file is read again if it is asked to decode once more.
    bool decodeStraight(uint8_t* bits, int32_t pitch, int32_t width, int32_t height);
    // Writes the picture into the locked texture memory of the data: straight from the file when it
    // can be, else the prepared picture.
    bool decodeInto(int32_t width, int32_t height, ImageData& data);
    // Writes the prepared picture into memory of rows pitch bytes apart (h rows of w pixels at most).
    bool writePixels(uint8_t* bits, int32_t pitch, int32_t width, int32_t height) const;
    // One byte per pixel, the first byte of each decoded PNG pixel (alpha, grey, palette red or red).
    bool decodeFirstChannel(int32_t width, int32_t height, uint8_t* out) const;

    const utf8string& getPath() const { return m_path; }
    int32_t getFormat() const { return m_format; }
    bool isPrepared() const { return m_prepared; }
    const std::shared_ptr<Mask>& getAlphaMask() const { return m_alphaMask; }

    // Decoder states, opaque outside the loader (their callbacks reach them by pointer).
    struct PngReader;
    struct JpegReader;

private:

    bool openPng();
    bool readPngTransforms();
    bool readPngRows();
    bool readPngStraight(uint8_t* bits, int32_t pitch);
    void applyAlphaMask(uint8_t* bits, int32_t pitch, int32_t cols, int32_t rows) const;
    bool openJpeg();
    bool readJpegRows();
    bool openPkm();
    void findAlphaCompanion();
    uint32_t pixelAt(const uint8_t* row, int32_t x) const;

    utf8string m_path;
    std::shared_ptr<ArchiveFile> m_file;
    bool m_prepared = false;
    std::shared_ptr<Mask> m_alphaMask;

    int32_t m_format = FormatUnknown;
    bool m_opened = false;
    // What is wrong with the file is said once, however often it is opened.
    bool m_unreadableReported = false;
    std::unique_ptr<PngReader> m_png;
    std::unique_ptr<JpegReader> m_jpeg;
    int32_t m_width = 0;
    int32_t m_height = 0;
    // The decoded picture: rows of m_rowBytes, m_pixelBytes per pixel (1 grey or palette index,
    // 3 R G B, 4 A R G B, or with m_texelRows 4 B G R A, the texture's own layout).
    std::unique_ptr<uint8_t[]> m_pixels;
    std::vector<uint8_t*> m_rows;
    size_t m_rowBytes = 0;
    int32_t m_pixelBytes = 0;
    bool m_texelRows = false;
    bool m_isPalette = false;
    uint8_t m_palette[256 * 3] = {};
    uint32_t m_pkmCompressedSize = 0;
};

} // namespace NX2
