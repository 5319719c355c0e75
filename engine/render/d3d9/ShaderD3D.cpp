// Shaders of the device renderer: GLSL source read through the archives, compiled by the device.
#include "engine/render/d3d9/ShaderD3D.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/render/d3d9/RendererD3D.h"
#include "engine/resources/ArchiveFile.h"

namespace NX2 {

namespace {

// A null shader, or one that is not a ShaderD3D, gives a null device program, and that is what the
// device is handed.
gpu::Shader* deviceShaderOf(const std::shared_ptr<Shader>& shader)
{
    const auto* made = dynamic_cast<const ShaderD3D*>(shader.get());
    return made ? made->getShader() : nullptr;
}

// Only the first line of a compiler log goes into the engine log; text with no newline is returned
// whole.
std::string firstLine(const std::string& text)
{
    const size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

} // namespace

ShaderD3D::ShaderD3D(gpu::Shader* shader) : m_shader(shader)
{
    if (shader)
        shader->addRef();
}

ShaderD3D::~ShaderD3D() = default;

std::shared_ptr<Shader> RendererD3D::createVertexShader(const utf8string& fileName)
{
    return createShader(gpu::ShaderStage::Vertex, fileName);
}

std::shared_ptr<Shader> RendererD3D::createPixelShader(const utf8string& fileName)
{
    return createShader(gpu::ShaderStage::Pixel, fileName);
}

// Null comes back when there is no device, the file cannot be read or the device makes no shader;
// a shader that was made but failed to compile or link is still returned after one log line, so
// callers check isUsable.
std::shared_ptr<Shader> RendererD3D::createShader(gpu::ShaderStage stage, const utf8string& fileName)
{
    if (!m_device)
        return nullptr;
    const std::shared_ptr<ArchiveFile> file = Application::readFile(fileName);
    const uint8_t* bytes = file ? file->readAll() : nullptr;
    if (!bytes)
        return nullptr;
    // The length comes from size() rather than from a terminator; after readAll, size() counts
    // only the bytes that were really read.
    const std::string source(reinterpret_cast<const char*>(bytes), file->size());
    gpu::Ref<gpu::Shader> made;
    if (!gpu::succeeded(m_device->createShader(stage, source, made.out())) || !made)
        return nullptr;
    auto shader = std::make_shared<ShaderD3D>(made.get());
    if (!shader->isUsable())
        log(fileName + ": the shader cannot be used: " + firstLine(shader->getLog()).c_str() + "\n");
    return shader;
}

void RendererD3D::setVertexShader(const std::shared_ptr<Shader>& shader)
{
    // Binding the shader already bound sends nothing to the device.
    if (shader == m_vertexShader)
        return;
    // Without a device, only the base class records the shader.
    if (m_device)
        m_device->setVertexShader(deviceShaderOf(shader));
    Renderer::setVertexShader(shader);
}

void RendererD3D::setPixelShader(const std::shared_ptr<Shader>& shader)
{
    if (shader == m_pixelShader)
        return;
    if (m_device)
        m_device->setPixelShader(deviceShaderOf(shader));
    Renderer::setPixelShader(shader);
}

} // namespace NX2
