#pragma once
// The application-wide root of the modifier tree.

#include "engine/modifiers/Modifier.h"

namespace NX2 {

class AnimTree : public Modifier {
public:
    bool isPaused() const { return m_paused; }
    void setPaused(bool paused) { m_paused = paused; }
    // Raised by one every frame by the update task.
    int getFrameStamp() const { return m_frameStamp; }
    int nextFrameStamp() { return ++m_frameStamp; }

private:
    bool m_paused = false;
    int m_frameStamp = 0;
};

} // namespace NX2
