/*
 * Implements the level's interactive objects: script-bound sprites that answer pointer input
 * through a shared group, claim walk-grid cells, track a stock count and play idle animations.
 * Pointer and selection changes go through an ObjectController, which holds its members and
 * forwards group hooks to the first member's script table. Each tick runs the task system for the
 * object, fades the additive highlight toward a chosen alpha and counts down the idle-animation
 * timer. Obstruction claims are cell offsets taken relative to the object's world position and
 * retaken on every visibility or list change. Stock keeps a target count for game logic and a
 * display value that scripts and the indicator frame follow.
 */
#include "game/objects/Object.h"

#include "engine/app/Application.h"
#include "engine/app/Random.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/render/Graphics.h"
#include "engine/scene/NodeCast.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "game/feedback/BalloonDialog.h"
#include "game/feedback/Hints.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/objects/Character.h"
#include "game/orders/Order.h"
#include "game/orders/OrderBalloon.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/WorkTask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace NX2;

namespace {

// The hooks a description may give, in the order setup reads them.
const char* const DESCRIPTION_HOOKS[] = {"onMouseDown", "onMouseUp",    "onMouseEnter", "onMouseLeave", "onClick",
                                         "onDragStart", "onDragUpdate", "onDragEnd",    "onWorkStart",  "onWorkUpdate",
                                         "onWorkFinish", "onWorkClick", "onTaskStart",  "onTaskFinish"};

// Builds a fresh script table on every call, so a script that edits the returned x or y does not
// change the stored point.
LuaVar pointTable(const LuaObject* object, const Point_t<float>& point)
{
    LuaVar table = object->getLuaTable().newTable();
    table["x"] = point.x;
    table["y"] = point.y;
    return table;
}

// A cell offset: column from "x" or position 1, row from "y" or position 2.
std::pair<int32_t, int32_t> cellOffset(const LuaVar& entry)
{
    // A non-table entry yields the offset (0, 0), which is the object's own cell.
    int x = 0, y = 0;
    if (entry.isTable()) {
        if (!entry.readInt("x", x))
            entry.getIntAt(1, x);
        if (!entry.readInt("y", y))
            entry.getIntAt(2, y);
    }
    return {x, y};
}

// The task's object side when it is a work task.
const WorkTask* asWorkTask(const Task* task)
{
    // Null for any task that is not a work task, so callers can use it both as a filter and as a
    // cast.
    return nodeCast<const WorkTask>(task);
}

} // namespace

// ---- groups ---------------------------------------------------------------------------------------

ObjectController::~ObjectController() = default;

// Each entry of the controllers list is a list of object names. The first found object's group,
// created on demand, becomes the group, and later found names join it. Names with no object are
// skipped. For example, {{"a","b"},{"c"}} puts b into a's group and leaves c in a group of its
// own.
void ObjectController::formGroups(const Level* level, const LuaVar& controllers)
{
    if (!level || !controllers.isTable())
        return;
    for (int i = 1; i <= controllers.length(); ++i) {
        const LuaVar names = controllers.at(i);
        if (!names.isTable())
            continue;
        std::shared_ptr<ObjectController> group;
        for (int j = 1; j <= names.length(); ++j) {
            Object* object = level->findObject(names.at(j).toString());
            if (!object)
                continue;
            if (!group)
                group = object->getObjectController();
            else
                object->setObjectController(group);
        }
    }
}

// A snapshot with strong references: a member that leaves the group during the loop erases itself
// from the member list without invalidating the iteration, and stays alive until the loop ends.
std::vector<SmartPtr<Object>> ObjectController::heldMembers() const
{
    std::vector<SmartPtr<Object>> members;
    members.reserve(m_objects.size());
    for (Object* object : m_objects)
        members.emplace_back(object);
    return members;
}

void ObjectController::setClickable(bool clickable)
{
    // Keeps the controller alive if the last member leaves during the loop. The controller must
    // already be owned by a shared_ptr, which getObjectController ensures.
    const std::shared_ptr<ObjectController> hold = shared_from_this();
    for (const SmartPtr<Object>& object : heldMembers()) {
        if (object->getClickableFlag() != clickable)
            object->setClickable(clickable);
    }
}

void ObjectController::setHighlightState(int32_t state)
{
    // Held for the same reason as in setClickable.
    const std::shared_ptr<ObjectController> hold = shared_from_this();
    for (const SmartPtr<Object>& object : heldMembers())
        object->setHighlightState(state);
}

void ObjectController::setSelected(bool selected)
{
    // Held for the same reason as in setClickable.
    const std::shared_ptr<ObjectController> hold = shared_from_this();
    for (const SmartPtr<Object>& object : heldMembers())
        object->setSelected(selected);
}

// Removes only the first match; an object that is not a member is ignored.
void ObjectController::removeObject(Object* object)
{
    const auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it != m_objects.end())
        m_objects.erase(it);
}

// Only the first member's script answers for the whole group. The hook is called as a method, with
// the member's table as self. An empty group returns a nil value, so the boolean handlers below
// report false.
template <typename... Args>
LuaVar ObjectController::forward(const char* hook, const Args&... args)
{
    Object* first = getFirstObject();
    if (!first)
        return LuaVar();
    // The hook may end the group or the member: both are held until it returns.
    const std::shared_ptr<ObjectController> hold = shared_from_this();
    const SmartPtr<Object> member(first);
    const LuaVar table = member->getLuaVar();
    return table[hook].call(table, args...);
}

bool ObjectController::onMouseDown()
{
    // False when the group is empty or the hook returns a false value.
    return forward("onMouseDown").isTrue();
}

bool ObjectController::onMouseUp()
{
    return forward("onMouseUp").isTrue();
}

bool ObjectController::onClick()
{
    return forward("onClick").isTrue();
}

