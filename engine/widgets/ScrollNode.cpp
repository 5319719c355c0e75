#include "engine/widgets/ScrollNode.h"

#include "engine/app/Application.h"
#include "engine/app/InputHandler.h"
#include "engine/app/Message.h"
#include "engine/app/Numeric.h"
#include "engine/widgets/ScrollPanel.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <cmath>

namespace NX2 {

namespace {

// Below this fling speed (units per second) the content does not glide.
constexpr float MIN_FLING_SPEED = 3000.0f;
// The glide slows by this many units per second in every second.
constexpr float GLIDE_DECAY = 10000.0f;
constexpr float SPRING_TOP_SPEED = 3000000.0f;
constexpr float SPRING_ACCELERATION = 35000.0f;
constexpr float SPRING_BRAKING = 35000.0f;

// Long flicks gain less than their length: the distance counts to the power 0.7.
float flingSpeed(float distance, float ms)
{
    const float sign = distance < 0.0f ? -1.0f : 1.0f;
    const float speed = sign * std::pow(std::fabs(distance), 0.7f) * 8000.0f / ms;
    return std::fabs(speed) < MIN_FLING_SPEED ? 0.0f : speed;
}

} // namespace

ScrollNode::ScrollNode(ScrollPanel* panel, bool horizontal) : m_horizontal(horizontal), m_panel(panel)
{
}

ScrollNode::~ScrollNode() = default;

ScrollPanel* ScrollNode::panel() const
{
    return static_cast<ScrollPanel*>(m_panel.lock().get());
}

void ScrollNode::scrollBy(float dx, float dy)
{
    const SmartPtr<GameNode> keep = m_panel.lock();
    auto* owner = static_cast<ScrollPanel*>(keep.get());
    if (!owner || !owner->isScrollingEnabled())
        return;
    const Sprite* content = owner->getScrollArea();
    const float d = m_horizontal ? dx : dy;
    const float p = m_horizontal ? content->getX() : content->getY();
    const float min = -(m_horizontal ? owner->getOverflowX() : owner->getOverflowY());
    const float m = owner->getOutOfBoundsMultiplier();
    const float n = p + d;
    float target = n;
    if ((d < 0.0f && p < min) || (d > 0.0f && p > 0.0f))
        target = p + m * d; // already beyond an end and moving further out
    else if (d < 0.0f && n < min)
        target = min + (n - min) * m;
    else if (d > 0.0f && n > 0.0f)
        target = n * m;
    if (m_horizontal)
        owner->setScrollX(target);
    else
        owner->setScrollY(target);
}

void ScrollNode::tick(int ms)
{
    if (m_held)
        return;
    const SmartPtr<GameNode> keep = m_panel.lock();
    auto* owner = static_cast<ScrollPanel*>(keep.get());
    if (!owner)
        return;
    const Sprite* content = owner->getScrollArea();
    const float p = m_horizontal ? content->getX() : content->getY();
    const float min = -(m_horizontal ? owner->getOverflowX() : owner->getOverflowY());
    float& v = m_horizontal ? m_velocity.x : m_velocity.y;
    const float decay = GLIDE_DECAY * static_cast<float>(ms) / 1000.0f;
    if (v > 0.0f)
        v = std::max(0.0f, v - decay);
    else if (v < 0.0f)
        v = std::min(0.0f, v + decay);

    float target = 0.0f;
    if (p < min) {
        target = min;
    } else if (p > 0.0f) {
        target = min >= p ? min : 0.0f;
    } else {
        const float step = v * static_cast<float>(ms) / 1000.0f;
        scrollBy(step, step);
        return;
    }
    float q = p;
    approachValue(ms, q, v, SPRING_TOP_SPEED, SPRING_ACCELERATION, SPRING_BRAKING, target);
    scrollBy(q - p, q - p);
}

bool ScrollNode::onMouseLeftDown(MouseMessageData* mouse)
{
    ScrollPanel* owner = panel();
    if (!owner || !owner->isScrollingEnabled())
        return false;
    if (!owner->getScrollArea()->isInside(mouse->x, mouse->y))
        return false;
    m_held = true;
    m_lastPoint = m_pressPoint = {mouse->x, mouse->y};
    m_dragging = false;
    m_pressTime = os::timeStampMs();
    // The widgets in the content press as usual; a glide's speed waits for the release.
    return false;
}

bool ScrollNode::onMouseMoved(MouseMessageData* mouse)
{
    if (!m_held) {
        m_dragging = false;
        return false;
    }
    const float d = m_horizontal ? mouse->x - m_lastPoint.x : mouse->y - m_lastPoint.y;
    if (!m_dragging) {
        // Counted from the press point: lastPoint stays there until the drag starts.
        if (std::fabs(d) <= DRAG_THRESHOLD)
            return false;
        m_dragging = true;
        // The widgets under the press forget it, so the release clicks nothing.
        ScrollPanel* owner = panel();
        Application* app = Application::getInstance();
        if (InputHandler* input = app ? app->getInputHandler() : nullptr; input && owner)
            input->notifyNodeTree(owner->getScrollArea());
    }
    scrollBy(d, d);
    m_lastPoint = {mouse->x, mouse->y};
    return false;
}

bool ScrollNode::onMouseLeftUp(MouseMessageData* mouse)
{
    // A stray release (no press tracked) leaves the speed as it is.
    if (m_dragging && m_held) {
        // Averaged over the whole gesture, from the press on the wrapping clock.
        const uint32_t elapsed = os::stampDifference(os::timeStampMs(), m_pressTime);
        // Press and release in one millisecond: a flick of one millisecond.
        const float ms = elapsed == 0 ? 1.0f : static_cast<float>(elapsed);
        m_velocity = {flingSpeed(mouse->x - m_pressPoint.x, ms), flingSpeed(mouse->y - m_pressPoint.y, ms)};
    }
    const bool wasHeld = m_held;
    m_held = false;
    if (!wasHeld)
        m_dragging = false;
    // After a drag the release is the node's: the widgets in the content never see it.
    return m_dragging;
}

bool ScrollNode::onMouseWheel(ScrollMessageData* scroll)
{
    ScrollPanel* owner = panel();
    const float factor = scroll->wheel && owner ? owner->getScrollTickDistance() : 1.0f;
    const float amount = scroll->y * factor;
    if (m_horizontal)
        scrollBy(scroll->wheel ? amount : scroll->x, 0.0f);
    else
        scrollBy(0.0f, amount);
    // Consumed wherever the pointer is, also while scrolling is off.
    return true;
}

} // namespace NX2
