/*
 * Connects an actor's work on a level object to script hooks. Each entry point first takes the
 * object from the weak reference into a SmartPtr for the call, and when the object has gone it
 * does nothing or answers a fixed result, so no hook runs for a missing object. The start asks the
 * level's table first and falls back to the object's, and callOrFalse makes a failed call read as
 * a refusal. The finish tells the level, then the object, then the actor, while cancel and click
 * reach only the object. Script sees the task through the workObject property and as the argument
 * passed to each hook.
 */
#include "game/tasks/WorkTask.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "game/level/Level.h"
#include "game/objects/Grid.h"
#include "game/objects/Object.h"
#include "game/tasks/Actor.h"

using namespace NX2;

namespace {

// hook(args...) in a protected call. A call that fails answers the boolean false, so a broken
// start hook never reads as consent.
template <typename... Args>
LuaVar callOrFalse(const LuaVar& hook, const Args&... args)
{
    // Without a live Lua state the answer is nil rather than false, so a start hook that cannot be
    // called at all does not refuse the start.
    LuaState* state = hook.getState();
    if (!state || !state->getLuaState())
        return LuaVar();
    // The guard saves the stack height before the push, and collectResults takes the values the
    // hook left above that height.
    LuaStackGuard guard(state);
    hook.push();
    (LuaVar::pushArg(state, args), ...);
    if (!state->protectedCall(static_cast<int>(sizeof...(Args)), -1))
        return LuaVar(state, false);
    return hook.collectResults(guard.getSavedCount());
}

LuaVar field(const LuaVar& table, const char* name)
{
    // Answers nil for anything that is not a table, so a missing level or object table needs no
    // check before the lookup.
    return table.isTable() ? table[name].toLuaVar() : LuaVar();
}

// The current level's table; none without a level.
LuaVar levelTable()
{
    const Level* level = Level::getLevelPtr();
    return level ? level->getLuaTable() : LuaVar();
}

} // namespace

WorkTask::WorkTask()
{
    setLuaClass("WorkTask");
}

WorkTask::WorkTask(Actor* actor, Object* workObject) : Task(actor), m_workObject(workObject)
{
    setLuaClass("WorkTask");
}

WorkTask::~WorkTask() = default;

// ---- class ---------------------------------------------------------------------------------------

void WorkTask::registerClass(LuaState* state)
{
    registerLuaClass(state, "WorkTask", "Task", &Task::registerClass, &WorkTask::exportToLua);
}

void WorkTask::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    // The weak reference is read on each access, so script gets nil once the object has gone.
    binder.propertyGetter("workObject", [](WorkTask* task) {
        const Object* object = task->getWorkObject();
        return object ? object->getLuaTable() : LuaVar();
    });
    binder.guard({"workObject"});
}

void WorkTask::setup(const LuaVar& description)
{
    Task::setup(description);
    if (!description.isTable())
        return;
    const LuaVar target = description["target"].toLuaVar();
    // Only a target of object kind sets the work object. A sprite that is not an Object casts to
    // null and so clears it, and any other kind leaves the work object as it was.
    if (target.isTrue()) {
        const Target made = Target::fromScript(target);
        if (made.getKind() == Target::Kind::Object)
            setWorkObject(dynamic_cast<Object*>(made.getSprite()));
    }
    const LuaVar lock = description["positionLock"].toLuaVar();
    if (lock.isTrue())
        setPositionLock(Target::fromScript(lock));
}

// ---- work object ---------------------------------------------------------------------------------

Object* WorkTask::getWorkObject() const
{
    return m_workObject.lock().get();
}

void WorkTask::setWorkObject(Object* object)
{
    // A null object empties the reference, and from then on every hook method takes its no-object
    // path.
    m_workObject.reset(object);
}

void WorkTask::setPositionLock(const Target& target)
{
    m_positionLock = GridLock::positionLockOn(target);
}

// ---- the task's own ------------------------------------------------------------------------------

