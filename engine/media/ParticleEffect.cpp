/*
 * Plays one emitter of a particle library as a sprite. start creates an emitter instance from the
 * library, and each tick scales elapsed milliseconds by the speed multiplier and feeds seconds to
 * advance, which moves and steps the instance, cutting long steps or long emitter moves into
 * sub-steps along the path. Time is kept in seconds: m_initialTime holds prewarm time and m_time
 * the time played since. Once no particle has lived for longer than the idle limit, tick restarts
 * the instance when looping, or else stops, calls the Lua onFinished handler and may mark the
 * sprite obsolete.
 */
#include "engine/media/ParticleEffect.h"

#include "engine/app/Application.h"
#include "engine/media/ParticleLibrary.h"
#include "engine/media/ParticleManager.h"
#include "engine/render/Graphics.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaVar.h"
#include "platform/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace NX2 {

namespace {

// A negative or meaningless step counts as none.
float stepOf(float seconds)
{
    // NaN, infinities, zero and negatives all become 0.
    return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

} // namespace

ParticleEffect::ParticleEffect(std::shared_ptr<ParticleLibrary> library) : m_library(std::move(library))
{
    setLuaClass("ParticleEffect");
    // Without a library no emitter is chosen and m_emitterName keeps its default.
    if (m_library)
        selectEmitter(0);
}

ParticleEffect::ParticleEffect(std::shared_ptr<ParticleLibrary> library, int32_t emitterIndex)
    : m_library(std::move(library))
{
    setLuaClass("ParticleEffect");
    // DEFAULT_EMITTER selects the first emitter; an index out of range leaves the name as it was.
    selectEmitter(emitterIndex == DEFAULT_EMITTER ? 0 : emitterIndex);
}

ParticleEffect::ParticleEffect(std::shared_ptr<ParticleLibrary> library, const utf8string& emitterName)
    : m_library(std::move(library))
{
    setLuaClass("ParticleEffect");
    setEmitter(emitterName);
}

ParticleEffect::~ParticleEffect()
{
    // The instance is released before the library it was created from.
    m_instance.reset();
    m_library.reset();
}

// ---- registration, binding, setup --------------------------------------------------------------

void ParticleEffect::registerClass(LuaState* state)
{
    registerLuaClass(state, "ParticleEffect", "Sprite", &Sprite::registerClass, &ParticleEffect::exportToLua);
}

void ParticleEffect::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertySetter("emitterEnabled", [](ParticleEffect* e, bool on) { e->setEmitterEnabled(on); });
    binder.propertyGetter("emitterEnabled", &ParticleEffect::isEmitterEnabled);
    binder.propertySetter("removeWhenFinished", [](ParticleEffect* e, bool on) { e->setRemoveWhenFinished(on); });
    binder.propertyGetter("removeWhenFinished", &ParticleEffect::getRemoveWhenFinished);
    binder.propertySetter("maxIdleTime", [](ParticleEffect* e, double ms) {
        // Lua passes milliseconds as doubles, converted with numberToInt.
        e->setMaxIdleTime(numberToInt(ms));
    });
    binder.propertyGetter("maxIdleTime", &ParticleEffect::getMaxIdleTime);
    binder.propertySetter("loop", [](ParticleEffect* e, bool on) { e->setLoop(on); });
    binder.propertyGetter("loop", &ParticleEffect::getLoop);
    binder.propertySetter("speedMultiplier", [](ParticleEffect* e, float speed) { e->setSpeedMultiplier(speed); });
    binder.propertyGetter("speedMultiplier", &ParticleEffect::getSpeedMultiplier);
    binder.propertyGetter("playing", &ParticleEffect::isPlaying);
    binder.guard({"playing"});
    binder.method("addInitialTime", [](ParticleEffect* e, double ms) {
        e->addInitialTime(numberToInt(ms));
    });
    binder.method("start", [](ParticleEffect* e) { e->start(); });
    // The same function value under both names.
    classTable["play"] = classTable["start"].toLuaVar();
    binder.method("stop", [](ParticleEffect* e) { e->stop(); });
    binder.method("neverMaxIdleTime", [](ParticleEffect* e) { e->neverMaxIdleTime(); });
}

