/*
 * Pins down LuaVar and its slot type LuaTableRef. It covers empty and nil values and copies, truth
 * tests and conversions, typed readers that keep defaults, alternative keys split by '|', clamping
 * numbers to int, building nested tables by indexing, catching metamethod errors, iteration, debug
 * strings, metatables, and giving back registry references. The last two cases close a state while
 * values still refer to it, then build a new state at its address. Since each value holds a
 * reference in its state's registry, most cases end by checking that the stack is empty.
 */
#include "ScriptFixture.h"

#include "engine/app/Log.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaObject.h"

#include <lua.hpp>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace NX2::test {
namespace {

using LuaVarTest = ScriptTest;

TEST_F(LuaVarTest, EmptyNilAndCopies)
{
    LuaVar empty;
    // A default value has no state and the NoValue reference, and a copy keeps that.
    EXPECT_EQ(empty.getRef(), LuaVar::NoValue);
    EXPECT_EQ(LuaVar(empty).getRef(), LuaVar::NoValue);

    LuaVar emptyWithState;
    // After reset to a state, an empty value holds NilRef, and its copy shares the state.
    emptyWithState.reset(state.get());
    const LuaVar copy(emptyWithState);
    EXPECT_EQ(copy.getRef(), LuaVar::NilRef);
    EXPECT_EQ(copy.getState(), state.get());

    LuaVar table = state->newTable();
    // Assigning a default LuaVar to a value that has a state gives NilRef, not NoValue.
    table = LuaVar();
    EXPECT_EQ(table.getRef(), LuaVar::NilRef);

    LuaVar shared = state->newTable();
    // Copies alias the same table but hold separate references.
    LuaVar alias = shared;
    alias["x"] = 3;
    EXPECT_EQ(shared["x"].toInt(), 3);
    EXPECT_NE(alias.getRef(), shared.getRef());

    // Both kinds of empty value answer every query with false, zero or nil.
    for (const LuaVar* value : {static_cast<const LuaVar*>(&empty), &copy}) {
        EXPECT_FALSE(value->isTable());
        EXPECT_FALSE(value->isTrue());
        EXPECT_FALSE(value->isNumber());
        EXPECT_EQ(value->length(), 0);
        EXPECT_EQ(value->countEntries(), 0);
        EXPECT_FALSE(value->getFirstOf("a").isTrue());
    }
}

TEST_F(LuaVarTest, TruthAndConversions)
{
    struct Case {
        const char* expression;
        bool isTrue;
        bool toBool;
        double toNumber;
        double toDouble;
        const char* toString;
        const char* display;
    };
    const Case cases[] = {
        {"0", true, false, 0, 0, "0", "0"},
        {"-1", true, true, -1, -1, "-1", "-1"},
        {"''", true, false, 0, 0, "", ""},
        {"'true'", true, true, 0, 0, "true", "true"},
        {"'yes'", true, false, 0, 0, "yes", "yes"},
        {"'0x10'", true, false, 16, 0, "0x10", "0x10"},
        {"' 12 '", true, false, 12, 12, " 12 ", " 12 "},
        {"'12abc'", true, false, 0, 12, "12abc", "12abc"},
        {"true", true, true, 0, 1, "", "true"},
        {"false", false, false, 0, 0, "", "false"},
        {"nil", false, false, 0, 0, "", ""},
        {"{}", true, false, 0, 0, "", ""},
        {"2.5", true, true, 2.5, 2.5, "2.5", "2.5"},
        {"100", true, true, 100, 100, "100", "100"},
        {"1/3", true, true, 1.0 / 3, 1.0 / 3, "0.33333333333333", "0.333333"},
        {"0/0", true, true, NAN, NAN, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const LuaVar value = run(("return " + std::string(c.expression)).c_str());
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(value.isTrue(), c.isTrue);
        EXPECT_EQ(value.toBool(), c.toBool);
        // NaN never compares equal, so only its NaN-ness and a toInt of 0 are checked.
        if (std::isnan(c.toNumber)) {
            EXPECT_TRUE(std::isnan(value.toNumber()));
            EXPECT_EQ(value.toInt(), 0);
            continue;
        }
        EXPECT_DOUBLE_EQ(value.toNumber(), c.toNumber);
        EXPECT_DOUBLE_EQ(value.toDouble(), c.toDouble);
        EXPECT_EQ(value.toString(), c.toString);
        EXPECT_EQ(value.toDisplayString(), c.display);
    }
    // toInt truncates toward zero: -7.9 gives -7.
    EXPECT_EQ(run("return -7.9").toInt(), -7);
    // The number stays a number after being read as text.
    const LuaVar number = run("return 42");
    EXPECT_EQ(number.toString(), "42");
    EXPECT_TRUE(number.isNumber());
    // toCString gives null for a number instead of converting it.
    EXPECT_EQ(number.toCString(), nullptr);
    const LuaVar text = run("return 'abc'");
    EXPECT_STREQ(text.toCString(), "abc");
}

TEST_F(LuaVarTest, TypeTests)
{
    EXPECT_TRUE(run("return 'x'").isString());
    EXPECT_FALSE(run("return 1").isString());
    EXPECT_FALSE(run("return '1'").isNumber());
    // isCFunction holds only for native functions. isCallable accepts Lua functions and tables
    // whose __call is a function, but not a __call holding a number.
    EXPECT_TRUE(run("return print").isCFunction());
    EXPECT_FALSE(run("return function() end").isCFunction());
    EXPECT_TRUE(run("return function() end").isCallable());
    EXPECT_TRUE(run("return setmetatable({}, {__call = function() return 1 end})").isCallable());
    EXPECT_FALSE(run("return setmetatable({}, {__call = 5})").isCallable());
    EXPECT_FALSE(run("return {}").isCallable());
    EXPECT_EQ(run("return 'x'").typeName(), "string");
    EXPECT_EQ(run("return nil").typeName(), "nil");
}

TEST_F(LuaVarTest, Equality)
{
    const LuaVar one = run("return 1");
    EXPECT_TRUE(one == 1);
    // Comparing with C++ values goes by type and value, so 1 does not equal "1".
    EXPECT_FALSE(one == "1");
    EXPECT_TRUE(run("return 'a'") == "a");
    EXPECT_TRUE(run("return true") == true);
    EXPECT_TRUE(run("return nil") == LuaVar());
    // A user __eq is honoured; one that raises is caught, its output captured, and the values
    // count as unequal.
    run("mt = {__eq = function() return true end} a = setmetatable({}, mt) b = setmetatable({}, mt)");
    EXPECT_TRUE(global("a") == global("b"));
    run("bad = {__eq = function() error('no') end} c = setmetatable({}, bad) d = setmetatable({}, bad)");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(global("c") == global("d"));
    testing::internal::GetCapturedStdout();
}

TEST_F(LuaVarTest, KeysWithAlternatives)
{
    const LuaVar onlyTime = run("return {time = 5}");
    // getFirstOf tries the whole key first, then each '|' piece in order, and returns the first
    // non-nil. With time 5 and duration 7, "duration|time" gives 7, while a literal
    // "duration|time" key wins with 9. Empty pieces are skipped.
    EXPECT_EQ(onlyTime.getFirstOf("duration|time").toInt(), 5);
    const LuaVar both = run("return {time = 5, duration = 7}");
    EXPECT_EQ(both.getFirstOf("duration|time").toInt(), 7);
    const LuaVar literal = run("return {time = 5, duration = 7, ['duration|time'] = 9}");
    EXPECT_EQ(literal.getFirstOf("duration|time").toInt(), 9);
    const LuaVar neither = run("return {other = 1}");
    EXPECT_TRUE(neither.getFirstOf("|duration||time|").isNil());
    EXPECT_EQ(neither.getFirstOf("|duration||other|").toInt(), 1);

    const char* const styles[] = {"ok", "yes_no", nullptr};
    // getEnumField returns the index, in the null-terminated list, of the matching name: 1 for
    // "yes_no". Matching is case-sensitive, and no match gives -1.
    EXPECT_EQ(run("return {style = 'yes_no'}").getEnumField("kind|style", styles), 1);
    EXPECT_EQ(run("return {style = 'YES_NO'}").getEnumField("style", styles), -1);
}

// Every conversion of a script number to int goes one way: beyond the range it stays at its ends;
// NaN leaves an int field its default, with a line naming the key.
TEST_F(LuaVarTest, NumbersBeyondTheIntRangeSaturateAndNaNKeepsTheDefault)
{
    struct Case {
        const char* expression;
        int expected; // with 99 as the field's default
        bool logged;
    };
    // Values that truncate into range, such as 2147483647.9 and -2147483648.9, convert silently.
    // Anything that truncates outside the range clamps to INT_MAX or INT_MIN and logs a line. NaN
    // keeps the default 99.
    const Case cases[] = {
        {"1e308", INT_MAX, true},         {"1e999", INT_MAX, true},           {"-1e999", INT_MIN, true},
        {"-1e12", INT_MIN, true},         {"2147483647.9", INT_MAX, false},   {"2147483648", INT_MAX, true},
        {"-2147483648.9", INT_MIN, false}, {"-2147483649", INT_MIN, true},    {"-7.9", -7, false},
        {"0/0", 99, true},
    };
    std::vector<std::string> lines;
    setLogHook([&lines](const utf8string& line) { lines.push_back(line.str()); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        lines.clear();
        const LuaVar table = run((std::string("return { _money = ") + c.expression + ", list = { " + c.expression + " } }").c_str());
        int field = 99;
        // readInt returns false only for NaN, where the default stays; a clamped value still
        // counts as read.
        EXPECT_EQ(table.readInt("_money", field), c.expected != 99 || !c.logged);
        EXPECT_EQ(field, c.expected);
        int item = 99;
        table["list"].toLuaVar().getIntAt(1, item);
        EXPECT_EQ(item, c.expected);
        // Each logged case gives two lines, one from readInt and one from getIntAt, and the first
        // names the key in quotes.
        ASSERT_EQ(lines.size(), c.logged ? 2u : 0u);
        if (c.logged) {
            EXPECT_NE(lines[0].find("'_money'"), std::string::npos) << lines[0];
        }
        // Without a field there is no default: NaN reads as 0.
        EXPECT_EQ(table["_money"].toInt(), c.expected == 99 ? 0 : c.expected);
        EXPECT_EQ(numberToInt(table["_money"].toLuaVar().toNumber()), c.expected == 99 ? 0 : c.expected);
    }
    setLogHook(nullptr);
    // Bound functions take their int arguments through the same conversion, and every number that
    // did not fit is counted.
    std::vector<int> got;
    // takeInt is bound on the globals. 1e308, -1e308 and NaN do not fit and raise the counter by
    // three; 12.5 truncates to 12 without being counted.
    LuaBinder(state->getGlobals()).method("takeInt", [&got](int value) { got.push_back(value); });
    const uint64_t before = countNumbersNotFittingInt();
    run("takeInt(1e308) takeInt(-1e308) takeInt(0/0) takeInt(12.5)");
    EXPECT_EQ(got, (std::vector<int>{INT_MAX, INT_MIN, 0, 12}));
    EXPECT_EQ(countNumbersNotFittingInt(), before + 3);
}

TEST_F(LuaVarTest, TypedReadersKeepDefaults)
{
    const LuaVar t = run("return {n = 7.9, s = '7', b = false, list = {3, 'x', true, 2.5}}");
    int i = -1;
    // readInt refuses the string "7" and keeps -1 but truncates 7.9 to 7; readString refuses a
    // number; readFloat accepts '|' alternatives.
    EXPECT_FALSE(t.readInt("s", i));
    EXPECT_EQ(i, -1);
    EXPECT_TRUE(t.readInt("n", i));
    EXPECT_EQ(i, 7);
    utf8string s = "default";
    EXPECT_FALSE(t.readString("n", s));
    EXPECT_EQ(s, "default");
    EXPECT_TRUE(t.readString("s", s));
    EXPECT_EQ(s, "7");
    bool b = true;
    EXPECT_FALSE(t.readBool("missing", b));
    EXPECT_TRUE(t.readBool("b", b));
    EXPECT_FALSE(b);
    float f = 0;
    EXPECT_TRUE(t.readFloat("missing|n", f));
    EXPECT_FLOAT_EQ(f, 7.9f);

    // The index readers follow the same typing: getIntAt fails on "x", tryGetStringAt takes it,
    // and reading past the end fails.
    const LuaVar list = t["list"].toLuaVar();
    EXPECT_TRUE(list.getIntAt(1, i));
    EXPECT_EQ(i, 3);
    EXPECT_FALSE(list.getIntAt(2, i));
    EXPECT_TRUE(list.tryGetStringAt(2, s));
    EXPECT_EQ(s, "x");
    EXPECT_TRUE(list.getBoolAt(3, b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(list.readFloatAt(4, f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_FALSE(list.readFloatAt(9, f));
}

// A slot read as a boolean only when it holds one; a slot compared with a text only matches a string.
TEST_F(LuaVarTest, SlotsReadBooleansAndTextsOnlyOfTheirOwnType)
{
    const LuaVar t = run("return {yes = true, no = false, one = 1, word = 'true', sub = {}, text = 'message'}");
    struct Case {
        const char* key;
        bool read;
        bool value;
    };
    // Only real booleans are read. The number 1, the string "true", a table and a missing key all
    // return false and leave out at true.
    for (const Case& c : {Case{"yes", true, true}, Case{"no", true, false}, Case{"one", false, true},
                          Case{"word", false, true}, Case{"missing", false, true}, Case{"sub", false, true}}) {
        bool out = true;
        EXPECT_EQ(t[c.key].tryGetBool(out), c.read) << c.key;
        EXPECT_EQ(out, c.value) << c.key;
    }
    // Comparing with text is case-sensitive and never matches a number or a missing slot, not even
    // "" against nil.
    EXPECT_TRUE(t["text"] == "message");
    EXPECT_FALSE(t["text"] == "Message");
    EXPECT_FALSE(t["one"] == "1");
    EXPECT_FALSE(t["missing"] == "");
}

TEST_F(LuaVarTest, IndexingBuildsNestedTables)
{
    LuaVar value;
    value.reset(state.get());
    // Indexing a non-const nil value builds the missing tables on the way, so value and value["a"]
    // both become tables.
    value.setNil();
    value["a"]["b"] = 5;
    EXPECT_TRUE(value.isTable());
    EXPECT_TRUE(value["a"].isTable());
    EXPECT_EQ(value["a"]["b"].toInt(), 5);

    LuaVar number = run("return 3");
    // A number is not turned into a table: the write is dropped and the read gives nil.
    number["x"] = 1;
    EXPECT_TRUE(number.isNumber());
    EXPECT_TRUE(number["x"].isNil());

    // Const access creates nothing.
    const LuaVar nil = run("return nil");
    EXPECT_TRUE(nil["x"].isNil());
    EXPECT_TRUE(nil.isNil());
    // Const indexing of nil creates nothing, and at(1) on it yields a value with no state.
    EXPECT_TRUE(nil.at(1).getState() == nullptr);

    // A positional write, append and appendNewTable fill indices 1, 2 and 3 in turn;
    // appendNewTable returns the new table so it can be filled afterwards.
    value[1] = "one";
    value.append(utf8string("two"));
    LuaVar inner = value.appendNewTable();
    inner["deep"] = true;
    EXPECT_EQ(value.length(), 3);
    EXPECT_EQ(value.at(2).toString(), "two");
    EXPECT_TRUE(value[3]["deep"].isTrue());
    EXPECT_EQ(state->getTop(), 0);
}

TEST_F(LuaVarTest, MetamethodErrorsNeverEscape)
{
    // Each error names its key: the log would sum up a message repeated more than a few times.
    run("hostile = setmetatable({}, {__index = function(t, k) error('read ' .. k) end,"
        " __newindex = function() error('write') end})"
        " proxy = setmetatable({}, {__index = function(t, k) return k .. '!' end})");
    LuaVar hostile = global("hostile");
    testing::internal::CaptureStderr();
    // Reading, writing and getFirstOf through the failing metamethods all return quietly, each
    // printing its traceback on stderr.
    EXPECT_TRUE(hostile["x"].isNil());
    hostile["y"] = 5;
    EXPECT_TRUE(hostile.getFirstOf("a|b").isNil());
    const std::string printed = testing::internal::GetCapturedStderr();
    // One for the read, one for the write, three for the whole key and its two pieces.
    EXPECT_EQ(countOf(printed, "stack traceback:"), 5);
    // A working __index function is followed, so reading "k" gives "k!".
    EXPECT_EQ(global("proxy")["k"].toString(), "k!");
    // getFirstOf on a boolean gives nil, while indexing a string reaches the string library, so
    // "len" is a function.
    EXPECT_TRUE(run("return true").getFirstOf("x").isNil());
    EXPECT_EQ(run("return 'abc'")["len"].toLuaVar().isFunction(), true);
    EXPECT_EQ(state->getTop(), 0);
}

TEST_F(LuaVarTest, Iteration)
{
    const LuaVar nil = run("return nil");
    // A nil value iterates as an empty range, and a non-table value's begin equals any end.
    EXPECT_TRUE(nil.begin() == nil.end());
    int pairs = 0;
    for (const auto& pair : nil) {
        (void)pair;
        ++pairs;
    }
    EXPECT_EQ(pairs, 0);

    const LuaVar t = run("return {a = 1, b = 2, 3}");
    int sum = 0;
    // Iteration visits array and hash pairs alike: three pairs summing 1 + 2 + 3 = 6.
    for (const auto& pair : t) {
        sum += pair.value.toInt();
        ++pairs;
    }
    EXPECT_EQ(pairs, 3);
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(t.countEntries(), 3);
    EXPECT_TRUE(run("return 5").begin() == t.end());
    EXPECT_EQ(state->getTop(), 0);
}

TEST_F(LuaVarTest, DebugStringShowsTwoLevels)
{
    const LuaVar t = run("return {inner = {deepest = {}}}");
    // Two table levels are expanded and the third shows as {..table..}. A table key prints as
    // {table}, and functions and light userdata print only their kind.
    EXPECT_EQ(t.toDebugString(), "{\n\t\"inner\" = {\n\t\t\"deepest\" = {..table..}\n\t}\n}");
    EXPECT_EQ(run("return {[{}] = 1.5}").toDebugString(), "{\n\t{table} = 1.5\n}");
    EXPECT_EQ(run("return print").toDebugString(), "<C function>");
    EXPECT_EQ(run("return function() end").toDebugString(), "<Lua function>");
    EXPECT_EQ(run("return null").toDebugString(), "<light user data>");
    EXPECT_EQ(run("return nil").toDebugString(), "<nil>");
    EXPECT_EQ(run("return 'x'").toDebugString(), "\"x\"");
}

TEST_F(LuaVarTest, MetatablesAndNativeLinks)
{
    LuaVar t = state->newTable();
    // Without a metatable the result has no state. getOrCreateMetatable makes one and attaches it,
    // and setMetatable with an empty LuaVar removes it again.
    EXPECT_EQ(t.getMetatable().getState(), nullptr);
    LuaVar mt = t.getOrCreateMetatable();
    EXPECT_TRUE(mt.isTable());
    EXPECT_TRUE(t.getMetatable() == mt);
    t.setMetatable(LuaVar());
    EXPECT_TRUE(t.getMetatable().isNil());

    // Numbers share one metatable per type: never set one from here.
    LuaVar number = run("return 1");
    // The call has no effect on a number, so getmetatable(1) stays nil.
    number.setMetatable(mt);
    EXPECT_TRUE(run("return getmetatable(1) == nil").isTrue());

    int object = 0;
    // getCppPointer reads the light userdata stored under __cpp; after nullptr is written it reads
    // back as null.
    t["__cpp"].setPointer(&object);
    EXPECT_EQ(t.getCppPointer(), &object);
    EXPECT_TRUE(t.getRawCpp().isLightUserdata());
    t["__cpp"].setPointer(nullptr);
    EXPECT_EQ(t.getCppPointer(), nullptr);

    // Repeated getGetters calls return the same table.
    LuaVar getters = t.getGetters();
    EXPECT_TRUE(getters.isTable());
    EXPECT_TRUE(t.getGetters() == getters);
}

TEST_F(LuaVarTest, ExpressionsAndRunWithSelf)
{
    run("module = {hook = function() return 'hooked' end}");
    LuaVar desc = run("return {onShow = 'module.hook', onHide = '1 + 1', onClose = 'no such'}");
    // After evaluation onShow, written as a dotted path, holds something callable, while onHide
    // keeps its text "1 + 1".
    evaluateLuaExpression(desc, "onShow");
    evaluateLuaExpression(desc, "onHide");
    EXPECT_TRUE(desc["onShow"].isCallable());
    EXPECT_EQ(desc["onHide"].toString(), "1 + 1");

    LuaVar self = state->newTable();
    // runWithSelf runs the code with self bound to the table: the function it returns gives that
    // table back, and _this is nil afterwards.
    const LuaVar function = self.runWithSelf("return function() return self end");
    EXPECT_TRUE(function.call() == self);
    EXPECT_TRUE(global("_this").isNil());
}

// A slot's readers see what a copy of its value would.
TEST_F(LuaVarTest, SlotReadersMatchTheValueTheyRead)
{
    const LuaVar t = run("return {no = false, yes = true, zero = 0, half = 1.5, numeric = '2.5', word = 'true',"
                         " text = 'text', sub = {}, fn = print, nan = 0/0,"
                         " callable = setmetatable({}, {__call = function() end})}");
    run("proxied = setmetatable({}, {__index = function(t, k) return k == 'made' and 7 or nil end})");
    const LuaVar proxied = global("proxied");
    // The slots cover booleans, numbers, numeric and word strings, a table, a C function, NaN, a
    // callable table, missing keys, keys served by __index, a slot on an empty value and one on a
    // number.
    const LuaTableRef slots[] = {t["no"], t["yes"], t["zero"], t["half"], t["numeric"], t["word"], t["text"],
                                 t["sub"], t["fn"], t["nan"], t["callable"], t["missing"], proxied["made"],
                                 proxied["other"], LuaVar()["x"], run("return 3")["x"]};
    for (const LuaTableRef& slot : slots) {
        const LuaVar value = slot.toLuaVar();
        const std::string key = slot.getKey().toString().str();
        EXPECT_EQ(slot.isNil(), value.isNil()) << key;
        EXPECT_EQ(slot.isTrue(), value.isTrue()) << key;
        EXPECT_EQ(slot.isNumber(), value.isNumber()) << key;
        EXPECT_EQ(slot.isString(), value.isString()) << key;
        EXPECT_EQ(slot.isTable(), value.isTable()) << key;
        EXPECT_EQ(slot.isCallable(), value.isCallable()) << key;
        EXPECT_EQ(slot.toBool(), value.toBool()) << key;
        EXPECT_EQ(slot.toInt(), value.toInt()) << key;
        // NaN is mapped to 1 on both sides so the comparison can hold.
        EXPECT_EQ(std::isnan(slot.toFloat()) ? 1.0f : slot.toFloat(),
                  std::isnan(value.toFloat()) ? 1.0f : value.toFloat()) << key;
        EXPECT_EQ(slot.toString(), value.toString()) << key;
        EXPECT_EQ(slot == "text", value == "text") << key;
        // A slot compared with its own value must agree with value == value, whatever that gives,
        // NaN included.
        EXPECT_EQ(slot == value, value == value) << key;
        bool fromSlot = false;
        EXPECT_EQ(slot.tryGetBool(fromSlot), value.isBoolean()) << key;
        EXPECT_EQ(fromSlot, value.isBoolean() && value.isTrue()) << key;
    }
    EXPECT_EQ(state->getTop(), 0);
}

// A slot owns its table and its key: neither the table's holder nor the key's bytes need outlive it.
TEST_F(LuaVarTest, SlotsKeptPastTheirExpressionReadTheirTableAndKey)
{
    // A 60-byte key, a key with an embedded zero, and a char array overwritten after use show that
    // each slot keeps its own key.
    const std::string longKey(60, 'k');
    const std::string code = "return {name = 'first', ['a\\0b'] = 'zero', " + longKey + " = 'long', n = {}}";
    char key[] = "name";
    // The table from run is a temporary; the slot alone keeps it alive through the garbage
    // collection below.
    LuaTableRef kept = run(code.c_str())[key];
    // The lambda's table holder ends before the slot is read.
    LuaTableRef keptLong = [&] {
        const LuaVar table = kept.getTable();
        return table[longKey.c_str()];
    }();
    LuaTableRef keptZero = kept.getTable()[utf8string("a\0b", 3)];
    std::strcpy(key, "xxxx");
    run("collectgarbage()");
    EXPECT_EQ(kept.toString(), "first");
    EXPECT_EQ(keptLong.toString(), "long");
    EXPECT_EQ(keptZero.toString(), "zero");
    EXPECT_TRUE(kept.getKey() == "name");
    EXPECT_EQ(keptLong.getKey().toString().str(), longKey);

    // Assigning to a slot writes through to its table, and a copy of the slot reads the same
    // entry.
    kept = "second";
    const LuaTableRef copy = kept;
    EXPECT_EQ(copy.toString(), "second");
    EXPECT_EQ(kept.getTable()["name"].toString(), "second");
    // Assigning 4 through a chain of missing keys creates deeper under the existing n, and deepest
    // inside it.
    LuaTableRef nested = kept.getTable()["n"]["deeper"]["deepest"];
    nested = 4;
    EXPECT_EQ(kept.getTable()["n"]["deeper"]["deepest"].toInt(), 4);
    EXPECT_EQ(state->getTop(), 0);
}

// Every reference a read or a write takes is given back.
TEST_F(LuaVarTest, ReadsAndWritesLeaveTheRegistryAsTheyFoundIt)
{
    lua_State* L = state->getLuaState();
    // Released references hold the numbers of the free list; held ones hold the values.
    const auto heldReferences = [L] {
        int count = 0;
        lua_pushnil(L);
        // Walks the whole registry with lua_next, popping each value and keeping the key for the
        // next step.
        while (lua_next(L, LUA_REGISTRYINDEX)) {
            count += lua_type(L, -1) != LUA_TNUMBER;
            lua_pop(L, 1);
        }
        return count;
    };
    LuaVar t = run("return {name = 'x', flag = true, n = 2, f = function(self, v) return v end, sub = {}}");
    const int before = heldReferences();
    const std::string longKey(50, 'q');
    // 200 rounds of reads, comparisons, calls, alternative keys, nested writes, slot-to-slot
    // copies and pushArg; holding one extra reference per operation would show as hundreds of
    // surplus entries.
    for (int i = 0; i < 200; ++i) {
        const LuaVar& view = t;
        EXPECT_EQ(view["name"].toString(), "x");
        EXPECT_TRUE(view["name"] == "x");
        EXPECT_TRUE(view["flag"].toLuaVar() == true);
        EXPECT_EQ(view[utf8string("n")].toInt(), 2);
        EXPECT_TRUE(view[longKey.c_str()].isNil());
        EXPECT_TRUE(view["name"].getKey() == "name");
        EXPECT_EQ(view["f"].callWith(i).toInt(), i);
        int n = 0;
        EXPECT_TRUE(view.readInt("missing|n", n));
        t["sub"]["made"]["count"] = i;
        // Assigning one slot to another copies the value across.
        t["written"] = view["name"];
        LuaVar::pushArg(state.get(), view["sub"]);
        lua_pop(L, 1);
    }
    EXPECT_EQ(heldReferences(), before);
    EXPECT_EQ(state->getTop(), 0);
}

// Values kept past the close of their state (its memory gone): each reads as nil, writes and calls
// do nothing, a copy made now is empty too, and each is let go touching nothing of the state; a
// debug build says so once.
TEST_F(LuaVarTest, ValuesKeptPastTheCloseOfTheirStateReadAsNilAndTouchNothing)
{
    std::vector<std::string> lines;
    {
        // The state is made the main one before the bound object creates its table in it.
        LuaState::setMain(state.get());
        struct Bound : LuaObject {};
        auto object = std::make_unique<Bound>();
        object->createLuaTable();
        ASSERT_TRUE(object->getLuaTable().isTable());
        LuaVar table = run("return {name = 'kept', n = 2, f = function(v) return v end}");
        int called = 0;
        // A std::function stored in the table becomes a callable, and called counts its runs.
        table["native"] = std::function<void()>([&called] { ++called; });
        LuaVar function = table["f"].toLuaVar();
        LuaVar native = table["native"].toLuaVar();
        LuaVar number(state.get(), 5);
        LuaTableRef slot = table["name"];
        ASSERT_EQ(function.call(3).toInt(), 3);
        setLogHook([&lines](const utf8string& line) { lines.push_back(line.str()); });

        // Closes the state; every value and slot below now refers to a state that is gone.
        state.reset();

        // Each kind of value kept, the object's own table included, reads as nil with no state,
        // and a copy made now is empty too.
        for (const LuaVar* value : {&table, &function, &native, &number, &object->getLuaTable()}) {
            EXPECT_EQ(value->getState(), nullptr);
            EXPECT_FALSE(value->hasInterpreter());
            EXPECT_TRUE(value->isNil());
            EXPECT_FALSE(value->isTrue());
            EXPECT_FALSE(value->isTable());
            EXPECT_EQ(value->toInt(), 0);
            EXPECT_EQ(value->toString(), "");
            EXPECT_FALSE((*value)["name"].isTrue());
            EXPECT_TRUE(value->call(1).isNil());
            const LuaVar copy = *value;
            EXPECT_TRUE(copy.isNil());
            EXPECT_EQ(copy.getState(), nullptr);
        }
        EXPECT_EQ(slot.toString(), "");
        EXPECT_TRUE(slot.call().isNil());
        // Writes, append, rawSet and calls after the close all do nothing: countEntries stays 0
        // and the native function never runs.
        slot = 4;
        table["n"] = 3;
        table.append(number);
        table.rawSet("n", number);
        EXPECT_EQ(table.countEntries(), 0);
        native();
        EXPECT_EQ(called, 0);
        // Destroying the object and overwriting or clearing the values lets them go without
        // touching the closed state.
        object.reset();
        function = table;
        number.setNil();
    }
    setLogHook(nullptr);
    int said = 0;
    // A debug build logs "outlived its Lua state" once for all these values; a release build logs
    // nothing.
    for (const std::string& line : lines)
        said += line.find("outlived its Lua state") != std::string::npos;
#ifdef NDEBUG
    EXPECT_EQ(said, 0);
#else
    EXPECT_EQ(said, 1);
#endif
}

// A state made in the place of a closed one, at its address, is not that state to the values kept
// from it: they read nothing of the new one and give none of its references back.
TEST_F(LuaVarTest, AValueOfAClosedStateLeavesTheStateMadeInItsPlaceAlone)
{
    // Raw storage lets a second LuaState be built at the very address of the first.
    alignas(LuaState) unsigned char place[sizeof(LuaState)];
    LuaState* first = new (place) LuaState;
    LuaVar old(first, "first");
    // The first state is destroyed by hand while old still refers to it.
    first->~LuaState();
    LuaState* second = new (place) LuaState;
    {
        LuaVar kept(second, "second");
        // The new value has the old one's registry slot, so that a mix-up shows.
        ASSERT_EQ(kept.getRef(), old.getRef());
        // old has lost its state even though the address is alive again. If clearing old gave its
        // reference back to the new state, taken would reuse kept's slot, and kept would no longer
        // read "second".
        EXPECT_EQ(old.getState(), nullptr);
        EXPECT_EQ(old.toString(), "");
        old = LuaVar();
        const LuaVar taken(second, "taken");
        EXPECT_EQ(kept.toString(), "second");
        EXPECT_EQ(taken.toString(), "taken");
    }
    // The second state is destroyed by hand once kept and taken are gone.
    second->~LuaState();
}

} // namespace
} // namespace NX2::test
