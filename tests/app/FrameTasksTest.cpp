/*
 * Tests the frame tasks: the render walk over the game tree, the render task's frame scaling, and
 * the tick walk. Test nodes write into a shared journal, recording what they find in the graphics
 * context when drawn, or just their name when ticked. Each test then compares the journal with the
 * expected sequence. SpriteNode adds graphics settings whose flags decide which of colour, alpha,
 * transform and shaders pass to a sprite's children. RenderFixture wraps each test in one frame
 * and walks the tree with the render task's own predicate and draw callbacks.
 */
#include "engine/app/FrameTasks.h"
#include "engine/app/GameWindow.h"
#include "engine/render/Clipping.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Shader.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace NX2;
using NX2::testing::RecordingRenderer;

namespace {

using Journal = std::vector<std::string>;

// What a node finds in the context when it is drawn: colour, the parents' transform, whether a
// clip and a shader are in force.
std::string seen(Graphics& g)
{
    const Color c = g.getColor();
    // m starts as the identity, so after multiplyTransform it holds only what the context's
    // transform contributes. m00 is then the x scale, and m02 and m12 are the translation.
    Matrix3x3 m = Matrix3x3::IDENTITY;
    g.multiplyTransform(m);
    std::ostringstream out;
    out << "argb " << c.alpha << "," << c.red << "," << c.green << "," << c.blue << " m " << m.m00 << "," << m.m02
        << "," << m.m12;
    // Only a clip narrower than 100 units is reported. A node's own 20-unit clip shows up, while a
    // clip at least that wide does not.
    if (g.getClipShape().rectangle && g.getClipShape().rectangle->width < 100.0f)
        out << " clipped";
    if (g.getVertexShader())
        out << " vs";
    if (g.getPixelShader())
        out << " ps";
    return out.str();
}

class Node : public GameNode {
public:
    Node(const char* name, Journal& journal) : GameNode(name), m_journal(journal) {}
    void draw(Graphics& graphics) override { m_journal.push_back(getName().str() + ": " + seen(graphics)); }
    void tick(int) override
    {
        m_journal.push_back(getName().str());
        // onTick lets a test change the tree in the middle of a tick walk.
        if (onTick)
            onTick();
    }
    // A node without a clip of its own falls back to the base class's shape.
    const std::shared_ptr<Fans_t>& getClipShape() const override { return clip ? clip : GameNode::getClipShape(); }

    std::shared_ptr<Fans_t> clip;
    std::function<void()> onTick;

private:
    // This is a reference, so every node must be destroyed before the journal it writes to.
    Journal& m_journal;
};

// Being both a node and a GraphicsSettings lets the walk treat it as a sprite whose flags govern
// its children.
class SpriteNode : public Node, public GraphicsSettings {
public:
    using Node::Node;
};

// Returns the child with the type it was passed, so the caller can go on configuring it after
// linking.
template <class T>
T* attach(GameNode* parent, T* child)
{
    GameTree::addChild(parent, child);
    return child;
}

class WindowedRenderer : public RecordingRenderer {
public:
    // Points the renderer at the test's window, so the frame scale follows that window's size.
    explicit WindowedRenderer(GameWindow* window) { m_window = window; }
};

struct RenderFixture : ::testing::Test {
    void SetUp() override
    {
        renderer.init();
        graphics = renderer.getGraphics().get();
        // Every test draws inside this one frame, and TearDown closes it.
        graphics->beginFrame();
    }
    void TearDown() override { graphics->endFrame(); }

    // Uses the render task's own predicate and draw function, so hidden and obsolete nodes are
    // filtered as in a real frame.
    void walk() { TaskRender::renderTree(tree.get(), *graphics, &TaskRender::isDrawable, &TaskRender::drawNode); }

    // Declared before tree, so members are destroyed in reverse order: the tree and the nodes that
    // reference the journal go first.
    Journal journal;
    SmartPtr<GameTree> tree{new GameTree()};
    RecordingRenderer renderer;
    Graphics* graphics = nullptr;
};

// The untouched context: opaque white, a scale of 1 and no translation.
const char* const kPlain = "argb 1,1,1,1 m 1,0,0";

} // namespace

TEST_F(RenderFixture, WalkPassesStateToChildrenOnlyAndSkipsHiddenSubtrees)
{
    auto* plain = attach(tree.get(), new Node("plain", journal));
    plain->setLocation(10.0f, 5.0f);
    plain->clip = std::make_shared<Fans_t>();
    plain->clip->setRectangle(RectangleF(0, 0, 20, 20));
    attach(plain, new Node("a", journal));
    auto* sprite = attach(tree.get(), new SpriteNode("sprite", journal));
    sprite->setFlag(GraphicsSettings::ALPHA_CHILDREN, true);
    sprite->setFullColor(Color(0.5f, 1.0f, 1.0f, 1.0f));
    attach(sprite, new Node("b", journal));
    auto* hidden = attach(tree.get(), new Node("hidden", journal));
    hidden->setVisible(false);
    attach(hidden, new Node("underHidden", journal));
    auto* obsolete = attach(tree.get(), new Node("obsolete", journal));
    obsolete->setObsolete(true);
    attach(obsolete, new Node("underObsolete", journal));
    attach(tree.get(), new Node("after", journal));

    walk();
    // plain sees its clip but not its own location, which reaches only its child a as translation
    // 10,5. sprite keeps alpha 1 while b gets 0.5. The hidden and obsolete subtrees are skipped
    // whole, and after sees the plain state again.
    EXPECT_EQ(journal, (Journal{"plain: argb 1,1,1,1 m 1,0,0 clipped", "a: argb 1,1,1,1 m 1,10,5 clipped",
                                "sprite: argb 1,1,1,1 m 1,0,0", "b: argb 0.5,1,1,1 m 1,0,0",
                                std::string("after: ") + kPlain}));
}

