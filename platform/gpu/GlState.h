// Internal to platform/gpu: what the device last told GL, so that a draw sends only what differs.
// Every binding and switch the device makes goes through here; one that bypasses it would leave
// the shadow lying about GL. A shadow that may be stale is dropped whole, never patched.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace NX2::gpu {

class GlState {
public:
    // Texture units a merged draw may choose from, at most.
    static constexpr int maxUnits = 8;
    enum Switch { Scissor, Blend, Cull, DepthTest, SwitchCount };

    // Counts every call that reaches GL; may be null.
    void setCounter(uint64_t* counter) { counter_ = counter; }
    // Forgets everything: the next request of each kind reaches GL.
    void drop()
    {
        framebuffer_ = unknown;
        viewport_.fill(-1);
        depthRange_.fill(-1.0f);
        switches_.fill(-1);
        colourMask_ = -1;
        blendFunc_.fill(unknown);
        blendEquation_.fill(unknown);
        cullFace_ = depthFunc_ = unknown;
        depthMask_ = -1;
        program_ = unknown;
        activeUnit_ = -1;
        textures_.fill(unknown);
        arrayTexture_ = unknown;
        samplerParams_.fill(-1);
        arrayBuffer_ = elementBuffer_ = unknown;
        attribs_.fill(-1);
        attribSource_ = {unknown, unknown, unknown};
    }

    void framebuffer(GLuint fbo)
    {
        if (set(framebuffer_, fbo))
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }
    // Read and draw bindings set apart from each other (a blit) leave "the" binding unknown.
    void forgetFramebuffer() { framebuffer_ = unknown; }
    // A deleted name may come back from glGen*: forget it.
    void forgetFramebuffer(GLuint fbo)
    {
        if (framebuffer_ == fbo)
            framebuffer_ = unknown;
    }

