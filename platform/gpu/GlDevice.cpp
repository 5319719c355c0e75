// The device over OpenGL: fixed-function states kept here and turned into one small shader
// program; the back buffer is an off-screen colour buffer copied to the window on present, so
// its content survives presents as the engine expects.
#include "platform/gpu/GlDevice.h"

#include "platform/os/Folders.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace NX2::gpu {

namespace {

// UNITS is the count of texture units the program chooses from per vertex; with one there is no
// choice to make and no unit attribute. LAYERED programs read one array texture, the attribute
// choosing the layer.
const char* const vertexShaderSource = R"(
in vec4 aPosition;
in vec4 aColour;
in vec2 aUV;
#if UNITS > 1 || LAYERED
in int aUnit;
flat out int vUnit;
#endif
uniform mat4 uMatrix;
uniform vec4 uViewport;
uniform bool uPreTransformed;
uniform bool uLit;
out vec4 vColour;
out vec2 vUV;
void main()
{
    // Packed colours arrive as their bytes B, G, R, A.
    vColour = aColour.bgra;
    // Lighting without lights leaves only the (black) ambient term.
    if (uLit)
        vColour.rgb = vec3(0.0);
    vUV = aUV;
#if UNITS > 1 || LAYERED
    vUnit = aUnit;
#endif
    if (uPreTransformed) {
        // Screen pixels with centres on integers; rows grow downwards like GL's framebuffer rows.
        vec2 p = (aPosition.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;
        gl_Position = vec4(p, aPosition.z * 2.0 - 1.0, 1.0);
    } else {
        vec4 p = uMatrix * vec4(aPosition.xyz, 1.0);
        // Row 0 is the top, and pixel centres sit on integer coordinates: flip y, shift half a pixel.
        p.y = -p.y;
        p.xy += p.w / uViewport.zw;
        p.z = p.z * 2.0 - p.w;
        gl_Position = p;
    }
}
)";

// The pixel half, in one of the forms of Combiner (GlState.h). The general form runs texture
// stage 0 as weights, with no branch per pixel: each operand is one × w.x + diffuse × w.y +
// texel × w.z, and the stage's result is operand 1 × operand 2. The others are the states the
// engine draws nearly everything with, written out so that a pixel costs only what they need.
// SAMPLE reads the texel from the vertex's unit (written out per unit count, since sampler
// arrays take only constant indices here).
const char* const fragmentShaderSource = R"(
in vec4 vColour;
in vec2 vUV;
#if LAYERED
flat in int vUnit;
uniform sampler2DArray uTexture;
#elif UNITS > 1
flat in int vUnit;
uniform sampler2D uTexture[UNITS];
#else
uniform sampler2D uTexture;
#endif
#if COMBINE == 0
uniform vec3 uColour1;
uniform vec3 uColour2;
uniform vec3 uAlpha1;
uniform vec3 uAlpha2;
#endif
out vec4 fragColour;
void main()
{
#if COMBINE == 2
    fragColour = vColour;
#else
    vec4 texel;
    SAMPLE
#if COMBINE == 1
    fragColour = texel * vColour;
#else
    vec3 c = (uColour1.x + uColour1.y * vColour.rgb + uColour1.z * texel.rgb) *
             (uColour2.x + uColour2.y * vColour.rgb + uColour2.z * texel.rgb);
    float a = (uAlpha1.x + uAlpha1.y * vColour.a + uAlpha1.z * texel.a) *
              (uAlpha2.x + uAlpha2.y * vColour.a + uAlpha2.z * texel.a);
    fragColour = vec4(c, a);
#endif
#endif
}
)";

// Prepends a GLSL 1.30 header that defines UNITS, COMBINE and LAYERED, so the #if tests in either
// body see them. It then replaces the first SAMPLE token with the texel read. The vertex body has
// no SAMPLE, so find returns npos and that source passes through unchanged.
std::string shaderSource(const char* body, int units, Combiner combiner, bool layered = false)
{
    // LAYERED is always defined, as 0 or 1, so "#if UNITS > 1 || LAYERED" never meets an undefined
    // name. COMBINE is the numeric value of the Combiner, which the fragment body tests against 0,
    // 1 and 2.
    std::string source = "#version 130\n#define UNITS " + std::to_string(units) + "\n#define COMBINE " +
                         std::to_string(static_cast<int>(combiner)) + "\n#define LAYERED " + (layered ? "1" : "0") +
                         "\n";
    source += body;
    std::string sample;
    if (layered) {
        sample = "texel = texture(uTexture, vec3(vUV, float(vUnit)));";
    } else if (units == 1) {
        sample = "texel = texture(uTexture, vUV);";
    } else {
        // Builds a chain of if / else if / else, one branch per unit. For units = 3 it gives "if
        // (vUnit == 0) …uTexture[0]… else if (vUnit == 1) …uTexture[1]… else …uTexture[2]…", so a
        // unit number past the last reads the last sampler.
        for (int unit = 0; unit < units; ++unit) {
            const std::string n = std::to_string(unit);
            // Every unit but the last gets a test. The first test is a plain "if" and the rest are
            // "else if", so exactly one texel read runs per pixel.
            if (unit + 1 < units)
                sample += (unit ? "else if (vUnit == " : "if (vUnit == ") + n + ") ";
            else
                sample += "else ";
            sample += "texel = texture(uTexture[" + n + "], vUV);\n    ";
        }
    }
    // 6 is the length of "SAMPLE". Only the first occurrence is replaced, and the fragment body
    // holds exactly one.
    const size_t at = source.find("SAMPLE");
    if (at != std::string::npos)
        source.replace(at, 6, sample);
    return source;
}

// Coefficients of the constant 1, the diffuse colour and the texel. An operand is one × w.one +
// diffuse × w.diffuse + texel × w.texel, which is what the general shader computes from the x, y
// and z of uColour1, uColour2, uAlpha1 and uAlpha2.
struct Weights {
    float one, diffuse, texel;
};

// A stage argument as weights; a texture argument without a texture reads as opaque white.
Weights argumentWeights(uint32_t argument, bool hasTexture)
{
    // With a texture, ArgTexture selects the texel. Without one it becomes the constant 1, which
    // is the opaque white the comment above describes. Every other argument value, ArgCurrent
    // included, reads as the diffuse colour.
    if (argument == ArgTexture)
        return hasTexture ? Weights{0, 0, 1} : Weights{1, 0, 0};
    return {0, 1, 0};
}

// The two operands whose product is the stage's result.
std::pair<Weights, Weights> stageWeights(uint32_t op, uint32_t arg1, uint32_t arg2, bool hasTexture)
{
    // The second operand of a select is the constant 1, so the product is just the chosen
    // argument. For example, the default OpModulate with ArgTexture and ArgCurrent on a textured
    // draw gives ({0,0,1}, {0,1,0}), that is texel × diffuse.
    const Weights one{1, 0, 0};
    switch (op) {
    case OpSelectArg1: return {argumentWeights(arg1, hasTexture), one};
    case OpSelectArg2: return {argumentWeights(arg2, hasTexture), one};
    case OpModulate: return {argumentWeights(arg1, hasTexture), argumentWeights(arg2, hasTexture)};
    // Any op not listed here, including disabled, yields diffuse × 1, so the stage passes the
    // vertex colour through untouched.
    default: return {Weights{0, 1, 0}, one};  // disabled: the diffuse colour passes
    }
}

// Exact float comparison is enough here, because every Weights built in this file holds only the
// literals 0 and 1.
bool operator==(const Weights& a, const Weights& b)
{
    return a.one == b.one && a.diffuse == b.diffuse && a.texel == b.texel;
}

// The cheapest program that computes what the stage's weights ask for.
Combiner combinerFor(const std::pair<Weights, Weights>& colour, const std::pair<Weights, Weights>& alpha)
{
    // Both channels must match the same written-out form, or the general form is chosen. Example:
    // colour modulates texture by current, but alpha selects the texture alone. Alpha is then
    // (texel, one), which fits neither pattern, so the result is Combiner::General.
    const Weights one{1, 0, 0}, diffuse{0, 1, 0}, texel{0, 0, 1};
    // The order of the two operands does not matter, because their product commutes: (diffuse,
    // one) and (one, diffuse) both match.
    auto is = [](const std::pair<Weights, Weights>& operands, const Weights& a, const Weights& b) {
        return (operands.first == a && operands.second == b) || (operands.first == b && operands.second == a);
    };
    if (is(colour, diffuse, one) && is(alpha, diffuse, one))
        return Combiner::Diffuse;
    // Needs a texture. Without one, argumentWeights turns the texel into the constant 1, and the
    // pattern fails to match.
    if (is(colour, texel, diffuse) && is(alpha, texel, diffuse))
        return Combiner::TextureTimesDiffuse;
    return Combiner::General;
}

