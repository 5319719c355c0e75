/*
 * Thin wrappers over std::thread: the current id, a detached start that reports failure as false,
 * and yield.
 */
#include "platform/os/Thread.h"

#include <system_error>

namespace NX2::os {

ThreadId currentThreadId()
{
    return std::this_thread::get_id();
}

bool startDetachedThread(std::function<void()> work, ThreadId* id)
{
    try {
        std::thread thread(std::move(work));
        // The id is read before detach, which leaves the object with none.
        if (id)
            *id = thread.get_id();
        thread.detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void yieldThread()
{
    std::this_thread::yield();
}

} // namespace NX2::os
