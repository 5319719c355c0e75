// Reading and writing effect files: validation order and messages, the encoding rules, references,
// the mesh vertex buffers, and files cut short or lying about their sizes.
#include "particles/ParticleFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace ParticleTest;

namespace {

// The whole error the reader gives for a file with a byte after its tail or with a record no
// reader can use. Tests compare the error to it exactly, trailing space included.
const std::string INVALID = "Invalid or corrupted .pyro file ";

// Changes every stored value to something no default has, so a value the reader drops or the
// writer forgets shows up in the bytes.
void fillDistinct(particles::EffectFile& f)
{
    // Counts up by one for each value filled, so no two filled values are equal, and two fields
    // swapped by the reader or writer also change the bytes.
    uint32_t next = 100;
    // Generic so one helper fills any range whose elements take a uint32_t.
    auto fill = [&next](auto& values) {
        for (auto& v : values)
            v = next++;
    };
    // A braced list evaluates its elements left to right, so the next++ calls inside one key take
    // successive numbers in a defined order. The smooth flag follows the parity of the counter,
    // which keeps it varying from curve to curve.
    auto fillCurve = [&next](particles::Curve& c) {
        c.keys = {{0.25f, float(next++), {next++, next++, 0, 0, next++}}, {0.75f, float(next++), {}}};
        c.smooth = next++ % 2 == 0;
    };
    // A std::function and not an auto lambda, because it calls itself for every sub-emitter of
    // every layer.
    std::function<void(particles::Emitter&)> fillEmitter = [&](particles::Emitter& e) {
        for (int n = 1; n <= 19; ++n)
            fillCurve(e.curve(n));
        for (int n = 1; n <= 10; ++n)
            e.setValue(n, next++);
        e.flag1 = e.flag3 = true;
        for (particles::Layer& l : e.layers) {
            for (int n = 1; n <= 38; ++n)
                fillCurve(l.curve(n));
            fill(l.values1);
            fill(l.values4);
            fill(l.values9);
            l.value3 = next++;
            l.value8 = next++;
            l.flag1 = l.flag7 = l.flag8 = true;
            // An odd bit pattern whose flags are read back one by one in the round-trip test
            // below.
            l.bits = 0xFFFFFFF5u;
            l.color.keys = {{0, 0.1f, 0.2f, 0.3f, 0.4f}, {1, 0.5f, 0.6f, 0.7f, 0.8f}};
            l.color.repeat = 3;
            l.color.random = true;
            for (particles::Emitter& sub : l.subEmitters)
                fillEmitter(sub);
        }
    };
    for (particles::Emitter& e : f.emitters)
        fillEmitter(e);
    for (particles::Material& m : f.mesh.materials) {
        fill(m.values);
        m.secondMap = particles::MaterialMap{{next++, next++, next++, next++, next++}, 99, nullptr};
    }
    for (particles::GeomObject& o : f.mesh.objects)
        fill(o.matrix);
    for (particles::MeshInstance& i : f.mesh.instances)
        fill(i.values);
    for (particles::Shape& s : f.shapes) {
        for (particles::ShapeFrame& frame : s.frames)
            fill(frame.values);
        // A negative loop count and a pingPong other than 0 or 1 test that the stored integers are
        // written whole and not narrowed to signs or booleans.
        s.loopCount = -3;
        s.frameRate = 12.5f;
        s.reverse = 1;
        s.pingPong = 7;
    }
    f.tailValue = next++;
    fill(f.tailBlocks);
}

// The file with no mesh, no shapes and one emitter of one layer.
particles::EffectFile oneLayerFile(particles::Layer layer)
{
    // The layer goes after whatever minimalEmitter already holds, and the file gets no mesh or
    // shapes, so the bytes before the layer have the fixed size ONE_LAYER_OFFSET.
    particles::EffectFile f;
    particles::Emitter e = minimalEmitter("e");
    e.layers.push_back(std::move(layer));
    f.emitters.push_back(std::move(e));
    return f;
}

// Where that file's layer record starts: magic, version, four mesh counts, shape and emitter counts,
// 15 curves of one key, two values, curve 16, the layer count.
constexpr size_t ONE_LAYER_OFFSET = 4 + 4 + 16 + 4 + 4 + 15 * 36 + 8 + 36 + 4;

} // namespace

