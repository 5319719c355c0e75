// What the level does with a release of the left button and with the keys, its answer to named
// triggers and its walk checks.
#include "game/level/Level.h"

#include "engine/app/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaVar.h"
#include "game/objects/Path.h"
#include "game/tasks/Target.h"

using namespace NX2;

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
