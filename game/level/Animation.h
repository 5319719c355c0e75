#pragma once
// One animation entry of a level sprite: which animation, how often, how fast, what follows it,
// whether backwards and whether it may play during a story. Sprites and tasks hold entries by
// value; scripts make them under the class name "Animation". Every entry has its own Lua table.

#include "engine/app/utf8string.h"
#include "engine/script/BaseObject.h"
#include "engine/script/LuaObject.h"
#include "engine/script/ObjectFactory.h"

#include <cstdint>

class Animation : public NX2::BaseObject, public NX2::LuaObject {
public:
    // Made with the game's defaults (empty name, 0, -1, "stay", forwards).
    using AnimationFactory = NX2::SharedFactoryOf<Animation>;

    enum WhenFinished : int32_t { REWIND = 0, DEFAULT = 1, STAY = 2 };
    enum StoryChoice : int32_t { NOT_IN_STORY = 0, IN_STORY = 1, UNDECIDED = 2 };
    // Frame time codes: the playing sprite's time for the name, and the time fitted to a task.
    static constexpr int32_t SPRITE_FRAME_TIME = -1;
    static constexpr int32_t CALCULATE_FRAME_TIME = -2;

    Animation() : Animation(NX2::utf8string(), 0, SPRITE_FRAME_TIME, STAY, false) {}
    Animation(const NX2::utf8string& name, int32_t cycles, int32_t frameTime, int32_t whenFinished, bool reversed);
    // The defaults, then the description.
    explicit Animation(const NX2::LuaVar& description);
    // Copies the six fields; the copy gets a Lua table of its own.
    Animation(const Animation& other);
    // Copies the six fields; the target keeps its Lua table.
    Animation& operator=(const Animation& other);
    ~Animation() override = default;

    // Declares "LuaObject" first when missing, then "Animation" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // A string is the name alone; a table is read by key, each key falling back to its position
    // ({name, cycles, frameTime, whenFinished, reversed, playDuringStory}).
    void setup(const NX2::LuaVar& description) override;

    void setInfinite() { cycles = -1; }

    // The code of "rewind", "default" or "stay"; -1 for any other value.
    static int32_t whenFinishedCode(const NX2::LuaVar& value);
    // The name of a code; empty outside 0 to 2.
    static const char* whenFinishedName(int32_t code);

    NX2::utf8string animationName;
    // Below 0 endless, 0 stopped.
    int32_t cycles = 0;
    // Milliseconds per frame, or one of the frame time codes.
    int32_t frameTime = SPRITE_FRAME_TIME;
    int32_t whenFinished = STAY;
    bool reversed = false;
    int32_t playDuringStory = UNDECIDED;
};
