/*
 * Owns the particle layer's library object and device. init must run before loadFile or getDevice
 * yield anything. loadFile reads the named file from the application's archives and has the
 * library object parse it.
 */
#include "engine/media/ParticleManager.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/media/ParticleDevice.h"
#include "engine/media/PyroFileFile.h"
#include "platform/particles/ParticleSystem.h"

namespace NX2 {

ParticleManager::ParticleManager() = default;

ParticleManager::~ParticleManager()
{
    // The device is dropped before the library object releases what it made on it and is
    // destroyed.
    m_device.reset();
    if (m_library)
        m_library->releaseDeviceObjects();
    m_library.reset();
}

void ParticleManager::init(Renderer* renderer)
{
    m_renderer = renderer;
    m_library = std::make_unique<particles::ParticleLibrary>();
    m_device = std::make_shared<ParticleDevice>(this, renderer);
    m_library->attachDevice(m_device.get());
}

std::shared_ptr<particles::EffectFile> ParticleManager::loadFile(const utf8string& name)
{
    if (!m_library)
        return {};
    std::shared_ptr<ArchiveFile> archiveFile = Application::readFile(name);
    // A missing file returns empty with no log; only a file that is found but cannot be parsed is
    // logged.
    if (!archiveFile)
        return {};
    PyroFileFile stream(archiveFile);
    std::string error;
    std::unique_ptr<particles::EffectFile> file = m_library->loadFile(stream, error);
    if (!file)
        logf("Particle file '%s' cannot be read: %s\n", name.c_str(), error.c_str());
    return std::shared_ptr<particles::EffectFile>(std::move(file));
}

void ParticleManager::setGraphics(const std::shared_ptr<Graphics>& graphics)
{
    if (m_device)
        m_device->setGraphics(graphics);
}

} // namespace NX2
