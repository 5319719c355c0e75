#pragma once
// A party of customers that arrives, waits, eats and pays as one. The group shares one mood, one
// order, one table or counter place and a named state: a text that scripts read and set, and of
// whose every change both the group's own table and the level's table hear. Each frame the group
// advances the timer of its state, runs the state's step, lets its mood fall while waiting annoys
// it, and fades five hearts over its table (or its main customer) in and out.
//
// Groups are made by the level's scripts as children of the level node, so they tick with the level
// and stand still while it is paused. The customers are level objects the group refers to weakly;
// the first live one is the main customer, through whom tuning values are read.

#include "engine/app/NXVector.h"
#include "engine/app/utf8string.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/RefCount.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/Timer.h"

#include <cstdint>
#include <memory>

namespace NX2 {
class Sprite;
} // namespace NX2

class Animation;
class Chair;
class Customer;
class Mirel;
class Object;
class Order;
class OrderBalloon;
class Step;
class Table;
class WorkTask;

class CustomerGroup : public NX2::GameNode {
public:
    using CustomerGroupFactory = NX2::NodeFactoryOf<CustomerGroup>;

    enum eGroupKind : int32_t { GROUP_COUNTER = 0, GROUP_TABLE = 1 };

    static constexpr int32_t MOOD_ANGRY = 0;
    static constexpr int32_t MOOD_ANNOYED = 1;
    static constexpr int32_t MOOD_NORMAL = 2;
    static constexpr int32_t MOOD_HAPPY = 3;
    static constexpr int32_t MOOD_ECSTATIC = 4;
    static constexpr int32_t HEART_COUNT = 5;

    // The state names, in their fixed order.
    static const NX2::utf8string STATE_NONE;
    static const NX2::utf8string STATE_ENTERED;
    static const NX2::utf8string STATE_LOOKOUT;
    static const NX2::utf8string STATE_WAITING_AT_LOOKOUT;
    static const NX2::utf8string STATE_WALKING_TO_TABLE;
    static const NX2::utf8string STATE_WAITING_AT_DIRTY_TABLE;
    static const NX2::utf8string STATE_IDLING_AT_TABLE;
    static const NX2::utf8string STATE_ORDERING_MENU;
    static const NX2::utf8string STATE_THINKING;
    static const NX2::utf8string STATE_ORDERING;
    static const NX2::utf8string STATE_EATING;
    static const NX2::utf8string STATE_LOOKING_FOR_COUNTER_POSITION_TO_PAY;
    static const NX2::utf8string STATE_WALKING_TO_COUNTER_FROM_TABLE;
    static const NX2::utf8string STATE_WALKING_TO_COUNTER;
    static const NX2::utf8string STATE_IN_QUEUE_AT_COUNTER;
    static const NX2::utf8string STATE_PAYING;
    static const NX2::utf8string STATE_PAYING_ANIMATION;
    static const NX2::utf8string STATE_LEAVING;
    static const NX2::utf8string STATE_RETURNING_TO_SEAT;
    static const NX2::utf8string STATE_LOOKING_AT_MIREL;

    CustomerGroup();
    // The hearts and every live customer go with the group.
    ~CustomerGroup() override;

    // Declares "GameNode" first when missing, then "CustomerGroup" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The node's keys, then the kind, the customers (an empty group goes unless it is allowed),
    // the start mood, the first mood interval, the table-group count and the menu step.
    void setup(const NX2::LuaVar& description) override;
    // A group that goes away holding a table lets go of it: nothing else would free the table.
    void setObsolete(bool obsolete) override;
    // Dead customers out, the state timer, the reservation balloon, the state's step, the mood
    // drop and the hearts.
    void tick(int ms) override;

