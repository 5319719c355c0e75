/*
 * Keeps a customer's order as a list of steps, each step holding three lists of product entries:
 * those still wanted, those first asked for and those delivered. Order::setup builds the steps
 * from a Lua description, and an index picks the current step that deliveries and the order
 * balloon work against. Delivering matches the tray's products against that step's entries, then
 * passes the names to the current restaurant level's hooks (the "orderDelivered" trigger,
 * onDeliver, onOrderCompleted). Every hook is reached through levelTable, so with no restaurant
 * level running, orders still change but no script is told.
 */
#include "game/orders/Order.h"

#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"
#include "game/objects/SpriteExt.h"
#include "game/orders/OrderBalloon.h"
#include "game/orders/Tray.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/shift/CorLevel.h"

#include <algorithm>
#include <map>
#include <string>

using namespace NX2;

namespace {

// The current restaurant level's table; no value without one, so that no hook runs.
LuaVar levelTable()
{
    CorLevel* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    return level ? level->getLuaTable() : LuaVar();
}

// The texts of the entries' names as a new array.
LuaVar nameArray(const LuaObject& owner, const NXVector<ProductEntry>& entries)
{
    LuaVar list = owner.getLuaTable().newTable();
    for (const ProductEntry& entry : entries)
        list.append(entry.name);
    return list;
}

// The level's answer to whether a marked name is one of its products; no level makes none.
bool levelMakes(const utf8string& name)
{
    const auto* level = dynamic_cast<const CorLevel*>(Level::getLevelPtr());
    // Passing false is the level's own option; this code only relies on the yes or no answer.
    return level && level->isValidProduct(name, false);
}

// Whether an entry stands for the product delivered under that name.
bool matches(const ProductEntry& entry, const utf8string& name, const utf8string& stripped)
{
    // The stripped form lets an annotated delivery still meet a plain entry.
    return entry.name == name || entry.name == stripped;
}

} // namespace

// ---- step -------------------------------------------------------------------------------------

Step::Step()
{
    setLuaClass("Step");
}

Step::~Step() = default;

void Step::registerClass(LuaState* state)
{
    registerLuaClass(state, "Step", "LuaObject", &LuaObject::registerClass, &Step::exportToLua);
}

void Step::exportToLua(LuaVar& classTable)
{
    using S = Step;
    LuaBinder binder(classTable);
    binder.propertyGetter("productNames", [](S* s) { return nameArray(*s, s->m_productNames); });
    binder.propertyGetter("numProductsLeft", [](S* s) { return s->getNumProductsLeft(); });
    // This counts the entries first asked for, not those left, so it holds steady while products
    // are delivered.
    binder.propertyGetter("numProducts", [](S* s) { return static_cast<int32_t>(s->m_originalProductNames.size()); });
    binder.propertyGetter("deliveredProductNames", [](S* s) { return nameArray(*s, s->m_deliveredProductNames); });
    binder.propertyGetter("originalProductNames", [](S* s) { return nameArray(*s, s->m_originalProductNames); });
    binder.guard({"productNames", "numProductsLeft", "numProducts", "deliveredProductNames", "originalProductNames"});
    binder.method("countProduct", [](S* s, utf8string name) { return s->countProduct(name); })->requireObject();
    binder.method("addProduct", [](S* s, utf8string name) { s->addProduct(name); })->requireObject();
    // (name, deliver) arrive packed in one table; a name alone delivers nothing.
    binder.method("removeProduct", [](S* s, LuaVar arguments) {
        if (!arguments.isTable())
            return s->removeProduct(arguments.toString(), false);
        return s->removeProduct(arguments[1].toString(), arguments[2].isTrue());
    })->requireObject();
    binder.method("deliverAll", [](S* s) { s->deliverAll(); })->requireObject();
}

