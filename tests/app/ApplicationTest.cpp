/*
 * Checks the Application's frame order, message delivery, saving, teardown, data folder search and
 * start-up failure. Every manager it holds is replaced by a stub that writes one entry per event
 * into a single shared journal, so each of these is checked as a list of strings.
 * StubApp::installManagers fills the manager fields. Each test then calls the application's own
 * steps (startTasks, a task manager tick, postMessage, mainLoop, shutdown, destroySubsystems or
 * run) and compares the journal. FolderTree gives the folder tests a temporary tree to move into,
 * and the last test counts page faults across two simulated frames of heap use.
 */
#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/GameSettings.h"
#include "engine/app/GameWindow.h"
#include "engine/app/InputHandler.h"
#include "engine/app/Log.h"
#include "engine/app/PlayerManager.h"
#include "engine/app/Task.h"
#include "engine/media/SoundManager.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneManager.h"
#include "support/FakeClock.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Set under GCC's address or thread sanitizer macros, or clang's feature check, which also covers
// the memory sanitizer; only the heap reuse test reads it.
#define NX2_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define NX2_OWN_ALLOCATOR 1
#endif
#endif

using namespace NX2;
namespace fs = std::filesystem;

namespace {

using Journal = std::vector<std::string>;

// Every stub notes its frame step, messages and end in one journal.
struct Noter {
    // Not owned. Stub destructors note " released" even when the Application frees them, so the
    // journal must outlive every stub.
    Journal* journal;
    // Prefixed to each entry, so "scene manager" plus " update" gives the "scene manager update"
    // the frame test expects.
    std::string name;
    void note(const std::string& what) const { journal->push_back(name + what); }
};

// Only hide is noted; teardown expects the current and then the pending scene to be hidden before
// anything is released.
class StubScene : public Scene {
public:
    StubScene(Journal& j, const char* name) : Scene(nullptr), m_noter{&j, name} {}
    void hide() override { m_noter.note(" hide"); }

private:
    Noter m_noter;
};

class StubSceneManager : public SceneManager, Noter {
public:
    explicit StubSceneManager(Journal& j) : Noter{&j, "scene manager"} {}
    ~StubSceneManager() override { note(" released"); }
    void update(int) override { note(" update"); }
    void onMessage(const Message&) override { note(" message"); }
    // Writes the manager's scene fields directly, so teardown has two distinct scenes to hide
    // without any real scene switch.
    void setScenes(Scene* current, Scene* pending)
    {
        m_currentScene = current;
        m_pendingScene = pending;
    }
};

class StubInputHandler : public InputHandler, Noter {
public:
    StubInputHandler(Journal& j, GameWindow* window) : InputHandler(window, SmartPtr<GameNode>()), Noter{&j, "input handler"} {}
    ~StubInputHandler() override { note(" released"); }
    void update(int) override { note(" update"); }
    void onMessage(const Message&) override { note(" message"); }
};

class StubSoundManager : public SoundManager, Noter {
public:
    explicit StubSoundManager(Journal& j) : Noter{&j, "sound manager"} {}
    ~StubSoundManager() override { note(" released"); }
    void update(int) override { note(" update"); }
    void onMessage(const Message&) override { note(" message"); }
};

class StubSettings : public GameSettings, Noter {
public:
    StubSettings(Journal& j, LuaState* state) : GameSettings(state), Noter{&j, "settings"} {}
    ~StubSettings() override { note(" released"); }
    void onMessage(const Message&) override { note(" message"); }
    // The entry records whether wasShutdownCorrect already holds when saving. The stop test
    // expects it to hold, so shutdown marks the shutdown correct before settings are saved.
    void save() override { note(wasShutdownCorrect() ? " save shutdowncorrect" : " save"); }
};

class StubPlayers : public PlayerManager, Noter {
public:
    StubPlayers(Journal& j, LuaState* state) : PlayerManager(state), Noter{&j, "player manager"} {}
    ~StubPlayers() override { note(" released"); }
    void update(int) override { note(" update"); }
    void save() override { note(" save"); }
};

class StubGatherer : public DataGatherer, Noter {
public:
    explicit StubGatherer(Journal& j) : Noter{&j, "data gatherer"} {}
    ~StubGatherer() override { note(" released"); }
    void update(int) override { note(" update"); }
};

class StubResources : public ResourceManager, Noter {
public:
    explicit StubResources(Journal& j) : Noter{&j, "resource manager"} {}
    ~StubResources() override { note(" released"); }
    void onMessage(const Message&) override { note(" message"); }
};

class StubRenderer : public NX2::testing::RecordingRenderer, Noter {
public:
    // The window is assigned before init, so init runs with it already set.
    StubRenderer(Journal& j, GameWindow* window) : Noter{&j, "renderer"}
    {
        m_window = window;
        init();
    }
    ~StubRenderer() override { note(" released"); }
    void onMessage(const Message&) override { note(" message"); }
    // Notes first and then forwards, so the recording renderer's own release still takes place
    // after the entry is written.
    void releaseAll() override
    {
        note(" releaseAll");
        RecordingRenderer::releaseAll();
    }
};

// Purged at the end of the first frame.
class DoomedNode : public GameNode, Noter {
public:
    // Named "purge" so its destructor writes "purge frame", showing where in the frame the purge
    // task deletes obsolete nodes.
    explicit DoomedNode(Journal& j) : Noter{&j, "purge"} {}
    ~DoomedNode() override { note(" frame"); }
};

class StubWindow : public GameWindow, Noter {
public:
    StubWindow(Journal& j, MessageSender* sender) : GameWindow(sender), Noter{&j, "window"} {}
    ~StubWindow() override { note(" released"); }
    // Noted separately from the destructor, so teardown can show the window destroyed just before
    // it is released.
    void destroyWindow() override { note(" destroyed"); }
};

class StubTaskManager : public TaskManagerTimed, Noter {
public:
    explicit StubTaskManager(Journal& j) : Noter{&j, "task manager"} {}
    ~StubTaskManager() override { note(" released"); }
};

class StubAnimTree : public AnimTree, Noter {
public:
    explicit StubAnimTree(Journal& j) : Noter{&j, "animation tree"} {}
    ~StubAnimTree() override { note(" released"); }
    // Writes its entry directly rather than through note, since the expected text does not start
    // with the stub's name; the elapsed milliseconds are returned unchanged.
    int tickChildren(int ms, uint32_t) override
    {
        journal->push_back("animations frame");
        return ms;
    }
};

class StubTree : public GameTree, Noter {
public:
    explicit StubTree(Journal& j) : Noter{&j, "game tree"} {}
    ~StubTree() override { note(" released"); }
    // These entries show the update and render tasks reaching the game tree, with the animation
    // tree's tick falling between them.
    void tick(int) override { journal->push_back("update frame"); }
    void draw(Graphics&) override { journal->push_back("render frame"); }
};

// A task that ends the program from inside a frame, as the script function exitApp does.
class QuitTask : public iTask {
public:
    QuitTask(Application& app, int frames) : iTask("Quit"), m_app(app), m_frames(frames) {}
    void update(int) override
    {
        // Stops only when the count reaches exactly zero. With frames 2, the first update leaves 1
        // and the second sets running to false.
        if (--m_frames == 0)
            m_app.setRunning(false);
    }

private:
    Application& m_app;
    int m_frames;
};

// An application whose managers are the stubs above.
class StubApp : public Application {
public:
    // Registers itself as the global instance and clears it on destruction, so no later test finds
    // a pointer to a gone application.
    explicit StubApp(Journal& j) : journal(j) { setInstance(this); }
    ~StubApp() override { setInstance(nullptr); }

