// The group's road: the lookout at the entrance, the table and its chairs, the order, the meal,
// the checkout queue and the way out. Script calls that the game's content must answer
// ("enterRoom", "leaveRoom", "generateOrder", "fireTrigger", "onCustomersBeSeated") are made
// without a presence test, so a missing one is reported; the customer list is copied around
// every script call because a script may kill customers or change the group.
#include "game/restaurant/CustomerGroup.h"

#include "engine/script/LuaVar.h"
#include "engine/app/Application.h"
#include "engine/app/Random.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaState.h"
#include "game/feedback/Effects.h"
#include "game/feedback/Hints.h"
#include "game/level/Animation.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/objects/Desk.h"
#include "game/objects/Queue.h"
#include "game/orders/Order.h"
#include "game/orders/OrderBalloon.h"
#include "game/orders/Tray.h"
#include "game/progress/CorPlayer.h"
#include "game/restaurant/Chair.h"
#include "game/restaurant/Counter.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/ScriptValues.h"
#include "game/restaurant/Table.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/QueueTask.h"
#include "game/tasks/Task.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/WalkToTask.h"
#include "game/tasks/WorkTask.h"

#include <cstdlib>
#include <utility>

using namespace NX2;

namespace {

// The overhead makers' "pop if new" effect.
constexpr int32_t POP_IF_NEW = 2;
// Stagger between customers setting off for their chairs: customer i waits i × 500, so the third
// waits 1000.
constexpr int32_t WALK_START_STEP_MS = 500;
// Upper slot count handed to the order's balloon alongside the group's own count.
constexpr int32_t ORDER_MAX_SLOTS = 6;
// Defaults for getOrderSlotCount when the group's script gives no orderMaxHorizontalSlotCount.
constexpr int32_t COUNTER_ORDER_SLOTS = 6;
constexpr int32_t TABLE_ORDER_SLOTS = 2;
constexpr int32_t OTHER_ORDER_SLOTS = 3;
// The trophy goal checked each time a waiting group's dirty table gets cleaned.
constexpr int32_t DIRTY_TABLES_TROPHY = 14;

CorLevel* corLevel()
{
    return dynamic_cast<CorLevel*>(Level::getLevelPtr());
}

LuaVar levelTable()
{
    const Level* level = Level::getLevelPtr();
    // A nil LuaVar when no level exists.
    return level ? level->getLuaTable() : LuaVar();
}

CorPlayer* currentPlayer()
{
    return dynamic_cast<CorPlayer*>(Level::getCurrentPlayer());
}

int32_t drawInt(int32_t lo, int32_t hi)
{
    const std::shared_ptr<Random> random = getOrMakeRandom();
    // Falls back to the lower bound when no generator exists.
    return random ? random->nextInt(lo, hi) : lo;
}

// A work task of the heroine or the active cleaner on the table, running or queued.
bool isCleaningQueued(TaskSystem& tasks, const Table* table)
{
    const CorLevel* level = corLevel();
    const Object* hero = level ? level->getHero() : nullptr;
    const Object* cleaner = level ? level->getCleaner() : nullptr;
    // Matches a work task on this table whose actor is the heroine or the cleaner; tasks of other
    // actors on the table do not count.
    const auto cleaning = [&](const Task* task) {
        const auto* work = dynamic_cast<const WorkTask*>(task);
        if (!work || work->getWorkObject() != table)
            return false;
        const auto* actor = dynamic_cast<const Object*>(work->getActor());
        return actor && (actor == hero || actor == cleaner);
    };
    return tasks.findRunningTaskIf(cleaning) || tasks.findQueuedTaskIf(cleaning);
}

} // namespace

// ---- the lookout ------------------------------------------------------------------------------------

