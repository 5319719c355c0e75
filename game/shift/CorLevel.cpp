/*
 * Builds a restaurant level from its Lua description and serves the scripts that run it. setup
 * calls the base setup, makes the ten layers and hands each its role, adds the grid, objects and
 * areas, a view, the GUI bars named by the current scene, the event and trigger systems, the hero
 * and the trays, and runs the script's pre-initialisation hooks. A gameplay level that has not
 * started then goes to the shop or the choices; any other level is initialised at once. The
 * possible products are built from icon resources whose ingredients the level's objects all
 * provide, and the isValid* queries read that list, retrying without bracketed annotations.
 * exportToLua exposes these queries, the shift steps and several counters to scripts.
 */
#include "game/shift/CorLevel.h"

#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/Formatting.h"
#include "engine/app/Log.h"
#include "engine/app/Numeric.h"
#include "game/shift/StoryFade.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/script/LuaObjectList.h"
#include "engine/script/LuaState.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/feedback/BalloonDialog.h"
#include "game/feedback/EventBar.h"
#include "game/level/Event.h"
#include "game/level/Layer.h"
#include "game/level/TriggerSystem.h"
#include "game/level/View.h"
#include "game/objects/Area.h"
#include "game/objects/Character.h"
#include "game/objects/Desk.h"
#include "game/objects/Grid.h"
#include "game/objects/Object.h"
#include "game/objects/Queue.h"
#include "game/orders/Tray.h"
#include "game/feedback/BonusFloater.h"
#include "game/feedback/FloaterSequence.h"
#include "game/progress/CorPlayer.h"
#include "game/progress/CorTrophyManager.h"
#include "game/restaurant/Counter.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/restaurant/StationaryCharacter.h"
#include "game/restaurant/Table.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/WalkToTask.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

using namespace NX2;

namespace {

// The ten layers back to front: each layer's role and node name by its index.
using LayerSetter = void (Level::*)(const SmartPtr<Layer>&);
// setup indexes this table by the Layer constants, so its entries must stay in the enum's order;
// an entry out of place would hand a layer the wrong setter and name.
const std::pair<LayerSetter, const char*> LAYER_ROLES[Layer::COUNT] = {
    {&Level::setGameLayer, "Game layer"},       {&Level::setGridLayer, "Grid layer"},
    {&Level::setGuiMenuLayer, "GUI Menu layer"}, {&Level::setGuiLayer, "GUI layer"},
    {&Level::setSystemLayer, "System layer"},   {&Level::setShopLayer, "Shop layer"},
    {&Level::setChoiceLayer, "Choice layer"},   {&Level::setBalloonLayer, "Balloon layer"},
    {&Level::setTopLayer, "Top layer"},         {&Level::setFadeLayer, "Fade layer"},
};

// The order in which the roles are handed out.
const int ROLE_ORDER[Layer::COUNT] = {Layer::GAME,     Layer::GRID,   Layer::GUI,     Layer::SHOP, Layer::CHOICE,
                                      Layer::GUI_MENU, Layer::SYSTEM, Layer::BALLOON, Layer::TOP,  Layer::FADE};

// Ids in the icon section that begin with "product" are the product candidates; getProductIconId
// puts the prefix back, so "cake" becomes "productcake".
const char* const PRODUCT_PREFIX = "product";
const char* const ICON_PREFIX = "icon";

// Each missing link gives a nil value (no application, no scene manager, no current scene), and
// setup then skips the GUI bars because the result is not a table.
LuaVar currentSceneTable()
{
    Application* app = Application::getInstance();
    SceneManager* scenes = app ? app->getSceneManager() : nullptr;
    const SmartPtr<Scene> scene = scenes ? scenes->getCurrentScene() : SmartPtr<Scene>();
    return scene ? scene->getLuaTable() : LuaVar();
}

// Null when there is no application; every caller then returns an empty list or a null image.
ResourceManager* resources()
{
    Application* app = Application::getInstance();
    return app ? app->getResourceManager() : nullptr;
}

// Null when there is no current player or it is not a CorPlayer; reevaluateCustomerTypesWeight
// then counts 0 chosen types and countChosenCustomerType returns 0.
CorPlayer* currentCorPlayer()
{
    return dynamic_cast<CorPlayer*>(Level::getCurrentPlayer());
}

// A prefix longer than the text compares unequal, so it returns false rather than reading past the
// text.
bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Brackets mark annotations that stripAnnotations removes; the queries retry only when one is
// present, and a stripped name holds no "[", so each retry recurses at most once.
bool containsBracket(const utf8string& name)
{
    return name.str().find('[') != std::string::npos;
}

// "#" before each piece of the name split at the separators, each cut at its first ".".
void addProductKeys(const std::string& name, const char* separators, std::vector<std::string>& keys)
{
    // Example with separators "#": "cake#cream.2" gives the pieces "cake" and "cream.2", cut to
    // "cream", so "#cake" and "#cream" are appended.
    size_t start = 0;
    // The loop runs once more at start == size so the last piece is read; that pass ends with
    // start past the end.
    while (start <= name.size()) {
        const size_t end = std::min(name.find_first_of(separators, start), name.size());
        std::string piece = name.substr(start, end - start);
        piece = piece.substr(0, piece.find('.'));
        // Empty pieces, as between the two separators of "a##b" or in an empty name, add no key.
        if (end > start)
            keys.push_back("#" + piece);
        start = end + 1;
    }
}

// Without an interpreter nothing is written; a null object clears the global so scripts do not
// keep a table for a gone character.
void publishGlobal(const LuaVar& table, const char* name, LuaObject* object)
{
    if (!table.hasInterpreter())
        return;
    LuaVar globals = table.getGlobals();
    if (object)
        globals[name] = object->getLuaTable();
    else
        globals[name].setNil();
}

} // namespace

