#pragma once
// The shared vertex and index buffers the graphics context fills each frame. A discarding lock
// starts filling from the beginning again; the contents are reachable only while locked.

#include "engine/app/Lockable.h"

#include <cstdint>

namespace NX2 {

// One vertex as the buffers hold it: 24 bytes, z always 0, packed ARGB colour.
struct BufferVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(BufferVertex) == 24);

class DeviceBuffer : public Lockable {
public:
    DeviceBuffer(int32_t elementSize, int32_t capacity) : m_elementSize(elementSize), m_capacity(capacity) {}

    int32_t getElementSize() const { return m_elementSize; }
    int32_t getCapacity() const { return m_capacity; }
    int32_t getSizeInBytes() const { return m_capacity * m_elementSize; }
    // The next free element, advanced by the graphics context as it reserves room.
    int32_t getPosition() const { return m_position; }
    void setPosition(int32_t position) { m_position = position; }

    // The locked contents; null while unlocked.
    void* getData() const { return isLocked() ? m_data : nullptr; }
    // Gives up the device storage: later locks fail and the data is null.
    virtual void release() = 0;

protected:
    bool doLock(uint32_t flags) final;
    bool doUnlock() final;
    // The class's own mapping of its storage; null on failure.
    virtual void* map(uint32_t flags) = 0;
    virtual bool unmap() = 0;
    // Derived destructors call this: a buffer destroyed while locked is unlocked first.
    void unlockForDestruction();

private:
    int32_t m_elementSize;
    int32_t m_capacity;
    int32_t m_position = 0;
    void* m_data = nullptr;
};

class VertexBuffer : public DeviceBuffer {
public:
    explicit VertexBuffer(int32_t capacity) : DeviceBuffer(sizeof(BufferVertex), capacity) {}
    BufferVertex* getVertices() const { return static_cast<BufferVertex*>(getData()); }
};

class IndexBuffer : public DeviceBuffer {
public:
    explicit IndexBuffer(int32_t capacity) : DeviceBuffer(sizeof(uint16_t), capacity) {}
    uint16_t* getIndices() const { return static_cast<uint16_t*>(getData()); }
};

} // namespace NX2
