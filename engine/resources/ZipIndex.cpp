/*
 * Builds a case-insensitive map from entry name to minizip position and size by walking the
 * archive's central directory once, then inflates single entries on demand. open stores each
 * entry's directory offset and file number, so read can jump straight to it with unzGoToFilePos64
 * instead of scanning again. Each read opens and closes its own handle from the stored path, so
 * the index holds no open file between calls. find only folds the query and looks it up in the
 * map.
 */
#include "engine/resources/ZipIndex.h"

#include "engine/app/Log.h"

#include <minizip/unzip.h>

#include <new>

namespace NX2 {

namespace {

// Names are copied into a stack buffer of this size. An entry whose stored name is this long or
// longer is skipped at open, and find rejects such queries, because the copy would have been cut
// short.
constexpr size_t kMaxNameBytes = 256;

// Lets unique_ptr close the minizip handle on every return path, including the early failures in
// open and read.
struct UnzCloser {
    void operator()(void* f) const { unzClose(f); }
};
using UnzHandle = std::unique_ptr<void, UnzCloser>;

} // namespace

// Only ASCII A to Z are lowered. Bytes of multibyte UTF-8 sequences are 0x80 or above and stay as
// they are, so "Data/Map.TXT" and "data/map.txt" fold to the same key.
std::string ZipIndex::foldName(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return folded;
}

std::unique_ptr<ZipIndex> ZipIndex::open(const std::string& path)
{
    UnzHandle zip(unzOpen64(path.c_str()));
    if (!zip)
        return nullptr;
    auto index = std::unique_ptr<ZipIndex>(new ZipIndex);
    index->m_path = path;
    // A failed info or position query ends the walk but keeps the entries indexed so far, rather
    // than failing the whole open.
    for (int rc = unzGoToFirstFile(zip.get()); rc == UNZ_OK; rc = unzGoToNextFile(zip.get())) {
        unz_file_info64 info;
        char name[kMaxNameBytes];
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // size_filename is the full stored length even when the copy into name was truncated, so
        // this is what catches names that did not fit.
        if (info.size_filename >= kMaxNameBytes)
            continue;
        unz64_file_pos pos;
        if (unzGetFilePos64(zip.get(), &pos) != UNZ_OK)
            break;
        Entry entry;
        entry.name.assign(name, info.size_filename);
        entry.directoryOffset = pos.pos_in_zip_directory;
        entry.fileNumber = pos.num_of_file;
        entry.uncompressedSize = info.uncompressed_size;
        // The first of two names that differ only in case wins, as a directory walk would find it.
        index->m_entries.emplace(foldName(entry.name), std::move(entry));
    }
    return index;
}

const ZipIndex::Entry* ZipIndex::find(const std::string& name) const
{
    if (name.size() >= kMaxNameBytes)
        return nullptr;
    const auto it = m_entries.find(foldName(name));
    return it == m_entries.end() ? nullptr : &it->second;
}

bool ZipIndex::read(const Entry& entry, std::unique_ptr<uint8_t[]>& bytes, uint32_t& size, uint64_t maxSize) const
{
    // The UINT32_MAX - 2 cap keeps expected + 2 within range and lets the size fit the uint32_t
    // out-parameter. For example, an entry of 4294967294 bytes is refused.
    if (entry.uncompressedSize > maxSize || entry.uncompressedSize > UINT32_MAX - 2) {
        logf("Zip entry '%s' in '%s' is too big (%llu bytes)\n", entry.name.c_str(), m_path.c_str(),
             static_cast<unsigned long long>(entry.uncompressedSize));
        return false;
    }
    UnzHandle zip(unzOpen64(m_path.c_str()));
    if (!zip)
        return false;
    unz64_file_pos pos{entry.directoryOffset, entry.fileNumber};
    if (unzGoToFilePos64(zip.get(), &pos) != UNZ_OK || unzOpenCurrentFile(zip.get()) != UNZ_OK) {
        logf("Zip entry '%s' in '%s' cannot be opened\n", entry.name.c_str(), m_path.c_str());
        return false;
    }

    const auto expected = uint32_t(entry.uncompressedSize);
    // Two zero bytes after the content, as for every memory file, so text readers may rely on them.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(expected) + 2]());
    bool ok = buffer != nullptr;
    uint32_t got = 0;
    while (ok && got < expected) {
        // Reads at most 1 GiB per call, because unzReadCurrentFile returns an int and a larger
        // count could not come back as a positive value.
        const uint32_t chunk = std::min<uint32_t>(expected - got, 1u << 30);
        const int n = unzReadCurrentFile(zip.get(), buffer.get() + got, chunk);
        // Zero means end of data and a negative value means an error. Either way got stays short,
        // and the check below turns that into a failure.
        if (n <= 0)
            break;
        got += uint32_t(n);
    }
    // Fewer inflated bytes than the header promises, or a bad checksum, is a damaged entry:
    // serving it would hand out bytes the archive never held.
    ok = ok && got == expected;
    // Closed even after a short read. On a fully read entry, minizip reports a checksum mismatch
    // here.
    const int closed = unzCloseCurrentFile(zip.get());
    ok = ok && closed == UNZ_OK;
    if (!ok) {
        logf("Zip entry '%s' in '%s' is damaged\n", entry.name.c_str(), m_path.c_str());
        return false;
    }
    // The outputs are written only on success, so on failure the caller's previous buffer and size
    // stay as they were.
    bytes = std::move(buffer);
    size = expected;
    return true;
}

} // namespace NX2
