#include "game/orders/Order.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"
#include "game/objects/SpriteExt.h"
#include "game/orders/OrderBalloon.h"

using namespace NX2;

// ---- step -------------------------------------------------------------------------------------

Step::Step()
{
    setLuaClass("Step");
}

Step::~Step() = default;

void Step::registerClass(LuaState* state)
{
    registerLuaClass(state, "Step", "LuaObject", &LuaObject::registerClass, nullptr);
}

utf8string Step::productName(const utf8string& name)
{
    if (name.empty() || name.str()[0] == '#')
        return name;
    return "#" + name;
}

void Step::addProduct(const utf8string& name)
{
    const ProductEntry entry{productName(name)};
    m_productNames.push_back(entry);
    m_originalProductNames.push_back(entry);
}

// ---- order ------------------------------------------------------------------------------------

Order::Order()
{
    setLuaClass("Order");
}

Order::~Order() = default;

void Order::registerClass(LuaState* state)
{
    registerLuaClass(state, "Order", "LuaObject", &LuaObject::registerClass, nullptr);
}

void Order::setup(const LuaVar& description)
{
    if (!description.isTable())
        return;
    const LuaVar index = description["step"].toLuaVar();
    if (index.isNumber())
        m_currentStepIndex = index.toInt();
    const LuaVar steps = description["steps"].toLuaVar();
    if (steps.isTable()) {
        for (const auto& entry : steps)
            addStepFrom(entry.value);
        return;
    }
    const LuaVar items = description["items"].toLuaVar();
    addStepFrom(items.isTable() ? items : description);
}

void Order::addStepFrom(const LuaVar& value)
{
    if (value.isString()) {
        auto step = std::make_shared<Step>();
        step->addProduct(value.toString());
        m_steps.push_back(step);
        return;
    }
    if (!value.isTable())
        return;
    auto step = std::make_shared<Step>();
    for (const auto& entry : value) {
        // Marked names are meant to be checked against the level's product list; until levels
        // keep one, every name is taken.
        if (entry.key.isNumber() && entry.value.isString())
            step->addProduct(entry.value.toString());
    }
    if (step->getNumProductsLeft() > 0)
        m_steps.push_back(step);
}

void Order::addStep()
{
    m_steps.push_back(std::make_shared<Step>());
}

Step* Order::getCurrentStep() const
{
    if (m_currentStepIndex < 0 || m_currentStepIndex >= static_cast<int32_t>(m_steps.size()))
        return nullptr;
    return m_steps[m_currentStepIndex].get();
}

SmartPtr<OrderBalloon> Order::createOrderBalloon(int32_t slotsPerRow, int32_t maxSlotCount, bool playSound)
{
    if (playSound)
        SpriteExt::playSample("SOUND_CUSTOMER_ORDERS:sound", 1.0f, 0.0f, 1.0f);
    SmartPtr<OrderBalloon> balloon(new OrderBalloon(slotsPerRow, maxSlotCount));
    if (Step* step = getCurrentStep()) {
        balloon->setStep(step);
        balloon->update(step->getNumProductsLeft());
    }
    return balloon;
}
