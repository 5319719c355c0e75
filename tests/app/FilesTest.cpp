/*
 * Checks the file helpers: file name sanitizing, path normalizing and splitting, folder creation
 * and listing, private file modes, the save folders derived from the environment and the
 * application's name, and the executable's own path. Files are made under the folder named by
 * XDG_DATA_HOME as the tests find it. ScopedEnv changes a variable for one block and restores it
 * afterwards.
 */
#include "engine/app/Application.h"
#include "engine/app/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;
using NX2::utf8string;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is kept before any change, and a null value unsets the variable.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

unsigned modeOf(const std::string& path)
{
    struct stat st;
    // Only the permission bits are returned, and 0 when stat fails.
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777u) : 0u;
}

std::string dataHome()
{
    return std::getenv("XDG_DATA_HOME");
}

} // namespace

TEST(Files, SanitizeFileName)
{
    struct Case { const char* name; const char* expected; };
    // Reserved upper-case device names lose their first letter even with an extension, as COM1.txt
    // becomes OM1.txt, but not in lower case or when longer, as CONSOLE stays. Leading dots and
    // spaces and trailing dots are dropped, the listed punctuation and control characters are
    // removed, and ".." becomes empty.
    const Case cases[] = {
        {"NUL", "UL"}, {"COM1.txt", "OM1.txt"}, {".profile", "profile"}, {" name", "name"},
        {"a:b*c?", "abc"}, {"\xC3\x89mile", "mile"}, {"name.", "name"}, {"CON", "ON"},
        {"CONSOLE", "CONSOLE"}, {"con", "con"}, {"CLOCK$", "LOCK$"}, {"LPT9.x.y", "PT9.x.y"},
        {"a+b#c[d]e|f<g>h/i\\j\"k", "abcdefghijk"}, {"tab\there\x7F", "tabhere"}, {"", ""}, {"..", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NX2::sanitizeFileName(c.name), c.expected) << c.name;
}

TEST(Files, NormalizePath)
{
    struct Case { const char* path; const char* expected; };
    // Backslashes become slashes, "./" segments and a trailing slash are dropped, "../" is kept,
    // and "/" alone becomes empty.
    const Case cases[] = {
        {"C:\\Games\\\\x\\", "C:/Games/x"}, {"a///b", "a//b"}, {"./a", "a"}, {"a/././b", "a/b"},
        {"../a/./b", "../a/b"}, {"", ""}, {"/", ""}, {"dir/", "dir"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NX2::normalizePath(c.path), c.expected) << c.path;
    // The relative form also drops the leading slash.
    EXPECT_EQ(NX2::normalizeRelativePath("/data\\x"), "data/x");
}

TEST(Files, PathParts)
{
    EXPECT_EQ(NX2::getFileNameOnly("fonts/big.lua"), "big.lua");
    EXPECT_EQ(NX2::getDirectoryPart("fonts/big.lua"), "fonts");
    EXPECT_EQ(NX2::getFileNameOnly("big.lua"), "big.lua");
    EXPECT_EQ(NX2::getDirectoryPart("big.lua"), "");
    EXPECT_EQ(NX2::getDirectoryPart(""), "");
    EXPECT_EQ(NX2::getFileNameOnly("a\\b\\c.png"), "c.png");
    EXPECT_EQ(NX2::getFileNameOnlyWithoutExtension("img/Item.large.png"), "Item.large");
    // A name ending in a slash comes back unchanged.
    EXPECT_EQ(NX2::getFileNameOnlyWithoutExtension("folder/"), "folder/");

    // Only the text after the last dot counts, lowered; a trailing dot gives an empty extension.
    EXPECT_EQ(NX2::getExtension("Image.PNG"), "png");
    EXPECT_EQ(NX2::getExtension("noext"), "");
    EXPECT_EQ(NX2::getExtension("trailing."), "");
    EXPECT_EQ(NX2::getExtension("a.tar.GZ"), "gz");
    // A dot in a folder name is not treated as an extension.
    EXPECT_EQ(NX2::removeExtension("dir.b/file"), "dir.b/file");
    EXPECT_EQ(NX2::removeExtension("dir/file.txt"), "dir/file");
    EXPECT_EQ(NX2::removeExtension("noext"), "noext");
}

TEST(Files, CreateAndListFolders)
{
    const std::string root = dataHome() + "/tree";
    NX2::createDirectories(utf8string(root + "/a/b/c"));
    ASSERT_TRUE(NX2::isDirectory(utf8string(root + "/a/b/c")));
    // Folders made along the way get mode 0700.
    EXPECT_EQ(modeOf(root + "/a/b"), 0700u);
    std::ofstream(root + "/top.txt") << "x";
    std::ofstream(root + "/a/mid.txt") << "x";
    std::ofstream(root + "/a/b/c/deep.txt") << "x";
    EXPECT_TRUE(NX2::isFile(utf8string(root + "/top.txt")));
    EXPECT_FALSE(NX2::isFile(utf8string(root + "/a")));
    EXPECT_FALSE(NX2::isDirectory(utf8string(root + "/top.txt")));

    NX2::NXVector<utf8string> flat;
    flat.push_back("kept");
    // listFiles appends to the vector, so "kept" stays first. Without recursion only files
    // directly in the folder are listed, not the folder "a".
    ASSERT_TRUE(NX2::listFiles(utf8string(root), flat, false));
    ASSERT_EQ(flat.size(), 2);
    EXPECT_EQ(flat[0], "kept");
    EXPECT_EQ(flat[1], utf8string(root + "/top.txt"));

    NX2::NXVector<utf8string> all;
    // A trailing slash is accepted. The recursive order is not fixed, so names are sorted before
    // comparing.
    ASSERT_TRUE(NX2::listFiles(utf8string(root + "/"), all, true));
    std::vector<std::string> names;
    for (const utf8string& f : all)
        names.push_back(f.str());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{root + "/a/b/c/deep.txt", root + "/a/mid.txt", root + "/top.txt"}));

    NX2::NXVector<utf8string> none;
    EXPECT_FALSE(NX2::listFiles(utf8string(root + "/missing"), none, true));
}

