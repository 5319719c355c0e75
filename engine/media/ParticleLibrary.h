#pragma once
// A library of particle effects read from one effect file. The particle kit comes later: until
// then a library holds nothing and every load reports failure.

#include "engine/app/utf8string.h"
#include "engine/script/BaseObject.h"

#include <cstdint>

namespace NX2 {

class ParticleManager;

class ParticleLibrary : public BaseObject {
public:
    explicit ParticleLibrary(ParticleManager* manager) : m_manager(manager) {}
    ~ParticleLibrary() override = default;

    // Loads an effect file through the archives; negative on failure.
    virtual int32_t load(const utf8string& fileName);

    ParticleManager* getManager() const { return m_manager; }

private:
    ParticleManager* m_manager;
};

} // namespace NX2