bool CustomerGroup::enterLookout()
{
    const Level* level = Level::getLevelPtr();
    // The desk named by entranceDeskName, or "background" when that name is empty.
    Desk* desk = level ? level->findDesk(entranceDeskName.empty() ? utf8string("background") : entranceDeskName)
                       : nullptr;
    const Queue* queue = desk ? desk->getQueue() : nullptr;
    const int32_t lines = queue ? queue->numLines() : 0;
    const Queue::Line* chosen = nullptr;
    if (lines > 0) {
        // A random starting line: with 3 lines a draw of 23456 gives 2, and the lines are then
        // tried in the order 2, 0, 1; the modulo below keeps any start in range.
        const int32_t start = drawInt(0, lines * 10000) / 10000;
        const auto size = static_cast<int32_t>(m_customers.size());
        for (int32_t k = 0; k < lines && !chosen; ++k) {
            const Queue::Line& line = queue->getLines()[(k + start) % lines];
            // A line fits when it has at least one position per member and none of its spots
            // already holds a character, counting positions beyond the group's size too.
            bool usable = static_cast<int32_t>(line.size()) >= size;
            for (const std::shared_ptr<QueuePosition>& position : line) {
                const std::shared_ptr<QueueSpot> spot = usable ? position->getSpot() : nullptr;
                if (spot && spot->getCharacter())
                    usable = false;
            }
            if (usable)
                chosen = &line;
        }
    }
    if (!chosen) {
        // With no fitting line the group goes away unserved, and leave counts it as lost.
        leave(false);
        return false;
    }
    const Queue::Line line = *chosen;
    const NXVector<WeakRef<Customer>> members = m_customers;
    const auto size = static_cast<int32_t>(members.size());
    for (int32_t i = 0; i < size; ++i) {
        const SmartPtr<Customer> customer = members[i].lock();
        if (!customer)
            continue;
        // Member i takes position i of the line, so an expired member leaves its position unused.
        customer->takeQueueSpot(line[i]);
        const LuaVar table = customer->getLuaTable();
        // enterRoom receives the member's index, the group size and the member's queue spot.
        table["enterRoom"].call(table, i, size, customer->getQueueSpot().get());
    }
    return true;
}

// ---- the table --------------------------------------------------------------------------------------

bool CustomerGroup::findTable()
{
    const CorLevel* level = corLevel();
    if (!level)
        return false;
    // Groups waiting for a table ask every frame: the tables under the game layer are taken from
    // the tables alive rather than from a walk of the whole floor with its guests, and the list's
    // storage is kept between searches. It is only read before the search's first script call.
    static NXVector<Table*> tables;
    tables.clear();
    const GameNode* layer = level->getGameLayer();
    for (Table* table : Table::liveTables()) {
        const GameNode* node = table->getParent();
        // Climbs the parents to keep only tables under the game layer; with no game layer no table
        // qualifies.
        while (node && node != layer)
            node = node->getParent();
        if (node && layer)
            tables.push_back(table);
    }
    // The C library's generator, as the content's seeded runs expect.
    for (int32_t i = static_cast<int32_t>(tables.size()) - 1; i > 0; --i)
        std::swap(tables[i], tables[std::rand() % (i + 1)]);
    // A clean table comes before one still to be wiped, whose guests would have to wait for the
    // wipe; among equals the one with the fewest chairs, the first met of those.
    const auto before = [](const Table* table, const Table* best) {
        const bool clean = table->plateState == Table::PLATES_EMPTY;
        if (clean != (best->plateState == Table::PLATES_EMPTY))
            return clean;
        return table->getNumChairs() < best->getNumChairs();
    };
    Table* best = nullptr;
    for (Table* table : tables) {
        // canSitAt is asked only of a table that would beat the current best, and a tie never
        // replaces it, so among equal tables the first one after the shuffle wins.
        if ((!best || before(table, best)) && canSitAt(table))
            best = table;
    }
    // Returns false when nothing fits or when the best is the table the group already has.
    if (!best || best == getTable())
        return false;
    const SmartPtr<CustomerGroup> self(this);
    const SmartPtr<Table> chosen(best);
    // Guests at the old table stand up before the new one is assigned.
    if (Table* current = getTable())
        current->standUpCustomers();
    assignTable(chosen.get());
    // Passing through STATE_NONE makes the switch to walking a state change even when the group
    // was already walking.
    setState(STATE_NONE);
    setState(STATE_WALKING_TO_TABLE);
    return true;
}

bool CustomerGroup::hasNoTable()
{
    return !getTable();
}

bool CustomerGroup::canSitAt(Table* table)
{
    // A table fits only when it is used in gameplay, is free or held by an obsolete group, has a
    // chair for every member, has no more than the group's size as its minGroupSize, and matches
    // the group's place if it has one.
    if (!table || !table->usedInGameplay)
        return false;
    const CustomerGroup* holder = table->getGroup();
    if (holder && !holder->isObsolete())
        return false;
    const auto size = static_cast<int32_t>(m_customers.size());
    if (size < table->minGroupSize || size > table->getNumChairs())
        return false;
    if (!m_place.empty() && m_place != table->place)
        return false;
    // A group that already has a table only moves to one with empty plates; a group without a
    // table may pick a dirty one and wait for the wipe.
    if (!hasNoTable() && table->plateState != Table::PLATES_EMPTY)
        return false;
    // Reservations must agree both ways: a reserved group needs a table whose hasReservation is
    // true, and an unreserved group needs one where it is not.
    return table->getLuaTable()["hasReservation"].isTrue() == hasReservation();
}

