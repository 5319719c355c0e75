#pragma once
// The game's count-up timer in whole milliseconds. It never reads a clock: its owner feeds it the
// elapsed time through update. Timers are embedded by value in level objects, tasks and groups, or
// made by scripts under the class name "Timer"; each one, embedded or not, has its own Lua table.

#include "engine/script/BaseObject.h"
#include "engine/script/LuaObject.h"
#include "engine/script/ObjectFactory.h"

#include <cstdint>

class Timer : public NX2::BaseObject, public NX2::LuaObject {
public:
    // Made with duration 0, active.
    using TimerFactory = NX2::SharedFactoryOf<Timer>;

    explicit Timer(int32_t duration = 0, bool active = true);
    // The copy counts on from the same point but gets a Lua table of its own.
    Timer(const Timer& other);
    // Takes the other's duration, time and flag; this timer keeps its own Lua table.
    Timer& operator=(const Timer& other);
    ~Timer() override = default;

    // Declares "LuaObject" first when missing, then "Timer" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // Adds the step (saturating at the int range) and answers true only on the step that reaches
    // the duration. An inactive or infinite timer does not count.
    bool update(int32_t ms);
    void reset() { m_time = 0; }
    void setInfinite() { m_duration = -1; }

    int32_t getDuration() const { return m_duration; }
    void setDuration(int32_t duration) { m_duration = duration; }
    int32_t getTime() const { return m_time; }
    void setTime(int32_t ms) { m_time = ms; }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    bool isExpired() const { return m_duration >= 0 && m_time >= m_duration; }
    bool isInfinite() const { return m_duration < 0; }
    bool isRunning() const { return m_active && m_duration >= 0; }
    float getFraction() const;
    float getClampedFraction() const;
    int32_t getClampedTime() const;
    int32_t getTimeLeft() const;
    int32_t getClampedTimeLeft() const;

private:
    int32_t m_duration;
    int32_t m_time = 0;
    bool m_active;
};
