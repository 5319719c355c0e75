/*
 * Runs scripted waiting queues. setup keeps the script's position list and readPositions later
 * turns it into lines of positions, each a level object or a point. A newcomer gets a free
 * position from findBestPosition, findRandomPosition or getQueuePosition, and its spot claims it.
 * When a spot dies its destructor releases the position and calls updateSpots, which pulls arrived
 * characters forward within their lines and, for a sorting queue, moves the farthest arrived
 * character to the frontmost place no arrived character holds. moveTo, which swaps spots between
 * two positions, is the one step both use.
 */
#include "game/objects/Queue.h"

#include "engine/app/Application.h"
#include "engine/app/Random.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/level/Level.h"
#include "game/objects/Character.h"
#include "game/objects/Object.h"

#include <climits>

using namespace NX2;

// ---- position --------------------------------------------------------------------------------------

QueuePosition::QueuePosition()
{
    setLuaClass("QueuePosition");
}

QueuePosition::QueuePosition(const Target& target, const std::shared_ptr<Queue>& queue)
    : m_target(target)
    , m_queue(queue)
{
    setLuaClass("QueuePosition");
}

QueuePosition::~QueuePosition() = default;

void QueuePosition::registerClass(LuaState* state)
{
    registerLuaClass(state, "QueuePosition", "LuaObject", &LuaObject::registerClass, &QueuePosition::exportToLua);
}

void QueuePosition::exportToLua(LuaVar&) {}

bool QueuePosition::hasArrivedCharacter() const
{
    const std::shared_ptr<QueueSpot> spot = getSpot();
    const Character* character = spot ? spot->getCharacter() : nullptr;
    return character && character->hasArrivedAtQueueSpot();
}

// ---- spot ------------------------------------------------------------------------------------------

QueueSpot::QueueSpot()
{
    setLuaClass("QueueSpot");
}

QueueSpot::QueueSpot(const std::shared_ptr<QueuePosition>& position, Character* character)
    : m_position(position)
    , m_character(character)
{
    setLuaClass("QueueSpot");
}

QueueSpot::~QueueSpot()
{
    // The position may have gone before the spot; then there is nothing to free or update.
    const std::shared_ptr<QueuePosition> position = m_position.lock();
    if (!position)
        return;
    // A spot taken there before this one was released already names the position; it stays.
    if (position->isFree())
        position->clearSpot();
    // The position is released first, so compacting sees it free.
    if (const std::shared_ptr<Queue> queue = position->getQueue())
        queue->updateSpots();
}

void QueueSpot::registerClass(LuaState* state)
{
    registerLuaClass(state, "QueueSpot", "LuaObject", &LuaObject::registerClass, &QueueSpot::exportToLua);
}

void QueueSpot::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("inQueueCharacter", [](QueueSpot* s) { return s->getCharacter(); });
    binder.guard({"inQueueCharacter"});
}

Target QueueSpot::getTarget() const
{
    const std::shared_ptr<QueuePosition> position = getPosition();
    return position ? position->getTarget() : Target();
}

Object* QueueSpot::getObject() const
{
    const std::shared_ptr<QueuePosition> position = getPosition();
    if (!position || position->getTarget().getKind() != Target::Kind::Object)
        return nullptr;
    return dynamic_cast<Object*>(position->getTarget().getSprite());
}

Character* QueueSpot::getCharacter() const
{
    return m_character.peek();
}

void QueueSpot::moveTo(const std::shared_ptr<QueuePosition>& position)
{
    // Example: spot A at P1, spot B at P2. A moving to P2 puts A at P2 and B at P1 and makes each
    // position name its new spot. When P2 is free, other is empty, so P1 names no spot afterwards
    // and becomes free.
    const std::shared_ptr<QueuePosition> old = m_position.lock();
    const std::shared_ptr<QueueSpot> other = position ? position->getSpot() : nullptr;
    m_position = position;
    if (other)
        other->m_position = old;
    if (position)
        position->setSpot(sharedFromThis<QueueSpot>());
    if (old)
        old->setSpot(other);
}

// ---- queue -----------------------------------------------------------------------------------------

Queue::Queue()
{
    setLuaClass("Queue");
}

Queue::~Queue() = default;

void Queue::registerClass(LuaState* state)
{
    registerLuaClass(state, "Queue", "LuaObject", &LuaObject::registerClass, &Queue::exportToLua);
}

void Queue::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("hasFreePosition", [](Queue* q) { return q->hasFreePosition(); });
    binder.propertyGetter("numLines", [](Queue* q) { return q->numLines(); });
    binder.propertyGetter("firstSpot", [](Queue* q) { return q->getFirstSpot(); });
    binder.propertyGetter("spots", [](Queue* q) {
        LuaVar list = q->getLuaTable().newTable();
        for (const std::shared_ptr<QueueSpot>& spot : q->getSpots())
            list.append(spot->getLuaTable());
        return list;
    });
    binder.guard({"hasFreePosition", "numLines", "firstSpot", "spots"});
    binder.propertySetter("autoSort", [](Queue* q, bool autoSort) { q->setAutoSort(autoSort); });
    binder.method("getBestQueuePosition", [](Queue* q) { return q->findBestPosition(); });
    binder.method("getRandomQueuePosition", [](Queue* q) { return q->findRandomPosition(); });
    binder.method("getQueuePosition", [](Queue* q, int32_t line, int32_t index) { return q->getQueuePosition(line, index); });
}

