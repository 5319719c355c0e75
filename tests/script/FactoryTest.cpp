/*
 * Checks how the factory builds engine objects from Lua description tables: the order of nested
 * setup, layout and init for a native class, a Lua class derived from a native one, what is
 * reported for unknown or mismatched names, replacing a registered factory, the DataManager's
 * blueprint and text lookups, and LuaVar::clone at several depths. Each case runs Lua through the
 * fixture's run. It reads recorded calls through events() and shown message boxes through boxes,
 * and it uses the fixture's factory and state members.
 */
#include "ClassFixture.h"

#include "engine/script/DataManager.h"

namespace NX2::test {
namespace {

using FactoryTest = ClassTest;

// A GameNode type unrelated to ProbeNode, so that createAs can be asked for a type the blueprint
// does not build.
struct OtherNode : GameNode {};

TEST_F(FactoryTest, SetupLayoutAndInitInOrder)
{
    // Three nested setup levels carry the values 0, 1 and 2, with the outermost description
    // holding 2; init records the class name it finds in the description.
    const LuaVar description = run("return {class = 'Probe', value = 2, setup = {value = 1, setup = {value = 0}},"
                                   " init = function(self, desc) self:record('init ' .. desc.class) end}");
    auto object = std::dynamic_pointer_cast<Probe>(factory->createShared(description));
    ASSERT_TRUE(object);
    // Traced order: the innermost setup {value = 0} gives "set 0" and "setup", then value 1, then
    // the outer value 2; layout runs once after all setups and init runs last, so value ends at 2.
    const std::vector<std::string> expected = {"set 0", "setup", "set 1", "setup", "set 2", "setup", "layout", "init Probe"};
    EXPECT_EQ(events(), expected);
    EXPECT_FLOAT_EQ(object->value, 2);
    // The object's Lua table takes the class table as its metatable, and a callable init is stored
    // raw on the instance table itself.
    EXPECT_TRUE(object->getLuaTable().getMetatable() == state->getClass("Probe"));
    EXPECT_TRUE(object->getLuaTable().rawGet("init").isFunction());

    // A non-callable init is not kept.
    auto plain = std::dynamic_pointer_cast<Probe>(factory->createShared(run("return {class = 'Probe', init = 5}")));
    EXPECT_TRUE(plain->getLuaTable().rawGet("init").isNil());
}

TEST_F(FactoryTest, LuaClassOnANativeClass)
{
    // createClass derives the Lua class FancyProbe from the native Probe, and
    // getTopMostCppClassName walks back to that native name.
    run("local Fancy = createClass('FancyProbe', 'Probe') "
        "function Fancy.init(self, desc) self:record('fancy init ' .. tostring(getmetatable(self) == Fancy)) end "
        "function Fancy:layout() self:record('lua layout') end");
    EXPECT_EQ(run("return getTopMostCppClassName('FancyProbe')").toString(), "Probe");
    auto object = std::dynamic_pointer_cast<Probe>(factory->createShared(run("return {class = 'FancyProbe', value = 3}")));
    ASSERT_TRUE(object);
    // Set up and laid out as the native class; only init sees the Lua class.
    const std::vector<std::string> expected = {"set 3", "setup", "layout", "fancy init true"};
    EXPECT_EQ(events(), expected);
    EXPECT_TRUE(object->getLuaTable().getMetatable() == state->getClass("FancyProbe"));
    // Once the table is a global, Lua reads value through the bindings and gets the 3 set from the
    // description.
    state->getGlobals()["obj"] = object->getLuaTable();
    EXPECT_EQ(run("return obj.value").toInt(), 3);
}

TEST_F(FactoryTest, UnknownTypesAreReported)
{
    // An unknown class yields null and exactly one message box, whose text embeds a debug dump of
    // the description, with an empty caption and kind 0.
    EXPECT_FALSE(factory->createShared(run("return {class = 'Nothing', n = 1}")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Type not found: Nothing in Lua {\n\t\"n\" = 1\n\t\"class\" = \"Nothing\"\n}\n");
    EXPECT_EQ(boxes[0].caption, "");
    EXPECT_EQ(boxes[0].kind, 0);

    // The two registries do not see each other.
    EXPECT_FALSE(factory->create(run("return {class = 'Probe'}")));
    EXPECT_FALSE(factory->createSharedByName("ProbeNode", run("return {}")));
    EXPECT_EQ(boxes.size(), 3u);
    // Without a string class nothing is made and nothing reported.
    EXPECT_FALSE(factory->create(run("return {class = 5}")));
    EXPECT_FALSE(factory->createShared(run("return {}")));
    EXPECT_EQ(boxes.size(), 3u);

    // ProbeNode is found by createByName in the plain registry, and the node, seen as a LuaObject,
    // carries the ProbeNode class table as its metatable.
    SmartPtr<GameNode> node = factory->createByName("ProbeNode", run("return {}"));
    ASSERT_TRUE(node);
    EXPECT_TRUE(dynamic_cast<LuaObject*>(node.get())->getLuaTable().getMetatable() == state->getClass("ProbeNode"));
}

TEST_F(FactoryTest, RegistrationReplacesAndDeclaresAgain)
{
    // Wraps SharedFactoryOf<Probe> and counts each create through the int it points at; that int
    // lives in this test's frame.
    struct Counting : SharedFactoryOf<Probe> {
        explicit Counting(int* n) : count(n) {}
        std::shared_ptr<BaseObject> create(const LuaVar& d) override
        {
            ++*count;
            return SharedFactoryOf<Probe>::create(d);
        }
        int* count;
    };
    int made = 0;
    // The marker set on the class table beforehand shows below that registering again keeps the
    // same table.
    run("getClass('Probe').marker = true");
    // Registering over the existing Probe entry, so the next createShared by name goes through
    // Counting and made becomes 1.
    factory->registerSharedFactory("Probe", std::make_shared<Counting>(&made));
    EXPECT_TRUE(factory->createShared(utf8string("Probe")));
    EXPECT_EQ(made, 1);
    // Declaring again keeps the class table and stores the bindings again.
    EXPECT_TRUE(run("return getClass('Probe').marker").isTrue());
    EXPECT_TRUE(run("return getClass('Probe').setValue ~= nil").isTrue());

    // registerLuaFunctions puts getCppClassNames into nxf; its result holds one true entry per
    // registered native name, here exactly Probe and ProbeNode.
    factory->registerLuaFunctions();
    const LuaVar names = run("return nxf.getCppClassNames()");
    EXPECT_EQ(names.countEntries(), 2);
    EXPECT_TRUE(names["Probe"].isTrue());
    EXPECT_TRUE(names["ProbeNode"].isTrue());

    // The function outlives the registry harmlessly.
    factory.reset();
    // Once the factory is gone, the function answers nil instead of a table.
    EXPECT_TRUE(run("return nxf.getCppClassNames()").isNil());
}

TEST_F(FactoryTest, DataTables)
{
    // Before any blueprints exist, creating returns null and leaves an empty blueprints table as a
    // global.
    DataManager data(factory.get(), state.get());
    EXPECT_FALSE(data.createBlueprint("anything"));
    EXPECT_TRUE(global("blueprints").isTable());

    // broken is a number rather than a table; creating from it yields null, and the empty boxes
    // check shows it adds no message box.
    run("blueprints = {thing = {class = 'ProbeNode'}, broken = 5} "
        "texts = {A = 'a', B_WIN = 'b', D = 4, E = 'e', E_WIN = 'ewin', F = 6, F_WIN = 'fwin'}");
    EXPECT_TRUE(data.createBlueprint("thing"));
    EXPECT_FALSE(data.createBlueprint("broken"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(data.createAs<ProbeNode>("blueprints", "thing"));
    // createAs casts the result to the asked type: thing builds a ProbeNode, so asking for
    // OtherNode gives null.
    EXPECT_FALSE(data.createAs<OtherNode>("blueprints", "thing"));

    // getText uses the plain key when it holds a string and otherwise falls back to key_WIN. E
    // reads 'e' despite E_WIN, F (a number) falls to 'fwin', and B with only B_WIN reads 'b'. A
    // number with no _WIN (D) or a missing key (C) gives empty text, and hasText is false.
    EXPECT_EQ(data.getText("A"), "a");
    EXPECT_EQ(data.getText("B"), "b");
    EXPECT_TRUE(data.hasText("B"));
    EXPECT_EQ(data.getText("C"), "");
    EXPECT_FALSE(data.hasText("C"));
    EXPECT_FALSE(data.hasText("D"));
    EXPECT_EQ(data.getText("D"), "");
    EXPECT_EQ(data.getText("E"), "e");
    EXPECT_EQ(data.getText("F"), "fwin");
    // Unlike blueprints, a missing texts table is not recreated by a lookup; the global stays nil.
    run("texts = nil");
    EXPECT_FALSE(data.hasText("A"));
    EXPECT_TRUE(global("texts").isNil());
}

TEST_F(FactoryTest, DeepCopies)
{
    // The source holds a nested chain, one table reached by two keys, and a cycle back to itself
    // through self.
    const LuaVar source = run("local shared = {1} local t = {a = {b = {c = 1}}, s1 = shared, s2 = shared} t.self = t return t");
    // Depth -1 copies every level. Nested tables are new, the shared table stays shared inside the
    // copy (s1 equals s2), and self points at the copy, so each source table is copied once.
    const LuaVar copy = source.clone(-1);
    EXPECT_FALSE(copy == source);
    EXPECT_FALSE(copy["a"].toLuaVar() == source["a"].toLuaVar());
    EXPECT_EQ(copy["a"]["b"]["c"].toInt(), 1);
    EXPECT_TRUE(copy["s1"].toLuaVar() == copy["s2"].toLuaVar());
    EXPECT_TRUE(copy["self"].toLuaVar() == copy);
    // Depth 1 copies only the top table and keeps the inner ones; depth 0 returns the very same
    // table. Neither leaves anything on the stack.
    const LuaVar shallow = source.clone(1);
    EXPECT_TRUE(shallow["a"].toLuaVar() == source["a"].toLuaVar());
    const LuaVar same = source.clone(0);
    EXPECT_TRUE(same == source);
    EXPECT_EQ(state->getTop(), 0);
}

} // namespace
} // namespace NX2::test
