/*
 * Locking maps the device storage and unlocking unmaps it; a discarding lock also rewinds the fill
 * position to the first element.
 */
#include "engine/render/DeviceBuffer.h"

namespace NX2 {

bool DeviceBuffer::doLock(uint32_t flags)
{
    if (flags & LOCK_DISCARD)
        m_position = 0;
    m_data = map(flags);
    return m_data != nullptr;
}

bool DeviceBuffer::doUnlock()
{
    m_data = nullptr;
    return unmap();
}

void DeviceBuffer::unlockForDestruction()
{
    if (!isLocked())
        return;
    resetLockCount();
    doUnlock();
}

} // namespace NX2
