// The sprite scene of bench/RawQuads.h drawn the cheapest straight way there is to its pixels: plain
// OpenGL on a window and context of its own, none of the program's layers in between. The four
// pictures are the layers of one array texture, so that one draw of every quad keeps the scene's
// order (a draw per picture would blend overlapping sprites of different pictures in another
// order, and so give other pixels). What never changes is written once: the indices, and per
// vertex its texture coordinates, colour and picture; each frame writes the quads' corners alone
// into one vertex buffer (a turned quad's corner offsets are worked out once) and makes one draw.
// Like the engine's frame it clears no colour after the first, so the frames of the two pile up
// alike from the same black start.
#pragma once

#include "RawQuads.h"

#include <SDL.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace GlFloor {

class Scene {
public:
    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene()
    {
        if (m_context) {
            SDL_GL_MakeCurrent(m_window, m_context);
            glDeleteBuffers(3, m_buffers);
            glDeleteTextures(1, &m_texture);
            glDeleteVertexArrays(1, &m_vao);
            glDeleteProgram(m_program);
            SDL_GL_MakeCurrent(m_window, nullptr);
            SDL_GL_DeleteContext(m_context);
        }
        if (m_window)
            SDL_DestroyWindow(m_window);
    }

    // A window and context of the scene's size with the first `quads` sprites; false (with the
    // reason in error()) when they could not be made.
    bool open(int quads)
    {
        using namespace RawQuads;
        m_quads = quads;
        m_window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, screenWidth,
                                    screenHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_window)
            return fail(std::string("no window: ") + SDL_GetError());
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context)
            return fail(std::string("no OpenGL context: ") + SDL_GetError());
        SDL_GL_MakeCurrent(m_window, m_context);
        SDL_GL_SetSwapInterval(0);
        if (!makeProgram())
            return false;

        // The pictures, as the engine's images hold them (0xAARRGGBB words: bytes B, G, R, A).
        std::vector<uint32_t> texels(static_cast<size_t>(pictureSize) * pictureSize * pictureCount);
        for (int p = 0; p < pictureCount; ++p)
            for (int y = 0; y < pictureSize; ++y)
                for (int x = 0; x < pictureSize; ++x)
                    texels[(static_cast<size_t>(p) * pictureSize + y) * pictureSize + x] = picturePixel(p, x, y);
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D_ARRAY, m_texture);
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, pictureSize, pictureSize, pictureCount, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);

        // Per vertex what never changes: texture coordinates, colour (bytes R, G, B, A) and picture.
        struct Fixed {
            float u, v;
            uint8_t colour[4];
            float picture;
        };
        std::vector<Fixed> fixed(static_cast<size_t>(quads) * 4);
        std::vector<uint16_t> indices(static_cast<size_t>(quads) * 6);
        m_offsets.resize(static_cast<size_t>(quads) * 8);
        constexpr float degreesToRadians = 3.14159265358979323846f / 180.0f;
        const float half = pictureSize / 2.0f;
        static constexpr float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int q = 0; q < quads; ++q) {
            const uint8_t alpha = faded(q) ? 0x7F : 0xFF;
            const float angle = degreesOf(q) * degreesToRadians;
            const float c = std::cos(angle) * half, s = std::sin(angle) * half;
            for (int k = 0; k < 4; ++k) {
                const float x = corners[k][0], y = corners[k][1];
                fixed[static_cast<size_t>(q) * 4 + k] = {(x + 1) / 2, (y + 1) / 2, {0xFF, 0xFF, 0xFF, alpha},
                                                         static_cast<float>(pictureOf(q))};
                float* offset = &m_offsets[static_cast<size_t>(q) * 8 + k * 2];
                if (turned(q)) {
                    offset[0] = x * c - y * s;
                    offset[1] = x * s + y * c;
                } else {
                    offset[0] = x * half;
                    offset[1] = y * half;
                }
            }
            const auto b = static_cast<uint16_t>(q * 4);
            const uint16_t six[] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                    b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
            std::memcpy(&indices[static_cast<size_t>(q) * 6], six, sizeof six);
        }
        m_corners.resize(m_offsets.size());

        glGenVertexArrays(1, &m_vao);
        glBindVertexArray(m_vao);
        glGenBuffers(3, m_buffers);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[FixedBuffer]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(fixed.size() * sizeof(Fixed)), fixed.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Fixed), reinterpret_cast<void*>(offsetof(Fixed, u)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Fixed),
                              reinterpret_cast<void*>(offsetof(Fixed, colour)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(Fixed),
                              reinterpret_cast<void*>(offsetof(Fixed, picture)));
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[CornerBuffer]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_corners.size() * sizeof(float)), nullptr,
                     GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[IndexBuffer]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                     indices.data(), GL_STATIC_DRAW);

        glViewport(0, 0, screenWidth, screenHeight);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(m_program);
        // Both buffers of the window start black, as the engine's do.
        for (int buffer = 0; buffer < 2; ++buffer) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            SDL_GL_SwapWindow(m_window);
        }
        if (glGetError() != GL_NO_ERROR)
            return fail("OpenGL refused the floor's set-up");
        return true;
    }

    // The frame after `frame` moves, presented.
    void drawFrame(int frame)
    {
        using namespace RawQuads;
        if (SDL_GL_GetCurrentContext() != m_context)
            SDL_GL_MakeCurrent(m_window, m_context);
        for (int q = 0; q < m_quads; ++q) {
            const auto cx = static_cast<float>(xAt(q, frame));
            const auto cy = static_cast<float>(yOf(q));
            const float* offset = &m_offsets[static_cast<size_t>(q) * 8];
            float* corner = &m_corners[static_cast<size_t>(q) * 8];
            for (int k = 0; k < 8; k += 2) {
                corner[k] = cx + offset[k];
                corner[k + 1] = cy + offset[k + 1];
            }
        }
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[CornerBuffer]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_corners.size() * sizeof(float)), m_corners.data(),
                     GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, m_quads * 6, GL_UNSIGNED_SHORT, nullptr);
        SDL_GL_SwapWindow(m_window);
    }

    // The back buffer as 0xAARRGGBB rows from the top.
    std::vector<uint32_t> pixels()
    {
        using namespace RawQuads;
        SDL_GL_MakeCurrent(m_window, m_context);
        std::vector<uint32_t> rows(static_cast<size_t>(screenWidth) * screenHeight);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, screenWidth, screenHeight, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        std::vector<uint32_t> topDown(rows.size());
        for (int y = 0; y < screenHeight; ++y)
            std::memcpy(&topDown[static_cast<size_t>(y) * screenWidth],
                        &rows[static_cast<size_t>(screenHeight - 1 - y) * screenWidth], screenWidth * 4);
        return topDown;
    }

    const std::string& error() const { return m_error; }

