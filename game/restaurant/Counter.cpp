/*
 * Runs a service counter. It is a desk whose occupant limit follows its queue's positions, and the
 * bag sprites named in its script show and fade per queue line. onLevelInitialized collects bags
 * "bag1", "bag2", … and places each one relative to the counter. showBag links a bag under the bag
 * node, while hideBagAtSpot and setBagsInactive fade shown bags out with sparkles. For drag and
 * drop, the script's canPlace decides; hovering shows a clone through the onPlaceCharacter hook
 * and leaving removes it through onLeaveCharacter.
 */
#include "game/restaurant/Counter.h"

#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"
#include "game/feedback/Effects.h"
#include "game/level/Level.h"
#include "game/objects/Queue.h"
#include "game/restaurant/CorCharacter.h"
#include "game/restaurant/Customer.h"

#include <algorithm>
#include <string>

using namespace NX2;

Counter::Counter() : m_bagNode(new GameNode())
{
    setCharacterPosRelative(false);
    // Shown bags are linked under this node, so they draw as part of the counter.
    addChild(m_bagNode.get());
    setLuaClass("Counter");
}

Counter::~Counter() = default;

void Counter::registerClass(LuaState* state)
{
    registerLuaClass(state, "Counter", "Desk", &Desk::registerClass, &Counter::exportToLua);
}

void Counter::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.method("setBagsInactive", [](Counter* c) { c->setBagsInactive(); });
}

// ---- initialisation --------------------------------------------------------------------------------

void Counter::onLevelInitialized()
{
    Queue* queue = getQueue();
    if (!queue)
        return;
    queue->readPositions();
    setMaxOccupants(queue->countPositions());
    const Level* level = Level::getLevelPtr();
    if (!level || !luaTable.isTable())
        return;
    // The scan stops at the first missing name or sprite. For example, with bag1, bag2 and bag4
    // only the first two are taken.
    for (int n = 1;; ++n) {
        const LuaVar name = luaTable[("bag" + std::to_string(n)).c_str()].toLuaVar();
        if (!name.isString() || name.toString().empty())
            break;
        SpriteExt* bag = level->findSpriteExt(name.toString());
        if (!bag)
            break;
        // A second run finds its bags listed and already placed relative to the counter.
        const auto listed = [bag](const SmartPtr<Sprite>& known) { return known.get() == bag; };
        if (std::any_of(m_bags.begin(), m_bags.end(), listed))
            continue;
        m_bags.push_back(SmartPtr<Sprite>(bag));
        // The bag is visible but fully transparent. Example: a bag at (520, 300) on a counter at
        // (500, 250) ends up at (20, 50).
        bag->setVisible(true);
        bag->setAlpha(0.0f);
        bag->setLocation(bag->getX() - getX(), bag->getY() - getY());
    }
}

// ---- bags ------------------------------------------------------------------------------------------

void Counter::showBag(int32_t line)
{
    // The index is a queue line number; lines with no bag are ignored.
    if (line < 0 || line >= m_bags.size())
        return;
    Sprite* bag = m_bags[line].get();
    // The tag lets hideBagAtSpot fade only bags that are currently shown.
    bag->setTag(TAG_BAG_SHOWN);
    bag->setAlpha(1.0f);
    // Linking clears the obsolete mark of a bag that faded out before.
    GameTree::addChild(m_bagNode.get(), bag);
}

void Counter::hideBagAtSpot(const QueueSpot* spot)
{
    const Queue* queue = getQueue();
    if (!spot || !queue)
        return;
    const auto& lines = queue->getLines();
    // Only the first line whose front position holds this spot is handled, and the search returns
    // there even if its bag is not shown.
    for (int32_t i = 0; i < lines.size() && i < m_bags.size(); ++i) {
        if (lines[i].empty() || lines[i][0]->getSpot().get() != spot)
            continue;
        if (m_bags[i]->getTag() == TAG_BAG_SHOWN)
            fadeOutBag(m_bags[i].get());
        return;
    }
}

void Counter::setBagsInactive()
{
    // The shown children are collected first, each held by reference, so the fades do not run
    // while the sibling links are being walked.
    NXVector<SmartPtr<GameNode>> shown;
    for (GameNode* child = m_bagNode->getFirstChild(); child; child = child->getSibling())
        shown.push_back(SmartPtr<GameNode>(child));
    for (const SmartPtr<GameNode>& child : shown) {
        if (auto* bag = dynamic_cast<Sprite*>(child.get()))
            fadeOutBag(bag);
    }
}

