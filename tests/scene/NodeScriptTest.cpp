// The Lua class "GameNode": scripts build, search and reorder nodes.
#include "SceneScriptFixture.h"

#include <gtest/gtest.h>

using namespace NX2;
using NX2::test::SceneScriptTest;

namespace {

// Joins the direct children's names with commas from first child to last, that is, from back to
// front.
std::string names(GameNode* node)
{
    std::string text;
    for (GameNode* child = node->getFirstChild(); child; child = child->getSibling())
        text += (text.empty() ? "" : ",") + child->getName().str();
    return text;
}

} // namespace

TEST_F(SceneScriptTest, ScriptsBuildAndReorderChildren)
{
    // newChild and addChild both build a node from a description and append it as the last child.
    run(R"(
        a = gameTree:newChild{class = "GameNode", name = "A", x = 10}
        b = gameTree:newChild{class = "GameNode", name = "B"}
        c = gameTree:addChild{class = "GameNode", name = "C"}
    )");
    EXPECT_EQ(names(tree.get()), "A,B,C");
    GameNode* a = tree->getFirstChild();
    EXPECT_EQ(a->getX(), 10);
    EXPECT_EQ(a->getRefCount(), 1);  // the tree's reference only, once the factory's pointer is gone

    // bringToFront moves A to the last place, sendToBack back to the first.
    run("a:bringToFront()");
    EXPECT_EQ(names(tree.get()), "B,C,A");
    run("a:sendToBack()");
    EXPECT_EQ(names(tree.get()), "A,B,C");
    // moveInFrontOf(b) puts A right after B: A,B,C becomes B,A,C; moveBehind(b) then puts C right
    // before B, giving C,B,A.
    run("a:moveInFrontOf(b)");
    EXPECT_EQ(names(tree.get()), "B,A,C");
    run("c:moveBehind(b)");
    EXPECT_EQ(names(tree.get()), "C,B,A");
    // Adding an existing child relinks it at the end: C,B,A becomes B,A,C.
    run("gameTree:addChild(c)");
    EXPECT_EQ(names(tree.get()), "B,A,C");
    // Non-table arguments and a description without a class give nil silently; only the unknown
    // class raises a message box, so exactly one box appears.
    EXPECT_TRUE(check("return gameTree:addChild(5) == nil and gameTree:newChild(5) == nil"));
    EXPECT_TRUE(check("return gameTree:newChild{name = 'no class'} == nil"));
    EXPECT_TRUE(check("return gameTree:newChild{class = 'Nowhere'} == nil"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Type not found: Nowhere", 0), 0u) << boxes[0];

    // Without a parent the reorderings report and change nothing.
    run("gameTree:bringToFront() gameTree:sendToBack() a:moveBehind() a:moveInFrontOf()");
    EXPECT_EQ(names(tree.get()), "B,A,C");
    // None of the reorderings leaves an extra reference behind on any child.
    for (GameNode* node = tree->getFirstChild(); node; node = node->getSibling())
        EXPECT_EQ(node->getRefCount(), 1) << node->getName();
}

TEST_F(SceneScriptTest, BecomeChildOfKeepsTheScreenPosition)
{
    // P sits at 100,50 and N at 30,20, so N under P gets 30 - 100 = -70 and 20 - 50 = -30, while
    // its screen x stays 30.
    run(R"(
        p = gameTree:newChild{class = "GameNode", name = "P", x = 100, y = 50}
        n = gameTree:newChild{class = "GameNode", name = "N", x = 30, y = 20}
        n:becomeChildOf(p)
        p:becomeChildOf(n) -- its own descendant: refused
    )");
    EXPECT_TRUE(check("return n.parent == p and n.x == -70 and n.y == -30 and n.screenX == 30"));
    EXPECT_TRUE(check("return p.parent == gameTree and p.x == 100"));
    // becomeChildOf without a parent leaves N where it is.
    run("n:becomeChildOf()");
    EXPECT_TRUE(check("return n.parent == p"));
}

TEST_F(SceneScriptTest, PropertiesAndLocation)
{
    run("n = gameTree:newChild{class = 'GameNode', name = 'n'}");
    GameNode* n = tree->getFirstChild();

    // Missing components count as 0: {5} gives (5, 0), and {y = 3} also sets x back to 0.
    run("n.location = {5}");
    EXPECT_EQ(n->getLocation(), (Point_t<float>{5, 0}));
    run("n.location = {y = 3}");
    EXPECT_EQ(n->getLocation(), (Point_t<float>{0, 3}));
    // The tag is truncated to an integer: 4.9 becomes 4.
    run("n:setLocation{x = 7, y = 8} n.tag = 4.9 n.name = 'renamed' n.visible = false n.suspended = true");
    EXPECT_EQ(n->getLocation(), (Point_t<float>{7, 8}));
    EXPECT_EQ(n->getTag(), 4);
    EXPECT_EQ(n->getName(), "renamed");
    EXPECT_FALSE(n->isVisible());
    EXPECT_TRUE(n->isSuspended());
    EXPECT_TRUE(check("local l = n.location return l.x == 7 and l.y == 8 and n.screenLocation.x == 7"));
    EXPECT_TRUE(check("return n.parent == gameTree and n.parentX == 0 and gameTree.parent == nil"));

    // Guarded setters change nothing; a plain node has no tooltip.
    run("n.parent = nil n.child = 1 n.sibling = gameTree n.tooltip = 'tip' n:setParent(nil)");
    EXPECT_EQ(n->getParent(), tree.get());
    // The tooltip write is neither applied nor stored raw in the node's table.
    EXPECT_TRUE(check("return n.tooltip == nil and rawget(n, 'tooltip') == nil"));

    // toGlobal takes a table or two numbers; N at 7,8 under a root at 0,0 maps (1, 2) to (8, 10),
    // and toNodeLocal maps it back.
    EXPECT_TRUE(check("local a = n:toGlobal{x = 1, y = 2} local b = n:toGlobal(1, 2) "
                      "return a.x == b.x and a.y == b.y and a.x == 8 and a.y == 10"));
    EXPECT_TRUE(check("local p = n:toNodeLocal(8, 10) return p.x == 1 and p.y == 2 and not n:isInside(7, 8)"));
}

TEST_F(SceneScriptTest, ChildSearch)
{
    run(R"(
        top = gameTree:newChild{class = "GameNode", name = "top"}
        inner = top:newChild{class = "GameNode", name = "B"}
        deep = inner:newChild{class = "GameNode", name = "A"}
        direct = top:newChild{class = "GameNode", name = "A"}
    )");
    // The name search goes into B before it reaches the later direct child, so the deep "A" wins;
    // a false second entry limits the search to direct children.
    EXPECT_TRUE(check("return top:child('A') == deep"));
    EXPECT_TRUE(check("return top:child{'A', false} == direct"));
    EXPECT_TRUE(check("return top:getChild{'A'} == deep"));
    // Without a name, or with a number, child returns the first child.
    EXPECT_TRUE(check("return top:child() == inner and top:firstChild() == inner and top:child(3) == inner"));
    EXPECT_TRUE(check("return top:child('missing') == nil"));
    // getNext walks the subtree in order inner, deep, direct; given inner as the bound, the walk
    // stops after deep and gives nil.
    EXPECT_TRUE(check("return inner:getNext() == deep and deep:getNext() == direct and deep:getNext(inner) == nil"));
    EXPECT_TRUE(check("return top.next == inner and inner.sibling == direct"));
}

TEST_F(SceneScriptTest, RemovalWaitsForThePurge)
{
    run(R"(
        gone = gameTree:newChild{class = "GameNode", name = "gone"}
        kept = gameTree:newChild{class = "GameNode", name = "kept"}
        gone:removeFromParent()
        kept:removeFromParent()
        kept:sendToBack() -- moved again in the same frame: stays
    )");
    // removeFromParent only marks the node; it stays linked until the purge, and moving kept again
    // in the same frame clears its mark.
    EXPECT_TRUE(check("return gone.obsolete == true and gone.parent == gameTree and kept.obsolete == false"));
    WeakRef<GameNode> weak = tree->findChild("gone")->getWeakRef();
    GameTree::purgeObsolete(tree.get());
    EXPECT_FALSE(weak.lock());
    EXPECT_EQ(names(tree.get()), "kept");

    // The table outlives its node: it prints "<deleted>" and calls on it do nothing.
    EXPECT_TRUE(check("return tostring(gone) == '<deleted>' or rawget(gone, '__cpp') == '<deleted>'"));
    // Neither a method call nor a property write on the dead node's table raises an error, and the
    // table keeps printing "<deleted>".
    EXPECT_TRUE(check("local ok1 = pcall(function() gone:setX(5) end) local ok2 = pcall(function() gone.x = 5 end) "
                      "return ok1 and ok2 and tostring(gone) == '<deleted>'"));

    // The root is never marked.
    run("gameTree:removeFromParent()");
    EXPECT_FALSE(tree->isObsolete());
}

TEST_F(SceneScriptTest, ObjectTablesPrintTheirObject)
{
    // copy holds the raw __cpp link of n in a table of its own.
    run("n = gameTree:newChild{class = 'GameNode', name = 'n'} copy = {__cpp = rawget(n, '__cpp')}");
    GameNode* n = tree->findChild("n");
    ASSERT_NE(n, nullptr);
    const std::string text = n->toString().str();
    // The text is the class name, the address and the quoted name, and Lua's tostring and
    // __tostring return the same string.
    EXPECT_EQ(text.rfind("GameNode 0x", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(" \"n\"")) << text;
    EXPECT_EQ(run("return tostring(n)").toString().str(), text);
    EXPECT_EQ(run("return n:__tostring()").toString().str(), text);

    n->setObsolete(true);
    GameTree::purgeObsolete(tree.get());
    EXPECT_EQ(run("return tostring(n)").toString().str(), "<deleted>");
    // A copy of the dead object's link is not followed.
    EXPECT_EQ(luaObjectToString(run("return copy")).str(), "<deleted>");
}

TEST_F(SceneScriptTest, DescriptionsCreateChildrenAndHooks)
{
    // The non-table entry 42 and the description without a class make no child; onTick in a
    // description is installed as the hook.
    run(R"(
        ticks = {}
        holder = gameTree:newChild{class = "GameNode", name = "holder",
            children = {{class = "GameNode", name = "one"}, 42, {class = "GameNode", name = "two"}, {name = "none"}},
            onTick = function(self, ms) ticks[#ticks + 1] = ms end}
    )");
    GameNode* holder = tree->getFirstChild();
    EXPECT_EQ(names(holder), "one,two");
    holder->update(16);
    EXPECT_TRUE(check("return #ticks == 1 and ticks[1] == 16"));
    // Assigning onTick on a node's table takes effect at once: nil stops the hook, and a new
    // function replaces it.
    run("holder.onTick = nil");
    holder->update(16);
    EXPECT_TRUE(check("return #ticks == 1"));
    run("holder.onTick = function(self, ms) ticks[#ticks + 1] = -ms end");
    holder->update(5);
    EXPECT_TRUE(check("return #ticks == 2 and ticks[2] == -5"));

    LuaVar saved;
    holder->saveDescription(saved);
    EXPECT_EQ(saved["class"].toString(), "GameNode");
    EXPECT_EQ(saved["name"].toString(), "holder");
    // The saved description has the class and the name, but no children.
    EXPECT_TRUE(saved["children"].toLuaVar().isNil());
}

TEST_F(SceneScriptTest, MissingSelfDoesNothing)
{
    run("n = gameTree:newChild{class = 'GameNode', name = 'n', x = 1}");
    // Calls with nil, a foreign table or no self do nothing, so x stays 1.
    run("local f = n.setX f(nil, 9) f({}, 9) n.releaseChildren() GameNodeX = getClass('GameNode').getX()");
    EXPECT_EQ(tree->getFirstChild()->getX(), 1);
    EXPECT_TRUE(check("return gameTree.logAll(gameTree) == nil and gameTree.logVisibleSprites() == nil"));
}
