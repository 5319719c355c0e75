#pragma once
// Touch-style scrolling of a scroll panel along one axis: an invisible node, the panel's last child,
// that watches the mouse. A press on the content that then moves more than 25 units drags the
// content and takes the press away from the widgets inside it; the release flings it, and it glides
// on, slowing at a constant rate. Beyond either end the content follows the pointer at a fraction of
// its travel and springs back once let go. The wheel scrolls a fixed distance per notch.

#include "engine/render/Geometry.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/iInputListener.h"

#include <cstdint>

namespace NX2 {

class ScrollPanel;

class ScrollNode : public GameNode, public iInputListener {
public:
    // Movement along the axis before a press becomes a drag.
    static constexpr float DRAG_THRESHOLD = 25.0f;

    ScrollNode(ScrollPanel* panel, bool horizontal);
    ~ScrollNode() override;

    using GameNode::saveDescription;
    bool isInputListener() const override { return true; }
    // The glide, or the spring back into the resting range.
    void tick(int ms) override;

    bool onMouseMoved(MouseMessageData* mouse) override;
    bool onMouseLeftDown(MouseMessageData* mouse) override;
    bool onMouseLeftUp(MouseMessageData* mouse) override;
    bool onMouseWheel(ScrollMessageData* scroll) override;

    // The one way the node moves the content: exact inside the resting range, scaled by the
    // panel's out-of-bounds multiplier beyond its ends.
    void scrollBy(float dx, float dy);

    bool isHorizontal() const { return m_horizontal; }
    bool isDragging() const { return m_dragging; }
    bool isHeld() const { return m_held; }
    Point_t<float> getVelocity() const { return m_velocity; }

private:
    ScrollPanel* panel() const;

    bool m_dragging = false;
    bool m_horizontal = false;
    // The node is the panel's child, but scripts can move nodes: it reaches the panel only while
    // the panel lives.
    WeakRef<GameNode> m_panel;
    bool m_held = false;
    Point_t<float> m_lastPoint{0.0f, 0.0f};
    Point_t<float> m_pressPoint{0.0f, 0.0f};
    Point_t<float> m_velocity{0.0f, 0.0f};
    uint32_t m_pressTime = 0;
};

} // namespace NX2
