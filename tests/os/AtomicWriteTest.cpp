// Saved files are replaced whole through a temporary file beside them. A save killed before its
// rename leaves that temporary file behind; the next save of the same file takes it away.
#include "platform/os/Folders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(AtomicWrite, TheNextSaveRemovesWhatKilledSavesLeftOfTheSameFile)
{
    std::string pattern = (fs::temp_directory_path() / "nx2atomic-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    auto plant = [&folder](const std::string& name) { std::ofstream(folder / name) << "half a save"; };

    plant("players.dtt.Ab12Cd");                 // left by a killed save of this file
    plant("players.dtt.zzzzzz");                 // another one
    plant("players.dtt.unreadable-1700000000");  // a copy kept on purpose
    plant("players.dtt.Ab12C");                  // not a temporary name
    plant("registry.lua.Ab12Cd");                // another file's: its own next save clears it
    plant("players.dtt.Busy01");                 // a save that still writes it holds its lock
    const int busy = ::open((folder / "players.dtt.Busy01").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    ASSERT_TRUE(NX2::os::writeFileAtomically((folder / "players.dtt").string(), "saved"));
    ::close(busy);

    EXPECT_EQ(contents(folder / "players.dtt"), "saved");
    for (const char* gone : {"players.dtt.Ab12Cd", "players.dtt.zzzzzz"})
        EXPECT_FALSE(fs::exists(folder / gone)) << gone;
    for (const char* kept :
         {"players.dtt.unreadable-1700000000", "players.dtt.Ab12C", "registry.lua.Ab12Cd", "players.dtt.Busy01"})
        EXPECT_TRUE(fs::exists(folder / kept)) << kept;
    fs::remove_all(folder);
}

// A save of what the file already holds leaves the file as it is; any other content replaces it.
TEST(AtomicWrite, ASaveOfTheSameBytesLeavesTheFileInPlace)
{
    std::string pattern = (fs::temp_directory_path() / "nx2atomic-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const std::string path = (folder / "registry.lua").string();
    auto inode = [&path] {
        struct stat info{};
        return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    };

    ASSERT_TRUE(NX2::os::writeFileAtomically(path, "fullscreen = true"));
    const auto first = inode();
    ASSERT_TRUE(NX2::os::writeFileAtomically(path, "fullscreen = true"));
    EXPECT_EQ(inode(), first);
    ASSERT_TRUE(NX2::os::writeFileAtomically(path, "fullscreen = false"));
    EXPECT_NE(inode(), first);
    for (const std::string& other : {std::string("fullscreen = false"), std::string("fullscreen = tru"), std::string()}) {
        ASSERT_TRUE(NX2::os::writeFileAtomically(path, other));
        EXPECT_EQ(contents(path), other);
    }
    fs::remove_all(folder);
}

} // namespace
