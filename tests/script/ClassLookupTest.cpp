// The native class look-up with the notes one table epoch's walks leave for the next: whatever the
// notes let a walk skip, it answers as a walk without them.
#include "ClassFixture.h"
#include "engine/script/ClassLookup.h"

#include <lua.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace NX2::test {
namespace {

using ClassLookupTest = ClassTest;

// Reads the keys of the global object with readClassFields: the values read, "?" for those left
// to script code. The notes know each name by its place in a fixed list.
const std::vector<std::string> g_names = {"nowhere", "inMid", "inRoot", "own", "byGetter", "later", "getter"};

// From the class on (readClassChain) when asked.
std::vector<std::string> readFields(lua_State* L, const char* object, const std::vector<const char*>& names,
                                    ChainNotes* notes, bool fromClass = false)
{
    const int top = lua_gettop(L);
    lua_getglobal(L, object);
    const int owner = lua_gettop(L);
    const int lookupNames = owner + 1;
    for (const char* name : {"__index", "__classIndex", "__getters", "__base"})
        lua_pushstring(L, name);
    std::vector<int> keys;
    std::vector<int> ids;
    for (const char* name : names) {
        lua_pushstring(L, name);
        keys.push_back(lua_gettop(L));
        ids.push_back(static_cast<int>(std::find(g_names.begin(), g_names.end(), name) - g_names.begin()));
    }
    const int results = lua_gettop(L) + 1;
    for (size_t i = 0; i < names.size(); ++i)
        lua_pushnil(L);
    int read = 0;
    if (!fromClass) {
        read = readClassFields(L, owner, lookupNames, keys.data(), static_cast<int>(keys.size()), results, notes,
                               ids.data());
    } else if (lua_getmetatable(L, owner)) {
        read = readClassChain(L, lua_gettop(L), lookupNames, keys.data(), static_cast<int>(keys.size()), results,
                              notes, ids.data());
    }
    std::vector<std::string> answers;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        if (i >= read)
            answers.push_back("?");
        else if (lua_isnil(L, results + i))
            answers.push_back("nil");
        else
            answers.push_back(lua_tostring(L, results + i));
    }
    lua_settop(L, top);
    return answers;
}

// Objects whose chains share their bases, read one after the other in one epoch: each answers with
// the notes of the walks before it as it answers without any notes, and a walk from the class as
// one from the object. The chains: a getter, a value
// and a field that is nowhere; a base reached again from a longer chain; a function look-up part of
// the way; chains longer than a look-up may walk.
TEST_F(ClassLookupTest, NotedWalksAnswerAsWalksWithoutNotes)
{
    run(R"(
        local Root = createClass('NoteRoot')
        rawset(Root, '__getters', {byGetter = function() return 'got' end})
        Root.inRoot = 'root'
        local Mid = createClass('NoteMid', 'NoteRoot')
        Mid.inMid = 'mid'
        createClass('NoteLeafA', 'NoteMid')
        local LeafB = createClass('NoteLeafB', 'NoteMid')
        LeafB.inRoot = 'shadowed'
        rawset(createClass('NoteLeafC', 'NoteLeafA'), '__getters', {inMid = function() return 'leaf getter' end})
        a = setmetatable({}, getClass('NoteLeafA'))
        b = setmetatable({own = 'own'}, LeafB)
        c = setmetatable({}, getClass('NoteLeafC'))
        mid = setmetatable({}, Mid)
        local OddMid = createClass('NoteOddMid', 'NoteRoot')
        setmetatable(OddMid, {__index = function(t, k) return 'asked ' .. k end})
        odd = setmetatable({}, createClass('NoteOdd', 'NoteOddMid'))
        local deepClasses, base = {}, Root
        for i = 1, 100 do
            local class = setmetatable({__base = base}, {__index = base})
            rawset(class, '__index', rawget(Root, '__index'))
            rawset(class, '__classIndex', rawget(Root, '__classIndex'))
            deepClasses[i], base = class, class
        end
        shallow = setmetatable({}, deepClasses[20])
        deeper = setmetatable({}, deepClasses[30])
        atTheEdge = setmetatable({}, deepClasses[99])
        deep = setmetatable({}, deepClasses[100]))");
    lua_State* L = state->getLuaState();
    const std::vector<std::vector<const char*>> keySets = {
        {"nowhere", "inMid", "inRoot"},
        {"nowhere", "own"},
        {"inRoot", "byGetter", "nowhere"},
        {"nowhere"},
    };
    const char* objects[] = {"a", "b", "c", "mid", "a", "odd", "shallow", "deeper", "atTheEdge", "deep", "b"};
    ChainNotes notes;
    for (int round = 0; round < 2; ++round) {
        for (const auto& names : keySets) {
            for (const char* object : objects) {
                SCOPED_TRACE(std::string(object) + " with " + names[0] + ", round " + std::to_string(round));
                const std::vector<std::string> plain = readFields(L, object, names, nullptr);
                EXPECT_EQ(readFields(L, object, names, &notes), plain);
                // Starting at the class reads the same where the object holds none of the names.
                if (std::string(object) != "b") {
                    EXPECT_EQ(readFields(L, object, names, &notes, true), plain);
                }
            }
        }
    }
    // Spot checks that the walks without notes read what a script read gives.
    EXPECT_EQ(readFields(L, "c", {"inMid", "inRoot"}, &notes), (std::vector<std::string>{"?", "?"}));
    EXPECT_EQ(readFields(L, "b", {"inRoot", "own", "nowhere"}, &notes),
              (std::vector<std::string>{"shadowed", "own", "nil"}));
    EXPECT_EQ(readFields(L, "deep", {"nowhere"}, &notes), (std::vector<std::string>{"?"}));
    EXPECT_EQ(readFields(L, "atTheEdge", {"inRoot"}, &notes), (std::vector<std::string>{"root"}));
}

