// The allocator settings a start makes: which freed blocks the process keeps and which go back.
#include "platform/os/Memory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Resident anonymous memory of this process, in KiB; -1 where the system does not say.
long residentAnonKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0)
            return std::strtol(line.c_str() + 8, nullptr, 10);
    }
    return -1;
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

char* writtenBlock(size_t bytes)
{
    auto* block = static_cast<char*>(std::malloc(bytes));
    if (block) {
        std::memset(block, 1, bytes);
        // The writes must happen: nothing reads them.
        asm volatile("" : : "r"(block) : "memory");
    }
    return block;
}

// A block of a frame's size (the driver's storage for the frame's shared vertex buffer) is taken
// again from the pages it had; one of a window's back buffer or a picture's texture, made once,
// goes back to the system when freed instead of staying resident in the heap.
TEST(Memory, FreedFrameBlocksAreKeptAndLargerOnesGoBack)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker's allocator keeps its own heap";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address checker's allocator keeps its own heap";
#endif
#endif
    if (residentAnonKiB() < 0)
        GTEST_SKIP() << "the system does not say how much memory is resident";
    NX2::os::keepFreedMemory();

    constexpr size_t frameBlock = size_t(1) << 20;
    std::free(writtenBlock(frameBlock));
    const long before = minorFaults();
    char* again = writtenBlock(frameBlock);
    ASSERT_NE(again, nullptr);
    const long faults = minorFaults() - before;
    std::free(again);
    // 256 pages; taken again from the system, every one of them faults in anew.
    EXPECT_LT(faults, 16) << "a frame's block faulted in " << faults << " pages again";

    constexpr size_t pictureBlock = size_t(3) << 20;
    char* picture = writtenBlock(pictureBlock);
    ASSERT_NE(picture, nullptr);
    const long held = residentAnonKiB();
    std::free(picture);
    const long givenBack = held - residentAnonKiB();
    EXPECT_GE(givenBack, 2 << 10) << "a freed 3 MiB block gave back " << givenBack << " KiB";
}

} // namespace
