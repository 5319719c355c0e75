#include "game/level/Level.h"

#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/PlayerManager.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/NodeCast.h"
#include "engine/scene/Scene.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "engine/script/ClassLookup.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/feedback/Hints.h"
#include "game/level/Event.h"
#include "game/level/Layer.h"
#include "game/level/TriggerSystem.h"
#include "game/level/View.h"
#include "game/objects/Area.h"
#include "game/objects/Character.h"
#include "game/objects/Grid.h"
#include "game/objects/Object.h"
#include "game/objects/Path.h"
#include "game/objects/PathFinder.h"
#include "game/objects/SpriteExt.h"
#include "game/progress/Player.h"
#include "game/tasks/Target.h"
#include "game/tasks/TaskSystem.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

using namespace NX2;

SmartPtr<Level> gCurrentLevel;

namespace {

const char LAYER_SUFFIX[] = "=layer";
constexpr size_t LAYER_SUFFIX_LENGTH = sizeof(LAYER_SUFFIX) - 1;

constexpr int32_t SCORE_MAX = 2147483647;

} // namespace

namespace {

// The root of the level's own animations stays in the scene's tree while the level lives, also
// while nothing runs in it: a plain group that runs empty is done and leaves the tree, and
// everything added to it later would never run. Once the level is gone it leaves when empty.
class LevelAnimationRoot : public ModifierGroup {
public:
    LevelAnimationRoot() : ModifierGroup("Level Animation Root") {}
    bool isDone() const override { return m_released && ModifierGroup::isDone(); }
    void release() { m_released = true; }

private:
    bool m_released = false;
};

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
    if (const SmartPtr<Scene> scene = AnimTree::getCurrentScene(); scene && scene->getModifierRoot()) {
        m_animationRoot = std::make_shared<LevelAnimationRoot>();
        scene->getModifierRoot()->add(m_animationRoot);
    } else {
        m_animationRoot = AnimTree::addToCurrentScene("Level Animation Root");
    }
}

// The members go in reverse order; the current-level global keeps its reference to a current level,
// so a current level never gets here.
Level::~Level() = default;

void Level::registerClass(LuaState* state)
{
    registerLuaClass(state, "Level", "Sprite", &Sprite::registerClass, &Level::exportToLua);
}

// ---- loading -------------------------------------------------------------------------------------

namespace {

// The globals a level and its parts publish; cleared before the next level's scripts run.
const char* const LEVEL_GLOBALS[] = {"levelDesc", "level", "animationsList", "taskSystem", "event", "hints",
                                     "eventBar", "hero", "mirel", "kalvo", "cleaner", "entertainer", "tray"};

// The hooks a description may name, as functions or as expressions giving one.
const char* const HOOK_FIELDS[] = {"onMouseDown", "onMouseUp", "onClick", "onObjectDrop", "handleTrigger"};

// Runs an animation script when it exists and appends what it left in "animationsDesc".
void appendAnimations(LuaState* state, const utf8string& path)
{
    Application* app = Application::getInstance();
    if (!app || !app->fileExists(path))
        return;
    LuaVar globals = state->getGlobals();
    globals["animationsDesc"].setNil();
    state->runFile(path, 0, false);
    const LuaVar descriptions = globals["animationsDesc"].toLuaVar();
    if (!descriptions.isTable())
        return;
    LuaVar list = globals["animationsList"].toLuaVar();
    for (const auto& entry : descriptions)
        list.append(entry.value);
}

} // namespace

Player* Level::getCurrentPlayer()
{
    Application* app = Application::getInstance();
    PlayerManager* players = app ? app->getPlayerManager() : nullptr;
    return players ? NX2::nodeCast<Player>(players->getCurrentPlayer().get()) : nullptr;
}

void Level::loadDescriptions(const utf8string& levelFile)
{
    LuaState* state = LuaState::getMain();
    if (!state || !state->getLuaState())
        return;
    LuaVar globals = state->getGlobals();
    for (const char* name : LEVEL_GLOBALS)
        globals[name].setNil();
    state->rerunScripts();
    state->runFile(levelFile, 0, false);
    globals["animationsList"].setNewTable();

    utf8string ownAnimations = removeExtension(levelFile) + "_animations.lua";
    ownAnimations.replaceAll("/levels/", "/animations/");
    appendAnimations(state, ownAnimations);
    const Player* player = getCurrentPlayer();
    const utf8string room = player ? player->getCurrentRoomName() : utf8string();
    appendAnimations(state, "script/animations/" + room + "_animations.lua");

    // A level script that failed or defined no description gets none made for it.
    LuaVar description = globals["levelDesc"].toLuaVar();
    if (description.isTable())
        description["levelFileName"] = getFileNameOnlyWithoutExtension(levelFile);
}

