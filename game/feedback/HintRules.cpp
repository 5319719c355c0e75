// The tutorial rules the hint node runs every frame: the choice tutorial while the shift shows its
// upgrade choices, and while it runs the child's tips, the arrows objects ask for, restock arrows,
// ingredient tips, cleaner and entertainer arrows and the order hints.
#include "game/feedback/Hints.h"

#include "engine/modifiers/AnimTree.h"
#include "engine/scene/NodeCast.h"
#include "engine/scene/Scene.h"
#include "engine/script/ClassLookup.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "game/dialogs/DialogHint.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/objects/Object.h"
#include "game/orders/IngredientButton.h"
#include "game/orders/Order.h"
#include "game/orders/OrderBalloon.h"
#include "game/orders/Tray.h"
#include "game/progress/Player.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/restaurant/Mirel.h"
#include "game/restaurant/StationaryCharacter.h"
#include "game/restaurant/Table.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/WalkToTask.h"
#include "game/tasks/WorkTask.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// The fields the rules ask of the objects, read on the script stack without a reference per value.
// The names sit at fixed slots for the walk. An object's own fields are read raw, and its class
// chain is walked once for all the names a rule is about to ask: the three every object is asked
// first, the arrow's or the button's together once a rule needs them. A class whose chain has
// none of the first three is noted, and the walks leave notes of the chain tables they went
// through (classes share their bases), but only for the table epoch they were learned in: a note
// is gone once script code may have run or a table been written. A value read ahead counts only
// while its epoch stands, and a name only script code can answer (a getter) is read as a script
// read reads it, when its turn comes.
class ObjectFields {
public:
    // Field order must match the name list in pushNames after the look-up names: field f is name
    // LOOKUP_NAME_COUNT + f + 1. The twelve fields also fit the 32-bit mask built in readAhead.
    enum Field {
        NEEDS_HINT_ARROW,
        NOTIFY_OBJECT_ID,
        PREVENT_ORDER_HINTS,
        HINT_ARROW_ID,
        HINT_ARROW_IMPORTANCE,
        MAY_CANCEL_CURRENT_HINT,
        MAY_BE_CANCELLED_BY_OTHER_HINT,
        INGREDIENT_NAME,
        PREPARING_HINT_ID,
        ALMOST_DECAY_HINT_ID,
        FIRST_USE_HINT_ID,
        GET_INGREDIENT_NAME_FOR_HINTS,
        FIELD_COUNT
    };
    // The fields every object is asked, read by read().
    static constexpr int FIRST_FIELDS = 3;
    // The names, an object's table and values, and a walk's own slots.
    static constexpr int STACK_SLOTS = 64;

    // Each rawgeti pushes one value, which moves the names table one slot further down. The index
    // -1 - i therefore keeps pointing at it: for i = 0 it is -1, and after one push it is -2. The
    // look-up names start at m_names, the field keys at m_keys, and m_base is the top that every
    // read resets to.
    explicit ObjectFields(LuaState* state) : m_state(state), m_lua(state->getLuaState()), m_guard(state)
    {
        // The notes are fetched for this script state under the address of a function-local
        // static.
        static const char notesKey = 0;
        m_notes = ChainNotes::ofState(m_lua, &notesKey);
        // The fixed stack layout and every later push rely on these reserved slots.
        lua_checkstack(m_lua, STACK_SLOTS);
        pushNames();
        // The names table stays on the stack just below m_names.
        m_names = lua_gettop(m_lua) + 1;
        for (int i = 0; i < LOOKUP_NAME_COUNT; ++i)
            lua_rawgeti(m_lua, -1 - i, i + 1);
        m_keys = lua_gettop(m_lua) + 1;
        for (int i = 0; i < FIELD_COUNT; ++i)
            lua_rawgeti(m_lua, -1 - LOOKUP_NAME_COUNT - i, LOOKUP_NAME_COUNT + i + 1);
        m_base = lua_gettop(m_lua);
    }
    ObjectFields(const ObjectFields&) = delete;
    ObjectFields& operator=(const ObjectFields&) = delete;

    // Takes the object's table and reads the first fields; false when it is none (or of another
    // script state).
    bool read(const LuaVar& table)
    {
        // Each read drops the previous object's table and values from the stack and marks every
        // field unread.
        lua_settop(m_lua, m_base);
        std::fill(std::begin(m_readIn), std::end(m_readIn), NOT_READ);
        // A table of another script state cannot be pushed onto this stack; the caller skips such
        // an object.
        if (!table.hasInterpreter() || table.getState() != m_state)
            return false;
        table.push();
        m_table = lua_gettop(m_lua);
        // A pushed non-table stays above m_base until the next read resets the stack.
        if (!lua_istable(m_lua, m_table))
            return false;
        // Field f's value slot is m_values + f, and all slots start as nil.
        m_values = m_table + 1;
        for (int i = 0; i < FIELD_COUNT; ++i)
            lua_pushnil(m_lua);
        const Field first[] = {NEEDS_HINT_ARROW, NOTIFY_OBJECT_ID, PREVENT_ORDER_HINTS};
        readAhead(first, FIRST_FIELDS);
        return true;
    }

    // Reads the fields ahead in one walk, for the rule about to ask them in this order.
    template <size_t N>
    void readAhead(const Field (&fields)[N])
    {
        readAhead(fields, static_cast<int>(N));
    }

