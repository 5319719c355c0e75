#include "engine/resources/Scrambler.h"

#include <array>
#include <cstdio>
#include <memory>

namespace NX2 {

namespace {

// Every scrambled file written and read by this program depends on this value: never change it.
constexpr uint64_t kScrambleSeed = 0x2B7E151628AEull;

constexpr uint64_t kMultiplier = 0x5DEECE66Dull;
constexpr uint64_t kAddend = 11;
constexpr uint64_t kMask = (uint64_t(1) << 48) - 1;

// The key is drawn from the engine's 48-bit generator, 32 bits (bits 16..47 of the state)
// per step, least significant byte first.
std::array<uint8_t, 256> drawKey()
{
    std::array<uint8_t, 256> key{};
    uint64_t state = (kScrambleSeed ^ kMultiplier) & kMask;
    for (int i = 0; i < 64; ++i) {
        state = (state * kMultiplier + kAddend) & kMask;
        const uint32_t bits = uint32_t(state >> 16);
        for (int b = 0; b < 4; ++b)
            key[size_t(i * 4 + b)] = uint8_t(bits >> (8 * b));
    }
    return key;
}

// The RC4 key schedule; its permutation itself is the keystream.
std::array<uint8_t, 256> buildTable()
{
    const std::array<uint8_t, 256> key = drawKey();
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = uint8_t(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = uint8_t(j + key[size_t(i)] + table[size_t(i)]);
        std::swap(table[size_t(i)], table[j]);
    }
    return table;
}

} // namespace

const uint8_t* scrambleTable()
{
    static const std::array<uint8_t, 256> table = buildTable();
    return table.data();
}

void scrambleBuffer(void* bytes, int64_t length)
{
    if (!bytes || length <= 0)
        return;
    const uint8_t* table = scrambleTable();
    auto* p = static_cast<uint8_t*>(bytes);
    // Only the low seven bits change, so the top bit of every byte survives.
    for (int64_t i = 0; i < length; ++i)
        p[i] ^= table[i & 0xFF] & 0x7F;
}

bool scrambleFile(const utf8string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f)
        return false;
    bool ok = true;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0) {
            std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(size)]);
            // A partly read file is never written back: that would corrupt its tail.
            ok = buffer && std::fseek(f, 0, SEEK_SET) == 0
                && std::fread(buffer.get(), 1, size_t(size), f) == size_t(size);
            if (ok) {
                scrambleBuffer(buffer.get(), size);
                ok = std::fseek(f, 0, SEEK_SET) == 0
                    && std::fwrite(buffer.get(), 1, size_t(size), f) == size_t(size);
            }
        } else if (size < 0) {
            ok = false;
        }
    } else {
        ok = false;
    }
    if (std::fclose(f) != 0)
        ok = false;
    return ok;
}

} // namespace NX2
