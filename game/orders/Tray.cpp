/*
 * Keeps the products placed on a tray and, for each worker, the compound it is building before
 * that compound lands there. Each actor, or no actor, gets its own TrayQueue through getQueue. A
 * queue holds the committed ingredients and, each time it is asked, regroups them with what the
 * running and queued work tasks will yield, asking each work object's script for an ingredient
 * name. Scripts drive a compound with startIngredient, commitIngredient and commitProduct. tick
 * slides the products into their slots, runs the work objects' preparation hooks and then updates
 * each queue's auto close, balloon fade and preview icons. Products leave through a click or
 * through removeProductsToTarget, flying to a target or shrinking away.
 */
#include "game/orders/Tray.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/app/GameWindow.h"
#include "engine/app/InputHandler.h"
#include "engine/media/Sound.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSound.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/NodeCast.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/level/Layer.h"
#include "game/orders/OrderBalloon.h"
#include "game/progress/CorPlayer.h"
#include "game/progress/Player.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/WorkTask.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>

using namespace NX2;

namespace {

// Names of the work objects' script functions that tell which ingredient the work yields: the
// first feeds the queue's logic, the second the preview icons and wouldFillTray.
const char* const LOGIC_NAME = "getIngredientNameForLogic";
const char* const ICON_NAME = "getIngredientNameForTrayIcon";
const char* const REMOVE_SOUND = "SOUND_REMOVE_FROM_TRAY:sound";
// The record the hints match, spelled as they expect it.
const char* const REMOVE_SEQUENCE = "remove product form tray";
// Counted per frame of the delete mark: a mark of 5 frames gives a removal of 300 ms, and one
// without a picture gives 60 ms.
constexpr int DELETE_FRAME_MS = 60;
constexpr int ANCHOR_CENTER = 4;
constexpr int BLEND_ADDITIVE = 1;
constexpr int QUADRATIC_EASE = 1;
// The compound balloon's frame styles by their script names.
const char* const POINTER_STYLES[] = {"none", "point", "mediumPoint", "longPoint", "bubble", "custom", nullptr};
const char* const PREPARE_POPUP_SOUND = "SOUND_PREPARE_POPUP:sound";
const char* const TO_TRAY_SOUND = "SOUND_FOOD_TO_TRAY:sound";
const char* const ON_TRAY_SOUND = "SOUND_FOOD_ON_TRAY:sound";
// The compound balloon: one row of three slots (the compound, the plus sign, the new ingredient).
constexpr int32_t COMPOUND_BALLOON_WIDTH = 220;
constexpr int32_t COMPOUND_BALLOON_HEIGHT = 120;
constexpr int32_t COMPOUND_SLOT_SPACING = 60;
// A start shorter than this animates as long as this; a new balloon fades in at least this long.
constexpr int32_t MIN_START_MS = 100;
constexpr int32_t MIN_FADE_IN_MS = 200;
// A committed product's icon waits this long before it firms up and its copy flies.
constexpr int32_t COMMIT_DELAY_MS = 15;

// Null without a level or when the level is no CorLevel; the validity checks below then find
// nothing valid.
CorLevel* currentCorLevel()
{
    return dynamic_cast<CorLevel*>(Level::getLevelPtr());
}

ResourceManager* resources()
{
    Application* app = Application::getInstance();
    return app ? app->getResourceManager() : nullptr;
}

bool isValidProductOrStart(const CorLevel* level, const utf8string& name)
{
    return level && level->isValidProductOrStart(name, false);
}

// The text a script function answered: a string or a number, else nothing.
utf8string answerText(const LuaVar& answer)
{
    // Answers other than strings and numbers give an empty text, which addTaskIngredient ignores.
    return answer.isString() || answer.isNumber() ? answer.toString() : utf8string();
}

template <typename T>
T* nativeOf(const LuaVar& value)
{
    // Null when the value carries no native object of that type.
    return dynamic_cast<T*>(LuaObject::fromLink(value.getCppPointer()));
}

void recordDone(const utf8string& sequence)
{
    // Marks the sequence as done for the current player so its hint no longer shows; nothing
    // happens without a player.
    if (Player* player = Level::getCurrentPlayer())
        player->setNeverShowHint(sequence);
}

// The running, then the queued tasks, as they stand now: a script called for one may add or end
// tasks without disturbing the walk.
template <typename Visit>
void forEachTask(Visit visit)
{
    const SmartPtr<TaskSystem> system(Level::getCurrentTaskSystem());
    if (!system)
        return;
    const TaskSystem::TaskList running = system->getRunning();
    const TaskSystem::TaskList queued = system->getQueue();
    for (const TaskSystem::TaskList* list : {&running, &queued}) {
        for (const std::shared_ptr<Task>& task : *list) {
            if (task)
                visit(task.get());
        }
    }
}

} // namespace

utf8string joinIngredientNames(const IngredientList& list)
{
    // Names run together with no separator: A then B gives AB, and an empty list gives an empty
    // name. The level's product checks work on these joined names.
    std::string joined;
    for (const IngDesc& ingredient : list)
        joined += ingredient.ingredientName.str();
    return utf8string(joined);
}

// ---- TrayQueue -------------------------------------------------------------------------------------

TrayQueue::TrayQueue(Tray* tray, Object* actor)
    : ownerTray(tray)
    , m_key(actor)
    , m_keyless(actor == nullptr)
{
}

TrayQueue::~TrayQueue()
{
    balloon.reset();
    ingredients.clear();
    previewIcons.clear();
}

bool TrayQueue::isFor(const Object* actor) const
{
    // A keyless queue serves only calls without an actor. A keyed one serves only its own actor,
    // and nobody once its key yields nothing.
    if (m_keyless)
        return actor == nullptr;
    return actor && m_key.peek() == actor;
}

IngredientGroups TrayQueue::collectIngredientGroups(const char* function) const
{
    IngredientGroups groups;
    // The committed ingredients open the first working group; each task then extends that group or
    // closes it, and whatever is still open becomes the last group. Example: nothing committed,
    // and tasks yielding A, B and C, where the level accepts AB but not ABC. The result is [A, B],
    // [C].
    IngredientList working = ingredients;
    forEachTask([&](Task* task) { addTaskIngredient(task, function, working, groups); });
    if (!working.empty())
        groups.push_back(working);
    return groups;
}

