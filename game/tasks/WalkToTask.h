#pragma once
// Walks its character to a target. The route is planned over the level's walk grid (through the
// level's one path finder) at the start and whenever the target's rounded position changes, then
// walked a frame at a time at the character's walk speed, half speed on cells marked slow, the
// character turned to face the way it moves. A walk ends exactly on the target's rounded position.
//
// A walk to a queue spot follows the spot as the queue moves it up, and in a queue that sorts
// itself a walker that arrives behind the head of its line stays in the walk, waiting, until the
// queue moves it to the front.

#include "engine/render/Geometry.h"
#include "engine/script/ObjectFactory.h"
#include "game/objects/Path.h"
#include "game/tasks/Target.h"
#include "game/tasks/Task.h"

#include <cstdint>

namespace NX2 {
class Graphics;
}

class Character;

class WalkToTask : public Task {
public:
    using WalkToTaskFactory = NX2::SharedFactoryOf<WalkToTask>;

    // The walker's flags word: occupied cells block it (cleared by ignoreBlocking), and the cells
    // marked for the hero, customers or the child block those walkers.
    static constexpr uint32_t FLAG_OCCUPIED_BLOCKS = 1u << 0;
    static constexpr uint32_t FLAG_HERO = 1u << 3;
    static constexpr uint32_t FLAG_CUSTOMER = 1u << 4;
    static constexpr uint32_t FLAG_CHILD = 1u << 5;
    // Cell marks: half speed, facing only up or down (vertical) or only left or right (horizontal).
    static constexpr uint32_t CELL_SLOW_VERTICAL = 1u << 1;
    static constexpr uint32_t CELL_SLOW_HORIZONTAL = 1u << 2;
    // Frames this long or longer are not counted as the hero's walked distance.
    static constexpr int32_t MAX_COUNTED_FRAME_MS = 200;

    // The script factory's walk, to no target.
    WalkToTask();
    explicit WalkToTask(const Target& target);
    WalkToTask(Actor* actor, const Target& target);
    ~WalkToTask() override;

    // Declares "Task" first when missing, then "WalkToTask" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // False for a walker that is no character and for one that already stands on the target.
    bool taskStart() override;
    // One walk step; true once the walk is over.
    bool updateTimer(int dt) override;
    void taskFinish() override;
    void taskCancel() override;
    // A debug aid: the route as black lines while the walker moves.
    virtual void drawPath(NX2::Graphics& graphics) const;

    // Plans the route from the walker's position to the target's rounded position.
    void buildPath();
    // Whether the walker at p has arrived at rt, doing the arrival's work when it has.
    bool checkArrival(const NX2::Point_t<float>& p, const NX2::Point_t<float>& rt);

    const Target& getTarget() const { return m_target; }
    void setTarget(const Target& target) { m_target = target; }
    bool getPlayDefaultOnFinish() const { return m_playDefaultOnFinish; }
    void setPlayDefaultOnFinish(bool play) { m_playDefaultOnFinish = play; }
    int32_t getDirectionOnFinish() const { return m_directionOnFinish; }
    void setDirectionOnFinish(int32_t direction) { m_directionOnFinish = direction; }
    uint32_t getFlags() const { return m_flags; }
    void setIgnoreBlocking(bool ignore);
    const Path& getPath() const { return m_path; }
    float getTravelled() const { return m_travelled; }
    // The route's points still ahead of the distance travelled.
    int32_t pointsAhead() const;
    bool isWaiting() const { return m_waiting; }
    bool isWalking() const { return m_walking; }

private:
    Character* getCharacter() const;
    // The walk animation, endless, staying on its last frame when stopped.
    static void playWalkAnimation(Character& character);
    // The index of the walker's queue position in its line; -1 without one.
    static int32_t queueIndexOf(const Character& character);
    // The walker's own spot is the one the target names.
    bool isOwnSpotTarget(const Character& character) const;
    bool targetIsSpot() const { return m_target.getKind() == Target::Kind::QueueSpot; }
    void addWalkerFlags(const Character& character);

    NX2::Point_t<float> m_startPoint;
    Target m_target;
    NX2::Point_t<float> m_plannedTarget;
    Path m_path;
    float m_travelled = 0.0f;
    bool m_waiting = false;
    bool m_playDefaultOnFinish = false;
    bool m_walking = false;
    uint32_t m_flags = FLAG_OCCUPIED_BLOCKS;
    int32_t m_directionOnFinish = 4;
};
