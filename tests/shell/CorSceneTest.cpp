// The game's scenes: one visit each, sounds freed at every show, the close request answered with
// the quit question, and the scripts' message dialogs. A small dialog class stands behind the game's
// dialog maker: a "Dialog" made from the description, named and filled as asked.
#include "ShellFixture.h"
#include "TestDialogs.h"

#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "game/shell/CorScene.h"
#include "game/shell/MessageDialogs.h"
#include "platform/audio/Audio.h"
#include "platform/window/WindowEvent.h"
#include "support/FakeClock.h"
#include "support/SoundFixtures.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

// The scene tests start the app with the scene script, a scene manager, a sound manager and a
// resource manager, then move between scenes through enter and send the window's close event
// through closeWindow. Audio goes to a silent output whose mixed samples can be pulled, so
// loudestOfNextMix can tell whether a sound is still heard. The message dialog maker is replaced
// by makeTestDialog, which records each request in requests, so the tests can check what the game
// asked for and find the dialog on the scene. The scripts declare a splash scene, two plain game
// scenes, a yes/no dialog and two sounds filed in different sections.
const char* const kScenes = R"(
scenes = {
    splash = { class = "SceneSplash" },
    first = { class = "CorScene" },
    second = { class = "CorScene" },
}
dialogs = {
    yes_no = { class = "Dialog", children = {
        { class = "Button", name = "BUTTON_YES" },
        { class = "Button", name = "BUTTON_NO" },
    } },
}
resourceList = {
    ["sfx/beep.wav"] = { class = "Sound", id = "beep", sections = "sfx" },
    ["sfx/hum.wav"] = { class = "Sound", id = "hum", sections = "loops" },
}
)";

// A shell fixture that adds the audio, sound files, scene script and dialog maker that the scene
// tests need.
class CorSceneTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Audio is shut down before the maker is set, so output made afterwards comes from the
        // silent maker.
        audio::shutdown();
        audio::setOutputMaker([] { return audio::makeSilentOutput(); });
        // Half a second of tone at the output's rate.
        const auto tone = fixtures::wavFile(fixtures::sinePcm(22050, 1, 44100, 440.0), 1, 44100);
        write("sfx/beep.wav", std::string(tone.begin(), tone.end()));
        write("sfx/hum.wav", std::string(tone.begin(), tone.end()));
        write("script/scenes.lua", kScenes);
        // Every request the game makes is kept in requests, in order, before the test dialog is
        // built from it.
        setMessageDialogMaker([this](const MessageDialogRequest& request) { return makeTestDialog(request, requests); });
    }
    void TearDown() override
    {
        // The dialog maker is cleared before the shell is torn down, and the sound library is shut
        // down after it.
        setMessageDialogMaker(nullptr);
        ShellTest::TearDown();
        SoundManager::shutdownSoundLibrary();
        audio::setOutputMaker(nullptr);
    }

    void startGame()
    {
        start(shellEntries("  { name = \"Lua\", files = { { file = \"script/scenes.lua\" } } },\n"
                           "  { name = \"SceneManager\" },\n"
                           "  { name = \"SoundManager\" },\n"
                           "  { name = \"ResourceManager\", file = \"script/scenes.lua\" },\n"));
        manager = app->getSceneManager();
        ASSERT_NE(manager, nullptr);
        // One 16 ms update lets the manager show its first scene, the splash, as a later test
        // checks.
        manager->update(16);
    }

    // The game's way to a scene: made afresh from its description, then pending.
    SmartPtr<Scene> enter(const char* name)
    {
        // An empty string is passed as the second argument, so the scene is made from its
        // description alone.
        const SmartPtr<Scene> scene = manager->createSceneByName(name, utf8string());
        EXPECT_NE(scene, nullptr) << name;
        manager->setPendingScene(scene);
        // A pending scene takes over only during an update, so one update is needed before it is
        // current.
        manager->update(16);
        EXPECT_EQ(manager->getCurrentScene(), scene) << name;
        return scene;
    }

    // The window's close button.
    void closeWindow()
    {
        platform::WindowEvent event;
        event.kind = platform::EventKind::Close;
        // The event goes through the game window's own handler, the same way the close button's
        // event would arrive.
        app->getGameWindow()->windowProc(event);
    }

    int loudestOfNextMix(int frames)
    {
        // Two interleaved channels per frame, so 4410 frames is a tenth of a second at 44100 Hz.
        std::vector<int16_t> mix(2 * static_cast<size_t>(frames));
        app->getSoundManager()->update(0);
        audio::pull(mix.data(), frames);
        int loudest = 0;
        for (int16_t v : mix)
            loudest = std::max(loudest, std::abs(static_cast<int>(v)));
        return loudest;
    }

    SceneManager* manager = nullptr;
    std::vector<MessageDialogRequest> requests;
};