void TrayQueue::addTaskIngredient(Task* task, const char* function, IngredientList& working,
                                  IngredientGroups& groups) const
{
    const Actor* actor = task->getActor();
    if (!actor)
        return;
    // A keyless queue takes every task that has an actor; a keyed queue takes only its own actor's
    // tasks.
    if (!m_keyless) {
        const Object* key = m_key.peek();
        if (!key || static_cast<const Actor*>(key) != actor)
            return;
    }
    auto* work = nodeCast<WorkTask>(task);
    const SmartPtr<Object> source(work ? work->getWorkObject() : nullptr);
    if (!source)
        return;
    const LuaVar table = source->getLuaTable();
    const LuaVar name = table[function].toLuaVar();
    // Work objects without the function, or with a false value there, add nothing.
    if (!name.isTrue())
        return;
    const utf8string ingredient = answerText(name.call(table));
    if (ingredient.empty())
        return;

    // An ingredient that can't continue the open group ends that group. The group is kept as
    // finished when the level accepts its joined name, or when its last source's
    // isValidProductForCommit agrees; otherwise it is dropped. In both cases the ingredient then
    // opens a new group.
    if (!working.empty()) {
        const CorLevel* level = currentCorLevel();
        const utf8string joined = joinIngredientNames(working);
        if (!isValidProductOrStart(level, joined + ingredient)) {
            bool close = isValidProductOrStart(level, joined);
            if (!close) {
                const SmartPtr<Object> last = working.back().sourceObject;
                const LuaVar lastTable = last ? last->getLuaTable() : LuaVar();
                const LuaVar permit = last ? lastTable["isValidProductForCommit"].toLuaVar() : LuaVar();
                close = permit.isTrue() && permit.call(lastTable, work->getLuaTable(), ingredient).isTrue();
            }
            if (close)
                groups.push_back(working);
            working.clear();
        }
    }
    working.push_back(IngDesc{ingredient, source});
}

bool TrayQueue::commitIngredient(Object* source)
{
    const IngredientGroups groups = collectIngredientGroups(LOGIC_NAME);
    // False when nothing is in progress or when the first group is already fully committed.
    if (groups.empty())
        return false;
    const IngredientList& first = groups[0];
    const int32_t committed = ingredients.size();
    if (committed >= first.size())
        return false;
    const bool listed = std::any_of(first.begin(), first.end(),
                                    [source](const IngDesc& entry) { return entry.sourceObject.get() == source; });
    // A source of a later group is no error: its turn comes when the first group is done.
    if (!listed)
        return true;
    // The first group's next uncommitted ingredient is appended in order, even when the source
    // stands later in the group. Example: first group A, B, C with A committed appends B,
    // whichever of its sources called.
    ingredients.push_back(first[committed]);
    ensurePreviewIcons(1);
    // An empty name makes the next updateQueue reload the preview's picture, since updateQueue
    // only sets a picture when the name changes.
    previewIcons[0]->setName(utf8string());
    return true;
}

void TrayQueue::clearCurrentIngredients()
{
    ingredients.clear();
    if (balloon) {
        // The queue forgets the balloon at once. The local reference keeps it alive while its
        // running animations are cancelled and it fades out over 500 ms, after which it leaves the
        // scene.
        const SmartPtr<OrderBalloon> leaving = balloon;
        balloon.reset();
        Application* app = Application::getInstance();
        if (AnimTree* tree = app ? app->getAnimTree() : nullptr)
            tree->cancelForClient(leaving.get());
        if (const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot(utf8string()))
            root->add(makeModifierAlpha(leaving.get(), 500, CurvePair(), 0.0f))
                ->add(makeModifierObsolete(leaving.get()));
    }
    // Cleared for the same reason as in commitIngredient: the next tick reloads the picture.
    if (!previewIcons.empty())
        previewIcons[0]->setName(utf8string());
}

bool TrayQueue::makesValidProductOrStart(const utf8string& name) const
{
    const CorLevel* level = currentCorLevel();
    if (!level)
        return false;
    // Asks about the committed ingredients with the name appended.
    return level->isValidProductOrStart(joinIngredientNames(ingredients) + name, true);
}

bool TrayQueue::makesValidProduct(const utf8string& name) const
{
    const CorLevel* level = currentCorLevel();
    return level && level->isValidProduct(joinIngredientNames(ingredients) + name, true);
}

bool TrayQueue::isValidNextIngredient(const utf8string& name) const
{
    const CorLevel* level = currentCorLevel();
    // A name the level accepts on its own passes even on a full tray. Otherwise a full tray
    // refuses, and the name must continue the last group.
    if (isValidProductOrStart(level, name))
        return true;
    if (ownerTray->isFull())
        return false;
    const IngredientGroups groups = collectIngredientGroups(LOGIC_NAME);
    if (groups.empty())
        return false;
    return isValidProductOrStart(currentCorLevel(), joinIngredientNames(groups.back()) + name);
}

void TrayQueue::checkCompoundIngredients()
{
    if (ingredients.empty())
        return;
    const IngredientGroups groups = collectIngredientGroups(LOGIC_NAME);
    // Acts only when the first group is exactly what has been committed, with nothing left to add,
    // and it doesn't yet form a product.
    if (groups.empty() || groups[0].size() != ingredients.size())
        return;
    CorLevel* level = currentCorLevel();
    if (!level || level->isValidProduct(joinIngredientNames(groups[0]), false))
        return;
    bool quit = true;
    // Without a later group, the compound is given up. With one, it is kept when the single
    // committed ingredient equals the compound start that opens the next group. Otherwise it is
    // given up when the next group's first ingredient is valid alone, or when isPartOfProduct
    // denies it together with the first committed ingredient.
    if (groups.size() > 1) {
        const utf8string& next = groups[1][0].ingredientName;
        if (ingredients.size() == 1 && ingredients[0].ingredientName.str() == next.str() &&
            level->isCompoundStart(next))
            return;
        quit = level->isValidProductOrStart(next, false) || !level->isPartOfProduct(groups[0][0].ingredientName, next);
    }
    if (quit) {
        // The level's count of abandoned compounds grows by one each time one is given up.
        ++level->compoundQuit;
        clearCurrentIngredients();
    }
}