// A note lasts one epoch: a base class's field that a script adds, raw or not, and a getter it
// gives the base, a class cut from its base and a field the engine writes show at the next read, for
// the class whose walk made the note and for another.
TEST_F(ClassLookupTest, NotesNeverOutliveAChangeOfTheChain)
{
    run(R"(
        createClass('ChangeBase')
        first = setmetatable({}, createClass('ChangeFirst', 'ChangeBase'))
        second = setmetatable({}, createClass('ChangeSecond', 'ChangeBase')))");
    lua_State* L = state->getLuaState();
    ChainNotes notes;
    const std::vector<const char*> names = {"later", "getter"};
    using Answers = std::vector<std::string>;
    EXPECT_EQ(readFields(L, "first", names, &notes), (Answers{"nil", "nil"}));
    EXPECT_EQ(readFields(L, "second", names, &notes), (Answers{"nil", "nil"}));
    run("rawset(getClass('ChangeBase'), 'later', 'raw')");
    EXPECT_EQ(readFields(L, "second", names, &notes), (Answers{"raw", "nil"}));
    EXPECT_EQ(readFields(L, "first", names, &notes), (Answers{"raw", "nil"}));
    run("getClass('ChangeBase').later = nil");
    EXPECT_EQ(readFields(L, "first", names, &notes), (Answers{"nil", "nil"}));
    run("rawset(getClass('ChangeBase'), '__getters', {getter = function() return 'got' end})");
    EXPECT_EQ(readFields(L, "second", names, &notes), (Answers{"nil", "?"}));
    run("setmetatable(getClass('ChangeFirst'), nil) rawset(getClass('ChangeFirst'), '__base', nil)");
    EXPECT_EQ(readFields(L, "first", names, &notes), (Answers{"nil", "nil"}));
    global("getClass").call(utf8string("ChangeSecond"))["later"] = LuaVar(state.get(), "by the engine");
    EXPECT_EQ(readFields(L, "second", names, &notes), (Answers{"by the engine", "?"}));
}

