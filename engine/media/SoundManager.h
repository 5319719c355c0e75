#pragma once
// The sound system: starts the sound layer, keeps the effects and music volumes, silences both
// while the window is inactive or minimised (or a transition asks), plays the music with fades,
// cross-fades, delays and pauses, and keeps the named loops scripts start and stop. It runs as a
// frame task and listens to the window's messages.

#include "engine/app/MessageSender.h"
#include "engine/app/Task.h"
#include "engine/app/utf8string.h"

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>

namespace NX2 {

class LuaState;
class SoundStream;

class SoundManager : public iTask, public iMessageListener {
public:
    explicit SoundManager(LuaState* state = nullptr);
    ~SoundManager() override;

    // True only while a manager has started the sound layer; every operation that reaches the
    // layer answers at once (-1, false or nothing) while it is false.
    static bool isSoundAvailable();
    // The one manager, or null.
    static SoundManager* getInstance();
    // The application's last step: the layer stops after everything that holds sound is gone.
    static void shutdownSoundLibrary();
    // The program is ending: sound stops now, and the device closes while the rest is torn down.
    static void silenceSoundLibrary();

    void update(int elapsedMs) override;
    void onMessage(const Message& message) override;
    virtual float getSoundVolume() const { return m_soundVolume; }
    virtual float getMusicVolume() const { return m_musicVolume; }

    virtual void setSoundVolume(float volume);
    virtual void setMusicVolume(float volume);
    void applyVolumes();

    virtual void playMusic(int32_t fadeOutMs, int32_t fadeInMs, const std::shared_ptr<SoundStream>& next,
                           int32_t delayMs, float level);
    bool switchMusic(const std::shared_ptr<SoundStream>& stream);
    bool pauseMusic(int32_t fadeMs);
    void setStreamVolumeTimed(float level, int32_t ms);
    void setStreamVolume(SoundStream* stream, float level);
    void startFade(SoundStream* stream, float from, float to, int32_t ms);
    void stepFade(SoundStream* stream, int32_t ms);
    void endCrossfade();
    static bool stopStream(SoundStream* stream);

    void loopSound(const utf8string& name);
    void stopLoop(const utf8string& name);
    void stopAllLoops();
    // Pauses or resumes the recorded loop channels only; one-shot effects and the music go on.
    void setAllPaused(bool paused);
    void addLoopChannel(int32_t channel, const utf8string& name);

    // Set by the fade-to-black transition, which then calls applyVolumes.
    bool muted = false;

    bool isWindowMuted() const { return m_windowMuted; }
    bool isMusicPaused() const { return m_musicPaused; }
    bool isPausePending() const { return m_pausePending; }
    bool isCrossfading() const { return m_crossfading; }
    const std::shared_ptr<SoundStream>& getMusic() const { return m_music; }
    const std::shared_ptr<SoundStream>& getIncoming() const { return m_incoming; }
    const std::unordered_map<utf8string, std::set<int32_t>>& getLoops() const { return m_loops; }

protected:
    // Starts the layer with the file callbacks of the music streams; false: the game runs silent.
    virtual bool initSoundLibrary();

private:
    void updateWindowMute();
    bool startStream(SoundStream* current, std::shared_ptr<SoundStream>& slot);

    bool m_windowMuted = false;
    float m_soundVolume = 1.0f;
    float m_musicVolume = 1.0f;
    std::shared_ptr<SoundStream> m_music;
    std::shared_ptr<SoundStream> m_incoming;
    bool m_crossfading = false;
    int32_t m_incomingDelay = 0;
    bool m_pausePending = false;
    bool m_musicPaused = false;
    std::unordered_map<utf8string, std::set<int32_t>> m_loops;
};

} // namespace NX2