bool TrayQueue::startIngredient(int32_t duration, const Point_t<float>& position, int32_t pointerStyle,
                                bool startCompletes, Object* source)
{
    // Each start restarts the auto close countdown.
    autoCloseElapsed = 0;
    IngredientGroups groups = collectIngredientGroups(LOGIC_NAME);
    if (groups.empty())
        return false;
    const bool listed = std::any_of(groups[0].begin(), groups[0].end(),
                                    [source](const IngDesc& entry) { return entry.sourceObject.get() == source; });
    // Only sources of the first group may start; any other source returns false.
    if (!listed)
        return false;
    if (groups[0].size() == ingredients.size()) {
        // The work to come adds nothing to the compound under construction: it is given up.
        groups.erase(groups.begin());
        clearCurrentIngredients();
        if (groups.empty())
            return false;
    }
    CorLevel* level = currentCorLevel();
    const IngredientList first = groups[0];
    // A single ingredient that is already a product, has no icon in the level's icon section, or
    // whose source sets noCompound needs no balloon; the start still succeeds.
    if (first.size() == 1) {
        const IngDesc& only = first[0];
        const bool product = level && level->isValidProduct(only.ingredientName, false);
        const bool noIcon =
            !level || !level->hasResource(level->getProductIconId(only.ingredientName), level->getIconSection());
        const bool noCompound =
            only.sourceObject && only.sourceObject->getLuaTable()["noCompound"].toLuaVar().isTrue();
        if (product || noIcon || noCompound)
            return true;
    }

    // A new balloon is built when nothing is committed or when no balloon exists; a leftover
    // balloon is discarded first.
    const bool fresh = ingredients.empty() || !balloon;
    if (fresh) {
        if (balloon)
            balloon->setObsolete(true);
        balloon = SmartPtr<OrderBalloon>(new OrderBalloon(2, 6));
        balloon->resizeFrame(pointerStyle, COMPOUND_BALLOON_WIDTH, COMPOUND_BALLOON_HEIGHT);
        ResourceManager* manager = resources();
        // Three slots in one row: the compound so far, the plus sign and the next ingredient, in a
        // 220 by 120 frame with slots 60 apart.
        balloon->addSlot(nullptr);
        balloon->addSlot(manager ? manager->getImage("compound_merge_plus") : nullptr);
        balloon->addSlot(nullptr);
        balloon->setSlotsPerRow(-1);
        balloon->setSlotSpacing(COMPOUND_SLOT_SPACING, 0);
        balloon->setLocation(position.x, position.y);
        if (Layer* layer = level ? level->getGuiLayer() : nullptr)
            layer->addChildRef(balloon);
    }

    balloon->layoutSlots();
    // Held by reference, so the raw slot pointers below stay backed while the animations are set
    // up.
    const NXVector<SmartPtr<Sprite>> slots = balloon->getSlotSprites();
    Sprite* left = slots[0].get();
    Sprite* plus = slots[1].get();
    Sprite* right = slots[2].get();
    Application* app = Application::getInstance();
    // Animations from an earlier start are cancelled and full opacity restored, so each step
    // starts from the same look.
    if (AnimTree* tree = app ? app->getAnimTree() : nullptr) {
        for (Sprite* slot : {left, right, plus})
            tree->cancelForClient(slot);
    }
    for (Sprite* slot : {left, right, plus})
        slot->setAlpha(1.0f);

    // Starts shorter than 100 ms animate for 100 ms.
    const int32_t d = std::max(duration, MIN_START_MS);
    const int32_t committed = ingredients.size();
    // A first group that is already fully committed has no next ingredient to show.
    if (first.size() <= committed)
        return false;
    const IngDesc& next = first[committed];
    const auto icon = [level](const utf8string& name) {
        return level ? level->getProductImage(name) : std::shared_ptr<Image>();
    };
    const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot(utf8string());

    // A new balloon shows only the next ingredient, on the left, hides the right slot and fades in
    // over at least 200 ms; a 150 ms start fades in over 200 ms.
    if (fresh) {
        left->setImage(icon(next.ingredientName));
        right->setAlpha(0.0f);
        balloon->setAlpha(0.0f);
        if (root)
            root->add(makeModifierAlpha(balloon.get(), std::max(d, MIN_FADE_IN_MS), CurvePair(), 1.0f));
    } else {
        const utf8string joined = joinIngredientNames(ingredients);
        left->setImage(icon(joined));
        right->setImage(icon(next.ingredientName));
        const utf8string merged = joined + next.ingredientName;
        // The merge completes when the merged name is a product or, when the script says the start
        // completes it, when it is also a valid start.
        const bool complete = level && (level->isValidProduct(merged, false) ||
                                        (startCompletes && level->isValidProductOrStart(merged, false)));
        // Single precision, truncated, as the timings have always been.
        const int32_t slide = static_cast<int32_t>(static_cast<float>(d) * 0.6f);
        const int32_t plusFade = static_cast<int32_t>(static_cast<float>(d) * 0.55f);
        // Example: d = 1000 gives slide 600 and plusFade 550. The plus sign fades over 550 ms
        // while a 400 ms delay runs, and the slot animations follow that delay.
        if (root) {
            const std::shared_ptr<Modifier> delay = root->add(makeModifierAlpha(plus, plusFade, CurvePair(), 0.0f))
                                                        ->also(ModifierDelay::makeShared(d - slide));
            // Completing: both slots meet at x 0 over slide + 20 ms and vanish in 10 ms, while the
            // balloon fades over d and then leaves the scene.
            if (complete) {
                const std::shared_ptr<Modifier> together =
                    delay->add(makeModifierLocationLineX(left, slide + 20, CurvePair(), 0.0f))
                        ->also(makeModifierLocationLineX(right, slide + 20, CurvePair(), 0.0f));
                const std::shared_ptr<Modifier> vanish = together->add(makeModifierAlpha(left, 10, CurvePair(), 0.0f));
                vanish->also(makeModifierAlpha(right, 10, CurvePair(), 0.0f))
                    ->also(makeModifierAlpha(balloon.get(), d, CurvePair(), 0.0f))
                    ->add(makeModifierObsolete(balloon.get()));
            } else {
                // Continuing: the right slot slides onto the left one's x and fades in 100 ms
                // while the left slot takes the merged picture, and then the plus sign returns
                // over 150 ms.
                const std::shared_ptr<Image> mergedIcon = icon(merged);
                // A weak link, so the picture change does nothing once the left slot is gone.
                const WeakRef<GameNode> leftLink(left);
                delay->add(makeModifierLocationLineX(right, slide, CurvePair(), left->getX()))
                    ->add(makeModifierAlpha(right, 100, CurvePair(), 0.0f))
                    ->also(makeModifierFunction([leftLink, mergedIcon]() {
                        if (const SmartPtr<GameNode> alive = leftLink.lock())
                            static_cast<Sprite*>(alive.get())->setImage(mergedIcon);
                    }))
                    ->add(makeModifierAlpha(plus, 150, CurvePair(), 1.0f));
            }
        }
    }
    // The popup sound plays only for a new balloon whose first group has at most one ingredient.
    if (fresh && first.size() <= 1)
        SpriteExt::playSample(PREPARE_POPUP_SOUND, 1.0f, 0.0f, 1.0f);
    return true;
}