// What a finished walk found absent along a chain outlives the epoch while the chain stands, and no
// longer: a store into any of its classes, their getter tables or their metatables, raw or not, by a
// script or by the engine, or another metatable, and the next read walks again and sees the change.
TEST_F(ClassLookupTest, AChainsAbsentNamesLastWhileTheChainStands)
{
    const char* setup = R"(
        local Root = createClass('StandRoot')
        rawset(Root, '__getters', {})
        createClass('StandMid', 'StandRoot')
        object = setmetatable({}, createClass('StandLeaf', 'StandMid')))";
    using Answers = std::vector<std::string>;
    struct Change {
        const char* script;
        Answers answers;
    };
    const Change changes[] = {
        {"rawset(getClass('StandRoot'), 'later', 'raw')", {"raw", "nil"}},
        {"getClass('StandMid').later = 'assigned'", {"assigned", "nil"}},
        {"rawget(getClass('StandRoot'), '__getters').getter = function() return 'got' end", {"nil", "?"}},
        {"getmetatable(getClass('StandLeaf')).__index = setmetatable({later = 'other base'}, "
         "{__index = getClass('StandMid')})",
         {"other base", "nil"}},
        {"setmetatable(getClass('StandLeaf'), {__index = {getter = 'swapped'}})", {"nil", "swapped"}},
        {"", {"by the engine", "nil"}},
    };
    int round = 0;
    // Each change on classes of its own.
    auto own = [&round](std::string script) {
        for (size_t at = script.find("Stand"); at != std::string::npos; at = script.find("Stand", at + 1))
            script.insert(at + 5, std::to_string(round));
        return script;
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.script);
        ++round;
        run(own(setup).c_str());
        lua_State* L = state->getLuaState();
        ChainNotes notes;
        const std::vector<const char*> names = {"later", "getter"};
        EXPECT_EQ(readFields(L, "object", names, &notes), (Answers{"nil", "nil"}));
        // The engine's own reads keep what they learn of the chain as well.
        auto engineReads = [&] {
            Answers answers;
            for (const char* name : names) {
                const LuaVar value = global("object")[name].toLuaVar();
                answers.push_back(value.isString() ? value.toString().str() : "nil");
            }
            return answers;
        };
        EXPECT_EQ(engineReads(), (Answers{"nil", "nil"}));
        lua_getglobal(L, "getClass");
        lua_pushstring(L, own("StandLeaf").c_str());
        lua_call(L, 1, 1);
        const void* leaf = lua_topointer(L, -1);
        lua_pop(L, 1);
        // Script code ran since: the epoch's notes are gone, the chain's findings are not.
        run("local unrelated = {} unrelated.field = 1");
        const uint32_t bothNames = (1u << 5) | (1u << 6);
        EXPECT_EQ(notes.absentAlongChain(leaf), bothNames);
        EXPECT_EQ(readFields(L, "object", names, &notes), (Answers{"nil", "nil"}));
        EXPECT_EQ(engineReads(), (Answers{"nil", "nil"}));
        if (*change.script)
            run(own(change.script).c_str());
        else
            global("getClass").call(utf8string(own("StandRoot")))["later"] = LuaVar(state.get(), "by the engine");
        EXPECT_EQ(notes.absentAlongChain(leaf), 0u);
        EXPECT_EQ(readFields(L, "object", names, &notes), change.answers);
        run("scriptReads = {tostring(object.later), tostring(object.getter)}");
        EXPECT_EQ(engineReads(), (Answers{global("scriptReads")[1].toString().str(),
                                          global("scriptReads")[2].toString().str()}));
        EXPECT_EQ(readFields(L, "object", names, nullptr), change.answers);
    }
}

// The collector takes entries out of a class table whose values are weak without a store: a base
// gone so is gone for every reader, the script's accessors, the engine's reads and the notes, and
// none of them reads the table it was (the address checker sees any such read).
TEST_F(ClassLookupTest, ABaseTheCollectorTookIsGoneForEveryReader)
{
    run(R"(
        local Mid = createClass('WeakMid')
        local Derived = createClass('WeakDerived', 'WeakMid')
        rawset(Mid, '__base', {__getters = {y = function() return 'lost' end}})
        setmetatable(Mid, {__mode = 'v'})
        obj = setmetatable({}, Derived)
        function scriptReads() return tostring(obj.y) .. ' ' .. tostring(obj.nowhere) end)");
    lua_State* L = state->getLuaState();
    ChainNotes notes;
    using Answers = std::vector<std::string>;
    auto engineRead = [&](const char* name) {
        const LuaVar value = global("obj")[name].toLuaVar();
        return value.isString() ? value.toString().str() : "nil";
    };
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(run("return scriptReads()").toString().str(), "lost nil");
        EXPECT_EQ(readFields(L, "obj", {"nowhere"}, &notes), (Answers{"nil"}));
        EXPECT_EQ(engineRead("nowhere"), "nil");
    }
    run("collectgarbage() collectgarbage()");
    EXPECT_EQ(run("return scriptReads()").toString().str(), "nil nil");
    EXPECT_EQ(readFields(L, "obj", {"nowhere", "y"}, &notes), (Answers{"nil", "nil"}));
    EXPECT_EQ(engineRead("nowhere"), "nil");
    EXPECT_EQ(engineRead("y"), "nil");
}

// A class every script has let go and the collector took leaves no record that a table made since
// at its address could pass for.
TEST_F(ClassLookupTest, NoTableMadeAfterAClassWentIsAnsweredForIt)
{
    run(R"(
        local Base = createClass('GoneBase')
        rawset(Base, '__getters', {})
        object = setmetatable({}, createClass('Gone', 'GoneBase'))
        goneMetatable = getmetatable(getClass('Gone')))");
    lua_State* L = state->getLuaState();
    ChainNotes notes;
    EXPECT_EQ(readFields(L, "object", {"later"}, &notes), (std::vector<std::string>{"nil"}));
    run("object = nil debug.getregistry().nxClasses.Gone = nil collectgarbage() collectgarbage()");
    lua_newtable(L);
    const int made = lua_gettop(L);
    for (int i = 1; i <= 2000; ++i) {
        lua_newtable(L);
        lua_getglobal(L, "goneMetatable");
        lua_setmetatable(L, -2);
        EXPECT_EQ(notes.absentAlongChain(lua_topointer(L, -1)), 0u);
        lua_rawseti(L, made, i);
    }
    lua_settop(L, made - 1);
}

} // namespace
} // namespace NX2::test
