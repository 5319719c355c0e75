// The program on the built data folder, in process: its application script builds the engine,
// the demo script puts sprites on the game tree, frames run through the real renderer on the
// off-screen window, and the back buffer shows the sprites where the script put them.
#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/Files.h"
#include "engine/app/Formatting.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/app/PlatformUtils.h"
#include "engine/app/GameSettings.h"
#include "engine/app/PlayerManager.h"
#include "engine/render/Clipping.h"
#include "engine/render/DialogPainter.h"
#include "engine/render/Renderer.h"
#include "engine/render/d3d9/RendererD3D.h"
#include "engine/app/InputHandler.h"
#include "engine/app/Task.h"
#include "engine/media/ParticleEffect.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundManager.h"
#include "engine/media/TheoraData.h"
#include "engine/media/TheoraVideo.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "engine/resources/Scrambler.h"
#include "engine/script/LuaDataReader.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaState.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/LabelInput.h"
#include "engine/widgets/LabelLetters.h"
#include "platform/window/VirtualKeys.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Switch.h"
#include "engine/widgets/Tooltip.h"
#include "platform/window/WindowEvent.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/audio/Audio.h"
#include "support/OffscreenRenderer.h"
#include "game/objects/Object.h"
#include "game/level/Event.h"
#include "game/level/Layer.h"
#include "game/objects/Area.h"
#include "game/objects/Character.h"
#include "game/objects/Desk.h"
#include "game/objects/Grid.h"
#include "game/objects/Queue.h"
#include "game/objects/SpriteExt.h"
#include "game/feedback/Hints.h"
#include "game/feedback/LoveMoment.h"
#include "game/progress/CorPlayer.h"
#include "game/progress/CorTrophyManager.h"
#include "game/dialogs/DayCards.h"
#include "game/dialogs/DialogCredits.h"
#include "game/dialogs/DialogExtrava.h"
#include "game/dialogs/DialogHelp.h"
#include "game/dialogs/DialogHint.h"
#include "game/dialogs/DialogLevelDone.h"
#include "game/dialogs/DialogPlayerSelect.h"
#include "game/dialogs/DialogSettings.h"
#include "game/dialogs/DialogShiftCards.h"
#include "game/dialogs/DialogShopItem.h"
#include "game/dialogs/DialogStamboom.h"
#include "game/dialogs/DialogUpsell.h"
#include "game/dialogs/DialogYesNo.h"
#include "game/dialogs/EpisodeDialog.h"
#include "game/dialogs/LoveMomentDialog.h"
#include "game/feedback/EventBar.h"
#include "game/feedback/EventObject.h"
#include "game/progress/EndLevelInfo.h"
#include "game/restaurant/Chair.h"
#include "game/restaurant/Counter.h"
#include "game/restaurant/Hero.h"
#include "game/restaurant/Mirel.h"
#include "game/restaurant/Room.h"
#include "game/restaurant/StationaryCharacter.h"
#include "game/restaurant/Table.h"
#include "game/shell/CalendarScene.h"
#include "game/shell/CorApp.h"
#include "game/shell/DaySprite.h"
#include "game/shell/SceneGame.h"
#include "game/feedback/BalloonDialog.h"
#include "game/orders/IngredientButton.h"
#include "game/orders/OrderBalloon.h"
#include "game/shell/SceneScrapBooks.h"
#include "game/shell/SceneTrophy.h"
#include "game/shell/SwipeSprite.h"
#include "game/orders/Tray.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/dialogs/DialogShiftCards.h"
#include "game/shift/CorLevel.h"
#include "game/level/Level.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/WorkTask.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>
#include "support/TestPaths.h"

using namespace NX2;
namespace audio = NX2::audio;
namespace fs = std::filesystem;

namespace {

// The program as main() makes it, started from the given data folder on a fixed screen.
// Whether the video decoder's library is mapped into this process.
bool videoDecoderLoaded()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libtheoradec") != std::string::npos)
            return true;
    return false;
}

class DemoApp : public CorApp {
public:
    explicit DemoApp(const fs::path& dataFolder) : m_folder(dataFolder.string()) { setInstance(this); }
    ~DemoApp() override { setInstance(nullptr); }

protected:
    utf8string getExecutableFolder() const override { return m_folder; }
    // The window is then exactly the 1024 x 768 the script asks for, one pixel per unit.
    void getScreenSize(int& width, int& height) const override
    {
        width = screenWidth;
        height = screenWidth > 1400 ? 1080 : 1024;
    }

public:
    // The primary screen's width the program sees; a test that wants a small screen sets it.
    static inline int screenWidth = 1920;
    void setDataGatherer(const std::shared_ptr<DataGatherer>& gatherer) { m_dataGatherer = gatherer; }

private:
    utf8string m_folder;
};

struct Rgb {
    int r, g, b;
};

// A press and release of the left button at a window pixel, as the window delivers them.
void clickAt(Application& app, int x, int y)
{
    for (const platform::EventKind kind : {platform::EventKind::MouseDown, platform::EventKind::MouseUp}) {
        platform::WindowEvent event;
        event.kind = kind;
        event.button = platform::ButtonLeft;
        event.heldButtons = kind == platform::EventKind::MouseDown ? uint32_t(platform::ButtonLeft) : 0u;
        event.x = x;
        event.y = y;
        app.getGameWindow()->windowProc(event);
    }
}

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class Frame {
public:
    explicit Frame(Renderer& renderer) : m_back(renderer) {}

    int width() const { return m_back.width(); }
    int height() const { return m_back.height(); }
    Rgb at(int x, int y) const
    {
        const uint32_t p = m_back.at(x, y);
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }

    // Each channel within a few steps: blending and filtering round differently between drivers.
    ::testing::AssertionResult shows(int x, int y, Rgb expected) const
    {
        const Rgb actual = at(x, y);
        if (std::abs(actual.r - expected.r) <= 3 && std::abs(actual.g - expected.g) <= 3 &&
            std::abs(actual.b - expected.b) <= 3)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual << ", expected "
                                             << expected;
    }

    // Some pixel of the box [x0, x1) × [y0, y1) within a few steps of the colour (text has no
    // fixed pixel to sample).
    bool showsSomewhere(int x0, int y0, int x1, int y1, Rgb expected) const
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (shows(x, y, expected))
                    return true;
        return false;
    }

private:
    NX2Test::BackBufferCopy m_back;
};

// Runs the program on a copy of the built data folder (edited by the test first when it wants)
// for a few frames, ended by the demo's own frame count, and keeps the last frame and the log.
class DemoRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "nx2demo-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::copy(fs::path(NX2Test::binaryDir()) / "data", m_root, fs::copy_options::recursive);
        m_saved = fs::current_path();
        // Most tests look at the engine's showcase: the program starts on it in place of the
        // publisher's picture (the last script to run names it the first scene).
        if (showcaseFirst)
            append("script/demoDialogs.lua", "scenes.splash = scenes.egg");
    }

    void TearDown() override
    {
        setLogHook({});
        unsetenv("NX2_DEMO_FRAMES");
        fs::current_path(m_saved);
        fs::remove_all(m_root);
    }

    void append(const std::string& relative, const std::string& text)
    {
        std::ofstream(m_root / relative, std::ios::app) << "\n" << text << "\n";
    }

    // True when the program started and ran its frames to the demo's exit. beforeLoop sees the
    // started program (to inject input), afterLoop the program after its last frame.
    bool run(int frames, const std::function<void(Application&)>& beforeLoop = {},
             const std::function<void(Application&)>& afterLoop = {})
    {
        setenv("NX2_DEMO_FRAMES", std::to_string(frames).c_str(), 1);
        setLogHook([this](const utf8string& message) { logged += message.str(); });
        DemoApp app(m_root);
        app.init();
        if (!app.isRunning() || !app.getRenderer())
            return false;
        if (beforeLoop)
            beforeLoop(app);
        app.mainLoop();
        if (afterLoop)
            afterLoop(app);
        frame = std::make_unique<Frame>(*app.getRenderer());
        app.shutdown();
        app.finish();
        return true;
    }

    std::unique_ptr<Frame> frame;
    std::string logged;
    bool showcaseFirst = true;
    fs::path m_root;

private:
    fs::path m_saved;
};

const Rgb kBackground{32, 32, 48};
const Rgb kLight{240, 240, 240};
const Rgb kWhite{255, 255, 255};
const Rgb kTeal{32, 128, 160};
const Rgb kPurple{96, 48, 144};
// Frames enough for a change of scene, through the demo's fade too (every frame lasts 16 ms or more).
constexpr int kSceneChangeFrames = 150;

// The text of the demo scene's click counter; "(no label)" without one.
std::string clickCountText(Application& app)
{
    Label* label = app.getGameTree()->findChild<Label>("demoClickCount");
    return label ? label->getText().str() : std::string("(no label)");
}

std::string currentSceneName(Application& app)
{
    SceneManager* scenes = app.getSceneManager();
    const SmartPtr<Scene> scene = scenes ? scenes->getCurrentScene() : SmartPtr<Scene>();
    return scene ? scene->getName().str() : std::string("(none)");
}

platform::WindowEvent mouseEvent(platform::EventKind kind, int x, int y)
{
    platform::WindowEvent event;
    event.kind = kind;
    event.button = kind == platform::EventKind::MouseMove ? 0u : uint32_t(platform::ButtonLeft);
    event.heldButtons = kind == platform::EventKind::MouseDown ? uint32_t(platform::ButtonLeft) : 0u;
    event.x = x;
    event.y = y;
    return event;
}

TEST_F(DemoRun, BackBufferShowsTheDemoSpritesWhereTheScriptPutThem)
{
    std::string scene, clicks;
    ASSERT_TRUE(run(5, {}, [&](Application& app) {
        scene = currentSceneName(app);
        clicks = clickCountText(app);
    })) << logged;
    // The game starts on the scene "splash" of the table "scenes".
    EXPECT_EQ(scene, "splash");
    EXPECT_EQ(clicks, "Not clicked yet");
    ASSERT_EQ(frame->width(), 1024);
    ASSERT_EQ(frame->height(), 768);

    // The plain checker from its top-left corner (32, 32), cells of 16.
    EXPECT_TRUE(frame->shows(40, 40, kLight));
    EXPECT_TRUE(frame->shows(56, 40, kTeal));
    EXPECT_TRUE(frame->shows(40, 56, kTeal));
    EXPECT_TRUE(frame->shows(28, 40, kBackground));

    // Turned 45 degrees about (200, 100): a diamond reaching 45 pixels out along the axes.
    EXPECT_TRUE(frame->shows(228, 128, kBackground));
    EXPECT_FALSE(frame->shows(240, 100, kBackground));

    // Button frames: the green first at full alpha, the orange second at half over the background.
    EXPECT_TRUE(frame->shows(368, 56, {48, 160, 80}));
    EXPECT_TRUE(frame->shows(368, 116, {128, 80, 40}));

    // The character added onto a dark cell of the doubled checker.
    EXPECT_TRUE(frame->shows(552, 136, {128, 176, 255}));

    // The window's clip rectangle: heads show below its top edge only, the third character's
    // body only left of its right edge; the checker itself is whole.
    EXPECT_TRUE(frame->shows(100, 304, kLight));
    EXPECT_TRUE(frame->shows(136, 310, kPurple));
    EXPECT_TRUE(frame->shows(136, 282, kBackground));
    EXPECT_TRUE(frame->shows(210, 380, kPurple));
    EXPECT_TRUE(frame->shows(250, 380, kBackground));

    // Labels: the title's fill tinted gold over its black outline, the wrapped paragraph's three
    // lines white, and nothing of the truncated line past its width.
    EXPECT_TRUE(frame->showsSomewhere(32, 486, 480, 540, {255, 217, 77}));
    EXPECT_TRUE(frame->showsSomewhere(32, 486, 480, 540, {0, 0, 0}));
    for (int line = 0; line < 3; ++line)
        EXPECT_TRUE(frame->showsSomewhere(520, 488 + 28 * line, 920, 512 + 28 * line, kWhite)) << line;
    EXPECT_FALSE(frame->showsSomewhere(334, 700, 400, 730, kWhite));
}

// The window takes its full-screen state (from the settings) before the device is made: the
// first frames need no new device.
TEST_F(DemoRun, TheFirstFramesNeedNoNewDevice)
{
    uint64_t resets = 1;
    bool fullscreen = false;
    ASSERT_TRUE(run(3, {}, [&](Application& app) {
        auto* renderer = dynamic_cast<RendererD3D*>(app.getRenderer());
        ASSERT_TRUE(renderer && renderer->getDevice());
        resets = renderer->getDevice()->counters().resets;
        fullscreen = app.getGameWindow()->isFullscreen();
    })) << logged;
    EXPECT_TRUE(fullscreen) << "a first start shows full screen";
    EXPECT_EQ(resets, 0u);
}

TEST_F(DemoRun, ScriptErrorsAreLoggedAndTheProgramRunsOn)
{
    // A failing line at the end of the demo script, and a sprite whose every tick fails.
    append("script/demoScene.lua", R"(
local failing = gameTree:newChild{ class = "Sprite" }
failing.onTick = function() error("tick handler fails") end
undefinedDemoFunction())");
    ASSERT_TRUE(run(5)) << logged;

    EXPECT_NE(logged.find("undefinedDemoFunction"), std::string::npos) << logged;
    EXPECT_NE(logged.find("tick handler fails"), std::string::npos) << logged;
    // What the script made before the error is drawn.
    EXPECT_TRUE(frame->shows(40, 40, kLight));
}

TEST_F(DemoRun, APressAndReleaseOnTheDemoButtonCountsOnItsLabel)
{
    // The button's middle, in window pixels (one a unit). The scene is built in the first frame,
    // before the input handler takes the press.
    std::string after;
    ASSERT_TRUE(run(5,
        [&](Application& app) {
            app.getGameWindow()->windowProc(mouseEvent(platform::EventKind::MouseDown, 144, 616));
            app.getGameWindow()->windowProc(mouseEvent(platform::EventKind::MouseUp, 144, 616));
        },
        [&](Application& app) { after = clickCountText(app); }))
        << logged;
    EXPECT_EQ(after, "Clicked 1 time");
}

// The scroll panel's bar and the fader taken by presses on their tracks: the panel's column scrolls
// to its end, cut at the panel's top edge, and the checker fades to half.
TEST_F(DemoRun, PressesOnTheScrollBarAndTheFaderMoveTheirValues)
{
    auto mouse = [](platform::EventKind kind, int x, int y) {
        platform::WindowEvent event;
        event.kind = kind;
        event.button = platform::ButtonLeft;
        event.heldButtons = kind == platform::EventKind::MouseDown ? uint32_t(platform::ButtonLeft) : 0u;
        event.x = x;
        event.y = y;
        return event;
    };
    ASSERT_TRUE(run(5, [&](Application& app) {
        GameWindow* window = app.getGameWindow();
        window->windowProc(mouse(platform::EventKind::MouseDown, 1004, 748));
        window->windowProc(mouse(platform::EventKind::MouseUp, 1004, 748));
        window->windowProc(mouse(platform::EventKind::MouseDown, 740, 304));
        window->windowProc(mouse(platform::EventKind::MouseUp, 740, 304));
    })) << logged;

    // The last character's body; the third's head below the panel's top edge and not above it.
    EXPECT_TRUE(frame->shows(934, 732, kPurple)) << logged;
    EXPECT_TRUE(frame->shows(934, 600, kPurple));
    EXPECT_TRUE(frame->shows(934, 592, kBackground));
    // A light cell of the checker at alpha 0.5 over the background.
    EXPECT_TRUE(frame->shows(884, 276, {136, 136, 144}));
}

// The "0" key fires the scene button: the program goes from the demo scene to the kitchen.
TEST_F(DemoRun, AnInjectedKeyShowsTheSecondScene)
{
    auto key = [](platform::EventKind kind) {
        platform::WindowEvent event;
        event.kind = kind;
        event.virtualKey = '0';
        return event;
    };
    std::string scene;
    std::vector<std::string> animations;
    std::vector<std::string> cooks;
    bool flipped = false;
    int flourShown = -1, flourFrame = -1;
    bool onionsFound = false;
    std::string idle;
    ASSERT_TRUE(run(kSceneChangeFrames,
        [&](Application& app) {
            app.getGameWindow()->windowProc(key(platform::EventKind::KeyDown));
            app.getGameWindow()->windowProc(key(platform::EventKind::KeyUp));
        },
        [&](Application& app) {
            scene = currentSceneName(app);
            for (const char* name : {"plate round", "bell blink", "sign frames", "fly wave"})
                if (AnimTree::find(name))
                    animations.push_back(name);
            const SmartPtr<Scene> shown = app.getSceneManager()->getCurrentScene();
            cooks.clear();
            for (const char* name : {"walking cook", "happy cook", "turning cook"}) {
                const auto* cook = shown ? shown->findChild<SpriteExt>(name) : nullptr;
                cooks.push_back(cook ? cook->getAnimationFull().str() : "(none)");
                flipped = cook && cook->isFlipHorizontal();
            }
            if (auto* flour = shown ? shown->findChild<Object>("flour crate") : nullptr) {
                flourShown = flour->getStock().value;
                const auto& pips = flour->getStockIndicator();
                flourFrame = pips && pips->getImage() && pips->getFrameCount() == 6 ? pips->getFrame() : -1;
            }
            onionsFound = shown && shown->findChild<Object>("onion crate");
            if (const auto* cook = shown ? shown->findChild<Object>("idle cook") : nullptr)
                idle = cook->getAnimationFull().str();
        }))
        << logged;
    // The kitchen's level objects: the flour's pips show its displayed stock, and the cook at rest
    // plays an idle animation it can show.
    EXPECT_GE(flourShown, 0);
    EXPECT_EQ(flourFrame, flourShown);
    EXPECT_TRUE(onionsFound);
    EXPECT_TRUE(idle == "cook_walk" || idle == "cook_right") << idle;
    // The kitchen's cooks chose their pictures by name: plain, with their mood, and mirrored.
    EXPECT_EQ(cooks, (std::vector<std::string>{"cook_walk", "cook_walk_happy", "cook_right"}));
    EXPECT_TRUE(flipped);
    EXPECT_EQ(scene, "kitchen");
    // The kitchen's sprites were animated from descriptions in the scene's own root.
    EXPECT_EQ(animations.size(), 4u);
    // The kitchen's wall where the demo showed its background.
    EXPECT_TRUE(frame->shows(10, 300, {89, 51, 31}));
    // The floor's walk grid: an open cell and a closed one.
    EXPECT_TRUE(frame->shows(712, 592, {217, 204, 166}));
    EXPECT_TRUE(frame->shows(736, 616, {77, 51, 38}));
}

// The application installs the tooltip from its "Tooltip" entry: resting the mouse on the wooden
// dialog's button shows its text in front of the scenes after the delay.
TEST_F(DemoRun, TheMouseRestingOnTheCoverButtonShowsItsTooltip)
{
    bool shown = false;
    std::string text;
    float x = 0, y = 0;
    bool taskAfterInput = false, listening = false;
    ASSERT_TRUE(run(90,
        [&](Application& app) {
            app.getGameWindow()->windowProc(mouseEvent(platform::EventKind::MouseMove, 940, 210));
        },
        [&](Application& app) {
            Tooltip* tooltip = app.getTooltip();
            ASSERT_NE(tooltip, nullptr);
            const auto& tasks = app.getTaskManager()->getTasks();
            for (size_t i = 0; i + 1 < tasks.size(); ++i)
                if (tasks[i].get() == static_cast<iTask*>(app.getInputHandler()))
                    taskAfterInput = tasks[i + 1].get() == static_cast<iTask*>(tooltip);
            listening = app.getInputHandler()->isRegistered(tooltip);
            Sprite* renderer = tooltip->getRenderer();
            ASSERT_NE(renderer, nullptr);
            shown = renderer->isVisible() && renderer->getParent() == app.getGameTree() &&
                    app.getGameTree()->getLastChild() == renderer;
            if (auto* label = dynamic_cast<Label*>(renderer))
                text = label->getText().str();
            x = renderer->getX();
            y = renderer->getY();
        }))
        << logged;
    EXPECT_TRUE(taskAfterInput);
    EXPECT_TRUE(listening);
    EXPECT_TRUE(shown);
    EXPECT_EQ(text, "Close the diner for the night");
    // Below the pointer (at 420 units, two to a window pixel), pushed left off the right edge; the
    // label's pale yellow fill around its text.
    EXPECT_FLOAT_EQ(y, 444.0f);
    const int left = static_cast<int>(x) / 2, top = static_cast<int>(y) / 2;
    EXPECT_TRUE(frame->showsSomewhere(left - 1, top - 1, left + 4, top + 4, {255, 255, 225}));
    // Drawn at the size of the scene's own text (the window is twice the scene's layout): two lines
    // of it reach some 50 pixels down, and the box ends at the window's right edge, not past it.
    EXPECT_TRUE(frame->shows(left + 2, top + 50, {255, 255, 225}));
    EXPECT_TRUE(frame->shows(1022, top + 4, {255, 255, 225}));
    EXPECT_LT(left, 1024 - 200);
}

// The demo's ambience, read from the silent output's mix; minimising the window silences it. The
// button's click loads its sound beside the ambience's.
TEST_F(DemoRun, AmbienceIsInTheMixUntilTheWindowIsMinimised)
{
    audio::setOutputMaker([] { return audio::makeSilentOutput(); });
    int loudest = 0, lastLoud = 0, samples = 0;
    const auto press = [](Application& app) { clickAt(app, 144, 616); };
    ASSERT_TRUE(run(5, press, [&](Application& app) {
        // The showcase's video sounds at its own absolute level, which the window's muting leaves.
        if (auto* video = app.getGameTree()->findChild<TheoraVideo>("demoVideo"))
            video->stop();
        samples = audio::liveSamples();
        std::vector<int16_t> mix(2 * 4410);
        audio::pull(mix.data(), 4410);
        for (int16_t v : mix)
            loudest = std::max(loudest, std::abs(static_cast<int>(v)));
        app.getGameWindow()->setMinimised(true);
        app.sendMessage(Message(MSG_MINIMIZED));
        audio::pull(mix.data(), 4410);
        for (size_t i = mix.size() / 2; i < mix.size(); ++i)
            lastLoud = std::max(lastLoud, std::abs(static_cast<int>(mix[i])));
    })) << logged;
    audio::setOutputMaker(nullptr);
    EXPECT_EQ(samples, 2);
    EXPECT_GT(loudest, 500);
    EXPECT_EQ(lastLoud, 0);
    EXPECT_FALSE(audio::isRunning());
}

// The showcase's video at half size from (250, 250): its colour blocks where the script put it,
// the white bar at the strip's right end once its three seconds are over (the last picture stays),
// and its tone in the silent output's mix (nothing pulled the sound during the run, so the mix
// starts from the sound's beginning).
TEST_F(DemoRun, TheShowcaseVideoShowsItsBlocksKeepsItsLastPictureAndSoundsItsTone)
{
    audio::setOutputMaker([] { return audio::makeSilentOutput(); });
    // The decoder is opened by the first video made (it may be open from an earlier test).
    bool decoderLoaded = false;
    int loudest = 0;
    bool playing = false, picturesEnded = false;
    ASSERT_TRUE(run(260, {}, [&](Application& app) {
        const auto* video = app.getGameTree()->findChild<TheoraVideo>("demoVideo");
        playing = video && video->getData() && video->getData()->hasTheora() && video->getData()->hasVorbis();
        picturesEnded = playing && video->getData()->isVideoEnded();
        decoderLoaded = videoDecoderLoaded();
        // The ambience goes first: the mix then holds the video's sound alone.
        app.getSoundManager()->stopAllLoops();
        std::vector<int16_t> mix(2 * 4410);
        audio::pull(mix.data(), 4410);
        for (size_t i = mix.size() / 2; i < mix.size(); ++i)
            loudest = std::max(loudest, std::abs(static_cast<int>(mix[i])));
    })) << logged;
    audio::setOutputMaker(nullptr);
    EXPECT_TRUE(decoderLoaded);
    EXPECT_TRUE(playing);
    EXPECT_TRUE(picturesEnded);
    EXPECT_GT(loudest, 2000);

    // Studio-range colours of the generator's blocks, through the playback's conversion.
    struct Block {
        uint8_t y, cb, cr;
    };
    const Block blocks[8] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {210, 16, 146},
                             {170, 166, 16}, {106, 202, 222}, {235, 128, 128}, {126, 128, 128}};
    const auto near = [&](int x, int y, uint32_t argb) {
        const Rgb c = frame->at(x, y);
        const Rgb e{static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                    static_cast<int>(argb & 0xFF)};
        return ::testing::AssertionResult(std::abs(c.r - e.r) <= 12 && std::abs(c.g - e.g) <= 12 &&
                                          std::abs(c.b - e.b) <= 12)
               << "pixel (" << x << ", " << y << ") is " << c << ", expected " << e;
    };
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(near(270 + 40 * (i % 4), 270 + 40 * (i / 4),
                         TheoraData::convertPixel(blocks[i].y, blocks[i].cb, blocks[i].cr)))
            << i;
    // The bar stands at the strip's right end in the last picture, the strip dark elsewhere.
    int bar = -1;
    for (int x = 250; x < 410 && bar < 0; ++x)
        if (near(x, 350, TheoraData::convertPixel(235, 128, 128)))
            bar = x;
    EXPECT_GE(bar, 398);
    EXPECT_TRUE(near(300, 350, TheoraData::convertPixel(40, 128, 128)));
}

