// The game's road as a player meets it when something breaks in: the window losing the focus in the
// middle of a shift, the close button, a second player at the same computer, the program killed
// outright, and what the ears get on the way. In process, everything goes through window input on
// the built data folder at fixed 16 ms steps; the silent sound output is pulled for 16 ms of mix
// every frame, so what is heard follows the game's clock. The program that is killed runs as a
// child process of its own, at its own pace, untouched until the kill.
#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/app/PlayerManager.h"
#include "engine/app/Task.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaDataReader.h"
#include "engine/script/LuaState.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Switch.h"
#include "game/dialogs/DialogPlayerSelect.h"
#include "game/progress/CorPlayer.h"
#include "game/progress/EndLevelInfo.h"
#include "game/progress/ShiftStatistics.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/shell/CalendarScene.h"
#include "game/shell/CorApp.h"
#include "game/shell/DaySprite.h"
#include "game/shift/CorLevel.h"
#include "platform/audio/Audio.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowEvent.h"
#include "support/DemoShift.h"
#include "support/GameRun.h"
#include "support/ScriptedPlayer.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace NX2;
namespace fs = std::filesystem;

namespace {

std::string fileBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

using NX2Test::sceneName;

CorLevel* level() { return dynamic_cast<CorLevel*>(Level::getLevelPtr()); }

// The level's customer groups, in the order they came.
std::vector<CustomerGroup*> groupsOf(CorLevel& shift)
{
    std::vector<CustomerGroup*> list;
    for (GameNode* node = shift.getFirstChild(); node; node = node->getSibling())
        if (auto* group = dynamic_cast<CustomerGroup*>(node))
            list.push_back(group);
    return list;
}

// Where a group stands and how far it is in what it does.
struct GroupMark {
    WeakRef<CustomerGroup> group;
    utf8string state;
    int stateTime = 0;
    PointF at;
};

std::vector<GroupMark> markGroups(CorLevel& shift)
{
    std::vector<GroupMark> marks;
    for (CustomerGroup* group : groupsOf(shift)) {
        GroupMark mark;
        mark.group.reset(group);
        mark.state = group->getState();
        mark.stateTime = group->getStateTimer().getTime();
        if (const Customer* guest = group->getMain())
            mark.at = guest->getLocation();
        marks.push_back(mark);
    }
    return marks;
}

// The saved player of that name in a saved player list; nil when none.
LuaVar playerIn(const LuaVar& players, const char* name)
{
    for (int i = 1; players.isTable() && i <= players.length(); ++i)
        if (players.at(i)["_name"].toString() == name)
            return players.at(i);
    return LuaVar();
}

// What of a saved table another one lost or changed ("" when it holds it all), by the first key
// path that differs.
std::string lostFrom(const LuaVar& a, const LuaVar& b, const std::string& path = "")
{
    if (a.isTable() != b.isTable())
        return path + ": a table on one side only";
    if (!a.isTable())
        return a.toString() == b.toString() && a.isNil() == b.isNil() ? std::string()
                                                                       : path + ": " + a.toString().str() + " / " +
                                                                             b.toString().str();
    for (const auto& entry : a) {
        const std::string key = path + "." + entry.key.toString().str();
        // The two come from two script states: the key is looked up by its value.
        const LuaVar other = entry.key.isNumber() ? b[entry.key.toInt()].toLuaVar() : b[entry.key.toString()].toLuaVar();
        if (std::string found = lostFrom(entry.value, other, key); !found.empty())
            return found;
    }
    return std::string();
}

// The program itself, started as a child process in the data copy with the test's user folders
// (the runtime folder replaced when one is given), its output in a file; its process id.
pid_t startProgram(const fs::path& folder, const fs::path& output, const fs::path& runtime = fs::path())
{
    const std::string program = NX2Test::binaryPath("/app/restaurant");
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (chdir(folder.c_str()) != 0)
        _exit(126);
    if (!runtime.empty())
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!std::freopen(output.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout))
        _exit(125);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// Files a save left behind: a temporary file beside a saved file ("<name>.XXXXXX") or a copy set
// aside (as unreadable, or as read).
std::vector<std::string> leftovers(const fs::path& folder)
{
    static const std::regex temporary(R"(.+\.[A-Za-z0-9]{6})");
    std::vector<std::string> found;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        const bool besideASavedFile = entry.path().stem().has_extension();
        if ((besideASavedFile && std::regex_match(name, temporary)) || name.find(".unreadable") != std::string::npos ||
            name.find(".as-read") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

class RoadRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = NX2Test::copyBuiltData("road");
        ASSERT_FALSE(m_root.empty());
        // The program moves into its data folder, which goes with the test.
        m_folder = fs::current_path();
        // The episode card holds the level's input back for its first seconds: these runs go without it.
        std::ofstream(m_root / "script/album.lua", std::ios::app) << "\ndialogs.episode = nil\n";
        NX2Test::seedTheGenerator(m_root, 20261215);
    }

    void TearDown() override
    {
        end();
        audio::setOutputMaker(nullptr);
        setLogHook({});
        std::error_code ignored;
        fs::current_path(m_folder, ignored);
        fs::remove_all(m_root, ignored);
        if (!m_saved.empty())
            NX2Test::emptyFolder(m_saved);
    }

    // The program started on the data copy. fresh: the saved-data folder emptied first, as on a
    // computer the game never ran on; profiles: a player list to start with (Lua table bodies).
    void start(bool fresh, const std::string& profiles = "")
    {
        audio::setOutputMaker([] { return audio::makeSilentOutput(); });
        setLogHook([this](const utf8string& message) { logged += message.str(); });
        app = std::make_unique<NX2Test::GameProgram>(m_root, 1920);
        app->setName("Restaurant");
        m_saved = getSavedDataDir().str();
        if (fresh)
            NX2Test::emptyFolder(m_saved);
        if (!profiles.empty())
            NX2Test::writePlayers(m_saved, profiles);
        app->init();
        ASSERT_TRUE(app->isRunning()) << logged;
        app->getRenderTask()->setEnabled(false);
        hand = std::make_unique<NX2Test::ScriptedPlayer>(*app, [this] { step(); });
    }

    // What the program does after its main loop: save on the way out, then take itself down.
    void end()
    {
        hand.reset();
        if (app) {
            app->shutdown();
            app->finish();
            app.reset();
        }
    }

    // One frame of 16 ms, and 16 ms of the mix. As in the program's main loop, no frame runs while
    // the window is minimised (a full-screen window that lost the focus); the sound plays on.
    void step()
    {
        clock.advance(16);
        if (!app->getGameWindow()->isMinimised())
            app->getTaskManager()->runTasks(16);
        if (!audio::isRunning())
            return;
        m_mixMs += 16 * audio::outputRate();
        const int frames = static_cast<int>(m_mixMs / 1000);
        m_mixMs %= 1000;
        std::vector<int16_t> mix(2 * static_cast<size_t>(frames));
        const int mixed = audio::pull(mix.data(), frames);
        int loudest = 0;
        for (int i = 0; i < 2 * mixed; ++i) {
            loudest = std::max(loudest, std::abs(static_cast<int>(mix[size_t(i)])));
            if (mix[size_t(i)] >= 32767 || mix[size_t(i)] <= -32767)
                ++fullScale;
        }
        peaks.push_back(loudest);
    }

    void steps(int count)
    {
        for (int i = 0; i < count; ++i)
            step();
    }
    bool until(const std::function<bool()>& done, int limit)
    {
        for (int i = 0; i < limit && !done(); ++i)
            step();
        return done();
    }
    // Until the scene of that name is shown and takes input.
    bool shown(const char* name) { return until([&] { return sceneName(*app) == name; }, 600); }

    SmartPtr<Dialog> dialog(const char* name) const
    {
        const SmartPtr<Scene> scene = app->getSceneManager()->getCurrentScene();
        return scene ? scene->findDialog(name) : SmartPtr<Dialog>();
    }

    // A click on the middle of a button of an open dialog, once the dialog has faded in.
    bool clickIn(const char* dialogName, const char* button)
    {
        if (!until([&] { return static_cast<bool>(dialog(dialogName)); }, 60))
            return false;
        steps(30);
        const SmartPtr<Dialog> open = dialog(dialogName);
        auto* target = open ? open->findChild<Button>(button) : nullptr;
        if (!target)
            return false;
        const PointF middle = target->getScreenCenter();
        hand->click(hand->pixelOf(middle.x, middle.y));
        return true;
    }

    void windowEvent(platform::EventKind kind)
    {
        platform::WindowEvent event;
        event.kind = kind;
        app->getGameWindow()->windowProc(event);
    }

    // A first start: the name typed into the question; the program then goes to the first day.
    void firstStart(const std::u32string& name)
    {
        ASSERT_TRUE(until([&] { return static_cast<bool>(dialog("new_player")); }, 600)) << logged;
        steps(30);
        hand->type(name);
        hand->press(platform::vk::Return);
        ASSERT_TRUE(shown("game")) << logged;
        ASSERT_TRUE(until([] { return level() != nullptr; }, 300)) << logged;
    }

    // The shift played to its score screen by the scripted player, who is told after every frame;
    // its score, then the score screen's continue to the calendar.
    int winTheShift(const std::function<void(CorLevel&)>& watch = {})
    {
        NX2Test::DemoShift shift(*app, [this] { step(); });
        if (watch)
            shift.watch(watch);
        EXPECT_TRUE(shift.play()) << logged;
        const std::shared_ptr<EndLevelInfo> result =
            CorApp::getCurrentPlayer() ? CorApp::getCurrentPlayer()->getEndLevelInfo() : nullptr;
        EXPECT_TRUE(result && result->won) << logged;
        const SmartPtr<Dialog> screen = dialog("levelDone");
        Button* next = screen ? screen->findChild<Button>("replay") : nullptr;
        EXPECT_NE(next, nullptr);
        if (!next)
            return -1;
        EXPECT_TRUE(until([&] { return next->isEnabled() && next->getFullColor().alpha >= 1.0f; }, 300));
        steps(60);
        const PointF middle = next->getScreenCenter();
        hand->click(hand->pixelOf(middle.x, middle.y));
        EXPECT_TRUE(shown("calendar")) << logged;
        return result ? result->score : -1;
    }

    CalendarScene* calendar() const
    {
        return dynamic_cast<CalendarScene*>(app->getSceneManager()->getCurrentScene().get());
    }

    // On the calendar: the day's card, then its play button, to the day's shift.
    void playDay(int day)
    {
        steps(10);
        CalendarScene* shown = calendar();
        ASSERT_TRUE(shown && shown->getDay(day - 1) && shown->getDay(day - 1)->getDaySwitch()) << logged;
        const PointF at = shown->getDay(day - 1)->getDaySwitch()->getScreenLocation();
        hand->click(hand->pixelOf(at.x - 30.0f, at.y - 20.0f));
        const char* card = nullptr;
        ASSERT_TRUE(until([&] {
            card = dialog("startlevel") ? "startlevel" : dialog("restartlevel") ? "restartlevel" : nullptr;
            return card != nullptr;
        }, 60)) << logged;
        ASSERT_TRUE(clickIn(card, "play")) << logged;
        ASSERT_TRUE(this->shown("game")) << logged;
        ASSERT_TRUE(until([] { return level() != nullptr; }, 300)) << logged;
    }

    // From the main menu: the selection's add button, the name typed; the new player is current.
    void addPlayer(const std::u32string& name)
    {
        ASSERT_TRUE(hand->clickMiddleOf("button_changeplayer"));
        ASSERT_TRUE(clickIn("player_select", "BUTTON_ADD")) << logged;
        ASSERT_TRUE(until([&] { return static_cast<bool>(dialog("new_player")); }, 60)) << logged;
        steps(30);
        hand->type(name);
        hand->press(platform::vk::Return);
        steps(30);
    }

    // The program on its own as a child process, told to say when the shift opens, started and left
    // until its guests are on their way in; whether the shift opened (child: the process).
    bool startTheShiftOnItsOwn(const fs::path& output, pid_t& child)
    {
        std::ofstream(m_root / "script/levels/demo_1.lua", std::ios::app)
            << "\ndo\n\tlocal fire = levelDesc.fireTrigger\n"
               "\tfunction levelDesc:fireTrigger(name, ...)\n"
               "\t\tif name == 'open' then io.stderr:write('road: the shift is open\\n') io.stderr:flush() end\n"
               "\t\treturn fire(self, name, ...)\n\tend\nend\n";
        child = startProgram(m_root, output);
        if (child <= 0)
            return false;
        bool open = false;
        for (int waited = 0; waited < 2400 && !open; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            open = fileBytes(output).find("road: the shift is open") != std::string::npos;
            if (waitpid(child, nullptr, WNOHANG) == child)
                break;
        }
        // Guests on their way in.
        if (open)
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return open;
    }

    // The quit question, opened by the window's close button and answered.
    void closeAndAnswer(const char* button)
    {
        windowEvent(platform::EventKind::Close);
        step();
        ASSERT_TRUE(clickIn("CTEXT_QUESTION_QUIT", button)) << logged;
    }

    // The saved player list as the program reads it.
    LuaVar savedPlayers(LuaState& reader) const
    {
        EXPECT_TRUE(loadLuaDataAs(&reader, fileBytes(m_saved / "players.dtt"), "playerManager"));
        return reader.getGlobals()["playerManager"]["players"].toLuaVar();
    }

    // What the saved settings say of the program's last end: false from its start until a clean end.
    bool endedCleanly() const
    {
        LuaState reader;
        reader.getNxfTable();
        return loadLuaDataAs(&reader, fileBytes(m_saved / "registry.lua"), "nxf.registry") &&
               reader.getNxfTable()["registry"]["shutdowncorrect"].toLuaVar() == true;
    }

    CorPlayer* profileNamed(const char* name) const
    {
        for (const auto& one : app->getPlayerManager()->getPlayers())
            if (one && one->getName() == name)
                return dynamic_cast<CorPlayer*>(one.get());
        return nullptr;
    }

    NX2Test::FrameClock clock{5000};
    std::unique_ptr<NX2Test::GameProgram> app;
    std::unique_ptr<NX2Test::ScriptedPlayer> hand;
    std::string logged;
    // The loudest sample of each frame's 16 ms of mix, and the samples that reached full scale (cut
    // flat, heard as a crackle).
    std::vector<int> peaks;
    int fullScale = 0;
    fs::path m_root;
    fs::path m_saved;

private:
    fs::path m_folder;
    int64_t m_mixMs = 0;
};

// In the middle of the first day the window loses the focus: the in-game menu opens over the
// paused shift, whose clock and guests stand still; its resume button gives the same shift back,
// which goes on from where it stood. The close button's question pauses it too: no plays on. The
// day is won all the same. On the second day the question's yes saves and quits; started again,
// the program finds the player where the save left her.
TEST_F(RoadRun, TheMenuAndTheQuitQuestionPauseTheSameShiftAndYesSavesWhereTheRestartContinues)
{
    start(true);
    firstStart(U"Chef");
    const CorLevel* dayOne = level();
    bool interrupted = false;
    const int score = winTheShift([&](CorLevel& shift) {
        if (interrupted || shift.shiftState != CorLevel::SHIFT_RUNNING || groupsOf(shift).size() < 2)
            return;
        interrupted = true;
        EXPECT_EQ(&shift, dayOne);
        // Stands still: the same level, its clock and every group where it was.
        const auto expectStill = [&](const char* while_, float time, const std::vector<GroupMark>& marks) {
            SCOPED_TRACE(while_);
            EXPECT_EQ(level(), &shift);
            EXPECT_EQ(shift.elapsedTime, time);
            ASSERT_EQ(groupsOf(shift).size(), marks.size());
            for (const GroupMark& mark : marks) {
                CustomerGroup* group = mark.group.peek();
                ASSERT_NE(group, nullptr);
                EXPECT_EQ(group->getState(), mark.state);
                EXPECT_EQ(group->getStateTimer().getTime(), mark.stateTime);
                if (const Customer* guest = group->getMain()) {
                    EXPECT_EQ(guest->getLocation().x, mark.at.x);
                    EXPECT_EQ(guest->getLocation().y, mark.at.y);
                }
            }
        };
        // Goes on from there: the same groups, their clocks on from where they stood.
        const auto expectOn = [&](const char* after, float time, const std::vector<GroupMark>& marks, int frames) {
            SCOPED_TRACE(after);
            EXPECT_EQ(level(), &shift);
            EXPECT_GT(shift.elapsedTime, time);
            EXPECT_LE(shift.elapsedTime, time + 16.0f * static_cast<float>(frames));
            int timed = 0;
            for (const GroupMark& mark : marks) {
                CustomerGroup* group = mark.group.peek();
                ASSERT_NE(group, nullptr) << "a group gone";
                if (group->getState() != mark.state)
                    continue;
                // A state's clock runs on from where it stood, not from 0; a walk goes on.
                if (mark.stateTime > 0) {
                    ++timed;
                    EXPECT_GT(group->getStateTimer().getTime(), mark.stateTime) << mark.state.str();
                }
                if (mark.state.str().rfind("Walking", 0) == 0 && group->getMain()) {
                    const PointF at = group->getMain()->getLocation();
                    EXPECT_TRUE(at.x != mark.at.x || at.y != mark.at.y) << mark.state.str();
                }
            }
            EXPECT_GT(timed, 0) << "no group in a timed state";
        };

        // The focus goes from the full-screen window, which minimises, and no frame runs until it
        // is back: the menu opens as the focus goes, over the paused shift.
        ASSERT_TRUE(app->getGameWindow()->isFullscreen());
        const float pausedAt = shift.elapsedTime;
        const std::vector<GroupMark> marks = markGroups(shift);
        windowEvent(platform::EventKind::Deactivated);
        EXPECT_TRUE(app->getGameWindow()->isMinimised());
        EXPECT_TRUE(dialog("ingame_menu")) << logged;
        steps(60);
        expectStill("the window away", pausedAt, marks);
        windowEvent(platform::EventKind::Activated);
        EXPECT_FALSE(app->getGameWindow()->isMinimised());
        ASSERT_TRUE(until([&] { return static_cast<bool>(dialog("ingame_menu")); }, 10)) << logged;
        steps(60);
        expectStill("the menu open", pausedAt, marks);
        ASSERT_TRUE(clickIn("ingame_menu", "BUTTON_RESUME")) << logged;
        ASSERT_TRUE(until([&] { return !dialog("ingame_menu"); }, 60));
        steps(30);
        expectOn("resumed", pausedAt, marks, 40);

        // The close button: the question pauses the shift; no plays on.
        windowEvent(platform::EventKind::Close);
        step();
        ASSERT_TRUE(dialog("CTEXT_QUESTION_QUIT")) << logged;
        const float askedAt = shift.elapsedTime;
        const std::vector<GroupMark> asked = markGroups(shift);
        steps(40);
        expectStill("the quit question open", askedAt, asked);
        ASSERT_TRUE(clickIn("CTEXT_QUESTION_QUIT", "BUTTON_NO")) << logged;
        ASSERT_TRUE(until([&] { return !dialog("CTEXT_QUESTION_QUIT"); }, 60));
        steps(30);
        EXPECT_TRUE(app->isRunning());
        expectOn("answered no", askedAt, asked, 40);
    });
    EXPECT_TRUE(interrupted);
    ASSERT_GT(score, 0);

    // The second day begun, then the close button's yes: the program saves on its way out, its
    // settings marked as ended cleanly.
    playDay(2);
    ASSERT_TRUE(until([] { return level() && level()->shiftState >= CorLevel::SHIFT_SHOP; }, 300)) << logged;
    steps(30);
    EXPECT_FALSE(endedCleanly()) << "while it runs";
    // What she walked since the last save is kept too.
    LuaState reader;
    const float walkedBefore = playerIn(savedPlayers(reader), "Chef")["pixelsTraveled"].toFloat();
    const float walked = CorApp::getCurrentPlayer()->getGameStatistics().pixelsTraveled;
    EXPECT_GT(walked, walkedBefore);
    closeAndAnswer("BUTTON_YES");
    EXPECT_FALSE(app->isRunning());
    end();
    EXPECT_TRUE(endedCleanly());
    {
        LuaState reader;
        const LuaVar saved = savedPlayers(reader);
        ASSERT_TRUE(saved.isTable());
        const LuaVar chef = saved.at(1);
        EXPECT_EQ(chef["_name"].toString(), "Chef");
        EXPECT_EQ(chef["_unlockedShift"].toInt(), 2);
        EXPECT_EQ(chef["_shiftId"].toInt(), 2);
        EXPECT_FLOAT_EQ(chef["pixelsTraveled"].toFloat(), walked);
    }

    // Started again: the menu's play leads to the calendar of a player whose second day is next.
    start(false);
    ASSERT_TRUE(shown("selection")) << logged;
    CorPlayer* chef = CorApp::getCurrentPlayer();
    ASSERT_NE(chef, nullptr);
    EXPECT_EQ(chef->getName(), "Chef");
    EXPECT_EQ(chef->getUnlockedShift(), 2);
    EXPECT_EQ(chef->getCurrentShift(), 2);
    ASSERT_NE(chef->getShiftStatistics(1, 1), nullptr);
    EXPECT_EQ(chef->getShiftStatistics(1, 1)->highestScore, score);
    steps(20);
    ASSERT_TRUE(hand->clickMiddleOf("play_button"));
    ASSERT_TRUE(shown("calendar")) << logged;
    steps(10);
    ASSERT_NE(calendar()->getDay(1), nullptr);
    EXPECT_NE(calendar()->getDay(1)->getDaySwitch(), nullptr) << "day 2 open";
    EXPECT_NE(calendar()->getDay(2) ? calendar()->getDay(2)->getLockButton() : nullptr, nullptr) << "day 3 locked";
    playDay(2);
    EXPECT_EQ(CorApp::getCurrentPlayer()->getCurrentShift(), 2);
}

// A second player added at the main menu after the first won the first day: on her first day the
// program goes from its splash straight to her shift. Killed outright in the middle of it, the
// program loses nothing saved before the shift began (both players, the first one's day, the
// settings) and leaves no temporary file; started again it reads them all and takes the second
// player to her first day again.
TEST_F(RoadRun, AProgramKilledInTheMiddleOfAShiftLosesNothingSavedBeforeAndLeavesNoTemporaryFile)
{
    start(true);
    firstStart(U"Chef");
    const int score = winTheShift();
    ASSERT_GT(score, 0);
    ASSERT_TRUE(hand->clickMiddleOf("mainmenu"));
    ASSERT_TRUE(shown("selection")) << logged;
    addPlayer(U"Dora");
    ASSERT_EQ(CorApp::getCurrentPlayer()->getName(), "Dora");
    closeAndAnswer("BUTTON_YES");
    EXPECT_FALSE(app->isRunning());
    end();
    const std::string playersBefore = fileBytes(m_saved / "players.dtt");
    const std::string settingsBefore = fileBytes(m_saved / "registry.lua");
    ASSERT_FALSE(playersBefore.empty());
    ASSERT_FALSE(settingsBefore.empty());

    const fs::path output = m_root.string() + ".out";
    pid_t child = 0;
    const bool open = startTheShiftOnItsOwn(output, child);
    ASSERT_GT(child, 0);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string childLog = fileBytes(output);
    fs::remove(output);
    ASSERT_TRUE(open) << childLog;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it ran until killed\n" << childLog;

    // Nothing lost, nothing left beside the files.
    EXPECT_EQ(leftovers(m_saved), std::vector<std::string>());
    // The first player's whole record kept (the second one's shift may have saved hers since).
    {
        LuaState before, after;
        ASSERT_TRUE(loadLuaDataAs(&before, playersBefore, "playerManager"));
        const LuaVar players = savedPlayers(after);
        ASSERT_TRUE(players.isTable());
        EXPECT_EQ(players.length(), 2);
        const LuaVar chef = playerIn(players, "Chef");
        const LuaVar chefBefore = playerIn(before.getGlobals()["playerManager"]["players"].toLuaVar(), "Chef");
        ASSERT_TRUE(chef.isTable());
        EXPECT_EQ(lostFrom(chefBefore, chef), "");
        EXPECT_TRUE(playerIn(players, "Dora").isTable());
    }
    {
        LuaState before, after;
        before.getNxfTable();
        after.getNxfTable();
        ASSERT_TRUE(loadLuaDataAs(&before, settingsBefore, "nxf.registry"));
        ASSERT_TRUE(loadLuaDataAs(&after, fileBytes(m_saved / "registry.lua"), "nxf.registry"));
        const LuaVar kept = after.getNxfTable()["registry"].toLuaVar();
        EXPECT_EQ(kept["uniqueDeviceId"].toString(), before.getNxfTable()["registry"]["uniqueDeviceId"].toString());
        EXPECT_EQ(kept["musicvolume"].toFloat(), before.getNxfTable()["registry"]["musicvolume"].toFloat());
    }
    EXPECT_FALSE(endedCleanly()) << "the program knows it did not end cleanly";

    // Started again: both players as they were, the second one back at her first day.
    logged.clear();
    start(false);
    ASSERT_TRUE(shown("game")) << logged;
    EXPECT_EQ(logged.find("cannot be read"), std::string::npos) << logged;
    ASSERT_NE(CorApp::getCurrentPlayer(), nullptr);
    EXPECT_EQ(CorApp::getCurrentPlayer()->getName(), "Dora");
    EXPECT_EQ(CorApp::getCurrentPlayer()->getCurrentShift(), 1);
    ASSERT_TRUE(until([] { return level() != nullptr; }, 300)) << logged;
    CorPlayer* chef = profileNamed("Chef");
    ASSERT_NE(chef, nullptr);
    EXPECT_EQ(chef->getUnlockedShift(), 2);
    ASSERT_NE(chef->getShiftStatistics(1, 1), nullptr);
    EXPECT_EQ(chef->getShiftStatistics(1, 1)->highestScore, score);
}

// Ctrl+C in the terminal (SIGINT) and a plain kill (SIGTERM) in the middle of a shift: nobody is at
// the window to answer the quit question, so the program saves and ends on its own, its settings
// marked as ended cleanly, the player's day kept.
TEST_F(RoadRun, CtrlCOrAKillInTheMiddleOfAShiftSavesAndEnds)
{
    start(true);
    firstStart(U"Chef");
    end();
    for (const int sent : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sent);
        const fs::path output = m_root.string() + ".out";
        pid_t child = 0;
        const bool open = startTheShiftOnItsOwn(output, child);
        ASSERT_GT(child, 0);
        kill(child, sent);
        int status = 0;
        pid_t ended = 0;
        for (int waited = 0; waited < 600 && ended == 0; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ended = waitpid(child, &status, WNOHANG);
        }
        if (ended == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        const std::string childLog = fileBytes(output);
        fs::remove(output);
        ASSERT_TRUE(open) << childLog;
        EXPECT_EQ(ended, child) << "still running 30 s after the signal\n" << childLog;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << childLog;
        EXPECT_TRUE(endedCleanly()) << childLog;
        LuaState reader;
        EXPECT_TRUE(playerIn(savedPlayers(reader), "Chef").isTable());
        EXPECT_EQ(leftovers(m_saved), std::vector<std::string>());
    }
}

// A second copy started beside the running one from a shell with other runtime folders (another
// session, none at all): it meets the first on the saved data they share, says so and ends before
// it reads or writes any of it, and the first copy's saves stand.
TEST_F(RoadRun, ASecondCopyWithOtherRuntimeFoldersStopsAtOnceAndWritesNothing)
{
    start(true);
    firstStart(U"Chef");
    const std::string playersBefore = fileBytes(m_saved / "players.dtt");
    const std::string settingsBefore = fileBytes(m_saved / "registry.lua");
    {
        LuaState reader;
        ASSERT_TRUE(loadLuaDataAs(&reader, playersBefore, "playerManager"));
        ASSERT_TRUE(playerIn(reader.getGlobals()["playerManager"]["players"].toLuaVar(), "Chef").isTable());
    }

    const fs::path elsewhere = m_root.string() + ".run";
    fs::create_directories(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all);
    const fs::path output = m_root.string() + ".out";
    const pid_t child = startProgram(m_root, output, elsewhere);
    ASSERT_GT(child, 0);
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited < 1200 && !ended; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = waitpid(child, &status, WNOHANG) == child;
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    const std::string childLog = fileBytes(output);
    fs::remove(output);
    fs::remove_all(elsewhere);
    ASSERT_TRUE(ended) << "it ran beside the first copy\n" << childLog;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << childLog;
    EXPECT_NE(childLog.find("Another copy of Restaurant is running"), std::string::npos) << childLog;
    EXPECT_EQ(fileBytes(m_saved / "players.dtt"), playersBefore);
    EXPECT_EQ(fileBytes(m_saved / "registry.lua"), settingsBefore);

    // The first copy plays on and saves as before.
    steps(60);
    end();
    LuaState reader;
    EXPECT_TRUE(playerIn(savedPlayers(reader), "Chef").isTable());
}

// A second player made at the main menu's selection after the first won the first day: her calendar
// is her own (the second day locked), and she plays the first day beside him, here without serving
// anyone, so it is lost. Started again, the program has kept each one's record apart: his won day,
// its money and the second day open; her lost day. Chosen again at the selection, he finds his
// calendar as he left it.
TEST_F(RoadRun, ASecondPlayerFromTheSelectionPlaysTheFirstDayBesideTheFirstAndEachKeepsHisOwnRecord)
{
    start(true);
    firstStart(U"Chef");
    const int chefScore = winTheShift();
    ASSERT_GT(chefScore, 0);
    const int chefMoney = CorApp::getCurrentPlayer()->getMoney();
    EXPECT_GT(chefMoney, 0);
    ASSERT_TRUE(hand->clickMiddleOf("mainmenu"));
    ASSERT_TRUE(shown("selection")) << logged;
    addPlayer(U"Dora");
    ASSERT_EQ(CorApp::getCurrentPlayer()->getName(), "Dora");
    EXPECT_EQ(CorApp::getCurrentPlayer()->getMoney(), 0);

    // Her calendar: the first day only.
    ASSERT_TRUE(hand->clickMiddleOf("play_button"));
    ASSERT_TRUE(shown("calendar")) << logged;
    steps(10);
    ASSERT_TRUE(calendar()->getDay(1));
    EXPECT_NE(calendar()->getDay(1)->getLockButton(), nullptr) << "her second day locked";
    playDay(1);

    // Nobody served: the shift closes, its closing story is skipped, the day is lost. Her first day
    // teaches her as it taught him: each tip is read and closed with its OK.
    NX2Test::DemoShift reader(*app, [this] { step(); });
    ASSERT_TRUE(until([&] {
        reader.answerTip();
        return level() && level()->shiftState == CorLevel::SHIFT_FINISHING;
    }, 16000)) << logged;
    EXPECT_GT(reader.tipsAnswered(), 0) << "the first day's tips, met again by a new player";
    CorLevel* shift = level();
    ASSERT_TRUE(shift->skipButton);
    ASSERT_TRUE(until([&] { return shift->skipButton->isEnabled() && shift->skipButton->getFullColor().alpha >= 1.0f; },
                      200));
    const PointF skip = shift->skipButton->getScreenCenter();
    hand->click(hand->pixelOf(skip.x, skip.y));
    ASSERT_TRUE(until([&] { return static_cast<bool>(dialog("levelDone")); }, 120)) << logged;
    const std::shared_ptr<EndLevelInfo> result = CorApp::getCurrentPlayer()->getEndLevelInfo();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->won);
    const int doraMoney = CorApp::getCurrentPlayer()->getMoney();
    steps(30);
    closeAndAnswer("BUTTON_YES");
    EXPECT_FALSE(app->isRunning());
    end();

