// The tutorial rules on a small restaurant floor: tables, an ingredient button, a cleaner and an
// entertainer, groups with orders and a tray. The rules are run on their own (what a frame's hint
// step runs before it opens tips and chooses an arrow), and what they queued or asked for is read.
#include "restaurant/GroupFixture.h"

#include "game/feedback/Hints.h"
#include "game/orders/IngredientButton.h"
#include "game/orders/Tray.h"
#include "game/restaurant/StationaryCharacter.h"
#include "game/tasks/WorkTask.h"

#include <gtest/gtest.h>

#include <string>

using namespace NX2;
using namespace NX2::test;

namespace {

class HintRulesTest : public CustomerGroupTest {
protected:
    void SetUp() override
    {
        CustomerGroupTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerFactory("Hints", std::make_shared<Hints::HintsFactory>());
        factory->registerFactory("IngredientButton", std::make_shared<IngredientButton::IngredientButtonFactory>());
        factory->registerSharedFactory("WorkTask", std::make_shared<WorkTask::WorkTaskFactory>());
        floorWith("");
        ASSERT_TRUE(level);
        level->shiftState = CorLevel::SHIFT_RUNNING;
        hints = level->getHints();
        ASSERT_NE(hints, nullptr);
        run("asked = {}");
    }

    SmartPtr<Object> thing(const char* name, const std::string& fields = "")
    {
        return place<Object>(name, "{class = 'Object', name = '" + std::string(name) + "', image = 'box', " + fields + "}");
    }
    // A clickable table with a seated group in the given state and mood, with the order's steps.
    SmartPtr<CustomerGroup> seated(const char* tableName, const std::string& state, int mood,
                                   const std::string& steps = "{'soup'}")
    {
        SmartPtr<Table> t = table(tableName);
        t->setClickable(true);
        SmartPtr<CustomerGroup> made =
            group("table = '" + std::string(tableName) + "', order = {steps = " + steps + "}");
        run(("g.state = '" + state + "' g.mood = " + std::to_string(mood)).c_str());
        made->getMain()->setLocation(10.0f, 10.0f);
        return made;
    }
    SmartPtr<StationaryCharacter> staff(const char* name)
    {
        return place<StationaryCharacter>(name, "{class = 'StationaryCharacter', name = '" + std::string(name) +
                                                    "', baseAnimation = 'guest', defaultSection = 'rest'}");
    }
    const HintArrowDescription* active(const char* id) const
    {
        const HintArrowDescription* arrow = hints->findArrow(id);
        return arrow && arrow->active ? arrow : nullptr;
    }
    int activeCount() const
    {
        int count = 0;
        for (const auto& arrow : hints->getArrows())
            count += arrow->active;
        return count;
    }
    // What the level script was asked, "suffix|product" each, in order.
    std::string asked() { return run("return table.concat(asked, ',')").toString().str(); }

    Hints* hints = nullptr;
};

} // namespace

// In episode 1's first shift the choice tips come one after the other as each is done: the
// choices button's tip first, then with marked choices "P1"'s and the centred one, darkened.
// In another episode nothing happens and earlier arrows stay requested.
TEST_F(HintRulesTest, TheChoiceTutorialQueuesItsTipsInTurn)
{
    SmartPtr<Sprite> button(new Sprite(image("box"), 400.0f, 300.0f));
    button->setName("choicesButton");
    level->getGuiLayer()->addChildRef(SmartPtr<GameNode>(button.get()));
    SmartPtr<Object> present = thing("P1");

    hints->runChoiceTutorial();
    ASSERT_EQ(hints->getPendingDialogs().size(), 1u);
    const HintDialogDescription& first = hints->getPendingDialogs()[0];
    EXPECT_EQ(first.id, "ChoiceTutorial1");
    EXPECT_EQ(first.flags, 0x3F);
    EXPECT_EQ(first.target.peek(), scene.get());
    const PointF centre = button->getScreenCenter();
    EXPECT_FLOAT_EQ(first.position.x, centre.x + 850.0f);
    EXPECT_FLOAT_EQ(first.position.y, centre.y - 80.0f);

    // Marked choices wait for the first tip to be done.
    present->setChoiceMark(true);
    hints->runChoiceTutorial();
    EXPECT_EQ(hints->findPendingDialog("ChoiceTutorial2_1"), nullptr);
    player->setNeverShowHint("ChoiceTutorial1");
    hints->runChoiceTutorial();
    const HintDialogDescription* onPresent = hints->findPendingDialog("ChoiceTutorial2_1");
    ASSERT_NE(onPresent, nullptr);
    EXPECT_EQ(onPresent->target.peek(), present.get());
    EXPECT_EQ(onPresent->flags, 0x3E);
    EXPECT_EQ(hints->findPendingDialog("ChoiceTutorial2_2"), nullptr);
    player->setNeverShowHint("ChoiceTutorial2_1");
    hints->runChoiceTutorial();
    const HintDialogDescription* centred = hints->findPendingDialog("ChoiceTutorial2_2");
    ASSERT_NE(centred, nullptr);
    EXPECT_EQ(centred->flags, 0x83F);
    EXPECT_EQ(centred->corner, 9);
    EXPECT_EQ(centred->target.peek(), nullptr);

    // Episode 2: nothing, and the arrow asked for before keeps its request.
    hints->requestHintArrow("kept", present.get(), 1.0f, true, false, 0);
    run("shifts[2] = {room = 'kitchen', {levels = {}}}");
    player->setCurrentLevel(2, 1, 1);
    ASSERT_EQ(player->getEpisode(), 2);
    hints->runChoiceTutorial();
    EXPECT_NE(active("kept"), nullptr);
    EXPECT_EQ(hints->getPendingDialogs().size(), 3u);
}