private:
    enum { CornerBuffer, FixedBuffer, IndexBuffer };

    bool fail(const std::string& why)
    {
        m_error = why;
        return false;
    }

    bool makeProgram()
    {
        using namespace RawQuads;
        // Scene units are pixels from the top left; the window's rows count from the bottom.
        const std::string vertex = "#version 130\n"
                                   "in vec2 aCorner;\nin vec2 aUV;\nin vec4 aColour;\nin float aPicture;\n"
                                   "out vec2 vUV;\nout vec4 vColour;\nflat out float vPicture;\n"
                                   "void main()\n{\n    vUV = aUV;\n    vColour = aColour;\n    vPicture = aPicture;\n"
                                   "    gl_Position = vec4(aCorner.x * (2.0 / " + std::to_string(screenWidth) +
                                   ".0) - 1.0, 1.0 - aCorner.y * (2.0 / " + std::to_string(screenHeight) +
                                   ".0), 0.0, 1.0);\n}\n";
        const char* fragment = "#version 130\n"
                               "in vec2 vUV;\nin vec4 vColour;\nflat in float vPicture;\n"
                               "uniform sampler2DArray uPictures;\nout vec4 fragColour;\n"
                               "void main()\n{\n    fragColour = texture(uPictures, vec3(vUV, vPicture)) * vColour;\n}\n";
        const GLuint shaders[2] = {compile(GL_VERTEX_SHADER, vertex.c_str()), compile(GL_FRAGMENT_SHADER, fragment)};
        if (!shaders[0] || !shaders[1])
            return false;
        m_program = glCreateProgram();
        for (GLuint shader : shaders)
            glAttachShader(m_program, shader);
        glBindAttribLocation(m_program, 0, "aCorner");
        glBindAttribLocation(m_program, 1, "aUV");
        glBindAttribLocation(m_program, 2, "aColour");
        glBindAttribLocation(m_program, 3, "aPicture");
        glBindFragDataLocation(m_program, 0, "fragColour");
        glLinkProgram(m_program);
        for (GLuint shader : shaders)
            glDeleteShader(shader);
        GLint linked = 0;
        glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
        if (!linked)
            return fail("the floor's program did not link");
        glUseProgram(m_program);
        glUniform1i(glGetUniformLocation(m_program, "uPictures"), 0);
        return true;
    }

    GLuint compile(GLenum stage, const char* source)
    {
        const GLuint shader = glCreateShader(stage);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled)
            return shader;
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        fail(std::string("a shader of the floor did not compile: ") + log);
        return 0;
    }

    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    GLuint m_program = 0;
    GLuint m_vao = 0;
    GLuint m_buffers[3] = {};
    GLuint m_texture = 0;
    int m_quads = 0;
    // Per quad its four corners' offsets from its centre, and this frame's corners.
    std::vector<float> m_offsets;
    std::vector<float> m_corners;
    std::string m_error;
};

} // namespace GlFloor
