/*
 * Builds engine objects from description tables kept in script globals, and looks up texts in the
 * global "texts". Every create method goes through createFromTable, which hands one table entry to
 * the object factory. The dialog and scene variants keep the result only when it has the wanted
 * class.
 */
#include "engine/script/DataManager.h"

#include "engine/app/PlatformUtils.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Dialog.h"

namespace NX2 {

DataManager::DataManager(ObjectFactory* factory, LuaState* state)
    : m_factory(factory)
    , m_state(state)
{
}

SmartPtr<Dialog> DataManager::createDialog(const utf8string& name)
{
    return createAs<Dialog>("dialogs", name);
}

SmartPtr<Scene> DataManager::createScene(const utf8string& name)
{
    return createAs<Scene>("scenes", name);
}

SmartPtr<GameNode> DataManager::createBlueprint(const utf8string& name)
{
    return createFromTable("blueprints", name);
}

SmartPtr<GameNode> DataManager::createFromTable(const char* tableName, const utf8string& name)
{
    if (!m_state || !m_state->getLuaState() || !m_factory)
        return SmartPtr<GameNode>();
    LuaVar globals = m_state->getGlobals();
    LuaVar table = globals.getFirstOf(tableName);
    // A missing global table is created empty and stored, so later lookups and scripts find it.
    // The name then has no description.
    if (table.isNil()) {
        table = m_state->newTable();
        globals[tableName] = table;
    }
    // A global that is not a table, or an entry that is not one, gives null without calling the
    // factory.
    const LuaVar description = table.isTable() ? table.getFirstOf(name) : LuaVar();
    if (!description.isTable())
        return SmartPtr<GameNode>();
    return m_factory->create(description);
}

bool DataManager::findText(const utf8string& key, utf8string& text) const
{
    if (!m_state || !m_state->getLuaState())
        return false;
    const LuaVar texts = m_state->getGlobals().getFirstOf("texts");
    if (!texts.isTable())
        return false;
    // Plain look-ups: a key with "|" is a key like any other here.
    if (texts[key].toLuaVar().tryGetString(text))
        return true;
    // Fallback: the key with the platform name appended after an underscore.
    return texts[key + "_" + getPlatformName()].toLuaVar().tryGetString(text);
}

bool DataManager::hasText(const utf8string& key) const
{
    utf8string text;
    return findText(key, text);
}

utf8string DataManager::getText(const utf8string& key) const
{
    utf8string text;
    findText(key, text);
    return text;
}

} // namespace NX2