utf8string Step::productName(const utf8string& name)
{
    // Only a leading '#' counts as the mark, so "#tea" stays as it is, "tea" becomes "#tea" and an
    // empty name stays empty.
    if (name.empty() || name.str()[0] == '#')
        return name;
    return "#" + name;
}

void Step::addProduct(const utf8string& name)
{
    // The same entry goes into both lists, so the original list keeps everything a step was ever
    // given, including products taken out later.
    const ProductEntry entry{productName(name)};
    m_productNames.push_back(entry);
    m_originalProductNames.push_back(entry);
}

ProductEntry Step::takeProduct(const utf8string& name, bool deliver)
{
    // The first entry matching either the name as given or its stripped form is the one taken. The
    // result is empty when nothing matches, and callers test for that by its empty name.
    const utf8string stripped = CorLevel::stripAnnotations(name);
    auto wanted = [&](const ProductEntry& entry) { return matches(entry, name, stripped); };
    auto found = std::find_if(m_productNames.begin(), m_productNames.end(), wanted);
    if (found == m_productNames.end())
        return ProductEntry();
    const ProductEntry taken = *found;
    if (deliver) {
        // The hook may change the step (even take this very entry): it is looked for again after.
        const LuaVar level = levelTable();
        // The delivery counts as made even when no level table exists; only the trigger is
        // skipped.
        if (level.isTable())
            level["fireTrigger"].call(level, "orderDelivered", name, taken.name);
        m_deliveredProductNames.push_back(taken);
        // The new search is by the taken name alone. With two equal entries, the one removed may
        // be a duplicate and not the original position.
        found = std::find_if(m_productNames.begin(), m_productNames.end(),
                             [&](const ProductEntry& entry) { return entry.name == taken.name; });
        if (found == m_productNames.end())
            return taken;
    }
    m_productNames.erase(found);
    return taken;
}

bool Step::removeProduct(const utf8string& name, bool deliver)
{
    // True only when an entry was found, whether or not it was delivered.
    return !takeProduct(name, deliver).name.empty();
}

int32_t Step::countProduct(const utf8string& name) const
{
    // This is a substring test, not equality: if the stripped text is "cake", both "#cake" and
    // "#cupcake" are counted.
    const std::string part = CorLevel::stripAnnotations(name).str();
    return static_cast<int32_t>(std::count_if(m_productNames.begin(), m_productNames.end(), [&](const ProductEntry& e) {
        return !e.name.empty() && e.name.str().find(part) != std::string::npos;
    }));
}

void Step::deliverAll()
{
    // Unlike takeProduct, this fires no trigger and calls no hook.
    for (const ProductEntry& entry : m_productNames)
        m_deliveredProductNames.push_back(entry);
    m_productNames.clear();
}

// ---- order ------------------------------------------------------------------------------------

Order::Order()
{
    setLuaClass("Order");
}

Order::~Order() = default;

void Order::registerClass(LuaState* state)
{
    registerLuaClass(state, "Order", "LuaObject", &LuaObject::registerClass, &Order::exportToLua);
}

void Order::exportToLua(LuaVar& classTable)
{
    using O = Order;
    LuaBinder binder(classTable);
    binder.propertyGetter("currentStep", [](O* o) { return o->getCurrentStep(); });
    binder.propertyGetter("allDeliveredProductNames", [](O* o) {
        NXVector<ProductEntry> delivered;
        // Names come out step by step in step order, each step's deliveries in the order they were
        // made.
        for (const std::shared_ptr<Step>& step : o->m_steps)
            for (const ProductEntry& entry : step->getDeliveredProductNames())
                delivered.push_back(entry);
        return nameArray(*o, delivered);
    });
    binder.guard({"currentStep", "allDeliveredProductNames"});
    binder.method("countProduct", [](O* o, utf8string name) { return o->countProduct(name); })->requireObject();
    binder.method("deliver", [](O* o, LuaVar group, Tray* tray) { return o->deliver(group, tray); })->requireObject();
    binder.method("countItemsToDeliver", [](O* o, Tray* tray) { return o->countItemsToDeliver(tray); })
        ->requireObject();
}

