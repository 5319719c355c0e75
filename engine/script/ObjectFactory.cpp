/*
 * Builds engine objects by class name from Lua description tables, keeping two name-keyed
 * registries: one of factories for scene-graph nodes held by counted pointers, one of factories
 * for objects held by shared pointers. Registering a factory also declares its class to Lua when a
 * state exists. A name with no registered factory is treated as a Lua class and mapped through the
 * Lua global getTopMostCppClassName to the native class it stands on. That class's factory builds
 * the object, and finishObject then gives it the Lua class's metatable and calls its init with the
 * description. An unknown name shows a message box and yields null, and registerLuaFunctions lets
 * scripts list the registered names.
 */
#include "engine/script/ObjectFactory.h"

#include "engine/app/PlatformUtils.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

ObjectFactory::ObjectFactory(LuaState* state)
    : m_state(state)
{
}

void ObjectFactory::registerFactory(const utf8string& className, const std::shared_ptr<Factory>& factory)
{
    // Assignment replaces an earlier factory of the same name. A null factory is stored as well;
    // later lookups then find that entry and report the type unknown rather than trying the
    // native-class fallback.
    m_factories[className] = factory;
    if (factory && m_state)
        factory->registerClass(m_state);
}

void ObjectFactory::registerSharedFactory(const utf8string& className, const std::shared_ptr<SharedFactory>& factory)
{
    m_sharedFactories[className] = factory;
    if (factory && m_state)
        factory->registerClass(m_state);
}

SmartPtr<GameNode> ObjectFactory::create(const LuaVar& description)
{
    utf8string className;
    // A missing or non-string "class" gives null with no message, unlike an unknown name, which is
    // reported.
    if (!description.getFirstOf("class").tryGetString(className))
        return SmartPtr<GameNode>();
    return createByName(className, description);
}

std::shared_ptr<BaseObject> ObjectFactory::createShared(const LuaVar& description)
{
    utf8string className;
    if (!description.getFirstOf("class").tryGetString(className))
        return nullptr;
    return createSharedByName(className, description);
}

std::shared_ptr<BaseObject> ObjectFactory::createShared(const utf8string& className)
{
    // A fresh empty table stands in as the description, so setup and init still receive a table.
    return createSharedByName(className, newLuaTable(m_state));
}

utf8string ObjectFactory::topMostCppClassName(const utf8string& className) const
{
    if (!m_state)
        return utf8string();
    // Any non-string result, such as nil for a name the script side does not know, becomes the
    // empty name. The second lookup then succeeds only if something is registered under "".
    const LuaVar name = m_state->getGlobals()["getTopMostCppClassName"].call(className);
    return name.isString() ? name.toString() : utf8string();
}

SmartPtr<GameNode> ObjectFactory::createByName(const utf8string& className, const LuaVar& description)
{
    SmartPtr<GameNode> node;
    bool luaClass = false;
    auto found = m_factories.find(className);
    if (found == m_factories.end()) {
        // The exact name wins. Otherwise a Lua class such as "FancyButton", whose top native class
        // is "Button", is built by the "Button" factory and flagged so that finishObject sets its
        // metatable.
        found = m_factories.find(topMostCppClassName(className));
        luaClass = true;
    }
    if (found != m_factories.end() && found->second)
        node = found->second->create(description);
    else
        reportUnknownType(className, description);
    if (node)
        finishObject(dynamic_cast<LuaObject*>(node.get()), className, luaClass, description);
    return node;
}

std::shared_ptr<BaseObject> ObjectFactory::createSharedByName(const utf8string& className, const LuaVar& description)
{
    std::shared_ptr<BaseObject> object;
    bool luaClass = false;
    auto found = m_sharedFactories.find(className);
    if (found == m_sharedFactories.end()) {
        found = m_sharedFactories.find(topMostCppClassName(className));
        luaClass = true;
    }
    if (found != m_sharedFactories.end() && found->second)
        object = found->second->create(description);
    else
        reportUnknownType(className, description);
    if (object)
        finishObject(dynamic_cast<LuaObject*>(object.get()), className, luaClass, description);
    return object;
}

void ObjectFactory::finishObject(LuaObject* object, const utf8string& className, bool luaClass, const LuaVar& description)
{
    // Resources, painters and the tooltip manager are no script objects: nothing more to do.
    if (!object || !m_state)
        return;
    LuaVar& table = object->getLuaTable();
    // Only Lua-class objects get a new metatable; natively named objects keep the class their
    // constructor gave them.
    if (luaClass && table.isTable())
        table.setMetatable(m_state->getClass(className));
    // A nil or false object table gets no init call.
    if (!table.isTrue())
        return;
    const LuaVar init = table.getFirstOf("init");
    // init is called with the object table as self and the whole description as its argument.
    if (init.isCallable())
        init.call(table, description);
}

void ObjectFactory::reportUnknownType(const utf8string& className, const LuaVar& description) const
{
    // Without an interpreter the description cannot be printed, so "<nil>" is shown instead.
    const utf8string dump = description.hasInterpreter() ? description.toDebugString() : utf8string("<nil>");
    showMessageBox("Type not found: " + className + " in Lua " + dump + "\n", utf8string(), 0);
}

LuaVar ObjectFactory::getCppClassNames() const
{
    LuaVar names = newLuaTable(m_state);
    // Names from both registries go into one set; a name registered in both appears once.
    for (const auto& entry : m_factories)
        names[entry.first] = true;
    for (const auto& entry : m_sharedFactories)
        names[entry.first] = true;
    return names;
}

void ObjectFactory::registerLuaFunctions()
{
    if (!m_state || !m_state->getLuaState())
        return;
    // The closure may outlive the registry (it lives until Lua collects it): it holds a weak link
    // and answers nil once the registry is gone, or when no shared pointer ever owned it.
    std::weak_ptr<BaseObject> self = weak_from_this();
    // The lambda captures only the weak pointer, so the binding never keeps the registry alive.
    LuaBinder(m_state->getNxfTable()).method("getCppClassNames", [self]() {
        const auto alive = self.lock();
        return alive ? static_cast<const ObjectFactory*>(alive.get())->getCppClassNames() : LuaVar();
    });
}

} // namespace NX2
