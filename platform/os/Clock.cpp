/*
 * Provides the engine's time: a system clock over CLOCK_MONOTONIC, and an atomic pointer through
 * which tests install their own clock, which clock() prefers while it is set.
 */
#include "platform/os/Clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace NX2::os {

namespace {

class SystemClock : public Clock {
public:
    uint64_t nowMs() override
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // Truncates to whole milliseconds: 2 s and 1,999,999 ns give 2001.
        return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    }

    void sleepMs(uint64_t ms) override
    {
        // nanosleep writes the remaining time back into request, so a retry sleeps only the rest.
        timespec request{static_cast<time_t>(ms / 1000u), static_cast<long>((ms % 1000u) * 1000000u)};
        // A signal must not cut a frame's wait short.
        while (nanosleep(&request, &request) == -1 && errno == EINTR) {
        }
    }
};

SystemClock g_systemClock;
std::atomic<Clock*> g_clock{nullptr};

} // namespace

Clock& clock()
{
    Clock* installed = g_clock.load(std::memory_order_acquire);
    return installed ? *installed : g_systemClock;
}

void setClock(Clock* clock)
{
    g_clock.store(clock, std::memory_order_release);
}

} // namespace NX2::os
