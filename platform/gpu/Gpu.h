// The graphics device layer: a small device-shaped API (adapters, a device, textures, surfaces,
// dynamic buffers, fixed-function states) that the renderer draws through. It runs over OpenGL in
// an SDL2 window; nothing of either shows here, so the engine above stays free of both.
//
// Conventions the renderer relies on:
// - Pixels are 0xAARRGGBB words, little-endian in memory (bytes B, G, R, A), row 0 at the top.
// - A pixel's centre lies on integer coordinates: a vertex at (x, y) after the viewport transform
//   sits on the centre of pixel (x, y); texel centres lie at (i + 0.5) / size.
// - Objects are counted explicitly: every create or get hands out one reference that the caller
//   gives back with release(); a texture's level surfaces share their texture's count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace NX2::gpu {

// The window a device presents into: the native handle of platform::Window. Opaque here.
struct NativeWindow;
inline NativeWindow* nativeWindow(void* handle) { return static_cast<NativeWindow*>(handle); }

enum class Result {
    Ok,
    Failed,
    InvalidCall,
    NotAvailable,
    OutOfVideoMemory,
    DeviceLost,      // lost and cannot be reset yet
    DeviceNotReset,  // lost, may be reset now
};

inline bool succeeded(Result r) { return r == Result::Ok; }

enum class Format { Unknown, A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, P8, D16 };
enum class Pool { Default, Managed, SystemMem };
enum class ResourceType { Surface, Texture };

// Usage bits of created objects.
enum : uint32_t {
    UsageRenderTarget = 1,
    UsageDynamic = 2,
    UsageWriteOnly = 4,
    UsageSoftwareProcessing = 8,
};

// Lock bits.
enum : uint32_t {
    LockReadOnly = 1,
    LockDiscard = 2,
    LockNoOverwrite = 4,
    LockNoDirtyUpdate = 8,
};

// Clear bits.
enum : uint32_t {
    ClearTarget = 1,
    ClearZBuffer = 2,
};

enum class RenderState {
    ZEnable,
    Lighting,
    AlphaBlendEnable,
    SrcBlend,
    DestBlend,
    BlendOp,
    SeparateAlphaBlendEnable,
    SrcBlendAlpha,
    DestBlendAlpha,
    BlendOpAlpha,
    CullMode,
    Count
};

enum Blend : uint32_t {
    BlendZero = 1,
    BlendOne = 2,
    BlendSrcColor = 3,
    BlendInvSrcColor = 4,
    BlendSrcAlpha = 5,
    BlendInvSrcAlpha = 6,
    BlendDestAlpha = 7,
    BlendInvDestAlpha = 8,
    BlendDestColor = 9,
    BlendInvDestColor = 10,
};

enum BlendOperation : uint32_t {
    BlendOpAdd = 1,
    BlendOpSubtract = 2,
    BlendOpRevSubtract = 3,
    BlendOpMin = 4,
    BlendOpMax = 5,
};

enum Cull : uint32_t { CullNone = 1, CullClockwise = 2, CullCounterClockwise = 3 };

enum class SamplerState { MagFilter, MinFilter, AddressU, AddressV, Count };
enum Filter : uint32_t { FilterNone = 0, FilterPoint = 1, FilterLinear = 2 };
enum Address : uint32_t { AddressWrap = 1, AddressMirror = 2, AddressClamp = 3 };

enum class StageState { ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2, Count };
enum StageOp : uint32_t { OpDisable = 1, OpSelectArg1 = 2, OpSelectArg2 = 3, OpModulate = 4 };
// On stage 0 "current" is the diffuse colour.
enum StageArg : uint32_t { ArgDiffuse = 0, ArgCurrent = 1, ArgTexture = 2 };

enum class TransformKind { World, View, Projection };

enum class PrimitiveType { TriangleList, TriangleStrip, TriangleFan, LineList, LineStrip };

// The vertex layouts the engine draws with.
enum class VertexLayout {
    Engine,          // 24 bytes: float x, y, z; packed ARGB colour; float u, v
    PreTransformed,  // 28 bytes: float x, y, z, rhw (screen pixels); packed ARGB colour; float u, v
};

struct EngineVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(EngineVertex) == 24);

struct PreTransformedVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(PreTransformedVertex) == 28);

// Row-vector convention: a point p maps to p × world × view × projection; m[row][column].
struct Matrix {
    float m[4][4] = {};
    static Matrix identity();
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
    Format format = Format::Unknown;
};

