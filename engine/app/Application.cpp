/*
 * Drives the game application from start to end. run finds the data folder, binds the native
 * script functions, mounts packages and runs the engine scripts. It then builds subsystems one at
 * a time from the entries that the application script returns, registers them as frame tasks and
 * message listeners, and loops between window events and task ticks. At the end it saves and tears
 * everything down. An entry that needs a part made by an earlier entry is skipped with a log line.
 * One global instance pointer serves static lookups such as readFile, and teardown order keeps
 * listeners, textures and the window valid until their users are gone.
 */
#include "engine/app/Application.h"

#include "engine/app/CheatManager.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/Files.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/GameSettings.h"
#include "engine/app/GameWindow.h"
#include "engine/app/GameWindowSDL.h"
#include "engine/app/InputHandler.h"
#include "engine/app/Formatting.h"
#include "engine/app/Log.h"
#include "engine/app/PlatformUtils.h"
#include "engine/app/WindowFitting.h"
#include "engine/app/PlayerManager.h"
#include "engine/app/Random.h"
#include "engine/app/Task.h"
#include "engine/media/ParticleEffect.h"
#include "engine/media/ParticleManager.h"
#include "engine/media/ResourceSound.h"
#include "engine/media/ResourceStream.h"
#include "engine/media/SoundManager.h"
#include "engine/media/SoundNode.h"
#include "engine/media/TheoraVideo.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/render/CorPainter.h"
#include "engine/render/HardwareCheck.h"
#include "engine/render/Renderer.h"
#include "engine/render/ResourcePixelShader.h"
#include "engine/render/ResourceVertexShader.h"
#include "engine/render/d3d9/RendererD3D.h"
#include "engine/resources/ArchiveFile.h"
#include "engine/resources/ResourceFont.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceMask.h"
#include "engine/resources/ResourceParticle.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransition.h"
#include "engine/scene/SceneTransitionFadeBlack.h"
#include "engine/scene/Sprite.h"
#include "engine/script/DataManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaObject.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectFactory.h"
#include "engine/script/LuaState.h"
#include "platform/os/Clock.h"
#include "platform/os/Memory.h"
#include "platform/os/SingleInstance.h"
#include "platform/window/WindowEvent.h"
#include "engine/widgets/ButtonURL.h"
#include "engine/widgets/LabelInput.h"
#include "engine/widgets/LabelLetters.h"
#include "engine/widgets/ScrollPanel.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Switch.h"
#include "engine/widgets/ToolTipLabel.h"
#include "engine/widgets/Tooltip.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace NX2 {

namespace {

// Set through setInstance, and cleared only by the destructor of the instance it points to.
Application* g_instance = nullptr;

// Data folders are tried in this order after the start folder and the executable's folder.
const char* const kDataFolderCandidates[] = {"../../package", "../package", "package", "../../data",
                                             "../data",       "data",       "../../Resources"};

// Changes the process working directory and reports failure as false instead of throwing.
// findDataFolder relies on this, because it checks files relative to the folder it has just
// entered.
bool changeDirectory(const utf8string& folder)
{
    std::error_code error;
    std::filesystem::current_path(folder.str(), error);
    return !error;
}

// Unregisters a listener held by a shared pointer and does nothing for an empty one, so teardown
// can call it for parts the script never made.
template <class T>
void forget(Application& app, const std::shared_ptr<T>& listener)
{
    if (listener)
        app.forgetListener(listener.get());
}

// Holds the game tree weakly: a later "GameTree" entry may replace the tree.
class TooltipFactory : public SharedFactory {
public:
    explicit TooltipFactory(GameTree* gameTree) : m_gameTree(gameTree) {}
    void registerClass(LuaState* state) override { Tooltip::registerClass(state); }
    std::shared_ptr<BaseObject> create(const LuaVar& description) override
    {
        // The weak reference is resolved at each creation, so every tooltip binds to the tree that
        // is current when it is made.
        const SmartPtr<GameTree> gameTree = m_gameTree.lock();
        return setUpShared(std::make_shared<Tooltip>(gameTree.get()), description);
    }

private:
    WeakRef<GameTree> m_gameTree;
};

// Visits the node and each of its following siblings. It calls layout on every node that is a
// LuaObject and then recurses into that node's children before it moves on, so parents are laid
// out before their children.
void layoutTree(GameNode* node)
{
    for (; node; node = node->getSibling()) {
        if (auto* object = dynamic_cast<LuaObject*>(node))
            object->layout();
        layoutTree(node->getFirstChild());
    }
}

} // namespace

// Seeds the C random generator from the millisecond clock; the engine's own Random is set
// separately, for example by a Random entry. The thread that constructs the Application is
// recorded as the window thread, which lookUpFormattingText compares against.
Application::Application(const utf8string& scriptPath)
    : m_luaState(std::make_shared<LuaState>()), m_scriptPath(scriptPath), m_windowThread(std::this_thread::get_id())
{
    std::srand(os::timeStampMs());
    os::keepFreedMemory();
}

// The lock is keyed on m_name, which the Application entry sets. CheckInstance therefore keys on
// the game id only when it comes after that entry. Returns true when another copy already holds
// the lock.
bool Application::checkSingleInstance()
{
    bool otherRunning = false;
    // The text arrives on the listener's thread; the window layer's event queue carries it to
    // the window thread, where the game window posts it as engine message 0x404.
    // Copies that share the saved data are one game whatever their environment: the saved-data
    // folder is locked too.
    m_singleInstance = os::SingleInstance::claim(m_name.str(), os::processCommandLine(),
                                                 [](const std::string& commandLine) { platform::postCommandLine(commandLine); },
                                                 otherRunning, getSavedDataDirOf(m_name).str());
    return otherRunning;
}

