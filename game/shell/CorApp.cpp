/*
 * Sets up the game on top of the engine's Application. It registers the game's classes with the
 * object factory under the names scripts ask for, adds platform flags and three script functions,
 * points the calendar scene at this edition's layout, and queues the splash scene as the first
 * scene. Teardown runs from both the destructor and destroySubsystems: it hides the scenes,
 * destroys the current level and saves the players before the base subsystems go. Two paths face
 * the player. A quit request asks a yes/no question and ignores repeats for three seconds. A web
 * link's configured base address is checked for its scheme before parameters are added and the
 * desktop opens it.
 */
#include "game/shell/CorApp.h"

#include "engine/app/DataGatherer.h"
#include "engine/app/Files.h"
#include "engine/app/GameSettings.h"
#include "engine/app/Log.h"
#include "engine/app/PlatformUtils.h"
#include "engine/app/PlayerManager.h"
#include "engine/app/URL.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransitionFadeBlack.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/Button.h"
#include "game/dialogs/CorDialog.h"
#include "game/dialogs/DialogCredits.h"
#include "game/dialogs/DialogExtrava.h"
#include "game/dialogs/DayCards.h"
#include "game/dialogs/DialogHelp.h"
#include "game/dialogs/DialogHint.h"
#include "game/dialogs/DialogLevelDone.h"
#include "game/dialogs/DialogMenu.h"
#include "game/dialogs/DialogNameInput.h"
#include "game/dialogs/DialogPlayerSelect.h"
#include "game/dialogs/DialogSettings.h"
#include "game/dialogs/DialogShiftCards.h"
#include "game/dialogs/DialogShopItem.h"
#include "game/dialogs/DialogStamboom.h"
#include "game/dialogs/DialogCharacterIntro.h"
#include "game/dialogs/DialogChoiceItem.h"
#include "game/dialogs/DialogChoices.h"
#include "game/dialogs/DialogUpsell.h"
#include "game/dialogs/DialogYesNo.h"
#include "game/dialogs/EpisodeDialog.h"
#include "game/dialogs/LoveMomentDialog.h"
#include "game/feedback/BalloonDialog.h"
#include "game/feedback/EventBar.h"
#include "game/feedback/Hints.h"
#include "game/feedback/EventObject.h"
#include "game/feedback/LoveMoment.h"
#include "game/level/Animation.h"
#include "game/level/Event.h"
#include "game/level/Level.h"
#include "game/level/ThresholdSprite.h"
#include "game/level/Timer.h"
#include "game/level/TriggerSystem.h"
#include "game/objects/Area.h"
#include "game/objects/Character.h"
#include "game/objects/Desk.h"
#include "game/objects/Grid.h"
#include "game/objects/Object.h"
#include "game/objects/Queue.h"
#include "game/objects/SpriteExt.h"
#include "game/orders/IngredientButton.h"
#include "game/orders/Order.h"
#include "game/orders/OrderBalloon.h"
#include "game/orders/Tray.h"
#include "game/progress/CorPlayer.h"
#include "game/restaurant/CorCharacter.h"
#include "game/restaurant/Chair.h"
#include "game/restaurant/Conveyor.h"
#include "game/restaurant/Counter.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/restaurant/Hero.h"
#include "game/restaurant/Mirel.h"
#include "game/restaurant/RestaurantTasks.h"
#include "game/restaurant/Room.h"
#include "game/restaurant/StationaryCharacter.h"
#include "game/restaurant/Station.h"
#include "game/restaurant/Table.h"
#include "game/shift/CorLevel.h"
#include "game/shell/CalendarScene.h"
#include "game/shell/CorScene.h"
#include "game/shell/DaySprite.h"
#include "game/shell/MessageDialogs.h"
#include "game/shell/ParallaxObject.h"
#include "game/shell/PatchSprite.h"
#include "game/shell/SceneGame.h"
#include "game/shell/SceneScrapBooks.h"
#include "game/shell/SceneSplash.h"
#include "game/shell/SceneTrophy.h"
#include "game/shell/SelectionScene.h"
#include "game/shell/SwipeSprite.h"
#include "game/shell/TypeLabel.h"
#include "game/tasks/CallTask.h"
#include "game/tasks/DirectionTask.h"
#include "game/tasks/LuaTask.h"
#include "game/tasks/PlayAnimationTask.h"
#include "game/tasks/QueueTask.h"
#include "game/tasks/Task.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/TasksAnimation.h"
#include "game/tasks/WalkToTask.h"
#include "game/tasks/WorkTask.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// Serves both as the dialog's name, so an open question can be found again, and as the text key of
// the question it shows.
const char* const kQuitQuestion = "CTEXT_QUESTION_QUIT";
// A second quit request within this time of the question opening is taken for a double click.
constexpr uint64_t kQuitRepeatMs = 3000;

