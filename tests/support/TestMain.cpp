// Test entry shared by every test program: keeps each run away from the real user's files,
// display and sound card before any test touches them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string makeRunFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "nx2test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    const std::string runFolder = makeRunFolder();
    if (!runFolder.empty()) {
        for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"}) {
            std::string dir = runFolder + "/" + var;
            std::filesystem::create_directories(dir);
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
            setenv(var, dir.c_str(), 1);
        }
    }

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    if (!runFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runFolder, ignored);
    }
    return result;
}