// The qualified calls run this class's own versions. After a normal run, finish has already reset
// the player manager and the settings, so this shutdown saves nothing a second time.
Application::~Application()
{
    Application::shutdown();
    Application::destroySubsystems();
    if (g_instance == this)
        g_instance = nullptr;
}

Application* Application::getInstance()
{
    return g_instance;
}

void Application::setInstance(Application* app)
{
    g_instance = app;
}

// Opens the file through the current application when there is one. Without one, for example
// before setInstance or after the instance is cleared, it falls back to
// ArchiveFile::openStandalone.
std::shared_ptr<ArchiveFile> Application::readFile(const utf8string& name)
{
    if (Application* app = getInstance())
        return app->openFile(name);
    return ArchiveFile::openStandalone(name);
}

std::shared_ptr<Random> Application::getRandom()
{
    return getOrMakeRandom();
}

// Without a live script state, returns a reference built from two empty values instead of touching
// the globals.
LuaTableRef Application::getLuaGlobal(const char* name) const
{
    if (!m_luaState || !m_luaState->getLuaState())
        return LuaTableRef(LuaVar(), LuaVar());
    return LuaTableRef(m_luaState->getGlobals(), LuaVar(m_luaState.get(), name));
}

utf8string Application::userLanguage() const
{
    return getUserLanguage();
}

// On the window thread, asks the data manager and stores the answer in the cache under the lock.
// On any other thread, reads only the cache, and a key never looked up on the window thread yields
// an empty text. That is why cacheFormattingTexts fills in the symbols early.
utf8string Application::lookUpFormattingText(const utf8string& key)
{
    if (std::this_thread::get_id() != m_windowThread) {
        std::lock_guard<std::mutex> guard(m_formattingTextsLock);
        const auto found = m_formattingTexts.find(key.str());
        return found == m_formattingTexts.end() ? utf8string() : found->second;
    }
    const utf8string text = m_dataManager ? m_dataManager->getText(key) : utf8string();
    std::lock_guard<std::mutex> guard(m_formattingTextsLock);
    m_formattingTexts[key.str()] = text;
    return text;
}

// Looks both symbol keys up from the window thread so that other threads find them cached. Without
// a data manager, nothing is cached.
void Application::cacheFormattingTexts()
{
    if (!m_dataManager)
        return;
    for (const char* key : {GROUPING_SYMBOL_TEXT, FRACTION_SYMBOL_TEXT})
        lookUpFormattingText(key);
}

// init can clear m_running, for example when data is missing, the device fails or another copy is
// running. In that case the loop and the save are skipped, but finish still tears down whatever
// was made.
void Application::run()
{
    init();
    if (m_running) {
        mainLoop();
        // Nothing plays from here on: the sound device closes on its own while the game saves,
        // tears down and ends.
        SoundManager::silenceSoundLibrary();
        shutdown();
    }
    finish();
}

void Application::init()
{
    // Tries three files in order: main.dat, then main_english.dat, then the script path itself. A
    // successful search leaves the working directory in the folder where the file was found.
    if (!findDataFolder("main.dat") && !findDataFolder("main_english.dat") && !findDataFolder(m_scriptPath)) {
        utf8string folders;
        for (const utf8string& folder : m_searchedFolders)
            folders += utf8string(folders.empty() ? "" : ", ") + folder;
        // The list covers every folder that any of the three searches tried, each shown once in
        // normalised form.
        failStart("Error: Couldn't find '" + m_scriptPath + "' nor 'main.dat' in any of these folders: " + folders +
                  "\n");
    }
    // This still runs after a failed search, but m_running is already false, so its own check on
    // engine/core.lua logs no second error.
    registerEngineNatives();
    if (m_running)
        createSubsystems();
    if (m_running)
        startTasks();
    if (m_running)
        startGame();
    // Without both no frame could ever run and the loop would wait for an outside kill.
    if (m_running && (!m_taskManager || !m_gameWindow))
        failStart("Error: the application script must name a task manager and a game window\n");
}

// Start-up steps and the main loop all test m_running, so one call stops everything that follows.
// The exit code 1 marks the failure.
void Application::failStart(const utf8string& message)
{
    log(message);
    m_exitCode = 1;
    m_running = false;
}

void Application::finish()
{
    destroySubsystems();
}

utf8string Application::getExecutableFolder() const
{
    return NX2::getExecutableFolder();
}

// Tries the start folder, the executable's folder, and then each relative candidate under the
// executable's folder, entering each one before checking for the file. m_dataFolder keeps the last
// candidate tried, including on failure. A failed search returns the working directory to the
// start folder. Example: with the executable's folder at /g/bin, the candidate "../package" is
// tried as /g/bin/../package and listed as /g/package.
bool Application::findDataFolder(const utf8string& fileName)
{
    const utf8string startFolder = getCurrentDirectory();
    const utf8string exeFolder = getExecutableFolder();
    changeDirectory(exeFolder);

    std::vector<utf8string> candidates{startFolder, exeFolder};
    // With an empty executable folder the candidates stay relative rather than gaining a leading
    // slash.
    const utf8string base = exeFolder.empty() ? exeFolder : exeFolder + "/";
    for (const char* relative : kDataFolderCandidates)
        candidates.push_back(base + relative);

    for (const utf8string& candidate : candidates) {
        m_dataFolder = candidate;
        const utf8string shown(std::filesystem::path(candidate.str()).lexically_normal().string());
        if (std::find(m_searchedFolders.begin(), m_searchedFolders.end(), shown) == m_searchedFolders.end())
            m_searchedFolders.push_back(shown);
        if (changeDirectory(candidate) && isFile(fileName))
            return true;
    }
    changeDirectory(startFolder);
    return false;
}

