/*
 * Provides builders for curves, minimal emitter and layer records, coloured test pictures and
 * hand-assembled PNG and JPEG headers, which smallFile and everlastingEmitters combine into whole
 * effect files. bytesOf serialises a file with writeEffectFile and load reads bytes back through
 * loadEffectFile over memory, so a test can round-trip a file or feed the reader crafted bytes.
 * RecordingDevice stands in for the renderer: it logs each buffer, bitmap, texture and draw
 * request in public members, and returns the results set in its public fields so a test can make
 * creation fail. It also keeps copies of drawn vertices and texture pixels for inspection.
 */
#pragma once
// Effect files built in memory for the reader's tests, and a device that records what the
// particle layer asks of it.

#include "platform/particles/EffectFile.h"
#include "tools/common/ImageEncode.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

namespace ParticleTest {

namespace particles = NX2::particles;

// Keys are taken in the given order with their third member value-initialised; nothing sorts them
// or rejects duplicate times.
inline particles::Curve curve(std::initializer_list<std::pair<float, float>> keys, bool smooth = false)
{
    particles::Curve c;
    for (const auto& [t, v] : keys)
        c.keys.push_back({t, v, {}});
    c.smooth = smooth;
    return c;
}

// Every curve one key and the gradient one white key: the least a valid record holds.
inline particles::Emitter minimalEmitter(const std::string& name)
{
    particles::Emitter e;
    e.name = name;
    // Curves are numbered from 1, so this sets slots 1 to 19 inclusive; a layer has 38.
    for (int n = 1; n <= 19; ++n)
        e.curve(n) = curve({{0.0f, 0.0f}});
    return e;
}

inline particles::Layer minimalLayer(const std::string& name)
{
    particles::Layer l;
    l.name = name;
    l.color.keys = {{0.0f, 1.0f, 1.0f, 1.0f, 1.0f}};
    for (int n = 1; n <= 38; ++n)
        l.curve(n) = curve({{0.0f, 0.0f}});
    return l;
}

inline tools::Picture picture(int w, int h)
{
    // The channels follow the pixel's place, so neighbouring pixels differ: pixel (1, 0) becomes
    // {41, 2, 10, 235}. The byte casts wrap once 40 * x + 1 passes 255, which happens from x = 7.
    tools::Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.at(x, y) = {static_cast<uint8_t>(40 * x + 1), static_cast<uint8_t>(30 * y + 2),
                          static_cast<uint8_t>(7 * (x + y) + 3), static_cast<uint8_t>(255 - 20 * x)};
    return p;
}

inline void appendBigEndian(std::vector<uint8_t>& bytes, uint32_t value)
{
    // Most significant byte first, as PNG needs: 0x01020304 becomes 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// A chunk of a PNG: length, name, data and its check sum.
inline std::vector<uint8_t> pngChunk(const char* name, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> chunk;
    appendBigEndian(chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), name, name + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The check sum skips the 4 length bytes and covers the name and the data only. The name must
    // point at 4 readable bytes.
    appendBigEndian(chunk, static_cast<uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4))));
    return chunk;
}

// The beginning of a PNG that announces a picture of that size as far as libpng reads before the
// pixels: signature, header chunk and the start of the data, optionally behind a private chunk
// (which libpng skips).
inline std::vector<uint8_t> pngHeader(uint32_t w, uint32_t h, bool privateChunkFirst = false)
{
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto append = [&b](const std::vector<uint8_t>& bytes) { b.insert(b.end(), bytes.begin(), bytes.end()); };
    if (privateChunkFirst)
        append(pngChunk("prVt", {1, 2, 3}));
    std::vector<uint8_t> header;
    appendBigEndian(header, w);
    appendBigEndian(header, h);
    // The five header bytes that follow width and height, making the header chunk 13 bytes long.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    append(pngChunk("IHDR", header));
    // A data chunk whose length is zero, given only up to its name with no check sum, so the bytes
    // end right after the reader has learnt the size.
    append({0, 0, 0, 0, 'I', 'D', 'A', 'T'});
    return b;
}

// A whole PNG whose header chunk claims another size than its pixels have.
inline std::vector<uint8_t> pngClaiming(const std::vector<uint8_t>& png, uint32_t w, uint32_t h)
{
    // The input must begin with the 8-byte signature and then the header chunk: 8 + 4 length + 4
    // name + 8 size bytes puts the five kept header bytes at offsets 24 to 28.
    std::vector<uint8_t> header;
    appendBigEndian(header, w);
    appendBigEndian(header, h);
    header.insert(header.end(), png.begin() + 24, png.begin() + 29);
    std::vector<uint8_t> out(png.begin(), png.begin() + 8);
    const std::vector<uint8_t> chunk = pngChunk("IHDR", header);
    out.insert(out.end(), chunk.begin(), chunk.end());
    // 8 signature bytes plus the old 25-byte header chunk (12 bytes of framing, 13 of data) end at
    // offset 33, so everything from there on is kept unchanged.
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

// The beginning of a JFIF JPEG that announces a picture of that size up to its first scan, with a
// stray byte after its first segment when asked (libjpeg skips it with a warning).
inline std::vector<uint8_t> jpegHeader(uint16_t w, uint16_t h, bool strayByte = false)
{
    // The length field 16 counts itself and the 14 bytes after it, so the stray byte, when asked
    // for, sits just past that segment.
    std::vector<uint8_t> b = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    if (strayByte)
        b.push_back(0);
    // The frame header stores the height before the width, each big-endian.
    b.insert(b.end(), {0xFF, 0xC0, 0, 11, 8, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8), uint8_t(w), 1, 1, 0x11, 0});
    b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0xFF, 0xD9});
    return b;
}

