#pragma once
// A clock for tests: time moves only when the test advances it or the code sleeps,
// and every sleep is recorded. Installed for its lifetime.

#include "platform/os/Clock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace NX2::test {

class FakeClock : public os::Clock {
public:
    explicit FakeClock(uint64_t start = 1000) : m_now(start) { os::setClock(this); }
    ~FakeClock() override { os::setClock(nullptr); }

    uint64_t nowMs() override { return m_now; }
    void sleepMs(uint64_t ms) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sleeps.push_back(ms);
        }
        m_now += ms + m_sleepOvershoot;
    }

    void advance(uint64_t ms) { m_now += ms; }
    void set(uint64_t ms) { m_now = ms; }
    // Extra milliseconds every sleep takes, as a real sleep often does.
    void setSleepOvershoot(uint64_t ms) { m_sleepOvershoot = ms; }

    std::vector<uint64_t> sleeps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sleeps;
    }
    void clearSleeps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sleeps.clear();
    }

private:
    std::atomic<uint64_t> m_now;
    std::atomic<uint64_t> m_sleepOvershoot{0};
    std::mutex m_mutex;
    std::vector<uint64_t> m_sleeps;
};

} // namespace NX2::test
