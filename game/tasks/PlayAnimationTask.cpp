/*
 * Bridges an Animation entry between scripts and a level sprite. exportToLua maps the entry's
 * fields to script properties, setup fills the entry from a description, and taskStart hands it to
 * the actor's sprite. The timer step then ends the task by duration and, when it waits, by the
 * cycles of the sprite's current entry. The sprite is looked up again at every step. An actor that
 * is no SpriteExt therefore still starts, times out and skips, with nothing played.
 */
#include "game/tasks/PlayAnimationTask.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/objects/SpriteExt.h"
#include "game/tasks/Actor.h"

using namespace NX2;

PlayAnimationTask::PlayAnimationTask()
{
    setLuaClass("PlayAnimationTask");
}

// Only this form sets m_wait; the default constructor, and so the script factory, leave it false.
PlayAnimationTask::PlayAnimationTask(const Animation& entry, int32_t duration) : Task(duration), m_wait(true)
{
    m_entry = entry;
    setLuaClass("PlayAnimationTask");
}

// ---- class ---------------------------------------------------------------------------------------

void PlayAnimationTask::registerClass(LuaState* state)
{
    registerLuaClass(state, "PlayAnimationTask", "Task", &Task::registerClass, &PlayAnimationTask::exportToLua);
}

void PlayAnimationTask::exportToLua(LuaVar& classTable)
{
    using P = PlayAnimationTask;
    LuaBinder binder(classTable);
    LuaState* state = classTable.getState();
    binder.propertyGetter("animation", [](P* task) { return task->m_entry.animationName; });
    binder.propertySetter("animation", [](P* task, LuaVar name) {
        // A value that is not a string is ignored and the previous name stays.
        if (name.isString())
            task->m_entry.animationName = name.toString();
    });
    binder.propertyGetter("cycles", [](P* task) { return task->m_entry.cycles; });
    binder.propertySetter("cycles", [](P* task, LuaVar cycles) {
        // Any value that is not a number, nil included, sets cycles to -1.
        task->m_entry.cycles = cycles.isNumber() ? cycles.toInt() : -1;
    });
    binder.propertyGetter("frameTime", [](P* task) { return task->m_entry.frameTime; });
    binder.propertySetter("frameTime", [](P* task, LuaVar ms) {
        // A number is stored as it is. The string "calculate" selects CALCULATE_FRAME_TIME, and
        // anything else, such as nil or "fast", gives SPRITE_FRAME_TIME.
        if (ms.isNumber())
            task->m_entry.frameTime = ms.toInt();
        else
            task->m_entry.frameTime = ms.isString() && ms == "calculate" ? Animation::CALCULATE_FRAME_TIME
                                                                         : Animation::SPRITE_FRAME_TIME;
    });
    binder.propertyGetter("whenFinished", [](P* task) { return Animation::whenFinishedName(task->m_entry.whenFinished); });
    binder.propertySetter("whenFinished", [](P* task, LuaVar name) {
        const int32_t code = Animation::whenFinishedCode(name);
        // A negative code marks an unknown name, which leaves whenFinished unchanged.
        if (code >= 0)
            task->m_entry.whenFinished = code;
    });
    binder.propertyGetter("reversed", [](P* task) { return task->m_entry.reversed; });
    binder.propertySetter("reversed", [](P* task, bool reversed) { task->m_entry.reversed = reversed; });
    binder.propertyGetter("playDuringStory", [state](P* task) {
        const int32_t play = task->m_entry.playDuringStory;
        // Mirrors the setter: UNDECIDED reads back as nil, and the other two as true or false.
        return play == Animation::UNDECIDED ? LuaVar() : LuaVar(state, play == Animation::IN_STORY);
    });
    binder.propertySetter("playDuringStory", [](P* task, LuaVar play) {
        // nil clears the choice; any other value picks IN_STORY or NOT_IN_STORY by its truth.
        task->m_entry.playDuringStory = play.isNil()    ? Animation::UNDECIDED
                                        : play.isTrue() ? Animation::IN_STORY
                                                        : Animation::NOT_IN_STORY;
    });
    binder.propertyGetter("wait", [](P* task) { return task->m_wait; });
    binder.propertySetter("wait", [](P* task, bool wait) { task->m_wait = wait; });
    binder.propertyGetter("loopSound", [](P* task) { return task->m_loopSound; });
    binder.propertySetter("loopSound", [](P* task, LuaVar name) {
        // Assigning an empty string turns the loop sound off, since taskStart skips an empty name.
        if (name.isString())
            task->m_loopSound = name.toString();
    });
    // Whatever is assigned, false too.
    binder.propertySetter("setInfinite", [](P* task, LuaVar) { task->m_entry.setInfinite(); });
}

void PlayAnimationTask::setup(const LuaVar& description)
{
    Task::setup(description);
    // The task's fields are read first; the entry then reads its own from the same table.
    m_entry.setup(description);
}

// ---- steps ---------------------------------------------------------------------------------------

SpriteExt* PlayAnimationTask::getSprite() const
{
    return dynamic_cast<SpriteExt*>(getActor());
}

bool PlayAnimationTask::taskStart()
{
    SpriteExt* sprite = getSprite();
    // With no sprite the start is still accepted, so the timer runs as usual.
    if (!sprite)
        return true;
    sprite->playAnimationEntry(m_entry);
    // Refits the frame time only when all three hold: a positive duration, "calculate" and a
    // positive cycle count. Duration 0, for example, keeps the frame time the entry brought.
    if (getDuration() > 0 && m_entry.frameTime == Animation::CALCULATE_FRAME_TIME && m_entry.cycles > 0)
        sprite->matchFrameTimeTo(getDuration());
    if (!m_loopSound.empty()) {
        const LuaVar& table = sprite->getLuaTable();
        const LuaVar loop = LuaTableRef(table, LuaVar(table.getState(), "loopSample")).toLuaVar();
        // Volume, pan and pitch come from the task's own table, whatever they hold.
        loop.call(table, m_loopSound, luaTable["volume"].toLuaVar(), luaTable["pan"].toLuaVar(),
                  luaTable["pitch"].toLuaVar());
    }
    return true;
}

bool PlayAnimationTask::updateTimer(int dt)
{
    Timer& timer = getTimer();
    timer.update(dt);
    // A negative duration sets no time limit. Otherwise, with duration 500, the task keeps running
    // at 300 and passes this test from 500 on.
    if (timer.getDuration() >= 0 && timer.getTime() < timer.getDuration())
        return false;
    // Without waiting, the duration alone ends the task.
    if (!m_wait)
        return true;
    // An endless animation never holds the task, and neither does an actor that is no sprite.
    const SpriteExt* sprite = getSprite();
    // The sprite's current entry decides, so an animation that replaced this one on the sprite is
    // the one waited for.
    return !(sprite && sprite->getCurrentAnimationEntry().cycles > 0);
}

bool PlayAnimationTask::skip()
{
    if (SpriteExt* sprite = getSprite())
        sprite->finishCycleAnimation();
    // The skip is accepted whether or not a sprite was there to finish.
    return true;
}

void PlayAnimationTask::taskFinish()
{
    SpriteExt* sprite = getSprite();
    // A task without a loop sound leaves the sprite's sound alone, so a loop it did not start is
    // not stopped.
    if (sprite && !m_loopSound.empty())
        sprite->stopLoopSample();
}
