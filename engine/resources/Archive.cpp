/*
 * An Archive looks up relative names in one mounted source: a folder on disk, a zip whose index is
 * read at mount, or a package whose index is read on first use. Every name passes isSafeName, and
 * zip and package names get the normalized prefix in front. openFile returns an ArchiveFile of the
 * matching kind, which registers itself through remember and forget, and the destructor detaches
 * those still alive. All slices of one package share a single PackageFile.
 */
#include "engine/resources/Archive.h"

#include "engine/app/Log.h"
#include "engine/resources/ArchiveFile.h"
#include "engine/resources/ZipIndex.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>

namespace NX2 {

namespace {

// Zip entries above this size are refused; the default 256 << 20 is 256 MiB, and being atomic it
// can be set and read from different threads without a lock.
std::atomic<uint64_t> g_maxZipEntrySize{uint64_t(256) << 20};

bool isDirectoryPath(const utf8string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path.str(), ec);
}

bool isExistingFile(const utf8string& path)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path.str(), ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// Backslashes become slashes, each "//" becomes "/" and a trailing slash is added, so "data\\maps"
// becomes "data/maps/" and goes straight in front of a name; an empty prefix stays empty.
utf8string normalizePrefix(utf8string prefix)
{
    prefix.replaceAll("\\", "/");
    if (prefix.empty())
        return prefix;
    prefix.replaceAll("//", "/");
    if (!prefix.endsWith("/"))
        prefix += "/";
    return prefix;
}

} // namespace

PackageFile::~PackageFile()
{
    std::fclose(m_file);
}

// The lock keeps each seek and its read together, since every slice shares this FILE; an offset
// that does not fit in long reads 0 bytes.
size_t PackageFile::readAt(uint64_t offset, void* destination, size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (offset > uint64_t(LONG_MAX) || std::fseek(m_file, long(offset), SEEK_SET) != 0)
        return 0;
    return std::fread(destination, 1, count, m_file);
}

void Archive::setMaxZipEntrySize(uint64_t bytes)
{
    g_maxZipEntrySize = bytes;
}

uint64_t Archive::maxZipEntrySize()
{
    return g_maxZipEntrySize;
}

Archive::Archive(const utf8string& id, const utf8string& path, Kind kind, bool enc,
                 std::unique_ptr<ZipIndex> zip, const utf8string& prefix)
    : m_id(id)
    , m_path(path)
    , m_kind(kind)
    , m_enc(enc)
    , m_prefix(kind == Folder ? utf8string() : normalizePrefix(prefix))
    , m_zip(std::move(zip))
{
    // A folder path gets a trailing slash so a name can be appended as it is: "content" and
    // "a.png" give "content/a.png".
    m_path.replaceAll("\\", "/");
    if (m_kind == Folder && !m_path.empty() && !m_path.endsWith("/"))
        m_path += "/";
}

Archive::~Archive()
{
    // The list is emptied under the lock, and each file then loses its owner, so its own
    // destructor never calls forget on this archive.
    std::vector<ArchiveFile*> files;
    {
        std::lock_guard<std::mutex> lock(m_filesMutex);
        files.swap(m_openFiles);
    }
    for (ArchiveFile* file : files)
        file->detach();
    close();
}

std::shared_ptr<Archive> Archive::mount(const utf8string& id, const utf8string& path, bool enc,
                                        const utf8string& prefix)
{
    // An empty path mounts as a folder with no root, so names are opened as they are given.
    if (path.empty() || isDirectoryPath(path))
        return std::make_shared<Archive>(id, path, Folder, enc);
    if (auto zip = ZipIndex::open(path.str()))
        return std::make_shared<Archive>(id, path, Zip, enc, std::move(zip), prefix);
    // Any other existing file is taken for a package; its index is read on first use.
    if (isExistingFile(path))
        return std::make_shared<Archive>(id, path, Package, enc, nullptr, prefix);
    return nullptr;
}

