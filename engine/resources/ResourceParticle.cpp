/*
 * Loads a particle effect file into a library. load first takes back a library some user still
 * holds through the weak reference, and creates and loads a new one only when none is alive. It
 * marks the resource loaded even on failure. unload drops only the strong reference.
 */
#include "engine/resources/ResourceParticle.h"

#include "engine/app/Application.h"
#include "engine/media/ParticleLibrary.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

void ResourceParticle::registerClass(LuaState* state)
{
    registerLuaClass(state, "ResourceParticle", "ResourceObject", &ResourceObject::registerClass, nullptr);
}

void ResourceParticle::load(ResourceManager* manager)
{
    if (!m_library)
        m_library = m_weakLibrary.lock();
    if (!m_library) {
        Application* app = Application::getInstance();
        m_library = std::make_shared<ParticleLibrary>(app ? app->getParticleManager() : nullptr);
        m_weakLibrary = m_library;
        // A negative result sets the error, but the library stays held and the resource is still
        // marked loaded.
        if (m_library->load(manager ? manager->resolvePath(m_file) : m_file) < 0)
            setError(ErrorUnspecified);
    }
    setLoaded();
}

void ResourceParticle::unload()
{
    ResourceObject::unload();
    m_library.reset();
}

std::shared_ptr<ParticleLibrary> ResourceParticle::getLibrary() const
{
    return m_library ? m_library : m_weakLibrary.lock();
}

} // namespace NX2