    void installManagers()
    {
        // The window comes first because the input handler and renderer are given its pointer;
        // settings and players take the application's Lua state.
        m_gameWindow = std::make_shared<StubWindow>(journal, this);
        m_taskManager = std::make_shared<StubTaskManager>(journal);
        m_gameTree = new StubTree(journal);
        // The doomed node is added under the game tree and marked obsolete at once, so the first
        // frame's purge deletes it.
        GameTree::addChild(m_gameTree.get(), new DoomedNode(journal));
        m_gameTree->getFirstChild()->setObsolete(true);
        m_animTree = std::make_shared<StubAnimTree>(journal);
        auto scenes = std::make_shared<StubSceneManager>(journal);
        scenes->setScenes(new StubScene(journal, "current"), new StubScene(journal, "pending"));
        m_sceneManager = scenes;
        m_inputHandler = std::make_shared<StubInputHandler>(journal, m_gameWindow.get());
        m_soundManager = std::make_shared<StubSoundManager>(journal);
        m_renderer = std::make_shared<StubRenderer>(journal, m_gameWindow.get());
        // Both start with no saved files: the tests' user folders are temporary.
        m_gameSettings = std::make_shared<StubSettings>(journal, getLuaState());
        m_playerManager = std::make_shared<StubPlayers>(journal, getLuaState());
        m_dataGatherer = std::make_shared<StubGatherer>(journal);
        m_resourceManager = std::make_shared<StubResources>(journal);
    }

    // The data folder search asks here for the executable's folder, so each test chooses it
    // through exeFolder.
    utf8string getExecutableFolder() const override { return exeFolder; }

