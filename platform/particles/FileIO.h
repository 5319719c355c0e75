#pragma once
// The byte stream an effect file is read from. The engine supplies one over its archive files;
// MemoryFileIO serves tests, tools and fuzzing.

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace NX2::particles {

class iFileIO {
public:
    enum Origin : int32_t { SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

    virtual ~iFileIO() = default;
    // Copies up to count bytes and answers how many arrived.
    virtual uint32_t read(void* destination, uint32_t count) = 0;
    // From the end, the offset counts back from the size; the position stays within 0 to the size.
    virtual int64_t seek(int64_t offset, int32_t origin) = 0;
    virtual int64_t tell() = 0;
};

class MemoryFileIO : public iFileIO {
public:
    MemoryFileIO(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

    uint32_t read(void* destination, uint32_t count) override
    {
        const size_t n = std::min<size_t>(count, m_size - m_position);
        if (n > 0)
            std::memcpy(destination, m_data + m_position, n);
        m_position += n;
        return static_cast<uint32_t>(n);
    }
    int64_t seek(int64_t offset, int32_t origin) override
    {
        int64_t target;
        switch (origin) {
        case SEEK_FROM_START: target = offset; break;
        case SEEK_FROM_CURRENT: target = static_cast<int64_t>(m_position) + offset; break;
        case SEEK_FROM_END: target = static_cast<int64_t>(m_size) - offset; break;
        default: return static_cast<int64_t>(m_position);
        }
        m_position = static_cast<size_t>(std::clamp<int64_t>(target, 0, static_cast<int64_t>(m_size)));
        return static_cast<int64_t>(m_position);
    }
    int64_t tell() override { return static_cast<int64_t>(m_position); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

} // namespace NX2::particles
