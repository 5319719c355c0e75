/*
 * Tests PackageIndex parsing and mounting package files as Archives. Records hand-assembles index
 * bytes, including malformed ones the writer never emits. readIndex feeds those bytes to
 * PackageIndex::read through a read callback. Later tests write real files, mount them, and check
 * lookups, rewritten files and slices clamped to the package's length.
 */
#include "engine/resources/Archive.h"
#include "engine/resources/ArchiveFile.h"
#include "engine/resources/Package.h"

#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using NX2::PackageIndex;

namespace {

// Raw index records, for shapes our writer never makes.
struct Records {
    // Every record string starts with the 5-byte tag that readIndex skips.
    std::string bytes = "NXPKG";
    // Writes opcode 13 followed by the name.
    Records& dir(const std::string& name) { return op(13).name(name); }
    // Writes opcode 10 and the name, then offset and size as 4-byte little-endian values.
    Records& file(const std::string& name, uint32_t offset, uint32_t size)
    {
        op(10).name(name);
        return u32(offset).u32(size);
    }
    Records& up() { return op(9); }
    Records& end() { return op(63); }
    Records& op(uint8_t code)
    {
        bytes += char(code);
        return *this;
    }
    // The length is two little-endian bytes, low byte first.
    Records& name(const std::string& n)
    {
        bytes += char(n.size() & 0xFF);
        bytes += char(n.size() >> 8);
        bytes += n;
        return *this;
    }
    // Little-endian, least significant byte first: 100 becomes 0x64 0x00 0x00 0x00.
    Records& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes += char((v >> (8 * i)) & 0xFF);
        return *this;
    }
};

// The callback refuses a read when fewer than n bytes remain, so a cut-short index shows up as a
// failed read rather than an overrun. at only advances after a successful copy.
bool readIndex(PackageIndex& index, const std::string& bytes)
{
    size_t at = 5; // past the tag
    return index.read([&](void* dst, size_t n) {
        if (bytes.size() - at < n)
            return false;
        std::memcpy(dst, bytes.data() + at, n);
        at += n;
        return true;
    });
}

} // namespace

TEST(PackageIndex, TagAndEndOnlyIsValidAndEmpty)
{
    PackageIndex index;
    EXPECT_TRUE(readIndex(index, Records().end().bytes));
    EXPECT_EQ(index.entryCount(), 0u);
    EXPECT_EQ(index.find("a.png"), nullptr);
}

// Paths join directory names with single slashes and match byte for byte, case included. A
// directory name alone matches no entry.
TEST(PackageIndex, LookupWalksDirectoriesByExactBytes)
{
    PackageIndex index;
    const auto bytes = Records()
                           .file("a.png", 100, 5)
                           .op(200) // unknown opcodes are skipped
                           .dir("images").dir("ui").file("a.png", 200, 7).up().up()
                           .op(0)
                           .end()
                           .bytes;
    ASSERT_TRUE(readIndex(index, bytes));
    ASSERT_NE(index.find("a.png"), nullptr);
    EXPECT_EQ(index.find("a.png")->offset, 100u);
    ASSERT_NE(index.find("images/ui/a.png"), nullptr);
    EXPECT_EQ(index.find("images/ui/a.png")->size, 7u);
    EXPECT_EQ(index.find("Images/ui/a.png"), nullptr);
    EXPECT_EQ(index.find("images/ui/A.png"), nullptr);
    EXPECT_EQ(index.find("images/ui"), nullptr);
    EXPECT_EQ(index.find("images//ui/a.png"), nullptr);
}

// A repeated file name keeps the later record. Reopening directory d replaces its earlier
// contents, so d/old is gone.
TEST(PackageIndex, LaterRecordsHideEarlierOnesOfTheSameName)
{
    PackageIndex index;
    const auto bytes = Records()
                           .file("x", 1, 1).file("x", 2, 2)
                           .dir("d").file("old", 3, 3).up()
                           .dir("d").file("new", 4, 4).up()
                           .end()
                           .bytes;
    ASSERT_TRUE(readIndex(index, bytes));
    EXPECT_EQ(index.find("x")->offset, 2u);
    EXPECT_EQ(index.find("d/old"), nullptr);
    EXPECT_NE(index.find("d/new"), nullptr);
}

