#pragma once
// Time for the engine: a monotonic millisecond clock that never wraps, the 32-bit
// wrapping stamp derived from it where a field or a script needs one, and sleeping.
// Tests replace the clock with their own to drive frames without waiting.

#include <cstdint>

namespace NX2::os {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual uint64_t nowMs() = 0;
    virtual void sleepMs(uint64_t ms) = 0;
};

// The clock in use; the system's monotonic clock unless one was installed.
Clock& clock();
// Installs clock (not owned); null brings back the system clock.
void setClock(Clock* clock);

inline uint64_t nowMs() { return clock().nowMs(); }
inline void sleepMs(uint64_t ms) { clock().sleepMs(ms); }
// The low 32 bits of nowMs(): wraps after about 49.7 days.
inline uint32_t timeStampMs() { return static_cast<uint32_t>(nowMs()); }
// Milliseconds from earlier to later of two wrapping stamps, read modulo 2^32.
inline uint32_t stampDifference(uint32_t later, uint32_t earlier) { return later - earlier; }

} // namespace NX2::os
