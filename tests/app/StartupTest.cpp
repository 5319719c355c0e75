/*
 * Drives the Application start-up walk over the entry table that script/Application.lua returns,
 * and checks the pure window-fitting functions the window entry uses. DataFolder makes a temp data
 * folder and moves the working directory into it. StartApp registers itself as the application
 * instance and replaces the screen, window, renderer and hardware-check hooks with recording ones.
 * Each test declares its DataFolder before its StartApp, so the application is destroyed first and
 * the folder after it, with the working directory restored. The journals StartApp keeps show which
 * entries were reached, in order, and what windows were asked for.
 */
#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/app/PlatformUtils.h"
#include "engine/app/Random.h"
#include "engine/app/Task.h"
#include "engine/app/UploaderTask.h"
#include "engine/media/ResourceSound.h"
#include "engine/media/SoundManager.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceParticle.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Tooltip.h"
#include "engine/app/WindowFitting.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectFactory.h"
#include "support/FakeClock.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <typeinfo>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "support/TestPaths.h"

using namespace NX2;
namespace fs = std::filesystem;

namespace {

using Journal = std::vector<std::string>;

// A data folder of the test's own: the engine's core script and the given application script.
class DataFolder {
public:
    // Only script/ and engine/ are created. When withCore is false, core.lua is left out, which
    // lets a test see start-up without the engine's core script. The constructor ends inside the
    // new folder, so relative paths in scripts resolve against it.
    explicit DataFolder(const std::string& applicationScript, bool withCore = true) : m_saved(fs::current_path())
    {
        std::string pattern = (fs::temp_directory_path() / "nx2start-XXXXXX").string();
        root = fs::path(mkdtemp(pattern.data()));
        fs::create_directories(root / "script");
        fs::create_directories(root / "engine");
        if (withCore)
            fs::copy_file(fs::path(NX2Test::sourceDir()) / "data/engine/core.lua", root / "engine/core.lua");
        write("script/Application.lua", applicationScript);
        fs::current_path(root);
    }
    // The working directory is restored before the tree is removed. Locals are destroyed in
    // reverse order, so any StartApp declared after this folder is already gone by then.
    ~DataFolder()
    {
        fs::current_path(m_saved);
        fs::remove_all(root);
    }
    // No parent directories are created, so `relative` must lie in the root, in script/ or in
    // engine/.
    void write(const std::string& relative, const std::string& text) { std::ofstream(root / relative) << text; }

    fs::path root;

private:
    fs::path m_saved;
};

// A renderer whose init returns m_code when it is non-zero and otherwise does what the recording
// renderer does; a code of 0 therefore means a normal start.
class FailingRenderer : public NX2::testing::RecordingRenderer {
public:
    explicit FailingRenderer(int32_t code) : m_code(code) {}
    int32_t init() override { return m_code ? m_code : RecordingRenderer::init(); }

private:
    int32_t m_code;
};

// The application with its platform parts replaced: a 1920 x 1080 screen, plain windows, a
// recording renderer that fails its start with rendererCode when that is not 0.
class StartApp : public Application {
public:
    // The Application instance points at this object only while it lives. A later StartApp in the
    // same test takes the instance over, and the destructor clears it.
    explicit StartApp(const fs::path& folder) : m_folder(folder.string()) { setInstance(this); }
    ~StartApp() override { setInstance(nullptr); }

    // As the game does: development-only entries are refused.
    bool acceptsEntry(const LuaVar& entry) override { return !entry["onlyDev"].isTrue(); }

    // Each entry's name is recorded before the base builds it. Entries refused by acceptsEntry
    // never reach this point, and entries after a stopping failure are never reached, so `entries`
    // is exactly the walk as it ran.
    void createSubsystem(const LuaVar& entry) override
    {
        entries.push_back(entry["name"].toString().str());
        Application::createSubsystem(entry);
    }

    LuaVar nxf() { return getLuaState()->getNxfTable(); }