// Unknown blend values fall back to GL_ONE rather than failing the draw.
GLenum glBlendFactor(uint32_t blend)
{
    switch (blend) {
    case BlendZero: return GL_ZERO;
    case BlendOne: return GL_ONE;
    case BlendSrcColor: return GL_SRC_COLOR;
    case BlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendSrcAlpha: return GL_SRC_ALPHA;
    case BlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendDestAlpha: return GL_DST_ALPHA;
    case BlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendDestColor: return GL_DST_COLOR;
    case BlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

// Any operation not listed, including BlendOpAdd, becomes GL_FUNC_ADD.
GLenum glBlendEquationOf(uint32_t op)
{
    switch (op) {
    case BlendOpSubtract: return GL_FUNC_SUBTRACT;
    case BlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOpMin: return GL_MIN;
    case BlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// Only FilterLinear gives linear filtering, and every other value gives nearest. Neither is a
// mipmap filter, so the minification filter built from this samples level 0 only.
GLint glFilter(uint32_t filter)
{
    return filter == FilterLinear ? GL_LINEAR : GL_NEAREST;
}

// Unknown address modes wrap, which matches the AddressWrap default set in setDefaultStates.
GLint glAddress(uint32_t address)
{
    switch (address) {
    case AddressMirror: return GL_MIRRORED_REPEAT;
    case AddressClamp: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// Computes r[i][j] = Σk a[i][k] · b[k][j]. It accumulates into r, so it relies on a newly made
// Matrix being all zeros, which identity() also relies on.
Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// Turns a primitive count into a vertex count. For example, 4 list triangles need 12 vertices, a
// strip or fan of 4 triangles needs 6, 4 list lines need 8, and a 4-segment line strip needs 5. An
// unknown type gives 0, which checkDraw then refuses.
int verticesFor(PrimitiveType type, int primitives)
{
    switch (type) {
    case PrimitiveType::TriangleList: return primitives * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return primitives + 2;
    case PrimitiveType::LineList: return primitives * 2;
    case PrimitiveType::LineStrip: return primitives + 1;
    }
    return 0;
}

// An unknown type falls back to triangles. verticesFor has already given it 0 vertices, so no draw
// reaches this point with it.
GLenum glMode(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    }
    return GL_TRIANGLES;
}

// 24 bytes for the Engine layout: position as 3 floats (bytes 0–11), a packed colour (12–15) and
// UV as 2 floats (16–23). 28 bytes for the pre-transformed layout: 4 position floats (0–15),
// colour (16–19) and UV (20–27). These offsets match pointAttributes.
int strideOf(VertexLayout layout)
{
    return layout == VertexLayout::Engine ? 24 : 28;
}

// Unpacks ARGB, with alpha in bits 24–31, red in 16–23, green in 8–15 and blue in 0–7. For
// example, 0xFF000000 clears to (0, 0, 0, 1), which is opaque black.
void clearColour(uint32_t colour)
{
    glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                 ((colour >> 24) & 0xFF) / 255.0f);
}

// A null rect means the whole surface. Each edge is clamped into [0, width] × [0, height], and the
// result is false when nothing is left. Example: {-5, 10, 50, 8} on 32×32 becomes {0, 10, 32, 8},
// and since top ≥ bottom, it returns false.
bool clipRect(const Rect* rect, int width, int height, Rect& out)
{
    out = rect ? *rect : Rect{0, 0, width, height};
    out.left = std::max(out.left, 0);
    out.top = std::max(out.top, 0);
    out.right = std::min(out.right, width);
    out.bottom = std::min(out.bottom, height);
    return out.left < out.right && out.top < out.bottom;
}

// Counts the GL calls refused by windowStands, one count per refusal, across every device in the
// process. Being atomic, it can be read without a lock.
std::atomic<uint64_t> callsOnDestroyedWindows_{0};

// An unchecked downcast: every Surface handed to this device is taken to be a GlSurface. A null
// pointer stays null, which the callers test for.
GlSurface* asSurface(Surface* surface)
{
    return static_cast<GlSurface*>(surface);
}

GlTexture* asTexture(Texture* texture)
{
    return static_cast<GlTexture*>(texture);
}

} // namespace

// Reports the process-wide count kept in callsOnDestroyedWindows_.
uint64_t callsOnDestroyedWindows()
{
    return callsOnDestroyedWindows_.load();
}

Matrix Matrix::identity()
{
    Matrix m;
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// The device holds a reference to its factory for its whole life. The reference is given back as
// the last step of the destructor.
GlDevice::GlDevice(Factory* factory, const AdapterInfo& adapter) : factory_(factory), adapter_(adapter)
{
    factory_->addRef();
}

GlDevice::~GlDevice()
{
    // Only an initialised device has a context, and it is made current first so that every GL name
    // deleted below belongs to it. The bindings are released before the pages, the back buffer and
    // the programs, because dropping a binding may free objects that delete their own GL names.
    if (context_) {
        makeCurrent();
        // Draws held back now have nothing to show on.
        for (GlTexture* texture : std::exchange(pending_.textures, {}))
            if (texture)
                texture->drop();
        // The batch is marked empty so that no later flushPending tries to draw with textures that
        // have just been dropped.
        pending_.active = false;
        rebind(renderTarget_, static_cast<GlSurface*>(nullptr));
        rebind(texture_, static_cast<GlTexture*>(nullptr));
        rebind(stream_, static_cast<GlVertexBuffer*>(nullptr));
        rebind(indices_, static_cast<GlIndexBuffer*>(nullptr));
        // Every picture is gone by now, and with the last of a page the page.
        for (const auto& page : pages_)
            glDeleteTextures(1, &page->array);
        // Drops the device's own hold on the back buffer and deletes the depth renderbuffer, if
        // there is one.
        releaseBackBuffer();
        releasePrograms();
        glDeleteVertexArrays(1, &vao_);
        glDeleteSamplers(1, &sampler_);
        glDeleteBuffers(1, &unitBuffer_);
        // The context is made not current before it is deleted, so SDL is not left with a dangling
        // current context.
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    // The default cursor is restored before ours is freed, so SDL is never left showing a freed
    // cursor.
    if (cursor_) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(cursor_);
    }
    // Only a window this device made (the hidden one from init) is destroyed. A caller's window is
    // left alone.
    if (ownWindow_)
        SDL_DestroyWindow(ownWindow_);
    // This comes last because nothing after it in the destructor may need the factory.
    factory_->release();
}

// Returns the count left after the decrement. At zero the device deletes itself, so the caller
// must not touch it again.
int GlDevice::release()
{
    const int left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

// Does nothing when the slot already holds value. Otherwise the new object is held before the old
// one is dropped. Either side may be null, and a null value empties the slot.
template <typename Object>
void GlDevice::rebind(Object*& slot, Object* value)
{
    if (slot == value)
        return;
    if (value)
        value->hold();
    Object* old = std::exchange(slot, value);
    if (old)
        old->drop();
}

// Switches only when another context, or none, is current and the window still exists. After a
// switch, dropShadow clears what state_ and the programs have recorded, so later calls do not rely
// on values recorded before the switch.
void GlDevice::makeCurrent()
{
    if (context_ && SDL_GL_GetCurrentContext() != context_ && windowStands()) {
        SDL_GL_MakeCurrent(window_, context_);
        dropShadow();
    }
}

// SDL_GetWindowFromID returns null for a destroyed window, so a mismatch means the window is gone.
// Every caller of makeCurrent then carries on with no context current.
bool GlDevice::windowStands()
{
    // Ids are never given again, so a window made later at the same address is not taken for ours.
    if (SDL_GetWindowFromID(windowId_) == window_)
        return true;
    // Whoever owns the window let it go before the device and what was made on it: nothing of
    // the window may be touched now. With no context current the driver ignores the calls that
    // follow, which would otherwise reach another device's context.
    SDL_GL_MakeCurrent(nullptr, nullptr);
    // Every refused call is counted, but the message below is printed at most once per device.
    ++callsOnDestroyedWindows_;
    if (!windowGoneLogged_)
        std::fprintf(stderr, "gpu: the device was used after its window was destroyed\n");
    windowGoneLogged_ = true;
    return false;
}

// Clears the recorded GL state so that the next draw sends everything again.
void GlDevice::dropShadow()
{
    state_.drop();
    // 0 matches neither GL_UPPER_LEFT nor GL_LOWER_LEFT, so the next clipOriginFor sends
    // glClipControl again wherever clip control was found.
    clipOrigin_ = 0;
    // Covers both program tables: the one per combiner and unit count, and the layered one.
    for (auto& forCombiner : programs_)
        for (GlProgram& made : forCombiner)
            made.drop();
    for (GlProgram& made : layerPrograms_)
        made.drop();
}

// Must succeed before any other call. On failure it returns NotAvailable or the back buffer's
// result, and leaves any context it made for the destructor to delete.
Result GlDevice::init(const PresentParameters& params, SDL_GLContext spare)
{
    // A null window in params means the device should draw without showing anything.
    window_ = windowOf(params.window);
    if (!window_) {
        // Nothing to show: a hidden window of our own carries the context.
        ownWindow_ = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        window_ = ownWindow_;
    }
    // Id 0 stands for no window. windowStands compares both the id and the pointer, so a window
    // made later at a reused address is not mistaken for this one.
    windowId_ = window_ ? SDL_GetWindowID(window_) : 0;
    // The device always takes ownership of a spare context. It is used if it can be made current
    // on this window, and deleted otherwise.
    if (spare && window_ && SDL_GL_MakeCurrent(window_, spare) == 0)
        context_ = spare;
    else if (spare)
        SDL_GL_DeleteContext(spare);
    // Without a window, or without any context, the device cannot draw at all.
    if (!window_ || (!context_ && !createContext(window_, context_)))
        return Result::NotAvailable;
    // If the spare context is already current, makeCurrent switches nothing and so skips
    // dropShadow. That is why dropShadow is called directly just below.
    makeCurrent();
    state_.setCounter(&counters_.glStateCalls);
    dropShadow();

    GLint driverUnits = 1;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &driverUnits);
    // Clamps the driver's unit count into [1, GlState::maxUnits], and the adapter caps may lower
    // it further. Example: a driver reporting 16 with caps of 4 gives 4. A cap of 0 or less sets
    // no limit.
    units_ = std::clamp(static_cast<int>(driverUnits), 1, GlState::maxUnits);
    if (adapter_.caps.textureUnits > 0)
        units_ = std::min(units_, adapter_.caps.textureUnits);
    // programFolder returns an empty string when there is no user cache folder.
    programStore_.open(programFolder());
    // The program nearly every draw runs proves the device can draw; the others are made on
    // first use, so a start makes only those its first frame draws with.
    if (!program(1, Combiner::TextureTimesDiffuse))
        return Result::NotAvailable;
    // If the multi-unit general program cannot be built, units_ drops to 1. merges then never
    // gathers more than one texture into a batch.
    if (units_ > 1 && !program(units_, Combiner::General))
        units_ = 1;
    // Pages need views of a layer (OpenGL 4.3 or its extensions); a vertex names its layer in a byte.
    GLint major = 0, minor = 0, driverLayers = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &driverLayers);
    // Texture views arrived in OpenGL 4.3. Older contexts need all three extensions, or pages are
    // turned off.
    const bool views = major > 4 || (major == 4 && minor >= 3) ||
                       (SDL_GL_ExtensionSupported("GL_ARB_texture_view") &&
                        SDL_GL_ExtensionSupported("GL_ARB_texture_storage") &&
                        SDL_GL_ExtensionSupported("GL_ARB_copy_image"));
    // Capped at 256 because the unit attribute is one unsigned byte, so layer numbers must fit in
    // 0–255. A value of 0 or 1 disables pages, because sharesLayers requires at least 2.
    layers_ = views ? std::min(static_cast<int>(driverLayers), 256) : 0;
    if (adapter_.caps.textureLayers > 0)
        layers_ = std::min(layers_, adapter_.caps.textureLayers);
    // Reserved up front so that holding back draws does not reallocate these in a typical frame.
    pending_.draws.reserve(64);
    pending_.textures.reserve(GlState::maxUnits);

    // A single vertex array object is bound here for the device's whole life, so all attribute
    // setup below records into it.
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenSamplers(1, &sampler_);
    // Every unit uses the same sampler object, so the four sampler states set in applyState apply
    // to whichever textures a draw binds.
    for (int unit = 0; unit < units_; ++unit)
        glBindSampler(static_cast<GLuint>(unit), sampler_);
    glFrontFace(GL_CCW);
    // Draws of one texture read unit 0 from the attribute's constant; merged draws from the buffer.
    glVertexAttribI4i(3, 0, 0, 0, 0);
    // The buffer must be bound before glVertexAttribIPointer, because the pointer records the
    // buffer that is bound at the time of the call.
    glGenBuffers(1, &unitBuffer_);
    state_.arrayBuffer(unitBuffer_);
    // One unsigned byte per vertex, stride 1, read as an integer into aUnit. While this array is
    // disabled, the constant 0 set just above is read instead.
    glVertexAttribIPointer(3, 1, GL_UNSIGNED_BYTE, 1, nullptr);
    // createBackBuffer reads its size, format, depth and vsync settings from params_, so they are
    // stored first.
    params_ = params;
    const Result made = createBackBuffer();
    if (!succeeded(made))
        return made;
    // The state slots start out matching what createBackBuffer has just set up, with the back
    // buffer as render target.
    setDefaultStates();
    return Result::Ok;
}

// Returns the program for this unit count, combiner and layering, building it on the first
// request. Returns null if loading, compiling or linking fails. The slot keeps id 0 in that case,
// so the next request tries again.
GlProgram* GlDevice::program(int units, Combiner combiner, bool layered)
{
    // The diffuse colour alone reads no texture, whatever units or layers the draw holds.
    if (combiner == Combiner::Diffuse) {
        units = 1;
        layered = false;
    }
    // A layered program reads one array texture, so its unit count is 1 and shaderSource emits the
    // array lookup.
    if (layered)
        units = 1;
    // Non-layered programs are looked up by combiner and by units − 1. Units run from 1 up to what
    // units_ allows.
    GlProgram& made = layered ? layerPrograms_[static_cast<size_t>(combiner)]
                              : programs_[static_cast<size_t>(combiner)][static_cast<size_t>(units - 1)];
    if (made.id)
        return &made;
    const std::string vertexSource = shaderSource(vertexShaderSource, units, combiner, layered);
    const std::string pixelSource = shaderSource(fragmentShaderSource, units, combiner, layered);
    // The NUL byte separates the two halves of the store's key, so two different pairs of sources
    // cannot join into the same key.
    const std::string sources = vertexSource + '\0' + pixelSource;
    // Tries the on-disk store first. A hit avoids compiling and is counted separately from
    // compiled programs.
    GLuint id = programStore_.load(sources);
    if (id) {
        ++counters_.programsLoaded;
    } else {
        const GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource.c_str(), nullptr);
        const GLuint fs = compileShader(GL_FRAGMENT_SHADER, pixelSource.c_str(), nullptr);
        // Links only if both halves compiled; otherwise id stays 0.
        id = vs && fs ? linkProgram(vs, fs, nullptr, programStore_.enabled()) : 0;
        // The two halves of the single-unit general program are kept for ownHalf, provided it
        // linked and none are kept yet. Every other pair of halves is deleted once linked.
        if (units == 1 && !layered && combiner == Combiner::General && id && !ownVertex_ && !ownPixel_) {
            ownVertex_ = vs;
            ownPixel_ = fs;
        } else {
            // GL ignores glDeleteShader(0), so this also covers halves that failed to compile.
            glDeleteShader(vs);
            glDeleteShader(fs);
        }
        if (id) {
            ++counters_.programsCompiled;
            programStore_.store(sources, id);
        }
    }
    if (!id)
        return nullptr;
    made.id = id;
    made.units = units;
    made.combiner = combiner;
    // Runs only for a program that has an id, whether it came from the store or was just linked.
    locateUniforms(made);
    return &made;
}

// Falls back to the single-texture program that init required. A draw that needs the general form
// then comes out wrong, but it still draws.
GlProgram& GlDevice::generalProgram(int units)
{
    if (GlProgram* general = program(units, Combiner::General))
        return *general;
    // Made at start, so always there: draws wrong rather than not at all.
    return *program(1, Combiner::TextureTimesDiffuse);
}

// Compiles the single-unit general half of the requested kind if program() kept none. It returns 0
// if compilation fails, and the next call tries again.
GLuint GlDevice::ownHalf(GLenum kind)
{
    GLuint& half = kind == GL_VERTEX_SHADER ? ownVertex_ : ownPixel_;
    if (!half) {
        const char* body = kind == GL_VERTEX_SHADER ? vertexShaderSource : fragmentShaderSource;
        half = compileShader(kind, shaderSource(body, 1, Combiner::General).c_str(), nullptr);
    }
    return half;
}

std::string GlDevice::programFolder()
{
    const std::string cache = os::userCacheFolder();
    return cache.empty() ? cache : cache + "/Quillmark/programs";
}

bool GlDevice::windowHoldsBackBuffer(int width, int height)
{
    // The window's own framebuffer saves a texture of the window's size and a copy of it into
    // the window every frame. It serves where it is the back buffer the caller asked for: of the
    // same size, without alpha (which an X8 back buffer reads as 1), without a depth buffer of
    // the device's own, and where GL can turn clip space upside down for it.
    int drawableWidth = 0, drawableHeight = 0;
    // The drawable size can differ from the window's size in points on high-density displays,
    // which is why it, and not the window size, is compared.
    SDL_GL_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
    // The hidden window of our own never shows anything, so it always gets an off-screen back
    // buffer.
    if (window_ == ownWindow_ || params_.backBufferFormat != Format::X8R8G8B8 || params_.autoDepthStencil ||
        drawableWidth != width || drawableHeight != height || !clipControl())
        return false;
    // The query below reads the window's framebuffer, so framebuffer 0 must be bound.
    state_.framebuffer(0);
    GLint alphaBits = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE,
                                          &alphaBits);
    // Drains any error from the query. GL writes nothing on error, so alphaBits then stays -1 and
    // the window is not used.
    while (glGetError() != GL_NO_ERROR) {
    }
    return alphaBits == 0;
}

// Clip control is probed once. clipControl_ starts negative and afterwards holds 1 or 0.
bool GlDevice::clipControl()
{
    if (clipControl_ < 0) {
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        clipControl_ = major > 4 || (major == 4 && minor >= 5) || SDL_GL_ExtensionSupported("GL_ARB_clip_control");
    }
    return clipControl_ > 0;
}

void GlDevice::clipOriginFor(const GlSurface& target)
{
    // Shaders place row 0 at the bottom of clip space, which is a texture's first row; in the
    // window that row is the top one, so the window's clip space is turned upside down.
    const GLenum origin = target.isInWindow() ? GL_UPPER_LEFT : GL_LOWER_LEFT;
    // GL_LOWER_LEFT is GL's default, so a context without clip control is already right for
    // off-screen targets. A window target is chosen only when clipControl() was true.
    if (clipOrigin_ == origin || (origin == GL_LOWER_LEFT && clipControl_ <= 0))
        return;
    clipOrigin_ = origin;
    // Counts the direct GL call below in state_'s statistics.
    state_.sent();
    glClipControl(origin, GL_NEGATIVE_ONE_TO_ONE);
}

// Makes the back buffer and, if asked, its depth buffer, and makes it the render target. Returns
// NotAvailable if the framebuffer is incomplete.
Result GlDevice::createBackBuffer()
{
    int width = params_.backBufferWidth;
    int height = params_.backBufferHeight;
    // A zero or negative size means the size of the window's drawable, at least 1×1. The result is
    // written back into params_.
    if (width <= 0 || height <= 0) {
        SDL_GL_GetDrawableSize(window_, &width, &height);
        params_.backBufferWidth = width = std::max(width, 1);
        params_.backBufferHeight = height = std::max(height, 1);
    }
    // Any format that is not a colour format is replaced by X8R8G8B8.
    if (!isColourFormat(params_.backBufferFormat))
        params_.backBufferFormat = Format::X8R8G8B8;
    SDL_GL_SetSwapInterval(params_.vsync ? 1 : 0);

    // The last argument chooses the window's own framebuffer over an off-screen texture, and this
    // decides how present and the copies treat the buffer.
    backBuffer_ = new GlSurface(this, nullptr, 0, width, height, params_.backBufferFormat, Pool::Default,
                                UsageRenderTarget, true, windowHoldsBackBuffer(width, height));
    // This hold is the device's own reference. releaseBackBuffer drops it.
    backBuffer_->hold();
    // Binds the back buffer's framebuffer, so that the depth attachment and the status check below
    // apply to it.
    backBuffer_->framebuffer();
    if (params_.autoDepthStencil) {
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        // 24-bit depth, with no stencil, at the back buffer's size.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        backBuffer_->attachDepth(depth_);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return Result::NotAvailable;
    rebind(renderTarget_, backBuffer_);
    viewport_ = {0, 0, width, height, 0.0f, 1.0f};
    // The content of a new back buffer is black, as a fresh swap chain shows.
    clearColour(backBuffer_->isInWindow() ? 0xFF000000u : 0u);
    // The scissor is turned off and all channels written, so the clear covers the whole buffer.
    state_.enable(GlState::Scissor, false);
    state_.colourMaskAll();
    glClear(GL_COLOR_BUFFER_BIT);
    return Result::Ok;
}

// The render target is let go first, so that the drop below gives up the last reference this
// device holds.
void GlDevice::releaseBackBuffer()
{
    if (renderTarget_ == backBuffer_)
        rebind(renderTarget_, static_cast<GlSurface*>(nullptr));
    if (backBuffer_) {
        std::exchange(backBuffer_, nullptr)->drop();
    }
    if (depth_) {
        glDeleteRenderbuffers(1, &depth_);
        depth_ = 0;
    }
}

// Resets every render, sampler, stage and transform slot and all bindings to their starting
// values, and leaves the device outside a scene.
void GlDevice::setDefaultStates()
{
    auto rs = [this](RenderState s, uint32_t v) { renderStates_[static_cast<size_t>(s)] = v; };
    rs(RenderState::ZEnable, params_.autoDepthStencil ? 1 : 0);
    // Lighting starts on. In the Engine layout, vertex colours then come out black (uLit) until it
    // is switched off.
    rs(RenderState::Lighting, 1);
    rs(RenderState::AlphaBlendEnable, 0);
    rs(RenderState::SrcBlend, BlendOne);
    rs(RenderState::DestBlend, BlendZero);
    rs(RenderState::BlendOp, BlendOpAdd);
    rs(RenderState::SeparateAlphaBlendEnable, 0);
    rs(RenderState::SrcBlendAlpha, BlendOne);
    rs(RenderState::DestBlendAlpha, BlendZero);
    rs(RenderState::BlendOpAlpha, BlendOpAdd);
    // The counter-clockwise default culls with GL_BACK in applyState.
    rs(RenderState::CullMode, CullCounterClockwise);
    samplerStates_ = {FilterPoint, FilterPoint, AddressWrap, AddressWrap};
    // The order is colour op, arg1, arg2, then alpha op, arg1, arg2. The defaults give colour =
    // texel × diffuse and alpha = texel.
    stageStates_ = {OpModulate, ArgTexture, ArgCurrent, OpSelectArg1, ArgTexture, ArgCurrent};
    // All three transforms become identity, so the combined matrix must be rebuilt.
    transforms_.fill(Matrix::identity());
    combinedStale_ = true;
    rebind(texture_, static_cast<GlTexture*>(nullptr));
    rebind(stream_, static_cast<GlVertexBuffer*>(nullptr));
    rebind(indices_, static_cast<GlIndexBuffer*>(nullptr));
    streamOffset_ = streamStride_ = 0;
    layout_ = VertexLayout::Engine;
    unbindShaders();
    if (backBuffer_) {
        rebind(renderTarget_, backBuffer_);
        viewport_ = {0, 0, backBuffer_->width(), backBuffer_->height(), 0.0f, 1.0f};
    }
    inScene_ = false;
}

// ---- loss and reset ----

void GlDevice::injectDeviceLoss(int lostQueries)
{
    // Draws made before the loss stand; later ones are dropped. A lost context keeps no state.
    flushPending();
    // Nothing recorded about GL state counts after a loss, so every state is sent again on the
    // first draw after reset.
    dropShadow();
    lost_ = LostState::Lost;
    // The number of times testCooperativeLevel reports DeviceLost before it moves to
    // DeviceNotReset. With 2, the calls return DeviceLost, DeviceLost, then DeviceNotReset until
    // reset succeeds. A negative count is treated as 0.
    lostQueries_ = std::max(lostQueries, 0);
}

// Moves from Lost to NotReset only after the counted queries are used up. Only reset returns the
// device to None.
Result GlDevice::testCooperativeLevel()
{
    switch (lost_) {
    case LostState::None: return Result::Ok;
    case LostState::Lost:
        if (lostQueries_ > 0) {
            --lostQueries_;
            return Result::DeviceLost;
        }
        lost_ = LostState::NotReset;
        return Result::DeviceNotReset;
    case LostState::NotReset: return Result::DeviceNotReset;
    }
    return Result::Ok;
}

Result GlDevice::reset(const PresentParameters& params)
{
    // While the device is still Lost, reset is refused and the state stays Lost.
    if (lost_ == LostState::Lost)
        return Result::DeviceLost;
    // Default-pool objects and back-buffer references must be gone, as a real reset needs.
    if (liveObjects(Pool::Default) > 0 || (backBuffer_ && backBuffer_->userRefs() > 0)) {
        // A refused reset leaves the device in NotReset, so the caller must release the objects
        // and call reset again.
        lost_ = LostState::NotReset;
        return Result::InvalidCall;
    }
    makeCurrent();
    flushPending();
    // What GL had may no longer be what the shadow says.
    dropShadow();
    // The texture binding is released before the back buffer is rebuilt, which setDefaultStates
    // would otherwise have done afterwards.
    rebind(texture_, static_cast<GlTexture*>(nullptr));
    releaseBackBuffer();
    PresentParameters next = params;
    // A null window in the new parameters keeps the device's current window.
    if (!next.window)
        next.window = params_.window;
    params_ = next;
    // If this fails, the device stays NotReset with no back buffer. The caller must then call
    // reset again.
    const Result made = createBackBuffer();
    if (!succeeded(made)) {
        lost_ = LostState::NotReset;
        return made;
    }
    setDefaultStates();
    // Managed textures are evicted, as they are by evictManagedResources.
    for (GlTexture* texture : textures_)
        if (texture->pool() == Pool::Managed)
            texture->evict();
    // Returns to normal only after every step above has succeeded.
    lost_ = LostState::None;
    ++counters_.resets;
    return Result::Ok;
}

// ---- frame ----

Result GlDevice::beginScene()
{
    // A nested beginScene is refused. Draws do not check this flag.
    if (inScene_)
        return Result::InvalidCall;
    inScene_ = true;
    return Result::Ok;
}

Result GlDevice::endScene()
{
    if (!inScene_)
        return Result::InvalidCall;
    inScene_ = false;
    return Result::Ok;
}

// Sends the held-back draws, then shows the frame. An in-window buffer just swaps; an off-screen
// one is first copied into the window.
Result GlDevice::present()
{
    if (isLost())
        return Result::DeviceLost;
    makeCurrent();
    flushPending();
    if (backBuffer_->isInWindow()) {
        // Drawn where it is shown.
        unitOrphan_ = true;
        // The buffer is already the window's framebuffer, so only the swap is needed.
        SDL_GL_SwapWindow(window_);
        ++counters_.presents;
        reportGlErrors();
        return Result::Ok;
    }
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    state_.enable(GlState::Scissor, false);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backBuffer_->framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The framebuffers were bound directly, so state_ is told to forget its record of which one is
    // bound.
    state_.forgetFramebuffer();
    // The next merged draw gives its unit numbers fresh storage rather than wait for this frame.
    unitOrphan_ = true;
    // The copy below flips the rows. It scales with linear filtering only when the back buffer and
    // the drawable differ in size, and copies 1:1 with nearest otherwise.
    const int bw = backBuffer_->width(), bh = backBuffer_->height();
    // The window's rows run bottom-up, the back buffer's top-down.
    glBlitFramebuffer(0, 0, bw, bh, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                      bw == width && bh == height ? GL_NEAREST : GL_LINEAR);
    // The off-screen back buffer keeps its content, so the engine can go on drawing over the last
    // frame.
    SDL_GL_SwapWindow(window_);
    ++counters_.presents;
    reportGlErrors();
    return Result::Ok;
}

// Drains every pending GL error so that next frame's report starts clean. Only the first code is
// printed.
void GlDevice::reportGlErrors()
{
    // A GL error means this layer misused GL: say so once a frame rather than draw wrong silently.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        std::fprintf(stderr, "gpu: OpenGL error 0x%x in the last frame\n", error);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
}

// Fills pixels with the window's content, top row first, at the drawable size. Returns false for
// an empty drawable or when GL reports an error.
bool GlDevice::readWindow(std::vector<uint32_t>& pixels, int& width, int& height)
{
    makeCurrent();
    SDL_GL_GetDrawableSize(window_, &width, &height);
    if (width <= 0 || height <= 0)
        return false;
    flushPending();
    // Waits until the GPU has finished every queued draw, so the pixels read include them.
    glFinish();
    if (readWindowFromDisplay(window_, pixels, width, height))
        return true;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    state_.forgetFramebuffer();
    // Old errors are drained, so the check after glReadBuffer(GL_FRONT) sees only that call's
    // error.
    while (glGetError() != GL_NO_ERROR) {
    }
    glReadBuffer(GL_FRONT);
    // Falls back to the back buffer when the front buffer cannot be read.
    if (glGetError() != GL_NO_ERROR)
        glReadBuffer(GL_BACK);
    std::vector<uint32_t> rows(static_cast<size_t>(width) * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    glReadBuffer(GL_BACK);
    pixels.resize(rows.size());
    // GL rows run bottom-up. Example with height 480: output row 0 comes from GL row 479, and
    // output row 479 from GL row 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * width], &rows[static_cast<size_t>(height - 1 - y) * width],
                    static_cast<size_t>(width) * 4);
    // Errors from the read itself make the result false, even though pixels has already been
    // resized.
    return glGetError() == GL_NO_ERROR;
}

Result GlDevice::clear(uint32_t flags, uint32_t colour, float z)
{
    // Asking to clear depth without a depth buffer is refused even on a lost device.
    if ((flags & ClearZBuffer) && !params_.autoDepthStencil)
        return Result::InvalidCall;
    // On a lost device, or with no target, nothing is drawn and Ok is returned.
    if (isLost() || !renderTarget_)
        return Result::Ok;
    if (fault(FaultOp::Clear))
        return Result::Failed;
    makeCurrent();
    flushPending();
    renderTarget_->framebuffer();
    state_.enable(GlState::Scissor, true);
    // The clear is limited to the viewport. glRow turns the top-down y of the viewport into the
    // row the target uses.
    glScissor(viewport_.x, renderTarget_->glRow(viewport_.y, viewport_.height), viewport_.width, viewport_.height);
    GLbitfield mask = 0;
    if (flags & ClearTarget) {
        state_.colourMaskAll();
        clearColour(colour);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & ClearZBuffer) {
        // glClear obeys the depth mask, so it must be on for the depth buffer to be cleared.
        state_.depthMask(true);
        glClearDepth(z);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask)
        glClear(mask);
    state_.enable(GlState::Scissor, false);
    ++counters_.clears;
    return Result::Ok;
}

Result GlDevice::colorFill(Surface* surface, const Rect* rect, uint32_t colour)
{
    // Only default-pool surfaces can be filled.
    GlSurface* target = asSurface(surface);
    if (!target || target->pool() != Pool::Default)
        return Result::InvalidCall;
    if (fault(FaultOp::ColorFill))
        return Result::Failed;
    Rect r;
    // A rect clipped to nothing succeeds without drawing, as does a lost device.
    if (isLost() || !clipRect(rect, target->width(), target->height(), r))
        return Result::Ok;
    makeCurrent();
    flushPending();
    target->framebuffer();
    state_.enable(GlState::Scissor, true);
    // The scissor is set to the clipped rect. Its GL row comes from glRow on the rect's top and
    // height.
    glScissor(r.left, target->glRow(r.top, r.bottom - r.top), r.right - r.left, r.bottom - r.top);
    state_.colourMaskAll();
    clearColour(colour);
    glClear(GL_COLOR_BUFFER_BIT);
    state_.enable(GlState::Scissor, false);
    return Result::Ok;
}

// ---- render targets and copies ----

Result GlDevice::getBackBuffer(Surface*& out)
{
    // Adds a reference for the caller to release. The device's own hold on the buffer is separate.
    out = backBuffer_;
    if (!out)
        return Result::InvalidCall;
    out->addRef();
    return Result::Ok;
}

// Only target index 0 exists. The injected fault is checked after the arguments.
Result GlDevice::getRenderTarget(int index, Surface*& out)
{
    out = nullptr;
    if (index != 0 || !renderTarget_)
        return Result::InvalidCall;
    if (fault(FaultOp::GetRenderTarget))
        return Result::Failed;
    out = renderTarget_;
    out->addRef();
    return Result::Ok;
}

// Needs a surface made as a render target. Held-back draws go to the old target first, and the
// viewport is reset to cover the whole new target.
Result GlDevice::setRenderTarget(int index, Surface* surface)
{
    GlSurface* target = asSurface(surface);
    if (index != 0 || !target || !target->isRenderTarget())
        return Result::InvalidCall;
    ++counters_.renderTargetSwitches;
    flushPending();
    rebind(renderTarget_, target);
    viewport_ = {0, 0, target->width(), target->height(), 0.0f, 1.0f};
    return Result::Ok;
}

// Reads a render target into a system-memory surface of exactly the same size.
Result GlDevice::getRenderTargetData(Surface* renderTarget, Surface* systemSurface)
{
    GlSurface* from = asSurface(renderTarget);
    GlSurface* to = asSurface(systemSurface);
    if (!from || !to || !from->isRenderTarget() || to->pool() != Pool::SystemMem ||
        from->width() != to->width() || from->height() != to->height())
        return Result::InvalidCall;
    if (fault(FaultOp::GetRenderTargetData))
        return Result::Failed;
    makeCurrent();
    flushPending();
    from->readPixels(to->pixels());
    return Result::Ok;
}

// Copies a rectangle of a system-memory surface into a default-pool surface of the same format at
// (destX, destY). The rectangle must lie fully inside both surfaces.
Result GlDevice::updateSurface(Surface* source, const Rect* sourceRect, Surface* destination, int destX, int destY)
{
    GlSurface* from = asSurface(source);
    GlSurface* to = asSurface(destination);
    if (!from || !to || from->pool() != Pool::SystemMem || to->pool() != Pool::Default ||
        from->format() != to->format())
        return Result::InvalidCall;
    Rect r = sourceRect ? *sourceRect : Rect{0, 0, from->width(), from->height()};
    // Example: a source rect of {8, 8, 24, 24} gives w = h = 16, so destX + 16 must not exceed the
    // destination's width.
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (r.left < 0 || r.top < 0 || r.right > from->width() || r.bottom > from->height() || w <= 0 || h <= 0 ||
        destX < 0 || destY < 0 || destX + w > to->width() || destY + h > to->height())
        return Result::InvalidCall;
    if (fault(FaultOp::UpdateSurface))
        return Result::Failed;
    makeCurrent();
    flushPending();
    const bool inWindow = to->isInWindow();
    GLuint staging = 0;
    if (inWindow)
        glGenTextures(1, &staging);
    state_.textureForUpdate(inWindow ? staging : to->glTexture());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The row length is the full source width, so each uploaded row starts a whole source row
    // later. Example: a 64-wide source with a rect top of 8 and left of 4 starts at pixel 8 × 64 +
    // 4 = 516.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, from->width());
    const uint32_t* first = from->pixels().data() + static_cast<size_t>(r.top) * from->width() + r.left;
    // For a window target, a staging texture exactly the size of the rect is made. A texture
    // target receives its rect directly at its level.
    if (inWindow)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, first);
    else
        glTexSubImage2D(GL_TEXTURE_2D, to->level(), destX, destY, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, first);
    // Row length is reset, so uploads elsewhere read tightly packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (inWindow) {
        // The window's framebuffer is no texture: the pixels go through one, into rows that run bottom-up.
        GLuint from = 0;
        glGenFramebuffers(1, &from);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, staging, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        state_.forgetFramebuffer();
        state_.enable(GlState::Scissor, false);
        state_.colourMaskAll();
        // glRow gives the bottom GL row of the rect. The blit targets rows from row + h down to
        // row, which turns the uploaded rows upside down.
        const int row = to->glRow(destY, h);
        glBlitFramebuffer(0, 0, w, h, destX, row + h, destX + w, row, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glDeleteFramebuffers(1, &from);
        // The name is forgotten in state_ before being deleted, so a texture made later with the
        // same name is not taken as already bound.
        state_.forgetTexture(staging);
        glDeleteTextures(1, &staging);
    }
    return Result::Ok;
}

// Copies every level of the destination from the matching level of a system-memory texture. The
// source may have more levels than the destination, but not fewer, and the size and format must
// match.
Result GlDevice::updateTexture(Texture* source, Texture* destination)
{
    GlTexture* from = asTexture(source);
    GlTexture* to = asTexture(destination);
    if (!from || !to || from->pool() != Pool::SystemMem || to->pool() != Pool::Default ||
        from->width() != to->width() || from->height() != to->height() || from->levelCount() < to->levelCount() ||
        from->format() != to->format())
        return Result::InvalidCall;
    if (fault(FaultOp::UpdateTexture))
        return Result::Failed;
    makeCurrent();
    flushPending();
    for (int level = 0; level < to->levelCount(); ++level) {
        GlSurface* src = from->level(level);
        state_.textureForUpdate(to->glTexture());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, src->width(), src->height(), GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, src->pixels().data());
    }
    return Result::Ok;
}

