/*
 * Reads and writes the binary .pyro effect format as EffectFile records, and turns their embedded
 * pictures into device textures. Reader pulls little-endian values in a fixed order, checks each
 * count against the bytes left before allocating, and throws ReadFailure, which loadEffectFile
 * turns into an error string. Links between records are ids resolved through FirstById maps that
 * hold pointers into record vectors, and those vectors are reserved to their final size first so
 * the pointers stay valid. Writer emits the same fields in the same order. resolveReferences
 * rebuilds links from ids after records change, and createTextures and destroyTextures manage the
 * device objects.
 */
#include "platform/particles/EffectFile.h"

#include "platform/particles/ImageDecode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace NX2::particles {

namespace {

// Shared message for structural faults the reader finds and for an allocation that fails during
// loading.
const char* const INVALID_FILE = "Invalid or corrupted .pyro file ";

// The fewest bytes each record can take, so that a count can be checked against the bytes left
// before anything is allocated for it.
constexpr uint64_t CURVE_MIN = 4 + 28 + 4;
// A gradient's smallest form is its key count, one 20-byte key of five floats, the repeat word and
// the random flag, since at least one key is required.
constexpr uint64_t GRADIENT_MIN = 4 + 20 + 4 + 4;
// A layer with no shape id, an empty one-byte name, no sub-emitters and no mesh entries, summed in
// the order readLayer reads them.
constexpr uint64_t LAYER_MIN = 4 + 1 + 4 + 8 + 8 + 4 + GRADIENT_MIN + 23 * CURVE_MIN + 4 + 4 + 3 * CURVE_MIN + 4 +
                               16 + 9 * CURVE_MIN + 4 + 4 + 4 + 3 * CURVE_MIN + 8;
// An emitter with no layers and an empty name, summed in readEmitter's order.
constexpr uint64_t EMITTER_MIN = 15 * CURVE_MIN + 8 + CURVE_MIN + 4 + 1 + 16 + 4 + 4 + 4 + 4 + 4 + 4 + 3 * CURVE_MIN + 8;
// A bitmap is an id, an empty name and a zero image length. The sizes below likewise assume empty
// names, lists and images, and absent material maps.
constexpr uint64_t BITMAP_MIN = 4 + 1 + 4;
constexpr uint64_t MATERIAL_MIN = 4 + 52 + 4 + 4;
constexpr uint64_t OBJECT_MIN = 4 + 4 + 1 + 48 + 4 + 4 + 4 + 4;
constexpr uint64_t CHANNEL_MIN = 8;
constexpr uint64_t INSTANCE_MIN = 4 + 4 + 12;
constexpr uint64_t SHAPE_MIN = 4 + 1 + 4 + 4 + 4 + 1 + 1;
constexpr uint64_t FRAME_MIN = 4 + 8;
constexpr uint64_t MESH_ENTRY_MIN = 16;

// Carries a failure message from any depth of the reader up to loadEffectFile, which copies it
// into the caller's error string.
struct ReadFailure {
    std::string message;
};

[[noreturn]] void fail(const std::string& message)
{
    throw ReadFailure{message};
}

// Both numbers are clamped to INT_MAX for the %d conversions, so a 5,000,000,000-byte request is
// shown as 2147483647.
[[noreturn]] void failShortRead(uint64_t wanted, uint64_t got)
{
    char text[96];
    std::snprintf(text, sizeof text, "Archive serialization error: Cannot read %d bytes, %d read",
                  static_cast<int>(std::min<uint64_t>(wanted, INT_MAX)), static_cast<int>(std::min<uint64_t>(got, INT_MAX)));
    fail(text);
}

// The first record of each id, looked up in constant time: a file of many records that all
// refer to others would otherwise take the square of its size to link.
template <class T>
class FirstById {
public:
    // emplace keeps the first record of a repeated id, so later duplicates are never found. The
    // map points into records, and those pointers stay valid only while that vector is not
    // reallocated.
    explicit FirstById(const std::vector<T>& records)
    {
        m_first.reserve(records.size());
        for (const T& record : records)
            m_first.emplace(record.id, &record);
    }
    // Answers null for an id with no record; callers keep that null as an unresolved link instead
    // of failing.
    const T* operator()(uint32_t id) const
    {
        const auto found = m_first.find(id);
        return found == m_first.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<uint32_t, const T*> m_first;
};

class Reader {
public:
    // The position reported by seeking to the end becomes the size that remaining() measures
    // against. The stream is then put back where it stood.
    Reader(iFileIO& io, iDevice* device) : m_io(io), m_device(device)
    {
        const int64_t start = io.tell();
        m_size = io.seek(0, iFileIO::SEEK_FROM_END);
        io.seek(start, iFileIO::SEEK_FROM_START);
    }

