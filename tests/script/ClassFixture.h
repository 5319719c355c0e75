/*
 * Builds a test state with the engine's core Lua class library loaded and a factory for two small
 * script classes. Probe is a shared script object whose bound setters, getters and methods write
 * to a shared event log. ProbeNode is a scene node that exports nothing of its own. Before each
 * test, ClassTest clears the log, loads core.lua and registers both factories; makeProbe then
 * builds a Probe from a Lua description chunk.
 */
#pragma once
// A state with the engine's class library loaded and small script-visible classes to bind.

#include "ScriptFixture.h"

#include "engine/scene/GameNode.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaObject.h"
#include "engine/script/ObjectFactory.h"

#include <string>
#include <vector>
#include "support/TestPaths.h"

namespace NX2::test {

// The log is a function-local static that lives across tests, so SetUp clears it to leave each
// test only its own events.
inline std::vector<std::string>& events()
{
    static std::vector<std::string> log;
    return log;
}

// A shared script object with properties, declared parameters and every argument kind.
class Probe : public BaseObject, public LuaObject {
public:
    Probe() { setLuaClass("Probe"); }

    void setup(const LuaVar& description) override
    {
        LuaObject::setup(description);
        events().push_back("setup");
    }
    void layout() override
    {
        LuaObject::layout();
        events().push_back("layout");
    }

    void setValue(float v)
    {
        value = v;
        // Logs the value cut to an int, so 2.7 logs "set 2".
        events().push_back("set " + std::to_string(static_cast<int>(v)));
    }
    float getValue() const { return value; }
    void setAnchor(const utf8string& a) { anchor = a; }
    Probe* getParent() const { return parent; }
    // Packs both coordinates into one number, so (3, 4) gives 304 and a test can tell the argument
    // order.
    int toLocal(int x, int y) { return x * 100 + y; }
    // Any argument that is not a table gives -1.
    int count(LuaVar values) { return values.isTable() ? values.countEntries() : -1; }
    int three(int a, int b) { return a + b; }
    // With the defaults declared below (factor 21, offset 0), the result is 21 * 2 + 0 = 42.
    int scaled(int factor, int offset) { return factor * 2 + offset; }
    void record(const utf8string& text) { events().push_back(text.str()); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "Probe", "LuaObject", &LuaObject::registerClass, &Probe::exportToLua);
    }
    static void exportToLua(LuaVar& classTable)
    {
        LuaBinder binder(classTable);
        binder.setter("setValue", &Probe::setValue, {"value"});
        binder.getter("getValue", &Probe::getValue, {"value"});
        binder.setter("setAnchor", &Probe::setAnchor, {"anchor", "anchorPosition"});
        binder.getter("getParent", &Probe::getParent, {"parent"});
        binder.guard({"parent"});
        binder.method("toLocal", &Probe::toLocal)->setParameter("").setParameter("x").setParameter("y");
        binder.method("count", &Probe::count);
        binder.method("three", &Probe::three);
        binder.method("scaled", &Probe::scaled)
            ->setParameter("")
            .setParameter("factor|f", LuaVar(classTable.getState(), 21))
            .setParameter("offset", LuaVar(classTable.getState(), 0));
        binder.method("record", &Probe::record);
    }

    float value = 0;
    utf8string anchor;
    Probe* parent = nullptr;
};

// A scene-graph node (every node is a script object).
class ProbeNode : public GameNode {
public:
    ProbeNode() { setLuaClass("ProbeNode"); }
    static void registerClass(LuaState* state)
    {
        // A null export function means ProbeNode adds no members of its own.
        registerLuaClass(state, "ProbeNode", "LuaObject", &LuaObject::registerClass, nullptr);
    }
};

class ClassTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        events().clear();
        const LuaVar loaded = state->runFile(NX2Test::sourcePath("/data/engine/core.lua"), 0, true);
        // Loading the core file must leave the Lua stack empty.
        ASSERT_EQ(state->getTop(), 0);
        ASSERT_TRUE(global("getClass").isFunction());
        factory = std::make_shared<ObjectFactory>(state.get());
        factory->registerSharedFactory("Probe", std::make_shared<SharedFactoryOf<Probe>>());
        factory->registerFactory("ProbeNode", std::make_shared<NodeFactoryOf<ProbeNode>>());
    }

    void TearDown() override
    {
        // The factory was made with the raw state pointer, so it is released before the base
        // teardown runs.
        factory.reset();
        ScriptTest::TearDown();
    }

    std::shared_ptr<Probe> makeProbe(const char* description = "return {}")
    {
        // Gives null if the created object is not a Probe.
        return std::dynamic_pointer_cast<Probe>(factory->createSharedByName("Probe", run(description)));
    }

    std::shared_ptr<ObjectFactory> factory;
};

} // namespace NX2::test