void TrayQueue::commitProduct(const utf8string& name, const Point_t<float>& point, const LuaVar& source)
{
    const SmartPtr<Sprite> container = makeProduct(name, source);
    // When the tray is full, nothing happens and no sound plays.
    if (!container)
        return;
    const SmartPtr<Sprite> icon(dynamic_cast<Sprite*>(container->getFirstChild()));
    CorLevel* level = currentCorLevel();
    if (icon) {
        // A copy of the icon flies from the point to the product's place on the top layer. It is
        // visible only while a compound balloon exists.
        SmartPtr<Sprite> flyer(new Sprite(*icon));
        flyer->setAlpha(balloon ? 1.0f : 0.0f);
        flyer->setLocation(point.x, point.y);
        if (Layer* top = level ? level->getTopLayer() : nullptr)
            top->addChildRef(flyer);
        // The icon waits at half opacity, with an additive glow copy on it, until the flight ends.
        icon->setAlpha(0.5f);
        SmartPtr<Sprite> glow(new Sprite(*icon));
        glow->setLocation(0.0f, 0.0f);
        glow->setBlendMode(BLEND_ADDITIVE);
        glow->setAlpha(0.0f);
        icon->addChildRef(glow);

        Application* app = Application::getInstance();
        const LuaVar global = app ? app->getLuaGlobal("globalThrowDuration").toLuaVar() : LuaVar();
        // The flight lasts globalThrowDuration ms, or 0 when that global isn't a number. The icon
        // firms up over a third of it: 200 ms for a 600 ms flight.
        const int32_t flight = global.isNumber() ? global.toInt() : 0;
        const Point_t<float> dest = container->getLocationIn(level);
        const Point_t<float> arc(0.0f, -480.0f);
        if (const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot(utf8string())) {
            // After 15 ms the icon firms up while the copy flies. On arrival the sound plays, the
            // copy leaves, the icon becomes fully opaque, and the glow blinks twice before it
            // goes.
            const std::shared_ptr<Modifier> delay = root->add(ModifierDelay::makeShared(COMMIT_DELAY_MS));
            const std::shared_ptr<Modifier> firm = delay->add(makeModifierAlpha(
                icon.get(), static_cast<int32_t>(static_cast<float>(flight) / 3.0f), CurvePair(), 1.0f));
            const std::shared_ptr<Modifier> arrival =
                firm->also(makeModifierFollow(flyer.get(), nullptr, point, arc, dest, arc, flight, CurvePair()))
                    ->add(makeModifierSound(ON_TRAY_SOUND, 1.0f, 0.0f, 1.0f, 0));
            const std::shared_ptr<Modifier> gone = arrival->add(makeModifierObsolete(flyer.get()));
            gone->also(makeModifierAlpha(icon.get(), 0, CurvePair(), 1.0f));
            gone->also(addModifierBlink(glow.get(), 100, 100, 0, 0, 2, CurvePair(), 0.0f, 1.0f))
                ->add(makeModifierObsolete(glow.get()));
        } else {
            // Without an animation root the end state shows at once.
            flyer->setObsolete(true);
            glow->setObsolete(true);
            icon->setAlpha(1.0f);
        }
    }
    // A product that fills the tray may count as a dessert tray.
    if (ownerTray->isFull() && level)
        countDessertTray(level);
    SpriteExt::playSample(TO_TRAY_SOUND, 1.0f, 0.0f, 1.0f);
}

void TrayQueue::countDessertTray(CorLevel* level) const
{
    LuaVar table = level->getLuaTable();
    for (const SmartPtr<Sprite>& product : ownerTray->products) {
        // Reading leaves empty entries behind for products that have none; scripts may rely on them.
        if (!table["productSettings"][product->getName()]["dessert"].toLuaVar().isTrue())
            return;
    }
    // Only a CorPlayer keeps the dessert tray count.
    if (auto* player = dynamic_cast<CorPlayer*>(Level::getCurrentPlayer()))
        player->addDessertTray();
}

SmartPtr<Sprite> TrayQueue::makeProduct(const utf8string& name, const LuaVar& source)
{
    Tray* tray = ownerTray;
    const SmartPtr<Tray> held(tray);
    tray->attachParts();
    if (tray->isFull())
        return SmartPtr<Sprite>();
    CorLevel* level = currentCorLevel();
    if (level) {
        // A new product resets the level's customer chain length and sets its delivery sound
        // counter to 1.
        level->customerChainLength = 0;
        level->deliverySoundCounter = 1;
    }
    // Marks the "make" sequence for this product as done: "make A" for product A.
    recordDone(utf8string("make ") + name);

    SmartPtr<Sprite> container(new Sprite());
    container->setTag(Tray::TAG_PRODUCT_REMOVABLE);
    container->setName(name);
    container->getLuaTable()["source"] = source;
    // The container is listed and placed in its slot before its icon is attached.
    tray->addProduct(container);

    SmartPtr<Object> icon(new Object());
    icon->setName("icon");
    icon->setAnchorType(ANCHOR_CENTER);
    icon->setImage(level ? level->getProductImage(name) : nullptr);
    // The icon is what clicks hit and what the hover highlight lights.
    icon->setClickable(true);
    container->addChildRef(icon);

    const LuaVar settings = level ? level->getLuaTable()["productSettings"].toLuaVar() : LuaVar();
    // Only an explicit false for canBeRemovedFromTray fixes the product; a missing setting leaves
    // it removable.
    const bool fixed = settings.isTable() && settings[name].toLuaVar().isTable() &&
                       settings[name]["canBeRemovedFromTray"].toLuaVar() == false;
    if (fixed) {
        container->setTag(Tray::TAG_PRODUCT_FIXED);
        icon->setClickable(false);
        icon->setDoHighlight(false);
    }
    return container;
}

LuaVar TrayQueue::getProductScreenPos(const LuaVar& value) const
{
    if (balloon) {
        const SmartPtr<GameNode>& slots = balloon->getSlotContainer();
        const auto& sprites = balloon->getSlotSprites();
        // In the compound balloon the third slot holds the next ingredient; with fewer slots its
        // height counts as 0.
        const float slotY = sprites.size() > 2 ? sprites[2]->getY() : 0.0f;
        // The table is made in the value's interpreter when it has one, else in the balloon's.
        LuaVar position = value.hasInterpreter() ? value.newTable() : balloon->getLuaTable().newTable();
        // x is the slot container's x plus the balloon's; y adds the third slot's y to those two.
        position["x"] = LuaVar(position.getState(), double((slots ? slots->getX() : 0.0f) + balloon->getX()));
        position["y"] =
            LuaVar(position.getState(), double((slots ? slots->getY() : 0.0f) + balloon->getY() + slotY));
        return position;
    }
    // Without a balloon, the value's getProductCenter answers, called with the value itself;
    // anything else gives nil.
    const LuaVar center = value.isTable() ? value["getProductCenter"].toLuaVar() : LuaVar();
    return center.isTrue() ? center.call(value) : LuaVar();
}