void Level::setup(const LuaVar& description)
{
    if (const Player* player = getCurrentPlayer()) {
        const utf8string keyword = getFileNameOnlyWithoutExtension(player->getLevelScriptPath());
        if (!keyword.empty())
            m_showKeywords.push_back(keyword);
    }

    // The node's setup copies every description field into the level's table; a hook field is
    // only taken when it gives something callable, so what the copy put there is undone first.
    std::vector<LuaVar> hooksBefore;
    for (const char* name : HOOK_FIELDS)
        hooksBefore.push_back(luaTable.rawGet(name));
    Sprite::setup(description);
    for (size_t i = 0; i < std::size(HOOK_FIELDS); ++i) {
        if (luaTable.isTable())
            luaTable.rawSet(HOOK_FIELDS[i], hooksBefore[i]);
        evaluateLuaExpression(description, HOOK_FIELDS[i], luaTable);
    }

    description.readString("layoutId", layoutId);
    if (m_view)
        m_view->centerOn(0.0f, 0.0f);
    if (!m_hints) {
        m_hints = SmartPtr<Hints>(new Hints());
        addChildRef(m_hints);
        if (luaTable.hasInterpreter())
            luaTable.getGlobals()["hints"] = m_hints->getLuaTable();
    }
}

// ---- tuning values -------------------------------------------------------------------------------

