#include "engine/app/NXThread.h"

#include "engine/app/Log.h"
#include "platform/os/Clock.h"

namespace NX2 {

NXThread::NXThread() = default;

NXThread::~NXThread()
{
    requestStop();
    join(NO_LIMIT);
}

bool NXThread::start()
{
    // Held until the new thread is fully recorded; threadMain waits for it.
    ScopedLock lock(&m_lock);
    if (m_running)
        return false;
    m_startTime = UNKNOWN_TIME;
    m_endTime = UNKNOWN_TIME;
    // Cleared here rather than on the new thread, so a stop asked right after start holds.
    m_stopRequested = false;
    if (!os::startDetachedThread([this] { threadMain(); }, &m_threadId))
        return false;
    m_running = true;
    if (m_priorityState < 0)
        m_priorityState = 1;
    return true;
}

void NXThread::threadMain()
{
    {
        ScopedLock lock(&m_lock);
        m_startTime = os::nowMs();
        m_endTime = 0xFFFFFFFFu;
    }
    const int result = run();
    ScopedLock lock(&m_lock);
    m_exitCode = result;
    m_threadId = os::ThreadId();
    m_endTime = os::nowMs();
    // Last touch of the object: once this is seen, a waiting destructor may free it.
    m_running = false;
}

bool NXThread::join(uint64_t timeoutMs)
{
    if (!isRunning())
        return true;
    const uint64_t begin = os::nowMs();
    for (;;) {
        wake();
        if (timeoutMs != NO_LIMIT && os::nowMs() - begin >= timeoutMs)
            break;
        os::sleepMs(1);
        if (!isRunning())
            return true;
    }
    requestStop();
    if (m_logTimeout)
        log("Thread has timed out!\n");
    return false;
}

void NXThread::setWait(uint64_t value)
{
    ScopedLock lock(&m_lock);
    m_wait = value;
}

uint64_t NXThread::getWait() const
{
    ScopedLock lock(&m_lock);
    return m_wait;
}

void NXThread::wake()
{
    {
        ScopedLock lock(&m_lock);
        m_wait = 0;
    }
    if (!isCurrentThread())
        os::yieldThread();
}

void NXThread::requestStop()
{
    m_stopRequested = true;
}

bool NXThread::isRunning() const
{
    ScopedLock lock(&m_lock);
    return m_running;
}

bool NXThread::isCurrentThread() const
{
    ScopedLock lock(&m_lock);
    return m_running && m_threadId == os::currentThreadId();
}

uint64_t NXThread::getStartTime() const
{
    ScopedLock lock(&m_lock);
    return m_startTime;
}

uint64_t NXThread::getEndTime() const
{
    ScopedLock lock(&m_lock);
    return m_endTime;
}

int NXThread::getExitCode() const
{
    ScopedLock lock(&m_lock);
    return m_exitCode;
}

} // namespace NX2
