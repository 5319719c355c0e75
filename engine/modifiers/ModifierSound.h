#pragma once
// Plays a sound and either goes on at once or lasts as long as the sound. It keeps no handle to
// what it started: a looped sound plays on after the step is finished, cancelled or destroyed.

#include "engine/modifiers/Modifier.h"

namespace NX2 {

class Sound;

class ModifierSound : public Modifier {
public:
    enum Flags : uint32_t { LOOP = 1, WAIT = 2 };

    // Looks the sound up at once through the resource manager.
    ModifierSound(const utf8string& soundName, float volume, float panning, float pitch, uint32_t flags);
    ModifierSound(const std::shared_ptr<Sound>& sound, float volume, float panning, float pitch, uint32_t flags);
    ~ModifierSound() override;

    int tick(int ms) override;
    // Plays the sound when it has not been played yet.
    void finish() override;

    const std::shared_ptr<Sound>& getSound() const { return m_sound; }

private:
    void playOnce();

    std::shared_ptr<Sound> m_sound;
    float m_volume;
    float m_pitch;
    float m_panning;
    uint32_t m_flags;
    bool m_started = false;
    int m_remaining = 0;
};

std::shared_ptr<Modifier> makeModifierSound(const utf8string& soundName, float volume, float panning, float pitch,
                                            uint32_t flags);
std::shared_ptr<Modifier> makeModifierSound(const std::shared_ptr<Sound>& sound, float volume, float panning,
                                            float pitch, uint32_t flags);

} // namespace NX2
