#include "ClassFixture.h"
#include "engine/script/ClassLookup.h"
#include "render/AllocationCounter.h"

#include <lua.hpp>
#include "support/TestPaths.h"

namespace NX2::test {
namespace {

using BindingTest = ClassTest;
using RegistrationTest = ScriptTest;

TEST_F(RegistrationTest, BasesAreDeclaredFirst)
{
    state->runFile(NX2Test::sourcePath("/data/engine/core.lua"), 0, true);
    run("calls = {}"
        "local create, setup = createCppClass, setupMetatable "
        "createCppClass = function(name) calls[#calls + 1] = 'create ' .. name return create(name) end "
        "setupMetatable = function(...) calls[#calls + 1] = 'setup ' .. table.concat({...}, ',') .. ' #' .. select('#', ...) "
        "  return setup(...) end");
    struct Registrations {
        static void modifier(LuaState* s) { registerLuaClass(s, "Modifier", "LuaObject", &LuaObject::registerClass, nullptr); }
        static void fraction(LuaState* s) { registerLuaClass(s, "ModifierFraction", "Modifier", &modifier, nullptr); }
        static void alpha(LuaState* s) { registerLuaClass(s, "ModifierAlpha", "ModifierFraction", &fraction, nullptr); }
        static void tooltip(LuaState* s) { registerLuaClass(s, "Tooltip", "", nullptr, nullptr); }
    };
    Registrations::alpha(state.get());
    Registrations::tooltip(state.get());
    const LuaVar calls = global("calls");
    const char* expected[] = {"create LuaObject", "setup LuaObject #1", "create Modifier", "setup Modifier,LuaObject #2",
        "create ModifierFraction", "setup ModifierFraction,Modifier #2", "create ModifierAlpha",
        "setup ModifierAlpha,ModifierFraction #2", "create Tooltip", "setup Tooltip #1"};
    ASSERT_EQ(calls.length(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(calls.at(i + 1).toString(), expected[i]) << i;
    // A class already known is not declared again as a base.
    run("calls = {}");
    Registrations::fraction(state.get());
    EXPECT_EQ(global("calls").length(), 2);
    EXPECT_TRUE(run("return getClass('ModifierAlpha').setup == getClass('LuaObject').setup").isTrue());
}

TEST_F(BindingTest, PropertiesRouteThroughAccessors)
{
    auto probe = makeProbe();
    auto other = makeProbe();
    probe->parent = other.get();
    LuaVar t = probe->getLuaTable();
    state->getGlobals()["obj"] = t;
    state->getGlobals()["other"] = other->getLuaTable();

    run("obj.value = 12");
    EXPECT_FLOAT_EQ(probe->value, 12);
    EXPECT_TRUE(t.rawGet("value").isNil());
    probe->value = 4;
    EXPECT_EQ(run("return obj.value").toInt(), 4);
    run("obj.anchorPosition = 'left' obj2anchor = obj.anchor");
    EXPECT_EQ(probe->anchor, "left");
    run("obj.anchor = 'right'");
    EXPECT_EQ(probe->anchor, "right");
    run("obj.parent = obj");
    EXPECT_EQ(probe->parent, other.get());
    EXPECT_TRUE(run("return obj.parent == other").isTrue());
    run("obj.plain = 5");
    EXPECT_EQ(t.rawGet("plain").toInt(), 5);
    run("obj:copySetupTable{value = 30, class = 'Other', extra = 'kept'}");
    EXPECT_FLOAT_EQ(probe->value, 30);
    EXPECT_EQ(t.rawGet("extra").toString(), "kept");
    EXPECT_TRUE(t.rawGet("class").isNil());
}

// A property's accessor is the one of the nearest class that has one; a class without accessor
// tables (or without that key) passes the look-up to its base, and a chain that holds something
// else than a table where a table belongs fails as a raw read of it does.
TEST_F(BindingTest, AccessorsComeFromTheNearestClassThatHasThem)
{
    run(R"(
        local A = createClass('WalkA')
        local B = createClass('WalkB', 'WalkA')
        local C = createClass('WalkC', 'WalkB')
        rawset(A, '__setters', {both = function(o, v) rawset(o, 'seen', 'A ' .. v) end,
                                onlyA = function(o, v) rawset(o, 'seen', 'onlyA ' .. v) end})
        rawset(B, '__setters', {both = function(o, v) rawset(o, 'seen', 'B ' .. v) end})
        rawset(A, '__getters', {far = function() return 'from A' end})
        obj = setmetatable({}, C)
        rawset(createClass('WalkBadSetters', 'WalkA'), '__setters', 7)
        badSetters = setmetatable({}, getClass('WalkBadSetters'))
        rawset(createClass('WalkBadBase'), '__base', 'not a class')
        badBase = setmetatable({}, getClass('WalkBadBase')))");
    struct Case {
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"obj.both = 1 return obj.seen", "B 1"},
        {"obj.onlyA = 2 return obj.seen", "onlyA 2"},
        {"obj.none = 3 return rawget(obj, 'none')", "3"},
        {"return obj.far", "from A"},
        {"return select(2, pcall(function() badSetters.x = 1 end))",
         "bad argument #1 to 'rawget' (table expected, got number)"},
        {"return select(2, pcall(function() return badBase.x end))",
         "bad argument #1 to 'rawget' (table expected, got string)"},
    };
    // An error names the place of the class library that looked the property up.
    for (const Case& c : cases) {
        const std::string result = run(c.script).toString().str();
        const std::string expected = c.expected;
        EXPECT_TRUE(result == expected || (result.size() > expected.size() && result.find("core.lua\"]:") != std::string::npos &&
                                           result.compare(result.size() - expected.size(), expected.size(), expected) == 0))
            << c.script << " gave " << result;
    }
}

// Each access walks the class chain as it stands: a getter anywhere along it comes before a class
// field, accessors a script gives a class count, and changes to the chain count at once.
TEST_F(BindingTest, AccessorsFollowTheChainAsItStands)
{
    auto probe = makeProbe();
    state->getGlobals()["obj"] = probe->getLuaTable();
    run(R"(
        Derived = createClass("DerivedProbe", "Probe")
        function Derived:value() return "method" end
        setmetatable(obj, Derived)
        obj.value = 7)");
    EXPECT_FLOAT_EQ(probe->value, 7);
    EXPECT_TRUE(run("return obj.value == 7").isTrue());

    run(R"(
        rawset(Derived, "__getters", { twice = function(o) return o.value * 2 end })
        rawset(Derived, "__setters", { note = function(o, v) rawset(o, "noted", v) end })
        obj.note = 3)");
    EXPECT_TRUE(run("return obj.twice == 14 and rawget(obj, 'noted') == 3 and rawget(obj, 'note') == nil").isTrue());
    run("Derived.__setters.note = nil obj.note = 4");
    EXPECT_TRUE(run("return rawget(obj, 'note') == 4").isTrue());

    // Without its base the class answers from its own fields, and writes land in the object.
    run("rawset(Derived, '__base', nil) obj.value = 9");
    EXPECT_FLOAT_EQ(probe->value, 7);
    EXPECT_TRUE(run("return rawget(obj, 'value') == 9").isTrue());
    run("rawset(obj, 'value', nil)");
    EXPECT_TRUE(run("return obj.value == Derived.value").isTrue());
    EXPECT_TRUE(run("rawset(Derived, '__getters', 5) return not pcall(function() return obj.twice end)").isTrue());
}

// An accessor function remembers what it found along the chain; each way of changing the chain after
// many accesses shows at the next one: a setter or getter added to a base that had none for the
// name, one taken away, a base cut off, by a script, a raw write or the engine's writer.
TEST_F(BindingTest, AccessorsRememberedSeeEveryChangeOfTheChain)
{
    run(R"(
        Base, Derived = createClass('MemoBase'), createClass('MemoDerived', 'MemoBase')
        obj = setmetatable({}, Derived)
        function assignMany(v) for i = 1, 3 do obj.x = v end local got = rawget(obj, 'x') rawset(obj, 'x', nil) return got end
        function readMany() local got for i = 1, 3 do got = obj.y end return got end
        Base.y = 'class field')");
    auto assigned = [this](const char* value) {
        const LuaVar got = run((std::string("return assignMany('") + value + "')").c_str());
        return got.isNil() ? std::string("setter") : got.toString().str();
    };
    EXPECT_EQ(assigned("plain"), "plain");
    EXPECT_EQ(run("return readMany()").toString(), "class field");
    run("Base.__setters = {x = function(o, v) rawset(o, 'seenBy', 'base ' .. v) end}");
    EXPECT_EQ(assigned("one"), "setter");
    EXPECT_EQ(run("return rawget(obj, 'seenBy')").toString(), "base one");
    run("rawset(Derived, '__setters', {x = function(o, v) rawset(o, 'seenBy', 'derived ' .. v) end})");
    EXPECT_EQ(assigned("two"), "setter");
    EXPECT_EQ(run("return rawget(obj, 'seenBy')").toString(), "derived two");
    global("Derived")["__setters"].toLuaVar()["x"] = LuaVar();
    EXPECT_EQ(assigned("three"), "setter");
    EXPECT_EQ(run("return rawget(obj, 'seenBy')").toString(), "base three");
    run("rawset(Derived, '__base', nil)");
    EXPECT_EQ(assigned("four"), "four");
    run("rawset(Derived, '__base', Base) Base.__getters = {y = function() return 'getter' end}");
    EXPECT_EQ(run("return readMany()").toString(), "getter");
    run("rawset(Base.__getters, 'y', nil)");
    EXPECT_EQ(run("return readMany()").toString(), "class field");
    // A false accessor is an accessor: calling it fails as a call of false does.
    run("Base.__setters.x = false");
    EXPECT_FALSE(run("return (pcall(assignMany, 'five'))").isTrue());
}

// Engine code reads object fields through the class library's look-up without calling it where it
// can; every answer must be the one a script read gives.
TEST_F(BindingTest, NativeReadsAnswerAsScriptReads)
{
    run(R"(
        local A, B = createClass('ReadA'), createClass('ReadB', 'ReadA')
        A.inA, B.inB, A.shadow, B.shadow = 'a', 'b', 'from A', 'from B'
        rawset(A, '__getters', {g = function(o) return 'got ' .. rawget(o, 'own') end,
                                inB = function() return 'getter first' end})
        obj = setmetatable({own = 1}, B)
        local C = createClass('ReadC')
        setmetatable(C, {__index = function(t, k) return 'asked ' .. k end})
        viaFunction = setmetatable({}, C)
        local D = createClass('ReadD')
        rawset(D, '__getters', 5)
        broken = setmetatable({}, D)
        local E = createClass('ReadE', 'ReadA')
        rawset(E, '__index', function(o, k) return 'own look-up ' .. k end)
        replaced = setmetatable({}, E))");
    struct Case {
        const char* object;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"obj", "own", "1"},
        {"obj", "inA", "a"},
        {"obj", "shadow", "from B"},
        {"obj", "inB", "getter first"},
        {"obj", "g", "got 1"},
        {"obj", "missing", "nil"},
        {"viaFunction", "x", "asked x"},
        {"broken", "x", "nil"},
        {"replaced", "inA", "own look-up inA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + "." + c.key);
        const LuaVar read = global(c.object)[c.key].toLuaVar();
        EXPECT_EQ(read.isNil() ? std::string("nil") : read.toString().str(), c.expected);
        const std::string script = std::string("local ok, v = pcall(function() return ") + c.object + "['" + c.key +
                                   "'] end) return tostring(ok and v or nil)";
        EXPECT_EQ(run(script.c_str()).toString().str(), c.expected);
    }
}

// A field no class of the chain has reads as nil again and again, and the first change of the chain
// shows at the next native read, whoever makes it: a script, the engine's writers, a raw write from
// the engine, a getter added by a script; an object of another class is never answered from it.
TEST_F(BindingTest, NativeReadsOfMissingFieldsSeeEveryChangeOfTheClassChain)
{
    run(R"(
        local A, B = createClass('MissA'), createClass('MissB', 'MissA')
        obj = setmetatable({}, B)
        other = setmetatable({}, createClass('MissC', 'MissA'))
        classA, classB = A, B)");
    auto read = [this](const char* object, const char* key) {
        const LuaVar value = global(object)[key].toLuaVar();
        return value.isNil() ? std::string("nil") : value.toString().str();
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(read("obj", "later"), "nil");
    run("classA.later = 'by script'");
    EXPECT_EQ(read("obj", "later"), "by script");
    EXPECT_EQ(read("obj", "second"), "nil");
    global("classB")["second"] = LuaVar(state.get(), "by the engine");
    EXPECT_EQ(read("obj", "second"), "by the engine");
    EXPECT_EQ(read("obj", "third"), "nil");
    global("classA").rawSet("third", LuaVar(state.get(), "raw"));
    EXPECT_EQ(read("obj", "third"), "raw");
    EXPECT_EQ(read("other", "third"), "raw");
    EXPECT_EQ(read("obj", "fourth"), "nil");
    run("rawset(classB, '__getters', {fourth = function() return 'got' end})");
    EXPECT_EQ(read("obj", "fourth"), "got");
    EXPECT_EQ(read("other", "fourth"), "nil");
}

// The notes of missing fields are made again in every table epoch (a frame runs many): once the
// look-up has seen its names, a new epoch's misses cost no allocation.
TEST_F(BindingTest, MissingFieldReadsAllocateNothingOnceWarm)
{
    run(R"(
        local A = createClass('WarmA')
        obj = setmetatable({}, createClass('WarmB', 'WarmA')))");
    lua_State* L = state->getLuaState();
    auto readMisses = [&] {
        advanceTableEpoch();
        for (const char* key : {"missingOne", "aMissingFieldWithALongerName", "missingOne"}) {
            lua_getglobal(L, "obj");
            lua_pushstring(L, key);
            state->getTable(-2);
            EXPECT_TRUE(lua_isnil(L, -1)) << key;
            lua_pop(L, 2);
        }
    };
    for (int i = 0; i < 3; ++i)
        readMisses();
    const long before = allocationCount();
    for (int i = 0; i < 50; ++i)
        readMisses();
    EXPECT_EQ(allocationCount() - before, 0);
}

TEST_F(BindingTest, ParametersByPositionOrName)
{
    auto probe = makeProbe();
    state->getGlobals()["obj"] = probe->getLuaTable();
    EXPECT_EQ(run("return obj:toLocal(5, 7)").toInt(), 507);
    EXPECT_EQ(run("return obj:toLocal{x = 5, y = 7}").toInt(), 507);
    EXPECT_EQ(run("return obj:toLocal{y = 7, x = 5}").toInt(), 507);
    EXPECT_EQ(run("return obj:toLocal{5, 7}").toInt(), 700);
    EXPECT_EQ(run("return obj.toLocal{obj, 1, 2}").toInt(), 102);
    // Without self nothing happens and the result type's default comes back; a table whose named
    // fields are found is not taken for the object.
    EXPECT_EQ(run("return obj.toLocal{__cpp = obj.__cpp, x = 1, y = 2}").toInt(), 0);
    EXPECT_EQ(run("return obj.toLocal(5, 7, 9)").toInt(), 0);
    EXPECT_EQ(run("return obj.getValue()").toInt(), 0);
    EXPECT_TRUE(run("return obj.getValue()").isNumber());
    EXPECT_TRUE(run("return obj.getParent()").isNil());
    // Two parameters with more arguments: the rest arrive as one table.
    EXPECT_EQ(run("return obj:count(1, 2, 3)").toInt(), 3);
    EXPECT_EQ(run("return obj:count({1, 2})").toInt(), 2);
    EXPECT_EQ(run("return obj:count(5)").toInt(), -1);
    // Three parameters, one plain argument: nothing is fetched, as a call without the object.
    EXPECT_EQ(run("return obj:three(5)").toInt(), 0);
    EXPECT_EQ(run("return obj:three(5, 6)").toInt(), 11);
    // A declared default fills a named-argument table that lacks the name.
    EXPECT_EQ(run("return obj:scaled{}").toInt(), 42);
    EXPECT_EQ(run("return obj:scaled{f = 2}").toInt(), 4);
    EXPECT_EQ(run("return obj:scaled{factor = 2, offset = 1}").toInt(), 5);
    EXPECT_EQ(run("return obj:scaled('4', 1)").toInt(), 9);
    EXPECT_EQ(run("return obj:scaled(3)").toInt(), 0);
    EXPECT_EQ(state->getTop(), 0);
}

TEST_F(BindingTest, ForeignPointersAreRefused)
{
    auto probe = makeProbe();
    state->getGlobals()["obj"] = probe->getLuaTable();
    run("setValue = obj.setValue stolen = {__cpp = obj.__cpp}");
    run("setValue(stolen, 3)");
    EXPECT_FLOAT_EQ(probe->value, 3);
    events().clear();
    run("setValue(newproxy(), 4) setValue({__cpp = newproxy()}, 5) setValue({__cpp = 12}, 6) setValue(null, 7)"
        "setValue(io.stdout, 8)");
    EXPECT_FLOAT_EQ(probe->value, 3);
    // An object of another class is refused by the checked cast.
    ProbeNode node;
    state->getGlobals()["node"] = node.getLuaTable();
    run("setValue(node, 9)");
    EXPECT_TRUE(events().empty());
    run("setValue(obj, 12) setValue(node, 13) setValue(obj, 14)");
    EXPECT_EQ(events(), (std::vector<std::string>{"set 12", "set 14"}));
    events().clear();

    // After the object dies, copies of its link lead nowhere.
    const LuaVar table = probe->getLuaTable();
    probe.reset();
    run("setValue(stolen, 10) setValue(obj, 11)");
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(luaObjectToString(table), "<deleted>");
    EXPECT_TRUE(table.rawGet("__deleted").isTrue());
    EXPECT_TRUE(table.getMetatable().isNil());
}

TEST_F(BindingTest, NativeFunctionsAndGarbage)
{
    struct Sentinel {
        explicit Sentinel(bool* flag) : destroyed(flag) {}
        ~Sentinel() { *destroyed = true; }
        bool* destroyed;
    };
    bool destroyed = false;
    {
        auto sentinel = std::make_shared<Sentinel>(&destroyed);
        LuaBinder(state->getGlobals()).method("probeFunction", [sentinel](utf8string a, int b) { return a + "/" + std::to_string(b); });
    }
    EXPECT_EQ(run("return probeFunction('a', '12')").toString(), "a/12");
    EXPECT_EQ(run("return probeFunction{}").toString(), "/0");
    EXPECT_TRUE(global("probeFunction").getClosureWrapper() != nullptr);
    EXPECT_TRUE(global("print").getClosureWrapper() == nullptr);
    run("probeFunction = nil");
    state->collectGarbage();
    EXPECT_TRUE(destroyed);

    // An empty callable binds nil.
    LuaBinder(state->getGlobals()).method("emptyFunction", std::function<void()>());
    EXPECT_TRUE(global("emptyFunction").isNil());
    int calls = 0;
    LuaVar globals = state->getGlobals();
    globals["callback"] = std::function<void()>([&calls] { ++calls; });
    run("callback() callback(1, 2)");
    EXPECT_EQ(calls, 2);
    globals["callback"] = std::function<void()>();
    EXPECT_TRUE(global("callback").isNil());
}

TEST_F(BindingTest, LiveObjectPrintsThroughToString)
{
    run("getClass('Probe').__tostring = function(o) return 'probe' end");
    auto probe = makeProbe();
    state->getGlobals()["obj"] = probe->getLuaTable();
    EXPECT_EQ(run("return tostring(obj)").toString(), "probe");
    EXPECT_EQ(luaObjectToString(probe->getLuaTable()), "");
    // A class declared later copies the metamethods of its base.
    run("createClass('SubProbe', 'Probe') setmetatable(obj, getClass('SubProbe'))");
    EXPECT_EQ(run("return tostring(obj)").toString(), "probe");
    EXPECT_EQ(run("return obj.value").toInt(), 0);
}

} // namespace
} // namespace NX2::test