    // The entry names, in the order they were created.
    Journal entries;
    // One pair for each window the walk created, after fitting to the 1920 x 1080 screen.
    std::vector<std::pair<int, int>> windowSizes;
    Journal titles;
    // Read by createRenderer when a Renderer entry runs, so it must be set before init().
    int32_t rendererCode = 0;
    bool hardwareFits = true;
    // The usingBuffering flag of each hardware check, in call order; runHardwareCheck returns
    // hardwareFits.
    std::vector<bool> hardwareChecks;

protected:
    utf8string getExecutableFolder() const override { return m_folder; }
    // The fixed screen that every window-size expectation in this file is measured against.
    void getScreenSize(int& width, int& height) const override
    {
        width = 1920;
        height = 1080;
    }
    std::shared_ptr<GameWindow> createGameWindow(const utf8string& title, int width, int height, int, int, int,
                                                 int) override
    {
        windowSizes.emplace_back(width, height);
        titles.push_back(title.str());
        // A plain GameWindow with no platform window behind it; the size and title asked for are
        // only journaled.
        return std::make_shared<GameWindow>(this);
    }
    bool runHardwareCheck(bool usingBuffering) override
    {
        hardwareChecks.push_back(usingBuffering);
        return hardwareFits;
    }
    std::shared_ptr<Renderer> createRenderer() override { return std::make_shared<FailingRenderer>(rendererCode); }

private:
    utf8string m_folder;
};

// The smallest entry table that still starts: a task manager and a window.
const char* const kMinimal = R"(return {
    { name = "TaskManager" },
    { name = "GameWindow", width = 1024, height = 768 },
})";

} // namespace