// ---- states ----
// Every setter that changes what a held-back draw reads sends the held-back draws first.

Result GlDevice::setRenderState(RenderState state, uint32_t value)
{
    // Every call is counted, even when nothing changes. Held-back draws are sent only when the
    // value really changes. An out-of-range state is refused.
    if (state >= RenderState::Count)
        return Result::InvalidCall;
    ++counters_.stateChanges;
    uint32_t& slot = renderStates_[static_cast<size_t>(state)];
    if (slot != value) {
        flushPending();
        slot = value;
    }
    return Result::Ok;
}

// Returns 0 for a state out of range.
uint32_t GlDevice::getRenderState(RenderState state) const
{
    return state < RenderState::Count ? renderStates_[static_cast<size_t>(state)] : 0;
}

// Only sampler 0 exists, which matches the single texture stage.
Result GlDevice::setSamplerState(int sampler, SamplerState state, uint32_t value)
{
    if (sampler != 0 || state >= SamplerState::Count)
        return Result::InvalidCall;
    ++counters_.stateChanges;
    uint32_t& slot = samplerStates_[static_cast<size_t>(state)];
    if (slot != value) {
        flushPending();
        slot = value;
    }
    return Result::Ok;
}

// Returns 0 for any sampler other than 0, or for a state out of range.
uint32_t GlDevice::getSamplerState(int sampler, SamplerState state) const
{
    return sampler == 0 && state < SamplerState::Count ? samplerStates_[static_cast<size_t>(state)] : 0;
}