    // Pushes the field's value: the one read ahead while it still stands, else a script read's.
    void push(Field field)
    {
        // The epoch is compared as it stands now. A value read before some call advanced the epoch
        // is therefore fetched again with a full table read, which may run getters.
        if (m_readIn[field] == tableEpoch()) {
            lua_pushvalue(m_lua, m_values + field);
            return;
        }
        lua_pushvalue(m_lua, m_keys + field);
        m_state->getTable(m_table);
    }

    bool isTrue(Field field)
    {
        push(field);
        const bool truth = lua_toboolean(m_lua, -1) != 0;
        lua_pop(m_lua, 1);
        return truth;
    }

    // The field's value when it is of that Lua type (any true value for LUA_TBOOLEAN), else none:
    // only a value a rule goes on with is held.
    LuaVar valueIf(Field field, int type)
    {
        push(field);
        // For LUA_TBOOLEAN any truthy value passes, so a needsHintArrow that holds a function is
        // kept and later called.
        const bool wanted = type == LUA_TBOOLEAN ? lua_toboolean(m_lua, -1) != 0 : lua_type(m_lua, -1) == type;
        LuaVar held;
        if (!wanted) {
            lua_pop(m_lua, 1);
            return held;
        }
        held.reset(m_state);
        held.takeFromStack(-1);
        return held;
    }

    LuaVar value(Field field)
    {
        push(field);
        LuaVar held;
        held.reset(m_state);
        held.takeFromStack(-1);
        return held;
    }

    // The typed reads of the table's readers: a value of another type leaves out as it was.
    bool readString(Field field, utf8string& out) { return valueIf(field, LUA_TSTRING).tryGetString(out); }
    // Only a real number type is taken: a string like "5" leaves out unchanged and returns false.
    bool readFloat(Field field, float& out)
    {
        push(field);
        const bool number = lua_type(m_lua, -1) == LUA_TNUMBER;
        if (number)
            out = static_cast<float>(lua_tonumber(m_lua, -1));
        lua_pop(m_lua, 1);
        return number;
    }
    // A nil or non-boolean leaves out as it was; examineObject's mayCancel then stays true.
    bool readBool(Field field, bool& out)
    {
        push(field);
        const bool boolean = lua_type(m_lua, -1) == LUA_TBOOLEAN;
        if (boolean)
            out = lua_toboolean(m_lua, -1) != 0;
        lua_pop(m_lua, 1);
        return boolean;
    }

private:
    static constexpr uint64_t NOT_READ = UINT64_MAX;

    // Pushes the list of the look-up's names and the fields' (made once per script state and kept
    // in its registry: a frame then makes no string).
    void pushNames()
    {
        static const char registryKey = 0;
        lua_pushlightuserdata(m_lua, const_cast<char*>(&registryKey));
        lua_rawget(m_lua, LUA_REGISTRYINDEX);
        // An existing table is left on the stack, where the constructor expects it.
        if (lua_istable(m_lua, -1))
            return;
        lua_pop(m_lua, 1);
        // Sized for the 16 names below: 4 look-up names and 12 fields.
        lua_createtable(m_lua, int(LOOKUP_NAME_COUNT) + int(FIELD_COUNT), 0);
        int i = 0;
        for (const char* name : {"__index", "__classIndex", "__getters", "__base", "needsHintArrow", "notifyObjectId",
                                 "preventOrderHints", "hintArrowId", "hintArrowImportance", "mayCancelCurrentHint",
                                 "mayBeCancelledByOtherHint", "ingredientName", "preparingHintId",
                                 "almostDecayHintId", "firstUseHintId", "getIngredientNameForHints"}) {
            lua_pushstring(m_lua, name);
            lua_rawseti(m_lua, -2, ++i);
        }
        lua_pushlightuserdata(m_lua, const_cast<char*>(&registryKey));
        lua_pushvalue(m_lua, -2);
        lua_rawset(m_lua, LUA_REGISTRYINDEX);
        // Creating and storing the table counts as a table written, so notes made before it no
        // longer count.
        advanceTableEpoch();
    }

    void readAhead(const Field* fields, int count)
    {
        // This drops anything pushed above the value slots since the last reset.
        lua_settop(m_lua, m_values + FIELD_COUNT - 1);
        const uint64_t epoch = tableEpoch();
        int open[FIELD_COUNT];
        int openCount = 0;
        for (int i = 0; i < count; ++i) {
            const Field field = fields[i];
            // The field is stamped with the epoch before the read; rawget runs no script code, so
            // the epoch cannot change in between.
            m_readIn[field] = epoch;
            lua_pushvalue(m_lua, m_keys + field);
            lua_rawget(m_lua, m_table);
            // An own nil goes on the open list for the class walk, and an own value fills the
            // field's slot at once.
            if (lua_isnil(m_lua, -1)) {
                lua_pop(m_lua, 1);
                open[openCount++] = field;
            } else {
                lua_replace(m_lua, m_values + field);
            }
        }
        // Open slots are reset to nil because an earlier readAhead on the same object may have
        // left a value there.
        for (int j = 0; j < openCount; ++j) {
            lua_pushnil(m_lua);
            lua_replace(m_lua, m_values + open[j]);
        }
        // With no open field, or no metatable, the own values and nils stand as read.
        if (openCount == 0 || !lua_getmetatable(m_lua, m_table))
            return;
        const int cls = lua_gettop(m_lua);
        uint32_t wanted = 0;
        // With HINT_ARROW_ID (3) and NOTIFY_OBJECT_ID (1) open, the mask is binary 1010.
        for (int j = 0; j < openCount; ++j)
            wanted |= 1u << open[j];
        // Another object of the class may have had the names walked in this epoch.
        if ((m_notes->absentForObjectsOf(lua_topointer(m_lua, cls)) & wanted) == wanted) {
            lua_settop(m_lua, cls - 1);
            return;
        }
        int keys[FIELD_COUNT];
        for (int j = 0; j < openCount; ++j)
            keys[j] = m_keys + open[j];
        // This reserves one result slot per open field, in the order of the open list.
        const int results = lua_gettop(m_lua) + 1;
        for (int j = 0; j < openCount; ++j)
            lua_pushnil(m_lua);
        // The own fields were read above: the walk starts at the class.
        const int walked = readClassChain(m_lua, cls, m_names, keys, openCount, results, m_notes, open);
        for (int j = 0; j < walked; ++j) {
            lua_pushvalue(m_lua, results + j);
            lua_replace(m_lua, m_values + open[j]);
        }
        // The fields from the first the walk left to script code on are read when asked.
        for (int j = walked; j < openCount; ++j)
            m_readIn[open[j]] = NOT_READ;
        // This pops the metatable and the result slots, leaving the value slots on top.
        lua_settop(m_lua, m_values + FIELD_COUNT - 1);
    }

