// Internal to platform/gpu: the OpenGL implementation of the device layer.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include "platform/gpu/ZeroedAllocator.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gpu/GlProgramStore.h"
#include "platform/gpu/GlState.h"
#include "platform/gpu/Gpu.h"

namespace NX2::gpu {

class GlDevice;
class GlTexture;

// An array texture whose layers hold pictures of one size, format and level count, each picture
// seeing its layer through a view of its own: draws of different pictures in it become one draw.
struct GlLayerPage {
    GLuint array = 0;
    int width = 0, height = 0, levels = 0;
    Format format = Format::Unknown;
    std::vector<GlTexture*> layers;  // by layer; null where free
    int used = 0;
    int freeLayer() const;  // -1 when full
};

// Counting shared by every object: user references (handed out, given back with release) and
// device bindings (what the device holds while something is bound). An object lives while either
// is above zero; only user references decide what counts as alive for a reset.
class GlObject {
public:
    GlObject(GlDevice* device, Pool pool, bool counted, int initialRefs);
    virtual ~GlObject() = default;
    int addUserRef();
    int releaseUserRef();
    // Device bindings; a texture level binds its texture.
    virtual void hold() { ++binds_; }
    virtual void drop();
    int userRefs() const { return refs_; }
    GlDevice* device() const { return device_; }

protected:
    GlDevice* device_;
    Pool pool_;

private:
    int refs_;
    int binds_ = 0;
    bool counted_;
};

int bytesPerPixel(Format format);
bool isColourFormat(Format format);
// How GL stores a colour format.
GLenum internalFormat(Format format);

using PixelBuffer = std::vector<uint32_t, ZeroedAllocator<uint32_t>>;

// A surface: standalone (back buffer, offscreen plain) or one level of a texture, whose count it shares.
class GlSurface final : public Surface, public GlObject {
public:
    // A back buffer `inWindow` is the window's own framebuffer rather than a texture of its own.
    GlSurface(GlDevice* device, GlTexture* container, int level, int width, int height, Format format, Pool pool,
              uint32_t usage, bool backBuffer, bool inWindow = false);
    ~GlSurface() override;

    int addRef() override;
    int release() override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    Format format() const override { return format_; }
    Pool pool() const override { return pool_; }
    uint32_t usage() const override { return usage_; }
    Result lockRect(LockedRect& out, const Rect* rect, uint32_t flags) override;
    Result unlockRect() override;

    bool isRenderTarget() const { return (usage_ & UsageRenderTarget) || backBuffer_; }
    bool isBackBuffer() const { return backBuffer_; }
    // The window's framebuffer: GL's rows run bottom-up there, where every texture's run top-down.
    bool isInWindow() const { return inWindow_; }
    // The GL row of the band of `rows` rows whose top row is `top`.
    int glRow(int top, int rows) const { return inWindow_ ? height_ - top - rows : top; }
    // A managed level's pixels live in GL once uploaded; asking for them reads them back.
    bool hasPixels() const { return !pixels_.empty() || pixelsInGl_; }
    PixelBuffer& pixels()
    {
        restorePixels();
        return pixels_;
    }
    GLuint glTexture() const;
    int level() const { return level_; }
    GlTexture* container() const { return container_; }
    GLuint framebuffer();  // made on first use; binds it to GL_FRAMEBUFFER
    void attachDepth(GLuint renderbuffer);
    void hold() override;
    void drop() override;
    // The CPU copy into the GL storage; makes the storage from it when `allocate`. Nothing
    // without a CPU copy: the storage already holds the pixels.
    void uploadPixels(bool allocate);
    // Frees the CPU copy of an uploaded managed level; restorePixels() reads it back from GL.
    void dropPixels();
    void restorePixels();
    void readPixels(PixelBuffer& out);  // the GL storage into `out`
    bool isLocked() const { return locked_; }

private:
    GlTexture* container_;
    int level_;
    int width_, height_;
    Format format_;
    uint32_t usage_;
    bool backBuffer_;
    bool inWindow_;
    PixelBuffer pixels_;  // system memory keeps its pixels here, a managed level until uploaded
    bool pixelsInGl_ = false;
    GLuint ownTexture_ = 0;         // standalone default-pool storage
    GLuint fbo_ = 0;
    bool locked_ = false;
    bool lockWrites_ = false;
};

class GlTexture final : public Texture, public GlObject {
public:
    GlTexture(GlDevice* device, int width, int height, int levels, uint32_t usage, Format format, Pool pool);
    ~GlTexture() override;

