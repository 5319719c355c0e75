/*
 * Plays a Sound as one step of a modifier chain. The sound is either looked up by name through the
 * application's resource manager or given directly. playOnce starts it at most once, from the
 * first tick or from finish, whichever comes first. The flags decide how long the step lasts:
 * without WAIT it finishes at once, with WAIT alone it counts down the sound's length, and with
 * LOOP and WAIT it stays until it is finished from outside.
 */
#include "engine/modifiers/ModifierSound.h"

#include "engine/app/Application.h"
#include "engine/media/Sound.h"
#include "engine/resources/ResourceManager.h"

namespace NX2 {

namespace {

std::shared_ptr<Sound> soundNamed(const utf8string& soundName)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    // Returns null when there is no application or no resource manager.
    return resources ? resources->getSound(soundName) : nullptr;
}

} // namespace

ModifierSound::ModifierSound(const utf8string& soundName, float volume, float panning, float pitch, uint32_t flags)
    : ModifierSound(soundNamed(soundName), volume, panning, pitch, flags)
{
}

ModifierSound::ModifierSound(const std::shared_ptr<Sound>& sound, float volume, float panning, float pitch,
                             uint32_t flags)
    : m_sound(sound), m_volume(volume), m_pitch(pitch), m_panning(panning), m_flags(flags)
{
}

ModifierSound::~ModifierSound()
{
    m_sound.reset();
}

void ModifierSound::playOnce()
{
    if (m_started)
        return;
    // Without a sound, the step ends at once instead of waiting.
    if (!m_sound) {
        finish();
        return;
    }
    // The loop bit of the flags is passed on; volume, panning and pitch go to play unchanged.
    m_sound->play((m_flags & LOOP) != 0, m_volume, m_panning, m_pitch);
    m_remaining = m_sound->getTimeMs();
    m_started = true;
}

int ModifierSound::tick(int ms)
{
    playOnce();
    if (m_flags == (LOOP | WAIT))
        return -1;
    if ((m_flags & WAIT) == 0) {
        finish();
        return ms;
    }
    // Example: a 1200 ms sound with 500 ms ticks leaves 700, then 200, then -300, which finishes
    // the step and hands 300 ms on.
    m_remaining -= ms;
    if (m_remaining > 0)
        return -1;
    finish();
    return -m_remaining;
}

void ModifierSound::finish()
{
    if ((m_state & DONE) != 0)
        return;
    // Set first: the play step finishes a step without a sound, which must not come back here.
    m_state |= DONE;
    playOnce();
}

std::shared_ptr<Modifier> makeModifierSound(const utf8string& soundName, float volume, float panning, float pitch,
                                            uint32_t flags)
{
    return std::make_shared<ModifierSound>(soundName, volume, panning, pitch, flags);
}

std::shared_ptr<Modifier> makeModifierSound(const std::shared_ptr<Sound>& sound, float volume, float panning,
                                            float pitch, uint32_t flags)
{
    return std::make_shared<ModifierSound>(sound, volume, panning, pitch, flags);
}

} // namespace NX2
