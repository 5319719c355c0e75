// The input handler: queueing the window's input, collecting listeners from the node tree
// front-most first, the modal cut, lost input, the input lock and the registered listeners.
#include "engine/app/CheatManager.h"
#include "engine/app/GameWindow.h"
#include "engine/app/InputHandler.h"
#include "engine/app/KeyCodes.h"
#include "engine/app/Message.h"
#include "engine/app/MessageSender.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/iInputListener.h"
#include "platform/window/WindowEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace NX2 {

namespace {

using Journal = std::vector<std::string>;

// A node that takes input and writes what it is offered into a shared journal.
class ListenerNode : public GameNode, public iInputListener {
public:
    // journal is borrowed, not owned; consumes is what every input handler of the node returns, so
    // true stops the input at this node.
    ListenerNode(const char* name, Journal* journal, bool consumes) : GameNode(name), m_journal(journal), m_consumes(consumes) {}

    // Returning true is what makes the handler collect this node from the tree; LostCounter leaves
    // it unset, so it is never offered input yet is still told when input is lost.
    bool isInputListener() const override { return true; }
    void onInputLost() override { ++lost; }
    // resets counts resetInputState calls; the modal case expects one for a listener cut off
    // behind a dialog.
    void resetInputState() override { ++resets; }
    bool onMouseLeftDown(MouseMessageData*) override { return note("down"); }
    bool onMouseMoved(MouseMessageData* mouse) override
    {
        // A made-up move carries pointer index -1, so tests can tell it from a real move; the
        // starting 99 means no move was seen.
        lastPointerIndex = mouse->pointerIndex;
        return note("move");
    }
    bool onKeyDown(KeyboardMessageData*) override { return note("key"); }

    std::function<void()> whenOffered;
    int lost = 0;
    int resets = 0;
    int lastPointerIndex = 99;

private:
    // Writes "name:what" to the journal, runs whenOffered at most once, and returns m_consumes to
    // the handler.
    bool note(const char* what)
    {
        m_journal->push_back(getName().str() + ":" + what);
        // Runs once: the hook may destroy listeners, this one's own hook included.
        if (auto hook = std::move(whenOffered)) {
            whenOffered = nullptr;
            hook();
        }
        return m_consumes;
    }

    Journal* m_journal;
    bool m_consumes;
};

// A plain node that is not an input listener; it counts onInputLost to show the lost notice
// reaches every node of a cut-off subtree.
class LostCounter : public GameNode {
public:
    using GameNode::GameNode;
    void onInputLost() override { ++lost; }
    int lost = 0;
};

// A listener outside the tree, like the cheat manager.
class OutsideListener : public iInputListener {
public:
    explicit OutsideListener(Journal* journal) : m_journal(journal) {}
    // Returning false lets the key go on to the next listener; every instance writes the same
    // entry, so order shows only in counts.
    bool onKeyDown(KeyboardMessageData*) override
    {
        m_journal->push_back("outside:key");
        return false;
    }
    bool onMouseLeftDown(MouseMessageData*) override
    {
        m_journal->push_back("outside:down");
        return false;
    }

private:
    Journal* m_journal;
};

// Lets tests place the cursor directly; made-up moves and hover polling read this position.
class PointerWindow : public GameWindow {
public:
    using GameWindow::GameWindow;
    void setCursorAt(int x, int y) { m_cursorClientPosition = {x, y}; }
};

class InputHandlerTest : public testing::Test {
protected:
    // The handler gets a SmartPtr to the root, which lives in the fixture, not on the heap.
    InputHandlerTest() : window(&sender), handler(&window, SmartPtr<GameNode>(&root))
    {
        // The extra reference keeps root's reference count above zero, so releasing the handler's
        // SmartPtr never tries to delete the fixture's member.
        root.addRef();
        window.setSize(1024, 768);
        // The game area is derived from the size, so it is updated after setSize.
        window.updateGameArea();
        // With the handler registered, window messages posted to the sender are queued by the
        // handler until update.
        sender.addListener(&handler);
    }

    // The SmartPtr goes out of scope on return, so only the parent's reference keeps the node
    // alive; the returned raw pointer is valid while the node stays in the tree.
    template <typename T, typename... Args>
    T* add(GameNode* parent, Args&&... args)
    {
        SmartPtr<T> node(new T(std::forward<Args>(args)...));
        parent->addChild(node.get());
        return node.get();
    }
    ListenerNode* listener(GameNode* parent, const char* name, bool consumes = false)
    {
        return add<ListenerNode>(parent, name, &journal, consumes);
    }