TEST(WindowFitting, RequestsMeetTheScreen)
{
    struct Case {
        int width, height;
        WindowSize expected;
    };
    // Larger requests shrink and keep their aspect. For 2048 x 1536, height is the limit: 1536 *
    // (1080 / 1536) gives 1080, and 2048 * 1080 / 1536 gives 1440. For 2400 x 600, width is the
    // limit: 1920 / 2400 = 0.8, which gives 1920 x 480. For 1000 x 1600, 1080 / 1600 = 0.675 gives
    // 675 x 1080. Sizes that already fit are unchanged.
    const Case cases[] = {
        {1024, 768, {1024, 768}}, {2048, 1536, {1440, 1080}}, {1920, 1080, {1920, 1080}},
        {2400, 600, {1920, 480}}, {1000, 1600, {675, 1080}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitWindowToScreen(c.width, c.height, 1920, 1080), c.expected) << c.width << "x" << c.height;
}

TEST(WindowFitting, UnitsAndScaleFollowTheWindowShape)
{
    const GameAreaShape fixedWidth;
    // The default shape keeps the unit width. This one keeps the unit height, and the two aspect
    // values bound the units between 4:3 and 16:9.
    const GameAreaShape fixedHeight{false, 4.0f / 3.0f, 16.0f / 9.0f};
    struct Case {
        int width, height;
        UnitSize units;
        GameAreaShape shape;
        UnitSize expectedUnits;
        float expectedScale;
    };
    // Tracing the first case: with a fixed width of 1024 units, 1280 x 720 gives 1024 * 720 / 1280
    // = 576 units of height and a scale of 1280 / 1024 = 1.25. With the fixed height of the fourth
    // case, 768 * 1280 / 900 = 1092.3 rounds up to 1093.
    const Case cases[] = {
        {1280, 720, {1024, 768}, fixedWidth, {1024, 576}, 1.25f},
        // wider than 16:9: the units stop at the limit and only 1280 of the 2000 pixels are used
        {2000, 720, {1024, 768}, fixedWidth, {1024, 576}, 1.25f},
        // narrower than 4:3 with a fixed height: the width follows the limit
        {1024, 1024, {1024, 768}, fixedHeight, {1024, 768}, 1.0f},
        // the free side is rounded up to whole units
        {1280, 900, {1024, 768}, fixedHeight, {1093, 768}, 900.0f / 768.0f},
        // a window without a size keeps its units and maps one to one
        {0, 0, {800, 600}, fixedWidth, {800, 600}, 1.0f},
    };
    for (const Case& c : cases) {
        const UnitSize units = unitSizeForWindow(c.width, c.height, c.units, c.shape);
        EXPECT_FLOAT_EQ(units.width, c.expectedUnits.width) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(units.height, c.expectedUnits.height) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(gameAreaScale(c.width, c.height, units, c.shape), c.expectedScale) << c.width << "x" << c.height;
    }
    // A missing side follows the other through the minimum aspect.
    EXPECT_FLOAT_EQ(repairUnitSize({0, 600}, fixedWidth).width, 800.0f);
    // The repair uses 4:3 in both directions: 600 * 4/3 = 800 above, and 1024 / (4/3) = 768 here.
    EXPECT_FLOAT_EQ(repairUnitSize({1024, 0}, fixedWidth).height, 768.0f);
}

TEST(Startup, EntriesRunInTableOrderAndUnknownNamesDoNothing)
{
    // Every entry reaches createSubsystem and the journal, whether or not its name is known. The
    // later "Application" entry sets the name, so the name ends as "Demo".
    DataFolder data(R"(return {
        { name = "application", gameId = "lower" },
        { name = "Application", gameId = "Demo", widescreenContent = true, gameVersion = "1.2" },
        { name = "GameTree" },
        { name = "AnimTree" },
        { name = "TaskManager", maxFps = 30 },
        { name = "Lua", files = {
            { file = "script/missing.lua" },
            { file = "script/once.lua", reloadable = false },
            { file = "script/again.lua" },
        } },
        { name = "GameWindow", width = 1024, height = 768 },
    })");
    data.write("script/once.lua", "onceRan = (onceRan or 0) + 1");
    data.write("script/again.lua", "againRan = true");
    StartApp app(data.root);
    app.init();

    ASSERT_TRUE(app.isRunning());
    EXPECT_EQ(app.entries, (Journal{"application", "Application", "GameTree", "AnimTree", "TaskManager", "Lua",
                                    "GameWindow"}));
    EXPECT_EQ(app.getName(), "Demo");
    EXPECT_TRUE(app.isWidescreenContent());
    LuaVar globals = app.getLuaState()->getGlobals();
    EXPECT_EQ(globals["gameVersion"].toString(), "1.2");
    // A missing file does not stop the walk; a file that must not be rerun is not remembered.
    EXPECT_TRUE(globals["againRan"].isTrue());
    // once.lua ran exactly once and is absent from getScripts below, so a reload of the remembered
    // scripts would not run it again; again.lua is remembered.
    EXPECT_EQ(globals["onceRan"].toInt(), 1);
    Journal remembered;
    for (const auto& record : app.getLuaState()->getScripts())
        remembered.push_back(record.name.str());
    EXPECT_NE(std::find(remembered.begin(), remembered.end(), "script/again.lua"), remembered.end());
    EXPECT_EQ(std::find(remembered.begin(), remembered.end(), "script/once.lua"), remembered.end());

    // maxFps = 30 gives 1000 / 30 = 33.3 ms, kept as 33.
    EXPECT_EQ(app.getTaskManager()->getMinFrameTime(), 33);
    ASSERT_NE(app.getAnimTree(), nullptr);
    EXPECT_TRUE(app.nxf()["animTree"].isTable());
    EXPECT_TRUE(globals["gameTree"].isTable());
    const LuaVar classNames = app.nxf()["getCppClassNames"].toLuaVar().call();
    EXPECT_TRUE(classNames["AnimTree"].isTrue());
    EXPECT_TRUE(classNames["GameNode"].isTrue());
    // No "Renderer" entry ran, so no image factory.
    std::vector<MessageBoxRequest> boxes;
    // The hook captures `boxes` by reference and is removed right after the one call it has to
    // watch.
    setMessageBoxHook([&](const MessageBoxRequest& request) {
        boxes.push_back(request);
        return MessageBoxOk;
    });
    LuaVar description = app.getLuaState()->newTable();
    description["class"] = "Image";
    // Only the Renderer entry registers "Image" (see PartsRegisterTheClassesThatNeedThem). Here
    // the factory returns null and shows exactly one box saying the type was not found.
    EXPECT_EQ(app.getObjectFactory()->createShared(description), nullptr);
    setMessageBoxHook(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.str().find("Type not found"), std::string::npos);
}