struct Caps {
    int maxTextureWidth = 0;
    int maxTextureHeight = 0;
    bool powerOfTwoTextures = false;
    bool squareOnlyTextures = false;
    bool separateAlphaBlend = false;
    bool hardwareTransform = false;
    // Texture units one draw may read, the texture chosen per vertex: consecutive draws that
    // differ only in their texture reach the driver as one. 0: as many as the driver offers.
    int textureUnits = 0;
    // Layers of one array texture that consecutive draws of different pictures of one size may
    // share, each vertex choosing its layer, so that they reach the driver as one draw. 0: as many
    // as the driver offers; 1: pictures are never shared that way.
    int textureLayers = 0;
};

struct AdapterIdentifier {
    std::string driver;
    std::string description;
};

struct PresentParameters {
    int backBufferWidth = 0;   // 0: the window's size
    int backBufferHeight = 0;
    Format backBufferFormat = Format::X8R8G8B8;
    bool windowed = true;
    bool autoDepthStencil = false;
    Format autoDepthStencilFormat = Format::D16;
    NativeWindow* window = nullptr;  // none: the device makes a hidden window of its own
    bool vsync = false;
};

// Counts of what reached the device, for tests of the renderer's state caching.
struct Counters {
    uint64_t stateChanges = 0;   // render, sampler and texture-stage states set
    uint64_t textureBinds = 0;   // setTexture calls
    uint64_t renderTargetSwitches = 0;
    uint64_t draws = 0;          // draw calls made on the device
    uint64_t deviceDraws = 0;    // draws sent to the driver, after merging neighbours
    uint64_t glStateCalls = 0;   // state, binding and uniform calls sent to the driver
    uint64_t presents = 0;
    uint64_t clears = 0;
    uint64_t resets = 0;         // successful resets
    uint64_t programsCompiled = 0;  // the device's own programs compiled from their sources
    uint64_t programsLoaded = 0;    // ... and loaded from what an earlier run stored
    uint64_t bufferStorageBytes = 0;  // driver storage made for vertex and index buffers
};

// The cursor image last given to the device and whether it is shown.
struct CursorInfo {
    int width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<uint32_t> pixels;
    bool shown = false;
    bool reachedWindow = false;  // the display's pointer is it now (off-screen displays have no cursor)
};

// Operations whose failure can be injected.
enum class FaultOp {
    CreateManagedTexture,
    CreateSystemTexture,
    CreateDefaultTexture,  // render-target and other default-pool textures
    CreateSurface,
    CreateVertexBuffer,
    CreateIndexBuffer,
    GetSurfaceLevel,
    LockTexture,
    UnlockTexture,
    LockSurface,
    LockBuffer,
    UnlockBuffer,
    Clear,
    ColorFill,
    UpdateSurface,
    UpdateTexture,
    GetRenderTargetData,
    GetRenderTarget,
    Count
};

class Unknown {
public:
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;
    virtual int addRef() = 0;
    virtual int release() = 0;  // answers the count left

protected:
    Unknown() = default;
    virtual ~Unknown() = default;
};

struct LockedRect {
    int pitch = 0;
    void* bits = nullptr;
};

class Surface : public Unknown {
public:
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual Format format() const = 0;
    virtual Pool pool() const = 0;
    virtual uint32_t usage() const = 0;
    // Only system-memory surfaces and levels of managed or system textures can be locked.
    virtual Result lockRect(LockedRect& out, const Rect* rect, uint32_t flags) = 0;
    virtual Result unlockRect() = 0;
};

class Texture : public Unknown {
public:
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int levelCount() const = 0;
    virtual Format format() const = 0;
    virtual Pool pool() const = 0;
    virtual uint32_t usage() const = 0;
    virtual Result getSurfaceLevel(int level, Surface*& out) = 0;
    virtual Result lockRect(int level, LockedRect& out, const Rect* rect, uint32_t flags) = 0;
    virtual Result unlockRect(int level) = 0;
    virtual void addDirtyRect(const Rect* rect) = 0;
};

class VertexBuffer : public Unknown {
public:
    virtual int size() const = 0;  // bytes
    // offset and size in bytes; size 0 locks to the end
    virtual Result lock(int offset, int size, void*& data, uint32_t flags) = 0;
    virtual Result unlock() = 0;
};

class IndexBuffer : public Unknown {
public:
    virtual int size() const = 0;  // bytes of 16-bit indices
    virtual Result lock(int offset, int size, void*& data, uint32_t flags) = 0;
    virtual Result unlock() = 0;
};