    LuaState* m_state;
    lua_State* m_lua;
    LuaStackGuard m_guard;
    // These are absolute stack indices: m_names is the first look-up name, m_keys the first field
    // name, m_base the top after setup, m_table the object's table, and m_values its first value
    // slot.
    int m_names = 0;
    int m_keys = 0;
    int m_base = 0;
    int m_table = 0;
    int m_values = 0;
    // The epoch each field's value was read ahead in.
    uint64_t m_readIn[FIELD_COUNT] = {};
    // Kept by the script state: what a walk learned of a class chain serves later frames while the
    // chain stands.
    ChainNotes* m_notes = nullptr;
};

} // namespace

// What one frame's shift tutorials gather before they decide. Everything is held counted: the
// script hooks called on the way may remove objects or end tasks.
struct Hints::TutorialInputs {
    SmartPtr<CorLevel> level;
    NXVector<SmartPtr<Object>> objects;
    // These are the objects eligible for an order hint, each listed once.
    NXVector<SmartPtr<Object>> candidates;
    NXVector<SmartPtr<Table>> tables;
    // These are ingredient buttons that are preparing, or available with a '.' in their
    // ingredientName.
    NXVector<SmartPtr<IngredientButton>> sources;
    // Work tasks with a live actor and a work object.
    NXVector<std::shared_ptr<WorkTask>> workTasks;
    // Names returned by the work targets' getIngredientNameForHints hooks, plus "#"-prefixed
    // layers of every queued tray item.
    std::vector<std::string> namesInProgress;
    std::vector<std::string> trayProducts;
    std::vector<std::string> queuedItems;
    SmartPtr<StationaryCharacter> cleaner;
    SmartPtr<StationaryCharacter> entertainer;
    SmartPtr<Character> hero;
    // Set when the hero has a work task on a table that has a group and plates that are not dirty.
    bool heroServesTable = false;
    bool heroTrayFull = false;
    // This is valid only while runTutorials examines the objects, and null otherwise.
    ObjectFields* fields = nullptr;
};

namespace {

bool noDialogOpen()
{
    const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
    // No scene at all counts as no dialog open.
    return !scene || scene->getDialogs().empty();
}

// The layers of a product name. Orders and trays spell products with a "#" in front of every
// layer ("#bread#cheese"); that first "#" separates nothing.
std::vector<std::string> splitParts(const std::string& name)
{
    std::vector<std::string> parts;
    // A trailing or doubled "#" yields empty layers: "#a##b" gives {"a", "", "b"}, and "" gives
    // {""}.
    size_t start = !name.empty() && name[0] == '#' ? 1 : 0;
    for (;;) {
        const size_t hash = name.find('#', start);
        parts.push_back(name.substr(start, hash == std::string::npos ? std::string::npos : hash - start));
        if (hash == std::string::npos)
            return parts;
        start = hash + 1;
    }
}

int countEqual(const std::vector<std::string>& list, const std::string& name)
{
    return static_cast<int>(std::count(list.begin(), list.end(), name));
}

// The task as a T, sharing its ownership, else empty: as std::dynamic_pointer_cast answers.
template <class T>
std::shared_ptr<T> taskAs(const std::shared_ptr<Task>& task)
{
    T* cast = nodeCast<T>(task.get());
    // The aliasing constructor shares the task's ownership while pointing at the cast object.
    return cast ? std::shared_ptr<T>(task, cast) : std::shared_ptr<T>();
}

Object* actorObject(const Task* task)
{
    return task ? nodeCast<Object>(task->getActor()) : nullptr;
}

bool targetedBy(const NXVector<std::shared_ptr<WorkTask>>& tasks, const Object* target, const Object* actor)
{
    for (const std::shared_ptr<WorkTask>& task : tasks) {
        // A null actor matches a task of any actor.
        if (task->getWorkObject() == target && (!actor || actorObject(task.get()) == actor))
            return true;
    }
    return false;
}

bool luaFalseOrMissing(const LuaVar& table, const char* key)
{
    if (!table.isTable())
        return true;
    const LuaVar value = table[key].toLuaVar();
    // Only nil and false count as false here; 0 or "" count as set.
    return value.isNil() || value == false;
}

utf8string ingredientNameOf(const Object* object)
{
    const LuaVar table = object ? object->getLuaTable() : LuaVar();
    return table.isTable() ? table["ingredientName"].toLuaVar().toString() : utf8string();
}

Object* objectOf(const LuaVar& value)
{
    if (!value.isTable() && !value.isLightUserdata())
        return nullptr;
    return nodeCast<Object>(LuaObject::fromLink(value.getCppPointer()));
}

Step* currentStepOf(const Order* order)
{
    return order ? order->getCurrentStep() : nullptr;
}

// The order a candidate is served for: its group's for a customer in a group, else its own.
Order* orderOf(Object* object, CustomerGroup* group)
{
    return group ? group->getOrder().get() : object->getOrder();
}

} // namespace

