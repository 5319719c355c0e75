#pragma once
// A sprite that shows a particle effect: one emitter of a particle library, its clock and its flags.
// The particle kit comes later: until then no emitter instance is ever made, so an effect never
// counts as playing and draws nothing.

#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace NX2 {

class ParticleLibrary;

class ParticleEffect : public Sprite {
public:
    // The library's default emitter.
    static constexpr int32_t DEFAULT_EMITTER = -1;

    ParticleEffect() { setLuaClass("ParticleEffect"); }
    // The effect of one emitter of the library, by name.
    ParticleEffect(std::shared_ptr<ParticleLibrary> library, const utf8string& emitterName)
        : m_library(std::move(library)), m_emitterName(emitterName)
    {
        setLuaClass("ParticleEffect");
    }
    // The effect of one emitter of the library, by index (DEFAULT_EMITTER for the library's default).
    ParticleEffect(std::shared_ptr<ParticleLibrary> library, int32_t emitterIndex)
        : m_library(std::move(library)), m_emitterIndex(emitterIndex)
    {
        setLuaClass("ParticleEffect");
    }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ParticleEffect", "Sprite", &Sprite::registerClass, nullptr);
    }

    // Restarts the effect: a new emitter instance, time and idle state reset. "playing" is set again
    // only once an emitter instance exists, which needs the particle kit.
    void reset()
    {
        m_playing = false;
        m_seconds = 0.0;
    }
    void start() { reset(); }
    // Clears "playing" and drops the emitter instance.
    void stop() { m_playing = false; }
    // Advances the clock by ms times the speed multiplier.
    void addInitialTime(int32_t ms) { m_seconds += ms * static_cast<double>(m_speed) / 1000.0; }

    const std::shared_ptr<ParticleLibrary>& getLibrary() const { return m_library; }
    const utf8string& getEmitterName() const { return m_emitterName; }
    int32_t getEmitterIndex() const { return m_emitterIndex; }
    bool isPlaying() const { return m_playing; }
    bool isEmitterEnabled() const { return m_emitterEnabled; }
    void setEmitterEnabled(bool enabled) { m_emitterEnabled = enabled; }
    bool getRemoveWhenFinished() const { return m_removeWhenFinished; }
    void setRemoveWhenFinished(bool remove) { m_removeWhenFinished = remove; }
    float getSpeed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    // The effect's clock in seconds.
    double getTime() const { return m_seconds; }

private:
    std::shared_ptr<ParticleLibrary> m_library;
    utf8string m_emitterName;
    int32_t m_emitterIndex = DEFAULT_EMITTER;
    bool m_playing = false;
    bool m_emitterEnabled = true;
    bool m_removeWhenFinished = true;
    float m_speed = 1.0f;
    double m_seconds = 0.0;
};

} // namespace NX2