TEST(Startup, FrameTimeFromMaxFps)
{
    struct Case {
        const char* field;
        int64_t expected;
    };
    // 60 gives 1000 / 60 = 16.7, kept as 16. A missing field and maxFps = 0 both end at the same
    // 16, and 30 gives 33.
    for (const Case& c : {Case{"maxFps = 60", 16}, Case{"", 16}, Case{"maxFps = 0", 16}, Case{"maxFps = 30", 33}}) {
        // Each case builds and destroys its own folder and application inside the loop body: the
        // application goes first, then the folder.
        DataFolder data(std::string("return { { name = \"TaskManager\", ") + c.field +
                        " }, { name = \"GameWindow\", width = 800, height = 600 } }");
        StartApp app(data.root);
        app.init();
        ASSERT_NE(app.getTaskManager(), nullptr) << c.field;
        EXPECT_EQ(app.getTaskManager()->getMinFrameTime(), c.expected) << c.field;
    }
}

TEST(Startup, WindowEntryFitsKeepsTheFirstBuiltForSizeAndFindsItsTitle)
{
    // GAME_TITLE is set by the application script itself, before its return, and becomes the title
    // of every window. The width-0 entry creates no window, so two sizes are journaled: 2048 x
    // 1536 fitted to 1440 x 1080, and 1000 x 1600 fitted to 675 x 1080. Only the first entry's
    // built-for values count: the third entry's 640 x 480 leaves 1280 x 768.
    DataFolder data(R"(
        texts = { GAME_TITLE = "Our Restaurant" }
        return {
            { name = "TaskManager" },
            { name = "GameWindow", width = 2048, height = 1536, unitWidth = 1024, unitHeight = 768, builtForWidth = 1280 },
            { name = "GameWindow", width = 0, height = 600 },
            { name = "GameWindow", width = 1000, height = 1600, builtForWidth = 640, builtForHeight = 480 },
        })");
    StartApp app(data.root);
    app.init();
    EXPECT_EQ(app.windowSizes, (std::vector<std::pair<int, int>>{{1440, 1080}, {675, 1080}}));
    EXPECT_EQ(app.getBuiltForWidth(), 1280);
    EXPECT_EQ(app.getBuiltForHeight(), 768);
    EXPECT_EQ(app.titles, (Journal{"Our Restaurant", "Our Restaurant"}));

    // A second folder and application; the working directory and the application instance move to
    // them.
    DataFolder untitled(kMinimal);
    StartApp plain(untitled.root);
    plain.init();
    // With no GAME_TITLE text, the window gets the engine's own default title.
    EXPECT_EQ(plain.titles, (Journal{"Quillmark Application"}));
    EXPECT_TRUE(plain.nxf()["getUnitWidth"].isCallable());
}

TEST(Startup, RendererStartFailureShowsTheDeviceErrorAndStops)
{
    DataFolder data(R"(return {
        { name = "TaskManager" },
        { name = "GameWindow", width = 1024, height = 768 },
        { name = "Renderer" },
        { name = "SoundManager" },
    })");
    std::vector<MessageBoxRequest> boxes;
    setMessageBoxHook([&](const MessageBoxRequest& request) {
        boxes.push_back(request);
        return MessageBoxOk;
    });
    StartApp app(data.root);
    // Code 3 makes the Renderer's init fail. The code then appears in brackets at the end of the
    // error box's text.
    app.rendererCode = 3;
    app.init();
    setMessageBoxHook(nullptr);

    EXPECT_FALSE(app.isRunning());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Graphics initialization failed");
    EXPECT_EQ(boxes[0].text, "No window handle. [3].");
    // The walk stopped after the failing entry.
    EXPECT_EQ(app.entries, (Journal{"TaskManager", "GameWindow", "Renderer"}));
}

TEST(Startup, EntriesWithoutTheirPartsAreSkipped)
{
    // The seven entries before TaskManager each log one "skipped" line and leave their getters
    // null. TaskManager and GameWindow still start, so the application keeps running.
    DataFolder data(R"(return {
        { name = "CheatManager" },
        { name = "RunScripts" },
        { name = "ParticleManager" },
        { name = "Renderer" },
        { name = "SceneManager" },
        { name = "activateScene", scene = "Scene" },
        { name = "InputHandler" },
        { name = "TaskManager" },
        { name = "GameWindow", width = 1024, height = 768 },
    })");
    std::vector<std::string> lines;
    setLogHook([&](const utf8string& line) { lines.push_back(line.str()); });
    StartApp app(data.root);
    app.init();
    setLogHook(nullptr);
    EXPECT_TRUE(app.isRunning());
    EXPECT_EQ(app.getCheatManager(), nullptr);
    EXPECT_EQ(app.getParticleManager(), nullptr);
    EXPECT_EQ(app.getRenderer(), nullptr);
    EXPECT_EQ(app.getSceneManager(), nullptr);
    EXPECT_EQ(app.getInputHandler(), nullptr);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("skipped") != std::string::npos; }),
              7);
}

