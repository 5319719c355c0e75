// Shaders compiled from GLSL source, and the programs of bound pairs: each bound shader replaces
// one half of the device's own program, whose other half stays in place.
#include "platform/gpu/GlDevice.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace NX2::gpu {

namespace {

std::string infoLog(GLuint object, bool program)
{
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating NUL, so 0 or 1 means there is no text.
    if (length <= 1)
        return {};
    std::string text(static_cast<size_t>(length), '\0');
    if (program)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return text;
}

// Unchecked cast: every Shader given to the device must be a GlShader. Null stays null, which the
// set functions read as unbinding.
GlShader* asShader(Shader* shader)
{
    return static_cast<GlShader*>(shader);
}

} // namespace

// Returns the compiled shader name, or 0 on failure, after deleting the failed object. With a log,
// the failure text goes there, with a fallback message when GL gives none; without a log, it goes
// to stderr.
GLuint compileShader(GLenum kind, const char* source, std::string* log)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        const std::string messages = infoLog(shader, false);
        if (log)
            *log = messages.empty() ? std::string("the shader does not compile") : messages;
        else
            std::fprintf(stderr, "gpu: shader does not compile: %s\n", messages.c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// ---- shaders ----

GlShader::GlShader(GlDevice* device, ShaderStage stage, GLuint shader, std::string log)
    : GlObject(device, Pool::Managed, false, 1), stage_(stage), shader_(shader), log_(std::move(log)),
      usable_(shader != 0)
{
}

// Makes the context current before any GL call. forgetShader deletes every cached pair program
// that names this shader before the shader's own name is deleted.
GlShader::~GlShader()
{
    device_->makeCurrent();
    device_->forgetShader(this);
    if (shader_)
        glDeleteShader(shader_);
}

// Keeps the GL name, but shaderBound and drawProgram then treat this shader as if it were not
// bound.
void GlShader::markUnusable(std::string log)
{
    usable_ = false;
    log_ = std::move(log);
}

// Always returns Ok and always hands out a shader. A compile failure leaves usable_ false from
// construction, because compiled is 0. A link failure against the device's other half marks the
// shader unusable, and the reason can be read from its log.
Result GlDevice::createShader(ShaderStage stage, const std::string& source, Shader*& out)
{
    makeCurrent();
    std::string log;
    const GLuint compiled =
        compileShader(stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, source.c_str(), &log);
    auto* shader = new GlShader(this, stage, compiled, std::move(log));
    if (compiled) {
        // A half that cannot work with the device's other half is of no use: say so now, not at a draw.
        const bool vertex = stage == ShaderStage::Vertex;
        std::string linkLog;
        GlProgram program;
        program.id = linkProgram(vertex ? compiled : ownHalf(GL_VERTEX_SHADER),
                                 vertex ? ownHalf(GL_FRAGMENT_SHADER) : compiled, &linkLog);
        if (program.id) {
            locateUniforms(program);
            // The key has null for the device's half, which is the same key drawProgram looks up
            // when only this half is bound and usable.
            pairPrograms_[vertex ? std::make_pair(shader, static_cast<GlShader*>(nullptr))
                                 : std::make_pair(static_cast<GlShader*>(nullptr), shader)] = program;
        } else {
            shader->markUnusable(linkLog);
        }
    }
    out = shader;
    return Result::Ok;
}

// A shader of the wrong stage is refused. Binding the already bound shader returns before
// flushing, so repeated binds cost nothing.
Result GlDevice::setVertexShader(Shader* shader)
{
    GlShader* bound = asShader(shader);
    if (bound && bound->stage() != ShaderStage::Vertex)
        return Result::InvalidCall;
    if (bound == vertexShader_)
        return Result::Ok;
    // Draws held back run the program of the shaders they were made with.
    flushPending();
    // The device holds one reference on each bound shader. The new one is held before the old one
    // is dropped, and null simply unbinds.
    if (bound)
        bound->hold();
    if (GlShader* old = std::exchange(vertexShader_, bound))
        old->drop();
    return Result::Ok;
}

Result GlDevice::setPixelShader(Shader* shader)
{
    GlShader* bound = asShader(shader);
    if (bound && bound->stage() != ShaderStage::Pixel)
        return Result::InvalidCall;
    if (bound == pixelShader_)
        return Result::Ok;
    flushPending();
    if (bound)
        bound->hold();
    if (GlShader* old = std::exchange(pixelShader_, bound))
        old->drop();
    return Result::Ok;
}

void GlDevice::unbindShaders()
{
    setVertexShader(nullptr);
    setPixelShader(nullptr);
}

// Removes each pair entry naming the shader, including failed entries with id 0. The shadow
// forgets the program first, because glCreateProgram may hand the deleted name out again. erase
// returns the next iterator, so no entry is skipped.
void GlDevice::forgetShader(GlShader* shader)
{
    for (auto it = pairPrograms_.begin(); it != pairPrograms_.end();) {
        if (it->first.first == shader || it->first.second == shader) {
            if (it->second.id) {
                state_.forgetProgram(it->second.id);
                glDeleteProgram(it->second.id);
            }
            it = pairPrograms_.erase(it);
        } else {
            ++it;
        }
    }
}

// Frees every program and the device's own halves, zeroing each id so later lookups see it as
// missing. Shaders are unbound first so that their holds are dropped.
void GlDevice::releasePrograms()
{
    unbindShaders();
    for (const auto& entry : pairPrograms_)
        if (entry.second.id)
            glDeleteProgram(entry.second.id);
    pairPrograms_.clear();
    for (auto& forCombiner : programs_)
        for (GlProgram& own : forCombiner)
            if (own.id) {
                glDeleteProgram(own.id);
                own.id = 0;
            }
    for (GlProgram& own : layerPrograms_)
        if (own.id) {
            glDeleteProgram(own.id);
            own.id = 0;
        }
    // Every program the shadow may name is now deleted, so the whole shadow is dropped instead of
    // forgetting each name.
    state_.drop();
    for (GLuint* own : {&ownVertex_, &ownPixel_})
        if (*own) {
            glDeleteShader(*own);
            *own = 0;
        }
}

// The binary-retrievable hint must be set before linking to take effect.
GLuint GlDevice::linkProgram(GLuint vertex, GLuint pixel, std::string* log, bool retrievable)
{
    GLuint program = glCreateProgram();
    if (retrievable)
        glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glAttachShader(program, vertex);
    glAttachShader(program, pixel);
    // Attribute locations are fixed before linking, so one vertex layout feeds every program, the
    // shader pairs included.
    glBindAttribLocation(program, 0, "aPosition");
    glBindAttribLocation(program, 1, "aColour");
    glBindAttribLocation(program, 2, "aUV");
    glBindAttribLocation(program, 3, "aUnit");  // read only by the device's own programs of several units
    glBindFragDataLocation(program, 0, "fragColour");
    glLinkProgram(program);
    // A linked program keeps working without its shaders. Detaching them lets a later
    // glDeleteShader free the shader instead of leaving it alive while attached.
    glDetachShader(program, vertex);
    glDetachShader(program, pixel);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (log) {
            *log = infoLog(program, true);
            if (log->empty())
                *log = "the shader does not link with the device's other half";
        }
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// A uniform a program lacks gets location -1, which GL's uniform calls ignore. drop() marks every
// shadowed value unknown, so each first set reaches GL.
void GlDevice::locateUniforms(GlProgram& program)
{
    const GLuint id = program.id;
    auto at = [id](const char* name) { return glGetUniformLocation(id, name); };
    program.matrix = at("uMatrix");
    program.viewport = at("uViewport");
    program.preTransformed = at("uPreTransformed");
    program.lit = at("uLit");
    program.weights[0] = at("uColour1");
    program.weights[1] = at("uColour2");
    program.weights[2] = at("uAlpha1");
    program.weights[3] = at("uAlpha2");
    program.texture = at("uTexture");
    program.textured = at("uTextured");
    program.drop();
    // Unit k reads sampler k: the device's own programs of several units have one sampler a unit.
    GLint unitNumbers[GlState::maxUnits];
    for (int unit = 0; unit < GlState::maxUnits; ++unit)
        unitNumbers[unit] = unit;
    // Setting a sampler uniform needs the program current, so this also changes the bound program
    // through the shadow.
    state_.program(id);
    // For example, units 4 sets uTexture[0..3] to 0,1,2,3. Pair programs keep units at 1, so their
    // sampler reads unit 0.
    glUniform1iv(program.texture, std::max(program.units, 1), unitNumbers);
}

// An unusable bound shader counts as unbound, so draws fall back to the device's own programs.
bool GlDevice::shaderBound() const
{
    return (vertexShader_ && vertexShader_->usable()) || (pixelShader_ && pixelShader_->usable());
}

// A layered draw uses the device's layered programs only when no usable shader is bound; otherwise
// it takes the pair path like any other draw.
GlProgram& GlDevice::drawProgram(int units, bool textured, bool layered)
{
    if (!shaderBound() && layered) {
        if (GlProgram* own = program(1, currentCombiner(textured), true))
            return *own;
        // Made before the first page was used.
        return *program(1, Combiner::General, true);
    }
    if (!shaderBound()) {
        if (GlProgram* own = program(units, currentCombiner(textured)))
            return *own;
        // The general program of the most units draws anything: more units read fewer as well.
        return generalProgram(units_);
    }
    // Unusable halves become null. For example, a usable vertex shader with an unusable pixel
    // shader gives the key (vertex, null), which createShader has already cached.
    GlShader* vertex = vertexShader_ && vertexShader_->usable() ? vertexShader_ : nullptr;
    GlShader* pixel = pixelShader_ && pixelShader_->usable() ? pixelShader_ : nullptr;
    auto found = pairPrograms_.find({vertex, pixel});
    if (found == pairPrograms_.end()) {
        // Two halves that work alone may still not fit together: the device's own program draws.
        GlProgram program;
        std::string log;
        program.id = linkProgram(vertex ? vertex->glShader() : ownHalf(GL_VERTEX_SHADER),
                                 pixel ? pixel->glShader() : ownHalf(GL_FRAGMENT_SHADER), &log);
        if (program.id)
            locateUniforms(program);
        else
            std::fprintf(stderr, "gpu: a vertex and a pixel shader do not link: %s\n", log.c_str());
        // Failures are cached too, with id 0, so a pair that does not link is tried and reported
        // only once.
        found = pairPrograms_.emplace(std::make_pair(vertex, pixel), program).first;
    }
    // A failed pair draws with the one-unit general program.
    return found->second.id ? found->second : generalProgram(1);
}

} // namespace NX2::gpu
