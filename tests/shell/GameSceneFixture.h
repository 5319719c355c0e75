#pragma once
// The game's application on a small data folder of the test's own with what the splash and the
// main menu need: their scenes and transitions, dialogs, texts, a few pictures, a menu music, the
// scene manager, a device-free renderer and, when the test asks, a player list.

#include "ShellFixture.h"

#include "engine/app/Message.h"
#include "engine/app/PlayerManager.h"
#include "engine/app/Task.h"
#include "engine/media/SoundManager.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransition.h"
#include "game/progress/CorPlayer.h"
#include "platform/audio/Audio.h"
#include "support/ImageFixtures.h"
#include "support/SoundFixtures.h"

#include <string>

namespace NX2::test {

// The menu's layout: a bar with its buttons, a scrolling strip, the greeting and three decorations.
inline const char* const kGameScenes = R"(
texts = { CTEXT_WELCOME = "Welcome" }
scenes = {
    splash = { class = "SceneSplash" },
    selection = { class = "SelectionScene", components = {
        { class = "Sprite", name = "scrolling_background", image = "strip:selection_scene", x = 0 },
        { class = "Sprite", name = "lamp", image = "deco:selection_scene", x = 100, y = 100 },
        { class = "Sprite", name = "clock", image = "deco:selection_scene", x = 300, y = 100 },
        { class = "Sprite", name = "plant", image = "deco:selection_scene", x = 500, y = 100 },
        { class = "Label", name = "player_name", x = 1024, y = 40 },
        { class = "Sprite", name = "guibar", image = "bar:selection_scene", x = 0, y = 1400, children = {
            { class = "Button", name = "play_button", image = "button:selection_scene", x = 1024, y = 0 },
            { class = "Button", name = "button_changeplayer", image = "button:selection_scene", x = 700, y = 0 },
            { class = "Button", name = "button_settings", image = "button:selection_scene", x = 1300, y = 0 },
        } },
    } },
    game = { class = "CorScene" },
    calendar_extrava = { class = "CorScene" },
    egg = { class = "CorScene" },
    splashTransition = { class = "FadeBlackTransition", time = 100, marker = "splash" },
    defaultTransition = { class = "FadeBlackTransition", time = 100, marker = "default" },
}
dialogs = {
    new_player = { class = "Dialog" },
    player_select = { class = "Dialog" },
    settings = { class = "Dialog" },
    extrava_menu = { class = "Dialog" },
}
)";

inline const char* const kGameResources = R"(
resourceList = {
    ["gfx/strip.png"] = { class = "Image", id = "strip", sections = "selection_scene" },
    ["gfx/deco.png"] = { class = "Image", id = "deco", sections = "selection_scene" },
    ["gfx/bar.png"] = { class = "Image", id = "bar", sections = "selection_scene" },
    ["gfx/button.png"] = { class = "Image", id = "button", sections = "selection_scene", cols = 4 },
    ["gfx/exit.png"] = { class = "Image", id = "exit_button", sections = "selection_scene" },
    ["gfx/extrava.png"] = { class = "Image", id = "extrava_button", sections = "selection_scene" },
    ["gfx/extras.png"] = { class = "Image", id = "extras_button", sections = "selection_scene" },
    ["gfx/loading.png"] = { class = "Image", id = "loading", sections = "preload" },
    ["music/menu.ogg"] = { class = "Stream", id = "MUSIC_menu", sections = "music" },
}
)";

class GameSceneTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        audio::shutdown();
        audio::setOutputMaker([] { return audio::makeSilentOutput(); });
        write("script/scenes.lua", kGameScenes);
        write("script/resources.lua", kGameResources);
        write("gfx/strip.png", NX2Test::makeSolidPng(64, 16, 90, 60, 30, 255));
        write("gfx/deco.png", NX2Test::makeSolidPng(100, 100, 200, 200, 40, 255));
        write("gfx/loading.png", NX2Test::makeSolidPng(8, 8, 0, 0, 0, 255));
        write("gfx/bar.png", NX2Test::makeSolidPng(2048, 136, 40, 40, 90, 255));
        write("gfx/button.png", NX2Test::makeSolidPng(400, 100, 30, 160, 60, 255));
        write("gfx/exit.png", NX2Test::makeSolidPng(120, 80, 160, 30, 30, 255));
        write("gfx/extrava.png", NX2Test::makeSolidPng(120, 80, 30, 30, 160, 255));
        write("gfx/extras.png", NX2Test::makeSolidPng(140, 80, 30, 160, 160, 255));
        const auto tone = fixtures::oggFile(fixtures::sinePcm(44100, 2, 44100, 330.0), 2, 44100);
        write("music/menu.ogg", std::string(tone.begin(), tone.end()));
    }

    void TearDown() override
    {
        ShellTest::TearDown();
        SoundManager::shutdownSoundLibrary();
        audio::setOutputMaker(nullptr);
    }

    // The profiles the player list starts with (Lua table bodies, each with its "_name"); none
    // when empty.
    std::string profiles;
    // Further application entries (Lua table lines), made after the fixture's own.
    std::string moreEntries;

    // Made but not started: a test may change the screen first.
    ShellApp& makeGame(const std::string& extraScript = "")
    {
        write("script/extra.lua", extraScript);
        ShellApp& made =
            make("return {\n"
                 "  { name = \"Application\", gameId = \"ShellTest\" },\n"
                 "  { name = \"GameTree\" },\n"
                 "  { name = \"AnimTree\" },\n"
                 "  { name = \"TaskManager\" },\n"
                 "  { name = \"Lua\", files = { { file = \"script/scenes.lua\" }, { file = \"script/extra.lua\" } } },\n"
                 "  { name = \"GameWindow\", width = 1024, height = 768, unitWidth = 2048, unitHeight = 1536,\n"
                 "    fullScreen = false },\n"
                 "  { name = \"Renderer\" },\n"
                 "  { name = \"ParticleManager\" },\n"
                 "  { name = \"SceneManager\" },\n"
                 "  { name = \"SoundManager\" },\n"
                 "  { name = \"PlayerManager\" },\n"
                 "  { name = \"ResourceManager\", file = \"script/resources.lua\" },\n" +
                 moreEntries + "}\n");
        made.recordingRenderer = true;
        if (!profiles.empty())
            writeSaved("players.dtt", "playerManager = { players = {" + profiles + "} }");
        return made;
    }

    void startGame(const std::string& extraScript = "")
    {
        makeGame(extraScript).init();
        ASSERT_TRUE(app->isRunning());
        manager = app->getSceneManager();
        ASSERT_NE(manager, nullptr);
    }

    // Frames of the running program: scene changes, ticks, animations, drawing, purge.
    void frames(int count, int ms)
    {
        for (int i = 0; i < count; ++i)
            app->getTaskManager()->runTasks(ms);
    }

    // A fresh scene of that description, shown and active after one frame.
    SmartPtr<Scene> enter(const char* name)
    {
        const SmartPtr<Scene> scene = manager->createSceneByName(name, utf8string());
        EXPECT_NE(scene, nullptr) << name;
        manager->setPendingScene(scene);
        frames(1, 0);
        return scene;
    }

    // Frames of 50 ms until a scene is pending (at most the given count).
    void runUntilPending(int maxFrames)
    {
        for (int i = 0; i < maxFrames && !manager->getPendingScene(); ++i)
            frames(1, 50);
    }

    std::string pendingName() const
    {
        const SmartPtr<Scene>& pending = manager->getPendingScene();
        return pending ? pending->getName().str() : std::string("(none)");
    }

    // The marker of the installed transition's description; "(none)" without one.
    std::string transitionMarker() const
    {
        const auto& transition = manager->getTransition();
        if (!transition)
            return "(none)";
        const LuaVar marker = transition->getLuaTable()["marker"].toLuaVar();
        return marker.isString() ? marker.toString().str() : std::string("(unmarked)");
    }

    CorPlayer* player(int index = 0) const
    {
        auto& players = app->getPlayerManager()->getPlayers();
        return index < players.size() ? dynamic_cast<CorPlayer*>(players[index].get()) : nullptr;
    }

    SceneManager* manager = nullptr;
};

} // namespace NX2::test
