/*
 * Turns numbers into bounded or stepped values: 64-bit and floating values are held to int ranges,
 * a value is wrapped into a signed period, and a position is advanced towards a target under
 * limits on speed and acceleration.
 */
#include "engine/app/Numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace NX2 {

int32_t saturateToInt(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t heldToInt(double value, int32_t low, int32_t high, int32_t whenNaN)
{
    if (std::isnan(value))
        return whenNaN;
    // NaN fails every comparison, so it is caught first; the bound checks then keep the cast in
    // range. For example, 3.7 in [0, 10] gives 3 and -2.5 gives 0.
    if (value <= low)
        return low;
    if (value >= high)
        return high;
    return static_cast<int32_t>(value);
}

float wrapValue(float x, float m)
{
    if (m > 0.0f) {
        if (x >= 0.0f)
            return x - m * std::floor(x / m);
        // ceil keeps the remainder above -m. For example, x = -7 and m = 3 give -7 - 3*(-2) = -1,
        // which is lifted to 2.
        float r = x - m * std::ceil(x / m);
        return r < 0.0f ? r + m : r;
    }
    if (x <= 0.0f)
        return x - m * std::floor(x / m);
    float r = x - m * std::floor(x / m);
    return r > 0.0f ? r - m : r;
}

void approachValue(int ms, float& position, float& velocity, float maxSpeed, float acceleration,
                   float deceleration, float target)
{
    const float seconds = static_cast<float>(ms) / 1000.0f;
    const float distance = target - position;
    // Distance needed to stop from the current speed: a speed of 4 with deceleration 2 needs 4
    // units.
    const float brakingDistance = velocity * velocity / (2.0f * deceleration);

    if (brakingDistance > std::fabs(distance)) {
        const float slowdown = deceleration * seconds;
        if (velocity > 0.0f)
            velocity = std::max(0.0f, velocity - slowdown);
        else
            velocity = std::min(0.0f, velocity + slowdown);
    } else {
        const float speedup = acceleration * seconds;
        if (distance > 0.0f)
            velocity += speedup;
        else if (distance < 0.0f)
            velocity -= speedup;
        velocity = std::clamp(velocity, -maxSpeed, maxSpeed);
    }

    const float before = position - target;
    position += velocity * seconds;
    const float after = position - target;
    // A change of sign in the offset means this step reached or passed the target.
    if ((before < 0.0f && after >= 0.0f) || (before > 0.0f && after <= 0.0f)) {
        position = target;
        velocity = 0.0f;
    }
}

} // namespace NX2