bool WorkTask::onAdded()
{
    const SmartPtr<Object> object(getWorkObject());
    if (!object)
        return true;
    const LuaVar table = object->getLuaTable();
    const LuaVar hook = field(table, "onAddWorkTaskOn");
    if (!hook.isTrue())
        return true;
    // The result is compared with false rather than tested for truth, so a hook that returns
    // nothing accepts.
    return !(hook.call(table, static_cast<const LuaObject*>(this)) == false);
}

bool WorkTask::taskStart()
{
    const SmartPtr<Object> object(getWorkObject());
    if (!object)
        return false;
    const LuaVar self(getLuaTable());
    // A level without the hook leaves the start to the object and the actor.
    const LuaVar level = levelTable();
    const LuaVar levelHook = field(level, "onWorkStart");
    // A missing level hook counts as false, so the object decides. A level hook that errors also
    // answers false, through callOrFalse. For example, if the level answers true, the object and
    // the actor are never called; if it answers false, the object's answer is returned and also
    // passed to onActorWorkStart.
    LuaVar answer = levelHook.isNil() ? LuaVar(self.getState(), false) : callOrFalse(levelHook, level, self);
    if (answer == false) {
        const LuaVar table = object->getLuaTable();
        answer = callOrFalse(field(table, "onWorkStart"), table, self);
        if (const Actor* actor = getActor()) {
            const LuaVar actorTable = actor->getLuaVar();
            const LuaVar actorHook = field(actorTable, "onActorWorkStart");
            if (actorHook.isTrue())
                actorHook.call(actorTable, self, answer);
        }
    }
    return !(answer == false);
}

bool WorkTask::updateTimer(int dt)
{
    const SmartPtr<Object> object(getWorkObject());
    if (!object)
        return true;
    // Both steps run on every call, the timer first.
    const bool timedOut = Task::updateTimer(dt);
    const bool workDone = object->callWorkUpdate(this, dt);
    return timedOut || workDone;
}

void WorkTask::taskFinish()
{
    const SmartPtr<Object> object(getWorkObject());
    if (!object)
        return;
    const LuaVar self(getLuaTable());
    // A level without the hook hears nothing.
    const LuaVar level = levelTable();
    const LuaVar levelHook = field(level, "onWorkFinish");
    // The level hook is skipped only when it is nil, while the object's onWorkFinish is called
    // with no check on the field.
    if (!levelHook.isNil())
        levelHook.call(level, self);
    const LuaVar table = object->getLuaTable();
    table["onWorkFinish"].call(table, self);
    if (const Actor* actor = getActor()) {
        const LuaVar actorTable = actor->getLuaVar();
        const LuaVar actorHook = field(actorTable, "onActorWorkFinish");
        if (actorHook.isTrue())
            actorHook.call(actorTable, self);
    }
}

void WorkTask::taskCancel()
{
    const SmartPtr<Object> object(getWorkObject());
    if (!object)
        return;
    const LuaVar table = object->getLuaTable();
    // Cancel tells only the object, and it passes the task object rather than its table as finish
    // does. Neither the level nor the actor hears of it.
    table["onWorkCancel"].call(table, static_cast<const LuaObject*>(this));
}

bool WorkTask::click(float x, float y)
{
    const SmartPtr<Object> object(getWorkObject());
    if (!object)
        return false;
    const LuaVar table = object->getLuaTable();
    // True only when the hook's result is truthy; with no object the click is not taken.
    return table["onWorkClick"].call(table, static_cast<const LuaObject*>(this), x, y).isTrue();
}

Target WorkTask::getWorkTarget() const
{
    const Object* object = getWorkObject();
    return object ? object->getTarget() : Target();
}

SmartPtr<Object> WorkTask::getMouseOverObject() const
{
    Object* object = getWorkObject();
    // Without the table flag this answers no object, and input passes through during the work.
    if (!object || !field(object->getLuaTable(), "blockInputDuringWork").isTrue())
        return SmartPtr<Object>();
    return SmartPtr<Object>(object);
}