// The value of a script value as text: strings as they are, numbers in their text form, all
// else empty.
utf8string textOf(const LuaVar& value)
{
    // A number such as 5 becomes "5". Nil, tables and booleans give an empty string, so a missing
    // global yields an empty value instead of an error.
    return value.isString() || value.isNumber() ? value.toString() : utf8string();
}

// Base addresses come from the configuration and go to the desktop's opener: http and https,
// or no scheme (http is put in front); a scheme such as "javascript:" or "file:" goes nowhere.
bool namesForeignScheme(const std::string& address)
{
    const size_t separator = address.find("://");
    if (separator != std::string::npos) {
        const utf8string scheme = caseFold(utf8string(address.substr(0, separator)));
        return scheme != "http" && scheme != "https";
    }
    const size_t colon = address.find(':');
    const size_t pathStart = address.find_first_of("/?#");
    // With no colon, or with a '/', '?' or '#' before the first colon (as in "/a:b" or
    // "page?x=y:z"), the address names no scheme. An empty address also ends here.
    if (colon == std::string::npos || (pathStart != std::string::npos && pathStart < colon))
        return false;
    // "host:port" names no scheme.
    const size_t portEnd = std::min(address.find_first_of("/?#", colon), address.size());
    // For "example.com:8080/shop" the text between the colon and the next '/', '?' or '#' is
    // "8080". For "mailto:x@y" it is "x@y".
    const std::string port = address.substr(colon + 1, portEnd - colon - 1);
    const bool digits = !port.empty() && std::all_of(port.begin(), port.end(), [](unsigned char c) {
        return std::isdigit(c) != 0;
    });
    // Digits mean host and port, so "example.com:8080" passes. Anything else, including the empty
    // port of "host:", is taken for a scheme and refused.
    return !digits;
}

// Builds the table behind the script function getShiftFiles. It takes the paths listFiles reports
// under folder, sorts them by their full text, and keeps those whose file name starts with prefix.
LuaVar shiftFilesTable(LuaState* state, const utf8string& prefix, const utf8string& folder)
{
    LuaVar result = state->newTable();
    NXVector<utf8string> paths;
    listFiles(folder, paths, true);
    std::vector<utf8string> sorted(paths.begin(), paths.end());
    // Sorting by raw bytes makes the order independent of how the files were listed, so "shift10"
    // comes before "shift2".
    std::sort(sorted.begin(), sorted.end(), [](const utf8string& a, const utf8string& b) { return a.str() < b.str(); });
    for (const utf8string& path : sorted) {
        // A plain prefix test on the name without its folder. The prefix "shift1" also keeps
        // "shift10.lua", an empty prefix keeps every file, and a name shorter than the prefix
        // never matches.
        if (getFileNameOnly(path).str().compare(0, prefix.str().size(), prefix.str()) == 0)
            result.append(path);
    }
    // The table is empty when nothing matches or the folder lists nothing.
    return result;
}

} // namespace

CorApp::CorApp() : Application("script/Application.lua") {}

CorApp::~CorApp()
{
    // The game teardown also runs here, so a CorApp destroyed without a call to destroySubsystems
    // still hides its scenes and saves the players.
    tearDownGame();
}