bool TrayQueue::wouldFillTray() const
{
    // The hooks run before the work objects are asked for names, as tick does.
    Tray::runWorkHooks();
    const IngredientGroups groups = collectIngredientGroups(ICON_NAME);
    const CorLevel* level = currentCorLevel();
    int32_t finished = 0;
    for (int32_t i = 0; level && i < groups.size(); ++i) {
        // The compound's own name is judged: its icon id ("product" or "icon" in front) never names
        // a product of the list, and would leave every compound uncounted.
        const utf8string name = joinIngredientNames(groups[i]);
        // The last group may still be growing, so a valid start counts for it; earlier groups
        // count only as products.
        const bool last = i + 1 == groups.size();
        if (last ? level->isValidProductOrStart(name, false) : level->isValidProduct(name, false))
            ++finished;
    }
    // Example: maxSize 4, two products placed, and groups AB, a product, and C, a start. 2 + 2
    // reaches 4, so the tray would fill.
    return ownerTray->getProductCount() + finished >= ownerTray->maxSize;
}

void TrayQueue::ensurePreviewIcons(int32_t count)
{
    // At least one preview exists even with nothing to show, so callers may use previewIcons[0]
    // afterwards.
    const int32_t wanted = std::max(count, 1);
    while (previewIcons.size() < wanted) {
        SmartPtr<Sprite> preview(new Sprite());
        // Tagged so that the tray's slot layout skips it.
        preview->setTag(Tray::TAG_NOT_A_PRODUCT);
        SmartPtr<Sprite> picture(new Sprite());
        picture->setAnchorType(ANCHOR_CENTER);
        preview->addChildRef(picture);
        previewIcons.push_back(preview);
        if (ownerTray->productHolder)
            ownerTray->productHolder->addChildRef(preview);
        // Every preview joins the tray's one shared blink.
        ownerTray->previewBlink->addNode(preview.get());
    }
}

// ---- Tray ------------------------------------------------------------------------------------------

Tray::Tray()
    : productHolder(new Sprite())
    , previewBlink(std::make_shared<ModifierBlink>(800, 800, 0, 0, -1, makeCurvePair(QUADRATIC_EASE), 0.3f, 0.5f))
{
    setVertical(true);
    setLuaClass("Tray");
    setClickable(true);
    setCursorType(CURSOR_NAMES[0]);
}

Tray::~Tray() = default;

void Tray::registerClass(LuaState* state)
{
    registerLuaClass(state, "Tray", "Object", &Object::registerClass, &Tray::exportToLua);
}

namespace {

// Tray:removeProductsToTarget(list, target), also called with a nil tray. Anything else in the
// tray's place is the script's mistake and raised as its error once the native work is done.
bool removeProductsFromScript(const LuaVar& self, const LuaVar& list, const LuaVar& target)
{
    // A nil tray is allowed; anything else that is no tray fails.
    Tray* tray = nativeOf<Tray>(self);
    if (!tray && !self.isNil())
        return false;
    GameNode* goal = nativeOf<GameNode>(target);
    NXVector<SmartPtr<Sprite>> sprites;
    if (list.isTable()) {
        // Entries that are not sprites are skipped.
        for (const auto& entry : list) {
            if (Sprite* sprite = nativeOf<Sprite>(entry.value))
                sprites.push_back(SmartPtr<Sprite>(sprite));
        }
    }
    if (tray) {
        tray->removeProductsTowards(sprites, goal);
    } else {
        // Without a tray, each sprite flies on its own and no product list changes.
        for (const SmartPtr<Sprite>& sprite : sprites)
            Tray::removeIconToTarget(sprite.get(), goal);
    }
    return true;
}

int removeProductsToTarget(lua_State* L)
{
    bool done = true;
    if (LuaState* state = LuaState::fromLua(L))
        done = removeProductsFromScript(luabind::value(state, 1), luabind::value(state, 2), luabind::value(state, 3));
    // luaL_error raises the script error and doesn't return normally.
    if (!done)
        return luaL_error(L, "Tray.removeProductsToTarget: called on something that is no tray");
    return 0;
}

} // namespace

void Tray::exportToLua(LuaVar& classTable)
{
    using T = Tray;
    LuaBinder binder(classTable);
    binder.propertyGetter("maxSize", [](T* tray) { return tray->maxSize; });
    binder.propertyGetter("full", [](T* tray) { return tray->isFull(); });
    binder.propertyGetter("products", [](T* tray) {
        // Each read builds a fresh list of the containers' Lua tables.
        LuaVar list = tray->getLuaTable().newTable();
        for (const SmartPtr<Sprite>& container : tray->products)
            list.append(container->getLuaTable());
        return list;
    });
    binder.guard({"maxSize", "full", "products"});

    binder.method("startIngredient", [](T* tray, LuaVar arguments) {
        // One table read by position: actor, duration, balloon position, pointer style, whether the
        // start completes the compound, source.
        const bool table = arguments.isTable();
        const LuaVar at[] = {table ? arguments.at(1) : LuaVar(), table ? arguments.at(2) : LuaVar(),
                             table ? arguments.at(3) : LuaVar(), table ? arguments.at(4) : LuaVar(),
                             table ? arguments.at(5) : LuaVar(), table ? arguments.at(6) : LuaVar()};
        // A missing duration is 0, which startIngredient raises to 100; a missing position is 0,
        // 0.
        const int32_t duration = at[1].isNumber() ? at[1].toInt() : 0;
        const Point_t<float> position = at[2].isTable() ? luabind::point(at[2]) : Point_t<float>();
        // Unknown or missing style names fall back to index 1, "point".
        const int32_t style = at[3].toEnumIndex(POINTER_STYLES);
        const bool completes = at[4].isBoolean() && at[4].toBool();
        return tray->getQueue(nativeOf<Object>(at[0]))
            .startIngredient(duration, position, style < 0 ? 1 : style, completes, nativeOf<Object>(at[5]));
    });
    binder.method("commitIngredient",
                  [](T* tray, Object* actor, Object* source) { return tray->getQueue(actor).commitIngredient(source); });
    binder.method("clearCurrentIngredients", [](T* tray, Object* actor) { tray->getQueue(actor).clearCurrentIngredients(); });
    binder.method("checkCompoundIngredients",
                  [](T* tray, Object* actor) { tray->getQueue(actor).checkCompoundIngredients(); });
    binder.method("removeIconToTarget",
                  [](Sprite* icon, GameNode* target) { return Tray::removeIconToTarget(icon, target); });
    binder.method("isValidNextIngredient", [](T* tray, Object* actor, utf8string name) {
        return tray->getQueue(actor).isValidNextIngredient(name);
    });
    binder.method("makesValidProductOrStart", [](T* tray, Object* actor, utf8string name) {
        return tray->getQueue(actor).makesValidProductOrStart(name);
    });
    binder.method("makesValidProduct",
                  [](T* tray, Object* actor, utf8string name) { return tray->getQueue(actor).makesValidProduct(name); });
    binder.method("getCurrentIngredients",
                  [](T* tray, Object* actor) { return joinIngredientNames(tray->getQueue(actor).ingredients); });
    binder.method("getCurrentIngredientList", [](T* tray, Object* actor) {
        // The queue is asked for first: a new actor's queue exists before the list is made.
        const IngredientList ingredients = tray->getQueue(actor).ingredients;
        LuaVar list = tray->getLuaTable().newTable();
        for (const IngDesc& ingredient : ingredients)
            list.append(ingredient.sourceObject ? ingredient.sourceObject->getLuaTable() : LuaVar());
        return list;
    });
    binder.method("getCurrentIngredientCount",
                  [](T* tray, Object* actor) { return tray->getQueue(actor).ingredients.size(); });
    binder.method("getIngredientSource", [](T* tray, Object* actor, int32_t index) -> Object* {
        const IngredientList& ingredients = tray->getQueue(actor).ingredients;
        // Script indices run from 1; an index outside 1..count gives no object.
        if (index < 1 || index > ingredients.size())
            return nullptr;
        return ingredients[index - 1].sourceObject.get();
    });
    binder.method("getProductScreenPos",
                  [](T* tray, Object* actor, LuaVar value) { return tray->getQueue(actor).getProductScreenPos(value); });
    binder.method("commitProduct", [](T* tray, Object* actor, utf8string name, Point_t<float> point, LuaVar source) {
        tray->getQueue(actor).commitProduct(name, point, source);
    });
    binder.method("setCompoundBallonAutoCloseDuration",
                  [](T* tray, Object* actor, int32_t ms) { tray->getQueue(actor).autoCloseDuration = ms; });
    binder.method("doBlink", [](T* tray, bool red) { tray->doBlink(red); });

    // Pushed as a plain C function, so its first argument reaches removeProductsFromScript
    // unchecked and a nil tray works.
    if (LuaState* state = classTable.getState(); state && state->getLuaState()) {
        lua_State* L = state->getLuaState();
        LuaVar function;
        function.reset(state);
        lua_pushcfunction(L, &removeProductsToTarget);
        function.takeFromStack(-1);
        classTable["removeProductsToTarget"] = function;
    }
}

