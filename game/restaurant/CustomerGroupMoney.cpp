// The money side of a customer group: what a delivery hands it (products, special treats, choice
// tips and time bonuses), the delivery bonuses it earns, and what it pays at the checkout, with
// the pay icon that shows its mood at the register.
#include "game/restaurant/CustomerGroup.h"

#include "engine/script/LuaVar.h"
#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaState.h"
#include "engine/widgets/AnchorPoint.h"
#include "game/feedback/Effects.h"
#include "game/level/Layer.h"
#include "game/orders/Order.h"
#include "game/orders/OrderBalloon.h"
#include "game/orders/Tray.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/Table.h"
#include "game/shift/CorLevel.h"
#include "game/shift/FloaterSequences.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/WorkTask.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace NX2;

namespace {

const char* const MOOD_NAMES[] = {"Angry", "Annoyed", "Normal", "Happy", "Ecstatic"};

const char* moodName(int32_t mood)
{
    // The mood is clamped into the named range before indexing, so a mood outside it reads the
    // name at the nearest end.
    return MOOD_NAMES[std::clamp(mood, CustomerGroup::MOOD_ANGRY, CustomerGroup::MOOD_ECSTATIC)];
}

CorLevel* corLevel()
{
    // Null when there is no level or the level is not a CorLevel; callers test for it.
    return dynamic_cast<CorLevel*>(Level::getLevelPtr());
}

ResourceManager* resources()
{
    Application* app = Application::getInstance();
    return app ? app->getResourceManager() : nullptr;
}

int32_t truncated(float value)
{
    return numberToInt(value);
}

} // namespace

// ---- what the group pays -------------------------------------------------------------------------------------

int32_t CustomerGroup::calculateTipScore(const utf8string& key) const
{
    // The base amount under the key plus, from MOOD_NORMAL up, an amount under the key with the
    // mood's name appended: for "tip" at Happy that is tip + tipHappy, while Annoyed and Angry get
    // the base alone.
    const int32_t base = truncated(tuning(key, 0.0f));
    const int32_t extra = m_mood >= MOOD_NORMAL ? truncated(tuning(key + moodName(m_mood), 0.0f)) : 0;
    return base + extra;
}

int32_t CustomerGroup::calculateChoiceTipScore() const
{
    if (!m_order || m_mood < MOOD_NORMAL)
        return 0;
    int32_t sum = 0;
    for (const std::shared_ptr<Step>& step : m_order->getSteps()) {
        for (const ProductEntry& entry : step->getDeliveredProductNames()) {
            // Sums the tip bonuses of every product delivered over all steps; bonuses below 1 add
            // nothing, so bonuses of 2, 0 and 3 give 5.
            if (entry.tipBonus >= 1)
                sum += entry.tipBonus;
        }
    }
    return sum;
}

void CustomerGroup::handleCustomerPay()
{
    // A group pays once: its floaters may still be playing, and a second payment would credit it twice.
    if (m_state == STATE_PAYING_ANIMATION || m_state == STATE_LEAVING) {
        log("CustomerGroup: a group in " + m_state + " was asked to pay again; ignored");
        return;
    }
    // Keeps the group alive while the checkout calls below, or leaveNow, run.
    const SmartPtr<CustomerGroup> self(this);
    CorLevel* level = corLevel();

    int32_t money = 0;
    // The number of products in the order times the per-product rate for the mood: 3 products at a
    // moneyPerProductHappy of 10 give 30.
    if (m_order)
        money = m_order->countProducts() * truncated(tuning(utf8string("moneyPerProduct") + moodName(m_mood), 0.0f));

    // Counted on the group's first payment; paying again within one checkout only updates its entry.
    const bool firstPayment = !(level && level->runningCheckout && level->runningCheckout->hasEntryFor(this));
    if (level && firstPayment) {
        ++level->groupsPaid;
        // Angry groups raise groupsPaid but none of the mood tallies.
        switch (m_mood) {
        case MOOD_ANNOYED: ++level->checkoutAnnoyed; break;
        case MOOD_NORMAL: ++level->checkoutNeutral; break;
        case MOOD_HAPPY: ++level->checkoutHappy; break;
        case MOOD_ECSTATIC: ++level->checkoutEcstatic; break;
        default: break;
        }
    }

    int32_t tip = calculateTipScore("tip");
    if (tip != 0) {
        utf8string place = m_groupKind == GROUP_TABLE ? "table" : "counter";
        // A table's own place overrides the kind's default, and the multiplier key is the place
        // followed by TipMultiplier, defaulting to 1: a tip of 5 with a tableTipMultiplier of 1.5
        // becomes 7.5, then an integer.
        if (const Table* table = getTable(); table && !table->place.empty())
            place = table->place;
        tip = truncated(static_cast<float>(tip) * tuning(place + "TipMultiplier", 1.0f));
    }
    const int32_t choiceTip = calculateChoiceTipScore();

    // When no checkout is running, this payment opens one and closes it at the end with
    // onCashRegisterEnd, so the group is still credited within a checkout of its own.
    const bool opensCheckout = level && !level->runningCheckout;
    if (opensCheckout)
        level->onCashRegisterStart(nullptr);
    // A group whose money and tip add up to zero leaves served at once; a choice tip alone does
    // not keep it at the register.
    if (money + tip != 0) {
        if (level && level->runningCheckout)
            level->runningCheckout->set(this, money + tip, choiceTip);
    } else {
        leaveNow();
    }
    if (opensCheckout)
        level->onCashRegisterEnd(0);
}