namespace {

// The names a tuning value reads: its tables, the converter, and the names the script class
// library's look-up walks by (in the look-up's order).
enum Name : int {
    CONVERTER,
    VALUES,
    VALUE_MULTIPLIERS,
    TIMED_VALUE_MULTIPLIERS,
    UPGRADE_MULTIPLIERS,
    VALUE_ADDERS,
    TIMED_VALUE_ADDERS,
    UPGRADE_ADDERS,
    INDEX,
    CLASS_INDEX,
    GETTERS,
    BASE,
    NAME_COUNT
};
const char* const NAME_TEXTS[NAME_COUNT] = {"getDifficultyValue", "values", "valueMultipliers",
    "timedValueMultipliers", "upgradeMultipliers", "valueAdders", "timedValueAdders", "upgradeAdders", "__index",
    "__classIndex", "__getters", "__base"};

// The fields read from the object's table and from the level's.
const Name OBJECT_FIELDS[] = {VALUES, VALUE_MULTIPLIERS, TIMED_VALUE_MULTIPLIERS, UPGRADE_MULTIPLIERS, VALUE_ADDERS,
    TIMED_VALUE_ADDERS, UPGRADE_ADDERS};
const Name LEVEL_FIELDS[] = {CONVERTER, VALUES, VALUE_MULTIPLIERS, UPGRADE_MULTIPLIERS, VALUE_ADDERS, UPGRADE_ADDERS};
static_assert(CLASS_INDEX - INDEX == LOOKUP_CLASS_INDEX && GETTERS - INDEX == LOOKUP_GETTERS &&
              BASE - INDEX == LOOKUP_BASE);

// Stack slots a tuning value's reads use at most.
constexpr int READER_STACK_SLOTS = 64;

// The registry key of the interned names.
char g_namesKey;
// The registry key of the notes the tuning reads' class-chain walks leave: which of the names a
// chain does not answer. They count only in the table epoch they were made in.
char g_notesKey;

// Pushes the table of the names (name n at index n + 1) and answers its slot.
int pushNames(lua_State* L)
{
    lua_pushlightuserdata(L, &g_namesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, NAME_COUNT, 0);
        for (int i = 0; i < NAME_COUNT; ++i) {
            lua_pushstring(L, NAME_TEXTS[i]);
            lua_rawseti(L, -2, i + 1);
        }
        lua_pushlightuserdata(L, &g_namesKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    return lua_gettop(L);
}

// One tuning value's reads, all on the script stack: the level's table, the object's table, the key,
// the table of names and the fields of both tables sit at fixed slots. Each table's fields are read
// ahead in one walk; a field read that way is used only in the table epoch it was read in. Once
// script code may have run (the converter, a look-up that needed the script), the fields not yet
// used are read ahead again in one walk when the next of them is asked.
class DifficultyReader {
public:
    DifficultyReader(LuaState* state, const LuaVar& levelTable, const LuaVar* objectTable, const utf8string& key)
        : m_state(state)
        , m_lua(state->getLuaState())
        , m_objectFields{OBJECT_FIELDS, static_cast<int>(std::size(OBJECT_FIELDS))}
        , m_levelFields{LEVEL_FIELDS, static_cast<int>(std::size(LEVEL_FIELDS))}
    {
        levelTable.push();
        m_levelFields.owner = lua_gettop(m_lua);
        // A value-less variable pushes nothing.
        if (objectTable && objectTable->hasInterpreter())
            objectTable->push();
        else
            lua_pushnil(m_lua);
        m_objectFields.owner = lua_gettop(m_lua);
        lua_pushlstring(m_lua, key.c_str(), key.str().size());
        m_key = lua_gettop(m_lua);
        m_names = pushNames(m_lua);
        m_notes = ChainNotes::ofState(m_lua, &g_notesKey);
        for (Fields* fields : {&m_objectFields, &m_levelFields}) {
            fields->slots = lua_gettop(m_lua) + 1;
            for (int i = 0; i < fields->count; ++i)
                lua_pushnil(m_lua);
        }
        // An own field named like the key is converted right after the object's values and the
        // converter are asked: the other fields are read when their turn comes, after it ran.
        const int until = ownsKey() ? 1 : static_cast<int>(std::size(OBJECT_FIELDS));
        readAhead(m_objectFields, 0, std::min(until, m_objectFields.count));
        readAhead(m_levelFields, 0, std::min(until, m_levelFields.count));
        // Read honouring metatables even on a level table that is none.
        pushField(false, CONVERTER);
        m_converter = lua_gettop(m_lua);
    }

    // The converted entry of table[name][key] (read honouring metatables) when it is present.
    bool entry(bool onObject, Name name, float& out)
    {
        Fields& fields = onObject ? m_objectFields : m_levelFields;
        if (!lua_istable(m_lua, fields.owner))
            return false;
        // A field the read ahead found absent.
        const int index = fields.indexOf(name);
        if (readAheadFrom(fields, index) && (fields.present & (1u << index)) == 0)
            return false;
        pushField(onObject, name);
        const int table = lua_gettop(m_lua);
        bool present = false;
        if (lua_istable(m_lua, table)) {
            lua_pushvalue(m_lua, m_key);
            m_state->getTable(table);
            present = lua_toboolean(m_lua, -1) != 0;
            if (present)
                out = convertTop();
            else
                lua_pop(m_lua, 1);
        }
        lua_settop(m_lua, table - 1);
        return present;
    }

    // The object's own field named like the key, without its class.
    bool ownField(float& out)
    {
        if (!pushOwnKey())
            return false;
        out = convertTop();
        return true;
    }

private:
    // Pushes the object's own field named like the key when it is one that counts.
    bool pushOwnKey()
    {
        if (!lua_istable(m_lua, m_objectFields.owner))
            return false;
        lua_pushvalue(m_lua, m_key);
        lua_rawget(m_lua, m_objectFields.owner);
        if (!lua_toboolean(m_lua, -1)) {
            lua_pop(m_lua, 1);
            return false;
        }
        return true;
    }

    bool ownsKey()
    {
        if (!pushOwnKey())
            return false;
        lua_pop(m_lua, 1);
        return true;
    }

    // One table's fields: their names in the order they are asked, and from the slots on the values
    // read ahead in the epoch, of the fields from index from up to to. The fields below read are
    // read exactly (present: bits by field of those found); from read to to, only the script can
    // answer.
    struct Fields {
        const Name* names;
        int count;
        int owner = 0;
        int slots = 0;
        uint64_t epoch = 0;
        int from = 0;
        int to = 0;
        int read = 0;
        uint32_t present = 0;

        int indexOf(Name name) const { return static_cast<int>(std::find(names, names + count, name) - names); }
    };

    // Whether the field's value stands as read ahead, after a new read ahead from it on when what
    // was read is no longer current.
    bool readAheadFrom(Fields& fields, int index)
    {
        if (fields.epoch != tableEpoch() || index < fields.from || index >= fields.to)
            readAhead(fields, index, fields.count);
        return index < fields.read;
    }

    // Reads the fields from index from up to to into their slots, as far as one walk can read them
    // exactly.
    // The owner's own fields are read every time; of its class chain only the names not known absent
    // in this epoch are walked, and the walk leaves notes of what it found absent.
    void readAhead(Fields& fields, int from, int to)
    {
        constexpr int MAX_FIELDS = static_cast<int>(std::size(OBJECT_FIELDS));
        fields.epoch = tableEpoch();
        fields.from = from;
        fields.to = to;
        fields.read = to;
        fields.present = 0;
        for (int i = from; i < to; ++i) {
            lua_pushnil(m_lua);
            lua_replace(m_lua, fields.slots + i);
        }
        const int owner = fields.owner;
        if (!lua_istable(m_lua, owner))
            return;
        int open[MAX_FIELDS];
        int openCount = 0;
        for (int i = from; i < to; ++i) {
            pushName(fields.names[i]);
            lua_rawget(m_lua, owner);
            if (lua_isnil(m_lua, -1)) {
                lua_pop(m_lua, 1);
                open[openCount++] = i;
            } else {
                lua_replace(m_lua, fields.slots + i);
                fields.present |= 1u << i;
            }
        }
        if (openCount == 0 || !lua_getmetatable(m_lua, owner))
            return;
        const int cls = lua_gettop(m_lua);
        const uint32_t known = m_notes->absentForObjectsOf(lua_topointer(m_lua, cls));
        int walked[MAX_FIELDS];
        int keys[MAX_FIELDS];
        int keyIds[MAX_FIELDS];
        int walkCount = 0;
        for (int j = 0; j < openCount; ++j) {
            if ((known & (1u << fields.names[open[j]])) == 0)
                walked[walkCount++] = open[j];
        }
        if (walkCount > 0) {
            // The look-up's names at consecutive slots, then the names walked.
            const int lookupNames = lua_gettop(m_lua) + 1;
            for (const Name name : {INDEX, CLASS_INDEX, GETTERS, BASE})
                pushName(name);
            for (int j = 0; j < walkCount; ++j) {
                pushName(fields.names[walked[j]]);
                keys[j] = lua_gettop(m_lua);
                keyIds[j] = fields.names[walked[j]];
            }
            const int results = lua_gettop(m_lua) + 1;
            for (int j = 0; j < walkCount; ++j)
                lua_pushnil(m_lua);
            // The owner's own fields were read above: the walk starts at its class.
            const int walkRead = readClassChain(m_lua, cls, lookupNames, keys, walkCount, results, m_notes, keyIds);
            for (int j = 0; j < walkRead; ++j) {
                if (!lua_isnil(m_lua, results + j)) {
                    lua_pushvalue(m_lua, results + j);
                    lua_replace(m_lua, fields.slots + walked[j]);
                    fields.present |= 1u << walked[j];
                }
            }
            if (walkRead < walkCount)
                fields.read = walked[walkRead];
        }
        lua_settop(m_lua, cls - 1);
    }

    void pushName(Name name) { lua_rawgeti(m_lua, m_names, name + 1); }

    // Pushes owner[name]: the value read ahead while it stands, else a read of its own.
    void pushField(bool onObject, Name name)
    {
        Fields& fields = onObject ? m_objectFields : m_levelFields;
        const int index = fields.indexOf(name);
        if (readAheadFrom(fields, index)) {
            lua_pushvalue(m_lua, fields.slots + index);
            return;
        }
        pushName(name);
        m_state->getTable(fields.owner);
    }

    // Converts the entry on top (popping it): the converter's number, a numeric text by Lua's rule,
    // anything else (a failed call included) 0.
    float convertTop()
    {
        const int entry = lua_gettop(m_lua);
        lua_pushvalue(m_lua, m_converter);
        lua_pushvalue(m_lua, m_levelFields.owner);
        lua_pushvalue(m_lua, entry);
        float value = 0.0f;
        if (m_state->protectedCall(2, 1)) {
            const int type = lua_type(m_lua, -1);
            if (type == LUA_TNUMBER || type == LUA_TSTRING)
                value = static_cast<float>(lua_tonumber(m_lua, -1));
        }
        lua_settop(m_lua, entry - 1);
        return value;
    }

    LuaState* m_state;
    lua_State* m_lua;
    int m_key = 0;
    int m_names = 0;
    ChainNotes* m_notes = nullptr;
    Fields m_objectFields;
    Fields m_levelFields;
    int m_converter = 0;
};

} // namespace

float Level::getDifficultyValue(const utf8string& key, float defaultValue, const LuaObject* object)
{
    LuaState* state = luaTable.getState();
    if (!luaTable.hasInterpreter())
        return defaultValue;
    LuaStackGuard guard(state);
    // The reader keeps its tables, names and fields at fixed slots and walks class chains above them:
    // more than the stack a native function is given.
    if (!lua_checkstack(state->getLuaState(), READER_STACK_SLOTS))
        return defaultValue;
    DifficultyReader reader(state, luaTable, object ? &object->getLuaTable() : nullptr, key);

    float value = defaultValue;
    float entry = 0.0f;
    if (reader.entry(true, VALUES, entry) || reader.ownField(entry) || reader.entry(false, VALUES, entry))
        value = entry;
    for (const auto& [onObject, name] : {std::pair{true, VALUE_MULTIPLIERS}, std::pair{true, TIMED_VALUE_MULTIPLIERS},
                                         std::pair{true, UPGRADE_MULTIPLIERS}, std::pair{false, VALUE_MULTIPLIERS},
                                         std::pair{false, UPGRADE_MULTIPLIERS}}) {
        if (reader.entry(onObject, name, entry))
            value = entry * value;
    }
    for (const auto& [onObject, name] : {std::pair{true, VALUE_ADDERS}, std::pair{true, TIMED_VALUE_ADDERS},
                                         std::pair{true, UPGRADE_ADDERS}, std::pair{false, VALUE_ADDERS},
                                         std::pair{false, UPGRADE_ADDERS}}) {
        if (reader.entry(onObject, name, entry))
            value = entry + value;
    }
    return value;
}

int32_t Level::getDifficultyValueInt(const utf8string& key, int32_t defaultValue, const LuaObject* object)
{
    return luabind::toInt(getDifficultyValue(key, static_cast<float>(defaultValue), object));
}

int32_t Level::getDifficultyValueInt(const utf8string& key, const LuaObject* object)
{
    return getDifficultyValueInt(key, 0, object);
}

float Level::calcValue(Level* level, const LuaVar& argument)
{
    if (!level)
        return 0.0f;
    if (argument.isString())
        return level->getDifficultyValue(argument.toString(), 0.0f, nullptr);
    const LuaVar key = argument.at(1);
    const LuaVar defaultValue = argument.at(2);
    const SpriteExt* object = dynamic_cast<SpriteExt*>(LuaObject::fromLink(argument.at(3).getCppPointer()));
    return level->getDifficultyValue(key.isString() ? key.toString() : utf8string(),
                                     defaultValue.isNumber() ? defaultValue.toFloat() : 0.0f, object);
}

int32_t Level::calcValueI(Level* level, const LuaVar& argument)
{
    return luabind::toInt(calcValue(level, argument));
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
    if (auto* root = dynamic_cast<LevelAnimationRoot*>(level->m_animationRoot.get()))
        root->release();
    level->onDestroy();
    level->setObsolete(true);
    if (gCurrentLevel == level)
        gCurrentLevel.reset();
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

void Level::setSystemLayer(const SmartPtr<Layer>& layer)
{
    m_systemLayer = layer;
    attachTriggerSystem();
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

Object* Level::findObject(const utf8string& name) const
{
    return findInGameLayer<Object>(name);
}

int32_t Level::collectObjects(GameNode* node, NXVector<Object*>& list)
{
    return collectBelow(node, list, [](const Object&) { return true; });
}

int32_t Level::collectGameLayerObjects(NXVector<Object*>& list) const
{
    list.clear();
    return collectObjects(gameLayerNode(), list);
}

Character* Level::getHero() const
{
    return m_hero.lock().get();
}

void Level::setHero(Character* hero)
{
    m_hero.reset(hero);
    if (!luaTable.hasInterpreter())
        return;
    LuaVar globals = luaTable.getGlobals();
    if (!hero) {
        globals["hero"].setNil();
        return;
    }
    globals["hero"] = hero->getLuaTable();
    // Written in every case: without the tuning value the hero walks at the slowest speed.
    hero->getLuaTable()["walkSpeed"] = getDifficultyValue("heroWalkSpeed", 0.0f, nullptr);
}

Character* Level::getCurrentHero()
{
    const Level* level = getLevelPtr();
    return level ? level->getHero() : nullptr;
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
    m_sortedResourceNames.clear();
    for (const auto& [sectionName, names] : m_resourceIndex) {
        std::vector<std::string>& sorted = m_sortedResourceNames[sectionName];
        sorted.reserve(names.size());
        for (const utf8string& name : names)
            sorted.push_back(name.str());
        std::sort(sorted.begin(), sorted.end());
    }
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

bool Level::hasResourcePrefix(const utf8string& prefix, const utf8string& section) const
{
    const auto listed = m_sortedResourceNames.find(section);
    if (listed == m_sortedResourceNames.end())
        return false;
    const std::string& bytes = prefix.str();
    const auto it = std::lower_bound(listed->second.begin(), listed->second.end(), bytes);
    return it != listed->second.end() && it->compare(0, bytes.size(), bytes) == 0;
}

utf8string Level::getLayerResource(const utf8string& baseName) const
{
    const auto it = m_layerResources.find(baseName);
    return it == m_layerResources.end() ? utf8string() : it->second;
}
