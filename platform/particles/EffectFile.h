#pragma once
// A particle effect file in memory: its mesh section (embedded bitmaps, materials, triangle meshes,
// mesh instances), the shapes particles are drawn with, and the named emitters with their layers.
// loadEffectFile reads and validates the little-endian file layout; writeEffectFile writes the same
// layout back (tests, fuzz corpus, the data generator). References between records are kept as the
// ids read plus a link to the first record of that id, null when none has it.

#include "platform/particles/Device.h"
#include "platform/particles/FileIO.h"
#include "platform/particles/Values.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NX2::particles {

constexpr uint32_t EFFECT_FILE_MAGIC = 0x4F525950;   // "PYRO"
constexpr uint32_t EFFECT_FILE_VERSION = 0x24000;
// Sub-emitters nest no deeper than this: the reader recurses once per level.
constexpr int32_t MAX_SUB_EMITTER_DEPTH = 16;
constexpr uint32_t MAX_MAP_CHANNELS = 128;

struct BitmapRecord {
    uint32_t id = 0;
    std::string name;
    std::vector<uint8_t> image;
    // Made by the texture pass: the decoded pixels and the device bitmap over them.
    std::vector<uint32_t> pixels;
    std::unique_ptr<Bitmap> deviceBitmap;
};

struct MaterialMap {
    std::array<uint32_t, 5> values{};
    uint32_t bitmapId = 0;
    const BitmapRecord* bitmap = nullptr;
};

struct Material {
    uint32_t id = 0;
    std::array<uint32_t, 13> values{};
    std::optional<MaterialMap> firstMap;
    std::optional<MaterialMap> secondMap;
};

struct Vector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct TexCoord {
    float u = 0.0f, v = 0.0f;
};

using Triangle = std::array<uint32_t, 3>;

struct MapChannel {
    std::vector<TexCoord> texCoords;
    std::vector<Triangle> faces;
};

struct GeomObject {
    static constexpr uint32_t KIND = 1;
    uint32_t id = 0;
    std::string name;
    std::array<uint32_t, 12> matrix{};
    std::vector<Vector3> vertices;
    std::vector<Triangle> faces;
    std::vector<MapChannel> channels;
    uint32_t materialId = 0;
    const Material* material = nullptr;
    // Three MeshVertex per face; empty without channel 0 covering every face, or without a device.
    std::unique_ptr<iVertexBuffer> vertexBuffer;
    std::unique_ptr<iIndexBuffer> indexBuffer;
};

struct MeshInstance {
    uint32_t id = 0;
    uint32_t objectId = 0;
    const GeomObject* object = nullptr;
    std::array<uint32_t, 3> values{};
};

struct MeshSection {
    std::vector<BitmapRecord> bitmaps;
    std::vector<Material> materials;
    std::vector<GeomObject> objects;
    std::vector<MeshInstance> instances;
};

struct ShapeFrame {
    std::vector<uint8_t> image;
    std::array<uint32_t, 2> values{};
    std::unique_ptr<iTexture> texture;
};

struct Shape {
    std::string name;
    uint32_t id = 0;
    std::vector<ShapeFrame> frames;
    // Passes through the frames; 0 runs on for ever.
    int32_t loopCount = 0;
    // Frames per second of particle age.
    float frameRate = 0.0f;
    uint8_t reverse = 0;
    uint8_t pingPong = 0;

    // The frame a particle of that age shows; 0 for a shape of one frame or none.
    uint32_t frameIndex(float age) const;
};

struct Emitter;

struct Layer {
    bool hasShape = false;
    uint32_t shapeId = 0;
    const Shape* shape = nullptr;
    std::string name;
    // Layer flag 1 draws additively (destination factor one), flag 8 with source alpha; flags 4 to 6
    // are bits 0 to 2 of bits.
    bool flag1 = false;
    std::array<uint32_t, 2> values1{};
    bool flag2 = false, flag3 = false;
    uint32_t bits = 0;
    ColorGradient color;
    std::array<Curve, 23> curves1{};
    uint32_t value3 = 0;
    bool flag7 = false;
    std::array<Curve, 3> curves24{};
    std::vector<Emitter> subEmitters;
    std::array<uint32_t, 4> values4{};
    std::array<Curve, 9> curves27{};
    MeshList meshes;
    bool flag8 = false;
    uint32_t value8 = 0;
    std::array<Curve, 3> curves36{};
    std::array<uint32_t, 2> values9{};

    bool flag4() const { return (bits & 1) != 0; }
    bool flag5() const { return (bits & 2) != 0; }
    bool flag6() const { return (bits & 4) != 0; }
    // Curve n (1 to 38) of the layer.
    const Curve& curve(int n) const;
    Curve& curve(int n);
};

struct Emitter {
    std::array<Curve, 15> curves1{};
    std::array<uint32_t, 2> values1{};
    Curve curve16;
    std::vector<Layer> layers;
    std::string name;
    std::array<uint32_t, 4> values3{};
    bool flag1 = false;
    uint32_t value7 = 0;
    bool flag2 = false, flag3 = false;
    uint32_t value8 = 0;
    bool flag4 = false;
    std::array<Curve, 3> curves17{};
    uint32_t value9 = 0;
    uint32_t value10 = 0;

    // Curve n (1 to 19) and value n (1 to 10) of the emitter.
    const Curve& curve(int n) const;
    Curve& curve(int n);
    uint32_t value(int n) const;
    void setValue(int n, uint32_t v);
};

class EffectFile {
public:
    MeshSection mesh;
    std::vector<Shape> shapes;
    std::vector<Emitter> emitters;
    // Read and not used; the writer writes them back.
    uint32_t tailValue = 0;
    std::array<uint32_t, 12> tailBlocks{};

    int32_t getEmitterCount() const { return static_cast<int32_t>(emitters.size()); }
    // Null outside 0 to count - 1.
    const Emitter* getEmitter(int32_t index) const;
    // The first top-level emitter of exactly that name; sub-emitters are not found.
    const Emitter* findEmitter(const std::string& name) const;

    // Makes the device bitmaps and textures of every shape frame and the device bitmaps of the
    // embedded bitmaps, named after the prefix. Empty on success, else the message that ended it.
    // A picture that cannot be decoded does not end the pass; refused, when given, receives a line
    // naming it and saying why.
    std::string createTextures(iDevice& device, const std::string& prefix,
                               std::vector<std::string>* refused = nullptr);
    void destroyTextures();

    // Links every reference to the first record of its id (after building records by hand).
    void resolveReferences();
};

// The loaded file, or null with the reason in error. The device, when given, receives the mesh
// vertex buffers.
std::unique_ptr<EffectFile> loadEffectFile(iFileIO& stream, iDevice* device, std::string& error);

// The file's bytes in the layout loadEffectFile reads; version is written as given.
std::vector<uint8_t> writeEffectFile(const EffectFile& file, uint32_t version = EFFECT_FILE_VERSION);

} // namespace NX2::particles
