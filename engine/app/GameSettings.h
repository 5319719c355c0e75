#pragma once
// The saved settings ("registry.lua"): a listener that stores the full-screen state.

#include "engine/app/MessageSender.h"

namespace NX2 {

class GameSettings : public iMessageListener {
public:
    void onMessage(const Message& /*message*/) override {}

    // Writes the settings file.
    virtual bool save() { return true; }
    // "shutdowncorrect": true only once the program has shut down in order.
    virtual void setShutdownCorrect(bool correct) { m_shutdownCorrect = correct; }
    bool wasShutdownCorrect() const { return m_shutdownCorrect; }

    bool fullscreen = true;
    bool customCursors = true;
    float musicVolume = 1.0f;
    float soundVolume = 1.0f;

private:
    bool m_shutdownCorrect = false;
};

inline bool readFullscreen(const GameSettings& settings) { return settings.fullscreen; }
inline bool readCustomCursors(const GameSettings& settings) { return settings.customCursors; }
inline float readMusicVolume(const GameSettings& settings) { return settings.musicVolume; }
inline float readSoundVolume(const GameSettings& settings) { return settings.soundVolume; }

} // namespace NX2
