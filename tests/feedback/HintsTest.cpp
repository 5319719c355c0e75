// The level's hint node on a small restaurant floor: queued tip bubbles and the script's form of
// them, the never-show set, the arrows' waits and the choice of the one shown, the arrow sprite
// and the gates that hide everything. Frames run the hint step itself (hints->tick), then the
// modifiers and the purge.
#include "restaurant/RestaurantFixture.h"

#include "engine/modifiers/ModifierGroup.h"
#include "game/feedback/Hints.h"
#include "game/objects/SpriteExt.h"
#include "game/tasks/WorkTask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace NX2;
using namespace NX2::test;

namespace {

class HintsTest : public RestaurantTest {
protected:
    void SetUp() override
    {
        RestaurantTest::SetUp();
        app->getObjectFactory()->registerFactory("Hints", std::make_shared<Hints::HintsFactory>());
        makeFloor();
        ASSERT_TRUE(level);
        level->shiftState = CorLevel::SHIFT_RUNNING;
        hints = level->getHints();
        ASSERT_NE(hints, nullptr);
    }

    // An object named name standing on the floor, with its own script fields.
    SmartPtr<Object> thing(const char* name, const std::string& fields = "", float x = 100.0f, float y = 100.0f)
    {
        return place<Object>(name, "{class = 'Object', name = '" + std::string(name) + "', image = 'box', x = " +
                                       std::to_string(x) + ", y = " + std::to_string(y) + ", " + fields + "}");
    }

    // The hint step, then the modifiers and the purge.
    void step(int ms)
    {
        hints->tick(ms);
        frame(ms);
    }

    const HintArrowDescription* shown() const { return hints->getCurrentArrow().get(); }

    Hints* hints = nullptr;
};

} // namespace

