#pragma once
// An application with scripts, an animation tree, a shown scene (whose modifier root takes the
// groups started "in the current scene"), the level classes' factories and a resource list of small
// images: what levels and level sprites need.

#include "modifiers/ModifierTestSupport.h"

#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/app/PlayerManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/DataManager.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/objects/Area.h"
#include "game/objects/Grid.h"
#include "game/objects/SpriteExt.h"
#include "game/progress/Player.h"

#include "support/FileFixtures.h"
#include "support/ImageFixtures.h"
#include "support/RecordingRenderer.h"

#include <memory>

namespace NX2::test {

// The one part of a scene change the level reads: which scene is current.
class ShownScene : public SceneManager {
public:
    using SceneManager::SceneManager;
    void show(const SmartPtr<Scene>& scene) { m_currentScene = scene; }
};

class LevelTest : public ModifierScriptTest {
protected:
    void SetUp() override
    {
        ModifierScriptTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerFactory("SpriteExt", std::make_shared<SpriteExt::SpriteExtFactory>());
        factory->registerFactory("Area", std::make_shared<Area::AreaFactory>());
        factory->registerFactory("Level", std::make_shared<Level::LevelFactory>());
        factory->registerFactory("Grid", std::make_shared<Grid::GridFactory>());
        factory->registerSharedFactory("Image", std::make_shared<SharedFactoryOf<ResourceImage>>());

        renderer = std::make_shared<NX2::testing::RecordingRenderer>();
        renderer->init();
        app->setRenderer(renderer);
        app->setDataManager(std::make_shared<DataManager>(factory, state));
        app->addArchive("work", folder.str());
        folder.write("gfx/box.png", NX2Test::makeSolidPng(40, 20, 200, 100, 50, 255));
        folder.write("gfx/icon.png", NX2Test::makeSolidPng(10, 10, 0, 0, 255, 255));
        folder.write("list.lua", R"(resourceList = {
            {class = "Image", id = "box", file = "gfx/box.png", sections = "default"},
            {class = "Image", id = "icon", file = "gfx/icon.png", sections = "icons"},
            {class = "Image", id = "coin", file = "gfx/icon.png", sections = "shop"},
            {class = "Image", id = "b_walk_tray=layer", file = "gfx/icon.png", sections = "s"},
        })");
        resources = std::make_shared<ResourceManager>(state, factory);
        resources->addResourceFile("list.lua");
        resources->readResourceList();
        app->setResourceManager(resources);

        scenes = std::make_shared<ShownScene>(nullptr, &driver->tree(), state);
        app->setSceneManager(scenes);
        scene = SmartPtr<Scene>(new Scene(scenes.get()));
        scenes->getModifierRoot()->add(scene->getModifierRoot());
        scene->getModifierRoot()->setPaused(false);
        scenes->show(scene);
    }

    void TearDown() override
    {
        Level::destroy(gCurrentLevel);
        GameTree::purgeObsolete(tree.get());
        tree.reset();
        scenes->show(SmartPtr<Scene>());
        scene.reset();
        app->setSceneManager(nullptr);
        scenes.reset();
        app->setResourceManager(nullptr);
        resources.reset();
        // The renderer's script table goes before the script state.
        app->setRenderer(nullptr);
        renderer.reset();
        ModifierScriptTest::TearDown();
    }

    // A level made by class name, as the game scene makes it, hung under the tree.
    SmartPtr<Level> makeLevel(const char* description = "return {class = 'Level'}")
    {
        SmartPtr<Level> level = SmartPtr<Level>::dynamicCast(app->getObjectFactory()->create(run(description)));
        tree->addChild(level.get());
        return level;
    }

    // A level with its ten layers in their roles.
    SmartPtr<Level> makeLevelWithLayers()
    {
        SmartPtr<Level> level = makeLevel();
        level->createLayers(Layer::COUNT);
        level->setGameLayer(level->getLayers()[Layer::GAME]);
        level->setGridLayer(level->getLayers()[Layer::GRID]);
        level->setGuiLayer(level->getLayers()[Layer::GUI]);
        return level;
    }

    // One frame of modifiers, then the purge of obsolete nodes.
    void frame(int ms)
    {
        driver->frame(ms);
        GameTree::purgeObsolete(tree.get());
    }

    std::shared_ptr<Image> image(const char* key) { return resources->getImage(key); }

    NX2Test::TempFolder folder;
    std::shared_ptr<NX2::testing::RecordingRenderer> renderer;
    std::shared_ptr<ResourceManager> resources;
    std::shared_ptr<ShownScene> scenes;
    SmartPtr<Scene> scene;
};

// The same with a player list whose current player "Ann" plays in the room "kitchen".
class PlayerLevelTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        players = std::make_shared<PlayerManager>(state);
        app->setPlayerManager(players);
        player = std::make_shared<Player>("Ann");
        players->setCurrentPlayer(player);
        run("shifts = {{room = 'kitchen'}}");
    }

    void TearDown() override
    {
        // Profiles' tables go before the script state.
        players->setCurrentPlayer(nullptr);
        player.reset();
        app->setPlayerManager(nullptr);
        players.reset();
        LevelTest::TearDown();
    }

    std::shared_ptr<PlayerManager> players;
    std::shared_ptr<Player> player;
};

} // namespace NX2::test
