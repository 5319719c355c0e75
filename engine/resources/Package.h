#pragma once
// The engine's own archive format: the tag "NXPKG", then one-byte opcodes (13 open a directory,
// 10 a file, 9 back to the parent, 63 "?" end; others ignored), little-endian operands, file data
// stored uncompressed at absolute offsets of the same file.

#include "engine/app/utf8string.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NX2 {

struct PackageEntry {
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct PackageDirectory {
    std::string name;
    // Indexes into the index's tables, in file order; a look-up takes the last match,
    // so a later record hides an earlier one of the same name.
    std::vector<uint32_t> subdirectories;
    std::vector<uint32_t> files;
};

// The in-memory index of one package. Nodes live in flat tables rather than linked nodes,
// so a hostile nesting depth can neither overflow the stack nor leak on destruction.
class PackageIndex {
public:
    PackageIndex();

    // Reads the records that follow the tag; false (and the index stays as it was) for a
    // truncated index, a close record with no directory open, or too many records.
    // read(dst, n) must copy exactly n bytes or answer false.
    bool read(const std::function<bool(void* dst, size_t n)>& read);

    // The entry for a "/"-separated path, or null; names compare as exact bytes.
    const PackageEntry* find(const utf8string& path) const;

    size_t entryCount() const { return m_entries.size(); }

private:
    std::vector<PackageDirectory> m_directories; // [0] is the unnamed root
    std::vector<PackageEntry> m_entries;
};

// Writes a package; used by the tools and the tests, the engine itself never writes one.
class PackageWriter {
public:
    // Adds a file under a "/"-separated path (directories are made as needed).
    void addFile(const utf8string& path, const std::string& bytes);

    // The whole package: tag, index, then every file's bytes in the order added.
    std::string build() const;
    bool write(const utf8string& path) const;

private:
    struct Node {
        std::string name;
        std::vector<std::pair<std::string, size_t>> files; // name, index into m_contents
        std::vector<std::unique_ptr<Node>> children;
    };
    Node m_root;
    std::vector<std::string> m_contents;
};

} // namespace NX2
