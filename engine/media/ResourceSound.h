#pragma once
// The resource kind "Sound": a sound effect for the sound manager.

#include "engine/resources/ResourceObject.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class SoundManager;

class ResourceSound : public ResourceObject {
public:
    explicit ResourceSound(SoundManager* soundManager = nullptr) : m_soundManager(soundManager) {}

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ResourceSound", "ResourceObject", &ResourceObject::registerClass, nullptr);
    }

    // Until the content is decoded, loading only finds the file.
    void load(ResourceManager* manager) override { loadFileOnly(manager); }
    bool isAvailable() const override { return m_loaded; }

    SoundManager* getSoundManager() const { return m_soundManager; }

private:
    SoundManager* m_soundManager;
};

} // namespace NX2
