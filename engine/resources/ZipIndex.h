#pragma once
// The name index of one zip archive, built once at mount. Name queries use the index alone;
// every reader opens its own cursor, so no query or reader moves another's position.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace NX2 {

class ZipIndex {
public:
    struct Entry {
        std::string name;
        uint64_t directoryOffset = 0; // where minizip finds the entry again
        uint64_t fileNumber = 0;
        uint64_t uncompressedSize = 0;
    };

    // Null when the path is not a zip archive minizip can open.
    static std::unique_ptr<ZipIndex> open(const std::string& path);

    // Names compare without regard to ASCII letter case; names of 256 bytes or more are never found.
    const Entry* find(const std::string& name) const;

    // Inflates one entry whole; false (and nothing kept) when it is too big, damaged or short.
    bool read(const Entry& entry, std::unique_ptr<uint8_t[]>& bytes, uint32_t& size, uint64_t maxSize) const;

    size_t size() const { return m_entries.size(); }

private:
    static std::string foldName(const std::string& name);

    std::string m_path;
    std::unordered_map<std::string, Entry> m_entries;
};

} // namespace NX2
