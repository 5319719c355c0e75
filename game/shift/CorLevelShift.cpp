// The shift's states: the road from the shop through the choices to the start, the running shift,
// and its orderly end (the last customers leave, the staff finish, the result is evaluated, the
// characters walk out and the game scene is asked for the next level).
#include "game/shift/CorLevel.h"

#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/Formatting.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/widgets/Button.h"
#include "game/level/Event.h"
#include "game/level/Layer.h"
#include "game/objects/Area.h"
#include "game/objects/Character.h"
#include "game/objects/Object.h"
#include "game/orders/Order.h"
#include "game/progress/CorPlayer.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/restaurant/Mirel.h"
#include "game/restaurant/StationaryCharacter.h"
#include "game/restaurant/Table.h"
#include "game/shell/CorApp.h"
#include "game/shift/StoryFade.h"
#include "game/tasks/Target.h"
#include "game/tasks/Task.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/TasksAnimation.h"
#include "game/tasks/WalkToTask.h"

#include <memory>

using namespace NX2;

namespace {

// A table's plate state while dirty plates stand on it.
constexpr int32_t DIRTY_PLATES = 3;
// Steps of no duration at the head of "preShift" happen at once: its members are stepped this
// often with no time.
constexpr int PRE_SHIFT_STEPS = 100;
// Each exiting character starts 500 ms after the previous one.
constexpr int32_t EXIT_SPACING_MS = 500;

// An empty pointer when there is no application or scene manager.
SmartPtr<Scene> currentScene()
{
    Application* app = Application::getInstance();
    SceneManager* scenes = app ? app->getSceneManager() : nullptr;
    return scenes ? scenes->getCurrentScene() : SmartPtr<Scene>();
}

// A fresh dialog of that name in the current scene, in place of one shown already.
void reopenDialog(const char* name)
{
    const SmartPtr<Scene> scene = currentScene();
    if (!scene)
        return;
    if (const SmartPtr<Dialog> old = scene->findDialog(name))
        scene->removeDialog(old.get());
    if (const SmartPtr<Dialog> dialog = scene->createDialog(name)) {
        // The name is set so later findDialog calls with that name find this dialog.
        dialog->setName(name);
        scene->openDialog(dialog);
    }
}

void removeDialog(const char* name)
{
    const SmartPtr<Scene> scene = currentScene();
    if (!scene)
        return;
    if (const SmartPtr<Dialog> dialog = scene->findDialog(name))
        scene->removeDialog(dialog.get());
}

void showNode(GameNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

void setEnabled(GameNode* node, bool enabled)
{
    // Nodes that are not buttons are left unchanged.
    if (auto* button = dynamic_cast<Button*>(node))
        button->setEnabled(enabled);
}

bool hasRunningTask(const Actor& actor)
{
    // A character counts as busy while it has any current task.
    return actor.getCurrentTask() != nullptr;
}

// A step of its order after the current one is still to come.
bool hasStepsToCome(const Object& object)
{
    const Order* order = object.getOrder();
    // With 3 steps and current index 1, 3 > 2 gives true; at index 2, 3 > 3 gives false.
    return order && order->getSteps().size() > order->getCurrentStepIndex() + 1;
}

bool isGroupLeaving(const CustomerGroup& group)
{
    return group.isState(CustomerGroup::STATE_LEAVING);
}

// The snapshot keeps every node alive while hooks run: cancelled tasks may add tasks or remove nodes.
template <typename T>
std::vector<SmartPtr<T>> holdAll(const NXVector<T*>& list)
{
    // Taking SmartPtrs before any hook runs keeps each listed node valid for the whole loop.
    return std::vector<SmartPtr<T>>(list.begin(), list.end());
}

} // namespace

// ---- predicates ------------------------------------------------------------------------------------

bool CorLevel::isPlaying() const
{
    // A paused story overrides every shift state.
    if (isStoryPaused())
        return false;
    switch (shiftState) {
    case SHIFT_RUNNING:
    case SHIFT_END_DELAY:
    case SHIFT_WAITING_FOR_STAFF:
    case SHIFT_CHARACTERS_EXITING:
        return true;
    default:
        // The remaining states count as playing only once the shift is closed.
        return isShiftClosed;
    }
}

bool CorLevel::needsToAddLevelTime() const
{
    return isPlaying() && addLevelTime;
}

bool CorLevel::isShiftRunning() const
{
    // This relies on the order of the state enumeration: from SHIFT_PRE_SHIFT up to, but not
    // including, SHIFT_CHARACTERS_EXITING.
    return shiftState >= SHIFT_PRE_SHIFT && shiftState < SHIFT_CHARACTERS_EXITING;
}

bool CorLevel::hasShiftFinished() const
{
    return shiftState >= SHIFT_WAITING_FOR_STAFF && shiftState <= SHIFT_WAITING_FOR_EXITS;
}

bool CorLevel::showsClockStoryFade() const
{
    return shiftState != SHIFT_NOT_STARTED && shiftState != SHIFT_PRE_SHIFT && shiftState != SHIFT_STARTING;
}

bool CorLevel::isInProgress() const
{
    // Levels that are not gameplay levels always count as in progress.
    return !(isGamePlayLevel && (shiftState == SHIFT_NOT_STARTED || shiftState == SHIFT_FINISHED));
}

// ---- before the shift ------------------------------------------------------------------------------

void CorLevel::preChoices()
{
    // Entered only from the start or from the shop; any later state ignores the call.
    if (shiftState != SHIFT_NOT_STARTED && shiftState != SHIFT_SHOP)
        return;
    const SmartPtr<CorLevel> self(this);
    showNode(getGuiLayer(), false);
    showNode(getChoiceLayer(), true);
    showNode(getShopLayer(), false);
    if (Layer* shop = getShopLayer()) {
        if (const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene(utf8string()))
            group->add(makeModifierAlpha(shop, 600, CurvePair(), 0.0f));
    }
    clearShopPreviews(true);

    shiftState = SHIFT_PRE_CHOICES;
    // The story starts before the preChoices animation is built, and showChoices ends it.
    startStory(true, true);

    TaskSystem* tasks = getTaskSystem();
    const std::shared_ptr<TasksAnimation> story =
        tasks ? tasks->createAnimation("preChoices", LuaVar(), LuaVar()) : nullptr;
    // The choices appear when the animation ends, or at once when no animation could be made.
    if (story)
        story->atEnd(makeModifierMemberCall(this, static_cast<void (CorLevel::*)()>(&CorLevel::showChoices)));
    else
        showChoices();

    if (StationaryCharacter* helper = getEntertainer()) {
        // The entertainer waits at the first entrance of the first area, if there is one.
        const Area* door = getAreas().empty() ? nullptr : getAreas()[0].get();
        if (door && !door->getEntrances().empty())
            helper->setLocation(door->getEntrances()[0].x, door->getEntrances()[0].y);
    }
}

void CorLevel::showChoices()
{
    // Guards against a second call, such as the animation end arriving after choices are already
    // shown.
    if (shiftState != SHIFT_NOT_STARTED && shiftState != SHIFT_SHOP && shiftState != SHIFT_PRE_CHOICES)
        return;
    const SmartPtr<CorLevel> self(this);
    endStory(true);
    shiftState = SHIFT_CHOICES;
    showChoices(luaTable["objects"].toLuaVar());

    Application* app = Application::getInstance();
    // When the script global SKIP_CHOICES is true, default choices are picked and the level is
    // initialised without the choice screen.
    if (app && app->getLuaState() && app->getLuaGlobal("SKIP_CHOICES").toLuaVar() == true) {
        if (TaskSystem* tasks = getTaskSystem()) {
            LuaVar table = tasks->getLuaTable();
            if (table.isTable())
                table["skipping"] = false;
        }
        chooseDefaultChoices();
        initializeLevel();
        return;
    }

    introduceCharacter();
    showNode(getGuiLayer(), false);
    if (Layer* choices = getChoiceLayer()) {
        choices->setVisible(true);
        choices->setAlpha(0.0f);
        if (const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene(utf8string()))
            group->add(makeModifierAlpha(choices, 600, CurvePair(), 1.0f));
    }
    showNode(getShopLayer(), false);
    buildForecastBoxes();
    refreshForecast();
    buildGui();
}

void CorLevel::chooseDefaultChoices()
{
    const CorPlayer* player = CorApp::getCurrentPlayer();
    if (!player)
        return;
    const int32_t shift = player->getCurrentShift();
    // Every choice whose shiftId is at most the current shift gets option "a", with choice1's
    // character.
    for (const auto& entry : getRoomEntries("choiceDesc")) {
        const LuaVar& choice = entry.value;
        if (!choice.isTable() || choice["shiftId"].toInt() > shift)
            continue;
        selectChoice(choice["upgradeGroup"].toString(), "a", choice["choice1"]["characterId"].toString(), false);
    }
}

int CorLevel::shiftWithinEpisode(int shift)
{
    // Maps a running shift number onto 1..10, e.g. 13 gives 3, 10 gives 10 and 1 gives 1.
    return (shift - 1) % 10 + 1;
}

const char* CorLevel::difficultyName(int difficulty)
{
    static const char* const NAMES[] = {"Easy", "Medium", "Hard"};
    // Difficulties outside 0..2 give an empty name.
    return difficulty >= 0 && difficulty < 3 ? NAMES[difficulty] : "";
}

// ---- the start ---------------------------------------------------------------------------------------

void CorLevel::startGame()
{
    const SmartPtr<CorLevel> self(this);
    CorPlayer* player = CorApp::getCurrentPlayer();
    // Score carried over from the last level is added to both the target and the shown value,
    // clamped, and then cleared so it cannot be added twice.
    if (isGamePlayLevel && player && player->getEndLevelInfo()) {
        const int64_t carried = player->getEndLevelInfo()->score;
        ClampedCounter& score = getScore();
        score.target = score.clamp(score.target + carried);
        score.value = score.clamp(score.value + carried);
        player->clearEndLevelInfo();
    }

    // The episode's card opens below; the shift's opening card then waits for it to go, so that
    // neither stands behind the other.
    const bool episodeCard = player && player->getCurrentShift() == 1 &&
                             !luaTable["dontShowEpisodeDialog"].isTrue() && player->getLevel() == 1;
    // Only gameplay levels hold the shift start card back.
    holdShiftStartCard = episodeCard && isGamePlayLevel;

    TaskSystem* tasks = getTaskSystem();
    const std::shared_ptr<TasksAnimation> preShift =
        tasks ? tasks->createAnimation("preShift", LuaVar(), LuaVar()) : nullptr;
    // With a preShift animation, the automatic start waits for it to end. Clearing the flag keeps
    // the check below from also starting the shift now.
    if (preShift && autoStartShift) {
        autoStartShift = false;
        preShift->atEnd(makeModifierMemberCall(this, &CorLevel::shiftStart));
    }

    // The bars come and go at once: the level pauses and resumes once.
    startStory(true, true);
    endStory(true);

    // Without a preShift animation, an automatic start happens at once.
    if (autoStartShift)
        shiftStart();
    if (preShift) {
        // One hundred zero-time ticks play the animation's instant steps before the first frame.
        for (int i = 0; i < PRE_SHIFT_STEPS; ++i)
            preShift->tickChildren(0, TasksAnimation::TICK_STAMP);
    }

    if (episodeCard) {
        if (const SmartPtr<Scene> scene = currentScene()) {
            if (const SmartPtr<Dialog> episode = scene->createDialog("episode")) {
                // Non-modal and placed at half the window's width.
                episode->setModal(false);
                Application* app = Application::getInstance();
                const GameWindow* window = app ? app->getGameWindow() : nullptr;
                if (window)
                    episode->setX(static_cast<float>(window->getWidth()) * 0.5f);
                scene->openDialog(episode);
            }
        }
    }

    // This moves only from shop or choices, so a shiftStart that already ran keeps SHIFT_STARTING.
    if (shiftState == SHIFT_SHOP || shiftState == SHIFT_CHOICES)
        shiftState = SHIFT_PRE_SHIFT;
}

void CorLevel::shiftStart()
{
    const SmartPtr<CorLevel> self(this);
    // A repeated call while starting skips the reset and the script hook but still records the
    // session event.
    if (shiftState != SHIFT_STARTING) {
        setEnabled(menuButton.get(), true);
        shiftState = SHIFT_STARTING;
        isShiftClosed = false;
        luaTable["onShiftStartBegin"].toLuaVar().call(luaTable);
    }

    const CorPlayer* player = CorApp::getCurrentPlayer();
    if (!player)
        return;
    const int shift = shiftWithinEpisode(player->getCurrentShift());
    // A replay is an episode below the unlocked one, or the unlocked episode with its unlocked
    // shift beyond this one.
    const bool replay = player->getUnlockedEpisode() > player->getEpisode() ||
                        (player->getUnlockedEpisode() == player->getEpisode() && player->getUnlockedShift() > shift);
    // E.g. difficulty 1, episode 2 and shift 13 record "levelStart_Medium_2_3".
    recordSessionEvent(formatString("levelStart_%s_%d_%d", difficultyName(player->getDifficulty()),
                                    player->getEpisode(), shift),
                       replay ? "replay" : "new");
}

void CorLevel::onEpisodeCardGone()
{
    // Acts once per hold; the flag is cleared before the card may open.
    if (!holdShiftStartCard)
        return;
    holdShiftStartCard = false;
    // Before the shift runs, its start opens the card itself.
    if (shiftState == SHIFT_RUNNING)
        reopenDialog("shift_start");
}

void CorLevel::onShiftStartBegin()
{
    const SmartPtr<CorLevel> self(this);
    if (isGamePlayLevel) {
        // While held for the episode card, onEpisodeCardGone opens the card later.
        if (!holdShiftStartCard)
            reopenDialog("shift_start");
        if (CorPlayer* player = CorApp::getCurrentPlayer()) {
            ShiftStatistics* stats = player->shiftStats();
            if (stats)
                stats->completedLevel = std::max(stats->completedLevel, -1);
            player->getRoomRecord(player->getCurrentRoomName()).entered = true;
            // With Nuefnl at 2 or more and no golden heart, it drops back to 1 and the
            // "KalvoSendToTable1" hint may show again.
            if (player->getNuefnl() >= 2 && stats && !stats->goldenHeart) {
                player->setNuefnl(1);
                player->removeNeverShowHint("KalvoSendToTable1");
            }
        } else {
            log("CorLevel: no current profile; the shift starts without its records\n");
        }
    }
    // The state is running before the script and event hooks run, so they see a running shift.
    shiftState = SHIFT_RUNNING;
    luaTable["onShiftStartEnd"].toLuaVar().call(luaTable);
    if (const std::shared_ptr<Event> event = getEventPtr())
        event->getLuaTable()["onShiftStart"].toLuaVar().call(event->getLuaTable());
}

// ---- the end -----------------------------------------------------------------------------------------

void CorLevel::closeShift()
{
    const SmartPtr<CorLevel> self(this);
    // Set before the hooks, so they see the shift closed; stepShift also stops calling this once
    // the flag is set.
    isShiftClosed = true;
    luaTable["onShiftClose"].toLuaVar().call(luaTable);
    if (const std::shared_ptr<Event> event = getEventPtr())
        event->getLuaTable()["onShiftClose"].toLuaVar().call(event->getLuaTable());
}

void CorLevel::onShiftClose()
{
    if (isGamePlayLevel)
        reopenDialog("shift_close");
}

void CorLevel::finishShift()
{
    const SmartPtr<CorLevel> self(this);
    const CorPlayer* player = CorApp::getCurrentPlayer();
    // For this one episode and shift, the skip button is allowed from here on.
    if (player && player->getEpisode() == 17 && player->getCurrentShift() == 2)
        allowSkipButton = true;
    // The result is evaluated before the state changes and before the post-shift script hook runs.
    evaluateShiftResult();
    shiftState = SHIFT_FINISHING;
    const LuaVar hook = luaTable["createPostShiftAnimation"].toLuaVar();
    if (hook.isFunction())
        hook.call(luaTable);
}

void CorLevel::shiftPendingFinish()
{
    // Gameplay levels finish at once. Other levels let characters leave with everything
    // unclickable except tables.
    if (isGamePlayLevel) {
        onShiftFinishEnd();
        return;
    }
    shiftState = SHIFT_CHARACTERS_EXITING;
    NXVector<Object*> objects;
    collectGameLayerObjects(objects);
    for (Object* object : objects)
        object->setClickable(false);
    NXVector<Table*> tables;
    collectTables(tables);
    for (Table* table : tables)
        table->setClickable(true);
}

void CorLevel::onShiftFinishEnd()
{
    // A pending request to exit all characters diverts to the exiting state once; the flag is
    // cleared so the next finish goes through.
    if (exitAllCharactersRequested) {
        exitAllCharactersRequested = false;
        shiftState = SHIFT_CHARACTERS_EXITING;
        return;
    }
    // "nextLevel" may load the next level in place: held across the command, untouched after it.
    const SmartPtr<CorLevel> self(this);
    shiftState = SHIFT_FINISHED;
    holdShiftStartCard = false;
    removeDialog("shift_start");
    setEnabled(menuButton.get(), false);
    // The command comes last, since the level may be replaced during it.
    if (const SmartPtr<Scene> scene = currentScene())
        scene->handleCommand("nextLevel", this);
}

// ---- every frame -------------------------------------------------------------------------------------

void CorLevel::tick(int ms)
{
    // Held for the whole frame, since hooks and commands below may release the level.
    const SmartPtr<CorLevel> self(this);
    Level::tick(ms);
    // The bar, stars and clock update only while the level is playing.
    if (isPlaying()) {
        updateStarProgress();
        updateClock();
    }
    const CorPlayer* player = CorApp::getCurrentPlayer();
    if (player && player->skipAllStory()) {
        if (TaskSystem* tasks = getTaskSystem())
            tasks->skipAnimations(true);
    }
    if (isGamePlayLevel)
        stepShift(ms);
    // A card that left without word (its scene emptied) lets the opening card through here.
    if (holdShiftStartCard) {
        // No scene, or no "episode" dialog, counts as the card having gone.
        const SmartPtr<Scene> scene = currentScene();
        if (!scene || !scene->hasDialog("episode"))
            onEpisodeCardGone();
    }

    if (skipButton) {
        TaskSystem* tasks = getTaskSystem();
        // The skip button is wanted while a story pauses the level, skipping is allowed and a
        // blocking animation runs. A non-button counts as enabled. Show and hide are called only
        // on a change.
        const bool wanted = isStoryPaused() && allowSkipButton && tasks && tasks->hasBlockingAnimation();
        const auto* button = dynamic_cast<const Button*>(skipButton.get());
        const bool enabled = !button || button->isEnabled();
        if (wanted && !enabled)
            showSkip();
        else if (!wanted && enabled)
            hideSkip();
    }
    if (clockExclamation)
        clockExclamation->setAlpha(getStoryFade());
    if (const std::shared_ptr<Event> event = getEventPtr()) {
        // A negative eventWonTime means not yet won, so only the first completed frame's time is
        // kept.
        if (event->getLuaTable()["completed"].toLuaVar() == true && eventWonTime < 0.0f)
            eventWonTime = elapsedTime;
    }
}

bool CorLevel::isCustomerBusy(const Customer& customer, bool groupDecides) const
{
    // A customer in a group that is not leaving is always busy.
    const CustomerGroup* group = customer.getGroup();
    if (group && !isGroupLeaving(*group))
        return true;
    // When the group decides, a leaving group frees its customers whatever their orders say.
    if (groupDecides && group)
        return false;
    return hasStepsToCome(customer);
}

bool CorLevel::anyCustomerBusy(bool groupDecides) const
{
    NXVector<Customer*> customers;
    // Only customers on the game layer are checked.
    collectCustomers(getGameLayer(), customers);
    for (const Customer* customer : customers) {
        if (isCustomerBusy(*customer, groupDecides))
            return true;
    }
    return false;
}

void CorLevel::stepShift(int ms)
{
    switch (shiftState) {
    case SHIFT_RUNNING:
        if (!isShiftClosed) {
            // The shift closes when the running timer reaches the duration. Once closed, the state
            // waits until no customer is busy.
            if (timerActive && elapsedTime >= static_cast<float>(levelDuration))
                closeShift();
        } else if (!anyCustomerBusy(false)) {
            shiftState = SHIFT_END_DELAY;
        }
        break;
    case SHIFT_END_DELAY:
        // The delay counts down by frame time; a delay already at 0 or below passes at once.
        if (endLevelDelay > 0)
            endLevelDelay -= ms;
        if (endLevelDelay <= 0)
            shiftState = SHIFT_WAITING_FOR_STAFF;
        break;
    case SHIFT_WAITING_FOR_STAFF:
        stepWaitingForStaff();
        break;
    case SHIFT_WAITING_TO_FINISH:
        stepWaitingToFinish();
        break;
    case SHIFT_CHARACTERS_EXITING:
        stepCharactersExiting();
        break;
    case SHIFT_WAITING_FOR_EXITS: {
        NXVector<Character*> characters;
        collectGameLayerCharacters(characters);
        // Waits until every character that must exit has no task left.
        for (const Character* character : characters) {
            if (character->getNeedsToExitForLevelEnd() && hasRunningTask(*character))
                return;
        }
        onShiftFinishEnd();
        break;
    }
    default:
        break;
    }
}

void CorLevel::stepWaitingForStaff()
{
    NXVector<Character*> characters;
    collectGameLayerCharacters(characters);
    for (const Character* character : characters) {
        // Mirel and customers are not waited on here; only the staff are.
        if (dynamic_cast<const Mirel*>(character) || dynamic_cast<const Customer*>(character))
            continue;
        if (character->getNeedsToExitForLevelEnd() && hasRunningTask(*character))
            return;
    }
    NXVector<Object*> objects;
    collectGameLayerObjects(objects);
    for (Object* object : objects) {
        const auto* table = dynamic_cast<const Table*>(object);
        // Tables with dirty plates stay clickable so they can still be cleared.
        if (!table || table->plateState != DIRTY_PLATES)
            object->setClickable(false);
    }
    const LuaVar hook = luaTable["onShiftFinishStart"].toLuaVar();
    if (hook.isFunction())
        hook.call(luaTable);
    // The finish step runs from the next frame on, after the hook.
    shiftState = SHIFT_WAITING_TO_FINISH;
}

void CorLevel::stepWaitingToFinish()
{
    // The cleaner is the worker when there is one, otherwise the hero.
    Character* worker = getCleanerCharacter();
    if (!worker)
        worker = getHero();
    TaskSystem* tasks = getTaskSystem();
    // While the worker is busy, the first dirty table found holds the finish. Tables before it are
    // made unclickable, while tables after it wait for a later frame.
    if (worker && (hasRunningTask(*worker) || (tasks && tasks->findAcceptedTask(worker)))) {
        NXVector<Table*> tables;
        collectTables(tables);
        for (Table* table : tables) {
            if (table->plateState == DIRTY_PLATES)
                return;
            table->setClickable(false);
        }
    }
    if (const auto* child = dynamic_cast<const Mirel*>(findObject("mirel"))) {
        const std::string& state = child->getMirelState().str();
        // The finish waits while Mirel is still on these walks.
        if (state == "walking back" || state == "pickup" || state == "walking back to Mirel's place")
            return;
    }
    if (isStoryPaused())
        return;
    // A customer still in a group holds the finish.
    if (findCustomerInGroup(getGameLayer()))
        return;

    NXVector<Character*> characters;
    collectGameLayerCharacters(characters);
    // Tasks are cancelled with false here, unlike the exits below, which cancel with true. Then
    // the script's finishShift is called.
    for (const SmartPtr<Character>& character : holdAll(characters)) {
        if (TaskSystem* system = getTaskSystem())
            system->cancelAllTasksFor(character.get(), false);
    }
    luaTable["finishShift"].toLuaVar().call(luaTable);
}

void CorLevel::stepCharactersExiting()
{
    const Character* hero = getHero();
    // The exits wait for the hero, the story and any customer whose group is not leaving.
    if ((hero && hasRunningTask(*hero)) || isStoryPaused() || anyCustomerBusy(true))
        return;

    NXVector<Character*> characters;
    collectGameLayerCharacters(characters);
    // The delays go 0, 500, 1000 and so on, one step per exiting character.
    int32_t delay = 0;
    for (const SmartPtr<Character>& character : holdAll(characters)) {
        if (!character->getNeedsToExitForLevelEnd())
            continue;
        if (TaskSystem* system = getTaskSystem())
            system->cancelAllTasksFor(character.get(), true);
        if (auto* helper = dynamic_cast<StationaryCharacter*>(character.get()))
            helper->stationaryActive = false;
        // A Task built from the running delay is queued ahead of the walk.
        character->addTask(std::make_shared<Task>(delay));

        const Area* door = getAreas().empty() ? nullptr : getAreas()[0].get();
        Point_t<float> exit(0.0f, 0.0f);
        // The default exit is the first exit of the first area, or (0, 0). The script's
        // getExitPositionForCharacter overrides it when it returns a value that is not nil.
        if (door && !door->getExits().empty())
            exit = door->getExits()[0];
        const LuaVar place = luaTable["getExitPositionForCharacter"].toLuaVar();
        if (place.isFunction()) {
            const LuaVar answer = place.call(luaTable, character->getLuaTable());
            if (!answer.isNil())
                exit = luabind::point(answer);
        }
        auto walk = std::make_shared<WalkToTask>(Target::point(exit));
        // On finishing, the walk plays the default animation.
        walk->setPlayDefaultOnFinish(true);
        character->addTask(walk);
        delay += EXIT_SPACING_MS;
    }
    NXVector<Object*> objects;
    collectGameLayerObjects(objects);
    for (Object* object : objects)
        object->setClickable(false);
    // The walks are queued once; the next state only waits for them to finish.
    shiftState = SHIFT_WAITING_FOR_EXITS;
}