// Each case differs from a valid small file in one thing. A file that runs on by a single byte
// gets the generic INVALID message, while the version and magic checks each have their own
// message.
TEST(EffectFileRead, EndVersionAndMagicAreCheckedWithTheirMessages)
{
    const std::vector<uint8_t> good = bytesOf(smallFile());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string error;
    };
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'Q';
    const Case cases[] = {
        {"ends right after the tail", good, ""},
        {"one byte more", longer, INVALID},
        {"older version", bytesOf(smallFile(), 0x23FFF),
         "File was saved using old Pyro editor. Please, update this .pyro file."},
        {"newer version", bytesOf(smallFile(), 0x24001),
         "File was saved using new Pyro editor. Please, make sure your are using SDK from the same distribution."},
        {"wrong magic", badMagic, "Invalid .pyro file ID"},
    };
    for (const Case& c : cases) {
        const LoadResult r = load(c.bytes);
        EXPECT_EQ(r.error, c.error) << c.what;
        // A loaded file is expected exactly when the error is empty, so a reader that both fails
        // and returns a file is caught too.
        EXPECT_EQ(r.file != nullptr, c.error.empty()) << c.what;
    }
}

TEST(EffectFileRead, AFileCutAnywhereFailsAsAShortRead)
{
    const std::vector<uint8_t> whole = bytesOf(smallFile());
    ASSERT_TRUE(load(whole).file);
    // Every prefix length from 0 up to one byte short of the whole file is tried, so a short read
    // is checked at every field boundary and inside every field.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        particles::MemoryFileIO io(whole.data(), cut);
        RecordingDevice device;
        std::string error;
        ASSERT_FALSE(particles::loadEffectFile(io, &device, error)) << cut;
        int wanted = 0, got = 0;
        char end = 0;
        // The %c must match the final letter of "read", so sscanf returns 3 only when the message
        // runs through both numbers to its last word.
        ASSERT_EQ(std::sscanf(error.c_str(), "Archive serialization error: Cannot read %d bytes, %d rea%c", &wanted,
                              &got, &end),
                  3)
            << cut << ": " << error;
        EXPECT_GT(wanted, got) << cut;
    }
}