// Typing reaches the focused name field through the window; the sign's letters stand as sprites
// that its script step turns.
TEST_F(DemoRun, TheNameFieldTakesTypingAndTheSignsLettersWobble)
{
    auto key = [](platform::EventKind kind, uint32_t virtualKey, uint32_t character = 0) {
        platform::WindowEvent event;
        event.kind = kind;
        event.virtualKey = virtualKey;
        event.codePoint = character;
        return event;
    };
    std::string text;
    int letters = 0, turned = 0;
    ASSERT_TRUE(run(5,
        [&](Application& app) {
            GameWindow* window = app.getGameWindow();
            window->windowProc(key(platform::EventKind::KeyDown, platform::vk::End));
            window->windowProc(key(platform::EventKind::KeyUp, platform::vk::End));
            window->windowProc(key(platform::EventKind::Character, 0, '!'));
        },
        [&](Application& app) {
            auto* field = app.getGameTree()->findChild<LabelInput>("demoNameField");
            text = field ? field->getText().str() : "(no field)";
            auto* sign = app.getGameTree()->findChild<LabelLetters>("demoSoup");
            GameNode* container = sign ? sign->getContainer() : nullptr;
            for (GameNode* letter = container ? container->getFirstChild() : nullptr; letter;
                 letter = letter->getSibling()) {
                ++letters;
                if (static_cast<Sprite*>(letter)->getRotation() != 0.0f)
                    ++turned;
            }
        }))
        << logged;
    EXPECT_EQ(text, "Chef!");
    EXPECT_GT(letters, 0);
    EXPECT_GT(turned, 0);
}

// ---- the game's start: the publisher's picture, then the main menu --------------------------

// The program as it ships: it starts on the splash. Frames are stepped by the test, 50 ms each,
// so that it can look at the screen on the way.
// A point of the window, in window pixels.
struct Pixel {
    int x, y;
};

class GameStartRun : public DemoRun {
protected:
    GameStartRun() { showcaseFirst = false; }

    void TearDown() override
    {
        if (app) {
            app->shutdown();
            app->finish();
            app.reset();
        }
        if (!playerFile.empty())
            fs::remove(playerFile);
        audio::setOutputMaker(nullptr);
        DemoRun::TearDown();
    }

    // Started with a player list of the given profiles (Lua table bodies); none when empty. The
    // program's folder is the data copy unless given.
    void start(const std::string& profiles, const fs::path& programFolder = fs::path())
    {
        // The episode card holds the level's input back for its first seconds; runs about the
        // shift itself go without it.
        if (!episodeCard)
            append("script/album.lua", "dialogs.episode = nil");
        // So do the first day's lessons, whose tips hold the shift while they stand.
        if (!lessons)
            append("script/album.lua", "firstDayLessons = nil");
        audio::setOutputMaker([] { return audio::makeSilentOutput(); });
        setLogHook([this](const utf8string& message) { logged += message.str(); });
        app = std::make_unique<DemoApp>(programFolder.empty() ? m_root : programFolder);
        // The saved-data folder is the game's (named by the application script's gameId).
        app->setName("Restaurant");
        playerFile = (fs::path(getSavedDataDir().str()) / "players.dtt").string();
        fs::remove(playerFile);
        if (!registry.empty()) {
            std::string text = registry;
            scrambleBuffer(text.data(), static_cast<int64_t>(text.size()));
            std::ofstream(fs::path(getSavedDataDir().str()) / "registry.lua", std::ios::binary) << text;
        }
        if (!profiles.empty()) {
            std::string text = "playerManager = { players = {" + profiles + "} }";
            scrambleBuffer(text.data(), static_cast<int64_t>(text.size()));
            std::ofstream(playerFile, std::ios::binary) << text;
        }
        app->init();
        ASSERT_TRUE(app->isRunning()) << logged;
        ASSERT_NE(app->getRenderer(), nullptr);
    }

    // The program ended as a player ends it, and started again on the same saved data.
    void restart()
    {
        app->shutdown();
        app->finish();
        app.reset();
        app = std::make_unique<DemoApp>(m_root);
        app->setName("Restaurant");
        app->init();
        ASSERT_TRUE(app->isRunning()) << logged;
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            app->getTaskManager()->runTasks(50);
    }

    // Frames until the scene of that name is on screen with no transition running (at most limit).
    bool runUntilShown(const char* name, int limit)
    {
        SceneManager* scenes = app->getSceneManager();
        for (int i = 0; i < limit; ++i) {
            const SmartPtr<Scene>& shown = scenes->getCurrentSceneOrTransition();
            if (shown && shown->getName() == name && shown->getState() == SCENE_ACTIVE && !scenes->getPendingScene())
                return true;
            frames(1);
        }
        return false;
    }

    Frame look() { return Frame(*app->getRenderer()); }

    // The current restaurant level once the demo script has fired at least count of its triggers
    // (at most 600 frames of 20 ms); null when it never did.
    CorLevel* runUntilTriggersFired(int count)
    {
        for (int i = 0; i < 600; ++i) {
            auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
            const LuaVar list = level ? level->getLuaTable()["fired"].toLuaVar() : LuaVar();
            if (list.isTable() && list.length() >= count)
                return level;
            app->getTaskManager()->runTasks(20);
        }
        return nullptr;
    }

    void mouse(platform::EventKind kind, int x, int y) { app->getGameWindow()->windowProc(mouseEvent(kind, x, y)); }

    void key(platform::EventKind kind, uint32_t virtualKey, uint32_t character = 0)
    {
        platform::WindowEvent event;
        event.kind = kind;
        event.virtualKey = virtualKey;
        event.codePoint = character;
        app->getGameWindow()->windowProc(event);
    }

    void press(uint32_t virtualKey)
    {
        key(platform::EventKind::KeyDown, virtualKey);
        key(platform::EventKind::KeyUp, virtualKey);
    }

    // Typed a character a frame.
    void type(const std::u32string& text)
    {
        for (const char32_t letter : text) {
            key(platform::EventKind::Character, 0, static_cast<uint32_t>(letter));
            frames(1);
        }
    }

    // Move, press and let go over one point, a frame after each.
    void click(Pixel p)
    {
        mouse(platform::EventKind::MouseMove, p.x, p.y);
        frames(1);
        mouse(platform::EventKind::MouseDown, p.x, p.y);
        frames(1);
        mouse(platform::EventKind::MouseUp, p.x, p.y);
        frames(1);
    }

    // The shift's top button, and yes to the question it asks before it leaves the day.
    void leaveForTheCalendar(Scene& game)
    {
        auto* button = game.findChild<Button>("calendar");
        ASSERT_NE(button, nullptr);
        const PointF at = button->getScreenCenter();
        click({static_cast<int>(at.x / 2.0f), static_cast<int>(at.y / 2.0f)});
        Button* yes = nullptr;
        for (int i = 0; i < 120 && !yes; ++i) {
            const SmartPtr<Dialog> question = game.findDialog("TEXT_GOTO_CALENDAR");
            if (question && question->isChildrenInputActive() && question->getFullColor().alpha >= 1.0f)
                yes = question->findChild<Button>("BUTTON_YES");
            else
                frames(1);
        }
        ASSERT_NE(yes, nullptr) << "the top button asks before it leaves the day";
        const PointF middle = yes->getScreenCenter();
        click({static_cast<int>(middle.x / 2.0f), static_cast<int>(middle.y / 2.0f)});
    }

    // The loudest sample of the next tenth of a second of the silent output's mix.
    int loudestOfNextMix()
    {
        std::vector<int16_t> mix(2 * 4410);
        audio::pull(mix.data(), 4410);
        int loudest = 0;
        for (int16_t v : mix)
            loudest = std::max(loudest, std::abs(static_cast<int>(v)));
        return loudest;
    }

    std::unique_ptr<DemoApp> app;
    std::string playerFile;
    // When set, the settings the program starts with (the saved registry's text).
    std::string registry;
    bool episodeCard = false;
    bool lessons = false;
};

// Window pixels (the window is 1024 x 768, the game 2048 x 1536 units): the emblem's middle, the
// companion line's dots, the play button's body and the greeting's line.
constexpr int kEmblemX = 512, kEmblemY = 422;
constexpr int kPlayX = 410, kPlayY = 650;

TEST_F(GameStartRun, TheSplashLeadsToTheMenuWhosePlayButtonGoesThroughBlackToTheCalendar)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3 }");

    // The publisher's picture on black, its line at the bottom right.
    frames(3);
    EXPECT_EQ(currentSceneName(*app), "splash");
    {
        const Frame splash = look();
        EXPECT_TRUE(splash.shows(kEmblemX, kEmblemY, {236, 218, 184})) << logged;
        EXPECT_TRUE(splash.shows(996, 752, {232, 122, 40}));
        EXPECT_LT(splash.at(4, 4).r + splash.at(4, 4).g, 60);
    }

    // The menu: its buttons on the bar, the greeting, the music.
    ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
    frames(20);
    const Frame menu = look();
    const Rgb normal = menu.at(kPlayX, kPlayY);
    EXPECT_GT(normal.g, normal.r + 60) << "the play button's green";
    // Below their captions.
    EXPECT_TRUE(menu.shows(124, 654, {190, 60, 50})) << "the exit button the menu added";
    EXPECT_TRUE(menu.shows(904, 654, {140, 70, 170})) << "the bonus button the menu added";
    auto* greeting = app->getGameTree()->findChild<Label>("player_name");
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(greeting->getText(), "Welcome Chef");
    EXPECT_TRUE(menu.showsSomewhere(420, 200, 604, 250, kWhite));
    EXPECT_EQ(app->getSoundManager()->getMusic(), app->getResourceManager()->getStream("MUSIC_menu:music"));
    EXPECT_GT(loudestOfNextMix(), 500);

    // Hovered, the button shows its lighter frame; held down, its pressed one.
    mouse(platform::EventKind::MouseMove, kPlayX, kPlayY);
    frames(2);
    const Rgb hovered = look().at(kPlayX, kPlayY);
    EXPECT_GT(hovered.r, normal.r + 100);
    mouse(platform::EventKind::MouseDown, kPlayX, kPlayY);
    frames(2);
    const Rgb pressed = look().at(kPlayX, kPlayY);
    EXPECT_LT(pressed.g + 40, hovered.g);

    // Let go: through black to the calendar.
    mouse(platform::EventKind::MouseUp, kPlayX, kPlayY);
    bool black = false;
    for (int i = 0; i < 40 && !black; ++i) {
        frames(1);
        const Rgb middle = look().at(512, 384);
        black = middle.r + middle.g + middle.b < 20;
    }
    EXPECT_TRUE(black);
    ASSERT_TRUE(runUntilShown("calendar", 100)) << logged;
    frames(2);
    EXPECT_TRUE(look().shows(8, 8, {46, 77, 56}));
}

// Started from a folder that has nothing to do with the game, the program of the build finds the
// built data folder near itself (not the source folder above it, which lacks the generated
// pictures) and reads everything from there: the splash shows the publisher's picture.
TEST_F(GameStartRun, StartedFromAnUnrelatedFolderTheSplashShowsItsPicture)
{
    std::string pattern = (fs::temp_directory_path() / "nx2elsewhere-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path elsewhere = pattern;
    fs::current_path(elsewhere);
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3 }",
          fs::path(NX2Test::binaryDir()) / "app");
    fs::remove_all(elsewhere);
    EXPECT_EQ(fs::canonical(app->getDataFolder().str()), fs::canonical(fs::path(NX2Test::binaryDir()) / "data"));
    frames(3);
    EXPECT_TRUE(look().shows(kEmblemX, kEmblemY, {236, 218, 184})) << logged;
    EXPECT_EQ(logged.find("did not load"), std::string::npos) << logged;
}

// A start to the splash shows no video and loads no video decoder: the program does not name it
// among its libraries, and it is opened by the first video made (the showcase's run above shows
// the video then plays).
TEST_F(GameStartRun, AStartLoadsNoVideoDecoder)
{
    // The libraries the program loads as it starts, as the loader lists them without running it.
    const std::string program = NX2Test::binaryPath("/app/restaurant");
    std::string listed;
    if (FILE* loader = popen(("LD_TRACE_LOADED_OBJECTS=1 '" + program + "'").c_str(), "r")) {
        char chunk[4096];
        for (size_t n; (n = fread(chunk, 1, sizeof chunk, loader)) > 0;)
            listed.append(chunk, n);
        pclose(loader);
    }
    ASSERT_NE(listed.find("libSDL2"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("libtheoradec"), std::string::npos) << listed;

    if (videoDecoderLoaded())
        GTEST_SKIP() << "an earlier test in this process opened the decoder";
    start("");
    frames(3);
    EXPECT_TRUE(look().shows(kEmblemX, kEmblemY, {236, 218, 184})) << logged;
    EXPECT_FALSE(videoDecoderLoaded());
}

} // namespace

namespace {

// Window pixels of the demo level (2048 x 1536 units shown at 1024 x 768): a light and a dark
// floor plank, the counter, the stove, the sign, the hero (and her arm as she waves) and the GUI bar.
const Rgb kFloorLight{214, 200, 168};
const Rgb kFloorDark{190, 172, 136};
const Rgb kCounter{120, 72, 40};
const Rgb kStove{110, 110, 116};
const Rgb kSignClosed{200, 40, 40};
const Rgb kSignOpen{40, 180, 60};
const Rgb kHero{220, 60, 120};
const Rgb kHeroArm{250, 220, 120};
const Rgb kBar{30, 40, 90};
const Rgb kDesk{60, 120, 90};
const Rgb kGuest{90, 80, 200};
const Rgb kWall{150, 84, 64};
const Rgb kClockFace{245, 240, 225};
// The middle of the shift clock on the GUI bar, and a place on the bar beside everything on it.
constexpr int kClockX = 514;
constexpr int kClockY = 738;
constexpr int kBarX = 500;
constexpr int kBarY = 695;
const Rgb kPresent{200, 40, 60};

// A level sprite's place in the depth order of the game layer.
float worldFloorOf(GameNode* node)
{
    auto* sprite = dynamic_cast<SpriteExt*>(node);
    return sprite ? sprite->getWorldFloor() : 0.0f;
}

// A player at the first shift goes from the splash straight to the game scene, which loads the demo
// level; fixed frames of 20 ms then run its time line.
TEST_F(GameStartRun, TheDemoLevelLoadsIntoTheGameSceneAndRunsItsTimeLine)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");

    // Level time of every frame from the one that made the level, with the triggers fired by then.
    struct Sample {
        float time;
        int fired;
    };
    std::vector<Sample> samples;
    auto firedCount = [&]() {
        const LuaVar fired = Level::getLevelPtr()->getLuaTable()["fired"].toLuaVar();
        return fired.isTable() ? fired.length() : 0;
    };
    bool sawClosedSign = false;
    bool sawWave = false;
    for (int i = 0; i < 600 && (samples.empty() || samples.back().time < 4000.0f); ++i) {
        app->getTaskManager()->runTasks(20);
        if (!Level::getLevelPtr())
            continue;
        samples.push_back({Level::getLevelPtr()->elapsedTime, firedCount()});
        if (currentSceneName(*app) == "game" && samples.back().fired == 0 && !sawClosedSign)
            sawClosedSign = look().shows(480, 108, kSignClosed);
        // The opening scene's last step: the hero waves her arm beside her.
        const Character* hero = Level::getCurrentHero();
        if (!sawWave && hero && hero->getCurrentAnimationEntry().animationName == "wave")
            sawWave = look().showsSomewhere(624, 440, 648, 512, kHeroArm);
    }
    ASSERT_FALSE(samples.empty()) << logged;
    EXPECT_EQ(currentSceneName(*app), "game");
    auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    ASSERT_NE(level, nullptr);

    // Each trigger fires in the first frame at or past its due time: 1000, 3000 and 3500 ms.
    const float due[] = {1000.0f, 3000.0f, 3500.0f};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        size_t first = 0;
        while (first < samples.size() && samples[first].fired <= k)
            ++first;
        ASSERT_LT(first, samples.size());
        EXPECT_GE(samples[first].time, due[k]);
        if (first > 0) {
            EXPECT_LT(samples[first - 1].time, due[k]);
        }
    }
    const LuaVar fired = level->getLuaTable()["fired"].toLuaVar();
    EXPECT_EQ(fired.at(1).toString(), "open");
    EXPECT_EQ(fired.at(2).toString(), "bell");
    EXPECT_EQ(fired.at(3).toString(), "lastOrders");
    // The first day's time after the last trigger: nine and a half seconds for each of its three
    // walk-ins and the booked pair, and one and a half more.
    EXPECT_EQ(level->levelDuration, 3500 + 9500 * 4 + 1500);
    // The level plays its own music.
    EXPECT_EQ(app->getSoundManager()->getMusic(), app->getResourceManager()->getStream("MUSIC_GAME:music"));

    // The event ticked with the level: in every frame that moved level time, and all of that time.
    int moved = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        moved += samples[i].time > (i ? samples[i - 1].time : 0.0f) ? 1 : 0;
    const LuaVar event = app->getLuaState()->getGlobals()["event"].toLuaVar();
    ASSERT_TRUE(event.isTable());
    EXPECT_GE(event["ticks"].toInt(), moved);
    EXPECT_GT(moved, 150);
    EXPECT_FLOAT_EQ(event["time"].toFloat(), level->elapsedTime);

    // The hero walks at the level's tuning value; the level's own animations were gathered.
    Character* hero = level->getHero();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getName(), "hero");
    EXPECT_EQ(hero->getLuaTable()["walkSpeed"].toInt(), 250);
    EXPECT_EQ(app->getLuaState()->getGlobals()["animationsList"].toLuaVar().length(), 2);

    // The opening scene made by the task system's script played through: the hero walked two
    // cells to the right, turned to face the diner and waved, and is her own again.
    const LuaVar played = app->getLuaState()->getGlobals()["taskSystem"]["played"].toLuaVar();
    ASSERT_TRUE(played.isTable()) << logged;
    ASSERT_EQ(played.length(), 1);
    EXPECT_EQ(played.at(1).toString(), "initScene");
    EXPECT_TRUE(level->getTaskSystem()->getAnimations().empty());
    EXPECT_TRUE(sawWave);
    EXPECT_FLOAT_EQ(hero->getX(), 1248.0f);
    EXPECT_FLOAT_EQ(hero->getY(), 1024.0f);
    EXPECT_EQ(hero->getDirection(), Character::DOWN);
    EXPECT_EQ(hero->getLockCount(), 0);

    // Ten layers in their order.
    ASSERT_EQ(level->getLayers().size(), 10u);
    EXPECT_EQ(level->getLayers()[0]->getName(), "Game layer");
    EXPECT_EQ(level->getLayers()[9]->getName(), "Fade layer");

    // The walk grid: the plan's size, its wall cells closed and stamped, the furniture's claims.
    Grid* grid = level->getGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getGridWidth(), 16);
    EXPECT_EQ(grid->getGridHeight(), 12);
    int occupied = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            occupied += grid->nodeAt(x, y).occupancyCount;
    EXPECT_EQ(grid->nodeAt(6, 4).occupancyCount, 1);
    EXPECT_EQ(grid->nodeAt(12, 8).occupancyCount, 1);
    // The back wall's two rows, the wall blocks, the counter, the stove and the desk.
    EXPECT_EQ(occupied, 32 + 5 + 3 + 1 + 2);

    // The desk's queue laid out its places when the level was initialised.
    Desk* desk = level->findDesk("desk");
    ASSERT_NE(desk, nullptr);
    ASSERT_NE(desk->getQueue(), nullptr);
    EXPECT_EQ(desk->getQueue()->countPositions(), 6);
    // The level makes what the counter and the ingredient buttons give that has "product" pictures:
    // the day's menu (soup and a sandwich) and the takeaway guests' tea.
    ASSERT_EQ(level->possibleProducts.size(), 3);
    EXPECT_EQ(level->possibleProducts[0].name, "#bread#cheese");
    EXPECT_EQ(level->possibleProducts[1].name, "#soup");
    EXPECT_EQ(level->possibleProducts[2].name, "#tea");
    // The door lets characters in and out where the description says.
    ASSERT_NE(level->getRoom(0), nullptr);
    ASSERT_EQ(level->getRoom(0)->getEntrances().size(), 1);
    EXPECT_EQ(level->getRoom(0)->getEntrances()[0].y, 1216.0f);
    ASSERT_EQ(level->getRoom(0)->getExits().size(), 1);

    // The game layer stands in world-floor order, back to front.
    std::vector<std::string> names;
    for (GameNode* node = level->getGameLayer()->getFirstChild(); node; node = node->getSibling()) {
        names.push_back(node->getName().str());
        if (GameNode* next = node->getSibling()) {
            EXPECT_LE(worldFloorOf(node), worldFloorOf(next)) << node->getName() << " before " << next->getName();
        }
    }
    // With the corner's alternative that was picked, the five wall blocks of the plan, the
    // kitchen pass, the window, the three guests standing (the reserved pair and the takeaway
    // guest; the first group's guest sits under its chair), the espresso station, two dining tables
    // and their three chairs (the diner sits under hers, the vase stands on the second table), the
    // belt and its three dishes, the counter's two bags (hidden until served), the lookout desk, the
    // three ingredient buttons, the two staff, the child with her playpen and can of speed, and the
    // event's parcel; the guest who walks out at the bell has gone.
    EXPECT_EQ(names.size(), 39u);

    // The level's pictures where the description puts them, the sign turned open by its trigger.
    EXPECT_TRUE(sawClosedSign);
    const Frame shown = look();
    EXPECT_TRUE(shown.shows(400, 176, kFloorLight)) << logged;
    EXPECT_TRUE(shown.shows(32, 176, kFloorDark));
    EXPECT_TRUE(shown.shows(224, 160, kCounter));
    EXPECT_TRUE(shown.shows(800, 160, kStove));
    EXPECT_TRUE(shown.shows(480, 108, kSignOpen));
    EXPECT_TRUE(shown.shows(624, 480, kHero));
    EXPECT_FALSE(shown.showsSomewhere(624, 440, 648, 512, kHeroArm));
    EXPECT_TRUE(shown.shows(kBarX, kBarY, kBar));
    EXPECT_TRUE(shown.shows(832, 416, kDesk));
    EXPECT_TRUE(shown.shows(800, 480, kGuest));
    // The plan's walls: four cells of the long wall and the pillar.
    EXPECT_TRUE(shown.shows(416, 288, kWall));
    EXPECT_TRUE(shown.shows(608, 288, kWall));
    EXPECT_TRUE(shown.shows(776, 560, kWall));
    EXPECT_FALSE(shown.shows(672, 288, kWall));
    // The sign's opening and the guest's coming in were heard: their sounds were loaded to play.
    for (const char* sound : {"SOUND_STORE_OPENS:sound", "SOUND_CUSTOMER_HAPPY:sound"}) {
        const std::shared_ptr<ResourceObject> resource = app->getResourceManager()->findResource(sound);
        ASSERT_NE(resource, nullptr) << sound;
        EXPECT_TRUE(resource->isLoaded()) << sound;
    }
    // The shift clock on the bar: its hand has turned with level time.
    EXPECT_TRUE(shown.shows(kClockX - 10, kClockY + 10, kClockFace));
    ASSERT_NE(level->clockPointer, nullptr);
    EXPECT_NEAR(level->clockPointer->getRotation(), level->elapsedTime / 43000.0f * 6.2831855f, 1e-3f);
    // The corner's choice was made at once (the scene has no choice bar to confirm it with yet):
    // the first alternative stands in place of the present.
    EXPECT_FALSE(shown.shows(209, 465, kPresent));
    EXPECT_EQ(level->countMarkedSprites(), 0);
    NXVector<SpriteExt*> alternatives;
    level->collectGameLayerUpgradeGroup(alternatives, "corner");
    ASSERT_EQ(alternatives.size(), 1u);
    EXPECT_EQ(CorApp::getCurrentPlayer()->getUpgradeSelection("corner"), "a");

    // The guest came up to the front place of the desk's queue when the sign opened, and holds it.
    Character* guest = level->findCharacter("guest");
    ASSERT_NE(guest, nullptr);
    ASSERT_NE(guest->getQueueSpot(), nullptr);
    EXPECT_EQ(level->findDeskQueuing(guest->getQueueSpot()->getPosition().get()), desk);
    EXPECT_EQ(guest->getX(), 1600.0f);
    EXPECT_EQ(guest->getY(), 1024.0f);

    // A click on the bare floor (window pixel (300, 640): 600, 1280 in level units) sends the hero
    // there.
    clickAt(*app, 300, 640);
    bool walked = false;
    for (int i = 0; i < 200 && !(hero->getX() == 600.0f && hero->getY() == 1280.0f); ++i) {
        app->getTaskManager()->runTasks(20);
        walked = walked || hero->getState() == "walking";
    }
    EXPECT_TRUE(walked);
    EXPECT_EQ(hero->getX(), 600.0f);
    EXPECT_EQ(hero->getY(), 1280.0f);
    EXPECT_EQ(hero->getState(), "idle");

    // A click on the drawn wall or the back wall walks her to the open cell nearest to it, and on
    // her way she never sets foot on a closed cell.
    struct WallClick {
        int x, y;
        float toX, toY;
    };
    for (const WallClick c : {WallClick{416, 288, 832.0f, 704.0f}, WallClick{300, 40, 704.0f, 320.0f}}) {
        SCOPED_TRACE(c.x);
        clickAt(*app, c.x, c.y);
        bool onClosedCell = false;
        for (int i = 0; i < 300 && !(hero->getX() == c.toX && hero->getY() == c.toY); ++i) {
            app->getTaskManager()->runTasks(20);
            const GridNode* cell = grid->getNodeAtPoint(hero->getPosition());
            onClosedCell = onClosedCell || (cell && cell->occupancyCount > 0);
        }
        EXPECT_EQ(hero->getX(), c.toX);
        EXPECT_EQ(hero->getY(), c.toY);
        EXPECT_FALSE(onClosedCell);
    }
}