// Runs the application script, which must return a table of entries, and builds one subsystem for
// each entry that acceptsEntry lets through. Returns false only when the script returned something
// other than a table. The check at the end of init still catches a script that built no task
// manager or no window.
bool Application::createSubsystems()
{
    const LuaVar entries = m_luaState->runFile(m_scriptPath, 1, false);
    if (!entries.isTable())
        return false;
    for (const auto& item : entries) {
        if (!acceptsEntry(item.value))
            continue;
        createSubsystem(item.value);
        // Texts arrive with the entries' scripts; other threads format with what is known now.
        cacheFormattingTexts();
        // The window made by an early entry keeps answering during the rest of start-up.
        while (m_running && dispatchWindowMessage()) {
        }
        // Stops at the first entry that ends start-up, such as CheckInstance finding another copy
        // or a failed hardware check, so no later entry is built.
        if (!m_running)
            break;
    }
    return true;
}

namespace {

// An entry that cannot work without a part an earlier entry makes is skipped with a line saying so.
bool requirePart(bool present, const utf8string& entry, const char* part)
{
    if (!present)
        log("Application: entry '" + entry + "' needs " + part + " from an earlier entry; skipped\n");
    return present;
}

} // namespace

// Dispatches on the entry's name, and an unknown name is ignored without a log line. Many branches
// depend on members set by earlier entries. SceneManager needs GameTree, AnimTree and Lua (the
// data manager). Class factories for scenes, sounds and images are registered only when the object
// factory already exists, and registerEngineNatives makes that factory before any entry runs.
void Application::createSubsystem(const LuaVar& entry)
{
    utf8string name;
    entry.readString("name", name);
    LuaState* lua = m_luaState.get();

    if (name == "Application") {
        utf8string gameId;
        entry.readString("gameId", gameId);
        m_name = gameId;
        // Stored here and applied when the Renderer entry runs, so it takes effect only if this
        // entry comes first.
        m_widescreenContent = entry["widescreenContent"].isTrue();
        if (lua) {
            getLuaGlobal("language") = entry["language"].toLuaVar();
            const LuaVar version = entry["gameVersion"].toLuaVar();
            if (version.isString())
                getLuaGlobal("gameVersion") = version;
        }
    } else if (name == "CheckInstance") {
        if (checkSingleInstance()) {
            // Not a failure: the running copy takes over (it is brought forward with our command line).
            log("Another copy of " + m_name + " is running; it takes over, and this one ends\n");
            m_running = false;
        }
    } else if (name == "GameTree") {
        m_gameTree = new GameTree(lua);
        if (m_objectFactory)
            m_objectFactory->registerSharedFactory("Tooltip", std::make_shared<TooltipFactory>(m_gameTree.get()));
    } else if (name == "AnimTree") {
        if (!requirePart(m_objectFactory != nullptr, name, "the object factory"))
            return;
        // Built through the AnimTree factory from registerFactories. A result of any other type
        // makes the cast empty, which leaves both m_animTree and the script's animTree unset.
        m_animTree = std::dynamic_pointer_cast<AnimTree>(m_objectFactory->createShared(utf8string("AnimTree")));
        if (m_animTree)
            m_animTree->setTreeRecursive(m_animTree);
        if (m_animTree && lua)
            lua->getNxfTable()["animTree"] = m_animTree->getLuaTable();
    } else if (name == "Random") {
        // The seed defaults to the clock. A seed table that is truthy and accepted supplies
        // "value". The value goes through int64 first so that negative numbers convert with
        // defined results: -1 becomes 18446744073709551615.
        uint64_t seed = os::timeStampMs();
        const LuaVar seedTable = entry["seed"].toLuaVar();
        if (seedTable.isTrue() && acceptsEntry(seedTable))
            seed = static_cast<uint64_t>(static_cast<int64_t>(seedTable["value"].toLuaVar().toNumber()));
        setRandom(std::make_shared<Random>(seed));
    } else if (name == "InputHandler") {
        // Without the window the handler would never update the cursor.
        if (!requirePart(m_gameWindow && m_gameTree, name, "the game window and the game tree"))
            return;
        m_inputHandler = std::make_shared<InputHandler>(m_gameWindow.get(), SmartPtr<GameNode>(m_gameTree.get()));
    } else if (name == "SceneManager") {
        if (!requirePart(m_gameTree && m_animTree && m_dataManager, name,
                         "the game tree, the animation tree and the data manager"))
            return;
        m_sceneManager = std::make_shared<SceneManager>(m_gameTree.get(), m_animTree.get(), lua, m_dataManager.get(),
                                                        m_objectFactory.get());
        if (m_objectFactory) {
            SceneManager* scenes = m_sceneManager.get();
            m_objectFactory->registerFactory("Dialog", std::make_shared<NodeFactoryWith<Dialog, SceneManager>>(scenes));
            m_objectFactory->registerFactory("Scene", std::make_shared<NodeFactoryWith<Scene, SceneManager>>(scenes));
            m_objectFactory->registerFactory("SceneTransition",
                                             std::make_shared<NodeFactoryWith<SceneTransition, SceneManager>>(scenes));
            m_objectFactory->registerFactory(
                "FadeBlackTransition", std::make_shared<NodeFactoryWith<SceneTransitionFadeBlack, SceneManager>>(scenes));
        }
    } else if (name == "SettingsManager") {
        // Settings are loaded at once so that later entries read stored values: SoundManager takes
        // its volumes and GameWindow its full-screen flag. Those entries see the stored values
        // only when they come after this one.
        createGameSettings(entry);
        if (m_gameSettings) {
            m_gameSettings->load();
            if (lua)
                lua->getNxfTable()["settings"] = m_gameSettings->getTable();
        }
    } else if (name == "RunScripts") {
        if (requirePart(m_resourceManager != nullptr, name, "the resource manager"))
            m_resourceManager->runScripts();
    } else if (name == "PlayerManager") {
        createPlayerManager(entry);
    } else if (name == "CheatManager") {
        if (requirePart(m_inputHandler && m_sceneManager, name, "the input handler and the scene manager"))
            m_cheatManager = std::make_shared<CheatManager>(m_inputHandler.get(), m_sceneManager.get());
    } else if (name == "activateScene") {
        if (!requirePart(m_sceneManager != nullptr, name, "the scene manager"))
            return;
        utf8string sceneName;
        entry.readString("scene", sceneName);
        // Creates the named scene only when it is not found, and then switches to it either way.
        if (!m_sceneManager->findScene(sceneName))
            m_sceneManager->createSceneByName(sceneName, utf8string());
        m_sceneManager->gotoScene(sceneName);
    } else if (name == "Tooltip") {
        // In front of the scenes: the renderer hangs last under the tree, after the scenes node.
        if (!requirePart(m_gameTree && m_inputHandler && m_sceneManager, name,
                         "the game tree, the input handler and the scene manager"))
            return;
        m_tooltip = std::make_shared<Tooltip>(m_gameTree.get());
        // The tooltip is only configured here. It is hooked into the frame tasks and the input
        // handler later, in startTasks.
        m_tooltip->setup(entry);
    } else if (name == "TaskManager") {
        createTaskManager(entry);
    } else if (name == "HardwareCheck") {
        // A failed check ends start-up through failStart, and the entry loop in createSubsystems
        // then stops.
        if (!runHardwareCheck(entry["usingBuffering"].isTrue()))
            failStart("Error: the graphics check failed; the game cannot start\n");
    } else if (name == "ArchiveManager") {
        ArchiveManager::init(entry);
    } else if (name == "Lua") {
        createDataManager(entry);
        // The formatting lookup is installed only when a data manager exists. destroySubsystems
        // removes it before the manager goes.
        if (m_dataManager)
            setTextLookup([this](const utf8string& key) { return lookUpFormattingText(key); });
        const LuaVar files = entry["files"].toLuaVar();
        if (files.isTable() && lua) {
            for (const auto& file : files) {
                if (!acceptsEntry(file.value))
                    continue;
                utf8string fileName;
                file.value.readString("file", fileName);
                // A file counts as reloadable unless its entry sets reloadable to exactly false,
                // so a missing key means reloadable. Reloadable files run with mode 1, the others
                // with 0.
                const bool reloadable = !(file.value["reloadable"].toLuaVar() == false);
                lua->runFile(fileName, reloadable ? 1 : 0, false);
            }
        }
    } else if (name == "ResourceManager") {
        createResourceEntry(entry);
    } else if (name == "GameWindow") {
        createWindowEntry(entry);
    } else if (name == "Renderer") {
        createRendererEntry(entry);
    } else if (name == "SoundManager") {
        m_soundManager = std::make_shared<SoundManager>(lua);
        if (m_gameSettings) {
            m_soundManager->setMusicVolume(readMusicVolume(*m_gameSettings));
            m_soundManager->setSoundVolume(readSoundVolume(*m_gameSettings));
        }
        if (m_objectFactory) {
            SoundManager* sound = m_soundManager.get();
            m_objectFactory->registerSharedFactory(
                "Stream", std::make_shared<SharedFactoryWith<ResourceStream, SoundManager>>(sound));
            m_objectFactory->registerSharedFactory(
                "Sound", std::make_shared<SharedFactoryWith<ResourceSound, SoundManager>>(sound));
        }
    } else if (name == "ParticleManager") {
        if (!requirePart(m_renderer != nullptr, name, "the renderer"))
            return;
        m_particleManager = std::make_shared<ParticleManager>();
        m_particleManager->init(m_renderer.get());
    } else if (name == "DataGatherer") {
        utf8string address;
        entry.readString("datagatherUrl", address);
        const int interval = entry["uploadInterval"].toLuaVar().toInt();
        m_dataGatherer = std::make_shared<DataGatherer>(lua, interval, address);
        m_dataGatherer->startSession(hasHostSession());
        m_dataGatherer->getSettingsData()["language"] = getUserLanguage();
    }
}