TEST(Startup, MissingCoreScriptEndsStartUpWithoutAWindow)
{
    DataFolder data(kMinimal, false);
    StartApp app(data.root);
    // run() rather than init() is used here. Without core.lua it stops before the first entry:
    // nothing is journaled, no window is asked for, and no object factory exists.
    app.run();
    EXPECT_FALSE(app.isRunning());
    EXPECT_TRUE(app.entries.empty());
    EXPECT_TRUE(app.windowSizes.empty());
    EXPECT_EQ(app.getObjectFactory(), nullptr);
}

TEST(Startup, ScriptFunctionsOfTheApplication)
{
    DataFolder data(kMinimal);
    StartApp app(data.root);
    app.init();
    ASSERT_TRUE(app.isRunning());
    LuaVar nxf = app.nxf();
    // A number argument is taken in its string form, so 5 gives "5"; "a/b/c.lua" loses both its
    // folders and its extension.
    EXPECT_EQ(nxf["getFileNameOnly"].toLuaVar().call(5).toString(), "5");
    EXPECT_EQ(nxf["getFileNameOnlyWithoutExtension"].toLuaVar().call("a/b/c.lua").toString(), "c");
    EXPECT_TRUE(nxf["computerName"].isString());
    EXPECT_TRUE(nxf["toNumberString"].isCallable());
    // exitApp clears isRunning at once, with no frame run in between.
    nxf["exitApp"].toLuaVar().call();
    EXPECT_FALSE(app.isRunning());
}

TEST(Startup, DevelopmentEntriesAndSeedsAreRefusedByTheGame)
{
    // The fake clock fixes os::timeStampMs(), so the generator seeded from the clock can be
    // predicted below.
    test::FakeClock clock(5000);
    DataFolder data(R"(return {
        { name = "TaskManager", maxFps = 30, onlyDev = true },
        { name = "TaskManager", maxFps = 60 },
        { name = "Random", seed = { value = 42.9 } },
        { name = "GameWindow", width = 1024, height = 768 },
    })");
    StartApp app(data.root);
    app.init();
    // The onlyDev TaskManager is refused before createSubsystem, so only the second one, at 60
    // fps, is built: 16 ms.
    EXPECT_EQ(app.entries, (Journal{"TaskManager", "Random", "GameWindow"}));
    EXPECT_EQ(app.getTaskManager()->getMinFrameTime(), 16);
    // A seed of 42.9 seeds the same generator as Random(42): the fractional part is dropped.
    EXPECT_EQ(Application::getRandom()->state(), Random(42).state());

    // A development-only seed leaves the clock to seed the generator.
    DataFolder devSeed(R"(return {
        { name = "TaskManager" },
        { name = "Random", seed = { value = 42, onlyDev = true } },
        { name = "GameWindow", width = 1024, height = 768 },
    })");
    StartApp second(devSeed.root);
    second.init();
    // The refused seed leaves the generator seeded from the fake clock's time.
    EXPECT_EQ(Application::getRandom()->state(), Random(os::timeStampMs()).state());
}

TEST(Startup, AGeneratorIsMadeFromTheClockWhenNoEntryMadeOne)
{
    test::FakeClock clock(777);
    // Clearing the generator makes getRandom build one from the clock, here 777. The next call
    // returns the same object. Clearing it again at the end keeps it from leaking into later
    // tests.
    setRandom(nullptr);
    const std::shared_ptr<Random> random = Application::getRandom();
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->state(), Random(777).state());
    EXPECT_EQ(Application::getRandom(), random);
    setRandom(nullptr);
}

