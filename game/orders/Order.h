#pragma once
// What a guest or a level object wants: an order of steps, one per course, of which one is current.
// A step lists the products still wanted, those delivered and every product ever added to it.
// Product names are kept in the "#" form: a name that is neither empty nor already marked gets "#"
// in front. Deliveries match the tray's products against the current step and tell the level's
// scripts ("fireTrigger", "onDeliver", "onOrderCompleted"); what a delivery means for the guests is
// the owner's business.

#include "engine/app/NXVector.h"
#include "engine/scene/RefCount.h"
#include "engine/script/BaseObject.h"
#include "engine/script/LuaObject.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectFactory.h"

#include <cstdint>
#include <memory>

namespace NX2 {
class Sprite;
}

class OrderBalloon;
class Tray;

// One product of a step, with the bonuses its owner attaches when it takes the order.
struct ProductEntry {
    NX2::utf8string name;
    int32_t tipBonus = 0;
    int32_t timeBonus = 0;
};

class Step : public NX2::LuaObject, public NX2::BaseObject {
public:
    using StepFactory = NX2::SharedFactoryOf<Step>;

    Step();
    ~Step() override;

    // Declares "LuaObject" first when missing, then "Step" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // Appends the product, in the "#" form, to the wanted and to the original list.
    void addProduct(const NX2::utf8string& name);
    // Takes the first wanted entry named name, or name without its bracketed parts. With deliver,
    // the level's "fireTrigger" hears of it while the entry is still wanted, and the entry joins
    // the delivered list. An empty entry when nothing matched.
    ProductEntry takeProduct(const NX2::utf8string& name, bool deliver);
    bool removeProduct(const NX2::utf8string& name, bool deliver);
    // The wanted, named entries whose name contains name without its bracketed parts.
    int32_t countProduct(const NX2::utf8string& name) const;
    // Every wanted entry moves to the delivered list, without telling anyone.
    void deliverAll();

    const NX2::NXVector<ProductEntry>& getProductNames() const { return m_productNames; }
    NX2::NXVector<ProductEntry>& productNames() { return m_productNames; }
    const NX2::NXVector<ProductEntry>& getDeliveredProductNames() const { return m_deliveredProductNames; }
    const NX2::NXVector<ProductEntry>& getOriginalProductNames() const { return m_originalProductNames; }
    int32_t getNumProductsLeft() const { return static_cast<int32_t>(m_productNames.size()); }

    // The stored form of a product name.
    static NX2::utf8string productName(const NX2::utf8string& name);

private:
    NX2::NXVector<ProductEntry> m_productNames;
    NX2::NXVector<ProductEntry> m_deliveredProductNames;
    NX2::NXVector<ProductEntry> m_originalProductNames;
};

class Order : public NX2::LuaObject, public NX2::BaseObject {
public:
    using OrderFactory = NX2::SharedFactoryOf<Order>;

    Order();
    ~Order() override;

    // Declares "LuaObject" first when missing, then "Order" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // "step" gives the current index; "steps" adds one step per value, else "items" one step,
    // else the description itself is the one step.
    void setup(const NX2::LuaVar& description) override;
    // A table adds a step of its string values (at number keys) when it has any, keeping a "#"
    // name only when the current level can make it; a string adds a step of that one product;
    // anything else adds nothing.
    void addStepFrom(const NX2::LuaVar& value);
    void addStep();
    // Before the step at the index (appended past the end).
    void insertStep(int32_t index, const std::shared_ptr<Step>& step);
    // Null while the index lies outside the step list.
    Step* getCurrentStep() const;
    // Over the wanted lists of every step.
    int32_t countProduct(const NX2::utf8string& name) const;
    // The delivered products of every step.
    int32_t countProducts() const;
    // How many tray products the current step wants, whole names compared.
    int32_t countItemsToDeliver(Tray* tray) const;
    // Hands the current step every tray product it wants, tells "onDeliver" and, unless that
    // answers true, sends what was taken off the tray towards the group. The tray products' names,
    // or nil when none was taken (also without a current step or tray).
    NX2::LuaVar deliver(const NX2::LuaVar& group, Tray* tray);
    // The customer group's delivery: as deliver, with special treats the group accepts taken even
    // when unwanted, and the tray left alone. Whether "onDeliver" answered true.
    bool deliverProduct(const NX2::LuaVar& group, NX2::NXVector<NX2::SmartPtr<NX2::Sprite>>& items,
                        NX2::NXVector<ProductEntry>& entries, Tray* tray);
    // Tells the level's "onOrderCompleted".
    void onCompleted(const NX2::LuaVar& group);
    // A balloon of the current step's wanted products (empty without a current step); the order
    // sound plays first when asked.
    NX2::SmartPtr<OrderBalloon> createOrderBalloon(int32_t slotsPerRow, int32_t maxSlotCount, bool playSound);

    const NX2::NXVector<std::shared_ptr<Step>>& getSteps() const { return m_steps; }
    int32_t getCurrentStepIndex() const { return m_currentStepIndex; }
    void setCurrentStepIndex(int32_t index) { m_currentStepIndex = index; }

private:
    // Calls "onDeliver" when callable; whether it answered the boolean true.
    bool tellDelivered(const NX2::LuaVar& group, const NX2::LuaVar& names);

    NX2::NXVector<std::shared_ptr<Step>> m_steps;
    int32_t m_currentStepIndex = 0;
};
