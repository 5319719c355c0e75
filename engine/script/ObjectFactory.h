#pragma once
// Objects made by class name from description tables. Scene-graph nodes and objects held by
// std::shared_ptr have separate registries; a class written in Lua on top of a native class is
// built by the native class's factory and then given its Lua class.

#include "engine/app/utf8string.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/RefCount.h"
#include "engine/script/BaseObject.h"
#include "engine/script/LuaObject.h"
#include "engine/script/LuaVar.h"

#include <memory>
#include <unordered_map>

namespace NX2 {

// Factory of scene-graph nodes.
class Factory : public Interface {
public:
    // Declares the factory's class to Lua.
    virtual void registerClass(LuaState* state) = 0;
    // A new node, already set up from the description and laid out.
    virtual SmartPtr<GameNode> create(const LuaVar& description) = 0;
};

// Factory of objects held by shared pointers.
class SharedFactory : public Interface {
public:
    virtual void registerClass(LuaState* state) = 0;
    virtual std::shared_ptr<BaseObject> create(const LuaVar& description) = 0;
};

// Applies the description to a new node, which the counted pointer takes over, and lays it out.
template <typename T>
SmartPtr<GameNode> setUpNode(T* node, const LuaVar& description)
{
    SmartPtr<T> object(node);
    object->setup(description);
    object->layout();
    return object;
}

// The usual factory of a node class T (constructible without arguments, with a static registerClass).
template <typename T>
class NodeFactoryOf : public Factory {
public:
    void registerClass(LuaState* state) override { T::registerClass(state); }
    SmartPtr<GameNode> create(const LuaVar& description) override { return setUpNode(new T(), description); }
};

// Applies the description to a new shared object; painters and the tooltip manager have no layout step.
template <typename T>
std::shared_ptr<BaseObject> setUpShared(const std::shared_ptr<T>& object, const LuaVar& description)
{
    object->setup(description);
    if constexpr (requires { object->layout(); })
        object->layout();
    return object;
}

// The usual factory of a shared class T.
template <typename T>
class SharedFactoryOf : public SharedFactory {
public:
    void registerClass(LuaState* state) override { T::registerClass(state); }
    std::shared_ptr<BaseObject> create(const LuaVar& description) override
    {
        return setUpShared(std::make_shared<T>(), description);
    }
};

// The factory of a node class whose constructor takes the engine part the factory holds.
template <typename T, typename Part>
class NodeFactoryWith : public Factory {
public:
    explicit NodeFactoryWith(Part* part) : m_part(part) {}
    void registerClass(LuaState* state) override { T::registerClass(state); }
    SmartPtr<GameNode> create(const LuaVar& description) override { return setUpNode(new T(m_part), description); }

private:
    Part* m_part;
};

// The same for a shared class.
template <typename T, typename Part>
class SharedFactoryWith : public SharedFactory {
public:
    explicit SharedFactoryWith(Part* part) : m_part(part) {}
    void registerClass(LuaState* state) override { T::registerClass(state); }
    std::shared_ptr<BaseObject> create(const LuaVar& description) override
    {
        return setUpShared(std::make_shared<T>(m_part), description);
    }

private:
    Part* m_part;
};

class ObjectFactory : public BaseObject {
public:
    explicit ObjectFactory(LuaState* state);

    // Stores the factory under the name (replacing an earlier one) and declares its class at once.
    void registerFactory(const utf8string& className, const std::shared_ptr<Factory>& factory);
    void registerSharedFactory(const utf8string& className, const std::shared_ptr<SharedFactory>& factory);

    // By the description's "class"; null (silently) without one.
    SmartPtr<GameNode> create(const LuaVar& description);
    SmartPtr<GameNode> createByName(const utf8string& className, const LuaVar& description);
    std::shared_ptr<BaseObject> createShared(const LuaVar& description);
    // With an empty description.
    std::shared_ptr<BaseObject> createShared(const utf8string& className);
    std::shared_ptr<BaseObject> createSharedByName(const utf8string& className, const LuaVar& description);

    // {name = true} for every node and shared factory.
    LuaVar getCppClassNames() const;
    // nxf.getCppClassNames.
    void registerLuaFunctions();

    LuaState* getState() const { return m_state; }

private:
    // The native class a Lua class stands on (empty when there is none).
    utf8string topMostCppClassName(const utf8string& className) const;
    // Gives a Lua class's object its class table and runs its "init".
    void finishObject(LuaObject* object, const utf8string& className, bool luaClass, const LuaVar& description);
    void reportUnknownType(const utf8string& className, const LuaVar& description) const;

    LuaState* m_state;
    std::unordered_map<utf8string, std::shared_ptr<Factory>> m_factories;
    std::unordered_map<utf8string, std::shared_ptr<SharedFactory>> m_sharedFactories;
};

} // namespace NX2