// Every segment between separators is checked, including the one after the last separator:
// "a/../b" fails on its middle segment, while "a..b" and "./a" pass.
bool Archive::isSafeName(const utf8string& name)
{
    const std::string& n = name.str();
    if (n.empty() || n[0] == '/' || n[0] == '\\')
        return false;
    size_t start = 0;
    while (start <= n.size()) {
        const size_t end = std::min(n.find_first_of("/\\", start), n.size());
        if (end - start == 2 && n.compare(start, 2, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool Archive::readPackageIndex()
{
    switch (m_kind) {
    case Folder:
        return true;
    case Zip:
        return m_zip != nullptr;
    case Package:
        break;
    }
    // Once read, an index is kept; only a failed read is tried again on a later call.
    if (m_packageFile)
        return true;

    std::FILE* f = std::fopen(m_path.c_str(), "rb");
    if (!f)
        return false;
    char tag[5];
    // Without the "NXPKG" tag the file is no package here; the handle is closed so that a later
    // call opens the file afresh.
    if (std::fread(tag, 1, 5, f) != 5 || std::memcmp(tag, "NXPKG", 5) != 0) {
        std::fclose(f);
        return false;
    }
    auto index = std::make_unique<PackageIndex>();
    const bool ok = index->read([f](void* dst, size_t n) { return std::fread(dst, 1, n, f) == n; });
    if (!ok) {
        std::fclose(f);
        // The damage is logged once per archive, although each later call reads the index again.
        if (!m_reportedDamage) {
            logf("Package '%s' has a damaged index and is ignored\n", m_path.c_str());
            m_reportedDamage = true;
        }
        return false;
    }
    // This length bounds every slice in openFile; if the end cannot be found it stays 0, and every
    // slice then opens empty.
    uint64_t length = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long end = std::ftell(f);
        length = end > 0 ? uint64_t(end) : 0;
    }
    m_index = std::move(index);
    m_packageFile = std::make_shared<PackageFile>(f, length);
    return true;
}

bool Archive::holds(const utf8string& name)
{
    if (!isSafeName(name))
        return false;
    switch (m_kind) {
    case Folder:
        return isExistingFile(m_path + name);
    case Zip:
        return m_zip && m_zip->find((m_prefix + name).str()) != nullptr;
    case Package:
        return readPackageIndex() && m_index->find(m_prefix + name) != nullptr;
    }
    return false;
}

std::shared_ptr<ArchiveFile> Archive::openFile(const utf8string& name)
{
    if (!isSafeName(name))
        return nullptr;
    std::shared_ptr<ArchiveFile> file;
    switch (m_kind) {
    case Folder: {
        const utf8string full = m_path + name;
        // A folder opens on Linux but reads as an error; it is not a file here.
        if (isDirectoryPath(full))
            return nullptr;
        std::FILE* f = std::fopen(full.c_str(), "rb");
        if (!f)
            return nullptr;
        file = std::make_shared<ArchiveFile>(this, name, ArchiveFile::DiskFile);
        file->m_file = f;
        break;
    }
    case Zip: {
        const utf8string entryName = m_prefix + name;
        if (!m_zip || !m_zip->find(entryName.str()))
            return nullptr;
        // The entry is inflated at once; if that fails the file is still returned, with the header
        // size but no bytes, and isOpen is false.
        file = std::make_shared<ArchiveFile>(this, entryName, ArchiveFile::ZipEntry);
        file->readZipEntry();
        break;
    }
    case Package: {
        if (!readPackageIndex())
            return nullptr;
        const utf8string entryName = m_prefix + name;
        const PackageEntry* entry = m_index->find(entryName);
        if (!entry)
            return nullptr;
        file = std::make_shared<ArchiveFile>(this, entryName, ArchiveFile::PackageSlice);
        file->m_package = m_packageFile;
        file->m_offset = entry->offset;
        // A damaged record may claim up to 4 GiB past the end of the package: the slice holds
        // only what the package has, so reading it whole never allocates for bytes that do not exist.
        const uint64_t available = m_packageFile->length() > entry->offset ? m_packageFile->length() - entry->offset : 0;
        // In a package of 1000 bytes, an entry at offset 900 that claims 500 bytes gets a size of
        // 100, and an entry at offset 1200 gets 0.
        file->m_size = uint32_t(std::min<uint64_t>(entry->size, available));
        break;
    }
    }
    return file;
}

void Archive::close()
{
    {
        std::lock_guard<std::mutex> lock(m_filesMutex);
        // Open files are only dropped from the list, not detached; a slice keeps the shared
        // PackageFile, and its handle, until it lets go.
        m_openFiles.clear();
    }
    m_zip.reset();
    m_packageFile.reset();
    m_index.reset();
}

size_t Archive::openFileCount() const
{
    std::lock_guard<std::mutex> lock(m_filesMutex);
    return m_openFiles.size();
}

void Archive::remember(ArchiveFile* file)
{
    std::lock_guard<std::mutex> lock(m_filesMutex);
    m_openFiles.push_back(file);
}

void Archive::forget(ArchiveFile* file)
{
    std::lock_guard<std::mutex> lock(m_filesMutex);
    m_openFiles.erase(std::remove(m_openFiles.begin(), m_openFiles.end(), file), m_openFiles.end());
}

} // namespace NX2