// A mesh of one square (two faces) over a bitmap, a two-frame shape, and one emitter whose layer
// carries a sub-emitter whose layer carries another.
inline particles::EffectFile smallFile()
{
    particles::EffectFile f;
    // Records refer to each other by id: material 3 maps bitmap 7, object 11 uses material 3,
    // instance 21 places object 11, the layer's mesh entry names instance 21 and its shapeId names
    // shape 5.
    particles::BitmapRecord& bitmap = f.mesh.bitmaps.emplace_back();
    bitmap.id = 7;
    bitmap.name = "bmp";
    bitmap.image = tools::encodePng(picture(2, 2));
    particles::Material& material = f.mesh.materials.emplace_back();
    material.id = 3;
    material.firstMap = particles::MaterialMap{{1, 2, 3, 4, 5}, 7, nullptr};
    particles::GeomObject& object = f.mesh.objects.emplace_back();
    object.id = 11;
    object.name = "square";
    object.materialId = 3;
    object.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}};
    object.faces = {{0, 1, 2}, {0, 2, 3}};
    object.channels.push_back({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{3, 2, 1}, {0, 1, 2}}});
    f.mesh.instances.push_back({21, 11, nullptr, {9, 8, 7}});

    particles::Shape& shape = f.shapes.emplace_back();
    shape.name = "two";
    shape.id = 5;
    shape.frames.resize(2);
    shape.frames[0].image = tools::encodePng(picture(3, 2));
    // The second frame is TGA rather than PNG, so one shape covers both image decoders.
    shape.frames[1].image = tools::encodeTga(picture(3, 2), false);
    shape.frameRate = 4.0f;

    particles::Emitter e = minimalEmitter("outer");
    particles::Layer layer = minimalLayer("layer");
    layer.hasShape = true;
    layer.shapeId = 5;
    layer.meshes.entries.push_back({21, 2, 0.5f, true, nullptr});
    particles::Emitter sub = minimalEmitter("sub");
    particles::Layer subLayer = minimalLayer("sub layer");
    subLayer.subEmitters.push_back(minimalEmitter("subsub"));
    sub.layers.push_back(std::move(subLayer));
    layer.subEmitters.push_back(std::move(sub));
    e.layers.push_back(std::move(layer));
    f.emitters.push_back(std::move(e));
    // Runs only after every record and sub-emitter is in place, since the ids above point across
    // the whole file.
    f.resolveReferences();
    return f;
}

// One emitter of each name that emits for ever, so that the effects it starts stay to be counted.
inline particles::EffectFile everlastingEmitters(std::initializer_list<const char*> names)
{
    // Unlike smallFile this leaves out resolveReferences, so the file holds only emitters and no
    // shapes or mesh.
    particles::EffectFile f;
    for (const char* name : names) {
        auto e = minimalEmitter(name);
        e.curve(1) = curve({{0, 20}});
        auto layer = minimalLayer("l");
        layer.curve(1) = curve({{0, 1}});
        layer.curve(10) = curve({{0, 1}});
        e.layers.push_back(std::move(layer));
        f.emitters.push_back(std::move(e));
    }
    return f;
}

inline std::vector<uint8_t> bytesOf(const particles::EffectFile& f, uint32_t version = particles::EFFECT_FILE_VERSION)
{
    // A version other than the default writes the bytes as that file version, for tests of the
    // reader's older formats.
    return particles::writeEffectFile(f, version);
}

struct LoadResult {
    std::unique_ptr<particles::EffectFile> file;
    std::string error;
};

inline LoadResult load(const std::vector<uint8_t>& bytes, particles::iDevice* device = nullptr)
{
    // The reader works on the caller's bytes through this local object, which only lives during
    // the call.
    particles::MemoryFileIO io(bytes.data(), bytes.size());
    LoadResult r;
    // On failure the pointer is empty and error holds the reader's message; with a null device
    // nothing is made on the device.
    r.file = particles::loadEffectFile(io, device, r.error);
    return r;
}

