/*
 * Runs a group of restaurant guests through a string-named state machine, and keeps the group's
 * mood and shows it as a row of hearts. setState calls onStateLeave and onStateEnter through the
 * group's Lua table, so script classes can replace them; the native versions call the level's
 * hooks and start each state's timer or walk. Each tick prunes dead members, advances the state
 * timer, updates the reservation balloon and steps the current state. It then lets the mood timer
 * lower the mood one step per interval and fades the hearts in or out over the table or the main
 * customer. Members are held weakly, and the first live one is the main customer whose tuning
 * values drive the timers; the table is linked both ways and released when the group becomes
 * obsolete or is destroyed.
 */
#include "game/restaurant/CustomerGroup.h"

#include "engine/app/Numeric.h"
#include "engine/script/LuaVar.h"
#include "engine/app/Application.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/render/Color.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/AnchorPoint.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/Layer.h"
#include "game/objects/Desk.h"
#include "game/objects/Queue.h"
#include "game/orders/Order.h"
#include "game/orders/OrderBalloon.h"
#include "game/level/Level.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/Mirel.h"
#include "game/restaurant/ScriptValues.h"
#include "game/restaurant/Table.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/Task.h"
#include "game/tasks/TaskSystem.h"

#include <algorithm>
#include <cmath>

using namespace NX2;

// The state names compared by setState and stepState; scripts and the level hooks receive the same
// strings.
const utf8string CustomerGroup::STATE_NONE = "None";
const utf8string CustomerGroup::STATE_ENTERED = "Entered";
const utf8string CustomerGroup::STATE_LOOKOUT = "Lookout";
const utf8string CustomerGroup::STATE_WAITING_AT_LOOKOUT = "WaitingAtLookout";
const utf8string CustomerGroup::STATE_WALKING_TO_TABLE = "WalkingToTable";
const utf8string CustomerGroup::STATE_WAITING_AT_DIRTY_TABLE = "WaitingAtDirtyTable";
const utf8string CustomerGroup::STATE_IDLING_AT_TABLE = "IdlingAtTable";
const utf8string CustomerGroup::STATE_ORDERING_MENU = "OrderingMenu";
const utf8string CustomerGroup::STATE_THINKING = "Thinking";
const utf8string CustomerGroup::STATE_ORDERING = "Ordering";
const utf8string CustomerGroup::STATE_EATING = "Eating";
const utf8string CustomerGroup::STATE_LOOKING_FOR_COUNTER_POSITION_TO_PAY = "LookingForCounterPositionToPay";
const utf8string CustomerGroup::STATE_WALKING_TO_COUNTER_FROM_TABLE = "WalkingToCounterFromTable";
const utf8string CustomerGroup::STATE_WALKING_TO_COUNTER = "WalkingToCounter";
const utf8string CustomerGroup::STATE_IN_QUEUE_AT_COUNTER = "InQueueAtCounter";
const utf8string CustomerGroup::STATE_PAYING = "Paying";
const utf8string CustomerGroup::STATE_PAYING_ANIMATION = "PayingAnimation";
const utf8string CustomerGroup::STATE_LEAVING = "Leaving";
const utf8string CustomerGroup::STATE_RETURNING_TO_SEAT = "ReturningToSeat";
const utf8string CustomerGroup::STATE_LOOKING_AT_MIREL = "LookingAtMirel";

namespace {

using G = CustomerGroup;

// Within this much of the interval's end the top heart blinks its warning.
constexpr int32_t HEART_WARNING_MS = 2000;
// Heart i is placed at floor((i - 2) * 33) along the row, so heart 2 sits at 0 and heart 0 at -66.
constexpr float HEART_SPACING = 33.0f;

// Null when there is no application, so callers check before use.
ResourceManager* resources()
{
    Application* app = Application::getInstance();
    return app ? app->getResourceManager() : nullptr;
}

// An absent resource manager gives a null image rather than a failed look-up.
std::shared_ptr<Image> imageOf(const utf8string& key)
{
    ResourceManager* manager = resources();
    return manager ? manager->getImage(key) : nullptr;
}

// Null when there is no level or the level is not a CorLevel; callers then skip the counters and
// bonuses it keeps.
CorLevel* corLevel()
{
    return dynamic_cast<CorLevel*>(Level::getLevelPtr());
}

// Compares by string value against the listed constants, so a state name set from a script matches
// as well as the constant itself.
bool isOneOf(const utf8string& state, std::initializer_list<const utf8string*> states)
{
    return std::any_of(states.begin(), states.end(), [&state](const utf8string* s) { return *s == state; });
}

// The states before seating in which a table group with a reservation shows its reservation
// balloon.
bool isWaitingState(const utf8string& state)
{
    return isOneOf(state, {&G::STATE_LOOKOUT, &G::STATE_WAITING_AT_LOOKOUT, &G::STATE_WALKING_TO_TABLE,
                           &G::STATE_WAITING_AT_DIRTY_TABLE});
}

// The states in which waiting does not annoy the group.
bool isCalmState(const utf8string& state)
{
    return isOneOf(state, {&G::STATE_ENTERED, &G::STATE_LOOKOUT, &G::STATE_WAITING_AT_LOOKOUT,
                           &G::STATE_IDLING_AT_TABLE, &G::STATE_WALKING_TO_TABLE, &G::STATE_WAITING_AT_DIRTY_TABLE,
                           &G::STATE_THINKING, &G::STATE_EATING, &G::STATE_LEAVING,
                           &G::STATE_WALKING_TO_COUNTER_FROM_TABLE, &G::STATE_WALKING_TO_COUNTER,
                           &G::STATE_RETURNING_TO_SEAT});
}

// Keeps a mood between MOOD_ANGRY and MOOD_ECSTATIC; updateMood passes it the saturated sum.
int32_t clampMood(int32_t mood)
{
    return std::clamp(mood, G::MOOD_ANGRY, G::MOOD_ECSTATIC);
}

} // namespace

// ---- construction -----------------------------------------------------------------------------------

