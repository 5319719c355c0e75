#include "engine/app/FrameTasks.h"
#include "engine/app/GameWindow.h"
#include "engine/render/Clipping.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace NX2;

namespace {

using Journal = std::vector<std::string>;

std::string fmt(float v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

class RecordingGraphics : public Graphics {
public:
    void beginFrame() override { calls.push_back("begin"); }
    bool endFrame() override
    {
        calls.push_back("end");
        return true;
    }
    void pushClipShape(const std::shared_ptr<Fans_t>&) override { calls.push_back("pushClip"); }
    void popClip() override { calls.push_back("popClip"); }
    void pushMatrix(const Matrix3x3& m) override { calls.push_back("pushMatrix " + fmt(m.m00) + "," + fmt(m.m11)); }
    void pushTranslation(float x, float y) override { calls.push_back("pushTranslation " + fmt(x) + "," + fmt(y)); }
    void popMatrix() override { calls.push_back("popMatrix"); }
    void pushColor(const Color& c) override { calls.push_back("pushColor " + fmt(c.alpha)); }
    void pushTint(float r, float g, float b) override { calls.push_back("pushTint " + fmt(r) + "," + fmt(g) + "," + fmt(b)); }
    void pushAlpha(float a) override { calls.push_back("pushAlpha " + fmt(a)); }
    void popColor() override { calls.push_back("popColor"); }
    void pushVertexShader(const std::shared_ptr<Shader>&) override { calls.push_back("pushVertexShader"); }
    void popVertexShader() override { calls.push_back("popVertexShader"); }
    void pushPixelShader(const std::shared_ptr<Shader>&) override { calls.push_back("pushPixelShader"); }
    void popPixelShader() override { calls.push_back("popPixelShader"); }

    Journal calls;
};

class Node : public GameNode {
public:
    explicit Node(const char* name, Journal* journal = nullptr) : GameNode(name), m_journal(journal) {}
    void draw(Graphics& graphics) override
    {
        if (auto* recording = dynamic_cast<RecordingGraphics*>(&graphics))
            recording->calls.push_back("draw " + getName().str());
    }
    void tick(int) override
    {
        if (m_journal)
            m_journal->push_back(getName().str());
        if (onTick)
            onTick();
    }
    const std::shared_ptr<Fans_t>& getClipShape() const override { return clip ? clip : GameNode::getClipShape(); }

    std::shared_ptr<Fans_t> clip;
    std::function<void()> onTick;

private:
    Journal* m_journal;
};

class SpriteNode : public Node, public GraphicsSettings {
public:
    using Node::Node;
    void setFlags(uint32_t flags) { m_flags = flags; }
};

class TestRenderer : public Renderer {
public:
    TestRenderer(GameWindow* window, std::shared_ptr<Graphics> graphics)
    {
        m_window = window;
        m_graphics = std::move(graphics);
    }
    void present() override { ++presented; }
    int presented = 0;
};

// root > child, returning the child.
template <class T>
T* attach(GameNode* parent, T* child)
{
    GameTree::addChild(parent, child);
    return child;
}

} // namespace

TEST(TaskRender, WalkPassesTranslationsAndColoursAndSkipsHiddenSubtrees)
{
    SmartPtr<GameTree> tree(new GameTree());
    auto* plain = attach(tree.get(), new Node("plain"));
    plain->setLocation(10.0f, 5.0f);
    plain->clip = std::make_shared<Fans_t>();
    attach(plain, new Node("a"));
    auto* sprite = attach(tree.get(), new SpriteNode("sprite"));
    sprite->setFlags(GS_ALPHA_CHILDREN);
    sprite->setFullColor(Color(0.5f, 1.0f, 1.0f, 1.0f));
    attach(sprite, new Node("b"));
    auto* hidden = attach(tree.get(), new Node("hidden"));
    hidden->setVisible(false);
    attach(hidden, new Node("underHidden"));
    auto* obsolete = attach(tree.get(), new Node("obsolete"));
    obsolete->setObsolete(true);
    attach(obsolete, new Node("underObsolete"));
    // A plain node at (0, 0) passes no translation.
    attach(attach(tree.get(), new Node("origin")), new Node("c"));

    auto graphics = std::make_shared<RecordingGraphics>();
    TestRenderer renderer(nullptr, graphics);
    TaskRender task(tree, &renderer);
    task.update(16);
    EXPECT_EQ(graphics->calls, (Journal{"begin", "pushClip", "draw plain", "pushTranslation 10,5", "draw a", "popMatrix",
                                        "popClip", "draw sprite", "pushAlpha 0.5", "draw b", "popColor", "draw origin",
                                        "draw c", "end"}));
    EXPECT_EQ(renderer.presented, 1);
}

TEST(TaskRender, WhatASpriteGivesItsChildren)
{
    struct Case {
        uint32_t flags;
        Color color;
        bool transformed;
        Journal expected;
    };
    const Color half(0.5f, 1.0f, 1.0f, 1.0f);
    const Color reddish(0.5f, 1.0f, 0.25f, 0.5f);
    const Case cases[] = {
        {GS_COLOR_CHILDREN | GS_ALPHA_CHILDREN, Color::WHITE, false, {}},
        {GS_COLOR_CHILDREN | GS_ALPHA_CHILDREN, half, false, {"pushColor 0.5", "popColor"}},
        {GS_COLOR_CHILDREN, reddish, false, {"pushTint 1,0.25,0.5", "popColor"}},
        {GS_COLOR_CHILDREN, half, false, {}},
        {GS_ALPHA_CHILDREN, reddish, false, {"pushAlpha 0.5", "popColor"}},
        {0, reddish, true, {}},
        {GS_TRANSFORM_CHILDREN, Color::WHITE, false, {}},
        // Pops: colour, then matrix, then the two shaders.
        {GS_TRANSFORM_CHILDREN | GS_ALPHA_CHILDREN | GS_SHADER_CHILDREN, half, true,
         {"pushMatrix 2,2", "pushVertexShader", "pushPixelShader", "pushAlpha 0.5", "popColor", "popMatrix",
          "popVertexShader", "popPixelShader"}},
    };
    for (const Case& c : cases) {
        SmartPtr<GameTree> tree(new GameTree());
        auto* sprite = attach(tree.get(), new SpriteNode("s"));
        attach(sprite, new Node("child"));
        sprite->setFlags(c.flags);
        sprite->setFullColor(c.color);
        if (c.transformed)
            sprite->setMatrix(Matrix3x3::scaling(2.0f, 2.0f, 1.0f));
        // Shaders are objects of their own kind; only presence matters to the walk.
        sprite->setVertexShader(std::shared_ptr<Shader>(reinterpret_cast<Shader*>(new int), [](Shader* p) {
            delete reinterpret_cast<int*>(p);
        }));
        sprite->setPixelShader(sprite->getVertexShader());

        RecordingGraphics graphics;
        TaskRender::renderTree(tree.get(), graphics, &TaskRender::isDrawable, &TaskRender::drawNode);
        Journal expected{"draw s"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.insert(expected.end() - static_cast<long>(c.expected.size() / 2), "draw child");
        EXPECT_EQ(graphics.calls, expected) << "flags " << c.flags;
    }
}

TEST(TaskRender, ScalesTheFrameOnlyWhenTheWindowScaleIsNotOne)
{
    SmartPtr<GameTree> tree(new GameTree());
    attach(tree.get(), new Node("n"));
    GameWindow window(nullptr);
    auto graphics = std::make_shared<RecordingGraphics>();
    TestRenderer renderer(&window, graphics);
    TaskRender task(tree, &renderer);

    window.setSize(1024, 768);
    task.update(16);
    EXPECT_EQ(graphics->calls, (Journal{"begin", "draw n", "end"}));

    graphics->calls.clear();
    window.setSize(768, 576);
    task.update(16);
    EXPECT_EQ(graphics->calls, (Journal{"begin", "pushMatrix 0.75,0.75", "draw n", "popMatrix", "end"}));
}

TEST(TaskTickUpdate, ReorderingTickNeverTicksAChildTwice)
{
    Journal journal;
    SmartPtr<GameTree> tree(new GameTree());
    auto* a = attach(tree.get(), new Node("a", &journal));
    auto* b = attach(tree.get(), new Node("b", &journal));
    attach(tree.get(), new Node("c", &journal));
    auto* suspended = attach(tree.get(), new Node("suspended", &journal));
    suspended->setSuspended(true);
    // b moves a (already ticked) behind the others.
    b->onTick = [&] {
        GameTree::remove(a);
        GameTree::addChild(tree.get(), a);
    };
    TaskTickUpdate task(tree, nullptr);
    task.update(16);
    EXPECT_EQ(journal, (Journal{"a", "b", "c"}));
}