// The bell's tip in the demo level's gold; the trophy popup's panel.
const Rgb kTipGold{255, 217, 51};
const Rgb kTrophyPanel{250, 236, 210};

TEST_F(GameStartRun, TheBellsTipShowsAtItsPlaceAndATrophyPanelOutlivesTheScene)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    CorLevel* level = nullptr;
    auto rang = [&level] {
        const LuaVar fired = level ? level->getLuaTable()["fired"].toLuaVar() : LuaVar();
        return fired.isTable() && fired.length() >= 2;
    };
    for (int i = 0; i < 600 && !rang(); ++i) {
        app->getTaskManager()->runTasks(20);
        level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    }
    ASSERT_TRUE(rang()) << logged;
    // Credited when the floater is made; shown once it has popped up (120 ms) in the diner's middle.
    EXPECT_EQ(level->getScore().target, 100);
    for (int i = 0; i < 10; ++i)
        app->getTaskManager()->runTasks(20);
    EXPECT_TRUE(look().showsSomewhere(440, 270, 590, 320, kTipGold)) << logged;

    // A trophy awarded from the script: its panel slides in at the left edge and stays there when
    // the script changes scene.
    EXPECT_FALSE(look().shows(250, 30, kTrophyPanel));
    utf8string award("player.trophyManager:awardTrophy(1, true) nxf.createScene('calendar') nxf.gotoScene('calendar')");
    app->getLuaState()->runString(award);
    auto* trophies = dynamic_cast<CorPlayer*>(app->getPlayerManager()->getCurrentPlayer().get())->getTrophyManager().get();
    EXPECT_TRUE(trophies->isAwarded(1));
    frames(44);
    EXPECT_EQ(currentSceneName(*app), "calendar");
    EXPECT_TRUE(look().shows(250, 30, kTrophyPanel)) << logged;
    frames(60);
    EXPECT_FALSE(look().shows(250, 30, kTrophyPanel));
}

// The guests' happy look.
const Rgb kGuestHappy{240, 190, 40};

// The demo level's triggers bring customer groups in at the door: one when the sign opens, which
// makes for the free table at once, and a reserved pair half a second after the bell, whose marker
// on the HUD's clock blinks red and goes while the pair walks to its places at the lookout.
TEST_F(GameStartRun, CustomerGroupsComeInAtTheDoorWithTheTriggers)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    CorLevel* level = nullptr;
    auto firedCount = [&level] {
        const LuaVar fired = level ? level->getLuaTable()["fired"].toLuaVar() : LuaVar();
        return fired.isTable() ? fired.length() : 0;
    };
    auto groups = [&level] {
        std::vector<CustomerGroup*> list;
        for (GameNode* node = level ? level->getFirstChild() : nullptr; node; node = node->getSibling()) {
            if (auto* group = dynamic_cast<CustomerGroup*>(node))
                list.push_back(group);
        }
        return list;
    };
    for (int i = 0; i < 600 && firedCount() < 1; ++i) {
        app->getTaskManager()->runTasks(20);
        level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    }
    ASSERT_EQ(firedCount(), 1) << logged;
    app->getTaskManager()->runTasks(20);
    ASSERT_EQ(groups().size(), 1u);
    CustomerGroup* first = groups()[0];
    EXPECT_EQ(first->getState(), "WalkingToTable");
    EXPECT_EQ(first->getTable(), level->findObject("table2"));
    ASSERT_EQ(first->getCustomers().size(), 1u);
    EXPECT_EQ(first->getMain()->getParent(), level->getGameLayer());
    // Standing at the door (96, 1216 in level units) in the happy look.
    EXPECT_TRUE(look().shows(48, 576, kGuestHappy)) << logged;

    // Half a second after the bell the reserved pair comes; its marker on the HUD's clock blinks
    // red, then fades and is gone 1200 ms on.
    for (int i = 0; i < 200 && firedCount() < 2; ++i)
        app->getTaskManager()->runTasks(20);
    ASSERT_EQ(firedCount(), 2);
    auto reservedGroup = [&groups]() -> CustomerGroup* {
        for (CustomerGroup* group : groups())
            if (group->hasReservation())
                return group;
        return nullptr;
    };
    for (int i = 0; i < 100 && !reservedGroup(); ++i)
        app->getTaskManager()->runTasks(20);
    CustomerGroup* reserved = reservedGroup();
    ASSERT_NE(reserved, nullptr) << logged;
    EXPECT_EQ(reserved->getState(), "Lookout");
    EXPECT_EQ(reserved->getCustomers().size(), 2u);
    ASSERT_NE(level->clockPointer, nullptr);
    SmartPtr<GameNode> marker;
    for (GameNode* node = level->clockPointer->getParent()->getFirstChild(); node; node = node->getSibling())
        if (node->getTag() == 567345)
            marker = SmartPtr<GameNode>(node);
    ASSERT_TRUE(marker);
    const PointF middle = marker->getScreenCenter();
    const int mx = static_cast<int>(middle.x / 2.0f);
    const int my = static_cast<int>(middle.y / 2.0f);
    bool red = false;
    bool white = false;
    for (int t = 0; t < 700; t += 20) {
        app->getTaskManager()->runTasks(20);
        const Rgb c = look().at(mx, my);
        // The marker's blue, tinted red down to its red channel alone.
        red = red || (c.r > 60 && c.g < 10 && c.b < 10);
        white = white || c.b > 200;
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(white);
    for (int t = 700; t < 1300; t += 20)
        app->getTaskManager()->runTasks(20);
    EXPECT_EQ(marker->getParent(), nullptr);
    // The pair waits at the lookout, each guest at a place of one of its lines (drawn at random).
    EXPECT_EQ(reserved->getState(), "WaitingAtLookout");
    const Desk* lookout = level->findDesk("background");
    ASSERT_TRUE(lookout && lookout->getQueue());
    for (const SmartPtr<Customer>& guest : reserved->liveCustomers()) {
        bool atPlace = false;
        for (const Queue::Line& line : lookout->getQueue()->getLines()) {
            for (const std::shared_ptr<QueuePosition>& position : line) {
                const Point_t<float> at = position->getTarget().getPosition();
                atPlace = atPlace || (guest->getX() == at.x && guest->getY() == at.y);
            }
        }
        EXPECT_TRUE(atPlace) << guest->getX() << ", " << guest->getY();
        EXPECT_TRUE(look().shows(static_cast<int>(guest->getX() / 2), static_cast<int>(guest->getY() / 2) - 32,
                                 kGuestHappy));
    }

    // The level's script heard each group enter the lookout: the two, and the takeaway guest who
    // came at last orders.
    const LuaVar states = level->getLuaTable()["groupStates"].toLuaVar();
    ASSERT_TRUE(states.isTable());
    int lookouts = 0;
    for (int i = 1; i <= states.length(); ++i)
        lookouts += states.at(i).toString() == "Lookout" ? 1 : 0;
    EXPECT_EQ(lookouts, 3);
}

// ---- the calendar's days start the game ---------------------------------------------------------

// The calendar's pictures: the day button's face (its plain frame, and the checked one of the
// current day), the lock's body and the stars' gold.
const Rgb kDayFace{250, 236, 200};
const Rgb kDayFaceChecked{250, 170, 60};
const Rgb kLockBody{120, 110, 90};
const Rgb kStarGold{255, 212, 40};

// The window pixel of a point given in units relative to a node (the window shows the game's
// 2048 x 1536 units at half size).
TEST_F(GameStartRun, AtTheSecondShiftTheDemoLevelWaitsInTheShopWithItsTrayAndAnswersItsScript)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 2, _episodeId = 1,"
          " _shiftId = 2 }");
    ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
    LuaState* lua = app->getLuaState();
    auto ask = [lua](const char* code) {
        utf8string text(code);
        return lua->runString(text);
    };
    ask("player:setCurrentLevel(1, 2, 1) nxf.createScene('game') nxf.gotoScene('game')");
    ASSERT_TRUE(runUntilShown("game", 300)) << logged;
    frames(5);

    auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    ASSERT_NE(level, nullptr) << logged;
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_SHOP);
    EXPECT_TRUE(level->getShopLayer()->isVisible());
    EXPECT_FALSE(level->getGuiLayer()->isVisible());
    ASSERT_EQ(level->getLayers().size(), 10u);

    // The tray on the GUI bar is the level's default tray, of the level's three slots.
    ASSERT_EQ(level->trays.size(), 1);
    Tray* tray = level->trays[0].get();
    EXPECT_EQ(tray->getName(), "TRAY");
    EXPECT_TRUE(tray->isDefaultTray);
    EXPECT_EQ(tray->maxSize, 3);
    EXPECT_EQ(tray->getImage(), app->getResourceManager()->getImage("tray3:gamescene"));

    // Asked through the program's own script state.
    EXPECT_EQ(ask("local door = level:getRoom(0) return door and door.name").toString(), "door");
    EXPECT_EQ(ask("local dining = level:getRoom(1) return dining and dining.name").toString(), "dining");
    EXPECT_TRUE(ask("return level:getRoom(2) == nil").toBool());
    EXPECT_EQ(ask("local c = level.counters return #c .. ' ' .. c[1].name").toString(), "1 desk");
    EXPECT_TRUE(ask("return level:getTray(level:getCharacter('hero')).name == 'TRAY'").toBool());
    // Only the diner's table has found its chair before the shop (the other finds its own once the
    // level is initialised), and hers is no table for customer groups.
    EXPECT_EQ(ask("return level.maxTableGroupSize").toInt(), 0);
    // The counter's queue lays out its places when the level is initialised, after the shop.
    EXPECT_EQ(ask("return level:getCounterSpotsFree(true)").toInt(), 0);
    EXPECT_EQ(ask("return #level.possibleProducts").toInt(), 0);
}

Pixel pixelAt(const GameNode& node, float dx, float dy)
{
    const PointF at = node.getScreenLocation();
    return {static_cast<int>((at.x + dx) / 2.0f), static_cast<int>((at.y + dy) / 2.0f)};
}

// The main menu's settings: the music slider moves the music in the mix and cancel puts it back,
// writing nothing; OK with new volumes, hints off, the other window mode and the busiest difficulty
// keeps them in "registry.lua" (beside the keys others keep there) and "players.dtt", the mix and
// the window follow, and the next start starts that way.
TEST_F(GameStartRun, TheMenusSettingsMoveTheMixAndOkKeepsThemForTheNextStart)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 2, _episodeId = 1,"
          " _shiftId = 2, _difficulty = 1 }");
    ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
    frames(20);
    // The music alone: a second of mix lets the clicks and the dialogs' sounds end first.
    const auto loudestMix = [this] {
        std::vector<int16_t> mix(2 * 4410);
        int peak = 0;
        for (int block = 0; block < 10; ++block) {
            app->getSoundManager()->update(0);
            audio::pull(mix.data(), 4410);
        }
        for (int16_t v : mix)
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        return peak;
    };
    const auto fileBytes = [](const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    const fs::path registry = fs::path(getSavedDataDir().str()) / "registry.lua";
    const std::string registryBefore = fileBytes(registry);
    std::string deviceId;
    {
        LuaState reader;
        reader.getNxfTable();
        ASSERT_TRUE(loadLuaDataAs(&reader, registryBefore, "nxf.registry"));
        deviceId = reader.getNxfTable()["registry"]["uniqueDeviceId"].toString().str();
    }
    ASSERT_FALSE(deviceId.empty());
    const int fullMusic = loudestMix();
    ASSERT_GT(fullMusic, 1000);
    const bool wasFullscreen = app->getGameWindow()->isFullscreen();

    const auto openSettings = [this] {
        auto* opener = app->getGameTree()->findChild<Button>("button_settings");
        EXPECT_NE(opener, nullptr);
        if (opener)
            click(pixelAt(*opener, 0.0f, 0.0f));
        frames(10);
        return dynamic_cast<DialogSettings*>(app->getSceneManager()->getCurrentScene()->findDialog("settings").get());
    };
    DialogSettings* settings = openSettings();
    ASSERT_NE(settings, nullptr) << logged;
    auto* music = settings->findChild<Slider>("SLIDER_MUSICVOL");
    ASSERT_NE(music, nullptr);
    music->setValue(0.2f);
    EXPECT_LT(loudestMix(), fullMusic / 2);
    click(pixelAt(*settings->findChild<Button>("button_cancel"), 0.0f, 0.0f));
    frames(10);
    EXPECT_GT(loudestMix(), fullMusic / 2);
    EXPECT_EQ(fileBytes(registry), registryBefore);

    settings = openSettings();
    ASSERT_NE(settings, nullptr);
    settings->findChild<Slider>("SLIDER_MUSICVOL")->setValue(0.3f);
    settings->findChild<Slider>("SLIDER_FXVOL")->setValue(0.6f);
    for (const char* name : {"SWITCH_SHOWHINTS", "SWITCH_FULLSCREEN", "D2"})
        click(pixelAt(*settings->findChild<Switch>(name), 0.0f, 0.0f));
    click(pixelAt(*settings->findChild<Button>("button_ok"), 0.0f, 0.0f));
    frames(10);
    EXPECT_EQ(app->getSceneManager()->getCurrentScene()->findDialog("settings"), nullptr);
    const int quieter = loudestMix();
    EXPECT_LT(quieter, fullMusic / 2);
    EXPECT_GT(quieter, fullMusic / 10);
    EXPECT_EQ(app->getGameWindow()->isFullscreen(), !wasFullscreen);
    {
        LuaState reader;
        reader.getNxfTable();
        ASSERT_TRUE(loadLuaDataAs(&reader, fileBytes(registry), "nxf.registry"));
        const LuaVar stored = reader.getNxfTable()["registry"].toLuaVar();
        EXPECT_FLOAT_EQ(stored["musicvolume"].toFloat(), 0.3f);
        EXPECT_FLOAT_EQ(stored["soundvolume"].toFloat(), 0.6f);
        EXPECT_TRUE(stored["usehints"].toLuaVar() == false);
        EXPECT_TRUE(stored["fullscreen"].toLuaVar() == !wasFullscreen);
        EXPECT_FALSE(stored["customcursors"].isNil());
        EXPECT_TRUE(stored["uniqueDeviceId"] == deviceId.c_str());
    }
    {
        LuaState reader;
        ASSERT_TRUE(loadLuaDataAs(&reader, fileBytes(playerFile), "playerManager"));
        EXPECT_EQ(reader.getGlobals()["playerManager"]["players"][1]["_difficulty"].toInt(), 2);
    }

    restart();
    ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
    EXPECT_FLOAT_EQ(app->getSoundManager()->getMusicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(app->getSoundManager()->getSoundVolume(), 0.6f);
    EXPECT_FALSE(readUseHints(*app->getGameSettings()));
    EXPECT_EQ(app->getGameWindow()->isFullscreen(), !wasFullscreen);
    auto* chef = dynamic_cast<CorPlayer*>(app->getPlayerManager()->getCurrentPlayer().get());
    ASSERT_NE(chef, nullptr);
    EXPECT_EQ(chef->getDifficulty(), 2);
}

// At the second day the demo level waits in its shop: the stove's shop button opens its card over
// the room's backdrop, whose buy takes the price and keeps the steel stove in "players.dtt".
TEST_F(GameStartRun, TheStovesShopButtonSellsTheSteelStove)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 2, _episodeId = 1,"
          " _shiftId = 2, _money = 1000 }");
    ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
    utf8string toGame("player:setCurrentLevel(1, 2, 1) nxf.createScene('game') nxf.gotoScene('game')");
    app->getLuaState()->runString(toGame);
    ASSERT_TRUE(runUntilShown("game", 300)) << logged;
    frames(5);
    auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    ASSERT_NE(level, nullptr) << logged;
    ASSERT_EQ(level->shiftState, CorLevel::SHIFT_SHOP);
    Button* shopButton = nullptr;
    const std::function<void(GameNode*)> find = [&](GameNode* node) {
        for (GameNode* child = node->getFirstChild(); child && !shopButton; child = child->getSibling()) {
            if (auto* button = dynamic_cast<Button*>(child); button && button->getName() == "stove")
                shopButton = button;
            find(child);
        }
    };
    find(level);
    ASSERT_NE(shopButton, nullptr) << logged;
    click(pixelAt(*shopButton, 0.0f, 0.0f));
    frames(10);
    auto* card = dynamic_cast<DialogShopItem*>(app->getSceneManager()->getCurrentScene()->findDialog("shop_item").get());
    ASSERT_NE(card, nullptr) << logged;
    EXPECT_EQ(card->getUpgradeGroup(), "stove");
    EXPECT_EQ(card->getPrice(), 100);
    EXPECT_EQ(card->findChild<Label>("TEXT_HEADER")->getText(), "Steel stove");
    auto* buy = card->findChild<Button>("BUTTON_BUY");
    ASSERT_NE(buy, nullptr);
    EXPECT_TRUE(buy->isEnabled());
    click(pixelAt(*buy, 0.0f, 0.0f));
    frames(10);
    EXPECT_EQ(app->getSceneManager()->getCurrentScene()->findDialog("shop_item"), nullptr);
    auto* chef = dynamic_cast<CorPlayer*>(app->getPlayerManager()->getCurrentPlayer().get());
    ASSERT_NE(chef, nullptr);
    EXPECT_EQ(chef->getMoney(), 900);
    LuaState reader;
    std::ifstream file(playerFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(loadLuaDataAs(&reader, bytes, "playerManager"));
    const LuaVar saved = reader.getGlobals()["playerManager"]["players"][1].toLuaVar();
    EXPECT_EQ(saved["_money"].toInt(), 900);
    EXPECT_EQ(saved["upgrades"]["stove"]["s"].toString(), "1");
}

// Closing the window from the main menu asks first: the question box shows over the menu, no keeps
// the game running, yes ends it. A script's message dialog is the same box, with one button.
TEST_F(GameStartRun, TheCloseButtonAsksTheQuitQuestionAndScriptsMakeTheSameBox)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 2, _episodeId = 1,"
          " _shiftId = 2 }");
    ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
    frames(10);
    const SmartPtr<Scene> menu = app->getSceneManager()->getCurrentScene();
    const Frame before = look();
    const auto closeWindow = [this] {
        platform::WindowEvent event;
        event.kind = platform::EventKind::Close;
        app->getGameWindow()->windowProc(event);
        frames(10);
    };
    // The middle of the window, where the question stands (the menu's strip scrolls elsewhere).
    const auto changedPixels = [&before](const Frame& after) {
        int changed = 0;
        for (int y = before.height() / 2 - 60; y < before.height() / 2 + 60; y += 4)
            for (int x = before.width() / 2 - 200; x < before.width() / 2 + 200; x += 4) {
                const Rgb a = before.at(x, y), b = after.at(x, y);
                changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60;
            }
        return changed;
    };

    closeWindow();
    auto* question = dynamic_cast<DialogYesNo*>(menu->findDialog("CTEXT_QUESTION_QUIT").get());
    ASSERT_NE(question, nullptr) << logged;
    EXPECT_EQ(question->getMessageLabel()->getText(), "Close the restaurant and quit the game?");
    const int asked = changedPixels(look());
    EXPECT_GT(asked, 1000);
    click(pixelAt(*question->getNoButton(), 0.0f, 0.0f));
    frames(10);
    EXPECT_TRUE(app->isRunning());
    EXPECT_EQ(menu->findDialog("CTEXT_QUESTION_QUIT"), nullptr);
    EXPECT_LT(changedPixels(look()), asked / 10);

    app->getLuaGlobal("menu") = menu->getLuaTable();
    utf8string code("result = menu:createMessageDialog{ 'TEXT_NOT_DONE_CHOICE' }");
    app->getLuaState()->runString(code);
    auto* message = dynamic_cast<DialogYesNo*>(menu->findDialog("TEXT_NOT_DONE_CHOICE").get());
    ASSERT_NE(message, nullptr) << logged;
    EXPECT_FALSE(message->getNoButton()->isVisible());
    menu->removeDialogByName("TEXT_NOT_DONE_CHOICE");

    closeWindow();
    question = dynamic_cast<DialogYesNo*>(menu->findDialog("CTEXT_QUESTION_QUIT").get());
    ASSERT_NE(question, nullptr);
    click(pixelAt(*question->getYesButton(), 0.0f, 0.0f));
    EXPECT_FALSE(app->isRunning());
}