void Counter::fadeOutBag(Sprite* bag)
{
    // The bag is tagged hidden even when there is no animation root to fade it.
    bag->setTag(TAG_BAG_HIDDEN);
    const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot(utf8string());
    if (!root)
        return;
    // Fades the bag from 1 to 0 over BAG_FADE_MS and chains the obsolete marker onto that fade.
    root->add(makeModifierAlphaFromTo(bag, BAG_FADE_MS, 1.0f, 0.0f))->add(makeModifierObsolete(bag));
    const float width = static_cast<float>(bag->getFrameWidth());
    const float height = static_cast<float>(bag->getFrameHeight());
    // Sparkles span the bag's width, offset upward; a 60-high bag gives an offset of (0, -40).
    Effects::sparkles(bag, PointF{0.0f, 20.0f - height}, width, true, BAG_SPARKLES, root);
}

// ---- stations --------------------------------------------------------------------------------------

bool Counter::canPlace(Character* character)
{
    // Only occupancy is checked here; the script's canPlace applies to drops.
    return !isFullyOccupiedFor(character);
}

void Counter::onPlace(Character* character)
{
    // The overhead is removed before the script hook sees the customer.
    if (auto* customer = dynamic_cast<Customer*>(character))
        customer->removeOverhead(true);
    callScript("onPlaceCharacter", character);
}

void Counter::onLeave(Character* character)
{
    // When a character leaves, the counter becomes clickable again and the character's queue spot
    // is cleared.
    if (!isClickable())
        setClickable(true);
    if (character)
        character->resetQueueSpot();
}

void Counter::onPlaceCharacter(Character* character)
{
    Station::onPlaceCharacter(character);
    if (character)
        character->updateOverhead();
}

bool Counter::def_isInside(float x, float y) const
{
    return SpriteExt::def_isInside(x, y);
}

// ---- drag and drop ---------------------------------------------------------------------------------

bool Counter::scriptCanPlace(Character* character)
{
    // A null character or a missing script table refuses; otherwise the script's answer must be
    // truthy.
    if (!character || !luaTable.isTable())
        return false;
    return luaTable["canPlace"].call(luaTable, static_cast<const LuaObject*>(character)).isTrue();
}

void Counter::callScript(const char* hook, Character* character)
{
    if (luaTable.isTable())
        luaTable[hook].call(luaTable, static_cast<const LuaObject*>(character));
}

bool Counter::acceptsDrop(Object* object)
{
    return scriptCanPlace(dynamic_cast<Character*>(object));
}

void Counter::onMouseEnter(Object* object)
{
    auto* customer = dynamic_cast<Customer*>(object);
    if (!customer || !scriptCanPlace(customer))
        return;
    // Only one copy exists at a time; the previous one is marked obsolete first.
    discardDropCopy();
    m_dropCopy = customer->clone();
    m_dropCopy->removeOverhead(true);
    m_dropCopy->setName(customer->getName() + "_dropCopy");
    m_dropCopy->setAlpha(1.0f);
    callScript("onPlaceCharacter", m_dropCopy.get());
}

void Counter::onMouseLeave(Object* object)
{
    auto* customer = dynamic_cast<Customer*>(object);
    // If the script's answer has changed since the enter, the copy stays until the next enter or
    // drop discards it.
    if (!customer || !scriptCanPlace(customer) || !m_dropCopy)
        return;
    // Moving out clears m_dropCopy before the hook runs.
    const SmartPtr<CorCharacter> copy = std::move(m_dropCopy);
    copy->setObsolete(true);
    callScript("onLeaveCharacter", copy.get());
}

bool Counter::onObjectDrop(Object* object)
{
    if (!acceptsDrop(object))
        return false;
    // Objects that are not characters already failed acceptsDrop, because scriptCanPlace refuses
    // null, so the cast here is non-null.
    place(dynamic_cast<Character*>(object));
    // The hover copy goes without an onLeaveCharacter call.
    discardDropCopy();
    return true;
}

void Counter::discardDropCopy()
{
    if (const SmartPtr<CorCharacter> copy = std::move(m_dropCopy))
        copy->setObsolete(true);
}