// Objects ask for arrows through their tables: an id made from the name when none is given, the
// script's importance and flags; a plain true is called all the same and asks for nothing. A
// short stock asks for its restock arrow until the player restocked once.
TEST_F(HintRulesTest, ObjectsAskForTheirOwnArrows)
{
    thing("table3", "needsHintArrow = function(self) return self.name == 'table3' end");
    thing("shelf", "needsHintArrow = function() return true end, hintArrowId = 'fill', hintArrowImportance = 7, "
                   "mayCancelCurrentHint = false, mayBeCancelledByOtherHint = true");
    thing("plain", "needsHintArrow = true");
    thing("fridge", "notifyObjectId = 'crate'");
    SmartPtr<Object> crate = thing("crate");
    crate->setMaxStock(5);
    crate->setStock(0);

    hints->runTutorials();
    const HintArrowDescription* manual = active("Manual arrow for 'table3'");
    ASSERT_NE(manual, nullptr);
    EXPECT_FLOAT_EQ(manual->importance, 999999.0f + Hints::UNSEEN_BONUS);
    EXPECT_TRUE(manual->mayCancelCurrentHint);
    EXPECT_FALSE(manual->mayBeCancelledByOtherHint);
    const HintArrowDescription* fill = active("fill");
    ASSERT_NE(fill, nullptr);
    EXPECT_FLOAT_EQ(fill->importance, 7.0f + Hints::UNSEEN_BONUS);
    EXPECT_FALSE(fill->mayCancelCurrentHint);
    EXPECT_TRUE(fill->mayBeCancelledByOtherHint);
    EXPECT_EQ(hints->findArrow("Manual arrow for 'plain'"), nullptr);
    ASSERT_NE(active("Stockfridge"), nullptr);
    EXPECT_EQ(activeCount(), 3);

    player->setNeverShowHint("Stockfridge");
    hints->runTutorials();
    EXPECT_EQ(active("Stockfridge"), nullptr);
}

// What an object's own hook changes in the middle of the walk counts at once: the class gains the
// restock link after the walk has read that class, and the hooking object and the next one both
// ask for their restock arrows. A field only a script getter answers is asked once, by the getter.
TEST_F(HintRulesTest, FieldsChangedDuringTheWalkCountAtOnce)
{
    run("getterCalls = 0 "
        "local C = createClass('Pantry', 'Object') "
        "rawset(C, '__getters', {notifyObjectId = function(self) getterCalls = getterCalls + 1 return 'crate' end})");
    thing("before");
    thing("hooking", "needsHintArrow = function() getClass('Object').notifyObjectId = 'crate' return false end");
    thing("after");
    place<Object>("pantry", "{class = 'Pantry', name = 'pantry'}");
    SmartPtr<Object> crate = thing("crate");
    crate->setMaxStock(5);
    crate->setStock(0);

    hints->runTutorials();
    EXPECT_EQ(active("Stockbefore"), nullptr);
    EXPECT_NE(active("Stockhooking"), nullptr);
    EXPECT_NE(active("Stockafter"), nullptr);
    EXPECT_NE(active("Stockpantry"), nullptr);
    EXPECT_EQ(text("getterCalls"), "1");
}

