/*
 * Reads facts about the machine from system calls, /proc, /sys and CPUID. Each function stands
 * alone and returns an empty string or 0 when its source fails.
 */
#include "platform/os/SystemInfo.h"

#include "platform/os/Folders.h"

#include <cstdlib>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace NX2::os {

std::string computerName()
{
    char name[256] = {};
    // The array starts zeroed and its last byte is never handed over, so a cut-off name still ends
    // in a terminator.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string osName()
{
    struct utsname info;
    if (::uname(&info) != 0)
        return {};
    return std::string(info.sysname) + " " + info.release;
}

uint32_t cpuSpeedMHz()
{
    // Read, never measured: a busy wait would stall the start for a second or more.
    std::string bytes;
    uint32_t best = 0;
    if (readWholeFile("/proc/cpuinfo", bytes)) {
        size_t at = 0;
        // Each core has its own "cpu MHz" line, and the largest value below 1e6 is kept, rounded
        // to the nearest MHz: "2399.998" gives 2400. Resuming the search at the colon moves past
        // the match just found.
        while ((at = bytes.find("cpu MHz", at)) != std::string::npos) {
            const size_t colon = bytes.find(':', at);
            if (colon == std::string::npos)
                break;
            const double mhz = std::strtod(bytes.c_str() + colon + 1, nullptr);
            if (mhz > best && mhz < 1e6)
                best = static_cast<uint32_t>(mhz + 0.5);
            at = colon;
        }
    }
    // cpuinfo_max_freq is in kHz, so 3600000 becomes 3600 MHz.
    if (best == 0 && readWholeFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", bytes))
        best = static_cast<uint32_t>(std::strtoul(bytes.c_str(), nullptr, 10) / 1000);
    return best;
}

uint32_t cpuFeatures()
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Leaf 0 reports the highest standard leaf in eax; below 1, leaf 1 cannot be asked.
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx) || eax < 1)
        return 0;
    const bool amd = ebx == 0x68747541 && edx == 0x69746e65 && ecx == 0x444d4163; // "AuthenticAMD"
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return 0;
    uint32_t features = 0;
    if (edx & (1u << 4))
        features |= CpuTSC;
    if (edx & (1u << 23))
        features |= CpuMMX;
    if (edx & (1u << 25))
        features |= CpuSSE;
    if (edx & (1u << 26))
        features |= CpuSSE2;
    // On AMD, bit 23 of the extended leaf replaces the MMX bit taken from leaf 1, and bits 30 and
    // 31 add the 3DNow flags.
    if (amd && __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx)) {
        features = (features & ~static_cast<uint32_t>(CpuMMX)) | ((edx & (1u << 23)) ? CpuMMX : 0u);
        if (edx & (1u << 30))
            features |= Cpu3DNowExt;
        if (edx & (1u << 31))
            features |= Cpu3DNow;
    }
    return features;
#else
    return 0;
#endif
}

uint64_t physicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

} // namespace NX2::os