// A vertex or pixel program compiled from GLSL source. A shader stands in for one half of the
// fixed-function pipeline: the other half stays the device's own unless a shader of that stage is
// bound too. What a source may use (it names its own #version, 1.30 or later, and starts at main):
// - Vertex shaders read the attributes `aPosition` (vec4: x, y, z and 1; screen pixels x, y, z,
//   rhw for pre-transformed vertices), `aColour` (vec4 of the packed colour's bytes B, G, R, A: use
//   aColour.bgra) and `aUV` (vec2), and the uniforms `uMatrix` (mat4, world × view × projection for
//   uMatrix * vec4(aPosition.xyz, 1.0)), `uViewport` (vec4: x, y, width, height in pixels) and
//   `uPreTransformed` (bool). They write `vColour` (vec4, RGBA) and `vUV` (vec2), and gl_Position
//   as the device's own does: after uMatrix, p.y = -p.y; p.xy += p.w / uViewport.zw;
//   p.z = p.z * 2.0 - p.w (rows run top-down, pixel centres on integers).
// - Pixel shaders read `vColour` and `vUV`, the uniforms `uTexture` (sampler2D, stage 0) and
//   `uTextured` (bool: a texture is bound), and write `fragColour` (vec4, RGBA).
// A source that does not compile, or does not link with the device's other half, gives a shader
// whose usable() answers false and whose log() holds the compiler's or linker's messages; binding
// it draws as if none were bound.
enum class ShaderStage { Vertex, Pixel };

class Shader : public Unknown {
public:
    virtual ShaderStage stage() const = 0;
    virtual bool usable() const = 0;
    virtual const std::string& log() const = 0;
};

class Device : public Unknown {
public:
    virtual Result testCooperativeLevel() = 0;
    virtual Result reset(const PresentParameters& params) = 0;
    virtual const PresentParameters& presentParameters() const = 0;
    virtual Result present() = 0;
    virtual Result beginScene() = 0;
    virtual Result endScene() = 0;

    virtual Result clear(uint32_t flags, uint32_t colour, float z) = 0;
    virtual Result colorFill(Surface* surface, const Rect* rect, uint32_t colour) = 0;

    virtual Result getBackBuffer(Surface*& out) = 0;
    virtual Result getRenderTarget(int index, Surface*& out) = 0;
    virtual Result setRenderTarget(int index, Surface* surface) = 0;
    virtual Result getRenderTargetData(Surface* renderTarget, Surface* systemSurface) = 0;
    virtual Result updateSurface(Surface* source, const Rect* sourceRect, Surface* destination, int destX, int destY) = 0;
    virtual Result updateTexture(Texture* source, Texture* destination) = 0;

    virtual Result setRenderState(RenderState state, uint32_t value) = 0;
    virtual uint32_t getRenderState(RenderState state) const = 0;
    virtual Result setSamplerState(int sampler, SamplerState state, uint32_t value) = 0;
    virtual uint32_t getSamplerState(int sampler, SamplerState state) const = 0;
    virtual Result setTextureStageState(int stage, StageState state, uint32_t value) = 0;
    virtual uint32_t getTextureStageState(int stage, StageState state) const = 0;
    virtual Result setTransform(TransformKind kind, const Matrix& matrix) = 0;
    virtual Matrix getTransform(TransformKind kind) const = 0;
    virtual Result setViewport(const Viewport& viewport) = 0;
    virtual Viewport getViewport() const = 0;
    virtual Result setTexture(int stage, Texture* texture) = 0;
    // Null binds the device's own half of that stage. Shaders survive a reset; their bindings do not.
    virtual Result setVertexShader(Shader* shader) = 0;
    virtual Result setPixelShader(Shader* shader) = 0;

    virtual Result setVertexLayout(VertexLayout layout) = 0;
    virtual Result setStreamSource(VertexBuffer* buffer, int offset, int stride) = 0;
    virtual Result setIndices(IndexBuffer* buffer) = 0;
    virtual Result drawPrimitive(PrimitiveType type, int startVertex, int primitiveCount) = 0;
    virtual Result drawIndexedPrimitive(PrimitiveType type, int baseVertex, int minVertex, int vertexCount,
                                        int startIndex, int primitiveCount) = 0;

    virtual Result createTexture(int width, int height, int levels, uint32_t usage, Format format, Pool pool,
                                 Texture*& out) = 0;
    virtual Result createOffscreenPlainSurface(int width, int height, Format format, Pool pool, Surface*& out) = 0;
    virtual Result createVertexBuffer(int bytes, uint32_t usage, Pool pool, VertexBuffer*& out) = 0;
    virtual Result createIndexBuffer(int bytes, uint32_t usage, Pool pool, IndexBuffer*& out) = 0;
    // Compiles the source; one that fails still gives a shader, unusable, with its log.
    virtual Result createShader(ShaderStage stage, const std::string& source, Shader*& out) = 0;

