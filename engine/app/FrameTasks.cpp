/*
 * Runs the three per-frame passes over the game tree: ticking, drawing and purging. The tick pass
 * walks depth-first from the root with a stamp per walk, then advances the animation tree and
 * drains the application's message queue. The render pass brackets its walk with beginFrame and
 * endFrame and applies the window scale once at the top. Around each node's children it pushes
 * that node's translation or matrix, shaders and colour on the Graphics stacks and pops them
 * afterwards. The purge pass removes obsolete nodes and modifiers and lets the renderer drop
 * resources older than the manager's current stamp.
 */
#include "engine/app/FrameTasks.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Renderer.h"
#include "engine/scene/NodeCast.h"

#include <cmath>

namespace NX2 {

namespace {

// The node given is ticked even if it is suspended or obsolete; those checks apply only to its
// children, so the caller decides for the root.
void tickChildren(GameNode* node, int ms, uint32_t walk)
{
    node->update(ms);
    // The next child is read from the one just handled, so a tick that reorders the siblings
    // is followed; the walk's stamp keeps a moved child from being ticked twice.
    for (GameNode* child = node->getFirstChild(); child; child = child->getSibling()) {
        if (child->isSuspended() || child->isObsolete() || child->getTickStamp() == walk)
            continue;
        child->setTickStamp(walk);
        tickChildren(child, ms, walk);
    }
}

// What a node pushed for its children, popped in reverse after them.
struct PushedState {
    bool color = false;
    bool matrix = false;
    bool vertexShader = false;
    bool pixelShader = false;
};

// Each push made here is recorded in PushedState, so popForChildren undoes exactly those pushes
// and the Graphics stacks stay balanced across the subtree.
PushedState pushForChildren(GameNode* node, Graphics& graphics)
{
    PushedState pushed;
    auto* settings = sideCast<GraphicsSettings>(node);
    // A node without GraphicsSettings passes only its position on; offsets within 0.001 of zero
    // push nothing, which saves a matrix push for each plain node at the origin.
    if (!settings) {
        const float x = node->getX();
        const float y = node->getY();
        if (std::fabs(x) > 0.001f || std::fabs(y) > 0.001f) {
            graphics.pushTranslation(x, y);
            pushed.matrix = true;
        }
        return pushed;
    }

    // For a GraphicsSettings node the matrix takes the place of the plain translation; without
    // TRANSFORM_CHILDREN, or without a transform, its children get no position from it at all.
    if (settings->hasFlag(GraphicsSettings::TRANSFORM_CHILDREN) && settings->hasTransform()) {
        graphics.pushMatrix(settings->getMatrix());
        pushed.matrix = true;
    }
    if (settings->hasFlag(GraphicsSettings::SHADER_CHILDREN)) {
        if (settings->getOwnVertexShader()) {
            graphics.pushVertexShader(settings->getOwnVertexShader());
            pushed.vertexShader = true;
        }
        if (settings->getOwnPixelShader()) {
            graphics.pushPixelShader(settings->getOwnPixelShader());
            pushed.pixelShader = true;
        }
    }
    // The two flags choose the push: both give the full colour, colour alone a tint of the RGB,
    // alpha alone the alpha. A value that would change nothing (white, alpha 1) is not pushed.
    const Color& color = settings->getFullColor();
    const bool colorChildren = settings->hasFlag(GraphicsSettings::COLOR_CHILDREN);
    const bool alphaChildren = settings->hasFlag(GraphicsSettings::ALPHA_CHILDREN);
    const bool whiteRgb = color.red == 1.0f && color.green == 1.0f && color.blue == 1.0f;
    if (colorChildren && alphaChildren) {
        if (!(whiteRgb && color.alpha == 1.0f)) {
            graphics.pushColor(color);
            pushed.color = true;
        }
    } else if (colorChildren) {
        if (!whiteRgb) {
            graphics.pushTint(color.red, color.green, color.blue);
            pushed.color = true;
        }
    } else if (alphaChildren) {
        if (color.alpha != 1.0f) {
            graphics.pushAlpha(color.alpha);
            pushed.color = true;
        }
    }
    return pushed;
}

void popForChildren(const PushedState& pushed, Graphics& graphics)
{
    // Only what pushForChildren recorded is popped, so a node that pushed nothing leaves the
    // stacks untouched.
    if (pushed.color)
        graphics.popColor();
    if (pushed.matrix)
        graphics.popMatrix();
    if (pushed.vertexShader)
        graphics.popVertexShader();
    if (pushed.pixelShader)
        graphics.popPixelShader();
}

} // namespace

TaskTickUpdate::TaskTickUpdate(const SmartPtr<GameTree>& tree, const std::shared_ptr<AnimTree>& animTree)
    : iTask("UpdateTask"), m_tree(tree), m_animTree(animTree)
{
}

void TaskTickUpdate::tickTree(GameNode* node, int ms)
{
    if (!node)
        return;
    // Each walk stamps the nodes it ticks with its own number; 0 is never a walk's.
    static uint32_t walks = 0;
    // The counter is static and shared by every call, so each walk gets a new number; when it
    // wraps it skips from 0 to 1.
    if (++walks == 0)
        ++walks;
    tickChildren(node, ms, walks);
}

void TaskTickUpdate::update(int ms)
{
    if (m_tree && !m_tree->isSuspended())
        tickTree(m_tree.get(), ms);
    if (m_animTree && !m_animTree->isPaused()) {
        // The animation tree takes its own stamp from nextFrameStamp rather than the node walk's
        // counter.
        const uint32_t stamp = m_animTree->nextFrameStamp();
        m_animTree->tickChildren(ms, stamp);
    }
    // Draining last lets message handlers run after every node and animation has had this frame's
    // tick.
    if (Application* app = Application::getInstance())
        app->processQueue();
}

TaskRender::TaskRender(const SmartPtr<GameTree>& tree, Renderer* renderer)
    : iTask("RenderTask"), m_tree(tree), m_renderer(renderer)
{
}

bool TaskRender::isDrawable(GameNode* node)
{
    return node->isVisible() && !node->isObsolete();
}

void TaskRender::drawNode(GameNode* node, Graphics& graphics)
{
    node->draw(graphics);
}

void TaskRender::renderTree(GameNode* node, Graphics& graphics, const Filter& filter, const DrawStep& draw)
{
    // A node the filter rejects is skipped together with its whole subtree. Its clip shape is
    // pushed before it draws and popped only after its children, so the clip bounds the subtree
    // too.
    if (!node || !filter(node))
        return;
    const std::shared_ptr<Fans_t> clip = node->getClipShape();
    if (clip)
        graphics.pushClipShape(*clip);
    draw(node, graphics);
    // Only a node with children pushes state for them; a leaf pushes nothing.
    if (node->getFirstChild()) {
        const PushedState pushed = pushForChildren(node, graphics);
        for (GameNode* child = node->getFirstChild(); child; child = child->getSibling())
            renderTree(child, graphics, filter, draw);
        popForChildren(pushed, graphics);
    }
    if (clip)
        graphics.popClip();
}

void TaskRender::update(int)
{
    if (!m_renderer)
        return;
    GameWindow* window = m_renderer->getWindow();
    // Nothing is drawn while the session is away; the frame is not begun, so no endFrame or
    // present follows.
    if (window && window->isSessionAway())
        return;
    // Held for the frame: a node's draw must not pull the context from under the walk.
    std::shared_ptr<Graphics> graphics = m_renderer->getGraphics();
    if (!graphics)
        return;
    graphics->beginFrame();
    const float scale = window ? window->getScale() : 1.0f;
    // At scale 1 no matrix is pushed. Otherwise game units are multiplied by the window scale into
    // pixels, the inverse of GameWindow::windowToGame.
    const bool scaled = window && scale != 1.0f;
    if (scaled)
        graphics->pushMatrix(Matrix3x3::scaling(scale, scale, 1.0f));
    if (m_tree)
        renderTree(m_tree.get(), *graphics, &TaskRender::isDrawable, &TaskRender::drawNode);
    if (scaled)
        graphics->popMatrix();
    // present runs only when endFrame reports success.
    if (graphics->endFrame())
        m_renderer->present();
}

TaskPurge::TaskPurge(const SmartPtr<GameTree>& tree, const std::shared_ptr<AnimTree>& animTree, Renderer* renderer,
                     const std::shared_ptr<LuaState>&, const std::shared_ptr<ResourceManager>&)
    : iTask("PurgeTask"), m_tree(tree), m_animTree(animTree), m_renderer(renderer)
{
}

void TaskPurge::update(int)
{
    if (m_tree)
        GameTree::purgeObsolete(m_tree.get());
    if (m_animTree)
        Modifier::purgeTree(m_animTree);
    // The renderer's purge needs the manager's current stamp, so it runs only while the task has a
    // manager.
    if (m_renderer && getManager())
        m_renderer->purgeStale(getManager()->getCurrentStamp());
}

} // namespace NX2
