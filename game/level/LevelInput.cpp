// The level's pointer handling: the object under the pointer, the pressed object, and the level's
// own pointer hooks. Every hook called here may change the task system's running list, regroup or
// remove objects, or end the level: walks go over copies, and what they hand around is held.
#include "game/level/Level.h"

#include "engine/app/Application.h"
#include "engine/app/Message.h"
#include "engine/app/PlatformUtils.h"
#include "engine/scene/NodeCast.h"
#include "engine/script/LuaVar.h"
#include "game/level/Event.h"
#include "game/level/Layer.h"
#include "game/objects/Object.h"
#include "game/tasks/Task.h"
#include "game/tasks/TaskSystem.h"

using namespace NX2;

namespace {

bool isShown(const Layer* layer)
{
    return layer && layer->isVisible();
}

} // namespace

bool Level::onMouseMoved(MouseMessageData* message)
{
    if (!message || !isShown(getGameLayer()))
        return false;
    const SmartPtr<Level> self(this);
    const float x = message->x;
    const float y = message->y;
    updateMouseOver(x, y);
    const LuaVar& table = luaTable;
    const LuaVar hook = table["onMouseMoved"].toLuaVar();
    if (hook.isTrue())
        hook.call(table, x, y);
    // The hook may have replaced the event; the one the level holds now answers.
    const std::shared_ptr<Event> event = m_event;
    return event && event->onMouseMoved(x, y, (message->buttons & MOUSE_LEFT) != 0);
}

bool Level::onMouseLeftDown(MouseMessageData* message)
{
    if (!message || !isShown(getGameLayer()))
        return false;
    const SmartPtr<Level> self(this);
    const float x = message->x;
    const float y = message->y;
    const std::shared_ptr<Event> event = m_event;
    const bool consumed = event && event->onMouseDown(x, y);
    if (!consumed) {
        updateMouseOver(x, y);
        m_pressedObject.reset();
    }
    // A press the event took still records what stood under the pointer before it.
    const SmartPtr<Object> over = m_mouseOverObject;
    if (!over)
        return consumed || callMouseDownHook(nullptr);

    const std::shared_ptr<ObjectController> group = over->getObjectController();
    m_pressedObject = group->getFirstObject();
    if (consumed)
        return true;
    const SmartPtr<Object> pressed = m_pressedObject;
    if (callMouseDownHook(pressed.get()))
        return true;
    const bool answer = group->onMouseDown();
    group->setHighlightState(2);
    return answer;
}

void Level::updateMouseOver(float x, float y)
{
    const SmartPtr<Level> self(this);
    SmartPtr<Object> found;
    if (isInputEnabled()) {
        bool decided = false;
        if (const SmartPtr<TaskSystem> system = m_taskSystem) {
            const TaskSystem::TaskList running = system->getRunning();
            for (const std::shared_ptr<Task>& task : running) {
                if (task && (found = task->getMouseOverObject())) {
                    decided = true;
                    break;
                }
            }
        }
        const SmartPtr<Layer> layer = m_gameLayer;
        if (!decided && isShown(layer.get()) && layer->getFirstChild()) {
            const SpriteExt* best = findHoverObject(layer.get(), [x, y](SpriteExt& sprite) {
                return sprite.isClickable() && sprite.isInside(x, y) && sprite.getFullColor().alpha > 0.0f;
            }, nullptr);
            found = dynamic_cast<Object*>(const_cast<SpriteExt*>(best));
        }
    }
    setMouseOverObject(found);
}

namespace {

// One step of the hover search; the node and the best so far are held, since a script hit test may
// end either.
void visitHover(GameNode* node, const Level::HoverPredicate& accept, SmartPtr<SpriteExt>& best)
{
    if (!node->isVisible() || node->isObsolete())
        return;
    if (SpriteExt* candidate = nodeCast<SpriteExt>(node)) {
        if (!best || candidate->getIsInsidePriority() >= best->getIsInsidePriority()) {
            const SmartPtr<SpriteExt> held(candidate);
            if (accept(*candidate))
                best = held;
        }
    }
    SmartPtr<GameNode> child(node->getFirstChild());
    while (child) {
        visitHover(child.get(), accept, best);
        child = child->getSibling();
    }
}

} // namespace

SpriteExt* Level::findHoverObject(GameNode* root, const HoverPredicate& accept, SpriteExt* best)
{
    if (!root)
        return best;
    const SmartPtr<GameNode> held(root);
    SmartPtr<SpriteExt> result(best);
    visitHover(root, accept, result);
    // The tree still holds what was found; the search hands out no reference.
    return result.get();
}

void Level::setMouseOverObject(const SmartPtr<Object>& object)
{
    if (object == m_mouseOverObject)
        return;
    if (object && m_mouseOverObject && object->getObjectController() == m_mouseOverObject->getObjectController())
        return;
    const SmartPtr<Level> self(this);
    const SmartPtr<Object> entered = object;
    const SmartPtr<Object> dragged = m_draggedObject;
    if (const SmartPtr<Object> left = m_mouseOverObject) {
        const std::shared_ptr<ObjectController> group = left->getObjectController();
        group->onMouseLeave(dragged.get());
        group->setHighlightState(0);
    }
    m_mouseOverObject = entered;
    if (entered) {
        const std::shared_ptr<ObjectController> group = entered->getObjectController();
        group->onMouseEnter(dragged.get());
        group->setHighlightState(1);
    }
}

void Level::setPressedObject(Object* object)
{
    m_pressedObject = object;
}

namespace {

bool callLevelHook(const LuaVar& table, const char* name, Object* object)
{
    const SmartPtr<Object> held(object);
    return table[name].toLuaVar().call(table, static_cast<const LuaObject*>(object)).isTrue();
}

} // namespace

bool Level::callMouseDownHook(Object* object)
{
    const SmartPtr<Level> self(this);
    return callLevelHook(luaTable, "onMouseDown", object);
}

bool Level::callMouseUpHook(Object* object)
{
    const SmartPtr<Level> self(this);
    return callLevelHook(luaTable, "onMouseUp", object);
}

bool Level::callClickHook(Object* object)
{
    const SmartPtr<Level> self(this);
    return callLevelHook(luaTable, "onClick", object);
}

void Level::startStory(bool, bool)
{
    ++m_storyCount;
    Application* app = Application::getInstance();
    const PointF cursor = getCursorPosition(app ? app->getGameWindow() : nullptr);
    updateMouseOver(cursor.x, cursor.y);
}