CorLevel::CorLevel()
    : scoreBarTip(new GameNode())
    , storyFade(std::make_shared<StoryFade>())
{
    setLuaClass("CorLevel");
}

// The "quit" reason is written on any destruction of the level, not only when the player leaves.
CorLevel::~CorLevel()
{
    // The session values first: the record takes them only while it is open.
    writeSessionAnalytics("quit");
    writeLevelAnalytics("quit");
}

// Registers "CorLevel" over "Level", handing in Level's own registration and this class's
// bindings.
void CorLevel::registerClass(LuaState* state)
{
    registerLuaClass(state, "CorLevel", "Level", &Level::registerClass, &CorLevel::exportToLua);
}

void CorLevel::exportToLua(LuaVar& classTable)
{
    using C = CorLevel;
    LuaBinder binder(classTable);
    // Properties read, in their order.
    binder.propertyGetter("autoStartShift", [](C* level) { return level->autoStartShift; });
    // Lists groups, not customers: getCustomerGroups yields each group once, through its main
    // customer.
    binder.propertyGetter("customerGroups", [](C* level) {
        return tablesOf(level->getLuaTable(), level->getCustomerGroups());
    });
    binder.propertyGetter("inputEnabled", [](C* level) { return level->isInputEnabled(); });
    binder.propertyGetter("hasShiftFinished", [](C* level) { return level->hasShiftFinished(); });
    // Scripts get the score's target value.
    binder.propertyGetter("score", [](Level* level) { return level->getScore().target; });
    binder.propertyGetter("addLevelTime", [](C* level) { return level->addLevelTime; });
    // Names in the list's order: buildPossibleProducts sorts them, but a later addPossibleProduct
    // call appends at the end.
    binder.propertyGetter("possibleProducts", [](C* level) {
        LuaVar list = level->getLuaTable().newTable();
        for (const PossibleProduct& product : level->possibleProducts)
            list.append(product.name);
        return list;
    });
    binder.propertyGetter("cleaner", [](C* level) { return level->getCleaner(); });
    binder.propertyGetter("entertainer", [](C* level) { return level->getEntertainer(); });
    // Counters are gathered afresh from the game layer on every read.
    binder.propertyGetter("counters", [](C* level) {
        NXVector<Counter*> counters;
        level->collectCounters(counters);
        return tablesOf(level->getLuaTable(), counters);
    });
    binder.propertyGetter("isShiftClosed", [](C* level) { return level->isShiftClosed; });
    binder.propertyGetter("star1Score", [](C* level) { return level->star1Score; });
    binder.propertyGetter("star2Score", [](C* level) { return level->star2Score; });
    binder.propertyGetter("star3Score", [](C* level) { return level->star3Score; });
    binder.propertyGetter("endLevelDelay", [](C* level) { return level->endLevelDelay; });
    binder.propertyGetter("shiftstateShiftFinished", [](C* level) { return level->isShiftFinished(); });
    binder.propertyGetter("shiftstateShiftFinishing", [](C* level) { return level->isShiftFinishing(); });
    // Recomputed on every read from the tables and the hero's tray.
    binder.propertyGetter("maxTableGroupSize", [](C* level) { return level->maxTableGroupSize(); });
    binder.propertyGetter("isGuiAtSide", [](C* level) { return level->isGuiAtSide; });

    // Properties written, in their order.
    binder.propertySetter("autoStartShift", [](C* level, bool on) { level->autoStartShift = on; });
    binder.propertySetter("addLevelTime", [](C* level, bool on) { level->addLevelTime = on; });
    binder.propertySetter("inputAlwaysEnabled", [](C* level, bool on) { level->inputAlwaysEnabled = on; });
    binder.propertySetter("endLevelDelay", [](C* level, int32_t ms) { level->endLevelDelay = ms; });
    binder.propertySetter("maximumScore", [](C* level, int32_t score) { level->maximumScore = score; });
    binder.propertySetter("playEndLevelSound", [](C* level, bool on) { level->playEndLevelSound = on; });
    // setCleaner and setEntertainer also publish the character as a script global, or clear it for
    // nil.
    binder.propertySetter("cleaner", [](C* level, StationaryCharacter* character) { level->setCleaner(character); });
    binder.propertySetter("entertainer",
                          [](C* level, StationaryCharacter* character) { level->setEntertainer(character); });
    binder.propertySetter("showGuiBarsAfterShiftFinish",
                          [](C* level, bool on) { level->showGuiBarsAfterShiftFinish = on; });
    // An assignment to a read-only name would otherwise land in the object's own table and hide
    // the getter from then on.
    binder.guard({"customerGroups", "inputEnabled", "hasShiftFinished", "score", "possibleProducts", "counters",
                  "isShiftClosed", "star1Score", "star2Score", "star3Score", "shiftstateShiftFinished",
                  "shiftstateShiftFinishing", "maxTableGroupSize", "isGuiAtSide"});

    // Methods, in their order. Called on anything but a restaurant level (an object, for
    // mouseTick) they raise a script error and run nothing.
    auto method = [&binder](const char* name, auto callable) { binder.method(name, callable)->requireObject(); };
    // An empty place checks the tables of every place.
    method("getAllTablesEmpty", [](C* level, utf8string place) { return level->getAllTablesEmpty(place); });
    // getCounterSpotsFree ignores its flag.
    method("getCounterSpotsFree", [](C* level, bool flag) { return level->getCounterSpotsFree(flag); });
    // Scripts replace these two with their own hooks.
    method("onProductsDelivered", [](C*, LuaVar, LuaVar, LuaVar) {});
    method("addPossibleProduct", [](C* level, utf8string name) { level->addPossibleProduct(name); });
    // Bound without requireObject, so this empty default runs on anything it is called on.
    binder.method("onInitialized", []() {});
    method("getRoom", [](C* level, int32_t index) { return level->getRoom(index); });
    method("getTray", [](C* level, Object* owner) { return level->getTray(owner); });
    method("addTray", [](C* level, Object* owner, bool showsProducts, int32_t maxSize) {
        return level->addTray(owner, showsProducts, maxSize);
    });
    // The required object here is an Object, not the level, since mouseTick is static.
    method("mouseTick", [](Object* object, int32_t ms) { CorLevel::mouseTick(object, ms); });
    method("shiftStart", [](C* level) { level->shiftStart(); });
    method("shiftPendingFinish", [](C* level) { level->shiftPendingFinish(); });
    method("finishShift", [](C* level) { level->finishShift(); });
    method("onShiftStartBegin", [](C* level) { level->onShiftStartBegin(); });
    method("onShiftStartEnd", [](C* level) { level->onShiftStartEnd(); });
    method("onShiftClose", [](C* level) { level->onShiftClose(); });
    method("onShiftFinishEnd", [](C* level) { level->onShiftFinishEnd(); });
    method("showClickToContinue", [](C* level, int32_t ms) { level->showClickToContinue(ms); });
    method("hideClickToContinue", [](C* level) { level->hideClickToContinue(); });
    method("showSkip", [](C* level) { level->showSkip(); });
    method("hideSkip", [](C* level) { level->hideSkip(); });
    method("startGame", [](C* level) { level->startGame(); });
    method("isValidProduct", [](C* level, utf8string name, bool forTray) { return level->isValidProduct(name, forTray); });
    method("isValidProductStart", [](C* level, utf8string name) { return level->isValidProductStart(name); });
    method("isValidProductOrStart",
           [](C* level, utf8string name, bool forTray) { return level->isValidProductOrStart(name, forTray); });
    method("getProductIconId", [](C* level, utf8string name) { return level->getProductIconId(name); });
    method("reevaluateCustomerTypesWeight",
           [](C* level, LuaVar types) { return level->reevaluateCustomerTypesWeight(types); });
    // These combo and score counters only grow; nothing in this class resets or bounds them.
    method("BM_incCombo2Person", [](C* level) { ++level->combo2Person; });
    method("BM_incCombo3Person", [](C* level) { ++level->combo3Person; });
    method("BM_onMessageDialogClicked", [](C* level, BalloonDialog* balloon) { level->onMessageDialogClicked(balloon); });
    method("BM_mouseScore", [](C* level, int32_t points) { level->mouseScore += points; });
    method("BM_eventScore", [](C* level, int32_t points) { level->eventScore += points; });
    // A capitalised alias that runs the same step as onShiftStartEnd.
    method("OnShiftStartEnd", [](C* level) { level->onShiftStartEnd(); });
    method("incClockExclamation", [](C* level) { level->incClockExclamation(); });
    method("decClockExclamation", [](C* level) { level->decClockExclamation(); });
    method("onCashRegisterStart", [](C* level, Object* object) { level->onCashRegisterStart(object); });
    // Only the register bonus is used; the first two arguments are ignored.
    method("onCashRegisterEnd",
           [](C* level, LuaVar, LuaVar, int32_t registerBonus) { level->onCashRegisterEnd(registerBonus); });
    // Scripts get nil when no sequence could be made, which happens when there is no main Lua
    // state.
    method("createScoreFloater", [](C* level, LuaVar description) {
        const SmartPtr<FloaterSequence> sequence = level->createScoreFloater(description);
        return sequence ? sequence->getLuaTable() : LuaVar();
    });
}

