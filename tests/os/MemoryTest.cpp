// The allocator settings a start makes: the heap's first stretch is backed by huge pages.
#include "platform/os/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The flags of the mapping that holds address, as /proc/self/smaps lists them; empty when none does.
std::string mappingFlags(const void* address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-') {
            inside = at >= from && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

std::string hugePageMode()
{
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(mode, text);
    return text;
}

TEST(Memory, TheHeapsNextBlocksLieInStretchesBackedByHugePages)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker's allocator keeps its own heap";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address checker's allocator keeps its own heap";
#endif
#endif
    if (hugePageMode().find("[never]") != std::string::npos || hugePageMode().empty())
        GTEST_SKIP() << "the system offers no huge pages";
    NX2::os::keepFreedMemory();
    NX2::os::keepFreedMemory();  // a second call changes nothing
    // A start's many small blocks and a few of a picture's size, past the first 2 MiB boundary of
    // what is left of the heap.
    for (const size_t bytes : {size_t(200), size_t(1) << 20}) {
        SCOPED_TRACE(bytes);
        std::vector<void*> blocks;
        for (size_t total = 0; total < (size_t(6) << 20); total += bytes)
            blocks.push_back(std::malloc(bytes));
        ASSERT_NE(blocks.back(), nullptr);
        EXPECT_NE(mappingFlags(blocks.back()).find(" hg"), std::string::npos) << mappingFlags(blocks.back());
        for (void* block : blocks)
            std::free(block);
    }
}

} // namespace