    // Shapes and mesh instances are read, and their lookups built, before any emitter, because
    // layers resolve ids through m_shapes and m_instances while they are read.
    std::unique_ptr<EffectFile> readFile()
    {
        auto file = std::make_unique<EffectFile>();
        m_file = file.get();
        if (u32() != EFFECT_FILE_MAGIC)
            fail("Invalid .pyro file ID");
        const uint32_t version = u32();
        // Only the exact current version is accepted; older and newer files get different
        // messages.
        if (version < EFFECT_FILE_VERSION)
            fail("File was saved using old Pyro editor. Please, update this .pyro file.");
        if (version > EFFECT_FILE_VERSION)
            fail("File was saved using new Pyro editor. Please, make sure your are using SDK from the same "
                 "distribution.");
        readMeshSection(file->mesh);
        const uint32_t shapes = count(SHAPE_MIN);
        // Reserving the full count keeps emplace_back from reallocating, so the shape pointers
        // stored by the lookup built next stay valid.
        file->shapes.reserve(shapes);
        for (uint32_t i = 0; i < shapes; ++i)
            readShape(file->shapes.emplace_back());
        m_shapes = std::make_unique<FirstById<Shape>>(file->shapes);
        m_instances = std::make_unique<FirstById<MeshInstance>>(file->mesh.instances);
        const uint32_t emitters = count(EMITTER_MIN);
        file->emitters.reserve(emitters);
        for (uint32_t i = 0; i < emitters; ++i)
            readEmitter(file->emitters.emplace_back(), 0);
        // Vertex buffers are built only after everything is read. An object shared by several
        // instances is built once, since buildVertexBuffer skips an object that already has a
        // buffer.
        for (const MeshInstance& instance : file->mesh.instances)
            if (instance.object)
                buildVertexBuffer(const_cast<GeomObject&>(*instance.object));
        file->tailValue = u32();
        for (uint32_t& value : file->tailBlocks)
            value = u32();
        // Bytes left after the tail words mean the file does not match this layout.
        if (m_io.tell() != m_size)
            fail(INVALID_FILE);
        return file;
    }

private:
    // Each request is checked against the bytes left before reading, so no count taken from the
    // file can ask for more than the file holds. A read that still returns fewer bytes also fails.
    void bytes(void* destination, uint64_t n)
    {
        if (n == 0)
            return;
        ensureFits(n);
        const uint32_t got = m_io.read(destination, static_cast<uint32_t>(n));
        if (got != n)
            failShortRead(n, got);
    }
    uint32_t u32()
    {
        uint8_t b[4];
        bytes(b, 4);
        // Little-endian: bytes 01 02 00 00 give 0x201, which is 513.
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32()
    {
        const uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    uint16_t u16()
    {
        uint8_t b[2];
        bytes(b, 2);
        return static_cast<uint16_t>(b[0] | b[1] << 8);
    }
    uint8_t u8()
    {
        uint8_t b;
        bytes(&b, 1);
        return b;
    }
    bool flag() { return u32() != 0; }
    template <size_t N>
    void values(std::array<uint32_t, N>& out)
    {
        for (uint32_t& v : out)
            v = u32();
    }

    // Answers zero once the position reaches or passes the measured size, so ensureFits then
    // refuses any nonzero request.
    uint64_t remaining() const
    {
        const int64_t position = m_io.tell();
        return position >= m_size ? 0 : static_cast<uint64_t>(m_size - position);
    }
    // A count or length that cannot fit in what is left fails as the short read it would become.
    void ensureFits(uint64_t n) const
    {
        const uint64_t left = remaining();
        if (n > left)
            failShortRead(n, left);
    }
    // The product is taken in 64 bits so a huge count cannot wrap. For example, 1,000,000 curve
    // keys of 28 bytes need 28,000,000 bytes left, or the read fails before anything is allocated.
    uint32_t count(uint64_t minRecordSize)
    {
        const uint32_t n = u32();
        ensureFits(uint64_t(n) * minRecordSize);
        return n;
    }

    // The length prefix is one byte below 0xFF. Otherwise 0xFF is followed by a 16-bit length,
    // where 0xFFFE or 0xFFFF instead announces a 32-bit length; FF 2C 01 gives 300.
    std::string string()
    {
        uint32_t length = u8();
        if (length == 0xFF) {
            length = u16();
            if (length == 0xFFFE || length == 0xFFFF)
                length = u32();
        }
        // Checked before the string is sized, so a forged length cannot force a large allocation.
        ensureFits(length);
        std::string text(length, '\0');
        bytes(text.data(), length);
        // Text ends at its first zero byte: stored bytes 'ab', 0, 'cd' come back as 'ab'.
        text.resize(std::strlen(text.c_str()));
        return text;
    }
    // The pictures of a file are refused, all of them together, when they would decode to more
    // pixels than an effect may hold: before anything is decoded.
    std::vector<uint8_t> image()
    {
        // count(1) checks the whole length against the bytes left before the vector is allocated.
        std::vector<uint8_t> data(count(1));
        bytes(data.data(), data.size());
        uint32_t width = 0, height = 0;
        // Only pictures whose size readImageSize can tell add to the total. The sum runs over
        // every bitmap and shape frame, so many modest pictures can exceed the limit together.
        if (readImageSize(data.data(), data.size(), width, height)) {
            m_picturePixels += uint64_t(width) * height;
            if (m_picturePixels > MAX_PICTURE_PIXELS) {
                char text[128];
                std::snprintf(text, sizeof text, "The pictures of the file hold more than %llu pixels (one of %ux%u)",
                              static_cast<unsigned long long>(MAX_PICTURE_PIXELS), width, height);
                fail(text);
            }
        }
        return data;
    }

    void readCurve(Curve& curve)
    {
        // Each key takes 28 bytes: time, value and five extra words. A curve with no keys is a
        // corrupt file.
        const uint32_t n = count(28);
        if (n == 0)
            fail(INVALID_FILE);
        curve.keys.resize(n);
        for (CurveKey& key : curve.keys) {
            key.time = f32();
            key.value = f32();
            values(key.extra);
        }
        curve.smooth = flag();
    }
    template <size_t N>
    void readCurves(std::array<Curve, N>& curves)
    {
        for (Curve& curve : curves)
            readCurve(curve);
    }
    void readGradient(ColorGradient& gradient)
    {
        // Each key is a time plus red, green, blue and alpha floats; as with curves, zero keys is
        // a corrupt file.
        const uint32_t n = count(20);
        if (n == 0)
            fail(INVALID_FILE);
        gradient.keys.resize(n);
        for (GradientKey& key : gradient.keys) {
            key.time = f32();
            key.red = f32();
            key.green = f32();
            key.blue = f32();
            key.alpha = f32();
        }
        gradient.repeat = i32();
        gradient.random = flag();
    }
    // An unknown instance id leaves that entry's instance null, yet its weight still adds to the
    // list's weightSum.
    void readMeshList(MeshList& list)
    {
        const uint32_t n = count(MESH_ENTRY_MIN);
        list.entries.resize(n);
        for (MeshListEntry& entry : list.entries) {
            entry.instanceId = u32();
            entry.instance = (*m_instances)(entry.instanceId);
            entry.weight = u32();
            entry.value = f32();
            entry.flag = flag();
            list.weightSum += entry.weight;
        }
    }

    // Each record kind can refer only to kinds read before it: maps to bitmaps, objects to
    // materials, instances to objects. A lookup is built once each vector is complete, so a
    // reference to a later record resolves to null.
    void readMeshSection(MeshSection& mesh)
    {
        const uint32_t bitmaps = count(BITMAP_MIN);
        mesh.bitmaps.reserve(bitmaps);
        for (uint32_t i = 0; i < bitmaps; ++i) {
            BitmapRecord& bitmap = mesh.bitmaps.emplace_back();
            bitmap.id = u32();
            bitmap.name = string();
            bitmap.image = image();
        }
        const FirstById<BitmapRecord> bitmapOf(mesh.bitmaps);
        const uint32_t materials = count(MATERIAL_MIN);
        mesh.materials.reserve(materials);
        for (uint32_t i = 0; i < materials; ++i) {
            Material& material = mesh.materials.emplace_back();
            material.id = u32();
            values(material.values);
            if (flag())
                readMap(material.firstMap.emplace(), bitmapOf);
            if (flag())
                readMap(material.secondMap.emplace(), bitmapOf);
        }
        const FirstById<Material> materialOf(mesh.materials);
        const uint32_t objects = count(OBJECT_MIN);
        mesh.objects.reserve(objects);
        for (uint32_t i = 0; i < objects; ++i)
            readObject(mesh.objects.emplace_back(), materialOf);
        const FirstById<GeomObject> objectOf(mesh.objects);
        const uint32_t instances = count(INSTANCE_MIN);
        mesh.instances.reserve(instances);
        for (uint32_t i = 0; i < instances; ++i) {
            MeshInstance& instance = mesh.instances.emplace_back();
            instance.id = u32();
            instance.objectId = u32();
            instance.object = objectOf(instance.objectId);
            values(instance.values);
        }
    }
    void readMap(MaterialMap& map, const FirstById<BitmapRecord>& bitmapOf)
    {
        values(map.values);
        map.bitmapId = u32();
        map.bitmap = bitmapOf(map.bitmapId);
    }
    // True for an empty list. A face passes only when all three indices are below limit, so limit
    // 4 accepts {0,1,3} and refuses {0,1,4}.
    static bool inRange(const std::vector<Triangle>& faces, size_t limit)
    {
        return std::all_of(faces.begin(), faces.end(), [limit](const Triangle& face) {
            return face[0] < limit && face[1] < limit && face[2] < limit;
        });
    }
    void readTriangles(std::vector<Triangle>& faces)
    {
        faces.resize(count(12));
        for (Triangle& face : faces)
            face = {u32(), u32(), u32()};
    }
    void readObject(GeomObject& object, const FirstById<Material>& materialOf)
    {
        // Only the one object kind is known; any other word ends the load.
        if (u32() != GeomObject::KIND)
            fail(INVALID_FILE);
        object.id = u32();
        object.name = string();
        values(object.matrix);
        object.vertices.resize(count(12));
        for (Vector3& v : object.vertices)
            v = {f32(), f32(), f32()};
        readTriangles(object.faces);
        // Checked here so buildVertexBuffer can index the vertices without further tests.
        if (!inRange(object.faces, object.vertices.size()))
            fail(INVALID_FILE);
        const uint32_t channels = count(CHANNEL_MIN);
        // The channel count is bounded by MAX_MAP_CHANNELS as well as by the bytes left.
        if (channels > MAX_MAP_CHANNELS)
            fail(INVALID_FILE);
        object.channels.resize(channels);
        for (MapChannel& channel : object.channels) {
            channel.texCoords.resize(count(8));
            for (TexCoord& t : channel.texCoords)
                t = {f32(), f32()};
            readTriangles(channel.faces);
            if (!inRange(channel.faces, channel.texCoords.size()))
                fail(INVALID_FILE);
        }
        object.materialId = u32();
        object.material = materialOf(object.materialId);
    }

    void readShape(Shape& shape)
    {
        const uint32_t frames = u32();
        shape.name = string();
        shape.id = u32();
        // The frame count is read before the name and id, but it is checked against the bytes left
        // only after them.
        ensureFits(uint64_t(frames) * FRAME_MIN);
        shape.frames.resize(frames);
        for (ShapeFrame& frame : shape.frames) {
            frame.image = image();
            values(frame.values);
        }
        shape.loopCount = i32();
        shape.frameRate = f32();
        shape.reverse = u8();
        shape.pingPong = u8();
    }

    // depth is 0 for top-level emitters and one more for each sub-emitter level.
    void readEmitter(Emitter& emitter, int32_t depth)
    {
        readCurves(emitter.curves1);
        values(emitter.values1);
        readCurve(emitter.curve16);
        const uint32_t layers = count(LAYER_MIN);
        emitter.layers.reserve(layers);
        for (uint32_t i = 0; i < layers; ++i)
            readLayer(emitter.layers.emplace_back(), depth);
        emitter.name = string();
        values(emitter.values3);
        emitter.flag1 = flag();
        emitter.value7 = u32();
        emitter.flag2 = flag();
        emitter.flag3 = flag();
        emitter.value8 = u32();
        emitter.flag4 = flag();
        readCurves(emitter.curves17);
        emitter.value9 = u32();
        emitter.value10 = u32();
    }
    void readLayer(Layer& layer, int32_t depth)
    {
        layer.hasShape = flag();
        // The file holds a shape id only when hasShape is set.
        if (layer.hasShape) {
            layer.shapeId = u32();
            layer.shape = (*m_shapes)(layer.shapeId);
        }
        layer.name = string();
        layer.flag1 = flag();
        values(layer.values1);
        layer.flag2 = flag();
        layer.flag3 = flag();
        layer.bits = u32();
        readGradient(layer.color);
        readCurves(layer.curves1);
        layer.value3 = u32();
        layer.flag7 = flag();
        readCurves(layer.curves24);
        const uint32_t subEmitters = count(EMITTER_MIN);
        // Only a layer that has sub-emitters is checked. With a limit of 2, emitters at depth 2
        // may still hold layers, but those layers may hold no sub-emitters. This also bounds the
        // reader's recursion.
        if (subEmitters > 0 && depth + 1 > MAX_SUB_EMITTER_DEPTH)
            fail("The sub-emitters of layer '" + layer.name + "' nest deeper than " +
                 std::to_string(MAX_SUB_EMITTER_DEPTH) + " levels");
        layer.subEmitters.reserve(subEmitters);
        for (uint32_t i = 0; i < subEmitters; ++i)
            readEmitter(layer.subEmitters.emplace_back(), depth + 1);
        values(layer.values4);
        readCurves(layer.curves27);
        readMeshList(layer.meshes);
        layer.flag8 = flag();
        layer.value8 = u32();
        readCurves(layer.curves36);
        values(layer.values9);
    }

    // Builds an unindexed MeshVertex list, three per face, in opaque white, with positions from
    // the object and uv from map channel 0. It is skipped without a device, when a buffer exists,
    // with no channel, or when channel 0 has fewer faces than the object.
    void buildVertexBuffer(GeomObject& object)
    {
        if (!m_device || object.vertexBuffer || object.channels.empty() ||
            object.channels[0].faces.size() < object.faces.size())
            return;
        const MapChannel& channel = object.channels[0];
        // Counted in 64 bits: 1000 faces give 3000 vertices.
        const uint64_t vertexCount = uint64_t(object.faces.size()) * 3;
        std::unique_ptr<iVertexBuffer> buffer;
        if (m_device->createVertexBuffer(buffer, static_cast<uint32_t>(vertexCount), sizeof(MeshVertex),
                                         MESH_VERTEX_FORMAT, 0) < 0)
            fail("Unable to create mesh vertex buffer");
        // A device that answers success without a buffer leaves the object without one; that is
        // not an error.
        if (!buffer)
            return;
        std::vector<MeshVertex> corners;
        corners.reserve(vertexCount);
        for (size_t f = 0; f < object.faces.size(); ++f)
            for (int c = 0; c < 3; ++c) {
                // Indices were range-checked in readObject. Only the first faces.size() faces of
                // channel 0 are used, matched to the object's faces by position.
                const Vector3& p = object.vertices[object.faces[f][c]];
                const TexCoord& t = channel.texCoords[channel.faces[f][c]];
                corners.push_back({p.x, p.y, p.z, 0xFFFFFFFFu, t.u, t.v});
            }
        if (buffer->copyData(corners.data(), 0, static_cast<uint32_t>(corners.size() * sizeof(MeshVertex)), 0) < 0)
            fail("Can't copy buffer data to mesh vertex buffer");
        object.vertexBuffer = std::move(buffer);
    }

    iFileIO& m_io;
    iDevice* m_device;
    int64_t m_size = 0;
    EffectFile* m_file = nullptr;
    // Made once the records they find are all read: layers refer to shapes and mesh instances.
    std::unique_ptr<FirstById<Shape>> m_shapes;
    std::unique_ptr<FirstById<MeshInstance>> m_instances;
    // Running pixel total of every picture read so far, compared with MAX_PICTURE_PIXELS.
    uint64_t m_picturePixels = 0;
};

// ---- writing ----

class Writer {
public:
    std::vector<uint8_t> out;

    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void f32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        u32(bits);
    }
    void u8(uint8_t v) { out.push_back(v); }
    void flag(bool v) { u32(v ? 1 : 0); }
    template <size_t N>
    void values(const std::array<uint32_t, N>& vs)
    {
        for (uint32_t v : vs)
            u32(v);
    }
    // The shortest length form that holds the text.
    void string(const std::string& text)
    {
        const size_t n = text.size();
        if (n < 0xFF) {
            u8(static_cast<uint8_t>(n));
        } else if (n < 0xFFFE) {
            u8(0xFF);
            u8(static_cast<uint8_t>(n));
            u8(static_cast<uint8_t>(n >> 8));
        } else {
            u8(0xFF);
            u8(0xFE);
            u8(0xFF);
            u32(static_cast<uint32_t>(n));
        }
        out.insert(out.end(), text.begin(), text.end());
    }
    void image(const std::vector<uint8_t>& data)
    {
        u32(static_cast<uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    void curve(const Curve& c)
    {
        u32(static_cast<uint32_t>(c.keys.size()));
        for (const CurveKey& key : c.keys) {
            f32(key.time);
            f32(key.value);
            values(key.extra);
        }
        flag(c.smooth);
    }
    template <size_t N>
    void curves(const std::array<Curve, N>& cs)
    {
        for (const Curve& c : cs)
            curve(c);
    }
    void gradient(const ColorGradient& g)
    {
        u32(static_cast<uint32_t>(g.keys.size()));
        for (const GradientKey& key : g.keys) {
            f32(key.time);
            f32(key.red);
            f32(key.green);
            f32(key.blue);
            f32(key.alpha);
        }
        u32(static_cast<uint32_t>(g.repeat));
        flag(g.random);
    }
    void triangles(const std::vector<Triangle>& faces)
    {
        u32(static_cast<uint32_t>(faces.size()));
        for (const Triangle& face : faces)
            for (uint32_t index : face)
                u32(index);
    }
    void map(const std::optional<MaterialMap>& m)
    {
        flag(m.has_value());
        if (m) {
            values(m->values);
            u32(m->bitmapId);
        }
    }
    void mesh(const MeshSection& mesh)
    {
        u32(static_cast<uint32_t>(mesh.bitmaps.size()));
        for (const BitmapRecord& bitmap : mesh.bitmaps) {
            u32(bitmap.id);
            string(bitmap.name);
            image(bitmap.image);
        }
        u32(static_cast<uint32_t>(mesh.materials.size()));
        for (const Material& material : mesh.materials) {
            u32(material.id);
            values(material.values);
            map(material.firstMap);
            map(material.secondMap);
        }
        u32(static_cast<uint32_t>(mesh.objects.size()));
        for (const GeomObject& object : mesh.objects) {
            u32(GeomObject::KIND);
            u32(object.id);
            string(object.name);
            values(object.matrix);
            u32(static_cast<uint32_t>(object.vertices.size()));
            for (const Vector3& v : object.vertices) {
                f32(v.x);
                f32(v.y);
                f32(v.z);
            }
            triangles(object.faces);
            u32(static_cast<uint32_t>(object.channels.size()));
            for (const MapChannel& channel : object.channels) {
                u32(static_cast<uint32_t>(channel.texCoords.size()));
                for (const TexCoord& t : channel.texCoords) {
                    f32(t.u);
                    f32(t.v);
                }
                triangles(channel.faces);
            }
            u32(object.materialId);
        }
        u32(static_cast<uint32_t>(mesh.instances.size()));
        for (const MeshInstance& instance : mesh.instances) {
            u32(instance.id);
            u32(instance.objectId);
            values(instance.values);
        }
    }
    void shape(const Shape& s)
    {
        u32(static_cast<uint32_t>(s.frames.size()));
        string(s.name);
        u32(s.id);
        for (const ShapeFrame& frame : s.frames) {
            image(frame.image);
            values(frame.values);
        }
        u32(static_cast<uint32_t>(s.loopCount));
        f32(s.frameRate);
        u8(s.reverse);
        u8(s.pingPong);
    }
    void emitter(const Emitter& e)
    {
        curves(e.curves1);
        values(e.values1);
        curve(e.curve16);
        u32(static_cast<uint32_t>(e.layers.size()));
        for (const Layer& l : e.layers)
            layer(l);
        string(e.name);
        values(e.values3);
        flag(e.flag1);
        u32(e.value7);
        flag(e.flag2);
        flag(e.flag3);
        u32(e.value8);
        flag(e.flag4);
        curves(e.curves17);
        u32(e.value9);
        u32(e.value10);
    }
    void layer(const Layer& l)
    {
        flag(l.hasShape);
        if (l.hasShape)
            u32(l.shapeId);
        string(l.name);
        flag(l.flag1);
        values(l.values1);
        flag(l.flag2);
        flag(l.flag3);
        u32(l.bits);
        gradient(l.color);
        curves(l.curves1);
        u32(l.value3);
        flag(l.flag7);
        curves(l.curves24);
        u32(static_cast<uint32_t>(l.subEmitters.size()));
        for (const Emitter& sub : l.subEmitters)
            emitter(sub);
        values(l.values4);
        curves(l.curves27);
        // Only ids, weights, values and flags are written; instance pointers and weightSum are
        // rebuilt when read.
        u32(static_cast<uint32_t>(l.meshes.entries.size()));
        for (const MeshListEntry& entry : l.meshes.entries) {
            u32(entry.instanceId);
            u32(entry.weight);
            f32(entry.value);
            flag(entry.flag);
        }
        flag(l.flag8);
        u32(l.value8);
        curves(l.curves36);
        values(l.values9);
    }
};

struct Lookups {
    FirstById<Shape> shapeOf;
    FirstById<MeshInstance> instanceOf;
};

void resolveEmitter(Emitter& emitter, const Lookups& lookups);

// weightSum is recomputed from zero, so calling this again gives the same sum. A layer without a
// shape gets a null shape even if shapeId holds a value.
void resolveLayer(Layer& layer, const Lookups& lookups)
{
    layer.shape = layer.hasShape ? lookups.shapeOf(layer.shapeId) : nullptr;
    layer.meshes.weightSum = 0;
    for (MeshListEntry& entry : layer.meshes.entries) {
        entry.instance = lookups.instanceOf(entry.instanceId);
        layer.meshes.weightSum += entry.weight;
    }
    for (Emitter& sub : layer.subEmitters)
        resolveEmitter(sub, lookups);
}

void resolveEmitter(Emitter& emitter, const Lookups& lookups)
{
    for (Layer& layer : emitter.layers)
        resolveLayer(layer, lookups);
}

} // namespace

// ---- records ----

const Curve& Layer::curve(int n) const
{
    // Numbers 1 to 38 address four arrays: 1-23 curves1, 24-26 curves24, 27-35 curves27, 36-38
    // curves36. Below 1 clamps to curve 1 and above 38 to curve 38; n = 30 gives curves27[3].
    if (n <= 23)
        return curves1[static_cast<size_t>(std::max(n, 1) - 1)];
    if (n <= 26)
        return curves24[static_cast<size_t>(n - 24)];
    if (n <= 35)
        return curves27[static_cast<size_t>(n - 27)];
    return curves36[static_cast<size_t>(std::min(n, 38) - 36)];
}

Curve& Layer::curve(int n)
{
    return const_cast<Curve&>(std::as_const(*this).curve(n));
}

const Curve& Emitter::curve(int n) const
{
    // 1-15 go to curves1, 16 to curve16 and 17-19 to curves17, clamped at both ends; n = 18 gives
    // curves17[1].
    if (n <= 15)
        return curves1[static_cast<size_t>(std::max(n, 1) - 1)];
    if (n == 16)
        return curve16;
    return curves17[static_cast<size_t>(std::min(n, 19) - 17)];
}

Curve& Emitter::curve(int n)
{
    return const_cast<Curve&>(std::as_const(*this).curve(n));
}

uint32_t Emitter::value(int n) const
{
    // Numbers 1 to 10 span the value fields; any other number reads 0, and setValue ignores it.
    switch (n) {
    case 1: case 2: return values1[static_cast<size_t>(n - 1)];
    case 3: case 4: case 5: case 6: return values3[static_cast<size_t>(n - 3)];
    case 7: return value7;
    case 8: return value8;
    case 9: return value9;
    case 10: return value10;
    default: return 0;
    }
}

void Emitter::setValue(int n, uint32_t v)
{
    switch (n) {
    case 1: case 2: values1[static_cast<size_t>(n - 1)] = v; break;
    case 3: case 4: case 5: case 6: values3[static_cast<size_t>(n - 3)] = v; break;
    case 7: value7 = v; break;
    case 8: value8 = v; break;
    case 9: value9 = v; break;
    case 10: value10 = v; break;
    default: break;
    }
}

// k is frameRate times age, truncated. Ping-pong uses cycles of n-1 steps and alternates
// direction, so 4 frames run 0,1,2,3,2,1,0,1, and q counts full there-and-back cycles. Once q
// reaches a nonzero loopCount the first frame is returned; reverse mirrors the index.
uint32_t Shape::frameIndex(float age) const
{
    const auto n = static_cast<uint32_t>(frames.size());
    if (n <= 1)
        return 0;
    const uint32_t s = pingPong ? n - 1 : n;
    const double scaled = static_cast<double>(frameRate) * static_cast<double>(age);
    // A frame count from a rate and age that no integer holds has no meaning: show the first.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        return 0;
    // Truncates toward zero, then keeps the low 32 bits of the count.
    const auto k = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(scaled)));
    uint32_t q = k / s;
    uint32_t m = k % s;
    bool forward = true;
    if (pingPong) {
        forward = q % 2 == 0;
        q /= 2;
    }
    // Without ping-pong, 4 frames with loopCount 1 and k = 5 give q = 1, so frame 0 is shown.
    if (loopCount != 0 && static_cast<int32_t>(q) >= loopCount)
        return 0;
    if (pingPong && !forward)
        m = n - m - 1;
    if (reverse)
        m = n - m - 1;
    return m;
}

const Emitter* EffectFile::getEmitter(int32_t index) const
{
    return index >= 0 && index < getEmitterCount() ? &emitters[static_cast<size_t>(index)] : nullptr;
}

const Emitter* EffectFile::findEmitter(const std::string& name) const
{
    for (const Emitter& emitter : emitters)
        if (emitter.name == name)
            return &emitter;
    return nullptr;
}

namespace {

// Texture names are the prefix plus hex indices, so shape 10 frame 0 is '<prefix>, shape=a,
// frame=0'. Returns empty on success, or a message at the first negative device status; textures
// made before that are kept.
std::string makeTextures(EffectFile& file, iDevice& device, const std::string& prefix,
                         std::vector<std::string>* refused)
{
    std::string why;
    // why is filled by decodeImage and quoted in each refusal, which is recorded only when the
    // caller passed a list.
    const auto report = [refused, &why](const std::string& name, const char* consequence) {
        if (refused)
            refused->push_back("picture '" + name + "' " + consequence + ": " + why);
    };
    auto& shapes = file.shapes;
    auto& mesh = file.mesh;
    char suffix[48];
    std::vector<uint32_t> pixels;
    for (size_t i = 0; i < shapes.size(); ++i) {
        std::snprintf(suffix, sizeof suffix, ", shape=%x", static_cast<unsigned>(i));
        const std::string shapeName = prefix + suffix;
        for (size_t j = 0; j < shapes[i].frames.size(); ++j) {
            ShapeFrame& frame = shapes[i].frames[j];
            // Frames that already hold a texture are skipped, so a second call only fills in the
            // missing ones.
            if (frame.texture)
                continue;
            std::snprintf(suffix, sizeof suffix, ", frame=%x", static_cast<unsigned>(j));
            const std::string name = shapeName + suffix;
            int32_t width = 0, height = 0;
            pixels.clear();
            // A picture is decoded only when the device wants that texture. Otherwise the bitmap
            // and texture are created with null pixels and zero size.
            if (device.isTextureNeeded(name) && !decodeImage(frame.image.data(), frame.image.size(),
                                                             device.maxBitmapDimension(), pixels, width, height, &why)) {
                report(name, "is not used, nor are its shape's later frames");
                // A failed decode ends this shape's loop, so its later frames get no texture.
                break;
            }
            std::unique_ptr<Bitmap> bitmap;
            if (device.createBitmap(name, bitmap, pixels.empty() ? nullptr : pixels.data(), width, height, 0) < 0)
                return "Can't create shape bitmap";
            std::unique_ptr<iTexture> texture;
            if (device.createTexture(name, texture, bitmap.get(), 0) < 0)
                return "Can't create shape texture";
            frame.texture = std::move(texture);
        }
    }
    for (size_t k = 0; k < mesh.bitmaps.size(); ++k) {
        BitmapRecord& record = mesh.bitmaps[k];
        std::snprintf(suffix, sizeof suffix, ", bitmap=%x", static_cast<unsigned>(k));
        const std::string name = prefix + suffix;
        int32_t width = 0, height = 0;
        // Mesh pictures are always decoded. A failure is reported, but the bitmap is still created
        // from whatever record.pixels holds.
        if (!decodeImage(record.image.data(), record.image.size(), device.maxBitmapDimension(), record.pixels, width,
                         height, &why))
            report(name, "is left without pixels");
        std::unique_ptr<Bitmap> bitmap;
        if (device.createBitmap(name, bitmap, record.pixels.empty() ? nullptr : record.pixels.data(), width,
                                height, 0) < 0)
            return "Can't create mesh bitmap";
        // The record keeps the pixels passed to the device along with the bitmap it returned.
        record.deviceBitmap = std::move(bitmap);
    }
    return {};
}

} // namespace

std::string EffectFile::createTextures(iDevice& device, const std::string& prefix, std::vector<std::string>* refused)
{
    // Pictures are decoded into memory of their own size: one the machine cannot hold ends the
    // pass like a refusing device.
    try {
        return makeTextures(*this, device, prefix, refused);
    } catch (const std::bad_alloc&) {
        return "Out of memory for the effect's pictures";
    }
}

// Only shape-frame textures are released; mesh bitmaps stay on their records.
void EffectFile::destroyTextures()
{
    for (Shape& shape : shapes)
        for (ShapeFrame& frame : shape.frames)
            frame.texture.reset();
}

// Rebuilds every pointer from its id in dependency order: bitmaps, materials, objects, instances,
// then layers. It uses the reader's first-record-wins rule, and ids with no record give null.
void EffectFile::resolveReferences()
{
    const FirstById<BitmapRecord> bitmapOf(mesh.bitmaps);
    for (Material& material : mesh.materials) {
        if (material.firstMap)
            material.firstMap->bitmap = bitmapOf(material.firstMap->bitmapId);
        if (material.secondMap)
            material.secondMap->bitmap = bitmapOf(material.secondMap->bitmapId);
    }
    const FirstById<Material> materialOf(mesh.materials);
    for (GeomObject& object : mesh.objects)
        object.material = materialOf(object.materialId);
    const FirstById<GeomObject> objectOf(mesh.objects);
    for (MeshInstance& instance : mesh.instances)
        instance.object = objectOf(instance.objectId);
    const Lookups lookups{FirstById<Shape>(shapes), FirstById<MeshInstance>(mesh.instances)};
    for (Emitter& emitter : emitters)
        resolveEmitter(emitter, lookups);
}

// error is cleared first and set only when null is returned. A ReadFailure supplies its own
// message and an allocation failure the generic one; other exceptions reach the caller.
std::unique_ptr<EffectFile> loadEffectFile(iFileIO& stream, iDevice* device, std::string& error)
{
    error.clear();
    try {
        Reader reader(stream, device);
        return reader.readFile();
    } catch (const ReadFailure& failure) {
        error = failure.message;
    } catch (const std::bad_alloc&) {
        error = INVALID_FILE;
    }
    return nullptr;
}

// The version word is the caller's choice, but the body always has the current layout, and
// loadEffectFile accepts only EFFECT_FILE_VERSION. Device objects and decoded pixels are not
// written.
std::vector<uint8_t> writeEffectFile(const EffectFile& file, uint32_t version)
{
    Writer writer;
    writer.u32(EFFECT_FILE_MAGIC);
    writer.u32(version);
    writer.mesh(file.mesh);
    writer.u32(static_cast<uint32_t>(file.shapes.size()));
    for (const Shape& shape : file.shapes)
        writer.shape(shape);
    writer.u32(static_cast<uint32_t>(file.emitters.size()));
    for (const Emitter& emitter : file.emitters)
        writer.emitter(emitter);
    writer.u32(file.tailValue);
    writer.values(file.tailBlocks);
    return std::move(writer.out);
}

} // namespace NX2::particles
