/*
 * Moves a character along a route to a target, driven by the task's start, update, finish and
 * cancel hooks. Starting sets the walker flags, builds the route (a grid path or a straight line)
 * and sets the walking state and animation. Each update advances a travelled distance along the
 * route's segments, replans when the rounded target moves, and turns the character to face its
 * motion. Arrival means exact equality with the rounded target; with a queue spot target the
 * walker may instead wait, still unfinished, until it reaches the front of an auto-sorted queue.
 */
#include "game/tasks/WalkToTask.h"

#include "engine/render/Graphics.h"
#include "engine/scene/NodeCast.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "game/level/Level.h"
#include "game/objects/Character.h"
#include "game/objects/Grid.h"
#include "game/objects/Queue.h"
#include "game/restaurant/Customer.h"
#include "game/tasks/DirectionTask.h"

#include <algorithm>
#include <cmath>

using namespace NX2;

namespace {

float distance(const Point_t<float>& a, const Point_t<float>& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

} // namespace

WalkToTask::WalkToTask()
{
    setLuaClass("WalkToTask");
}

WalkToTask::WalkToTask(const Target& target) : m_target(target)
{
    setLuaClass("WalkToTask");
}

WalkToTask::WalkToTask(Actor* actor, const Target& target) : Task(actor), m_target(target)
{
    setLuaClass("WalkToTask");
}

WalkToTask::~WalkToTask() = default;

// ---- class ---------------------------------------------------------------------------------------

void WalkToTask::registerClass(LuaState* state)
{
    registerLuaClass(state, "WalkToTask", "Task", &Task::registerClass, &WalkToTask::exportToLua);
}

void WalkToTask::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    LuaState* state = classTable.getState();
    using W = WalkToTask;
    binder.propertyGetter("playDefaultOnFinish", [](W* task) { return task->m_playDefaultOnFinish; });
    binder.propertySetter("playDefaultOnFinish", [](W* task, bool play) { task->m_playDefaultOnFinish = play; });
    // The script-side flag is the inverse of FLAG_OCCUPIED_BLOCKS: ignoring blocking clears that
    // flag, so route finding is passed flags without it.
    binder.propertyGetter("ignoreBlocking", [](W* task) { return (task->m_flags & FLAG_OCCUPIED_BLOCKS) == 0; });
    binder.propertySetter("ignoreBlocking", [](W* task, bool ignore) { task->setIgnoreBlocking(ignore); });
    binder.propertyGetter("directionOnFinish",
                          [state](W* task) { return DirectionTask::directionToScript(state, task->m_directionOnFinish); });
    binder.propertySetter("directionOnFinish",
                          [](W* task, LuaVar value) { task->m_directionOnFinish = DirectionTask::directionFromScript(value); });
    // Only the target is replaced; the next update plans a new route when the new rounded position
    // differs from the planned one.
    binder.propertySetter("target", [](W* task, LuaVar value) { task->m_target = Target::fromScript(value); });
}

void WalkToTask::setIgnoreBlocking(bool ignore)
{
    if (ignore)
        m_flags &= ~FLAG_OCCUPIED_BLOCKS;
    else
        m_flags |= FLAG_OCCUPIED_BLOCKS;
}

// ---- walker --------------------------------------------------------------------------------------

Character* WalkToTask::getCharacter() const
{
    return nodeCast<Character>(getActor());
}

void WalkToTask::playWalkAnimation(Character& character)
{
    character.playAnimation("walk", -1, -1, Animation::STAY, false);
}

int32_t WalkToTask::queueIndexOf(const Character& character)
{
    const std::shared_ptr<QueueSpot>& spot = character.getQueueSpot();
    const std::shared_ptr<QueuePosition> position = spot ? spot->getPosition() : nullptr;
    const std::shared_ptr<Queue> queue = position ? position->getQueue() : nullptr;
    // Minus one whenever the character has no spot, the spot has no position, or the position has
    // no queue.
    return queue ? queue->indexOf(position.get()) : -1;
}

