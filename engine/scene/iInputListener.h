#pragma once
// Objects that take mouse and keyboard input. Nodes that take input derive from a node class and from
// this interface and answer true to GameNode::isInputListener. Each handler answers whether it consumed
// the message; the input handler offers a message to the listeners front-most first until one does.

#include <vector>

namespace NX2 {

class GameNode;
class LuaVar;
class KeyboardMessageData;
class MouseMessageData;
class ScrollMessageData;
class TouchMessageData;
class ScaleMessageData;

class iInputListener {
public:
    iInputListener() = default;
    iInputListener(const iInputListener&) = default;
    iInputListener& operator=(const iInputListener&) = default;
    virtual ~iInputListener();

    virtual void resetInputFlags();
    // Keys "inputActive", "selfInputActive", "childrenInputActive", "modal", each only as a boolean.
    virtual void loadDescription(const LuaVar& description);
    // Writes only what differs from the defaults.
    virtual void saveDescription(LuaVar& description);

    virtual bool onKeyDown(KeyboardMessageData*) { return false; }
    virtual bool onKeyUp(KeyboardMessageData*) { return false; }
    virtual bool onChar(KeyboardMessageData*) { return false; }
    virtual bool onMouseMoved(MouseMessageData*) { return false; }
    virtual bool onMouseLeftDown(MouseMessageData*) { return false; }
    virtual bool onMouseLeftUp(MouseMessageData*) { return false; }
    virtual bool onMouseMiddleDown(MouseMessageData*) { return false; }
    virtual bool onMouseMiddleUp(MouseMessageData*) { return false; }
    virtual bool onMouseRightDown(MouseMessageData*) { return false; }
    virtual bool onMouseRightUp(MouseMessageData*) { return false; }
    virtual bool onMouseWheel(ScrollMessageData*) { return false; }
    virtual bool onMouseLeave() { return false; }
    virtual bool onTouchMessage1(TouchMessageData*) { return false; }
    virtual bool onTouchMessage2(TouchMessageData*) { return false; }
    virtual bool onTouchMessage3(TouchMessageData*) { return false; }
    virtual bool onScaleMessage(ScaleMessageData*) { return false; }
    // Forget pressed and hover states.
    virtual void resetInputState() {}

    // Turning the listener's own input off resets its input state once, at the change; children follow v.
    void setInputActive(bool active);
    void setSelfInputActive(bool active);
    void setChildrenInputActive(bool active) { m_childrenInputActive = active; }
    void setModal(bool modal) { m_modal = modal; }
    bool isSelfInputActive() const { return m_selfInputActive; }
    bool isChildrenInputActive() const { return m_childrenInputActive; }
    bool isModal() const { return m_modal; }

    // The tree's part of the input handler's frame collection: walks the tree from root in draw order
    // (back to front) and appends the active listeners to out. Nodes cut off from input (invisible,
    // obsolete, or below a listener whose children are off) get onInputLost; a modal listener resets
    // and drops those collected before it.
    static void collectFromTree(GameNode* root, std::vector<iInputListener*>& out);

    // The listener's script names, bound into the class of every object that takes input:
    // "selfInputActive" and "childrenInputActive" (read and write), "inputActive" (write only)
    // and the method "resetInputState".
    static void exportToLua(LuaVar& classTable);

protected:
    bool m_selfInputActive = true;
    bool m_childrenInputActive = true;
    bool m_modal = false;
};

} // namespace NX2