utf8string CorApp::getBuildType()
{
    // The returned edition name is fixed. The data gatherer, when there is one, is only told the
    // session value "edition".
    if (DataGatherer* gatherer = getDataGatherer())
        gatherer->setSessionValue("edition");
    return "extrava";
}

void CorApp::registerFactories()
{
    // The engine's own makers go in first, so a game entry below with the same name would replace
    // one of them, just as the repeated entries further down replace earlier ones.
    Application::registerFactories();
    ObjectFactory* factory = getObjectFactory();
    // Without a factory no game class can be made by name, and nothing below is registered.
    if (!factory)
        return;
    // The game's classes, in the order of the game's class list.
    factory->registerFactory("SceneTrophy", std::make_shared<SceneTrophy::SceneTrophyFactory>());
    // Made before the scene manager exists; the default constructor finds the manager when a
    // transition is made. The scene manager's entry registers its own maker under this name later.
    factory->registerFactory("FadeBlackTransition", std::make_shared<NodeFactoryOf<NX2::SceneTransitionFadeBlack>>());
    factory->registerFactory("SceneSplash", std::make_shared<SceneSplash::SceneSplashFactory>());
    factory->registerFactory("SelectionScene", std::make_shared<SelectionScene::SelectionSceneFactory>());
    factory->registerFactory("SceneGame", std::make_shared<SceneGame::SceneGameFactory>());
    factory->registerFactory("CalendarScene", std::make_shared<CalendarScene::CalendarSceneFactory>());
    factory->registerFactory("CorScene", std::make_shared<CorScene::CorSceneFactory>());
    factory->registerFactory("CorDialog", std::make_shared<CorDialog::CorDialogFactory>());
    factory->registerFactory("DialogCredits", std::make_shared<DialogCredits::DialogCreditsFactory>());
    factory->registerFactory("DialogMenu", std::make_shared<DialogMenu::DialogMenuFactory>());
    factory->registerFactory("DialogSettings", std::make_shared<DialogSettings::DialogSettingsFactory>());
    factory->registerFactory("DialogYesNo", std::make_shared<DialogYesNo::DialogYesNoFactory>());
    factory->registerFactory("DialogShiftStart", std::make_shared<DialogShiftStart::DialogShiftStartFactory>());
    factory->registerFactory("DialogShiftClose", std::make_shared<DialogShiftClose::DialogShiftCloseFactory>());
    factory->registerFactory("EpisodeDialog", std::make_shared<EpisodeDialog::EpisodeDialogFactory>());
    factory->registerFactory("DialogHint", std::make_shared<DialogHint::DialogHintFactory>());
    factory->registerFactory("BalloonDialog", std::make_shared<BalloonDialog::BalloonDialogFactory>());
    factory->registerFactory("DialogHelp", std::make_shared<DialogHelp::DialogHelpFactory>());
    factory->registerFactory("DialogStamboom", std::make_shared<DialogStamboom::DialogStamboomFactory>());
    factory->registerFactory("DialogStamboomItem", std::make_shared<DialogStamboomItem::DialogStamboomItemFactory>());
    factory->registerFactory("DialogShopItem", std::make_shared<DialogShopItem::DialogShopItemFactory>());
    factory->registerFactory("DialogChoiceItem", std::make_shared<DialogChoiceItem::DialogChoiceItemFactory>());
    factory->registerFactory("DialogLevelStart", std::make_shared<DialogLevelStart::DialogLevelStartFactory>());
    factory->registerFactory("DialogLevelRestart", std::make_shared<DialogLevelRestart::DialogLevelRestartFactory>());
    factory->registerFactory("DialogChoices", std::make_shared<DialogChoices::DialogChoicesFactory>());
    factory->registerFactory("DialogLevelDone", std::make_shared<DialogLevelDone::DialogLevelDoneFactory>());
    factory->registerFactory("DialogUpsell", std::make_shared<DialogUpsell::DialogUpsellFactory>());
    factory->registerFactory("SceneScrapBooks", std::make_shared<SceneScrapBooks::SceneScrapBooksFactory>());
    factory->registerFactory("DialogCharacterIntro",
                             std::make_shared<DialogCharacterIntro::DialogCharacterIntroFactory>());
    factory->registerFactory("TypeLabel", std::make_shared<TypeLabel::TypeLabelFactory>());
    factory->registerFactory("SwipeSprite", std::make_shared<SwipeSprite::SwipeSpriteFactory>());
    factory->registerFactory("PatchSprite", std::make_shared<PatchSprite::PatchSpriteFactory>());
    factory->registerFactory("DaySprite", std::make_shared<DaySprite::DaySpriteFactory>());
    factory->registerFactory("DialogNameInput", std::make_shared<DialogNameInput::DialogNameInputFactory>());
    factory->registerFactory("DialogPlayerSelect", std::make_shared<DialogPlayerSelect::DialogPlayerSelectFactory>());
    factory->registerSharedFactory("CorPlayer", std::make_shared<CorPlayer::CorPlayerFactory>());
    factory->registerSharedFactory("Task", std::make_shared<Task::TaskFactory>());
    factory->registerSharedFactory("CallTask", std::make_shared<CallTask::CallTaskFactory>());
    factory->registerSharedFactory("LuaTask", std::make_shared<LuaTask::LuaTaskFactory>());
    factory->registerSharedFactory("TasksAnimation", std::make_shared<TasksAnimation::TasksAnimationFactory>());
    factory->registerSharedFactory("WalkToTask", std::make_shared<WalkToTask::WalkToTaskFactory>());
    factory->registerSharedFactory("DirectionTask", std::make_shared<DirectionTask::DirectionTaskFactory>());
    factory->registerSharedFactory("PlayAnimationTask",
                                   std::make_shared<PlayAnimationTask::PlayAnimationTaskFactory>());
    factory->registerSharedFactory("WorkTask", std::make_shared<WorkTask::WorkTaskFactory>());
    factory->registerSharedFactory("QueueTask", std::make_shared<QueueTask::QueueTaskFactory>());
    factory->registerSharedFactory("ExitTask", std::make_shared<ExitTask::ExitTaskFactory>());
    factory->registerSharedFactory("EntertainTask", std::make_shared<EntertainTask::EntertainTaskFactory>());
    factory->registerSharedFactory("ExitAllCharactersTask",
                                   std::make_shared<ExitAllCharactersTask::ExitAllCharactersTaskFactory>());
    factory->registerSharedFactory("Queue", std::make_shared<Queue::QueueFactory>());
    factory->registerSharedFactory("QueueSpot", std::make_shared<QueueSpot::QueueSpotFactory>());
    factory->registerSharedFactory("QueuePositiont", std::make_shared<QueuePosition::QueuePositionFactory>());
    factory->registerSharedFactory("Order", std::make_shared<Order::OrderFactory>());
    factory->registerSharedFactory("Step", std::make_shared<Step::StepFactory>());
    factory->registerSharedFactory("Timer", std::make_shared<Timer::TimerFactory>());
    factory->registerSharedFactory("Animation", std::make_shared<Animation::AnimationFactory>());
    factory->registerSharedFactory("Event", std::make_shared<Event::EventFactory>());
    factory->registerSharedFactory("CorTrophyManager", std::make_shared<CorTrophyManager::CorTrophyManagerFactory>());
    factory->registerSharedFactory("GameStatistics", std::make_shared<GameStatistics::GameStatisticsFactory>());
    factory->registerSharedFactory("ShiftStatistics", std::make_shared<ShiftStatistics::ShiftStatisticsFactory>());
    factory->registerFactory("SpriteExt", std::make_shared<SpriteExt::SpriteExtFactory>());
    factory->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
    // The script name "Character" makes a CorCharacter, so scripts asking for a Character get the
    // game's subclass.
    factory->registerFactory("Character", std::make_shared<CorCharacter::CorCharacterFactory>());
    factory->registerFactory("Customer", std::make_shared<Customer::CustomerFactory>());
    factory->registerFactory("StationaryCharacter",
                             std::make_shared<StationaryCharacter::StationaryCharacterFactory>());
    factory->registerFactory("CustomerGroup", std::make_shared<CustomerGroup::CustomerGroupFactory>());
    factory->registerFactory("Conveyor", std::make_shared<Conveyor::ConveyorFactory>());
    factory->registerFactory("Mirel", std::make_shared<Mirel::MirelFactory>());
    factory->registerFactory("Station", std::make_shared<Station::StationFactory>());
    factory->registerFactory("Desk", std::make_shared<Desk::DeskFactory>());
    factory->registerFactory("Counter", std::make_shared<Counter::CounterFactory>());
    factory->registerFactory("EventObject", std::make_shared<EventObject::EventObjectFactory>());
    factory->registerFactory("Table", std::make_shared<Table::TableFactory>());
    factory->registerFactory("Chair", std::make_shared<Chair::ChairFactory>());
    factory->registerFactory("IngredientButton", std::make_shared<IngredientButton::IngredientButtonFactory>());
    factory->registerFactory("Hero", std::make_shared<Hero::HeroFactory>());
    factory->registerFactory("Grid", std::make_shared<Grid::GridFactory>());
    factory->registerFactory("Level", std::make_shared<Level::LevelFactory>());
    factory->registerFactory("CorLevel", std::make_shared<CorLevel::CorLevelFactory>());
    factory->registerFactory("Area", std::make_shared<Area::AreaFactory>());
    factory->registerFactory("Room", std::make_shared<Room::RoomFactory>());
    factory->registerFactory("TaskSystem", std::make_shared<TaskSystem::TaskSystemFactory>());
    factory->registerFactory("TriggerSystem", std::make_shared<TriggerSystem::TriggerSystemFactory>());
    factory->registerFactory("EventBar", std::make_shared<EventBar::EventBarFactory>());
    factory->registerFactory("ThresholdSprite", std::make_shared<ThresholdSprite::ThresholdSpriteFactory>());
    // Listed twice in the game's class list: the second factory replaces the first.
    factory->registerFactory("IngredientButton", std::make_shared<IngredientButton::IngredientButtonFactory>());
    factory->registerFactory("Hints", std::make_shared<Hints::HintsFactory>());
    factory->registerFactory("Tray", std::make_shared<Tray::TrayFactory>());
    factory->registerFactory("OrderBalloon", std::make_shared<OrderBalloon::OrderBalloonFactory>());
    // Listed twice in the game's class list: the second factory replaces the first.
    factory->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
    factory->registerFactory("LoveMoment", std::make_shared<LoveMoment::LoveMomentFactory>());
    factory->registerFactory("LoveMomentDialog", std::make_shared<LoveMomentDialog::LoveMomentDialogFactory>());
    factory->registerFactory("ParallaxObject", std::make_shared<ParallaxObject::ParallaxObjectFactory>());
    factory->registerFactory("ParallaxLayer", std::make_shared<ParallaxLayer::ParallaxLayerFactory>());
    factory->registerFactory("DialogExtrava", std::make_shared<DialogExtrava::DialogExtravaFactory>());
}