void Tray::setup(const LuaVar& description)
{
    // The base setup runs before the holder and the blink are attached.
    Object::setup(description);
    attachParts();
}

void Tray::attachParts()
{
    // Called from setup, tick, addProduct and makeProduct; only the first call does anything.
    if (m_partsAttached)
        return;
    m_partsAttached = true;
    addChildRef(productHolder);
    // The shared preview blink runs only once it is in the animation root.
    if (const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot(utf8string()))
        root->add(previewBlink);
}

bool Tray::takesSlot(const GameNode* child)
{
    // Only preview icons stay out of the slots.
    return child->getTag() != TAG_NOT_A_PRODUCT;
}

void Tray::setVertical(bool isVertical)
{
    vertical = isVertical;
    if (vertical) {
        // Vertical trays fill upward from near the bottom: with height 400, slots sit at y 309,
        // 223, 137 and so on.
        slotStep = Point_t<float>(0.0f, -86.0f);
        firstSlot = Point_t<float>(66.0f, getBounds().height - 91.0f);
    } else {
        // Horizontal trays fill rightward: x 91, 177, 263 and so on.
        slotStep = Point_t<float>(86.0f, 0.0f);
        firstSlot = Point_t<float>(91.0f, 66.0f);
    }
    if (!showsProducts || !productHolder)
        return;
    // Existing products are stacked again from the first slot, one step apart.
    Point_t<float> slot = firstSlot;
    for (GameNode* child = productHolder->getFirstChild(); child; child = child->getSibling()) {
        if (!takesSlot(child))
            continue;
        child->setLocation(slot.x, slot.y);
        slot = child->getLocation() + slotStep;
    }
}

Point_t<float> Tray::nextFreePosition() const
{
    // Gives the slot after the last slotted child along the tray's axis; the other coordinate
    // stays the first slot's. Example: a horizontal tray with products at x 91 and 177 gives a
    // next free x of 263.
    Point_t<float> slot = firstSlot;
    if (!showsProducts || !productHolder)
        return slot;
    for (const GameNode* child = productHolder->getFirstChild(); child; child = child->getSibling()) {
        if (!takesSlot(child))
            continue;
        if (vertical)
            slot.y = child->getY();
        else
            slot.x = child->getX();
        slot = slot + slotStep;
    }
    return slot;
}

utf8string Tray::imageKey(bool isVertical) const
{
    // Example: maxSize 4 gives tray4:gamescene, or side_tray4:gamescene for a vertical tray when
    // that resource exists.
    const utf8string plain = "tray" + NX2::toString(maxSize) + ":gamescene";
    const ResourceManager* manager = resources();
    if (isVertical && manager && manager->hasResource("side_" + plain))
        return "side_" + plain;
    return plain;
}

void Tray::updateTrayImage()
{
    std::shared_ptr<Image> image;
    // A tray that shows no products gets no image.
    if (showsProducts) {
        if (ResourceManager* manager = resources())
            image = manager->getImage(imageKey(vertical));
    }
    setImage(image);
}

TrayQueue& Tray::getQueue(Object* actor)
{
    // Each actor, and the null actor, has one queue, created on first use. Held by unique_ptr, a
    // queue keeps its address when the list grows, so references handed out stay usable.
    for (const std::unique_ptr<TrayQueue>& queue : queues) {
        if (queue->isFor(actor))
            return *queue;
    }
    queues.push_back(std::make_unique<TrayQueue>(this, actor));
    return *queues.back();
}

void Tray::doBlink(bool red)
{
    // Nothing blinks on a tray that shows no products.
    if (!showsProducts)
        return;
    const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot(utf8string());
    // An additive copy of the tray's image blinks over it three times and then leaves.
    SmartPtr<Sprite> overlay(new Sprite(getImage(), 0.0f, 0.0f));
    overlay->setAnchor(getAnchor());
    overlay->setAlpha(0.0f);
    overlay->setBlendMode(BLEND_ADDITIVE);
    addChildRef(overlay);
    // With red set, the copy is tinted and the full-tray sound plays.
    if (red) {
        overlay->setFullColor(Color(0.5f, 1.0f, 0.4f, 0.4f));
        if (root)
            root->add(makeModifierSound("tray_is_full:sound", 1.0f, 0.0f, 1.0f, 0));
    }
    auto blink = std::make_shared<ModifierBlink>(100, 100, 0, 0, 3, makeCurvePair(QUADRATIC_EASE), 0.0f, 1.0f);
    blink->setClient(overlay.get());
    if (root)
        root->add(blink)->add(makeModifierObsolete(overlay.get()));
    else
        overlay->setObsolete(true);
}