    // ---- the group's own operations, in the order subclasses know them
    // Only while Entered: the lookout, the clock sprite's farewell, the level's clock exclamation.
    virtual void onInitialized();
    virtual void calculateChoiceBonus(const std::shared_ptr<Order>& order);
    virtual NX2::SmartPtr<NX2::Sprite> createPayIcon(int32_t mood);
    virtual bool isMoodDropping();
    // Completes this group's heart blink, then moves the mood; a fall from Angry sends the group away.
    virtual void updateMood(int32_t change);
    virtual void addBonusMoney(int32_t count, int32_t unused, Step* step);
    virtual void onStateLeave(const NX2::utf8string& state);
    virtual void onStateEnter(const NX2::utf8string& state);
    // Moves a requested place into place ("done" marks it used) and answers whether the group is a
    // counter group.
    virtual bool resolvePlace();
    virtual void createOrderOverhead(bool withSound);
    virtual bool hasNoTable();
    virtual bool canSitAt(Table* table);
    virtual bool leavesIfArrivingAngry();
    virtual void onAllArrivedAtTable();
    virtual NX2::utf8string getEntertainAnimation();
    virtual void leaveNow();
    // A group leaves once: a later call changes nothing and answers false, so no departure is
    // counted twice.
    virtual bool leave(bool served);
    virtual void onSeated();
    virtual void generateOrder();
    virtual bool setBeingEntertained(bool entertained);
    virtual bool isWalkingToTable();
    virtual bool hasTable();
    virtual void giveUpDirtyTable();
    virtual void onReservationFailed();
    virtual void playSpecialTreatBlast(const NX2::utf8string& product, int32_t extraMood);
    virtual void onOrderDelivered(int32_t count);

    // ---- the state machine
    // While looking at the child any other state only becomes the one to return to; the same
    // state again does nothing; else the leave and enter methods of the group's table run.
    void setState(const NX2::utf8string& name);
    const NX2::utf8string& getState() const { return m_state; }
    const NX2::utf8string& getPreviousState() const { return m_previousState; }
    bool isState(const NX2::utf8string& name) const { return m_state == name; }

    // ---- members, place and table
    // Appends the customer (its table to the Lua list), points it at the group and, for the first
    // one, sets the first mood interval.
    void addCustomer(Customer* customer);
    // The first member while it lives; null otherwise.
    Customer* getMain() const;
    const NX2::NXVector<NX2::WeakRef<Customer>>& getCustomers() const { return m_customers; }
    // The live members, in order, held while the caller walks them: hooks may kill customers.
    NX2::NXVector<NX2::SmartPtr<Customer>> liveCustomers() const;
    // The table, else the main customer, else null.
    Object* getOverheadObject() const;
    Table* getTable() const;
    void assignTable(Table* table);
    void releaseTable();
    bool goToPlace();
    // The fitting free table with the fewest chairs, drawn from a shuffled list.
    bool findTable();
    // The main customer queues at the checkout desk; false while it has no free place.
    bool goToCheckout();
    void cancelWalkToTable();
    bool hasReservation() const;
    int32_t getGroupKind() const { return m_groupKind; }
    const NX2::utf8string& getPlace() const { return m_place; }
    NX2::utf8string getTablePlace() const;
    Mirel* getChild() const;

    // ---- the child's visits (CustomerGroupMirel.cpp)
    // The guests turn to the child (all of them when seated, else all but the main one) with the
    // visit's reaction, and the group looks at her for her "customersLookAtMirelDuration".
    void lookAtMirel(const NX2::LuaVar& settings, int32_t reaction);
    // Heart i shows while i <= mood. While the child is with the group, or crying, each heart
    // gained or lost shows an icon and plays a sound; otherwise the hearts change silently.
    void syncMoodHearts();
    // OrderingMenu, Thinking, Ordering or Eating.
    bool isBusyAtTable() const;
    bool isAnyCustomerSeated() const;

    // ---- the road: seating, ordering, eating, checkout and leaving
    // The worker's tray hands over what the current step wants (only while the group orders),
    // then the level plays the delivery's bonuses in every case.
    void receiveDelivery(WorkTask* task);

    // ---- money (CustomerGroupMoney.cpp)
    // Money by mood and products plus the tip by mood and place go into the level's checkout
    // record (one of its own when none runs); a group that owes nothing leaves at once. A group
    // already paid (PayingAnimation, Leaving) pays nothing again.
    void handleCustomerPay();
    // The key's base value plus, from mood Normal up, the value of the key followed by the mood.
    int32_t calculateTipScore(const NX2::utf8string& key) const;
    // The delivered products' choice tips; 0 below mood Normal.
    int32_t calculateChoiceTipScore() const;
    // A one-slot balloon showing the mood's frame of the pay icon.
    static NX2::SmartPtr<OrderBalloon> makePayIcon(int32_t mood);
    void onCustomerAtChair(Customer* customer, Chair* chair);
    void onAtCounter(Customer* customer);
    void walkToTable();
    void seatCustomers();
    void createOrderBalloon();
    int32_t getOrderSlotCount() const;
    void removeOverheadBalloon();
    void doThinkingAppearance();
    void playAnimationOnCustomers(const Animation& animation, const NX2::utf8string& frameTimeKey);
    void onStepDone();
    void playConsumeAnimation();
    void finishBeingEntertained();
    bool hasLeft() const { return m_hasLeft; }

