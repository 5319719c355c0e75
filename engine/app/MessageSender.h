#pragma once
// The engine's message sender: an ordered list of listeners and a queue of posted
// messages. The application is the central sender; nearly every message goes through it.

#include "engine/app/DeferredList.h"
#include "engine/app/Message.h"

#include <cstdint>
#include <deque>

namespace NX2 {

class iMessageListener {
public:
    // Leaves the application's listeners, and is never called again even when it dies
    // in the middle of a delivery.
    virtual ~iMessageListener();
    virtual void onMessage(const Message& message) = 0;
};

// How postMessage delivers.
enum PostMode : uint32_t {
    POST_DIRECT = 0, // deliver at once, without queueing
    POST_QUEUE = 1,  // queue only; the update task's drain delivers it
    POST_DRAIN = 2,  // queue, then drain unless a delivery is running (which then delivers it)
};

class MessageSender {
public:
    MessageSender() = default;
    virtual ~MessageSender() = default;
    MessageSender(const MessageSender&) = delete;
    MessageSender& operator=(const MessageSender&) = delete;

    // Both take effect after the outermost delivery when one is running.
    void addListener(iMessageListener* listener);
    void removeListener(iMessageListener* listener);
    // For a listener's destructor: takes it off the list at once, even mid-delivery.
    void forgetListener(iMessageListener* listener);
    bool hasListener(iMessageListener* listener) const { return m_listeners.contains(listener); }

    virtual void postMessage(const Message& message, uint32_t mode = POST_DRAIN);
    // Calls every listener in registration order. Owners override it to see every delivered message.
    virtual void sendMessage(const Message& message);
    // Delivers every queued message, including those posted meanwhile.
    void processQueue();

    size_t queuedMessageCount() const { return m_queue.size(); }
    bool isDelivering() const { return m_listeners.isWalking(); }

private:
    class Delivery;
    friend class Delivery;

    DeferredList<iMessageListener*> m_listeners;
    std::deque<Message> m_queue;
    bool m_draining = false;
    bool m_drainWhenDone = false;
};

} // namespace NX2