    // The default point (10, 10) lies inside the 1024x768 game area.
    void postMouse(uint32_t id, float x = 10, float y = 10)
    {
        auto data = std::make_shared<MouseMessageData>();
        data->x = x;
        data->y = y;
        sender.postMessage(Message(id, data));
    }
    void postKey(uint32_t key)
    {
        auto data = std::make_shared<KeyboardMessageData>();
        data->key = key;
        sender.postMessage(Message(MSG_KEY_DOWN, data));
    }
    void postActive(bool active) { sender.postMessage(Message(MSG_ACTIVATED, new TemplateMessageData<bool>(active))); }

    // Members are built in declaration order: sender and root must exist before window and handler
    // take their addresses.
    MessageSender sender;
    GameTree root;
    PointerWindow window;
    InputHandler handler;
    Journal journal;
};

TEST_F(InputHandlerTest, FrontMostListenerConsumesFirst)
{
    listener(&root, "back", true);
    // The later sibling is in front and consumes the click, so back is never offered it.
    listener(&root, "front", true);
    postMouse(MSG_MOUSE_LEFT_DOWN, 5, 6);
    EXPECT_TRUE(journal.empty());   // queued until the frame
    handler.update(16);
    EXPECT_EQ(journal, Journal{"front:down"});
    // The frame mouse position comes from the last real mouse message dispatched.
    EXPECT_FLOAT_EQ(handler.getFrameMousePosition().x, 5.0f);
    // update empties the queue it dispatched.
    EXPECT_EQ(handler.queuedMessageCount(), 0u);
}

TEST_F(InputHandlerTest, ModalListenerCutsOffThoseBehindIt)
{
    ListenerNode* behind = listener(&root, "behind");
    // The dialog does not consume input, yet its modal flag alone stops collection after it.
    ListenerNode* dialog = listener(&root, "dialog");
    dialog->setModal(true);
    listener(dialog, "button");
    listener(&root, "above");
    postMouse(MSG_MOUSE_LEFT_DOWN);
    handler.update(16);
    // Children come before their parent and later siblings before earlier ones; behind is not
    // offered input but gets a single resetInputState.
    EXPECT_EQ(journal, (Journal{"above:down", "button:down", "dialog:down"}));
    EXPECT_EQ(behind->resets, 1);
}

TEST_F(InputHandlerTest, ListenersCutOffFromInputLoseIt)
{
    ListenerNode* panel = listener(&root, "panel");
    LostCounter* inside = add<LostCounter>(panel, "inside");
    ListenerNode* button = listener(panel, "button");
    LostCounter* hidden = add<LostCounter>(&root, "hidden");
    LostCounter* belowHidden = add<LostCounter>(hidden, "belowHidden");
    hidden->setVisible(false);
    // The panel itself still takes input; only its children are cut off, along with the hidden
    // node and its child.
    panel->setChildrenInputActive(false);

    postMouse(MSG_MOUSE_LEFT_DOWN);
    handler.update(16);
    EXPECT_EQ(journal, Journal{"panel:down"});
    EXPECT_EQ(inside->lost, 1);
    EXPECT_EQ(button->lost, 1);
    EXPECT_EQ(hidden->lost, 1);
    EXPECT_EQ(belowHidden->lost, 1);

    // No input, no collection.
    handler.update(16);
    // A frame with no queued input collects no listeners, so no second lost notice is sent.
    EXPECT_EQ(button->lost, 1);
}

TEST_F(InputHandlerTest, RegisteredListenersComeFirstEarliestFirst)
{
    OutsideListener first(&journal), second(&journal);
    handler.addInputListener(&first);
    handler.addInputListener(&second);
    // The list order is then first, second, so both outside entries come before the tree.
    handler.addInputListener(&first);   // registering again moves it to the front
    listener(&root, "node");
    postKey(KEY_SPACE);
    handler.update(16);
    // Both outside listeners return false, so the key still reaches the node.
    EXPECT_EQ(journal, (Journal{"outside:key", "outside:key", "node:key"}));
    // first and second live on the stack; removing them before the case ends keeps the handler
    // from holding pointers to them.
    handler.removeInputListener(&first);
    handler.removeInputListener(&second);
}

TEST_F(InputHandlerTest, CheatManagerSeesKeysBeforeTheTree)
{
    struct SwitchedOn : CheatManager {
        using CheatManager::CheatManager;
        // Claims the switch modifier is held, so SWITCH_KEY switches the mode without reading real
        // keyboard state.
        bool isSwitchModifierHeld() const override { return true; }
    } cheats(&handler, nullptr);
    listener(&root, "node");

    auto letter = std::make_shared<KeyboardMessageData>();
    letter->character = 'X';
    letter->text = "x";
    postKey(CheatManager::SWITCH_KEY);   // switches the mode on, not consumed
    sender.postMessage(Message(MSG_KEY_DOWN, letter));
    handler.update(16);
    // The switch key moved the cheat mode to 1.
    EXPECT_EQ(cheats.getMode(), 1);
    EXPECT_EQ(journal, Journal{"node:key"});   // the letter went to the cheat manager only
}

TEST_F(InputHandlerTest, InactiveWindowDropsMovesAndLeavesOneMadeUpMove)
{
    ListenerNode* node = listener(&root, "node");
    window.setCursorAt(100, 200);
    // A Deactivated event through windowProc marks the window inactive, as a real one would.
    window.windowProc([] {
        platform::WindowEvent e;
        e.kind = platform::EventKind::Deactivated;
        return e;
    }());
    postMouse(MSG_MOUSE_MOVED);
    handler.update(16);
    // The real move at (10, 10) is dropped and replaced by one made-up move at the cursor (100,
    // 200), with pointer index -1.
    EXPECT_EQ(journal, Journal{"node:move"});
    EXPECT_EQ(node->lastPointerIndex, -1);
    EXPECT_FLOAT_EQ(handler.getFrameMousePosition().x, 100.0f);

    // Coming back makes every node forget its pressed and hover state.
    const int lostBefore = node->lost;
    // MSG_ACTIVATED is handled when posted, with no update needed: every node gets onInputLost at
    // once.
    postActive(true);
    EXPECT_EQ(node->lost, lostBefore + 1);
}

TEST_F(InputHandlerTest, InputLockLosesClicks)
{
    listener(&root, "node");
    {
        // The lock lasts as long as hold; the click posted and updated inside the scope is
        // dropped, not kept until unlock.
        LockHolder hold = handler.lockInput();
        EXPECT_TRUE(hold.isLocked());
        postMouse(MSG_MOUSE_LEFT_DOWN);
        handler.update(16);
    }
    // The frame after unlocking dispatches nothing, so the locked click is gone for good.
    handler.update(16);
    EXPECT_TRUE(journal.empty());
    postMouse(MSG_MOUSE_LEFT_DOWN);
    handler.update(16);
    // With the lock released, clicks get through again.
    EXPECT_EQ(journal, Journal{"node:down"});
}

TEST_F(InputHandlerTest, InputFiledDuringDispatchIsHandledInTheSameFrame)
{
    ListenerNode* node = listener(&root, "node");
    // The move posted from inside the click handler joins the same update's queue.
    node->whenOffered = [&] {
        postMouse(MSG_MOUSE_MOVED, 7, 8);
    };
    postMouse(MSG_MOUSE_LEFT_DOWN);
    handler.update(16);
    EXPECT_EQ(journal, (Journal{"node:down", "node:move"}));
    // The frame mouse position comes from the later move at (7, 8).
    EXPECT_FLOAT_EQ(handler.getFrameMousePosition().x, 7.0f);
}

TEST_F(InputHandlerTest, ListenerDestroyedDuringDispatchIsNotCalledAgain)
{
    ListenerNode* back = listener(&root, "back");
    ListenerNode* front = listener(&root, "front");
    // front is offered first; its hook destroys back before the handler reaches it, so the handler
    // must skip back.
    front->whenOffered = [&] {
        back->setObsolete(true);
        GameTree::purgeObsolete(&root);   // drops the last reference: back is destroyed
    };
    postMouse(MSG_MOUSE_LEFT_DOWN);
    handler.update(16);
    EXPECT_EQ(journal, Journal{"front:down"});
}

TEST_F(InputHandlerTest, HoverPollingOffersMovesWithoutInput)
{
    ListenerNode* node = listener(&root, "node");
    window.setCursorAt(30, 40);
    // With no queued input, hover polling still offers one made-up move at the cursor (30, 40).
    handler.hoverPolling = true;
    handler.update(16);
    EXPECT_EQ(journal, Journal{"node:move"});
    EXPECT_EQ(node->lastPointerIndex, -1);
    // Made-up moves leave the frame position at -9999, its value when no real mouse message came
    // this frame.
    EXPECT_FLOAT_EQ(handler.getFrameMousePosition().x, -9999.0f);
}

TEST_F(InputHandlerTest, AlwaysCollectingTellsANodeHiddenInAQuietFrameAtOnceWithoutMadeUpMoves)
{
    ListenerNode* node = listener(&root, "node");
    window.setCursorAt(30, 40);
    // With alwaysCollectListeners set, listeners are collected every frame even without input, yet
    // no move is made up.
    handler.alwaysCollectListeners = true;
    handler.update(16);
    EXPECT_EQ(node->lost, 0);
    node->setVisible(false);
    handler.update(16);
    // The node hidden between frames gets its lost notice in the next quiet frame.
    EXPECT_EQ(node->lost, 1);
    EXPECT_TRUE(journal.empty());

    // Off again: quiet frames collect nothing.
    handler.alwaysCollectListeners = false;
    handler.update(16);
    // With the flag cleared, the quiet frame collects nothing, so no new notice arrives.
    EXPECT_EQ(node->lost, 1);
}

} // namespace

} // namespace NX2
