/*
 * Tests the input listener rules on a scene tree: the input flags and the resets they cause, the
 * order in which listeners are offered a click, modal listeners, and nodes that lose input. Every
 * ListenerNode in a fixture appends to the fixture's one offered vector, so a click yields one
 * ordered list of the listeners that were asked. The fixture's click collects the listeners from
 * the tree, reverses them, and offers a left-button press until one of them consumes it.
 */
#include "SceneTestSupport.h"

#include "engine/scene/iInputListener.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace NX2;

namespace {

// A listener node that notes resets, lost input and the clicks it is offered.
class ListenerNode : public GameNode, public iInputListener {
public:
    // offered is shared by all listeners of one fixture; consumes decides whether this node ends
    // the click loop.
    ListenerNode(const char* name, std::vector<std::string>* offered, bool consumes)
        : GameNode(name), m_offered(offered), m_consumes(consumes)
    {
    }
    bool isInputListener() const override { return true; }
    void onInputLost() override { ++lost; }
    void resetInputState() override { ++resets; }
    // The name is recorded before answering, so the consuming listener also appears in the list;
    // returning true stops the fixture's loop at this node.
    bool onMouseLeftDown(MouseMessageData*) override
    {
        m_offered->push_back(getName().str());
        return m_consumes;
    }

    int resets = 0;
    int lost = 0;

private:
    std::vector<std::string>* m_offered;
    bool m_consumes;
};

// Not a listener, but it still counts onInputLost calls, so the tests can check that plain nodes
// under a cut-off branch are told too.
class LostCounter : public GameNode {
public:
    using GameNode::GameNode;
    void onInputLost() override { ++lost; }
    int lost = 0;
};

struct InputFixture : ::testing::Test {
    // Takes the hold an application keeps on its tree, so the member tree is counted like a held
    // root.
    InputFixture() { root.addRef(); }

    template <typename T, typename... Args>
    T* add(GameNode* parent, Args&&... args)
    {
        // The SmartPtr only bridges the time until addChild gives the parent its reference; after
        // it goes, the tree's link keeps the node alive and the returned raw pointer valid.
        SmartPtr<T> node(new T(std::forward<Args>(args)...));
        parent->addChild(node.get());
        return node.get();
    }
    ListenerNode* listener(GameNode* parent, const char* name, bool consumes = false)
    {
        return add<ListenerNode>(parent, name, &offered, consumes);
    }

    // What the input handler does with the tree's part: front-most first, first consumer wins.
    void click()
    {
        std::vector<iInputListener*> listeners;
        iInputListener::collectFromTree(&root, listeners);
        // collectFromTree lists later children after earlier ones; as the front/back test shows,
        // reversing makes the last added child, the front-most, come first.
        std::reverse(listeners.begin(), listeners.end());
        for (iInputListener* l : listeners) {
            if (l->onMouseLeftDown(nullptr))
                break;
        }
    }

    GameTree root;
    std::vector<std::string> offered;
};

} // namespace

TEST_F(InputFixture, InputActiveFalseResetsOnceAndClearsBothFlags)
{
    ListenerNode* l = listener(&root, "l");
    // Switching both flags off costs one reset; a repeated false and the switch back on add none,
    // while switching only the self flag off resets again.
    l->setInputActive(false);
    EXPECT_EQ(l->resets, 1);
    EXPECT_FALSE(l->isSelfInputActive());
    EXPECT_FALSE(l->isChildrenInputActive());
    l->setInputActive(false);
    l->setInputActive(true);
    EXPECT_EQ(l->resets, 1);
    EXPECT_TRUE(l->isSelfInputActive());
    EXPECT_TRUE(l->isChildrenInputActive());
    l->setSelfInputActive(false);
    EXPECT_EQ(l->resets, 2);
    EXPECT_TRUE(l->isChildrenInputActive());
    l->setModal(true);
    // resetInputFlags returns the self flag to active and clears modal as well.
    l->resetInputFlags();
    EXPECT_TRUE(l->isSelfInputActive());
    EXPECT_FALSE(l->isModal());
}

TEST_F(InputFixture, FrontMostListenerIsOfferedInputFirst)
{
    listener(&root, "back", true);
    ListenerNode* front = listener(&root, "front", false);
    click();
    EXPECT_EQ(offered, (std::vector<std::string>{"front", "back"}));

    offered.clear();
    // Re-adding an existing child relinks it as the last child, which the click treats as the
    // front.
    root.addChild(root.getFirstChild());  // "back" moves to the front and now consumes first
    click();
    EXPECT_EQ(offered, std::vector<std::string>{"back"});
    (void)front;
}

TEST_F(InputFixture, ModalListenerShutsOutThoseBehindIt)
{
    ListenerNode* behind = listener(&root, "behind");
    ListenerNode* dialog = listener(&root, "dialog");
    dialog->setModal(true);
    listener(dialog, "button");
    listener(&root, "above");
    click();
    // The modal dialog's own child comes before it and anything added later stays above it, but
    // "behind" is never offered and is reset once instead.
    EXPECT_EQ(offered, (std::vector<std::string>{"above", "button", "dialog"}));
    EXPECT_EQ(behind->resets, 1);
}

TEST_F(InputFixture, NodesCutOffFromInputLoseIt)
{
    ListenerNode* panel = listener(&root, "panel");
    panel->setChildrenInputActive(false);
    ListenerNode* inside = listener(panel, "inside");
    LostCounter* deep = add<LostCounter>(inside, "deep");

    LostCounter* hidden = add<LostCounter>(&root, "hidden");
    hidden->setVisible(false);
    ListenerNode* hiddenButton = listener(hidden, "hiddenButton");
    ListenerNode* gone = listener(&root, "gone");
    gone->setObsolete(true);

    click();
    // The panel with its children flag off is still offered; its subtree, the hidden branch and
    // the obsolete node are skipped, and each of those skipped nodes gets exactly one onInputLost
    // while the panel gets none.
    EXPECT_EQ(offered, std::vector<std::string>{"panel"});
    EXPECT_EQ(panel->lost, 0);
    EXPECT_EQ(inside->lost, 1);
    EXPECT_EQ(deep->lost, 1);
    EXPECT_EQ(hidden->lost, 1);
    EXPECT_EQ(hiddenButton->lost, 1);
    EXPECT_EQ(gone->lost, 1);
}