TEST_F(CorSceneTest, EveryShowFreesTheLoadedSoundsAndOnePlayingEndsOnItsOwnSamples)
{
    startGame();
    enter("first");
    ResourceManager& resources = *app->getResourceManager();
    std::shared_ptr<Sound> beep = resources.getSound("beep");
    ASSERT_NE(beep, nullptr);
    // The channel is kept so the test can still ask about the playback after the Sound object has
    // been released.
    const int32_t channel = beep->play();
    EXPECT_GT(loudestOfNextMix(4410), 1000);
    // Dropping the test's reference leaves the sound free to be unloaded when the next scene
    // shows.
    beep.reset();

    enter("second");
    EXPECT_FALSE(resources.findResource("beep:sfx")->isLoaded());
    // The rest of the tone still sounds, then it ends.
    EXPECT_TRUE(audio::isPlaying(channel));
    EXPECT_GT(loudestOfNextMix(4410), 1000);
    loudestOfNextMix(22050);
    // Traced: the tone has 22050 frames; 4410 were mixed before the switch, and 4410 plus 22050
    // more after it, 30870 in all, so this pull comes after the end and is silent.
    EXPECT_EQ(loudestOfNextMix(4410), 0);

    // The next use loads it again.
    ASSERT_NE(resources.getSound("beep"), nullptr);
    EXPECT_TRUE(resources.findResource("beep:sfx")->isLoaded());
}

TEST_F(CorSceneTest, AVisitListensToMessagesOnceAndLeavingStopsTheUnnamedLoops)
{
    startGame();
    const SmartPtr<Scene> first = enter("first");
    auto* scene = dynamic_cast<CorScene*>(first.get());
    ASSERT_NE(scene, nullptr);
    // What a second show runs.
    scene->onShow();
    EXPECT_TRUE(app->hasListener(scene));

    // A looped play is filed under the empty loop name.
    const int32_t loop = app->getResourceManager()->getSound("hum")->play(true);
    ASSERT_TRUE(audio::isPlaying(loop));

    enter("second");
    EXPECT_FALSE(app->hasListener(scene)) << "one removal ends the one registration";
    // Leaving the scene stops the loop that was filed under the empty name.
    EXPECT_FALSE(audio::isPlaying(loop));
}

TEST_F(CorSceneTest, EnteringANameAgainMakesANewSceneAndTheOldOneGoes)
{
    startGame();
    const SmartPtr<Scene> before = enter("first");
    // The mark is written only on the first scene object, so it tells the old scene from a new
    // one.
    before->getLuaTable()["visited"] = true;
    enter("second");
    EXPECT_TRUE(before->isObsolete());
    // The old scene is no longer found under its name once it is obsolete.
    EXPECT_EQ(manager->findScene("first"), nullptr);

    const SmartPtr<Scene> again = enter("first");
    EXPECT_NE(again, before);
    // The new scene has no mark, so it was made from the description and not reused.
    EXPECT_TRUE(again->getLuaTable()["visited"].isNil());
    EXPECT_EQ(again->getState(), SCENE_ACTIVE);
    EXPECT_EQ(manager->findScene("first"), again);
}

TEST_F(CorSceneTest, TheCloseButtonOpensTheQuitQuestionWhichASecondRequestLaterAnswers)
{
    // The fake clock starts at 50000 ms, and only advance moves it.
    FakeClock clock(50000);
    startGame();
    const SmartPtr<Scene> scene = enter("first");

    closeWindow();
    EXPECT_TRUE(app->isRunning());
    const SmartPtr<Dialog> question = scene->findDialog("CTEXT_QUESTION_QUIT");
    ASSERT_NE(question, nullptr);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headerKey, "CTEXT_QUIT_HEADER");
    EXPECT_EQ(requests[0].description, "yes_no");
    // The quit question is requested as a question, not as a one-button message.
    EXPECT_FALSE(requests[0].message);

    clock.advance(1000);
    closeWindow();
    EXPECT_TRUE(app->isRunning());
    // One second later the close event leaves the same question open and the app running.
    EXPECT_EQ(scene->findDialog("CTEXT_QUESTION_QUIT"), question);

    clock.advance(3000);
    closeWindow();
    // After four seconds in all, the close event stops the app and removes the question, so the
    // wait that counts lies between one and four seconds.
    EXPECT_FALSE(app->isRunning());
    EXPECT_EQ(scene->findDialog("CTEXT_QUESTION_QUIT"), nullptr);
}

