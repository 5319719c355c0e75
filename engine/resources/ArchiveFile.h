#pragma once
// The one file-reading interface of the engine: a disk file, a zip entry inflated into memory,
// a slice of a package file, or bytes in memory. Scripts, images, fonts, sounds, video and
// particle files are all read through it.

#include "engine/app/utf8string.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace NX2 {

class Archive;
class PackageFile;

class ArchiveFile {
public:
    enum Kind : int32_t {
        DiskFile = 0,
        ZipEntry = 1,
        PackageSlice = 2,
        MemoryFile = 3,
    };

    ArchiveFile(Archive* owner, const utf8string& path, Kind kind);
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // A disk file that belongs to no archive, its bytes opened at once; empty when it cannot be opened.
    static std::shared_ptr<ArchiveFile> openStandalone(const utf8string& path);

    // Makes the bytes reachable again after close (reopens, or inflates a zip entry once more).
    void load();
    uint32_t size();
    // The bytes of a zip or memory file; null for streams and for a file without content.
    const uint8_t* data() const;
    int32_t read(void* destination, int32_t count);
    // whence 0: from the start, 1: from the position, 2: back from the end (size minus offset);
    // the result is clamped to 0..size.
    int32_t seek(int32_t offset, int32_t whence);
    // The whole content in memory, followed by two zero bytes; a stream becomes a memory file.
    const uint8_t* readAll();
    // Unscrambles the content once; true when it is plain now.
    bool toggleScramble();
    utf8string displayPath() const;
    void close();

    Archive* owner() const { return m_owner; }
    const utf8string& path() const { return m_path; }
    Kind kind() const { return m_kind; }
    int32_t position() const { return m_position; }
    bool isScrambled() const { return m_scrambled; }
    bool isOpen() const;

private:
    friend class Archive;

    // The archive is going away: drop the content and forget it.
    void detach();
    bool readZipEntry();
    void takeBuffer(std::unique_ptr<uint8_t[]> buffer, uint32_t size);

    Archive* m_owner;
    utf8string m_path;
    Kind m_kind;
    std::FILE* m_file = nullptr;                    // disk files
    std::shared_ptr<PackageFile> m_package;         // package slices: the package's shared descriptor
    std::unique_ptr<uint8_t[]> m_buffer;            // zip entries and memory files
    uint32_t m_offset = 0;
    uint32_t m_size = 0;
    int32_t m_position = 0;
    bool m_scrambled = true;
};

} // namespace NX2