TEST(EffectFileRead, CountsAndLengthsThatCannotFitFailBeforeAllocating)
{
    // An emitter count of 0xFFFFFFFF right after the shape count, a string of 4 GB, an image of 4 GB.
    particles::EffectFile empty;
    std::vector<uint8_t> bytes = bytesOf(empty);
    // Offset 28 = magic 4, version 4, the four mesh counts 16, and the shape count 4. The four
    // 0xFF bytes written there make the emitter count 0xFFFFFFFF.
    const size_t emitterCount = 4 + 4 + 16 + 4;
    for (int i = 0; i < 4; ++i)
        bytes[emitterCount + i] = 0xFF;
    EXPECT_EQ(load(bytes).error, "Archive serialization error: Cannot read 2147483647 bytes, 52 read");

    particles::EffectFile named;
    named.mesh.bitmaps.emplace_back().name = "x";
    bytes = bytesOf(named);
    const size_t nameAt = 4 + 4 + 4 + 4;
    // The two bytes removed are the one-byte length and the single letter of the name "x". The
    // seven bytes inserted follow the long form tested below: 0xFF, then the u16 marker 0xFFFE,
    // then the little-endian u32 0xFFFFFFF0.
    bytes.erase(bytes.begin() + nameAt, bytes.begin() + nameAt + 2);
    bytes.insert(bytes.begin() + nameAt, {0xFF, 0xFE, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(load(bytes).error.rfind("Archive serialization error: Cannot read", 0), 0u);

    named.mesh.bitmaps[0].image = {1, 2, 3};
    bytes = bytesOf(named);
    const size_t imageAt = nameAt + 2;
    // The image follows the one-byte length and the letter. Byte 3 is the high byte of its
    // little-endian 32-bit length, so that length grows to at least 0x7F000000 while only three
    // image bytes follow.
    bytes[imageAt + 3] = 0x7F;
    EXPECT_EQ(load(bytes).error.rfind("Archive serialization error: Cannot read", 0), 0u);
}

TEST(EffectFileRead, StringLengthsTakeTheirLongFormsAndEndAtAZeroByte)
{
    struct Case {
        size_t length;
        std::vector<uint8_t> prefix;
    };
    // Lengths below 0xFF take one byte. 0xFF is written as 0xFF followed by a u16. A u16 of 0xFFFE
    // means a u32 follows, so 0xFFFE itself and 0x10005 take seven bytes. Example: 0x10005 is FF,
    // FE FF, then 05 00 01 00.
    const Case cases[] = {
        {0, {0x00}},
        {0xFE, {0xFE}},
        {0xFF, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x10005, {0xFF, 0xFE, 0xFF, 0x05, 0x00, 0x01, 0x00}},
    };
    const size_t nameAt = 4 + 4 + 4 + 4;
    for (const Case& c : cases) {
        particles::EffectFile f;
        f.mesh.bitmaps.emplace_back().name = std::string(c.length, 'n');
        const std::vector<uint8_t> bytes = bytesOf(f);
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin() + nameAt)) << c.length;
        const LoadResult r = load(bytes);
        ASSERT_TRUE(r.file) << c.length << r.error;
        EXPECT_EQ(r.file->mesh.bitmaps[0].name.size(), c.length);
    }
    // A u16 of 0xFFFF also announces a u32.
    particles::EffectFile f;
    f.mesh.bitmaps.emplace_back().name = std::string(0x10000, 'n');
    std::vector<uint8_t> bytes = bytesOf(f);
    // Length 0x10000 is written as FF, FE FF, then the u32. Raising the u16's low byte to FF turns
    // the marker into 0xFFFF, and the reader must still take the u32 after it.
    bytes[nameAt + 1] = 0xFF;
    ASSERT_TRUE(load(bytes).file);

    // The writer gets a five-byte string with a zero inside. The reader stops at that zero, so
    // only "ab" comes back.
    f.mesh.bitmaps[0].name = std::string("ab\0cd", 5);
    const LoadResult r = load(bytesOf(f));
    ASSERT_TRUE(r.file);
    EXPECT_EQ(r.file->mesh.bitmaps[0].name, "ab");
}

TEST(EffectFileRead, ALayerWithoutShapeHasItsNameRightAfterTheFlag)
{
    particles::Layer layer = minimalLayer("plain");
    const std::vector<uint8_t> bytes = bytesOf(oneLayerFile(layer));
    // The four zero bytes are the clear hasShape flag. With the flag clear, no shape id is stored,
    // and the one-byte length 5 and the name follow at once.
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 5, 'p', 'l', 'a', 'i', 'n'};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + ONE_LAYER_OFFSET));
    const LoadResult r = load(bytes);
    ASSERT_TRUE(r.file) << r.error;
    EXPECT_EQ(r.file->emitters[0].layers[0].name, "plain");
    EXPECT_FALSE(r.file->emitters[0].layers[0].hasShape);
    EXPECT_EQ(r.file->emitters[0].layers[0].shape, nullptr);
}

