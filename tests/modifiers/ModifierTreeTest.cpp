// The modifier tree: the list tick, attaching, the purge, groups, roots, lookup and cancelling.
#include "ModifierTestSupport.h"

#include "engine/app/Log.h"
#include "engine/modifiers/ModifierFunction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NX2;
using NX2::test::FrameDriver;
using NX2::test::timed;
using NX2::test::Timed;

namespace {

// A list of the test's own, as a root holds it.
std::shared_ptr<ModifierRoot> ownList()
{
    // The root is never added to a tree, so steps attached to it carry stamp 0, and a tick stamp
    // of 1 lets them run.
    return makeModifierRoot("list");
}

} // namespace

// The first step uses 50 of 100 and hands on 50. The second needs 30 of that and leaves 20, which
// becomes the list's answer.
TEST(ModifierTick, ChainsHandOnTheirLeftoverAndListsAnswerTheLeastOrMinusOne)
{
    // 50 then 30 within one 100 ms tick.
    auto list = ownList();
    auto first = timed(50);
    auto second = timed(30);
    list->add(first)->atEnd(second);
    EXPECT_EQ(Modifier::tickChildList(list->getChildren(), 100, 1), 20);
    EXPECT_EQ(second->lastMs, 50);

    // Side by side: leaving 20 and 40 gives 20; a third that still runs makes it -1, all ticked.
    auto pair = ownList();
    auto a = timed(80);
    auto b = timed(60);
    pair->add(a);
    pair->add(b);
    // Leftovers of 20 and 40: the list answers the least, 20.
    EXPECT_EQ(Modifier::tickChildList(pair->getChildren(), 100, 1), 20);
    auto trio = ownList();
    auto x = timed(80), y = timed(60), z = timed(500);
    trio->add(x);
    trio->add(z);
    trio->add(y);
    // The step needing 500 still runs, so the list answers -1, though each of the three was ticked
    // once.
    EXPECT_EQ(Modifier::tickChildList(trio->getChildren(), 100, 1), -1);
    EXPECT_EQ(x->ticks + y->ticks + z->ticks, 3);
}

