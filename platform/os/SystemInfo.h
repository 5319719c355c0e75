#pragma once
// Facts about the machine that the telemetry reports.

#include <cstdint>
#include <string>

namespace NX2::os {

// The host name; empty when it cannot be read.
std::string computerName();
// The kernel's name and release ("Linux 6.1.0-13-amd64"); empty when unknown.
std::string osName();
// The processor's clock as the kernel reports it (the fastest core), 0 when unknown.
uint32_t cpuSpeedMHz();

enum CpuFeature : uint32_t {
    CpuMMX = 1u << 0,
    CpuSSE = 1u << 1,
    CpuSSE2 = 1u << 2,
    Cpu3DNowExt = 1u << 3,
    Cpu3DNow = 1u << 4,
    CpuTSC = 1u << 5,
};
// CpuFeature bits; 0 without the x86 CPUID instruction.
uint32_t cpuFeatures();

// Total physical memory in bytes, 0 when unknown.
uint64_t physicalMemoryBytes();

} // namespace NX2::os
