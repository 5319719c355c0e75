#pragma once
// What the level benchmarks share: an application without a window, current while it lives, with an
// object factory and the engine's script class library from the build's data folder; and on it a
// current level with its layers and task system under a tree of its own, ticked as the update task
// ticks the tree. A drawn level stands instead in a scene of its own, current, in a started
// program's game tree in place of the program's nodes, and its frame is the program's whole frame:
// the tree's tick, the modifiers, the render.

#include "BenchCheck.h"

#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/Task.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/level/Timer.h"
#include "game/tasks/TaskSystem.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

namespace NX2Bench {

class ScriptedApp : public NX2::Application {
public:
    ScriptedApp()
    {
        m_objectFactory = std::make_shared<NX2::ObjectFactory>(getLuaState());
        setInstance(this);
        std::ifstream file((NX2::getExecutableFolder() + "/../data/engine/core.lua").str(), std::ios::binary);
        NX2::utf8string library{std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())};
        getLuaState()->runString(library);
    }
    ~ScriptedApp() override { setInstance(nullptr); }

    // A player list of the bench's own, for steps that read the current player.
    void setPlayerManager(std::shared_ptr<NX2::PlayerManager> players) { m_playerManager = std::move(players); }
};

class BenchLevel {
public:
    // The level is made once the application stands: a plain one unless a subclass wants its own.
    explicit BenchLevel(const std::function<Level*()>& makeLevel = [] { return new Level(); })
        : BenchLevel(nullptr, makeLevel)
    {
    }

    // drawnBy: a started program (its game tree, animations, renderer and tasks), null for the
    // level's own application without a window.
    BenchLevel(NX2::Application* drawnBy, const std::function<Level*()>& makeLevel)
        : m_ownApp(drawnBy ? nullptr : std::make_unique<ScriptedApp>())
        , m_app(drawnBy ? *drawnBy : *m_ownApp)
        , m_drawn(drawnBy != nullptr)
    {
        NX2::ObjectFactory* factory = m_app.getObjectFactory();
        factory->registerSharedFactory("Timer", std::make_shared<Timer::TimerFactory>());
        factory->registerFactory("TaskSystem", std::make_shared<TaskSystem::TaskSystemFactory>());
        factory->registerFactory("Level", std::make_shared<Level::LevelFactory>());
        NX2::GameNode* parent = nullptr;
        if (m_drawn) {
            // The program's own nodes leave; the level stands in a scene of its own, current, so
            // that its animations run as a played level's do.
            m_tree = m_app.getGameTree();
            NX2::SceneManager* scenes = m_app.getSceneManager();
            for (NX2::GameNode* node = m_tree->getFirstChild(); node; node = node->getSibling()) {
                if (node != scenes->getScenesNode())
                    node->setObsolete(true);
            }
            NX2::GameTree::purgeObsolete(m_tree.get());
            NX2::utf8string noTick("gameTree.onTick = nil");
            m_app.getLuaState()->runString(noTick);
            m_scene = scenes->addScene("bench level", NX2::SmartPtr<NX2::Scene>(new NX2::Scene(scenes)));
            scenes->setPendingScene(m_scene);
            scenes->update(0);
            parent = m_scene.get();
        } else {
            m_tree = NX2::SmartPtr<NX2::GameTree>(new NX2::GameTree(m_app.getLuaState()));
            parent = m_tree.get();
        }
        m_level = NX2::SmartPtr<Level>(makeLevel());
        parent->addChild(m_level.get());
        m_level->createLayers(Layer::COUNT);
        m_level->setGameLayer(m_level->getLayers()[Layer::GAME]);
        m_system = m_level->createTaskSystem().get();
    }

    // What a subclass holds in the level goes before the level.
    virtual ~BenchLevel()
    {
        m_system = nullptr;
        Level::destroy(m_level);
        m_level.reset();
        NX2::GameTree::purgeObsolete(m_tree.get());
        m_tree.reset();
    }

    BenchLevel(const BenchLevel&) = delete;
    BenchLevel& operator=(const BenchLevel&) = delete;

    NX2::LuaState* state() { return m_app.getLuaState(); }
    TaskSystem& system() { return *m_system; }

    void frame(int ms)
    {
        if (m_drawn) {
            m_app.getTaskManager()->runTasks(ms);
            return;
        }
        NX2::TaskTickUpdate::tickTree(m_tree.get(), ms);
        NX2::GameTree::purgeObsolete(m_tree.get());
    }

    // The least of a few rounds' times: the machine's other work only ever adds time.
    template <typename Round>
    static double bestOf(int rounds, Round round)
    {
        double least = 1e9;
        for (int i = 0; i < rounds; ++i)
            least = std::min(least, round());
        return least;
    }

protected:
    std::unique_ptr<ScriptedApp> m_ownApp;
    NX2::Application& m_app;
    bool m_drawn;
    NX2::SmartPtr<NX2::Scene> m_scene;
    NX2::SmartPtr<NX2::GameTree> m_tree;
    NX2::SmartPtr<Level> m_level;
    TaskSystem* m_system = nullptr;
};

} // namespace NX2Bench
