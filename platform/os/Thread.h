#pragma once
// Threads and re-entrant locks for the engine's worker threads.

#include <functional>
#include <mutex>
#include <thread>

namespace NX2::os {

using ThreadId = std::thread::id;

ThreadId currentThreadId();

// Runs work on a new thread that nobody joins: the caller learns of its end through
// the work itself. Answers false (and sets nothing) when the system gives no thread.
bool startDetachedThread(std::function<void()> work, ThreadId* id);

// Gives the processor to another thread.
void yieldThread();

// A lock the owning thread may take again; each lock needs its unlock.
class RecursiveMutex {
public:
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool tryLock() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};

} // namespace NX2::os
