#pragma once
// Small numeric helpers shared by the graphics settings, modifiers, drag scrolling and timed values.

#include <cstdint>

namespace NX2 {

// The value held to the int range: millisecond counts that add up in big steps stay at the end of
// the range instead of wrapping to the other sign.
int32_t saturateToInt(int64_t value);

// A number from a script or a file (a level, a size, a threshold on a byte scale) as an int of a
// range: truncated toward zero and held to [low, high], NaN giving whenNaN. A plain cast of such a
// number is undefined for NaN and beyond the int's range.
int32_t heldToInt(double value, int32_t low, int32_t high, int32_t whenNaN);

// x reduced by whole multiples of m so that the result has the sign of m:
// in [0, m) for m above 0, in (m, 0] for m below 0.
float wrapValue(float x, float m);

// One step of ms milliseconds moving position towards target: accelerates up to maxSpeed,
// brakes with deceleration once the braking distance exceeds what is left, and lands on the
// target with velocity 0 instead of overshooting it. Speeds are per second.
void approachValue(int ms, float& position, float& velocity, float maxSpeed, float acceleration,
                   float deceleration, float target);

} // namespace NX2