void CustomerGroup::walkToTable()
{
    const SmartPtr<Table> table(getTable());
    TaskSystem* tasks = Level::getCurrentTaskSystem();
    if (!table || !tasks)
        return;
    const NXVector<WeakRef<Customer>> members = m_customers;
    for (int32_t i = 0; i < static_cast<int32_t>(members.size()); ++i) {
        const SmartPtr<Customer> customer = members[i].lock();
        if (!customer)
            continue;
        // Earlier tasks are cancelled so the wait and the walk below run next.
        tasks->cancelAllTasksFor(customer.get(), false);
        customer->playDefaultAnimation();
        auto wait = std::make_shared<Task>(i * WALK_START_STEP_MS);
        customer->addTask(wait);
        // Member i walks to chair i; with the stagger, three members set off at 0, 500 and 1000.
        auto walk = std::make_shared<WalkToTask>(customer.get(), Target::sprite(table->getChairByIndex(i)));
        walk->setPlayDefaultOnFinish(true);
        customer->addTask(walk);
    }
}

void CustomerGroup::onCustomerAtChair(Customer* customer, Chair* chair)
{
    if (!customer)
        return;
    const SmartPtr<CustomerGroup> self(this);
    customer->setDirection(Character::DOWN);
    customer->playDefaultAnimation();
    const Table* table = getTable();
    // The arriving customer sits at once only when the mood is at least normal and the plates are
    // empty; otherwise seatCustomers seats the group later.
    if (m_mood >= MOOD_NORMAL && table && table->plateState == Table::PLATES_EMPTY && chair)
        chair->place(customer);
    TaskSystem* tasks = Level::getCurrentTaskSystem();
    for (const SmartPtr<Customer>& other : liveCustomers()) {
        // Any other member still busy or holding a task ends this call; the last one to arrive
        // finds all the others idle and triggers onAllArrivedAtTable.
        if (other.get() != customer && (!other->isIdle() || (tasks && tasks->hasTaskFor(other.get()))))
            return;
    }
    onAllArrivedAtTable();
}

bool CustomerGroup::leavesIfArrivingAngry()
{
    return fieldNotEquals(luaTable["leaveIfArriveAtTableAngry"], false);
}

void CustomerGroup::onAllArrivedAtTable()
{
    const Table* table = getTable();
    // An angry group leaves unserved if its script asks for that, a clean table seats the group,
    // and a dirty one makes it wait.
    if (m_mood < MOOD_NORMAL && leavesIfArrivingAngry())
        leave(false);
    else if (table && table->plateState == Table::PLATES_EMPTY)
        onSeated();
    else
        setState(STATE_WAITING_AT_DIRTY_TABLE);
}

void CustomerGroup::stepDirtyTable()
{
    const SmartPtr<Table> table(getTable());
    if (table) {
        TaskSystem* tasks = Level::getCurrentTaskSystem();
        // The give-up timer pauses while the heroine or the cleaner has a task on this table
        // running or queued, so guests do not give up while a wipe is on its way; with no table
        // the timer runs.
        m_stateTimer.setActive(!(tasks && isCleaningQueued(*tasks, table.get())));
    } else {
        m_stateTimer.setActive(true);
    }
    // A table wiped while the group waited counts toward the player's statistic and trophy before
    // the group is seated.
    if (table && table->plateState == Table::PLATES_EMPTY) {
        if (CorPlayer* player = currentPlayer()) {
            ++player->getGameStatistics().tablesWithCustomerWaitingCleaned;
            player->checkTrophyGoal(DIRTY_TABLES_TROPHY, true);
        }
        onSeated();
        return;
    }
    // A group allowed to switch tries another table on each step, before its timer is checked.
    if (maySwitchFromDirtyTable && findTable())
        return;
    if (m_stateTimer.isExpired()) {
        // When the timer runs out, a leave at a full table is counted and the group gives up.
        if (CorLevel* level = corLevel())
            ++level->numCustomersLeavesTableFull;
        giveUpDirtyTable();
    }
}

// ---- seated: the order ------------------------------------------------------------------------------