// A player at the third day with three stars on the first: the menu's play button leads to the
// calendar, which shows day buttons up to the third day, locks after it and the stars on the
// first; the third day's start card, over the darkened calendar, plays the day in the game scene,
// whose calendar button leads back; the first day's card shows its record up to the best score.
TEST_F(GameStartRun, TheCalendarsReachedDaysOpenTheirCardWhosePlayShowsTheGameScene)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3,"
          " sh = { { { completedLevel = 3, highestScore = 420, sua = true }, { completedLevel = 1, sua = true },"
          " { sua = true } } } }");
    ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
    frames(5);
    click({kPlayX, kPlayY});
    ASSERT_TRUE(runUntilShown("calendar", 200)) << logged;
    frames(10);
    auto* calendar = dynamic_cast<CalendarScene*>(app->getSceneManager()->getCurrentScene().get());
    ASSERT_NE(calendar, nullptr);

    const Frame shown = look();
    for (int day = 1; day <= 6; ++day) {
        SCOPED_TRACE(day);
        DaySprite* cell = calendar->getDay(day - 1);
        ASSERT_NE(cell, nullptr);
        if (day <= 3) {
            ASSERT_NE(cell->getDaySwitch(), nullptr);
            EXPECT_EQ(cell->getLockButton(), nullptr);
            // Left of the number, inside the button's face.
            const Pixel face = pixelAt(*cell->getDaySwitch(), -30.0f, -20.0f);
            const Rgb colour = shown.at(face.x, face.y);
            EXPECT_TRUE(shown.shows(face.x, face.y, kDayFace) || shown.shows(face.x, face.y, kDayFaceChecked))
                << colour;
        } else {
            EXPECT_EQ(cell->getDaySwitch(), nullptr);
            ASSERT_NE(cell->getLockButton(), nullptr);
            const Pixel body = pixelAt(*cell->getLockButton(), -20.0f, 30.0f);
            EXPECT_TRUE(shown.shows(body.x, body.y, kLockBody));
        }
    }
    // The stars stand below the first day's button; the second day shows one star, the third none.
    ASSERT_NE(calendar->getDay(0)->getStarsSprite(), nullptr);
    const Pixel stars = pixelAt(*calendar->getDay(0)->getDaySwitch(), 0.0f, 72.0f);
    EXPECT_TRUE(shown.shows(stars.x, stars.y, kStarGold));
    EXPECT_EQ(calendar->getDay(2)->getStarsSprite(), nullptr);
    const Pixel noStars = pixelAt(*calendar->getDay(2)->getDaySwitch(), 0.0f, 72.0f);
    EXPECT_FALSE(shown.shows(noStars.x, noStars.y, kStarGold));

    // The third day: its start card over the darkened calendar, whose play button starts the day
    // in the game scene once the card has faded in.
    const Pixel beside{60, 300};
    const Rgb before = shown.at(beside.x, beside.y);
    click(pixelAt(*calendar->getDay(2)->getDaySwitch(), -30.0f, -20.0f));
    frames(6);
    auto* card = dynamic_cast<DialogLevelStart*>(calendar->findDialog("startlevel").get());
    ASSERT_NE(card, nullptr) << logged;
    EXPECT_EQ(card->episode, 1);
    EXPECT_EQ(card->shift, 3);
    EXPECT_EQ(card->findChild<Label>("header")->getText(), "Restaurant 1, day 3");
    EXPECT_EQ(card->findChild<Label>("star2")->getText(), "400");
    EXPECT_EQ(card->findChild<Label>("star3")->getText(), "550");
    const Rgb darkened = look().at(beside.x, beside.y);
    EXPECT_NEAR(darkened.r, before.r / 2, 4) << before << " " << darkened;
    EXPECT_NEAR(darkened.g, before.g / 2, 4);
    auto* play = card->findChild<Button>("play");
    ASSERT_NE(play, nullptr);
    click(pixelAt(*play, 0.0f, 0.0f));
    ASSERT_TRUE(runUntilShown("game", 200)) << logged;
    frames(5);
    auto* game = dynamic_cast<SceneGame*>(app->getSceneManager()->getCurrentScene().get());
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->getLevel(), nullptr);
    auto* chef = CorApp::getCurrentPlayer();
    ASSERT_NE(chef, nullptr);
    EXPECT_EQ(chef->getEpisode(), 1);
    EXPECT_EQ(chef->getShiftId(), 3);
    const Frame playing = look();
    EXPECT_TRUE(playing.shows(400, 176, kFloorLight)) << logged;
    EXPECT_TRUE(playing.shows(224, 160, kCounter));
    // A day after the first waits in the shop, its GUI bar hidden.
    EXPECT_FALSE(playing.shows(kBarX, kBarY, kBar));
    EXPECT_EQ(game->getLevel()->shiftState, CorLevel::SHIFT_SHOP);

    // Its calendar button leads back, once the player says so.
    ASSERT_NO_FATAL_FAILURE(leaveForTheCalendar(*game));
    ASSERT_TRUE(runUntilShown("calendar", 200)) << logged;
    frames(10);

    // The first day, played before: its card's bar runs past the third mark to the best score,
    // 420: halfway from the day's 400 to a tenth beyond it.
    calendar = dynamic_cast<CalendarScene*>(app->getSceneManager()->getCurrentScene().get());
    ASSERT_NE(calendar, nullptr);
    click(pixelAt(*calendar->getDay(0)->getDaySwitch(), -30.0f, -20.0f));
    frames(6);
    auto* replayed = dynamic_cast<DialogLevelRestart*>(calendar->findDialog("restartlevel").get());
    ASSERT_NE(replayed, nullptr) << logged;
    EXPECT_EQ(replayed->findChild<Label>("score")->getText(), "420");
    EXPECT_EQ(replayed->findChild<Label>("header")->getText(), "Restaurant 1, day 1 again");
    Sprite* bar = replayed->findChild<Sprite>("bar");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->getClipShape(), nullptr);
    const float third = replayed->findChild<Sprite>("3star")->getX();
    EXPECT_NEAR(bar->getClipShape()->rectangle->width, third + (bar->getRight() - third) * 0.5f, 0.5f);
}

// A won shift of the demo ends on the score screen, whose count runs up to the shift's score during
// the fade-in; its continue button leads to the calendar.
TEST_F(GameStartRun, AWonDemoShiftEndsOnTheCountingScoreScreenWhoseContinueLeadsToTheCalendar)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    SceneGame* game = nullptr;
    for (int i = 0; i < 600 && !(game && game->getLevel()); ++i) {
        frames(1);
        game = dynamic_cast<SceneGame*>(app->getSceneManager()->getCurrentScene().get());
    }
    ASSERT_NE(game, nullptr) << logged;
    ASSERT_NE(game->getLevel(), nullptr);
    frames(20);
    // The shift's result as the level's evaluation leaves it, then the level's end.
    auto result = std::make_shared<EndLevelInfo>();
    result->episode = 1;
    result->shift = 1;
    result->score = 1234;
    result->star1Score = 500;
    result->star2Score = 1000;
    result->star3Score = 1200;
    result->maximumScore = 1320;
    result->won = true;
    result->newStar1 = true;
    CorApp::getCurrentPlayer()->setEndLevelInfo(result);
    game->handleCommand("nextLevel", game->getLevel());
    const SmartPtr<Dialog> found = game->findDialog("levelDone");
    ASSERT_NE(found, nullptr) << logged;
    auto* screen = dynamic_cast<DialogLevelDone*>(found.get());
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->getEndLevelInfo(), nullptr);
    EXPECT_TRUE(screen->getEndLevelInfo()->won);
    const utf8string final = toGroupedString(screen->getEndLevelInfo()->score, ",");
    auto* score = screen->findChild<Label>("score");
    ASSERT_NE(score, nullptr);
    frames(10);
    EXPECT_EQ(screen->getCountUpState(), 1);
    EXPECT_NE(score->getText(), final);
    frames(40);
    EXPECT_EQ(screen->getCountUpState(), 2);
    EXPECT_EQ(score->getText(), final);
    auto* next = screen->findChild<Button>("replay");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getImage(), app->getResourceManager()->getImage("button_continue:default"));
    click(pixelAt(*next, 0.0f, 0.0f));
    EXPECT_TRUE(runUntilShown("calendar", 200)) << logged;
}

// A first start: no profile yet. After the publisher's picture the splash asks for a name (no
// cancel: a profile must be made); the field takes twenty characters, and the name typed with
// spaces around it and confirmed with Return makes the profile, which is current and saved, and the
// splash leaves for the game scene with the demo level. The level's calendar button leads to the
// calendar, whose first day's card plays the level again. Started again, the program knows the
// profile and asks nothing.
TEST_F(GameStartRun, AFirstStartAsksForANameAndReachesTheDemoLevel)
{
    start("");
    SmartPtr<Dialog> question;
    for (int i = 0; i < 300 && !question; ++i) {
        frames(1);
        const SmartPtr<Scene> shown = app->getSceneManager()->getCurrentScene();
        question = shown ? shown->findDialog("new_player") : SmartPtr<Dialog>();
    }
    ASSERT_NE(question, nullptr) << logged;
    EXPECT_EQ(currentSceneName(*app), "splash");
    EXPECT_EQ(question->findChild("BUTTON_CANCEL", true), nullptr);
    frames(10);
    EXPECT_TRUE(look().shows(330, 230, {250, 236, 210})) << "the question's card";
    EXPECT_EQ(CorApp::getCurrentPlayer(), nullptr);

    auto* field = question->findChild<LabelInput>("input_name");
    ASSERT_NE(field, nullptr);
    type(U"abcdefghijklmnopqrstu");
    EXPECT_EQ(field->getText(), "abcdefghijklmnopqrst") << "twenty characters at most";
    for (int i = 0; i < 20; ++i) {
        press(platform::vk::Back);
        frames(1);
    }
    ASSERT_EQ(field->getText(), "");
    type(U" Cr\u00e8me ");
    press(platform::vk::Return);
    ASSERT_TRUE(runUntilShown("game", 300)) << logged;
    ASSERT_NE(CorApp::getCurrentPlayer(), nullptr);
    EXPECT_EQ(CorApp::getCurrentPlayer()->getName(), "Cr\xC3\xA8me");
    {
        LuaState reader;
        std::ifstream file(playerFile, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(loadLuaDataAs(&reader, bytes, "playerManager"));
        EXPECT_EQ(reader.getGlobals()["playerManager"]["currentPlayer"].toString(), "Cr\xC3\xA8me") << "saved";
    }
    frames(5);
    {
        const Frame playing = look();
        EXPECT_TRUE(playing.shows(400, 176, kFloorLight)) << logged;
        EXPECT_TRUE(playing.shows(224, 160, kCounter));
        EXPECT_TRUE(playing.shows(kBarX, kBarY, kBar));
    }

    auto click = [this](Pixel p) {
        mouse(platform::EventKind::MouseMove, p.x, p.y);
        frames(1);
        mouse(platform::EventKind::MouseDown, p.x, p.y);
        frames(1);
        mouse(platform::EventKind::MouseUp, p.x, p.y);
        frames(1);
    };
    auto* game = dynamic_cast<SceneGame*>(app->getSceneManager()->getCurrentScene().get());
    ASSERT_NE(game, nullptr);
    ASSERT_NO_FATAL_FAILURE(leaveForTheCalendar(*game));
    ASSERT_TRUE(runUntilShown("calendar", 200)) << logged;
    frames(10);
    auto* calendar = dynamic_cast<CalendarScene*>(app->getSceneManager()->getCurrentScene().get());
    ASSERT_NE(calendar, nullptr);
    ASSERT_NE(calendar->getDay(0)->getDaySwitch(), nullptr);
    click(pixelAt(*calendar->getDay(0)->getDaySwitch(), -30.0f, -20.0f));
    // The card takes input once it has faded in.
    frames(10);
    SmartPtr<Dialog> card = calendar->findDialog("startlevel");
    ASSERT_NE(card, nullptr) << logged;
    auto* play = card->findChild<Button>("play");
    ASSERT_NE(play, nullptr);
    click(pixelAt(*play, 0.0f, 0.0f));
    ASSERT_TRUE(runUntilShown("game", 200)) << logged;
    frames(5);
    {
        const Frame playing = look();
        EXPECT_TRUE(playing.shows(400, 176, kFloorLight)) << logged;
        EXPECT_TRUE(playing.shows(224, 160, kCounter));
    }

    // Nodes hold their script tables: none of them may outlive the application's script state.
    question.reset();
    card.reset();
    restart();
    ASSERT_NE(CorApp::getCurrentPlayer(), nullptr);
    EXPECT_EQ(CorApp::getCurrentPlayer()->getName(), "Cr\xC3\xA8me");
    ASSERT_TRUE(runUntilShown("game", 300)) << logged;
    EXPECT_EQ(app->getPlayerManager()->getPlayers().size(), 1u);
}

// From a saved profile's main menu the player selection adds a profile through the name input,
// which closes the selection and is greeted at once; the selection then removes it again behind
// its question, and the remaining profile is current.
TEST_F(GameStartRun, TheMainMenusSelectionAddsAProfileAndRemovesItBehindTheQuestion)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3 }");
    ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
    frames(20);
    const SmartPtr<Scene> menu = app->getSceneManager()->getCurrentScene();
    auto* change = menu->findChild<Button>("button_changeplayer");
    ASSERT_NE(change, nullptr);
    auto openSelection = [&] {
        click(pixelAt(*change, 0.0f, 0.0f));
        frames(10);
        const SmartPtr<Dialog> selection = menu->findDialog("player_select");
        EXPECT_NE(selection, nullptr) << logged;
        return selection;
    };
    SmartPtr<Dialog> selection = openSelection();
    ASSERT_NE(selection, nullptr);
    auto* add = selection->findChild<Button>("BUTTON_ADD");
    ASSERT_NE(add, nullptr);
    click(pixelAt(*add, 0.0f, 0.0f));
    frames(10);
    ASSERT_TRUE(menu->hasDialog("new_player")) << logged;
    type(U"Dora");
    press(platform::vk::Return);
    frames(10);
    ASSERT_EQ(app->getPlayerManager()->getPlayers().size(), 2u);
    EXPECT_EQ(app->getPlayerManager()->getPlayers()[0]->getName(), "Dora");
    EXPECT_EQ(CorApp::getCurrentPlayer()->getName(), "Dora");
    EXPECT_FALSE(menu->hasDialog("player_select"));
    EXPECT_FALSE(menu->hasDialog("new_player"));
    EXPECT_EQ(menu->findChild<Label>("player_name")->getText(), "Welcome Dora");

    selection = openSelection();
    ASSERT_NE(selection, nullptr);
    auto* remove = selection->findChild<Button>("BUTTON_REMOVE");
    ASSERT_NE(remove, nullptr);
    click(pixelAt(*remove, 0.0f, 0.0f));
    frames(10);
    const SmartPtr<Dialog> question = menu->findDialog("CTEXT_REMOVE_PLAYER");
    ASSERT_NE(question, nullptr) << logged;
    auto* yes = question->findChild<Button>("BUTTON_YES");
    ASSERT_NE(yes, nullptr);
    click(pixelAt(*yes, 0.0f, 0.0f));
    frames(10);
    ASSERT_EQ(app->getPlayerManager()->getPlayers().size(), 1u);
    EXPECT_EQ(CorApp::getCurrentPlayer()->getName(), "Chef");
    EXPECT_FALSE(menu->hasDialog("CTEXT_REMOVE_PLAYER"));
    auto* select = dynamic_cast<DialogPlayerSelect*>(selection.get());
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->getNameLabel(0)->getText(), "Chef");
    EXPECT_EQ(select->getSelectedIndex(), 0);
}

// A tip bubble over the demo shift: painted at its own size in the window's 2048 x 1536 units, its
// arrow corner at the point it was placed at.
TEST_F(GameStartRun, ATipBubbleIsPaintedAtItsOwnSizeBesideItsPoint)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    ASSERT_TRUE(runUntilShown("game", 300)) << logged;
    frames(5);
    const SmartPtr<Scene> game = app->getSceneManager()->getCurrentScene();
    const SmartPtr<Dialog> made = game->createDialog("hint");
    auto* hint = dynamic_cast<DialogHint*>(made.get());
    ASSERT_NE(hint, nullptr) << logged;
    hint->setHintId("demo");
    hint->updateLayout("Take the soup to the pass");
    hint->getHeaderLabel()->setText("Tip");
    hint->setupBorder(8, game.get(), 400.0f, 300.0f);
    ASSERT_FALSE(hint->isAutoCenter());
    game->openDialog(made);
    frames(10);
    // Placed with its arrow tip 4 units in from its top left corner at the point.
    EXPECT_FLOAT_EQ(hint->getX(), 396.0f);
    EXPECT_FLOAT_EQ(hint->getY(), 296.0f);
    const PointF size = hint->getSize();
    EXPECT_FLOAT_EQ(size.x, 900.0f);
    const Frame shown = look();
    const Rgb fill{255, 248, 225};
    const int right = static_cast<int>((396.0f + size.x) / 2.0f), bottom = static_cast<int>((296.0f + size.y) / 2.0f);
    EXPECT_TRUE(shown.shows(right - 8, bottom - 40, fill)) << "the bubble reaches its right edge";
    EXPECT_TRUE(shown.shows(right - 40, bottom - 8, fill)) << "and its bottom edge";
    EXPECT_FALSE(shown.shows(right + 8, bottom - 20, fill)) << "and no further";
    EXPECT_FALSE(shown.shows(right - 20, bottom + 8, fill));
    EXPECT_TRUE(shown.shows(208, 158, {90, 60, 40})) << "the arrow at the point";
}

// In the demo shift the window losing the focus opens the in-game menu over the paused level; its
// calendar button asks first, and yes leaves for the calendar.
TEST_F(GameStartRun, AFocusLossOpensTheMenuWhoseCalendarQuestionLeavesTheShift)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    ASSERT_TRUE(runUntilShown("game", 300)) << logged;
    frames(5);
    auto focus = [this](platform::EventKind kind) {
        platform::WindowEvent event;
        event.kind = kind;
        app->getGameWindow()->windowProc(event);
    };
    focus(platform::EventKind::Deactivated);
    frames(2);
    focus(platform::EventKind::Activated);
    const SmartPtr<Scene> game = app->getSceneManager()->getCurrentScene();
    const SmartPtr<Dialog> menu = game->findDialog("ingame_menu");
    ASSERT_NE(menu, nullptr) << logged;
    frames(10);
    EXPECT_TRUE(look().shows(330, 230, {250, 236, 210})) << "the menu's card";
    auto* calendar = menu->findChild<Button>("BUTTON_CALENDAR");
    ASSERT_NE(calendar, nullptr);
    click(pixelAt(*calendar, 0.0f, 0.0f));
    frames(10);
    const SmartPtr<Dialog> question = game->findDialog("TEXT_GOTO_CALENDAR");
    ASSERT_NE(question, nullptr) << logged;
    auto* yes = question->findChild<Button>("BUTTON_YES");
    ASSERT_NE(yes, nullptr);
    click(pixelAt(*yes, 0.0f, 0.0f));
    EXPECT_TRUE(runUntilShown("calendar", 200)) << logged;
}


// ---- particle effects ------------------------------------------------------------------------

// The particle effects at or below a node, in tree order.
void collectEffects(GameNode& node, std::vector<ParticleEffect*>& out)
{
    if (auto* effect = dynamic_cast<ParticleEffect*>(&node))
        out.push_back(effect);
    for (GameNode* child = node.getFirstChild(); child; child = child->getSibling())
        collectEffects(*child, out);
}

std::vector<ParticleEffect*> effectsBelow(GameNode& node)
{
    std::vector<ParticleEffect*> found;
    collectEffects(node, found);
    return found;
}

size_t effectChildren(GameNode& node)
{
    size_t count = 0;
    for (GameNode* child = node.getFirstChild(); child; child = child->getSibling())
        count += dynamic_cast<ParticleEffect*>(child) ? 1 : 0;
    return count;
}

// Frames stepped by the test on the program, with a look at what its particles draw.
class ParticleRun : public GameStartRun {
protected:
    // Window pixels within radius of the point that change when every particle effect of the game
    // tree is hidden for a frame of no time: what the particles drew there.
    int particlePixels(Pixel at, int radius)
    {
        const Frame with = look();
        std::vector<ParticleEffect*> hidden;
        for (ParticleEffect* effect : effectsBelow(*app->getGameTree()))
            if (effect->isVisible()) {
                effect->setVisible(false);
                hidden.push_back(effect);
            }
        app->getTaskManager()->runTasks(0);
        const Frame without = look();
        for (ParticleEffect* effect : hidden)
            effect->setVisible(true);
        int changed = 0;
        for (int y = std::max(0, at.y - radius); y < std::min(with.height(), at.y + radius); ++y)
            for (int x = std::max(0, at.x - radius); x < std::min(with.width(), at.x + radius); ++x) {
                const Rgb a = with.at(x, y);
                const Rgb b = without.at(x, y);
                changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30 ? 1 : 0;
            }
        return changed;
    }

    // Frames of 20 ms from the start of a player at the first day until the demo level's game scene
    // shows; the level.
    CorLevel* startDemoLevel()
    {
        // Hints off: the first shift's choice tips would pause the level these runs watch.
        start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1, _showHints = false }");
        for (int i = 0; i < 600 && !Level::getLevelPtr(); ++i)
            app->getTaskManager()->runTasks(20);
        // Its animations run once the scene is in and active.
        if (!runUntilShown("game", 300))
            return nullptr;
        return dynamic_cast<CorLevel*>(Level::getLevelPtr());
    }
};

// The showcase first, as the other showcase tests see it.
class ShowcaseParticleRun : public ParticleRun {
protected:
    ShowcaseParticleRun() { showcaseFirst = true; }
};

// The showcase's burst from its description shows sparks around its place and leaves the tree
// once they have faded; its rings start over and stay. Effects left in the tree and held by
// scripts go with the program at its end.
TEST_F(ShowcaseParticleRun, TheShowcaseBurstShowsSparksAndLeavesTheTreeItsGlowStays)
{
    start("");
    GameTree& tree = *app->getGameTree();
    ParticleEffect* sparks = nullptr;
    for (int i = 0; i < 100 && !sparks; ++i) {
        frames(1);
        sparks = tree.findChild<ParticleEffect>("demoSparks");
    }
    ASSERT_NE(sparks, nullptr) << logged;
    EXPECT_TRUE(sparks->isPlaying());
    EXPECT_EQ(sparks->getEmitterName(), "demo_burst");
    frames(5);
    EXPECT_GT(particlePixels(pixelAt(*sparks, 0.0f, 0.0f), 100), 100);

    // One second of sparks after 0.3 s of emission: gone well within three seconds.
    frames(60);
    EXPECT_EQ(tree.findChild<ParticleEffect>("demoSparks"), nullptr);
    auto* glow = tree.findChild<ParticleEffect>("demoGlow");
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(glow->isPlaying());
    EXPECT_TRUE(glow->getLoop());
    int glowing = 0;
    for (int i = 0; i < 80 && glowing <= 50; ++i) {
        frames(1);
        glowing = particlePixels(pixelAt(*glow, 0.0f, 0.0f), 60);
    }
    EXPECT_GT(glowing, 50);

    // Left for the end: an effect in the tree that a script holds, and one only a script holds.
    utf8string kept("keptInTree = gameTree:newChild{ class = 'ParticleEffect', library = 'effects:particles',"
                    " emitter = 'fairy_trail', play = true }"
                    " keptLoose = gameTree:newChild{ class = 'ParticleEffect', library = 'effects:particles',"
                    " emitter = 'star_trail', play = true }"
                    " keptLoose:removeFromParent()");
    app->getLuaState()->runString(kept);
    frames(3);
}

// The calendar's buttons new to the player sparkle every second for as long as it shows; the
// finished sparkles leave, so half a minute on the button holds no more effects than 5 seconds did.
TEST_F(ParticleRun, TheCalendarsNewButtonSparklesWithoutPilingUpEffects)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3 }");
    ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
    frames(5);
    click({kPlayX, kPlayY});
    ASSERT_TRUE(runUntilShown("calendar", 200)) << logged;
    auto* calendar = dynamic_cast<CalendarScene*>(app->getSceneManager()->getCurrentScene().get());
    ASSERT_NE(calendar, nullptr);
    Button* button = calendar->getCollectablesButton();
    ASSERT_NE(button, nullptr);
    // At 5 s.
    frames(100);
    const size_t atFive = effectChildren(*button);
    EXPECT_GE(atFive, 1u);
    const Rectangle_t<float> bounds = button->getBounds();
    const int reach = static_cast<int>(std::max(bounds.width, bounds.height) / 2.0f) + 40;
    int sparkling = 0;
    for (int i = 0; i < 30 && sparkling <= 30; ++i) {
        frames(1);
        sparkling = particlePixels(pixelAt(*button, 0.0f, 0.0f), reach);
    }
    EXPECT_GT(sparkling, 30);
    // At 30 s.
    frames(500 - 30);
    EXPECT_LE(effectChildren(*button), std::max<size_t>(atFive, 2u));
    EXPECT_GE(effectChildren(*button), 1u);
}

// The demo shift's open choice: its present gives off a cloud of sparkles a second after the
// level shows.
TEST_F(ParticleRun, TheDemoShiftsChoicePresentSparkles)
{
    // The choice left open for the player, as a scene with a choice bar keeps it.
    append("script/levels/demo_1.lua", "SKIP_CHOICES = nil");
    CorLevel* level = startDemoLevel();
    ASSERT_NE(level, nullptr) << logged;
    ParticleEffect* cloud = nullptr;
    for (int i = 0; i < 150 && !cloud; ++i) {
        app->getTaskManager()->runTasks(20);
        for (ParticleEffect* effect : effectsBelow(*app->getGameTree()))
            if (effect->getEmitterName() == "sparkle_cloud" && effect->getInstance() &&
                effect->getInstance()->getParticleCount() > 10)
                cloud = effect;
    }
    ASSERT_NE(cloud, nullptr) << logged;
    EXPECT_NE(dynamic_cast<Button*>(cloud->getParent()), nullptr);
    EXPECT_GT(particlePixels(pixelAt(*cloud, 0.0f, 0.0f), 80), 50);
}