bool WalkToTask::isOwnSpotTarget(const Character& character) const
{
    const std::shared_ptr<QueueSpot> spot = m_target.getQueueSpot();
    return spot && spot == character.getQueueSpot();
}

void WalkToTask::addWalkerFlags(const Character& character)
{
    Level* level = Level::getLevelPtr();
    // Flags are only ever added, and only with a level whose story count is zero. The hero is
    // tested first, then the object named mirel, then customers, so each call adds at most one
    // flag.
    if (!level || level->getStoryCount() >= 1)
        return;
    if (static_cast<const Object*>(&character) == level->getHero())
        m_flags |= FLAG_HERO;
    else if (static_cast<const Object*>(&character) == level->findObject("mirel"))
        m_flags |= FLAG_CHILD;
    else if (dynamic_cast<const Customer*>(&character))
        m_flags |= FLAG_CUSTOMER;
}

// ---- planning ------------------------------------------------------------------------------------

void WalkToTask::buildPath()
{
    m_path.clear();
    if (const Actor* actor = getActor()) {
        m_startPoint = actor->getPosition();
        m_plannedTarget = m_target.getRoundedPosition();
        Level* level = Level::getLevelPtr();
        const Grid* grid = level ? level->getGrid() : nullptr;
        // A grid route is tried only when there is a grid, the task's table has no true straight
        // field, and the distance is at least the smaller cell side; with cells of 32 by 24, a
        // walk of 20 goes straight.
        const bool straight = luaTable.isTable() && luaTable["straight"].toBool();
        if (grid && !straight &&
            distance(m_startPoint, m_plannedTarget) >= std::min(grid->getCellWidth(), grid->getCellHeight())) {
            if (level->findPath(Target::point(m_startPoint), m_target, m_path, m_flags))
                m_path.smooth(actor->getLuaVar());
            else
                m_path.clear();
        }
    }
    // Short, straight or without a route over the grid: through anything in the way.
    if (m_path.size() < 2) {
        m_path.clear();
        m_path.push_back(m_startPoint);
        m_path.push_back(m_target.getRoundedPosition());
    }
}

// ---- the task's own ------------------------------------------------------------------------------

bool WalkToTask::taskStart()
{
    m_walking = false;
    Character* character = getCharacter();
    if (!character)
        return false;
    character->onWalkStart();
    // A spot target keeps the queue spot and reports the current index; any other target gives up
    // the spot when the character says it releases spots on walks.
    if (targetIsSpot()) {
        m_waiting = false;
        if (character->getQueueSpot())
            character->onQueueIndex(queueIndexOf(*character));
    } else if (character->releasesQueueSpotOnWalk()) {
        character->resetQueueSpot();
    }
    addWalkerFlags(*character);
    buildPath();
    // A walker already standing on the target has its start refused. A spot walker that is not yet
    // at the front of an auto-sorted queue instead begins waiting, and the start goes on.
    if (checkArrival(m_startPoint, m_target.getRoundedPosition()))
        return false;

    LuaVar table = character->getLuaVar();
    const LuaVar speed = luaTable.isTable() ? luaTable["newAnimationWalkSpeed"].toLuaVar() : LuaVar();
    if (table.isTable() && speed.isNumber() && speed.toFloat() > 0.0f) {
        // The original speed is saved only while none is stored, so a second walk with an override
        // does not record the overridden value as the original.
        if (table["originalAnimationWalkSpeed"].isNil())
            table["originalAnimationWalkSpeed"] = table["animationWalkSpeed"].toLuaVar();
        table["animationWalkSpeed"] = speed;
    }
    if (character->getDoWalkToLock())
        character->positionLock(m_target);
    character->setState(Character::STATE_WALKING);
    character->pauseWalkSound(false);
    playWalkAnimation(*character);
    // Onto the route's first point, facing along its first segment.
    updateTimer(0);
    return true;
}

