#include "game/shell/SceneGame.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/PlayerManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectFactory.h"
#include "game/progress/Player.h"
#include "game/shift/CorLevel.h"

using namespace NX2;

SceneGame::SceneGame()
{
    setLuaClass("SceneGame");
}

SceneGame::~SceneGame() = default;

void SceneGame::registerClass(LuaState* state)
{
    registerLuaClass(state, "SceneGame", "CorScene", &CorScene::registerClass, nullptr);
}

void SceneGame::onShow()
{
    CorScene::onShow();
    loadLevel();
    if (m_level) {
        m_level->tick(0);
        m_level->updateMusic();
    }
}

void SceneGame::tick(int ms)
{
    CorScene::tick(ms);
    if (m_level)
        m_level->updateMusic();
}

void SceneGame::onHide()
{
    unloadLevel();
    CorScene::onHide();
}

void SceneGame::unloadLevel()
{
    if (m_level) {
        SmartPtr<Level> level = m_level;
        if (Level::getLevelPtr() == level.get())
            Level::destroy(level);
        level->setObsolete(true);
        m_level.reset();
    }
    if (m_overlay) {
        m_overlay->setObsolete(true);
        m_overlay.reset();
    }
    removeAllDialogs();
}

void SceneGame::loadLevel()
{
    unloadLevel();
    Application* app = Application::getInstance();
    PlayerManager* players = app ? app->getPlayerManager() : nullptr;
    const Player* player = players ? dynamic_cast<Player*>(players->getCurrentPlayer().get()) : nullptr;
    LuaState* lua = app ? app->getLuaState() : nullptr;
    if (!player || !lua) {
        log("Game scene: no current player, no level to load\n");
        return;
    }
    Level::loadDescriptions(player->getLevelScriptPath());
    const LuaVar description = lua->getGlobals()["levelDesc"].toLuaVar();
    if (!description.isTable() || !app->getObjectFactory())
        return;
    m_overlay = SmartPtr<Sprite>(new Sprite());
    m_level = SmartPtr<CorLevel>::dynamicCast(app->getObjectFactory()->create(description));
    if (!m_level) {
        log("Game scene: \"levelDesc\" of " + player->getLevelScriptPath() + " makes no restaurant level\n");
        return;
    }
    GameNode* node = getComponents();
    GameTree::addChildFirst(node, m_overlay.get());
    GameTree::addChildFirst(node, m_level.get());
    m_level->setObsolete(false);
}