CustomerGroup::CustomerGroup()
{
    // The level's "mirel" object becomes the child the moods react to; a missing object, or one of
    // another kind, leaves the reference empty.
    setLuaClass("CustomerGroup");
    Level* level = Level::getLevelPtr();
    if (level)
        m_child.reset(dynamic_cast<Mirel*>(level->findObject("mirel")));
    // The heart row starts invisible; stepHearts fades it in and moves it onto its anchor.
    m_moodHearts = SmartPtr<Sprite>(new Sprite());
    m_moodHearts->setAlpha(0.0f);
    const std::shared_ptr<Image> empty = imageOf("mood_heart_empty:icons");
    const std::shared_ptr<Image> full = imageOf("mood_heart:icons");
    for (int32_t i = 0; i < HEART_COUNT; ++i) {
        // Each heart is an empty outline with a filled child on top, so hiding the child shows the
        // empty heart.
        SmartPtr<Sprite> heart(new Sprite(empty, std::floor(static_cast<float>(i - 2) * HEART_SPACING), 0.0f));
        heart->setAnchorType(AnchorPoint::CENTER);
        SmartPtr<Sprite> fill(new Sprite(full, 0.0f, 0.0f));
        fill->setAnchorType(AnchorPoint::CENTER);
        // Full up to the start mood, so the first change shown marks only what changed.
        fill->setVisible(i <= m_mood);
        heart->addChild(fill.get());
        m_moodHearts->addChild(heart.get());
    }
    // Until stepHearts finds an anchor, the row hangs on the level's top layer, so it has a parent
    // in the scene from the start.
    if (Layer* top = level ? level->getTopLayer() : nullptr)
        top->addChild(m_moodHearts.get());
}

CustomerGroup::~CustomerGroup()
{
    // Standing the guests up needs the level; a level being torn down takes its tables with it.
    if (Level::getLevelPtr())
        releaseTable();
    // The group takes its heart row and its surviving customers with it when it is destroyed.
    m_moodHearts->setObsolete(true);
    for (const WeakRef<Customer>& member : m_customers) {
        if (Customer* customer = member.peek())
            customer->setObsolete(true);
    }
}

// ---- class ------------------------------------------------------------------------------------------

void CustomerGroup::registerClass(LuaState* state)
{
    registerLuaClass(state, "CustomerGroup", "GameNode", &GameNode::registerClass, &CustomerGroup::exportToLua);
}

void CustomerGroup::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    // Returns the raw Order; the group keeps ownership through its shared pointer.
    binder.propertyGetter("order", [](G* g) { return g->m_order.get(); });
    binder.propertyGetter("mood", [](G* g) { return g->m_mood; });
    binder.propertyGetter("state", [](G* g) { return g->m_state; });
    binder.propertyGetter("main", [](G* g) { return g->getMain(); });
    binder.propertyGetter("moodTimer", [](G* g) { return &g->m_moodTimer; });
    binder.propertyGetter("groupKind", [](G* g) { return g->m_groupKind; });
    binder.propertyGetter("table", [](G* g) { return g->getTable(); });
    binder.propertyGetter("overheadObject", [](G* g) { return g->getOverheadObject(); });
    binder.propertyGetter("stateTimer", [](G* g) { return &g->m_stateTimer; });
    binder.propertyGetter("entranceDeskName", [](G* g) { return g->entranceDeskName; });
    binder.propertyGetter("checkoutDeskName", [](G* g) { return g->checkoutDeskName; });
    binder.propertyGetter("skipRegister", [](G* g) { return g->skipRegister; });
    binder.propertyGetter("place", [](G* g) { return g->m_place; });
    binder.propertyGetter("tablePlace", [](G* g) { return g->getTablePlace(); });
    binder.propertyGetter("preferedPlace", [](G* g) { return g->preferedPlace; });
    binder.propertyGetter("persistent", [](G* g) { return g->persistent; });
    binder.guard({"main", "moodTimer", "groupKind", "overheadObject", "stateTimer", "tablePlace"});

    binder.propertySetter("order", [](G* g, LuaVar value) { g->setOrderValue(value); });
    // A script sets an absolute mood, which is turned here into a change so the leave-at-Angry
    // rule, the sounds and the hearts apply: from mood 2, setting 4 calls updateMood(+2). The
    // difference saturates instead of overflowing.
    binder.propertySetter("mood", [](G* g, int32_t mood) { g->updateMood(saturateToInt(int64_t(mood) - g->m_mood)); });
    binder.propertySetter("state", [](G* g, utf8string state) { g->setState(state); });
    binder.propertySetter("table", [](G* g, LuaVar value) { g->setTableValue(value); });
    binder.propertySetter("entranceDeskName", [](G* g, utf8string name) { g->entranceDeskName = name; });
    binder.propertySetter("checkoutDeskName", [](G* g, utf8string name) { g->checkoutDeskName = name; });
    binder.propertySetter("skipRegister", [](G* g, bool on) { g->skipRegister = on; });
    binder.propertySetter("place", [](G* g, utf8string place) { g->m_place = place; });
    binder.propertySetter("preferedPlace", [](G* g, utf8string place) { g->preferedPlace = place; });
    binder.propertySetter("persistent", [](G* g, bool on) { g->persistent = on; });
    binder.propertySetter("moodDropEnabled", [](G* g, bool on) { g->moodDropEnabled = on; });
    binder.propertySetter("maySwitchFromDirtyTable", [](G* g, bool on) { g->maySwitchFromDirtyTable = on; });

    // Script classes replace these by defining their own: native code calls them through the table.
    binder.method("addCustomer", [](G* g, Customer* customer) { g->addCustomer(customer); });
    binder.method("onStateEnter", [](G* g, utf8string state) { g->onStateEnter(state); });
    binder.method("onStateLeave", [](G* g, utf8string state) { g->onStateLeave(state); });
    binder.method("onInitialized", [](G* g) { g->onInitialized(); });
    binder.method("leave", [](G* g, bool served) { g->leave(served); });
    binder.method("handleCustomerPay", [](G* g) { g->handleCustomerPay(); });
    binder.method("onOrderDelivered", [](G* g, int32_t count) { g->onOrderDelivered(count); });
    binder.method("calculateTipScore", [](G* g, utf8string key) { return g->calculateTipScore(key); });
    binder.method("calculateChoiceTipScore", [](G* g) { return g->calculateChoiceTipScore(); });
    binder.method("resetMoodDropTimer", [](G* g) { g->resetMoodDropTimer(); });
    // frameTime is passed on only when the description holds it as a string; any other value gives
    // an empty one.
    binder.method("playAnimation", [](G* g, LuaVar description) {
        const LuaVar frameTime = description.isTable() ? description["frameTime"].toLuaVar() : LuaVar();
        g->playAnimationOnCustomers(Animation(description), frameTime.isString() ? frameTime.toString() : utf8string());
    });
    binder.method("doThinkingAppearance", [](G* g) { g->doThinkingAppearance(); });
    binder.method("playConsumeAnimation", [](G* g) { g->playConsumeAnimation(); });
    binder.method("isMoodDropping", [](G* g) { return g->isMoodDropping(); });
    binder.method("cancelWalkToTable", [](G* g) { g->cancelWalkToTable(); });
    binder.method("finishBeingEntertained", [](G* g) { g->finishBeingEntertained(); });
    binder.method("createOrderOverhead", [](G* g, bool withSound) { g->createOrderOverhead(withSound); });
}