void ObjectController::onMouseEnter(Object* dragged)
{
    // The dragged object is passed to the script as its script object.
    forward("onMouseEnter", static_cast<const LuaObject*>(dragged));
}

void ObjectController::onMouseLeave(Object* dragged)
{
    forward("onMouseLeave", static_cast<const LuaObject*>(dragged));
}

void ObjectController::onDragUpdate(float x, float y)
{
    forward("onDragUpdate", x, y);
}

// ---- construction ---------------------------------------------------------------------------------

const char* const Object::CURSOR_NAMES[] = {"arrow", "hand", "pointHand", "iBeam", "wait", "appStarting",
                                            "help",  "dont", "none",      nullptr};

// Objects made from a description start with no image and at the origin; setup positions them.
Object::Object() : SpriteExt(nullptr, 0.0f, 0.0f)
{
    setLuaClass("Object");
}

// Actor is built fresh, so a copy has no running tasks. The group, grid claims, stock indicator
// and order are not copied. The copy joins no group until it is asked for one, and it claims no
// cells until calcSpriteObstructs runs.
Object::Object(const Object& other)
    : SpriteExt(other)
    , Actor()
    , m_workPos(other.m_workPos)
    , m_obstructs(other.m_obstructs)
    , m_selected(other.m_selected)
    , m_clickable(other.m_clickable)
    , m_doHighlight(other.m_doHighlight)
    , m_blinkLikeProduct(other.m_blinkLikeProduct)
    , m_highlightState(other.m_highlightState)
    , m_highlightAlpha(other.m_highlightAlpha)
    , m_highlightTargetAlpha(other.m_highlightTargetAlpha)
    , m_highlightSound(other.m_highlightSound)
    , m_alwaysLockObstructPoints(other.m_alwaysLockObstructPoints)
{
    // Counts and bounds travel; what is pending belongs to the original's display.
    m_stock.target = other.m_stock.target;
    m_stock.value = other.m_stock.value;
    m_stock.min = other.m_stock.min;
    m_stock.max = other.m_stock.max;
    m_stock.clamped = other.m_stock.clamped;
    setLuaClass("Object");
}

// Teardown order matters. The object leaves its group first, then its dialogs and indicator are
// dropped, and last the grid claims are given back.
Object::~Object()
{
    // The group first: its other members must not reach an object on its way out.
    if (m_controller)
        m_controller->removeObject(this);
    // Every message balloon listed in "messageDialogs" is marked obsolete, so none outlives the
    // object.
    if (luaTable.isTable()) {
        const LuaVar dialogs = luaTable.rawGet("messageDialogs");
        if (dialogs.isTable()) {
            for (const auto& entry : dialogs) {
                if (GameNode* node = dynamic_cast<GameNode*>(LuaObject::fromLink(entry.value.getCppPointer())))
                    node->setObsolete(true);
            }
        }
    }
    if (m_stockIndicator)
        m_stockIndicator->setObsolete(true);
    // Deregistered so the cursor no longer refers to this object.
    m_cursorLink.setRegistered(false);
    m_positionLock.reset();
    // Clearing the list destroys each GridLock, which lowers its cell's occupancy count.
    releaseObstructPoints(m_obstructLocks);
}

// ---- class ----------------------------------------------------------------------------------------

void Object::registerClass(LuaState* state)
{
    // Declares "Object" as a child of "SpriteExt", passing the parent's registrar so the parent
    // class can be declared as well.
    registerLuaClass(state, "Object", "SpriteExt", &SpriteExt::registerClass, &Object::exportToLua);
}