SmartPtr<OrderBalloon> CustomerGroup::makePayIcon(int32_t mood)
{
    SmartPtr<OrderBalloon> icon(new OrderBalloon(1, 6));
    ResourceManager* manager = resources();
    const std::shared_ptr<Image> image = manager ? manager->getImage("pay_icon:icons") : nullptr;
    const SmartPtr<Sprite> slot = icon->addSlot(image);
    if (slot)
        slot->setFrame(std::clamp(mood - 1, 0, 3));
    icon->setSlotSpacing(96, 64);
    icon->update(1);
    return icon;
}

SmartPtr<Sprite> CustomerGroup::createPayIcon(int32_t mood)
{
    const SmartPtr<OrderBalloon> icon = makePayIcon(mood);
    // A silver coin marks a positive choice tip; it is added as a child of the first slot's sprite
    // at a fixed position, and left out when the balloon has no slot.
    if (calculateChoiceTipScore() >= 1 && !icon->getSlotSprites().empty()) {
        ResourceManager* manager = resources();
        SmartPtr<Sprite> coin(new Sprite(manager ? manager->getImage("silvercoin:icons") : nullptr, 37.42f, 26.3f));
        coin->setAnchorType(AnchorPoint::CENTER);
        icon->getSlotSprites()[0]->addChild(coin.get());
    }
    // Returned as a plain Sprite; enterPaying casts it back to SpriteExt before setting it as an
    // overhead.
    return SmartPtr<Sprite>(icon.get());
}

// ---- what a delivery brings ---------------------------------------------------------------------------------

void CustomerGroup::addBonusMoney(int32_t count, int32_t, Step* step)
{
    CorLevel* level = corLevel();
    if (!level)
        return;
    // A step completed after another worker's delivery played the record collects into a new one,
    // which this delivery's flush plays.
    DeliverFloaterSequence& bonuses = level->deliveryBonuses();
    // A full-order bonus needs more than one product delivered at once covering the step's whole
    // original list: delivering 3 products of a 3-product step records the bonus with a count of
    // 3, while a single product never earns it.
    if (count > 1 && step && count >= step->getOriginalProductNames().size()) {
        bonuses.addFullOrderBonus(this, level->getDifficultyValueInt("moneyFullOrderAtOncePerProduct", 0, nullptr),
                                  step->getOriginalProductNames().size());
        ++level->fullOrderAtOnce;
    }
    // onOrderDelivered raises customerChainLength only after calling this, so the first delivery
    // of a chain earns nothing, and a length of 2 reads moneyCustomerChain3 with n = 3.
    if (level->customerChainLength > 0) {
        const int32_t n = level->customerChainLength + 1;
        const utf8string key = utf8string("moneyCustomerChain") + std::to_string(n).c_str();
        bonuses.addChainBonus(this, level->getDifficultyValueInt(key, 0, nullptr), n);
        ++level->customerChains;
    }
}

