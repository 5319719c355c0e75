#pragma once
// Brings the window's mouse and keyboard messages to the objects that take input. Messages are
// queued as they arrive; once per frame the active listeners are collected from the node tree in
// draw order and each message is offered to them front-most first until one consumes it.

#include "engine/app/GameWindow.h"
#include "engine/app/Lockable.h"
#include "engine/app/Message.h"
#include "engine/app/MessageSender.h"
#include "engine/app/Mutex.h"
#include "engine/app/Task.h"
#include "engine/scene/RefCount.h"

#include <deque>
#include <vector>

namespace NX2 {

class GameNode;
class iInputListener;

class InputHandler : public iTask, public iMessageListener {
public:
    InputHandler(GameWindow* window, const SmartPtr<GameNode>& root);
    ~InputHandler() override;

    InputHandler(const InputHandler&) = delete;
    InputHandler& operator=(const InputHandler&) = delete;

    void onMessage(const Message& message) override;
    // The frame's dispatch.
    void update(int ms) override;

    // A listener that is not a node of the tree (the cheat manager): it goes to the front of the
    // registered listeners, which are offered every message before the tree's.
    void addInputListener(iInputListener* listener);
    void removeInputListener(iInputListener* listener);
    // Whether the listener is among the handler's own (not collected from the tree).
    bool isRegistered(const iInputListener* listener) const;

    // Input is dropped, not delayed, while the returned holder lives.
    LockHolder lockInput();
    const std::shared_ptr<Lockable>& getInputLock() const { return m_inputLock; }

    // Every node below node forgets its pressed and hover state.
    void notifyNodeTree(GameNode* node);

    // The position of the last mouse message dispatched this frame; (-9999, -9999) before one.
    PointF getFrameMousePosition() const { return m_frameMousePosition; }
    // Whether the last left-button message dispatched was a press: a click is under way.
    bool isLeftButtonHeld() const { return m_leftButtonHeld; }
    size_t queuedMessageCount() const { return m_queue.size(); }

    // Offers made-up mouse moves every frame so hover states follow nodes moving under a still mouse.
    bool hoverPolling = false;
    // Collects the listeners every frame, also without queued input, so that nodes leaving the
    // input (hidden, disabled parents) are told at once; offers nothing made up.
    bool alwaysCollectListeners = false;

    // Called by every listener's destructor: it is offered nothing more by any handler.
    static void listenerDestroyed(iInputListener* listener);

private:
    void collectListeners();
    bool offer(const Message& message);
    PointF cursorPosition() const;

    GameWindow* m_window;
    std::deque<Message> m_queue;
    // Held while messages are queued and through a whole frame's dispatch; a listener that pumps
    // window messages while it is called files them from inside the dispatch.
    MutexWin32 m_lock{"InputHandler"};
    std::shared_ptr<Lockable> m_inputLock;
    SmartPtr<GameNode> m_root;
    std::vector<iInputListener*> m_collected;
    std::vector<iInputListener*> m_registered;
    PointF m_frameMousePosition{-9999.0f, -9999.0f};
    bool m_leftButtonHeld = false;
};

} // namespace NX2
