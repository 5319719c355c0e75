#pragma once
// The restaurant level's story fade: a value that goes from 1 to 0 while a story holds the level
// and back when it ends, moved like an alpha but written to no node. Overhead sprites, the clock
// exclamation and the tray balloons read it.

#include "engine/modifiers/ModifierAlpha.h"

class StoryFade : public NX2::ModifierAlpha {
public:
    StoryFade() : ModifierAlpha(0, 1.0f, 1.0f) {}

    // From the one value to the other over the time, from the beginning and not yet started.
    void restart(float from, float to, int32_t duration)
    {
        setStartAlpha(from);
        setEndAlpha(to);
        m_duration = duration;
        m_elapsed = 0;
        m_repeatIndex = 0;
        m_fraction = 0.0f;
        clearStatus(STARTED | DONE);
        setCancelled(false);
    }

    // Never takes over a node from the group it runs in.
    void start() override {}

    float getValue() const { return getStartAlpha() + (getEndAlpha() - getStartAlpha()) * getFraction(); }
};