void Hints::runChoiceTutorial()
{
    const Player* player = Level::getCurrentPlayer();
    Level* level = Level::getLevelPtr();
    // The choice tutorial runs in episode 1 only.
    if (!player || !level || player->getEpisode() != 1)
        return;
    clearActive();
    const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
    const int32_t shift = player->getCurrentShift();
    const int32_t marked = level->countMarkedSprites();
    Sprite* choicesButton = level->findChild<Sprite>("choicesButton");
    // This is called only after choicesButton was checked non-null. A rotated button takes the
    // first offset pair: rotated gives centre + (80, 700), otherwise centre + (850, -80).
    const auto buttonPoint = [&](float rotatedX, float rotatedY, float x, float y) {
        const PointF centre = choicesButton->getScreenCenter();
        return choicesButton->getRotation() > 0.0f ? PointF{centre.x + rotatedX, centre.y + rotatedY}
                                                   : PointF{centre.x + x, centre.y + y};
    };
    if (shift == 1) {
        // The else-if chain shows at most one dialog per frame. If ChoiceTutorial1 may show but
        // the button is missing, nothing shows and the later branches are still skipped.
        if (mayShowHint("ChoiceTutorial1") && noDialogOpen()) {
            if (choicesButton)
                addHintDialog("ChoiceTutorial1", scene.get(), 0x3F, HintDialogDescription::AUTO_CORNER,
                              buttonPoint(80.0f, 700.0f, 850.0f, -80.0f));
        } else if (mayShowHint("ChoiceTutorial2_1") && noDialogOpen() && marked > 0) {
            addHintDialog("ChoiceTutorial2_1", level->findChild("P1"), 0x3E, HintDialogDescription::AUTO_CORNER);
        } else if (mayShowHint("ChoiceTutorial2_2") && noDialogOpen() && marked > 0) {
            addHintDialog("ChoiceTutorial2_2", {}, nullptr, 0x83F, DialogHint::CENTRED, {0.0f, 0.0f}, nullptr);
        } else if (noDialogOpen() && marked == 0) {
            if (auto* button = level->findChild<Sprite>("choice_continue")) {
                const PointF at = button->getRotation() > 0.0f ? PointF{100.0f, -30.0f} : PointF{200.0f, -30.0f};
                addHintDialog("ChoiceTutorial12", button, 0x3E, HintDialogDescription::AUTO_CORNER, at);
            }
        }
    } else if (shift == 2) {
        if (mayShowHint("ChoiceTutorial11") && noDialogOpen()) {
            if (choicesButton)
                addHintDialog("ChoiceTutorial11", scene.get(), 0x22, HintDialogDescription::AUTO_CORNER,
                              buttonPoint(80.0f, 400.0f, 450.0f, -80.0f), choicesButton);
        } else if (mayShowHint("ChoiceTutorialArrow2_4") && noDialogOpen() && level->getGameLayer() && marked > 0) {
            NXVector<SpriteExt*> sprites;
            Level::collectMarkedSprites(level->getGameLayer(), sprites);
            if (!sprites.empty())
                requestHintArrow("ChoiceTutorialArrow2_4", sprites[0], TOP_IMPORTANCE, false, false, 0);
        }
    }
}

void Hints::runTutorials()
{
    clearActive();
    TutorialInputs in;
    // A level that is not a CorLevel gets none of these rules.
    in.level = SmartPtr<CorLevel>(dynamic_cast<CorLevel*>(Level::getLevelPtr()));
    if (!in.level)
        return;
    // A Mirel tutorial that returns true ends the frame's rules.
    if (runMirelTutorials())
        return;
    gatherInputs(in);
    LuaState* state = nullptr;
    // The first object with an interpreter sets the state. An object of another state later fails
    // read() and is skipped entirely.
    for (const SmartPtr<Object>& object : in.objects) {
        if (object->getLuaTable().hasInterpreter()) {
            state = object->getLuaTable().getState();
            break;
        }
    }
    if (state) {
        // fields keeps its layout on the script stack only for this loop.
        ObjectFields fields(state);
        in.fields = &fields;
        for (const SmartPtr<Object>& object : in.objects) {
            // Objects are held counted, so one made obsolete by a hook called for an earlier
            // object is still valid and is skipped here.
            if (!object->isObsolete())
                examineObject(object.get(), in);
        }
        in.fields = nullptr;
    }
    // confirmOrderHintTarget needs the candidates gathered above. An entertainer arrow on a table
    // ends the frame before the order hints.
    confirmOrderHintTarget(in);
    if (in.cleaner)
        runCleanerArrows(in);
    if (runEntertainerArrows(in))
        return;
    runOrderHints(in);
}