// A paused member blocks its child, but its sibling still ticks. A tick stamp of 0 equals the
// attach stamp, so nothing ticks. A cancelled member is skipped, and its 30 ms child gets all 100.
// The list answers -1 in every case because the sibling needs 1000.
TEST(ModifierTick, HeldAndFreshMembersStopTheirChainsWhileCancelledOnesPassTheWholeTime)
{
    struct Case {
        const char* name;
        void (*prepare)(Modifier& member);
        uint32_t stamp;
        int memberTicks, childTicks, childMs, siblingTicks;
    };
    const Case cases[] = {
        {"paused", [](Modifier& m) { m.setPaused(true); }, 7, 0, 0, -1, 1},
        // All three were attached this frame here.
        {"attached this frame", [](Modifier&) {}, 0, 0, 0, -1, 0},
        {"cancelled", [](Modifier& m) { m.setCancelled(true); }, 7, 0, 1, 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a tree, attaching stamps 0.
        auto list = ownList();
        auto member = timed(10);
        auto child = timed(30);
        auto sibling = timed(1000);
        list->add(member)->atEnd(child);
        list->add(sibling);
        c.prepare(*member);
        const int answer = Modifier::tickChildList(list->getChildren(), 100, c.stamp);
        EXPECT_EQ(member->ticks, c.memberTicks);
        EXPECT_EQ(child->ticks, c.childTicks);
        EXPECT_EQ(child->lastMs, c.childMs);
        EXPECT_EQ(sibling->ticks, c.siblingTicks);
        EXPECT_EQ(answer, -1);
    }
}

// A plain Modifier with no Lua tick answers -1 each frame, and with no children tickChildren hands
// back the whole 40.
TEST(ModifierTick, ScriptlessPlainModifierNeverFinishesAndChildlessOnesHandBackTheWholeTime)
{
    FrameDriver frames;
    auto plain = std::make_shared<Modifier>();
    frames.tree().add(plain);
    EXPECT_EQ(frames.frames(3, 40), (std::vector<int>{-1, -1, -1}));
    EXPECT_FALSE(plain->isLuaTickEnabled());
    EXPECT_EQ(plain->tickChildren(40, 1), 40);
}

// b finishes in the 20 ms frame, and the purge moves c1 and c2 into a's list where b stood, before
// 'after'. b is detached and its list emptied.
TEST(ModifierPurge, FinishedAndCancelledStepsLeaveAndWhatFollowedMovesUpInPlace)
{
    FrameDriver frames;
    // A finished modifier that stays: a root.
    auto a = makeModifierRoot("A");
    frames.tree().add(a);
    auto b = timed(10);
    auto after = timed();
    a->atEnd(b);
    a->atEnd(after);
    auto c1 = timed(), c2 = timed();
    b->atEnd(c1);
    b->atEnd(c2);
    frames.frame(20);
    ASSERT_EQ(a->getChildren().size(), 3u);
    EXPECT_EQ(a->getChildren()[0], c1);
    EXPECT_EQ(a->getChildren()[1], c2);
    EXPECT_EQ(a->getChildren()[2], after);
    EXPECT_EQ(c1->getParent(), a);
    EXPECT_TRUE(b->getChildren().empty());
    EXPECT_EQ(b->getParent(), nullptr);

    // A cancelled step whose children still run goes; its children take its place.
    c1->remove();
    auto grandchild = timed();
    c1->atEnd(grandchild);
    frames.frame(20);
    EXPECT_EQ(a->getChildren()[0], grandchild);
}

// In the first 50 ms frame the 30 ms content finishes and the 80 ms one runs on, so the group
// answers -1 and its child waits. In the second frame the 80 ms content reaches 100 and leaves 20
// for the child.
TEST(ModifierGroup, ContentsRunSideBySideAndTheChildrenGetTheLeastLeftover)
{
    FrameDriver frames;
    auto group = frames.tree().addGroup("g");
    auto shorter = timed(30), longer = timed(80), child = timed();
    group->add(shorter);
    group->add(longer);
    group->atEnd(child);
    EXPECT_EQ(frames.frame(50), -1);
    EXPECT_EQ(child->ticks, 0);
    ASSERT_EQ(group->getContents().size(), 1u); // the 30 ms step left at the purge
    frames.frame(50);
    EXPECT_EQ(child->lastMs, 20);
    // The empty group went; its child moved up to the tree.
    EXPECT_EQ(frames.tree().getChildren()[0], child);
    EXPECT_EQ(child->getParent().get(), &frames.tree());
}

// A finished content is replaced in the contents by its own child, which takes the group as its
// parent. A cancelled group skips its contents and hands the whole 25 to its follower.
TEST(ModifierGroup, ContentReplacedByItsChildrenAndCancelledGroupTicksNoContent)
{
    FrameDriver frames;
    auto group = frames.tree().addGroup("g");
    auto a = timed(10), a2 = timed(), other = timed();
    group->add(a)->atEnd(a2);
    group->add(other);
    frames.frame(20);
    ASSERT_EQ(group->getContents().size(), 2u);
    EXPECT_EQ(group->getContents()[0], a2);
    EXPECT_EQ(a2->getParent(), group);

    auto cancelled = frames.tree().addGroup("c");
    auto content = timed(), follower = timed();
    cancelled->add(content);
    cancelled->atEnd(follower);
    cancelled->remove();
    frames.frame(25);
    EXPECT_EQ(content->ticks, 0);
    EXPECT_EQ(follower->lastMs, 25);
}

// After one frame, a clientless step two groups deep takes the outer group's client. A step
// directly in the tree gets none.
TEST(ModifierGroup, StepsWithoutAClientWorkOnTheNearestGroupClient)
{
    FrameDriver frames;
    SmartPtr<GameNode> node(new GameNode("N"));
    auto outer = frames.tree().addGroup("outer");
    outer->setClient(node.get());
    auto inner = std::static_pointer_cast<ModifierGroup>(outer->add(std::make_shared<ModifierGroup>("inner")));
    auto step = timed();
    auto loose = timed();
    inner->add(step);
    frames.tree().add(loose);
    frames.frame(10);
    EXPECT_EQ(step->lockClient().get(), node.get());
    EXPECT_EQ(loose->lockClient().get(), nullptr);
}

// Plain modifiers are skipped by name lookup, and the tree answers its own name. After the first
// group is cancelled, the search still reaches the group chained after it.
TEST(ModifierLookup, FindsRootsAndLiveGroupsDepthFirstNeverPlainModifiers)
{
    FrameDriver frames;
    auto plain = timed();
    plain->setName("x");
    frames.tree().add(plain);
    EXPECT_EQ(frames.tree().findByName("x"), nullptr);
    EXPECT_EQ(frames.tree().findByName("Animation Tree").get(), &frames.tree());

    auto first = frames.tree().addGroup("x");
    auto nested = first->atEndGroup("x");
    EXPECT_EQ(frames.tree().findByName("x"), first);
    first->remove();
    EXPECT_EQ(frames.tree().findByName("x"), nested);
    nested->remove();
    EXPECT_EQ(frames.tree().findByName("x"), nullptr);
}

// Cancelling a root cancels the group and its chained step. The content is not cancelled itself,
// but the purge removes it along with the group, so it is never ticked again.
TEST(ModifierRoot, CancellingARootCancelsEverythingBelowAndThePurgeTakesIt)
{
    FrameDriver frames;
    auto root = makeModifierRoot("scene");
    frames.tree().add(root);
    auto group = root->addGroup("g");
    auto content = timed();
    group->add(content);
    auto chained = timed();
    group->atEnd(chained);
    frames.frame(10);
    EXPECT_EQ(content->ticks, 1);

    root->remove();
    EXPECT_TRUE(group->isCancelled());
    EXPECT_TRUE(chained->isCancelled());
    EXPECT_FALSE(content->isCancelled()); // goes with its group
    frames.frame(10);
    EXPECT_TRUE(frames.tree().getChildren().empty());
    EXPECT_EQ(content->ticks, 1);
}

// Three attachments under itself are each refused with one log line and change nothing; atEnd
// hands back the step unchanged.
TEST(ModifierAttach, NothingGoesBelowItselfAndAMovedStepLeavesItsChildrenBehind)
{
    std::vector<std::string> lines;
    setLogHook([&](const utf8string& line) { lines.push_back(line.str()); });
    FrameDriver frames;
    auto top = timed();
    frames.tree().add(top);
    auto below = top->atEnd(timed());
    EXPECT_EQ(top->atEnd(top), top);
    below->atEnd(top);
    top->also(top);
    EXPECT_TRUE(top->getChildren().size() == 1 && below->getChildren().empty());
    EXPECT_EQ(top->getParent().get(), &frames.tree());
    EXPECT_EQ(lines.size(), 3u);
    setLogHook(nullptr);

    // Moving: the children stay at the old place, the moved step's own list is empty.
    auto other = frames.tree().addGroup("other");
    other->add(top);
    EXPECT_EQ(frames.tree().getChildren()[0], below);
    EXPECT_EQ(below->getParent().get(), &frames.tree());
    EXPECT_TRUE(top->getChildren().empty());
    EXPECT_EQ(top->getParent(), other);

    // also places right after, in the same list; without a parent nowhere.
    auto beside = top->also(timed());
    EXPECT_EQ(other->getContents()[1], beside);
    auto lone = timed();
    auto nowhere = lone->also(timed());
    EXPECT_EQ(nowhere->getParent(), nullptr);
}

// The 30 ms step hands on 20, the function step runs once and passes that 20 on unchanged, and a
// later finish does not call it again.
TEST(ModifierFunction, CallsOnceWhenReachedAndHandsOnTheLeftover)
{
    FrameDriver frames;
    int calls = 0;
    auto step = timed(30);
    frames.tree().add(step);
    auto call = step->atEnd(makeModifierFunction([&] { ++calls; }));
    auto after = timed();
    call->atEnd(after);
    frames.frame(50);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(after->lastMs, 20);
    call->finish();
    EXPECT_EQ(calls, 1);
}