void Queue::setup(const LuaVar& description)
{
    LuaObject::setup(description);
    if (!description.isTable())
        return;
    bool autoSort = false;
    // readBool reports whether the key was read, so without a boolean autoSort the current setting
    // stays.
    if (description.readBool("autoSort", autoSort))
        m_autoSort = autoSort;
    // Kept raw in the queue's own table for readPositions, which may run well after setup.
    if (luaTable.isTable())
        luaTable.rawSet("positions", description["positions"].toLuaVar());
}

void Queue::readPositions()
{
    // Runs once: built lines or no script table mean nothing to do. An absent or empty positions
    // table leaves the lines empty, so a later call tries again.
    if (!m_lines.empty() || !luaTable.isTable())
        return;
    const LuaVar positions = luaTable.rawGet("positions");
    if (!positions.isTable())
        return;
    const int32_t lineCount = positions.countEntries();
    if (lineCount == 0)
        return;
    m_lines.reserve(lineCount);
    const Level* level = Level::getLevelPtr();
    const std::shared_ptr<Queue> self = sharedFromThis<Queue>();
    // Every entry of positions becomes a line; one whose value is not a table yields an empty
    // line.
    for (const auto& line : positions) {
        Line built;
        if (line.value.isTable()) {
            for (const auto& entry : line.value) {
                Target target;
                if (entry.value.isString()) {
                    Object* object = level ? level->findObject(entry.value.toString()) : nullptr;
                    // A name with no object in the current level, or no level at all, is dropped,
                    // so that line is one place shorter.
                    if (!object)
                        continue;
                    target = Target::sprite(object);
                } else {
                    target = Target::point(luabind::point(entry.value));
                }
                built.push_back(std::make_shared<QueuePosition>(target, self));
            }
        }
        m_lines.push_back(std::move(built));
    }
}

std::shared_ptr<QueuePosition> Queue::findBestPosition() const
{
    if (m_autoSort) {
        // Example: lines with 3, 1 and 1 occupied places: the second wins, since a later tie does
        // not replace it, and its places are tried from index 1.
        int32_t chosen = -1;
        int32_t fewest = 0;
        for (int32_t l = 0; l < m_lines.size(); ++l) {
            int32_t occupied = 0;
            for (const std::shared_ptr<QueuePosition>& position : m_lines[l])
                occupied += position->isFree() ? 0 : 1;
            if (chosen < 0 || occupied < fewest) {
                chosen = l;
                fewest = occupied;
            }
        }
        // Only the least occupied line is tried, from its count on.
        if (chosen < 0)
            return nullptr;
        const Line& line = m_lines[chosen];
        for (int32_t i = fewest; i < line.size(); ++i) {
            if (line[i]->isFree())
                return line[i];
        }
        return nullptr;
    }
    std::shared_ptr<QueuePosition> best;
    int32_t bestIndex = INT32_MAX;
    for (const Line& line : m_lines) {
        // A later line is searched only below the best index so far, so an equal index keeps the
        // earlier line; index 0 ends the walk.
        const int32_t limit = std::min(line.size(), bestIndex);
        for (int32_t i = 0; i < limit; ++i) {
            if (line[i]->isFree()) {
                best = line[i];
                bestIndex = i;
                break;
            }
        }
        if (bestIndex == 0)
            break;
    }
    return best;
}

std::shared_ptr<QueuePosition> Queue::findRandomPosition() const
{
    NXVector<std::shared_ptr<QueuePosition>> free;
    for (const Line& line : m_lines) {
        for (const std::shared_ptr<QueuePosition>& position : line) {
            if (position->isFree())
                free.push_back(position);
        }
    }
    if (free.empty())
        return nullptr;
    // Draws over free.size() * 10000 and divides back, giving each free position a block of 10000
    // values: with 3 free, r = 25000 picks the third.
    const int32_t r = Application::getRandom()->nextInt(0, free.size() * 10000);
    return free[r / 10000];
}

std::shared_ptr<QueuePosition> Queue::getQueuePosition(int32_t line, int32_t index) const
{
    if (line < 0 || line >= m_lines.size() || index < 0 || index >= m_lines[line].size())
        return nullptr;
    const std::shared_ptr<QueuePosition>& position = m_lines[line][index];
    return position->isFree() ? position : nullptr;
}

