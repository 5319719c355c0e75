#pragma once
// The calendar's two day cards: "startlevel" for a day at or past the player's unlocked position
// and "restartlevel" for one played before. Both show the day's pin, its three score goals and a
// header with episode and shift, and start the day in a fresh game scene from "play"; the restart
// card adds the player's money and the day's record with a bar up to its best score. The calendar
// writes episode and shift into the card before it opens it.

#include "game/dialogs/CorDialog.h"

#include <cstdint>

namespace NX2 {
class Sprite;
} // namespace NX2

// The three goals of a day from the script global storyStarScores[episode][shift], each by its
// name ("target", "expert", "mega") when that is set, else by its position; 0 where missing.
// Reading never adds tables to the scripts' data.
struct StarGoals {
    int32_t target = 0;
    int32_t expert = 0;
    int32_t mega = 0;
};
StarGoals readStarGoals(int episode, int shift);

// The calendar pin of a day: "d%02d_pin:calendar" of its number over all episodes, or of the day
// before when the first is not listed.
NX2::utf8string dayPinKey(int episode, int shift);

// Where v lies from a to b: (v - a) / (b - a), not clamped; 1 for an empty range.
float scoreFraction(int32_t a, int32_t b, int32_t v);

// Episode and shift, the pin, the header and "play", which both cards share.
class DayCardDialog : public CorDialog {
public:
    int episode = 1;
    int shift = 1;

    // The day at level 1 for the current player, then a fresh "game" through "defaultTransition".
    // The card stays: the scene change takes it with the calendar.
    void onPlay();

protected:
    void showPin();
    // The content text as a format for episode and shift.
    void showHeader(const char* textKey);
    // A node the build needs; a log line names one the layout lacks.
    template <typename T>
    T* required(const char* name) const;
};

class DialogLevelStart : public DayCardDialog {
public:
    using DialogLevelStartFactory = NX2::NodeFactoryOf<DialogLevelStart>;

    DialogLevelStart();
    static void registerClass(NX2::LuaState* state);
    void onShown() override;
};

class DialogLevelRestart : public DayCardDialog {
public:
    using DialogLevelRestartFactory = NX2::NodeFactoryOf<DialogLevelRestart>;

    DialogLevelRestart();
    static void registerClass(NX2::LuaState* state);
    void onShown() override;

private:
    void showBar(const StarGoals& goals, int32_t best, int32_t stars);
};