TEST(EffectFileRead, SecondMapsSubEmittersAndReferencesResolveInFileOrder)
{
    particles::EffectFile f = smallFile();
    f.mesh.materials[0].firstMap.reset();
    // Material 0 keeps only its second map. The added material with id 4 has a first map naming
    // bitmap 8, which no bitmap has, so its link must come back null rather than fail the load.
    f.mesh.materials[0].secondMap = particles::MaterialMap{{5, 4, 3, 2, 1}, 7, nullptr};
    f.mesh.materials.push_back({4, {}, particles::MaterialMap{{}, 8, nullptr}, std::nullopt});
    f.mesh.objects[0].materialId = 4;
    // A second shape of the same id, a mesh entry and a layer whose ids nothing has.
    f.shapes.push_back({"again", 5, {}, 0, 0.0f, 0, 0});
    // Mesh id 77 matches no instance. Its weight of 1 still counts: with the small file's entry,
    // the weightSum checked below is 3.
    f.emitters[0].layers[0].meshes.entries.push_back({77, 1, 0.0f, false, nullptr});
    particles::Layer lost = minimalLayer("lost");
    lost.hasShape = true;
    lost.shapeId = 99;
    f.emitters[0].layers.push_back(std::move(lost));

    const LoadResult r = load(bytesOf(f));
    ASSERT_TRUE(r.file) << r.error;
    const particles::EffectFile& g = *r.file;
    ASSERT_EQ(g.mesh.materials.size(), 2u);
    EXPECT_FALSE(g.mesh.materials[0].firstMap);
    ASSERT_TRUE(g.mesh.materials[0].secondMap);
    EXPECT_EQ(g.mesh.materials[0].secondMap->values[0], 5u);
    EXPECT_EQ(g.mesh.materials[0].secondMap->bitmap, &g.mesh.bitmaps[0]);
    EXPECT_EQ(g.mesh.materials[1].firstMap->bitmap, nullptr);
    EXPECT_EQ(g.mesh.objects[0].material, &g.mesh.materials[1]);
    EXPECT_EQ(g.mesh.instances[0].object, &g.mesh.objects[0]);

    const particles::Layer& layer = g.emitters[0].layers[0];
    EXPECT_EQ(layer.shape, &g.shapes[0]);
    EXPECT_EQ(g.emitters[0].layers[1].shape, nullptr);
    ASSERT_EQ(layer.meshes.entries.size(), 2u);
    EXPECT_EQ(layer.meshes.entries[0].instance, &g.mesh.instances[0]);
    EXPECT_EQ(layer.meshes.entries[1].instance, nullptr);
    EXPECT_EQ(layer.meshes.weightSum, 3u);
    // The sub-emitter and its own sub-emitter were read in place, before the layer's mesh list.
    ASSERT_EQ(layer.subEmitters.size(), 1u);
    EXPECT_EQ(layer.subEmitters[0].name, "sub");
    EXPECT_EQ(layer.subEmitters[0].layers[0].subEmitters[0].name, "subsub");
    // Emitters are found by exact name among the top-level ones only.
    EXPECT_EQ(g.findEmitter("outer"), &g.emitters[0]);
    EXPECT_EQ(g.findEmitter("sub"), nullptr);
    EXPECT_EQ(g.findEmitter("Outer"), nullptr);
    // getEmitter accepts only indices inside the top-level emitter list. One past the end and -1
    // both give null.
    EXPECT_EQ(g.getEmitter(0), &g.emitters[0]);
    EXPECT_EQ(g.getEmitter(1), nullptr);
    EXPECT_EQ(g.getEmitter(-1), nullptr);
}

TEST(EffectFileRead, WriterThenReaderGivesBackEveryStoredValue)
{
    particles::EffectFile f = smallFile();
    fillDistinct(f);
    const std::vector<uint8_t> bytes = bytesOf(f);
    const LoadResult r = load(bytes);
    ASSERT_TRUE(r.file) << r.error;
    // Writing the loaded file again must give the same bytes. Together with fillDistinct, this
    // shows the reader keeps every field the writer stores, and in the right place.
    EXPECT_EQ(bytesOf(*r.file), bytes);
    // Spot checks of values the bytes carry in unusual forms.
    const particles::Layer& layer = r.file->emitters[0].layers[0];
    EXPECT_EQ(layer.bits, 0xFFFFFFF5u);
    EXPECT_TRUE(layer.flag4());
    EXPECT_FALSE(layer.flag5());
    EXPECT_TRUE(layer.flag6());
    EXPECT_EQ(r.file->shapes[0].loopCount, -3);
    EXPECT_EQ(r.file->shapes[0].pingPong, 7);
    EXPECT_EQ(layer.color.repeat, 3);
}