// The unlock presentation on the demo level: its fairy dust shows as the picture goes and leaves
// with the presentation's last step.
TEST_F(ParticleRun, TheUnlockPresentationsFairyDustDrawsAndLeavesWithItsSteps)
{
    CorLevel* level = startDemoLevel();
    ASSERT_NE(level, nullptr) << logged;
    utf8string text("texts.DEMO_UNLOCKED = 'New: %s'");
    app->getLuaState()->runString(text);
    // Hung on a group of the game scene, as a caller's chain would be: the level's own animation root
    // has gone with the purge of the first frame that left it empty.
    const std::shared_ptr<ModifierGroup> chain = AnimTree::addToCurrentScene("unlock presentation");
    ASSERT_NE(chain, nullptr);
    ASSERT_NE(level->showUnlockAnimation({1024.0f, 500.0f}, "DEMO_UNLOCKED", 0, 3, chain), nullptr);
    ParticleEffect* dust = nullptr;
    for (ParticleEffect* effect : effectsBelow(*level->getTopLayer()))
        if (effect->getEmitterName() == "fairy_dust")
            dust = effect;
    ASSERT_NE(dust, nullptr);
    // Faded in over 1250 to 1400 ms, out from 1550 to 2350 ms, then removed.
    int now = 0;
    const auto until = [&](int ms) {
        for (; now < ms; now += 20)
            app->getTaskManager()->runTasks(20);
    };
    until(600);
    EXPECT_TRUE(dust->isPlaying());
    EXPECT_EQ(dust->getFullColor().alpha, 0.0f);
    until(1500);
    EXPECT_GT(particlePixels(pixelAt(*dust, 0.0f, 0.0f), 100), 50);
    until(2250);
    EXPECT_EQ(effectsBelow(*level->getTopLayer()).size(), 1u);
    until(2600);
    EXPECT_TRUE(effectsBelow(*level->getTopLayer()).empty());
}

// ---- between shifts ----------------------------------------------------------------------------

// A profile at the second day: the demo level waits in the shop with its bar; the shop's own
// continue button leads to the choices, whose forecast shows the room's two guests where the bottom
// layout puts them; the forecast button opens and closes the choices list; a pick counts in the
// forecast; confirming starts the shift, whose start introduces the sign; the profile written at
// the end remembers that it did.
TEST_F(GameStartRun, TheShopLeadsToTheForecastWhosePicksCountAndTheShiftIntroducesTheSign)
{
    append("script/levels/demo_1.lua", "SKIP_CHOICES = nil");
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 2, _episodeId = 1,"
          " _shiftId = 2, _money = 12345 }");
    ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
    LuaState* lua = app->getLuaState();
    utf8string toGame("player:setCurrentLevel(1, 2, 1) nxf.createScene('game') nxf.gotoScene('game')");
    lua->runString(toGame);
    ASSERT_TRUE(runUntilShown("game", 300)) << logged;
    frames(5);
    auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    ASSERT_NE(level, nullptr) << logged;
    ASSERT_EQ(level->shiftState, CorLevel::SHIFT_SHOP);
    auto* shopContinue = dynamic_cast<Button*>(level->shopContinueButton.get());
    ASSERT_NE(shopContinue, nullptr) << logged;
    EXPECT_TRUE(level->getShopLayer()->isVisible());
    EXPECT_EQ(dynamic_cast<Label*>(level->shopMoneyLabel.get())->getText(), "12345");
    EXPECT_FLOAT_EQ(shopContinue->getX(), 1854.0f);

    // The program's own level class answers every name that needs no running shift.
    utf8string calls(R"(answers = {}
        local function note(name, f) local ok, value = pcall(f) answers[name] = ok and type(value) or 'error' end
        for _, name in ipairs({'autoStartShift', 'customerGroups', 'inputEnabled', 'hasShiftFinished', 'score',
            'addLevelTime', 'possibleProducts', 'cleaner', 'entertainer', 'counters', 'isShiftClosed', 'star1Score',
            'star2Score', 'star3Score', 'endLevelDelay', 'shiftstateShiftFinished', 'shiftstateShiftFinishing',
            'maxTableGroupSize', 'isGuiAtSide'}) do
            note(name, function() return level[name] end)
        end
        note('getAllTablesEmpty', function() return level:getAllTablesEmpty('') end)
        note('getCounterSpotsFree', function() return level:getCounterSpotsFree(false) end)
        note('onProductsDelivered', function() return level:onProductsDelivered(1, 2, 3) end)
        note('onInitialized', function() return level:onInitialized() end)
        note('getRoom', function() return level:getRoom(0) end)
        note('getTray', function() return level:getTray(level:getCharacter('hero')) end)
        note('isValidProduct', function() return level:isValidProduct('#soup', true) end)
        note('isValidProductStart', function() return level:isValidProductStart('#soup') end)
        note('isValidProductOrStart', function() return level:isValidProductOrStart('#soup', false) end)
        note('getProductIconId', function() return level:getProductIconId('#soup') end)
        note('reevaluateCustomerTypesWeight', function() return level:reevaluateCustomerTypesWeight({}) end)
        note('BM_incCombo2Person', function() return level:BM_incCombo2Person() end)
        note('BM_onMessageDialogClicked', function() return level:BM_onMessageDialogClicked(nil) end)
        note('BM_mouseScore', function() return level:BM_mouseScore(3.7) end)
        note('incClockExclamation', function() level:incClockExclamation() return level:decClockExclamation() end)
        local written = {autoStartShift = true, addLevelTime = true, inputAlwaysEnabled = false, endLevelDelay = 900,
            maximumScore = 5000, playEndLevelSound = true, showGuiBarsAfterShiftFinish = false}
        for name, value in pairs(written) do note('set ' .. name, function() level[name] = value end) end
        local parts = {}
        for name, kind in pairs(answers) do table.insert(parts, name .. '=' .. kind) end
        table.sort(parts)
        return table.concat(parts, ' '))");
    const std::string answers = lua->runString(calls).toString().str();
    EXPECT_EQ(answers.find("error"), std::string::npos) << answers;
    EXPECT_NE(answers.find("getRoom=table"), std::string::npos) << answers;
    EXPECT_NE(answers.find("endLevelDelay=number"), std::string::npos) << answers;
    EXPECT_NE(answers.find("possibleProducts=table"), std::string::npos) << answers;
    EXPECT_NE(answers.find("cleaner=table"), std::string::npos) << answers;
    EXPECT_EQ(level->mouseScore, 3);
    EXPECT_EQ(level->endLevelDelay, 900);
    EXPECT_EQ(level->maximumScore, 5000);

    // The button's click is the scene's command.
    shopContinue->getCallback().call();
    for (int i = 0; i < 200 && level->shiftState != CorLevel::SHIFT_CHOICES; ++i)
        frames(1);
    ASSERT_EQ(level->shiftState, CorLevel::SHIFT_CHOICES) << logged;
    ASSERT_EQ(level->forecastEntries.size(), 2);
    EXPECT_FLOAT_EQ(level->forecastEntries[0]->getX(), 710.0f);
    EXPECT_FLOAT_EQ(level->forecastEntries[1]->getX(), 950.0f);
    EXPECT_FLOAT_EQ(level->forecastEntries[1]->getY(), 48.92f);
    auto* forecast = dynamic_cast<Button*>(level->forecastButton.get());
    ASSERT_NE(forecast, nullptr);
    EXPECT_EQ(forecast->getName(), "choicesButton");
    EXPECT_TRUE(forecast->isEnabled());
    SceneManager* scenes = app->getSceneManager();
    SmartPtr<Scene> game = scenes->getCurrentScene();
    forecast->getCallback().call();
    frames(12);
    ASSERT_NE(game->findDialog("choices"), nullptr) << logged;
    EXPECT_NE(level->choicesCover, nullptr);
    forecast->getCallback().call();
    frames(12);
    EXPECT_EQ(game->findDialog("choices"), nullptr);
    EXPECT_EQ(level->choicesCover, nullptr);

    auto count = [level](const char* type) {
        GameNode* box = level->forecastBoxes[type].get();
        auto* label = box ? dynamic_cast<Label*>(box->findChild("count", true)) : nullptr;
        return label ? label->getText().str() : std::string("none");
    };
    EXPECT_EQ(count("gardener"), "0");
    level->selectChoice("nook", "b", "gardener", true);
    EXPECT_EQ(count("gardener"), "1");
    EXPECT_EQ(count("dancer"), "0");
    level->selectChoice("corner", "b", "dancer", true);
    EXPECT_EQ(count("dancer"), "1");

    game->handleCommand("choice_continue", nullptr);
    SmartPtr<Dialog> question = game->findDialog("TEXT_MAKE_CHOICE");
    ASSERT_NE(question, nullptr) << logged;
    question->findChild<Button>("BUTTON_YES")->getCallback().call();
    for (int i = 0; i < 400 && !CorApp::getCurrentPlayer()->hasSeenIntroduction("diner_sign"); ++i)
        frames(1);
    EXPECT_TRUE(level->isShiftRunning()) << logged;
    ASSERT_TRUE(CorApp::getCurrentPlayer()->hasSeenIntroduction("diner_sign")) << logged;
    bool shown = false;
    Level::walkBelow(level->getGuiLayer(), [&shown](GameNode* node) {
        auto* label = dynamic_cast<Label*>(node);
        shown = shown || (label && label->getText() == "New: the sign");
        return false;
    });
    EXPECT_TRUE(shown);

    // What the test holds of the scene goes before the program and its script state.
    question.reset();
    game.reset();
    app->shutdown();
    app->finish();
    app.reset();
    LuaState reader;
    std::ifstream file(playerFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(loadLuaDataAs(&reader, bytes, "playerManager"));
    const LuaVar seen = reader.getGlobals()["playerManager"]["players"][1]["seenIntroductionObjects"].toLuaVar();
    bool saved = false;
    for (const auto& entry : seen)
        saved = saved || entry.value.toString() == "diner_sign";
    EXPECT_TRUE(saved);
}

// A profile at the second day with the choices left to the player: at the choices stage the
// dancer's introduction shows her portrait and its play button closes it; the forecast button
// opens the list with its tutorial arrow, whose first box alone answers and makes the corner's
// "a" pending, which takes the arrow away and brings the rest back; the corner's plant then opens
// the choice card, whose B records "b", and the level shows the jukebox in the plant's place.
TEST_F(GameStartRun, TheChoicesStageIntroducesTheDancerAndTheListAndCardRecordPicks)
{
    append("script/levels/demo_1.lua", "SKIP_CHOICES = nil");
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 2, _episodeId = 1,"
          " _shiftId = 2, _money = 10 }");
    ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
    utf8string toGame("player:setCurrentLevel(1, 2, 1) nxf.createScene('game') nxf.gotoScene('game')");
    app->getLuaState()->runString(toGame);
    ASSERT_TRUE(runUntilShown("game", 300)) << logged;
    frames(5);
    auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    ASSERT_NE(level, nullptr) << logged;
    ASSERT_NE(level->shopContinueButton, nullptr);
    level->shopContinueButton->getCallback().call();
    for (int i = 0; i < 200 && level->shiftState != CorLevel::SHIFT_CHOICES; ++i)
        frames(1);
    ASSERT_EQ(level->shiftState, CorLevel::SHIFT_CHOICES) << logged;
    SmartPtr<Scene> game = app->getSceneManager()->getCurrentScene();

    frames(10);
    SmartPtr<Dialog> intro = game->findDialog("character_intro");
    ASSERT_NE(intro, nullptr) << logged;
    auto* portrait = intro->findChild<Sprite>("explain_character");
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait->getImage(), app->getResourceManager()->getImage("dancer:choice"));
    EXPECT_EQ(intro->findChild<Label>("explain_header")->getText(), "The dancer");
    EXPECT_EQ(intro->findChild<Sprite>("mirel")->getFrame(), 1);
    const Pixel face = pixelAt(*portrait, 100.0f, 130.0f);
    EXPECT_TRUE(look().shows(face.x, face.y, Rgb{210, 90, 150}));
    click(pixelAt(*intro->findChild<Button>("button_play"), 90.0f, 55.0f));
    frames(10);
    EXPECT_EQ(game->findDialog("character_intro"), nullptr) << logged;

    auto* forecast = dynamic_cast<Button*>(level->forecastButton.get());
    ASSERT_NE(forecast, nullptr);
    forecast->getCallback().call();
    frames(12);
    SmartPtr<Dialog> list = game->findDialog("choices");
    ASSERT_NE(list, nullptr) << logged;
    EXPECT_NE(list->findChild("2"), nullptr);
    EXPECT_FALSE(list->findChild<Button>("4")->isEnabled());
    EXPECT_NE(list->findChild("arrowNode")->findChild("ChoiceTutorialArrow2-1"), nullptr);
    EXPECT_FALSE(list->findChild<Button>("BUTTON_CLOSE")->isEnabled());
    list->findChild<Switch>("0")->getCallback().call();
    CorPlayer* player = CorApp::getCurrentPlayer();
    ASSERT_TRUE(player->hasUpgradeChoice("corner"));
    EXPECT_EQ(player->getUpgradeChoice("corner").upgrade, "a");
    EXPECT_EQ(list->findChild("ChoiceTutorialArrow2-1"), nullptr);
    EXPECT_TRUE(list->findChild<Button>("BUTTON_CLOSE")->isEnabled());
    forecast->getCallback().call();
    frames(12);
    EXPECT_EQ(game->findDialog("choices"), nullptr);

    NXVector<SpriteExt*> corner;
    level->collectGameLayerUpgradeGroup(corner, "corner");
    SpriteExt* plant = nullptr;
    SpriteExt* jukebox = nullptr;
    for (SpriteExt* object : corner)
        (object->getLuaTable()["upgradeChoice"] == "a" ? plant : jukebox) = object;
    ASSERT_TRUE(plant && jukebox);
    auto* chosen = dynamic_cast<Button*>(plant->findChild("corner"));
    ASSERT_NE(chosen, nullptr);
    chosen->getCallback().call();
    frames(10);
    SmartPtr<Dialog> card = game->findDialog("choice_item");
    ASSERT_NE(card, nullptr) << logged;
    EXPECT_EQ(card->findChild<Label>("TEXT_PRODUCT_B")->getText(), "DANCE CORNER");
    card->findChild<Switch>("SPRITE_BG_B")->getCallback().call();
    frames(10);
    EXPECT_EQ(game->findDialog("choice_item"), nullptr);
    EXPECT_EQ(player->getUpgradeChoice("corner").upgrade, "b");
    EXPECT_FLOAT_EQ(jukebox->getFullColor().alpha, 1.0f);
    EXPECT_FLOAT_EQ(plant->getFullColor().alpha, 0.0f);

    intro.reset();
    list.reset();
    card.reset();
    game.reset();
}

// ---- the kitchen pass -------------------------------------------------------------------------

// The kitchen pass's order, shown in its balloon once the level knows its products: the frame
// over the pass with the soup and the sandwich in one row.
const Rgb kSoup{230, 170, 40};
const Rgb kCheese{250, 210, 60};
const Rgb kBread{200, 150, 90};
const Rgb kPass{170, 150, 120};
const Rgb kBalloonBody{250, 246, 232};

TEST_F(GameStartRun, TheKitchenPassShowsItsOrderInABalloon)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    for (int i = 0; i < 600 && !(Level::getLevelPtr() && Level::getLevelPtr()->elapsedTime >= 4000.0f); ++i)
        app->getTaskManager()->runTasks(20);
    auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    ASSERT_NE(level, nullptr) << logged;
    auto* pass = level->getGameLayer()->findChild<Object>("pass");
    ASSERT_NE(pass, nullptr);
    auto* balloon = dynamic_cast<OrderBalloon*>(pass->getOverhead().get());
    ASSERT_NE(balloon, nullptr) << logged;
    const auto& slots = balloon->getSlotSprites();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[1]->getY(), slots[0]->getY());
    EXPECT_EQ(slots[1]->getX() - slots[0]->getX(), 86.0f);

    const Frame shown = look();
    // The sandwich's middle is its band of cheese.
    const Rgb icons[] = {kSoup, kCheese};
    for (int i = 0; i < 2; ++i) {
        const Pixel at = pixelAt(*slots[i], 0.0f, 0.0f);
        EXPECT_TRUE(shown.shows(at.x, at.y, icons[i])) << i;
    }
    // The margins show the frame's body; the pass stands below.
    const Pixel margin = pixelAt(*slots[0], -50.0f, -40.0f);
    EXPECT_TRUE(shown.shows(margin.x, margin.y, kBalloonBody));
    const Pixel below = pixelAt(*pass, 128.0f, 48.0f);
    EXPECT_TRUE(shown.shows(below.x, below.y, kPass));
}

// The demo shift opens with the store's opening card: the music dips for its jingle while the card
// zooms in and out, the card leaves by itself and the music comes back after it.
TEST_F(GameStartRun, TheShiftOpensWithTheStoresCardAsTheMusicDips)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    SmartPtr<Dialog> card;
    for (int i = 0; i < 600 && !card; ++i) {
        app->getTaskManager()->runTasks(20);
        if (const SmartPtr<Scene> scene = app->getSceneManager()->getCurrentScene())
            card = scene->findDialog("shift_start");
    }
    ASSERT_NE(dynamic_cast<DialogShiftStart*>(card.get()), nullptr) << logged;
    const SmartPtr<Scene> scene = app->getSceneManager()->getCurrentScene();
    float quietest = 1.0f;
    int shownFor = 0;
    for (; shownFor < 6000 && scene->findDialog("shift_start"); shownFor += 20) {
        app->getTaskManager()->runTasks(20);
        if (const auto& music = app->getSoundManager()->getMusic())
            quietest = std::min(quietest, music->level);
    }
    // About three seconds; the card is made as the game scene is entered, before its fade-in ends.
    EXPECT_GE(shownFor, 2900);
    EXPECT_LE(shownFor, 3600);
    EXPECT_FLOAT_EQ(quietest, 0.0f);
    for (int i = 0; i < 150; ++i)
        app->getTaskManager()->runTasks(20);
    ASSERT_NE(app->getSoundManager()->getMusic(), nullptr);
    EXPECT_FLOAT_EQ(app->getSoundManager()->getMusic()->level, 1.0f);
}

// The heroine's products come from the ingredient buttons below the wall. The pot prepares its
// soup for the shift's first two seconds and takes no click meanwhile; then a click brings the soup
// onto her tray. Bread, then cheese, open the compound balloon (the bread's icon on its left while
// the cheese is taken) and make the sandwich, which stands in the next slot. A click on the soup
// takes it off again.
TEST_F(GameStartRun, TheHeroineTakesSoupAndMakesASandwichAtTheIngredientButtons)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    for (int i = 0; i < 600 && !(Level::getLevelPtr() && Level::getLevelPtr()->elapsedTime > 100.0f); ++i)
        app->getTaskManager()->runTasks(20);
    auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    ASSERT_NE(level, nullptr) << logged;
    // The first guest's order would come ready from the kitchen if he ordered before her first
    // click on the soup; this run is about the buttons, so she makes everything herself.
    utf8string makeItHerself("level.firstOrderHandedOver = true");
    app->getLuaState()->runString(makeItHerself);
    auto* pot = level->getGameLayer()->findChild<IngredientButton>("pot");
    auto* bread = level->getGameLayer()->findChild<IngredientButton>("bread");
    auto* cheese = level->getGameLayer()->findChild<IngredientButton>("cheese");
    ASSERT_TRUE(pot && bread && cheese);
    Tray* tray = level->getTray(level->getHero());
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->getProductCount(), 0);
    auto click = [this](const GameNode& node, float dx, float dy) {
        const Pixel at = pixelAt(node, dx, dy);
        mouse(platform::EventKind::MouseMove, at.x, at.y);
        frames(1);
        clickAt(*app, at.x, at.y);
        frames(1);
    };
    auto runUntil = [this](const std::function<bool()>& done) {
        for (int i = 0; i < 600 && !done(); ++i)
            app->getTaskManager()->runTasks(20);
        return done();
    };

    // Still preparing: the click queues no work.
    ASSERT_LT(level->elapsedTime, 1500.0f);
    EXPECT_STREQ(pot->getStateName(), "prepare");
    click(*pot, 48.0f, 48.0f);
    EXPECT_EQ(pot->workTaskCount(), 0);
    // Two seconds of level time on, the soup is there to take; the store's opening card, which
    // holds the level's clicks, has gone by then.
    ASSERT_TRUE(runUntil([&] {
        return level->elapsedTime >= 2100.0f && !app->getSceneManager()->getCurrentScene()->findDialog("shift_start");
    })) << logged;
    EXPECT_STREQ(pot->getStateName(), "available");
    click(*pot, 48.0f, 48.0f);
    ASSERT_TRUE(runUntil([&] { return tray->getProductCount() == 1; })) << logged;
    EXPECT_EQ(tray->getProducts()[0]->getName(), "#soup");

    // Bread, then cheese (a click while she walks steers her walk instead): while the cheese is
    // taken the balloon shows the bread on its left.
    auto workingAt = [&](const Object* object) {
        const auto* task = dynamic_cast<const WorkTask*>(level->getHero()->getCurrentTask().get());
        return task && task->getWorkObject() == object;
    };
    click(*bread, 48.0f, 48.0f);
    ASSERT_TRUE(runUntil([&] { return workingAt(bread); })) << logged;
    click(*cheese, 48.0f, 48.0f);
    ASSERT_TRUE(runUntil([&] { return workingAt(cheese); }))
        << logged << " tasks " << level->getTaskSystem()->countTasksIf([](const Task*) { return true; }) << " bread "
        << bread->workTaskCount() << " cheese " << cheese->workTaskCount() << " products " << tray->getProductCount()
        << " ingredients " << joinIngredientNames(tray->getQueue(level->getHero()).ingredients).str();
    TrayQueue& queue = tray->getQueue(level->getHero());
    ASSERT_TRUE(queue.balloon);
    frames(1);
    const Pixel left = pixelAt(*queue.balloon->getSlotSprites()[0], 0.0f, 0.0f);
    EXPECT_TRUE(look().shows(left.x, left.y, kBread)) << logged;
    ASSERT_TRUE(runUntil([&] { return tray->getProductCount() == 2; })) << logged;
    const SmartPtr<Sprite> sandwich = tray->getProducts()[1];
    EXPECT_EQ(sandwich->getName(), "#bread#cheese");
    frames(20);
    const Pixel sandwichAt = pixelAt(*sandwich->getFirstChild(), 0.0f, 0.0f);
    EXPECT_TRUE(look().shows(sandwichAt.x, sandwichAt.y, kCheese)) << logged;

    // A click on the soup takes it off the tray with the removal sound; the sandwich slides into
    // the first slot and is drawn there.
    const Pixel soupAt = pixelAt(*tray->getProducts()[0]->getFirstChild(), 0.0f, 0.0f);
    const std::shared_ptr<ResourceObject> sound = app->getResourceManager()->findResource("SOUND_REMOVE_FROM_TRAY:sound");
    ASSERT_NE(sound, nullptr);
    const int playing = audio::liveSamples();
    mouse(platform::EventKind::MouseMove, soupAt.x, soupAt.y);
    frames(1);
    clickAt(*app, soupAt.x, soupAt.y);
    frames(1);
    EXPECT_TRUE(sound->isLoaded());
    EXPECT_GT(audio::liveSamples(), playing);
    LuaState* lua = app->getLuaState();
    utf8string read("local names = {} for i, product in ipairs(level:getTray(level:getCharacter('hero')).products) do "
                    "names[i] = product.name end return table.concat(names, ',')");
    EXPECT_EQ(lua->runString(read).toString(), "#bread#cheese") << logged;
    ASSERT_EQ(tray->getProductCount(), 1);
    for (int i = 0; i < 40 && sandwich->getLocation() != tray->getFirstSlot(); ++i)
        frames(1);
    EXPECT_EQ(sandwich->getLocation(), tray->getFirstSlot());
    frames(8);
    const Frame after = look();
    EXPECT_TRUE(after.shows(soupAt.x, soupAt.y, kCheese)) << after.at(soupAt.x, soupAt.y);
    EXPECT_FALSE(after.shows(sandwichAt.x, sandwichAt.y, kCheese));
}