    int addRef() override { return addUserRef(); }
    int release() override { return releaseUserRef(); }
    int width() const override { return width_; }
    int height() const override { return height_; }
    int levelCount() const override { return static_cast<int>(levels_.size()); }
    Format format() const override { return format_; }
    Pool pool() const override { return pool_; }
    uint32_t usage() const override { return usage_; }
    Result getSurfaceLevel(int level, Surface*& out) override;
    Result lockRect(int level, LockedRect& out, const Rect* rect, uint32_t flags) override;
    Result unlockRect(int level) override;
    void addDirtyRect(const Rect* rect) override;

    GLuint glTexture() const { return texture_; }
    GlSurface* level(int index) { return levels_[index].get(); }
    // The page whose layer holds the picture, null while it has storage of its own.
    GlLayerPage* page() const { return page_; }
    int layer() const { return layer_; }
    // Moves the picture, as it stands, into a free layer of the page; its GL name changes.
    void moveToLayer(GlLayerPage& page, int layer);
    bool isLocked() const;
    // Managed levels written since their last upload go up again after eviction or a reset; the
    // others are kept by GL itself, which loses nothing in either.
    void evict() { resident_ = false; }
    void makeResident();

private:
    int width_, height_;
    uint32_t usage_;
    Format format_;
    GLuint texture_ = 0;
    bool resident_ = true;
    // A managed texture's GL storage is made by its first upload, from its pixels, rather than
    // made empty (and cleared by the driver) and then filled.
    bool storageMade_ = true;
    std::vector<std::unique_ptr<GlSurface>> levels_;
    GlLayerPage* page_ = nullptr;
    int layer_ = -1;
};

// The CPU copy of a vertex or index buffer and the part of it GL has not seen yet. Draws send
// only written bytes they read; a discarding lock gives GL fresh storage, so filling the next
// batch never waits for draws still reading the last one.
class GlBufferStore {
public:
    // Zeroed by calloc, which takes fresh pages for a large buffer rather than writing zeros
    // over it: the frame's big shared buffers cost memory only where they are written.
    explicit GlBufferStore(int bytes);
    int size() const { return size_; }
    uint8_t* data() { return data_.get(); }
    const uint8_t* data() const { return data_.get(); }
    // Notes what a lock of [offset, offset + size) may write.
    void noteWrite(int offset, int size, uint32_t flags);
    // Sends the written bytes of [begin, end) to the buffer bound at `target`; answers the bytes of
    // new GL storage it made for them (0 when the storage in hand served).
    int upload(GLenum target, int begin, int end);
    // Bytes of GL storage made so far (0 before the first upload).
    int glSize() const { return glSize_; }
    // GL storage grows to the next power of two a draw reaches, from this size up to the buffer's.
    static constexpr int kFirstGlSize = 64 * 1024;
    GLuint name = 0;

private:
    struct Free {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    int size_;
    std::unique_ptr<uint8_t[], Free> data_;
    int dirtyBegin_ = 0, dirtyEnd_ = 0;
    bool orphaned_ = true;  // GL storage is made on the first upload
    // GL storage covers [0, glSize_): a frame that reads only the first vertices of a large shared
    // buffer makes the driver allocate (and clear, page by page) only what it reads.
    int glSize_ = 0;
};

class GlVertexBuffer final : public VertexBuffer, public GlObject {
public:
    GlVertexBuffer(GlDevice* device, int bytes, Pool pool);
    ~GlVertexBuffer() override;
    int addRef() override { return addUserRef(); }
    int release() override { return releaseUserRef(); }
    int size() const override { return store_.size(); }
    Result lock(int offset, int size, void*& data, uint32_t flags) override;
    Result unlock() override;

