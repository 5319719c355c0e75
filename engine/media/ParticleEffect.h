#pragma once
// A sprite that runs one emitter of a particle library: every frame it steps its emitter instance
// by the frame time times its speed multiplier and draws the live particles at its place. It ends
// by itself once no particle has lived for maxIdleTime: looping, it starts over in place; otherwise
// it stops, calls the script hook "onFinished" and, by default, marks itself for removal. The
// emitter can move inside the node (the emitter position) so location steps leave trails.

#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"

#include <cstdint>
#include <memory>

namespace NX2 {

class ParticleLibrary;

namespace particles {
class EmitterInstance;
}

class ParticleEffect : public Sprite {
public:
    // The library's first emitter.
    static constexpr int32_t DEFAULT_EMITTER = -1;
    // Steps longer than this, or emitter moves longer than MAX_MOVE_STEP, are cut into sub-steps
    // of SUB_STEP seconds.
    static constexpr float MAX_SINGLE_STEP = 0.04f;
    static constexpr float MAX_MOVE_STEP = 8.0f;
    static constexpr float SUB_STEP = 0.01f;
    // The most sub-steps one step is cut into.
    static constexpr int32_t MAX_SUB_STEPS = 1000;

    // Emitter index 0 when a library is given.
    explicit ParticleEffect(std::shared_ptr<ParticleLibrary> library = nullptr);
    ParticleEffect(std::shared_ptr<ParticleLibrary> library, int32_t emitterIndex);
    ParticleEffect(std::shared_ptr<ParticleLibrary> library, const utf8string& emitterName);
    // The instance goes before the library whose file it reads.
    ~ParticleEffect() override;

    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);
    // After the sprite's keys: "library|particle" (with "section"), "emitter|default" (name or
    // index), "neverIdle", "maxIdleTime", "initialTime", "loop", "play|start|loop".
    void setup(const LuaVar& description) override;

    void start();
    // Kept for callers that restart an effect by that name.
    void reset() { start(); }
    void stop();
    void neverMaxIdleTime() { m_maxIdleTime = -1.0f; }
    void addInitialTime(int32_t ms);
    void selectEmitter(int32_t index);
    void setEmitter(const utf8string& name);
    // One step of the instance; needs one.
    void advance(float dt);
    // Runs the effect ahead by ms of its own time: its time grows by ms times its speed, and the
    // instance, when there is one, steps as far.
    void runAhead(int32_t ms);
    // A location setter: moves the emitter of a particle effect, leaves other nodes alone.
    static void setEmitterPosition(GameNode* node, float x, float y, bool setX, bool setY);

    void tick(int ms) override;
    void draw(Graphics& graphics) override;
    utf8string toString() const override;

    const std::shared_ptr<ParticleLibrary>& getLibrary() const { return m_library; }
    const std::shared_ptr<particles::EmitterInstance>& getInstance() const { return m_instance; }
    const utf8string& getEmitterName() const { return m_emitterName; }
    bool isPlaying() const { return m_playing; }
    bool isEmitterEnabled() const { return m_emitterEnabled; }
    void setEmitterEnabled(bool enabled) { m_emitterEnabled = enabled; }
    bool getRemoveWhenFinished() const { return m_removeWhenFinished; }
    void setRemoveWhenFinished(bool remove) { m_removeWhenFinished = remove; }
    bool getLoop() const { return m_loop; }
    void setLoop(bool loop) { m_loop = loop; }
    float getSpeedMultiplier() const { return m_speedMultiplier; }
    void setSpeedMultiplier(float speed) { m_speedMultiplier = speed; }
    // In milliseconds, truncated toward zero; negative: never finishes.
    int32_t getMaxIdleTime() const;
    void setMaxIdleTime(int32_t ms) { m_maxIdleTime = static_cast<float>(ms) / 1000.0f; }
    float getInitialTime() const { return m_initialTime; }
    // Scaled seconds since the start or the last loop restart.
    float getTime() const { return m_time; }
    float getLastAliveTime() const { return m_lastAliveTime; }
    float getEmitterX() const { return m_emitterX; }
    float getEmitterY() const { return m_emitterY; }

private:
    void clearPlayState();

    std::shared_ptr<ParticleLibrary> m_library;
    // Declared after the library so that it goes first.
    std::shared_ptr<particles::EmitterInstance> m_instance;
    utf8string m_emitterName;
    bool m_playing = false;
    bool m_emitterEnabled = true;
    bool m_removeWhenFinished = true;
    bool m_loop = false;
    float m_initialTime = 0.0f;
    float m_time = 0.0f;
    float m_lastAliveTime = -1.0f;
    float m_maxIdleTime = 0.1f;
    float m_speedMultiplier = 1.0f;
    float m_emitterX = 0.0f, m_emitterY = 0.0f;
    float m_previousX = 0.0f, m_previousY = 0.0f;
    bool m_restartPath = true;
};

} // namespace NX2
