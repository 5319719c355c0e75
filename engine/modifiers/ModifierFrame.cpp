/*
 * Steps a sprite through a range of its frames, one frame per frame time, playing the range once,
 * a set number of times, without end, or bouncing between its ends. The range ends are resolved
 * against the sprite's frame count on every tick, start swaps them for a backward run, and tick
 * carries leftover time between calls. finish marks the modifier done and parks the sprite on the
 * end frame.
 */
#include "engine/modifiers/ModifierFrame.h"

#include "engine/scene/NodeCast.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <utility>

namespace NX2 {

namespace {

// A negative index counts from the end; an index past the end is the last frame.
int32_t resolveFrame(int32_t index, int32_t count)
{
    // With 10 frames: -1 gives 9, 12 gives 9, 3 stays 3.
    return index < 0 ? index + count : std::min(index, count - 1);
}

} // namespace

ModifierFrame::ModifierFrame(int32_t frameTime, int32_t loopCount, int32_t direction, bool pingpong)
    : m_loopCount(loopCount), m_frameTime(frameTime), m_frameDirection(direction), m_pingpong(pingpong)
{
    setLuaClass("ModifierFrame");
}

ModifierFrame::ModifierFrame(int32_t frameTime, int32_t startFrame, int32_t endFrame, int32_t loopCount,
                             int32_t direction, bool pingpong)
    : m_loopCount(loopCount), m_frameTime(frameTime), m_startFrame(startFrame), m_endFrame(endFrame),
      m_frameDirection(direction), m_pingpong(pingpong)
{
    setLuaClass("ModifierFrame");
}

Sprite* ModifierFrame::lockSprite(SmartPtr<GameNode>& hold) const
{
    hold = lockClient();
    return nodeCast<Sprite>(hold.get());
}

void ModifierFrame::start()
{
    Modifier::start();
    // After the swap, a backward run plays from the end frame down to the start frame.
    if (m_frameDirection == BACKWARD)
        std::swap(m_startFrame, m_endFrame);
}

void ModifierFrame::step(int32_t& cur, int32_t last) const
{
    // Forward past the last frame wraps to frame 0, not to the range start; backward at or below
    // the last frame jumps to it.
    if (m_frameDirection == FORWARD)
        cur = cur < last ? cur + 1 : 0;
    else
        cur = cur > last ? cur - 1 : last;
}

int ModifierFrame::tick(int ms)
{
    SmartPtr<GameNode> hold;
    Sprite* sprite = lockSprite(hold);
    if (!sprite) {
        finish();
        return ms;
    }
    // A time of 0 (or a negative one, which would never use up the frame time) shows the range
    // at once.
    if (m_frameTime <= 0) {
        sprite->setFrame(m_startFrame);
        finish();
        return ms;
    }
    const int32_t count = sprite->getFrameCount();
    int32_t first = resolveFrame(m_startFrame, count);
    int32_t last = resolveFrame(m_endFrame, count);
    // The first tick shows the range start before any time is counted.
    if (m_firstTick) {
        sprite->setFrame(first);
        m_firstTick = false;
    }
    int32_t cur = sprite->getFrame();
    m_accumulated += ms;
    while (m_accumulated >= m_frameTime) {
        m_accumulated -= m_frameTime;
        if (cur == last) {
            // A loop count of 0 or less never reaches 1 and loops without end.
            if (m_loopCount == 1) {
                finish();
                // The time left after the end frame's time ran out, never more than this tick's
                // ms.
                return std::min(ms, m_accumulated);
            }
            if (m_loopCount > 1)
                --m_loopCount;
            if (!m_pingpong) {
                cur = first;
                // Without bouncing, the jump back to the start uses up a frame time of its own.
                continue;
            }
            std::swap(m_startFrame, m_endFrame);
            std::swap(first, last);
            m_frameDirection = m_frameDirection == FORWARD ? BACKWARD : FORWARD;
            // The ends and direction swap, then one step is taken toward the new end: range 0 to 3
            // at frame 3 goes backward to frame 2.
            if (m_frameDirection == FORWARD)
                cur = cur < last ? cur + 1 : first;
            else
                cur = cur > last ? cur - 1 : last;
            continue;
        }
        step(cur, last);
    }
    sprite->setFrame(cur);
    return -1;
}

void ModifierFrame::finish()
{
    m_state |= DONE;
    // Limited as the tick limits it, so an end past the image still ends on its last frame.
    SmartPtr<GameNode> hold;
    if (Sprite* sprite = lockSprite(hold))
        sprite->setFrame(resolveFrame(m_endFrame, sprite->getFrameCount()));
}

void ModifierFrame::setup(const LuaVar& description)
{
    description.readInt("loopCount", m_loopCount);
    description.readInt("frameTime", m_frameTime);
    utf8string direction;
    if (description.readString("frameDirection", direction)) {
        if (direction == "forward")
            m_frameDirection = FORWARD;
        else if (direction == "backward")
            m_frameDirection = BACKWARD;
    }
}

std::shared_ptr<ModifierFrame> makeModifierFrame(GameNode* node, int32_t frameTime, int32_t loopCount,
                                                 int32_t direction, bool pingpong)
{
    auto modifier = std::make_shared<ModifierFrame>(frameTime, loopCount, direction, pingpong);
    modifier->setClient(node);
    return modifier;
}

std::shared_ptr<ModifierFrame> makeModifierFrameRange(GameNode* node, int32_t frameTime, int32_t startFrame,
                                                      int32_t endFrame, int32_t loopCount, int32_t direction,
                                                      bool pingpong)
{
    auto modifier = std::make_shared<ModifierFrame>(frameTime, startFrame, endFrame, loopCount, direction, pingpong);
    modifier->setClient(node);
    return modifier;
}

} // namespace NX2