// Only stage 0 exists. Its six states decide the combiner in currentCombiner and applyState.
Result GlDevice::setTextureStageState(int stage, StageState state, uint32_t value)
{
    if (stage != 0 || state >= StageState::Count)
        return Result::InvalidCall;
    ++counters_.stateChanges;
    uint32_t& slot = stageStates_[static_cast<size_t>(state)];
    if (slot != value) {
        flushPending();
        slot = value;
    }
    return Result::Ok;
}

// Returns 0 for any other stage, or for a state out of range.
uint32_t GlDevice::getTextureStageState(int stage, StageState state) const
{
    return stage == 0 && state < StageState::Count ? stageStates_[static_cast<size_t>(state)] : 0;
}

Result GlDevice::setTransform(TransformKind kind, const Matrix& matrix)
{
    Matrix& slot = transforms_[static_cast<size_t>(kind)];
    // The comparison is bitwise, so setting 0.0 where -0.0 was stored counts as a change. Only a
    // real change makes the combined matrix stale.
    if (std::memcmp(&slot, &matrix, sizeof(Matrix)) != 0) {
        flushPending();
        slot = matrix;
        combinedStale_ = true;
    }
    return Result::Ok;
}

Matrix GlDevice::getTransform(TransformKind kind) const
{
    return transforms_[static_cast<size_t>(kind)];
}