// Prefers the compiled resource file when the script state accepts it. The localized compiled file
// is added only together with the compiled one. Otherwise the plain "file" is added when it
// exists, and the resource list is read in every case.
void Application::createResourceEntry(const LuaVar& entry)
{
    createResourceManager(entry);
    if (!m_resourceManager)
        return;
    utf8string compiledFile;
    entry.readString("compiledFile", compiledFile);
    if (!compiledFile.empty() && m_luaState && m_luaState->isValidFile(compiledFile)) {
        m_resourceManager->addResourceFile(compiledFile);
        utf8string localizedFile;
        entry.readString("localizedCompiledFile", localizedFile);
        if (!localizedFile.empty() && fileExists(localizedFile))
            m_resourceManager->addResourceFile(localizedFile);
    } else {
        utf8string file;
        entry.readString("file", file);
        if (fileExists(file))
            m_resourceManager->addResourceFile(file);
    }
    m_resourceManager->readResourceList();
    // A list may have changed the built-for size the window scales to.
    if (m_gameWindow && m_renderer)
        m_gameWindow->updateGameArea();
}

// Width and height are required and must be positive. The unit size defaults to the requested size
// and the aspect range to 4:3 through 16:9. Example: an entry asking for 1024 × 768 with no other
// keys gets a unit size of 1024 × 768 and, when it is the first window entry, a built-for size of
// 1024 × 768 too.
void Application::createWindowEntry(const LuaVar& entry)
{
    const utf8string name("GameWindow");
    int width = 0;
    int height = 0;
    if (entry["width"].isNumber())
        width = entry["width"].toLuaVar().toInt();
    if (entry["height"].isNumber())
        height = entry["height"].toLuaVar().toInt();
    if (width <= 0 || height <= 0) {
        log("Application: entry 'GameWindow' needs a positive width and height; skipped\n");
        return;
    }
    int unitWidth = width;
    int unitHeight = height;
    entry.readInt("unitWidth", unitWidth);
    entry.readInt("unitHeight", unitHeight);
    float minAspect = 4.0f / 3.0f;
    float maxAspect = 16.0f / 9.0f;
    entry.readFloat("minAspectRatio", minAspect);
    entry.readFloat("maxAspectRatio", maxAspect);

    // Both values are zero until a window entry sets them, so only the first window entry decides
    // the built-for size and later ones reuse it.
    if (m_builtForWidth == 0 && m_builtForHeight == 0) {
        m_builtForWidth = unitWidth;
        m_builtForHeight = unitHeight;
        entry.readInt("builtForWidth", m_builtForWidth);
        entry.readInt("builtForHeight", m_builtForHeight);
    }
    // With a settings manager, the stored full-screen choice wins and the entry's "fullScreen" is
    // ignored.
    if (m_gameSettings)
        m_fullscreen = readFullscreen(*m_gameSettings);
    else
        entry.readBool("fullScreen", m_fullscreen);

    int screenWidth = 0;
    int screenHeight = 0;
    getScreenSize(screenWidth, screenHeight);
    // An unknown screen size, reported as 0 × 0 by getScreenSize, keeps the requested size
    // unfitted.
    const WindowSize size = screenWidth > 0 && screenHeight > 0
                                ? fitWindowToScreen(width, height, screenWidth, screenHeight)
                                : WindowSize{width, height};

    utf8string title("Quillmark Application");
    {
        const LuaVar texts = getLuaGlobal("texts").toLuaVar();
        if (texts.isTable()) {
            // rawGet skips any __index handler on the texts table, so only a title stored directly
            // in it is used.
            const LuaVar gameTitle = texts.rawGet("GAME_TITLE");
            if (gameTitle.isString())
                title = gameTitle.toString();
        }
    }

    m_gameWindow = createGameWindow(title, size.width, size.height, unitWidth, unitHeight, m_builtForWidth,
                                    m_builtForHeight);
    if (!m_gameWindow)
        return;
    m_gameWindow->setAspectRatioLimits(minAspect, maxAspect);
    // Full screen or not from the start, so that the device is made for the window it shows on
    // rather than made and then reset in the first frame.
    m_gameWindow->setFullscreen(m_fullscreen);
    if (m_luaState) {
        LuaBinder nxf(m_luaState->getNxfTable());
        // Both closures capture this and look at the window on every call, returning 0 while there
        // is none.
        nxf.method("getUnitWidth", [this]() -> float { return m_gameWindow ? m_gameWindow->getUnitWidth() : 0.0f; });
        nxf.method("getUnitHeight", [this]() -> float { return m_gameWindow ? m_gameWindow->getUnitHeight() : 0.0f; });
    }
}

