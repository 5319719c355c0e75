#include "game/level/Level.h"

#include "engine/app/Application.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/level/Layer.h"
#include "game/level/View.h"
#include "game/objects/Area.h"
#include "game/objects/Grid.h"
#include "game/objects/Path.h"
#include "game/objects/PathFinder.h"
#include "game/objects/SpriteExt.h"
#include "game/tasks/Target.h"
#include "game/tasks/TaskSystem.h"

#include <cstring>

using namespace NX2;

SmartPtr<Level> gCurrentLevel;

namespace {

const char LAYER_SUFFIX[] = "=layer";
constexpr size_t LAYER_SUFFIX_LENGTH = sizeof(LAYER_SUFFIX) - 1;

constexpr int32_t SCORE_MAX = 2147483647;

} // namespace

Level::Level()
{
    // Unclamped until the previous level is gone: its teardown may still hand out points.
    m_score.setBounds(-SCORE_MAX, SCORE_MAX, false);
    setLuaClass("Level");
    if (luaTable.isTable())
        luaTable.getGlobals()["level"] = luaTable;
    {
        // The old level's teardown may drop the last other reference to this one.
        const SmartPtr<Level> self(this);
        destroy(gCurrentLevel);
        gCurrentLevel = self;
    }
    buildResourceIndex();
    m_score.setBounds(0, SCORE_MAX, true);
    m_animationRoot = AnimTree::addToCurrentScene("Level Animation Root");
}

// The members go in reverse order; the current-level global keeps its reference to a current level,
// so a current level never gets here.
Level::~Level() = default;

void Level::registerClass(LuaState* state)
{
    registerLuaClass(state, "Level", "Sprite", &Sprite::registerClass, &Level::exportToLua);
}

void Level::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("gameLayer", [](Level* level) { return level->getGameLayer(); });
    binder.propertyGetter("systemLayer", [](Level* level) { return level->getSystemLayer(); });
    binder.propertyGetter("shopLayer", [](Level* level) { return level->getShopLayer(); });
    binder.propertyGetter("topLayer", [](Level* level) { return level->getTopLayer(); });
    binder.propertyGetter("fadeLayer", [](Level* level) { return level->getFadeLayer(); });
    binder.guard({"gameLayer", "systemLayer", "shopLayer", "topLayer", "fadeLayer"});
    binder.method("hasResource", [](Level* level, utf8string name, utf8string section) {
        return level->hasResource(name, section);
    });
}

// ---- the current level ---------------------------------------------------------------------------

Level* Level::getLevelPtr()
{
    return gCurrentLevel.get();
}

Grid* Level::getCurrentGrid()
{
    return gCurrentLevel ? gCurrentLevel->m_grid.get() : nullptr;
}

TaskSystem* Level::getCurrentTaskSystem()
{
    return gCurrentLevel ? gCurrentLevel->m_taskSystem.get() : nullptr;
}

std::shared_ptr<ModifierGroup> Level::getAnimationRoot(const utf8string& name)
{
    if (gCurrentLevel)
        return gCurrentLevel->m_animationRoot;
    return AnimTree::addToCurrentScene(name);
}

void Level::destroy(SmartPtr<Level>& ref)
{
    if (!ref)
        return;
    const SmartPtr<Level> level = ref;
    level->onDestroy();
    level->setObsolete(true);
    if (gCurrentLevel == level)
        gCurrentLevel.reset();
}

void Level::tick(int ms)
{
    if (m_taskSystem && !m_taskSystem->isSuspended())
        m_taskSystem->tick(ms);
    Sprite::tick(ms);
}

void Level::endStory(bool)
{
    if (--m_storyCount < 0)
        m_storyCount = 0;
}

// ---- areas ---------------------------------------------------------------------------------------

void Level::removeAreas()
{
    for (const SmartPtr<Area>& area : m_areas)
        area->setObsolete(true);
    m_areas.clear();
}

void Level::addAreas(const LuaVar& descriptions)
{
    for (const auto& entry : descriptions)
        createArea(entry.value);
}