    GLuint glBuffer() const { return store_.name; }
    // Sends the written bytes of [begin, end) to GL before a draw reads them.
    void upload(int begin, int end);

private:
    GlBufferStore store_;
    bool locked_ = false;
};

class GlIndexBuffer final : public IndexBuffer, public GlObject {
public:
    GlIndexBuffer(GlDevice* device, int bytes, Pool pool);
    ~GlIndexBuffer() override;
    int addRef() override { return addUserRef(); }
    int release() override { return releaseUserRef(); }
    int size() const override { return store_.size(); }
    Result lock(int offset, int size, void*& data, uint32_t flags) override;
    Result unlock() override;
    const uint16_t* indices() const { return reinterpret_cast<const uint16_t*>(store_.data()); }
    int count() const { return store_.size() / 2; }
    // Binds the buffer as the element source and sends the written indices of [first, first + count).
    void upload(int first, int count);

private:
    GlBufferStore store_;
    bool locked_ = false;
};

// A compiled vertex or pixel shader (GlShaders.cpp); not counted as a live object, so it never
// stands in the way of a reset.
class GlShader final : public Shader, public GlObject {
public:
    GlShader(GlDevice* device, ShaderStage stage, GLuint shader, std::string log);
    ~GlShader() override;
    int addRef() override { return addUserRef(); }
    int release() override { return releaseUserRef(); }
    ShaderStage stage() const override { return stage_; }
    bool usable() const override { return usable_; }
    const std::string& log() const override { return log_; }

    GLuint glShader() const { return shader_; }
    void markUnusable(std::string log);

private:
    ShaderStage stage_;
    GLuint shader_;
    std::string log_;
    bool usable_;
};

// A GL shader object, 0 when the source does not compile; the compiler's messages go to log.
GLuint compileShader(GLenum kind, const char* source, std::string* log);

// What the factory hands a device about its adapter.
struct AdapterInfo {
    int adapter = 0;
    Caps caps;
};

class GlDevice final : public Device {
public:
    GlDevice(Factory* factory, const AdapterInfo& adapter);
    ~GlDevice() override;
    // spare: a context made earlier that this device takes over when its window can use it
    // (deleted otherwise); null to make one.
    Result init(const PresentParameters& params, SDL_GLContext spare = nullptr);

    int addRef() override { return ++refs_; }
    int release() override;

    Result testCooperativeLevel() override;
    Result reset(const PresentParameters& params) override;
    const PresentParameters& presentParameters() const override { return params_; }
    Result present() override;
    Result beginScene() override;
    Result endScene() override;
    Result clear(uint32_t flags, uint32_t colour, float z) override;
    Result colorFill(Surface* surface, const Rect* rect, uint32_t colour) override;
    Result getBackBuffer(Surface*& out) override;
    Result getRenderTarget(int index, Surface*& out) override;
    Result setRenderTarget(int index, Surface* surface) override;
    Result getRenderTargetData(Surface* renderTarget, Surface* systemSurface) override;
    Result updateSurface(Surface* source, const Rect* sourceRect, Surface* destination, int destX, int destY) override;
    Result updateTexture(Texture* source, Texture* destination) override;
    Result setRenderState(RenderState state, uint32_t value) override;
    uint32_t getRenderState(RenderState state) const override;
    Result setSamplerState(int sampler, SamplerState state, uint32_t value) override;
    uint32_t getSamplerState(int sampler, SamplerState state) const override;
    Result setTextureStageState(int stage, StageState state, uint32_t value) override;
    uint32_t getTextureStageState(int stage, StageState state) const override;
    Result setTransform(TransformKind kind, const Matrix& matrix) override;
    Matrix getTransform(TransformKind kind) const override;
    Result setViewport(const Viewport& viewport) override;
    Viewport getViewport() const override { return viewport_; }
    Result setTexture(int stage, Texture* texture) override;
    Result setVertexLayout(VertexLayout layout) override;
    Result setStreamSource(VertexBuffer* buffer, int offset, int stride) override;
    Result setIndices(IndexBuffer* buffer) override;
    Result drawPrimitive(PrimitiveType type, int startVertex, int primitiveCount) override;
    Result drawIndexedPrimitive(PrimitiveType type, int baseVertex, int minVertex, int vertexCount, int startIndex,
                                int primitiveCount) override;
    Result createTexture(int width, int height, int levels, uint32_t usage, Format format, Pool pool,
                         Texture*& out) override;
    Result createOffscreenPlainSurface(int width, int height, Format format, Pool pool, Surface*& out) override;
    Result createVertexBuffer(int bytes, uint32_t usage, Pool pool, VertexBuffer*& out) override;
    Result createIndexBuffer(int bytes, uint32_t usage, Pool pool, IndexBuffer*& out) override;
    Result createShader(ShaderStage stage, const std::string& source, Shader*& out) override;
    Result setVertexShader(Shader* shader) override;
    Result setPixelShader(Shader* shader) override;
    Result setCursorProperties(int hotX, int hotY, Surface* image) override;
    bool showCursor(bool show) override;
    CursorInfo cursor() const override;
    Result evictManagedResources() override;
    int adapter() const override { return adapter_.adapter; }
    Caps caps() const override { return adapter_.caps; }
    void injectDeviceLoss(int lostQueries) override;
    void injectFault(FaultOp op, int times) override;
    void injectOutOfVideoMemory(int times) override { outOfVideoMemory_ = times; }
    Counters& counters() override { return counters_; }
    int liveObjects(Pool pool) const override { return live_[static_cast<int>(pool)]; }
    bool readWindow(std::vector<uint32_t>& pixels, int& width, int& height) override;