void Application::createRendererEntry(const LuaVar& entry)
{
    if (!requirePart(m_gameWindow != nullptr, "Renderer", "the game window"))
        return;
    // The renderer's constructor gives it the class "Renderer": declared first.
    if (m_luaState)
        Renderer::declareLuaClass(m_luaState.get());
    std::shared_ptr<Renderer> renderer = createRenderer();
    // createRenderer returns null only when there is no window, which is why this check names the
    // window again.
    if (!requirePart(renderer != nullptr, "Renderer", "the game window"))
        return;
    // Stored before init so that teardown still releases the renderer when init fails.
    m_renderer = renderer;
    m_renderer->setup(entry);
    m_renderer->setWidescreenContent(m_widescreenContent);
    // A non-zero code shows a message box with the device's description and the code, and then
    // ends start-up.
    const int32_t code = m_renderer->init();
    if (code != 0) {
        showMessageBox(Renderer::describeDeviceError(code) + " [" + toString(code) + "].",
                       "Graphics initialization failed", 0);
        failStart("Error: the graphics device cannot start [" + toString(code) + "]\n");
        return;
    }
    if (m_objectFactory) {
        Renderer* device = m_renderer.get();
        m_objectFactory->registerSharedFactory("Image",
                                               std::make_shared<SharedFactoryWith<ResourceImage, Renderer>>(device));
        m_objectFactory->registerSharedFactory("Font", std::make_shared<SharedFactoryWith<ResourceFont, Renderer>>(device));
        m_objectFactory->registerSharedFactory(
            "PixelShader", std::make_shared<SharedFactoryWith<ResourcePixelShader, Renderer>>(device));
        m_objectFactory->registerSharedFactory(
            "VertexShader", std::make_shared<SharedFactoryWith<ResourceVertexShader, Renderer>>(device));
    }
}

