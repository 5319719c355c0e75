// Fuzz target: the package reader, from the index through look-ups to slice reads.
#include "engine/resources/Archive.h"
#include "engine/resources/ArchiveFile.h"
#include "engine/resources/Package.h"

#include "resources/fuzz/ScratchFile.h"

#include <cstring>

namespace {

// Every name the index may hold, so that look-ups and slice reads reach real entries.
void collectNames(const uint8_t* data, size_t size, std::vector<std::string>& names)
{
    // Scans from offset 5 and keeps at most 64 names; i + 3 <= size keeps the start byte and both
    // length bytes inside the input.
    for (size_t i = 5; i + 3 <= size && names.size() < 64; ++i) {
        // Only bytes valued 10 or 13 start a candidate name.
        if (data[i] != 10 && data[i] != 13)
            continue;
        // Little-endian 16-bit length: bytes 0x05 0x01 give 261, which the next check rejects as
        // too long.
        const size_t length = size_t(data[i + 1]) | size_t(data[i + 2]) << 8;
        if (length > 0 && length < 256 && i + 3 + length <= size)
            names.emplace_back(reinterpret_cast<const char*>(data + i + 3), length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = NX2Test::writeScratch(data, size, ".dat");
    auto archive = NX2::Archive::mount("fuzz", path, false, "");
    // An input the mount rejects ends the run.
    if (!archive)
        return 0;

    std::vector<std::string> names;
    collectNames(data, size, names);
    std::vector<std::string> paths = names;
    // Joins up to eight neighbouring pairs into two-part paths so that nested look-ups are tried
    // too.
    for (size_t i = 0; i + 1 < names.size() && i < 8; ++i)
        paths.push_back(names[i] + "/" + names[i + 1]);
    // The empty name and a doubled separator probe the edge cases of path handling.
    paths.push_back("");
    paths.push_back("a//b");

    for (const std::string& name : paths) {
        archive->holds(name);
        auto file = archive->openFile(name);
        if (!file)
            continue;
        // Reads before and after a seek, a whole read and a scramble toggle put each opened entry
        // through every read path.
        char buffer[64];
        file->read(buffer, sizeof buffer);
        file->seek(-3, 2);
        file->read(buffer, sizeof buffer);
        file->readAll();
        file->toggleScramble();
    }
    return 0;
}
