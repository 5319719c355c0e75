#pragma once
// A shader the device renderer made: a compiled program half of the graphics device.

#include "engine/render/Shader.h"
#include "platform/gpu/Gpu.h"

#include <string>

namespace NX2 {

class ShaderD3D : public Shader {
public:
    // Adds a reference to shader.
    explicit ShaderD3D(gpu::Shader* shader);
    ~ShaderD3D() override;

    bool isUsable() const override { return m_shader && m_shader->usable(); }
    gpu::Shader* getShader() const { return m_shader.get(); }
    // The compiler's or linker's messages; empty for a usable shader.
    std::string getLog() const { return m_shader ? m_shader->log() : std::string(); }

private:
    gpu::Ref<gpu::Shader> m_shader;
};

} // namespace NX2