    // A 32-bit surface (A8R8G8B8) shown as the mouse cursor with its hot spot.
    virtual Result setCursorProperties(int hotX, int hotY, Surface* image) = 0;
    virtual bool showCursor(bool show) = 0;  // answers whether it was shown
    virtual CursorInfo cursor() const = 0;
    virtual Result evictManagedResources() = 0;

    virtual int adapter() const = 0;
    virtual Caps caps() const = 0;

    // Test support: the device answers lost until `lostQueries` cooperative-level tests have seen
    // it, then not-reset until a reset succeeds.
    virtual void injectDeviceLoss(int lostQueries = 1) = 0;
    virtual void injectFault(FaultOp op, int times) = 0;
    // The next `times` creations of default-pool objects answer OutOfVideoMemory.
    virtual void injectOutOfVideoMemory(int times) = 0;
    virtual Counters& counters() = 0;
    virtual int liveObjects(Pool pool) const = 0;
    // What was last presented to the window, as 0xAARRGGBB rows from the top (read from the window).
    virtual bool readWindow(std::vector<uint32_t>& pixels, int& width, int& height) = 0;
};

// What a fixture adapter reports; each failing call answers Failed.
struct FixtureAdapter {
    DisplayMode desktop{1024, 768, 60, Format::X8R8G8B8};
    std::vector<DisplayMode> modes{{1024, 768, 60, Format::X8R8G8B8}};
    Caps caps{4096, 4096, false, false, true, true};
    AdapterIdentifier identifier{"fixture", "Fixture adapter"};
    bool failDesktopMode = false;
    bool failCaps = false;
    bool failModes = false;  // enumerating a mode fails
    bool failIdentifier = false;
    bool failFormatCheck = false;
    int failCreateDevice = 0;  // creations failing before one succeeds; -1: always
};

struct FixtureConfig {
    std::vector<FixtureAdapter> adapters;
    int windowAdapter = 0;  // the adapter that shows every window
};

class Factory : public Unknown {
public:
    virtual int adapterCount() const = 0;
    virtual int adapterOfWindow(NativeWindow* window) const = 0;  // -1 when unknown
    virtual Result adapterDisplayMode(int adapter, DisplayMode& out) const = 0;
    virtual int adapterModeCount(int adapter, Format format) const = 0;
    virtual Result enumAdapterModes(int adapter, Format format, int index, DisplayMode& out) const = 0;
    virtual Result deviceCaps(int adapter, Caps& out) const = 0;
    virtual Result adapterIdentifier(int adapter, AdapterIdentifier& out) const = 0;
    virtual Result checkDeviceFormat(int adapter, Format adapterFormat, uint32_t usage, ResourceType type,
                                     Format format) const = 0;
    virtual Result createDevice(int adapter, const PresentParameters& params, Device*& out) = 0;
    // The caps every adapter reports from now on (tests of small or odd hardware).
    virtual void overrideCaps(const Caps& caps) = 0;
};

// Times a device was used after the window it draws on was destroyed, in this process. Such a use
// touches nothing of the window (the device logs it once); the count is for the checks that GPU
// objects go before their window.
uint64_t callsOnDestroyedWindows();

// The real backend over the display; null when no display or OpenGL can be had.
Factory* createFactory();
// Tests put another maker in place of the real backend (a fixture, or null for a missing backend);
// an empty function restores the real one.
void setFactoryMaker(std::function<Factory*()> maker);
// Adapters as configured; devices are still real, on the off-screen or real display.
Factory* createFixtureFactory(const FixtureConfig& config);

// A held reference that gives itself back.
template <typename T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* taken) : ptr_(taken) {}
    Ref(const Ref& other) : ptr_(other.ptr_) { if (ptr_) ptr_->addRef(); }
    Ref(Ref&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    Ref& operator=(Ref other) noexcept { std::swap(ptr_, other.ptr_); return *this; }
    ~Ref() { reset(); }
    void reset() { if (ptr_) std::exchange(ptr_, nullptr)->release(); }
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    T*& out() { reset(); return ptr_; }  // for create calls that fill a pointer
    T* detach() { return std::exchange(ptr_, nullptr); }

private:
    T* ptr_ = nullptr;
};

} // namespace NX2::gpu
