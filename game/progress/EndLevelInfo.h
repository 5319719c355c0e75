#pragma once
// The result of the last finished shift, kept by the profile until a scene that shows the day's
// outcome (or starts another) drops it; the next gameplay level carries its score over. Not saved.

#include <cstdint>

struct EndLevelInfo {
    int32_t episode = 0;
    int32_t shift = 0;
    // The level within the shift.
    int32_t level = 0;
    int32_t heartsCollected = 0;
    int32_t maxHearts = 0;
    int32_t score = 0;
    int32_t silverCoins = 0;
    int32_t star1Score = 0;
    int32_t star2Score = 0;
    int32_t star3Score = 0;
    int32_t maximumScore = 0;
    // 0 to 3.
    int32_t stars = 0;
    // Before this shift's star money.
    int32_t moneyBefore = 0;
    bool won = false;
    bool unlockedNextShift = false;
    bool foundMouse = false;
    // The shift's best score before this result had not reached the star.
    bool newStar1 = false;
    bool newStar2 = false;
    bool newStar3 = false;
    int32_t groupsLost = 0;
    int32_t groupsServed = 0;
    int32_t servedMoodPoints = 0;
    int32_t mirelMoodUpCount = 0;
    int32_t mirelMoodDownCount = 0;
};