void Order::setup(const LuaVar& description)
{
    if (!description.isTable())
        return;
    // A numeric "step" picks the current step before any step exists. An index that ends up out of
    // range just leaves getCurrentStep with nothing.
    const LuaVar index = description["step"].toLuaVar();
    if (index.isNumber())
        m_currentStepIndex = index.toInt();
    const LuaVar steps = description["steps"].toLuaVar();
    // A "steps" table gives one step per value and wins over "items". Without it, "items", or else
    // the description itself, becomes a single step.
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
    // A lone string gives a step with just that product, and it is not checked against the level.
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
        // Only array-style string values count, so fields such as "step" are skipped when the
        // description itself serves as the item list.
        if (!entry.key.isNumber() || !entry.value.isString())
            continue;
        const utf8string name = entry.value.toString();
        // A marked name must be one the level can make; plain names are taken as they come.
        if (!name.empty() && name.str()[0] == '#' && !levelMakes(name))
            continue;
        step->addProduct(name);
    }
    // A table that yielded no product adds no step, so empty steps come only from addStep or
    // insertStep.
    if (!step->getOriginalProductNames().empty())
        m_steps.push_back(step);
}

void Order::addStep()
{
    m_steps.push_back(std::make_shared<Step>());
}

void Order::insertStep(int32_t index, const std::shared_ptr<Step>& step)
{
    // The step is appended and then rotated into place. For [A,B,C] and index 1, this gives
    // [A,B,C,D] and then [A,D,B,C]. Index -5 inserts at the front; index 10 appends.
    const int32_t at = std::clamp(index, 0, static_cast<int32_t>(m_steps.size()));
    m_steps.push_back(step);
    std::rotate(m_steps.begin() + at, m_steps.end() - 1, m_steps.end());
}

Step* Order::getCurrentStep() const
{
    // Null for a negative index, for one past the last step, and for an order with no steps.
    if (m_currentStepIndex < 0 || m_currentStepIndex >= static_cast<int32_t>(m_steps.size()))
        return nullptr;
    return m_steps[m_currentStepIndex].get();
}

int32_t Order::countProduct(const utf8string& name) const
{
    int32_t count = 0;
    for (const std::shared_ptr<Step>& step : m_steps)
        count += step->countProduct(name);
    return count;
}

int32_t Order::countProducts() const
{
    int32_t count = 0;
    for (const std::shared_ptr<Step>& step : m_steps)
        count += static_cast<int32_t>(step->getDeliveredProductNames().size());
    return count;
}

int32_t Order::countItemsToDeliver(Tray* tray) const
{
    const Step* step = getCurrentStep();
    if (!step || !tray)
        return 0;
    // The tray names are counted so that each tray product can satisfy just one entry. With two
    // "#tea" on the tray and three wanted, the answer is 2. Names are compared exactly here,
    // without the stripping that takeProduct does.
    std::map<std::string, int32_t> onTray;
    for (const SmartPtr<Sprite>& product : tray->getProducts())
        ++onTray[product->getName().str()];
    int32_t count = 0;
    for (const ProductEntry& entry : step->getProductNames()) {
        auto found = onTray.find(entry.name.str());
        if (found != onTray.end() && found->second > 0) {
            --found->second;
            ++count;
        }
    }
    return count;
}

