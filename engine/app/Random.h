#pragma once
// The engine's random numbers: a 48-bit linear congruential generator with java.util.Random's
// constants, so a run started from the same seed draws the same numbers.

#include <cstdint>
#include <memory>

namespace NX2 {

class Rand {
public:
    explicit Rand(uint64_t seed);
    virtual ~Rand() = default;

    // lo without a step when lo equals hi; otherwise one step and a value in [lo, hi)
    // (in (hi, lo] when hi is below lo).
    int32_t nextInt(int32_t lo, int32_t hi);
    // One step; lo + (hi - lo) * u with 24 random bits u in [0, 1).
    float nextFloat(float lo, float hi);

    uint64_t state() const { return m_seed; }

protected:
    void step() { m_seed = (m_seed * m_multiplier + m_addend) & m_mask; }

private:
    uint64_t m_seed;
    uint64_t m_multiplier = 0x5DEECE66DULL;
    uint64_t m_mask = (1ULL << 48) - 1;
    uint64_t m_addend = 11;
};

class Random : public Rand {
public:
    explicit Random(uint64_t seed) : Rand(seed) {}
};

// The application-wide generator (null until the application script's "Random" entry makes it).
std::shared_ptr<Random> getRandom();
void setRandom(std::shared_ptr<Random> random);
// The application-wide generator; a clock-seeded one is made and kept when none exists yet, for
// callers that may run before the application script's "Random" entry.
std::shared_ptr<Random> getOrMakeRandom();

} // namespace NX2
