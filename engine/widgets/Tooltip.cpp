/*
 * Runs the tooltip as a frame task and an input listener. Mouse moves record the pointer. Each
 * update searches the parent's tree for the last visible node with a tooltip under that point, and
 * restarts both countdowns when that node changes. The renderer is shown once the show delay is
 * spent and hidden when the remove delay runs out or the node is lost. place keeps the box on the
 * screen by moving it beside or to the left of the pointer.
 */
#include "engine/widgets/Tooltip.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/app/InputHandler.h"
#include "engine/app/Message.h"
#include "engine/scene/NodeCast.h"
#include "engine/scene/Sprite.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/Dialog.h"

#include <cmath>

namespace NX2 {

namespace {

// Below the pointer by this much, so the pointer does not cover the text.
constexpr float BELOW_POINTER = 24.0f;
// Distance to the right of the pointer when the box moves beside it; BOX_MARGIN pads the measured
// size, and LEFT_GAP separates a box flipped to the pointer's left.
constexpr float BESIDE_POINTER = 16.0f;
constexpr float BOX_MARGIN = 3.0f;
constexpr float LEFT_GAP = 2.0f;

} // namespace

Tooltip::Tooltip(GameNode* gameTree, const SmartPtr<Sprite>& renderer)
    : iTask("Tooltip"), m_renderer(renderer), m_parent(gameTree)
{
}

Tooltip::~Tooltip()
{
    // Marked obsolete so the renderer leaves the tree with the tooltip.
    if (m_renderer)
        m_renderer->setObsolete(true);
    m_renderer = nullptr;
    m_hoverNode = WeakRef<Sprite>();
    m_foundNode = WeakRef<Sprite>();
}

GameNode* Tooltip::getGameTree() const
{
    return m_parent.lock().get();
}

Sprite* Tooltip::getHoverNode() const
{
    return m_hoverNode.lock().get();
}

void Tooltip::setup(const LuaVar& description)
{
    iInputListener::loadDescription(description);
    const LuaVar renderer = description["renderer"].toLuaVar();
    if (renderer.isTable()) {
        Application* app = Application::getInstance();
        ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
        // Without a factory, or when the created node is not a sprite, the renderer becomes null
        // and the old one is still marked obsolete.
        const SmartPtr<GameNode> node = factory ? factory->create(renderer) : SmartPtr<GameNode>();
        setRenderer(SmartPtr<Sprite>(dynamic_cast<Sprite*>(node.get())));
    }
    const LuaVar show = description["showDelay"].toLuaVar();
    if (show.isNumber())
        m_showDelay = show.toInt();
    const LuaVar remove = description["removeDelay"].toLuaVar();
    if (remove.isNumber())
        m_removeDelay = remove.toInt();
}

void Tooltip::setRenderer(const SmartPtr<Sprite>& renderer)
{
    // Setting the same renderer again must not mark the current one obsolete.
    if (renderer.get() == m_renderer.get())
        return;
    if (m_renderer)
        m_renderer->setObsolete(true);
    m_renderer = renderer;
    attachRenderer();
}

void Tooltip::attachRenderer()
{
    const SmartPtr<GameNode> parent = m_parent.lock();
    // Without a live parent nothing is attached; start calls this again.
    if (!parent || !m_renderer)
        return;
    m_renderer->setVisible(false);
    parent->addChildRef(SmartPtr<GameNode>(m_renderer.get()));
}

bool Tooltip::onMouseMoved(MouseMessageData* mouse)
{
    m_mouseX = mouse->x;
    m_mouseY = mouse->y;
    // The move is not consumed, so other listeners still receive it.
    return false;
}

void Tooltip::findTooltipNode(GameNode* node)
{
    // A hidden or obsolete node hides its whole subtree as well.
    if (node->isObsolete() || !node->isVisible())
        return;
    // The walk visits a parent before its children and earlier siblings first, so a later match
    // overwrites an earlier one.
    if (node->hasTooltip() && node->isInside(m_mouseX, m_mouseY)) {
        m_foundNode = WeakRef<Sprite>(nodeCast<Sprite>(node));
    } else if (m_foundNode.getUnsafe() && nodeCast<Dialog>(node)) {
        // A dialog drawn later hides the tooltips of everything behind it. Only a node found
        // before it has anything to hide, so most nodes skip the type test.
        m_foundNode = WeakRef<Sprite>();
    }
    for (GameNode* child = node->getFirstChild(); child; child = child->getSibling())
        findTooltipNode(child);
}

void Tooltip::update(int ms)
{
    if (!m_renderer) {
        m_hoverNode = WeakRef<Sprite>();
        return;
    }
    const SmartPtr<GameNode> parent = m_parent.lock();
    if (!parent) {
        m_renderer->setVisible(false);
        m_hoverNode = WeakRef<Sprite>();
        return;
    }
    // A fresh search each frame follows nodes that move, hide or lose their tooltip.
    m_foundNode = WeakRef<Sprite>();
    findTooltipNode(parent.get());
    const SmartPtr<Sprite> found = m_foundNode.lock();
    if (!found || !found->hasTooltip()) {
        m_renderer->setVisible(false);
        m_hoverNode = WeakRef<Sprite>();
        return;
    }
    // The text is set once per new node, not every frame.
    if (found.get() != m_hoverNode.lock().get()) {
        m_hoverNode = WeakRef<Sprite>(found.get());
        m_showCountdown = m_showDelay;
        m_removeCountdown = m_removeDelay;
        m_renderer->setTooltip(found->getTooltip());
        // Without a delay the text shows in this very frame, so it is placed now.
        if (m_showCountdown <= 0)
            place();
    } else if (m_showCountdown > 0) {
        m_showCountdown -= ms;
        if (m_showCountdown <= 0)
            place();
    }
    // The remove countdown runs only while visible. With delays of 1000 and 10000 ms at 16 ms
    // frames, the tooltip stays hidden for about 63 frames, then shows for about 625. It appears
    // again only after the pointer leaves the node and comes back.
    const bool visible = m_showCountdown <= 0 && m_removeCountdown > 0;
    m_renderer->setVisible(visible);
    if (visible)
        m_removeCountdown -= ms;
}

void Tooltip::place()
{
    Application* app = Application::getInstance();
    GameWindow* window = app ? app->getGameWindow() : nullptr;
    // Without a window, a 1024x768 screen is assumed.
    const float screenWidth = window ? window->getUnitWidth() : 1024.0f;
    const float screenHeight = window ? window->getUnitHeight() : 768.0f;
    // Measured in the parent's units: a renderer scaled up for a window of many units (content laid
    // out at half the unit size is drawn at twice its size) would otherwise hang off the edges.
    const Point_t<float> size = m_renderer->getSize();
    const PointF scale = m_renderer->getScale();
    // With a size of 100x20 and scale 2, w is 206 and h is 46.
    const float w = (size.x + BOX_MARGIN) * std::fabs(scale.x);
    const float h = (size.y + BOX_MARGIN) * std::fabs(scale.y);
    float x = m_mouseX;
    float y = m_mouseY + BELOW_POINTER;
    bool beside = false;
    // A box that would pass the bottom moves beside the pointer at its height, clamped to the
    // bottom edge.
    if (y + h > screenHeight) {
        beside = true;
        y = m_mouseY;
        x = m_mouseX + BESIDE_POINTER;
        if (y + h > screenHeight)
            y = screenHeight - h;
    }
    if (x + w > screenWidth)
        x = beside ? m_mouseX - w - LEFT_GAP : screenWidth - w;
    m_renderer->setLocation(x, y);
}

void Tooltip::install(const std::shared_ptr<Tooltip>& tooltip, TaskManager& tasks, InputHandler& input)
{
    if (!tooltip)
        return;
    tasks.addTaskAfter(tooltip, &input);
    input.addInputListener(tooltip.get());
}

void Tooltip::uninstall(const std::shared_ptr<Tooltip>& tooltip, TaskManager& tasks, InputHandler& input)
{
    if (!tooltip)
        return;
    // Listener first, then task: the reverse of install.
    input.removeInputListener(tooltip.get());
    tasks.removeTask(tooltip.get());
}

} // namespace NX2
