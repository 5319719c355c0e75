#pragma once
// The particle simulation over loaded effect files: the library object that owns the drawing
// buffer, and emitter instances that emit, move, age and draw particles through the device.
//
// What the stored values mean here (times in seconds; "emitter time" is the instance's total time,
// "life share" a particle's age divided by its life):
// - emitter curve 1: particles per second each layer sends out, over emitter time; a step sends out
//   the whole particles of rate x step plus what earlier steps left over;
// - emitter curve 2: how long the emitter emits, read at time 0; 0 or less emits for ever, so a
//   burst is a short duration with a high rate;
// - emitter curve 3: radius of the disc around the emitter that particles start in;
// - emitter value 9: 0 gives every new particle its own instances of its layer's sub-emitters,
//   which travel with it;
// - layer curve 1: life span at birth, over emitter time;
// - layer curve 2: speed at birth, units per second, over emitter time;
// - layer curve 3: size at birth, units, over emitter time;
// - layer curve 4: size factor over the life share;
// - layer curve 5: direction at birth in degrees (0 up, clockwise), over emitter time;
// - layer curve 6: spread in degrees around the direction, over emitter time;
// - layer curve 7: spin in degrees per second, at birth;
// - layer curve 8: gravity, units per second squared downwards, over the life share;
// - layer curve 9: alpha factor over the life share;
// - layer curve 10: factor on the emitter's rate for this layer, over emitter time;
// - the layer's colour gradient: at the life share, or once at a random point when random;
// - layer flags 8 and 1: blend factors source alpha / one and one / inverse source alpha;
// - the layer's shape: the frame each particle shows by its age; the mesh list: particles start on
//   a random point of a mesh picked by weight.
// Every other stored value is kept and unused.

#include "platform/particles/EffectFile.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace NX2::particles {

// Quads per draw: the vertex buffer the library asks the device for holds this many.
constexpr uint32_t QUADS_PER_DRAW = 512;
// Live particles a layer of one instance keeps at most; older ones make room for new.
constexpr size_t MAX_PARTICLES_PER_LAYER = 4096;
// What one effect (an instance and every sub-emitter instance it carries) may hold at most: a
// particle's slot counts one, a sub-emitter instance one and one more per layer of it. With
// sub-emitters every particle may carry emitters of its own, nested up to MAX_SUB_EMITTER_DEPTH
// deep, and only a bound on the whole keeps a file from taking all memory and time. Once it is
// spent the instances go on with the slots they have.
constexpr size_t EFFECT_BUDGET = 32768;

class ParticleLibrary {
public:
    ParticleLibrary() = default;
    ~ParticleLibrary();
    ParticleLibrary(const ParticleLibrary&) = delete;
    ParticleLibrary& operator=(const ParticleLibrary&) = delete;

    // Asks the device for the drawing buffer (2048 particle vertices).
    void attachDevice(iDevice* device);
    void releaseDeviceObjects();
    // The loaded file, or null with the reason in error; the stream is not kept.
    std::unique_ptr<EffectFile> loadFile(iFileIO& stream, std::string& error);

    iDevice* getDevice() const { return m_device; }
    iVertexBuffer* getVertexBuffer() const { return m_buffer.get(); }

private:
    iDevice* m_device = nullptr;
    std::unique_ptr<iVertexBuffer> m_buffer;
};

class EmitterInstance {
public:
    EmitterInstance(const Emitter& emitter, uint32_t seed);
    virtual ~EmitterInstance();
    EmitterInstance(const EmitterInstance&) = delete;
    EmitterInstance& operator=(const EmitterInstance&) = delete;

    // Places the emitter for the step and, while emitting, sends out the step's particles.
    virtual void move(float totalTime, float step, float x, float y, float z, bool emitting);
    // Ages and moves the live particles.
    virtual void advance(float totalTime, float step);
    // No particles, emission from the start; the generator runs on.
    virtual void restart();
    virtual bool hasParticles() const;
    virtual int32_t getParticleCount() const;
    // A new generator seed, then a restart: how a particle's slot takes on a new particle's
    // sub-emitters without making them anew.
    void reseed(uint32_t seed);
    // Draws the live particles through the library's device and buffer; false when the device
    // refused a draw.
    virtual bool render(ParticleLibrary& library);

    const Emitter& getEmitter() const { return m_emitter; }

private:
    // A sub-emitter instance draws on the budget of the effect it belongs to.
    EmitterInstance(const Emitter& emitter, uint32_t seed, size_t* budget);

    struct Particle {
        float x, y;
        float vx, vy;
        float age, life;
        float size;
        float angle, spin;
        Rgba fixedColor;
        bool hasFixedColor;
        uint32_t color;   // red in the low byte
        uint32_t frame;
        // The layer's sub-emitters travelling with the particle (emitter value 9 of 0).
        std::vector<std::unique_ptr<EmitterInstance>> subs;
    };
    struct LayerState {
        const Layer* layer;
        // The first `live` are the live particles; the slots after them are kept, with their
        // sub-emitters, for the next ones, so a warm instance allocates nothing.
        std::vector<Particle> particles;
        size_t live = 0;
        float pending = 0.0f;   // fractional particles owed by the rate
    };

    float random01();
    // False when the layer or the effect has no room for another particle.
    bool emit(LayerState& state, float totalTime, float x, float y);
    void placeOnMesh(const Layer& layer, float& x, float& y);
    bool renderLayer(LayerState& state, iDevice& device, iVertexBuffer& buffer);

    const Emitter& m_emitter;
    // What is left of the effect's budget: the top instance's own, shared by all it carries.
    size_t m_ownBudget = EFFECT_BUDGET;
    size_t* m_budget = &m_ownBudget;
    std::minstd_rand m_random;
    std::vector<LayerState> m_layers;
    // The instance's own clock: every sub-step of a frame is given the same total time.
    float m_age = 0.0f;
    float m_duration = 0.0f;
    float m_x = 0.0f, m_y = 0.0f;
    bool m_placed = false;
};

} // namespace NX2::particles
