#pragma once
// A count with a logical value that changes at once and a shown value that follows through display
// steps; the logical changes not shown yet wait as pending deltas. Optional bounds clamp both values.

#include "engine/app/NXVector.h"

#include <cstdint>

class ClampedCounter {
public:
    // Sums are taken in 64 bits, then clamped (while clamped) or saturated to int, so a step past the
    // largest int never wraps around to a negative value.
    int32_t clamp(int64_t v) const;

    // A logical change: the whole delta goes to the pending list, also when clamping swallowed it.
    void change(int32_t delta);
    // An amount counted in steps, each a change of its own: amount steps of 1 up to MAX_STEPS,
    // beyond that MAX_STEPS near-equal steps, so that an amount in the millions leaves no more
    // pending deltas than a small one. Nothing for an amount below 1.
    void changeInSteps(int32_t amount);
    // The step sizes changeInSteps uses, in order; a display that shows the amount arriving adds
    // the same sizes.
    static NX2::NXVector<int32_t> stepsOf(int32_t amount);
    static constexpr int32_t MAX_STEPS = 100;
    // A display step; it consumes the first pending delta of the same size.
    void add(int32_t delta);
    // Both values at once; nothing stays pending.
    void set(int32_t v);
    // Switches clamping on with new bounds and pulls both values into them.
    void setBounds(int32_t minimum, int32_t maximum, bool clamping);

    int32_t target = 0;
    int32_t value = 0;
    NX2::NXVector<int32_t> pending;
    int32_t min = -2147483647;
    int32_t max = 2147483647;
    bool clamped = false;
};