Result GlDevice::setViewport(const Viewport& viewport)
{
    // The viewport must lie wholly inside the current target and have a positive size. Its minZ
    // and maxZ are not checked.
    if (!renderTarget_ || viewport.x < 0 || viewport.y < 0 || viewport.width <= 0 || viewport.height <= 0 ||
        viewport.x + viewport.width > renderTarget_->width() || viewport.y + viewport.height > renderTarget_->height())
        return Result::InvalidCall;
    flushPending();
    viewport_ = viewport;
    return Result::Ok;
}

Result GlDevice::setTexture(int stage, Texture* texture)
{
    GlTexture* bound = asTexture(texture);
    // A system-memory texture cannot be bound. Null unbinds.
    if (stage != 0 || (bound && bound->pool() == Pool::SystemMem))
        return Result::InvalidCall;
    ++counters_.textureBinds;
    // Held-back draws keep their own textures: a change of texture alone does not send them.
    rebind(texture_, bound);
    return Result::Ok;
}

// Switching layout flushes, because the held-back draws read their vertices in the layout that was
// current when they were stored.
Result GlDevice::setVertexLayout(VertexLayout layout)
{
    if (layout != layout_) {
        flushPending();
        layout_ = layout;
    }
    return Result::Ok;
}

Result GlDevice::setStreamSource(VertexBuffer* buffer, int offset, int stride)
{
    // A null stream accepts any stride. Held-back draws read the stream at flush time, so any
    // change sends them first.
    if (offset < 0 || (buffer && stride <= 0))
        return Result::InvalidCall;
    if (buffer != stream_ || offset != streamOffset_ || stride != streamStride_)
        flushPending();
    rebind(stream_, static_cast<GlVertexBuffer*>(buffer));
    streamOffset_ = offset;
    streamStride_ = stride;
    return Result::Ok;
}