// Accepts a native Order, a description table whose class defaults to "Order", or a single product
// name; any other value leaves the current order as it is. A table the factory cannot build as an
// Order stores a null order.
void CustomerGroup::setOrderValue(const LuaVar& value)
{
    std::shared_ptr<Order> order;
    if (auto* given = dynamic_cast<Order*>(LuaObject::fromLink(value.getRawCpp().getCppPointer()))) {
        order = given->sharedFromThis<Order>();
    } else if (value.isTable()) {
        LuaVar description = value;
        if (description["class"].isNil())
            description["class"] = "Order";
        Application* app = Application::getInstance();
        ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
        order = factory ? std::dynamic_pointer_cast<Order>(factory->createShared(description)) : nullptr;
    } else if (value.isString()) {
        order = std::make_shared<Order>();
        order->addStep();
        // A plain name becomes an order with one step holding that product.
        order->getSteps()[0]->addProduct(value.toString());
    } else {
        return;
    }
    // Every accepted form goes through the choice bonus, which also stores it.
    calculateChoiceBonus(order);
}

// A name is looked up among the level's objects; any other value is read as a native pointer.
// Anything that is not a Table leaves the group's table unchanged.
void CustomerGroup::setTableValue(const LuaVar& value)
{
    Table* table = nullptr;
    if (value.isString()) {
        const Level* level = Level::getLevelPtr();
        table = level ? dynamic_cast<Table*>(level->findObject(value.toString())) : nullptr;
    } else {
        table = dynamic_cast<Table*>(LuaObject::fromLink(value.getRawCpp().getCppPointer()));
    }
    if (table)
        assignTable(table);
}

// ---- setup ------------------------------------------------------------------------------------------

void CustomerGroup::setup(const LuaVar& description)
{
    GameNode::setup(description);
    // Either place naming "counter" makes a counter group; every other case makes a table group.
    m_groupKind = (m_place == "counter" || preferedPlace == "counter") ? GROUP_COUNTER : GROUP_TABLE;
    Level* level = Level::getLevelPtr();
    const LuaVar descriptions = description.isTable() ? description["customers"].toLuaVar() : LuaVar();
    if (descriptions.isTable() && level) {
        // Array entries in index order, so the first described customer is the main one.
        const int count = descriptions.length();
        for (int i = 1; i <= count; ++i) {
            // Each description is created through the level; a result that is not a Customer is
            // not taken into the group.
            const SmartPtr<SpriteExt> made = level->add(descriptions[i].toLuaVar());
            if (auto* customer = dynamic_cast<Customer*>(made.get())) {
                m_customers.push_back(WeakRef<Customer>(customer));
                customer->setGroup(this);
            }
        }
    }
    // A group without customers removes itself unless the description allows an empty start;
    // addCustomer then fills it and sets the first mood interval when the first customer joins.
    if (m_customers.empty() && !(description.isTable() && description["allowConstructEmpty"].isTrue())) {
        setObsolete(true);
        return;
    }
    const LuaVar startMood = description.isTable() ? description["startMood"].toLuaVar() : LuaVar();
    // When startMood is given, updateMood(0) clamps it and refreshes the hearts and animations
    // without counting a drop.
    if (startMood.readAsInt("startMood", m_mood))
        updateMood(0);
    setFirstMoodInterval();
    writeCustomerList();
    // Only table groups are counted in the level's tableGroupCount and may get the menu step.
    if (m_groupKind == GROUP_TABLE) {
        CorLevel* corlevel = corLevel();
        if (corlevel)
            ++corlevel->tableGroupCount;
        // With the level's firstOrderMenu on, a "#menu" step goes in front of the existing order's
        // steps; without an order nothing is inserted.
        if (level && level->getLuaTable()["firstOrderMenu"].isTrue() && m_order) {
            auto menu = std::make_shared<Step>();
            menu->addProduct("#menu");
            m_order->insertStep(0, menu);
        }
    }
}

// Rebuilds the script's customers list from the live members only, so the list has no holes and
// size counts only the living.
void CustomerGroup::writeCustomerList()
{
    LuaVar list = getLuaTable().newTable();
    int32_t count = 0;
    for (const WeakRef<Customer>& member : m_customers) {
        if (Customer* customer = member.peek()) {
            list.append(customer->getLuaTable());
            ++count;
        }
    }
    luaTable["customers"] = list;
    luaTable["size"] = count;
}

// Null is ignored. The customer is appended to the script list as it stands, which is created when
// missing, and size follows that list's length.
void CustomerGroup::addCustomer(Customer* customer)
{
    if (!customer)
        return;
    LuaTableRef slot = luaTable["customers"];
    if (!slot.isTable())
        slot.setNewTable();
    LuaVar list = slot.toLuaVar();
    list.append(customer->getLuaTable());
    m_customers.push_back(WeakRef<Customer>(customer));
    customer->setGroup(this);
    luaTable["size"] = list.length();
    // The first member becomes the main customer, whose tuning sets the mood interval.
    if (m_customers.size() == 1)
        setFirstMoodInterval();
    customer->replayCurrentAnimation();
}

// The first interval is moodDropTime scaled by a start multiplier and rounded to the nearest
// millisecond: a table group with moodDropTime 10000 and the default 2.0 gets 20000 ms, and a
// counter group uses the queue multiplier (default 1.0). Without a main customer the timer stays
// as it is.
void CustomerGroup::setFirstMoodInterval()
{
    Customer* main = getMain();
    if (!main)
        return;
    const int32_t duration = numberToInt(main->calcValue("moodDropTime", 0.0f));
    const float multiplier = m_groupKind == GROUP_TABLE ? main->calcValue("tableStartMoodDropTimeMultiplier", 2.0f)
                                                        : main->calcValue("queueMoodDurationMultiplier", 1.0f);
    m_moodTimer.setDuration(numberToInt(std::nearbyint(static_cast<double>(duration) * multiplier)));
    m_moodTimer.reset();
}