void CustomerGroup::onSeated()
{
    const SmartPtr<CustomerGroup> self(this);
    const SmartPtr<Table> table(getTable());
    const LuaVar level = levelTable();
    if (table) {
        // A reserved group tells the level's script that its reservation succeeded, passing the
        // table.
        if (hasReservation())
            level["onReservationSuccess"].call(level, static_cast<const LuaObject*>(this), table.get());
        const LuaVar tableTable = table->getLuaTable();
        tableTable["onCustomersBeSeated"].call(tableTable);
    }
    seatCustomers();
    if (table)
        table->setPlateState(Table::PLATES_OCCUPIED);
    // With firstOrderMenu set, the group asks for the menu first and no order is generated here.
    if (level["firstOrderMenu"].isTrue()) {
        setState(STATE_ORDERING_MENU);
        return;
    }
    generateOrder();
    // A table with skipThink sends the group straight to ordering.
    setState(table && table->skipThink ? STATE_ORDERING : STATE_THINKING);
}

void CustomerGroup::seatCustomers()
{
    const SmartPtr<Table> table(getTable());
    if (!table)
        return;
    const NXVector<WeakRef<Customer>> members = m_customers;
    for (int32_t i = 0; i < static_cast<int32_t>(members.size()); ++i) {
        const SmartPtr<Customer> customer = members[i].lock();
        // Member i sits on chair i; a missing member or chair leaves that seat empty.
        Chair* chair = table->getChairByIndex(i);
        if (customer && chair)
            chair->place(customer.get());
    }
}

void CustomerGroup::generateOrder()
{
    const SmartPtr<CustomerGroup> self(this);
    const LuaVar level = levelTable();
    if (level.isNil())
        return;
    // The level script builds the order description from the group's orderSteps and orderSize.
    LuaVar description =
        level["generateOrder"].call(level, luaTable["orderSteps"].toLuaVar(), luaTable["orderSize"].toLuaVar(), this);
    // The trigger sees the description as the script returned it, before any default below is
    // filled in.
    level["fireTrigger"].call(level, "orderGenerated", description, this);
    // A non-table result becomes an empty table, and a description without a class gets "Order",
    // so the factory always has a class to build.
    if (!description.isTable())
        description = level.newTable();
    if (!description["class"].isTrue())
        description["class"] = "Order";
    Application* app = Application::getInstance();
    ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
    // A missing factory, or a created object that is not an Order, passes a null order to
    // calculateChoiceBonus.
    calculateChoiceBonus(factory ? std::dynamic_pointer_cast<Order>(factory->createShared(description)) : nullptr);
}

int32_t CustomerGroup::getOrderSlotCount() const
{
    // The group's own orderMaxHorizontalSlotCount wins; after it, counters take 6, table groups
    // ask their table (2 without one), and other kinds take 3.
    const LuaVar own = luaTable["orderMaxHorizontalSlotCount"].toLuaVar();
    if (own.isNumber())
        return own.toInt();
    if (m_groupKind == GROUP_COUNTER)
        return COUNTER_ORDER_SLOTS;
    if (m_groupKind == GROUP_TABLE) {
        const Table* table = getTable();
        return table ? table->getOrderMaxHorizontalSlotCount() : TABLE_ORDER_SLOTS;
    }
    return OTHER_ORDER_SLOTS;
}

void CustomerGroup::createOrderBalloon()
{
    if (m_groupKind == GROUP_COUNTER) {
        if (Customer* main = getMain()) {
            // Counter groups make their main customer clickable and refresh its appearance instead
            // of playing the order animation.
            if (!main->isClickable())
                main->setClickable(true);
            main->updateAppearance();
        }
    } else {
        playAnimationOnCustomers(Animation("order", -1, Animation::SPRITE_FRAME_TIME, Animation::STAY, false),
                                 "orderFrameTime");
    }
    // Outside the menu step the order itself is shown, with its sound.
    if (m_state != STATE_ORDERING_MENU) {
        createOrderOverhead(true);
        return;
    }
    SpriteExt::playSample("SOUND_CUSTOMER_ORDERS:sound", 1.0f, 0.0f, 1.0f);
    // For the menu step, a balloon with a single menu icon and no quick-bonus fill goes on the
    // overhead holder with the pop-if-new effect.
    SmartPtr<OrderBalloon> balloon(new OrderBalloon(getOrderSlotCount(), 1));
    ResourceManager* resources = Application::getInstance() ? Application::getInstance()->getResourceManager() : nullptr;
    balloon->addSlot(resources ? resources->getImage("product#menu:pool_icons") : nullptr);
    balloon->resizeFrame(1, 0, 0);
    balloon->removeQuickBonusFill(true, true);
    balloon->layoutSlots();
    m_overheadBalloon = balloon;
    m_showsReservationBalloon = false;
    Object* holder = getOverheadObject();
    // Table groups anchor the overhead to their table; other groups pass none.
    if (holder)
        holder->setOverhead(SmartPtr<SpriteExt>(balloon.get()), m_groupKind == GROUP_TABLE ? getTable() : nullptr,
                            utf8string(), POP_IF_NEW);
}