// ---- loading -------------------------------------------------------------------------------------

void CorLevel::setup(const LuaVar& description)
{
    // The base setup runs first: the layer, grid and object steps below rest on what it reads.
    Level::setup(description);
    createTaskSystem();
    createHighlightBlink();

    // ROLE_ORDER only sets the order in which setters run; each layer still gets the role of its
    // own index.
    createLayers(Layer::COUNT);
    for (const int index : ROLE_ORDER) {
        const SmartPtr<Layer>& layer = getLayers()[index];
        (this->*LAYER_ROLES[index].first)(layer);
        layer->setName(LAYER_ROLES[index].second);
    }

    // Areas are added after the objects, and addAreas also places them on the grid layer made
    // above.
    if (description["grid"].isTrue())
        createGrid(description["grid"].toLuaVar());
    if (description["objects"].isTrue())
        addObjects(description["objects"].toLuaVar());
    if (description["areas"].isTrue())
        addAreas(description["areas"].toLuaVar());

    // The view shows only the game, grid and balloon layers, in that order, over a fixed viewport.
    const SmartPtr<View> view = createView();
    view->setViewport(Rectangle_t<float>(0.0f, 0.0f, VIEW_WIDTH, VIEW_HEIGHT));
    view->addLayer(getGameLayer());
    view->addLayer(getGridLayer());
    view->addLayer(getBalloonLayer());

    // Both corners must be given; (100,50) and (400,250) give a kitchen area 300 wide and 200 high
    // at (100,50).
    if (description["kitchenAreaTopLeft"].isTrue() && description["kitchenAreaBottomRight"].isTrue()) {
        const Point_t<float> topLeft = luabind::point(description["kitchenAreaTopLeft"].toLuaVar());
        const Point_t<float> bottomRight = luabind::point(description["kitchenAreaBottomRight"].toLuaVar());
        kitchenArea = Rectangle_t<float>(topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
    }

    // The bounds take the grid's size but start at the origin, whatever the grid's position.
    if (Grid* grid = getGrid()) {
        const Rectangle_t<float> bounds = grid->getBounds();
        setLevelBounds(Rectangle_t<float>(0.0f, 0.0f, bounds.width, bounds.height));
    }

    const LuaVar scene = currentSceneTable();
    if (scene.isTable()) {
        // The GUI is made when either the HUD or the bar is given; the other is passed as it
        // stands.
        if (scene["guiHud"].isTrue() || scene["guiBar"].isTrue())
            createGui(scene["guiHud"].toLuaVar(), scene["guiBar"].toLuaVar());
        if (scene["shopBar"].isTrue())
            createShopBar(scene["shopBar"].toLuaVar());
        if (scene["choiceBar"].isTrue())
            createChoiceBar(scene["choiceBar"].toLuaVar());
    }
    // Only a "hideGUI" of exactly true hides the interface; any non-gameplay level hides it too.
    if (luaTable["hideGUI"].toLuaVar() == true || !isGamePlayLevel) {
        getGuiLayer()->setVisible(false);
        getGuiMenuLayer()->setVisible(false);
    }

    const LuaVar eventDescription = luaTable["eventDesc"].toLuaVar();
    if (eventDescription.isTable())
        createEvent(eventDescription);
    const LuaVar triggerDescription = luaTable["trigger"].toLuaVar();
    if (triggerDescription.isTable())
        createTriggerSystem(triggerDescription);

    // A level that came with its hero reads "showTray" from what it was given.
    const bool hadHero = getHero() != nullptr;
    if (!hadHero) {
        // The hero's node name defaults to "hero"; a child by that name that is not a Character
        // leaves the hero null.
        utf8string heroId = "hero";
        luaTable.readString("heroId", heroId);
        setHero(dynamic_cast<Character*>(findChild(heroId, true)));
    }

    if (Object* child = findObject("mirel"))
        publishGlobal(luaTable, "mirel", child);

    // The scene's own tray takes its size from the difficulty value "maxTraySize" (0 when unset).
    if (Tray* tray = dynamic_cast<Tray*>(findChild("TRAY", true))) {
        tray->maxSize = getDifficultyValueInt("maxTraySize", 0, nullptr);
        tray->updateTrayImage();
        // The slots stand on the image just given, in the interface's orientation.
        tray->setVertical(isGuiAtSide);
        tray->isDefaultTray = true;
        trays.push_back(SmartPtr<Tray>(tray));
        // The rotation moves the tray just pushed to the front: [A, B, TRAY] becomes [TRAY, A, B].
        std::rotate(trays.begin(), trays.end() - 1, trays.end());
    }
    if (isGamePlayLevel) {
        const LuaVar showTray = hadHero ? description["showTray"].toLuaVar() : luaTable["showTray"].toLuaVar();
        // Only an explicit false hides the trays; nil keeps them shown.
        if (showTray == false) {
            for (const SmartPtr<Tray>& tray : trays)
                tray->setVisible(false);
        }
    } else {
        // A non-gameplay level drops every tray, so getTray and maxTableGroupSize find none later.
        for (const SmartPtr<Tray>& tray : trays)
            tray->setObsolete(true);
        trays.clear();
    }

    // The script's last word before the level is initialised; the task system is there to hook.
    for (const char* hook : {"defaultOnPreInitialized", "preInitializeLevel"}) {
        // Hooks run in this order, each called with the level's table as its argument; a missing
        // one is skipped.
        const LuaVar function = luaTable[hook].toLuaVar();
        if (function.isFunction())
            function.call(luaTable);
    }

    // The entertainer is moved to the first entrance of the level's first area; without one it
    // stays where it stands and a line is logged.
    if (StationaryCharacter* helper = getEntertainer()) {
        const Area* door = getAreas().empty() ? nullptr : getAreas()[0].get();
        if (door && !door->getEntrances().empty()) {
            const Point_t<float>& entrance = door->getEntrances()[0];
            helper->setLocation(entrance.x, entrance.y);
        } else {
            NX2::log("CorLevel: the level's first area has no entrance; the entertainer stays where it stands\n");
        }
    }

    // A gameplay level that has not started goes through the shop or the choices first; any other
    // goes straight to initialisation.
    if (isGamePlayLevel && shiftState == SHIFT_NOT_STARTED)
        prepareObjects();
    else
        initializeLevel();

    // The level's opening scene, if its scripts make one; the task system keeps it.
    if (TaskSystem* tasks = getTaskSystem())
        tasks->createAnimation("initScene", LuaVar(), LuaVar());
}

SmartPtr<Grid> CorLevel::createGrid(const LuaVar& description)
{
    // Example: cells "...." and "......" with gridWidth 4 and gridHeight 1 give a width of 6 and a
    // height of 2.
    LuaVar grid = description;
    const LuaVar cells = grid["cells"].toLuaVar();
    if (cells.isTable()) {
        int width = 0;
        int height = 0;
        grid.readInt("gridWidth", width);
        grid.readInt("gridHeight", height);
        int rows = 0;
        for (const auto& entry : cells) {
            // Only string rows count toward the width and height; other entries are skipped.
            if (!entry.value.isString())
                continue;
            ++rows;
            width = std::max(width, static_cast<int>(entry.value.toString().length()));
        }
        // Without a single string row the given sizes pass through untouched.
        if (rows > 0) {
            grid["gridWidth"] = width;
            grid["gridHeight"] = std::max(height, rows);
        }
    }
    return Level::createGrid(grid);
}

void CorLevel::addAreas(const LuaVar& descriptions)
{
    Level::addAreas(descriptions);
    // Areas are put on the grid layer as well, but only when that layer exists.
    if (Layer* layer = getGridLayer()) {
        for (const SmartPtr<Area>& area : getAreas())
            layer->addChildRef(area);
    }
}

// ---- the shift's road before it starts -------------------------------------------------------------

void CorLevel::prepareObjects()
{
    // Runs only before the shift starts, so a second call leaves the shop or the choices alone.
    if (shiftState != SHIFT_NOT_STARTED)
        return;
    // Without a profile there is no shop to spend in: the level goes on as on the first day.
    const Player* player = getCurrentPlayer();
    // The first shift of episode 1 also skips the shop and goes to the choices.
    if (!player || (player->getEpisode() == 1 && player->getCurrentShift() == 1)) {
        preChoices();
        return;
    }
    // The shop state hides the GUI and choice layers and shows only the shop, with buttons for the
    // level's objects.
    shiftState = SHIFT_SHOP;
    showShopButtons(luaTable["objects"].toLuaVar());
    showShopNote();
    getGuiLayer()->setVisible(false);
    getChoiceLayer()->setVisible(false);
    getShopLayer()->setVisible(true);
}

void CorLevel::layoutDeskQueues()
{
    // Does nothing without a current level; otherwise every desk on the game layer re-reads its
    // queue's positions.
    Level* level = getLevelPtr();
    if (!level)
        return;
    NXVector<Desk*> desks;
    collectDesks(level->getGameLayer(), desks);
    for (Desk* desk : desks) {
        if (Queue* queue = desk->getQueue())
            queue->readPositions();
    }
}

// ---- products --------------------------------------------------------------------------------------

utf8string CorLevel::stripAnnotations(const utf8string& name)
{
    // Example: "cake[hot]#cream" becomes "cake#cream"; an unclosed "[" drops the rest, so
    // "cake[hot" becomes "cake"; a lone "]" is kept.
    std::string text = name.str();
    for (size_t open = text.find('['); open != std::string::npos; open = text.find('[')) {
        const size_t close = text.find(']', open);
        text.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
    }
    return utf8string(text);
}

NXVector<utf8string> CorLevel::listProductCandidates()
{
    NXVector<utf8string> candidates;
    ResourceManager* manager = resources();
    if (!manager)
        return candidates;
    // Empty when there is no resource manager or the icon section is missing or null.
    const auto section = manager->getSections().find(getIconSection());
    if (section == manager->getSections().end() || !section->second)
        return candidates;
    const std::string prefix = PRODUCT_PREFIX;
    for (const auto& resource : section->second->getResources()) {
        const std::string& id = resource->getId().str();
        if (startsWith(id, prefix))
            candidates.push_back(utf8string(id.substr(prefix.size())));
    }
    return candidates;
}

void CorLevel::buildPossibleProducts()
{
    std::set<std::string> ingredients;
    NXVector<Object*> objects;
    collectObjects(getGameLayer(), objects);
    for (Object* object : objects) {
        const LuaVar table = object->getLuaTable();
        // An object offers ingredients through a script function named listPossibleIngredients,
        // called with its own table; a result that is not a table is ignored.
        const LuaVar lister = table["listPossibleIngredients"].toLuaVar();
        if (!lister.isTrue())
            continue;
        const LuaVar listed = lister.call(table);
        if (!listed.isTable())
            continue;
        for (const auto& entry : listed) {
            // Numbers are turned to text; the set drops duplicates and empty names.
            if (entry.value.isString() || entry.value.isNumber()) {
                const std::string name = entry.value.toString().str();
                if (!name.empty())
                    ingredients.insert(name);
            }
        }
    }
    std::vector<std::string> provided;
    for (const std::string& ingredient : ingredients)
        addProductKeys(ingredient, "#", provided);

    possibleProducts.clear();
    for (const utf8string& candidate : listProductCandidates()) {
        std::vector<std::string> required;
        addProductKeys(candidate.str(), "#-", required);
        // A candidate is kept when no key is left: provided "#cake" and "#cream" keep "cake#cream"
        // but drop "cake-jam", which still needs "#jam".
        for (const std::string& key : provided)
            required.erase(std::remove(required.begin(), required.end(), key), required.end());
        if (required.empty())
            addPossibleProduct(candidate);
    }
    // Sorted by byte order of the names; equal names keep their order.
    std::stable_sort(possibleProducts.begin(), possibleProducts.end(),
                     [](const PossibleProduct& a, const PossibleProduct& b) { return a.name.str() < b.name.str(); });

    const LuaVar settings = luaTable["productSettings"].toLuaVar();
    if (!settings.isTrue())
        return;
    // A settings key matching a product sets its validForTray only when the value is a boolean;
    // the first matching product takes it.
    for (const auto& entry : settings) {
        const std::string name = entry.key.toString().str();
        const LuaVar validForTray = entry.value.isTable() ? entry.value["validForTray"].toLuaVar() : LuaVar();
        for (PossibleProduct& product : possibleProducts) {
            if (product.name.str() != name)
                continue;
            if (validForTray.isBoolean())
                product.validForTray = validForTray.toBool();
            break;
        }
    }
}

void CorLevel::addPossibleProduct(const utf8string& name)
{
    // A product starts out valid for trays until productSettings says otherwise.
    possibleProducts.push_back(PossibleProduct{name, true});
}

bool CorLevel::isValidProduct(const utf8string& name, bool forTray) const
{
    // With forTray the name must also be valid for trays; without it any listed name passes.
    auto answer = [this, forTray](const std::string& tried) {
        for (const PossibleProduct& product : possibleProducts) {
            if (product.name.str() == tried)
                return !forTray || product.validForTray;
        }
        return false;
    };
    // The exact name is tried first, then the name without its annotations.
    return answer(name.str()) || answer(stripAnnotations(name).str());
}

bool CorLevel::isValidProductStart(const utf8string& name) const
{
    const std::string& text = name.str();
    if (text.empty())
        return false;
    for (const PossibleProduct& product : possibleProducts) {
        const std::string& entry = product.name.str();
        // Needs a strictly longer product: "ca" and "cake" both start "cake#cream", but "cake"
        // alone does not start the product "cake".
        if (entry.size() > text.size() && startsWith(entry, text))
            return true;
    }
    return containsBracket(name) && isValidProductStart(stripAnnotations(name));
}

bool CorLevel::isValidProductOrStart(const utf8string& name, bool forTray) const
{
    if (forTray)
        return isValidProductStart(name) || isValidProduct(name, true);
    const std::string& text = name.str();
    if (text.empty())
        return false;
    for (const PossibleProduct& product : possibleProducts) {
        const std::string& entry = product.name.str();
        // For a plate the name must end at a piece's end: "cake" matches "cake", "cake#cream" and
        // "cake.big", but not "cakes".
        if (entry.empty() || !startsWith(entry, text))
            continue;
        if (entry.size() == text.size() || entry[text.size()] == '#' || entry[text.size()] == '.')
            return true;
    }
    return containsBracket(name) && isValidProductOrStart(stripAnnotations(name), false);
}

bool CorLevel::isCompoundStart(const utf8string& name) const
{
    const std::string& text = name.str();
    for (const PossibleProduct& product : possibleProducts) {
        const std::string& entry = product.name.str();
        // Only a "#" after the name counts: "cake" starts "cake#cream" but not "cake.big".
        if (entry.size() > text.size() && startsWith(entry, text) && entry[text.size()] == '#')
            return true;
    }
    return containsBracket(name) && isCompoundStart(stripAnnotations(name));
}

bool CorLevel::isPartOfProduct(const utf8string& head, const utf8string& part) const
{
    const std::string& headText = head.str();
    for (const PossibleProduct& product : possibleProducts) {
        const std::string& entry = product.name.str();
        // An empty head searches every product; otherwise only products that start with it.
        if (!headText.empty() && (entry.empty() || !startsWith(entry, headText)))
            continue;
        const size_t at = entry.find(part.str());
        // Found anywhere but the start: head "cake" and part "#cream" match "cake#cream" at
        // position 4.
        if (at != std::string::npos && at != 0)
            return true;
    }
    return containsBracket(head) && isPartOfProduct(stripAnnotations(head), part);
}

utf8string CorLevel::getProductIconId(const utf8string& name) const
{
    for (const PossibleProduct& product : possibleProducts) {
        if (product.name.str() == name.str())
            return utf8string(PRODUCT_PREFIX) + name;
    }
    return utf8string(ICON_PREFIX) + name;
}

std::shared_ptr<Image> CorLevel::getProductImage(const utf8string& name)
{
    ResourceManager* manager = resources();
    if (!manager)
        return nullptr;
    const utf8string section = getIconSection();
    for (const PossibleProduct& product : possibleProducts) {
        if (product.name.str() == name.str())
            return manager->getImage(utf8string(PRODUCT_PREFIX) + name + ":" + section);
    }
    const utf8string icon = utf8string(ICON_PREFIX) + name;
    // An unlisted name gets an image only when the icon resource exists.
    return hasResource(icon, section) ? manager->getImage(icon + ":" + section) : nullptr;
}

// ---- tables, counters, groups and customer types ---------------------------------------------------

int32_t CorLevel::collectTables(NXVector<Table*>& list) const
{
    // These three empty the list first, so a caller's old entries never mix with the game layer's.
    list.clear();
    return Level::collectTables(getGameLayer(), list);
}

int32_t CorLevel::collectCustomers(NXVector<Customer*>& list) const
{
    list.clear();
    return Level::collectCustomers(getGameLayer(), list);
}

int32_t CorLevel::collectCounters(NXVector<Counter*>& list) const
{
    list.clear();
    return Level::collectCounters(getGameLayer(), list);
}

NXVector<CustomerGroup*> CorLevel::getCustomerGroups() const
{
    NXVector<Customer*> customers;
    collectCustomers(getGameLayer(), customers);
    NXVector<CustomerGroup*> groups;
    // Each group is taken once, through its main customer; customers without a group are skipped.
    for (Customer* customer : customers) {
        CustomerGroup* group = customer->getGroup();
        if (group && group->getMain() == customer)
            groups.push_back(group);
    }
    return groups;
}

int32_t CorLevel::maxTableGroupSize()
{
    NXVector<Table*> tables;
    collectTables(tables);
    int32_t most = 0;
    for (const Table* table : tables) {
        // Only gameplay tables without a group count; the largest has 0 when there are none.
        if (table->usedInGameplay && !table->getGroup())
            most = std::max(most, table->getNumChairs());
    }
    // Unless "traySizeDeterminesCustomerGroupSize" is exactly false, the hero's tray caps the
    // result: free tables of 4 and 6 chairs with a tray of 3 give 3.
    if (!(luaTable["traySizeDeterminesCustomerGroupSize"].toLuaVar() == false)) {
        if (const Tray* tray = getTray(getHero()))
            most = std::min(most, tray->maxSize);
    }
    return most;
}

bool CorLevel::getAllTablesEmpty(const utf8string& place) const
{
    NXVector<Table*> tables;
    collectTables(tables);
    for (const Table* table : tables) {
        // An empty place matches every table; one seated gameplay table makes the answer false.
        if ((place.empty() || table->place.str() == place.str()) && table->usedInGameplay && table->getGroup())
            return false;
    }
    return true;
}

int32_t CorLevel::getCounterSpotsFree(bool) const
{
    NXVector<Desk*> desks;
    collectDesks(getGameLayer(), desks);
    // The sum of free positions over the queues of every desk; desks without a queue add nothing.
    int32_t free = 0;
    for (const Desk* desk : desks) {
        if (const Queue* queue = desk->getQueue())
            free += queue->countFreePositions();
    }
    return free;
}

LuaVar CorLevel::reevaluateCustomerTypesWeight(const LuaVar& types)
{
    // A non-table is returned as it came; otherwise the clone is changed, not the caller's table.
    if (!types.isTable())
        return types;
    LuaVar result = types.clone(-1);
    const int32_t extra = getDifficultyValueInt("additionalCustomerAppearWeight", 0, nullptr);
    CorPlayer* player = currentCorPlayer();
    for (const auto& entry : result) {
        if (!entry.value.isTable())
            continue;
        LuaVar type = entry.value;
        const LuaVar weight = type["weight"].toLuaVar();
        // Lua's own conversion: numeric text counts, anything else is 0.
        const int32_t base = luabind::toInt(weight.toNumber());
        const int32_t chosen = player ? player->countForCustomerBase(type["base"].toString()) : 0;
        // Weight 10, extra 5 and 2 chosen types give 20; the 64-bit sum is saturated into the int
        // range.
        type["weight"] = static_cast<int>(saturateToInt(static_cast<int64_t>(base) + int64_t(extra) * chosen));
    }
    return result;
}

int32_t CorLevel::countChosenCustomerType(const utf8string& type) const
{
    const CorPlayer* player = currentCorPlayer();
    if (!player)
        return 0;
    const int32_t shift = player->getCurrentShift();
    const auto& pending = player->getPendingUpgradeChoices();
    const auto& records = player->getUpgradeRecords();
    // Looks only: a group the profile has no record of has chosen nothing.
    auto owns = [&records](const utf8string& group, const char* side) {
        const auto record = records.find(group);
        if (record == records.end())
            return false;
        const auto count = record->second.counts.find(utf8string(side));
        return count != record->second.counts.end() && count->second >= 2;
    };
    int32_t count = 0;
    for (const auto& entry : getRoomEntries("choiceDesc")) {
        const LuaVar& choice = entry.value;
        // Choices for later shifts are skipped; the pending pick of a group comes before its
        // records.
        if (!choice.isTable() || choice["shiftId"].toInt() > shift)
            continue;
        const utf8string group = choice["upgradeGroup"].toString();
        const char* chosen = nullptr;
        if (const auto pick = pending.find(group); pick != pending.end()) {
            if (pick->second.upgrade.str() == "a")
                chosen = "choice1";
            else if (pick->second.upgrade.str() == "b")
                chosen = "choice2";
        } else if (owns(group, "a")) {
            chosen = "choice1";
        } else if (owns(group, "b")) {
            chosen = "choice2";
        }
        // Counted when the chosen side's characterId equals the type.
        if (chosen && choice[chosen]["characterId"].toString().str() == type.str())
            ++count;
    }
    return count;
}

void CorLevel::refreshForecast()
{
    // Only types that have a forecast box get their "count" label refreshed.
    for (const auto& entry : luaTable["availableCustomerTypes"].toLuaVar()) {
        if (!entry.value.isTable())
            continue;
        const utf8string base = entry.value["base"].toString();
        const auto box = forecastBoxes.find(base);
        if (box == forecastBoxes.end() || !box->second)
            continue;
        if (auto* label = dynamic_cast<Label*>(box->second->findChild("count", true)))
            label->setText(NX2::toString(countChosenCustomerType(base)));
    }
}

bool CorLevel::isCustomerLeaving(const Customer& customer) const
{
    // A grouped customer leaves when its group's state is "Leaving"; a lone one when its walk
    // still has more than one point ahead.
    if (const CustomerGroup* group = customer.getGroup())
        return group->getState() == "Leaving";
    const auto walk = std::dynamic_pointer_cast<WalkToTask>(customer.getCurrentTask());
    return walk && walk->pointsAhead() > 1;
}

Customer* CorLevel::findCustomerInGroup(GameNode* node)
{
    return dynamic_cast<Customer*>(walkBelow(node, [](GameNode* candidate) {
        // Accepts only customers that belong to a group; the result is null when no node is found.
        auto* customer = dynamic_cast<Customer*>(candidate);
        return customer && customer->getGroup();
    }));
}

Customer* CorLevel::findLeavingCustomer(GameNode* node)
{
    // Returns null unless the current level is a CorLevel, whose isCustomerLeaving the predicate
    // needs.
    auto* level = dynamic_cast<CorLevel*>(getLevelPtr());
    if (!level)
        return nullptr;
    return dynamic_cast<Customer*>(walkBelow(node, [level](GameNode* candidate) {
        auto* customer = dynamic_cast<Customer*>(candidate);
        return customer && level->isCustomerLeaving(*customer);
    }));
}

Area* CorLevel::getRoom(int32_t index) const
{
    // The negative check comes first, since the signed index is compared with an unsigned size.
    if (index < 0 || index >= getAreas().size())
        return nullptr;
    return getAreas()[index].get();
}

// ---- trays -----------------------------------------------------------------------------------------

Tray* CorLevel::getTray(Object* actor, bool) const
{
    const Character* heroine = getHero();
    Tray* fallback = nullptr;
    for (const SmartPtr<Tray>& tray : trays) {
        // A default tray is the fallback, and a later default tray replaces an earlier one.
        if (tray->isDefaultTray)
            fallback = tray.get();
        for (const std::unique_ptr<TrayQueue>& queue : tray->getQueues()) {
            // A tray whose queue serves the actor is returned at once.
            if (queue->isFor(actor))
                return tray.get();
            // A keyless or hero-keyed queue supplies a fallback only while none is set.
            if (!fallback && (queue->isKeyless() || (heroine && queue->getKey() == heroine)))
                fallback = tray.get();
        }
    }
    return fallback;
}

Tray* CorLevel::addTray(Object*, bool showsProducts, int32_t maxSize)
{
    // The owner is ignored; the new tray joins the list and, when there is one, the GUI layer.
    SmartPtr<Tray> tray(new Tray());
    tray->showsProducts = showsProducts;
    tray->maxSize = maxSize;
    tray->updateTrayImage();
    trays.push_back(tray);
    if (Layer* layer = getGuiLayer())
        layer->addChildRef(tray);
    return tray.get();
}

// ---- script-side records ---------------------------------------------------------------------------

void CorLevel::onMessageDialogClicked(BalloonDialog* balloon)
{
    Application* app = Application::getInstance();
    // Nothing is recorded without a balloon or a data gatherer.
    if (!balloon || !app || !app->getDataGatherer())
        return;
    // The time between showing the balloon and the click, in milliseconds, kept for the level's
    // records.
    balloonTimes.push_back(static_cast<int64_t>(os::nowMs()) - static_cast<int64_t>(balloon->shownAt));
}

StationaryCharacter* CorLevel::getEntertainer() const
{
    return entertainer.peek();
}

void CorLevel::setEntertainer(StationaryCharacter* character)
{
    // Setting null clears both the reference and the script global.
    entertainer.reset(character);
    publishGlobal(luaTable, "entertainer", character);
}

void CorLevel::setCleaner(StationaryCharacter* character)
{
    cleaner.reset(character);
    publishGlobal(luaTable, "cleaner", character);
}

StationaryCharacter* CorLevel::getCleanerCharacter() const
{
    return cleaner.peek();
}

// ---- floaters -------------------------------------------------------------------------------------------------

SmartPtr<FloaterSequence> CorLevel::createScoreFloater(const LuaVar& description)
{
    LuaState* state = LuaState::getMain();
    if (!state)
        return SmartPtr<FloaterSequence>();
    // The description is cloned, so the caller's table is untouched; without one a fresh table is
    // used.
    LuaVar d = description.isTable() ? description.clone(-1) : state->getGlobals().newTable();
    utf8string id;
    // When id is a string naming a global table, that table and the clone are combined through
    // copyTableInto; the floater's id does the same within the description.
    if (d["id"].toLuaVar().tryGetString(id)) {
        const LuaVar named = state->getGlobals()[id].toLuaVar();
        if (named.isTrue())
            d.copyTableInto(named, -1, false);
    }
    LuaVar f = d["floater"].toLuaVar();
    utf8string floaterId;
    if (f.isTable() && f["id"].toLuaVar().tryGetString(floaterId)) {
        const LuaVar named = d[floaterId].toLuaVar();
        if (named.isTrue())
            f.copyTableInto(named, -1, false);
    }
    SmartPtr<FloaterSequence> sequence(new FloaterSequence(d));
    // The sequence is scheduled for removal through the "createScoreFloater" animation root and
    // shown on the fade layer.
    const std::shared_ptr<ModifierGroup> root = getAnimationRoot("createScoreFloater");
    sequence->scheduleRemoval(root);
    if (Layer* layer = getFadeLayer())
        layer->addChild(sequence.get());
    // The sound counter starts at 1 and is passed by address to the floater's builder.
    int32_t soundCounter = 1;
    SmartPtr<BonusFloater> floater(new BonusFloater(this));
    // Without an animation root the floater is not built, but the sequence is still returned.
    if (root)
        floater->buildFromLua(sequence.get(), f, root, &soundCounter);
    return sequence;
}
