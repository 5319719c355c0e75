// The steps of a chain: delays, instant steps, sound steps, member calls, and the cancelling of
// a destroyed node's modifiers.
#include "ModifierTestSupport.h"

#include "engine/media/Sound.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierSound.h"
#include "engine/modifiers/ModifierSteps.h"
#include "render/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NX2;
using NX2::test::FrameDriver;
using NX2::test::timed;

namespace {

// A node that notes the commands and calls it receives.
class Probe : public GameNode {
public:
    // The journal is held by raw pointer and is not owned, so it must outlive the probe, as each
    // test's stack order ensures.
    explicit Probe(std::vector<std::string>* journal) : m_journal(journal) {}
    void handleCommand(const utf8string& command, BaseObject* sender) override
    {
        // The suffix is added only for a non-null sender, so the journal shows whether the sender
        // reached the command.
        m_journal->push_back(command.str() + (sender ? " from a sender" : ""));
    }
    void poke() { m_journal->push_back("poke"); }
    void set(bool value) { m_journal->push_back(value ? "set true" : "set false"); }

private:
    std::vector<std::string>* m_journal;
};

// A sound that counts its plays and remembers the loop flag. It reports a fixed 1000 ms length, so
// a waiting step's end can be worked out.
class FakeSound : public Sound {
public:
    // Volume and the other float arguments are ignored; each call counts as one play.
    int play(bool looped, float, float, float) override
    {
        ++plays;
        this->looped = looped;
        return 1;
    }
    uint32_t getTimeMs() const override { return 1000; }

    int plays = 0;
    bool looped = false;
};

} // namespace

// While running, a delay answers minus its remaining time rather than -1. Four ticks of 30 against
// 100 give -70, -40 and -10, then 120 - 100 = 20 is handed on.
TEST(ModifierDelay, WaitsItsTimeThenHandsOnWhatIsLeft)
{
    ModifierDelay delay(100);
    std::vector<int> answers;
    for (int i = 0; i < 4; ++i)
        answers.push_back(delay.tick(30));
    EXPECT_EQ(answers, (std::vector<int>{-70, -40, -10, 20}));
    EXPECT_TRUE(delay.isDone());

    // A negative time finishes on the first tick and hands on the whole 30.
    auto none = ModifierDelay::makeShared(-5);
    EXPECT_EQ(none->tick(30), 30);
    EXPECT_TRUE(none->isDone());
}

// A delay holding a Timed(60) ends in the frame the held step finishes. That is the second 30 ms
// frame, and the step after the delay gets that frame's 30.
TEST(ModifierDelay, AWaitOnAHeldStepEndsAsItFinishesOrOnceACancelledOneIsGone)
{
    FrameDriver frames;
    auto held = timed(60);
    frames.tree().add(held);
    auto wait = std::make_shared<ModifierDelay>();
    wait->setHeldModifier(held);
    frames.tree().add(wait);
    auto after = wait->atEnd(timed());
    frames.frame(30);
    EXPECT_FALSE(wait->isDone());
    frames.frame(30);
    EXPECT_TRUE(wait->isDone());
    EXPECT_EQ(std::static_pointer_cast<test::Timed>(after)->lastMs, 30);

    auto cancelled = timed();
    frames.tree().add(cancelled);
    auto wait2 = std::make_shared<ModifierDelay>();
    wait2->setHeldModifier(cancelled);
    frames.tree().add(wait2);
    // Cancelling and dropping the held step does not end the wait in the same frame; the wait ends
    // only in the frame after the purge has taken the step.
    cancelled->remove();
    cancelled.reset();
    frames.frame(30); // the purge at its end lets the cancelled step go
    EXPECT_FALSE(wait2->isDone());
    frames.frame(30);
    EXPECT_TRUE(wait2->isDone());
}

// Both instant steps act within one 40 ms frame and pass the whole 40 on. Finishing the toggle
// again toggles the node back, so the toggle acts on each finish.
TEST(ModifierSteps, InstantStepsActOnEveryFinishOrOnce)
{
    FrameDriver frames;
    SmartPtr<GameNode> node(new GameNode("n"));
    auto toggle = makeModifierVisibility(node.get(), ModifierVisible::TOGGLE);
    auto obsolete = makeModifierObsolete(node.get());
    frames.tree().add(toggle)->atEnd(obsolete);
    auto after = obsolete->atEnd(timed());
    frames.frame(40);
    EXPECT_FALSE(node->isVisible());
    EXPECT_TRUE(node->isObsolete());
    EXPECT_EQ(std::static_pointer_cast<test::Timed>(after)->lastMs, 40);
    toggle->finish();
    EXPECT_TRUE(node->isVisible());
}

// The command goes out without a sender once the sender is gone. After finishing, the step no
// longer yields a client, and a step whose client is gone journals nothing.
TEST(ModifierSteps, SendCommandReachesOnlyALiveClientAndDropsAGoneSender)
{
    std::vector<std::string> journal;
    SmartPtr<Probe> client(new Probe(&journal));
    SmartPtr<GameNode> sender(new GameNode("sender"));
    auto withSender = makeModifierSendCommand(client.get(), "go", sender.get());
    auto senderGone = makeModifierSendCommand(client.get(), "late", sender.get());
    withSender->finish();
    sender.reset();
    senderGone->finish();
    EXPECT_EQ(journal, (std::vector<std::string>{"go from a sender", "late"}));
    EXPECT_EQ(withSender->lockClient().get(), nullptr);

    auto clientGone = makeModifierSendCommand(client.get(), "never", nullptr);
    client.reset();
    clientGone->finish();
    EXPECT_EQ(journal.size(), 2u);
}

