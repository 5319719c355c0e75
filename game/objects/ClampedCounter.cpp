/*
 * Keeps two values of one count in bounds: change moves the logical target at once and queues its
 * delta, add moves the shown value and drops a matching pending delta, and set and setBounds pull
 * both into line.
 */
#include "game/objects/ClampedCounter.h"

#include <algorithm>
#include <limits>

int32_t ClampedCounter::clamp(int64_t v) const
{
    if (clamped) {
        if (v <= min)
            return min;
        return static_cast<int32_t>(std::min<int64_t>(v, max));
    }
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

void ClampedCounter::change(int32_t delta)
{
    target = clamp(static_cast<int64_t>(target) + delta);
    pending.push_back(delta);
}

NX2::NXVector<int32_t> ClampedCounter::stepsOf(int32_t amount)
{
    NX2::NXVector<int32_t> steps;
    const int64_t count = std::min(amount, MAX_STEPS);
    for (int64_t i = 0; i < count; ++i)
        steps.push_back(static_cast<int32_t>(amount * (i + 1) / count - amount * i / count));
    return steps;
}

void ClampedCounter::changeInSteps(int32_t amount)
{
    for (int32_t step : stepsOf(amount))
        change(step);
}

void ClampedCounter::add(int32_t delta)
{
    value = clamp(static_cast<int64_t>(value) + delta);
    pending.remove(delta);
}

void ClampedCounter::set(int32_t v)
{
    target = value = clamp(v);
    pending.clear();
}

void ClampedCounter::setBounds(int32_t minimum, int32_t maximum, bool clamping)
{
    min = minimum;
    max = maximum;
    clamped = clamping;
    target = clamp(target);
    value = clamp(value);
}
