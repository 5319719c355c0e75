#pragma once
// Makes its actor's level sprite play one animation entry, optionally with a looping sound while
// the task runs. The task ends when its duration has passed and, when it waits, once the sprite
// has no cycles left to play; a skip ends the animation at once. The animation belongs to the
// sprite: it plays on after the task unless its cycles or whenFinished end it.

#include "engine/app/utf8string.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/Animation.h"
#include "game/tasks/Task.h"

class SpriteExt;

class PlayAnimationTask : public Task {
public:
    // Made with an empty entry, no wait and duration 0.
    using PlayAnimationTaskFactory = NX2::SharedFactoryOf<PlayAnimationTask>;

    PlayAnimationTask();
    // Game code's form: a copy of the entry, waiting for its cycles.
    PlayAnimationTask(const Animation& entry, int32_t duration);

    // Declares "Task" first when missing, then "PlayAnimationTask" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The task's setup, then the entry's own from the same description.
    void setup(const NX2::LuaVar& description) override;

    // Plays the entry, fits a "calculate" frame time to the duration and starts the loop sound
    // through the sprite's script method "loopSample" (which a script may replace).
    bool taskStart() override;
    // Stops the loop sound; a cancel leaves it playing.
    void taskFinish() override;
    bool skip() override;
    bool updateTimer(int dt) override;

    Animation& getEntry() { return m_entry; }
    const Animation& getEntry() const { return m_entry; }
    bool getWait() const { return m_wait; }
    void setWait(bool wait) { m_wait = wait; }
    const NX2::utf8string& getLoopSound() const { return m_loopSound; }
    void setLoopSound(const NX2::utf8string& name) { m_loopSound = name; }

private:
    SpriteExt* getSprite() const;

    Animation m_entry;
    bool m_wait = false;
    NX2::utf8string m_loopSound;
};
