#pragma once
// The scene scripts' application with a scene manager on its own animation tree, a data manager
// over the script tables, a game window of 1024 x 768 units and the scene classes registered as
// the application registers them; frames run the manager, the tick walk, the modifier tree and the
// purge in the frame tasks' order. Scenes of the class "JournalScene" note their hooks.

#include "scene/SceneScriptFixture.h"
#include "support/FrameDriver.h"

#include "engine/app/FrameTasks.h"
#include "engine/app/GameWindow.h"
#include "engine/script/DataManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransition.h"
#include "engine/scene/SceneTransitionFadeBlack.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/Label.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace NX2::test {

using Journal = std::vector<std::string>;

class JournalScene : public Scene {
public:
    explicit JournalScene(SceneManager* manager) : Scene(manager) { setLuaClass("JournalScene"); }
    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "JournalScene", "Scene", &Scene::registerClass, nullptr);
    }

    void build() override { note("build"); }
    void onEnter() override { note("onEnter"); }
    void onLeave() override { note("onLeave"); }
    void onHide() override { note("native onHide"); }
    bool onQuitRequest() override { return takesQuit; }

    static Journal* journal;
    bool takesQuit = false;

private:
    void note(const std::string& what)
    {
        if (journal)
            journal->push_back(getName().str() + " " + what);
    }
};

inline Journal* JournalScene::journal = nullptr;

class SceneManagerTest : public SceneScriptTest {
protected:
    void SetUp() override
    {
        SceneScriptTest::SetUp();
        JournalScene::journal = &journal;
        window = std::make_shared<GameWindow>(app.get());
        app->setGameWindow(window);
        driver = std::make_unique<FrameDriver>();
        app->setAnimTree(driver->treePointer());
        data = std::make_shared<DataManager>(app->getObjectFactory(), state);
        app->setDataManager(data);
        manager = std::make_shared<SceneManager>(tree.get(), driver->treePointer().get(), state, data.get(),
                                                 app->getObjectFactory());
        app->setSceneManager(manager);
        ObjectFactory& factory = *app->getObjectFactory();
        factory.registerFactory("Sprite", std::make_shared<NodeFactoryOf<Sprite>>());
        factory.registerFactory("Label", std::make_shared<NodeFactoryOf<Label>>());
        SceneManager* scenes = manager.get();
        factory.registerFactory("Dialog", std::make_shared<NodeFactoryWith<Dialog, SceneManager>>(scenes));
        factory.registerFactory("Scene", std::make_shared<NodeFactoryWith<Scene, SceneManager>>(scenes));
        factory.registerFactory("JournalScene", std::make_shared<NodeFactoryWith<JournalScene, SceneManager>>(scenes));
        factory.registerFactory("SceneTransition",
                                std::make_shared<NodeFactoryWith<SceneTransition, SceneManager>>(scenes));
        factory.registerFactory("FadeBlackTransition",
                                std::make_shared<NodeFactoryWith<SceneTransitionFadeBlack, SceneManager>>(scenes));
        state->getGlobals()["note"] = makeLuaFunction(state, [this](utf8string text) { journal.push_back(text.str()); });
    }

    void TearDown() override
    {
        JournalScene::journal = nullptr;
        // Scenes keep script tables and modifier roots: all of them go before the state and the tree.
        app->setSceneManager(nullptr);
        manager.reset();
        app->setDataManager(nullptr);
        data.reset();
        app->setAnimTree(nullptr);
        driver.reset();
        app->setGameWindow(nullptr);
        window.reset();
        SceneScriptTest::TearDown();
    }

    // One frame in the frame tasks' order: the manager's step, the tick walk with the modifier
    // tree, the purge.
    void frame(int ms = 16)
    {
        manager->update(ms);
        TaskTickUpdate::tickTree(tree.get(), ms);
        driver->frame(ms);
        GameTree::purgeObsolete(tree.get());
    }
    void frames(int count, int ms = 16)
    {
        for (int i = 0; i < count; ++i)
            frame(ms);
    }

    // A listed scene of the given class, named name.
    SmartPtr<Scene> addScene(const char* name, const char* className = "JournalScene")
    {
        run((std::string("scenes = scenes or {} scenes['") + name + "'] = {class = '" + className + "'}").c_str());
        return manager->createSceneByName(name, utf8string());
    }

    Scene* current() const { return manager->getCurrentSceneOrTransition().get(); }

    std::shared_ptr<GameWindow> window;
    std::unique_ptr<FrameDriver> driver;
    std::shared_ptr<DataManager> data;
    std::shared_ptr<SceneManager> manager;
    Journal journal;
};

} // namespace NX2::test
