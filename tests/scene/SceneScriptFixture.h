/*
 * SetUp builds the app, makes it the global instance, checks that its Lua state is the main one,
 * runs the class library, registers the node factory and hands the app a fresh tree, in that
 * order, since each step uses what the one before made. Message boxes raised meanwhile are
 * answered with 1 and their texts kept in boxes. run and check then feed script text to that one
 * state. TearDown releases in reverse and removes the hook last.
 */
#pragma once
// An application with a script state, the engine's class library, an object factory that knows
// "GameNode", and the root "gameTree": what scripts that build nodes need.

#include "engine/app/Application.h"
#include "engine/app/PlatformUtils.h"
#include "engine/scene/GameTree.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectFactory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "support/TestPaths.h"

namespace NX2::test {

// The setters write services straight into the application, so a test can plug one in, swap it or
// clear it again with nullptr.
class SceneScriptApp : public Application {
public:
    // The factory is bound to the app's own Lua state, the same state SetUp then checks against
    // the main one.
    SceneScriptApp() { m_objectFactory = std::make_shared<ObjectFactory>(getLuaState()); }
    void setTree(const SmartPtr<GameTree>& tree) { m_gameTree = tree; }
    void setRenderer(const std::shared_ptr<Renderer>& renderer) { m_renderer = renderer; }
    void setResourceManager(const std::shared_ptr<ResourceManager>& resources) { m_resourceManager = resources; }
    void setDataManager(const std::shared_ptr<DataManager>& data) { m_dataManager = data; }
    void setAnimTree(const std::shared_ptr<AnimTree>& tree) { m_animTree = tree; }
    void setGameWindow(const std::shared_ptr<GameWindow>& window) { m_gameWindow = window; }
    void setInputHandler(const std::shared_ptr<InputHandler>& handler) { m_inputHandler = handler; }
    void setSceneManager(const std::shared_ptr<SceneManager>& scenes) { m_sceneManager = scenes; }
    void setPlayerManager(const std::shared_ptr<PlayerManager>& players) { m_playerManager = players; }
    void setDataGatherer(const std::shared_ptr<DataGatherer>& gatherer) { m_dataGatherer = gatherer; }
    void setSoundManager(const std::shared_ptr<SoundManager>& sound) { m_soundManager = sound; }
};

class SceneScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.str());
            return 1;
        });
        app = std::make_unique<SceneScriptApp>();
        Application::setInstance(app.get());
        state = app->getLuaState();
        ASSERT_EQ(LuaState::getMain(), state);
        // The application reads only through its mounts; the class library comes straight from disk.
        std::ifstream file(NX2Test::sourcePath("/data/engine/core.lua"), std::ios::binary);
        utf8string library{std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())};
        state->runString(library);
        // Checks that running the library defined getClass; a file that failed to open yields
        // empty text, and this is where that shows.
        ASSERT_TRUE(state->getGlobals()["getClass"].toLuaVar().isFunction());
        app->getObjectFactory()->registerFactory("GameNode", std::make_shared<NodeFactoryOf<GameNode>>());
        tree = SmartPtr<GameTree>(new GameTree(state));
        app->setTree(tree);
    }

    void TearDown() override
    {
        // The fixture's hold on the tree goes first; the app keeps its own, given by setTree,
        // until it is reset next.
        tree.reset();
        app.reset();
        // The hook is removed last, so boxes raised while the app is torn down still land in
        // boxes.
        setMessageBoxHook(nullptr);
    }

    LuaVar run(const char* code)
    {
        utf8string text = code;
        return state->runString(text);
    }
    bool check(const char* code) { return run(code).toBool(); }

    std::unique_ptr<SceneScriptApp> app;
    LuaState* state = nullptr;
    SmartPtr<GameTree> tree;
    std::vector<std::string> boxes;
};

} // namespace NX2::test