// Held-back draws read their indices at flush time, so a new buffer sends them first.
Result GlDevice::setIndices(IndexBuffer* buffer)
{
    if (buffer != indices_)
        flushPending();
    rebind(indices_, static_cast<GlIndexBuffer*>(buffer));
    return Result::Ok;
}

// ---- drawing ----

Combiner GlDevice::currentCombiner(bool textured) const
{
    // Computes the combiner from stage 0's colour and alpha weights, given whether the draw has a
    // texture.
    return combinerFor(stageWeights(stageStates_[0], stageStates_[1], stageStates_[2], textured),
                       stageWeights(stageStates_[3], stageStates_[4], stageStates_[5], textured));
}

// Brings GL in line with the slots for one draw, using the given program: target, clip origin,
// viewport, blending, culling, depth, uniforms and sampler. Each uniform is sent only when it
// differs from the value recorded in the program.
void GlDevice::applyState(GlProgram& program, bool textured)
{
    auto rs = [this](RenderState s) { return renderStates_[static_cast<size_t>(s)]; };
    renderTarget_->framebuffer();
    clipOriginFor(*renderTarget_);
    // Converts the top-down viewport y into the target's own rows.
    state_.viewport(viewport_.x, renderTarget_->glRow(viewport_.y, viewport_.height), viewport_.width,
                    viewport_.height);
    state_.depthRange(viewport_.minZ, viewport_.maxZ);
    state_.colourMaskAll();
    state_.enable(GlState::Scissor, false);

    if (rs(RenderState::AlphaBlendEnable)) {
        state_.enable(GlState::Blend, true);
        const GLenum src = glBlendFactor(rs(RenderState::SrcBlend));
        const GLenum dst = glBlendFactor(rs(RenderState::DestBlend));
        const GLenum op = glBlendEquationOf(rs(RenderState::BlendOp));
        // Without separate alpha blending, alpha uses the same factors and equation as colour.
        if (rs(RenderState::SeparateAlphaBlendEnable)) {
            state_.blendFunc(src, dst, glBlendFactor(rs(RenderState::SrcBlendAlpha)),
                             glBlendFactor(rs(RenderState::DestBlendAlpha)));
            state_.blendEquation(op, glBlendEquationOf(rs(RenderState::BlendOpAlpha)));
        } else {
            state_.blendFunc(src, dst, src, dst);
            state_.blendEquation(op, op);
        }
    } else {
        state_.enable(GlState::Blend, false);
    }

    // Rows run top-down in GL's framebuffer rows, so a clockwise triangle on screen is GL's front face.
    switch (rs(RenderState::CullMode)) {
    case CullNone: state_.enable(GlState::Cull, false); break;
    case CullClockwise: state_.enable(GlState::Cull, true); state_.cullFace(GL_FRONT); break;
    default: state_.enable(GlState::Cull, true); state_.cullFace(GL_BACK); break;
    }

    // Depth testing works only on the back buffer, because only the back buffer has a depth
    // attachment.
    if (rs(RenderState::ZEnable) && depth_ && renderTarget_ == backBuffer_) {
        state_.enable(GlState::DepthTest, true);
        state_.depthFunc(GL_LEQUAL);
        state_.depthMask(true);
    } else {
        state_.enable(GlState::DepthTest, false);
    }

    // The program must be bound first, because glUniform calls below apply to the current program.
    state_.program(program.id);
    if (combinedStale_) {
        // Combines transforms 0, 1 and 2 in that order. The product is rebuilt only after
        // setTransform or setDefaultStates marks it stale.
        combined_ = multiply(multiply(transforms_[0], transforms_[1]), transforms_[2]);
        combinedStale_ = false;
    }
    if (!std::equal(&combined_.m[0][0], &combined_.m[0][0] + 16, program.matrixValue)) {
        std::copy(&combined_.m[0][0], &combined_.m[0][0] + 16, program.matrixValue);
        state_.sent();
        glUniformMatrix4fv(program.matrix, 1, GL_FALSE, program.matrixValue);
    }
    const float view[4] = {static_cast<float>(viewport_.x), static_cast<float>(viewport_.y),
                           static_cast<float>(viewport_.width), static_cast<float>(viewport_.height)};
    if (!std::equal(view, view + 4, program.viewportValue)) {
        std::copy(view, view + 4, program.viewportValue);
        state_.sent();
        glUniform4fv(program.viewport, 1, view);
    }
    // Only the pre-transformed layout sends screen pixels straight through (the uPreTransformed
    // branch of the vertex shader).
    const int preTransformed = layout_ == VertexLayout::PreTransformed ? 1 : 0;
    if (program.preTransformedValue != preTransformed) {
        program.preTransformedValue = preTransformed;
        state_.sent();
        glUniform1i(program.preTransformed, preTransformed);
    }
    // Lighting blackens only Engine-layout vertices. Pre-transformed vertices keep their colour
    // whatever the Lighting state.
    const int lit = layout_ == VertexLayout::Engine && rs(RenderState::Lighting) != 0 ? 1 : 0;
    if (program.litValue != lit) {
        program.litValue = lit;
        state_.sent();
        glUniform1i(program.lit, lit);
    }
    // A negative location means the program has no such uniform, so nothing is sent.
    if (program.textured >= 0 && program.texturedValue != (textured ? 1 : 0)) {
        program.texturedValue = textured ? 1 : 0;
        state_.sent();
        glUniform1i(program.textured, program.texturedValue);
    }
    const auto [colour1, colour2] = stageWeights(stageStates_[0], stageStates_[1], stageStates_[2], textured);
    const auto [alpha1, alpha2] = stageWeights(stageStates_[3], stageStates_[4], stageStates_[5], textured);
    // This order (colour operand 1, colour operand 2, alpha operand 1, alpha operand 2) matches
    // program.weights.
    const Weights weights[4] = {colour1, colour2, alpha1, alpha2};
    for (int i = 0; i < 4; ++i) {
        // The written-out forms have no weights to set.
        if (program.weights[i] < 0)
            continue;
        const float wanted[3] = {weights[i].one, weights[i].diffuse, weights[i].texel};
        if (!std::equal(wanted, wanted + 3, program.weightValues[i])) {
            std::copy(wanted, wanted + 3, program.weightValues[i]);
            state_.sent();
            glUniform3fv(program.weights[i], 1, wanted);
        }
    }

    // The indices 0–3 follow samplerStates_: magnification filter, minification filter, wrap S,
    // wrap T.
    state_.samplerParameter(sampler_, 0, GL_TEXTURE_MAG_FILTER, glFilter(samplerStates_[0]));
    state_.samplerParameter(sampler_, 1, GL_TEXTURE_MIN_FILTER, glFilter(samplerStates_[1]));
    state_.samplerParameter(sampler_, 2, GL_TEXTURE_WRAP_S, glAddress(samplerStates_[2]));
    state_.samplerParameter(sampler_, 3, GL_TEXTURE_WRAP_T, glAddress(samplerStates_[3]));
}

// The buffer's stride must match the layout, and the drawn range must fit in the buffer. Example:
// offset 0, first vertex 10, 6 vertices, stride 24 needs (10 + 6) × 24 = 384 bytes.
Result GlDevice::checkDraw(int firstVertex, int vertexCount) const
{
    const int stride = strideOf(layout_);
    if (!stream_ || streamStride_ != stride || firstVertex < 0 || vertexCount <= 0 ||
        streamOffset_ + (firstVertex + vertexCount) * stride > stream_->size())
        return Result::InvalidCall;
    return Result::Ok;
}

// Enables attributes 0 to 2. Their pointers are set again only when the buffer, the layout or the
// offset differs from what state_ recorded.
void GlDevice::pointAttributes()
{
    const GLuint buffer = stream_->glBuffer();
    const auto layout = static_cast<GLuint>(layout_);
    const auto offset = static_cast<GLuint>(streamOffset_);
    state_.attribArray(0, true);
    state_.attribArray(1, true);
    state_.attribArray(2, true);
    if (state_.attribSourceIs(buffer, layout, offset))
        return;
    state_.arrayBuffer(buffer);
    const int stride = strideOf(layout_);
    const auto at = [this](int at) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(streamOffset_ + at)); };
    if (layout_ == VertexLayout::Engine) {
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(16));
    } else {
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, at(0));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(16));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(20));
    }
    // One count for each of the three glVertexAttribPointer calls above.
    state_.sent();
    state_.sent();
    state_.sent();
    state_.attribSource(buffer, layout, offset);
}

// Draws straight away and never holds back. Any held-back batch is sent first, so the draws keep
// their order.
Result GlDevice::drawPrimitive(PrimitiveType type, int startVertex, int primitiveCount)
{
    if (primitiveCount <= 0)
        return Result::InvalidCall;
    if (isLost())
        return Result::Ok;
    const int count = verticesFor(type, primitiveCount);
    const Result ready = checkDraw(startVertex, count);
    if (!succeeded(ready))
        return ready;
    makeCurrent();
    flushPending();
    // Always uses one unit. Attribute 3 is disabled below, so aUnit reads the constant 0.
    applyState(drawProgram(1, texture_ != nullptr), texture_ != nullptr);
    if (texture_)
        texture_->makeResident();
    state_.texture(0, texture_ ? texture_->glTexture() : 0);
    const int stride = strideOf(layout_);
    // Only the bytes of the vertices this draw reads are uploaded.
    stream_->upload(streamOffset_ + startVertex * stride, streamOffset_ + (startVertex + count) * stride);
    pointAttributes();
    state_.attribArray(3, false);
    glDrawArrays(glMode(type), startVertex, count);
    ++counters_.draws;
    ++counters_.deviceDraws;
    return Result::Ok;
}

