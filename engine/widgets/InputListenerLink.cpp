/*
 * Keeps an object's cursor-request entry in the game window's per-priority listener lists. `enter`
 * appends the listener to the list for its priority and `leave` removes it from there. The setters
 * wrap a change in `leave` and `enter` only while registered, so the window's entry always matches
 * the stored priority and listener.
 */
#include "engine/widgets/InputListenerLink.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"

namespace NX2 {

namespace {

GameWindow* gameWindow()
{
    Application* app = Application::getInstance();
    // Without an application there is no window, so `enter` and `leave` do nothing and only the
    // link's own fields change.
    return app ? app->getGameWindow() : nullptr;
}

} // namespace

void InputListenerLink::enter() const
{
    if (GameWindow* window = gameWindow())
        window->listenersFor(static_cast<int>(m_priority)).push_back(m_listener);
}

void InputListenerLink::leave() const
{
    if (GameWindow* window = gameWindow())
        window->removeInputListener(static_cast<int>(m_priority), m_listener);
}

void InputListenerLink::setRegistered(bool on)
{
    if (m_registered == on)
        return;
    m_registered = on;
    if (on)
        enter();
    else
        leave();
}

void InputListenerLink::setPriority(uint32_t priority)
{
    if (!m_registered) {
        m_priority = priority;
        return;
    }
    leave();
    m_priority = priority;
    enter();
}

void InputListenerLink::setListener(const void* listener)
{
    if (!m_registered) {
        m_listener = listener;
        return;
    }
    leave();
    m_listener = listener;
    enter();
}

} // namespace NX2