    // For the objects.
    bool fault(FaultOp op);
    void makeCurrent();
    // Whether the window the context draws on still exists (counted and logged when not).
    bool windowStands();
    void countLive(Pool pool, int delta) { live_[static_cast<int>(pool)] += delta; }
    void addTexture(GlTexture* texture) { textures_.insert(texture); }
    void removeTexture(GlTexture* texture) { textures_.erase(texture); }
    bool isLost() const { return lost_ != LostState::None; }
    GlState& glState() { return state_; }
    // Sends the draws held back for merging; anything that changes what they read calls it first.
    void flushPending();
    int textureUnits() const { return units_; }
    // A picture going away gives its layer back; a page left empty goes too.
    void freeLayer(GlTexture* texture);
    // A shader going away takes the programs made with it along.
    void forgetShader(GlShader* shader);

private:
    enum class LostState { None, Lost, NotReset };

    Result createBackBuffer();
    void releaseBackBuffer();
    void setDefaultStates();
    // The device's own program reading `units` textures in the given form, or the layers of one
    // array texture (layered); made on first use.
    GlProgram* program(int units, Combiner combiner, bool layered = false);
    // The form of the own program that computes what texture stage 0 asks for now.
    Combiner currentCombiner(bool textured) const;
    // Programs of bound shader pairs (GlShaders.cpp): one per pair, made on first use, the
    // device's own half standing in for an unbound or unusable one.
    GLuint linkProgram(GLuint vertex, GLuint pixel, std::string* log, bool retrievable = false);
    // The general form of the own program; should it fail, the textured one made at start.
    GlProgram& generalProgram(int units);
    // A half of the one-unit general program, compiled when a bound shader first needs it.
    GLuint ownHalf(GLenum kind);
    // Where linked programs are kept between runs (empty: nowhere).
    static std::string programFolder();
    void locateUniforms(GlProgram& program);
    bool shaderBound() const;
    // What a draw of `units` textures runs: the bound pair's program, or the device's own.
    GlProgram& drawProgram(int units, bool textured, bool layered = false);
    void unbindShaders();
    void releasePrograms();
    void applyState(GlProgram& program, bool textured);
    Result checkDraw(int firstVertex, int vertexCount) const;
    void pointAttributes();
    bool merges(PrimitiveType type, int baseVertex, int minVertex, int vertexCount, int startIndex,
                GlTexture* texture);
    // Whether the two pictures may share an array texture: managed, of one size, format and level
    // count, small enough that a page of them costs little, while no shader of the caller's reads them.
    bool sharesLayers(const GlTexture* a, const GlTexture* b);
    // Puts the held-back draws' pictures and `texture` into one page, moving what is not there
    // yet; false when there is no room (nothing moves then).
    bool joinByLayer(GlTexture* texture);
    GlLayerPage* newPage(const GlTexture& like);
    void dropShadow();
    // Clip space maps to the window's bottom-up rows, or to a texture's top-down ones.
    void clipOriginFor(const GlSurface& target);
    bool clipControl();
    // Whether the window's framebuffer can be a back buffer of this size.
    bool windowHoldsBackBuffer(int width, int height);
    void reportGlErrors();
    Result checkCreate(Pool pool, FaultOp op);
    template <typename Object>
    void rebind(Object*& slot, Object* value);

