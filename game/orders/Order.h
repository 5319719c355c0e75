#pragma once
// What a guest or a level object wants: an order of steps, one per course, of which one is current.
// A step lists the products still wanted and every product ever added to it. Product names are kept
// in the "#" form: a name that is neither empty nor already marked gets "#" in front.

#include "engine/app/NXVector.h"
#include "engine/scene/RefCount.h"
#include "engine/script/BaseObject.h"
#include "engine/script/LuaObject.h"
#include "engine/script/ObjectFactory.h"

#include <cstdint>
#include <memory>

class OrderBalloon;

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

    // Declares "LuaObject" first when missing, then "Step" on it.
    static void registerClass(NX2::LuaState* state);

    // Appends the product, in the "#" form, to the wanted and to the original list.
    void addProduct(const NX2::utf8string& name);

    const NX2::NXVector<ProductEntry>& getProductNames() const { return m_productNames; }
    const NX2::NXVector<ProductEntry>& getOriginalProductNames() const { return m_originalProductNames; }
    int32_t getNumProductsLeft() const { return static_cast<int32_t>(m_productNames.size()); }

    // The stored form of a product name.
    static NX2::utf8string productName(const NX2::utf8string& name);

private:
    NX2::NXVector<ProductEntry> m_productNames;
    NX2::NXVector<ProductEntry> m_originalProductNames;
};

class Order : public NX2::LuaObject, public NX2::BaseObject {
public:
    using OrderFactory = NX2::SharedFactoryOf<Order>;

    Order();
    ~Order() override;

    // Declares "LuaObject" first when missing, then "Order" on it.
    static void registerClass(NX2::LuaState* state);

    // "step" gives the current index; "steps" adds one step per value, else "items" one step,
    // else the description itself is the one step.
    void setup(const NX2::LuaVar& description) override;
    // A table adds a step of its string values (at number keys) when it has any; a string adds a
    // step of that one product; anything else adds nothing.
    void addStepFrom(const NX2::LuaVar& value);
    void addStep();
    // Null while the index lies outside the step list.
    Step* getCurrentStep() const;
    // A balloon of the current step's wanted products (empty without a current step); the order
    // sound plays first when asked.
    NX2::SmartPtr<OrderBalloon> createOrderBalloon(int32_t slotsPerRow, int32_t maxSlotCount, bool playSound);

    const NX2::NXVector<std::shared_ptr<Step>>& getSteps() const { return m_steps; }
    int32_t getCurrentStepIndex() const { return m_currentStepIndex; }
    void setCurrentStepIndex(int32_t index) { m_currentStepIndex = index; }

private:
    NX2::NXVector<std::shared_ptr<Step>> m_steps;
    int32_t m_currentStepIndex = 0;
};