LuaVar Order::deliver(const LuaVar& group, Tray* tray)
{
    Step* step = getCurrentStep();
    if (!step || !tray)
        return LuaVar();
    LuaVar names = getLuaTable().newTable();
    NXVector<SmartPtr<Sprite>> delivered;
    // The products as they stand now: hooks may change the tray meanwhile.
    const NXVector<SmartPtr<Sprite>> products = tray->getProducts();
    for (const SmartPtr<Sprite>& product : products) {
        // Each match is taken with delivery, so the trigger fires and the entry moves to the
        // delivered list before onDeliver hears of it.
        if (step->takeProduct(product->getName(), true).name.empty())
            continue;
        delivered.push_back(product);
        names.append(product->getName());
    }
    const bool handled = tellDelivered(group, names);
    // The products fly to a customer group's overhead object; handed to anything else, they shrink
    // away where they stand.
    if (!handled && !delivered.empty()) {
        auto* customers = group.isTable()
                              ? dynamic_cast<CustomerGroup*>(LuaObject::fromLink(group.getRawCpp().getCppPointer()))
                              : nullptr;
        tray->removeProductsTowards(delivered, customers ? customers->getOverheadObject() : nullptr);
    }
    // Nil when nothing matched, even if the hook was called with an empty list.
    if (delivered.empty())
        return LuaVar();
    return names;
}

bool Order::deliverProduct(const LuaVar& group, NXVector<SmartPtr<Sprite>>& items, NXVector<ProductEntry>& entries,
                           Tray* tray)
{
    Step* step = getCurrentStep();
    if (!step || !tray)
        return false;
    LuaVar names = getLuaTable().newTable();
    LuaVar level = levelTable();
    const NXVector<SmartPtr<Sprite>> products = tray->getProducts();
    for (const SmartPtr<Sprite>& product : products) {
        const utf8string& name = product->getName();
        bool acceptedTreat = false;
        // A product counts as a special treat only when the level's productSettings mark it
        // exactly true. The group then accepts it unless it has an acceptsSpecialTreat function
        // that answers false.
        if (level.isTable() && level["productSettings"][name]["specialTreat"].toLuaVar() == true) {
            const LuaVar accepts = group.isTable() ? group["acceptsSpecialTreat"].toLuaVar() : LuaVar();
            acceptedTreat = !accepts.isFunction() || accepts.call(group, name).isTrue();
        }
        // The step is searched before the treat answer is used, so a treat the step wanted is
        // taken either way. An accepted treat the step did not want adds an empty entry to
        // entries.
        const ProductEntry taken = step->takeProduct(name, true);
        if (taken.name.empty() && !acceptedTreat)
            continue;
        // Unlike deliver, the products stay on the tray; the caller gets them in items and deals
        // with them.
        entries.push_back(taken);
        items.push_back(product);
        names.append(name);
    }
    return tellDelivered(group, names);
}

bool Order::tellDelivered(const LuaVar& group, const LuaVar& names)
{
    const LuaVar level = levelTable();
    if (!level.isTable())
        return false;
    const LuaVar hook = level["onDeliver"].toLuaVar();
    if (!hook.isCallable())
        return false;
    // Only an exact true counts as handled; any other answer, or a hook that is missing, means the
    // caller goes on.
    return hook.call(level, getLuaTable(), group, names) == true;
}

void Order::onCompleted(const LuaVar& group)
{
    const LuaVar level = levelTable();
    if (!level.isTable())
        return;
    const LuaVar hook = level["onOrderCompleted"].toLuaVar();
    if (hook.isCallable())
        hook.call(level, getLuaTable(), group);
}

SmartPtr<OrderBalloon> Order::createOrderBalloon(int32_t slotsPerRow, int32_t maxSlotCount, bool playSound)
{
    // The sound plays before the balloon exists and whether or not there is a current step.
    if (playSound)
        SpriteExt::playSample("SOUND_CUSTOMER_ORDERS:sound", 1.0f, 0.0f, 1.0f);
    SmartPtr<OrderBalloon> balloon(new OrderBalloon(slotsPerRow, maxSlotCount));
    // Without a current step, the balloon gets no step and no count.
    if (Step* step = getCurrentStep()) {
        balloon->setStep(step);
        balloon->update(step->getNumProductsLeft());
    }
    return balloon;
}