bool Hints::runMirelTutorials()
{
    Level* level = Level::getLevelPtr();
    const SmartPtr<Mirel> mirel(level ? level->findInGameLayer<Mirel>("mirel") : nullptr);
    if (!mirel || !level->isPlaying())
        return false;
    const utf8string& state = mirel->getMirelState();
    CustomerGroup* group = mirel->getVisitedGroup();
    const Customer* main = group ? group->getMain() : nullptr;
    // Without a main customer loves is 3, which passes neither the > 3 test nor the < 3 test.
    const int32_t loves = main ? main->lovesMirelFactor : 3;
    Table* table = group ? group->getTable() : nullptr;
    if (mayShowHint("MirelTutorial2") && state == "at customer's spot Add Heart" && group && loves > 3) {
        addHintDialog("MirelTutorial2", table, 3, HintDialogDescription::AUTO_CORNER);
        return true;
    }
    if (mayShowHint("MirelTutorial3") && state == "at customer's spot" && group && loves < 3) {
        addHintDialog("MirelTutorial3", table, 3, HintDialogDescription::AUTO_CORNER);
        return true;
    }
    // Tutorials 4 and 5 only add a dialog and return false, so the other rules still run.
    if (mayShowHint("MirelTutorial4") && state == "upset")
        addHintDialog("MirelTutorial4", mirel.get(), 0x426, HintDialogDescription::AUTO_CORNER);
    if (mayShowHint("MirelTutorial5") && state == "pickup" && mirel->getWalkMood() >= 3)
        addHintDialog("MirelTutorial5", mirel.get(), 0x423, HintDialogDescription::AUTO_CORNER);
    return false;
}

void Hints::gatherInputs(TutorialInputs& in)
{
    NXVector<Object*> objects;
    in.level->collectGameLayerObjects(objects);
    for (Object* object : objects)
        in.objects.push_back(SmartPtr<Object>(object));
    // The locked pointer is wrapped again in a counted pointer, which keeps the character alive
    // for the frame.
    in.cleaner = SmartPtr<StationaryCharacter>(in.level->cleaner.lock().get());
    in.entertainer = SmartPtr<StationaryCharacter>(in.level->entertainer.lock().get());
    in.hero = SmartPtr<Character>(Level::getCurrentHero());

    for (const SmartPtr<StationaryCharacter>& character : {in.entertainer, in.cleaner}) {
        if (!character)
            continue;
        for (const std::weak_ptr<Task>& weak : character->getRunningTasks()) {
            auto work = taskAs<WorkTask>(weak.lock());
            // Only tasks whose actor is the character itself and that have a work object are kept.
            if (work && actorObject(work.get()) == character.get() && work->getWorkObject())
                in.workTasks.push_back(work);
        }
    }
    if (const SmartPtr<TaskSystem> system{in.level->getTaskSystem()}) {
        // The lists are walked from local values, which stay fixed while the hooks called below
        // run.
        const TaskSystem::TaskList running = system->getRunning();
        const TaskSystem::TaskList queued = system->getQueue();
        for (const TaskSystem::TaskList* list : {&running, &queued}) {
            for (const std::shared_ptr<Task>& task : *list) {
                auto work = taskAs<WorkTask>(task);
                const SmartPtr<Object> target(work ? work->getWorkObject() : nullptr);
                if (!work || !actorObject(work.get()) || !target)
                    continue;
                in.workTasks.push_back(work);
                const LuaVar table = target->getLuaTable();
                const LuaVar hook = table.isTable() ? table["getIngredientNameForHints"].toLuaVar() : LuaVar();
                if (hook.isFunction()) {
                    // The hook receives the target's table as its argument; a nil or false return
                    // adds no name.
                    const LuaVar name = hook.call(table);
                    if (name.isTrue())
                        in.namesInProgress.push_back(name.toString().str());
                }
            }
        }
    }
}

