// What the level does with a release of the left button and with the keys, its answer to named
// triggers and its walk checks.
#include "game/level/Level.h"

#include "engine/app/Application.h"
#include "engine/app/KeyCodes.h"
#include "engine/app/Message.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaVar.h"
#include "game/level/Event.h"
#include "game/level/Layer.h"
#include "game/objects/Object.h"
#include "game/objects/Path.h"
#include "game/tasks/Target.h"
#include "game/tasks/Task.h"
#include "game/tasks/TaskSystem.h"

using namespace NX2;

namespace {

// Where the story keys release: far outside every object.
constexpr float STORY_RELEASE_POINT = -9999.0f;

} // namespace

bool Level::onMouseRightDown(MouseMessageData* message)
{
    if (m_gameLayer && m_gameLayer->isVisible())
        updateMouseOver(message->x, message->y);
    return false;
}

bool Level::onKeyDown(KeyboardMessageData* message)
{
    if ((message->key == KEY_SPACE || message->key == KEY_ENTER) && getStoryCount() > 0) {
        // A release far from every object: only the running tasks hear of it.
        MouseMessageData away;
        away.x = STORY_RELEASE_POINT;
        away.y = STORY_RELEASE_POINT;
        handleMouseUp(&away);
    }
    return false;
}

bool Level::handleMouseUp(MouseMessageData* message)
{
    if (!m_gameLayer || !m_gameLayer->isVisible())
        return false;
    // Hooks may unload the level or end the objects they are asked about.
    const SmartPtr<Level> self(this);
    const float x = message->x;
    const float y = message->y;
    bool handled = false;
    if (m_taskSystem) {
        // Every running task hears of the click; a click hook may add or cancel tasks.
        const TaskSystem::TaskList running = m_taskSystem->getRunning();
        for (const std::shared_ptr<Task>& task : running) {
            if (task->click(x, y))
                handled = true;
        }
    }
    if (!handled) {
        if (!getPressedObject() && getMouseOverObject())
            setPressedObject(getMouseOverObject()->getObjectController()->getFirstObject());
        const SmartPtr<Object> pressed(getPressedObject());
        if (pressed && pressed->isClickable()) {
            if (m_event)
                handled = m_event->onObjectClicked(pressed.get());
            if (!handled)
                handled = callClickHook(pressed.get());
            if (!handled)
                handled = pressed->getObjectController()->onClick();
        }
    }
    if (!handled) {
        if (const SmartPtr<Object> over{getMouseOverObject()}) {
            const std::shared_ptr<ObjectController> group = over->getObjectController();
            handled = callMouseUpHook(group->getFirstObject());
            if (!handled)
                handled = group->onMouseUp();
        } else {
            handled = callMouseUpHook(nullptr);
        }
    }
    if (m_event && !handled) {
        handled = m_event->onMouseUp(x, y);
        Sprite* icon = m_guiHud ? m_guiHud->findChild<Sprite>("EVENT_ICON") : nullptr;
        if (!handled && icon && icon->isInside(x, y))
            handled = m_event->onGuiIconClick();
    }
    updateMouseOver(x, y);
    const SmartPtr<Object> pressed(getPressedObject());
    setPressedObject(nullptr);
    if (pressed)
        pressed->getObjectController()->setHighlightState(pressed.get() == getMouseOverObject() ? 1 : 0);
    return handled;
}

bool Level::handleTrigger(const utf8string& name, const LuaVar&)
{
    if (name != "nextLevel" && name != "finalAnimEnd")
        return false;
    Application* app = Application::getInstance();
    SceneManager* scenes = app ? app->getSceneManager() : nullptr;
    const SmartPtr<Scene> scene = scenes ? scenes->getCurrentScene() : SmartPtr<Scene>();
    if (scene) {
        // The scene may unload this level in answer.
        const SmartPtr<Level> self(this);
        scene->handleCommand(name, this);
    }
    return false;
}

bool Level::canWalkFromTo(const Target& from, const Target& to)
{
    Path path;
    return findPath(Target::point(from.getPosition()), Target::point(to.getRoundedPosition()), path, 0);
}

bool Level::canWalkTo(const Target& to)
{
    const LuaVar valid = luaTable["validPosition"].toLuaVar();
    if (!valid.isTrue())
        return true;
    return canWalkFromTo(Target::fromScript(valid), to);
}
