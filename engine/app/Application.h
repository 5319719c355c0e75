#pragma once
// The one application object: it builds the engine's managers from the application script,
// runs the main loop on the window thread and shuts the program down in a fixed order. The
// game derives its own application and overrides some of the virtual operations.

#include "engine/app/MessageSender.h"
#include "engine/resources/ArchiveManager.h"
#include "engine/scene/GameTree.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace NX2::os {
class SingleInstance;
}

namespace NX2 {

class AnimTree;
class ArchiveFile;
class CheatManager;
class DataGatherer;
class DataManager;
class GameSettings;
class GameWindow;
class InputHandler;
class LabelInput;
class LuaState;
class LuaTableRef;
class LuaVar;
class ObjectFactory;
class ParticleManager;
class PlayerManager;
class Random;
class Renderer;
class ResourceManager;
class SceneManager;
class SoundManager;
class TaskManager;
class TaskPurge;
class TaskRender;
class TaskTickUpdate;
class Tooltip;

// The application is the archive manager: every content file is read through its mounts.
class Application : public ArchiveManager, public MessageSender {
public:
    explicit Application(const utf8string& scriptPath = "script/Application.lua");
    ~Application() override;

    // Null before the program entry stores the application and after it is deleted.
    static Application* getInstance();
    static void setInstance(Application* app);

    // A content file from the first mounted archive that holds it; without an application,
    // the name is opened on disk. Empty when it cannot be opened.
    static std::shared_ptr<ArchiveFile> readFile(const utf8string& name);
    // The application-wide generator: the one the "Random" entry made, or, when it has not run
    // (yet), one seeded from the clock that later callers share. Never empty.
    static std::shared_ptr<Random> getRandom();

    // The global of that name in the application's script state, readable and assignable.
    LuaTableRef getLuaGlobal(const char* name) const;

    // The whole life of the program: start-up, the main loop and shutdown, then the tear-down.
    virtual void run();
    virtual void init();
    virtual void finish();
    virtual void requestHostValue(int /*code*/, const utf8string& /*key*/) {}
    virtual bool hasHostSession() { return false; }
    // The engine's classes, creatable by name from descriptions.
    virtual void registerFactories();
    // Makes the first candidate folder that holds fileName the current folder and the data folder.
    virtual bool findDataFolder(const utf8string& fileName);
    virtual bool createSubsystems();
    virtual void createSubsystem(const LuaVar& entry);
    virtual void startTasks();
    virtual void registerEngineNatives();
    virtual void mountPackages();
    // True when another copy of this game (by name) runs: it has been handed this copy's
    // command line. The first copy keeps its claim until the application is destroyed and
    // receives later copies' command lines as engine message 0x404.
    virtual bool checkSingleInstance();
    virtual void startGame() {}
    virtual void mainLoop();
    virtual void onTasksStarted() {}
    virtual void shutdown();
    virtual void destroySubsystems();
    virtual void createTaskManager(const LuaVar& entry);
    virtual void createDataManager(const LuaVar& entry);
    virtual void createPlayerManager(const LuaVar& entry);
    virtual void createResourceManager(const LuaVar& entry);
    virtual void createGameSettings(const LuaVar& entry);
    virtual bool acceptsEntry(const LuaVar& /*entry*/) { return true; }
    // The edition of the build, reported by the telemetry; the engine has none.
    virtual utf8string getBuildType() { return utf8string(); }

    // Delivers as every sender does; after a resize (0x207) the whole node tree lays itself out again.
    void sendMessage(const Message& message) override;

    // Both take effect at the next check of the flag.
    void setRunning(bool running) { m_running = running; }
    void quit() { m_running = false; }
    bool isRunning() const { return m_running; }
    // The program's exit status: 1 once a start could not go on (failStart), 0 otherwise.
    int getExitCode() const { return m_exitCode; }

    PlayerManager* getPlayerManager() const { return m_playerManager.get(); }
    ObjectFactory* getObjectFactory() const { return m_objectFactory.get(); }
    ResourceManager* getResourceManager() const { return m_resourceManager.get(); }
    TaskManager* getTaskManager() const { return m_taskManager.get(); }
    GameWindow* getGameWindow() const { return m_gameWindow.get(); }
    InputHandler* getInputHandler() const { return m_inputHandler.get(); }
    SoundManager* getSoundManager() const { return m_soundManager.get(); }
    GameSettings* getGameSettings() const { return m_gameSettings.get(); }
    Renderer* getRenderer() const { return m_renderer.get(); }
    CheatManager* getCheatManager() const { return m_cheatManager.get(); }
    ParticleManager* getParticleManager() const { return m_particleManager.get(); }
    SceneManager* getSceneManager() const { return m_sceneManager.get(); }
    Tooltip* getTooltip() const { return m_tooltip.get(); }
    TaskRender* getRenderTask() const { return m_renderTask.get(); }
    TaskTickUpdate* getUpdateTask() const { return m_updateTask.get(); }
    TaskPurge* getPurgeTask() const { return m_purgeTask.get(); }
    LuaState* getLuaState() const { return m_luaState.get(); }
    const std::shared_ptr<LuaState>& getLuaStatePtr() const { return m_luaState; }
    DataGatherer* getDataGatherer() const { return m_dataGatherer.get(); }
    DataManager* getDataManager() const { return m_dataManager.get(); }
    AnimTree* getAnimTree() const { return m_animTree.get(); }
    GameTree* getGameTree() const { return m_gameTree.get(); }
    LabelInput* getFocusedInput() const { return m_focusedInput; }
    void setFocusedInput(LabelInput* input) { m_focusedInput = input; }

