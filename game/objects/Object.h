#pragma once
// The level's clickable and workable thing: a level sprite that is also an actor. It answers the
// pointer through its group (several objects may answer as one), fades an additive highlight over
// itself, shows the hand cursor while hovered, names where its workers stand, blocks walk-grid cells
// around itself, and keeps a stock with a displayed count that follows the logical one.
//
// Every hook is looked up by name on the object's script table; the class binds the native
// operation under each name, so a script replaces only what it needs and reaches the built-in one
// under its "cpp_" name.

#include "engine/app/Interface.h"
#include "engine/app/NXVector.h"
#include "engine/render/Geometry.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/InputListenerLink.h"
#include "game/level/Timer.h"
#include "game/objects/ClampedCounter.h"
#include "game/objects/Grid.h"
#include "game/objects/SpriteExt.h"
#include "game/tasks/Actor.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Character;
class Level;
class Object;
class Order;
class WorkTask;

// Objects that answer the pointer as one. The first member stands for the group: the forwarded
// hooks are looked up on its table. Members own the group; the group never owns its members.
class ObjectController : public NX2::Interface, public std::enable_shared_from_this<ObjectController> {
public:
    ~ObjectController() override;

    // Each entry of the level's "controllers" table names objects of the game layer: the first found
    // lends its group, the others found join it in order. Names without an object are skipped.
    static void formGroups(const Level* level, const NX2::LuaVar& controllers);

    // Each member whose flag differs gets it and updates its appearance.
    void setClickable(bool clickable);
    void setHighlightState(int32_t state);
    // Object::setSelected on every member, in list order.
    void setSelected(bool selected);
    // Erases the first entry for the object; the others keep their order.
    void removeObject(Object* object);
    void appendObject(Object* object) { m_objects.push_back(object); }

    bool onMouseDown();
    bool onMouseUp();
    bool onClick();
    void onMouseEnter(Object* dragged);
    void onMouseLeave(Object* dragged);
    void onDragUpdate(float x, float y);

    const NX2::NXVector<Object*>& getObjects() const { return m_objects; }
    Object* getFirstObject() const { return m_objects.empty() ? nullptr : m_objects[0]; }

private:
    // Calls the hook on the first member's table; nil without members.
    template <typename... Args>
    NX2::LuaVar forward(const char* hook, const Args&... args);
    // The members, held, so a hook that regroups or ends them cannot pull one away mid-walk.
    std::vector<NX2::SmartPtr<Object>> heldMembers() const;

    NX2::NXVector<Object*> m_objects;
};

class Object : public SpriteExt, public Actor {
public:
    using ObjectFactory = NX2::NodeFactoryOf<Object>;

    // Cursor kinds by their script names, indexed by kind.
    static const char* const CURSOR_NAMES[];
    static constexpr int32_t CURSOR_HAND = 1;
    // How long a full change of the highlight overlay takes.
    static constexpr float HIGHLIGHT_FADE_MS = 200.0f;

    Object();
    Object(const Object& other);
    ~Object() override;

    // Declares "SpriteExt" first when missing, then "Object" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The level sprite's keys, then the hooks, "workPos", "clickable", "obstructs"; arms the idle timer.
    void setup(const NX2::LuaVar& description) override;

    // ---- node and level sprite operations
    void setVisible(bool visible) override;
    void onInputLost() override;
    void tick(int ms) override;
    bool isClickable() const override { return m_clickable; }
    void updateOverhead() override;
    // Each drawn image (the body and every overlay), then the highlight over that same image.
    void finishDraw(NX2::Graphics& graphics) override;
    void calcSpriteObstructs() override;

    // ---- the actor's side
    const NX2::LuaVar& getLuaVar() const override { return luaTable; }
    const NX2::LuaVar& getLuaObject() const override { return luaTable; }
    // A point at the work position.
    Target getTarget() const override;
    NX2::Point_t<float> getPosition() const override { return SpriteExt::getPosition(); }