void CustomerGroup::receiveDelivery(WorkTask* task)
{
    const SmartPtr<CustomerGroup> self(this);
    CorLevel* level = corLevel();
    // A group looking at the child is judged by the state it had before the look, so deliveries
    // still land during it.
    const utf8string state = m_state == STATE_LOOKING_AT_MIREL ? m_previousState : m_state;
    if (state == STATE_ORDERING || state == STATE_ORDERING_MENU) {
        NXVector<SmartPtr<Sprite>> icons;
        NXVector<ProductEntry> entries;
        NXVector<utf8string> names;
        Actor* actor = task ? task->getActor() : nullptr;
        auto* worker = dynamic_cast<Object*>(actor);
        if (m_order && m_order->getCurrentStep()) {
            Tray* tray = level ? level->getTray(worker) : nullptr;
            if (tray) {
                // deliverProduct fills icons and entries with what was taken; when it did not
                // handle them itself, the tray sends those products toward the group's overhead
                // object.
                const bool handled = m_order->deliverProduct(luaTable, icons, entries, tray);
                if (!icons.empty() && !handled)
                    tray->removeProductsTowards(icons, getOverheadObject());
            }
        }
        // An entry without a name borrows the name of the icon at the same index, when there is
        // one.
        for (int32_t i = 0; i < entries.size(); ++i)
            names.push_back(entries[i].name.empty() && i < icons.size() ? icons[i]->getName() : entries[i].name);

        const SmartPtr<Customer> main(getMain());
        TaskSystem* tasks = Level::getCurrentTaskSystem();
        // The wrong-delivery animation plays only when nothing was delivered, the child is not
        // visiting, there is a main customer and the worker has no task left.
        if (icons.empty() && !mirelVisiting && main && tasks && !tasks->hasAnyTaskFor(actor)) {
            const LuaVar table = main->getLuaTable();
            table["doWrongAnimation"].call(table, static_cast<const LuaObject*>(task));
        }

        const LuaVar table = luaTable;
        table["onOrderDelivered"].call(table, static_cast<int>(icons.size()));

        const LuaVar settings = level ? level->getLuaTable()["productSettings"].toLuaVar() : LuaVar();
        for (int32_t i = 0; i < entries.size(); ++i) {
            const ProductEntry& entry = entries[i];
            const LuaVar product = settings.isTable() ? settings[names[i].c_str()].toLuaVar() : LuaVar();
            // A special treat raises the mood by specialTreatExtraMood, or by 1 when that setting
            // is absent.
            if (product.isTable() && product["specialTreat"].toLuaVar() == true) {
                int32_t extraMood = 1;
                product.readInt("specialTreatExtraMood", extraMood);
                playSpecialTreatBlast(names[i], extraMood);
            }
            const SmartPtr<Customer> payer(getMain());
            if (!payer)
                continue;
            // Floaters start over the table, or over the main customer for a group without one.
            Object* over = getTable() ? static_cast<Object*>(getTable()) : payer.get();
            const Point_t<float> at = over->getFloaterPosition();
            Layer* fade = level ? level->getFadeLayer() : nullptr;
            if (entry.tipBonus > 0)
                Effects::flyMoney(fade, at.x, at.y);
            if (entry.timeBonus > 0) {
                Effects::flyIcon(fade, "clock:choice", at.x, at.y, 0.5f);
                // A time bonus also shifts the group's mood time by its amount.
                shiftMoodTime(entry.timeBonus);
            }
        }
    }
    // Runs after every delivery, also outside the ordering states, playing the bonuses
    // addBonusMoney collected.
    if (level)
        level->flushDeliveryBonuses();
}

void CustomerGroup::playSpecialTreatBlast(const utf8string&, int32_t extraMood)
{
    CorLevel* level = corLevel();
    if (Object* over = getOverheadObject(); over && level && level->getFadeLayer()) {
        const Point_t<float> at = over->getFloaterPosition();
        ResourceManager* manager = resources();
        if (const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot("treat")) {
            root->add(makeModifierParticles(level->getFadeLayer(),
                                            manager ? manager->getParticleLibrary("effects:particles") : nullptr,
                                            "treat_blast", at.x, at.y + 10.0f, 2.0f));
        }
    }
    // The mood rises even when no particle effect could be shown.
    updateMood(extraMood);
}
