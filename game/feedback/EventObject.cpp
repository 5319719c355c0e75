/*
 * Implements an object tied to the level's event that highlights while the pointer is over it
 * during play and can show a custom cursor sprite described in the event's script table.
 * onLevelInitialized builds that sprite once a level and event exist, attaches it to the top layer
 * and starts its frames. updateHover runs on every drawn frame and on every mouse move; it moves
 * and shows the sprite and registers the cursor request only while hovering. Once the event
 * table's completed flag is true, hover stops and the request is withdrawn.
 */
#include "game/feedback/EventObject.h"

#include "engine/app/Application.h"
#include "engine/app/Message.h"
#include "engine/app/PlatformUtils.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"
#include "engine/widgets/AnchorPoint.h"
#include "game/dialogs/DialogHint.h"
#include "game/level/Event.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"

using namespace NX2;

namespace {

// The current level's event table; nil without a level or an event.
LuaVar eventTable()
{
    const Level* level = Level::getLevelPtr();
    const Event* event = level ? level->getEvent() : nullptr;
    return event ? event->getLuaTable() : LuaVar();
}

bool isHintShown()
{
    const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
    if (!scene)
        return false;
    // Stops at the first node named DIALOG_HINT that is also a DialogHint; a same-named node of
    // another type does not count.
    return GameTree::findNode(scene.get(), [](GameNode* node) {
               return node->getName() == "DIALOG_HINT" && dynamic_cast<DialogHint*>(node) ? GameTree::FIND_STOP
                                                                                           : GameTree::FIND_CONTINUE;
           }) != nullptr;
}

// The hot spot's coordinate: a number replaces the anchor's own.
float hotSpot(const LuaVar& value, float current)
{
    return value.isNumber() ? value.toFloat() : current;
}

} // namespace

EventObject::EventObject()
{
    setLuaClass("EventObject");
    setSelfInputActive(true);
    setChildrenInputActive(true);
    setModal(false);
    // Input is on and the hand cursor is the default request, but the object is not clickable: it
    // only reacts to hover.
    cursorLink().setPriority(CURSOR_HAND);
    setClickable(false);
}

EventObject::~EventObject()
{
    if (customCursor) {
        customCursor->setObsolete(true);
        customCursor.reset();
    }
}

void EventObject::registerClass(LuaState* state)
{
    registerLuaClass(state, "EventObject", "Object", &Object::registerClass, &EventObject::exportToLua);
}

void EventObject::exportToLua(LuaVar& classTable)
{
    using E = EventObject;
    LuaBinder binder(classTable);
    binder.propertyGetter("doRender", [](E* e) { return e->doRender; });
    binder.propertySetter("doRender", [](E* e, bool on) { e->doRender = on; });
    binder.propertyGetter("useCustomCursor", [](E* e) { return e->useCustomCursor; });
    binder.propertySetter("useCustomCursor", [](E* e, bool on) { e->useCustomCursor = on; });
    binder.propertyGetter("numSteps", [](E* e) { return e->numSteps; });
    binder.propertySetter("numSteps", [](E* e, int n) { e->numSteps = n; });
    binder.propertyGetter("stepsDone", [](E* e) { return e->stepsDone; });
    binder.propertySetter("stepsDone", [](E* e, int n) { e->stepsDone = n; });
    binder.method("onLevelInitialized", [](E* e) { e->onLevelInitialized(); });
}

void EventObject::setup(const LuaVar& description)
{
    Object::setup(description);
    // The input listener reads its own keys from the same description after the base setup.
    iInputListener::loadDescription(description);
}

void EventObject::onLevelInitialized()
{
    Level* level = Level::getLevelPtr();
    if (level && level->getEvent()) {
        const LuaVar desc = eventTable()["customCursor"].toLuaVar();
        if (desc.isTable()) {
            // The sprite is created only once and reused if the level is initialised again.
            if (!customCursor)
                customCursor = SmartPtr<Sprite>(new Sprite());
            const LuaVar image = desc["image"].toLuaVar();
            if (image.isString()) {
                Application* app = Application::getInstance();
                ResourceManager* resources = app ? app->getResourceManager() : nullptr;
                customCursor->setImage(resources ? resources->getImage(image.toString()) : nullptr);
                customCursor->setVisible(false);
            }
            const LuaVar x = desc["x"].toLuaVar();
            const LuaVar y = desc["y"].toLuaVar();
            // A truthy non-number coordinate keeps the anchor's current value but still switches
            // the anchor to explicit and rounding down.
            if (x.isTrue() || y.isTrue()) {
                AnchorPoint anchor = customCursor->getAnchor();
                anchor.type = AnchorPoint::EXPLICIT;
                anchor.x = hotSpot(x, anchor.x);
                anchor.y = hotSpot(y, anchor.y);
                anchor.roundDown = true;
                customCursor->setAnchor(anchor);
            }
            const LuaVar pointer = desc["mousePointer"].toLuaVar();
            if (pointer.isString()) {
                const utf8string name = pointer.toString();
                // Names are matched from index 1 until a null entry, and a match's index becomes
                // the cursor priority; with no match the hand stays.
                for (int32_t kind = 1; CURSOR_NAMES[kind]; ++kind) {
                    if (name == CURSOR_NAMES[kind])
                        cursorLink().setPriority(static_cast<uint32_t>(kind));
                }
            }
        }
        if (customCursor && level->getTopLayer())
            level->getTopLayer()->addChild(customCursor.get());
    }
    if (customCursor) {
        // The empty name selects the default animation root, so the frames run even when no level
        // was found.
        if (const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot(utf8string()))
            root->add(makeModifierFrame(customCursor.get(), 150, -1, 0, false));
    }
}

void EventObject::draw(Graphics& graphics)
{
    if (!doRender)
        return;
    SpriteExt::draw(graphics);
    Application* app = Application::getInstance();
    // Hover is computed again on each drawn frame from the window's pointer, so it follows objects
    // that move under a still pointer; with doRender off it is not computed.
    const PointF point = getCursorPosition(app ? app->getGameWindow() : nullptr);
    updateHover(point.x, point.y);
}

bool EventObject::onMouseMoved(MouseMessageData* mouse)
{
    if (mouse)
        updateHover(static_cast<float>(mouse->x), static_cast<float>(mouse->y));
    return false;
}

void EventObject::updateHover(float x, float y)
{
    // Holds a reference to the object for the rest of the call.
    const SmartPtr<EventObject> self(this);
    if (eventTable()["completed"].isTrue()) {
        if (customCursor)
            customCursor->setVisible(false);
        // A request left registered would rule the pointer over the whole level.
        cursorLink().setRegistered(false);
        return;
    }
    const Level* level = Level::getLevelPtr();
    // Hover needs a playing level, no pending work tasks, a visible object and the point inside
    // it.
    bool over = level && level->isPlaying() && workTaskCount() == 0 && isVisible() && isInside(x, y);
    if (over && customCursor) {
        const GameNode* parent = customCursor->getParent();
        // The cursor sprite is placed in its parent's local space, and it moves even when a hint
        // later cancels hover.
        const PointF local = parent ? parent->globalToLocal(x, y) : PointF(x, y);
        customCursor->setLocation(local.x, local.y);
    }
    // An open hint dialog cancels hover, so neither the highlight nor the custom cursor shows over
    // it.
    if (over && isHintShown())
        over = false;
    setHighlightState(over ? 1 : 0);
    const bool custom = useCustomCursor && over;
    // The cursor request stays registered only while hovering with useCustomCursor set.
    cursorLink().setRegistered(custom);
    if (customCursor)
        customCursor->setVisible(custom);
}