// A failed platform query gives 0 × 0, which createWindowEntry treats as an unknown screen.
void Application::getScreenSize(int& width, int& height) const
{
    if (!platform::primaryScreenSize(width, height)) {
        width = 0;
        height = 0;
    }
}

std::shared_ptr<GameWindow> Application::createGameWindow(const utf8string& title, int width, int height,
                                                          int unitWidth, int unitHeight, int builtForWidth,
                                                          int builtForHeight)
{
    // The script asks for a frame the player can resize (and maximise) through RESIZE_WINDOW.
    const bool resizable = getLuaGlobal("RESIZE_WINDOW").isTrue();
    return GameWindowSDL::create(this, title, width, height, unitWidth, unitHeight, builtForWidth, builtForHeight,
                                 resizable);
}

bool Application::runHardwareCheck(bool usingBuffering)
{
    HardwareCheck check(m_luaState.get());
    return check.run(usingBuffering);
}

// Needs the window, because the device is made for it.
std::shared_ptr<Renderer> Application::createRenderer()
{
    if (!m_gameWindow)
        return nullptr;
    return std::make_shared<RendererD3D>(m_gameWindow.get(), this);
}

// Binds the native functions on the nxf table before any script runs, mounts the packages, and
// requires engine/core.lua. Then, in order, it runs core.lua, makes the object factory, registers
// the engine factories, runs sprites.lua and modifiers.lua, and registers the LuaObject class.
// sprites.lua and modifiers.lua therefore run with every engine factory in place.
void Application::registerEngineNatives()
{
    if (m_luaState) {
        LuaBinder nxf(m_luaState->getNxfTable());
        nxf.method("getSavedDataDir", []() -> utf8string { return getSavedDataDir(); });
        nxf.method("getTempDir", []() -> utf8string { return getTempDir(); });
        // Only clears m_running, so mainLoop ends after its current pass.
        nxf.method("exitApp", [this]() { setRunning(false); });
        nxf.method("getFileNameOnly", [](const utf8string& path) -> utf8string { return getFileNameOnly(path); });
        nxf.method("getFileNameOnlyWithoutExtension",
                   [](const utf8string& path) -> utf8string { return getFileNameOnlyWithoutExtension(path); });
        nxf.method("openInBrowser", [this](const LuaVar& address) {
            shellOpen(m_gameWindow.get(), address.toString(), utf8string(), utf8string());
        });
    }
    mountPackages();
    // Logs only when start-up is still running, so an earlier failure is not reported twice.
    // Either way start-up stops here.
    if (!fileExists("engine/core.lua")) {
        if (m_running)
            failStart("Error: the data folder " + m_dataFolder + " holds no 'engine/core.lua'\n");
        m_running = false;
        return;
    }
    if (!m_luaState)
        return;
    m_luaState->runFile("engine/core.lua", 1, false);
    m_objectFactory = std::make_shared<ObjectFactory>(m_luaState.get());
    m_objectFactory->registerLuaFunctions();
    registerFactories();
    m_luaState->runFile("engine/sprites.lua", 1, false);
    m_luaState->runFile("engine/modifiers.lua", 1, false);
    LuaObject::registerClass(m_luaState.get());
}