void Object::exportToLua(LuaVar& classTable)
{
    using O = Object;
    // Actor's bindings go in first; Object's bindings below are added after them.
    Actor::exportToLua(classTable);
    LuaBinder binder(classTable);

    binder.propertyGetter("workPos", [](O* o) { return pointTable(o, o->m_workPos); });
    binder.propertyGetter("workTarget", [](O* o) { return o->getTarget().toLua(o->luaTable.getState()); });
    binder.propertyGetter("selected", [](O* o) { return o->m_selected; });
    binder.propertyGetter("clickable", [](O* o) { return o->isClickable(); });
    binder.propertyGetter("doHighlight", [](O* o) { return o->m_doHighlight; });
    binder.propertyGetter("blinkLikeProduct", [](O* o) { return o->m_blinkLikeProduct; });
    // "highlighted" and "isDown" read one shared state, so at most one of them is true.
    binder.propertyGetter("highlighted", [](O* o) { return o->m_highlightState == 1; });
    binder.propertyGetter("isDown", [](O* o) { return o->m_highlightState == 2; });
    // "stock" is the target count and "displayStock" is the shown value, which can lag behind it.
    binder.propertyGetter("stock", [](O* o) { return o->m_stock.target; });
    binder.propertyGetter("maxStock", [](O* o) { return o->m_stock.max; });
    binder.propertyGetter("displayStock", [](O* o) { return o->m_stock.value; });
    binder.propertyGetter("usesStock", [](O* o) { return o->m_stock.clamped; });
    binder.propertyGetter("workTaskCount", [](O* o) { return o->workTaskCount(); });
    binder.propertyGetter("pendingWorkTaskWithCount", [](O* o) { return o->pendingWorkTaskWithCount(); });
    binder.propertyGetter("alwaysLockObstructPoints", [](O* o) { return o->m_alwaysLockObstructPoints; });
    binder.propertyGetter("highlightTargetAlpha", [](O* o) { return o->m_highlightTargetAlpha; });
    binder.propertyGetter("order", [](O* o) { return o->m_order.get(); });
    binder.propertyGetter("hasWorkTask", [](O* o) { return o->hasWorkTask(); });
    binder.propertyGetter("orderMaxHorizontalSlotCount", [](O* o) { return o->m_orderMaxHorizontalSlotCount; });
    binder.propertyGetter("playIdleAnimations", [](O* o) { return o->m_playIdleAnimations; });

    binder.propertySetter("acceptingTasks", [](O* o, bool accepting) { o->setAcceptingTasks(accepting); });
    // The setter changes the whole group, while the getter reads only this object.
    binder.propertySetter("selected", [](O* o, bool selected) { o->getObjectController()->setSelected(selected); });
    binder.propertySetter("isInside", [](O* o, LuaVar hook) {
        o->luaTable.rawSet("isInside", hook);
        // A test that was found unusable earlier must be asked again; the sprite switches it off
        // once more when this one cannot be called either.
        o->setLuaIsInsideEnabled(true);
    });
    binder.propertySetter("clickable", [](O* o, bool clickable) { o->getObjectController()->setClickable(clickable); });
    binder.propertySetter("doHighlight", [](O* o, bool on) { o->m_doHighlight = on; });
    binder.propertySetter("blinkLikeProduct", [](O* o, bool on) { o->m_blinkLikeProduct = on; });
    binder.propertySetter("workPos", [](O* o, Point_t<float> position) { o->m_workPos = position; });
    // Replaces the previous position claim; the old claim gives back its count when its last
    // reference drops.
    binder.propertySetter("positionLock", [](O* o, LuaVar target) { o->positionLock(Target::fromScript(target)); });
    // Replaces the offset list and retakes the cell claims at once.
    binder.propertySetter("obstructs", [](O* o, LuaVar list) { o->setObstructs(list); });
    binder.propertySetter("highlighted", [](O* o, bool on) { o->setHighlightFlag(1, on); });
    binder.propertySetter("isDown", [](O* o, bool on) { o->setHighlightFlag(2, on); });
    binder.propertySetter("highlightSound", [](O* o, utf8string key) { o->m_highlightSound = key; });
    binder.propertySetter("stock", [](O* o, int v) { o->setStock(v); });
    binder.propertySetter("maxStock", [](O* o, int v) { o->setMaxStock(v); });
    binder.propertySetter("stockAndDisplay", [](O* o, int v) { o->setStockAndDisplay(v); });
    binder.propertySetter("stockPos", [](O* o, Point_t<float> position) { o->setStockPos(position); });
    binder.propertySetter("cursorType", [](O* o, utf8string name) { o->setCursorType(name); });
    binder.propertySetter("alwaysLockObstructPoints", [](O* o, bool on) { o->m_alwaysLockObstructPoints = on; });
    binder.propertySetter("highlightTargetAlpha", [](O* o, float alpha) { o->m_highlightTargetAlpha = alpha; });
    // A true value is the new order's description; anything else makes an order of one empty step.
    binder.propertySetter("order", [](O* o, LuaVar description) { o->createOrder(description); });
    binder.propertySetter("orderMaxSlotCount", [](O* o, int count) { o->m_orderMaxSlotCount = count; });
    binder.propertySetter("orderMaxHorizontalSlotCount",
                          [](O* o, int count) { o->m_orderMaxHorizontalSlotCount = count; });
    binder.propertySetter("playIdleAnimations", [](O* o, bool on) { o->m_playIdleAnimations = on; });

    binder.method("onCreate", [](O* o) { o->onCreate(); });
    binder.method("onLink", [](O* o) { o->onLink(); });
    binder.method("onMouseDown", [](O* o) { return o->onMouseDown(); });
    binder.method("onMouseUp", [](O* o) { return o->onMouseUp(); });
    binder.method("onMouseEnter", [](O* o, LuaVar dragged) { o->onMouseEnter(objectOf(dragged)); });
    binder.method("onMouseLeave", [](O* o, LuaVar dragged) { o->onMouseLeave(objectOf(dragged)); });
    binder.method("onClick", [](O* o) { return o->onClick(); });
    // Each cpp_ name is bound to the same native handler as its plain name. A script that
    // overrides the plain name can still reach the native behaviour.
    binder.method("cpp_onClick", [](O* o) { return o->onClick(); });
    binder.method("onMessageClick", [](O* o, utf8string a, utf8string b) { return o->onMessageClick(a, b); });
    binder.method("acceptsDrop", [](O* o, LuaVar other) { return o->acceptsDrop(objectOf(other)); });
    binder.method("onObjectDrop", [](O* o, LuaVar other) { return o->onObjectDrop(objectOf(other)); });
    binder.method("onDragStart", [](O* o, float x, float y) { return o->onDragStart(x, y); });
    binder.method("onDragUpdate", [](O* o, float x, float y) { o->onDragUpdate(x, y); });
    binder.method("onDragEnd", [](O* o, LuaVar target) { return o->onDragEnd(objectOf(target)); });
    binder.method("cpp_onWorkStart", [](O* o, LuaVar task) { return o->onWorkStart(workTaskOf(task)); });
    binder.method("onWorkStart", [](O* o, LuaVar task) { return o->onWorkStart(workTaskOf(task)); });
    // callWorkUpdate calls the script's "onWorkUpdate" when there is one and falls back to this
    // native version otherwise.
    binder.method("default_onWorkUpdate", [](O* o, LuaVar task, int ms) { return o->onWorkUpdate(workTaskOf(task), ms); });
    binder.method("cpp_onWorkFinish", [](O* o, LuaVar task) { o->onWorkFinish(workTaskOf(task)); });
    binder.method("onWorkFinish", [](O* o, LuaVar task) { o->onWorkFinish(workTaskOf(task)); });
    binder.method("cpp_onWorkCancel", [](O* o, LuaVar task) { o->onWorkCancel(workTaskOf(task)); });
    binder.method("onWorkCancel", [](O* o, LuaVar task) { o->onWorkCancel(workTaskOf(task)); });
    binder.method("cpp_onWorkClick",
                  [](O* o, LuaVar task, float x, float y) { return o->onWorkClick(workTaskOf(task), x, y); });
    binder.method("onWorkClick",
                  [](O* o, LuaVar task, float x, float y) { return o->onWorkClick(workTaskOf(task), x, y); });
    binder.method("cpp_getWorkCharacter", [](O* o) { return o->getWorkCharacter(); });
    binder.method("handleTrigger", [](O* o, utf8string name, LuaVar parameters) { o->handleTrigger(name, parameters); });
    binder.method("updateAppearance", [](O* o) { o->updateAppearance(); });
    binder.method("calcMessagePosition", [](O* o) { o->calcMessagePosition(); });
    binder.method("incStock", [](O* o, LuaVar arg) { o->incStockFromScript(arg); });
    binder.method("decStock", [](O* o, LuaVar arg) { o->decStockFromScript(arg); });
    // Changes only the displayed value, with the stock sound. A non-number argument counts as 1.
    binder.method("incDisplayStock", [](O* o, LuaVar n) { o->changeStock(n.isNumber() ? n.toInt() : 1); });
    // Lowers only the displayed value, without a sound.
    binder.method("decDisplayStock", [](O* o, LuaVar n) { o->decDisplayStock(n.isNumber() ? n.toInt() : 1); });
    binder.method("resetStock", [](O* o) { o->resetStock(); });
    // Scripts override it per object or class; the class answers nothing.
    binder.method("onStockChange", [](O*) {});
    binder.method("createOrder", [](O* o, LuaVar description) { return o->createOrder(description); });
    binder.method("removeOrder", [](O* o) { o->removeOrder(); });
    binder.method("updateOrderOverhead", [](O* o, bool playSound) { o->updateOrderOverhead(playSound); });
    // The joining object leaves its previous group before it joins this object's group.
    binder.method("addObjectToController", [](O* o, LuaVar other) {
        if (Object* joining = objectOf(other))
            joining->setObjectController(o->getObjectController());
    });
    binder.method("removeObjectFromController", [](O*, LuaVar other) {
        // With no group, the object gets a fresh one-member group the next time one is asked for.
        if (Object* leaving = objectOf(other))
            leaving->setObjectController(nullptr);
    });
}

