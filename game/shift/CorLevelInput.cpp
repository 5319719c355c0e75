// When the player may act in the restaurant, what the cursor points at, what a click on the
// kitchen floor does, and the two helpers some restaurants have (the cleaner and the entertainer).
#include "game/shift/CorLevel.h"

#include "engine/app/Application.h"
#include "engine/app/Random.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/objects/Area.h"
#include "game/objects/Character.h"
#include "game/orders/Tray.h"
#include "game/restaurant/StationaryCharacter.h"
#include "game/tasks/Target.h"
#include "game/tasks/WalkToTask.h"

using namespace NX2;

namespace {

SmartPtr<Scene> currentScene()
{
    Application* app = Application::getInstance();
    SceneManager* scenes = app ? app->getSceneManager() : nullptr;
    return scenes ? scenes->getCurrentScene() : SmartPtr<Scene>();
}

} // namespace

bool CorLevel::isInputEnabled() const
{
    // Input requires either a hero during play or inputAlwaysEnabled, and no paused story.
    if (!((getHero() && isPlaying()) || inputAlwaysEnabled) || isStoryPaused())
        return false;
    bool hint = false;
    if (const SmartPtr<Scene> scene = currentScene()) {
        // Any dialog other than the hint or "shift_close" blocks input, and so does an unnamed
        // entry.
        for (const SmartPtr<Dialog>& dialog : scene->getDialogs()) {
            const std::string& name = dialog ? dialog->getName().str() : std::string();
            if (name == "DIALOG_HINT")
                hint = true;
            else if (name != "shift_close")
                return false;
        }
    }
    // An open hint dialog allows input even while the level is suspended.
    return hint || !isSuspended();
}

void CorLevel::updateMouseOver(float x, float y)
{
    if (isInputEnabled()) {
        for (const SmartPtr<Tray>& tray : trays) {
            // Trays that show products take the cursor before the base level's objects do.
            if (tray->showsProducts && tray->isInside(x, y)) {
                setMouseOverObject(SmartPtr<Object>(tray.get()));
                return;
            }
        }
    }
    Level::updateMouseOver(x, y);
}

bool CorLevel::handleMouseUp(MouseMessageData* message)
{
    const SmartPtr<CorLevel> self(this);
    const SmartPtr<Object> noted(getMouseOverObject());
    const bool handled = Level::handleMouseUp(message);
    // Any click that was not on the entertainer deselects it.
    if (StationaryCharacter* helper = getEntertainer()) {
        if (helper != noted.get())
            helper->setSelected(false);
    }
    if (handled || !isGamePlayLevel || !isPlaying() || hasShiftFinished())
        return handled;
    Character* hero = getHero();
    if (!hero)
        return handled;

    const Point_t<float> local = toLocal(message->x, message->y);
    const float dx = local.x - kitchenArea.x;
    const float dy = local.y - kitchenArea.y;
    // The kitchen area is half-open: a point on its right or bottom edge lies outside it.
    if (!(dx >= 0.0f && dy >= 0.0f && dx < kitchenArea.width && dy < kitchenArea.height))
        return handled;
    // While she builds a compound the click belongs to it, not to a walk back to her place.
    if (const Tray* tray = getTray(hero)) {
        for (const auto& queue : tray->getQueues()) {
            if (queue->isFor(hero) && queue->balloon)
                return handled;
        }
    }

    const LuaVar before = luaTable["beforeAddWorkTaskOnClick"].toLuaVar();
    // A truthy return from the script's hook claims the click, so no walk is added.
    if (before.isTrue() && before.call(luaTable, hero->getLuaTable()).isTrue())
        return handled;
    const LuaVar place = luaTable["heroPosition"].toLuaVar();
    if (place.isTable()) {
        // The hero walks to the script's position and then faces down, playing its default when
        // the walk ends.
        auto walk = std::make_shared<WalkToTask>(Target::fromScript(place));
        walk->setPlayDefaultOnFinish(true);
        walk->setDirectionOnFinish(Character::DOWN);
        hero->addTask(walk);
    }
    return handled;
}

Character* CorLevel::getCleaner() const
{
    StationaryCharacter* helper = cleaner.peek();
    if (!helper)
        return getHero();
    // When the helper's work is blocked, the result is null rather than the hero.
    if (helper->getLuaTable()["blockWork"].toLuaVar() == true)
        return nullptr;
    const LuaVar table = helper->getLuaTable();
    // An active helper cleans; otherwise the hero does.
    if (table["isWorkActive"].toLuaVar().call(table).isTrue())
        return helper;
    return getHero();
}

bool CorLevel::hasCleaner() const
{
    return cleaner.peek() != nullptr;
}

int32_t CorLevel::getRandomExitIndex() const
{
    // Only the first area's exits are counted; with no areas or no exits the index is 0.
    const Area* door = getAreas().empty() ? nullptr : getAreas()[0].get();
    const int32_t exits = door ? door->getExits().size() : 0;
    if (exits == 0)
        return 0;
    const std::shared_ptr<Random> random = Application::getRandom();
    // The large draw is divided back down. For example, with 3 exits a draw of 14250 gives index
    // 1.
    return (random ? random->nextInt(0, exits * 10000) : 0) / 10000;
}

bool CorLevel::isTutorialActive() const
{
    // Only a value equal to true counts; any other value means no tutorial.
    return luaTable["tutorialActive"].toLuaVar() == true;
}
