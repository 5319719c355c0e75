/*
 * Queues input messages from the window as they arrive and hands them out once per frame in
 * update, to listeners gathered from the node tree plus those registered directly. onMessage drops
 * everything while the input lock is held and otherwise queues under m_lock; update takes the same
 * lock, rebuilds m_collected, and offers each queued message down the list until one listener
 * consumes it. Every handler enrols in a process-wide list, so listenerDestroyed can strip a dying
 * listener from all of them, nulling its slot in a dispatch underway. A window, when present, gets
 * its cursor updated and its custom cursor advanced each frame.
 */
#include "engine/app/InputHandler.h"

#include "engine/scene/GameNode.h"
#include "engine/scene/iInputListener.h"

#include <algorithm>

namespace NX2 {

namespace {

// Every live handler, kept so listenerDestroyed can reach all of them; a function-local static.
std::vector<InputHandler*>& liveHandlers()
{
    static std::vector<InputHandler*> handlers;
    return handlers;
}

bool isQueuedInput(uint32_t id)
{
    // Relies on the message ids being contiguous between each pair of bounds.
    return (id >= MSG_MOUSE_LEFT_DOWN && id <= MSG_MOUSE_LEAVE) || (id >= MSG_TOUCH_BEGIN && id <= MSG_SCALE) ||
           id == MSG_KEY_DOWN || id == MSG_KEY_UP || id == MSG_CHAR;
}

std::shared_ptr<MouseMessageData> madeUpMove(PointF position)
{
    // A move at the given game position with pointer index -1; other fields keep the defaults of
    // MouseMessageData.
    auto move = std::make_shared<MouseMessageData>();
    move->x = position.x;
    move->y = position.y;
    move->pointerIndex = -1;
    return move;
}

// One message to one listener; answers whether it was consumed.
bool deliver(iInputListener& listener, const Message& message)
{
    switch (message.id) {
    case MSG_MOUSE_MOVED:
    case MSG_MOUSE_LEFT_DOWN:
    case MSG_MOUSE_LEFT_UP:
    case MSG_MOUSE_MIDDLE_DOWN:
    case MSG_MOUSE_MIDDLE_UP:
    case MSG_MOUSE_RIGHT_DOWN:
    case MSG_MOUSE_RIGHT_UP: {
        auto mouse = message.getData<MouseMessageData>();
        // Missing data counts as not consumed, so offer passes the message on to the next
        // listener.
        if (!mouse)
            return false;
        switch (message.id) {
        case MSG_MOUSE_MOVED: return listener.onMouseMoved(mouse.get());
        case MSG_MOUSE_LEFT_DOWN: return listener.onMouseLeftDown(mouse.get());
        case MSG_MOUSE_LEFT_UP: return listener.onMouseLeftUp(mouse.get());
        case MSG_MOUSE_MIDDLE_DOWN: return listener.onMouseMiddleDown(mouse.get());
        case MSG_MOUSE_MIDDLE_UP: return listener.onMouseMiddleUp(mouse.get());
        case MSG_MOUSE_RIGHT_DOWN: return listener.onMouseRightDown(mouse.get());
        default: return listener.onMouseRightUp(mouse.get());
        }
    }
    case MSG_MOUSE_WHEEL: {
        auto scroll = message.getData<ScrollMessageData>();
        return scroll && listener.onMouseWheel(scroll.get());
    }
    case MSG_MOUSE_LEAVE:
        return listener.onMouseLeave();
    case MSG_KEY_DOWN:
    case MSG_KEY_UP:
    case MSG_CHAR: {
        auto key = message.getData<KeyboardMessageData>();
        if (!key)
            return false;
        if (message.id == MSG_KEY_DOWN)
            return listener.onKeyDown(key.get());
        return message.id == MSG_KEY_UP ? listener.onKeyUp(key.get()) : listener.onChar(key.get());
    }
    case MSG_TOUCH_BEGIN:
    case MSG_TOUCH_MOVE:
    case MSG_TOUCH_END: {
        auto touch = message.getData<TouchMessageData>();
        if (!touch)
            return false;
        if (message.id == MSG_TOUCH_BEGIN)
            return listener.onTouchMessage1(touch.get());
        return message.id == MSG_TOUCH_MOVE ? listener.onTouchMessage2(touch.get()) : listener.onTouchMessage3(touch.get());
    }
    case MSG_SCALE: {
        auto scale = message.getData<ScaleMessageData>();
        return scale && listener.onScaleMessage(scale.get());
    }
    default:
        return false;
    }
}

} // namespace

InputHandler::InputHandler(GameWindow* window, const SmartPtr<GameNode>& root)
    : iTask("InputHandler"), m_window(window), m_inputLock(std::make_shared<Lockable>()), m_root(root)
{
    liveHandlers().push_back(this);
}

InputHandler::~InputHandler()
{
    // Unregisters this handler, so listenerDestroyed never reaches a destroyed one.
    std::erase(liveHandlers(), this);
}

void InputHandler::listenerDestroyed(iInputListener* listener)
{
    for (InputHandler* handler : liveHandlers()) {
        handler->removeInputListener(listener);
        // A listener dying during the dispatch keeps its place, empty, until the frame ends.
        std::replace(handler->m_collected.begin(), handler->m_collected.end(), listener,
                     static_cast<iInputListener*>(nullptr));
    }
}

void InputHandler::addInputListener(iInputListener* listener)
{
    if (!listener)
        return;
    // Removing first keeps each listener in the list once; adding again moves it to the front.
    removeInputListener(listener);
    m_registered.insert(m_registered.begin(), listener);
}

bool InputHandler::isRegistered(const iInputListener* listener) const
{
    return std::find(m_registered.begin(), m_registered.end(), listener) != m_registered.end();
}

void InputHandler::removeInputListener(iInputListener* listener)
{
    auto found = std::find(m_registered.begin(), m_registered.end(), listener);
    if (found != m_registered.end())
        m_registered.erase(found);
}

LockHolder InputHandler::lockInput()
{
    // While the holder keeps the lock, onMessage discards incoming input instead of queueing it.
    return LockHolder(m_inputLock, 1);
}

PointF InputHandler::cursorPosition() const
{
    // Without a window, the far-off point -9999 stands for no position.
    return m_window ? m_window->getCursorPosition() : PointF{-9999.0f, -9999.0f};
}

void InputHandler::onMessage(const Message& message)
{
    if (m_inputLock && m_inputLock->isLocked())
        return;
    ScopedLock guard(&m_lock);
    // Moves are dropped while the window is inactive; other queued kinds are kept regardless.
    if (message.id == MSG_MOUSE_MOVED) {
        if (!m_window || m_window->isActive())
            m_queue.push_back(message);
    } else if (isQueuedInput(message.id)) {
        m_queue.push_back(message);
    } else if (message.id == MSG_ACTIVATED) {
        auto active = message.getBoolData();
        // An activation message without bool data is ignored.
        if (!active)
            return;
        if (active->value) {
            // On regaining focus every node below the root, not the root itself, gets onInputLost,
            // depth first.
            notifyNodeTree(m_root.get());
        } else if (m_window) {
            // Hover states end where the mouse was when the window lost the focus.
            m_queue.emplace_back(MSG_MOUSE_MOVED, madeUpMove(cursorPosition()));
        }
    }
}

void InputHandler::notifyNodeTree(GameNode* node)
{
    if (!node)
        return;
    for (GameNode* child = node->getFirstChild(); child; child = child->getSibling()) {
        child->onInputLost();
        notifyNodeTree(child);
    }
}

void InputHandler::collectListeners()
{
    m_collected.clear();
    iInputListener::collectFromTree(m_root.get(), m_collected);
    m_collected.insert(m_collected.end(), m_registered.begin(), m_registered.end());
    // Registered listeners come first after the reversal: with tree [t1, t2] and registered [n, o]
    // (n added last), the order becomes o, n, t2, t1.
    std::reverse(m_collected.begin(), m_collected.end());
}

bool InputHandler::offer(const Message& message)
{
    // Listeners may die while they are called; their entries turn null and are passed over.
    for (size_t i = 0; i < m_collected.size(); ++i)
        if (iInputListener* listener = m_collected[i])
            if (deliver(*listener, message))
                return true;
    return false;
}

void InputHandler::update(int ms)
{
    ScopedLock guard(&m_lock);
    // The list is rebuilt only when something will be offered this frame.
    if (!m_queue.empty() || hoverPolling || alwaysCollectListeners)
        collectListeners();

    // Reset each frame, so a frame without mouse messages reports no position.
    m_frameMousePosition = {-9999.0f, -9999.0f};
    while (!m_queue.empty()) {
        // Copied before pop_front, since a reference to the front would dangle.
        const Message message = m_queue.front();
        m_queue.pop_front();
        if (message.id >= MSG_MOUSE_MOVED && message.id <= MSG_MOUSE_RIGHT_UP)
            if (auto mouse = message.getData<MouseMessageData>()) {
                m_frameMousePosition = {mouse->x, mouse->y};
                // A move tells the buttons held as well: a release the handler never saw (dropped
                // while input was locked) ends the press with the next move.
                if (message.id == MSG_MOUSE_MOVED)
                    m_leftButtonHeld = (mouse->buttons & MOUSE_LEFT) != 0;
            }
        // Explicit left presses and releases set the held flag directly, after any move has set
        // it.
        if (message.id == MSG_MOUSE_LEFT_DOWN || message.id == MSG_MOUSE_LEFT_UP)
            m_leftButtonHeld = message.id == MSG_MOUSE_LEFT_DOWN;
        offer(message);
    }

    // Hover polling offers a made-up move at the current cursor every frame, even when no real
    // move arrived.
    if (hoverPolling && m_window)
        offer(Message(MSG_MOUSE_MOVED, madeUpMove(cursorPosition())));

    if (m_window) {
        m_window->updateCursor();
        m_window->advanceCustomCursor(ms);
    }
    // Cleared after dispatch, so a listener dying between frames leaves no entry behind.
    m_collected.clear();
}

} // namespace NX2