    // ---- moods
    int32_t getMood() const { return m_mood; }
    bool isChildUpsetNearby() const;
    void resetMoodDropTimer();
    // Turns a time bonus into mood: whole intervals gained raise it, time owed beyond one lowers it.
    void shiftMoodTime(int32_t ms);
    // The main customer's "moodDropTime" times the first interval's multiplier of the group's kind.
    void setFirstMoodInterval();

    Timer& getStateTimer() { return m_stateTimer; }
    Timer& getMoodTimer() { return m_moodTimer; }
    NX2::Sprite* getMoodHearts() const { return m_moodHearts.get(); }
    OrderBalloon* getOverheadBalloon() const { return m_overheadBalloon.get(); }
    const std::shared_ptr<Order>& getOrder() const { return m_order; }
    void setOrder(std::shared_ptr<Order> order) { m_order = std::move(order); }

    bool mirelVisited = false;
    bool mirelVisiting = false;
    bool moodHasDropped = false;
    bool maySwitchFromDirtyTable = true;
    bool beingEntertained = false;
    bool moodDropEnabled = true;
    NX2::utf8string preferedPlace;
    NX2::utf8string entranceDeskName;
    NX2::utf8string checkoutDeskName;
    bool skipRegister = false;
    bool leavesServed = false;
    bool persistent = true;

    // The level's "productSettings" entry of the product the customer was served in the current
    // step: delivered product k modulo the number delivered, k the customer's place among the live
    // customers. Nil without an order, a current step, a delivery or a live customer.
    NX2::LuaVar productSettingsFor(const Customer* customer) const;


private:
    // A level hook of the group's states, only when the level's table holds something callable.
    void callLevelHook(const char* hook, const NX2::utf8string& state);
    // The main customer's tuning value as whole milliseconds (the default without one).
    int32_t tuningMs(const char* key, float defaultValue) const;
    float tuning(const NX2::utf8string& key, float defaultValue) const;
    // Starts a timed state: a new duration from the main customer, elapsed 0.
    void startStateTimer(const char* key, float defaultValue);
    void stepReservationBalloon();
    void stepState(int ms);
    void stepMood(int ms);
    void stepHearts(int ms, bool dropping);
    void setNextMoodInterval();
    // Angry, away, and the level told of a failed reservation.
    void giveUp();
    // False when the group found no row of spots and left.
    bool enterLookout();
    void stepDirtyTable();
    void enterEating();
    void finishEating();
    void enterLookingForCheckout();
    void enterPaying();
    void enterLeaving();
    void blinkTopHeart();
    void setOrderValue(const NX2::LuaVar& value);
    void setTableValue(const NX2::LuaVar& value);
    void writeCustomerList();

    NX2::SmartPtr<NX2::Sprite> m_moodHearts;
    NX2::WeakRef<Mirel> m_child;
    NX2::SmartPtr<OrderBalloon> m_overheadBalloon;
    Timer m_moodTimer;
    int32_t m_mood = MOOD_HAPPY;
    NX2::utf8string m_state = STATE_ENTERED;
    NX2::utf8string m_previousState;
    NX2::NXVector<NX2::WeakRef<Customer>> m_customers;
    int32_t m_groupKind = GROUP_TABLE;
    NX2::utf8string m_place;
    std::shared_ptr<Order> m_order;
    // Weak: a table that goes first leaves the group without one.
    NX2::WeakRef<Table> m_table;
    Timer m_stateTimer;
    // This group's own heart blink, completed when the mood changes.
    std::weak_ptr<NX2::Modifier> m_heartBlink;
    // The anchor the hearts were last attached to: they are attached again only on a change.
    NX2::WeakRef<NX2::GameNode> m_heartsAnchor;
    // The overhead balloon is the reservation balloon, which the group drops once it stops waiting.
    bool m_showsReservationBalloon = false;
    bool m_hasLeft = false;
};
