#include "engine/app/Application.h"

#include "engine/app/CheatManager.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/Files.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/GameSettings.h"
#include "engine/app/GameWindow.h"
#include "engine/app/GameWindowSDL.h"
#include "engine/app/InputHandler.h"
#include "engine/app/Log.h"
#include "engine/app/PlayerManager.h"
#include "engine/app/Random.h"
#include "engine/app/Task.h"
#include "engine/media/SoundManager.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ArchiveFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaObject.h"
#include "engine/script/LuaState.h"
#include "platform/os/Clock.h"
#include "platform/os/SingleInstance.h"
#include "platform/window/WindowEvent.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace NX2 {

namespace {

Application* g_instance = nullptr;

// Data folders are tried in this order after the start folder and the executable's folder.
const char* const kDataFolderCandidates[] = {"../../package", "../package", "package", "../../data",
                                             "../data",       "data",       "../../Resources"};

bool changeDirectory(const utf8string& folder)
{
    std::error_code error;
    std::filesystem::current_path(folder.str(), error);
    return !error;
}

template <class T>
void forget(Application& app, const std::shared_ptr<T>& listener)
{
    if (listener)
        app.forgetListener(listener.get());
}

void layoutTree(GameNode* node)
{
    for (; node; node = node->getSibling()) {
        if (auto* object = dynamic_cast<LuaObject*>(node))
            object->layout();
        layoutTree(node->getFirstChild());
    }
}

} // namespace

Application::Application(const utf8string& scriptPath)
    : m_luaState(std::make_shared<LuaState>()), m_scriptPath(scriptPath)
{
    std::srand(os::timeStampMs());
}

bool Application::checkSingleInstance()
{
    bool otherRunning = false;
    // The text arrives on the listener's thread; the window layer's event queue carries it to
    // the window thread, where the game window posts it as engine message 0x404.
    m_singleInstance = os::SingleInstance::claim(m_name.str(), os::processCommandLine(),
                                                 [](const std::string& commandLine) { platform::postCommandLine(commandLine); },
                                                 otherRunning);
    return otherRunning;
}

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

std::shared_ptr<ArchiveFile> Application::readFile(const utf8string& name)
{
    if (Application* app = getInstance())
        return app->openFile(name);
    return ArchiveFile::openStandalone(name);
}

void Application::run()
{
    init();
    if (m_running) {
        mainLoop();
        shutdown();
    }
    finish();
}

void Application::init()
{
    if (!findDataFolder("main.dat") && !findDataFolder("main_english.dat") && !findDataFolder(m_scriptPath)) {
        log("Error: Couldn't find '" + m_scriptPath + "' nor 'main.dat'\n");
        m_running = false;
    }
    registerEngineNatives();
    if (m_running)
        createSubsystems();
    if (m_running)
        startTasks();
    if (m_running)
        startGame();
    // Without both no frame could ever run and the loop would wait for an outside kill.
    if (m_running && (!m_taskManager || !m_gameWindow)) {
        log("Error: the application script must name a task manager and a game window\n");
        m_running = false;
    }
}

void Application::finish()
{
    destroySubsystems();
}

utf8string Application::getExecutableFolder() const
{
    return NX2::getExecutableFolder();
}

bool Application::findDataFolder(const utf8string& fileName)
{
    const utf8string startFolder = getCurrentDirectory();
    const utf8string exeFolder = getExecutableFolder();
    changeDirectory(exeFolder);

    std::vector<utf8string> candidates{startFolder, exeFolder};
    const utf8string base = exeFolder.empty() ? exeFolder : exeFolder + "/";
    for (const char* relative : kDataFolderCandidates)
        candidates.push_back(base + relative);

    for (const utf8string& candidate : candidates) {
        m_dataFolder = candidate;
        if (changeDirectory(candidate) && isFile(fileName))
            return true;
    }
    changeDirectory(startFolder);
    return false;
}

bool Application::createSubsystems()
{
    return m_running;
}

void Application::createSubsystem(const LuaVar&) {}

void Application::registerEngineNatives()
{
    mountPackages();
}

void Application::mountPackages()
{
    mountStandardArchives(m_dataFolder);
}

void Application::createTaskManager(const LuaVar&)
{
    m_taskManager = std::make_shared<TaskManagerTimed>();
}

void Application::createDataManager(const LuaVar&) {}
void Application::createPlayerManager(const LuaVar&) {}
void Application::createResourceManager(const LuaVar& entry)
{
    m_resourceManager = std::make_shared<ResourceManager>(m_luaState.get(), m_objectFactory.get());
    utf8string sku;
    if (entry.readString("sku", sku))
        m_resourceManager->setSku(sku);
}
void Application::createGameSettings(const LuaVar&) {}

void Application::startTasks()
{
    TaskManager* tasks = m_taskManager.get();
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
    if (m_gameWindow)
        m_gameWindow->setFullscreen(m_fullscreen);
    if (m_resourceManager)
        addListener(m_resourceManager.get());
    if (m_soundManager && m_gameSettings) {
        m_soundManager->setMusicVolume(std::clamp(readMusicVolume(*m_gameSettings), 0.0f, 1.0f));
        m_soundManager->setSoundVolume(std::clamp(readSoundVolume(*m_gameSettings), 0.0f, 1.0f));
    }
    onTasksStarted();
}

bool Application::dispatchWindowMessage()
{
    if (auto* window = dynamic_cast<GameWindowSDL*>(m_gameWindow.get()))
        return window->dispatchOneEvent();
    return false;
}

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
        m_gameSettings->setShutdownCorrect(true);
        m_gameSettings->save();
    }
}

void Application::destroySubsystems()
{
    if (m_sceneManager) {
        if (m_sceneManager->getCurrentScene())
            m_sceneManager->getCurrentScene()->hide();
        if (m_sceneManager->getPendingScene())
            m_sceneManager->getPendingScene()->hide();
    }
    if (m_gameWindow) {
        m_gameWindow->destroyWindow();
        m_gameWindow.reset();
    }

    m_dataManager.reset();
    m_playerManager.reset();
    forget(*this, m_resourceManager);
    m_resourceManager.reset();
    m_objectFactory.reset();
    if (m_renderer)
        m_renderer->releaseAll();

    m_particleManager.reset();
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
        if (const auto& uploader = m_dataGatherer->getUploader())
            uploader->join(8000);
        m_dataGatherer.reset();
    }
    setRandom(nullptr);
    if (auto* rendererListener = dynamic_cast<iMessageListener*>(m_renderer.get()))
        forgetListener(rendererListener);
    m_renderer.reset();
    m_luaState.reset();
}

void Application::sendMessage(const Message& message)
{
    MessageSender::sendMessage(message);
    if (message.id == MSG_RESIZED && m_gameTree)
        layoutTree(m_gameTree.get());
}

} // namespace NX2