Object* Object::objectOf(const LuaVar& value)
{
    // Null when the value carries no pointer or when the pointer is not an Object.
    LuaObject* object = static_cast<LuaObject*>(value.getCppPointer());
    return object ? dynamic_cast<Object*>(object) : nullptr;
}

WorkTask* Object::workTaskOf(const LuaVar& value)
{
    LuaObject* object = static_cast<LuaObject*>(value.getCppPointer());
    return object ? dynamic_cast<WorkTask*>(object) : nullptr;
}

// ---- setup ----------------------------------------------------------------------------------------

void Object::setup(const LuaVar& description)
{
    // The description's copy into the table would leave a hook's text there; a hook that names
    // nothing callable must leave the table as it was.
    std::vector<LuaVar> hooksBefore;
    // The hook values are saved before the sprite setup copies the description into the table.
    for (const char* key : DESCRIPTION_HOOKS)
        hooksBefore.push_back(luaTable.isTable() ? luaTable.rawGet(key) : LuaVar());
    SpriteExt::setup(description);
    if (description.isTable() && luaTable.isTable()) {
        for (size_t i = 0; i < std::size(DESCRIPTION_HOOKS); ++i) {
            // Each hook is restored first, then evaluated from the description, in the order of
            // DESCRIPTION_HOOKS.
            luaTable.rawSet(DESCRIPTION_HOOKS[i], hooksBefore[i]);
            evaluateLuaExpression(description, DESCRIPTION_HOOKS[i], luaTable);
        }
    }
    // A table work position takes x and y by key or by position. With no table, a work position
    // still at the origin is replaced by the world position, so a position set earlier survives. A
    // position set exactly at the origin is replaced as well.
    const LuaVar workPos = description.isTable() ? description["workPos"].toLuaVar() : LuaVar();
    if (workPos.isTable()) {
        Point_t<float> point;
        if (!workPos.readFloat("x", point.x))
            workPos.readFloatAt(1, point.x);
        if (!workPos.readFloat("y", point.y))
            workPos.readFloatAt(2, point.y);
        m_workPos = point;
    } else if (m_workPos.x == 0.0f && m_workPos.y == 0.0f) {
        m_workPos = {getWorldX(), getWorldY()};
    }
    bool clickable = false;
    // Applied only when the description holds a boolean "clickable", and to the whole group.
    if (description.isTable() && description.readBool("clickable", clickable))
        getObjectController()->setClickable(clickable);
    const LuaVar obstructs = description.isTable() ? description["obstructs"].toLuaVar() : LuaVar();
    // The description's copy into the table has already set the list through the property; taking
    // it once more replaces it, where appending would claim every cell twice.
    if (obstructs.isTable())
        setObstructs(obstructs);
    // Starts the first idle delay once the description's timeout values are known.
    restartIdleTimer();
}

// ---- node operations -------------------------------------------------------------------------------

void Object::setVisible(bool visible)
{
    SpriteExt::setVisible(visible);
    // Hidden or fully transparent objects claim no cells unless alwaysLockObstructPoints is set,
    // so every visibility change retakes the claims.
    calcSpriteObstructs();
}

void Object::onInputLost()
{
    m_cursorLink.setRegistered(false);
}

