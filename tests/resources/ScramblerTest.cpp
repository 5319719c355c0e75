/*
 * Checks the byte scrambler's contract. The table is a permutation of 0..255, and scrambling twice
 * restores the input. Each byte's change depends only on its offset from the buffer start, modulo
 * 256. The top bit of every byte is left alone, and lengths of zero or less change nothing. Files
 * are scrambled in place with the same transform as buffers.
 */
#include "engine/resources/Scrambler.h"

#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using NX2::scrambleBuffer;

TEST(Scrambler, TableIsAPermutationAndTwiceIsIdentity)
{
    const uint8_t* table = NX2::scrambleTable();
    std::vector<uint8_t> sorted(table, table + 256);
    std::sort(sorted.begin(), sorted.end());
    // Sorted, a permutation of 0..255 holds every value exactly once, so entry i must equal i.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(sorted[size_t(i)], i);

    std::vector<uint8_t> bytes(1000);
    std::iota(bytes.begin(), bytes.end(), 0);
    const auto original = bytes;
    scrambleBuffer(bytes.data(), int64_t(bytes.size()));
    // The 1000 bytes cover several 256-position cycles; the first pass must change something and
    // the second must restore every byte.
    EXPECT_NE(bytes, original);
    scrambleBuffer(bytes.data(), int64_t(bytes.size()));
    EXPECT_EQ(bytes, original);
}

TEST(Scrambler, PositionsWrapAt256AndCountFromTheBufferStart)
{
    std::vector<uint8_t> zeros(300, 0);
    scrambleBuffer(zeros.data(), 300);
    const uint8_t* table = NX2::scrambleTable();
    // Zero input isolates the transform: each byte becomes its position's table entry with the top
    // bit cleared, e.g. byte 260 uses entry 4.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(zeros[size_t(i)], table[i % 256] & 0x7F) << i;

    std::vector<uint8_t> whole(200, 0x41), halves(200, 0x41);
    scrambleBuffer(whole.data(), 200);
    scrambleBuffer(halves.data(), 100);
    scrambleBuffer(halves.data() + 100, 100);
    // Each 100-byte call counts positions from its own start, so both halves of the 0x41 buffer
    // come out alike.
    EXPECT_TRUE(std::equal(halves.begin(), halves.begin() + 100, halves.begin() + 100));
    // The single call scrambles its second half at positions 100..199, so it differs from the
    // restarted half.
    EXPECT_FALSE(std::equal(whole.begin() + 100, whole.end(), halves.begin() + 100));
}

TEST(Scrambler, TopBitOfEveryByteIsKept)
{
    std::vector<uint8_t> bytes(256);
    std::iota(bytes.begin(), bytes.end(), 0);
    scrambleBuffer(bytes.data(), 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(bytes[size_t(i)] & 0x80, i & 0x80) << i;
}

TEST(Scrambler, NonPositiveLengthDoesNothing)
{
    uint8_t byte = 0x11;
    scrambleBuffer(&byte, 0);
    scrambleBuffer(&byte, -5);
    EXPECT_EQ(byte, 0x11);
}

TEST(Scrambler, FilesScrambleInPlace)
{
    NX2Test::TempFolder dir;
    // An empty file still counts as success and stays empty.
    const std::string empty = dir.write("empty.lua", "");
    EXPECT_TRUE(NX2::scrambleFile(empty));
    EXPECT_EQ(NX2Test::readFileBytes(empty), "");

    const std::string text = "nxf.registry = { fullscreen = true }\n";
    const std::string path = dir.write("registry.lua", text);
    ASSERT_TRUE(NX2::scrambleFile(path));
    std::string expected = text;
    scrambleBuffer(expected.data(), int64_t(expected.size()));
    EXPECT_EQ(NX2Test::readFileBytes(path), expected);
    // A second pass restores the text, as it does for buffers.
    ASSERT_TRUE(NX2::scrambleFile(path));
    EXPECT_EQ(NX2Test::readFileBytes(path), text);

    // A path that does not exist reports failure.
    EXPECT_FALSE(NX2::scrambleFile(dir.str("missing.lua")));
}
