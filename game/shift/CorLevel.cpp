#include "game/shift/CorLevel.h"

#include "engine/app/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/level/Event.h"
#include "game/level/Layer.h"
#include "game/level/TriggerSystem.h"
#include "game/level/View.h"
#include "game/objects/Area.h"
#include "game/objects/Character.h"
#include "game/objects/Desk.h"
#include "game/objects/Grid.h"
#include "game/objects/Object.h"
#include "game/tasks/TaskSystem.h"

#include <algorithm>
#include <utility>

using namespace NX2;

namespace {

// The ten layers back to front: each layer's role and node name by its index.
using LayerSetter = void (Level::*)(const SmartPtr<Layer>&);
const std::pair<LayerSetter, const char*> LAYER_ROLES[Layer::COUNT] = {
    {&Level::setGameLayer, "Game layer"},       {&Level::setGridLayer, "Grid layer"},
    {&Level::setGuiMenuLayer, "GUI Menu layer"}, {&Level::setGuiLayer, "GUI layer"},
    {&Level::setSystemLayer, "System layer"},   {&Level::setShopLayer, "Shop layer"},
    {&Level::setChoiceLayer, "Choice layer"},   {&Level::setBalloonLayer, "Balloon layer"},
    {&Level::setTopLayer, "Top layer"},         {&Level::setFadeLayer, "Fade layer"},
};

// The order in which the roles are handed out.
const int ROLE_ORDER[Layer::COUNT] = {Layer::GAME,     Layer::GRID,   Layer::GUI,     Layer::SHOP, Layer::CHOICE,
                                      Layer::GUI_MENU, Layer::SYSTEM, Layer::BALLOON, Layer::TOP,  Layer::FADE};

LuaVar currentSceneTable()
{
    Application* app = Application::getInstance();
    SceneManager* scenes = app ? app->getSceneManager() : nullptr;
    const SmartPtr<Scene> scene = scenes ? scenes->getCurrentScene() : SmartPtr<Scene>();
    return scene ? scene->getLuaTable() : LuaVar();
}

} // namespace

CorLevel::CorLevel()
{
    setLuaClass("CorLevel");
}

CorLevel::~CorLevel() = default;

void CorLevel::registerClass(LuaState* state)
{
    registerLuaClass(state, "CorLevel", "Level", &Level::registerClass, &CorLevel::exportToLua);
}

void CorLevel::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("playEndLevelSound", [](CorLevel* level) { return level->playEndLevelSound; });
    binder.propertySetter("playEndLevelSound", [](CorLevel* level, bool on) { level->playEndLevelSound = on; });
}

void CorLevel::setup(const LuaVar& description)
{
    Level::setup(description);
    createTaskSystem();
    createHighlightBlink();

    createLayers(Layer::COUNT);
    for (const int index : ROLE_ORDER) {
        const SmartPtr<Layer>& layer = getLayers()[index];
        (this->*LAYER_ROLES[index].first)(layer);
        layer->setName(LAYER_ROLES[index].second);
    }

    if (description["grid"].isTrue())
        createGrid(description["grid"].toLuaVar());
    if (description["objects"].isTrue())
        addObjects(description["objects"].toLuaVar());
    if (description["areas"].isTrue())
        addAreas(description["areas"].toLuaVar());

    const SmartPtr<View> view = createView();
    view->setViewport(Rectangle_t<float>(0.0f, 0.0f, VIEW_WIDTH, VIEW_HEIGHT));
    view->addLayer(getGameLayer());
    view->addLayer(getGridLayer());
    view->addLayer(getBalloonLayer());
    if (Grid* grid = getGrid()) {
        const Rectangle_t<float> bounds = grid->getBounds();
        setLevelBounds(Rectangle_t<float>(0.0f, 0.0f, bounds.width, bounds.height));
    }

    const LuaVar scene = currentSceneTable();
    if (scene.isTable()) {
        if (scene["guiHud"].isTrue() || scene["guiBar"].isTrue())
            createGui(scene["guiHud"].toLuaVar(), scene["guiBar"].toLuaVar());
        if (scene["shopBar"].isTrue())
            createShopBar(scene["shopBar"].toLuaVar());
        if (scene["choiceBar"].isTrue())
            createChoiceBar(scene["choiceBar"].toLuaVar());
    }
    if (luaTable["hideGUI"].toLuaVar() == true || !isGamePlayLevel) {
        getGuiLayer()->setVisible(false);
        getGuiMenuLayer()->setVisible(false);
    }

    const LuaVar eventDescription = luaTable["eventDesc"].toLuaVar();
    if (eventDescription.isTable())
        createEvent(eventDescription);
    const LuaVar triggerDescription = luaTable["trigger"].toLuaVar();
    if (triggerDescription.isTable())
        createTriggerSystem(triggerDescription);

    if (!getHero()) {
        utf8string heroId = "hero";
        luaTable.readString("heroId", heroId);
        setHero(dynamic_cast<Character*>(findChild(heroId, true)));
    }

    // The script's last word before the level is initialised; the task system is there to hook.
    for (const char* hook : {"defaultOnPreInitialized", "preInitializeLevel"}) {
        const LuaVar function = luaTable[hook].toLuaVar();
        if (function.isFunction())
            function.call(luaTable);
    }

    // The choices between shifts stand as presents over their alternatives until they are made.
    showChoices(description["objects"].toLuaVar());
    initializeLevel();

    // The level's opening scene, if its scripts make one; the task system keeps it.
    if (TaskSystem* tasks = getTaskSystem())
        tasks->createAnimation("initScene", LuaVar(), LuaVar());
}

SmartPtr<Grid> CorLevel::createGrid(const LuaVar& description)
{
    LuaVar grid = description;
    const LuaVar cells = grid["cells"].toLuaVar();
    if (cells.isTable()) {
        int width = 0;
        int height = 0;
        grid.readInt("gridWidth", width);
        grid.readInt("gridHeight", height);
        int rows = 0;
        for (const auto& entry : cells) {
            if (!entry.value.isString())
                continue;
            ++rows;
            width = std::max(width, static_cast<int>(entry.value.toString().length()));
        }
        if (rows > 0) {
            grid["gridWidth"] = width;
            grid["gridHeight"] = std::max(height, rows);
        }
    }
    return Level::createGrid(grid);
}

void CorLevel::addAreas(const LuaVar& descriptions)
{
    Level::addAreas(descriptions);
    if (Layer* layer = getGridLayer()) {
        for (const SmartPtr<Area>& area : getAreas())
            layer->addChildRef(area);
    }
}

void CorLevel::initializeLevel()
{
    calcLevelDuration();
    ObjectController::formGroups(this, luaTable["controllers"].toLuaVar());
    NXVector<Desk*> desks;
    collectBelow(getGameLayer(), desks, [](const Desk&) { return true; });
    for (Desk* desk : desks)
        desk->onLevelInitialized();
}
