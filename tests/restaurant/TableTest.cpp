// Tables link their chairs and decorations, show plates at the occupied chairs while busy and dirty
// ones with an exclamation afterwards, find chairs for scripts and take clicks on lone guests.
#include "RestaurantFixture.h"

#include "engine/resources/Image.h"
#include "engine/scene/Sprite.h"
#include "game/orders/Order.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"

#include <gtest/gtest.h>

#include <string>

using namespace NX2;

namespace {

// Each test builds a table with makeTable, seats customers with seat, and checks the Lua log that
// the level's getDirtyStateImage and fireTrigger hooks and the table's state hook write to.
class TableTest : public test::RestaurantTest {
protected:
    void SetUp() override
    {
        RestaurantTest::SetUp();
        // A plate with its clean and dirty frames, a one-frame soup bowl and the exclamation.
        folder.write("gfx/plates.png", NX2Test::makeSolidPng(40, 20, 255, 255, 255, 255));
        // plate_right cuts its 40 × 20 picture into two columns: frame 0 is the clean plate, frame
        // 1 the dirty one.
        folder.write("plates.lua", R"(resourceList = {
            {class = "Image", id = "plate_right", file = "gfx/plates.png", sections = "rest", cols = 2},
            {class = "Image", id = "bowl_right", file = "gfx/box.png", sections = "rest"},
            {class = "Image", id = "exclamation", file = "gfx/box.png", sections = "icons"},
        })");
        resources->addResourceFile("plates.lua");
        resources->readResourceList();
        // The 'rest' section makes image lookups resolve to ids such as "plate_right:rest", the
        // form the image assertions compare against.
        makeFloor(", resourceSection = 'rest'");
        // The image hook returns images[name] when a script has set images and that entry is not
        // nil, else settings.plate; in Lua '' is true, so an '' entry is returned as it stands.
        run(R"(log = {}
            function level:getDirtyStateImage(customer, settings)
                log[#log + 1] = 'image ' .. customer.name
                return images and images[customer.name] or (settings and settings.plate)
            end
            function level:fireTrigger(name, object) log[#log + 1] = name .. ' ' .. object.name end)");
    }

    void TearDown() override
    {
        guests.clear();
        table.reset();
        RestaurantTest::TearDown();
    }

    // A table "t" at (320, 230) with chairs named by the suffixes, each at (300 + 20 k, 200).
    void makeTable(std::initializer_list<int> suffixes, const char* extra = "")
    {
        // extra is spliced in before the closing brace, so it must begin with a comma, as in ",
        // decoration3 = 'vase'".
        table = place<Table>("tbl", std::string("{class = 'Table', name = 't', x = 320, y = 230") + extra + "}");
        // Every plate state change therefore ends its log with "changed <state>".
        run("function tbl:onTableStateChanged() log[#log + 1] = 'changed ' .. self.plateState end");
        for (int k : suffixes) {
            const std::string name = "t_chair" + std::to_string(k);
            // Chair k stands at x = 300 + 20k with plate offset (k, 30): for k = 2, x = 340 and
            // offset (2, 30), which the plate tests read back per seat.
            place<Chair>(name.c_str(), "{class = 'Chair', name = '" + name + "', x = " + std::to_string(300 + 20 * k) +
                                           ", y = 200, platePosition = {" + std::to_string(k) + ", 30}}");
        }
        // Linking sees only chairs already placed, so it must come after the loop.
        table->onLevelInitialized();
    }

    // Customers "c1", "c2", ... seated on the chairs of those numbers.
    void seat(std::initializer_list<int> chairs)
    {
        for (int k : chairs) {
            const std::string name = "c" + std::to_string(k);
            // guests keeps customers in the order given, so for seat({2}) guests[0] is c2.
            guests.push_back(place<Customer>(name.c_str(), std::string("{") + GUEST + ", class = 'Customer', name = '" +
                                                               name + "'}"));
            run(("t_chair" + std::to_string(k) + ":place(" + name + ")").c_str());
        }
    }

    std::string logText() { return run("return table.concat(log, ', ')").toString().str(); }

    SmartPtr<Table> table;
    std::vector<SmartPtr<Customer>> guests;
};

TEST_F(TableTest, ChairsAreLinkedUpToTheFirstGapAndFoundByScripts)
{
    // With chairs 1, 2 and 4, linking stops at the gap at 3: two chairs count and chair 4 is never
    // found.
    makeTable({1, 2, 4});
    EXPECT_EQ(table->getNumChairs(), 2);
    EXPECT_EQ(run("return tbl.numChairs").toInt(), 2);
    seat({2});
    // Indices start at 1: 0 finds nothing, while no argument, nil or 1 all find the first chair.
    EXPECT_TRUE(check("return tbl:getChair(4) == nil and tbl:getChair(0) == nil"));
    EXPECT_TRUE(check("return tbl:getChair() == t_chair1 and tbl:getChair(nil) == t_chair1 and tbl:getChair(1) == t_chair1"));
    // 2.7 is cut down to 2.
    EXPECT_TRUE(check("return tbl:getChair(2.7) == t_chair2"));
    // Numbers no chair can have.
    EXPECT_TRUE(check("return tbl:getChair(1e300) == nil and tbl:getChair(-1e300) == nil and tbl:getChair(0/0) == nil"
                      " and tbl:getChair(-2147483648) == nil and tbl:getChair(2147483648) == nil"));
    // A number beyond the int range is held at the int maximum, and NaN lands there too.
    run("tbl.cleanDirection = 1e300");
    EXPECT_EQ(table->cleanDirection, 2147483647);
    run("tbl.cleanDirection = 0/0");
    EXPECT_EQ(table->cleanDirection, 2147483647);
    // A customer's link finds its chair; its table does not.
    state->getGlobals()["c2link"].setPointer(static_cast<LuaObject*>(guests[0].get()));
    EXPECT_TRUE(check("return tbl:getChair(c2link) == t_chair2"));
    EXPECT_TRUE(check("return tbl:getChair(c2) == nil"));
    EXPECT_TRUE(check("return tbl:getChair('t_chair1') == nil"));
}

TEST_F(TableTest, AGoneCustomersLinkIsNeverReadThrough)
{
    makeTable({1});
    seat({1});
    state->getGlobals()["link"].setPointer(static_cast<LuaObject*>(guests[0].get()));
    ASSERT_TRUE(check("return tbl:getChair(link) == t_chair1"));
    run("t_chair1:standUp()");
    // After standing up, the customer is marked obsolete and every C++ and Lua reference is
    // dropped; a frame and a garbage collection follow, and the old link then resolves to nil.
    guests[0]->setObsolete(true);
    guests.clear();
    state->getGlobals()["c1"] = LuaVar();
    frame(16);
    run("collectgarbage()");
    EXPECT_TRUE(check("return tbl:getChair(link) == nil"));
    // Nor is the link of another class.
    state->getGlobals()["chairLink"].setPointer(static_cast<LuaObject*>(table->getChairs()[0].get()));
    EXPECT_TRUE(check("return tbl:getChair(chairLink) == nil"));
}

TEST_F(TableTest, ChairsOnOneFloorGoByName)
{
    // All ten chairs stand at one spot, so their order comes from their names compared as text:
    // "u_chair10" falls between "u_chair1" and "u_chair2".
    table = place<Table>("tbl", "{class = 'Table', name = 'u', x = 320, y = 230}");
    for (int k = 1; k <= 10; ++k) {
        const std::string name = "u_chair" + std::to_string(k);
        place<Chair>(name.c_str(), "{class = 'Chair', name = '" + name + "', x = 100, y = 200}");
    }
    table->onLevelInitialized();
    ASSERT_EQ(table->getNumChairs(), 10);
    EXPECT_EQ(table->getChairs()[0]->getName(), "u_chair1");
    EXPECT_EQ(table->getChairs()[1]->getName(), "u_chair10");
    EXPECT_EQ(table->getChairs()[2]->getName(), "u_chair2");
}

TEST_F(TableTest, ADecorationMovesUnderTheTableWhereItStands)
{
    SmartPtr<Object> vase = place<Object>("vase", "{class = 'Object', name = 'vase', x = 400, y = 300}");
    // The obsolete vase is named by decoration3 and revived by linking; the 7 and the 'nothing'
    // name no placed object.
    vase->setObsolete(true);
    makeTable({1}, ", decoration3 = 'vase', decoration4 = 7, decoration5 = 'nothing'");
    const float screenX = vase->getScreenX();
    EXPECT_EQ(vase->getParent(), table.get());
    EXPECT_EQ(table->getFirstChild(), vase.get());
    EXPECT_FALSE(vase->isObsolete());
    // Reparenting keeps the screen position: world (400, 300) minus the table's (320, 230) gives
    // local (80, 70).
    EXPECT_FLOAT_EQ(vase->getX(), 80.0f);
    EXPECT_FLOAT_EQ(vase->getY(), 70.0f);
    EXPECT_FLOAT_EQ(vase->getScreenX(), screenX);
    // Drawn before the plates.
    EXPECT_EQ(vase->getSibling(), table->getPlatesNode().get());
}

TEST_F(TableTest, PlatesStandAtTheOccupiedChairsAndTurnDirty)
{
    makeTable({1, 2, 3, 4});
    // Turning busy asks the level for one image per seated customer in chair order, then calls the
    // state hook; the empty chair 3 gets no plate.
    seat({1, 2, 4});
    run("tbl.plateState = 'busy'");
    EXPECT_EQ(logText(), "image c1, image c2, image c4, changed busy");
    ASSERT_EQ(table->getPlates().size(), 3);
    const std::vector<Sprite*> plates = {table->getPlates()[0].get(), table->getPlates()[1].get(),
                                         table->getPlates()[2].get()};
    const int seats[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        Sprite* plate = plates[i];
        EXPECT_EQ(plate->getParent(), table->getPlatesNode().get());
        EXPECT_EQ(plate->getFrame(), 0);
        const Chair* chair = table->getChairs()[seats[i] - 1].get();
        // Each plate stands at its chair's screen position plus that chair's platePosition (k,
        // 30).
        EXPECT_NEAR(plate->getScreenX(), chair->getScreenX() + static_cast<float>(seats[i]), 0.01f);
        EXPECT_NEAR(plate->getScreenY(), chair->getScreenY() + 30.0f, 0.01f);
    }
    EXPECT_FALSE(table->getOverhead());

    // Dirty keeps the same sprites on frame 1, fires the tableDirty trigger before the state hook
    // and adds the exclamation overhead.
    run("log = {} tbl.plateState = 'dirty'");
    EXPECT_EQ(logText(), "tableDirty t, changed dirty");
    ASSERT_EQ(table->getPlates().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(table->getPlates()[i].get(), plates[i]);
        EXPECT_EQ(plates[i]->getFrame(), 1);
    }
    ASSERT_TRUE(table->getOverhead());
    EXPECT_EQ(table->getOverhead()->getBaseAnimation(), "exclamation");

    // The same state again runs it all again; a number is no state.
    run("log = {} tbl.plateState = 'dirty' tbl.plateState = 3");
    EXPECT_EQ(logText(), "tableDirty t, changed dirty");
    EXPECT_TRUE(table->getOverhead());
    EXPECT_EQ(run("return tbl.plateState").toString(), "dirty");

    // Emptying discards every plate sprite and leaves the list empty.
    run("log = {} tbl.plateState = 'empty'");
    EXPECT_EQ(logText(), "changed empty");
    EXPECT_TRUE(table->getPlates().empty());
    for (Sprite* plate : plates)
        EXPECT_TRUE(plate->isObsolete());
}

TEST_F(TableTest, PlateNamesComeFromTheLevel)
{
    makeTable({1, 2, 3});
    seat({1, 2, 3});
    // "" leaves the chair plateless; a one-frame picture takes the plate's own when dirty.
    run("images = {c1 = 'bowl', c2 = ''}");
    run("tbl.plateState = 'busy'");
    ASSERT_EQ(table->getPlates().size(), 2);
    EXPECT_EQ(table->getPlates()[0]->getImage(), resources->getImage("bowl_right:rest"));
    EXPECT_EQ(table->getPlates()[1]->getImage(), resources->getImage("plate_right:rest"));
    run("tbl.plateState = 'dirty'");
    // The bowl has a single frame, so turning dirty swaps it for the plate picture on frame 1.
    EXPECT_EQ(table->getPlates()[0]->getImage(), resources->getImage("plate_right:rest"));
    EXPECT_EQ(table->getPlates()[0]->getFrame(), 1);

    // noPlates shows none in any state.
    run("tbl.plateState = 'empty' tbl.noPlates = true tbl.plateState = 'busy'");
    EXPECT_TRUE(table->getPlates().empty());
}

TEST_F(TableTest, AnAutoCleanTableNeverTurnsDirty)
{
    makeTable({1});
    seat({1});
    // With autoClean, dirty goes straight to empty: no tableDirty trigger, no plates and no
    // exclamation.
    run("tbl.autoClean = true tbl.plateState = 'busy' log = {} tbl.plateState = 'dirty'");
    EXPECT_EQ(logText(), "changed empty");
    EXPECT_TRUE(table->getPlates().empty());
    EXPECT_FALSE(table->getOverhead());
}

TEST_F(TableTest, ThePlateOfEachGuestFollowsWhatTheGroupWasServed)
{
    makeTable({1, 2, 3});
    seat({1, 2, 3});
    // Product settings are keyed by '#' and the product name; a plate of '' means no plate.
    run("level.productSettings = {['#soup'] = {plate = 'bowl'}, ['#tea'] = {plate = ''}}");
    SmartPtr<CustomerGroup> group(new CustomerGroup());
    for (const SmartPtr<Customer>& guest : guests)
        group->addCustomer(guest.get());
    // Nothing served yet: no settings, the plain plate.
    EXPECT_TRUE(group->productSettingsFor(guests[0].get()).isNil());
    group->setOrder(std::make_shared<Order>());
    group->getOrder()->addStep();
    Step* step = group->getOrder()->getCurrentStep();
    ASSERT_TRUE(step);
    step->addProduct("soup");
    step->addProduct("tea");
    step->deliverAll();
    // Customer k takes delivered product k modulo the two: soup, tea, soup.
    EXPECT_EQ(group->productSettingsFor(guests[2].get())["plate"].toString(), "bowl");
    EXPECT_EQ(group->productSettingsFor(guests[1].get())["plate"].toString(), "");
    run("tbl.plateState = 'busy'");
    ASSERT_EQ(table->getPlates().size(), 2);
    EXPECT_EQ(table->getPlates()[0]->getImage(), resources->getImage("bowl_right:rest"));
    EXPECT_EQ(table->getPlates()[1]->getImage(), resources->getImage("bowl_right:rest"));
    group.reset();
}

TEST_F(TableTest, StandingUpEmptiesEveryChair)
{
    makeTable({1, 2});
    seat({1, 2});
    // c1's own leave hook records the chair it leaves, which shows that standing up goes through
    // each chair's leave path.
    run("leaving = {} function c1:onLeaveStation(chair) leaving[#leaving + 1] = chair.name end");
    run("tbl:standUpCustomers()");
    EXPECT_EQ(run("return leaving[1]").toString(), "t_chair1");
    for (const SmartPtr<Chair>& chair : table->getChairs())
        EXPECT_EQ(chair->numOccupants(), 0);
    EXPECT_EQ(guests[0]->getParent(), level->getGameLayer());
}

TEST_F(TableTest, AClickOnAGuestSeatedAloneIsAClickOnTheTable)
{
    makeTable({1});
    seat({1});
    // A point 5 pixels above a guest seated alone counts as inside the table; once the guest
    // stands up, the table no longer claims it.
    const float x = guests[0]->getScreenX();
    const float y = guests[0]->getScreenY() - 5.0f;
    ASSERT_TRUE(guests[0]->isInside(x, y));
    EXPECT_TRUE(table->def_isInside(x, y));
    run("t_chair1:standUp()");
    EXPECT_FALSE(table->def_isInside(guests[0]->getScreenX(), guests[0]->getScreenY() - 5.0f));
}

} // namespace