    // Started again: she is on her first day, and the splash takes her there.
    start(false);
    ASSERT_TRUE(shown("game")) << logged;
    ASSERT_EQ(CorApp::getCurrentPlayer()->getName(), "Dora");
    // A lost run leaves the day's best score and finished count alone.
    struct Kept {
        const char* name;
        int unlocked;
        int money;
        int best;
        int finished;
    };
    for (const Kept& kept : {Kept{"Chef", 2, chefMoney, chefScore, 1}, Kept{"Dora", 1, doraMoney, -1, 0}}) {
        SCOPED_TRACE(kept.name);
        CorPlayer* profile = profileNamed(kept.name);
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->getUnlockedShift(), kept.unlocked);
        EXPECT_EQ(profile->getMoney(), kept.money);
        const ShiftStatistics* day = profile->getShiftStatistics(1, 1);
        ASSERT_NE(day, nullptr);
        EXPECT_EQ(day->highestScore, kept.best);
        EXPECT_EQ(day->numTimesShiftFinished, kept.finished);
    }

    // Back to the menu through the calendar, his row chosen at the selection: his calendar.
    ASSERT_TRUE(until([] { return level() != nullptr; }, 300)) << logged;
    steps(5);
    ASSERT_TRUE(hand->clickMiddleOf("calendar"));
    if (until([&] { return static_cast<bool>(dialog("TEXT_GOTO_CALENDAR")); }, 20)) {
        ASSERT_TRUE(clickIn("TEXT_GOTO_CALENDAR", "BUTTON_YES"));
    }
    ASSERT_TRUE(shown("calendar")) << logged;
    steps(10);
    ASSERT_TRUE(hand->clickMiddleOf("mainmenu"));
    ASSERT_TRUE(shown("selection")) << logged;
    steps(10);
    ASSERT_TRUE(hand->clickMiddleOf("button_changeplayer"));
    ASSERT_TRUE(until([&] { return static_cast<bool>(dialog("player_select")); }, 60)) << logged;
    steps(30);
    auto* selection = dynamic_cast<DialogPlayerSelect*>(dialog("player_select").get());
    ASSERT_NE(selection, nullptr);
    int row = -1;
    for (int i = 0; i < 2; ++i)
        if (selection->getNameLabel(i) && selection->getNameLabel(i)->getText() == "Chef")
            row = i;
    ASSERT_GE(row, 0);
    const PointF name = selection->getNameLabel(row)->getScreenCenter();
    hand->click(hand->pixelOf(name.x, name.y));
    ASSERT_TRUE(clickIn("player_select", "BUTTON_OK")) << logged;
    steps(20);
    ASSERT_EQ(CorApp::getCurrentPlayer()->getName(), "Chef");
    ASSERT_TRUE(hand->clickMiddleOf("play_button"));
    ASSERT_TRUE(shown("calendar")) << logged;
    steps(10);
    ASSERT_TRUE(calendar()->getDay(1));
    EXPECT_EQ(calendar()->getDay(1)->getLockButton(), nullptr) << "his second day open";
    EXPECT_NE(calendar()->getDay(1)->getDaySwitch(), nullptr);
}

