/*
 * Runs the particle simulation. The library holds the device and the single vertex buffer that all
 * drawing shares. Each emitter instance keeps one particle array per layer, and the first `live`
 * entries of each array are the living particles. A caller uses move to place the emitter and send
 * out the particles the step owes, advance to age, move, colour and retire particles, and render
 * to draw them in batches of quads. advance drives every live particle's sub-emitter instances by
 * calling move and then advance on each. All of those sub-emitter instances draw on their top
 * instance's budget through a shared pointer.
 */
#include "platform/particles/ParticleSystem.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace NX2::particles {

namespace {

// Multiplying degrees by this gives radians.
constexpr float DEGREES = 3.14159265358979f / 180.0f;

// Maps 0..1 to a byte, rounded: 0.5 gives 127.5 + 0.5 = 128. Negative input and NaN fail the test
// below and give 0; 1 or more gives 255.
uint8_t byteOf(float component)
{
    const float scaled = component * 255.0f + 0.5f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

// One drawing's worth of corners, reused by every instance (drawing runs on one thread).
std::array<ParticleVertex, QUADS_PER_DRAW * 4>& scratchVertices()
{
    // Sized for one full batch (QUADS_PER_DRAW quads of 4 corners), the same size as the buffer
    // attachDevice asks for.
    static std::array<ParticleVertex, QUADS_PER_DRAW * 4> vertices;
    return vertices;
}

} // namespace

// ---- library ----

ParticleLibrary::~ParticleLibrary()
{
    releaseDeviceObjects();
}

void ParticleLibrary::attachDevice(iDevice* device)
{
    // The old buffer goes before the device pointer changes, so a buffer from an earlier device is
    // not kept. With a null device, the library ends up with neither.
    m_buffer.reset();
    m_device = device;
    if (m_device)
        m_device->createVertexBuffer(m_buffer, QUADS_PER_DRAW * 4, sizeof(ParticleVertex), PARTICLE_VERTEX_FORMAT, 0);
}

void ParticleLibrary::releaseDeviceObjects()
{
    m_buffer.reset();
    m_device = nullptr;
}

std::unique_ptr<EffectFile> ParticleLibrary::loadFile(iFileIO& stream, std::string& error)
{
    return loadEffectFile(stream, m_device, error);
}

// ---- instance ----

EmitterInstance::EmitterInstance(const Emitter& emitter, uint32_t seed)
    : EmitterInstance(emitter, seed, nullptr)
{
}

// A null budget leaves m_budget pointing at this instance's own m_ownBudget, which makes this the
// top of an effect.
EmitterInstance::EmitterInstance(const Emitter& emitter, uint32_t seed, size_t* budget)
    : m_emitter(emitter), m_random(seed == 0 ? 1 : seed)
{
    if (budget)
        m_budget = budget;
    m_layers.reserve(emitter.layers.size());
    for (const Layer& layer : emitter.layers)
        m_layers.push_back({&layer, {}, 0, 0.0f});
    // restart also reads the emission duration, so every layer state must exist before it runs.
    restart();
}

EmitterInstance::~EmitterInstance() = default;

float EmitterInstance::random01()
{
    // Scales the generator's output, offset by its minimum, to the range from 0 to about 1.
    return static_cast<float>(m_random() - std::minstd_rand::min()) /
           static_cast<float>(std::minstd_rand::max() - std::minstd_rand::min() + 1.0);
}

void EmitterInstance::restart()
{
    // Only the live counts go back to 0. The slots and their sub-emitters stay for reuse.
    for (LayerState& state : m_layers) {
        state.live = 0;
        state.pending = 0.0f;
    }
    m_age = 0.0f;
    m_duration = m_emitter.curve(2).evaluate(0.0f);
    // The next move then has no earlier position, so its trail starts and ends at the point it is
    // given.
    m_placed = false;
}

void EmitterInstance::reseed(uint32_t seed)
{
    m_random.seed(seed == 0 ? 1 : seed);
    restart();
}

void EmitterInstance::move(float, float step, float x, float y, float, bool emitting)
{
    // On the first move after a restart, the trail has length zero.
    const float fromX = m_placed ? m_x : x;
    const float fromY = m_placed ? m_y : y;
    m_x = x;
    m_y = y;
    m_placed = true;
    // The position above is stored even when nothing is emitted. A duration of 0 or less never
    // stops emission.
    if (!emitting || !(step > 0.0f) || (m_duration > 0.0f && m_age >= m_duration))
        return;
    const float rate = m_emitter.curve(1).evaluate(m_age);
    for (LayerState& state : m_layers) {
        // A negative rate owes nothing. For example, rate 30 with layer factor 1 and step 0.05
        // owes 1.5: one particle now, and 0.5 carried to the next step.
        const float owed = state.pending + std::max(0.0f, rate * state.layer->curve(10).evaluate(m_age)) * step;
        // An infinite or NaN debt is dropped rather than carried.
        if (!std::isfinite(owed)) {
            state.pending = 0.0f;
            continue;
        }
        // A ten-thousandth of slack: rates times steps that should add up to whole particles do,
        // though their float sums fall a hair short.
        const auto count = static_cast<int64_t>(std::min(owed + 1.0e-4f, 1.0e6f));
        // The slack can leave pending a hair below 0. For example, owed 0.99995 gives count 1 and
        // pending -0.00005.
        state.pending = owed - static_cast<float>(count);
        // New particles spread over the way the emitter went during the step: a moving emitter
        // leaves a trail rather than clumps.
        for (int64_t i = 0; i < count; ++i) {
            // With a count of 2, the particles start halfway along the path and at its end.
            const float share = (static_cast<float>(i) + 1.0f) / static_cast<float>(count);
            // When a layer or the budget is full, the rest of this step's count is lost, because
            // pending has already been reduced.
            if (!emit(state, m_age, fromX + (x - fromX) * share, fromY + (y - fromY) * share))
                break;
        }
    }
}

bool EmitterInstance::emit(LayerState& state, float time, float x, float y)
{
    if (state.live >= MAX_PARTICLES_PER_LAYER)
        return false;
    const Layer& layer = *state.layer;
    const float life = layer.curve(1).evaluate(time);
    // A life of 0, a negative life or NaN gives no particle.
    if (!(life > 0.0f))
        return false;
    // A kept slot already holds its sub-emitters; a new one is paid for, with them, up front.
    if (state.live == state.particles.size()) {
        // For example, two sub-emitters with 3 and 1 layers cost 1 + (1 + 3) + (1 + 1) = 7. The
        // whole effect shares this budget.
        size_t cost = 1;
        if (m_emitter.value9 == 0)
            for (const Emitter& sub : layer.subEmitters)
                cost += 1 + sub.layers.size();
        if (cost > *m_budget)
            return false;
        *m_budget -= cost;
    }
    // Taking the square root of a uniform number spreads starting points evenly over the disc's
    // area instead of crowding the centre.
    const float radius = m_emitter.curve(3).evaluate(time) * std::sqrt(random01());
    const float around = random01() * 360.0f * DEGREES;
    float px = x + std::sin(around) * radius;
    float py = y + std::cos(around) * radius;
    placeOnMesh(layer, px, py);
    const float direction =
        (layer.curve(5).evaluate(time) + (random01() - 0.5f) * layer.curve(6).evaluate(time)) * DEGREES;
    const float speed = layer.curve(2).evaluate(time);

    // A reused slot keeps its old sub-emitter instances. Otherwise a new slot is appended, and it
    // was paid for above.
    Particle& p = state.live < state.particles.size() ? state.particles[state.live] : state.particles.emplace_back();
    ++state.live;
    p.x = px;
    p.y = py;
    p.vx = std::sin(direction) * speed;
    // Direction 0 gives velocity (0, -speed), and direction 90 gives (speed, 0).
    p.vy = -std::cos(direction) * speed;
    p.age = 0.0f;
    p.life = life;
    p.size = layer.curve(3).evaluate(time);
    p.angle = random01() * 360.0f * DEGREES;
    p.spin = layer.curve(7).evaluate(time) * DEGREES;
    p.hasFixedColor = layer.color.random;
    if (p.hasFixedColor)
        p.fixedColor = layer.color.evaluate(random01());
    // Colour and frame are filled in by advance, so a particle read before its first advance shows
    // colour 0.
    p.color = 0;
    p.frame = 0;
    if (m_emitter.value9 != 0)
        return true;
    // A kept slot already holds this layer's sub-emitters.
    for (size_t i = 0; i < layer.subEmitters.size(); ++i) {
        // Each sub-emitter draws a seed, whether it is reused or new, so a reused one starts
        // afresh through reseed's restart.
        const auto seed = static_cast<uint32_t>(m_random());
        if (i < p.subs.size())
            p.subs[i]->reseed(seed);
        else
            p.subs.push_back(std::unique_ptr<EmitterInstance>(new EmitterInstance(layer.subEmitters[i], seed, m_budget)));
    }
    return true;
}

void EmitterInstance::placeOnMesh(const Layer& layer, float& x, float& y)
{
    const int32_t pick = layer.meshes.choose(static_cast<uint32_t>(m_random()));
    // An empty mesh list leaves the position as it is, but one random number has still been used.
    if (pick < 0)
        return;
    const MeshInstance* instance = layer.meshes.entries[static_cast<size_t>(pick)].instance;
    const GeomObject* object = instance ? instance->object : nullptr;
    if (!object || object->faces.empty())
        return;
    // The clamp keeps the face index below faces.size() even when the product rounds up to that
    // size.
    const auto face = std::min(object->faces.size() - 1, static_cast<size_t>(random01() * object->faces.size()));
    float a = random01(), b = random01();
    // Folding a pair whose sum is over 1 keeps the point inside the triangle. For example, 0.7 and
    // 0.6 become 0.3 and 0.4.
    if (a + b > 1.0f) {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    const Vector3& p0 = object->vertices[object->faces[face][0]];
    const Vector3& p1 = object->vertices[object->faces[face][1]];
    const Vector3& p2 = object->vertices[object->faces[face][2]];
    // The mesh point is added as an offset to the disc position. The z coordinate is not used.
    x += p0.x + (p1.x - p0.x) * a + (p2.x - p0.x) * b;
    y += p0.y + (p1.y - p0.y) * a + (p2.y - p0.y) * b;
}

void EmitterInstance::advance(float totalTime, float step)
{
    // A negative or NaN step counts as 0, so particles never age backwards.
    if (!(step > 0.0f))
        step = 0.0f;
    m_age += step;
    for (LayerState& state : m_layers) {
        const Layer& layer = *state.layer;
        const Shape* shape = layer.shape;
        auto& particles = state.particles;
        for (size_t i = 0; i < state.live;) {
            Particle& p = particles[i];
            p.age += step;
            if (!(p.age < p.life)) {
                // Order is not kept: the last live particle takes the place of the dead one,
                // whose slot is kept past the live ones.
                --state.live;
                // For example, with 5 live particles, if slot 1 dies then live becomes 4 and slot
                // 1 takes slot 4's particle. The dead particle's slot 4 is kept with its
                // sub-emitters. i stays the same, so the particle swapped in is handled in this
                // same pass.
                if (i < state.live)
                    std::swap(p, particles[state.live]);
                continue;
            }
            const float share = p.age / p.life;
            // Gravity changes the velocity before the position, so this step already moves with
            // the new speed.
            p.vy += layer.curve(8).evaluate(share) * step;
            p.x += p.vx * step;
            p.y += p.vy * step;
            p.angle += p.spin * step;
            const Rgba c = p.hasFixedColor ? p.fixedColor : layer.color.evaluate(share);
            const float alpha = c.alpha * layer.curve(9).evaluate(share);
            p.color = uint32_t(byteOf(c.red)) | uint32_t(byteOf(c.green)) << 8 | uint32_t(byteOf(c.blue)) << 16 |
                      uint32_t(byteOf(alpha)) << 24;
            // The frame is chosen by age only for shapes with more than one frame.
            p.frame = shape && shape->frames.size() > 1 ? shape->frameIndex(p.age) : 0;
            for (auto& sub : p.subs) {
                // The sub-emitters follow the particle and always emit. A retired particle's
                // sub-emitters are no longer moved or advanced.
                sub->move(totalTime, step, p.x, p.y, 0.0f, true);
                sub->advance(totalTime, step);
            }
            ++i;
        }
    }
}

bool EmitterInstance::hasParticles() const
{
    return getParticleCount() > 0;
}

int32_t EmitterInstance::getParticleCount() const
{
    int64_t count = 0;
    for (const LayerState& state : m_layers) {
        // The count includes particles of the sub-emitters that live particles carry, through the
        // recursive call below.
        count += static_cast<int64_t>(state.live);
        for (size_t i = 0; i < state.live; ++i)
            for (const auto& sub : state.particles[i].subs)
                count += sub->getParticleCount();
    }
    // The count is clamped so a very large nested total fits the int32_t result.
    return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

bool EmitterInstance::render(ParticleLibrary& library)
{
    iDevice* device = library.getDevice();
    iVertexBuffer* buffer = library.getVertexBuffer();
    // With no device or buffer nothing is drawn, and this is not counted as a failure.
    if (!device || !buffer)
        return true;
    bool ok = true;
    for (LayerState& state : m_layers)
        ok = renderLayer(state, *device, *buffer) && ok;
    for (LayerState& state : m_layers)
        for (size_t i = 0; i < state.live; ++i)
            for (auto& sub : state.particles[i].subs)
                ok = sub->render(library) && ok;
    return ok;
}

bool EmitterInstance::renderLayer(LayerState& state, iDevice& device, iVertexBuffer& buffer)
{
    // An empty layer changes no render state.
    if (state.live == 0)
        return true;
    const Layer& layer = *state.layer;
    device.setRenderState(RENDER_STATE_USE_ALPHA, 1);
    // Flag 8 picks source alpha or one as the source factor. Flag 1 picks one or inverse source
    // alpha as the destination factor.
    device.setBlendFactors(layer.flag8 ? BLEND_SRC_ALPHA : BLEND_ONE, layer.flag1 ? BLEND_ONE : BLEND_INV_SRC_ALPHA);
    const Shape* shape = layer.shape;
    // A shape without frames draws as no shape.
    const size_t frames = shape && !shape->frames.empty() ? shape->frames.size() : 1;
    auto& vertices = scratchVertices();
    for (size_t f = 0; f < frames; ++f) {
        device.setTexture(0, shape && !shape->frames.empty() ? shape->frames[f].texture.get() : nullptr);
        uint32_t quads = 0;
        auto flush = [&]() {
            if (quads == 0)
                return true;
            buffer.copyData(vertices.data(), 0, quads * 4 * static_cast<uint32_t>(sizeof(ParticleVertex)), 0);
            // Only a positive count from drawQuads counts as drawn. quads is reset even when the
            // draw fails.
            const bool drawn = device.drawQuads(&buffer, 0, quads, 0) > 0;
            quads = 0;
            return drawn;
        };
        for (size_t i = 0; i < state.live; ++i) {
            const Particle& p = state.particles[i];
            if (frames > 1 && p.frame != f)
                continue;
            // The birth size is scaled by layer curve 4 at the life share.
            const float size = p.size * layer.curve(4).evaluate(p.age / p.life);
            const float h = size * 0.5f;
            const float c = std::cos(p.angle) * h, s = std::sin(p.angle) * h;
            ParticleVertex* v = &vertices[quads * 4];
            // Corners (-h, -h), (h, -h), (h, h), (-h, h) turned by the particle's angle.
            v[0] = {p.x - c + s, p.y - s - c, 0, 0, p.color, 0.0f, 0.0f};
            v[1] = {p.x + c + s, p.y + s - c, 0, 0, p.color, 1.0f, 0.0f};
            v[2] = {p.x + c - s, p.y + s + c, 0, 0, p.color, 1.0f, 1.0f};
            v[3] = {p.x - c - s, p.y - s + c, 0, 0, p.color, 0.0f, 1.0f};
            // A full batch of QUADS_PER_DRAW quads is drawn at once. A failed draw abandons the
            // rest of this layer, including its later frames.
            if (++quads == QUADS_PER_DRAW && !flush())
                return false;
        }
        // The leftover quads are drawn before the next frame changes the texture.
        if (!flush())
            return false;
    }
    return true;
}

} // namespace NX2::particles