    void viewport(int x, int y, int width, int height)
    {
        if (set(viewport_, {x, y, width, height}))
            glViewport(x, y, width, height);
    }
    void depthRange(float nearZ, float farZ)
    {
        if (set(depthRange_, {nearZ, farZ}))
            glDepthRange(nearZ, farZ);
    }
    void enable(Switch which, bool on)
    {
        if (!set(switches_[which], on ? 1 : 0))
            return;
        static constexpr GLenum caps[SwitchCount] = {GL_SCISSOR_TEST, GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST};
        if (on)
            glEnable(caps[which]);
        else
            glDisable(caps[which]);
    }
    void colourMaskAll()
    {
        if (set(colourMask_, 1))
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    void blendFunc(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha)
    {
        if (set(blendFunc_, {src, dst, srcAlpha, dstAlpha}))
            glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
    }
    void blendEquation(GLenum colour, GLenum alpha)
    {
        if (set(blendEquation_, {colour, alpha}))
            glBlendEquationSeparate(colour, alpha);
    }
    void cullFace(GLenum face)
    {
        if (set(cullFace_, face))
            glCullFace(face);
    }
    void depthFunc(GLenum func)
    {
        if (set(depthFunc_, func))
            glDepthFunc(func);
    }
    void depthMask(bool on)
    {
        if (set(depthMask_, on ? 1 : 0))
            glDepthMask(on ? GL_TRUE : GL_FALSE);
    }

    void program(GLuint program)
    {
        if (set(program_, program))
            glUseProgram(program);
    }
    // A deleted name may come back from glCreateProgram: forget it.
    void forgetProgram(GLuint program)
    {
        if (program_ == program)
            program_ = unknown;
    }

    void activeUnit(int unit)
    {
        if (set(activeUnit_, unit))
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    }
    void texture(int unit, GLuint texture)
    {
        if (textures_[unit] == texture)
            return;
        activeUnit(unit);
        textures_[unit] = texture;
        sent();
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    // The array texture of unit 0, which the layered programs read.
    void arrayTexture(GLuint texture)
    {
        if (arrayTexture_ == texture)
            return;
        activeUnit(0);
        arrayTexture_ = texture;
        sent();
        glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
    }
    // For uploads and copies: binds on whichever unit is active.
    void textureForUpdate(GLuint texture) { this->texture(activeUnit_ < 0 ? 0 : activeUnit_, texture); }
    // A deleted texture name may come back from glGenTextures: forget where it was bound.
    void forgetTexture(GLuint texture)
    {
        for (GLuint& bound : textures_)
            if (bound == texture)
                bound = unknown;
        if (arrayTexture_ == texture)
            arrayTexture_ = unknown;
    }
    // The one sampler object's parameters (magnify, minify, wrap s, wrap t).
    void samplerParameter(GLuint sampler, int index, GLenum name, GLint value)
    {
        if (set(samplerParams_[index], value))
            glSamplerParameteri(sampler, name, value);
    }

    void arrayBuffer(GLuint buffer)
    {
        if (set(arrayBuffer_, buffer))
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }
    void elementBuffer(GLuint buffer)
    {
        if (set(elementBuffer_, buffer))
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    }
    // A deleted buffer name may come back: forget where it was bound.
    void forgetBuffer(GLuint buffer)
    {
        if (arrayBuffer_ == buffer)
            arrayBuffer_ = unknown;
        if (elementBuffer_ == buffer)
            elementBuffer_ = unknown;
        if (attribSource_[0] == buffer)
            attribSource_ = {unknown, unknown, unknown};
    }
    void attribArray(int index, bool on)
    {
        if (!set(attribs_[index], on ? 1 : 0))
            return;
        if (on)
            glEnableVertexAttribArray(static_cast<GLuint>(index));
        else
            glDisableVertexAttribArray(static_cast<GLuint>(index));
    }
    // Whether the vertex attributes already read this buffer at this offset in this layout; the
    // caller points them and then calls attribSource.
    bool attribSourceIs(GLuint buffer, GLuint layout, GLuint offset) const
    {
        return attribSource_[0] == buffer && attribSource_[1] == layout && attribSource_[2] == offset;
    }
    void attribSource(GLuint buffer, GLuint layout, GLuint offset) { attribSource_ = {buffer, layout, offset}; }

    // Counts a call made by a caller that checked the shadow itself.
    void sent()
    {
        if (counter_)
            ++*counter_;
    }

private:
    static constexpr GLuint unknown = 0xFFFFFFFFu;

    template <typename T>
    bool set(T& field, const T& value)
    {
        if (field == value)
            return false;
        field = value;
        sent();
        return true;
    }

    uint64_t* counter_ = nullptr;
    GLuint framebuffer_ = unknown;
    std::array<int, 4> viewport_{-1, -1, -1, -1};
    std::array<float, 2> depthRange_{-1.0f, -1.0f};
    std::array<int, SwitchCount> switches_{-1, -1, -1, -1};
    int colourMask_ = -1;
    std::array<GLuint, 4> blendFunc_{unknown, unknown, unknown, unknown};
    std::array<GLuint, 2> blendEquation_{unknown, unknown};
    GLuint cullFace_ = unknown;
    GLuint depthFunc_ = unknown;
    int depthMask_ = -1;
    GLuint program_ = unknown;
    int activeUnit_ = -1;
    std::array<GLuint, maxUnits> textures_{unknown, unknown, unknown, unknown, unknown, unknown, unknown, unknown};
    GLuint arrayTexture_ = unknown;
    std::array<GLint, 4> samplerParams_{-1, -1, -1, -1};
    GLuint arrayBuffer_ = unknown;
    GLuint elementBuffer_ = unknown;
    std::array<int, 4> attribs_{-1, -1, -1, -1};
    std::array<GLuint, 3> attribSource_{unknown, unknown, unknown};
};

// The uniforms of one of the device's programs and what they were last set to (uniform values
// belong to the program object, so each program keeps its own shadow).
// What the device's own pixel program computes: any state of texture stage 0 through weights, or
// one of the common states written out (cheaper per pixel, which a software rasterizer feels).
enum class Combiner { General = 0, TextureTimesDiffuse = 1, Diffuse = 2, Count = 3 };

struct GlProgram {
    GLuint id = 0;
    int units = 1;
    Combiner combiner = Combiner::General;
    GLint matrix = -1, viewport = -1, preTransformed = -1, lit = -1, texture = -1, textured = -1;
    GLint weights[4] = {-1, -1, -1, -1};  // colour 1, colour 2, alpha 1, alpha 2
    // Shadow; NaN marks unknown (it never equals itself).
    float matrixValue[16];
    float viewportValue[4];
    int preTransformedValue = -1, litValue = -1, texturedValue = -1;
    float weightValues[4][3];

    void drop()
    {
        const float unknown = __builtin_nanf("");
        for (float& v : matrixValue)
            v = unknown;
        for (float& v : viewportValue)
            v = unknown;
        for (auto& w : weightValues)
            for (float& v : w)
                v = unknown;
        preTransformedValue = litValue = texturedValue = -1;
    }
};

} // namespace NX2::gpu
