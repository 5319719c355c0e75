#pragma once
// The game's application started on a data folder of the test's own: the engine's scripts from
// data/engine, an application script and whatever scripts the test writes.

#include "engine/app/Files.h"
#include "engine/resources/Scrambler.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "support/HeadlessGameApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include "support/TestPaths.h"

namespace NX2::test {

using ShellApp = HeadlessGameApp;

// Entries every test needs; the test adds its own after them.
inline std::string shellEntries(const std::string& more)
{
    return "return {\n"
           "  { name = \"Application\", gameId = \"ShellTest\" },\n"
           "  { name = \"GameTree\" },\n"
           "  { name = \"AnimTree\" },\n"
           "  { name = \"TaskManager\" },\n" +
           more + "  { name = \"GameWindow\", width = 1024, height = 768, fullScreen = false },\n}\n";
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_start = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "nx2shell-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        data = pattern;
        for (const char* script : {"core.lua", "sprites.lua", "modifiers.lua"})
            write("engine/" + std::string(script), source("data/engine/" + std::string(script)));
        std::filesystem::current_path(data);
    }

    void TearDown() override
    {
        stop();
        std::filesystem::current_path(m_start);
        std::filesystem::remove_all(data);
        if (!saved.empty())
            std::filesystem::remove_all(saved);
    }

    static std::string source(const std::string& relative)
    {
        std::ifstream file(std::filesystem::path(NX2Test::sourceDir()) / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    void write(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories((data / name).parent_path());
        std::ofstream(data / name, std::ios::binary) << text;
    }

    // The application, made as the program entry makes it; its saved-data folder is known (and
    // empty) before start-up, so that a test can leave files there.
    ShellApp& make(const std::string& applicationScript)
    {
        write("script/Application.lua", applicationScript);
        app = std::make_unique<ShellApp>(data);
        Application::setInstance(app.get());
        app->setName("ShellTest");
        saved = getSavedDataDir().str();
        std::filesystem::remove_all(saved);
        std::filesystem::create_directories(saved);
        return *app;
    }

    ShellApp& start(const std::string& applicationScript)
    {
        make(applicationScript).init();
        EXPECT_TRUE(app->isRunning());
        return *app;
    }

    // A saved file as the game writes it: scrambled.
    void writeSaved(const std::string& name, std::string text)
    {
        scrambleBuffer(text.data(), static_cast<int64_t>(text.size()));
        std::ofstream(std::filesystem::path(saved) / name, std::ios::binary) << text;
    }

    // The end of run(): the tear-down, then the object goes.
    void stop()
    {
        if (app) {
            app->finish();
            app.reset();
        }
        Application::setInstance(nullptr);
    }

    LuaVar global(const char* name) const { return app->getLuaGlobal(name).toLuaVar(); }
    // Runs a chunk in the application's state and answers the global "result".
    LuaVar evaluate(const std::string& chunk)
    {
        utf8string code(chunk);
        app->getLuaState()->runString(code);
        return global("result");
    }

    std::filesystem::path data;
    std::string saved;
    std::unique_ptr<ShellApp> app;

private:
    std::filesystem::path m_start;
};

} // namespace NX2::test