// Decides whether an indexed draw can join the held-back batch. It must be a triangle list with
// the same base vertex, its indices must follow on directly from the batch's, and it must match
// the batch on having a texture or not.
bool GlDevice::merges(PrimitiveType type, int baseVertex, int minVertex, int vertexCount, int startIndex,
                      GlTexture* texture)
{
    const Pending& p = pending_;
    if (!p.active || type != PrimitiveType::TriangleList || p.mode != GL_TRIANGLES || baseVertex != p.baseVertex ||
        startIndex != p.firstIndex + p.indexCount || (texture != nullptr) != p.textured)
        return false;
    const bool known = std::find(p.textures.begin(), p.textures.end(), texture) != p.textures.end();
    // A batch of a single texture takes any range of vertices, because no unit numbers need to
    // differ.
    if (known && p.textures.size() == 1)
        return true;
    // Vertices choose their unit or layer: a draw of another must not share vertices with the others.
    if (minVertex < p.high && minVertex + vertexCount > p.low)
        return false;
    // A page batch, or a single-texture batch that can move into one, joins by layer. A page batch
    // that cannot take the texture refuses it.
    if (p.page || p.textures.size() == 1) {
        if (known || (sharesLayers(p.textures.front(), texture) && joinByLayer(texture)))
            return true;
        if (p.page)
            return false;
    }
    // A bound shader samples one texture.
    return known || static_cast<int>(p.textures.size()) < (shaderBound() ? 1 : units_);
}

bool GlDevice::sharesLayers(const GlTexture* a, const GlTexture* b)
{
    // Pictures larger than this cost more to fill than to draw apart, and a page of them much memory.
    constexpr int mostTexels = 256 * 256;
    // Pages take two distinct managed textures of the same size, level count and format, of at
    // most 65536 texels. 256×256 fits, but 512×256 does not. They also need at least two layers
    // and no bound shader.
    if (layers_ < 2 || !a || !b || a == b || shaderBound() || a->pool() != Pool::Managed ||
        b->pool() != Pool::Managed || a->width() != b->width() || a->height() != b->height() ||
        a->levelCount() != b->levelCount() || a->format() != b->format() || a->width() * a->height() > mostTexels)
        return false;
    // The layered programs are made when first needed; without them pictures stay apart.
    makeCurrent();
    // If the layered program cannot be built, layers_ becomes 0, which turns pages off for the
    // rest of the device's life.
    if (!program(1, Combiner::General, true)) {
        layers_ = 0;
        return false;
    }
    return true;
}

bool GlDevice::joinByLayer(GlTexture* texture)
{
    // Puts texture into a layer of the batch's page, making a page if needed. Returns false when
    // it cannot, and the caller then tries units.
    Pending& p = pending_;
    if (p.page) {
        // A texture already on a page joins only if it is on this batch's page.
        if (texture->page())
            return texture->page() == p.page;
        const int layer = p.page->freeLayer();
        // A full page refuses, and the texture stays as it is.
        if (layer < 0)
            return false;
        texture->moveToLayer(*p.page, layer);
        return true;
    }
    // One picture held back so far: the page of either, or a new one.
    GlTexture* first = p.textures.front();
    // Uses whichever of the two already has a page. If both do and the pages differ, the next test
    // refuses.
    GlLayerPage* page = first->page() ? first->page() : texture->page();
    if (texture->page() && texture->page() != page)
        return false;
    // Counts the textures that still need a layer. Example: neither on a page gives 2, so a new
    // page is made for both.
    const int moving = (first->page() ? 0 : 1) + (texture->page() ? 0 : 1);
    // Free layers are the page's size minus the layers in use.
    if (page && static_cast<int>(page->layers.size()) - page->used < moving)
        return false;
    if (!page)
        page = newPage(*first);
    for (GlTexture* picture : {first, texture})
        if (!picture->page())
            picture->moveToLayer(*page, page->freeLayer());
    p.page = page;
    // Only first was held back so far, so every stored draw now names first's layer in place of
    // unit 0.
    for (PendingDraw& draw : p.draws)
        draw.unit = first->layer();
    return true;
}

// Makes an array texture shaped like like. Its layer count is a power of two, at least 2, that
// covers every matching managed texture not yet on a page, within layers_ and 16 MiB.
GlLayerPage* GlDevice::newPage(const GlTexture& like)
{
    auto alike = [&like](const GlTexture& other) {
        return other.pool() == Pool::Managed && other.width() == like.width() && other.height() == like.height() &&
               other.levelCount() == like.levelCount() && other.format() == like.format();
    };
    // Room for every picture of its kind there is now, so that a scene's pictures share one page,
    // within what a page may hold.
    int kind = 0;
    for (const GlTexture* texture : textures_)
        if (!texture->page() && alike(*texture))
            ++kind;
    size_t layerBytes = 0;
    // Counts 4 bytes per texel whatever the format. Example: 64×64 with 7 levels gives (4096 +
    // 1024 + 256 + 64 + 16 + 4 + 1) × 4 = 21844 bytes per layer.
    for (int level = 0; level < like.levelCount(); ++level)
        layerBytes += static_cast<size_t>(std::max(1, like.width() >> level)) * std::max(1, like.height() >> level) * 4;
    constexpr size_t mostBytes = size_t{16} << 20;
    int layers = 2;
    // Doubles from 2 until the count of matching textures fits. Example: 5 matching textures give
    // 8 layers.
    while (layers < kind)
        layers *= 2;
    // Example: 16 MiB / 21844 bytes = 768, so 8 layers stay 8 if layers_ allows 8. At least 2 are
    // kept even for very large pictures.
    layers = std::min({layers, layers_, std::max(2, static_cast<int>(mostBytes / layerBytes))});

    auto page = std::make_unique<GlLayerPage>();
    page->width = like.width();
    page->height = like.height();
    page->levels = like.levelCount();
    page->format = like.format();
    // Empty slots are null. freeLayer and joinByLayer rely on used counting the filled ones.
    page->layers.assign(static_cast<size_t>(layers), nullptr);
    makeCurrent();
    glGenTextures(1, &page->array);
    state_.arrayTexture(page->array);
    // Storage is allocated once, at full size, for every level and layer.
    glTexStorage3D(GL_TEXTURE_2D_ARRAY, page->levels, internalFormat(page->format), page->width, page->height, layers);
    pages_.push_back(std::move(page));
    return pages_.back().get();
}

// Empties the texture's layer slot. When the last used layer goes, the array texture is deleted
// and the page removed.
void GlDevice::freeLayer(GlTexture* texture)
{
    GlLayerPage* page = texture->page();
    page->layers[static_cast<size_t>(texture->layer())] = nullptr;
    if (--page->used > 0)
        return;
    makeCurrent();
    // Forgotten before it is deleted, so the recorded binding cannot match a reused name.
    state_.forgetTexture(page->array);
    glDeleteTextures(1, &page->array);
    pages_.erase(std::find_if(pages_.begin(), pages_.end(), [page](const auto& held) { return held.get() == page; }));
}

// Validates an indexed draw and then holds it back, unless it cannot join the batch. Non-list
// draws are sent at once.
Result GlDevice::drawIndexedPrimitive(PrimitiveType type, int baseVertex, int minVertex, int vertexCount,
                                      int startIndex, int primitiveCount)
{
    if (primitiveCount <= 0 || !indices_ || minVertex < 0 || vertexCount <= 0 || startIndex < 0 || baseVertex < 0)
        return Result::InvalidCall;
    if (isLost())
        return Result::Ok;
    const int count = verticesFor(type, primitiveCount);
    if (startIndex + count > indices_->count())
        return Result::InvalidCall;
    // Every index must name a vertex of the declared range; a stray one is refused, never read.
    const uint16_t* first = indices_->indices() + startIndex;
    // Scans the 16-bit indices this draw uses. For example, 0 to 5 with minVertex 0 and
    // vertexCount 6 passes, but an index of 6 is refused.
    const auto [low, high] = std::minmax_element(first, first + count);
    if (*low < minVertex || *high >= minVertex + vertexCount)
        return Result::InvalidCall;
    // The vertices read are baseVertex + minVertex onward, so this range must fit in the stream.
    const Result ready = checkDraw(baseVertex + minVertex, vertexCount);
    if (!succeeded(ready))
        return ready;
    ++counters_.draws;

    Pending& p = pending_;
    // If the draw cannot join, the old batch is sent and a new one starts from this draw's mode,
    // texture presence, base vertex, first index and vertex range.
    if (!merges(type, baseVertex, minVertex, vertexCount, startIndex, texture_)) {
        flushPending();
        p.active = true;
        p.mode = glMode(type);
        p.textured = texture_ != nullptr;
        p.baseVertex = baseVertex;
        p.firstIndex = startIndex;
        p.indexCount = 0;
        p.low = minVertex;
        p.high = minVertex + vertexCount;
    }
    // Each texture, null included, is held once per batch, however many draws use it.
    auto held = std::find(p.textures.begin(), p.textures.end(), texture_);
    if (held == p.textures.end()) {
        if (texture_)
            texture_->hold();
        held = p.textures.insert(p.textures.end(), texture_);
    }
    // On a page a draw names its texture's layer. Otherwise it names the texture's position in the
    // batch, which flushPending binds to that unit.
    const int unit = p.page ? texture_->layer() : static_cast<int>(held - p.textures.begin());
    p.draws.push_back({unit, minVertex, vertexCount});
    p.indexCount += count;
    p.low = std::min(p.low, minVertex);
    p.high = std::max(p.high, minVertex + vertexCount);
    // Only lists can be joined; anything else goes at once.
    if (type != PrimitiveType::TriangleList)
        flushPending();
    // Counted in counters_.draws, even while held back.
    return Result::Ok;
}