void ParticleEffect::setup(const LuaVar& description)
{
    Sprite::setup(description);
    // The first of the keys 'library' and 'particle' names the library; a non-empty section is
    // appended as 'name:section' before asking the resource manager.
    const LuaVar library = description.getFirstOf("library|particle");
    if (library.isString()) {
        utf8string name = library.toString();
        utf8string section;
        if (description.readString("section", section) && !section.empty())
            name = utf8string(name.str() + ":" + section.str());
        Application* app = Application::getInstance();
        ResourceManager* resources = app ? app->getResourceManager() : nullptr;
        // With no application or resource manager the effect is left without a library.
        m_library = resources ? resources->getParticleLibrary(name) : nullptr;
    }
    const LuaVar emitter = description.getFirstOf("emitter|default");
    // A string names the emitter, a number indexes it, and anything else picks the first one.
    if (emitter.isString())
        setEmitter(emitter.toString());
    else if (emitter.isNumber())
        selectEmitter(numberToInt(emitter.toNumber()));
    else
        selectEmitter(0);
    if (description["neverIdle"].isTrue()) {
        m_maxIdleTime = -1.0f;
    } else {
        float idle = 0.0f;
        if (description.readFloat("maxIdleTime", idle))
            m_maxIdleTime = idle > 0.0f ? idle / 1000.0f : idle;
    }
    int initial = 0;
    if (description.readInt("initialTime", initial) && initial > 0)
        addInitialTime(initial);
    bool loop = false;
    if (description.readBool("loop", loop))
        m_loop = loop;
    // A true 'loop' is among the keys checked here, so it also starts playback.
    if (description.getFirstOf("play|start|loop").isTrue())
        start();
}

// ---- playing -----------------------------------------------------------------------------------

void ParticleEffect::clearPlayState()
{
    m_time = 0.0f;
    m_lastAliveTime = -1.0f;
    m_playing = false;
    m_restartPath = true;
}

void ParticleEffect::start()
{
    clearPlayState();
    m_instance.reset();
    if (!m_library)
        return;
    // Each start builds a fresh instance, so nothing carries over from an earlier run.
    m_instance = m_library->createEmitter(m_emitterName);
    if (!m_instance)
        return;
    m_playing = true;
    m_restartPath = true;
    // Prewarm time is replayed on the new instance in one advance, which sub-steps it if it is
    // long.
    if (m_initialTime > 0.0f)
        advance(m_initialTime);
}

void ParticleEffect::stop()
{
    clearPlayState();
    m_instance.reset();
}

void ParticleEffect::addInitialTime(int32_t ms)
{
    // Example: 500 ms at speed 2 adds 1.0 s of prewarm; a running instance is advanced by it at
    // once.
    const float dt = stepOf(static_cast<float>(ms) * m_speedMultiplier / 1000.0f);
    m_initialTime += dt;
    if (m_instance)
        advance(dt);
}

void ParticleEffect::selectEmitter(int32_t index)
{
    if (m_library && index >= 0 && index < m_library->getEmitterCount())
        m_emitterName = m_library->getEmitterName(index);
}

void ParticleEffect::setEmitter(const utf8string& name)
{
    if (m_library && m_library->hasEmitter(name))
        m_emitterName = name;
}

int32_t ParticleEffect::getMaxIdleTime() const
{
    // Seconds go back to whole milliseconds, truncated toward zero before numberToInt.
    const double ms = std::trunc(static_cast<double>(m_maxIdleTime) * 1000.0);
    return numberToInt(ms);
}

void ParticleEffect::setEmitterPosition(GameNode* node, float x, float y, bool setX, bool setY)
{
    // Takes any node; nodes that are not particle effects are ignored, and each axis is set only
    // when its flag is true.
    auto* effect = dynamic_cast<ParticleEffect*>(node);
    if (!effect)
        return;
    if (setX)
        effect->m_emitterX = x;
    if (setY)
        effect->m_emitterY = y;
}