// ---- members, place and table -------------------------------------------------------------------

Customer* CustomerGroup::getMain() const
{
    // The first entry, or null when there is none or it has died; tick prunes dead entries, which
    // makes the next member the main one.
    return m_customers.empty() ? nullptr : m_customers[0].peek();
}

// Strong references, so the customers stay alive while callers act on them, even if a callback
// drops their other owners.
NXVector<SmartPtr<Customer>> CustomerGroup::liveCustomers() const
{
    NXVector<SmartPtr<Customer>> live;
    for (const WeakRef<Customer>& member : m_customers) {
        if (SmartPtr<Customer> customer = member.lock())
            live.push_back(customer);
    }
    return live;
}

Table* CustomerGroup::getTable() const
{
    return m_table.peek();
}

// Balloons and hearts go over the table when the group has one, else over the main customer.
Object* CustomerGroup::getOverheadObject() const
{
    if (Table* table = getTable())
        return table;
    return getMain();
}

// An explicit place wins; otherwise the table's place, and with neither an empty string.
NX2::utf8string CustomerGroup::getTablePlace() const
{
    if (!m_place.empty())
        return m_place;
    const Table* table = getTable();
    return table ? table->place : m_place;
}

Mirel* CustomerGroup::getChild() const
{
    return m_child.peek();
}

bool CustomerGroup::hasReservation() const
{
    return luaTable["hasReservation"].isTrue();
}

// The previous table is released first, with its plates and seats settled, before both sides point
// at the new one; null only releases.
void CustomerGroup::assignTable(Table* table)
{
    releaseTable();
    m_table.reset(table);
    if (table)
        table->setGroup(this);
}

// A strong reference keeps the table alive while it is emptied.
void CustomerGroup::releaseTable()
{
    const SmartPtr<Table> table(getTable());
    if (!table)
        return;
    const int32_t plates = table->plateState;
    // With plates empty or occupied, the group's balloon and the table's overhead go; other plate
    // states keep the overhead.
    if (plates == Table::PLATES_EMPTY || plates == Table::PLATES_OCCUPIED) {
        if (m_overheadBalloon) {
            m_overheadBalloon.reset();
            m_showsReservationBalloon = false;
        }
        table->removeOverhead(false);
    }
    // Busy plates become dirty, dirty ones stay dirty, and any other state becomes empty.
    if (plates != Table::PLATES_DIRTY)
        table->setPlateState(plates == Table::PLATES_BUSY ? Table::PLATES_DIRTY : Table::PLATES_EMPTY);
    table->standUpCustomers();
    // The table is unlinked only while it still names this group, so a table already given to
    // another group keeps that group.
    if (table->getGroup() == this)
        table->setGroup(nullptr);
    m_table.release();
}

// The table is released only on the change into obsolete, so a second call does not release it
// again.
void CustomerGroup::setObsolete(bool obsolete)
{
    if (obsolete && !isObsolete())
        releaseTable();
    GameNode::setObsolete(obsolete);
}

// preferedPlace is used once: a named place moves into m_place and preferedPlace becomes "done",
// and the next call, finding "done", clears m_place. With "counter", the first call gives a
// counter group, and a second call finds no place naming the counter and gives a table group. The
// result tells whether the group is a counter group.
bool CustomerGroup::resolvePlace()
{
    if (preferedPlace == "done") {
        m_place = utf8string();
    } else if (!preferedPlace.empty()) {
        m_place = preferedPlace;
        preferedPlace = "done";
    }
    if (m_place == "counter" || preferedPlace == "counter") {
        m_groupKind = GROUP_COUNTER;
        return true;
    }
    m_groupKind = GROUP_TABLE;
    return false;
}

bool CustomerGroup::goToPlace()
{
    // The kind is resolved again on every call; stepState calls this on each lookout and waiting
    // tick until it succeeds.
    resolvePlace();
    if (m_groupKind == GROUP_COUNTER)
        return goToCheckout();
    if (hasTable()) {
        // The state passes through None, so onStateEnter for the walk runs even when the group was
        // already walking; the self reference keeps the group alive through the script hooks.
        const SmartPtr<CustomerGroup> self(this);
        setState(STATE_NONE);
        setState(STATE_WALKING_TO_TABLE);
        return true;
    }
    return findTable();
}

// Releases the table, cancels every task of the live customers and returns the group to the
// lookout, where stepState looks for a place again.
void CustomerGroup::cancelWalkToTable()
{
    const SmartPtr<CustomerGroup> self(this);
    releaseTable();
    if (TaskSystem* tasks = Level::getCurrentTaskSystem()) {
        for (const SmartPtr<Customer>& customer : liveCustomers())
            tasks->cancelAllTasksFor(customer.get(), false);
    }
    setState(STATE_LOOKOUT);
}

bool CustomerGroup::hasTable()
{
    return getTable() != nullptr;
}

bool CustomerGroup::isWalkingToTable()
{
    // Returning to a seat counts as a walk to the table, so its end seats the customer as well.
    return m_state == STATE_WALKING_TO_TABLE || m_state == STATE_RETURNING_TO_SEAT;
}

// Returns the value just set.
bool CustomerGroup::setBeingEntertained(bool entertained)
{
    beingEntertained = entertained;
    return beingEntertained;
}

utf8string CustomerGroup::getEntertainAnimation()
{
    return utf8string();
}

// ---- the order --------------------------------------------------------------------------------------

