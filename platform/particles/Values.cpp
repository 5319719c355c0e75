/*
 * Evaluates the value types of emitter records. A curve interpolates between the two keys around a
 * time, either linearly or smoothed, and clamps outside its keys. A gradient interpolates colours
 * linearly and may wrap the time so it runs several times over its range. A mesh list turns a
 * random number into an entry index by weight.
 */
#include "platform/particles/Values.h"

#include <cmath>

namespace NX2::particles {

float Curve::evaluate(float t) const
{
    // An empty curve evaluates to 0.
    if (keys.empty())
        return 0.0f;
    const CurveKey& first = keys.front();
    const CurveKey& last = keys.back();
    // A time before or at the first key, or a curve with a single key, takes the first key's
    // value.
    if (keys.size() == 1 || t <= first.time)
        return first.value;
    if (t >= last.time)
        return last.value;
    // Finds the first key at or after t. For example, keys (0, 0) and (1, 10) at t 0.25 give 2.5,
    // or 1.5625 when smooth.
    for (size_t i = 1; i < keys.size(); ++i) {
        const CurveKey& a = keys[i - 1];
        const CurveKey& b = keys[i];
        if (t > b.time)
            continue;
        const float span = b.time - a.time;
        // Keys out of order or at one time: take the later key rather than divide by nothing.
        if (!(span > 0.0f))
            return b.value;
        float f = (t - a.time) / span;
        if (smooth)
            f = f * f * (3.0f - 2.0f * f);
        return a.value + (b.value - a.value) * f;
    }
    return last.value;
}

Rgba ColorGradient::evaluate(float t) const
{
    if (keys.empty())
        return {};
    const GradientKey& first = keys.front();
    const GradientKey& last = keys.back();
    auto colorOf = [](const GradientKey& k) { return Rgba{k.red, k.green, k.blue, k.alpha}; };
    if (keys.size() == 1 || t <= first.time)
        return colorOf(first);
    // A repeated gradient wraps t instead of clamping it at the last key. For example, keys from 0
    // to 1 with repeat 3 turn t 0.4 into fmod(1.2, 1) = 0.2.
    if (repeat > 1) {
        const float span = last.time - first.time;
        // A range of no length has nothing to repeat over.
        if (!(span != 0.0f) || !std::isfinite(span))
            return colorOf(first);
        t = std::fmod(static_cast<float>(repeat) * t, span) + first.time;
    } else if (t >= last.time) {
        return colorOf(last);
    }
    for (size_t i = 1; i < keys.size(); ++i) {
        const GradientKey& a = keys[i - 1];
        const GradientKey& b = keys[i];
        // The negated test also skips NaN.
        if (!(t <= b.time))
            continue;
        const float span = b.time - a.time;
        if (!(span > 0.0f))
            return colorOf(b);
        const float f = (t - a.time) / span;
        return {a.red + (b.red - a.red) * f, a.green + (b.green - a.green) * f, a.blue + (b.blue - a.blue) * f,
                a.alpha + (b.alpha - a.alpha) * f};
    }
    return colorOf(last);
}

int32_t MeshList::choose(uint32_t random) const
{
    if (entries.empty())
        return -1;
    const auto count = static_cast<int32_t>(entries.size());
    if (count == 1)
        return 0;
    // When all weights are 0, the random number modulo the count picks each entry alike.
    if (weightSum == 0)
        return static_cast<int32_t>(random % static_cast<uint32_t>(count));
    // For example, weights 1 and 3 give a sum of 4: pick 0 chooses entry 0, and picks 1 to 3
    // choose entry 1. weightSum is used as stored, not summed here, and the last entry takes every
    // pick the earlier ones leave.
    const uint64_t pick = random % weightSum;
    uint64_t running = 0;
    for (int32_t i = 0; i + 1 < count; ++i) {
        running += entries[static_cast<size_t>(i)].weight;
        if (pick < running)
            return i;
    }
    return count - 1;
}

} // namespace NX2::particles