TEST(EffectFileRead, MeshBufferHoldsThreeCornersAFaceFromChannelZero)
{
    RecordingDevice device;
    const LoadResult r = load(bytesOf(smallFile()), &device);
    ASSERT_TRUE(r.file) << r.error;
    ASSERT_EQ(device.vertexBufferRequests.size(), 1u);
    // Two triangular faces give 6 vertices, three per face with none shared, and no index buffer
    // is made. The size of 24 matches the six four-byte members x, y, z, color, u and v checked
    // below.
    EXPECT_EQ(device.vertexBufferRequests[0].count, 6u);
    EXPECT_EQ(device.vertexBufferRequests[0].size, 24u);
    EXPECT_EQ(device.vertexBufferRequests[0].format, 0x10009u);
    auto* buffer = dynamic_cast<RecordingDevice::Buffer*>(r.file->mesh.objects[0].vertexBuffer.get());
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->data.size(), 6 * sizeof(particles::MeshVertex));
    const auto* v = reinterpret_cast<const particles::MeshVertex*>(buffer->data.data());
    // Faces {0,1,2}, {0,2,3} of the positions; texture faces {3,2,1}, {0,1,2}.
    const float xs[6] = {0, 1, 1, 0, 1, 0}, ys[6] = {0, 0, 1, 0, 1, 1}, zs[6] = {0, 0, 0, 0, 0, 0.5f};
    const float us[6] = {0, 1, 1, 0, 1, 1}, vs[6] = {1, 1, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, xs[i]) << i;
        EXPECT_EQ(v[i].y, ys[i]) << i;
        EXPECT_EQ(v[i].z, zs[i]) << i;
        EXPECT_EQ(v[i].color, 0xFFFFFFFFu) << i;
        EXPECT_EQ(v[i].u, us[i]) << i;
        EXPECT_EQ(v[i].v, vs[i]) << i;
    }
    EXPECT_FALSE(r.file->mesh.objects[0].indexBuffer);
}

TEST(EffectFileRead, ObjectsWithoutCompleteMappingLoadWithoutBuffer)
{
    // Variant 0 removes every texture channel. Variant 1 leaves channel 0 one texture face short
    // of the position faces. Both must load, and neither may ask the device for a vertex buffer.
    for (int variant = 0; variant < 2; ++variant) {
        particles::EffectFile f = smallFile();
        if (variant == 0)
            f.mesh.objects[0].channels.clear();
        else
            f.mesh.objects[0].channels[0].faces.pop_back();
        RecordingDevice device;
        const LoadResult r = load(bytesOf(f), &device);
        ASSERT_TRUE(r.file) << variant << r.error;
        EXPECT_FALSE(r.file->mesh.objects[0].vertexBuffer) << variant;
        EXPECT_TRUE(device.vertexBufferRequests.empty()) << variant;
    }
}

TEST(EffectFileRead, DeviceRefusalsEndTheLoadWithTheirMessages)
{
    RecordingDevice refusing;
    refusing.vertexBufferResult = -1;
    // A negative device answer ends the whole load, whether it comes when the buffer is created or
    // when its data is copied, and each step has its own message.
    EXPECT_EQ(load(bytesOf(smallFile()), &refusing).error, "Unable to create mesh vertex buffer");
    RecordingDevice noCopy;
    noCopy.copyResult = -1;
    EXPECT_EQ(load(bytesOf(smallFile()), &noCopy).error, "Can't copy buffer data to mesh vertex buffer");
    // A device that answers 0 gives no buffer and no failure.
    RecordingDevice declining;
    declining.vertexBufferResult = 0;
    const LoadResult r = load(bytesOf(smallFile()), &declining);
    ASSERT_TRUE(r.file);
    EXPECT_FALSE(r.file->mesh.objects[0].vertexBuffer);
}