void CustomerGroup::calculateChoiceBonus(const std::shared_ptr<Order>& order)
{
    // A product the main customer's kind of guest likes brings a choice tip: the level's
    // productSettings[product].choiceBonus[base].tip.
    const SmartPtr<Customer> main(getMain());
    const Level* level = Level::getLevelPtr();
    const LuaVar settings = level ? level->getLuaTable()["productSettings"].toLuaVar() : LuaVar();
    // Needs an order, a main customer and a productSettings table; otherwise the order is stored
    // without bonuses.
    if (order && main && settings.isTable()) {
        const LuaVar base = main->getLuaTable()["base"].toLuaVar();
        for (const std::shared_ptr<Step>& step : order->getSteps()) {
            for (ProductEntry& entry : step->productNames()) {
                const LuaVar product = settings[entry.name.c_str()].toLuaVar();
                const LuaVar bonuses = product.isTable() ? product["choiceBonus"].toLuaVar() : LuaVar();
                // The bonus is looked up by the main customer's base value; a nil base gives none.
                const LuaVar bonus = bonuses.isTable() && !base.isNil() ? bonuses[base].toLuaVar() : LuaVar();
                // Products without a truthy bonus keep the bonuses they had. A bonus that is true
                // but not a table gives a tip of 0, one of {tip = 5} gives 5, and a matched
                // entry's time bonus is set to 0.
                if (!bonus.isTrue())
                    continue;
                entry.tipBonus = bonus.isTable() ? bonus["tip"].toLuaVar().toInt() : 0;
                entry.timeBonus = 0;
            }
        }
    }
    m_order = order;
}

void CustomerGroup::onInitialized()
{
    // Only a newly entered group goes on; any later call does nothing.
    if (m_state != STATE_ENTERED)
        return;
    const SmartPtr<CustomerGroup> self(this);
    setState(STATE_LOOKOUT);
    // The clock sprite named by the script blinks between white and red and gets a chain of an 800
    // ms delay, a 400 ms fade to alpha 0 and its removal; the field is cleared, so this happens
    // once.
    if (Sprite* clock = toSprite(luaTable["clockSprite"])) {
        const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot(utf8string());
        root->add(addModifierBlinkColor(clock, Color::WHITE, Color::RED, 100, 100, 0, -1));
        root->add(ModifierDelay::makeShared(800))
            ->add(makeModifierAlpha(clock, 400, CurvePair(), 0.0f))
            ->add(makeModifierObsolete(clock));
        luaTable["clockSprite"].setNil();
    }
    // A group with a reservation takes one clock exclamation off the level.
    if (hasReservation()) {
        if (CorLevel* level = corLevel())
            level->decClockExclamation();
    }
}

// ---- the state machine --------------------------------------------------------------------------

void CustomerGroup::setState(const utf8string& name)
{
    // While the group looks at the child, a request for another state is only stored as the state
    // to return to, and the look's appearances go; the group stays in the look until stepState
    // ends it.
    if (name != STATE_LOOKING_AT_MIREL && m_state == STATE_LOOKING_AT_MIREL) {
        for (const SmartPtr<Customer>& customer : liveCustomers()) {
            customer->removeAppearance("lookmirel");
            customer->removeAppearance("mirelReact");
        }
        m_previousState = name;
        return;
    }
    // Setting the current state again runs no hooks.
    if (m_state == name)
        return;
    // Callers pass the previous state itself, which changes below.
    const utf8string next = name;
    // The self reference keeps the group alive if a hook drops its other owners.
    const SmartPtr<CustomerGroup> self(this);
    // The state timer is made active on each change; the handler of the entered state may give it
    // a new duration.
    m_stateTimer.setActive(true);
    const LuaVar table = luaTable;
    // Both hooks go through the Lua table, so script classes that define onStateLeave or
    // onStateEnter replace the native ones. The leave hook sees the old state before m_state
    // changes; the enter hook runs after.
    table["onStateLeave"].call(table, m_state);
    m_previousState = m_state;
    m_state = next;
    table["onStateEnter"].call(table, next);
}

// Calls the level script's function of that name with the group and the state; without a level, or
// with a value that is not callable, nothing happens.
void CustomerGroup::callLevelHook(const char* hook, const utf8string& state)
{
    Level* level = Level::getLevelPtr();
    if (!level)
        return;
    const LuaVar table = level->getLuaTable();
    const LuaVar function = table[hook].toLuaVar();
    if (function.isCallable())
        function.call(table, static_cast<const LuaObject*>(this), state);
}

void CustomerGroup::onStateLeave(const utf8string& state)
{
    callLevelHook("onCustomerGroupStateLeave", state);
    // Leaving the queue gives the main customer the desk's work position for its queue spot, found
    // through the desk whose queue holds its position.
    if (state == STATE_IN_QUEUE_AT_COUNTER) {
        Customer* main = getMain();
        const Level* level = Level::getLevelPtr();
        const std::shared_ptr<QueuePosition> position = main ? main->getQueuePosition() : nullptr;
        const Desk* desk = level && position ? level->findDeskQueuing(position.get()) : nullptr;
        if (desk) {
            if (const std::optional<Point_t<float>> work = desk->getWorkPosition(main->getQueueSpot().get()))
                main->setWorkPos(*work);
        }
    } else if ((state == STATE_LOOKOUT || state == STATE_WAITING_AT_LOOKOUT) && m_groupKind == GROUP_TABLE) {
        for (const SmartPtr<Customer>& customer : liveCustomers())
            customer->resetQueueSpot();
    }
}

void CustomerGroup::onStateEnter(const utf8string& state)
{
    const SmartPtr<CustomerGroup> self(this);
    // The level hears onCustomerGroupStateEnter before the native work and
    // onCustomerGroupStateEntered after it.
    callLevelHook("onCustomerGroupStateEnter", state);
    if (state == STATE_LOOKOUT) {
        // A group that found no row has left; its lookout is not announced as entered.
        if (!enterLookout())
            return;
    } else if (state == STATE_WAITING_AT_LOOKOUT) {
        // Timer defaults in ms, used when the main customer's tuning gives no value: 3000 for the
        // lookout, and 0 for a dirty table and for thinking.
        startStateTimer("lookoutDuration", 3000.0f);
    } else if (state == STATE_WALKING_TO_TABLE) {
        walkToTable();
    } else if (state == STATE_WAITING_AT_DIRTY_TABLE) {
        startStateTimer("waitAtDirtyTableTime", 0.0f);
    } else if (state == STATE_ORDERING_MENU) {
        createOrderBalloon();
    } else if (state == STATE_THINKING) {
        startStateTimer("thinkTime", 0.0f);
        doThinkingAppearance();
    } else if (state == STATE_ORDERING) {
        createOrderBalloon();
        // A table group starts again from the first mood interval when it orders, and the table's
        // script hears of it through onGroupOrdering when the table defines one.
        if (m_groupKind == GROUP_TABLE) {
            setFirstMoodInterval();
            if (Table* table = getTable()) {
                const LuaVar tableTable = table->getLuaTable();
                if (tableTable["onGroupOrdering"].isTrue())
                    tableTable["onGroupOrdering"].call(tableTable);
            }
        }
    } else if (state == STATE_EATING) {
        enterEating();
    } else if (m_state == STATE_LOOKING_AT_MIREL) {
        // A look at the child holds every later entry back.
    } else if (state == STATE_LOOKING_FOR_COUNTER_POSITION_TO_PAY) {
        enterLookingForCheckout();
    } else if (state == STATE_PAYING) {
        enterPaying();
    } else if (state == STATE_LEAVING) {
        enterLeaving();
    }
    callLevelHook("onCustomerGroupStateEntered", state);
}