TEST(Files, OpenFileCreatesPrivateFiles)
{
    const std::string path = dataHome() + "/private.txt";
    std::FILE* f = NX2::openFile(utf8string(path), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("hello", f);
    std::fclose(f);
    // New files are created with mode 0600.
    EXPECT_EQ(modeOf(path), 0600u);
    f = NX2::openFile(utf8string(path), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 5u);
    std::fclose(f);
    EXPECT_EQ(NX2::openFile(utf8string(dataHome() + "/missing/x"), "rb"), nullptr);
}

TEST(Files, SavedDataFolders)
{
    const std::string games = dataHome() + "/Quillmark/Games";
    // With no application instance the game folder is named "Untitled".
    EXPECT_EQ(NX2::getSavedDataDir(), utf8string(games + "/Untitled"));

    {
        NX2::Application app;
        app.setName("Cafe: Day*One");
        NX2::Application::setInstance(&app);
        EXPECT_EQ(NX2::getSaveRootFolder(), utf8string(games));
        // The colon and asterisk are removed from the application's name to form its folder name.
        EXPECT_EQ(NX2::getSavedDataDir(), utf8string(games + "/Cafe DayOne"));
        EXPECT_EQ(NX2::getTempDir(), utf8string(games + "/Cafe DayOne/_temp"));
        NX2::Application::setInstance(nullptr);
    }
    // Asking for the temp folder created it, and it remains after the application is gone.
    EXPECT_TRUE(NX2::isDirectory(utf8string(games + "/Cafe DayOne/_temp")));
    EXPECT_EQ(modeOf(games + "/Cafe DayOne"), 0700u);
    EXPECT_EQ(modeOf(games), 0700u);
    // Reports success yet leaves the folder at 0700.
    EXPECT_TRUE(NX2::grantEveryoneAccess(utf8string(games)));
    EXPECT_EQ(modeOf(games), 0700u);
}

TEST(Files, NoSavedDataFolderMeansNoSaving)
{
    {
        ScopedEnv noData("XDG_DATA_HOME", nullptr);
        ScopedEnv noHome("HOME", nullptr);
        // With neither variable set, every saved-data path is empty.
        EXPECT_EQ(NX2::getSaveRootFolder(), "");
        EXPECT_EQ(NX2::getSavedDataDir(), "");
        EXPECT_EQ(NX2::getTempDir(), ""); // never "/_temp"
    }
    {
        // A data folder that cannot hold folders.
        const std::string blocker = dataHome() + "/blocker";
        // A plain file stands where the data folder should be, so no folder can be created under
        // it.
        std::ofstream(blocker) << "x";
        ScopedEnv data("XDG_DATA_HOME", blocker.c_str());
        EXPECT_EQ(NX2::getSavedDataDir(), "");
        EXPECT_EQ(NX2::getTempDir(), "");
    }
}

TEST(Files, ExecutableAndCurrentFolders)
{
    const utf8string exe = NX2::getExecutablePath();
    // The test binary is named test_app.
    EXPECT_TRUE(exe.endsWith("/test_app"));
    EXPECT_EQ(NX2::getExecutableFolder() + "/test_app", exe);
    EXPECT_EQ(NX2::getCurrentDirectory(), utf8string(fs::current_path().string()));
}