SmartPtr<Area> Level::createArea(const LuaVar& description)
{
    ObjectFactory* factory = Application::getInstance() ? Application::getInstance()->getObjectFactory() : nullptr;
    if (!factory)
        return SmartPtr<Area>();
    SmartPtr<Area> area = SmartPtr<Area>::dynamicCast(factory->create(description));
    if (area)
        m_areas.push_back(area);
    return area;
}

// ---- layers --------------------------------------------------------------------------------------

void Level::removeLayers()
{
    for (const SmartPtr<Layer>& layer : m_layers)
        layer->setObsolete(true);
    m_layers.clear();
    for (SmartPtr<Layer>* role : {&m_gameLayer, &m_gridLayer, &m_guiLayer, &m_shopLayer, &m_choiceLayer,
                                  &m_guiMenuLayer, &m_systemLayer, &m_balloonLayer, &m_topLayer, &m_fadeLayer})
        role->reset();
}

void Level::createLayers(int32_t count)
{
    removeLayers();
    if (count <= 0)
        return;
    m_layers.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        SmartPtr<Layer> layer = createLayer();
        m_layers.push_back(layer);
        layer->setTag(i);
        addChildRef(layer);
    }
}

SmartPtr<Layer> Level::createLayer()
{
    return SmartPtr<Layer>(new Layer());
}

void Level::setGameLayer(const SmartPtr<Layer>& layer)
{
    m_gameLayer = layer;
}

void Level::setGridLayer(const SmartPtr<Layer>& layer)
{
    m_gridLayer = layer;
    attachGrid();
}

void Level::setGuiLayer(const SmartPtr<Layer>& layer)
{
    m_guiLayer = layer;
}

void Level::setShopLayer(const SmartPtr<Layer>& layer)
{
    m_shopLayer = layer;
}

void Level::setChoiceLayer(const SmartPtr<Layer>& layer)
{
    m_choiceLayer = layer;
}

void Level::setGuiMenuLayer(const SmartPtr<Layer>& layer)
{
    m_guiMenuLayer = layer;
}

// The trigger system comes to this layer once the level makes one.
void Level::setSystemLayer(const SmartPtr<Layer>& layer)
{
    m_systemLayer = layer;
}

void Level::setBalloonLayer(const SmartPtr<Layer>& layer)
{
    m_balloonLayer = layer;
}

void Level::setTopLayer(const SmartPtr<Layer>& layer)
{
    m_topLayer = layer;
}

void Level::setFadeLayer(const SmartPtr<Layer>& layer)
{
    m_fadeLayer = layer;
}

// ---- grid and view -------------------------------------------------------------------------------

void Level::removeGrid()
{
    m_obstructPoints.clear();
    if (!m_grid)
        return;
    m_grid->setObsolete(true);
    m_grid.reset();
}

SmartPtr<Grid> Level::createGrid(const LuaVar& description)
{
    removeGrid();
    ObjectFactory* factory = Application::getInstance() ? Application::getInstance()->getObjectFactory() : nullptr;
    if (factory)
        m_grid = SmartPtr<Grid>::dynamicCast(factory->create(description));
    if (m_grid) {
        m_grid->setNodeFlags(description["flags"].toLuaVar());
        m_grid->stampObstructions(m_obstructPoints);
    }
    attachGrid();
    return m_grid;
}

SmartPtr<TaskSystem> Level::createTaskSystem()
{
    m_taskSystem = SmartPtr<TaskSystem>(new TaskSystem());
    if (luaTable.isTable())
        luaTable.getGlobals()["taskSystem"] = m_taskSystem->getLuaTable();
    return m_taskSystem;
}

SmartPtr<View> Level::createView()
{
    m_view = SmartPtr<View>(new View());
    m_view->setLevel(this);
    return m_view;
}

void Level::attachGrid()
{
    if (m_grid && m_gridLayer)
        m_gridLayer->addChild(m_grid.get());
}

// ---- walks --------------------------------------------------------------------------------------