// The main customer's tuning value, or the default when the group has no main customer.
float CustomerGroup::tuning(const utf8string& key, float defaultValue) const
{
    Customer* main = getMain();
    return main ? main->calcValue(key, defaultValue) : defaultValue;
}

// Truncated toward zero: 2999.7 gives 2999 ms.
int32_t CustomerGroup::tuningMs(const char* key, float defaultValue) const
{
    return static_cast<int32_t>(tuning(key, defaultValue));
}

void CustomerGroup::startStateTimer(const char* key, float defaultValue)
{
    // Sets the duration and restarts the timer from zero.
    m_stateTimer.setDuration(tuningMs(key, defaultValue));
    m_stateTimer.reset();
}

// ---- the frame ------------------------------------------------------------------------------------

void CustomerGroup::tick(int ms)
{
    GameNode::tick(ms);
    const SmartPtr<CustomerGroup> self(this);
    // Dead members are pruned first, so getMain finds the first member still alive.
    m_customers.erase(std::remove_if(m_customers.begin(), m_customers.end(),
                                     [](const WeakRef<Customer>& member) { return !member.peek(); }),
                      m_customers.end());
    // A group whose customers are all gone removes itself.
    if (m_customers.empty()) {
        setObsolete(true);
        return;
    }
    const Level* level = Level::getLevelPtr();
    const bool story = level && level->getStoryCount() > 0;
    // Here the state timer stands still while a story plays or the child visits, and an expired
    // timer is not advanced further.
    if (!m_stateTimer.isExpired() && !story && !mirelVisiting)
        m_stateTimer.update(ms);
    stepReservationBalloon();
    stepState(ms);
    // A step may have ended the group, and then the mood and hearts are skipped.
    if (isObsolete() || m_customers.empty())
        return;
    // The mood question goes through the Lua table, so a script's isMoodDropping replaces the
    // native one.
    const bool dropping = luaTable["isMoodDropping"].callMethod().isTrue();
    if (dropping)
        stepMood(ms);
    if (!getMain())
        return;
    stepHearts(ms, dropping);
}

void CustomerGroup::stepReservationBalloon()
{
    // Only table groups with a reservation show this balloon.
    if (m_groupKind != GROUP_TABLE || !hasReservation())
        return;
    if (isWaitingState(m_state)) {
        Customer* main = getMain();
        // The balloon is made once and kept while the group waits; stepState sets its fill.
        if (m_overheadBalloon || !main)
            return;
        const Level* level = Level::getLevelPtr();
        const utf8string section = level ? level->getIconSection() : utf8string();
        // A one-slot balloon holding the reservation icon of the level's icon section, set over
        // the main customer.
        SmartPtr<OrderBalloon> balloon(new OrderBalloon(1, 1));
        balloon->addSlot(imageOf("product#reservation:" + section));
        balloon->update(1);
        main->setOverhead(SmartPtr<SpriteExt>(balloon.get()), nullptr, utf8string(), 2);
        balloon->createQuickBonusFill("_blue", 2);
        m_overheadBalloon = balloon;
        m_showsReservationBalloon = true;
        return;
    }
    // Only the reservation balloon goes: later menu and order balloons belong to the road ahead.
    if (m_overheadBalloon && m_showsReservationBalloon) {
        m_overheadBalloon.reset();
        m_showsReservationBalloon = false;
        if (Customer* main = getMain())
            main->removeOverhead(true);
    }
}

void CustomerGroup::stepState(int ms)
{
    if (m_state == STATE_LOOKOUT) {
        // Each lookout tick tries to find a place; success ends this step.
        if (goToPlace())
            return;
        if (m_overheadBalloon && m_showsReservationBalloon)
            m_overheadBalloon->setFillProgress(0.0f, true);
        // The wait starts only when every member's script marks arrivedAtLookout; a member that
        // has not, or has died, holds it back.
        bool arrived = true;
        for (const WeakRef<Customer>& member : m_customers) {
            const Customer* customer = member.peek();
            if (!customer || !customer->getLuaTable()["arrivedAtLookout"].isTrue()) {
                arrived = false;
                break;
            }
        }
        if (arrived)
            setState(STATE_WAITING_AT_LOOKOUT);
    } else if (m_state == STATE_WAITING_AT_LOOKOUT) {
        if (goToPlace())
            return;
        // After the lookout duration the reservation counts as failed; the balloon fills with the
        // fraction of that duration passed, 0.5 at halfway.
        if (m_stateTimer.isExpired())
            onReservationFailed();
        if (m_overheadBalloon && m_showsReservationBalloon)
            m_overheadBalloon->setFillProgress(m_stateTimer.getClampedFraction(), true);
    } else if (m_state == STATE_WALKING_TO_TABLE) {
        const Table* table = getTable();
        // A table whose plates are no longer empty is given up for another one when switching is
        // allowed.
        if (table && table->plateState != Table::PLATES_EMPTY && maySwitchFromDirtyTable)
            findTable();
    } else if (m_state == STATE_WAITING_AT_DIRTY_TABLE) {
        stepDirtyTable();
    } else if (m_state == STATE_THINKING) {
        if (m_stateTimer.isExpired())
            setState(STATE_ORDERING);
    } else if (m_state == STATE_EATING) {
        if (m_stateTimer.isExpired())
            finishEating();
    } else if (m_state == STATE_LOOKING_AT_MIREL) {
        m_stateTimer.update(ms);
        if (m_stateTimer.isExpired()) {
            for (const SmartPtr<Customer>& customer : liveCustomers()) {
                customer->removeAppearance("lookmirel");
                customer->removeAppearance("mirelReact");
            }
            // The look ends without hooks for the transit value.
            m_state = STATE_NONE;
            // With m_state at None, setState neither stores the request again nor skips it as
            // unchanged, so the stored state is entered with its hooks.
            setState(m_previousState);
        }
    } else if (m_state == STATE_LOOKING_FOR_COUNTER_POSITION_TO_PAY) {
        // A group looking for a counter spot tries again on each tick.
        goToCheckout();
    }
}

