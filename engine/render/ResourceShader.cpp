/*
 * Loads shader resources. The base description keys are read first, then load asks the renderer,
 * through the kind-specific makeShader, for a shader from the resolved file path. The vertex and
 * pixel kinds register as script classes under ResourceObject and differ only in which renderer
 * factory they call.
 */
#include "engine/render/ResourceShader.h"

#include "engine/render/Renderer.h"
#include "engine/render/ResourcePixelShader.h"
#include "engine/render/ResourceVertexShader.h"
#include "engine/render/Shader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"

#include <typeinfo>

namespace NX2 {

ResourceShader::~ResourceShader() = default;

void ResourceShader::readProperties(const LuaVar& description)
{
    ResourceObject::readProperties(description);
    description.readString("entry", m_entry);
    description.readString("profile", m_profile);
}

void ResourceShader::load(ResourceManager* manager)
{
    // The path is resolved through the manager when there is one; without a renderer nothing is
    // made and the check below sets the error.
    if (!m_shader && m_renderer)
        m_shader = makeShader(manager ? manager->resolvePath(m_file) : m_file);
    // Also on a later load: a held shader that cannot be used never passes for a loaded one.
    if (!m_shader || !m_shader->isUsable())
        setError(ErrorUnspecified);
    setLoaded();
}

bool ResourceShader::isSameAs(const ResourceObject& other) const
{
    // Comparing dynamic types keeps a vertex and a pixel shader of the same file from matching.
    return typeid(*this) == typeid(other) && ResourceObject::isSameAs(other);
}

void ResourceVertexShader::registerClass(LuaState* state)
{
    registerLuaClass(state, "ResourceVertexShader", "ResourceObject", &ResourceObject::registerClass, nullptr);
}

std::shared_ptr<Shader> ResourceVertexShader::makeShader(const utf8string& fileName)
{
    // Reached only from load, which has already checked m_renderer.
    return m_renderer->createVertexShader(fileName);
}

void ResourcePixelShader::registerClass(LuaState* state)
{
    registerLuaClass(state, "ResourcePixelShader", "ResourceObject", &ResourceObject::registerClass, nullptr);
}

std::shared_ptr<Shader> ResourcePixelShader::makeShader(const utf8string& fileName)
{
    return m_renderer->createPixelShader(fileName);
}

} // namespace NX2
