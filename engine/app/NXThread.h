#pragma once
// A worker thread running the subclass's run(). A join that times out asks the work to
// stop and leaves the thread to finish on its own: there is no safe way to kill a thread
// that may hold a lock or half a write.

#include "engine/app/Mutex.h"
#include "platform/os/Thread.h"

#include <atomic>
#include <cstdint>

namespace NX2 {

class NXThread {
public:
    static constexpr uint64_t NO_LIMIT = ~uint64_t(0);
    static constexpr uint64_t UNKNOWN_TIME = ~uint64_t(0);

    NXThread();
    // Asks the work to stop and waits for it: run() must not outlive the object. A subclass
    // whose run() uses its own fields joins in its own destructor.
    virtual ~NXThread();
    NXThread(const NXThread&) = delete;
    NXThread& operator=(const NXThread&) = delete;

    // Refused (false) while the thread still runs, or when no thread can be made.
    virtual bool start();
    // True once the thread has ended (at once when none runs); false after timeoutMs.
    virtual bool join(uint64_t timeoutMs = NO_LIMIT);
    virtual void setWait(uint64_t value);
    virtual void wake();
    virtual void requestStop();
    virtual bool isRunning() const;
    virtual bool isCurrentThread() const;

    bool isStopRequested() const { return m_stopRequested; }
    uint64_t getWait() const;
    void setLogTimeout(bool logTimeout) { m_logTimeout = logTimeout; }
    // Milliseconds of the engine clock; UNKNOWN_TIME until known.
    uint64_t getStartTime() const;
    uint64_t getEndTime() const;
    int getExitCode() const;

protected:
    // The work; its result becomes the exit code.
    virtual int run() = 0;

    // Guards the thread's bookkeeping; subclasses take it when they hand data to the thread.
    mutable MutexWin32 m_lock{"ThreadMutex"};

private:
    void threadMain();

    bool m_running = false;
    os::ThreadId m_threadId{};
    std::atomic<bool> m_stopRequested{false};
    uint64_t m_wait = 0;
    uint64_t m_startTime = UNKNOWN_TIME;
    uint64_t m_endTime = UNKNOWN_TIME;
    int m_exitCode = 0;
    bool m_logTimeout = false;
    int m_priorityState = -1;
};

} // namespace NX2
