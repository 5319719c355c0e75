#pragma once
// A count of locks with the flags of their holders. Input, texture data and tasks are locked
// through it; a holder object releases its lock when it goes. Only the outermost lock and
// unlock reach the class's own doLock and doUnlock; nested ones are counted.

#include <cstdint>
#include <memory>

namespace NX2 {

class Lockable {
public:
    enum LockFlags : uint32_t {
        LOCK_READ = 1,
        LOCK_WRITE = 2,
        LOCK_DISCARD = 4,
    };
    // Lock flag that only holders who also carry it may share.
    static constexpr uint32_t EXCLUSIVE = LOCK_WRITE;

    virtual ~Lockable() = default;

    // Adds a lock; refused (false) for flags 0, when flags ask for EXCLUSIVE while the current
    // holders lack it, and when the outermost lock's doLock fails.
    virtual bool lock(uint32_t flags);
    // Removes a lock; the last one calls onUnlocked and answers doUnlock's result.
    virtual bool unlock();

    int getLockCount() const { return m_lockCount; }
    uint32_t getLockFlags() const { return m_lockFlags; }
    bool isLocked() const { return m_lockCount > 0; }

protected:
    virtual void onUnlocked() {}
    // The class's own locking, for the outermost lock only; the flags are those of that lock.
    virtual bool doLock(uint32_t) { return true; }
    virtual bool doUnlock() { return true; }
    // For owners that lose what was locked (a lost device) and must forget the lock.
    void resetLockCount() { m_lockCount = 0; }

private:
    int m_lockCount = 0;
    uint32_t m_lockFlags = 0;
};

// One lock on a Lockable for as long as the holder lives (or until release).
class LockHolder {
public:
    LockHolder() = default;
    LockHolder(std::shared_ptr<Lockable> target, uint32_t flags);
    ~LockHolder() { release(); }
    LockHolder(LockHolder&& other) noexcept;
    LockHolder& operator=(LockHolder&& other) noexcept;
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // True when the lock was granted (or there was nothing to lock).
    bool isLocked() const { return m_locked; }
    void release();

private:
    std::shared_ptr<Lockable> m_target;
    uint32_t m_flags = 0;
    bool m_locked = false;
};

} // namespace NX2
