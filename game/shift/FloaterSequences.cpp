/*
 * Turns the money earned at checkout and delivery into chains of BonusFloaters that play on a
 * modifier root, grouped in a FloaterSequence added to the level's fade layer. Callers first
 * collect amounts for each customer group or node, then call play. Each createFloater call
 * receives the modifier returned by the previous one, which links the floaters of one play in
 * order. Layout descriptions and the scale function come from script globals read on every play.
 * Delivery play takes all its records out, so each one plays once; checkout play leaves its
 * entries in place.
 */
#include "game/shift/FloaterSequences.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "game/feedback/BonusFloater.h"
#include "game/feedback/FloaterSequence.h"
#include "game/level/Layer.h"
#include "game/objects/Character.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/shift/CorLevel.h"

#include <algorithm>
#include <cmath>

using namespace NX2;

namespace {

LuaVar globalValue(const char* name)
{
    LuaState* state = LuaState::getMain();
    // Reads from the main Lua state and answers a nil LuaVar when that state is missing.
    return state && state->getLuaState() ? state->getGlobals()[name].toLuaVar() : LuaVar();
}

LuaVar fieldOf(const LuaVar& table, const char* key)
{
    // A non-table answers nil, so field reads chained through missing parts stay harmless.
    return table.isTable() ? table[key].toLuaVar() : LuaVar();
}

// The scale the scripts give an amount; 0 when the function is missing or answers no number.
float scaleFor(const LuaVar& interpolate, const LuaVar& description, int32_t amount)
{
    if (!interpolate.isFunction())
        return 0.0f;
    // The script function receives the description's scales table and the integer amount.
    const LuaVar scale = interpolate.call(fieldOf(description, "scales"), static_cast<int>(amount));
    return scale.isNumber() ? scale.toFloat() : 0.0f;
}

// Half the game window's units: where an amount without a place of its own floats.
Point_t<float> screenCentre()
{
    Application* app = Application::getInstance();
    const GameWindow* window = app ? app->getGameWindow() : nullptr;
    if (!window)
        return {0.0f, 0.0f};
    return {window->getUnitWidth() * 0.5f, window->getUnitHeight() * 0.5f};
}

// A sequence made from the description, removed in time on the root, in the level's fade layer.
SmartPtr<FloaterSequence> makeSequence(CorLevel& level, const LuaVar& description,
                                       const std::shared_ptr<Modifier>& root)
{
    SmartPtr<FloaterSequence> sequence(new FloaterSequence(description));
    sequence->scheduleRemoval(root);
    if (Layer* layer = level.getFadeLayer())
        layer->addChild(sequence.get());
    return sequence;
}

void place(BonusFloater& floater, const Point_t<float>& at)
{
    floater.setX(at.x);
    floater.setY(at.y);
}

} // namespace

// ---- checkout -------------------------------------------------------------------------------------------------

CheckoutFloaterSequence::CheckoutFloaterSequence(SpriteExt* object) : registerObject(object) {}

void CheckoutFloaterSequence::set(CustomerGroup* group, int32_t money, int32_t choiceTip)
{
    if (!group)
        return;
    for (int32_t i = entries.size() - 1; i >= 0; --i) {
        if (entries[i].group.get() == group) {
            entries[i].money = money;
            entries[i].choiceTip = choiceTip;
            return;
        }
    }
    entries.push_back(CheckoutEntry{SmartPtr<CustomerGroup>(group), money, choiceTip});
}

bool CheckoutFloaterSequence::hasEntryFor(const CustomerGroup* group) const
{
    return std::any_of(entries.begin(), entries.end(),
                       [group](const CheckoutEntry& entry) { return entry.group.get() == group; });
}

void CheckoutFloaterSequence::play(CorLevel& level, const std::shared_ptr<Modifier>& root)
{
    if (!root)
        return;
    const LuaVar description = globalValue("checkoutSequence");
    const LuaVar checkout = fieldOf(description, "checkout");
    const LuaVar choiceTip = fieldOf(description, "checkoutChoiceTip");
    const LuaVar registerDescription = fieldOf(description, "register");
    const LuaVar interpolate = globalValue("getInterpolatedEmbedValueByValue");

    const SmartPtr<FloaterSequence> sequence = makeSequence(level, description, root);
    std::shared_ptr<Modifier> anchor = root;
    // One counter runs through every floater of this play and is passed by pointer, so each
    // floater can advance it.
    int32_t soundCounter = 1;
    // The entries are walked by index: a state hook below may pay for another group, which opens
    // a record of its own, never this one.
    for (int32_t i = 0; i < entries.size(); ++i) {
        // The entry is copied rather than referenced, so entries growing during setState cannot
        // leave it dangling.
        const CheckoutEntry entry = entries[i];
        const SmartPtr<CustomerGroup> group = entry.group;
        group->setState(CustomerGroup::STATE_PAYING_ANIMATION);
        const SmartPtr<Customer> main(group->getMain());
        // A group without a main customer has its floaters placed at the screen's centre.
        const Point_t<float> at = main ? main->getFloaterPosition() : screenCentre();
        const float scale = scaleFor(interpolate, checkout, entry.money);

        SmartPtr<BonusFloater> money(new BonusFloater(&level));
        money->setScale({scale, scale});
        anchor = money->createFloater(checkout, anchor, entry.money, {}, &soundCounter, entry.money, group->getMood());
        sequence->addFloater(money, i);
        place(*money, at);

        if (entry.choiceTip > 0) {
            SmartPtr<BonusFloater> tip(new BonusFloater(&level));
            tip->setScale({scale, scale});
            // The tip is anchored on the root rather than on the money floater, yet the modifier
            // it returns still becomes the next link.
            anchor = tip->createFloater(choiceTip, root, entry.choiceTip, {}, &soundCounter, entry.choiceTip, 1);
            sequence->addFloater(tip, i);
            place(*tip, at);
        }

        const WeakRef<CustomerGroup> leaving(group.get());
        // The group leaves once its last floater's anchor is reached. The weak reference skips a
        // group that was destroyed in the meantime.
        anchor->add(makeModifierFunction([leaving] {
            if (const SmartPtr<CustomerGroup> paid = leaving.lock())
                paid->leaveNow();
        }));
        const WeakRef<Customer> payer(main.get());
        // Removing the overhead hangs directly on the root, not on the chain.
        root->add(makeModifierFunction([payer] {
            if (const SmartPtr<Customer> customer = payer.lock())
                customer->removeOverhead(true);
        }));
    }

    // The register bonus comes after every group, carries the entry count and uses group index -1
    // in the sequence.
    if (registerBonus > 0) {
        const float scale = scaleFor(interpolate, registerDescription, registerBonus);
        SmartPtr<BonusFloater> bonus(new BonusFloater(&level));
        bonus->setScale({scale, scale});
        bonus->createFloater(registerDescription, anchor, 0, {registerBonus}, &soundCounter, -1, entries.size());
        sequence->addFloater(bonus, -1);
        place(*bonus, registerObject ? registerObject->getFloaterPosition() : screenCentre());
    }
}

