#include "engine/app/MessageSender.h"

#include "engine/app/Application.h"

namespace NX2 {

iMessageListener::~iMessageListener()
{
    if (Application* app = Application::getInstance())
        app->forgetListener(this);
}

// Every delivery, direct or from the queue, raises the depth, so listeners may add or
// remove listeners and post messages while they are called.
class MessageSender::Delivery {
public:
    explicit Delivery(MessageSender& sender) : m_sender(sender) { m_sender.m_listeners.beginWalk(); }
    ~Delivery()
    {
        auto& list = m_sender.m_listeners;
        list.endWalk();
        if (list.isWalking())
            return;
        // Entries of listeners that died during the delivery.
        std::erase(list.items(), nullptr);
        // Messages posted for draining during a direct delivery go out as soon as it ends.
        if (m_sender.m_drainWhenDone && !m_sender.m_draining && !m_sender.m_queue.empty())
            m_sender.processQueue();
    }

private:
    MessageSender& m_sender;
};

void MessageSender::addListener(iMessageListener* listener)
{
    if (listener)
        m_listeners.add(listener);
}

void MessageSender::removeListener(iMessageListener* listener)
{
    if (listener)
        m_listeners.remove(listener);
}

void MessageSender::forgetListener(iMessageListener* listener)
{
    if (!listener)
        return;
    m_listeners.discardPending(listener);
    auto& items = m_listeners.items();
    if (m_listeners.isWalking())
        std::replace(items.begin(), items.end(), listener, static_cast<iMessageListener*>(nullptr));
    else
        std::erase(items, listener);
}

void MessageSender::postMessage(const Message& message, uint32_t mode)
{
    if (mode == POST_DIRECT) {
        sendMessage(message);
        return;
    }
    m_queue.push_back(message);
    if (mode == POST_QUEUE)
        return;
    if (isDelivering())
        m_drainWhenDone = true;
    else
        processQueue();
}

void MessageSender::sendMessage(const Message& message)
{
    Delivery delivery(*this);
    auto& items = m_listeners.items();
    // The list keeps its size during the walk; dead listeners show up as null entries.
    for (size_t i = 0; i < items.size(); ++i) {
        if (iMessageListener* listener = items[i])
            listener->onMessage(message);
    }
}

void MessageSender::processQueue()
{
    // A drain inside a delivery would hand out messages out of order; the running drain takes them.
    if (isDelivering()) {
        m_drainWhenDone = m_drainWhenDone || !m_queue.empty();
        return;
    }
    m_drainWhenDone = false;
    m_draining = true;
    {
        Delivery delivery(*this);
        // Read in place and cleared at the end, rather than popped one by one: a cleared queue
        // starts again where it began, so a message posted every frame never makes the queue take
        // and free a block of its own. Taken out before it goes: a listener may post meanwhile.
        for (size_t next = 0; next < m_queue.size(); ++next) {
            Message message = std::move(m_queue[next]);
            sendMessage(message);
        }
        m_queue.clear();
        m_draining = false;
    }
    m_drainWhenDone = false;
}

} // namespace NX2