    Journal& journal;
    utf8string exeFolder;
};

// A temporary folder tree; the current folder is restored when it goes.
class FolderTree {
public:
    // The current folder is saved before anything else, because the tests move into the tree.
    FolderTree() : m_saved(fs::current_path())
    {
        std::string pattern = (fs::temp_directory_path() / "nx2app-XXXXXX").string();
        // mkdtemp replaces the Xs in the string's own buffer and creates a folder with that unique
        // name.
        root = mkdtemp(pattern.data());
    }
    ~FolderTree()
    {
        // The old folder is restored before the tree is removed, so the process is never left
        // inside a deleted folder.
        fs::current_path(m_saved);
        fs::remove_all(root);
    }
    fs::path make(const std::string& relative)
    {
        fs::create_directories(root / relative);
        // Canonical, so comparisons with fs::current_path hold even when the temporary folder is
        // reached through a symbolic link.
        return fs::canonical(root / relative);
    }
    void file(const std::string& relative)
    {
        fs::create_directories((root / relative).parent_path());
        // One byte is written so the file exists; its contents are never read.
        std::ofstream(root / relative) << "x";
    }
    fs::path root;

private:
    fs::path m_saved;
};

} // namespace

TEST(Application, StartTasksOrdersFrameTasksAndListeners)
{
    test::FakeClock clock;
    Journal journal;
    StubApp app(journal);
    app.installManagers();
    // startTasks registers every frame task on the task manager installed above.
    app.startTasks();

    Journal names;
    for (const auto& task : app.getTaskManager()->getTasks())
        names.push_back(task->getName().str());
    EXPECT_EQ(names, (Journal{"SceneManager", "InputHandler", "UpdateTask", "RenderTask", "SoundManager", "PurgeTask",
                              "PlayerManager", "DataGatherer"}));

    journal.clear();
    // Stamps the frame 20 ms past the fake clock's time, then one tick runs each task once in the
    // order just checked.
    app.getTaskManager()->stampFrame(clock.nowMs() + 20);
    app.getTaskManager()->tick();
    EXPECT_EQ(journal, (Journal{"scene manager update", "input handler update", "update frame", "animations frame",
                                "render frame", "sound manager update", "purge frame", "player manager update",
                                "data gatherer update"}));

    journal.clear();
    // The message reaches the listeners in this order; the player manager and data gatherer write
    // no message entries.
    app.postMessage(Message(MSG_ACTIVATED));
    EXPECT_EQ(journal, (Journal{"scene manager message", "input handler message", "sound manager message",
                                "renderer message", "settings message", "resource manager message"}));
}

TEST(Application, StopFromATaskFinishesTheFrameSavesAndTearsDownInOrder)
{
    test::FakeClock clock;
    Journal journal;
    auto app = std::make_unique<StubApp>(journal);
    app->installManagers();
    app->startTasks();
    // Added after startTasks, so it follows the data gatherer in each frame and stops the loop
    // during the second frame.
    app->getTaskManager()->addTask(std::make_shared<QuitTask>(*app, 2));

    journal.clear();
    app->mainLoop();
    // The frame in which the stop came still ran to its end.
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal.back(), "data gatherer update");
    // Exactly two data gatherer updates show that the loop ran two whole frames and no third.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "data gatherer update"), 2);

    journal.clear();
    app->shutdown();
    // Players are saved before settings, and settings are saved with the shutdown already marked
    // correct.
    EXPECT_EQ(journal, (Journal{"player manager save", "settings save shutdowncorrect"}));

    journal.clear();
    app->destroySubsystems();
    // The player manager is also a task: the task manager's hold on it goes with the task manager.
    // The window goes last, once the renderer has released everything made on its context.
    EXPECT_EQ(journal, (Journal{"current hide", "pending hide", "resource manager released", "renderer releaseAll",
                                "task manager released", "player manager released", "input handler released",
                                "sound manager released", "settings released", "scene manager released",
                                "animation tree released", "game tree released", "data gatherer released",
                                "renderer released", "window destroyed", "window released"}));
    // Teardown also closes the Lua state.
    EXPECT_EQ(app->getLuaState(), nullptr);

    journal.clear();
    // Repeating teardown, then shutdown, then destroying the application writes nothing: each step
    // does nothing once it has been done.
    app->destroySubsystems();
    app->shutdown();
    app.reset();
    EXPECT_TRUE(journal.empty());
}