bool WalkToTask::updateTimer(int dt)
{
    // Cleared first so that drawPath shows nothing on frames that end early; it is set again only
    // once movement begins.
    m_walking = false;
    Character* character = getCharacter();
    if (!character)
        return true;
    // Losing its own spot ends a spot walk at once, without an arrival.
    if (targetIsSpot() && !isOwnSpotTarget(*character))
        return true;
    // A target whose object has gone ends the walk where it stands, as a released spot does.
    const Target::Kind kind = m_target.getKind();
    if (kind != Target::Kind::None && kind != Target::Kind::Point && kind != Target::Kind::QueueSpot &&
        !m_target.isValid())
        return true;

    const Point_t<float> rt = m_target.getRoundedPosition();
    if (rt.x != m_plannedTarget.x || rt.y != m_plannedTarget.y) {
        playWalkAnimation(*character);
        buildPath();
        m_travelled = 0.0f;
        if (targetIsSpot()) {
            m_waiting = false;
            character->onQueueIndex(queueIndexOf(*character));
            return false;
        }
    }
    // While waiting in line, arrival is reported every frame, and the task does not finish through
    // this path until a replan clears the flag.
    if (m_waiting) {
        character->onArrived();
        return false;
    }

    m_walking = true;
    const Point_t<float> before = character->getPosition();
    const Grid* grid = Level::getCurrentGrid();
    const GridNode* cell = grid ? grid->getNodeAtPoint(before) : nullptr;
    const uint32_t mask = cell ? cell->blockingFlags : 0u;
    // Speed is per second: at a speed of 120 and a dt of 50 the step is 6, or 3 on a cell marked
    // slow in either direction.
    const float base = character->calcWalkSpeed() * static_cast<float>(dt) / 1000.0f;
    const float step = ((mask & (CELL_SLOW_VERTICAL | CELL_SLOW_HORIZONTAL)) != 0 ? 0.5f : 1.0f) * base;
    m_travelled += step;

    // The place on the route at the distance travelled from its first point.
    const int32_t count = m_path.size();
    // With the route (0,0),(30,0),(30,40) and 50 travelled, the first segment's 30 is passed and
    // 20 of the second segment's 40 remain, so i is 1, t is 0.5 and the walker stands at (30,20).
    int32_t i = 0;
    float t = 0.0f;
    if (m_travelled > 0.0f) {
        float remaining = m_travelled;
        while (i + 1 < count) {
            const float length = distance(m_path[i], m_path[i + 1]);
            if (length >= remaining) {
                t = remaining / length;
                break;
            }
            remaining -= length;
            ++i;
            if (remaining <= 0.0f)
                break;
        }
    }
    // Past the route's end, or on a route of fewer than two points, the position snaps to the
    // rounded target, which lets the exact arrival test succeed.
    Point_t<float> now = rt;
    if (i + 1 < count)
        now = {m_path[i].x + (m_path[i + 1].x - m_path[i].x) * t, m_path[i].y + (m_path[i + 1].y - m_path[i].y) * t};
    character->setLocation(now.x, now.y);

    float dx = now.x - before.x;
    float dy = now.y - before.y;
    // A zero move, as in the start's zero-length update, faces along the current segment, or along
    // the last one when the walker is at the end.
    if (dx == 0.0f && dy == 0.0f && count >= 2) {
        if (i + 1 < count) {
            dx = m_path[i + 1].x - m_path[i].x;
            dy = m_path[i + 1].y - m_path[i].y;
        } else if (i > 0) {
            dx = m_path[i].x - m_path[i - 1].x;
            dy = m_path[i].y - m_path[i - 1].y;
        }
    }
    bool turns = true;
    // Slow cells pin facing to their axis. A horizontal one drops the vertical part and turns the
    // character only on sideways motion; a cell with both marks never turns it.
    if ((mask & CELL_SLOW_HORIZONTAL) != 0) {
        dy = 0.0f;
        turns = turns && dx != 0.0f;
    }
    if ((mask & CELL_SLOW_VERTICAL) != 0) {
        dx = 0.0f;
        turns = turns && dy != 0.0f;
    }
    if (turns) {
        // Ties go to the vertical axis, and no motion at all reads as DOWN.
        if (std::fabs(dx) > std::fabs(dy))
            character->setDirection(dx >= 0.0f ? Character::RIGHT : Character::LEFT);
        else
            character->setDirection(dy >= 0.0f ? Character::DOWN : Character::UP);
    }

    Level* level = Level::getLevelPtr();
    // The counted distance is the nominal step, halved on slow cells, not the actual displacement;
    // frames of MAX_COUNTED_FRAME_MS or longer are left out.
    if (level && dt < MAX_COUNTED_FRAME_MS && static_cast<const Object*>(character) == level->getHero())
        level->addWalkDistance(step);
    return checkArrival(now, rt);
}