// The guest greets in a balloon when the sign opens: on screen over his head, carried along as he
// walks up to the desk's queue, and gone once the bell has rung and the balloon has popped out.
TEST_F(GameStartRun, TheGuestsGreetingFollowsHimInAndGoesAfterTheBell)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    auto guestOf = []() -> Character* {
        auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
        return level ? level->findCharacter("guest") : nullptr;
    };
    auto greeting = [&guestOf]() -> BalloonDialog* {
        Character* guest = guestOf();
        const LuaVar dialogs = guest ? guest->getLuaTable()["messageDialogs"].toLuaVar() : LuaVar();
        return dialogs.isTable() ? dynamic_cast<BalloonDialog*>(LuaObject::fromLink(dialogs["hello"].toLuaVar().getCppPointer()))
                                 : nullptr;
    };
    auto levelTime = [] { return Level::getLevelPtr() ? Level::getLevelPtr()->elapsedTime : 0.0f; };

    std::vector<float> targetYs;
    bool sawBody = false;
    bool sawBalloon = false;
    for (int i = 0; i < 600 && levelTime() < 2900.0f; ++i) {
        app->getTaskManager()->runTasks(20);
        BalloonDialog* balloon = greeting();
        if (!balloon || balloon->getPopModifier())
            continue;
        sawBalloon = true;
        Character* guest = guestOf();
        GameNode* layer = balloon->getParent();
        ASSERT_EQ(layer, Level::getLevelPtr()->getBalloonLayer());
        // The tip on the guest's message point, wherever he is.
        const auto [relative, screen] = guest->getMessageAnchor();
        const Point_t<float> owner = layer->globalToLocal(screen.x, screen.y);
        EXPECT_EQ(balloon->getTargetPoint().y, std::floor(relative.y + owner.y));
        EXPECT_EQ(balloon->getX() + balloon->getTipPoint().x, balloon->getTargetPoint().x);
        EXPECT_EQ(balloon->getY() + balloon->getTipPoint().y, balloon->getTargetPoint().y);
        if (targetYs.empty() || targetYs.back() != balloon->getTargetPoint().y)
            targetYs.push_back(balloon->getTargetPoint().y);
        // Its frame on screen (a design unit is half a window pixel): the body just inside the top
        // edge above the tip.
        const Point_t<float> top = layer->localToGlobal(balloon->getTargetPoint().x, balloon->getY());
        sawBody = sawBody || look().shows(static_cast<int>(top.x / 2.0f), static_cast<int>(top.y / 2.0f) + 4,
                                          kBalloonBody);
    }
    ASSERT_TRUE(sawBalloon) << logged;
    EXPECT_TRUE(sawBody);
    // It went up with him.
    ASSERT_GE(targetYs.size(), 3u);
    EXPECT_LT(targetYs.back(), targetYs.front());

    // The bell rings at 3000 ms: 300 ms of popping out, and the guest has forgotten it.
    for (int i = 0; i < 600 && levelTime() < 3400.0f; ++i)
        app->getTaskManager()->runTasks(20);
    EXPECT_EQ(greeting(), nullptr);
    for (GameNode* node = Level::getLevelPtr()->getBalloonLayer()->getFirstChild(); node; node = node->getSibling())
        EXPECT_EQ(dynamic_cast<BalloonDialog*>(node), nullptr);
}

} // namespace

namespace {

// ---- what the running game shows ----------------------------------------------------------------


// The wooden panel's cook, off for the night, is drawn through the grey shader: its purple comes
// out as the grey of the same brightness, while the cooks elsewhere keep their colour.
TEST_F(DemoRun, TheClosedCookIsDrawnInGreyThroughTheShader)
{
    ASSERT_TRUE(run(5)) << logged;
    EXPECT_TRUE(frame->shows(948, 140, {73, 73, 73})) << frame->at(948, 140);
    EXPECT_TRUE(frame->shows(136, 310, kPurple));
}

// On a screen up to 1400 pixels wide the splash shows the smaller picture at twice its size, with
// its own companion line at the bottom right.
TEST_F(GameStartRun, TheSmallSplashPictureHasItsCompanionLineToo)
{
    struct SmallScreen {
        SmallScreen() { DemoApp::screenWidth = 1280; }
        ~SmallScreen() { DemoApp::screenWidth = 1920; }
    } smallScreen;
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3 }");
    frames(3);
    ASSERT_EQ(currentSceneName(*app), "splash");
    Sprite* line = app->getGameTree()->findChild<Sprite>("sub");
    ASSERT_NE(line, nullptr) << logged;
    EXPECT_FLOAT_EQ(line->getScale().x, 2.0f);
    const Frame splash = look();
    EXPECT_TRUE(splash.shows(kEmblemX, kEmblemY, {236, 218, 184}));
    EXPECT_TRUE(splash.shows(996, 752, {232, 122, 40})) << splash.at(996, 752);
}

// The menu makes its exit and bonus buttons itself; the layout's script gives them captions.
TEST_F(GameStartRun, TheMenusOwnButtonsCarryCaptions)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3 }");
    ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
    frames(5);
    const Frame menu = look();
    for (const auto& [name, caption, x] : {std::tuple{"button_exit", "Exit", 124}, {"button_extra", "Extras", 904}}) {
        SCOPED_TRACE(name);
        auto* button = app->getGameTree()->findChild<Button>(name);
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->getLabel(), nullptr);
        EXPECT_EQ(button->getText(), caption);
        EXPECT_TRUE(menu.showsSomewhere(x - 40, 615, x + 40, 650, kWhite));
    }
}

// Content that is missing or broken is named in the log, one line each, and the menu comes up
// without it: the menu's wall picture, its music and a partners file that does not compile.
TEST_F(GameStartRun, MissingPicturesMusicAndABrokenPartnersFileAreLogged)
{
    ASSERT_TRUE(fs::remove(m_root / "gfx/menu/wall.png"));
    ASSERT_TRUE(fs::remove(m_root / "music/menu.ogg"));
    fs::create_directories(m_root / "branding");
    std::ofstream(m_root / "branding/partners.lua") << "return { x = = 1 }\n";
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3 }");
    ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
    frames(5);
    for (const char* line : {"Image 'gfx/menu/wall.png' cannot be read: the file is missing\n",
                             "Sound stream 'music/menu.ogg' cannot be read: the file is missing\n"}) {
        EXPECT_NE(logged.find(line), std::string::npos) << line << logged;
    }
    const size_t syntax = logged.find("Lua syntax error: ");
    ASSERT_NE(syntax, std::string::npos) << logged;
    EXPECT_NE(logged.substr(syntax, logged.find('\n', syntax) - syntax).find("branding/partners.lua"), std::string::npos)
        << logged;
    EXPECT_NE(app->getGameTree()->findChild<Button>("play_button"), nullptr);
}

// A reached day that is not checked keeps its plain face while the pointer is over it and while
// it is held; the restaurants' signs carry their names.
TEST_F(GameStartRun, TheCalendarsDaysAndSignsShowWhatTheyAre)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3 }");
    ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
    frames(5);
    mouse(platform::EventKind::MouseMove, kPlayX, kPlayY);
    frames(1);
    mouse(platform::EventKind::MouseDown, kPlayX, kPlayY);
    frames(1);
    mouse(platform::EventKind::MouseUp, kPlayX, kPlayY);
    ASSERT_TRUE(runUntilShown("calendar", 200)) << logged;
    frames(10);
    auto* calendar = dynamic_cast<CalendarScene*>(app->getSceneManager()->getCurrentScene().get());
    ASSERT_NE(calendar, nullptr);

    const char* const names[] = {"Corner Diner", "Harbour Grill", "Garden Bistro", "Sunny Cafe", "Night Market",
                                 "Sky Terrace"};
    for (int r = 1; r <= 6; ++r) {
        auto* sign = calendar->findChild<Button>("rest" + std::to_string(r));
        ASSERT_NE(sign, nullptr) << r;
        EXPECT_EQ(sign->getText(), names[r - 1]);
    }
    // The first sign's name in white letters over its red board.
    const Pixel sign = pixelAt(*calendar->findChild<Button>("rest1"), 0.0f, 0.0f);
    const Frame shown = look();
    EXPECT_TRUE(shown.showsSomewhere(sign.x - 60, sign.y - 15, sign.x + 60, sign.y + 15, kWhite));
    EXPECT_TRUE(shown.showsSomewhere(sign.x - 60, sign.y - 15, sign.x + 60, sign.y + 15, {200, 70, 50}));

    // The scroll bar's knob stands whole on the bar, some 15 pixels of face across.
    int first = -1, last = -1;
    for (int x = 0; x < 1024; ++x)
        if (shown.shows(x, 624, {226, 232, 220})) {
            first = first < 0 ? x : first;
            last = x;
        }
    EXPECT_GT(first, 2);
    EXPECT_GE(last - first, 12);
    EXPECT_LE(last - first, 16);

    Switch* unchecked = nullptr;
    for (int day = 0; day < 3 && !unchecked; ++day)
        if (Switch* daySwitch = calendar->getDay(day)->getDaySwitch(); daySwitch && !daySwitch->isChecked())
            unchecked = daySwitch;
    ASSERT_NE(unchecked, nullptr);
    const Pixel face = pixelAt(*unchecked, -30.0f, -20.0f);
    mouse(platform::EventKind::MouseMove, face.x, face.y);
    frames(2);
    EXPECT_TRUE(look().shows(face.x, face.y, kDayFace)) << "hovered";
    mouse(platform::EventKind::MouseDown, face.x, face.y);
    frames(2);
    EXPECT_TRUE(look().shows(face.x, face.y, kDayFace)) << "pressed";
    // Let go elsewhere: no click (the drag moves the map, so the signs were looked at first).
    mouse(platform::EventKind::MouseMove, 512, 700);
    mouse(platform::EventKind::MouseUp, 512, 700);
    frames(2);
    EXPECT_FALSE(unchecked->isChecked());
}

// ---- the trophy room, the scrapbooks and the level's parallax window ---------------------------

// Colours of the shell's pictures: a cup won, one not won, the trophy box behind them, the badge.
const Rgb kCupGold{236, 184, 40};
const Rgb kCupGrey{150, 150, 156};
const Rgb kTrophyBox{76, 56, 41};
const Rgb kBadgeRed{210, 40, 40};

// How many pixels of the box [x0, x1) × [y0, y1) differ between two frames by more than a few steps.
int changedPixels(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1)
{
    int changed = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb p = a.at(x, y), q = b.at(x, y);
            changed += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 12 ? 1 : 0;
        }
    return changed;
}

class ShellRun : public GameStartRun {
protected:
    void click(Pixel p)
    {
        mouse(platform::EventKind::MouseMove, p.x, p.y);
        frames(1);
        mouse(platform::EventKind::MouseDown, p.x, p.y);
        frames(1);
        mouse(platform::EventKind::MouseUp, p.x, p.y);
        frames(1);
    }

    // From the menu's play button to the calendar.
    void toCalendar()
    {
        ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
        frames(5);
        click({kPlayX, kPlayY});
        ASSERT_TRUE(runUntilShown("calendar", 200)) << logged;
        frames(5);
    }

    Scene* current() { return app->getSceneManager()->getCurrentScene().get(); }

    // From the menu through the calendar's trophy button into the room; null when it did not open.
    SceneTrophy* toTrophyRoom()
    {
        toCalendar();
        auto* button = current()->findChild<Button>("collectables");
        if (!button)
            return nullptr;
        click(pixelAt(*button, 0.0f, 0.0f));
        return runUntilShown("trophy", 200) ? dynamic_cast<SceneTrophy*>(current()) : nullptr;
    }
};

// Trophies 2 and 5 won since the last visit: the calendar's trophy button opens the room, which
// presents 2 (its cup turns gold with its particles) and then 5; pointing at 5 writes its title and
// lights its shine; the back button returns to the calendar, and the player file keeps both shown.
TEST_F(ShellRun, TheTrophyRoomPresentsNewTrophiesAndLeadsBackToTheCalendar)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3, hscuic = true,"
          " trophies = { trophies = { TROPHY2 = { awarded = true }, TROPHY5 = { awarded = true } } } }");
    auto* room = toTrophyRoom();
    ASSERT_NE(room, nullptr) << logged;
    auto cupMiddle = [room](int n) { return pixelAt(*room->findChild<SpriteExt>("trophy_" + std::to_string(n)), 80, 60); };
    frames(8);
    Frame first = look();
    EXPECT_TRUE(first.shows(cupMiddle(2).x, cupMiddle(2).y, kCupGold)) << logged;
    EXPECT_TRUE(first.shows(cupMiddle(5).x, cupMiddle(5).y, kTrophyBox));
    EXPECT_TRUE(first.shows(cupMiddle(3).x, cupMiddle(3).y, kCupGrey));
    int bursts = 0;
    for (GameNode* child = room->getFirstChild(); child; child = child->getSibling())
        if (auto* effect = dynamic_cast<ParticleEffect*>(child); effect && effect->getEmitterName() == "shop_bought")
            ++bursts;
    EXPECT_EQ(bursts, 2);
    frames(10);
    const Frame both = look();
    EXPECT_TRUE(both.shows(cupMiddle(5).x, cupMiddle(5).y, kCupGold));

    // Pointing at 5: its title replaces the default one, and the shine turns on the cup: about the
    // cup's middle, reaching out on both sides of it, and no longer about its corner.
    const Pixel five = cupMiddle(5);
    const Frame before = look();
    mouse(platform::EventKind::MouseMove, five.x, five.y);
    frames(2);
    const Frame pointed = look();
    EXPECT_TRUE(room->getHighlight()->isVisible());
    EXPECT_EQ(room->findChild<Label>("LABEL_TROPHY_TITLE")->getText(), "High Five");
    EXPECT_GT(changedPixels(before, pointed, 630, 70, 1000, 140), 20);
    for (const int side : {-1, 1}) {
        SCOPED_TRACE(side);
        EXPECT_GT(changedPixels(before, pointed, five.x + side * 55 - 8, five.y - 20, five.x + side * 55 + 8, five.y + 40), 0);
    }
    EXPECT_EQ(changedPixels(before, pointed, five.x - 100, five.y - 60, five.x - 82, five.y - 30), 0);

    auto* back = room->findChild<Button>("BUTTON_BACK");
    ASSERT_NE(back, nullptr);
    click(pixelAt(*back, 0.0f, 0.0f));
    ASSERT_TRUE(runUntilShown("calendar", 200)) << logged;
    ASSERT_TRUE(CorApp::getCurrentPlayer());
    EXPECT_TRUE(CorApp::getCurrentPlayer()->getTrophyManager()->getTrophy(1)->isShown());
    EXPECT_TRUE(CorApp::getCurrentPlayer()->getTrophyManager()->getTrophy(4)->isShown());

    app->shutdown();
    app->finish();
    app.reset();
    std::ifstream file(playerFile, std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    scrambleBuffer(saved.data(), static_cast<int64_t>(saved.size()));
    for (const char* name : {"TROPHY2", "TROPHY5"}) {
        const size_t at = saved.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        const std::string entry = saved.substr(at, saved.find('}', at) - at);
        EXPECT_NE(entry.find("shown"), std::string::npos) << entry;
        EXPECT_NE(entry.find("true", entry.find("shown")), std::string::npos) << entry;
    }
}

// The trophy room's credits cover the room (its back button does not show through the roll); a
// click in their first seconds leaves them rolling, one after closes them, as Escape does; then the
// room's hint line stands where it stood.
TEST_F(ShellRun, TheTrophyRoomsCreditsCoverItAndCloseOnAClickOrEscape)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3, hscuic = true }");
    auto* room = toTrophyRoom();
    ASSERT_NE(room, nullptr) << logged;
    auto* hint = room->findChild<Label>("LABEL_TROPHY_DESCRIPTION");
    auto* show = room->findChild<Button>("BUTTON_SHOW");
    auto* back = room->findChild<Button>("BUTTON_BACK");
    ASSERT_TRUE(hint && show && back);
    frames(10);
    EXPECT_EQ(hint->getText(), "Point at a trophy to read about it");
    const Pixel backAt = pixelAt(*back, 0.0f, 0.0f);
    const Frame bare = look();

    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "a click");
        click(pixelAt(*show, 0.0f, 0.0f));
        frames(30);
        ASSERT_TRUE(room->findDialog("credits")) << logged;
        EXPECT_GT(changedPixels(bare, look(), backAt.x - 30, backAt.y - 10, backAt.x + 30, backAt.y + 10), 1000)
            << "the back button shows through the credits";
        click(backAt);
        frames(30);
        ASSERT_TRUE(room->findDialog("credits")) << "closed in its first seconds";
        frames(300);
        if (byKey)
            press(platform::vk::Escape);
        else
            click(backAt);
        frames(60);
        EXPECT_FALSE(room->findDialog("credits"));
        EXPECT_EQ(current(), room) << "the click went on to the room's back button";
        EXPECT_FALSE(app->getSceneManager()->getPendingScene());
        EXPECT_EQ(hint->getText(), "Point at a trophy to read about it");
    }
}

const Rgb kGameC6{220, 90, 60};

// Two love moments found and not viewed: the album's badge counts them; the games book's click
// zooms the shelf in and opens the book on its first game, whose play button opens the game's
// link; back closes the book and the shelf zooms back out; close returns to the calendar.
TEST_F(ShellRun, TheScrapbooksCountNewLoveMomentsAndZoomIntoABookAndOut)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3, hslmuic = true,"
          " lmss = 3, love = { 0, 0, 1 } }");
    toCalendar();
    auto* button = current()->findChild<Button>("lovemoments");
    ASSERT_NE(button, nullptr);
    click(pixelAt(*button, 0.0f, 0.0f));
    ASSERT_TRUE(runUntilShown("scrapbooks", 200)) << logged;
    auto* books = dynamic_cast<SceneScrapBooks*>(current());
    ASSERT_NE(books, nullptr);
    frames(2);
    ASSERT_NE(books->getBadgeLabel(), nullptr);
    EXPECT_EQ(books->getBadgeLabel()->getText(), "2");
    const Pixel badge = pixelAt(*books->getBadge(), 0.0f, 0.0f);
    const Frame resting = look();
    EXPECT_TRUE(resting.showsSomewhere(badge.x - 14, badge.y - 14, badge.x + 14, badge.y + 14, kBadgeRed)) << logged;

    auto* book = books->findChild<Button>("scrapBook");
    ASSERT_NE(book, nullptr);
    click(pixelAt(*book, 130.0f, 170.0f));
    EXPECT_FALSE(book->isEnabled());
    frames(20);
    const Frame zoomed = look();
    EXPECT_GT(changedPixels(resting, zoomed, 100, 50, 900, 600), 1000);

    // The zoom ends in the games book, which opens at once on its first game.
    frames(50);
    auto* games = dynamic_cast<DialogUpsell*>(books->findDialog("upsell").get());
    ASSERT_NE(games, nullptr) << logged;
    EXPECT_EQ(games->getCurrentPage(), 1);
    ASSERT_NE(games->getPageContent(), nullptr);
    auto* picture = games->getPageContent()->findChild<Sprite>("c6");
    ASSERT_NE(picture, nullptr);
    const Pixel middle = pixelAt(*picture, 450.0f, 280.0f);
    EXPECT_TRUE(look().shows(middle.x, middle.y, kGameC6)) << logged;
    std::vector<std::string> launched;
    setLaunchHook([&launched](const std::vector<std::string>& argv) {
        launched.push_back(argv.back());
        return true;
    });
    click(pixelAt(*games->getPageContent()->getLastChild(), 90.0f, 55.0f));
    setLaunchHook(nullptr);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].rfind("https://www.example.com/moregames?ac=up&", 0), 0u) << launched[0];
    EXPECT_NE(launched[0].find("&id=c6&"), std::string::npos) << launched[0];

    // Back closes the book with its flip; the book gone, the shelf zooms back out.
    click(pixelAt(*games->getBackButton(), 0.0f, 0.0f));
    frames(50);
    EXPECT_FALSE(books->findDialog("upsell"));
    const Frame back = look();
    EXPECT_LT(changedPixels(resting, back, 100, 50, 900, 600), 50);
    EXPECT_TRUE(book->isEnabled());

    auto* close = books->findChild<Button>("close");
    ASSERT_NE(close, nullptr);
    click(pixelAt(*close, 0.0f, 0.0f));
    EXPECT_TRUE(runUntilShown("calendar", 200)) << logged;
}

const Rgb kConcept1{210, 120, 60};
const Rgb kConcept2{60, 170, 170};
const Rgb kPortrait9{195, 110, 120};

// The main menu's extras open the bonus menu; its concept tab shows the first concept picture on
// the strip, a drag to the left the second; the wallpaper tab's first install hands the
// picture in the data folder to the desktop; back closes the menu and the main menu answers again.
TEST_F(ShellRun, TheBonusMenuShowsConceptArtInstallsAWallpaperAndGoesBack)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3 }");
    ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
    frames(5);
    Scene* menu = current();
    auto* extras = menu->findChild<Button>("button_extra");
    ASSERT_NE(extras, nullptr);
    click(pixelAt(*extras, 0.0f, 0.0f));
    frames(5);
    auto* bonus = dynamic_cast<DialogExtrava*>(menu->findDialog("extrava_menu").get());
    ASSERT_NE(bonus, nullptr) << logged;
    EXPECT_FALSE(bonus->findChild("BUTTON_PLAY_BONUS", true)->isVisible());
    frames(10);

    click(pixelAt(*bonus->findChild("LABEL_CONCEPT", true), 0.0f, 0.0f));
    // The pages were added without placing the row: it glides to the first over 600 ms.
    frames(20);
    SwipeSprite* strip = bonus->getConceptSwipe();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->getItems().size(), 3u);
    auto* first = dynamic_cast<Sprite*>(strip->getItems()[0]->getFirstChild()->getFirstChild());
    ASSERT_NE(first, nullptr);
    const Pixel middle = pixelAt(*first, 490.0f, 310.0f);
    EXPECT_TRUE(look().shows(middle.x, middle.y, kConcept1)) << logged;

    mouse(platform::EventKind::MouseMove, middle.x, middle.y);
    frames(1);
    mouse(platform::EventKind::MouseDown, middle.x, middle.y);
    frames(1);
    // Half a page and more (the pages lie 1700 units apart) in a few frames, then the glide.
    for (int step = 1; step <= 10; ++step) {
        mouse(platform::EventKind::MouseMove, middle.x - 50 * step, middle.y);
        frames(1);
    }
    mouse(platform::EventKind::MouseUp, middle.x - 500, middle.y);
    frames(20);
    EXPECT_EQ(strip->getActiveItem(), 1);
    EXPECT_TRUE(look().shows(middle.x, middle.y, kConcept2)) << "the second picture where the first was";

    std::vector<std::vector<std::string>> launched;
    setLaunchHook([&launched](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    click(pixelAt(*bonus->findChild("BUTTON_WALLPAPER", true), 0.0f, 0.0f));
    frames(2);
    click(pixelAt(*bonus->findChild("BUTTON_WALL1_INSTALL", true), 0.0f, 0.0f));
    setLaunchHook(nullptr);
    const std::string picture = normalizePath(getCurrentDirectory()).str() + "/wallpaper/extrava1.bmp";
    const auto named = std::count_if(launched.begin(), launched.end(), [&picture](const auto& argv) {
        return argv.size() > 3 && argv[3] == "picture-uri" && argv.back() == "file://" + picture;
    });
    EXPECT_EQ(named, 1) << picture;

    auto* play = menu->findChild<Button>("play_button");
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(play->isEnabled());
    click(pixelAt(*bonus->findChild("button_back", true), 0.0f, 0.0f));
    frames(20);
    EXPECT_FALSE(menu->findDialog("extrava_menu"));
    EXPECT_TRUE(play->isEnabled());
    click({kPlayX, kPlayY});
    EXPECT_TRUE(runUntilShown("calendar", 200)) << logged;
}

// The scrapbooks' family tree: its tenth person's medallion opens the page with the portrait, and
// the portrait replays the story's first chapter in the game scene.
TEST_F(ShellRun, TheFamilyTreesPortraitReplaysTheStorysFirstChapter)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3 }");
    toCalendar();
    auto* button = current()->findChild<Button>("lovemoments");
    ASSERT_NE(button, nullptr);
    click(pixelAt(*button, 0.0f, 0.0f));
    ASSERT_TRUE(runUntilShown("scrapbooks", 200)) << logged;
    Scene* books = current();
    frames(2);
    click(pixelAt(*books->findChild<Button>("cast"), 130.0f, 170.0f));
    frames(30);
    auto* tree = dynamic_cast<DialogStamboom*>(books->findDialog("stamboom").get());
    ASSERT_NE(tree, nullptr) << logged;
    click(pixelAt(*tree->findChild<Button>("button9"), 0.0f, 0.0f));
    frames(10);
    DialogStamboomItem* page = nullptr;
    for (const SmartPtr<Dialog>& dialog : books->getDialogs())
        if (auto* found = dynamic_cast<DialogStamboomItem*>(dialog.get()))
            page = found;
    ASSERT_NE(page, nullptr) << logged;
    EXPECT_EQ(page->getIndex(), 9);
    auto* frame = page->findChild<Button>("stamboom_frame");
    // The portrait's own backdrop beside the face.
    EXPECT_TRUE(look().shows(pixelAt(*frame, 50.0f, 60.0f).x, pixelAt(*frame, 50.0f, 60.0f).y, kPortrait9)) << logged;
    const Pixel portrait = pixelAt(*frame, 210.0f, 260.0f);

    click(portrait);
    ASSERT_TRUE(runUntilShown("game", 300)) << logged;
    frames(3);
    EXPECT_EQ(CorApp::getCurrentPlayer()->getLevelScriptPath(), "script/levels/jungle_1.lua");
    ASSERT_NE(Level::getLevelPtr(), nullptr) << logged;
    EXPECT_NE(Level::getLevelPtr()->findChild("jungle_tale", true), nullptr);
}