std::shared_ptr<QueueSpot> Queue::getFirstSpot() const
{
    std::shared_ptr<QueueSpot> first;
    int32_t firstIndex = INT32_MAX;
    for (const Line& line : m_lines) {
        // Same walk as the unsorted findBestPosition, looking for an occupied place instead of a
        // free one.
        const int32_t limit = std::min(line.size(), firstIndex);
        for (int32_t i = 0; i < limit; ++i) {
            if (std::shared_ptr<QueueSpot> spot = line[i]->getSpot()) {
                first = std::move(spot);
                firstIndex = i;
                break;
            }
        }
        if (firstIndex == 0)
            break;
    }
    return first;
}

NXVector<std::shared_ptr<QueueSpot>> Queue::getSpots() const
{
    NXVector<std::shared_ptr<QueueSpot>> spots;
    for (const Line& line : m_lines) {
        for (const std::shared_ptr<QueuePosition>& position : line) {
            if (std::shared_ptr<QueueSpot> spot = position->getSpot())
                spots.push_back(std::move(spot));
        }
    }
    return spots;
}

int32_t Queue::countFreePositions() const
{
    int32_t count = 0;
    for (const Line& line : m_lines) {
        for (const std::shared_ptr<QueuePosition>& position : line)
            count += position->isFree() ? 1 : 0;
    }
    return count;
}

int32_t Queue::countPositions() const
{
    int32_t count = 0;
    for (const Line& line : m_lines)
        count += line.size();
    return count;
}

std::pair<int32_t, int32_t> Queue::find(const QueuePosition* position) const
{
    for (int32_t l = 0; l < m_lines.size(); ++l) {
        for (int32_t i = 0; i < m_lines[l].size(); ++i) {
            // Compares addresses, so only that very object matches.
            if (m_lines[l][i].get() == position)
                return {l, i};
        }
    }
    return {-1, -1};
}

int32_t Queue::indexOf(const QueuePosition* position) const
{
    return find(position).second;
}

int32_t Queue::lineIndexOf(const QueuePosition* position) const
{
    return find(position).first;
}

void Queue::updateSpots()
{
    // Order matters: balancing reads which places hold arrived characters, which compacting has
    // just changed.
    compactLines();
    balanceLines();
}

void Queue::compactLines()
{
    // After each move the walk starts over from the first line.
    bool moved = true;
    // Each move puts a spot at a free, smaller index and never displaces another, so the sum of
    // occupied indices falls and the restarts end.
    while (moved) {
        moved = false;
        for (const Line& line : m_lines) {
            int32_t firstFree = -1;
            // Position i + 1 is the one checked for an arrived character, so the loop stops before
            // the last place. Example: [free, free, A arrived] moves A from index 2 to index 0,
            // the first free place met, not to index 1.
            for (int32_t i = 0; i + 1 < line.size() && !moved; ++i) {
                if (!line[i]->isFree())
                    continue;
                if (firstFree < 0)
                    firstFree = i;
                // A character still on its way is never pulled forward; one that arrived may pass it.
                if (line[i + 1]->hasArrivedCharacter()) {
                    // The spot exists here, since hasArrivedCharacter needs one.
                    line[i + 1]->getSpot()->moveTo(line[firstFree]);
                    moved = true;
                }
            }
            if (moved)
                break;
        }
    }
}

void Queue::balanceLines()
{
    if (!m_autoSort)
        return;
    for (;;) {
        // Per line, the frontmost place without an arrived character (free or still walking) and
        // the backmost with one; across lines the smallest of the first and the largest of the
        // second, earlier lines winning ties.
        int32_t freeIndex = -1;
        int32_t freeLine = -1;
        int32_t farIndex = -1;
        int32_t farLine = -1;
        for (int32_t l = 0; l < m_lines.size(); ++l) {
            const Line& line = m_lines[l];
            for (int32_t i = 0; i < line.size(); ++i) {
                if (!line[i]->hasArrivedCharacter()) {
                    if (freeIndex < 0 || i < freeIndex) {
                        freeIndex = i;
                        freeLine = l;
                    }
                    break;
                }
            }
            for (int32_t i = line.size() - 1; i >= 0; --i) {
                if (line[i]->hasArrivedCharacter()) {
                    if (i > farIndex) {
                        farIndex = i;
                        farLine = l;
                    }
                    break;
                }
            }
        }
        // Stops when every place has an arrived character, when the farthest arrived one is not
        // behind the free place, or when the far line's own place at that index is free. Example:
        // [A, free] and [B, C, D], all arrived: free place (0, 1), far place (1, 2); (1, 1) holds
        // C, so D moves to (0, 1); next pass the far index 1 is not behind the free index 2.
        if (freeIndex < 0 || farIndex <= freeIndex || m_lines[farLine][freeIndex]->isFree())
            return;
        // A spot still on its way at the free place takes the far place in exchange.
        m_lines[farLine][farIndex]->getSpot()->moveTo(m_lines[freeLine][freeIndex]);
    }
}