// The script's form: the id by name or at 1, a subject that is a sprite, a target, the flags by name
// or at 4 (318 without), and the keys that add their bits; corner 8 always.
TEST_F(HintsTest, PlaceDialogReadsTheScriptDescription)
{
    SmartPtr<Object> stove = thing("stove");
    struct Case {
        const char* description;
        const char* id;
        int flags;
        bool subject, target;
    };
    const Case cases[] = {
        {"{id = 'plain'}", "plain", 318, false, false},
        {"{id = 'button', showButton = true}", "button", 319, false, false},
        {"{'byPlace', stove, stove, 5, closeOnClickAnywhere = true}", "byPlace", 5 | 0x40, true, true},
        {"{id = 'named', subject = stove, target = stove, flags = 2, closeOnClickInside = 1}", "named", 2 | 0x80,
         true, true},
        {"{id = 'notASprite', subject = 'stove', closeOnClickSubject = true}", "notASprite", 318, false, false},
        {"{}", "", 318, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_TRUE(check((std::string("return hints:placeDialog(") + c.description + ") == true").c_str()));
        const HintDialogDescription* queued = hints->findPendingDialog(c.id);
        ASSERT_NE(queued, nullptr);
        EXPECT_EQ(queued->flags, c.flags);
        EXPECT_EQ(queued->corner, 8);
        ASSERT_EQ(queued->subjects.size(), 1u);
        EXPECT_EQ(queued->subjects[0].peek(), c.subject ? stove.get() : nullptr);
        EXPECT_EQ(queued->target.peek(), c.target ? stove.get() : nullptr);
    }
    EXPECT_EQ(hints->getPendingDialogs().size(), std::size(cases));
}

// A second request of one id keeps its place in the queue and takes the new values; an id the
// player is done with is refused, and without a player nothing is queued.
TEST_F(HintsTest, RequestsOfOneIdShareAnEntryAndDoneIdsAreRefused)
{
    SmartPtr<Object> stove = thing("stove");
    SmartPtr<Object> sink = thing("sink");
    EXPECT_TRUE(hints->addHintDialog("first", stove.get(), 3, 8));
    EXPECT_TRUE(hints->addHintDialog("second", stove.get(), 3, 8));
    EXPECT_TRUE(check("return hints:placeDialog{id = 'first', target = sink, flags = 7}"));
    ASSERT_EQ(hints->getPendingDialogs().size(), 2u);
    EXPECT_EQ(hints->getPendingDialogs()[0].id, "first");
    EXPECT_EQ(hints->getPendingDialogs()[0].flags, 7);
    EXPECT_EQ(hints->getPendingDialogs()[0].target.peek(), sink.get());

    player->setNeverShowHint("done");
    EXPECT_TRUE(check("return hints:placeDialog{id = 'done'} == false"));
    EXPECT_EQ(hints->findPendingDialog("done"), nullptr);

    players->setCurrentPlayer(nullptr);
    EXPECT_FALSE(hints->addHintDialog("nobody", stove.get(), 3, 8));
    hints->successfulSequence("nobody");
    hints->requestHintArrow("nobody", stove.get(), 1.0f, true, false, 0);
    EXPECT_EQ(hints->findArrow("nobody"), nullptr);
    players->setCurrentPlayer(player);
}

// The script's successfulSequence and work starting on an object that restocks a short stock both
// put the id into the never-show set.
TEST_F(HintsTest, DoneSequencesJoinTheNeverShowSet)
{
    run("hints:successfulSequence('fridge opened')");
    EXPECT_FALSE(player->mayShowHint("fridge opened"));

    SmartPtr<Object> fridge = thing("fridge", "notifyObjectId = 'crate'");
    SmartPtr<Object> crate = thing("crate");
    crate->setMaxStock(5);
    crate->setStock(5);
    EXPECT_TRUE(fridge->onWorkStart(nullptr));
    EXPECT_TRUE(player->mayShowHint("Stockfridge"));
    run("function crate:onDisplayStockChange() end crate:decStock({1, true})");
    EXPECT_TRUE(fridge->onWorkStart(nullptr));
    EXPECT_FALSE(player->mayShowHint("Stockfridge"));
}

// The wait of a new arrow is decided once, at its first request.
TEST_F(HintsTest, AnArrowsWaitIsDecidedAtItsFirstRequest)
{
    SmartPtr<Object> stove = thing("stove");
    player->setNeverShowHint("seen");
    struct Case {
        const char* id;
        int wait;
        int expected;
    };
    const Case cases[] = {
        {"zero", 0, 0},       {"seen", 0, 30000},  {"cleaner", 0, 10000},  {"mouse", 5000, 0},
        {"customers waiting at dirty table", 5000, 0}, {"given", 700, 700}, {"default", -1, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        hints->requestHintArrow(c.id, stove.get(), 1.0f, true, false, c.wait);
        hints->requestHintArrow(c.id, stove.get(), 1.0f, true, false, 12345);
        const HintArrowDescription* arrow = hints->findArrow(c.id);
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->waitDuration, c.expected);
        EXPECT_FLOAT_EQ(arrow->importance, std::string(c.id) == "seen" ? 1.0f : 1.0f + Hints::UNSEEN_BONUS);
    }

    // A node the factory makes takes the script's default, truncated; without one it waits 0.
    run("DEFAULT_HINT_ARROW_WAIT_DURATION = 1500.9");
    SmartPtr<Hints> made = SmartPtr<Hints>::dynamicCast(app->getObjectFactory()->create(run("return {class = 'Hints'}")));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getDefaultArrowWait(), 1500);
    run("DEFAULT_HINT_ARROW_WAIT_DURATION = 'soon'");
    made = SmartPtr<Hints>::dynamicCast(app->getObjectFactory()->create(run("return {class = 'Hints'}")));
    EXPECT_EQ(made->getDefaultArrowWait(), 0);
}