// ---- delivery -------------------------------------------------------------------------------------------------

DeliverFloaterSequence::DeliverFloaterSequence()
{
    records.reserve(100);
}

DeliveryBonusRecord& DeliverFloaterSequence::findOrAddRecord(GameNode* node)
{
    // Matches records by comparing node pointers without locking them, and appends a new record
    // when no record matches.
    for (DeliveryBonusRecord& record : records) {
        if (record.node.peek() == node)
            return record;
    }
    records.push_back(DeliveryBonusRecord{WeakRef<GameNode>(node), {}});
    records.back().bonuses.reserve(100);
    return records.back();
}

void DeliverFloaterSequence::addFullOrderBonus(CustomerGroup* group, int32_t money, int32_t productCount)
{
    // The product count is stored as the bonus's float count.
    findOrAddRecord(group).bonuses.push_back(
        DeliveryBonus{DeliveryBonus::FULL_ORDER, money, static_cast<float>(productCount)});
}

void DeliverFloaterSequence::addChainBonus(CustomerGroup* group, int32_t money, int32_t chainLength)
{
    findOrAddRecord(group).bonuses.push_back(DeliveryBonus{DeliveryBonus::CHAIN, money, static_cast<float>(chainLength)});
}

bool DeliverFloaterSequence::hasBonuses() const
{
    return std::any_of(records.begin(), records.end(),
                       [](const DeliveryBonusRecord& record) { return !record.bonuses.empty(); });
}

namespace {

// Over the group's main customer, else over the node itself, else at the heroine; with neither
// (a group without customers, a level without heroine) the screen's centre.
Point_t<float> deliveryPosition(GameNode* node)
{
    if (auto* group = dynamic_cast<CustomerGroup*>(node)) {
        if (const Customer* main = group->getMain())
            return main->getFloaterPosition();
        return screenCentre();
    }
    if (const auto* sprite = dynamic_cast<SpriteExt*>(node))
        return sprite->getFloaterPosition();
    if (node)
        return node->getScreenCenter();
    if (const Character* hero = Level::getCurrentHero())
        return hero->getScreenLocation();
    return screenCentre();
}

} // namespace

void DeliverFloaterSequence::play(CorLevel& level, const std::shared_ptr<Modifier>& root, int32_t& soundCounter)
{
    if (!root)
        return;
    const LuaVar description = globalValue("deliverSequence");
    const LuaVar fullOrder = fieldOf(description, "fullOrder");
    const LuaVar combo = fieldOf(description, "deliverCombo");
    const SmartPtr<FloaterSequence> sequence = makeSequence(level, description, root);
    std::shared_ptr<Modifier> anchor = root;
    // The records are moved out and cleared, so bonuses added while this sequence plays go into a
    // fresh list. The sound counter belongs to the caller, so sounds continue across sequences.
    const NXVector<DeliveryBonusRecord> played = std::move(records);
    records.clear();
    // Record k is 1-based here and is used as the sequence's group index.
    for (int32_t k = 1; k <= played.size(); ++k) {
        const DeliveryBonusRecord& record = played[k - 1];
        // A node that has since gone locks to null, and deliveryPosition then falls back to the
        // heroine or the screen's centre.
        const SmartPtr<GameNode> node = record.node.lock();
        const Point_t<float> at = deliveryPosition(node.get());
        NXVector<int32_t> chain;
        int32_t longest = 0;
        // Each full-order bonus gets its own floater. All chain bonuses of a record merge into one
        // combo floater after them: chains (30, length 3) and (10, length 5) give one combo with
        // values {10, 30} and longest 5.
        for (const DeliveryBonus& bonus : record.bonuses) {
            if (bonus.kind == DeliveryBonus::CHAIN) {
                chain.push_back(bonus.value);
                longest = std::max(longest, numberToInt(bonus.count));
                continue;
            }
            SmartPtr<BonusFloater> floater(new BonusFloater(&level));
            anchor = floater->createFloater(fullOrder, anchor, 0, {bonus.value}, &soundCounter, -1, -1);
            sequence->addFloater(floater, k);
            place(*floater, at);
        }
        if (chain.empty())
            continue;
        std::sort(chain.begin(), chain.end());
        SmartPtr<BonusFloater> floater(new BonusFloater(&level));
        anchor = floater->createFloater(combo, anchor, 0, chain, &soundCounter, longest, -1);
        sequence->addFloater(floater, k);
        place(*floater, at);
    }
}