// ---- per frame ---------------------------------------------------------------------------------------

void Tray::tick(int ms)
{
    // Held so the tray stays alive while scripts run during the tick.
    const SmartPtr<Tray> self(this);
    attachParts();
    if (showsProducts && productHolder)
        slideAndHover(ms);
    // Starts at the first free slot after the products. Each queue's previews continue from where
    // the previous queue's previews ended.
    Point_t<float> position = nextFreePosition();
    // The work hooks run before the queues ask the work objects for names.
    runWorkHooks();
    // By index: a script may add a queue during the walk, and queues never move or leave.
    for (size_t i = 0; i < queues.size(); ++i)
        updateQueue(*queues[i], ms, position);
}

void Tray::slideAndHover(int ms)
{
    Application* app = Application::getInstance();
    const GameWindow* window = app ? app->getGameWindow() : nullptr;
    // Without a window the cursor is placed far off, so no icon highlights.
    const Point_t<float> cursor = window ? window->getCursorPosition() : Point_t<float>(-9999.0f, -9999.0f);
    const float step = static_cast<float>(ms) * SLIDE_SPEED;
    // Moves at most one step per axis and snaps to the target when within a step. Example: with
    // step 10, x 100 aiming at 130 goes to 110, and x 125 lands on 130.
    auto slide = [step](float from, float to) {
        if (std::fabs(to - from) <= step)
            return to;
        return from + (to > from ? step : -step);
    };
    Point_t<float> target = firstSlot;
    // A script hit test of an icon may change the holder's children: each is held while visited.
    SmartPtr<GameNode> child(productHolder->getFirstChild());
    while (child) {
        SmartPtr<GameNode> next(child->getSibling());
        if (takesSlot(child.get())) {
            child->setX(slide(child->getX(), target.x));
            child->setY(slide(child->getY(), target.y));
            // Each product aims one step past where the previous product is now, so the products
            // close a gap one after another.
            target = child->getLocation() + slotStep;
            if (const SmartPtr<Object> icon{dynamic_cast<Object*>(child->getFirstChild())})
                icon->setHighlightState(icon->isInside(cursor.x, cursor.y) ? 1 : 0);
        }
        child = next;
    }
}

void Tray::runWorkHooks()
{
    forEachTask([](Task* task) {
        if (!task->getActor())
            return;
        auto* work = nodeCast<WorkTask>(task);
        const SmartPtr<Object> object(work ? work->getWorkObject() : nullptr);
        if (!object)
            return;
        const LuaVar& table = object->getLuaTable();
        const LuaVar hook = table["prepareGetIngredientForTrayLoop"].toLuaVar();
        if (hook.isTrue())
            hook.call(table);
    });
}

void Tray::updateQueue(TrayQueue& queue, int ms, Point_t<float>& position)
{
    // Counts only while under the duration: once the duration is reached, the queue is cleared and
    // counting stops until startIngredient restarts it. Example: 3000 ms at 16 ms frames clears on
    // the 188th frame, at 3008 ms.
    if (queue.autoCloseDuration > 0 && queue.autoCloseElapsed < queue.autoCloseDuration) {
        queue.autoCloseElapsed += ms;
        if (queue.autoCloseElapsed >= queue.autoCloseDuration)
            queue.clearCurrentIngredients();
    }
    CorLevel* level = currentCorLevel();
    if (queue.balloon && level) {
        const float fade = level->getStoryFade();
        // The balloon is kept no more opaque than the level's story fade.
        if (queue.balloon->getFullColor().alpha > fade)
            queue.balloon->setAlpha(fade);
    }

    NXVector<utf8string> names;
    if (level) {
        const utf8string section = level->getIconSection();
        // Only groups whose joined name has an icon in the level's icon section get a preview.
        for (const IngredientList& group : queue.collectIngredientGroups(ICON_NAME)) {
            const utf8string name = joinIngredientNames(group);
            if (level->hasResource(level->getProductIconId(name), section))
                names.push_back(name);
        }
    }
    queue.ensurePreviewIcons(names.size());
    const NXVector<SmartPtr<Sprite>> previews = queue.previewIcons;
    for (int32_t i = 0; i < names.size(); ++i) {
        Sprite* preview = previews[i].get();
        preview->setLocation(position.x, position.y);
        // The picture reloads only when the preview's name changes.
        if (preview->getName().str() != names[i].str()) {
            preview->setName(names[i]);
            if (auto* picture = dynamic_cast<Sprite*>(preview->getFirstChild()))
                picture->setImage(level->getProductImage(names[i]));
        }
        position = position + slotStep;
    }
    const float slots = static_cast<float>(maxSize - 1);
    // The tray's last slot; previews past it are hidden. Example: a horizontal tray with maxSize 4
    // has its last x at 91 + 3 × 86 = 349, so a preview at 435 is hidden.
    const Point_t<float> last(firstSlot.x + slotStep.x * slots, firstSlot.y + slotStep.y * slots);
    for (int32_t i = 0; i < previews.size(); ++i) {
        Sprite* preview = previews[i].get();
        // Vertical trays grow upward, so inside means at or below the last slot's y.
        const bool inside = vertical ? preview->getY() >= last.y : preview->getX() <= last.x;
        preview->setVisible(i < names.size() && inside);
        if (i >= names.size())
            preview->setName(utf8string());
    }
}

// ---- products ----------------------------------------------------------------------------------------

void Tray::addProduct(const SmartPtr<Sprite>& container)
{
    attachParts();
    products.push_back(container);
    // The first slot serves when no other product is slotted. Otherwise only the axis coordinate
    // moves to one step past the last slotted child, and the other stays the first slot's.
    container->setLocation(firstSlot.x, firstSlot.y);
    GameNode* last = nullptr;
    for (GameNode* child = productHolder->getFirstChild(); child; child = child->getSibling()) {
        if (takesSlot(child) && child != container.get())
            last = child;
    }
    if (!last) {
        productHolder->addChildRef(container);
        return;
    }
    if (vertical)
        container->setY(last->getY() + slotStep.y);
    else
        container->setX(last->getX() + slotStep.x);
    // Inserted right after that child, so sibling order matches slot order for the layout walks.
    GameTree::insertAfter(last, container.get());
    container->setObsolete(false);
}