TEST(ModifierSound, PlaysOnceAndWaitsForTheSoundWhenAsked)
{
    struct Case {
        const char* name;
        uint32_t flags;
        // With 300 ms frames and a 1000 ms sound, waiting gives -1 three times, then 1200 - 1000 =
        // 200. Without waiting, the whole 300 is handed on at once. A looped wait is still running
        // after five frames.
        std::vector<int> answers; // the tree's, 300 ms frames
        int followerMs;
    };
    const Case cases[] = {
        {"wait", ModifierSound::WAIT, {-1, -1, -1, 200}, 200},
        {"no wait", 0, {300}, 300},
        {"looped, wait", ModifierSound::LOOP | ModifierSound::WAIT, {-1, -1, -1, -1, -1}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameDriver frames;
        auto sound = std::make_shared<FakeSound>();
        auto step = makeModifierSound(sound, 1.0f, 0.0f, 1.0f, c.flags);
        auto follower = std::make_shared<test::Timed>(0);
        frames.tree().add(step)->atEnd(follower);
        EXPECT_EQ(frames.frames(static_cast<int>(c.answers.size()), 300), c.answers);
        EXPECT_EQ(follower->lastMs, c.followerMs);
        EXPECT_EQ(sound->plays, 1);
        EXPECT_EQ(sound->looped, (c.flags & ModifierSound::LOOP) != 0);
    }

    // Looped with wait ends only when cancelled; finished before its first tick it still plays.
    auto sound = std::make_shared<FakeSound>();
    auto early = makeModifierSound(sound, 1.0f, 0.0f, 1.0f, ModifierSound::WAIT);
    early->finish();
    // A second finish does not play the sound again.
    early->finish();
    EXPECT_EQ(sound->plays, 1);

    // A name no resource answers: finishes silently at its first tick with the whole time.
    FrameDriver frames;
    auto unknown = makeModifierSound("no such sound", 1.0f, 0.0f, 1.0f, ModifierSound::WAIT);
    auto follower = std::make_shared<test::Timed>(0);
    frames.tree().add(unknown)->atEnd(follower);
    // The unknown sound hands on all 300, the zero-need follower finishes with it, and so the tree
    // answers 300 too.
    EXPECT_EQ(frames.frame(300), 300);
}

// Member calls reach the node only while it lives. Both steps finished after the node was reset
// left no entry, though one was made before the reset. While the node lives, lockClient yields it.
TEST(ModifierFunction, MemberCallsReachOnlyALiveNode)
{
    std::vector<std::string> journal;
    SmartPtr<Probe> node(new Probe(&journal));
    auto poke = makeModifierMemberCall(node.get(), &Probe::poke);
    auto set = makeModifierMemberCall(node.get(), &Probe::set, true);
    EXPECT_EQ(poke->lockClient().get(), node.get());
    poke->finish();
    auto late = makeModifierMemberCall(node.get(), &Probe::poke);
    node.reset();
    late->finish();
    set->finish();
    EXPECT_EQ(journal, (std::vector<std::string>{"poke"}));

    // Any other object has no client and is called all the same.
    std::vector<std::string> calls;
    // Counter is not a node, yet makeModifierMemberCall accepts it. lockClient then yields
    // nothing, and the call still happens on finish.
    struct Counter {
        std::vector<std::string>* calls;
        void note() { calls->push_back("note"); }
    } counter{&calls};
    auto other = makeModifierMemberCall(&counter, &Counter::note);
    EXPECT_EQ(other->lockClient().get(), nullptr);
    other->finish();
    EXPECT_EQ(calls.size(), 1u);
}

// 100 groups of 10 endless Timed steps, 1000 running steps in all. Counting starts only after
// three warm-up frames, so the test covers only steady frames.
TEST(ModifierTick, ASteadyFrameOfRunningStepsInGroupsAllocatesNothing)
{
    FrameDriver frames;
    auto root = makeModifierRoot("steady");
    frames.tree().add(root);
    for (int g = 0; g < 100; ++g) {
        auto group = root->addGroup("group");
        for (int i = 0; i < 10; ++i)
            group->add(timed());
    }
    frames.frames(3, 16);
    const long before = allocationCount();
    for (int i = 0; i < 5; ++i)
        frames.frame(16);
    EXPECT_EQ(allocationCount() - before, 0);
}

// ---- with the application -----------------------------------------------------------------------

using ModifierNodeTest = NX2::test::ModifierScriptTest;

TEST_F(ModifierNodeTest, ADestroyedNodeCancelsItsModifiersAndRemoveAllSparesItsChildren)
{
    SmartPtr<GameNode> plain(new GameNode("plain"));
    auto step = timed();
    step->setClient(plain.get());
    driver->tree().add(step);
    plain.reset();
    EXPECT_TRUE(step->isCancelled());
    EXPECT_EQ(step->lockClient().get(), nullptr);

    SmartPtr<GameNode> parent(new GameNode("parent"));
    GameNode* child = parent->addChild(new GameNode("child"));
    auto own = timed(), childs = timed();
    own->setClient(parent.get());
    childs->setClient(child);
    auto group = driver->tree().addGroup("g");
    group->add(own);
    group->add(childs);
    run("return function(node) node:removeAllModifiers() end").call(parent->getLuaTable());
    EXPECT_TRUE(own->isCancelled());
    EXPECT_FALSE(childs->isCancelled());
}