void CorApp::registerEngineNatives()
{
    // The engine's scripts ask which platform they run on before anything else.
    if (getLuaState()) {
        // Set before the base registration runs, so both flags already hold when its natives and
        // scripts load. Without a script state neither flag exists.
        getLuaGlobal("isWindows") = true;
        getLuaGlobal("isWin32") = true;
    }
    Application::registerEngineNatives();
}

void CorApp::startGame()
{
    // Points the scene name "calendar" at the "calendar_extrava" description, so a later lookup of
    // "calendar" builds this edition's layout. Nothing changes when "scenes" is not a table.
    LuaVar scenes = getLuaGlobal("scenes").toLuaVar();
    if (scenes.isTable())
        scenes["calendar"] = scenes["calendar_extrava"].toLuaVar();

    if (LuaState* lua = getLuaState()) {
        LuaBinder nxf(lua->getNxfTable());
        // Lets scripts raise the same quit question that a close request raises.
        nxf.method("showQuitMessage", [this]() { showQuitMessage(); });
        nxf.method("getMouseCursorPos", [this]() -> LuaVar {
            // Returned to scripts as a table with x and y fields, holding the cursor position
            // reported for the game window.
            const PointF position = getCursorPosition(getGameWindow());
            LuaVar table = getLuaState()->newTable();
            table["x"] = position.x;
            table["y"] = position.y;
            return table;
        });
        // getShiftFiles(prefix, folder) returns the sorted, filtered list that shiftFilesTable
        // builds.
        nxf.method("getShiftFiles", [this](const utf8string& prefix, const utf8string& folder) -> LuaVar {
            return shiftFilesTable(getLuaState(), prefix, folder);
        });
    }

    SceneManager* manager = getSceneManager();
    if (!manager)
        return;
    // Shown at the manager's first frame, without a transition.
    const SmartPtr<Scene> splash = manager->createSceneByName("splash", utf8string());
    if (!splash) {
        // Without a splash there is no first scene, so start-up is reported as failed instead of
        // running with an empty manager.
        failStart("Error: the scene \"splash\" cannot be made; the game cannot start\n");
        return;
    }
    // Queued rather than shown, so the switch happens on the manager's own frame.
    manager->setPendingScene(splash);
}