void Application::registerFactories()
{
    if (!m_objectFactory)
        return;
    ObjectFactory& factory = *m_objectFactory;
    factory.registerSharedFactory("AnimTree", std::make_shared<SharedFactoryOf<AnimTree>>());
    factory.registerSharedFactory("Mask", std::make_shared<SharedFactoryOf<ResourceMask>>());
    factory.registerSharedFactory("Pyro", std::make_shared<SharedFactoryOf<ResourceParticle>>());
    factory.registerSharedFactory("DialogPainter", std::make_shared<SharedFactoryOf<DialogPainter>>());
    factory.registerSharedFactory("CorPainter", std::make_shared<SharedFactoryOf<CorPainter>>());
    factory.registerSharedFactory("Modifier", std::make_shared<SharedFactoryOf<Modifier>>());
    factory.registerSharedFactory("ModifierGroup", std::make_shared<SharedFactoryOf<ModifierGroup>>());
    factory.registerSharedFactory("ModifierAlpha", std::make_shared<SharedFactoryOf<ModifierAlpha>>());
    // Kept in a local so that one factory instance is registered under two class names.
    const auto fraction = std::make_shared<SharedFactoryOf<ModifierFraction>>();
    factory.registerSharedFactory("ModifierFraction", fraction);
    factory.registerSharedFactory("ModifierFrame", std::make_shared<SharedFactoryOf<ModifierFrame>>());
    factory.registerSharedFactory("ModifierDelay", std::make_shared<SharedFactoryOf<ModifierDelay>>());
    // A number spinner is a plain fraction modifier.
    factory.registerSharedFactory("ModifierNumberSpinner", fraction);
    factory.registerFactory("GameNode", std::make_shared<NodeFactoryOf<GameNode>>());
    factory.registerFactory("SoundNode", std::make_shared<NodeFactoryOf<SoundNode>>());
    factory.registerFactory("Sprite", std::make_shared<NodeFactoryOf<Sprite>>());
    factory.registerFactory("Button", std::make_shared<NodeFactoryOf<Button>>());
    factory.registerFactory("ButtonURL", std::make_shared<NodeFactoryOf<ButtonURL>>());
    factory.registerFactory("Label", std::make_shared<NodeFactoryOf<Label>>());
    factory.registerFactory("LabelInput", std::make_shared<NodeFactoryOf<LabelInput>>());
    factory.registerFactory("LabelLetters", std::make_shared<NodeFactoryOf<LabelLetters>>());
    factory.registerFactory("ParticleEffect", std::make_shared<NodeFactoryOf<ParticleEffect>>());
    factory.registerFactory("ScrollPanel", std::make_shared<NodeFactoryOf<ScrollPanel>>());
    factory.registerFactory("Slider", std::make_shared<NodeFactoryOf<Slider>>());
    factory.registerFactory("Switch", std::make_shared<NodeFactoryOf<Switch>>());
    factory.registerFactory("ToolTipLabel", std::make_shared<NodeFactoryOf<ToolTipLabel>>());
    factory.registerFactory("TheoraVideo", std::make_shared<NodeFactoryOf<TheoraVideo>>());
}

void Application::mountPackages()
{
    mountStandardArchives(m_dataFolder);
}

// The minimum frame time is 1000 / maxFps in whole milliseconds. Examples: 60 gives 16, 30 gives
// 33, and anything above 1000 gives 0. A nil or false maxFps keeps the default without a log line.
void Application::createTaskManager(const LuaVar& entry)
{
    auto manager = std::make_shared<TaskManagerTimed>();
    const LuaVar maxFps = entry["maxFps"].toLuaVar();
    if (maxFps.isTrue()) {
        const int fps = maxFps.toInt();
        if (fps > 0)
            manager->setMinFrameTime(1000 / fps);
        else
            log("Application: maxFps must be positive; the frame time stays 16 ms\n");
    }
    m_taskManager = manager;
}

void Application::createDataManager(const LuaVar&)
{
    m_dataManager = std::make_shared<DataManager>(m_objectFactory.get(), m_luaState.get());
}

void Application::createPlayerManager(const LuaVar&)
{
    // The profiles are loaded as soon as the manager exists.
    m_playerManager = std::make_shared<PlayerManager>(m_luaState.get());
    m_playerManager->load();
}

void Application::createResourceManager(const LuaVar& entry)
{
    m_resourceManager = std::make_shared<ResourceManager>(m_luaState.get(), m_objectFactory.get());
    utf8string sku;
    if (entry.readString("sku", sku))
        m_resourceManager->setSku(sku);
}

void Application::createGameSettings(const LuaVar&)
{
    m_gameSettings = std::make_shared<GameSettings>(m_luaState.get());
}

// Registers each part that exists as a frame task and, where it listens, as a message listener.
// Parts the script never made are skipped by the null checks. The update and purge tasks are
// always made, and the render task only with a renderer. The tooltip is installed only when an
// input handler exists as well.
void Application::startTasks()
{
    TaskManager* tasks = m_taskManager.get();
    // Skips an empty task, so a missing player manager or data gatherer is simply left out.
    auto addTask = [tasks](const std::shared_ptr<iTask>& task) {
        if (tasks && task)
            tasks->addTask(task);
    };

    if (m_sceneManager) {
        addTask(m_sceneManager);
        addListener(m_sceneManager.get());
    }
    if (m_inputHandler) {
        addTask(m_inputHandler);
        addListener(m_inputHandler.get());
        if (tasks && m_tooltip)
            Tooltip::install(m_tooltip, *tasks, *m_inputHandler);
    }
    m_updateTask = std::make_shared<TaskTickUpdate>(m_gameTree, m_animTree);
    addTask(m_updateTask);
    if (m_renderer) {
        m_renderTask = std::make_shared<TaskRender>(m_gameTree, m_renderer.get());
        addTask(m_renderTask);
    }
    if (m_soundManager) {
        addTask(m_soundManager);
        addListener(m_soundManager.get());
    }
    m_purgeTask = std::make_shared<TaskPurge>(m_gameTree, m_animTree, m_renderer.get(), m_luaState, m_resourceManager);
    addTask(m_purgeTask);
    addTask(m_playerManager);
    addTask(m_dataGatherer);
    if (auto* rendererListener = dynamic_cast<iMessageListener*>(m_renderer.get()))
        addListener(rendererListener);
    if (m_gameSettings) {
        if (m_gameWindow)
            m_gameWindow->setCustomCursorsEnabled(readCustomCursors(*m_gameSettings));
        addListener(m_gameSettings.get());
    }
    // Applies the full-screen flag again, now that the settings listener and the other listeners
    // are in place.
    if (m_gameWindow)
        m_gameWindow->setFullscreen(m_fullscreen);
    if (m_resourceManager)
        addListener(m_resourceManager.get());
    // Unlike the SoundManager entry, this clamps the stored volumes to 0–1: a stored 1.4 plays at
    // 1.0.
    if (m_soundManager && m_gameSettings) {
        m_soundManager->setMusicVolume(std::clamp(readMusicVolume(*m_gameSettings), 0.0f, 1.0f));
        m_soundManager->setSoundVolume(std::clamp(readSoundVolume(*m_gameSettings), 0.0f, 1.0f));
    }
    if (m_luaState) {
        LuaVar nxfTable = m_luaState->getNxfTable();
        LuaBinder nxf(nxfTable);
        if (m_dataManager) {
            DataManager* data = m_dataManager.get();
            // These closures hold the raw data manager pointer, which stays valid until
            // destroySubsystems resets the manager.
            nxf.method("getText", [data](const utf8string& key) -> utf8string { return data->getText(key); });
            nxf.method("hasText", [data](const utf8string& key) -> bool { return data->hasText(key); });
        }
        // A number option is used as the decimal count, a true option becomes 0, and anything else
        // becomes -1. Examples: (3.5, 2) passes 2, and (3.5, true) passes 0.
        nxf.method("toNumberString", [](float value, const LuaVar& options) -> utf8string {
            int32_t decimals = -1;
            if (options.isNumber())
                decimals = options.toInt();
            else if (options.isBoolean() && options.toBool())
                decimals = 0;
            return toLocalizedNumberString(value, decimals);
        });
        nxfTable["computerName"] = getComputerName();
    }
    onTasksStarted();
}

