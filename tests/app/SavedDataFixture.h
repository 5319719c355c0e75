#pragma once
// An application with the engine's class library and the game's profile classes, over an empty
// saved-data folder, and helpers to write and read back the saved files.

#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/Message.h"
#include "engine/resources/Scrambler.h"
#include "engine/script/LuaDataReader.h"
#include "engine/script/LuaObject.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "game/progress/CorPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "support/TestPaths.h"

namespace NX2::test {

inline std::vector<std::string>& activations()
{
    static std::vector<std::string> log;
    return log;
}

// A profile that notes when it is told it became or stopped being the current one.
class NotedPlayer : public CorPlayer {
public:
    void setActive(bool active) override { activations().push_back(getName().str() + (active ? " on" : " off")); }
    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "NotedPlayer", "CorPlayer", &CorPlayer::registerClass, nullptr);
    }
};

class SavedDataApp : public Application {
public:
    SavedDataApp()
    {
        setInstance(this);
        LuaState* lua = getLuaState();
        // The application reads scripts through its archives, which take relative paths only.
        std::ifstream core(NX2Test::sourcePath("/data/engine/core.lua"), std::ios::binary);
        utf8string code(std::string((std::istreambuf_iterator<char>(core)), std::istreambuf_iterator<char>()));
        lua->runString(code);
        LuaObject::registerClass(lua);
        m_objectFactory = std::make_shared<ObjectFactory>(lua);
        m_objectFactory->registerSharedFactory("CorPlayer", std::make_shared<SharedFactoryOf<CorPlayer>>());
        m_objectFactory->registerSharedFactory("NotedPlayer", std::make_shared<SharedFactoryOf<NotedPlayer>>());
        m_objectFactory->registerSharedFactory("AnimTree", std::make_shared<SharedFactoryOf<AnimTree>>());
    }
    ~SavedDataApp() override
    {
        // The files are the tests' to check: no shutdown saves behind their back.
        m_playerManager.reset();
        m_gameSettings.reset();
        setInstance(nullptr);
    }

    void postMessage(const Message& message, uint32_t mode) override
    {
        posted.push_back(message);
        Application::postMessage(message, mode);
    }

    std::vector<Message> posted;
};

class SavedDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        activations().clear();
        app = std::make_unique<SavedDataApp>();
        std::filesystem::remove_all(getSavedDataDir().str());
        folder = getSavedDataDir().str();
        ASSERT_FALSE(folder.empty());
        reader = std::make_unique<LuaState>();
    }
    void TearDown() override
    {
        reader.reset();
        app.reset();
        std::filesystem::remove_all(folder);
    }

    LuaState* lua() { return app->getLuaState(); }
    std::string path(const std::string& name) const { return folder + "/" + name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

    void write(const std::string& name, const std::string& text, bool scrambled = false)
    {
        std::string bytes = text;
        if (scrambled)
            scrambleBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string bytes(const std::string& name) const
    {
        std::ifstream file(path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    // Saved files are scrambled: the plain text would start with the name it assigns.
    bool isScrambled(const std::string& name, const std::string& tableName) const
    {
        return bytes(name).find(tableName) == std::string::npos;
    }
    // What a saved file assigns, read in a state of its own.
    LuaVar readBack(const std::string& name, const char* tableName)
    {
        reader->getNxfTable();
        utf8string error;
        EXPECT_TRUE(loadLuaDataAs(reader.get(), bytes(name), tableName, &error)) << name << ": " << error;
        const LuaVar globals = reader->getGlobals();
        const std::string dotted = tableName;
        if (dotted.rfind("nxf.", 0) == 0)
            return reader->getNxfTable()[dotted.substr(4).c_str()].toLuaVar();
        return globals[tableName].toLuaVar();
    }
    // The files set aside as unreadable, or the copies kind names ("as-read": kept as they were read).
    std::vector<std::string> setAside(const std::string& name, const std::string& kind = "unreadable") const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind(name + "." + kind + "-", 0) == 0)
                found.push_back(entry.path().string());
        return found;
    }

    std::unique_ptr<SavedDataApp> app;
    std::unique_ptr<LuaState> reader;
    std::string folder;
};

} // namespace NX2::test