    // ---- the object's own operations, in the order subclasses know them
    virtual bool onWorkStart(WorkTask* task);
    virtual bool onWorkUpdate(WorkTask*, int) { return false; }
    virtual void onWorkFinish(WorkTask*) {}
    virtual void onWorkCancel(WorkTask*) {}
    virtual bool onWorkClick(WorkTask*, float, float) { return false; }
    virtual void onCreate() {}
    virtual void onLink() {}
    virtual bool onMouseDown() { return false; }
    virtual bool onMouseUp() { return false; }
    virtual void onMouseEnter(Object*) {}
    virtual void onMouseLeave(Object*) {}
    virtual bool onClick() { return false; }
    virtual bool acceptsDrop(Object*) { return false; }
    virtual bool onObjectDrop(Object*) { return false; }
    virtual bool onDragStart(float, float) { return false; }
    virtual void onDragUpdate(float, float) {}
    virtual bool onDragEnd(Object*) { return false; }
    virtual void handleTrigger(const NX2::utf8string&, const NX2::LuaVar&) {}
    virtual bool onMessageClick(const NX2::utf8string&, const NX2::utf8string&) { return false; }
    // The current level grid's node under the object; null without a level grid.
    GridNode* getGridNode() const override;
    virtual void setHighlightState(int32_t state);
    virtual NX2::Box_t<float> getBoundsIn(NX2::GameNode* space);
    // The current level's hero.
    virtual Character* getWorkCharacter();
    virtual void calcMessagePosition();
    virtual void setSelected(bool selected);
    virtual void updateAppearance();

    // ---- groups
    // Made on first use, with this object as its only member.
    const std::shared_ptr<ObjectController>& getObjectController();
    // Leaves the current group; joins the given one at its end (an empty one leaves no group).
    void setObjectController(const std::shared_ptr<ObjectController>& controller);
    // This object only.
    void setClickable(bool clickable);

    // ---- work
    // The script's "onWorkUpdate" when the table holds a true value there, else the native one.
    bool callWorkUpdate(WorkTask* task, int ms);
    // Running and queued work tasks of the level on this object.
    int32_t workTaskCount() const;
    // Queued work tasks with this object as actor.
    int32_t pendingWorkTaskWithCount() const;
    // One of the object's own running tasks is a work task.
    bool hasWorkTask() const;

    // ---- grid locks
    // A kind-2 claim on the target's grid node; a target without one drops the claim held.
    void positionLock(const Target& target);
    // Replaces the offsets, then claims their cells anew.
    void setObstructs(const NX2::LuaVar& list);
    static void releaseObstructPoints(NX2::NXVector<GridLock>& locks);

    // ---- idle animations
    // Active, from 0, toward a duration drawn between the object's idle timeouts.
    void restartIdleTimer();
    // At rest and on expiry: a random playable entry of "idleAnimations", never the same twice in a
    // row when more than two can play, then back to the default animation.
    void updateIdleAnimation(int ms);

    // ---- stock
    // Both counts at once, nothing pending, no stock hooks.
    void setStock(int32_t v);
    // Clamping on for good.
    void setMaxStock(int32_t v);
    // A logical change, shown at once when display is set.
    void incStock(int32_t n, bool display);
    // A logical removal; shown at once, without sound, when display is set.
    void decStock(int32_t n, bool display);
    void removeStock(int32_t n);
    // The logical count jumps to v and the display follows with sound.
    void setStockAndDisplay(int32_t v);
    // A display step with the stock sound.
    void changeStock(int32_t n);
    void decDisplayStock(int32_t n);
    // Both counts to the maximum; an indicator of a maximum of 0 goes.
    void resetStock();
    // Makes the indicator on first use and moves it.
    void setStockPos(const NX2::Point_t<float>& position);
    void notifyStockChange();
    void notifyDisplayStockChange();
    // 9 for a full object, one less per item short, at least 1.
    int32_t stockSoundNumber() const;
    const NX2::SmartPtr<SpriteExt>& getStockIndicator() const { return m_stockIndicator; }

    // ---- orders
    // A new order from the description, or with one empty step without one.
    Order* createOrder(const NX2::LuaVar& description);
    void removeOrder();
    // The current step's balloon over the object while the step wants anything; else no overhead.
    void updateOrderOverhead(bool playSound);
    Order* getOrder() const { return m_order.get(); }
    int32_t getOrderMaxSlotCount() const { return m_orderMaxSlotCount; }
    int32_t getOrderMaxHorizontalSlotCount() const { return m_orderMaxHorizontalSlotCount; }

    // ---- message balloons
    // Where balloons over the object point: the offset from the object's screen origin (the image's
    // horizontal middle, 6 units below its top edge) and that origin.
    std::pair<NX2::Point_t<float>, NX2::Point_t<float>> getMessageAnchor() const;

    // ---- cursor
    // A name not in the list changes nothing.
    void setCursorType(const NX2::utf8string& name);