// Objects asking for arrows through their tables: an arrow waits its time, the shown one stays
// among equals, one that may not cancel passes a shown one by unless that one may be cancelled, and
// a newly chosen id starts the other waits again.
TEST_F(HintsTest, TheArrowChoiceKeepsTheShownArrowAsItsFlagsSay)
{
    SmartPtr<Object> stove = thing("stove", "hintArrowId = 'stove', hintArrowImportance = 5");
    SmartPtr<Object> mouse = thing("mouse", "hintArrowId = 'mouse', hintArrowImportance = 5");
    run("function wanted(self) return self.wanted end stove.needsHintArrow = wanted mouse.needsHintArrow = wanted");
    run("stove.wanted = true");
    step(1000);
    EXPECT_EQ(shown(), nullptr);
    ASSERT_NE(hints->findArrow("stove"), nullptr);
    EXPECT_EQ(hints->findArrow("stove")->waitTimer, 1000);
    step(1000);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->id, "stove");
    ASSERT_TRUE(shown()->sprite);
    EXPECT_EQ(shown()->sprite->getName(), "stove");

    // The mouse's arrow waits nothing and is as important: the shown one stays.
    run("mouse.wanted = true");
    step(16);
    EXPECT_EQ(shown()->id, "stove");

    // More important, but it may not cancel the shown arrow, which may not be cancelled.
    run("mouse.hintArrowImportance = 9 mouse.mayCancelCurrentHint = false");
    step(16);
    EXPECT_EQ(shown()->id, "stove");
    run("stove.mayBeCancelledByOtherHint = true");
    step(16);
    EXPECT_EQ(shown()->id, "mouse");
    EXPECT_EQ(hints->findArrow("stove")->waitTimer, 0);
    EXPECT_FALSE(hints->findArrow("stove")->sprite);

    // An arrow nobody asks for any more is dropped.
    run("mouse.wanted = false stove.wanted = false");
    step(16);
    EXPECT_EQ(shown(), nullptr);
    EXPECT_TRUE(hints->getArrows().empty());
}

// An arrow whose subject changes gets a new sprite; the old one shrinks away in 300 ms.
TEST_F(HintsTest, ANewSubjectGetsANewSpriteAndTheOldShrinksAway)
{
    SmartPtr<Object> stove = thing("stove", "hintArrowId = 'go', hintArrowImportance = 5");
    SmartPtr<Object> sink = thing("sink", "hintArrowId = 'go', hintArrowImportance = 5", 300.0f, 100.0f);
    run("stove.needsHintArrow = function() return true end");
    run("DEFAULT_HINT_ARROW_WAIT_DURATION = 0");
    hints->requestHintArrow("go", stove.get(), 1.0f, true, false, 0);
    step(16);
    ASSERT_NE(shown(), nullptr);
    const SmartPtr<SpriteExt> first = shown()->sprite;
    ASSERT_TRUE(first);
    frame(500);

    run("stove.needsHintArrow = nil sink.needsHintArrow = function() return true end");
    step(16);
    ASSERT_NE(shown(), nullptr);
    ASSERT_TRUE(shown()->sprite);
    EXPECT_NE(shown()->sprite, first);
    EXPECT_FALSE(first->isObsolete());
    frame(150);
    EXPECT_GT(first->getScale().x, 0.0f);
    EXPECT_LT(first->getScale().x, 1.0f);
    frame(200);
    EXPECT_TRUE(first->isObsolete() || !first->getParent());
}