TEST(Startup, PartsRegisterTheClassesThatNeedThem)
{
    DataFolder data(R"(return {
        { name = "GameTree" },
        { name = "AnimTree" },
        { name = "Lua", files = { { file = "script/scenes.lua" } } },
        { name = "TaskManager" },
        { name = "GameWindow", width = 1024, height = 768 },
        { name = "SceneManager" },
        { name = "Renderer" },
        { name = "SoundManager" },
        { name = "activateScene", scene = "start" },
        { name = "activateScene", scene = "start" },
    })");
    // The Lua entry runs scenes.lua before the two activateScene entries, so the description of
    // "start" is already there when they run.
    data.write("script/scenes.lua", "scenes = { start = { class = 'Scene' } }");
    StartApp app(data.root);
    app.init();
    ASSERT_TRUE(app.isRunning());

    std::set<std::string> names;
    for (const auto& item : app.nxf()["getCppClassNames"].toLuaVar().call())
        names.insert(item.key.toString().str());
    // The names in the first group do not depend on the entries; the second group appears only
    // because GameTree, SceneManager, Renderer and SoundManager ran.
    const std::set<std::string> expected{
        "AnimTree", "Mask", "Pyro", "DialogPainter", "CorPainter", "Modifier", "ModifierGroup", "ModifierAlpha",
        "ModifierFraction", "ModifierFrame", "ModifierDelay", "ModifierNumberSpinner", "GameNode", "SoundNode",
        "Sprite", "Button", "ButtonURL", "Label", "LabelInput", "LabelLetters", "ParticleEffect", "ScrollPanel",
        "Slider", "Switch", "ToolTipLabel", "TheoraVideo",
        // bound to the parts the entries made
        "Tooltip", "Dialog", "Scene", "SceneTransition", "FadeBlackTransition", "Image", "Font", "PixelShader", "VertexShader", "Stream",
        "Sound"};
    EXPECT_EQ(names, expected);

    ObjectFactory& factory = *app.getObjectFactory();
    auto shared = [&](const char* className) { return factory.createShared(utf8string(className)); };
    EXPECT_NE(std::dynamic_pointer_cast<ResourceImage>(shared("Image")), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ResourceParticle>(shared("Pyro")), nullptr);
    const auto spinner = shared("ModifierNumberSpinner");
    ASSERT_NE(spinner, nullptr);
    // "ModifierNumberSpinner" builds an object whose dynamic type is exactly ModifierFraction.
    EXPECT_EQ(typeid(*spinner), typeid(ModifierFraction));
    const auto sound = std::dynamic_pointer_cast<ResourceSound>(shared("Sound"));
    ASSERT_NE(sound, nullptr);
    // The factory wires each new object to the application's own parts: sounds to its
    // SoundManager, and tooltips to its game tree.
    EXPECT_EQ(sound->getSoundManager(), app.getSoundManager());
    const auto tooltip = std::dynamic_pointer_cast<Tooltip>(shared("Tooltip"));
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->getGameTree(), app.getGameTree());

    // Both activations name one scene, made once from its description in "scenes" and waiting to
    // be switched to.
    SceneManager* scenes = app.getSceneManager();
    ASSERT_NE(scenes, nullptr);
    const SmartPtr<Scene> pending = scenes->getPendingScene();
    ASSERT_TRUE(pending);
    // The second activation of "start" reuses the scene the first one made, so the manager holds
    // one scene.
    EXPECT_EQ(scenes->getScenes().size(), 1u);
    EXPECT_EQ(pending.get(), scenes->findScene("start").get());
    EXPECT_EQ(pending->getName(), "start");
    EXPECT_EQ(pending->getSceneManager(), scenes);
    EXPECT_EQ(pending->getParent(), scenes->getScenesNode());
}