void Hints::examineObject(Object* object, TutorialInputs& in)
{
    const LuaVar& table = object->getLuaTable();
    ObjectFields* fields = in.fields;
    // A non-table, or a table of another state, skips the object for every rule: arrow, candidate,
    // table and button.
    if (!fields || !fields->read(table))
        return;

    const LuaVar needsArrow = fields->valueIf(ObjectFields::NEEDS_HINT_ARROW, LUA_TBOOLEAN);
    // The field is called with the object's table only when it is truthy, and the arrow follows
    // only when that call returns a truthy value.
    if (needsArrow.isTrue() && needsArrow.call(table).isTrue()) {
        // The call may have changed anything: what the arrow and the later rules ask is read again.
        fields->readAhead({ObjectFields::HINT_ARROW_ID, ObjectFields::HINT_ARROW_IMPORTANCE,
                           ObjectFields::MAY_CANCEL_CURRENT_HINT, ObjectFields::MAY_BE_CANCELLED_BY_OTHER_HINT,
                           ObjectFields::NOTIFY_OBJECT_ID, ObjectFields::PREVENT_ORDER_HINTS});
        utf8string id;
        if (!fields->readString(ObjectFields::HINT_ARROW_ID, id) || id.empty())
            id = "Manual arrow for '" + object->getName() + "'";
        // When a field is missing or of another type, the defaults apply: importance 999999, may
        // cancel, not cancellable.
        float importance = 999999.0f;
        fields->readFloat(ObjectFields::HINT_ARROW_IMPORTANCE, importance);
        bool mayCancel = true;
        fields->readBool(ObjectFields::MAY_CANCEL_CURRENT_HINT, mayCancel);
        bool mayBeCancelled = false;
        fields->readBool(ObjectFields::MAY_BE_CANCELLED_BY_OTHER_HINT, mayBeCancelled);
        requestHintArrow(id, object, importance, mayCancel, mayBeCancelled, -1);
    }

    const LuaVar notify = fields->valueIf(ObjectFields::NOTIFY_OBJECT_ID, LUA_TSTRING);
    if (notify.isString()) {
        // The id is one per object name, for example "Stockfridge" for an object named "fridge".
        const utf8string stockId = "Stock" + object->getName();
        if (mayShowHint(stockId)) {
            Object* stocked = in.level->findObject(notify.toString());
            // Only a clamped stock at or below 0 asks for the arrow.
            if (stocked && stocked->getStock().clamped && stocked->getStock().value <= 0)
                requestHintArrow(stockId, object, TOP_IMPORTANCE, true, false, -1);
        }
    }

    auto* customer = nodeCast<Customer>(object);
    // Both the customer rule and the balloon rule may add the same object, so it is listed once.
    const auto appendCandidate = [&in, object] {
        const bool listed = std::any_of(in.candidates.begin(), in.candidates.end(),
                                        [object](const SmartPtr<Object>& c) { return c.get() == object; });
        if (!listed)
            in.candidates.push_back(SmartPtr<Object>(object));
    };
    if (customer) {
        CustomerGroup* group = customer->getGroup();
        // In a group only the main customer is a candidate, and the group table's
        // preventOrderHints decides; a lone customer is ruled by its own field.
        if (group ? group->getMain() == customer && luaFalseOrMissing(group->getLuaTable(), "preventOrderHints")
                  : !fields->isTrue(ObjectFields::PREVENT_ORDER_HINTS))
            appendCandidate();
    }
    if (object->getOrder()) {
        const auto* balloon = nodeCast<OrderBalloon>(object->getOverhead().get());
        if (balloon && balloon->isVisible() && !fields->isTrue(ObjectFields::PREVENT_ORDER_HINTS))
            appendCandidate();
    }
    // Characters are neither tables nor buttons.
    if (customer)
        return;

    if (auto* tableObject = nodeCast<Table>(object)) {
        in.tables.push_back(SmartPtr<Table>(tableObject));
        return;
    }
    auto* button = nodeCast<IngredientButton>(object);
    // Buttons in any other state add no source and no dialog.
    if (!button || (button->getState() != IngredientButton::PREPARE && button->getState() != IngredientButton::AVAILABLE))
        return;
    const bool preparing = button->getState() == IngredientButton::PREPARE;
    // A button is in use from its first state until it becomes inactive, so both states here are.
    const Timer& timer = button->getStateTimer();
    // With a duration of 3000 and a time of 2600, left is 400 and the almost-decay id is read. A
    // negative duration gives 0, which also picks it.
    const int32_t left = timer.getDuration() < 0 ? 0 : timer.getDuration() - timer.getTime();
    const ObjectFields::Field key = preparing       ? ObjectFields::PREPARING_HINT_ID
                                    : left <= 500 ? ObjectFields::ALMOST_DECAY_HINT_ID
                                                  : ObjectFields::FIRST_USE_HINT_ID;
    fields->readAhead({ObjectFields::INGREDIENT_NAME, key});
    // An available button whose name lacks '.' is not a source, though its dialog may still show.
    if (preparing || fields->value(ObjectFields::INGREDIENT_NAME).toString().str().find('.') != std::string::npos)
        in.sources.push_back(SmartPtr<IngredientButton>(button));
    utf8string id;
    if (fields->readString(key, id) && !id.empty())
        addHintDialog(id, button, preparing ? 319 : 318, HintDialogDescription::AUTO_CORNER);
}

void Hints::runCleanerArrows(const TutorialInputs& in)
{
    for (const SmartPtr<Table>& table : in.tables) {
        // Tables that are not clickable, not dirty, or already a work object of the cleaner get no
        // arrow.
        if (!table->isClickable() || table->plateState != Table::PLATES_DIRTY ||
            targetedBy(in.workTasks, table.get(), in.cleaner.get()))
            continue;
        CustomerGroup* group = table->getGroup();
        // With group mood 2 the importance is (4 - 2) * 10 + 1100 = 1120, against 700 for the
        // plain cleaner arrow.
        if (group && group->getState() == CustomerGroup::STATE_WAITING_AT_DIRTY_TABLE)
            requestHintArrow("customers waiting at dirty table", table.get(),
                             static_cast<float>((4 - group->getMood()) * 10 + 1100), false, false, -1);
        else
            requestHintArrow("cleaner", table.get(), 700.0f, false, false, -1);
    }
}

bool Hints::runEntertainerArrows(const TutorialInputs& in)
{
    StationaryCharacter* entertainer = in.entertainer.get();
    if (!entertainer || !entertainer->stationaryActive)
        return false;
    const utf8string id = "entertainer" + entertainer->getName();
    if (!mayShowHint(id))
        return false;
    Table* saddest = nullptr;
    for (const SmartPtr<Table>& table : in.tables) {
        CustomerGroup* group = table->getGroup();
        // Only clickable tables whose group has mood 1 or less, and that the entertainer is not
        // already working on, are considered.
        if (!table->isClickable() || !group || group->getMood() > 1 ||
            targetedBy(in.workTasks, table.get(), entertainer))
            continue;
        // Mood 1 gives 30, so the arrow on an idle entertainer gets 130.
        const float importance = static_cast<float>((4 - group->getMood()) * 10);
        // An unselected entertainer gets an arrow on itself when it runs no walk or work task. A
        // selected one keeps the lowest-mood table, where the first table wins ties.
        if (!entertainer->isSelected()) {
            bool busy = false;
            for (const std::weak_ptr<Task>& weak : entertainer->getRunningTasks()) {
                const std::shared_ptr<Task> task = weak.lock();
                busy = busy || nodeCast<WalkToTask>(task.get()) || nodeCast<WorkTask>(task.get());
            }
            if (!busy)
                requestHintArrow(id, entertainer, importance + 100.0f, false, false, -1);
        } else if (!saddest || group->getMood() < saddest->getGroup()->getMood()) {
            saddest = table.get();
        }
    }
    if (!saddest)
        return false;
    // Returning true ends runTutorials before the order hints.
    requestHintArrow(id, saddest, TOP_IMPORTANCE, false, false, 0);
    return true;
}

