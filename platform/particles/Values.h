#pragma once
// The value types emitter records are built from: key curves over a time parameter, colour
// gradients and weighted mesh lists, with the rules they are evaluated by.

#include <array>
#include <cstdint>
#include <vector>

namespace NX2::particles {

struct MeshInstance;

struct CurveKey {
    float time = 0.0f;
    float value = 0.0f;
    // Stored as read; the evaluation does not use them.
    std::array<uint32_t, 5> extra{};
    bool operator==(const CurveKey&) const = default;
};

struct Curve {
    // Rising time order is assumed. A read curve always has a key.
    std::vector<CurveKey> keys;
    bool smooth = false;

    float evaluate(float t) const;
    bool operator==(const Curve&) const = default;
};

struct GradientKey {
    float time = 0.0f;
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
    bool operator==(const GradientKey&) const = default;
};

struct Rgba {
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
};

struct ColorGradient {
    std::vector<GradientKey> keys;
    // Above 1: the gradient runs that many times over its time range.
    int32_t repeat = 0;
    // Each particle takes one colour from a random point instead of following its age.
    bool random = false;

    Rgba evaluate(float t) const;
    bool operator==(const ColorGradient&) const = default;
};

struct MeshListEntry {
    uint32_t instanceId = 0;
    uint32_t weight = 0;
    float value = 0.0f;
    bool flag = false;
    // The first mesh instance of the id; null when none has it.
    const MeshInstance* instance = nullptr;
};

struct MeshList {
    std::vector<MeshListEntry> entries;
    uint64_t weightSum = 0;

    // The entry a random number picks: -1 for an empty list; by weight, the first entries taking
    // the lowest numbers; every entry alike when all weights are 0.
    int32_t choose(uint32_t random) const;
};

} // namespace NX2::particles