// The demo level's window on the street: its layers move from one frame to the next, cover the
// whole window without a gap, and nothing outside the window changes.
TEST_F(ShellRun, TheDemoLevelsParallaxWindowScrollsInsideItsFrameOnly)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    ASSERT_TRUE(runUntilShown("game", 400)) << logged;
    frames(5);
    auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    ASSERT_NE(level, nullptr);
    GameNode* window = level->getGameLayer()->findChild("window", true);
    ASSERT_NE(window, nullptr);
    // The window at (1100, 40) units, 380 x 200: pixels 550 to 740 and 20 to 120.
    const Frame a = look();
    frames(1);
    const Frame b = look();
    EXPECT_GT(changedPixels(a, b, 552, 22, 738, 118), 50) << logged;
    EXPECT_EQ(changedPixels(a, b, 530, 5, 549, 135), 0);
    EXPECT_EQ(changedPixels(a, b, 741, 5, 760, 135), 0);
    EXPECT_EQ(changedPixels(a, b, 549, 5, 741, 19), 0);
    EXPECT_EQ(changedPixels(a, b, 549, 121, 741, 135), 0);
    for (int x = 551; x < 740; ++x) {
        EXPECT_FALSE(b.shows(x, 30, kFloorLight)) << x;
        EXPECT_FALSE(b.shows(x, 30, kFloorDark)) << x;
    }
    EXPECT_GT(window->getLuaTable()["passes"].toLuaVar().toNumber(), 0.0);
}

// The demo level's espresso station and its diner. A click on the station brings the heroine to it,
// where she wears its "barista" look and brews, and the level hears of it; the diner sits on the
// table's chair in her sit picture, split over the table.
const Rgb kEspresso{90, 50, 30};
const Rgb kHeroBrewing{250, 140, 40};
const Rgb kGuestSitting{60, 170, 200};

TEST_F(GameStartRun, AClickOnTheStationBringsTheHeroineThereAndTheDinerSitsAtTheTable)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    // Until the opening scene has played and the heroine is free again.
    for (int i = 0; i < 600; ++i) {
        app->getTaskManager()->runTasks(20);
        const Level* running = Level::getLevelPtr();
        if (running && currentSceneName(*app) == "game" && running->elapsedTime > 3000.0f)
            break;
    }
    auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    ASSERT_NE(level, nullptr) << logged;
    auto* hero = dynamic_cast<Hero*>(level->getHero());
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getLockCount(), 0);

    // The diner's feet at the chair's character position (1104, 860), her 64 × 96 sit picture above.
    auto* chair = dynamic_cast<Chair*>(level->findStation("table1_chair1"));
    ASSERT_NE(chair, nullptr);
    auto* diner = dynamic_cast<CorCharacter*>(chair->getOccupant(0));
    ASSERT_NE(diner, nullptr);
    EXPECT_EQ(diner->getParent(), chair);
    ASSERT_NE(diner->getTopPart(), nullptr);
    EXPECT_EQ(diner->getCurrentAnimationEntry().animationName, "sit");
    EXPECT_NEAR(diner->getScreenLocation().x, 1104.0f, 0.5f);
    EXPECT_NEAR(diner->getScreenLocation().y, 860.0f, 0.5f);
    const Frame before = look();
    EXPECT_TRUE(before.shows(552, 430 - 24, kGuestSitting));
    EXPECT_TRUE(before.shows(552 - 8, 430 - 20, kGuestSitting));

    // A click on the station's middle.
    Station* station = level->findStation("espresso");
    ASSERT_NE(station, nullptr);
    const Pixel middle = pixelAt(*station, 64.0f, 64.0f);
    EXPECT_TRUE(before.shows(middle.x, middle.y, kEspresso));
    mouse(platform::EventKind::MouseMove, middle.x, middle.y);
    frames(1);
    mouse(platform::EventKind::MouseDown, middle.x, middle.y);
    frames(1);
    mouse(platform::EventKind::MouseUp, middle.x, middle.y);
    for (int i = 0; i < 400 && station->numOccupants() == 0; ++i)
        app->getTaskManager()->runTasks(20);
    frames(2);
    ASSERT_EQ(station->getOccupant(0), hero) << logged;
    EXPECT_EQ(hero->getX(), 1888.0f);
    EXPECT_EQ(hero->getY(), 512.0f);
    EXPECT_EQ(hero->getAppearance("station"), "barista");
    EXPECT_EQ(hero->getCurrentAnimationEntry().animationName, "brew");
    const LuaVar entered = level->getLuaTable()["entered"].toLuaVar();
    bool heard = false;
    for (int i = 1; i <= entered.length(); ++i)
        heard = heard || entered.at(i).toString() == "espresso:hero";
    EXPECT_TRUE(heard);
    // Her brewing picture below the station's foot: units (1888, 480).
    EXPECT_TRUE(look().shows(944, 240, kHeroBrewing)) << logged;
}

// The demo shift's counter: a click on it opens its tip beside it with the arrow corner towards it,
// and the level pauses until OK closes it. The tip's id reaches the saved player file, and after a
// restart the counter's click shows nothing. No arrow points at the espresso station, which no tip
// explains.
const Rgb kBubbleFill{255, 248, 225};

TEST_F(GameStartRun, TheDemoShiftsCounterTipOpensBesideTheCounterOnce)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    // Until the shift runs with its opening card gone: a tip waits for the card, so a click made
    // while the card stands opens it only once the card has left.
    const auto runUntilPlaying = [this] {
        for (int i = 0; i < 2000; ++i) {
            const auto* running = dynamic_cast<const CorLevel*>(Level::getLevelPtr());
            const SmartPtr<Scene> scene = app->getSceneManager()->getCurrentScene();
            if (running && running->shiftState == CorLevel::SHIFT_RUNNING && running->isPlaying() &&
                currentSceneName(*app) == "game" && scene && !scene->hasDialog("shift_start"))
                break;
            app->getTaskManager()->runTasks(20);
        }
        return dynamic_cast<CorLevel*>(Level::getLevelPtr());
    };
    // Frames until the scene shows a tip (at most limit).
    const auto runUntilTip = [this](int limit) {
        for (int i = 0; i < limit; ++i) {
            if (app->getSceneManager()->getCurrentScene()->findDialog("DIALOG_HINT"))
                break;
            frames(1);
        }
        return app->getSceneManager()->getCurrentScene()->findDialog("DIALOG_HINT");
    };
    CorLevel* level = runUntilPlaying();
    ASSERT_NE(level, nullptr) << logged;
    ASSERT_FALSE(app->getSceneManager()->getCurrentScene()->hasDialog("shift_start")) << logged;
    Hints* hints = level->getHints();
    ASSERT_NE(hints, nullptr);
    const HintArrowDescription* arrow = hints->getCurrentArrow().get();
    EXPECT_TRUE(!arrow || arrow->subject.lock().get() != level->findStation("espresso")) << arrow->id;

    Object* counter = level->findObject("counter");
    ASSERT_NE(counter, nullptr);
    click(pixelAt(*counter, 64.0f, 32.0f));
    runUntilTip(20);
    SmartPtr<Scene> scene = app->getSceneManager()->getCurrentScene();
    ASSERT_TRUE(scene);
    auto* tip = dynamic_cast<DialogHint*>(scene->findDialog("DIALOG_HINT").get());
    ASSERT_NE(tip, nullptr) << logged;
    EXPECT_EQ(tip->getHintId(), "DemoCounter");
    EXPECT_GT(level->getPauseCount(), 0);
    const std::vector<utf8string>& border = tip->getPainter()->getImageNames();
    EXPECT_EQ(std::count_if(border.begin(), border.end(),
                            [](const utf8string& name) { return name.str().find("_ARROW") != std::string::npos; }),
              1);
    // Below and right of the counter's corner, the bubble's fill on screen.
    const Pixel corner = pixelAt(*tip, 0.0f, 0.0f);
    EXPECT_GE(corner.x, pixelAt(*counter, 0.0f, 0.0f).x);
    // Once faded in, the level standing still meanwhile.
    const float before = level->elapsedTime;
    frames(10);
    EXPECT_EQ(level->elapsedTime, before);
    EXPECT_TRUE(look().showsSomewhere(corner.x, corner.y, corner.x + 100, corner.y + 60, kBubbleFill));

    ASSERT_NE(tip->getOkButton(), nullptr);
    click(pixelAt(*tip->getOkButton(), 0.0f, 0.0f));
    frames(4);
    EXPECT_EQ(scene->findDialog("DIALOG_HINT"), nullptr);
    EXPECT_EQ(level->getPauseCount(), 0);
    {
        std::ifstream file(playerFile, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        LuaState reader;
        ASSERT_TRUE(loadLuaDataAs(&reader, bytes, "playerManager"));
        const LuaVar done = reader.getGlobals()["playerManager"]["players"][1]["neverShowHints"].toLuaVar();
        bool saved = false;
        for (int i = 1; i <= done.length(); ++i)
            saved = saved || done.at(i).toString() == "DemoCounter";
        EXPECT_TRUE(saved);
    }

    // The scene goes with the program that made it.
    scene.reset();
    restart();
    level = runUntilPlaying();
    ASSERT_NE(level, nullptr) << logged;
    counter = level->findObject("counter");
    ASSERT_NE(counter, nullptr);
    click(pixelAt(*counter, 64.0f, 32.0f));
    EXPECT_EQ(runUntilTip(20), nullptr);
}

// ---- the restaurant's furniture in the demo level -----------------------------------------------

const Rgb kCleanPlate{240, 240, 240};
const Rgb kDirtyPlate{130, 100, 60};
const Rgb kExclamation{250, 80, 20};
const Rgb kDish{250, 130, 100};

// The dishes' distance along the belt's track: the rectangle from (96, 608) right to (544, 608),
// down to (544, 672) and back, 1024 units round.
float trackDistance(const PointF& at)
{
    if (std::abs(at.y - 608.0f) < 1.0f)
        return at.x - 96.0f;
    if (std::abs(at.x - 544.0f) < 1.0f)
        return 448.0f + (at.y - 608.0f);
    if (std::abs(at.y - 672.0f) < 1.0f)
        return 512.0f + (544.0f - at.x);
    return 960.0f + (672.0f - at.y);
}

TEST_F(GameStartRun, TheDemoTablesPlatesTheBeltAndTheDoorWork)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    const auto runUntil = [this](float ms) {
        for (int i = 0; i < 2000; ++i) {
            const Level* running = Level::getLevelPtr();
            if (running && currentSceneName(*app) == "game" && running->elapsedTime >= ms)
                return;
            app->getTaskManager()->runTasks(20);
        }
    };
    runUntil(1500.0f);
    auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    ASSERT_NE(level, nullptr) << logged;

    // The tables found their chairs and the second its vase; the counter its two hidden bags.
    auto* dining = dynamic_cast<Table*>(level->findObject("table1"));
    auto* forTwo = dynamic_cast<Table*>(level->findObject("table2"));
    ASSERT_TRUE(dining && forTwo);
    EXPECT_EQ(dining->getNumChairs(), 1);
    EXPECT_EQ(forTwo->getNumChairs(), 2);
    ASSERT_NE(level->findChild("vase", true), nullptr);
    EXPECT_EQ(level->findChild("vase", true)->getParent(), forTwo);
    auto* counter = dynamic_cast<Counter*>(level->findDesk("desk"));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->getMaxOccupants(), 6);
    ASSERT_EQ(counter->getBags().size(), 2);
    EXPECT_EQ(counter->getBags()[0]->getFullColor().alpha, 0.0f);
    EXPECT_TRUE(dynamic_cast<Room*>(level->getRoom(1)));

    // The sign opened: the diner's meal stands on her table, clean.
    EXPECT_EQ(dining->plateState, Table::BUSY);
    ASSERT_EQ(dining->getPlates().size(), 1);
    const Pixel plate = pixelAt(*dining->getPlates()[0], 0.0f, 0.0f);
    EXPECT_EQ(plate.x, 608);
    EXPECT_EQ(plate.y, 432);
    EXPECT_TRUE(look().shows(plate.x, plate.y, kCleanPlate)) << logged;

    // The dishes ride the belt two track points apart (vertices 0, 2 and 4: 448, 288 and 288 units
    // along the track), drawn where they stand over the belt.
    float distances[3];
    for (int i = 0; i < 3; ++i) {
        GameNode* dish = level->findChild(("dish" + std::to_string(i + 1)).c_str(), true);
        ASSERT_NE(dish, nullptr);
        distances[i] = trackDistance(dish->getLocation());
        const Pixel at = pixelAt(*dish, 24.0f, 24.0f);
        EXPECT_TRUE(look().shows(at.x, at.y, kDish)) << i;
    }
    EXPECT_GT(distances[0], 0.0f);
    const float gaps[] = {448.0f, 288.0f, 288.0f};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(std::fmod(distances[(i + 1) % 3] - distances[i] + 1024.0f, 1024.0f), gaps[i], 2.0f) << i;

    // The bell: dirty plates with the exclamation over the table, and the leaving guest walks out.
    SmartPtr<GameNode> leaver(level->findChild("leaver", true));
    ASSERT_TRUE(leaver);
    PointF lastSeen = leaver->getLocation();
    for (int i = 0; i < 2000 && leaver->getParent(); ++i) {
        lastSeen = leaver->getLocation();
        app->getTaskManager()->runTasks(20);
    }
    EXPECT_EQ(leaver->getParent(), nullptr);
    EXPECT_EQ(lastSeen, (PointF{64.0f, 1344.0f}));
    runUntil(3700.0f);
    EXPECT_EQ(dining->plateState, Table::DIRTY);
    const Frame dirty = look();
    EXPECT_TRUE(dirty.shows(plate.x, plate.y, kDirtyPlate)) << logged;
    ASSERT_TRUE(dining->getOverhead());
    const PointF mark = dining->getOverhead()->getScreenCenter();
    EXPECT_TRUE(dirty.shows(static_cast<int>(mark.x / 2.0f), static_cast<int>(mark.y / 2.0f), kExclamation));
    EXPECT_EQ(level->getLuaTable()["tableStates"].toLuaVar().at(2).toString(), "table1:dirty");
    EXPECT_EQ(level->findChild("leaver", true), nullptr);

    // Sent at last orders, the cleaner walks over and wipes the table empty; the heroine's
    // sparkle is not his.
    auto* cleaner = dynamic_cast<StationaryCharacter*>(level->findCharacter("cleaner"));
    ASSERT_NE(cleaner, nullptr);
    EXPECT_EQ(level->getCleanerCharacter(), cleaner);
    for (int i = 0; i < 1000 && dining->plateState == Table::DIRTY; ++i)
        app->getTaskManager()->runTasks(20);
    EXPECT_EQ(dining->plateState, Table::EMPTY) << logged;
    EXPECT_EQ(level->getLuaTable()["cleanings"].toLuaVar().toInt(), 1);
    EXPECT_TRUE(dining->getPlates().empty());
}

// The diner's first love moment, for a player who has unlocked it: it comes when the sign opens. A
// click on the floating heart in its perfect time pauses the shift and shows the photo over the
// darkened screen, then the buttons; share posts the photo's link as often as it is pressed, and
// continue fades the photo, lets the shift go on and leaves nothing of the love moment. The profile
// keeps the find across a restart.
const Rgb kLoveHeart{240, 90, 140};
const Rgb kContinuePlate{60, 160, 70};
const Rgb kSharePlate{60, 110, 190};

TEST_F(ParticleRun, ALoveMomentClickedInTimeShowsItsPhotoAndTheShiftGoesOn)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1,"
          " upgrades = { diner_lovemoment1 = { s = 'upgrade', ae = true } } }");
    CorLevel* level = nullptr;
    SmartPtr<LoveMoment> moment;
    for (int i = 0; i < 600 && !(moment && moment->getFloatingThing() &&
                                 moment->getFloatingThing()->getCurrentAnimationEntry().animationName == "perfect");
         ++i) {
        frames(1);
        level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
        if (!moment && level && level->getGameLayer())
            moment = SmartPtr<LoveMoment>(level->getGameLayer()->findChild<LoveMoment>("lovemoment1"));
    }
    ASSERT_TRUE(moment && moment->isActive()) << logged;
    EXPECT_EQ(moment->getNumStars(), 4);
    const Pixel photoMiddle{512, 325};
    EXPECT_FALSE(look().shows(photoMiddle.x, photoMiddle.y, kLoveHeart));

    // Two seconds into the click window, each star still trails its sparkles, as it will until it
    // flies off.
    for (int i = 0; i < 60 && moment->getElapsed() < moment->getIntroTime() + 2000; ++i)
        frames(1);
    ASSERT_TRUE(moment->isActive());
    for (const SmartPtr<SpriteExt>& star : moment->getStars()) {
        auto* trail = dynamic_cast<ParticleEffect*>(star->getFirstChild());
        ASSERT_NE(trail, nullptr);
        EXPECT_FALSE(trail->isObsolete());
        EXPECT_TRUE(trail->isPlaying());
    }

    // A click on the heart.
    const Pixel heart = pixelAt(*moment->getFloatingThing(), 0.0f, 0.0f);
    click(heart);
    ASSERT_TRUE(moment->getHasBeenClicked()) << logged;
    EXPECT_EQ(level->getPauseCount(), 1);
    EXPECT_EQ(CorApp::getCurrentPlayer()->getLoveMomentState(1), 0);
    const float pausedAt = level->elapsedTime;

    // The heart flashes away in a burst of particles above it, before the screen whitens.
    frames(2);
    EXPECT_GT(particlePixels({heart.x, heart.y - 30}, 60), 30) << logged;

    // The photo over the darkened screen once the flash has gone, with dust drifting over it; the
    // shift's clock stands.
    frames(30);
    EXPECT_TRUE(look().shows(photoMiddle.x, photoMiddle.y, kLoveHeart)) << logged;
    EXPECT_EQ(level->elapsedTime, pausedAt);
    ASSERT_TRUE(moment->getEyeDust());
    const float dustTime = moment->getEyeDust()->getTime();
    EXPECT_GT(particlePixels({512, 384}, 512), 40);
    frames(2);
    EXPECT_GT(moment->getEyeDust()->getTime(), dustTime);
    ASSERT_TRUE(moment->getContinueButton() && moment->getShareButton());
    EXPECT_FALSE(moment->getContinueButton()->isVisible());
    frames(38);
    const Frame buttons = look();
    EXPECT_TRUE(buttons.shows(575, 580, kContinuePlate));
    EXPECT_TRUE(buttons.shows(374, 577, kSharePlate));

    // Share, twice: the link of this photo each time.
    std::vector<std::string> launched;
    setLaunchHook([&launched](const std::vector<std::string>& argv) {
        launched.push_back(argv.back());
        return true;
    });
    click({374, 577});
    click({374, 577});
    setLaunchHook(nullptr);
    ASSERT_EQ(launched.size(), 2u);
    for (const std::string& link : launched) {
        EXPECT_EQ(link.rfind("https://www.example.com/share?ac=fbpost&", 0), 0u) << link;
        EXPECT_NE(link.find("&id=lovemoment1&"), std::string::npos) << link;
    }

    // Continue: a second of fading, then the shift runs on without the love moment.
    click({575, 580});
    frames(22);
    EXPECT_EQ(level->getPauseCount(), 0);
    EXPECT_FALSE(level->isSuspended());
    EXPECT_EQ(level->getGameLayer()->findChild("lovemoment1", true), nullptr);
    {
        const SmartPtr<Scene> shown = app->getSceneManager()->getCurrentScene();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->getComponents()->findChild("LoveMoment::m_ClickFloatingThingLabel", true), nullptr);
    }
    EXPECT_TRUE(moment->getLuaTable()["finished"].isNil());
    EXPECT_FALSE(look().shows(photoMiddle.x, photoMiddle.y, kLoveHeart));
    frames(2);
    EXPECT_GT(level->elapsedTime, pausedAt);
    moment.reset();

    // Kept in the saved profile.
    restart();
    ASSERT_NE(CorApp::getCurrentPlayer(), nullptr);
    EXPECT_EQ(CorApp::getCurrentPlayer()->getLoveMomentState(1), 0);
}

// The event bar's empty trough; the coin the bell's tip sends into the HUD.
const Rgb kEventTrough{40, 30, 25};

// The demo shift's HUD bar is the script's "eventBar": as the diner opens it counts none of the
// day's three guests served, an empty trough of three spaces. The bell's tip sends its coin into
// the HUD's score, which then counts up to the level's score.
TEST_F(GameStartRun, TheEventBarShowsTheScriptsProgressAndTheBellsCoinCountsTheScore)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    CorLevel* level = runUntilTriggersFired(1);
    ASSERT_NE(level, nullptr) << logged;
    app->getTaskManager()->runTasks(20);
    app->getTaskManager()->runTasks(20);

    auto* bar = dynamic_cast<EventBar*>(
        LuaObject::fromLink(app->getLuaGlobal("eventBar").toLuaVar().getCppPointer()));
    ASSERT_NE(bar, nullptr) << logged;
    EXPECT_EQ(bar, level->findChild("EVENTBAR", true));
    EXPECT_FLOAT_EQ(bar->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(bar->getTargetValue(), 5.0f);
    const Sprite* fill = bar->getFillBar();
    ASSERT_TRUE(fill && fill->getClipShape() && fill->getClipShape()->rectangle);
    EXPECT_FLOAT_EQ(fill->getClipShape()->rectangle->width, 0.0f);
    const Frame shown = look();
    for (const auto& [x, colour] : {std::pair{25.0f, kEventTrough}, std::pair{175.0f, kEventTrough}}) {
        const PointF at = fill->toGlobal(x, 20.0f);
        EXPECT_TRUE(shown.shows(static_cast<int>(at.x / 2.0f), static_cast<int>(at.y / 2.0f), colour)) << x;
    }

    ASSERT_NE(runUntilTriggersFired(2), nullptr) << logged;
    EXPECT_EQ(level->getScore().target, 100);
    const std::shared_ptr<Image> coinImage = app->getResourceManager()->getImage("coin_spin:icons");
    ASSERT_TRUE(coinImage);
    bool sawCoin = false;
    for (int i = 0; i < 100; ++i) {
        app->getTaskManager()->runTasks(20);
        GameNode* hud = level->getScoreTarget() ? level->getScoreTarget()->getParent() : nullptr;
        for (GameNode* child = hud ? hud->getFirstChild() : nullptr; child; child = child->getSibling()) {
            const auto* coin = dynamic_cast<const Sprite*>(child);
            sawCoin = sawCoin || (coin && coin->getImage() == coinImage && coin->isVisible());
        }
    }
    EXPECT_TRUE(sawCoin);
    EXPECT_EQ(level->getScore().value, 100);
}

// The HUD's GUI bar (tools/hudimages) on a 4:3 and on 16:9 and 7:4 windows: along the bottom with
// the tray in it, or up the left side in its side form with the tray upright below the star marks;
// the room shows whole and the event bar stands on the screen in each.
const Rgb kGuiBarBlue{30, 40, 90};