void Object::tick(int ms)
{
    SpriteExt::tick(ms);
    // The task system updates the object only while its lock count is not above zero.
    if (getTaskSystem() && getLockCount() <= 0)
        getTaskSystem()->updateActor(this, ms);
    m_highlightTargetAlpha = chooseHighlightTarget();
    // The alpha moves linearly toward the target by ms / HIGHLIGHT_FADE_MS per tick and snaps to
    // it when within one step. For example, with a step of 0.2, alpha goes 0 to 0.2 to 0.3 toward
    // a target of 0.3.
    const float step = static_cast<float>(ms) / HIGHLIGHT_FADE_MS;
    const float distance = m_highlightTargetAlpha - m_highlightAlpha;
    if (std::fabs(distance) <= step)
        m_highlightAlpha = m_highlightTargetAlpha;
    else
        m_highlightAlpha += distance > 0.0f ? step : -step;
    updateIdleAnimation(ms);
}

// Checked in priority order. A running story gives 0. Selection or blinkLikeProduct gives the
// level's blink alpha. Hover or press gives 0.3, but only for an object with no image or a single
// frame. Hero work queued on the object gives the blink alpha. Anything else gives 0.
float Object::chooseHighlightTarget() const
{
    const Level* level = Level::getLevelPtr();
    if (level && level->getStoryCount() > 0)
        return 0.0f;
    const auto blinkAlpha = [level]() {
        return level && level->getHighlightBlink() ? level->getHighlightBlink()->getCurrentAlpha() : 0.0f;
    };
    if (m_selected || m_blinkLikeProduct)
        return blinkAlpha();
    if (m_highlightState == 1 || m_highlightState == 2) {
        const std::shared_ptr<Image>& image = getImage();
        return !image || getFrameCount() == 1 ? 0.3f : 0.0f;
    }
    if (isHeroWorkQueued())
        return blinkAlpha();
    return 0.0f;
}

// The cached answer is kept in members and is reused while the offer epoch, the task system and
// the hero are all unchanged. An empty queue answers false without touching the cache.
bool Object::isHeroWorkQueued() const
{
    const Level* level = Level::getLevelPtr();
    const TaskSystem* system = level ? level->getTaskSystem() : nullptr;
    if (!system || system->getQueue().empty())
        return false;
    const auto* hero = level->getHero();
    if (!hero)
        return false;
    // What the queue holds and whose its tasks are changes only with the offer epoch; a work task's
    // object never changes.
    const uint64_t epoch = TaskSystem::offerEpoch();
    if (epoch == m_heroWorkEpoch && system == m_heroWorkSystem && hero == m_heroWorkHero)
        return m_heroWorkQueued;
    // Looks for a queued work task on this object that the hero is to carry out.
    m_heroWorkQueued = system->findQueuedTaskIf([this, hero](const Task* task) {
        const WorkTask* work = asWorkTask(task);
        return work && work->getWorkObject() == this && work->getActor() == static_cast<const Actor*>(hero);
    }) != nullptr;
    m_heroWorkEpoch = epoch;
    m_heroWorkSystem = system;
    m_heroWorkHero = hero;
    return m_heroWorkQueued;
}

void Object::updateOverhead()
{
    SpriteExt::updateOverhead();
    calcMessagePosition();
}

// The extra pass uses the current full alpha times the highlight alpha, so 0.8 and 0.5 give a pass
// at 0.4. The blend mode and alpha are restored afterwards so that later draws are unaffected.
void Object::finishDraw(Graphics& graphics)
{
    SpriteExt::finishDraw(graphics);
    if (!m_doHighlight || m_highlightAlpha <= 0.0f)
        return;
    // The same quad once more, added on top of itself.
    const int32_t blendMode = graphics.getBlendMode();
    const float alpha = graphics.getFullColor().alpha;
    graphics.setBlendMode(GraphicsSettings::ADDITIVE);
    graphics.setAlpha(alpha * m_highlightAlpha);
    graphics.draw();
    graphics.setBlendMode(blendMode);
    graphics.setAlpha(alpha);
}

// ---- pointer feedback --------------------------------------------------------------------------------

void Object::setHighlightState(int32_t state)
{
    // The highlight sound plays only when the state changes into state 1.
    if (state == m_highlightState)
        return;
    m_highlightState = state;
    if (state == 1 && !m_highlightSound.empty())
        playSoundAtSprite(this, m_highlightSound, 1.0f, 1.0f);
    updateAppearance();
}

void Object::setHighlightFlag(int32_t state, bool on)
{
    // Clearing a state that is not current does nothing. For example, in state 1,
    // setHighlightFlag(2, false) returns at once, while in state 2 it returns to 0. Setting state
    // 2 replaces state 1. No sound plays here.
    if ((m_highlightState == state) == on)
        return;
    m_highlightState = on ? state : 0;
    updateAppearance();
}

void Object::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateAppearance();
}

void Object::setClickable(bool clickable)
{
    if (clickable == m_clickable)
        return;
    m_clickable = clickable;
    updateAppearance();
}

void Object::updateAppearance()
{
    // The cursor is registered only while the object is clickable and hovered or pressed.
    m_cursorLink.setRegistered(isClickable() && (m_highlightState == 1 || m_highlightState == 2));
}

void Object::setCursorType(const utf8string& name)
{
    // A name's index in CURSOR_NAMES is the priority, so "hand" gives 1. An unknown name leaves
    // the priority unchanged, and the null entry ends the search.
    for (int32_t kind = 0; CURSOR_NAMES[kind]; ++kind) {
        if (name == CURSOR_NAMES[kind]) {
            m_cursorLink.setPriority(static_cast<uint32_t>(kind));
            return;
        }
    }
}

Box_t<float> Object::getBoundsIn(GameNode* space)
{
    return getTreeBounds(true, space);
}

std::pair<Point_t<float>, Point_t<float>> Object::getMessageAnchor() const
{
    const AnchorPoint& anchor = getAnchor();
    // The relative point is the horizontal middle, 6 units below the top, measured from the
    // anchor. Width 40 with anchor (20, 30) gives (0, -24).
    return {{getBounds().width * 0.5f - anchor.x, 6.0f - anchor.y}, getScreenLocation()};
}

