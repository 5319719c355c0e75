#pragma once
// The engine part behind the application script's "ParticleManager" entry: it owns the particle
// layer's library object and the particle device over the renderer, loads effect files through the
// archives and hands the device the graphics context an effect draws into.

#include "engine/app/utf8string.h"
#include "engine/script/BaseObject.h"

#include <memory>

namespace NX2 {

class Graphics;
class ParticleDevice;
class Renderer;

namespace particles {
class EffectFile;
class ParticleLibrary;
} // namespace particles

class ParticleManager : public BaseObject {
public:
    ParticleManager();
    ~ParticleManager() override;
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;

    // Makes the library object and the device and attaches one to the other.
    void init(Renderer* renderer);
    // The loaded file, empty on any failure (missing, corrupt, no library object); no message.
    std::shared_ptr<particles::EffectFile> loadFile(const utf8string& name);
    // The context the next draws go into; empty clears it.
    void setGraphics(const std::shared_ptr<Graphics>& graphics);

    ParticleDevice* getDevice() const { return m_device.get(); }
    particles::ParticleLibrary* getKitLibrary() const { return m_library.get(); }
    Renderer* getRenderer() const { return m_renderer; }

private:
    std::shared_ptr<ParticleDevice> m_device;
    std::unique_ptr<particles::ParticleLibrary> m_library;
    Renderer* m_renderer = nullptr;
};

} // namespace NX2