// The sprite follows the direction: its animation, anchor, mirror and the point it aims at; a
// subject's "hintArrowParent" takes it keeping its place on the screen.
TEST_F(HintsTest, TheArrowSpriteFollowsItsDirection)
{
    SmartPtr<Object> stove = thing("stove", "", 100.0f, 200.0f);
    const Rectangle_t<float> box = stove->getBounds();
    const float w = box.width, h = box.height;
    const PointF top = stove->getTopLeft();
    struct Case {
        int direction;
        const char* animation;
        int anchor;
        bool flipH, flipV;
        float dx, dy;
    };
    const Case cases[] = {
        {Hints::ARROW_UP, "VER", AnchorPoint::TOP, false, true, w / 2, h},
        {Hints::ARROW_DOWN, "VER", AnchorPoint::BOTTOM, false, false, w / 2, 0},
        {Hints::ARROW_LEFT, "HOR", AnchorPoint::LEFT, true, false, w, h / 2},
        {Hints::ARROW_RIGHT, "HOR", AnchorPoint::RIGHT, false, false, 0, h / 2},
        {7, "VER", AnchorPoint::BOTTOM, false, false, std::floor(w / 2), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        const SmartPtr<SpriteExt> arrow = Hints::createHintArrow("pointer", c.direction, stove.get(), {3.0f, 4.0f});
        ASSERT_TRUE(arrow);
        EXPECT_EQ(arrow->getName(), "pointer");
        EXPECT_EQ(arrow->getParent(), level->getTopLayer());
        EXPECT_EQ(arrow->getCurrentAnimationEntry().animationName, c.animation);
        EXPECT_EQ(arrow->getCurrentAnimationEntry().cycles, -1);
        EXPECT_EQ(arrow->getAnchor().type, c.anchor);
        EXPECT_EQ(arrow->isFlipHorizontal(), c.flipH);
        EXPECT_EQ(arrow->isFlipVertical(), c.flipV);
        EXPECT_FLOAT_EQ(arrow->getX(), top.x + c.dx + 3.0f);
        EXPECT_FLOAT_EQ(arrow->getY(), top.y + c.dy + 4.0f);
        Hints::removeHintArrow(arrow.get(), false);
        EXPECT_TRUE(arrow->isObsolete());
    }

    // Beside the subject: under its parent, from its own place.
    const SmartPtr<SpriteExt> beside = Hints::createHintArrow("b", Hints::ARROW_RIGHT, stove.get(), {}, true);
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->getParent(), stove->getParent());

    // A holder moved on the screen takes the arrow where it already stands.
    SmartPtr<SpriteExt> holder(new SpriteExt());
    holder->setLocation(40.0f, 50.0f);
    level->getTopLayer()->addChildRef(SmartPtr<GameNode>(holder.get()));
    state->getGlobals()["holder"] = holder->getLuaTable();
    run("stove.hintArrowParent = holder");
    const SmartPtr<SpriteExt> held = Hints::createHintArrow("h", Hints::ARROW_DOWN, stove.get());
    ASSERT_TRUE(held);
    EXPECT_EQ(held->getParent(), holder.get());
    EXPECT_FLOAT_EQ(held->getX(), top.x - 40.0f + w / 2);
    EXPECT_FLOAT_EQ(held->getY(), top.y - 50.0f);

    EXPECT_FALSE(Hints::createHintArrow("none", Hints::ARROW_DOWN, nullptr));
    Hints::removeHintArrow(nullptr, true);
}

// Hints off for the player, or a story without the tutorial: no arrow shows,
// queued tips wait, and both come back once the gate lifts.
TEST_F(HintsTest, ClosedGatesHideArrowsAndKeepQueuedTips)
{
    SmartPtr<Object> stove = thing("stove", "hintArrowId = 'go'");
    run("stove.needsHintArrow = function() return true end");
    ASSERT_TRUE(hints->addHintDialog("tip", stove.get(), 3, 8));
    const auto showsArrowAfterWait = [&] {
        step(2000);
        return shown() != nullptr && shown()->sprite;
    };

    player->setShowHints(false);
    EXPECT_FALSE(showsArrowAfterWait());
    EXPECT_EQ(hints->getPendingDialogs().size(), 1u);
    player->setShowHints(true);

    level->startStory(false, false);
    EXPECT_FALSE(showsArrowAfterWait());
    EXPECT_EQ(hints->getPendingDialogs().size(), 1u);
    run("level.tutorialActive = true");
    // No game scene takes the tip: it is dropped, and the frame ends with it.
    step(16);
    EXPECT_TRUE(hints->getPendingDialogs().empty());
    EXPECT_TRUE(showsArrowAfterWait());
    level->endStory(false);
    run("level.tutorialActive = nil");
}
