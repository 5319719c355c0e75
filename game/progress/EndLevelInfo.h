#pragma once
// The result of the last finished shift, kept by the profile until a scene that shows the day's
// outcome (or starts another) drops it. Not saved.

struct EndLevelInfo {
    int episode = 0;
    int shift = 0;
    bool won = false;
};
