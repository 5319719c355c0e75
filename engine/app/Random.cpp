/*
 * A seeded 48-bit linear congruential generator and one shared application-wide instance, which
 * getOrMakeRandom creates from the clock on first need.
 */
#include "engine/app/Random.h"

#include "platform/os/Clock.h"

namespace NX2 {

namespace {

std::shared_ptr<Random>& globalRandom()
{
    static std::shared_ptr<Random> random;
    return random;
}

} // namespace

Rand::Rand(uint64_t seed)
{
    // The seed is scrambled with the multiplier and cut to 48 bits.
    m_seed = (seed ^ m_multiplier) & m_mask;
}

int32_t Rand::nextInt(int32_t lo, int32_t hi)
{
    if (lo == hi)
        return lo;
    step();
    // The top 32 of the 48 state bits, read as a signed value.
    const int64_t r = static_cast<int32_t>(static_cast<uint32_t>(m_seed >> 16));
    // In 64 bits: hi - lo of two int32 values can leave the int32 range.
    const int64_t range = static_cast<int64_t>(hi) - lo;
    int64_t m = r % range;
    // Moves a remainder of the wrong sign into range: lo 0, hi 36, r % 36 of -5 gives 31.
    if (m != 0 && (m < 0) == (range > 0))
        m += range;
    return static_cast<int32_t>(lo + m);
}

float Rand::nextFloat(float lo, float hi)
{
    step();
    // The top 24 state bits, scaled into [0, 1).
    const float u = static_cast<float>(m_seed >> 24) * (1.0f / 16777216.0f);
    return lo + (hi - lo) * u;
}

std::shared_ptr<Random> getRandom()
{
    return globalRandom();
}

void setRandom(std::shared_ptr<Random> random)
{
    globalRandom() = std::move(random);
}

std::shared_ptr<Random> getOrMakeRandom()
{
    std::shared_ptr<Random>& random = globalRandom();
    if (!random)
        random = std::make_shared<Random>(os::timeStampMs());
    return random;
}

} // namespace NX2