bool Tray::onClick()
{
    // The click is reported as handled in every case.
    if (!showsProducts)
        return true;
    Application* app = Application::getInstance();
    const InputHandler* input = app ? app->getInputHandler() : nullptr;
    const Point_t<float> point = input ? input->getFrameMousePosition() : Point_t<float>(0.0f, 0.0f);
    clickAt(point.x, point.y);
    return true;
}

void Tray::clickAt(float x, float y)
{
    const SmartPtr<Tray> self(this);
    SmartPtr<Sprite> clicked;
    // A copy of the list is walked, and the first removable product whose icon contains the point
    // is taken; fixed and leaving products are passed over.
    for (const SmartPtr<Sprite>& container : NXVector<SmartPtr<Sprite>>(products)) {
        const GameNode* icon = container->getFirstChild();
        if (container->getTag() == TAG_PRODUCT_REMOVABLE && icon && icon->isInside(x, y)) {
            clicked = container;
            break;
        }
    }
    if (!clicked)
        return;
    // Taken off the list before the level's hook runs, so the hook sees the tray without it.
    const auto listed = std::find(products.begin(), products.end(), clicked);
    if (listed != products.end())
        products.erase(listed);

    if (Level* level = Level::getLevelPtr()) {
        const LuaVar table = level->getLuaTable();
        const LuaVar hook = table["onRemoveProductFromTray"].toLuaVar();
        // A true answer from onRemoveProductFromTray leaves the removal to the script: the product
        // is off the list but stays in the holder.
        if (hook.isTrue() && hook.call(table, getLuaTable(), clicked->getLuaTable()).isTrue())
            return;
    }

    recordDone(REMOVE_SEQUENCE);
    clicked->setTag(TAG_PRODUCT_LEAVING);
    ResourceManager* manager = resources();
    SmartPtr<Sprite> mark(new Sprite(manager ? manager->getImage("DELETE") : nullptr, 0.0f, 0.0f));
    mark->setAnchorType(ANCHOR_CENTER);
    const SmartPtr<GameNode> iconNode(clicked->getFirstChild());
    clicked->addChildRef(mark);
    // A mark without a picture counts as one frame.
    const int32_t frames = mark->getImage() ? std::max(mark->getFrameCount(), 1) : 1;
    const int32_t duration = DELETE_FRAME_MS * frames;
    auto* icon = dynamic_cast<Object*>(iconNode.get());
    // A product on its way out can't be clicked again.
    if (icon)
        icon->setClickable(false);

    if (const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot(utf8string())) {
        auto* settings = dynamic_cast<GraphicsSettings*>(iconNode.get());
        // Over the duration the icon fades and grows to 1.3 while the mark plays once, and then
        // the container leaves.
        const std::shared_ptr<Modifier> fade = root->add(makeModifierAlpha(settings, duration, CurvePair(), 0.0f));
        fade->also(makeModifierScale(settings, duration, CurvePair(), 1.3f));
        // The mark's frames set the pace: the container goes when they have played once.
        fade->also(makeModifierFrame(mark.get(), DELETE_FRAME_MS, 1, ModifierFrame::FORWARD, false));
        fade->also(ModifierDelay::makeShared(duration))->add(makeModifierObsolete(clicked.get()));
    } else {
        clicked->setObsolete(true);
    }
    if (manager) {
        if (const std::shared_ptr<Sound> sound = manager->getSound(REMOVE_SOUND))
            sound->play(false, 1.0f, 0.0f, 1.0f);
    }
}

std::shared_ptr<Modifier> Tray::removeIconToTarget(Sprite* icon, GameNode* target)
{
    const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot(utf8string());
    // Nothing is animated without an icon or an animation root; removeProductsTowards then removes
    // the container at once.
    if (!icon || !root)
        return nullptr;
    const SmartPtr<Sprite> held(icon);
    // Without a target the icon only shrinks to nothing over FLIGHT_FADE_MS.
    if (!target) {
        const std::shared_ptr<Modifier> shrink = makeModifierScale(icon, FLIGHT_FADE_MS, CurvePair(), 0.0f);
        root->add(shrink);
        return shrink;
    }
    const GameNode* parent = icon->getParent();
    // The flight starts at the icon's parent on screen, or at the icon itself when it has no
    // parent.
    const Point_t<float> start = (parent ? parent : icon)->getScreenLocation();
    // The end offset aims at the target's centre.
    const Point_t<float> offset = target->getCenter() - target->getLocation();
    Application* app = Application::getInstance();
    const LuaVar throwDuration = app ? app->getLuaGlobal("globalThrowDuration").toLuaVar() : LuaVar();
    const int duration = throwDuration.isNumber() ? throwDuration.toInt() : 0;
    Level* level = Level::getLevelPtr();
    // Reparented to the level's top layer for the flight.
    if (Layer* top = level ? level->getTopLayer() : nullptr)
        GameTree::addChild(top, icon);

    const Point_t<float> arc(0.0f, -static_cast<float>(FLIGHT_FADE_MS));
    const std::shared_ptr<Modifier> flight =
        root->add(makeModifierFollow(icon, target, start, arc, offset, arc, duration, CurvePair()));
    // The icon fades during the flight's last FLIGHT_FADE_MS and then leaves. The returned step is
    // the last one, so steps a caller adds come after the icon is gone.
    return flight->also(ModifierDelay::makeShared(duration - FLIGHT_FADE_MS))
        ->add(makeModifierAlpha(icon, FLIGHT_FADE_MS, CurvePair(), 0.0f))
        ->add(makeModifierObsolete(icon));
}

void Tray::removeProductsTowards(const NXVector<SmartPtr<Sprite>>& list, GameNode* target)
{
    // The tray and the target are held while the flights are set up.
    const SmartPtr<Tray> self(this);
    const SmartPtr<GameNode> heldTarget(target);
    // A copy of the list is walked, so the list may even be products itself while entries are
    // erased from it.
    for (const SmartPtr<Sprite>& container : NXVector<SmartPtr<Sprite>>(list)) {
        auto* icon = container ? dynamic_cast<Sprite*>(container->getFirstChild()) : nullptr;
        // Listed twice, a container has no icon left the second time.
        if (!icon)
            continue;
        // Tagged as leaving so that clicks pass it over.
        container->setTag(TAG_PRODUCT_LEAVING);
        // The container leaves once its icon's flight ends, or at once when nothing flies.
        if (const std::shared_ptr<Modifier> flight = removeIconToTarget(icon, target))
            flight->add(makeModifierObsolete(container.get()));
        else
            container->setObsolete(true);
        const auto listed = std::find(products.begin(), products.end(), container);
        if (listed != products.end())
            products.erase(listed);
    }
}