void ParticleEffect::advance(float dt)
{
    if (!m_instance)
        return;
    dt = stepOf(dt);
    const float total = m_initialTime + m_time;
    // After a restart or while the emitter is off, the previous position is reset to the current
    // one, so no path is interpolated from a stale point.
    if (m_restartPath || !m_emitterEnabled) {
        m_previousX = m_emitterX;
        m_previousY = m_emitterY;
    }
    const float dx = m_emitterX - m_previousX;
    const float dy = m_emitterY - m_previousY;
    // Movement counts only while the emitter is on and the move is longer than MAX_MOVE_STEP.
    const bool moved = m_emitterEnabled && std::sqrt(dx * dx + dy * dy) > MAX_MOVE_STEP;
    if (dt > MAX_SINGLE_STEP || moved) {
        // The quotient in single precision, as the step count always was: 90 ms gives ten steps.
        // A step longer than MAX_SUB_STEPS of them (a huge speed multiplier or initial time) is
        // cut into MAX_SUB_STEPS equal ones instead.
        const float quotient = dt / SUB_STEP;
        const bool regular = quotient < static_cast<float>(MAX_SUB_STEPS);
        // A zero step with a long move becomes one step of no time that puts the emitter at its
        // current position.
        const int32_t n = dt <= 0.0f ? 1 : regular ? static_cast<int32_t>(std::ceil(quotient)) : MAX_SUB_STEPS;
        const float length = regular ? SUB_STEP : dt / static_cast<float>(n);
        for (int32_t i = 0; i < n; ++i) {
            // Each sub-step moves the emitter a further share of the way, e.g. with n = 4 to 1/4,
            // 1/2, 3/4 and the full distance.
            const float share = static_cast<float>(i + 1) / static_cast<float>(n);
            const float x = dt > 0.0f ? m_previousX + share * dx : m_emitterX;
            const float y = dt > 0.0f ? m_previousY + share * dy : m_emitterY;
            // Each sub-step is length long except that the last takes only what remains: dt of 2.5
            // lengths gives steps of 1, 1 and 0.5 lengths.
            const float step = std::clamp(dt - length * static_cast<float>(i), 0.0f, length);
            // All sub-steps pass the same total time; only position and step length vary.
            m_instance->move(total, step, x, y, 0.0f, m_emitterEnabled);
            m_instance->advance(total, step);
        }
    } else {
        m_instance->move(total, dt, m_emitterX, m_emitterY, 0.0f, m_emitterEnabled);
        m_instance->advance(total, dt);
    }
    if (m_instance->hasParticles())
        m_lastAliveTime = m_initialTime + m_time;
    m_previousX = m_emitterX;
    m_previousY = m_emitterY;
    // A disabled emitter leaves the next call to restart the path.
    m_restartPath = !m_emitterEnabled;
}

void ParticleEffect::runAhead(int32_t ms)
{
    const float dt = stepOf(static_cast<float>(ms) * m_speedMultiplier / 1000.0f);
    // Unlike addInitialTime, this time counts as played time, not prewarm.
    m_time += dt;
    if (m_instance)
        advance(dt);
}

void ParticleEffect::tick(int ms)
{
    if (!m_instance)
        return;
    const float dt = stepOf(static_cast<float>(ms) * m_speedMultiplier / 1000.0f);
    m_time += dt;
    advance(dt);
    const int32_t limit = getMaxIdleTime();
    // No idle check when the limit is negative, the instance is gone, particles are alive, or none
    // has been alive since play began (m_lastAliveTime < 0).
    if (limit < 0 || !m_instance || m_instance->hasParticles() || m_lastAliveTime < 0.0f)
        return;
    const double idle = std::trunc(static_cast<double>(m_time - m_lastAliveTime) * 1000.0);
    // Idle time is in effect milliseconds, so the limit is scaled by speed: a 2000 ms limit at
    // speed 2 is passed only after more than 4000 ms of effect time, about 2000 ms real.
    if (!(static_cast<float>(idle) > static_cast<float>(limit) * m_speedMultiplier))
        return;
    if (m_loop) {
        clearPlayState();
        // Looping restarts the existing instance in place, and clearPlayState has already set
        // m_time and the last-alive mark back.
        m_instance->restart();
        m_playing = true;
        m_restartPath = true;
        return;
    }
    // stop runs before the handler, so onFinished sees a stopped effect with no instance.
    stop();
    callLuaHandler("onFinished");
    if (m_removeWhenFinished)
        setObsolete(true);
}

void ParticleEffect::draw(Graphics& graphics)
{
    Sprite::draw(graphics);
    ParticleManager* manager = m_library ? m_library->getManager() : nullptr;
    particles::ParticleLibrary* kit = manager ? manager->getKitLibrary() : nullptr;
    if (!m_instance || !kit)
        return;
    // The context lives through the draw; the device holds it only until the render returns.
    manager->setGraphics(std::shared_ptr<Graphics>(std::shared_ptr<Graphics>(), &graphics));
    m_instance->render(*kit);
    manager->setGraphics(nullptr);
}

utf8string ParticleEffect::toString() const
{
    // Appends the live particle count, or 0 without an instance.
    return utf8string(Sprite::toString().str() + " Num:" +
                      std::to_string(m_instance ? m_instance->getParticleCount() : 0) + "; ");
}

} // namespace NX2