TEST_F(GameStartRun, TheHudLiesAlongTheBottomAtFourToThreeAndUpTheLeftSideAtSixteenToNine)
{
    struct Case {
        int width, height;
        bool side;
    };
    const fs::path script = m_root / "script" / "Application.lua";
    std::string original;
    {
        std::ifstream in(script, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string windowEntry = "width = 1024, height = 768";
    ASSERT_NE(original.find(windowEntry), std::string::npos);
    for (const Case c : {Case{1024, 768, false}, Case{1280, 720, true}, Case{1400, 800, true}}) {
        SCOPED_TRACE(c.width);
        std::string text = original;
        text.replace(text.find(windowEntry), windowEntry.size(),
                     "width = " + std::to_string(c.width) + ", height = " + std::to_string(c.height));
        std::ofstream(script, std::ios::binary | std::ios::trunc) << text;
        // In a window of that size, not on the whole screen.
        registry = "nxf.registry = { fullscreen = false, shutdowncorrect = true }";
        start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
        CorLevel* level = runUntilTriggersFired(1);
        ASSERT_NE(level, nullptr) << logged;
        app->getTaskManager()->runTasks(20);
        EXPECT_EQ(level->isGuiAtSide, c.side) << app->getGameWindow()->getUnitWidth() << " x " << app->getGameWindow()->getUnitHeight();
        const Frame shown = look();
        ASSERT_EQ(shown.width(), c.width);
        ASSERT_EQ(shown.height(), c.height);
        // The share of bar-blue pixels along the window's left column and its bottom row.
        auto blueShare = [&shown](int x0, int y0, int dx, int dy, int count) {
            int blue = 0;
            for (int i = 0; i < count; ++i)
                blue += shown.shows(x0 + i * dx, y0 + i * dy, kGuiBarBlue) ? 1 : 0;
            return float(blue) / float(count);
        };
        const float leftColumn = blueShare(8, 0, 0, 1, c.height);
        const float bottomRow = blueShare(0, c.height - 8, 1, 0, c.width);
        if (c.side) {
            EXPECT_GT(leftColumn, 0.5f);
            EXPECT_LT(bottomRow, 0.2f);
        } else {
            EXPECT_GT(bottomRow, 0.5f);
            EXPECT_LT(leftColumn, 0.2f);
        }
        // The tray in the bar, upright at the side; the event bar whole on the screen.
        Sprite* bar = level->getGuiBar();
        Tray* tray = level->getTray(nullptr);
        ASSERT_TRUE(bar && tray);
        const PointF pixelsPerUnit(float(c.width) / app->getGameWindow()->getUnitWidth(),
                                   float(c.height) / app->getGameWindow()->getUnitHeight());
        const PointF trayMiddle = tray->toGlobal(tray->getSize().x * 0.5f, tray->getSize().y * 0.5f);
        const PointF barTopLeft = bar->toGlobal(0.0f, 0.0f);
        const PointF barBottomRight = bar->toGlobal(bar->getSize().x, bar->getSize().y);
        EXPECT_GT(trayMiddle.x, barTopLeft.x);
        EXPECT_LT(trayMiddle.x, barBottomRight.x);
        EXPECT_GT(trayMiddle.y, barTopLeft.y);
        EXPECT_LT(trayMiddle.y, barBottomRight.y);
        // Its whole picture too, clear of the level and of the star marks and their scores.
        const PointF trayTopLeft = tray->toGlobal(0.0f, 0.0f);
        const PointF trayBottomRight = tray->toGlobal(tray->getSize().x, tray->getSize().y);
        const PointF levelTopLeft = level->toGlobal(0.0f, 0.0f);
        if (c.side) {
            EXPECT_LT(trayBottomRight.x, levelTopLeft.x);
            for (int star = 1; star <= 3; ++star)
                for (const char* part : {"star_indicator", "star_score"}) {
                    const std::string name = std::to_string(star) + part;
                    const auto* mark = dynamic_cast<const Sprite*>(level->findChild(name.c_str(), true));
                    ASSERT_NE(mark, nullptr) << name;
                    const PointF markBottom = mark->toGlobal(0.0f, mark->getSize().y);
                    EXPECT_TRUE(markBottom.y <= trayTopLeft.y || mark->getScreenTopLeft().y >= trayBottomRight.y)
                        << name;
                }
        }
        // The room shows whole: its floor from below the back wall down to where the GUI bar along
        // the bottom begins, from the door's places at the left edge to the right edge.
        const PointF roomTopLeft = level->toGlobal(32.0f, 256.0f);
        const PointF roomBottomRight = level->toGlobal(2048.0f, 1376.0f);
        EXPECT_GE(roomTopLeft.y, 0.0f);
        EXPECT_GE(roomTopLeft.x, c.side ? barBottomRight.x - 1.0f : 0.0f);
        EXPECT_LE(roomBottomRight.x, app->getGameWindow()->getUnitWidth() + 0.5f);
        EXPECT_LE(roomBottomRight.y, c.side ? app->getGameWindow()->getUnitHeight() + 0.5f : barTopLeft.y + 0.5f);
        auto* eventBar = dynamic_cast<EventBar*>(level->findChild("EVENTBAR", true));
        ASSERT_NE(eventBar, nullptr);
        const Sprite* fill = eventBar->getFillBar();
        ASSERT_NE(fill, nullptr);
        // Along the bottom, "Score" ends before its number begins.
        auto* scoreText = level->findChild<Label>("SCORE_TEXT");
        auto* scoreValue = level->findChild<Label>("SCORE_VALUE");
        ASSERT_TRUE(scoreText && scoreValue);
        if (!c.side) {
            EXPECT_LT(scoreText->toGlobal(scoreText->getSize().x, 0.0f).x, scoreValue->toGlobal(0.0f, 0.0f).x);
        }
        // None of the day's guests served yet: the trough empty.
        for (const auto& [x, colour] : {std::pair{25.0f, kEventTrough}, std::pair{175.0f, kEventTrough}}) {
            const PointF at = fill->toGlobal(x, 20.0f);
            const int px = int(at.x * pixelsPerUnit.x);
            const int py = int(at.y * pixelsPerUnit.y);
            ASSERT_TRUE(px >= 0 && px < c.width && py >= 0 && py < c.height) << px << ", " << py;
            EXPECT_TRUE(shown.shows(px, py, colour)) << x;
        }
        app->shutdown();
        app->finish();
        app.reset();
        fs::remove(fs::path(getSavedDataDir().str()) / "registry.lua");
    }
}

// ---- the child ------------------------------------------------------------------------------------

// The child's mood bar (tools/levelimages): full, then one mood down.
const Rgb kMoodBarFull{40, 190, 70};
const Rgb kMoodBarOneDown{150, 210, 60};

TEST_F(GameStartRun, TheChildCrawlsToATableUnderHerFadingBarAndTheHeroineCarriesHerHome)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    // The demo configures no telemetry service: a gatherer of the program's own kind, sending
    // nothing, takes the session's records.
    auto gatherer = std::make_shared<DataGatherer>(app->getLuaState());
    app->setDataGatherer(gatherer);
    Mirel* child = nullptr;
    for (int i = 0; i < 400; ++i) {
        app->getTaskManager()->runTasks(50);
        const Level* running = Level::getLevelPtr();
        child = running ? dynamic_cast<Mirel*>(running->findObject("mirel")) : nullptr;
        if (child && child->getMirelState() == "walking around")
            break;
    }
    ASSERT_TRUE(child) << logged;
    ASSERT_EQ(child->getMirelState(), "walking around") << logged;
    auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(child->getTargetTable(), level->findObject("table2"));

    // The bar over her head, full and green at its left end while she sets off.
    Sprite* fill = child->getMoodBarFill();
    ASSERT_NE(fill, nullptr);
    const auto barPixel = [fill] {
        const PointF at = fill->getScreenLocation();
        return Pixel{static_cast<int>((at.x - 40.0f) / 2.0f), static_cast<int>((at.y - 8.0f) / 2.0f)};
    };
    app->getTaskManager()->runTasks(50);
    ASSERT_TRUE(child->getMoodBarFrame()->isVisible());
    Pixel at = barPixel();
    EXPECT_TRUE(look().shows(at.x, at.y, kMoodBarFull)) << logged;
    ASSERT_TRUE(fill->getClipShape() && fill->getClipShape()->rectangle);
    const float fullWidth = fill->getClipShape()->rectangle->width;
    // A mood down on her way, the bar is shorter and of the next colour.
    for (int i = 0; i < 200 && child->getWalkMood() == 4; ++i)
        app->getTaskManager()->runTasks(50);
    ASSERT_EQ(child->getWalkMood(), 3);
    // Standing still after the loss, then crawling on: the bar runs on below four fifths.
    for (int i = 0; i < 100 && child->getMirelState() != "walking around"; ++i)
        app->getTaskManager()->runTasks(50);
    for (int i = 0; i < 5; ++i)
        app->getTaskManager()->runTasks(50);
    at = barPixel();
    EXPECT_TRUE(look().shows(at.x, at.y, kMoodBarOneDown));
    EXPECT_LT(fill->getClipShape()->rectangle->width, fullWidth * 0.81f);

    // She reaches the table for two.
    for (int i = 0; i < 300 && child->getMirelState().str().rfind("at customer's spot", 0) != 0; ++i)
        app->getTaskManager()->runTasks(50);
    ASSERT_EQ(child->getMirelState().str().rfind("at customer's spot", 0), 0u) << child->getMirelState();
    EXPECT_NEAR(child->getX(), 1216.0f, 1.0f);
    EXPECT_NEAR(child->getY(), 1424.0f, 1.0f);

    // A click on her sends the heroine, who carries her home in her arms and puts her down.
    const PointF feet = child->getScreenLocation();
    click({static_cast<int>(feet.x / 2.0f), static_cast<int>((feet.y - 32.0f) / 2.0f)});
    EXPECT_EQ(child->getMirelState(), "pickup") << logged;
    auto* hero = dynamic_cast<Hero*>(level->getHero());
    ASSERT_NE(hero, nullptr);
    for (int i = 0; i < 300 && child->isVisible(); ++i)
        app->getTaskManager()->runTasks(50);
    ASSERT_FALSE(child->isVisible());
    EXPECT_EQ(hero->getAppearance("carry"), "holdmirel");
    EXPECT_NE(hero->getAnimationFull().str().find("holdmirel"), std::string::npos) << hero->getAnimationFull();
    for (int i = 0; i < 600 && child->getMirelState() == "pickup"; ++i)
        app->getTaskManager()->runTasks(50);
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->getX(), 496.0f);
    EXPECT_EQ(child->getY(), 480.0f);
    EXPECT_EQ(hero->getAppearance("carry"), "");
    EXPECT_EQ(gatherer->getSessionTable("MirelPickup").length(), 1);
    EXPECT_EQ(gatherer->getSessionTable("MirelPickup")[1]["value"].toLuaVar().toString(), utf8string("1-1"));
    app->setDataGatherer(nullptr);
}

} // namespace

namespace {

// ---- help, credits and the event object ----------------------------------------------------------

// The in-game menu's help shows its first page over the shift; dragging the strip to the left
// brings the second page to where the first one was.
TEST_F(GameStartRun, TheMenusHelpShowsItsFirstPageAndASwipeTheSecond)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    ASSERT_TRUE(runUntilShown("game", 300)) << logged;
    frames(5);
    const SmartPtr<Scene> game = app->getSceneManager()->getCurrentScene();
    game->handleCommand("menu", nullptr);
    frames(10);
    const SmartPtr<Dialog> menu = game->findDialog("ingame_menu");
    ASSERT_NE(menu, nullptr) << logged;
    auto* helpButton = menu->findChild<Button>("BUTTON_HELP");
    ASSERT_NE(helpButton, nullptr);
    click(pixelAt(*helpButton, 0.0f, 0.0f));
    frames(10);
    auto* help = dynamic_cast<DialogHelp*>(game->findDialog("help").get());
    ASSERT_NE(help, nullptr) << logged;
    SwipeSprite* swipe = help->getSwipe();
    ASSERT_NE(swipe, nullptr);
    ASSERT_EQ(swipe->getItems().size(), 5u);
    for (const char* page : {"help1", "help2", "help3", "help4", "help5"})
        EXPECT_NE(help->findChild(page, true), nullptr) << page;

    // The first page's picture, its sky, where the page rests.
    auto* first = help->findChild("help1", true)->findChild<Sprite>("help_frame");
    ASSERT_NE(first, nullptr);
    const Pixel sky = pixelAt(*first, 320.0f, 100.0f);
    const Rgb sky1{170, 210, 240}, sky2{250, 220, 170};
    EXPECT_TRUE(look().shows(sky.x, sky.y, sky1)) << logged;

    // A drag of 500 pixels (1000 units; the first step only starts it, the rest takes the row more
    // than half a page) to the left over a few frames, then the glide.
    mouse(platform::EventKind::MouseMove, sky.x, sky.y);
    frames(1);
    mouse(platform::EventKind::MouseDown, sky.x, sky.y);
    frames(1);
    for (int step = 1; step <= 10; ++step) {
        app->getGameWindow()->windowProc(mouseEvent(platform::EventKind::MouseMove, sky.x - 50 * step, sky.y));
        frames(1);
    }
    mouse(platform::EventKind::MouseUp, sky.x - 500, sky.y);
    frames(20);
    EXPECT_EQ(swipe->getActiveItem(), 1);
    EXPECT_TRUE(look().shows(sky.x, sky.y, sky2)) << "the second page where the first was";
}

// The desktop's pointer moved over a window pixel, as the player moves it: the window hears the
// move and every frame's hover reads the pointer there.
void movePointer(Pixel p)
{
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    SDL_WarpMouseInWindow(window, p.x, p.y);
}

// While the shift is played, the pointer over the level event's parcel becomes the event's
// magnifying glass and the desktop's pointer goes; moved away, the pointer comes back. Three clicks
// on the parcel complete the event, and from then on the parcel leaves the pointer alone.
TEST_F(GameStartRun, TheEventsParcelShowsItsOwnPointerWhileHovered)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    ASSERT_TRUE(runUntilShown("game", 300)) << logged;
    frames(40);
    auto* game = dynamic_cast<SceneGame*>(app->getSceneManager()->getCurrentScene().get());
    ASSERT_NE(game, nullptr);
    CorLevel* level = game->getLevel();
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(level->isPlaying()) << logged;
    auto* parcel = dynamic_cast<EventObject*>(level->findObject("parcel"));
    ASSERT_NE(parcel, nullptr) << logged;
    Sprite* glass = parcel->getCustomCursor().get();
    ASSERT_NE(glass, nullptr);
    const Rgb lens{200, 230, 250};
    const Pixel over = pixelAt(*parcel, 0.0f, 0.0f);
    const Pixel away{100, 100};
    EXPECT_FALSE(look().shows(over.x, over.y, lens));

    movePointer(over);
    frames(2);
    EXPECT_TRUE(glass->isVisible());
    EXPECT_EQ(app->getGameWindow()->getCurrentCursorId(), CURSOR_NONE);
    EXPECT_TRUE(look().shows(over.x, over.y, lens)) << "the glass's lens at the pointer";

    movePointer(away);
    frames(2);
    EXPECT_FALSE(glass->isVisible());
    EXPECT_NE(app->getGameWindow()->getCurrentCursorId(), CURSOR_NONE);
    EXPECT_FALSE(look().shows(over.x, over.y, lens));

    for (int i = 0; i < 3; ++i) {
        movePointer(over);
        click(over);
    }
    EXPECT_EQ(parcel->getStepsDone(), 3);
    EXPECT_TRUE(level->getEvent()->getLuaTable()["completed"].toLuaVar().isTrue()) << logged;
    frames(2);
    EXPECT_FALSE(glass->isVisible());
    EXPECT_NE(app->getGameWindow()->getCurrentCursorId(), CURSOR_NONE);
}

// A profile at the fifth restaurant's last day plays its short shift; its end opens the finale's
// credits over the scene, which roll to their end panel; like opens its link, and continue loads the
// end scene in the game scene, marked as the finale.
TEST_F(GameStartRun, TheStorysLastShiftEndsInTheFinaleWhoseContinueLoadsTheEndScene)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 5, _unlockedShift = 10 }");
    ASSERT_TRUE(runUntilShown("selection", 300)) << logged;
    CorPlayer* player = CorApp::getCurrentPlayer();
    ASSERT_NE(player, nullptr);
    player->setCurrentLevel(5, 10, 1);
    SceneManager* scenes = app->getSceneManager();
    scenes->setPendingScene(scenes->createSceneByName("game", utf8string()));
    ASSERT_TRUE(runUntilShown("game", 300)) << logged;
    auto* game = dynamic_cast<SceneGame*>(scenes->getCurrentScene().get());
    ASSERT_NE(game, nullptr);
    // The short shift opens, rings and closes; its guests would keep it open until served, so its
    // evaluation runs here as its orderly end runs it (the points of a served order make it a won
    // day). The level's own closing story then ends the shift, and the scene opens the finale's
    // credits, once.
    frames(100);
    const SmartPtr<CorLevel> level(game->getLevel());
    ASSERT_NE(level, nullptr);
    level->addScore(50);
    level->finishShift();
    auto creditsShown = [game] {
        std::vector<DialogCredits*> shown;
        for (const SmartPtr<Dialog>& dialog : game->getDialogs())
            if (auto* credits = dynamic_cast<DialogCredits*>(dialog.get()))
                shown.push_back(credits);
        return shown;
    };
    for (int i = 0; i < 2000 && creditsShown().empty(); ++i)
        app->getTaskManager()->runTasks(50);
    ASSERT_EQ(creditsShown().size(), 1u) << logged;
    ASSERT_NE(player->getEndLevelInfo(), nullptr);
    EXPECT_EQ(player->getEndLevelInfo()->episode, 5);
    EXPECT_TRUE(player->getEndLevelInfo()->won);
    SmartPtr<DialogCredits> credits(creditsShown()[0]);
    EXPECT_TRUE(credits->getIsFinale());
    EXPECT_FALSE(game->finaleRunning);
    for (int i = 0; i < 400 && !credits->hasEnded(); ++i)
        app->getTaskManager()->runTasks(250);
    ASSERT_TRUE(credits->hasEnded());
    frames(20);
    EXPECT_EQ(creditsShown().size(), 1u);
    auto* frame = credits->findChild<Sprite>("kader");
    ASSERT_NE(frame, nullptr);
    const Pixel inside = pixelAt(*frame, -450.0f, -250.0f);
    EXPECT_TRUE(look().shows(inside.x, inside.y, {250, 240, 215})) << "the end frame";

    std::vector<std::string> launched;
    setLaunchHook([&launched](const std::vector<std::string>& argv) {
        launched.push_back(argv.back());
        return true;
    });
    auto* like = credits->findChild<Button>("button_like");
    auto* next = credits->findChild<Button>("button_continue");
    ASSERT_NE(like, nullptr);
    ASSERT_NE(next, nullptr);
    // Like opens its link and gives continue its plain picture.
    EXPECT_NE(next->getImage(), app->getResourceManager()->getImage("button_continue:default"));
    click(pixelAt(*like, 0.0f, 0.0f));
    setLaunchHook(nullptr);
    EXPECT_EQ(next->getImage(), app->getResourceManager()->getImage("button_continue:default"));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].rfind("https://www.example.com/like?ac=like&", 0), 0u) << launched[0];

    click(pixelAt(*next, 0.0f, 0.0f));
    frames(5);
    EXPECT_TRUE(game->finaleRunning);
    ASSERT_NE(game->getLevel(), nullptr) << logged;
    EXPECT_NE(game->getLevel()->findChild("the_end", true), nullptr);
    EXPECT_EQ(player->getLevelScriptPath(), "script/levels/endscene_1.lua");
    EXPECT_FALSE(game->hasDialog("credits"));
}

// ---- the episode card and the love-moment album ------------------------------------------------

const Rgb kTitleGold{245, 200, 70};
const Rgb kPhotoPrint{250, 248, 240};

// The window pixel of a point of the node, wherever its ancestors have put and scaled it.
Pixel drawnAt(const GameNode& node, float x, float y)
{
    const PointF at = node.localToGlobal(x, y);
    return {static_cast<int>(at.x / 2.0f), static_cast<int>(at.y / 2.0f)};
}

// The first day of the first restaurant opens with its card: the fairy trail reveals the title
// from its left edge to its right, and a few seconds later the card has gone.
TEST_F(GameStartRun, TheDemoShiftOpensWithTheEpisodeCardWhoseTitleIsRevealedLeftToRight)
{
    episodeCard = true;
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }");
    SmartPtr<Dialog> card;
    SmartPtr<Scene> scene;
    for (int i = 0; i < 600 && !card; ++i) {
        app->getTaskManager()->runTasks(20);
        scene = app->getSceneManager()->getCurrentScene();
        card = scene ? scene->findDialog("episode") : SmartPtr<Dialog>();
    }
    ASSERT_NE(dynamic_cast<EpisodeDialog*>(card.get()), nullptr) << logged;
    const SmartPtr<Sprite> title(card->findChild<Sprite>("title"));
    ASSERT_NE(title, nullptr);
    const float width = title->getSize().x;
    const auto shownAt = [&](float share) {
        const Frame now = look();
        const Pixel p = drawnAt(*title, width * share, 30.0f);
        return now.shows(p.x, p.y, kTitleGold);
    };
    const auto runFor = [this](int ms) {
        for (int t = 0; t < ms; t += 20)
            app->getTaskManager()->runTasks(20);
    };
    runFor(1060);
    EXPECT_TRUE(shownAt(0.2f)) << logged;
    EXPECT_FALSE(shownAt(0.8f));
    runFor(900);
    EXPECT_TRUE(shownAt(0.2f));
    EXPECT_TRUE(shownAt(0.8f));
    // It starts with the scene, a little after it was made.
    runFor(3000);
    EXPECT_EQ(scene->findDialog("episode"), nullptr);
    EXPECT_FALSE(shownAt(0.2f));
}

// Love moment 1 found and not yet seen: the love book's zoom opens the album on its page, where
// the photo appears after its flash; a drag to the right turns a page; back closes the album, the
// shelf zooms back and the books take clicks again; the player file keeps the photo seen.
TEST_F(ShellRun, TheLoveBookOpensTheAlbumOnTheNewPhotoWhichAppearsAfterItsFlash)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3, hslmuic = true,"
          " lmss = 1, love = { 0 } }");
    toCalendar();
    auto* button = current()->findChild<Button>("lovemoments");
    ASSERT_NE(button, nullptr);
    click(pixelAt(*button, 0.0f, 0.0f));
    ASSERT_TRUE(runUntilShown("scrapbooks", 200)) << logged;
    auto* books = dynamic_cast<SceneScrapBooks*>(current());
    ASSERT_NE(books, nullptr);
    frames(2);
    auto* loveBook = books->findChild<Button>("loveBook");
    ASSERT_NE(loveBook, nullptr);
    click(pixelAt(*loveBook, 130.0f, 170.0f));
    SmartPtr<LoveMomentDialog> album;
    for (int i = 0; i < 60 && !album; ++i) {
        frames(1);
        album = SmartPtr<LoveMomentDialog>(dynamic_cast<LoveMomentDialog*>(books->findDialog("love_moments").get()));
    }
    ASSERT_NE(album, nullptr) << logged;
    EXPECT_EQ(album->getCurrentPage(), 2);
    SmartPtr<Button> photo(album->getPageContent()->findChild<Button>("lovemoment1"));
    ASSERT_NE(photo, nullptr);
    bool flashFirst = false;
    for (int i = 0; i < 80 && photo->getFullColor().alpha < 1.0f; ++i) {
        frames(1);
        for (GameNode* node = album->getPageContent()->getFirstChild(); node; node = node->getSibling())
            flashFirst |= dynamic_cast<ParticleEffect*>(node) != nullptr && photo->getFullColor().alpha == 0.0f;
    }
    EXPECT_TRUE(flashFirst);
    EXPECT_FLOAT_EQ(photo->getFullColor().alpha, 1.0f);
    frames(10);
    const Pixel print = drawnAt(*photo, 260.0f, 560.0f);
    EXPECT_TRUE(look().shows(print.x, print.y, kPhotoPrint));

    // Dragged 400 units to the right below the photos.
    mouse(platform::EventKind::MouseMove, 400, 550);
    frames(1);
    mouse(platform::EventKind::MouseDown, 400, 550);
    frames(1);
    mouse(platform::EventKind::MouseMove, 600, 550);
    frames(1);
    mouse(platform::EventKind::MouseUp, 600, 550);
    frames(1);
    EXPECT_EQ(album->getCurrentPage(), 3);
    frames(30);

    click(pixelAt(*album->getBackButton(), 0.0f, 0.0f));
    for (int i = 0; i < 60 && books->findDialog("love_moments"); ++i)
        frames(1);
    EXPECT_EQ(books->findDialog("love_moments"), nullptr);
    EXPECT_FALSE(loveBook->isEnabled());
    frames(25);
    EXPECT_TRUE(loveBook->isEnabled());
    click(pixelAt(*loveBook, 130.0f, 170.0f));
    EXPECT_FALSE(loveBook->isEnabled());

    // Nothing of the program's may outlive its script state.
    album = nullptr;
    photo.reset();
    app->shutdown();
    app->finish();
    app.reset();
    std::ifstream file(playerFile, std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    scrambleBuffer(saved.data(), static_cast<int64_t>(saved.size()));
    std::smatch state;
    ASSERT_TRUE(std::regex_search(saved, state, std::regex(R"(love\s*=\s*\{\s*(\[1\]\s*=\s*)?(-?\d+))"))) << saved;
    EXPECT_EQ(state[2].str(), "1");
}

} // namespace

