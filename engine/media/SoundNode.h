#pragma once
// A node that owns one sound and plays it on one channel at a time for any number of users:
// once maxUsers hold it, a looped sound is not started again and a one-shot sound only when
// minStartInterval has passed since its last start. Its tick lets a user go when the last
// start's play time is up; the channel stops when the last user goes. It can pan with its
// parent's horizontal place on the screen.

#include "engine/scene/GameNode.h"

#include <cstdint>
#include <memory>

namespace NX2 {

class Sound;

class SoundNode : public GameNode {
public:
    explicit SoundNode(const std::shared_ptr<Sound>& sound = nullptr);
    ~SoundNode() override;

    static void registerClass(LuaState* state);
    // "sound" (a sound object or key, with "section"), "looped", "volume", "panning", "pitch",
    // "screenPosPanning", "panMinX", "panMaxX", "panMinValue", "panMaxValue", "forcedRestart",
    // "forcedStop", "maxUsers", "minStartInterval"; the node's base keys are not read.
    void setup(const LuaVar& description) override;

    // The channel, -1 for none.
    int32_t play(bool looped, float volume, float pan, float pitch);
    // Whether the channel was stopped (only once the last user went, or when forced).
    bool stop(bool force = false);
    void setVolume(float volume);
    void setPanning(float panning);
    void setPitch(float pitch);
    // Holds or resumes the playing channel.
    void setPaused(bool paused);
    void tick(int ms) override;

    const std::shared_ptr<Sound>& getSound() const { return m_sound; }
    int32_t getChannel() const { return m_channel; }
    int32_t getUsers() const { return m_users; }
    int32_t getRemaining() const { return m_remaining; }
    bool isLooped() const { return m_looped; }
    bool isPaused() const { return m_paused; }
    float getVolume() const { return m_volume; }
    float getPanning() const { return m_panning; }
    float getPitch() const { return m_pitch; }
    void setForcedRestart(bool forced) { m_forcedRestart = forced; }
    void setForcedStop(bool forced) { m_forcedStop = forced; }
    void setScreenPosPanning(bool panning) { m_screenPosPanning = panning; }
    void setMaxUsers(int32_t users) { m_maxUsers = users; }

private:
    // How log lines name the node: by its sound, else by its name.
    utf8string label() const;
    // A number a setter was given: NaN keeps what the field holds, with a line.
    float number(float value, float kept, const char* what) const;

    std::shared_ptr<Sound> m_sound;
    int32_t m_channel = -1;
    bool m_looped = false;
    int32_t m_users = 0;
    float m_volume = 1.0f;
    float m_panning = 0.0f;
    float m_pitch = 1.0f;
    bool m_screenPosPanning = false;
    int32_t m_panMinX = -1;
    int32_t m_panMaxX = -1;
    float m_panMinValue = -1.0f;
    float m_panMaxValue = 1.0f;
    bool m_forcedRestart = false;
    bool m_forcedStop = false;
    int32_t m_maxUsers = 1;
    int32_t m_remaining = 0;
    uint32_t m_minStartInterval = 200;
    bool m_paused = false;
};

} // namespace NX2