    const utf8string& getDataFolder() const { return m_dataFolder; }
    const utf8string& getScriptPath() const { return m_scriptPath; }
    // The game's id from the application script: it names the saved-data folder and the
    // single-instance lock.
    const utf8string& getName() const { return m_name; }
    void setName(const utf8string& name) { m_name = name; }
    bool isFullscreen() const { return m_fullscreen; }
    bool isWidescreenContent() const { return m_widescreenContent; }
    int getBuiltForWidth() const { return m_builtForWidth; }
    int getBuiltForHeight() const { return m_builtForHeight; }
    void setBuiltFor(int width, int height)
    {
        m_builtForWidth = width;
        m_builtForHeight = height;
    }

protected:
    // A start that cannot go on: the message is logged, the program stops and exits with 1.
    void failStart(const utf8string& message);
    // Takes one pending window event through the window procedure; false when none is pending.
    virtual bool dispatchWindowMessage();
    // The screen the window is fitted to, in pixels.
    virtual void getScreenSize(int& width, int& height) const;
    // The platform window of the "GameWindow" entry.
    virtual std::shared_ptr<GameWindow> createGameWindow(const utf8string& title, int width, int height, int unitWidth,
                                                         int unitHeight, int builtForWidth, int builtForHeight);
    // The graphics self-test of the "HardwareCheck" entry; false (its message shown) when the
    // game cannot run on this machine.
    virtual bool runHardwareCheck(bool usingBuffering);
    // The device renderer of the "Renderer" entry, not yet started; empty when none can be made.
    virtual std::shared_ptr<Renderer> createRenderer();

    // The folder the program was started from (where the data folder search looks second).
    virtual utf8string getExecutableFolder() const;
    // "%l" and "%L" of the script's "ArchiveManager" entries follow its language.
    utf8string userLanguage() const override;

    std::shared_ptr<PlayerManager> m_playerManager;
    std::shared_ptr<ObjectFactory> m_objectFactory;
    std::shared_ptr<ResourceManager> m_resourceManager;
    std::shared_ptr<TaskManager> m_taskManager;
    std::shared_ptr<GameWindow> m_gameWindow;
    std::shared_ptr<InputHandler> m_inputHandler;
    std::shared_ptr<SoundManager> m_soundManager;
    std::shared_ptr<GameSettings> m_gameSettings;
    std::shared_ptr<Renderer> m_renderer;
    std::shared_ptr<CheatManager> m_cheatManager;
    std::shared_ptr<ParticleManager> m_particleManager;
    std::shared_ptr<SceneManager> m_sceneManager;
    // Made by the "Tooltip" entry; runs right after the input handler.
    std::shared_ptr<Tooltip> m_tooltip;
    std::shared_ptr<TaskRender> m_renderTask;
    std::shared_ptr<TaskTickUpdate> m_updateTask;
    std::shared_ptr<TaskPurge> m_purgeTask;
    std::shared_ptr<LuaState> m_luaState;
    std::shared_ptr<DataGatherer> m_dataGatherer;
    std::unique_ptr<os::SingleInstance> m_singleInstance;
    LabelInput* m_focusedInput = nullptr;
    std::shared_ptr<DataManager> m_dataManager;
    std::shared_ptr<AnimTree> m_animTree;
    SmartPtr<GameTree> m_gameTree;
    utf8string m_dataFolder;
    // Every folder findDataFolder tried, in order, for the message of a start without data.
    std::vector<utf8string> m_searchedFolders;
    utf8string m_scriptPath;
    utf8string m_name = "<untitled>";
    bool m_fullscreen = true;
    bool m_widescreenContent = false;
    bool m_running = true;
    int m_exitCode = 0;
    int m_builtForWidth = 0;
    int m_builtForHeight = 0;

private:
    // Number formatting asks for the language's grouping and fraction symbols from any thread:
    // the window thread reads the data manager, every other thread the symbols last read there.
    utf8string lookUpFormattingText(const utf8string& key);
    void cacheFormattingTexts();

    std::thread::id m_windowThread;
    std::mutex m_formattingTextsLock;
    std::unordered_map<std::string, utf8string> m_formattingTexts;

    void createWindowEntry(const LuaVar& entry);
    void createRendererEntry(const LuaVar& entry);
    void createResourceEntry(const LuaVar& entry);
};

} // namespace NX2
