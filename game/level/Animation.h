#pragma once
// One animation entry of a level sprite: which animation, how often, how fast and what follows it.

#include "engine/app/utf8string.h"

#include <cstdint>

class Animation {
public:
    enum WhenFinished : int32_t { REWIND = 0, DEFAULT = 1, STAY = 2 };
    enum StoryChoice : int32_t { NOT_IN_STORY = 0, IN_STORY = 1, UNDECIDED = 2 };

    Animation() = default;
    Animation(const NX2::utf8string& name, int32_t cycles, int32_t frameTime, int32_t whenFinished, bool reversed)
        : animationName(name), cycles(cycles), frameTime(frameTime), whenFinished(whenFinished), reversed(reversed)
    {
    }

    NX2::utf8string animationName;
    // Below 0 endless, 0 stopped.
    int32_t cycles = 0;
    // Milliseconds per frame; -1 asks the sprite for the animation's own frame time.
    int32_t frameTime = -1;
    int32_t whenFinished = STAY;
    bool reversed = false;
    int32_t playDuringStory = UNDECIDED;
};
