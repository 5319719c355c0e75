#include "game/tasks/WorkTask.h"

#include "engine/script/LuaVar.h"
#include "game/objects/Object.h"

using namespace NX2;

WorkTask::WorkTask(Actor* actor, Object* workObject) : Task(actor), m_workObject(workObject) {}

Object* WorkTask::getWorkObject() const
{
    return m_workObject.lock().get();
}

bool WorkTask::taskStart()
{
    Object* object = getWorkObject();
    if (!object)
        return false;
    SmartPtr<Object> hold(object);
    const LuaVar table = object->getLuaVar();
    return table["onWorkStart"].call(table, static_cast<LuaObject*>(this)).isTrue();
}

bool WorkTask::update(int dt)
{
    Object* object = getWorkObject();
    if (!object)
        return true;
    SmartPtr<Object> hold(object);
    return object->callWorkUpdate(this, dt) || updateTimer(dt);
}

void WorkTask::taskFinish()
{
    if (Object* object = getWorkObject()) {
        SmartPtr<Object> hold(object);
        const LuaVar table = object->getLuaVar();
        table["onWorkFinish"].call(table, static_cast<LuaObject*>(this));
    }
}

void WorkTask::taskCancel()
{
    if (Object* object = getWorkObject()) {
        SmartPtr<Object> hold(object);
        const LuaVar table = object->getLuaVar();
        table["onWorkCancel"].call(table, static_cast<LuaObject*>(this));
    }
}

bool WorkTask::click(float x, float y)
{
    Object* object = getWorkObject();
    if (!object)
        return false;
    SmartPtr<Object> hold(object);
    const LuaVar table = object->getLuaVar();
    return table["onWorkClick"].call(table, static_cast<LuaObject*>(this), x, y).isTrue();
}

Target WorkTask::getWorkTarget() const
{
    const Object* object = getWorkObject();
    return object ? object->getTarget() : Target();
}
