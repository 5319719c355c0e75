#pragma once
// The resource kind "Sound": one sound effect, loaded whole. Lists may name .ogg or .m4a files
// where .mp3 files are stored: the name is adapted, and the stored formats are tried in turn.

#include "engine/resources/ResourceObject.h"

#include <memory>

namespace NX2 {

class Sound;
class SoundManager;

class ResourceSound : public ResourceObject {
public:
    explicit ResourceSound(SoundManager* soundManager = nullptr) : m_soundManager(soundManager) {}
    ~ResourceSound() override;

    static void registerClass(LuaState* state);

    // The base keys, then "volume", "panning" and "pitch"; a ".ogg" or ".m4a" file becomes ".mp3".
    void readProperties(const LuaVar& description) override;
    void load(ResourceManager* manager) override;
    // Drops the sound; one still held elsewhere is taken back by the next load.
    void unload() override;
    bool isAvailable() const override { return m_sound || !m_weakSound.expired(); }

    std::shared_ptr<Sound> getSound() const { return m_sound ? m_sound : m_weakSound.lock(); }
    SoundManager* getSoundManager() const { return m_soundManager; }

protected:
    // The sound the resource plays through, made at the first load.
    virtual std::shared_ptr<Sound> makeSound(float volume, float panning, float pitch) const;

private:
    SoundManager* m_soundManager;
    std::shared_ptr<Sound> m_sound;
    std::weak_ptr<Sound> m_weakSound;
    float m_volume = 1.0f;
    float m_panning = 1.0f;
    float m_pitch = 1.0f;
};

} // namespace NX2
