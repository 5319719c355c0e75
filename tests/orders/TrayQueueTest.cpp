// Tray queues: how committed ingredients and the work still to come are cut into products, the
// commitments, the product questions, dropping a compound that cannot be finished, clearing, the
// auto close, and queues that scripts add while the tray walks them.
#include "TrayFixture.h"

#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "game/tasks/Task.h"

#include <utility>
#include <vector>

using namespace NX2;

namespace {

using test::TrayTest;

// Fixture for the queue tests, adding two helpers: one clears the queued work and one turns an
// actor name from a case table into an object.
class TrayQueueTest : public TrayTest {
protected:
    // Drops every task of both actors, so the next case of a table starts with no work to come.
    void cancelAllWork()
    {
        // The cast gives the braced list one element type, since the list's type is deduced from
        // its first element and every element must match it.
        for (Object* actor : {static_cast<Object*>(hero), cook})
            level->getTaskSystem()->cancelAllTasksFor(actor, false);
    }

    // "nil" stands for the keyless queue, which getQueue(nullptr) returns and which counts the
    // work of every actor.
    Object* actorNamed(const std::string& name) { return name == "nil" ? nullptr : object(name.c_str()); }
};

// One row of the grouping table: the work queued in order, whose queue is read, an optional
// commitment and the expected result.
struct GroupCase {
    const char* label;
    std::vector<std::pair<const char*, const char*>> work; // actor, source
    const char* queue;                                       // whose queue: "hero", "cook" or "nil"
    const char* committed;                                   // a source committed first, or null
    bool permit;                                             // bread lets its group close
    // Expected describe() output: groups are separated by "|" and the entries inside a group by
    // ",", so "#bread,-cheese|#soup" is one compound and then one product.
    const char* groups;
};

TEST_F(TrayQueueTest, CommittedAndComingIngredientsAreCutIntoProducts)
{
    // As an example, "a start that breaks is dropped" queues bread, soup and tea; soup ends
    // bread's group before any "-" entry, so bread is left out and only "#soup|#tea" remains,
    // while with permit set bread closes alone as "#bread|#soup".
    const GroupCase cases[] = {
        {"a compound, then a product", {{"hero", "bread"}, {"hero", "cheese"}, {"hero", "soup"}}, "hero", nullptr,
         false, "#bread,-cheese|#soup"},
        {"two products", {{"hero", "soup"}, {"hero", "tea"}}, "hero", nullptr, false, "#soup|#tea"},
        {"a start that breaks is dropped", {{"hero", "bread"}, {"hero", "soup"}, {"hero", "tea"}}, "hero", nullptr,
         false, "#soup|#tea"},
        {"a start its source lets close", {{"hero", "bread"}, {"hero", "soup"}}, "hero", nullptr, true,
         "#bread|#soup"},
        {"committed first", {{"hero", "cheese"}}, "hero", "bread", false, "#bread,-cheese"},
        {"only the actor's work", {{"cook", "soup"}, {"hero", "tea"}}, "hero", nullptr, false, "#tea"},
        {"the keyless queue counts everyone's", {{"cook", "soup"}, {"hero", "tea"}}, "nil", nullptr, false,
         "#soup|#tea"},
        {"no ingredient, no group", {{"hero", "silent"}, {"hero", "cook"}, {"hero", "soup"}}, "hero", nullptr, false,
         "#soup"},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Either branch sets the hook and the global, so a permit from an earlier case never
        // carries into the next one.
        run(c.permit ? "level:getObject('bread').isValidProductForCommit = function(self, task, name) "
                       "permitted = {self, task.__cpp ~= nil, name} return 1 end"
                     : "level:getObject('bread').isValidProductForCommit = nil permitted = nil");
        for (const auto& [actor, source] : c.work)
            work(actorNamed(actor), source);
        TrayQueue& queue = tray->getQueue(actorNamed(c.queue));
        // The queue is the same object in every case, so earlier commitments must be cleared
        // before the call.
        queue.ingredients.clear();
        if (c.committed)
            queue.ingredients.push_back(IngDesc{"#bread", SmartPtr<Object>(object(c.committed))});
        // The argument names the script method each source is asked for its ingredient name.
        EXPECT_EQ(describe(queue.collectIngredientGroups("getIngredientNameForLogic")), c.groups);
        if (c.permit) {
            // The hook saw the bread source, a task that has a native side, and the name of the
            // product that follows, '#soup'.
            EXPECT_TRUE(check("return permitted[1] == level:getObject('bread') and permitted[2] and "
                              "permitted[3] == '#soup'"));
        }
        // Commitments and tasks are both reset, because the next case reuses this queue and these
        // actors.
        queue.ingredients.clear();
        cancelAllWork();
    }
}

TEST_F(TrayQueueTest, TasksOfGoneActorsAndOtherTasksGiveNothing)
{
    SmartPtr<Character> passer(new CorCharacter());
    work(passer.get(), "soup");
    auto plain = std::make_shared<Task>(hero);
    level->getTaskSystem()->addTask(plain);
    work(hero, "tea");
    TrayQueue& passing = tray->getQueue(passer.get());
    TrayQueue& everyone = tray->getQueue(nullptr);
    EXPECT_EQ(describe(everyone.collectIngredientGroups("getIngredientNameForLogic")), "#soup|#tea");

    // Dropping the last reference leaves passing with a null key, yet it is still not the keyless
    // queue.
    passer.reset();
    EXPECT_EQ(describe(everyone.collectIngredientGroups("getIngredientNameForLogic")), "#tea");
    // A queue whose actor is gone is nobody's: not the keyless one, and no fallback for the level.
    EXPECT_EQ(describe(passing.collectIngredientGroups("getIngredientNameForLogic")), "");
    EXPECT_FALSE(passing.isFor(nullptr));
    EXPECT_EQ(&tray->getQueue(nullptr), &everyone);
    EXPECT_EQ(passing.getKey(), nullptr);
    SmartPtr<Tray> other(new Tray());
    SmartPtr<Character> ghost(new CorCharacter());
    other->getQueue(ghost.get());
    ghost.reset();
    // The level's list of trays is saved here and put back at the end of the test.
    const NXVector<SmartPtr<Tray>> trays = level->trays;
    level->trays = {other, SmartPtr<Tray>(tray)};
    tray->isDefaultTray = false;
    // The first tray's only queue has lost its actor: the keyless queue of the next one serves.
    EXPECT_EQ(level->getTray(cook), tray);
    level->trays = trays;
}

TEST_F(TrayQueueTest, CommitmentsTakeTheFirstGroupInOrder)
{
    TrayQueue& queue = tray->getQueue(hero);
    // With no work queued there is nothing to commit, and the call reports that as false.
    EXPECT_FALSE(queue.commitIngredient(object("bread")));

    const auto bread = work(hero, "bread");
    const auto cheese = work(hero, "cheese");
    work(hero, "soup");
    // A later group's source is no error; it commits nothing.
    EXPECT_TRUE(queue.commitIngredient(object("soup")));
    EXPECT_TRUE(queue.ingredients.empty());
    // The next entry of the group in order, whichever of its sources is named.
    EXPECT_TRUE(queue.commitIngredient(object("cheese")));
    // Naming cheese still commits bread, because a commitment takes the group's next entry in
    // order and not the named source.
    ASSERT_EQ(queue.ingredients.size(), 1);
    EXPECT_EQ(queue.ingredients[0].ingredientName.str(), "#bread");
    EXPECT_EQ(queue.ingredients[0].sourceObject.get(), object("bread"));
    // Committing also gives the queue one preview icon, which has no name yet.
    ASSERT_EQ(queue.previewIcons.size(), 1);
    EXPECT_TRUE(queue.previewIcons[0]->getName().empty());
    // Once bread's task is cancelled it no longer comes, so the next commit in the group is
    // cheese.
    level->getTaskSystem()->cancelTaskOf(bread.get(), hero);
    EXPECT_TRUE(queue.commitIngredient(object("cheese")));
    level->getTaskSystem()->cancelTaskOf(cheese.get(), hero);
    // The joined names run together: "#bread" + "-cheese".
    EXPECT_EQ(joinIngredientNames(queue.ingredients), "#bread-cheese");
    // Nothing left to commit in the first group.
    EXPECT_FALSE(queue.commitIngredient(object("cheese")));
    EXPECT_TRUE(check("return tray:getCurrentIngredients(hero) == '#bread-cheese'"));
}

TEST_F(TrayQueueTest, ScriptsMayAddQueuesWhileAQueueCollects)
{
    // Twenty characters first asked about from inside the walk of the heroine's queue.
    LuaVar extras = run("extras = {} return extras");
    // Twenty characters that have no queue yet, each one first asked about from the soup hook
    // during the commit walk.
    std::vector<SmartPtr<Character>> characters;
    for (int i = 0; i < 20; ++i) {
        characters.emplace_back(new CorCharacter());
        extras.append(characters.back()->getLuaTable());
    }
    run(R"(level:getObject('soup').getIngredientNameForLogic = function(self)
        for i = 1, #extras do tray:getCurrentIngredientCount(extras[i]) end
        return '#soup'
    end)");
    work(hero, "soup");
    TrayQueue& queue = tray->getQueue(hero);
    EXPECT_TRUE(queue.commitIngredient(object("soup")));
    EXPECT_EQ(joinIngredientNames(queue.ingredients), "#soup");
    // That is hero's queue plus the twenty added during the walk, which gives 21.
    EXPECT_EQ(tray->getQueues().size(), 21);
    // The reference taken before the walk still names hero's queue, so the added queues did not
    // move the existing ones.
    EXPECT_EQ(&tray->getQueue(hero), &queue);
}

TEST_F(TrayQueueTest, ProductQuestionsLookAtCommittedOrComingIngredients)
{
    TrayQueue& queue = tray->getQueue(hero);
    queue.ingredients.push_back(IngDesc{"#bread", SmartPtr<Object>(object("bread"))});
    // With bread committed, "-cheese" completes a product; the prefix "-che" only passes the
    // OrStart check, and "#soup" passes neither.
    EXPECT_TRUE(queue.makesValidProduct("-cheese"));
    EXPECT_FALSE(queue.makesValidProduct("-che"));
    EXPECT_TRUE(queue.makesValidProductOrStart("-che"));
    EXPECT_FALSE(queue.makesValidProductOrStart("#soup"));
    // Turning off the first possible product's validForTray makes both checks fail; it is turned
    // back on at once for the rest of the test.
    level->possibleProducts[0].validForTray = false;
    EXPECT_FALSE(queue.makesValidProduct("-cheese"));
    EXPECT_FALSE(queue.makesValidProductOrStart("-cheese"));
    level->possibleProducts[0].validForTray = true;
    queue.ingredients.clear();

    // Past the work to come; a product by itself is valid even on a full tray.
    EXPECT_FALSE(queue.isValidNextIngredient("-cheese"));
    work(hero, "bread");
    EXPECT_TRUE(queue.isValidNextIngredient("-cheese"));
    // Three products fill the tray, so after this only a product on its own is still accepted.
    for (const char* name : {"#soup", "#tea", "#soup"})
        queue.makeProduct(name, LuaVar());
    EXPECT_FALSE(queue.isValidNextIngredient("-cheese"));
    EXPECT_TRUE(queue.isValidNextIngredient("#soup"));
}

TEST_F(TrayQueueTest, ACompoundThatCannotBeFinishedIsDropped)
{
    TrayQueue& queue = tray->getQueue(hero);
    auto commitBread = [&] {
        queue.ingredients.clear();
        queue.ingredients.push_back(IngDesc{"#bread", SmartPtr<Object>(object("bread"))});
    };
    // Nothing committed, complete, or continued by the work to come: kept.
    queue.checkCompoundIngredients();
    queue.ingredients.push_back(IngDesc{"#soup", SmartPtr<Object>(object("soup"))});
    // A complete product is kept.
    queue.checkCompoundIngredients();
    EXPECT_EQ(queue.ingredients.size(), 1);
    commitBread();
    // The queued cheese will continue bread, so bread stays committed.
    work(hero, "cheese");
    queue.checkCompoundIngredients();
    EXPECT_EQ(queue.ingredients.size(), 1);
    cancelAllWork();
    // compoundQuit counts dropped compounds, and so far none has been dropped.
    EXPECT_EQ(level->compoundQuit, 0);

    // Alone and unfinished: dropped and counted.
    queue.checkCompoundIngredients();
    EXPECT_TRUE(queue.ingredients.empty());
    EXPECT_EQ(level->compoundQuit, 1);

    // A product to come after it: dropped too.
    commitBread();
    // Even when bread may close on its own, a product queued after it still gets it dropped.
    run("level:getObject('bread').isValidProductForCommit = function() return true end");
    work(hero, "soup");
    queue.checkCompoundIngredients();
    EXPECT_TRUE(queue.ingredients.empty());
    EXPECT_EQ(level->compoundQuit, 2);
}

TEST_F(TrayQueueTest, ClearingFadesTheBalloonAwayAndRedrawsThePreview)
{
    TrayQueue& queue = tray->getQueue(hero);
    // Clearing a queue that has no previews creates none.
    queue.clearCurrentIngredients();
    EXPECT_TRUE(queue.previewIcons.empty());

    SmartPtr<OrderBalloon> balloon(new OrderBalloon(2, 6));
    level->getGuiLayer()->addChildRef(balloon);
    queue.balloon = balloon;
    queue.ingredients.push_back(IngDesc{"#bread", SmartPtr<Object>(object("bread"))});
    queue.ensurePreviewIcons(1);
    queue.previewIcons[0]->setName("#bread");
    // This long alpha modifier on the balloon must be cancelled by the clear, so that it does not
    // fight the fade-out.
    const auto other = makeModifierAlpha(balloon.get(), 10000, CurvePair(), 0.9f);
    driver->tree().add(other);
    frame(0);

    queue.clearCurrentIngredients();
    EXPECT_TRUE(queue.ingredients.empty());
    EXPECT_FALSE(queue.balloon);
    EXPECT_TRUE(queue.previewIcons[0]->getName().empty());
    EXPECT_TRUE(other->isCancelled());
    frame(250);
    // Half way through the fade, at 250 ms, alpha is near 0.5.
    EXPECT_NEAR(balloon->getFullColor().alpha, 0.5f, 0.01f);
    frame(250);
    // The extra frame of zero length lets the finished fade detach the balloon.
    frame(0);
    EXPECT_EQ(balloon->getParent(), nullptr);
}

TEST_F(TrayQueueTest, AutoCloseClearsOnceAfterTheLastStart)
{
    // A duration of 0 or -1 never closes the queue; 3000 closes it on the tick that brings the
    // elapsed time to 3000.
    for (const int32_t duration : {0, -1, 3000}) {
        SCOPED_TRACE(duration);
        TrayQueue& queue = tray->getQueue(hero);
        run(("tray:setCompoundBallonAutoCloseDuration(hero, " + std::to_string(duration) + ")").c_str());
        EXPECT_EQ(queue.autoCloseDuration, duration);
        // The start itself returns false, yet it resets the elapsed time to 0.
        EXPECT_FALSE(check("return tray:startIngredient({hero, 500, nil, 0, false, nil})"));
        EXPECT_EQ(queue.autoCloseElapsed, 0);
        queue.ingredients.push_back(IngDesc{"#bread", SmartPtr<Object>(object("bread"))});
        tray->tick(2999);
        EXPECT_EQ(queue.ingredients.size(), 1);
        // 2999 + 1 = 3000, so this tick is the first one at which the close can happen.
        tray->tick(1);
        EXPECT_EQ(queue.ingredients.empty(), duration == 3000);
        // Once: the next clear needs a new start.
        queue.ingredients.clear();
        queue.ingredients.push_back(IngDesc{"#bread", SmartPtr<Object>(object("bread"))});
        // Without a new start, even 5000 ms does not clear the queue a second time.
        tray->tick(5000);
        EXPECT_EQ(queue.ingredients.size(), 1);
        queue.ingredients.clear();
    }
}

} // namespace