TEST(PackageIndex, DamagedIndexesAreRefusedWhole)
{
    // The 12-byte cut is tag 5, opcode 1, length 2 and name 1, which is 9 bytes, plus 3 of the
    // offset's 4 bytes.
    const std::string cases[] = {
        Records().file("a", 0, 1).up().end().bytes, // close with no directory open
        Records().file("a", 0, 1).bytes,            // no end record
        Records().file("a", 0, 1).bytes.substr(0, 12),
        Records().op(10).bytes + "\x05",            // short name length
    };
    for (const std::string& bytes : cases) {
        PackageIndex index;
        EXPECT_FALSE(readIndex(index, bytes));
        // A refused index keeps no entries read before the failure.
        EXPECT_EQ(index.find("a"), nullptr);
    }
}

TEST(PackageArchive, FailedIndexIsReadAgainWithoutItsPartialNodes)
{
    NX2Test::TempFolder dir;
    Records truncated;
    truncated.file("early.txt", 0, 1);
    const std::string path = dir.write("main.dat", truncated.bytes);
    // The index lacks its end record, yet mount still returns a Package archive that holds
    // nothing.
    auto archive = NX2::Archive::mount("main_pkg", path, false, "");
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->kind(), NX2::Archive::Package);
    EXPECT_FALSE(archive->holds("early.txt"));

    NX2::PackageWriter writer;
    writer.addFile("late.txt", "late");
    // The test expects the mounted archive to see the rewritten file, with nothing left over from
    // the failed read.
    ASSERT_TRUE(writer.write(path));
    EXPECT_TRUE(archive->holds("late.txt"));
    EXPECT_FALSE(archive->holds("early.txt"));
}

TEST(PackageArchive, WriterRoundTripAndWrongTag)
{
    NX2Test::TempFolder dir;
    NX2::PackageWriter writer;
    writer.addFile("script/a.lua", "return 1");
    writer.addFile("script/deep/b.lua", "return 2");
    writer.addFile("top.txt", std::string("\0\1\2", 3));
    ASSERT_TRUE(writer.write(dir.str("main.dat")));

    auto archive = NX2::Archive::mount("main_pkg", dir.str("main.dat"), false, "");
    for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
             {"script/a.lua", "return 1"}, {"script/deep/b.lua", "return 2"}, {"top.txt", std::string("\0\1\2", 3)}}) {
        auto file = archive->openFile(name);
        ASSERT_TRUE(file) << name;
        EXPECT_EQ(file->kind(), NX2::ArchiveFile::PackageSlice);
        std::string got(file->size(), '\0');
        // Asking for 100 bytes returns only the slice's size.
        EXPECT_EQ(file->read(got.data(), 100), int32_t(content.size()));
        EXPECT_EQ(got, content);
    }
    // Directories in the package are not held as files.
    EXPECT_FALSE(archive->holds("script"));

    // A file with the wrong tag still mounts, but as an archive with no entries.
    auto wrongTag = NX2::Archive::mount("x", dir.write("x.dat", "NXPKX?"), false, "");
    ASSERT_TRUE(wrongTag);
    EXPECT_FALSE(wrongTag->holds("anything"));
    EXPECT_FALSE(wrongTag->openFile("anything"));
}

TEST(PackageArchive, SlicesHoldOnlyWhatThePackageHas)
{
    NX2Test::TempFolder dir;
    Records records;
    // A size of 0xFFFFFFFF is clamped to the package's length, so the slice at offset 0 spans the
    // whole file. The slice at offset 1000 lies past the end and gets size 0.
    records.file("huge", 0, 0xFFFFFFFFu).file("beyond", 1000, 10).end();
    const std::string bytes = records.bytes + "tail";
    auto archive = NX2::Archive::mount("p", dir.write("p.dat", bytes), false, "");
    auto huge = archive->openFile("huge");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->size(), bytes.size());
    const uint8_t* all = huge->readAll();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(all), huge->size()), bytes);

    auto beyond = archive->openFile("beyond");
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->size(), 0u);
    char byte;
    EXPECT_EQ(beyond->read(&byte, 1), 0);
}