    const NX2::Point_t<float>& getWorkPos() const { return m_workPos; }
    void setWorkPos(const NX2::Point_t<float>& position) { m_workPos = position; }
    bool isSelected() const { return m_selected; }
    bool getClickableFlag() const { return m_clickable; }
    int32_t getHighlightState() const { return m_highlightState; }
    float getHighlightAlpha() const { return m_highlightAlpha; }
    float getHighlightTargetAlpha() const { return m_highlightTargetAlpha; }
    void setHighlightTargetAlpha(float alpha) { m_highlightTargetAlpha = alpha; }
    bool getDoHighlight() const { return m_doHighlight; }
    void setDoHighlight(bool on) { m_doHighlight = on; }
    bool getBlinkLikeProduct() const { return m_blinkLikeProduct; }
    void setBlinkLikeProduct(bool on) { m_blinkLikeProduct = on; }
    const NX2::utf8string& getHighlightSound() const { return m_highlightSound; }
    void setHighlightSound(const NX2::utf8string& key) { m_highlightSound = key; }
    bool getAlwaysLockObstructPoints() const { return m_alwaysLockObstructPoints; }
    void setAlwaysLockObstructPoints(bool on) { m_alwaysLockObstructPoints = on; }
    const std::vector<std::pair<int32_t, int32_t>>& getObstructs() const { return m_obstructs; }
    const NX2::NXVector<GridLock>& getObstructLocks() const { return m_obstructLocks; }
    const std::shared_ptr<GridLock>& getPositionLock() const { return m_positionLock; }
    const NX2::InputListenerLink& getCursorLink() const { return m_cursorLink; }
    NX2::InputListenerLink& cursorLink() { return m_cursorLink; }
    ClampedCounter& getStock() { return m_stock; }
    bool getPlayIdleAnimations() const { return m_playIdleAnimations; }
    void setPlayIdleAnimations(bool on) { m_playIdleAnimations = on; }
    Timer& getIdleTimer() { return m_idleTimer; }
    int32_t getPreviousIdleIndex() const { return m_previousIdleIndex; }

private:
    static Object* objectOf(const NX2::LuaVar& value);
    static WorkTask* workTaskOf(const NX2::LuaVar& value);
    static std::pair<int32_t, bool> stockArguments(const NX2::LuaVar& arg);
    static int32_t saturatedNegation(int32_t n);
    void incStockFromScript(const NX2::LuaVar& arg)
    {
        const auto [n, display] = stockArguments(arg);
        incStock(n, display);
    }
    void decStockFromScript(const NX2::LuaVar& arg)
    {
        const auto [n, display] = stockArguments(arg);
        decStock(n, display);
    }
    void showStockOnIndicator();
    // Sets the state without sound: on when `on`, else 0 when the state was `state`.
    void setHighlightFlag(int32_t state, bool on);
    // The overlay strength the object fades toward this frame.
    float chooseHighlightTarget() const;
    // Whether the level's task system queues a work task of the hero on this object.
    bool isHeroWorkQueued() const;
    void appendObstructs(const NX2::LuaVar& list);
    // Whether the idle timer may count this frame.
    bool isAtRest() const;
    // Rebuilds "validIdleAnimations" when missing or made for another base animation.
    NX2::LuaVar validIdleAnimations(const NX2::LuaVar& entries);
    void playIdleEntry(const NX2::LuaVar& entry);

    NX2::NXVector<GridLock> m_obstructLocks;
    std::shared_ptr<ObjectController> m_controller;
    NX2::Point_t<float> m_workPos;
    std::vector<std::pair<int32_t, int32_t>> m_obstructs;
    std::shared_ptr<GridLock> m_positionLock;
    ClampedCounter m_stock;
    NX2::SmartPtr<SpriteExt> m_stockIndicator;
    bool m_selected = false;
    bool m_clickable = false;
    bool m_doHighlight = true;
    bool m_blinkLikeProduct = false;
    NX2::InputListenerLink m_cursorLink{this, CURSOR_HAND};
    int32_t m_highlightState = 0;
    float m_highlightAlpha = 0.0f;
    float m_highlightTargetAlpha = 0.0f;
    NX2::utf8string m_highlightSound;
    bool m_alwaysLockObstructPoints = false;
    std::shared_ptr<Order> m_order;
    int32_t m_orderMaxSlotCount = 10;
    int32_t m_orderMaxHorizontalSlotCount = 2;
    bool m_playIdleAnimations = false;
    Timer m_idleTimer;
    int32_t m_previousIdleIndex = -1;
    // The last answer of isHeroWorkQueued and what it was given for: the queue's offer epoch (0 for
    // none yet), its task system and the hero. Each frame asks it of every object, and the queue
    // changes far less often.
    mutable uint64_t m_heroWorkEpoch = 0;
    mutable const void* m_heroWorkSystem = nullptr;
    mutable const void* m_heroWorkHero = nullptr;
    mutable bool m_heroWorkQueued = false;
};