void Object::calcMessagePosition()
{
    // The message balloons among the entries of "messageDialogs" follow the object to its message
    // anchor.
    if (!luaTable.isTable())
        return;
    const LuaVar dialogs = luaTable.rawGet("messageDialogs");
    if (!dialogs.isTable())
        return;
    const auto [relative, screen] = getMessageAnchor();
    for (const auto& entry : dialogs) {
        if (auto* balloon = dynamic_cast<BalloonDialog*>(LuaObject::fromLink(entry.value.getCppPointer())))
            balloon->placeAt(relative, screen);
    }
}

GridNode* Object::getGridNode() const
{
    const Grid* grid = Level::getCurrentGrid();
    // The point is clamped into the grid, so an object off the grid maps to an edge cell.
    return grid ? grid->getNodeAtPoint(SpriteExt::getPosition()) : nullptr;
}

Character* Object::getWorkCharacter()
{
    // Work on objects is always done by the current level's hero.
    return Level::getCurrentHero();
}

// ---- groups ----------------------------------------------------------------------------------------------

const std::shared_ptr<ObjectController>& Object::getObjectController()
{
    // Created on first request as a one-member group, so every object asked for a group has one.
    if (!m_controller) {
        m_controller = std::make_shared<ObjectController>();
        m_controller->appendObject(this);
    }
    return m_controller;
}

void Object::setObjectController(const std::shared_ptr<ObjectController>& controller)
{
    // Held: the argument may be this object's own reference.
    const std::shared_ptr<ObjectController> joining = controller;
    // The object leaves its old group before m_controller changes.
    if (m_controller)
        m_controller->removeObject(this);
    m_controller = joining;
    if (m_controller)
        m_controller->appendObject(this);
}

// ---- work ---------------------------------------------------------------------------------------------------

Target Object::getTarget() const
{
    // The work target is the point m_workPos.
    return Target::point(m_workPos);
}

bool Object::onWorkStart(WorkTask*)
{
    if (!luaTable.isTable())
        return true;
    const LuaVar name = luaTable.rawGet("notifyObjectId");
    const Level* level = Level::getLevelPtr();
    if (!name.isString() || !level)
        return true;
    // Reports "Stock" plus this object's name to the hints when the object named by
    // "notifyObjectId" uses clamped stock and shows less than its maximum. Work always starts.
    const Object* served = level->findObject(name.toString());
    if (served && served->m_stock.clamped && served->m_stock.value < served->m_stock.max && level->getHints())
        level->getHints()->successfulSequence("Stock" + getName());
    return true;
}

bool Object::callWorkUpdate(WorkTask* task, int ms)
{
    if (luaTable.isTable()) {
        // Any true value in "onWorkUpdate", including one inherited through the class, takes
        // precedence over the native update.
        const LuaVar hook = luaTable["onWorkUpdate"].toLuaVar();
        if (hook.isTrue())
            return hook.call(luaTable, static_cast<LuaObject*>(task), ms).isTrue();
    }
    return onWorkUpdate(task, ms);
}

int32_t Object::workTaskCount() const
{
    const TaskSystem* system = Level::getCurrentTaskSystem();
    if (!system)
        return 0;
    // Counts the system's tasks whose work object is this object.
    return system->countTasksIf([this](const Task* task) {
        const WorkTask* work = asWorkTask(task);
        return work && work->getWorkObject() == this;
    });
}

int32_t Object::pendingWorkTaskWithCount() const
{
    const TaskSystem* system = Level::getCurrentTaskSystem();
    if (!system)
        return 0;
    int32_t count = 0;
    // Unlike workTaskCount, this counts queued work tasks that this object carries out as the
    // actor, not tasks on this object.
    for (const std::shared_ptr<Task>& task : system->getQueue()) {
        if (asWorkTask(task.get()) && task->getActor() == static_cast<const Actor*>(this))
            ++count;
    }
    return count;
}

bool Object::hasWorkTask() const
{
    // Running tasks are weak references; expired ones are skipped.
    for (const std::weak_ptr<Task>& entry : getRunningTasks()) {
        if (const std::shared_ptr<Task> task = entry.lock(); task && asWorkTask(task.get()))
            return true;
    }
    return false;
}

// ---- grid locks ------------------------------------------------------------------------------------------------

void Object::positionLock(const Target& target)
{
    m_positionLock = GridLock::positionLockOn(target);
}

void Object::appendObstructs(const LuaVar& list)
{
    if (!list.isTable())
        return;
    // Appends offsets without retaking claims; setObstructs does both.
    for (int i = 1; i <= list.length(); ++i)
        m_obstructs.push_back(cellOffset(list.at(i)));
}

void Object::setObstructs(const LuaVar& list)
{
    m_obstructs.clear();
    appendObstructs(list);
    calcSpriteObstructs();
}

void Object::releaseObstructPoints(NXVector<GridLock>& locks)
{
    // Each destroyed GridLock gives back its count.
    locks.clear();
}