void CorApp::tearDownGame()
{
    // This method can run more than once, from the destructor and from destroySubsystems. The
    // scene and player steps skip what no longer exists.
    if (SceneManager* scenes = getSceneManager()) {
        // Hiding a game scene takes it out of the manager's list: the references keep it alive.
        const SmartPtr<Scene> current = scenes->getCurrentScene();
        if (current)
            current->hide();
        // The pending scene is hidden too, for example the splash queued by startGame when
        // teardown comes before the first frame.
        const SmartPtr<Scene> pending = scenes->getPendingScene();
        if (pending)
            pending->hide();
    }
    // A level made current outside a game scene would outlive the script state, sound and renderer
    // its teardown still uses.
    Level::destroy(gCurrentLevel);
    // Players are saved after the scenes and the level are torn down and before the base
    // subsystems go.
    if (PlayerManager* players = getPlayerManager())
        players->save();
    // Only the base teardown is called here; calling CorApp::destroySubsystems would re-enter this
    // method.
    Application::destroySubsystems();
}

void CorApp::destroySubsystems()
{
    tearDownGame();
}

void CorApp::createTaskManager(const LuaVar& entry)
{
    // The base creates the manager first; the activation below needs it.
    Application::createTaskManager(entry);
    // The current player's frame task could not join while there was no task manager.
    PlayerManager* players = getPlayerManager();
    // Activation waits until both a task manager and a current player exist. With no player yet,
    // nothing happens here.
    if (getTaskManager() && players && players->getCurrentPlayer())
        players->getCurrentPlayer()->setActive(true);
}

