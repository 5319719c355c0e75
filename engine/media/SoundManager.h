#pragma once
// The sound system: a frame task and a listener of the window's messages.

#include "engine/app/MessageSender.h"
#include "engine/app/Task.h"

#include <algorithm>

namespace NX2 {

class SoundManager : public iTask, public iMessageListener {
public:
    SoundManager() : iTask("SoundManager") {}

    void onMessage(const Message& /*message*/) override {}

    virtual void setMusicVolume(float volume) { m_musicVolume = std::clamp(volume, 0.0f, 1.0f); }
    virtual void setSoundVolume(float volume) { m_soundVolume = std::clamp(volume, 0.0f, 1.0f); }
    float getMusicVolume() const { return m_musicVolume; }
    float getSoundVolume() const { return m_soundVolume; }

private:
    float m_musicVolume = 1.0f;
    float m_soundVolume = 1.0f;
};

} // namespace NX2
