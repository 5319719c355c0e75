/*
 * Implements the count-up timer. update adds the milliseconds it is fed and reports the crossing
 * of the duration once, and the getters derive fractions and remaining time from the same two
 * numbers. A negative duration marks the timer infinite, and each query handles that case before
 * dividing or subtracting with it. Copying and assignment carry the counting state, and the copy
 * constructor sets the Lua class name again so each copy is bound as a Timer.
 */
#include "game/level/Timer.h"

#include "engine/app/Numeric.h"
#include "engine/script/LuaBinding.h"

using namespace NX2;

Timer::Timer(int32_t duration, bool active) : m_duration(duration), m_active(active)
{
    setLuaClass("Timer");
}

Timer::Timer(const Timer& other)
    : BaseObject()
    , LuaObject()
    , m_duration(other.m_duration)
    , m_time(other.m_time)
    , m_active(other.m_active)
{
    setLuaClass("Timer");
}

Timer& Timer::operator=(const Timer& other)
{
    m_duration = other.m_duration;
    m_time = other.m_time;
    m_active = other.m_active;
    return *this;
}

void Timer::registerClass(LuaState* state)
{
    registerLuaClass(state, "Timer", "LuaObject", &LuaObject::registerClass, &Timer::exportToLua);
}

void Timer::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("duration", [](Timer* t) { return t->getDuration(); });
    binder.propertyGetter("expired", [](Timer* t) { return t->isExpired(); });
    binder.propertyGetter("fraction", [](Timer* t) { return t->getFraction(); });
    binder.propertyGetter("clampedFraction", [](Timer* t) { return t->getClampedFraction(); });
    binder.propertyGetter("time", [](Timer* t) { return t->getTime(); });
    binder.propertyGetter("clampedTime", [](Timer* t) { return t->getClampedTime(); });
    binder.propertyGetter("timeLeft", [](Timer* t) { return t->getTimeLeft(); });
    binder.propertyGetter("clampedTimeLeft", [](Timer* t) { return t->getClampedTimeLeft(); });
    binder.propertyGetter("running", [](Timer* t) { return t->isRunning(); });
    binder.propertyGetter("infinite", [](Timer* t) { return t->isInfinite(); });
    binder.propertyGetter("active", [](Timer* t) { return t->isActive(); });
    binder.propertySetter("duration", [](Timer* t, int32_t ms) { t->setDuration(ms); });
    binder.propertySetter("active", [](Timer* t, bool active) { t->setActive(active); });
    binder.guard({"expired", "fraction", "clampedFraction", "time", "clampedTime", "timeLeft", "clampedTimeLeft",
                  "running", "infinite"});
    binder.method("update", [](Timer* t, int32_t ms) { return t->update(ms); });
    binder.method("reset", [](Timer* t) { t->reset(); });
    binder.method("setInfinite", [](Timer* t) { t->setInfinite(); });
}

bool Timer::update(int32_t ms)
{
    // Neither an inactive nor an infinite timer counts, and neither ever reports expiry.
    if (!m_active || m_duration < 0)
        return false;
    // Taken before the step so that a timer already past its duration answers false. With duration
    // 500 and time 400, update(100) answers true, and a further update(100) answers false.
    const bool wasExpired = m_time >= m_duration;
    // Widened to 64 bits before adding, so a large or negative step saturates at the int range
    // instead of wrapping.
    m_time = saturateToInt(static_cast<int64_t>(m_time) + ms);
    return !wasExpired && m_time >= m_duration;
}

float Timer::getFraction() const
{
    // A zero or infinite duration counts as complete, which also keeps the division below away
    // from zero.
    if (m_duration < 1)
        return 1.0f;
    // Unclamped: time 750 of duration 500 gives 1.5, and a negative time set through setTime gives
    // a negative fraction.
    return static_cast<float>(m_time) / static_cast<float>(m_duration);
}

float Timer::getClampedFraction() const
{
    if (m_duration < 1)
        return 1.0f;
    // Time 750 of duration 500 gives 1.0 here.
    return static_cast<float>(std::min(m_time, m_duration)) / static_cast<float>(m_duration);
}

int32_t Timer::getClampedTime() const
{
    // An infinite timer has no end to clamp to, so its raw time is returned.
    return m_duration < 0 ? m_time : std::min(m_time, m_duration);
}

int32_t Timer::getTimeLeft() const
{
    // Goes negative once the time passes the duration: duration 500 and time 700 give -200. The
    // 64-bit difference saturates at the int range.
    return m_duration < 0 ? 0 : saturateToInt(static_cast<int64_t>(m_duration) - m_time);
}

int32_t Timer::getClampedTimeLeft() const
{
    // Never below zero for a non-negative time: 500 - min(700, 500) = 0.
    return m_duration < 0 ? 0 : m_duration - std::min(m_time, m_duration);
}
