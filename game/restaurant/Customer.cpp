/*
 * Binds a restaurant guest to its customer group. Setup reads the guest's exit point and overhead
 * offset, and the animation look-up adds the group's mood look and the selection. Work and walk
 * callbacks report to the group. The group is held through a weak reference, so each callback that
 * needs it asks getGroup first and falls back to the plain character, or does nothing, once the
 * group is gone. Walk ends move the group on: reaching a queue spot puts a group walking to the
 * counter into the queue, and a finished walk then seats the customer or brings it to the counter.
 */
#include "game/restaurant/Customer.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/restaurant/Chair.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/restaurant/Station.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/Target.h"

using namespace NX2;

// ---- construction -----------------------------------------------------------------------------------

Customer::Customer()
{
    setLuaClass("Customer");
}

// Copies the base character and every field, the weak group link included, so the clone points at
// the same group without being added to that group's member list.
Customer::Customer(const Customer& other)
    : CorCharacter(other)
    , showCustomerMoodAppearance(other.showCustomerMoodAppearance)
    , noMoreOrderHints(other.noMoreOrderHints)
    , lovesMirelFactor(other.lovesMirelFactor)
    , m_group(other.m_group)
    , m_exit(other.m_exit)
{
}

Customer::~Customer() = default;

// ---- class ------------------------------------------------------------------------------------------

void Customer::registerClass(LuaState* state)
{
    registerLuaClass(state, "Customer", "CorCharacter", &CorCharacter::registerClass, &Customer::exportToLua);
}

void Customer::exportToLua(LuaVar& classTable)
{
    using C = Customer;
    LuaBinder binder(classTable);
    binder.propertyGetter("lovesMirelFactor", [](C* c) { return c->lovesMirelFactor; });
    binder.propertyGetter("group", [](C* c) { return c->getGroup(); });
    binder.guard({"group"});
    binder.propertySetter("lovesMirelFactor", [](C* c, int32_t factor) { c->lovesMirelFactor = factor; });
    binder.propertySetter("showCustomerMoodAppearance", [](C* c, bool on) { c->showCustomerMoodAppearance = on; });
    // Scripts may call it; the mood shows through the animation look-up instead.
    binder.method("updateMoodPointer", [](C*, utf8string) {});
}

void Customer::setup(const LuaVar& description)
{
    CorCharacter::setup(description);
    // Set here rather than at construction: the state's hooks hold the customer, which only its
    // maker may do.
    if (getState().empty())
        setState(STATE_IDLE);
    defaultAnimationEntry().animationName = utf8string();
    replayCurrentAnimation();
    // A description that is not a table keeps the exit at NO_EXIT and leaves the overhead where
    // the base setup put it.
    if (!description.isTable())
        return;
    const LuaVar exit = description["exit"].toLuaVar();
    if (exit.isTable())
        m_exit = luabind::point(exit);
    // The overhead sits orderOffsetY (default 20) from the anchor's y: with the default and an
    // anchor y of 50, the overhead y is 20 - 50 = -30.
    float orderOffsetY = 20.0f;
    description.readFloat("orderOffsetY", orderOffsetY);
    setOverheadPositionY(orderOffsetY - getAnchor().y);
}

// ---- group ------------------------------------------------------------------------------------------

CustomerGroup* Customer::getGroup() const
{
    // peek gives null once the group has been freed, so callers test the result.
    return m_group.peek();
}

void Customer::setGroup(CustomerGroup* group)
{
    m_group.reset(group);
}

SmartPtr<CorCharacter> Customer::clone() const
{
    return SmartPtr<CorCharacter>(new Customer(*this));
}

// ---- look ---------------------------------------------------------------------------------------------

Point_t<float> Customer::getFloaterPosition() const
{
    if (const Station* station = getStation())
        return station->getFloaterPosition();
    return CorCharacter::getFloaterPosition();
}

void Customer::getAnimationCandidates(const utf8string& name, CandidateList& candidates)
{
    CorCharacter::getAnimationCandidates(name, candidates);
    const CustomerGroup* group = getGroup();
    if (showCustomerMoodAppearance && group) {
        LuaState* state = getLuaTable().getState();
        if (state && state->getLuaState()) {
            LuaVar globals = state->getGlobals();
            // A missing global is created as an empty table first, so the indexing below always
            // has a table to read from.
            if (globals["moodAppearances"].isNil())
                globals["moodAppearances"].setNewTable();
            // Lua arrays start at 1, so mood m reads entry m + 1.
            const utf8string look = globals["moodAppearances"].toLuaVar()[group->getMood() + 1].toString();
            candidates.items.push_back(AnimationCandidate{look, MOOD_WORTH});
        }
    }
    // Pushed after the mood look, with the larger worth (256 against 2).
    if (isSelected())
        candidates.items.push_back(AnimationCandidate{"selected", SELECTED_WORTH});
}

void Customer::setSelected(bool selected)
{
    // An unchanged selection returns early, so no animation restarts.
    if (selected == isSelected())
        return;
    CorCharacter::setSelected(selected);
    const Animation& current = getCurrentAnimationEntry();
    playAnimation(current.animationName, current.cycles, -1, Animation::STAY, false);
}

// ---- work and walks ---------------------------------------------------------------------------------

bool Customer::onWorkStart(WorkTask* task)
{
    // A customer in a group takes the work itself and skips the base handler; only a customer
    // without a group uses the character's own start.
    if (getGroup()) {
        // What the delivery earns is collected from here to the work's end.
        if (auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr()))
            level->beginDeliveryBonuses();
        return true;
    }
    return CorCharacter::onWorkStart(task);
}

void Customer::onWorkFinish(WorkTask* task)
{
    // The finished work counts as a delivery to the group; without a group nothing happens, not
    // even the base handler.
    if (CustomerGroup* group = getGroup())
        group->receiveDelivery(task);
}

void Customer::onArrived()
{
    // The base arrival runs first; only a group walking to the counter, from its table or straight
    // in, becomes queued here.
    CorCharacter::onArrived();
    CustomerGroup* group = getGroup();
    if (group && (group->isState(CustomerGroup::STATE_WALKING_TO_COUNTER_FROM_TABLE) ||
                  group->isState(CustomerGroup::STATE_WALKING_TO_COUNTER)))
        group->setState(CustomerGroup::STATE_IN_QUEUE_AT_COUNTER);
}

void Customer::onWalkFinished(const Target& target)
{
    // A strong reference keeps the group alive while its callbacks run, since they may change or
    // end it.
    const SmartPtr<CustomerGroup> group(getGroup());
    if (!group)
        return;
    // The target sprite is passed as a chair only when it is one; otherwise the group receives
    // null.
    if (group->isWalkingToTable())
        group->onCustomerAtChair(this, dynamic_cast<Chair*>(target.getSprite()));
    else if (group->isState(CustomerGroup::STATE_IN_QUEUE_AT_COUNTER))
        group->onAtCounter(this);
}
