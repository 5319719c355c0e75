#pragma once
// Small numeric helpers shared by the graphics settings, modifiers, drag scrolling and timed values.

#include <cstdint>

namespace NX2 {

// The value held to the int range: millisecond counts that add up in big steps stay at the end of
// the range instead of wrapping to the other sign.
int32_t saturateToInt(int64_t value);

// x reduced by whole multiples of m so that the result has the sign of m:
// in [0, m) for m above 0, in (m, 0] for m below 0.
float wrapValue(float x, float m);

// One step of ms milliseconds moving position towards target: accelerates up to maxSpeed,
// brakes with deceleration once the braking distance exceeds what is left, and lands on the
// target with velocity 0 instead of overshooting it. Speeds are per second.
void approachValue(int ms, float& position, float& velocity, float maxSpeed, float acceleration,
                   float deceleration, float target);

} // namespace NX2
