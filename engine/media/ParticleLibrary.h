#pragma once
// One loaded particle effect file and its emitters, shared by its resource and by the effects made
// from it. The manager is reached through a weak link: effects may outlive it at shutdown, and a
// library whose manager is gone drops its file without touching the device.

#include "engine/app/utf8string.h"
#include "engine/script/ToStringable.h"
#include "engine/script/BaseObject.h"

#include <cstdint>
#include <memory>

namespace NX2 {

class ParticleManager;

namespace particles {
class EffectFile;
class EmitterInstance;
} // namespace particles

class ParticleLibrary : public BaseObject, public ToStringable {
public:
    explicit ParticleLibrary(ParticleManager* manager);
    ~ParticleLibrary() override;

    // 0 loaded, -1 a file is loaded already, -2 no manager, -3 the file cannot be loaded.
    virtual int32_t load(const utf8string& fileName);

    const std::shared_ptr<particles::EffectFile>& getFile() const { return m_file; }
    // A new instance of the named emitter, which keeps the file it reads alive; empty without a file
    // or such an emitter.
    virtual std::shared_ptr<particles::EmitterInstance> createEmitter(const utf8string& name);
    // The name of the emitter at that index; empty without a file or outside 0 to count - 1.
    utf8string getEmitterName(int32_t index) const;
    int32_t getEmitterCount() const;
    virtual bool hasEmitter(const utf8string& name) const;

    // Null once the manager is gone.
    ParticleManager* getManager() const;

private:
    std::weak_ptr<ParticleManager> m_manager;
    std::shared_ptr<particles::EffectFile> m_file;
};

} // namespace NX2
