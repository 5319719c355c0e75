/*
 * Counts nested locks so only the outermost lock and the last unlock reach doLock and doUnlock,
 * while LockHolder ties one lock to an object's life and moves it between holders without a second
 * unlock.
 */
#include "engine/app/Lockable.h"

#include <utility>

namespace NX2 {

bool Lockable::lock(uint32_t flags)
{
    if (flags == 0)
        return false;
    if (m_lockCount > 0) {
        // A nested lock asking for write access is granted only when the first lock took write;
        // other nested locks always join.
        if ((flags & EXCLUSIVE) && !(m_lockFlags & EXCLUSIVE))
            return false;
        ++m_lockCount;
        return true;
    }
    if (!doLock(flags))
        return false;
    m_lockCount = 1;
    m_lockFlags = flags;
    return true;
}

bool Lockable::unlock()
{
    // Unlocking with no lock held is accepted and reports success.
    if (m_lockCount <= 0)
        return true;
    if (--m_lockCount > 0)
        return true;
    onUnlocked();
    return doUnlock();
}

LockHolder::LockHolder(std::shared_ptr<Lockable> target, uint32_t flags) : m_target(std::move(target)), m_flags(flags)
{
    // A holder without a target counts as locked; a refused lock drops the target so release never
    // unlocks someone else's lock.
    m_locked = !m_target || m_target->lock(flags);
    if (!m_locked)
        m_target.reset();
}

LockHolder::LockHolder(LockHolder&& other) noexcept
    : m_target(std::move(other.m_target)), m_flags(other.m_flags), m_locked(std::exchange(other.m_locked, false))
{
}

LockHolder& LockHolder::operator=(LockHolder&& other) noexcept
{
    if (this != &other) {
        release();
        m_target = std::move(other.m_target);
        m_flags = other.m_flags;
        // The source gives up its lock so its destructor does not unlock a second time.
        m_locked = std::exchange(other.m_locked, false);
    }
    return *this;
}

void LockHolder::release()
{
    if (m_target && m_locked)
        m_target->unlock();
    m_target.reset();
    m_locked = false;
}

} // namespace NX2
