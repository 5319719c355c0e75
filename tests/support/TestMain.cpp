// Test entry shared by every test program: keeps each run away from the real user's files,
// display and sound card before any test touches them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string makeFolder(const std::filesystem::path& parent, const char* prefix)
{
    std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

// Points the user's folders (saved games, settings, caches, the single-instance lock) into folder.
void useUserFolders(const std::string& folder)
{
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"}) {
        std::string dir = folder + "/" + var;
        std::filesystem::create_directories(dir);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        setenv(var, dir.c_str(), 1);
    }
}

// Each case starts with empty user folders of its own, as it does when ctest runs it alone: the
// settings, players and saves one case's program wrote never reach the cases after it when the
// whole program runs as one process.
class FreshUserFolders : public testing::EmptyTestEventListener {
public:
    explicit FreshUserFolders(std::string runFolder) : m_runFolder(std::move(runFolder)) {}

    void OnTestStart(const testing::TestInfo&) override
    {
        m_caseFolder = makeFolder(m_runFolder, "case");
        if (!m_caseFolder.empty())
            useUserFolders(m_caseFolder);
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        if (m_caseFolder.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_caseFolder, ignored);
        m_caseFolder.clear();
        // What runs after the last case (the program's own exit) finds folders that exist.
        useUserFolders(m_runFolder);
    }

private:
    std::string m_runFolder;
    std::string m_caseFolder;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    const std::string runFolder = makeFolder(std::filesystem::temp_directory_path(), "nx2test");
    if (!runFolder.empty())
        useUserFolders(runFolder);

    testing::InitGoogleTest(&argc, argv);
    if (!runFolder.empty())
        testing::UnitTest::GetInstance()->listeners().Append(new FreshUserFolders(runFolder));
    const int result = RUN_ALL_TESTS();

    if (!runFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runFolder, ignored);
    }
    return result;
}