void CustomerGroup::createOrderOverhead(bool withSound)
{
    if (!m_order)
        return;
    // The order builds its own balloon; passing withSound as false lets onOrderDelivered refresh
    // it silently.
    const SmartPtr<OrderBalloon> balloon = m_order->createOrderBalloon(getOrderSlotCount(), ORDER_MAX_SLOTS, withSound);
    m_overheadBalloon = balloon;
    m_showsReservationBalloon = false;
    Object* holder = getOverheadObject();
    if (holder && balloon)
        holder->setOverhead(SmartPtr<SpriteExt>(balloon.get()), m_groupKind == GROUP_TABLE ? getTable() : nullptr,
                            utf8string(), POP_IF_NEW);
}

void CustomerGroup::removeOverheadBalloon()
{
    // Taken out of the member first, so the group no longer points at it whichever way it is
    // removed below.
    const SmartPtr<OrderBalloon> balloon = std::move(m_overheadBalloon);
    m_overheadBalloon.reset();
    m_showsReservationBalloon = false;
    if (!balloon)
        return;
    Object* holder = getOverheadObject();
    // If the holder still shows this balloon, the holder removes it; otherwise it was replaced
    // there, and the balloon is popped away on its own.
    if (holder && holder->getOverhead().get() == balloon.get())
        holder->removeOverhead(true);
    else
        Effects::pop(SmartPtr<GameNode>(balloon.get()), 0, 0, true, false, false, true);
}

void CustomerGroup::doThinkingAppearance()
{
    if (m_groupKind == GROUP_TABLE)
        playAnimationOnCustomers(Animation("read", -1, Animation::SPRITE_FRAME_TIME, Animation::STAY, false),
                                 "readFrameTime");
    Object* holder = getOverheadObject();
    if (!holder)
        return;
    Level* level = Level::getLevelPtr();
    // The think icon's frame time comes from the level's thinkIconFrameTime difficulty value, or 0
    // without a level.
    holder->setOverheadFrameTime(
        level ? static_cast<int32_t>(level->getDifficultyValue("thinkIconFrameTime", 0.0f, nullptr)) : 0);
    holder->createOverheadFromName("think_icon", m_groupKind == GROUP_TABLE ? getTable() : nullptr, utf8string(),
                                   POP_IF_NEW);
}

void CustomerGroup::playAnimationOnCustomers(const Animation& animation, const utf8string& frameTimeKey)
{
    for (const SmartPtr<Customer>& customer : liveCustomers()) {
        Animation own = animation;
        // With a key, each customer's own value under that key replaces the animation's frame
        // time; an empty key keeps the given one.
        if (!frameTimeKey.empty())
            own.frameTime = numberToInt(customer->calcValue(frameTimeKey, -1.0f));
        customer->playAnimationEntry(own);
    }
}

// ---- deliveries and order steps ---------------------------------------------------------------------