// What the ears get: the menu's music in the main menu, the shift's own music once its opening card
// has let it back up, and the effects of the shift, such as a group paying for what it was served.
// In the middle of the shift the in-game menu's settings take the music down to 0 by its slider:
// from then on the shift's music plays on unheard (the mix falls silent between the effects), while
// every payment is still heard.
TEST_F(RoadRun, TheMixCarriesTheMenusAndTheShiftsMusicAndTheEffectsAndMusicAtZeroSilencesOnlyTheMusic)
{
    start(true, "{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 2 }");
    SoundManager* sound = app->getSoundManager();
    ResourceManager* resources = app->getResourceManager();
    ASSERT_TRUE(sound && resources);
    // The quietest of the frames since the given one.
    const auto quietestSince = [this](size_t from) {
        return from < peaks.size() ? *std::min_element(peaks.begin() + static_cast<long>(from), peaks.end()) : -1;
    };
    const auto musicPlays = [&](const char* key) {
        const auto& music = sound->getMusic();
        return music && music == resources->getStream(key) && audio::isPlaying(music->channel);
    };

    ASSERT_TRUE(shown("selection")) << logged;
    steps(60);
    size_t from = peaks.size();
    steps(60);
    EXPECT_TRUE(musicPlays("MUSIC_menu"));
    EXPECT_GT(quietestSince(from), 300) << "the menu's music, every frame";

    ASSERT_TRUE(hand->clickMiddleOf("play_button"));
    ASSERT_TRUE(shown("calendar")) << logged;
    playDay(1);
    ASSERT_TRUE(until([] { return level() && level()->shiftState == CorLevel::SHIFT_RUNNING; }, 600)) << logged;
    // The opening card takes the music down while it shows, and back up after.
    ASSERT_TRUE(until([&] { return !dialog("shift_start") && sound->getMusic() && sound->getMusic()->level >= 1.0f; },
                      600));
    EXPECT_TRUE(musicPlays("MUSIC_GAME"));
    // The shift's start (the opening card's bell, the first amounts and coins over the music) is
    // limited, never cut flat.
    EXPECT_EQ(fullScale, 0) << "samples at full scale from the menu to the running shift";
    from = peaks.size();

    bool changed = false;
    size_t changedAt = 0;
    size_t heardBefore = 0;
    int paid = 0;
    std::vector<size_t> payments;
    bool playedOn = true;
    winTheShift([&](CorLevel& shift) {
        if (shift.groupsPaid != paid) {
            paid = shift.groupsPaid;
            if (changed)
                payments.push_back(peaks.size());
        }
        if (changed && shift.shiftState == CorLevel::SHIFT_RUNNING)
            playedOn = playedOn && musicPlays("MUSIC_GAME");
        if (changed || paid < 1 || shift.shiftState != CorLevel::SHIFT_RUNNING)
            return;
        changed = true;
        // The shift's music all along, every frame.
        heardBefore = peaks.size() - from;
        EXPECT_GT(quietestSince(from), 0) << "the shift's music";
        windowEvent(platform::EventKind::Deactivated);
        step();
        windowEvent(platform::EventKind::Activated);
        ASSERT_TRUE(clickIn("ingame_menu", "BUTTON_SETTINGS")) << logged;
        ASSERT_TRUE(until([&] { return static_cast<bool>(dialog("settings")); }, 60)) << logged;
        steps(30);
        auto* music = dialog("settings")->findChild<Slider>("SLIDER_MUSICVOL");
        ASSERT_TRUE(music && music->getButton());
        const float effectsBefore = sound->getSoundVolume();
        // The knob dragged past the track's left end.
        const PointF knob = music->getButton()->getScreenCenter();
        const NX2Test::ScriptedPlayer::Pixel at = hand->pixelOf(knob.x, knob.y);
        hand->drag(at, {hand->pixelOf(*music, -40.0f, 0.0f).x, at.y});
        EXPECT_EQ(music->getValue(), 0.0f);
        EXPECT_EQ(sound->getMusicVolume(), 0.0f);
        EXPECT_EQ(sound->getSoundVolume(), effectsBefore);
        ASSERT_TRUE(clickIn("settings", "button_ok")) << logged;
        ASSERT_TRUE(clickIn("ingame_menu", "BUTTON_RESUME")) << logged;
        ASSERT_TRUE(until([&] { return !dialog("ingame_menu"); }, 60));
        changedAt = peaks.size();
    });
    ASSERT_TRUE(changed);
    EXPECT_GT(heardBefore, 200u);

    // Music at 0: the shift's music plays on to the shift's end, unheard (and so does the menu's
    // after it); the mix is silent wherever no effect sounds.
    EXPECT_TRUE(playedOn);
    const std::vector<int> after(peaks.begin() + static_cast<long>(changedAt), peaks.end());
    const auto silent = std::count(after.begin(), after.end(), 0);
    EXPECT_GT(silent, static_cast<long>(after.size() / 3)) << "of " << after.size() << " frames";
    // Every payment still heard.
    ASSERT_GE(payments.size(), 2u);
    for (const size_t payment : payments) {
        const auto end = peaks.begin() + static_cast<long>(std::min(payment + 20, peaks.size()));
        EXPECT_GT(*std::max_element(peaks.begin() + static_cast<long>(payment), end), 1000) << "at frame " << payment;
    }
}