PathFinderAStar& Level::getPathFinder()
{
    if (!m_pathFinder)
        m_pathFinder = std::make_unique<PathFinderAStar>(m_gridPathTuringPenalty);
    return *m_pathFinder;
}

bool Level::findPath(const Target& from, const Target& to, Path& path, uint32_t flags)
{
    PathFinderAStar& finder = getPathFinder();
    finder.setTurnPenalty(m_gridPathTuringPenalty);
    return finder.findPath(m_grid.get(), from, to, path, flags);
}

// ---- node searches -------------------------------------------------------------------------------

GameNode* Level::gameLayerNode() const
{
    return m_gameLayer.get();
}

SpriteExt* Level::findSpriteExt(const utf8string& name) const
{
    return findInGameLayer<SpriteExt>(name);
}

int32_t Level::collectSprites(GameNode* node, NXVector<SpriteExt*>& list)
{
    return collectBelow(node, list, [](const SpriteExt&) { return true; });
}

int32_t Level::collectMarkedSprites(GameNode* node, NXVector<SpriteExt*>& list)
{
    return collectBelow(node, list, [](const SpriteExt& sprite) { return sprite.isVisible() && sprite.getChoiceMark(); });
}

int32_t Level::collectSpritesWithDisplayMode(GameNode* node, NXVector<SpriteExt*>& list)
{
    return collectBelow(node, list, [](const SpriteExt& sprite) { return sprite.getDisplayMode() != 0; });
}

int32_t Level::collectSpritesByTag(GameNode* node, NXVector<Sprite*>& list, int32_t tag)
{
    return collectBelow(node, list, [tag](const Sprite& sprite) { return sprite.getTag() == tag; });
}

int32_t Level::collectUpgradeGroupSprites(GameNode* node, NXVector<SpriteExt*>& list, const utf8string& group)
{
    return collectBelow(node, list, [&group](const SpriteExt& sprite) {
        utf8string own;
        return sprite.getLuaTable().isTable() && sprite.getLuaTable()["upgradeGroup"].toLuaVar().tryGetString(own) &&
               own == group;
    });
}

int32_t Level::collectGameLayerUpgradeGroup(NXVector<SpriteExt*>& list, const utf8string& group) const
{
    list.clear();
    return collectUpgradeGroupSprites(gameLayerNode(), list, group);
}

// ---- resources -----------------------------------------------------------------------------------

void Level::buildResourceIndex()
{
    ResourceManager* resources = Application::getInstance() ? Application::getInstance()->getResourceManager() : nullptr;
    if (!resources)
        return;
    m_resourceIndex.clear();
    for (const auto& [sectionName, section] : resources->getSections()) {
        std::unordered_set<utf8string>& names = m_resourceIndex[sectionName];
        if (!section)
            continue;
        for (const std::shared_ptr<ResourceObject>& resource : section->getResources()) {
            const utf8string& name = resource->getId();
            const std::string& bytes = name.str();
            if (bytes.size() >= LAYER_SUFFIX_LENGTH &&
                bytes.compare(bytes.size() - LAYER_SUFFIX_LENGTH, LAYER_SUFFIX_LENGTH, LAYER_SUFFIX) == 0) {
                utf8string base(bytes.substr(0, bytes.size() - LAYER_SUFFIX_LENGTH));
                m_layerResources[base] = name;
                names.insert(std::move(base));
            } else {
                names.insert(name);
            }
        }
    }
    m_resourceCache.clear();
}

bool Level::hasResource(const utf8string& name, const utf8string& section)
{
    if (section.empty())
        return false;
    const auto cached = m_resourceCache.find(section);
    if (cached != m_resourceCache.end() && cached->second.count(name))
        return true;
    const auto listed = m_resourceIndex.find(section);
    if (listed == m_resourceIndex.end() || !listed->second.count(name))
        return false;
    m_resourceCache[section].insert(name);
    return true;
}

utf8string Level::getLayerResource(const utf8string& baseName) const
{
    const auto it = m_layerResources.find(baseName);
    return it == m_layerResources.end() ? utf8string() : it->second;
}