// ---- moods ----------------------------------------------------------------------------------------

bool CustomerGroup::isChildUpsetNearby() const
{
    // An upset child annoys the guests only while they think, order, eat or pay.
    const Mirel* child = getChild();
    return child && child->getMirelState() == Mirel::STATE_UPSET &&
           isOneOf(m_state, {&STATE_THINKING, &STATE_EATING, &STATE_PAYING, &STATE_ORDERING, &STATE_ORDERING_MENU});
}

bool CustomerGroup::isMoodDropping()
{
    // Checked in order: entertainment or a disabled drop stop it; an upset child nearby drops it
    // even in a calm state or during a story; otherwise a calm state, the child's visit, a story
    // or a finished shift stop it. Without a CorLevel the mood drops.
    if (beingEntertained || !moodDropEnabled)
        return false;
    if (isChildUpsetNearby())
        return true;
    if (isCalmState(m_state) || mirelVisiting)
        return false;
    const Level* level = Level::getLevelPtr();
    if (level && level->getStoryCount() > 0)
        return false;
    const auto* corlevel = dynamic_cast<const CorLevel*>(level);
    return !(corlevel && corlevel->hasShiftFinished());
}

void CustomerGroup::stepMood(int ms)
{
    // Time left in the interval before the step; an infinite timer counts as 0, so it never warns.
    const int32_t before = m_moodTimer.isInfinite() ? 0 : m_moodTimer.getDuration() - m_moodTimer.getTime();
    int32_t step = ms;
    const Mirel* child = getChild();
    // With the child upset, time runs faster by the child's mirelUpsetMultiplier: a 16 ms step at
    // multiplier 3 counts as 48.
    if (child && child->getMirelState() == Mirel::STATE_UPSET)
        step = ms * child->getLuaTable()["mirelUpsetMultiplier"].toInt();
    m_moodTimer.update(step);
    // The warning blinks once per interval, on the step that takes the time left from above 2000
    // ms to 2000 or less: 2100 left and a 200 ms step leave 1900 and blink.
    if (before > HEART_WARNING_MS &&
        (m_moodTimer.isInfinite() || m_moodTimer.getDuration() - m_moodTimer.getTime() <= HEART_WARNING_MS))
        blinkTopHeart();
    // At the interval's end the mood drops by one and the overrun carries into the next interval:
    // duration 10000 and time 10150 leave time 150. The ended interval's duration is read before
    // updateMood, and the next interval's length is set after it.
    if (!m_moodTimer.isInfinite() && m_moodTimer.getTime() >= m_moodTimer.getDuration()) {
        const SmartPtr<CustomerGroup> self(this);
        const int32_t duration = m_moodTimer.getDuration();
        updateMood(-1);
        m_moodTimer.setTime(m_moodTimer.getTime() - duration);
        setNextMoodInterval();
    }
}

void CustomerGroup::blinkTopHeart()
{
    // Walks m_mood siblings along to the top full heart; with fewer hearts than that there is
    // nothing to blink.
    GameNode* heart = m_moodHearts->getFirstChild();
    for (int32_t i = 0; heart && i < m_mood; ++i)
        heart = heart->getSibling();
    if (!heart)
        return;
    const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene("blinkHeart");
    if (!group)
        return;
    auto* settings = dynamic_cast<Sprite*>(heart);
    group->add(addModifierBlink(heart, 100, 100, 0, 0, 10, CurvePair(), 1.0f, 0.3f))
        ->add(makeModifierAlpha(settings, 100, CurvePair(), 1.0f));
    // Held weakly so updateMood can complete the blink when the mood changes.
    m_heartBlink = group;
}

void CustomerGroup::setNextMoodInterval()
{
    Customer* main = getMain();
    if (!main)
        return;
    // The next interval is moodDropTime times a multiplier chosen by situation. In the counter
    // queue it is the main customer's queue multiplier. For a table group it is the table's
    // "<place>MoodDurationMultiplier", or "tableMoodDurationMultiplier" when the place is empty,
    // and a table group without a table keeps the old duration. A counter group elsewhere takes
    // the level's difficulty value. With moodDropTime 8000 and a multiplier of 1.5 the interval is
    // 12000 ms, truncated.
    const auto base = static_cast<float>(numberToInt(main->calcValue("moodDropTime", 0.0f)));
    float multiplier = 0.0f;
    if (m_state == STATE_IN_QUEUE_AT_COUNTER) {
        multiplier = main->calcValue("queueMoodDurationMultiplier", 1.0f);
    } else if (m_groupKind == GROUP_TABLE) {
        Table* table = getTable();
        if (!table)
            return;
        const utf8string key = table->place.empty() ? utf8string("tableMoodDurationMultiplier")
                                                    : table->place + "MoodDurationMultiplier";
        multiplier = table->calcValue(key, 1.0f);
    } else {
        Level* level = Level::getLevelPtr();
        multiplier = level ? level->getDifficultyValue("counterMoodDurationMultiplier", 1.0f, nullptr) : 1.0f;
    }
    m_moodTimer.setDuration(static_cast<int32_t>(base * multiplier));
}