// No screen a player may stay on is silent: the splash and the name question of a first start have
// the menu's music, the shift its own (the shop before the second day too), and after a shift's
// jingle the score screen brings the menu's music in, which plays on into the calendar.
TEST_F(RoadRun, EveryScreenAPlayerStaysOnHasItsMusic)
{
    start(true);
    SoundManager* sound = app->getSoundManager();
    ResourceManager* resources = app->getResourceManager();
    ASSERT_TRUE(sound && resources);
    // Over a stretch of frames: each one heard, with that music playing.
    const auto expectHeard = [&](const char* where, const char* music, int frames) {
        SCOPED_TRACE(where);
        const size_t from = peaks.size();
        steps(frames);
        EXPECT_GT(*std::min_element(peaks.begin() + static_cast<long>(from), peaks.end()), 300);
        const auto& playing = sound->getMusic();
        EXPECT_TRUE(playing && playing == resources->getStream(music) && audio::isPlaying(playing->channel));
    };
    steps(60);
    expectHeard("the splash", "MUSIC_menu:music", 120);
    ASSERT_TRUE(until([&] { return static_cast<bool>(dialog("new_player")); }, 600)) << logged;
    expectHeard("the name question", "MUSIC_menu:music", 200);
    firstStart(U"Chef");
    {
        NX2Test::DemoShift shift(*app, [this] { step(); });
        ASSERT_TRUE(shift.play()) << logged;
    }
    ASSERT_TRUE(dialog("levelDone"));
    // The jingle, then the music.
    steps(240);
    expectHeard("the score screen", "MUSIC_menu:music", 600);
    Button* next = dialog("levelDone")->findChild<Button>("replay");
    ASSERT_TRUE(next);
    const PointF middle = next->getScreenCenter();
    hand->click(hand->pixelOf(middle.x, middle.y));
    ASSERT_TRUE(shown("calendar")) << logged;
    expectHeard("the calendar", "MUSIC_menu:music", 120);
    playDay(2);
    ASSERT_TRUE(until([] { return level() && level()->shiftState == CorLevel::SHIFT_SHOP; }, 300)) << logged;
    steps(120);
    expectHeard("the shop", "MUSIC_GAME:music", 300);
}

