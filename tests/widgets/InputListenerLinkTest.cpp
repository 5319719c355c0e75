// Cursor requests through links: one entry per registered link, moved along when the priority or
// the listener changes, none left behind.
#include "ButtonFixture.h"

#include "engine/widgets/InputListenerLink.h"

#include <gtest/gtest.h>

namespace NX2::test {

namespace {

using LinkTest = ButtonTest;
using Entries = std::vector<const void*>;

// Registration is idempotent: a second setRegistered(true) must not append a second entry to the
// priority-2 list.
TEST_F(LinkTest, RegisteringTwiceGivesOneEntryAndOffLeavesNone)
{
    // Only the address of owner matters; it is the pointer stored in the window's list.
    int owner = 0;
    InputListenerLink link(&owner, 2);
    link.setRegistered(true);
    link.setRegistered(true);
    EXPECT_EQ(window->listenersFor(2), Entries{&owner});
    link.setRegistered(false);
    EXPECT_TRUE(window->listenersFor(2).empty());
}

TEST_F(LinkTest, ANewPriorityMovesTheEntry)
{
    int owner = 0, other = 0;
    InputListenerLink link(&owner, 2);
    // Another listener is placed first so the check below shows the link's entry appended at the
    // end of list 5.
    window->listenersFor(5).push_back(&other);
    link.setRegistered(true);
    link.setPriority(5);
    EXPECT_TRUE(window->listenersFor(2).empty());
    EXPECT_EQ(window->listenersFor(5), (Entries{&other, &owner}));
    // The same priority again moves it to the end of its list.
    window->listenersFor(5).erase(window->listenersFor(5).begin());
    window->listenersFor(5).push_back(&other);
    // Before this call list 5 is {&owner, &other}; setting the same priority while registered
    // removes the entry and appends it again, giving {&other, &owner}.
    link.setPriority(5);
    EXPECT_EQ(window->listenersFor(5), (Entries{&other, &owner}));
}

TEST_F(LinkTest, ListenerAndPriorityOfAnUnregisteredLinkTouchNoList)
{
    int first = 0, second = 0;
    InputListenerLink link(&first, 2);
    // While unregistered, the new listener and priority are only stored; no list is touched until
    // registration.
    link.setListener(&second);
    link.setPriority(7);
    EXPECT_TRUE(window->listenersFor(2).empty());
    EXPECT_TRUE(window->listenersFor(7).empty());
    // Registration uses the latest values: listener &second in list 7. The priority given at
    // construction, 2, is no longer used.
    link.setRegistered(true);
    EXPECT_EQ(window->listenersFor(7), Entries{&second});
    // While registered, a new listener replaces the old entry in its list rather than adding one.
    link.setListener(&first);
    EXPECT_EQ(window->listenersFor(7), Entries{&first});
}

TEST_F(LinkTest, ALinkThatGoesWhileRegisteredTakesItsEntryAlong)
{
    int owner = 0;
    {
        // The link is destroyed at the closing brace while still registered, and its destructor
        // must remove the entry.
        InputListenerLink link(&owner, 3);
        link.setRegistered(true);
        ASSERT_EQ(window->listenersFor(3).size(), 1u);
    }
    EXPECT_TRUE(window->listenersFor(3).empty());
}

TEST_F(LinkTest, WithoutAWindowOnlyTheFlagChanges)
{
    int owner = 0;
    InputListenerLink link(&owner, 2);
    // With no window, setRegistered only changes the flag, and attaching a window later does not
    // add the entry by itself.
    app->setGameWindow(nullptr);
    link.setRegistered(true);
    EXPECT_TRUE(link.isRegistered());
    app->setGameWindow(window);
    EXPECT_TRUE(window->listenersFor(2).empty());
    // Turning the link off and on again is what places the entry in the window that is now set.
    link.setRegistered(false);
    link.setRegistered(true);
    EXPECT_EQ(window->listenersFor(2).size(), 1u);
}

} // namespace

} // namespace NX2::test
