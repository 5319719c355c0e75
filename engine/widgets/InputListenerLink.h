#pragma once
// An object's entry in the game window's cursor requests: while registered, its listener stands in
// the window's list for its priority, and the highest priority with a listener chooses the mouse
// pointer. The link moves the entry along when the priority or the listener changes, so the
// window never keeps a stale one for it.

#include <cstdint>

namespace NX2 {

class InputListenerLink {
public:
    InputListenerLink(const void* listener, uint32_t priority) : m_priority(priority), m_listener(listener) {}
    // An owner that goes while registered would leave its address in the window's list.
    ~InputListenerLink() { setRegistered(false); }
    InputListenerLink(const InputListenerLink&) = delete;
    InputListenerLink& operator=(const InputListenerLink&) = delete;

    // Without a game window only the flag changes.
    void setRegistered(bool on);
    // Registered, the entry moves to the end of the list of p (also for the same priority).
    void setPriority(uint32_t priority);
    void setListener(const void* listener);

    bool isRegistered() const { return m_registered; }
    uint32_t getPriority() const { return m_priority; }
    const void* getListener() const { return m_listener; }

private:
    void enter() const;
    void leave() const;

    bool m_registered = false;
    uint32_t m_priority;
    const void* m_listener;
};

} // namespace NX2