TEST_F(RenderFixture, WhatASpriteGivesItsChildren)
{
    struct Case {
        uint32_t flags;
        Color color;
        bool scaled;
        const char* child;
    };
    const Color half(0.5f, 1.0f, 1.0f, 1.0f);
    const Color reddish(0.5f, 1.0f, 0.25f, 0.5f);
    using GS = GraphicsSettings;
    // Colour is given alpha first. With only COLOR_CHILDREN, the child keeps alpha 1 but takes
    // red, green and blue 1, 0.25 and 0.5. With only ALPHA_CHILDREN, it takes alpha 0.5 and stays
    // white otherwise.
    const Case cases[] = {
        {GS::COLOR_CHILDREN | GS::ALPHA_CHILDREN, half, false, "argb 0.5,1,1,1 m 1,0,0"},
        {GS::COLOR_CHILDREN | GS::ALPHA_CHILDREN, reddish, false, "argb 0.5,1,0.25,0.5 m 1,0,0"},
        {GS::COLOR_CHILDREN, reddish, false, "argb 1,1,0.25,0.5 m 1,0,0"},
        {GS::ALPHA_CHILDREN, reddish, false, "argb 0.5,1,1,1 m 1,0,0"},
        {0, reddish, true, kPlain},
        {GS::TRANSFORM_CHILDREN, Color::WHITE, true, "argb 1,1,1,1 m 2,0,0"},
        {GS::SHADER_CHILDREN, Color::WHITE, false, "argb 1,1,1,1 m 1,0,0 vs ps"},
    };
    for (const Case& c : cases) {
        journal.clear();
        // Empties the tree between cases, so each walk draws only this case's three nodes.
        GameTree::releaseChildren(tree.get());
        auto* sprite = attach(tree.get(), new SpriteNode("s", journal));
        attach(sprite, new Node("child", journal));
        attach(tree.get(), new Node("sibling", journal));
        // Each flag is set to exactly what the case lists, so the result depends on the case and
        // not on the sprite's initial flags.
        for (uint32_t flag : {GS::COLOR_CHILDREN, GS::ALPHA_CHILDREN, GS::TRANSFORM_CHILDREN, GS::SHADER_CHILDREN})
            sprite->setFlag(flag, (c.flags & flag) != 0);
        sprite->setFullColor(c.color);
        if (c.scaled)
            sprite->setScale(PointF(2.0f, 2.0f));
        // Shaders are set in every case, so only SHADER_CHILDREN decides whether the child sees
        // them. Likewise, the scale reaches the child only with TRANSFORM_CHILDREN.
        sprite->setVertexShader(std::make_shared<Shader>());
        sprite->setPixelShader(std::make_shared<Shader>());

        walk();
        // Three entries in order: the sprite, its child, and the sibling drawn after the sprite's
        // subtree.
        ASSERT_EQ(journal.size(), 3u);
        EXPECT_EQ(journal[1], std::string("child: ") + c.child) << "flags " << c.flags;
        // Whatever the sprite pushed is gone for its sibling.
        EXPECT_EQ(journal[2], std::string("sibling: ") + kPlain) << "flags " << c.flags;
    }
}

TEST(TaskRender, ScalesTheFrameOnlyWhenTheWindowScaleIsNotOne)
{
    Journal journal;
    SmartPtr<GameTree> tree(new GameTree());
    attach(tree.get(), new Node("n", journal));
    // The window is built without a message sender, since only its size matters here.
    GameWindow window(nullptr);
    WindowedRenderer renderer(&window);
    renderer.init();
    TaskRender task(tree, &renderer);

    // At a width of 1024 the node sees scale 1. At 768 it sees 768 / 1024 = 0.75.
    window.setSize(1024, 768);
    task.update(16);
    window.setSize(768, 576);
    task.update(16);
    EXPECT_EQ(journal, (Journal{std::string("n: ") + kPlain, "n: argb 1,1,1,1 m 0.75,0,0"}));
}

TEST(TaskTickUpdate, ReorderingTickNeverTicksAChildTwice)
{
    Journal journal;
    SmartPtr<GameTree> tree(new GameTree());
    auto* a = attach(tree.get(), new Node("a", journal));
    auto* b = attach(tree.get(), new Node("b", journal));
    attach(tree.get(), new Node("c", journal));
    // suspended is neither ticked nor recorded in the journal.
    auto* suspended = attach(tree.get(), new Node("suspended", journal));
    suspended->setSuspended(true);
    // b moves a (already ticked) behind the others; linking unlinks first and keeps the tree's one
    // reference (unlinking by hand before it would count the node twice and leak it).
    b->onTick = [&] { GameTree::addChild(tree.get(), a); };
    // Ticking needs no renderer, so none is passed.
    TaskTickUpdate task(tree, nullptr);
    task.update(16);
    // a appears only once, even though b moved it behind c during the walk.
    EXPECT_EQ(journal, (Journal{"a", "b", "c"}));
}