void CorApp::createGameSettings(const LuaVar& entry)
{
    Application::createGameSettings(entry);
    GameSettings* settings = getGameSettings();
    if (!settings)
        return;
    // Defaults only: the engine reads the saved file over them next.
    auto number = [this](const char* name) {
        const LuaVar value = getLuaGlobal(name).toLuaVar();
        // A missing or non-numeric global gives 0.0, so that default volume is 0 until the saved
        // file says otherwise.
        return value.isNumber() ? value.toNumber() : 0.0;
    };
    settings->getTable()["musicvolume"] = number("defaultMusicVolume");
    settings->getTable()["soundvolume"] = number("defaultSoundVolume");
}

bool CorApp::acceptsEntry(const LuaVar& entry)
{
    // Tables whose "onlyDev" is true are refused. Any other entry, including one that is not a
    // table, is accepted.
    return !(entry.isTable() && entry["onlyDev"].isTrue());
}

int CorApp::getPrimaryScreenWidth() const
{
    int width = 0;
    int height = 0;
    // Only the width is used. It stays 0 if getScreenSize does not write it.
    getScreenSize(width, height);
    return width;
}

CorPlayer* CorApp::getCurrentPlayer()
{
    // Works through the application singleton, so callers need no CorApp at hand. It returns null
    // when there is no application, no player manager, or the current player is not a CorPlayer.
    Application* app = getInstance();
    PlayerManager* players = app ? app->getPlayerManager() : nullptr;
    if (!players)
        return nullptr;
    return dynamic_cast<CorPlayer*>(players->getCurrentPlayer().get());
}