void CustomerGroup::onOrderDelivered(int32_t count)
{
    const SmartPtr<CustomerGroup> self(this);
    if (!m_order)
        return;
    if (CorPlayer* player = currentPlayer())
        player->setNeverShowHint("deliver to customer");
    Step* step = m_order->getCurrentStep();
    // A step with products still wanted only refreshes its balloon; completion is handled below.
    if (!step || step->getNumProductsLeft() > 0) {
        // What the step still wants, silently.
        createOrderOverhead(false);
        return;
    }
    m_order->onCompleted(luaTable);
    utf8string state = m_state;
    // A group looking at the child loses its balloon and continues from the state it had before
    // the look.
    if (state == STATE_LOOKING_AT_MIREL) {
        removeOverheadBalloon();
        state = m_previousState;
    }
    // Counter groups go to pay at once, and the bag is shown on each counter whose queue has a
    // line holding the main customer's position.
    if (m_groupKind == GROUP_COUNTER) {
        setState(STATE_PAYING);
        const Customer* main = getMain();
        const std::shared_ptr<QueueSpot> spot = main ? main->getQueueSpot() : nullptr;
        const std::shared_ptr<QueuePosition> position = spot ? spot->getPosition() : nullptr;
        const CorLevel* level = corLevel();
        if (position && level) {
            NXVector<Counter*> counters;
            level->collectCounters(counters);
            for (Counter* counter : counters) {
                const Queue* queue = counter->getQueue();
                const int32_t line = queue ? queue->lineIndexOf(position.get()) : -1;
                if (line >= 0)
                    counter->showBag(line);
            }
        }
    } else if (state == STATE_ORDERING) {
        // Table groups eat after an ordered step; after the menu step, onStepDone moves to the
        // next step.
        setState(STATE_EATING);
    } else if (state == STATE_ORDERING_MENU) {
        onStepDone();
    }
    // A delivery with no mood drop so far earns a heart: the mood rises by one, the drop timer
    // restarts at moodDropTime and a heart floater flies.
    if (!moodHasDropped) {
        if (CorLevel* level = corLevel())
            ++level->moodNeverDropped;
        updateMood(+1);
        m_moodTimer.setDuration(tuningMs("moodDropTime", 0.0f));
        m_moodTimer.reset();
        const Level* level = Level::getLevelPtr();
        if (const Object* holder = getOverheadObject(); holder && level) {
            const Point_t<float> at = holder->getFloaterPosition();
            Effects::flyHeart(level->getFadeLayer(), at.x, at.y);
        }
    }
    SpriteExt::playSample("SOUND_SERVE_FOOD_TO_COUNTER_CUSTOMER:sound", 1.0f, 0.0f, 1.0f);
    // Bonuses are counted before the chain length rises, so this delivery extends the chain for
    // the next one.
    addBonusMoney(count, 0, step);
    if (CorLevel* level = corLevel())
        ++level->customerChainLength;
}

void CustomerGroup::onStepDone()
{
    const SmartPtr<CustomerGroup> self(this);
    const LuaVar level = levelTable();
    Step* step = m_order ? m_order->getCurrentStep() : nullptr;
    if (level["onCustomerGroupStepDone"].isCallable())
        level["onCustomerGroupStepDone"].call(level, step, this);
    const int32_t index = m_order ? m_order->getCurrentStepIndex() : 0;
    // Whether another step follows: with 2 steps at index 0 there is one more.
    const bool another = m_order && index + 1 < static_cast<int32_t>(m_order->getSteps().size());
    // The order is menu-first when step 0's first original product is "#menu".
    const bool menuFirst = step && index == 0 && !step->getOriginalProductNames().empty() &&
                           step->getOriginalProductNames()[0].name == "#menu";
    // The next step is taken when the mood is at least normal, or after a menu-first step whatever
    // the mood: an annoyed group at index 0 of a menu-first order still orders step 1, while after
    // any other step it goes to pay.
    if (another && (m_mood >= MOOD_NORMAL || menuFirst)) {
        const SmartPtr<Table> table(getTable());
        if (table)
            table->setPlateState(Table::PLATES_OCCUPIED);
        m_order->setCurrentStepIndex(index + 1);
        setState(table && table->skipThink ? STATE_ORDERING : STATE_THINKING);
        return;
    }
    setState(STATE_LOOKING_FOR_COUNTER_POSITION_TO_PAY);
}

// ---- the meal ---------------------------------------------------------------------------------------

void CustomerGroup::enterEating()
{
    // The meal lasts the eatTime tuning value on the state timer.
    startStateTimer("eatTime", 0.0f);
    playConsumeAnimation();
    removeOverheadBalloon();
    const SmartPtr<Table> table(getTable());
    Customer* main = getMain();
    // The eating loop plays on the main customer unless the table's script sets defaultEatingLoop
    // to false.
    if (main && !(table && table->getLuaTable()["defaultEatingLoop"].toLuaVar() == false))
        main->loopSample("customer_eating_1_loop", 1.0f, 0.0f, 1.0f);
    if (!table)
        return;
    table->removeOverhead(true);
    // The plates turn busy for the meal; enterLookingForCheckout later marks them dirty.
    table->setPlateState(Table::PLATES_BUSY);
    const LuaVar tableTable = table->getLuaTable();
    if (tableTable["onStartEating"].isTrue())
        tableTable["onStartEating"].call(tableTable);
}

void CustomerGroup::playConsumeAnimation()
{
    const LuaVar fallback = levelTable()["defaultConsumeAnimation"].toLuaVar();
    for (const SmartPtr<Customer>& customer : liveCustomers()) {
        // Each customer draws drink or eat with even odds; a consumeAnimation from its product
        // settings, or failing that the level's defaultConsumeAnimation, replaces the draw.
        utf8string animation = drawInt(0, 1000) < 500 ? "drink" : "eat";
        const LuaVar settings = productSettingsFor(customer.get());
        const LuaVar own = settings.isTrue() ? settings.getFirstOf("consumeAnimation") : LuaVar();
        if (own.isString())
            animation = own.toString();
        else if (fallback.isString())
            animation = fallback.toString();
        customer->playAnimation(animation, -1, numberToInt(customer->calcValue("consumeFrameTime", -1.0f)),
                                Animation::STAY, false);
    }
}

