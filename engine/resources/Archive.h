#pragma once
// One mounted source of content files: a folder, a zip archive or a package.

#include "engine/app/utf8string.h"
#include "engine/resources/Package.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace NX2 {

class ArchiveFile;
class ZipIndex;

// A package file opened once and shared by all of its slices: reads are positioned, so any
// number of open slices costs one descriptor and no slice disturbs another's position.
class PackageFile {
public:
    PackageFile(std::FILE* file, uint64_t length) : m_file(file), m_length(length) {}
    ~PackageFile();
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    // Bytes copied (fewer at the end of the file).
    size_t readAt(uint64_t offset, void* destination, size_t count);
    uint64_t length() const { return m_length; }

private:
    std::mutex m_mutex;
    std::FILE* m_file;
    uint64_t m_length;
};

class Archive {
public:
    enum Kind : int32_t {
        Folder = 0,
        Zip = 1,
        Package = 2,
    };

    Archive(const utf8string& id, const utf8string& path, Kind kind, bool enc,
            std::unique_ptr<ZipIndex> zip = nullptr, const utf8string& prefix = utf8string());
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // What kind of archive a path names (folder, zip, package), or false for nothing.
    static std::shared_ptr<Archive> mount(const utf8string& id, const utf8string& path, bool enc,
                                          const utf8string& prefix);

    // Makes the archive ready: reads a package's index (retried at the next use after a failure).
    bool readPackageIndex();
    bool holds(const utf8string& name);
    std::shared_ptr<ArchiveFile> openFile(const utf8string& name);
    void close();

    const utf8string& id() const { return m_id; }
    const utf8string& path() const { return m_path; }
    Kind kind() const { return m_kind; }
    bool enc() const { return m_enc; }
    const utf8string& prefix() const { return m_prefix; }
    size_t openFileCount() const;

    // Relative names only: no leading separator, no ".." segment.
    static bool isSafeName(const utf8string& name);

    // Zip entries larger than this are refused (a header may claim up to 4 GiB).
    static void setMaxZipEntrySize(uint64_t bytes);
    static uint64_t maxZipEntrySize();

private:
    friend class ArchiveFile;

    void forget(ArchiveFile* file);
    void remember(ArchiveFile* file);
    std::shared_ptr<PackageFile> packageFile() const { return m_packageFile; }
    ZipIndex* zipIndex() const { return m_zip.get(); }

    utf8string m_id;
    utf8string m_path;
    Kind m_kind;
    bool m_enc;
    utf8string m_prefix;
    std::unique_ptr<ZipIndex> m_zip;
    std::shared_ptr<PackageFile> m_packageFile;
    std::unique_ptr<PackageIndex> m_index;
    bool m_reportedDamage = false;
    mutable std::mutex m_filesMutex;
    std::vector<ArchiveFile*> m_openFiles; // not owning
};

} // namespace NX2