TEST_F(CorSceneTest, YesOnTheQuitQuestionStops)
{
    startGame();
    const SmartPtr<Scene> scene = enter("first");
    evaluate("nxf.showQuitMessage()");
    const SmartPtr<Dialog> question = scene->findDialog("CTEXT_QUESTION_QUIT");
    ASSERT_NE(question, nullptr);
    Button* yes = question->findChild<Button>("BUTTON_YES");
    ASSERT_NE(yes, nullptr);
    EXPECT_TRUE(app->isRunning());
    // The yes button's callback is called directly, just as a click would call it.
    yes->getCallback().call();
    EXPECT_FALSE(app->isRunning());
}

TEST_F(CorSceneTest, DuringTheSplashOrWithoutAQuestionTheCloseButtonStopsAtOnce)
{
    startGame();
    ASSERT_NE(manager->getCurrentScene(), nullptr);
    // The splash is the scene that startGame's update shows first.
    EXPECT_EQ(manager->getCurrentScene()->getName(), "splash");
    closeWindow();
    EXPECT_FALSE(app->isRunning());
    // The first app is stopped so that the second part can start a fresh one.
    stop();

    // The game's own maker finds no question box in this description: the window must still close.
    setMessageDialogMaker(nullptr);
    std::vector<std::string> lines;
    // The log lines are collected to check that the missing question box is reported.
    setLogHook([&lines](const utf8string& line) { lines.push_back(line.str()); });
    startGame();
    enter("first");
    closeWindow();
    setLogHook(nullptr);
    EXPECT_FALSE(app->isRunning());
    // The report must mention the quit question.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.find("Quit question") != std::string::npos; }),
              lines.end());
}

TEST_F(CorSceneTest, ScriptsMakeOneButtonMessagesOnTheirScene)
{
    startGame();
    const SmartPtr<Scene> scene = enter("first");
    // The scene's Lua table is made a global so the scripts can call its methods.
    app->getLuaGlobal("first") = scene->getLuaTable();

    // Only the key: named after it, its header key beside it, the usual layout, yes alone.
    const LuaVar made = evaluate("result = first:createMessageDialog{ 'KEY' }");
    ASSERT_TRUE(made.isTable());
    const SmartPtr<Dialog> key = scene->findDialog("KEY");
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(made == key->getLuaTable());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].textKey, "KEY");
    EXPECT_EQ(requests[0].headerKey, "KEY_HEADER");
    EXPECT_EQ(requests[0].description, "yes_no");
    // A message is marked as such, unlike the quit question.
    EXPECT_TRUE(requests[0].message);

    // A handler under "ok" goes on the yes button; a second dialog of the name replaces the first.
    evaluate("function answered() end result = first:createMessageDialog{ message = 'K', ok = answered }");
    const SmartPtr<Dialog> first = scene->findDialog("K");
    ASSERT_NE(first, nullptr);
    // The handler given under ok becomes the yes button's callback.
    EXPECT_TRUE(first->findChild<Button>("BUTTON_YES")->getCallback().toLuaVar() == global("answered"));
    evaluate("result = first:createMessageDialog{ message = 'K', header = 'H', no = 5 }");
    const SmartPtr<Dialog> second = scene->findDialog("K");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The replaced dialog is made obsolete and the new one takes its name.
    EXPECT_TRUE(first->isObsolete());
    EXPECT_EQ(requests.back().headerKey, "H");

    // Only a game scene makes them.
    EXPECT_TRUE(evaluate("result = getClass('CorScene').createMessageDialog(first:createMessageDialog{ 'X' }, { 'Y' })").isNil());
    EXPECT_EQ(scene->findDialog("Y"), nullptr);
    setMessageDialogMaker(nullptr);
    // With the game's own maker in place, this description gives no dialog, and the call returns
    // nil.
    EXPECT_TRUE(evaluate("result = first:createMessageDialog{ 'Z' }").isNil());
}

} // namespace