void CustomerGroup::finishEating()
{
    if (Customer* main = getMain()) {
        main->stopLoopSample();
        playSoundAtSprite(main, "SOUND_CUSTOMER_FINISH_EATING", 1.0f, 1.0f);
    }
    // Eating ends the step, so onStepDone chooses between the next step and paying.
    onStepDone();
}

void CustomerGroup::finishBeingEntertained()
{
    // Set even for an ecstatic group, which gains no mood; enterLeaving reads it to mark the
    // level.
    luaTable["hasBeenEntertained"] = true;
    if (m_mood >= MOOD_ECSTATIC)
        return;
    const SmartPtr<CustomerGroup> self(this);
    Level* level = Level::getLevelPtr();
    // The mood rises by entertainerMoodIncrease, 1 by default, and the drop timer restarts at 0.
    updateMood(level ? static_cast<int32_t>(level->getDifficultyValue("entertainerMoodIncrease", 1.0f, nullptr)) : 1);
    m_moodTimer.setTime(0);
    if (const Table* table = getTable(); table && level) {
        const Point_t<float> at = table->getFloaterPosition();
        Effects::flyHeart(level->getFadeLayer(), at.x, at.y);
    }
    SpriteExt::playSample("SOUND_CUSTOMER_HAPPY:sound", 1.0f, 0.0f, 1.0f);
}

// ---- the checkout -----------------------------------------------------------------------------------

void CustomerGroup::enterLookingForCheckout()
{
    // Only table groups sit back and leave dirty plates behind; counter groups change nothing
    // here.
    if (m_groupKind != GROUP_TABLE)
        return;
    playAnimationOnCustomers(Animation("sit", 0, Animation::SPRITE_FRAME_TIME, Animation::STAY, false), utf8string());
    if (Table* table = getTable())
        table->setPlateState(Table::PLATES_DIRTY);
}

bool CustomerGroup::goToCheckout()
{
    const Level* level = Level::getLevelPtr();
    // The desk named by checkoutDeskName, or "counter" when that name is empty; the method returns
    // false when its queue has no position to offer or there is no main customer.
    Desk* desk = level ? level->findDesk(checkoutDeskName.empty() ? utf8string("counter") : checkoutDeskName)
                       : nullptr;
    const Queue* queue = desk ? desk->getQueue() : nullptr;
    const std::shared_ptr<QueuePosition> position = queue ? queue->findBestPosition() : nullptr;
    const SmartPtr<Customer> main(getMain());
    if (!position || !main)
        return false;
    const SmartPtr<CustomerGroup> self(this);
    if (TaskSystem* tasks = Level::getCurrentTaskSystem())
        tasks->cancelAllTasksFor(main.get(), false);
    if (Table* table = getTable()) {
        // Only the main customer goes to pay and leaves its chair; the table is released only when
        // it is the group's sole member, so the rest keep the table.
        if (Chair* chair = table->getChairOfOccupant(main.get()))
            chair->standUp();
        if (m_customers.size() == 1)
            releaseTable();
    }
    main->takeQueueSpot(position);
    main->addTask(std::make_shared<QueueTask>());
    // Table groups walking from a table get their own walking state.
    setState(m_groupKind == GROUP_TABLE ? STATE_WALKING_TO_COUNTER_FROM_TABLE : STATE_WALKING_TO_COUNTER);
    return true;
}

void CustomerGroup::onAtCounter(Customer*)
{
    const SmartPtr<CustomerGroup> self(this);
    // At the counter a counter group first orders and thinks, while any other group has already
    // eaten and pays.
    if (m_groupKind == GROUP_COUNTER) {
        generateOrder();
        setState(STATE_THINKING);
    } else {
        setState(STATE_PAYING);
    }
}

void CustomerGroup::enterPaying()
{
    // With skipRegister the payment happens at once, without a pay icon or a click.
    if (skipRegister) {
        handleCustomerPay();
        return;
    }
    Customer* main = getMain();
    if (!main)
        return;
    const SmartPtr<Sprite> icon = createPayIcon(m_mood);
    // The pay icon becomes the main customer's overhead only if it is a SpriteExt, and the main
    // customer is made unclickable while it waits.
    if (auto* overhead = dynamic_cast<SpriteExt*>(icon.get()))
        main->setOverhead(SmartPtr<SpriteExt>(overhead), nullptr, "SOUND_CUSTOMER_WANTS_TO_PAY", POP_IF_NEW);
    main->setClickable(false);
}