void Object::calcSpriteObstructs()
{
    releaseObstructPoints(m_obstructLocks);
    Grid* grid = Level::getCurrentGrid();
    if (!grid || grid->count() == 0)
        return;
    // Claims are taken only while the object is visible with an alpha above 0, unless
    // alwaysLockObstructPoints is set.
    if (!m_alwaysLockObstructPoints && !(isVisible() && getFullColor().alpha > 0.0f))
        return;
    if (grid->getCellWidth() == 0 || grid->getCellHeight() == 0)
        return;
    // The world position is divided by the cell size, the grid offset is added in cells, and the
    // sum is truncated. Position 130 with cell width 32 and offset 2 gives 4.06 + 2, which is
    // column 6. Offsets that land outside the grid are skipped rather than clamped.
    const int32_t column = static_cast<int32_t>(getWorldX() / static_cast<float>(grid->getCellWidth()) +
                                                static_cast<float>(grid->getOffsetX()));
    const int32_t row = static_cast<int32_t>(getWorldY() / static_cast<float>(grid->getCellHeight()) +
                                             static_cast<float>(grid->getOffsetY()));
    for (const auto& [dx, dy] : m_obstructs) {
        if (grid->isValid(column + dx, row + dy))
            m_obstructLocks.push_back(GridLock(grid, GridLock::Obstruction, column + dx, row + dy));
    }
}

// ---- idle animations ------------------------------------------------------------------------------------------

void Object::restartIdleTimer()
{
    // Both bounds come from the object's values and default to 0. Equal bounds give a fixed delay;
    // otherwise a random delay between them is used.
    const int32_t lo = numberToInt(calcValue("idleAnimTimeoutMin", 0.0f));
    const int32_t hi = numberToInt(calcValue("idleAnimTimeoutMax", 0.0f));
    m_idleTimer.setActive(true);
    m_idleTimer.reset();
    m_idleTimer.setDuration(hi == lo ? lo : Application::getRandom()->nextInt(lo, hi));
}

bool Object::isAtRest() const
{
    // Idle animations run only when enabled, when the timer is active, when the current animation
    // entry's cycle count is 0, and when the task system is not animating this actor.
    if (!m_playIdleAnimations || !m_idleTimer.isActive() || getCurrentAnimationEntry().cycles != 0)
        return false;
    const TaskSystem* system = Level::getCurrentTaskSystem();
    return !system || !system->isActorInAnimation(this);
}

void Object::updateIdleAnimation(int ms)
{
    if (!isAtRest())
        return;
    m_idleTimer.update(ms);
    if (!m_idleTimer.isExpired())
        return;
    // The timer is restarted before the remaining checks, so a missing list or a stopped shift
    // still waits a whole new delay.
    restartIdleTimer();
    if (!luaTable.isTable())
        return;
    const LuaVar entries = luaTable.rawGet("idleAnimations");
    if (!entries.isTable())
        return;
    // With a level present, idle animations play only in a gameplay level with a running shift.
    if (const Level* level = Level::getLevelPtr(); level && !(level->isGamePlayLevel && level->isShiftRunning()))
        return;
    const LuaVar valid = validIdleAnimations(entries);
    const int32_t n = valid.length();
    if (n == 0)
        return;
    const std::shared_ptr<Random> random = Application::getRandom();
    // The index is into the one-based script list. With one or two entries repeats are allowed;
    // with a single entry, excluding the last pick would leave nothing to choose.
    int32_t index = random->nextInt(0, n) + 1;
    // More than two: never the same one twice in a row.
    while (n > 2 && index == m_previousIdleIndex)
        index = random->nextInt(0, n) + 1;
    m_previousIdleIndex = index;
    playIdleEntry(valid.at(index));
}

// The filtered list is cached in the script table and keyed by the base animation. A change of
// base animation rebuilds the list and forgets the previous pick, because that index pointed into
// the old list.
LuaVar Object::validIdleAnimations(const LuaVar& entries)
{
    const utf8string base = getBaseAnimation();
    LuaVar valid = luaTable.rawGet("validIdleAnimations");
    const LuaVar builtFor = luaTable.rawGet("previousIdleBaseAnimation");
    if (valid.isTable() && builtFor.isString() && builtFor.toString() == base)
        return valid;
    m_previousIdleIndex = -1;
    luaTable.rawSet("previousIdleBaseAnimation", LuaVar(luaTable.getState(), base));
    valid = luaTable.newTable();
    for (const auto& entry : entries) {
        if (!entry.value.isTable())
            continue;
        const LuaVar name = entry.value.rawGet("a");
        // Kept only when its "a" field names an animation the sprite can play.
        if (name.isString() && canPlayAnimation(name.toString()))
            valid.append(entry.value);
    }
    luaTable.rawSet("validIdleAnimations", valid);
    return valid;
}

void Object::playIdleEntry(const LuaVar& entry)
{
    if (!entry.isTable())
        return;
    // "f" is the frame time, defaulting to -1, and "c" is the cycle count, defaulting to 1. An
    // empty or missing "s" plays no sound.
    int frameTime = -1;
    int cycles = 1;
    entry.readInt("f", frameTime);
    entry.readInt("c", cycles);
    const LuaVar sound = entry.rawGet("s");
    if (sound.isString() && !sound.toString().empty())
        playSoundAtSprite(this, sound.toString(), 1.0f, 1.0f);
    playAnimation(entry.rawGet("a").toString(), cycles, frameTime, Animation::DEFAULT, false);
}

// ---- orders ---------------------------------------------------------------------------------------------------

Order* Object::createOrder(const LuaVar& description)
{
    // Replaces any existing order, whether or not the description is valid.
    m_order = std::make_shared<Order>();
    if (description.isTrue())
        m_order->setup(description);
    else
        m_order->addStep();
    return m_order.get();
}

void Object::removeOrder()
{
    m_order.reset();
}

void Object::updateOrderOverhead(bool playSound)
{
    const Step* step = m_order ? m_order->getCurrentStep() : nullptr;
    const int32_t wanted = step ? step->getNumProductsLeft() : 0;
    // With no order, no current step or no products left, the overhead is removed.
    if (wanted <= 0) {
        removeOverhead(true);
        return;
    }
    // A new balloon is made on every call; POP_IF_NEW decides how setOverhead shows it.
    SmartPtr<OrderBalloon> balloon =
        m_order->createOrderBalloon(m_orderMaxHorizontalSlotCount, m_orderMaxSlotCount, playSound);
    balloon->update(wanted);
    setOverhead(balloon, this, utf8string(), POP_IF_NEW);
}