    int refs_ = 1;
    Factory* factory_;
    AdapterInfo adapter_;
    PresentParameters params_;
    SDL_Window* window_ = nullptr;
    uint32_t windowId_ = 0;
    bool windowGoneLogged_ = false;
    SDL_Window* ownWindow_ = nullptr;
    SDL_GLContext context_ = nullptr;
    SDL_Cursor* cursor_ = nullptr;
    CursorInfo cursorInfo_;

    GlState state_;
    // By combiner; index k - 1 draws with k texture units, chosen per vertex; made on first use.
    std::array<std::array<GlProgram, GlState::maxUnits>, static_cast<size_t>(Combiner::Count)> programs_{};
    // By combiner: the programs reading the layer of an array texture each vertex chooses.
    std::array<GlProgram, static_cast<size_t>(Combiner::Count)> layerPrograms_{};
    GlProgramStore programStore_;
    // The halves of the one-unit program, kept to pair with a bound shader of the other stage.
    GLuint ownVertex_ = 0;
    GLuint ownPixel_ = 0;
    GlShader* vertexShader_ = nullptr;
    GlShader* pixelShader_ = nullptr;
    std::map<std::pair<GlShader*, GlShader*>, GlProgram> pairPrograms_;
    int units_ = 1;
    // Layers a page may have: 0 where GL has no texture views or the layered programs fail.
    int layers_ = 0;
    std::vector<std::unique_ptr<GlLayerPage>> pages_;
    GLuint vao_ = 0;
    GLuint sampler_ = 0;
    GLuint depth_ = 0;
    // The unit of each vertex of a merged draw, by vertex number from the stream's offset.
    GLuint unitBuffer_ = 0;
    std::vector<uint8_t> units8_;
    int unitBufferSize_ = 0;
    bool unitOrphan_ = true;

    GlSurface* backBuffer_ = nullptr;
    // Whether GL can flip clip space for the window (glClipControl); unknown until asked.
    int clipControl_ = -1;
    GLenum clipOrigin_ = 0;
    GlSurface* renderTarget_ = nullptr;
    GlTexture* texture_ = nullptr;
    GlVertexBuffer* stream_ = nullptr;
    int streamOffset_ = 0;
    int streamStride_ = 0;
    GlIndexBuffer* indices_ = nullptr;
    VertexLayout layout_ = VertexLayout::Engine;

    std::array<uint32_t, static_cast<size_t>(RenderState::Count)> renderStates_{};
    std::array<uint32_t, static_cast<size_t>(SamplerState::Count)> samplerStates_{};
    std::array<uint32_t, static_cast<size_t>(StageState::Count)> stageStates_{};
    std::array<Matrix, 3> transforms_{};
    Matrix combined_;
    bool combinedStale_ = true;
    Viewport viewport_;
    bool inScene_ = false;

    // Indexed triangle lists held back while the next draw may join them: one index run over one
    // base vertex, the same states, each draw's texture on a unit of its own, or all of them
    // layers of one page, each draw's vertices choosing their layer.
    struct PendingDraw {
        int unit, minVertex, vertexCount;  // unit: the unit, or the layer in a page
    };
    struct Pending {
        bool active = false;
        GLenum mode = GL_TRIANGLES;
        bool textured = false;
        int baseVertex = 0, firstIndex = 0, indexCount = 0;
        int low = 0, high = 0;  // the union of the draws' vertex ranges
        std::vector<GlTexture*> textures;  // held until sent; by unit unless in a page
        GlLayerPage* page = nullptr;
        std::vector<PendingDraw> draws;
    } pending_;

    LostState lost_ = LostState::None;
    int lostQueries_ = 0;
    std::array<int, static_cast<size_t>(FaultOp::Count)> faults_{};
    int outOfVideoMemory_ = 0;
    Counters counters_;
    std::array<int, 3> live_{};
    std::set<GlTexture*> textures_;
};

SDL_Window* windowOf(NativeWindow* window);
NativeWindow* nativeOf(SDL_Window* window);
Format formatOfSdl(uint32_t sdlFormat);
bool createContext(SDL_Window* window, SDL_GLContext& context);
bool readWindowFromDisplay(SDL_Window* window, std::vector<uint32_t>& pixels, int width, int height);

} // namespace NX2::gpu
