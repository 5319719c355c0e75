#pragma once
// The draw state of a sprite-like node: colour, transform, shaders and the flags that say
// what its children inherit.

#include "engine/render/Color.h"
#include "engine/render/Matrix3x3.h"

#include <cstdint>
#include <memory>

namespace NX2 {

class Shader;

enum GraphicsFlags : uint32_t {
    GS_COLOR_CHILDREN = 0x200,
    GS_ALPHA_CHILDREN = 0x400,
    GS_TRANSFORM_CHILDREN = 0x800,
    GS_SHADER_CHILDREN = 0x2000,
};

class GraphicsSettings {
public:
    virtual ~GraphicsSettings() = default;

    // Refreshes the matrix and answers whether it is not the identity.
    virtual bool hasTransform()
    {
        updateMatrix();
        return !(m_matrix == Matrix3x3::IDENTITY);
    }
    // Rebuilds the matrix when it is out of date.
    virtual void updateMatrix() {}

    bool hasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
    void setFlag(uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    const Color& getFullColor() const { return m_color; }
    void setFullColor(const Color& color) { m_color = color; }
    const Matrix3x3& getMatrix() const { return m_matrix; }
    void setMatrix(const Matrix3x3& matrix) { m_matrix = matrix; }
    const std::shared_ptr<Shader>& getVertexShader() const { return m_vertexShader; }
    const std::shared_ptr<Shader>& getPixelShader() const { return m_pixelShader; }
    void setVertexShader(const std::shared_ptr<Shader>& shader) { m_vertexShader = shader; }
    void setPixelShader(const std::shared_ptr<Shader>& shader) { m_pixelShader = shader; }

protected:
    uint32_t m_flags = 0;
    Color m_color = Color::WHITE;
    Matrix3x3 m_matrix = Matrix3x3::IDENTITY;
    std::shared_ptr<Shader> m_vertexShader;
    std::shared_ptr<Shader> m_pixelShader;
};

} // namespace NX2
