#pragma once
// A count of locks with the flags of their holders. Input, texture data and tasks are locked
// through it; a holder object releases its lock when it goes.

#include <cstdint>
#include <memory>

namespace NX2 {

class Lockable {
public:
    // Lock flag that only holders who also carry it may share.
    static constexpr uint32_t EXCLUSIVE = 2;

    virtual ~Lockable() = default;

    // Adds a lock; refused (false) when flags ask for EXCLUSIVE while the current holders lack it.
    bool lock(uint32_t flags);
    // Removes a lock; the last one calls onUnlocked.
    void unlock();

    int getLockCount() const { return m_lockCount; }
    uint32_t getLockFlags() const { return m_lockFlags; }
    bool isLocked() const { return m_lockCount > 0; }

protected:
    virtual void onUnlocked() {}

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