void CorApp::showQuitMessage()
{
    SceneManager* manager = getSceneManager();
    const SmartPtr<Scene> scene = manager ? manager->getCurrentScene() : SmartPtr<Scene>();
    // Nothing to ask on, or nothing worth asking about yet.
    if (!scene || dynamic_cast<SceneSplash*>(scene.get())) {
        // With no scene, or on the splash scene, a quit request closes the game at once.
        quit();
        return;
    }
    // An open question means this request repeats an earlier one.
    if (const SmartPtr<Dialog> open = scene->findDialog(kQuitQuestion)) {
        // A request close behind the one that opened the question is the same click; a later one
        // insists.
        if (m_quitDeadline != 0 && m_quitDeadline < os::nowMs()) {
            // Example: a question opened at 10000 ms sets the deadline to 13000. A request at
            // 11500 is ignored; one at 14000 removes the question and quits.
            scene->removeDialog(open.get());
            quit();
        }
        return;
    }
    // The deadline counts from when the question opens, not from the latest request.
    m_quitDeadline = os::nowMs() + kQuitRepeatMs;
    MessageDialogRequest request;
    request.name = kQuitQuestion;
    request.textKey = kQuitQuestion;
    request.headerKey = "CTEXT_QUIT_HEADER";
    request.description = "yes_no";
    request.scene = scene.get();
    const SmartPtr<Dialog> question = makeMessageDialog(request);
    if (!question) {
        // A close request that opens nothing must still close the window.
        log("Quit question: no dialog could be made; quitting\n");
        quit();
        return;
    }
    // The yes button is rewired to quit. If the dialog has no BUTTON_YES, it opens with whatever
    // its buttons already do.
    if (Button* yes = question->findChild<Button>("BUTTON_YES"))
        yes->getCallback() = makeLuaFunction(getLuaState(), [this]() { quit(); });
    scene->openDialog(question);
}

void CorApp::openWebLink(const utf8string& urlKey, const utf8string& action, const utf8string& id)
{
    // urlKey names a script global that holds the base address. A missing or non-text global gives
    // an empty base.
    const utf8string base = textOf(getLuaGlobal(urlKey.c_str()).toLuaVar());
    // Checked before any parameter is added, so a refused address opens nothing and is only
    // logged.
    if (namesForeignScheme(base.str())) {
        log("Web link " + urlKey + " not opened: only http and https addresses are (\"" + base + "\")\n");
        return;
    }
    URL url;
    url.parse(base);
    url.parameter("ac") = action;
    const LuaVar languages = getLuaGlobal("languageId").toLuaVar();
    // languageId is a table indexed by the user language. Without the table, or without an entry
    // for that language, "g" is empty.
    url.parameter("g") = languages.isTable() ? textOf(languages[getUserLanguage()].toLuaVar()) : utf8string();
    url.parameter("game") = textOf(getLuaGlobal("onlineGameName").toLuaVar());
    url.parameter("id") = id;
    // Copies that no distribution partner hands out carry no partner id.
    url.parameter("partner") = utf8string();
    url.parameter("game_pf") = getPlatformName();
    url.parameter("udid") = getUniqueDeviceId();
    url.parameter("mobredir") = "0";
    // The full address with its parameters goes to the desktop opener for the game window.
    shellOpen(getGameWindow(), url.toString(), utf8string(), utf8string());
}