TEST(EffectFileRead, RecordsNoReaderCanUseAreRefusedAsCorrupted)
{
    struct Case {
        const char* what;
        std::function<void(particles::EffectFile&)> change;
        std::function<void(std::vector<uint8_t>&)> patch;
    };
    // Builds from the inside out. Each step puts the current emitter into a new layer "l" and that
    // layer into a new emitter "e", so depth d gives d layers that each carry a sub-emitter.
    auto nest = [](int depth) {
        return [depth](particles::EffectFile& f) {
            particles::Emitter inner = minimalEmitter("deepest");
            for (int d = 0; d < depth; ++d) {
                particles::Layer layer = minimalLayer("l");
                layer.subEmitters.push_back(std::move(inner));
                inner = minimalEmitter("e");
                inner.layers.push_back(std::move(layer));
            }
            f.emitters.push_back(std::move(inner));
        };
    };
    // The object record starts after magic, version and the bitmap and material counts.
    const size_t objectKindAt = 4 + 4 + 4 + 4 + 4;
    const Case cases[] = {
        {"object kind 2", [](particles::EffectFile& f) { f.mesh.bitmaps.clear(); f.mesh.materials.clear(); },
         [&](std::vector<uint8_t>& b) { b[objectKindAt] = 2; }},
        {"129 channels", [](particles::EffectFile& f) { f.mesh.objects[0].channels.resize(129); }, nullptr},
        {"curve without keys", [](particles::EffectFile& f) { f.emitters[0].curve(3).keys.clear(); }, nullptr},
        {"gradient without keys",
         [](particles::EffectFile& f) { f.emitters[0].layers[0].color.keys.clear(); }, nullptr},
        {"face outside the vertices", [](particles::EffectFile& f) { f.mesh.objects[0].faces[1][2] = 4; }, nullptr},
        {"texture face outside the coordinates",
         [](particles::EffectFile& f) { f.mesh.objects[0].channels[0].faces[0][0] = 4; }, nullptr},
    };
    for (const Case& c : cases) {
        particles::EffectFile f = smallFile();
        c.change(f);
        std::vector<uint8_t> bytes = bytesOf(f);
        if (c.patch)
            c.patch(bytes);
        const LoadResult r = load(bytes);
        EXPECT_FALSE(r.file) << c.what;
        EXPECT_EQ(r.error, INVALID) << c.what;
    }
    particles::EffectFile deep = smallFile();
    // Sixteen levels load and seventeen are refused, so the limit is reached but not exceeded at
    // 16. The error names "l" because every wrapping layer carries that name.
    nest(16)(deep);
    EXPECT_TRUE(load(bytesOf(deep)).file) << "16 deep";
    // Past the nesting limit the refusal names the layer and the limit.
    particles::EffectFile deeper = smallFile();
    nest(17)(deeper);
    const LoadResult r = load(bytesOf(deeper));
    EXPECT_FALSE(r.file);
    EXPECT_EQ(r.error, "The sub-emitters of layer 'l' nest deeper than 16 levels");
}

namespace {

// The first bytes of a TGA that announce a picture of that size and hold none.
std::vector<uint8_t> tgaHeader(uint16_t w, uint16_t h)
{
    // A TGA header with image type 2 at byte 2, little-endian width at bytes 12 and 13, height at
    // bytes 14 and 15, and 32 bits per pixel at byte 16. No pixel data follows.
    return {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 32, 0};
}

} // namespace

