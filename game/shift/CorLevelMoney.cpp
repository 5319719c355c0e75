// The level's side of the money: the running checkout and delivery records, the register's use in
// the profile, and the per-frame step of a scripted object that shows itself after a delay.
#include "game/shift/CorLevel.h"

#include "engine/app/Log.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/script/LuaBinding.h"
#include "game/objects/Object.h"
#include "game/progress/CorPlayer.h"
#include "game/progress/CorTrophyManager.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/shift/FloaterSequences.h"

using namespace NX2;

namespace {

constexpr int32_t REGISTER_TROPHY_A = 15;
constexpr int32_t REGISTER_TROPHY_B = 16;

} // namespace

void CorLevel::onCashRegisterStart(Object* registerObject)
{
    // A record still running holds payments nobody has seen yet: they play now, as its end would
    // have played them, rather than vanish.
    if (std::shared_ptr<CheckoutFloaterSequence> running = std::move(runningCheckout)) {
        runningCheckout.reset();
        log("CorLevel: a checkout started while another ran; its payments are shown now");
        running->play(*this, getAnimationRoot("checkout"));
    }
    runningCheckout = std::make_shared<CheckoutFloaterSequence>(registerObject);
}

void CorLevel::onCashRegisterEnd(int32_t registerBonus)
{
    const SmartPtr<CorLevel> self(this);
    // Out of the level before it plays: a payment made from a state hook of the play opens a
    // record of its own instead of growing this one while it is walked.
    if (std::shared_ptr<CheckoutFloaterSequence> running = std::move(runningCheckout)) {
        runningCheckout.reset();
        running->registerBonus = registerBonus;
        running->play(*this, getAnimationRoot("checkout"));
    }
    CorPlayer* player = dynamic_cast<CorPlayer*>(getCurrentPlayer());
    if (!player)
        return;
    player->getGameStatistics().incTimesRegisterUsed();
    if (player->getTrophyManager()) {
        player->checkTrophyGoal(REGISTER_TROPHY_A, true);
        player->checkTrophyGoal(REGISTER_TROPHY_B, true);
    }
}

void CorLevel::beginDeliveryBonuses()
{
    // Another worker's delivery may still be collecting: what it has earned is shown, not dropped.
    if (runningDelivery && runningDelivery->hasBonuses())
        flushDeliveryBonuses();
    runningDelivery = std::make_shared<DeliverFloaterSequence>();
}

DeliverFloaterSequence& CorLevel::deliveryBonuses()
{
    if (!runningDelivery)
        runningDelivery = std::make_shared<DeliverFloaterSequence>();
    return *runningDelivery;
}

void CorLevel::flushDeliveryBonuses()
{
    const SmartPtr<CorLevel> self(this);
    if (std::shared_ptr<DeliverFloaterSequence> running = std::move(runningDelivery)) {
        runningDelivery.reset();
        running->play(*this, getAnimationRoot("delivery"), deliverySoundCounter);
    }
}

void CorLevel::mouseTick(Object* object, int32_t ms)
{
    if (!object)
        return;
    const SmartPtr<Object> held(object);
    object->tick(ms);
    const auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    if (!object->isClickable() || !level || !level->needsToAddLevelTime() || level->isShiftClosed)
        return;
    LuaVar table = object->getLuaTable();
    if (!table.isTable())
        return;
    const LuaVar delay = table["showDelay"].toLuaVar();
    const int32_t left = (delay.isNumber() ? delay.toInt() : 0) - ms;
    table["showDelay"] = left;
    if (left <= 0)
        table["doShow"].call(table);
}