// The settings' volume knobs under the mouse: each travels its whole track, from 0 at the left end
// to 1 at the right, a press on the track puts it there, and the sound follows at once.
TEST_F(RoadRun, TheSettingsVolumeKnobsTravelTheirTracksUnderTheMouse)
{
    start(true, "{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 2 }");
    ASSERT_TRUE(shown("selection")) << logged;
    steps(20);
    ASSERT_TRUE(hand->clickMiddleOf("button_settings"));
    ASSERT_TRUE(until([&] { return static_cast<bool>(dialog("settings")); }, 60)) << logged;
    steps(30);
    SoundManager* sound = app->getSoundManager();
    struct Knob {
        const char* slider;
        std::function<float()> volume;
    };
    const Knob knobs[] = {{"SLIDER_MUSICVOL", [&] { return sound->getMusicVolume(); }},
                          {"SLIDER_FXVOL", [&] { return sound->getSoundVolume(); }}};
    for (const Knob& knob : knobs) {
        SCOPED_TRACE(knob.slider);
        auto* slider = dialog("settings")->findChild<Slider>(knob.slider);
        ASSERT_TRUE(slider && slider->getButton() && slider->getThumbHolder());
        const float width = slider->getSize().x;
        const auto dragTo = [&](float x) {
            const PointF middle = slider->getButton()->getScreenCenter();
            const NX2Test::ScriptedPlayer::Pixel at = hand->pixelOf(middle.x, middle.y);
            hand->drag(at, {hand->pixelOf(*slider, x, 0.0f).x, at.y});
        };
        dragTo(-40.0f);
        EXPECT_EQ(slider->getValue(), 0.0f);
        EXPECT_EQ(knob.volume(), 0.0f);
        const float leftEnd = slider->getThumbHolder()->getX();
        dragTo(width + 40.0f);
        EXPECT_EQ(slider->getValue(), 1.0f);
        EXPECT_EQ(knob.volume(), 1.0f);
        const float rightEnd = slider->getThumbHolder()->getX();
        EXPECT_GT(rightEnd - leftEnd, width * 0.9f) << "the knob crosses the track";
        hand->click(hand->pixelOf(*slider, width / 2.0f, slider->getSize().y / 2.0f));
        EXPECT_NEAR(slider->getValue(), 0.5f, 0.01f);
        EXPECT_NEAR(knob.volume(), 0.5f, 0.01f);
    }
}

} // namespace