// The arrow an object asks for is read after its hook has answered: what the hook changed on the
// object or its class counts, for this object's arrow and restock link and for the next object of
// the class, and a getter answers when its field's turn comes.
TEST_F(HintRulesTest, AnArrowIsReadAfterTheHookThatAskedForIt)
{
    run("getterCalls = 0 "
        "local C = createClass('Shelf', 'Object') "
        "rawset(C, '__getters', {mayBeCancelledByOtherHint = function(self) getterCalls = getterCalls + 1 "
        "  return self.name == 'shelf' end})");
    place<Object>("shelf", "{class = 'Shelf', name = 'shelf', hintArrowId = 'old', needsHintArrow = function(self) "
                           "  local C = getClass('Shelf') "
                           "  C.hintArrowImportance, C.mayCancelCurrentHint, C.notifyObjectId = 7, false, 'crate' "
                           "  self.hintArrowId = 'new' return true end}");
    place<Object>("rack", "{class = 'Shelf', name = 'rack', needsHintArrow = function() return true end}");
    SmartPtr<Object> crate = thing("crate");
    crate->setMaxStock(5);
    crate->setStock(0);

    hints->runTutorials();
    EXPECT_EQ(hints->findArrow("old"), nullptr);
    const HintArrowDescription* shelf = active("new");
    ASSERT_NE(shelf, nullptr);
    EXPECT_FLOAT_EQ(shelf->importance, 7.0f + Hints::UNSEEN_BONUS);
    EXPECT_FALSE(shelf->mayCancelCurrentHint);
    EXPECT_TRUE(shelf->mayBeCancelledByOtherHint);
    const HintArrowDescription* rack = active("Manual arrow for 'rack'");
    ASSERT_NE(rack, nullptr);
    EXPECT_FLOAT_EQ(rack->importance, 7.0f + Hints::UNSEEN_BONUS);
    EXPECT_FALSE(rack->mayBeCancelledByOtherHint);
    EXPECT_NE(active("Stockshelf"), nullptr);
    EXPECT_NE(active("Stockrack"), nullptr);
    EXPECT_EQ(text("getterCalls"), "2");
}

// An ingredient button in use offers the tip of its time: 500 ms or less left, the almost-decayed
// one, else the first-use one; preparing, its own with the OK button.
TEST_F(HintRulesTest, AnIngredientButtonOffersTheTipOfItsTime)
{
    SmartPtr<IngredientButton> button = place<IngredientButton>(
        "bread", "{class = 'IngredientButton', name = 'bread', image = 'box', ingredientName = 'bread', "
                 "firstUseHintId = 'fresh', almostDecayHintId = 'stale', preparingHintId = 'baking'}");
    ASSERT_TRUE(button);
    struct Case {
        int32_t state, duration, time;
        const char* id;
        int flags;
    };
    const Case cases[] = {
        {IngredientButton::AVAILABLE, 1000, 499, "fresh", 318},
        {IngredientButton::AVAILABLE, 1000, 500, "stale", 318},
        {IngredientButton::AVAILABLE, -1, 0, "stale", 318},
        {IngredientButton::PREPARE, 1000, 0, "baking", 319},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        button->setIngredientState(c.state, false, false);
        button->getStateTimer().setDuration(c.duration);
        button->getStateTimer().setTime(c.time);
        hints->runTutorials();
        const HintDialogDescription* tip = hints->findPendingDialog(c.id);
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->flags, c.flags);
        EXPECT_EQ(tip->target.peek(), button.get());
        player->setNeverShowHint(c.id);
    }
}

// Two dirty tables: one cleaner arrow, on the later one; a table the cleaner already works at gets
// none, and a group waiting at a dirty table asks for its own arrow.
TEST_F(HintRulesTest, DirtyTablesCallTheCleaner)
{
    SmartPtr<StationaryCharacter> cleaner = staff("cleaner");
    level->setCleaner(cleaner.get());
    SmartPtr<Table> first = table("t1");
    SmartPtr<Table> second = table("t2");
    for (Table* t : {first.get(), second.get()}) {
        t->setClickable(true);
        t->plateState = Table::PLATES_DIRTY;
    }
    hints->runTutorials();
    const HintArrowDescription* arrow = active("cleaner");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->subject.peek(), second.get());
    EXPECT_EQ(arrow->waitDuration, 10000);
    EXPECT_FLOAT_EQ(arrow->importance, 700.0f + Hints::UNSEEN_BONUS);

    cleaner->addTask(std::make_shared<WorkTask>(cleaner.get(), second.get()));
    hints->runTutorials();
    ASSERT_NE(active("cleaner"), nullptr);
    EXPECT_EQ(active("cleaner")->subject.peek(), first.get());
}