bool WalkToTask::checkArrival(const Point_t<float>& p, const Point_t<float>& rt)
{
    // The comparison is exact, so arrival depends on the position landing on or snapping to the
    // rounded target.
    if (p.x != rt.x || p.y != rt.y)
        return false;
    Character* character = getCharacter();
    if (!character)
        return true;
    if (!targetIsSpot()) {
        character->setState(Character::STATE_IDLE);
        character->pauseWalkSound(true);
        m_walking = false;
        return true;
    }
    const int32_t index = queueIndexOf(*character);
    character->pauseWalkSound(true);
    character->onReachQueuePosition(index);
    const std::shared_ptr<QueueSpot>& spot = character->getQueueSpot();
    const std::shared_ptr<QueuePosition> position = spot ? spot->getPosition() : nullptr;
    const std::shared_ptr<Queue> queue = position ? position->getQueue() : nullptr;
    // The walker waits only when it is behind the front of an auto-sorted queue. At the front, in
    // a queue that does not sort, or with no queue, it arrives and the task finishes.
    if (index != 0 && queue && queue->isAutoSort()) {
        m_waiting = true;
        return false;
    }
    character->onArrived();
    m_walking = false;
    return true;
}

void WalkToTask::taskFinish()
{
    m_walking = false;
    Character* character = getCharacter();
    if (!character)
        return;
    // A character still holding a queue spot keeps its current animation and facing; only walkers
    // without a spot get the default animation and the final direction.
    if (!character->getQueueSpot()) {
        if (m_playDefaultOnFinish)
            character->playDefaultAnimation();
        if (m_directionOnFinish >= Character::UP && m_directionOnFinish < DirectionTask::NO_DIRECTION)
            character->setDirection(m_directionOnFinish);
    }
    character->onWalkFinished(m_target);
}

void WalkToTask::taskCancel()
{
    m_walking = false;
    if (Character* character = getCharacter()) {
        character->setState(Character::STATE_IDLE);
        // A walk that stops short is no walk: its steps fall silent as on arrival.
        character->pauseWalkSound(true);
        character->playDefaultAnimation();
    }
}

void WalkToTask::drawPath(Graphics& graphics) const
{
    // Drawn only while the last update moved the walker without it arriving.
    if (!m_walking || m_path.size() < 2)
        return;
    graphics.pushColor(Color::BLACK);
    for (int32_t i = 0; i + 1 < m_path.size(); ++i)
        graphics.drawLine(m_path[i].x, m_path[i].y, m_path[i + 1].x, m_path[i + 1].y);
    graphics.popColor();
}

// A point counts as passed once the travelled distance covers its segment. With segments of 30 and
// 40, travelling 30 leaves one point ahead and travelling 10 leaves two; an empty route gives
// zero.
int32_t WalkToTask::pointsAhead() const
{
    const int32_t count = m_path.size();
    float remaining = m_travelled;
    int32_t passed = count > 0 ? 1 : 0;
    while (passed < count) {
        const float length = distance(m_path[passed - 1], m_path[passed]);
        if (length > remaining)
            break;
        remaining -= length;
        ++passed;
    }
    return count - passed;
}