void Hints::confirmOrderHintTarget(TutorialInputs& in)
{
    if (const SmartPtr<GameNode> target = m_orderHintTarget.lock()) {
        auto* customer = nodeCast<Customer>(target.get());
        CustomerGroup* group = customer ? customer->getGroup() : nullptr;
        const bool listed = std::any_of(in.candidates.begin(), in.candidates.end(),
                                        [&](const SmartPtr<Object>& c) { return c.get() == target.get(); });
        // A target that is not a customer has no group and is always released here.
        if (!group || !group->getOrder() || group->getState() != CustomerGroup::STATE_ORDERING ||
            customer->noMoreOrderHints || !listed)
            m_orderHintTarget.release();
    }

    for (const std::shared_ptr<WorkTask>& task : in.workTasks) {
        auto* table = nodeCast<Table>(task->getWorkObject());
        if (in.hero && actorObject(task.get()) == in.hero.get() && table && table->getGroup() &&
            table->plateState != Table::PLATES_DIRTY)
            in.heroServesTable = true;
    }
    for (const SmartPtr<Tray>& tray : in.level->trays) {
        if (!tray)
            continue;
        for (const SmartPtr<Sprite>& product : tray->getProducts()) {
            if (product)
                in.trayProducts.push_back(product->getName().str());
        }
        for (const std::unique_ptr<TrayQueue>& queue : tray->getQueues()) {
            for (const IngDesc& item : queue->ingredients) {
                if (item.ingredientName.empty())
                    continue;
                in.queuedItems.push_back(item.ingredientName.str());
                // Each layer of a queued item counts as in progress: "#x#y" adds "#x" and "#y".
                for (const std::string& part : splitParts(item.ingredientName.str()))
                    in.namesInProgress.push_back("#" + part);
            }
        }
    }
    // The tray-full check runs only when the hero is not serving a table.
    if (!in.heroServesTable && in.hero) {
        if (Tray* tray = in.level->getTray(in.hero.get())) {
            for (const std::unique_ptr<TrayQueue>& queue : tray->getQueues()) {
                if (queue->isFor(in.hero.get()) && queue->wouldFillTray())
                    in.heroTrayFull = true;
            }
        }
    }
}

void Hints::runOrderHints(TutorialInputs& in)
{
    SmartPtr<Object> target(dynamic_cast<Object*>(m_orderHintTarget.lock().get()));
    // A kept target ranks its arrows 100 above those of a newly chosen one.
    const float base = target ? 400.0f : 300.0f;
    // A new target is chosen only when none is kept and the hero is not serving a table. It is the
    // first candidate with a current step that is either a non-customer or an ordering customer
    // still allowed hints.
    if (!target && !in.heroServesTable) {
        for (const SmartPtr<Object>& candidate : in.candidates) {
            auto* customer = nodeCast<Customer>(candidate.get());
            CustomerGroup* group = customer ? customer->getGroup() : nullptr;
            if (!currentStepOf(orderOf(candidate.get(), group)))
                continue;
            bool chosen = !customer;
            if (customer) {
                // A lone customer's state is read from its script table's "state".
                const utf8string& state = group ? group->getState() : customer->getLuaTable()["state"].toLuaVar().toString();
                chosen = (state == CustomerGroup::STATE_ORDERING || state == CustomerGroup::STATE_ORDERING_MENU) &&
                         !customer->noMoreOrderHints;
            }
            if (chosen) {
                target = candidate;
                break;
            }
        }
    }
    if (target) {
        auto* customer = nodeCast<Customer>(target.get());
        pointToIngredientSource(target.get(), customer ? customer->getGroup() : nullptr, in, base);
    }
    // With no target this clears the remembered one.
    m_orderHintTarget.reset(target.get());
}