// Sends the held-back batch as one GL draw, then drops the batch's textures and empties it. Does
// nothing when no batch is held.
void GlDevice::flushPending()
{
    Pending& p = pending_;
    if (!p.active)
        return;
    // Cleared before any work, so a nested flushPending call returns at once.
    p.active = false;
    makeCurrent();
    const int units = static_cast<int>(p.textures.size());
    // The unit count is the number of distinct textures held. On a page it is the layered program,
    // which reads a single array.
    applyState(drawProgram(units, p.textured, p.page != nullptr), p.textured);
    // Uploads bind on the active unit: all of them first, then each unit its texture.
    for (GlTexture* texture : p.textures)
        if (texture)
            texture->makeResident();
    if (p.page) {
        state_.arrayTexture(p.page->array);
    } else {
        for (int unit = 0; unit < units; ++unit) {
            GlTexture* texture = p.textures[static_cast<size_t>(unit)];
            state_.texture(unit, texture ? texture->glTexture() : 0);
        }
    }
    const int stride = strideOf(layout_);
    // The batch's vertex span, already offset by the base vertex. Only this range is uploaded and
    // given unit numbers.
    const int firstVertex = p.baseVertex + p.low;
    const int lastVertex = p.baseVertex + p.high;
    stream_->upload(streamOffset_ + firstVertex * stride, streamOffset_ + lastVertex * stride);
    pointAttributes();
    if (units > 1) {
        // The buffer grows to one byte for each vertex the stream can hold, plus one. Example:
        // 2400 bytes at stride 24 gives 101. After a present, the storage is given up so that the
        // next upload need not wait for the last frame's draws.
        if (lastVertex > unitBufferSize_ || unitOrphan_) {
            unitBufferSize_ = std::max(unitBufferSize_, stream_->size() / stride + 1);
            units8_.resize(static_cast<size_t>(unitBufferSize_));
            state_.arrayBuffer(unitBuffer_);
            // A null data pointer leaves the new storage undefined. The bytes this batch needs are
            // written just below.
            glBufferData(GL_ARRAY_BUFFER, unitBufferSize_, nullptr, GL_STREAM_DRAW);
            unitOrphan_ = false;
        }
        // Writes each draw's unit or layer into the byte of every vertex it reads. This is why
        // merges refuses draws of another unit that overlap in vertices.
        for (const PendingDraw& draw : p.draws)
            std::memset(units8_.data() + p.baseVertex + draw.minVertex, draw.unit, static_cast<size_t>(draw.vertexCount));
        state_.arrayBuffer(unitBuffer_);
        // Offsets are in bytes, and with one byte per vertex these equal vertex numbers.
        glBufferSubData(GL_ARRAY_BUFFER, firstVertex, lastVertex - firstVertex, units8_.data() + firstVertex);
        state_.attribArray(3, true);
    } else {
        state_.attribArray(3, false);
    }
    indices_->upload(p.firstIndex, p.indexCount);
    // The range low to high − 1 is relative to the base vertex. The index offset is firstIndex × 2
    // bytes, because the indices are 16-bit.
    glDrawRangeElementsBaseVertex(p.mode, static_cast<GLuint>(p.low), static_cast<GLuint>(p.high - 1), p.indexCount,
                                  GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(static_cast<uintptr_t>(p.firstIndex) * 2),
                                  p.baseVertex);
    ++counters_.deviceDraws;
    p.draws.clear();
    // The page link ends with the batch. Its layers stay with their textures.
    p.page = nullptr;
    // A picture let go here may take its page along.
    for (GlTexture* texture : p.textures)
        if (texture)
            texture->drop();
    // The vector keeps its capacity for the next batch.
    p.textures.clear();
}

// ---- creation ----

bool GlDevice::fault(FaultOp op)
{
    // A count of 0 means no fault. A positive count fails that many calls and then stops. A
    // negative count fails every call.
    int& left = faults_[static_cast<size_t>(op)];
    if (left == 0)
        return false;
    if (left > 0)
        --left;
    return true;
}

void GlDevice::injectFault(FaultOp op, int times)
{
    // An op out of range is ignored.
    if (op < FaultOp::Count)
        faults_[static_cast<size_t>(op)] = times;
}

// Injected faults come first. A default-pool creation then meets the out-of-video-memory count,
// which counts down the same way as faults.
Result GlDevice::checkCreate(Pool pool, FaultOp op)
{
    if (fault(op))
        return Result::Failed;
    if (pool == Pool::Default && outOfVideoMemory_ != 0) {
        if (outOfVideoMemory_ > 0)
            --outOfVideoMemory_;
        return Result::OutOfVideoMemory;
    }
    return Result::Ok;
}

Result GlDevice::createTexture(int width, int height, int levels, uint32_t usage, Format format, Pool pool,
                               Texture*& out)
{
    out = nullptr;
    const Caps& caps = adapter_.caps;
    const auto powerOfTwo = [](int v) { return (v & (v - 1)) == 0; };
    // Usage or format out of range are refused before any fault is counted. A render target must
    // be in the default pool.
    if (width <= 0 || height <= 0 || width > caps.maxTextureWidth || height > caps.maxTextureHeight ||
        !isColourFormat(format) || levels < 0 || ((usage & UsageRenderTarget) && pool != Pool::Default) ||
        (caps.powerOfTwoTextures && (!powerOfTwo(width) || !powerOfTwo(height))) ||
        (caps.squareOnlyTextures && width != height))
        return Result::InvalidCall;
    // The full chain runs down to 1×1 along the larger side. Example: 256×64 gives log2(256) + 1 =
    // 9 levels. Asking for 0 levels means the full chain.
    const int fullChain = static_cast<int>(std::floor(std::log2(std::max(width, height)))) + 1;
    if (levels == 0)
        levels = fullChain;
    if (levels > fullChain)
        return Result::InvalidCall;
    // Each pool counts its own injected faults.
    const FaultOp op = pool == Pool::Default   ? FaultOp::CreateDefaultTexture
                       : pool == Pool::Managed ? FaultOp::CreateManagedTexture
                                               : FaultOp::CreateSystemTexture;
    const Result allowed = checkCreate(pool, op);
    if (!succeeded(allowed))
        return allowed;
    makeCurrent();
    out = new GlTexture(this, width, height, levels, usage, format, pool);
    return Result::Ok;
}

Result GlDevice::createOffscreenPlainSurface(int width, int height, Format format, Pool pool, Surface*& out)
{
    out = nullptr;
    // Plain surfaces cannot be managed.
    if (width <= 0 || height <= 0 || !isColourFormat(format) || pool == Pool::Managed)
        return Result::InvalidCall;
    const Result allowed = checkCreate(pool, FaultOp::CreateSurface);
    if (!succeeded(allowed))
        return allowed;
    makeCurrent();
    out = new GlSurface(this, nullptr, 0, width, height, format, pool, 0, false);
    return Result::Ok;
}

// The usage argument is ignored.
Result GlDevice::createVertexBuffer(int bytes, uint32_t, Pool pool, VertexBuffer*& out)
{
    out = nullptr;
    if (bytes <= 0)
        return Result::InvalidCall;
    const Result allowed = checkCreate(pool, FaultOp::CreateVertexBuffer);
    if (!succeeded(allowed))
        return allowed;
    makeCurrent();
    out = new GlVertexBuffer(this, bytes, pool);
    return Result::Ok;
}

Result GlDevice::createIndexBuffer(int bytes, uint32_t, Pool pool, IndexBuffer*& out)
{
    out = nullptr;
    if (bytes <= 0)
        return Result::InvalidCall;
    const Result allowed = checkCreate(pool, FaultOp::CreateIndexBuffer);
    if (!succeeded(allowed))
        return allowed;
    out = new GlIndexBuffer(this, bytes, pool);
    return Result::Ok;
}

// Sends the held-back draws first, then evicts every managed texture the device knows of.
Result GlDevice::evictManagedResources()
{
    flushPending();
    for (GlTexture* texture : textures_)
        if (texture->pool() == Pool::Managed)
            texture->evict();
    return Result::Ok;
}

// ---- cursor ----

Result GlDevice::setCursorProperties(int hotX, int hotY, Surface* image)
{
    // Needs an A8R8G8B8 surface with pixels in memory, and a hotspot inside it.
    GlSurface* source = asSurface(image);
    if (!source || !source->hasPixels() || source->format() != Format::A8R8G8B8 || hotX < 0 || hotY < 0 ||
        hotX >= source->width() || hotY >= source->height())
        return Result::InvalidCall;
    cursorInfo_.width = source->width();
    cursorInfo_.height = source->height();
    cursorInfo_.hotX = hotX;
    cursorInfo_.hotY = hotY;
    // The copy is kept for cursor() even when SDL cannot make the cursor, which is why every
    // failure below still returns Ok.
    cursorInfo_.pixels.assign(source->pixels().begin(), source->pixels().end());

    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, source->width(), source->height(), 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    if (!picture)
        return Result::Ok;
    // Copies row by row, because SDL's pitch may be wider than width × 4 bytes.
    for (int y = 0; y < source->height(); ++y)
        std::memcpy(static_cast<uint8_t*>(picture->pixels) + static_cast<size_t>(y) * picture->pitch,
                    source->pixels().data() + static_cast<size_t>(y) * source->width(),
                    static_cast<size_t>(source->width()) * 4);
    SDL_Cursor* made = SDL_CreateColorCursor(picture, hotX, hotY);
    SDL_FreeSurface(picture);
    // The new cursor is set before the old one is freed, so SDL never shows a freed cursor.
    if (made) {
        SDL_SetCursor(made);
        if (cursor_)
            SDL_FreeCursor(cursor_);
        cursor_ = made;
    }
    return Result::Ok;
}

// reachedWindow is true only while SDL is showing this device's cursor.
CursorInfo GlDevice::cursor() const
{
    CursorInfo info = cursorInfo_;
    info.reachedWindow = cursor_ && SDL_GetCursor() == cursor_;
    return info;
}

// Returns the previous shown state. Showing also puts our cursor back if another has taken over.
bool GlDevice::showCursor(bool show)
{
    const bool was = cursorInfo_.shown;
    cursorInfo_.shown = show;
    // The window's system cursors share the desktop pointer: take it back when showing ours.
    if (show && cursor_ && SDL_GetCursor() != cursor_)
        SDL_SetCursor(cursor_);
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    return was;
}

} // namespace NX2::gpu