// Remembers buffers, bitmaps and textures; textures are "needed" until one of the name was made.
class RecordingDevice : public particles::iDevice {
public:
    struct Buffer : particles::iVertexBuffer {
        std::vector<uint8_t> data;
        int32_t copyResult = 0;
        int32_t copyData(const void* source, uint32_t offset, uint32_t size, uint32_t) override
        {
            // Grows the copy to cover offset + size but never shrinks it, so writing 64 bytes at
            // offset 0 after 128 leaves the tail in place.
            data.resize(std::max<size_t>(data.size(), offset + size));
            std::memcpy(data.data() + offset, source, size);
            // Returns copyResult, 0 unless the device's field was changed before the buffer was
            // made.
            return copyResult;
        }
    };
    struct Texture : particles::iTexture {
        std::string name;
        std::vector<uint32_t> pixels;
        int32_t width = 0, height = 0;
    };

    int32_t setRenderState(uint32_t, uint32_t) override { return 1; }
    int32_t setBlendFactors(uint32_t source, uint32_t destination) override
    {
        blendFactors.push_back({source, destination});
        return 1;
    }
    int32_t createVertexBuffer(std::unique_ptr<particles::iVertexBuffer>& out, uint32_t count, uint32_t size,
                               uint32_t format, uint32_t) override
    {
        // The request is logged before the result is checked, so failed requests still show up in
        // the list.
        vertexBufferRequests.push_back({count, size, format});
        // With vertexBufferResult zero or below, that value is returned and out is left untouched.
        if (vertexBufferResult <= 0)
            return vertexBufferResult;
        auto buffer = std::make_unique<Buffer>();
        buffer->copyResult = copyResult;
        out = std::move(buffer);
        return 1;
    }
    int32_t createIndexBuffer(std::unique_ptr<particles::iIndexBuffer>&, uint32_t, uint32_t, uint32_t) override
    {
        // Always returns 0 and never sets out.
        return 0;
    }
    int32_t createTexture(const std::string& name, std::unique_ptr<particles::iTexture>& out,
                          const particles::Bitmap* bitmap, uint32_t) override
    {
        // Names are logged even when creation then fails.
        textureNames.push_back(name);
        if (textureResult <= 0)
            return textureResult;
        auto texture = std::make_unique<Texture>();
        texture->name = name;
        // Pixels are copied row by row, width × height of them, only when a bitmap with pixels is
        // given; otherwise the texture stays 0 × 0.
        if (bitmap && bitmap->pixels) {
            texture->pixels.assign(bitmap->pixels, bitmap->pixels + size_t(bitmap->width) * size_t(bitmap->height));
            texture->width = bitmap->width;
            texture->height = bitmap->height;
        }
        // Set only on success, so a name whose texture failed keeps being reported as needed.
        made[name] = true;
        out = std::move(texture);
        return 1;
    }
    // operator[] adds a false entry for an unseen name, so asking also grows the map.
    bool isTextureNeeded(const std::string& name) override { return !made[name]; }
    int32_t createBitmap(const std::string& name, std::unique_ptr<particles::Bitmap>& out, const uint32_t* pixels,
                         int32_t width, int32_t height, uint32_t flags) override
    {
        bitmapNames.push_back(name);
        // As with buffers, a result of zero or below is handed back and out is left empty.
        if (bitmapResult <= 0)
            return bitmapResult;
        out = std::make_unique<particles::Bitmap>(particles::Bitmap{pixels, width, height, flags});
        return 1;
    }
    int32_t drawImmediate(const uint64_t*) override { return 1; }
    int32_t setTexture(uint32_t, particles::iTexture*) override { return 1; }
    int32_t drawQuads(particles::iVertexBuffer* buffer, uint32_t, uint32_t count, uint32_t) override
    {
        drawCounts.push_back(count);
        const auto* data = dynamic_cast<Buffer*>(buffer);
        // Each quad takes 4 vertices, so a count of 3 needs 12 vertices in the buffer; reading
        // starts at the buffer's first byte whatever the second argument says, and a buffer of
        // another type or too short is counted but not copied.
        if (data && data->data.size() >= count * 4 * sizeof(particles::ParticleVertex)) {
            const auto* v = reinterpret_cast<const particles::ParticleVertex*>(data->data.data());
            drawn.insert(drawn.end(), v, v + count * 4);
        }
        return 1;
    }
    int32_t usesRgbaColors() override { return 1; }
    int32_t maxBitmapDimension() const override { return maxDimension; }

    struct Request {
        uint32_t count, size, format;
    };
    std::vector<Request> vertexBufferRequests;
    std::vector<std::string> bitmapNames;
    std::vector<std::string> textureNames;
    std::map<std::string, bool> made;
    std::vector<std::pair<uint32_t, uint32_t>> blendFactors;
    std::vector<uint32_t> drawCounts;
    std::vector<particles::ParticleVertex> drawn;
    int32_t vertexBufferResult = 1;
    int32_t copyResult = 0;
    int32_t bitmapResult = 1;
    int32_t textureResult = 1;
    int32_t maxDimension = 16384;

    const Texture* texture(const particles::ShapeFrame& frame) const
    {
        // Empty if the frame has no texture or it was made by a device other than a
        // RecordingDevice.
        return dynamic_cast<const Texture*>(frame.texture.get());
    }
};

} // namespace ParticleTest