// A few bytes of picture may announce gigabytes of pixels: a file whose pictures would decode to
// more than an effect may hold is refused while it is read, before any picture is decoded.
TEST(EffectFileRead, PicturesAnnouncingTooManyPixelsAreRefusedBeforeDecoding)
{
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> frames;
        bool refused;
    };
    // The limit is 16777216 = 4096 x 4096 pixels, summed over the frames of the file. One TGA of
    // 3000 x 3000 is 9000000 and passes, but two make 18000000 and fail. 65535 x 300 = 19660500
    // fails. A single 4096 x 4096 picture sits exactly at the limit and passes.
    const Case cases[] = {
        {"a PNG of 16384 x 16384", {pngHeader(16384, 16384)}, true},
        {"a JPEG of 8000 x 8000", {jpegHeader(8000, 8000)}, true},
        {"a TGA of 65535 x 300", {tgaHeader(65535, 300)}, true},
        {"two TGAs of 3000 x 3000", {tgaHeader(3000, 3000), tgaHeader(3000, 3000)}, true},
        {"one TGA of 3000 x 3000", {tgaHeader(3000, 3000)}, false},
        {"a PNG of 4096 x 4096", {pngHeader(4096, 4096)}, false},
        // Sizes the decoder reads past what a walk over the header bytes would stop at.
        {"two JPEGs of 4096 x 4096 with a stray byte after their first segment",
         {jpegHeader(4096, 4096, true), jpegHeader(4096, 4096, true)}, true},
        {"a PNG of 16384 x 16384 behind a private chunk", {pngHeader(16384, 16384, true)}, true},
        {"one JPEG of 4096 x 4096 with a stray byte", {jpegHeader(4096, 4096, true)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        particles::EffectFile f;
        particles::Shape& shape = f.shapes.emplace_back();
        for (const auto& image : c.frames)
            shape.frames.emplace_back().image = image;
        const LoadResult r = load(bytesOf(f));
        EXPECT_EQ(!r.file, c.refused) << r.error;
        if (c.refused) {
            EXPECT_NE(r.error.find("more than 16777216 pixels"), std::string::npos) << r.error;
        }
    }
    // The same limit holds for the embedded bitmaps.
    particles::EffectFile meshPicture;
    // 5000 x 5000 = 25000000 pixels is over the same limit, so the embedded bitmaps are counted as
    // well.
    meshPicture.mesh.bitmaps.emplace_back().image = pngHeader(5000, 5000);
    EXPECT_FALSE(load(bytesOf(meshPicture)).file);
}

// Many records that all refer to others link through one lookup each: the first record of an id
// wins, however many share it.
TEST(EffectFileRead, ManyRecordsLinkToTheFirstOfTheirId)
{
    particles::EffectFile f;
    for (uint32_t i = 0; i < 2000; ++i) {
        // Ids repeat with i % 1000, so id 999 belongs to records 999 and 1999. Instance 999
        // carries 999 in values[0] and instance 1999 carries 1999, so the value check tells the
        // first of the two from the second.
        f.shapes.emplace_back().id = i % 1000;
        f.mesh.instances.push_back({i % 1000, 0, nullptr, {i, 0, 0}});
    }
    particles::Emitter e = minimalEmitter("e");
    particles::Layer layer = minimalLayer("l");
    layer.hasShape = true;
    layer.shapeId = 999;
    for (uint32_t i = 0; i < 2000; ++i)
        layer.meshes.entries.push_back({i % 1000, 1, 0.0f, false, nullptr});
    e.layers.push_back(std::move(layer));
    f.emitters.push_back(std::move(e));
    const LoadResult r = load(bytesOf(f));
    ASSERT_TRUE(r.file) << r.error;
    const particles::Layer& read = r.file->emitters[0].layers[0];
    EXPECT_EQ(read.shape, &r.file->shapes[999]);
    EXPECT_EQ(read.meshes.entries[1999].instance, &r.file->mesh.instances[999]);
    EXPECT_EQ(read.meshes.entries[1999].instance->values[0], 999u);
}