bool Hints::pointToIngredientSource(Object* target, CustomerGroup* group, const TutorialInputs& in,
                                    float importanceBase)
{
    const SmartPtr<Object> overhead(group ? group->getOverheadObject() : target);
    // Any work task on the overhead object, by any actor, suppresses the hint.
    if (targetedBy(in.workTasks, overhead.get(), nullptr))
        return false;
    const Step* step = currentStepOf(orderOf(target, group));
    if (!step)
        return false;
    std::vector<std::string> wanted;
    for (const ProductEntry& entry : step->getProductNames())
        wanted.push_back(entry.name.str());

    const SmartPtr<Level> level(Level::getLevelPtr());
    const LuaVar levelTable = level ? level->getLuaTable() : LuaVar();
    bool deliveryRuledOut = false;
    int finishedMakeHints = 0;
    std::vector<std::string> seen;
    for (const std::string& p : wanted) {
        seen.push_back(p);
        // k is the occurrence number of p in wanted so far: for wanted {A, A} the second A needs
        // two on the tray or queued.
        const int k = countEqual(seen, p);
        const int onTray = countEqual(in.trayProducts, p);
        const int queued = countEqual(in.queuedItems, p);
        int partial = 0;
        for (const std::string& item : in.queuedItems)
            partial += item.size() < p.size() && p.compare(0, item.size(), item) == 0;
        // With a full tray, p on the tray gives a deliver arrow at once; otherwise delivery is
        // ruled out for the end check.
        if (in.heroTrayFull) {
            if (onTray > 0) {
                requestHintArrow("deliver_products_tray_full", overhead.get(), importanceBase + 200.0f, false, false, -1);
                return true;
            }
            deliveryRuledOut = true;
            continue;
        }
        // A spent make hint counts toward finishedMakeHints, which can end hints for the main
        // customer below.
        if (!mayShowHint("make " + p)) {
            ++finishedMakeHints;
            continue;
        }
        if (onTray + queued >= k)
            continue;

        const std::vector<std::string> parts = splitParts(p);
        std::vector<std::string> keys;
        std::string key;
        int chosen = -1;
        int c = 0;
        // Keys grow by prepending: parts {x, y} give "#x", then "#y#x". m is the count of parts[i]
        // up to i. The first layer whose key is in progress fewer than m times is chosen, and c is
        // that count. A single-layer product is never covered, so it gets chosen 0 and c 0.
        for (size_t i = 0; i < parts.size(); ++i) {
            key = "#" + parts[i] + key;
            keys.push_back(key);
            const int m = static_cast<int>(std::count(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(i) + 1, parts[i]));
            const bool covered = parts.size() > 1 && countEqual(in.namesInProgress, key) >= m;
            if (!covered) {
                chosen = static_cast<int>(i);
                c = parts.size() > 1 ? countEqual(in.namesInProgress, key) : 0;
                break;
            }
        }
        if (chosen < 0)
            continue;
        // The chosen index moves to the first layer of the same name: parts {a, b, a} with chosen
        // 2 becomes 0.
        chosen = static_cast<int>(std::find(parts.begin(), parts.end(), parts[static_cast<size_t>(chosen)]) - parts.begin());

        std::string suffix;
        // Each pass without a source candidate prepends a layer to suffix: parts {x, y} with
        // chosen 1 ask for "#y", then "#x#y".
        for (int j = chosen; j >= 0; --j) {
            SmartPtr<Object> candidate;
            const size_t lastDot = p.rfind('.');
            const size_t lastHash = p.rfind('#');
            // When p's last '.' follows its last '#', sources whose name up to its last '.'
            // matches p up to that dot are tried. A preparing match ends with no hint, and the
            // last non-preparing match wins.
            if (c == 0 && lastHash != std::string::npos && lastDot != std::string::npos && lastDot > lastHash) {
                const std::string prefix = p.substr(0, lastDot);
                for (const SmartPtr<IngredientButton>& source : in.sources) {
                    const std::string name = ingredientNameOf(source.get()).str();
                    const size_t dot = name.rfind('.');
                    if ((dot == std::string::npos ? name : name.substr(0, dot)) != prefix)
                        continue;
                    if (source->getState() == IngredientButton::PREPARE)
                        return false;
                    candidate = SmartPtr<Object>(source.get());
                }
            }
            if (!candidate) {
                suffix = "#" + parts[static_cast<size_t>(j)] + suffix;
                const LuaVar finder = levelTable.isTable() ? levelTable["getObjectThatCanMakeIngredient"].toLuaVar() : LuaVar();
                // The level's finder receives the suffix and the whole product name.
                if (finder.isFunction())
                    candidate = SmartPtr<Object>(objectOf(finder.call(utf8string(suffix), utf8string(p))));
            }
            if (!candidate)
                continue;
            const std::string made = ingredientNameOf(candidate.get()).str();
            // The arrow's importance rises by 101 per partial prefix: base 300 with one partial
            // gives 401, and the arrow may then cancel the current hint.
            if (countEqual(in.namesInProgress, made) == 0 || made == suffix) {
                requestHintArrow(utf8string("make " + p), candidate.get(), importanceBase + 101.0f * static_cast<float>(partial),
                                 partial > 0, false, -1);
                return true;
            }
        }
    }

    int present = 0;
    bool everythingPresent = false;
    if (!deliveryRuledOut) {
        // Each queued or tray item equal to any wanted product counts once. An empty wanted list
        // gives 0 >= 0, so it counts as everything present unless delivery was ruled out.
        for (const std::string& item : in.queuedItems)
            present += std::find(wanted.begin(), wanted.end(), item) != wanted.end();
        for (const std::string& product : in.trayProducts)
            present += std::find(wanted.begin(), wanted.end(), product) != wanted.end();
        everythingPresent = present >= static_cast<int>(wanted.size());
    }
    if (!in.heroTrayFull && everythingPresent) {
        utf8string id = "deliver to customer";
        // With a group the id gets the table's name appended, or "counter" when there is no table.
        if (group)
            id = id + (group->getTable() ? group->getTable()->getName() : utf8string("counter"));
        requestHintArrow(id, overhead.get(), importanceBase + 200.0f, false, false, -1);
        return true;
    }
    if (!everythingPresent && group) {
        // Once the group has no order, or every wanted product's make hint is spent, the main
        // customer gets no more order hints; confirmOrderHintTarget then releases it on the next
        // frame.
        if (!group->getOrder() || finishedMakeHints >= static_cast<int>(wanted.size())) {
            if (Customer* main = group->getMain())
                main->noMoreOrderHints = true;
        }
    }
    return false;
}