TEST(Startup, ResourceEntryReadsTheCompiledListBeforeThePlainOne)
{
    struct Case {
        const char* compiled;   // the compiled list's text, or null for no such file
        bool compiledRead;
    };
    // A compiled list that parses is read together with the localized one, and the plain list is
    // skipped. A list that does not parse, such as the unclosed "resourceList = {", counts the
    // same as a missing file: then only the plain list is read.
    for (const Case& c : {Case{"resourceList = {{class = 'Lua', file = 'script/c.lua', sections = 'default'}}", true},
                          Case{"resourceList = {", false}, Case{nullptr, false}}) {
        DataFolder data(R"(return {
            { name = "TaskManager" },
            { name = "ResourceManager", compiledFile = "script/compiled.lua",
              localizedCompiledFile = "script/localized.lua", file = "script/plain.lua" },
            { name = "RunScripts" },
            { name = "GameWindow", width = 1024, height = 768 },
        })");
        if (c.compiled)
            data.write("script/compiled.lua", c.compiled);
        data.write("script/localized.lua", "resourceList = {{class = 'Lua', file = 'script/l.lua'}}");
        data.write("script/plain.lua", "resourceList = {{class = 'Lua', file = 'script/p.lua'}}");
        // Each script appends its own letter to `ran`, so the result shows which scripts
        // RunScripts ran and in what order: "cl" or "p".
        for (const char* name : {"c", "l", "p"})
            data.write(std::string("script/") + name + ".lua", std::string("ran = (ran or '') .. '") + name + "'");
        StartApp app(data.root);
        app.init();
        ASSERT_NE(app.getResourceManager(), nullptr);
        EXPECT_EQ(app.getLuaState()->getGlobals()["ran"].toString(), c.compiledRead ? "cl" : "p")
            << (c.compiled ? c.compiled : "no compiled list");
    }
}

TEST(Startup, DataGathererEntryStartsItsSession)
{
    DataFolder data(R"(return {
        { name = "TaskManager" },
        { name = "DataGatherer", datagatherUrl = "no address", uploadInterval = 60.7 },
        { name = "GameWindow", width = 1024, height = 768 },
    })");
    StartApp app(data.root);
    app.init();
    DataGatherer* gatherer = app.getDataGatherer();
    ASSERT_NE(gatherer, nullptr);
    // The upload address is taken from the entry verbatim. The session data defaults to English
    // and marks the session as in game.
    EXPECT_EQ(gatherer->getUploader()->getAddress(), "no address");
    LuaVar settings = gatherer->getSettingsData();
    EXPECT_EQ(settings["language"].toString(), "English");
    EXPECT_TRUE(settings["ingame"].isTrue());
}

TEST(Startup, ASecondCopyStopsAtItsInstanceCheck)
{
    // `first` claims the single instance for "startup-twice" and holds the claim for the whole
    // test. Its false result is the case in which no other copy is running.
    Application first;
    first.setName("startup-twice");
    ASSERT_FALSE(first.checkSingleInstance());
    DataFolder data(R"(return {
        { name = "Application", gameId = "startup-twice" },
        { name = "CheckInstance" },
        { name = "TaskManager" },
        { name = "GameWindow", width = 1024, height = 768 },
    })");
    StartApp second(data.root);
    std::vector<std::string> lines;
    setLogHook([&](const utf8string& line) { lines.push_back(line.str()); });
    second.init();
    setLogHook(nullptr);
    EXPECT_FALSE(second.isRunning());
    // The walk stops at CheckInstance: no later entry runs and no window is asked for.
    EXPECT_EQ(second.entries, (Journal{"Application", "CheckInstance"}));
    EXPECT_TRUE(second.windowSizes.empty());
    // Handing over is no failure: one line says so, and the exit status stays 0.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("Another copy") != std::string::npos; }),
              1);
    EXPECT_EQ(second.getExitCode(), 0);
}

TEST(Startup, AFailedHardwareCheckEndsStartUp)
{
    DataFolder data(R"(return {
        { name = "Application" },
        { name = "HardwareCheck", usingBuffering = 1 },
        { name = "TaskManager" },
        { name = "GameWindow", width = 1024, height = 768 },
    })");
    StartApp app(data.root);
    // A failing hardware check ends the walk right after the HardwareCheck entry, with exit code
    // 1. The entry's `usingBuffering = 1` reaches the check as true.
    app.hardwareFits = false;
    app.init();
    EXPECT_FALSE(app.isRunning());
    EXPECT_EQ(app.hardwareChecks, std::vector<bool>{true});
    EXPECT_EQ(app.entries, (Journal{"Application", "HardwareCheck"}));
    EXPECT_EQ(app.getExitCode(), 1);
    // An entry without a game id leaves the application without a name.
    EXPECT_EQ(app.getName(), "");
}