void CustomerGroup::updateMood(int32_t change)
{
    // A warning blink still running is finished at once, so the hearts show the new mood without
    // it.
    if (const std::shared_ptr<Modifier> blink = m_heartBlink.lock())
        AnimTree::completeModifier(blink);
    m_heartBlink.reset();
    const SmartPtr<CustomerGroup> self(this);
    if (change < 0) {
        moodHasDropped = true;
        // A drop while already Angry sends the group away instead: it counts as leaving angry,
        // calls leave(false), and its customers return to their default animation. A drop that
        // only reaches Angry leaves on the next drop.
        if (m_mood == MOOD_ANGRY) {
            // A group already on its way out (or paying) stays at Angry: it is neither sent away
            // again nor counted as lost a second time.
            if (m_hasLeft || m_state == STATE_LEAVING || m_state == STATE_PAYING_ANIMATION)
                return;
            if (CorLevel* level = corLevel())
                ++level->numCustomersLeavesAngry;
            leave(false);
            for (const SmartPtr<Customer>& customer : liveCustomers())
                customer->playDefaultAnimation();
            return;
        }
    }
    // Saturated sum; going above Ecstatic restarts the current interval, so a gain at the top
    // still buys time, and the result is then clamped.
    const int32_t m = saturateToInt(int64_t(m_mood) + change);
    if (m > MOOD_ECSTATIC)
        m_moodTimer.reset();
    m_mood = clampMood(m);
    // The sample plays whenever the resulting mood is Annoyed or Angry, also for a change of 0.
    if (m_mood == MOOD_ANNOYED)
        SpriteExt::playSample("SOUND_CUSTOMER_ANNOYED:sound", 1.0f, 0.0f, 1.0f);
    else if (m_mood == MOOD_ANGRY)
        SpriteExt::playSample("SOUND_CUSTOMER_ANGRY:sound", 1.0f, 0.0f, 1.0f);
    // While paying, the main customer's overhead becomes the pay icon for the new mood.
    if (m_state == STATE_PAYING) {
        Customer* main = getMain();
        const SmartPtr<Sprite> icon = createPayIcon(m_mood);
        auto* iconExt = dynamic_cast<SpriteExt*>(icon.get());
        if (main && iconExt)
            main->setOverhead(SmartPtr<SpriteExt>(iconExt), nullptr, utf8string(), 2);
    }
    // The hearts and the animations follow every change; the animations do so because the mood
    // look is part of their look-up.
    syncMoodHearts();
    for (const SmartPtr<Customer>& customer : liveCustomers())
        customer->replayCurrentAnimation();
}

void CustomerGroup::resetMoodDropTimer()
{
    // Plain moodDropTime, with no place multiplier, started from zero.
    m_moodTimer.setDuration(tuningMs("moodDropTime", 0.0f));
    m_moodTimer.reset();
}

void CustomerGroup::shiftMoodTime(int32_t ms)
{
    const SmartPtr<CustomerGroup> self(this);
    // Moves the mood timer back by ms. A bonus larger than the time spent buys mood steps, each
    // worth a full interval, and a negative ms spends intervals as drops. Duration 10000, time
    // 3000 and ms 15000 give r = -12000, and two gains bring it to 8000; time 9000 and ms -3000
    // give r = 12000, and one drop leaves 2000.
    int32_t r = m_moodTimer.getTime() - ms;
    while (r < 0) {
        // A zero duration would add nothing and never end the loop, so it stops the gains just as
        // the top mood does.
        if (m_mood < MOOD_ECSTATIC && m_moodTimer.getDuration() > 0) {
            updateMood(+1);
            r += m_moodTimer.getDuration();
        } else {
            // Nothing left to gain: the unused bonus is dropped rather than owed back.
            r = 0;
            break;
        }
    }
    // Drops stop at Angry, so a time shift never sends the group away.
    while (m_moodTimer.getDuration() > 0 && r >= m_moodTimer.getDuration() && m_mood > MOOD_ANGRY) {
        updateMood(-1);
        r -= m_moodTimer.getDuration();
    }
    m_moodTimer.setTime(r);
}

void CustomerGroup::stepHearts(int ms, bool dropping)
{
    // The hearts' holder is the table, or the main customer when there is no table or the group is
    // in the counter queue; the hearts hang on the holder's overhead when it has one.
    Object* holder = getTable();
    if (!holder || m_state == STATE_IN_QUEUE_AT_COUNTER)
        holder = getMain();
    SpriteExt* overhead = holder ? holder->getOverhead().get() : nullptr;
    GameNode* anchor = overhead ? static_cast<GameNode*>(overhead) : holder;
    LuaVar heartPos;
    if (anchor)
        heartPos = anchor->getLuaTable()["moodHeartPos"];
    // An overhead without a heart position gets one stored on it, at y = 3 minus the overhead's
    // bounds height: -37 for a height of 40.
    if (overhead && !heartPos.isTrue()) {
        heartPos = overhead->getLuaTable().newTable();
        heartPos["y"] = 3.0f - overhead->getBounds().height;
        overhead->getLuaTable()["moodHeartPos"] = heartPos;
    }
    // Shown while the child visits or while the mood drops outside the counter queue; never while
    // leaving or without an anchor.
    const bool shown = (mirelVisiting || (dropping && m_state != STATE_IN_QUEUE_AT_COUNTER)) && anchor &&
                       m_state != STATE_LEAVING;
    // Alpha moves by 1.0 per second toward shown or hidden: a 16 ms tick changes it by 0.016.
    const float step = static_cast<float>(ms) * 0.001f;
    const float alpha = m_moodHearts->getFullColor().alpha;
    m_moodHearts->setAlpha(std::clamp(shown ? alpha + step : alpha - step, 0.0f, 1.0f));
    if (!shown || m_moodHearts->getFullColor().alpha <= 0.0f)
        return;
    // The row moves only when the anchor or its parent changes, and is filled once on the new
    // anchor.
    if (m_heartsAnchor.peek() != anchor || m_moodHearts->getParent() != anchor) {
        anchor->addChild(m_moodHearts.get());
        m_heartsAnchor.reset(anchor);
        // A change of mood fills the hearts itself; a new anchor only needs them filled once.
        syncMoodHearts();
    }
    Point_t<float> position;
    fieldToVector2(heartPos, position);
    m_moodHearts->setLocation(position.x, position.y);
}

LuaVar CustomerGroup::productSettingsFor(const Customer* customer) const
{
    const Step* step = m_order ? m_order->getCurrentStep() : nullptr;
    const Level* level = Level::getLevelPtr();
    if (!step || step->getDeliveredProductNames().empty() || !level)
        return LuaVar();
    // The customer's index among the live members picks the delivered product, wrapping round:
    // with three customers and two delivered products, the third (index 2) gets the first. A
    // customer outside the group, no current step, nothing delivered or no productSettings give a
    // nil value.
    int32_t k = 0;
    bool found = false;
    for (const WeakRef<Customer>& member : m_customers) {
        const Customer* live = member.peek();
        if (live && live == customer) {
            found = true;
            break;
        }
        if (live)
            ++k;
    }
    if (!found)
        return LuaVar();
    const auto& delivered = step->getDeliveredProductNames();
    const LuaVar settings = level->getLuaTable()["productSettings"].toLuaVar();
    if (!settings.isTable())
        return LuaVar();
    return settings[delivered[k % delivered.size()].name.c_str()].toLuaVar();
}