// ---- leaving ----------------------------------------------------------------------------------------

void CustomerGroup::leaveNow()
{
    leave(true);
}

bool CustomerGroup::leave(bool served)
{
    // Only the first call counts; later ones return false, which giveUp uses to fire
    // onReservationFailed once.
    if (m_hasLeft)
        return false;
    m_hasLeft = true;
    const SmartPtr<CustomerGroup> self(this);
    leavesServed = served;
    setState(STATE_LEAVING);
    const LuaVar level = levelTable();
    if (!level.isNil())
        level["fireTrigger"].call(level, "groupLeave", this);
    if (CorLevel* corlevel = corLevel()) {
        if (served) {
            // Served groups add their mood plus one to servedMoodPoints, so a mood of 3 adds 4;
            // unserved ones count as lost.
            corlevel->servedMoodPoints += m_mood + 1;
            ++corlevel->groupsServed;
        } else {
            ++corlevel->groupsLost;
        }
    }
    return true;
}

void CustomerGroup::enterLeaving()
{
    const SmartPtr<CustomerGroup> self(this);
    CorLevel* level = corLevel();
    const SmartPtr<Customer> main(getMain());
    // A counter group's bag is hidden at its main customer's queue spot on every counter.
    if (m_groupKind == GROUP_COUNTER && main && main->getQueueSpot() && level) {
        const std::shared_ptr<QueueSpot> spot = main->getQueueSpot();
        NXVector<Counter*> counters;
        level->collectCounters(counters);
        for (Counter* counter : counters)
            counter->hideBagAtSpot(spot.get());
    }
    // A table group leaving without being entertained marks the level with
    // customerLeftNotEntertained.
    if (m_groupKind == GROUP_TABLE && !luaTable["hasBeenEntertained"].isTrue() && level)
        level->getLuaTable()["customerLeftNotEntertained"] = true;
    if (const SmartPtr<Table> table{getTable()}) {
        const LuaVar tableTable = table->getLuaTable();
        if (tableTable["onGroupLeave"].isCallable())
            tableTable["onGroupLeave"].call(tableTable);
    }
    const LuaVar own = luaTable;
    if (own["groupLeave"].isCallable())
        own["groupLeave"].call(own);
    // The table is freed after its own and the group's leave callbacks have run.
    releaseTable();
    // One exit index is drawn for the whole group; customers with an exit of their own get that
    // exit as a table of vector fields instead.
    const int32_t exitIndex = level ? level->getRandomExitIndex() : 0;
    int32_t i = 0;
    for (const SmartPtr<Customer>& customer : liveCustomers()) {
        customer->setState(Character::STATE_LEAVING);
        const LuaVar table = customer->getLuaTable();
        if (customer->hasExit()) {
            LuaVar exit = table.newTable();
            setVector2Fields(customer->getExit(), exit);
            table["leaveRoom"].call(table, i, exit, leavesServed);
        } else {
            table["leaveRoom"].call(table, i, exitIndex, leavesServed);
        }
        // i counts live customers only, so expired members leave no gaps in the indices passed to
        // leaveRoom.
        ++i;
    }
    // Overheads are cleared last, and the main customer can no longer be clicked.
    removeOverheadBalloon();
    if (Customer* first = getMain()) {
        first->removeOverhead(true);
        first->setClickable(false);
    }
}

void CustomerGroup::giveUpDirtyTable()
{
    const Level* level = Level::getLevelPtr();
    // A hint about dirty tables is shown at the table before the group gives up.
    if (Hints* hints = level ? level->getHints() : nullptr)
        hints->addHintDialog("DirtyTables", getTable(), 319, 8);
    giveUp();
}

void CustomerGroup::onReservationFailed()
{
    giveUp();
}

void CustomerGroup::giveUp()
{
    const SmartPtr<CustomerGroup> self(this);
    // The mood is moved down by its own value before leaving: a mood of 3 passes -3.
    updateMood(-m_mood);
    // The failure reaches the level script only for a reserved group, and only when this call is
    // the one that made it leave.
    if (leave(false) && hasReservation()) {
        const LuaVar level = levelTable();
        if (!level.isNil())
            level["onReservationFailed"].call(level, static_cast<const LuaObject*>(this));
    }
}
