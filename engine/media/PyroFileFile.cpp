/*
 * Adapts an engine archive file to the particle layer's unsigned and 64-bit stream calls: counts
 * and offsets are held to the int32 range the archive file takes, a negative read counts as 0
 * bytes, and a missing file reads, seeks and tells as 0.
 */
#include "engine/media/PyroFileFile.h"

#include "engine/resources/ArchiveFile.h"

#include <algorithm>
#include <climits>

namespace NX2 {

uint32_t PyroFileFile::read(void* destination, uint32_t count)
{
    if (!m_file)
        return 0;
    const int32_t got = m_file->read(destination, static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX)));
    return got > 0 ? static_cast<uint32_t>(got) : 0;
}

int64_t PyroFileFile::seek(int64_t offset, int32_t origin)
{
    if (!m_file)
        return 0;
    return m_file->seek(static_cast<int32_t>(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX)), origin);
}

int64_t PyroFileFile::tell()
{
    return m_file ? m_file->position() : 0;
}

} // namespace NX2
