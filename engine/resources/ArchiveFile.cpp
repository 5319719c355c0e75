/*
 * An ArchiveFile is one readable file of four kinds: a disk file with its own handle, a slice of a
 * shared package read at offsets, an inflated zip entry, or a memory buffer. load opens a handle
 * only when it is needed, and readAll turns disk files and slices into memory files that hold the
 * whole content. m_scrambled marks bytes as stored; descrambling for an enc archive goes through
 * readAll, so every file of such an archive ends up in memory once it is loaded.
 */
#include "engine/resources/ArchiveFile.h"

#include "engine/resources/Archive.h"
#include "engine/resources/Scrambler.h"
#include "engine/resources/ZipIndex.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <new>

namespace NX2 {

ArchiveFile::ArchiveFile(Archive* owner, const utf8string& path, Kind kind)
    : m_owner(owner)
    , m_path(path)
    , m_kind(kind)
{
    if (m_owner)
        m_owner->remember(this);
}

ArchiveFile::~ArchiveFile()
{
    close();
    if (m_owner)
        m_owner->forget(this);
}

// A file with no archive is opened at once; a folder or a path that cannot be opened gives null,
// and it is never descrambled.
std::shared_ptr<ArchiveFile> ArchiveFile::openStandalone(const utf8string& path)
{
    std::error_code ec;
    if (path.empty() || std::filesystem::is_directory(path.str(), ec))
        return nullptr;
    auto file = std::make_shared<ArchiveFile>(nullptr, path, DiskFile);
    file->load();
    if (!file->isOpen())
        return nullptr;
    return file;
}

bool ArchiveFile::isOpen() const
{
    switch (m_kind) {
    case DiskFile:
        return m_file != nullptr;
    case PackageSlice:
        return m_package != nullptr;
    case ZipEntry:
    case MemoryFile:
        return m_buffer != nullptr;
    }
    return false;
}

void ArchiveFile::takeBuffer(std::unique_ptr<uint8_t[]> buffer, uint32_t size)
{
    m_buffer = std::move(buffer);
    m_size = size;
}

bool ArchiveFile::readZipEntry()
{
    ZipIndex* zip = m_owner ? m_owner->zipIndex() : nullptr;
    const ZipIndex::Entry* entry = zip ? zip->find(m_path.str()) : nullptr;
    if (!entry)
        return false;
    // The header's size stands even when the entry cannot be inflated.
    m_size = uint32_t(std::min<uint64_t>(entry->uncompressedSize, UINT32_MAX));
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
    // The read is capped at maxZipEntrySize; on refusal or failure m_size keeps the header value
    // but no buffer is set, so isOpen is false.
    if (!zip->read(*entry, bytes, size, Archive::maxZipEntrySize()))
        return false;
    takeBuffer(std::move(bytes), size);
    // Fresh bytes from storage are as stored, whatever an earlier copy went through.
    m_scrambled = true;
    if (m_owner->enc())
        toggleScramble();
    return true;
}

void ArchiveFile::load()
{
    if (isOpen())
        return;
    switch (m_kind) {
    case ZipEntry:
        if (m_owner && m_owner->readPackageIndex())
            readZipEntry();
        return;
    case PackageSlice:
        if (!m_owner || !m_owner->readPackageIndex())
            return;
        m_package = m_owner->packageFile();
        break;
    case DiskFile: {
        const utf8string path = displayPath();
        std::error_code ec;
        if (std::filesystem::is_directory(path.str(), ec))
            return;
        m_file = std::fopen(path.c_str(), "rb");
        // A handle reopened after a close seeks back to the position already reached, so reading
        // resumes where it stopped.
        if (!m_file || (m_position > 0 && std::fseek(m_file, m_position, SEEK_SET) != 0))
            return;
        break;
    }
    case MemoryFile:
        return;
    }
    m_scrambled = true;
    if (m_owner && m_owner->enc())
        toggleScramble();
}

uint32_t ArchiveFile::size()
{
    // Only disk files measure themselves, and an empty one is measured again on each call because
    // its size stays 0; a size past INT32_MAX reads as INT32_MAX.
    if (m_size == 0 && m_kind == DiskFile) {
        load();
        if (m_file && std::fseek(m_file, 0, SEEK_END) == 0) {
            const long end = std::ftell(m_file);
            m_size = end > 0 ? uint32_t(std::min<long>(end, INT32_MAX)) : 0;
            std::fseek(m_file, m_position, SEEK_SET);
        }
    }
    return m_size;
}

const uint8_t* ArchiveFile::data() const
{
    return (m_kind == ZipEntry || m_kind == MemoryFile) ? m_buffer.get() : nullptr;
}

int32_t ArchiveFile::read(void* destination, int32_t count)
{
    if (!destination || count <= 0)
        return 0;
    switch (m_kind) {
    case DiskFile: {
        if (!m_file)
            return 0;
        const auto n = int32_t(std::fread(destination, 1, size_t(count), m_file));
        m_position += n;
        return n;
    }
    case PackageSlice: {
        if (!m_package)
            return 0;
        // A slice never reads past its own end, whatever follows it in the package.
        const int64_t n = std::min<int64_t>(count, int64_t(m_size) - m_position);
        if (n <= 0)
            return 0;
        const auto got = int32_t(m_package->readAt(uint64_t(m_offset) + uint64_t(m_position), destination, size_t(n)));
        m_position += got;
        return got;
    }
    case ZipEntry:
    case MemoryFile: {
        if (!m_buffer)
            return 0;
        const int64_t n = std::min<int64_t>(int64_t(m_size) - m_position, count);
        if (n <= 0)
            return 0;
        std::memcpy(destination, m_buffer.get() + m_position, size_t(n));
        m_position += int32_t(n);
        return int32_t(n);
    }
    }
    return 0;
}

int32_t ArchiveFile::seek(int32_t offset, int32_t whence)
{
    const int64_t total = size();
    int64_t target = m_position;
    // Whence 0 counts from the start, 1 from the current position, and 2 takes the offset back
    // from the end; any other value keeps the position. The clamp sends a relative 150 from 20 in
    // a 100-byte file to 100.
    switch (whence) {
    case 0:
        target = offset;
        break;
    case 1:
        target = int64_t(m_position) + offset;
        break;
    case 2:
        target = total - offset;
        break;
    default:
        break;
    }
    target = std::clamp<int64_t>(target, 0, total);
    const bool changed = target != m_position;
    m_position = int32_t(target);
    if (m_kind == DiskFile || m_kind == PackageSlice) {
        load();
        if (m_file && changed)
            std::fseek(m_file, m_position, SEEK_SET);
    }
    return m_position;
}

const uint8_t* ArchiveFile::readAll()
{
    if (m_kind == ZipEntry || m_kind == MemoryFile)
        return m_buffer.get();
    load();
    if (!isOpen())
        return nullptr;
    const uint32_t n = size();
    // Two extra zero bytes follow the content; if the allocation fails, null comes back and the
    // file is left as it was.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(n) + 2]());
    if (!buffer)
        return nullptr;
    size_t got = 0;
    if (m_kind == DiskFile) {
        if (std::fseek(m_file, 0, SEEK_SET) == 0)
            got = std::fread(buffer.get(), 1, n, m_file);
    } else {
        got = m_package->readAt(m_offset, buffer.get(), n);
    }
    close();
    // Only bytes that were really read are served (a slice may claim more than the package holds).
    takeBuffer(std::move(buffer), uint32_t(got));
    m_kind = MemoryFile;
    // A slice that claimed 500 bytes but read 100 pulls a position of 300 back to 100.
    if (m_position > int32_t(m_size))
        m_position = int32_t(m_size);
    return m_buffer.get();
}

bool ArchiveFile::toggleScramble()
{
    // A second call returns false and leaves the buffer alone; a disk file or slice is read whole
    // first, and if that fails the bytes stay marked as stored.
    if (!m_scrambled)
        return false;
    readAll();
    if ((m_kind == ZipEntry || m_kind == MemoryFile) && m_buffer) {
        scrambleBuffer(m_buffer.get(), m_size);
        m_scrambled = false;
    }
    return !m_scrambled;
}

utf8string ArchiveFile::displayPath() const
{
    if (m_owner && !m_owner->path().empty())
        return m_owner->path() + m_path;
    return m_path;
}

void ArchiveFile::close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_package.reset();
    m_buffer.reset();
}

void ArchiveFile::detach()
{
    // The archive's destructor calls this, so the file's own destructor later skips forget.
    close();
    m_owner = nullptr;
}

} // namespace NX2