bool Application::dispatchWindowMessage()
{
    // False when there is no window, so mainLoop and createSubsystems do not spin without one.
    return m_gameWindow && m_gameWindow->dispatchOneEvent();
}

// Pending window events are drained one per pass before any frame runs, so a tick happens only
// when the queue is empty. A frame is stamped with the current time and then ticked. A missing
// window or task manager, a minimised window or an away session sleeps 40 ms instead of ticking.
void Application::mainLoop()
{
    while (m_running) {
        if (dispatchWindowMessage())
            continue;
        if (m_gameWindow && m_taskManager && !m_gameWindow->isMinimised() && !m_gameWindow->isSessionAway()) {
            m_taskManager->stampFrame(os::nowMs());
            m_taskManager->tick();
        } else {
            os::sleepMs(40);
        }
    }
}

void Application::shutdown()
{
    if (m_playerManager)
        m_playerManager->save();
    if (m_gameSettings) {
        // The clean-shutdown mark is set before saving so that the saved settings record it.
        m_gameSettings->setShutdownCorrect(true);
        m_gameSettings->save();
    }
}

// Releases the parts in dependency order. Scenes are hidden while everything still exists. The
// text lookup is removed before the data manager goes, and every listener is forgotten before its
// owner is reset. The renderer and the script state go before the window, and the sound library is
// closed last. Every step checks or resets its member, so a second call finds nothing left to
// release.
void Application::destroySubsystems()
{
    if (m_sceneManager) {
        if (m_sceneManager->getCurrentScene())
            m_sceneManager->getCurrentScene()->hide();
        if (m_sceneManager->getPendingScene())
            m_sceneManager->getPendingScene()->hide();
    }
    if (m_dataManager)
        setTextLookup(nullptr);
    m_dataManager.reset();
    m_playerManager.reset();
    forget(*this, m_resourceManager);
    m_resourceManager.reset();
    m_objectFactory.reset();
    if (m_renderer)
        m_renderer->releaseAll();

    m_particleManager.reset();
    // Needs the task manager and the input handler alive, so it runs before either is reset.
    if (m_tooltip && m_taskManager && m_inputHandler)
        Tooltip::uninstall(m_tooltip, *m_taskManager, *m_inputHandler);
    m_tooltip.reset();
    m_taskManager.reset();
    m_renderTask.reset();
    m_updateTask.reset();
    m_purgeTask.reset();
    forget(*this, m_inputHandler);
    m_inputHandler.reset();
    forget(*this, m_soundManager);
    m_soundManager.reset();
    forget(*this, m_gameSettings);
    m_gameSettings.reset();
    m_cheatManager.reset();
    forget(*this, m_sceneManager);
    m_sceneManager.reset();
    m_animTree.reset();
    m_gameTree.reset();

    if (m_dataGatherer) {
        // Waits on the uploader before the gatherer is dropped.
        if (const auto& uploader = m_dataGatherer->getUploader())
            uploader->join(8000);
        m_dataGatherer.reset();
    }
    setRandom(nullptr);
    // Forgotten before the reset so the listener list never holds a destroyed renderer.
    if (auto* rendererListener = dynamic_cast<iMessageListener*>(m_renderer.get()))
        forgetListener(rendererListener);
    m_renderer.reset();
    m_luaState.reset();
    // The window goes after everything drawn on it: the device, and every texture, buffer and
    // program made on its OpenGL context, went with the renderer and the script state above.
    if (m_gameWindow) {
        m_gameWindow->destroyWindow();
        m_gameWindow.reset();
    }
    // Last: the mixer stops after everything that held sound is gone.
    SoundManager::shutdownSoundLibrary();
}

// The listeners handle the message first. A resize then lays out the whole game tree, so every
// LuaObject sees the new size after them.
void Application::sendMessage(const Message& message)
{
    MessageSender::sendMessage(message);
    if (message.id == MSG_RESIZED && m_gameTree)
        layoutTree(m_gameTree.get());
}

} // namespace NX2