TEST(Application, DataFolderSearch)
{
    Journal journal;
    {
        // The start folder wins over the executable's folder.
        FolderTree tree;
        const fs::path start = tree.make("start");
        const fs::path exe = tree.make("bin");
        tree.file("start/main.dat");
        tree.file("bin/main.dat");
        fs::current_path(start);
        StubApp app(journal);
        app.exeFolder = exe.string();
        // Found in the start folder, so the current folder stays where it was and becomes the data
        // folder.
        EXPECT_TRUE(app.findDataFolder("main.dat"));
        EXPECT_EQ(fs::current_path(), start);
        EXPECT_EQ(app.getDataFolder(), start.string());
    }
    {
        // "../data" relative to the executable.
        FolderTree tree;
        const fs::path start = tree.make("elsewhere");
        const fs::path exe = tree.make("game/bin");
        const fs::path data = tree.make("game/data");
        tree.file("game/data/main_english.dat");
        fs::current_path(start);
        StubApp app(journal);
        app.exeFolder = exe.string();
        // A failed search leaves the current folder as it was. A later hit in "../data" beside the
        // executable moves into that folder, which is compared canonically because it is reached
        // through "..".
        EXPECT_FALSE(app.findDataFolder("main.dat"));
        EXPECT_EQ(fs::current_path(), start);
        EXPECT_TRUE(app.findDataFolder("main_english.dat"));
        EXPECT_EQ(fs::canonical(fs::current_path()), data);
        EXPECT_EQ(fs::canonical(app.getDataFolder().str()), data);
    }
}

TEST(Application, NoDataFolderEndsStartUpWithoutAWindow)
{
    FolderTree tree;
    const fs::path start = tree.make("start");
    const fs::path exe = tree.make("bin");
    fs::current_path(start);

    std::vector<std::string> lines;
    // The hook is cleared before any assertion, so later logging never reaches this lambda once
    // its captured vector is gone.
    setLogHook([&](const utf8string& line) { lines.push_back(line.str()); });
    Journal journal;
    StubApp app(journal);
    app.exeFolder = exe.string();
    // With no data files anywhere, run stops before a window is made.
    app.run();
    setLogHook(nullptr);

    EXPECT_EQ(fs::current_path(), start);
    EXPECT_FALSE(app.isRunning());
    EXPECT_EQ(app.getGameWindow(), nullptr);
    // One line, naming every folder searched; a start that cannot go on exits with a failure.
    const std::string head = "Error: Couldn't find 'script/Application.lua' nor 'main.dat' in any of these folders: ";
    const auto said = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        // rfind at position 0 checks that the line starts with the head. The start folder and then
        // the executable's folder must follow it directly, and a "package" folder beside the
        // executable's folder must also be listed.
        return line.rfind(head, 0) == 0 && line.find(start.string() + ", " + exe.string() + ", ") == head.size()
               && line.find((exe.parent_path() / "package").string()) != std::string::npos;
    });
    EXPECT_EQ(said, 1);
    EXPECT_EQ(app.getExitCode(), 1);
}

// A frame's work (the software graphics driver's most of all) takes and frees the same few MiB of
// blocks every frame. Once the application runs, freeing them keeps their pages: taking them again
// faults none of them in anew.
TEST(Application, FreedHeapMemoryServesTheNextFrameWithoutFaultingItInAgain)
{
#ifdef NX2_OWN_ALLOCATOR
    GTEST_SKIP() << "a sanitizer's allocator holds freed blocks back from reuse";
#endif
    Journal journal;
    // Only the application's construction comes before the two frames; the test expects that alone
    // to make freed blocks stay with the process.
    StubApp app(journal);
    // 128 blocks of 64 KiB give 8 MiB, and memset with i writes every page of each block.
    constexpr size_t BLOCK = 64 << 10;
    constexpr int BLOCKS = 128;
    const auto frame = [] {
        std::vector<char*> blocks;
        for (int i = 0; i < BLOCKS; ++i) {
            char* block = static_cast<char*>(std::malloc(BLOCK));
            ASSERT_NE(block, nullptr);
            std::memset(block, i, BLOCK);
            // The writes must happen: nothing reads them.
            asm volatile("" : : "r"(block) : "memory");
            blocks.push_back(block);
        }
        // The blocks are freed in reverse order of allocation.
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            std::free(*it);
    };
    const auto minorFaults = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // ru_minflt counts the process's minor page faults, meaning pages mapped in without
        // reading from disk.
        return usage.ru_minflt;
    };
    // The first frame warms the heap; only the second frame's faults are measured.
    frame();
    const long before = minorFaults();
    frame();
    const long faults = minorFaults() - before;
    // 8 MiB are 2,048 pages; given back to the system, every one of them faults in again.
    EXPECT_LT(faults, 64) << "the second frame faulted in " << faults << " pages";
}