// A selected entertainer points at the saddest table at the top importance and no order hint is
// asked for in that frame; not selected, the arrow points at the entertainer.
TEST_F(HintRulesTest, ASelectedEntertainerPointsAtTheSaddestTable)
{
    SmartPtr<StationaryCharacter> clown = staff("clown");
    level->setEntertainer(clown.get());
    seated("t1", "Ordering", 1);
    SmartPtr<CustomerGroup> saddest = seated("t2", "Ordering", 0);
    run("function level.getObjectThatCanMakeIngredient(suffix, product) table.insert(asked, suffix) return nil end");

    hints->runTutorials();
    const HintArrowDescription* onClown = active("entertainerclown");
    ASSERT_NE(onClown, nullptr);
    EXPECT_EQ(onClown->subject.peek(), clown.get());
    EXPECT_FLOAT_EQ(onClown->importance, 40.0f + 100.0f + Hints::UNSEEN_BONUS);
    EXPECT_EQ(asked(), "#soup");

    run("asked = {}");
    clown->setSelected(true);
    hints->runTutorials();
    const HintArrowDescription* onTable = active("entertainerclown");
    ASSERT_NE(onTable, nullptr);
    EXPECT_EQ(onTable->subject.peek(), saddest->getTable());
    EXPECT_FLOAT_EQ(onTable->importance, Hints::TOP_IMPORTANCE + Hints::UNSEEN_BONUS);
    EXPECT_EQ(asked(), "");
}

// The order hint asks the level script who makes the first missing layer; an answer gets the make
// arrow, none gets nothing. Someone on the way to the table stops it.
TEST_F(HintRulesTest, TheOrderHintAsksWhoMakesTheFirstMissingLayer)
{
    SmartPtr<CustomerGroup> guests = seated("t1", "Ordering", 3, "{'bread#cheese'}");
    run("function level.getObjectThatCanMakeIngredient(suffix, product) "
        "table.insert(asked, suffix .. '|' .. product) return maker end");
    hints->runTutorials();
    EXPECT_EQ(asked(), "#bread|#bread#cheese");
    EXPECT_EQ(activeCount(), 0);
    EXPECT_EQ(hints->getOrderHintTarget(), guests->getMain());

    SmartPtr<Object> oven = thing("oven", "ingredientName = 'bread'");
    run("maker = oven asked = {}");
    hints->runTutorials();
    const HintArrowDescription* make = active("make #bread#cheese");
    ASSERT_NE(make, nullptr);
    EXPECT_EQ(make->subject.peek(), oven.get());
    // A kept target's arrows weigh 100 more.
    EXPECT_FLOAT_EQ(make->importance, 400.0f + Hints::UNSEEN_BONUS);
    EXPECT_FALSE(make->mayCancelCurrentHint);

    SmartPtr<StationaryCharacter> waiter = staff("waiter");
    waiter->addTask(std::make_shared<WorkTask>(waiter.get(), guests->getTable()));
    hints->runTutorials();
    EXPECT_EQ(active("make #bread#cheese"), nullptr);
}

// The tray decides between making and delivering: a product wanted twice with one on the tray asks
// for another; all of it there asks for the delivery at the table; a full tray with a wanted
// product on it asks to deliver that first.
TEST_F(HintRulesTest, TheTrayDecidesBetweenMakingAndDelivering)
{
    SmartPtr<CustomerGroup> guests = seated("table2", "Ordering", 3, "{{'soup', 'soup'}}");
    SmartPtr<Object> pot = thing("pot", "ingredientName = 'soup'");
    run("function level.getObjectThatCanMakeIngredient(suffix, product) return pot end");
    Tray* tray = level->addTray(nullptr, true, 3);
    const auto putOnTray = [&](const char* name) {
        SmartPtr<Sprite> product(new Sprite());
        product->setName(name);
        tray->products.push_back(product);
    };
    putOnTray("#soup");
    hints->runTutorials();
    ASSERT_NE(active("make #soup"), nullptr);
    EXPECT_EQ(active("make #soup")->subject.peek(), pot.get());

    putOnTray("#soup");
    hints->runTutorials();
    EXPECT_EQ(active("make #soup"), nullptr);
    const HintArrowDescription* deliver = active("deliver to customertable2");
    ASSERT_NE(deliver, nullptr);
    EXPECT_EQ(deliver->subject.peek(), guests->getTable());
    EXPECT_FLOAT_EQ(deliver->importance, 400.0f + 200.0f + Hints::UNSEEN_BONUS);
}

// Every make hint of the order done and nothing of it there: the main customer needs no more
// order hints and is never the target again.
TEST_F(HintRulesTest, ACustomerWhoseMakeHintsAreAllDoneIsLeftAlone)
{
    SmartPtr<CustomerGroup> guests = seated("t1", "Ordering", 3, "{'soup'}");
    player->setNeverShowHint("make #soup");
    hints->runTutorials();
    EXPECT_TRUE(guests->getMain()->noMoreOrderHints);
    hints->runTutorials();
    EXPECT_EQ(hints->getOrderHintTarget(), nullptr);
}
