/*
 * Loads one particle effect file through its manager and makes emitter instances from it. load
 * asks the manager for the file, then has the manager's device create the file's textures; refused
 * textures and any failure are logged but never turn the result into an error. createEmitter gives
 * each instance its own seed and a deleter that keeps the file alive. The destructor frees
 * textures only while the manager still exists.
 */
#include "engine/media/ParticleLibrary.h"

#include "engine/app/Log.h"
#include "engine/app/Random.h"
#include "engine/media/ParticleDevice.h"
#include "engine/media/ParticleManager.h"
#include "platform/particles/ParticleSystem.h"

#include <climits>
#include <string>
#include <vector>

namespace NX2 {

ParticleLibrary::ParticleLibrary(ParticleManager* manager)
{
    // Keeps only a weak link; with a null manager every later load answers -2.
    if (manager)
        m_manager = manager->sharedFromThis<ParticleManager>();
}

ParticleLibrary::~ParticleLibrary()
{
    // Textures go while the device still stands; without a manager the file goes alone.
    if (m_file && getManager())
        m_file->destroyTextures();
}

ParticleManager* ParticleLibrary::getManager() const
{
    return m_manager.lock().get();
}

int32_t ParticleLibrary::load(const utf8string& fileName)
{
    // A second load is refused, so m_file is set at most once.
    if (m_file)
        return -1;
    const std::shared_ptr<ParticleManager> manager = m_manager.lock();
    if (!manager)
        return -2;
    m_file = manager->loadFile(fileName);
    if (!m_file)
        return -3;
    // Without a device the file is kept with no textures and the load still answers 0.
    if (ParticleDevice* device = manager->getDevice()) {
        std::vector<std::string> refused;
        const std::string failure = m_file->createTextures(*device, fileName.str(), &refused);
        for (const std::string& line : refused)
            logf("Particle file '%s': %s\n", fileName.c_str(), line.c_str());
        if (!failure.empty())
            logf("Particle file '%s': %s\n", fileName.c_str(), failure.c_str());
    }
    return 0;
}

std::shared_ptr<particles::EmitterInstance> ParticleLibrary::createEmitter(const utf8string& name)
{
    const particles::Emitter* emitter = m_file ? m_file->findEmitter(name.str()) : nullptr;
    if (!emitter)
        return {};
    // Drawn from 0 to INT32_MAX, so the value fits uint32_t unchanged.
    const auto seed = static_cast<uint32_t>(getOrMakeRandom()->nextInt(0, INT32_MAX));
    return std::shared_ptr<particles::EmitterInstance>(new particles::EmitterInstance(*emitter, seed),
                                                       [file = m_file](particles::EmitterInstance* instance) {
                                                           delete instance;
                                                       });
}

utf8string ParticleLibrary::getEmitterName(int32_t index) const
{
    const particles::Emitter* emitter = m_file ? m_file->getEmitter(index) : nullptr;
    return emitter ? utf8string(emitter->name) : utf8string();
}

int32_t ParticleLibrary::getEmitterCount() const
{
    return m_file ? m_file->getEmitterCount() : 0;
}

bool ParticleLibrary::hasEmitter(const utf8string& name) const
{
    return m_file && m_file->findEmitter(name.str());
}

} // namespace NX2
