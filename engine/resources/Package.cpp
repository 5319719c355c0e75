/*
 * Reads and writes the package index. read() consumes the opcode stream into flat directory and
 * entry tables, tracking the open directory and a stack of its parents, and installs them only
 * when the end record arrives. find() walks a "/"-separated path through those tables.
 * PackageWriter collects files into a tree of nodes, and build() serializes it twice: once to
 * measure the index, once with the absolute data offsets that measurement yields.
 */
#include "engine/resources/Package.h"

#include <cstdio>
#include <cstring>

namespace NX2 {

namespace {

enum Opcode : uint8_t {
    kBackToParent = 9,
    kFile = 10,
    kDirectory = 13,
    kEnd = 63,
};

// Bounds the memory a damaged or hostile index can claim (each record costs at least 3 bytes
// of file, so only a huge file could reach it).
constexpr size_t kMaxRecords = 4u << 20;

} // namespace

PackageIndex::PackageIndex()
{
    // The root exists from construction, so find() can start at index 0 even before any read.
    m_directories.emplace_back();
}

bool PackageIndex::read(const std::function<bool(void*, size_t)>& read)
{
    // Build apart and install only on success, so a failed read leaves no partial nodes behind.
    std::vector<PackageDirectory> dirs(1);
    std::vector<PackageEntry> entries;
    std::vector<uint32_t> stack;
    uint32_t current = 0;

    auto readName = [&](std::string& name) {
        uint8_t len[2];
        if (!read(len, 2))
            return false;
        // Two length bytes, low first: 0x05 0x01 gives a name of 261 bytes; an empty name reads
        // nothing more.
        name.resize(size_t(len[0]) | size_t(len[1]) << 8);
        return name.empty() || read(name.data(), name.size());
    };
    auto readU32 = [&](uint32_t& value) {
        uint8_t b[4];
        if (!read(b, 4))
            return false;
        // Little-endian: bytes 10 00 01 00 give 0x00010010 = 65552.
        value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    };

    for (;;) {
        uint8_t op;
        if (!read(&op, 1))
            return false;
        switch (op) {
        case kDirectory: {
            PackageDirectory dir;
            // The cap counts both tables together and is checked before each new record is stored.
            if (!readName(dir.name) || dirs.size() + entries.size() >= kMaxRecords)
                return false;
            const auto index = uint32_t(dirs.size());
            dirs.push_back(std::move(dir));
            // The parent is reached by index, not pointer, because push_back may have moved the
            // table.
            dirs[current].subdirectories.push_back(index);
            // The parent is saved so a later back-to-parent record can return to it.
            stack.push_back(current);
            current = index;
            break;
        }
        case kBackToParent:
            // A close with no directory open means the index is damaged.
            if (stack.empty())
                return false;
            current = stack.back();
            stack.pop_back();
            break;
        case kFile: {
            PackageEntry entry;
            if (!readName(entry.name) || !readU32(entry.offset) || !readU32(entry.size)
                || dirs.size() + entries.size() >= kMaxRecords)
                return false;
            dirs[current].files.push_back(uint32_t(entries.size()));
            entries.push_back(std::move(entry));
            break;
        }
        // Directories still open when the end record arrives are accepted as they are.
        case kEnd:
            m_directories = std::move(dirs);
            m_entries = std::move(entries);
            return true;
        // Unknown opcodes are skipped as single bytes with no operands.
        default:
            break;
        }
    }
}

const PackageEntry* PackageIndex::find(const utf8string& path) const
{
    const std::string& p = path.str();
    const PackageDirectory* dir = &m_directories[0];
    size_t start = 0;
    for (;;) {
        const size_t slash = p.find('/', start);
        const std::string_view part(p.data() + start, (slash == std::string::npos ? p.size() : slash) - start);
        if (slash == std::string::npos) {
            // Files are searched from the back, so a later record of the same name wins.
            for (auto it = dir->files.rbegin(); it != dir->files.rend(); ++it)
                if (m_entries[*it].name == part)
                    return &m_entries[*it];
            return nullptr;
        }
        const PackageDirectory* next = nullptr;
        // Subdirectories follow the same last-match rule.
        for (auto it = dir->subdirectories.rbegin(); it != dir->subdirectories.rend(); ++it)
            if (m_directories[*it].name == part) {
                next = &m_directories[*it];
                break;
            }
        if (!next)
            return nullptr;
        dir = next;
        // A path ending in "/" then looks for a file with an empty name.
        start = slash + 1;
    }
}

void PackageWriter::addFile(const utf8string& path, const std::string& bytes)
{
    Node* node = &m_root;
    const std::string& p = path.str();
    size_t start = 0;
    for (size_t slash; (slash = p.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string part = p.substr(start, slash - start);
        Node* found = nullptr;
        // A directory already made for this name is reused, so files under the same path share one
        // node.
        for (auto& child : node->children)
            if (child->name == part)
                found = child.get();
        if (!found) {
            node->children.push_back(std::make_unique<Node>());
            found = node->children.back().get();
            found->name = part;
        }
        node = found;
    }
    // The file keeps the index of its bytes; adding a path twice stores both, and the reader's
    // last-match rule lets the later one win.
    node->files.emplace_back(p.substr(start), m_contents.size());
    m_contents.push_back(bytes);
}

std::string PackageWriter::build() const
{
    auto putU16 = [](std::string& out, size_t v) {
        out += char(v & 0xFF);
        out += char((v >> 8) & 0xFF);
    };
    auto putU32 = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += char((v >> (8 * i)) & 0xFF);
    };

    // File offsets depend on the index size, so lay out the index once to measure it.
    auto layout = [&](const std::vector<uint32_t>& offsets) {
        std::string out = "NXPKG";
        std::function<void(const Node&)> emit = [&](const Node& node) {
            for (const auto& [name, content] : node.files) {
                out += char(kFile);
                putU16(out, name.size());
                out += name;
                // Without offsets zeros are written; every field has a fixed width, so the
                // measured size equals the final index size.
                putU32(out, offsets.empty() ? 0 : offsets[content]);
                putU32(out, uint32_t(m_contents[content].size()));
            }
            // A node's files come before its subdirectories, depth first, each subdirectory closed
            // by a back-to-parent record.
            for (const auto& child : node.children) {
                out += char(kDirectory);
                putU16(out, child->name.size());
                out += child->name;
                emit(*child);
                out += char(kBackToParent);
            }
        };
        emit(m_root);
        out += char(kEnd);
        return out;
    };

    // Example: one root file "a" gives 5 tag bytes, 12 for its record and 1 end byte, so its data
    // starts at offset 18.
    const size_t indexSize = layout({}).size();
    std::vector<uint32_t> offsets;
    size_t at = indexSize;
    for (const std::string& content : m_contents) {
        // Offsets count from the start of the whole package, tag included, in the order files were
        // added.
        offsets.push_back(uint32_t(at));
        at += content.size();
    }
    std::string out = layout(offsets);
    for (const std::string& content : m_contents)
        out += content;
    return out;
}

bool PackageWriter::write(const utf8string& path) const
{
    const std::string bytes = build();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose's result counts too, since buffered bytes can fail to reach the file only when it is
    // flushed on close.
    return std::fclose(f) == 0 && ok;
}

} // namespace NX2