// ---- stock ----------------------------------------------------------------------------------------------------

void Object::showStockOnIndicator()
{
    // Frames the image lacks change nothing: the indicator keeps the last it could show.
    if (m_stockIndicator && m_stock.value >= 0 && m_stock.value < m_stockIndicator->getFrameCount())
        m_stockIndicator->setFrame(m_stock.value);
}

void Object::notifyStockChange()
{
    // Calls the "onStockChange" hook, which the class binds as an empty default.
    const LuaVar table = luaTable;
    table["onStockChange"].call(table);
}

void Object::notifyDisplayStockChange()
{
    // Called without a presence test: content without the hook hears of it from the script bridge.
    const LuaVar table = luaTable;
    table["onDisplayStockChange"].call(table);
}

void Object::setStock(int32_t v)
{
    // Scripts are not notified here, unlike with incStock or setStockAndDisplay.
    m_stock.set(v);
    showStockOnIndicator();
    updateAppearance();
}

void Object::setMaxStock(int32_t v)
{
    // Keeps the current minimum and changes only the maximum.
    m_stock.setBounds(m_stock.min, v, true);
}

void Object::incStock(int32_t n, bool display)
{
    // The target changes first. The displayed value follows only when display is set, with the
    // stock sound.
    m_stock.change(n);
    notifyStockChange();
    if (display)
        changeStock(n);
}

void Object::decStock(int32_t n, bool display)
{
    removeStock(n);
    if (!display)
        return;
    // The display is lowered without the stock sound, unlike the display path of incStock.
    m_stock.add(saturatedNegation(n));
    showStockOnIndicator();
    notifyDisplayStockChange();
    updateAppearance();
}

void Object::removeStock(int32_t n)
{
    m_stock.change(saturatedNegation(n));
    notifyStockChange();
}

void Object::setStockAndDisplay(int32_t v)
{
    // The difference is taken in 64 bits and clamped, so extreme values cannot overflow. Going
    // from 5 to 8 queues +3 and animates the display by 3.
    const int32_t delta = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(v) - m_stock.target,
                                                                   INT32_MIN, INT32_MAX));
    m_stock.target = m_stock.clamp(v);
    m_stock.pending.push_back(delta);
    notifyStockChange();
    changeStock(delta);
}

void Object::changeStock(int32_t n)
{
    m_stock.add(n);
    showStockOnIndicator();
    // The sound file is chosen by how close the displayed value is to the maximum.
    playSoundAtSprite(this, "stock_sounds" + std::to_string(stockSoundNumber()) + ":sound", 1.0f, 1.0f);
    notifyDisplayStockChange();
    updateAppearance();
}

int32_t Object::stockSoundNumber() const
{
    // k is the displayed value minus the maximum plus 9, clamped to 1..9. With a maximum of 10, a
    // value of 10 gives 9, a value of 5 gives 4, and 0 or below 1 gives 1.
    const int64_t k = static_cast<int64_t>(m_stock.value) - m_stock.max + 9;
    return k <= 1 ? 1 : static_cast<int32_t>(std::min<int64_t>(k, 9));
}

void Object::decDisplayStock(int32_t n)
{
    m_stock.add(saturatedNegation(n));
    showStockOnIndicator();
    notifyDisplayStockChange();
    updateAppearance();
}

void Object::resetStock()
{
    // Sets the stock to the maximum. A maximum of 0 also removes the indicator, which then needs
    // setStockPos to come back.
    m_stock.set(m_stock.max);
    if (m_stockIndicator) {
        showStockOnIndicator();
        if (m_stock.max == 0) {
            m_stockIndicator->setObsolete(true);
            m_stockIndicator.reset();
        }
    }
    notifyStockChange();
    notifyDisplayStockChange();
    updateAppearance();
}

void Object::setStockPos(const Point_t<float>& position)
{
    // The indicator is created on first use as a centred child that shows "item_count" frames from
    // the "icons" section.
    if (!m_stockIndicator) {
        m_stockIndicator = createSpriteExt();
        m_stockIndicator->setDefaultSection("icons");
        m_stockIndicator->setBaseAnimation("item_count");
        m_stockIndicator->setAnchorType(AnchorPoint::CENTER);
        m_stockIndicator->setRetainFrame(true);
        addChild(m_stockIndicator.get());
    }
    m_stockIndicator->setLocation(position.x, position.y);
    // The frame is capped at the last one, so a count of 20 on a 10-frame image shows frame 9.
    m_stockIndicator->setFrame(std::min(m_stock.value, m_stockIndicator->getFrameCount() - 1));
}

// n from a number (truncated), the flag from a boolean, both from a table {n, flag}; 1 and false else.
std::pair<int32_t, bool> Object::stockArguments(const LuaVar& arg)
{
    // A truncated number gives n, a boolean gives the flag, and a table gives both as {n, flag}.
    // Otherwise n is 1 and the flag is false.
    std::pair<int32_t, bool> result{1, false};
    if (arg.isNumber()) {
        result.first = arg.toInt();
    } else if (arg.isBoolean()) {
        result.second = arg.toBool();
    } else if (arg.isTable()) {
        const LuaVar n = arg.at(1);
        if (n.isNumber())
            result.first = n.toInt();
        const LuaVar flag = arg.at(2);
        if (flag.isBoolean())
            result.second = flag.toBool();
    }
    return result;
}

int32_t Object::saturatedNegation(int32_t n)
{
    // INT32_MIN has no positive counterpart, so it maps to INT32_MAX; 5 gives -5.
    return n == INT32_MIN ? INT32_MAX : -n;
}
