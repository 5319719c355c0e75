#pragma once
// The engine's locks. They are re-entrant: the owning thread may lock again, and each
// lock needs its unlock.

#include "engine/app/utf8string.h"
#include "platform/os/Thread.h"

#include <atomic>

namespace NX2 {

class Mutex {
public:
    virtual ~Mutex() = default;
    virtual bool unlock() = 0;
    virtual bool lock() = 0;
};

class MutexWin32 : public Mutex {
public:
    explicit MutexWin32(const utf8string& name) : m_name(name) {}

    bool lock() override
    {
        m_mutex.lock();
        ++m_lockCount;
        return true;
    }
    bool unlock() override
    {
        --m_lockCount;
        m_mutex.unlock();
        return true;
    }

    // How deep the owner holds it (0 when free); only meaningful on the owning thread.
    int getLockCount() const { return m_lockCount; }
    const utf8string& getName() const { return m_name; }

private:
    os::RecursiveMutex m_mutex;
    std::atomic<int> m_lockCount{0};
    utf8string m_name;
};

// Holds a lock for its scope; release() lets go earlier.
class ScopedLock {
public:
    explicit ScopedLock(Mutex* mutex) : m_mutex(mutex)
    {
        if (m_mutex)
            m_mutex->lock();
    }
    ~ScopedLock() { release(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    void release()
    {
        if (m_mutex)
            m_mutex->unlock();
        m_mutex = nullptr;
    }

private:
    Mutex* m_mutex;
};

} // namespace NX2
