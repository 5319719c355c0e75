// The demo game played from a first start on an empty saved-data folder to the finale, as a
// person plays it: every step is a window event, only the clock is fixed (16 ms a frame) and the
// drawing is off. The run prints its time, every dialog it met and the products each restaurant served.
#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/Log.h"
#include "engine/app/Task.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Switch.h"
#include "game/dialogs/DialogCredits.h"
#include "game/dialogs/DialogHint.h"
#include "game/feedback/EventBar.h"
#include "game/feedback/Hints.h"
#include "game/orders/IngredientButton.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/WorkTask.h"
#include "platform/window/WindowEvent.h"
#include "game/progress/CorPlayer.h"
#include "game/orders/Tray.h"
#include "game/objects/Character.h"
#include <typeinfo>
#include "game/tasks/Task.h"
#include "game/restaurant/CustomerGroup.h"
#include <map>
#include "game/progress/CorTrophyManager.h"
#include "game/progress/EndLevelInfo.h"
#include "game/progress/ShiftStatistics.h"
#include "game/shell/CalendarScene.h"
#include "game/shell/CorApp.h"
#include "game/shell/DaySprite.h"
#include "game/shift/CorLevel.h"
#include "platform/audio/Audio.h"
#include "platform/window/VirtualKeys.h"
#include "support/DemoShift.h"
#include "support/GroupsLost.h"
#include "support/TipsOnlyPlayer.h"
#include "support/GameRun.h"
#include "support/GameRoad.h"
#include "support/TestPaths.h"
#include "support/ScreenArea.h"
#include "game/restaurant/Table.h"
#include "game/restaurant/Chair.h"
#include "game/orders/OrderBalloon.h"
#include "game/feedback/BalloonDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace NX2;
namespace fs = std::filesystem;

namespace {

// The days the road plays, from the first.
constexpr int kLastDay = 60;

class GameRoadRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = NX2Test::copyBuiltData("road");
        ASSERT_FALSE(m_root.empty());
        m_saved = fs::current_path();
    }

    void TearDown() override
    {
        road.reset();
        NX2Test::endProgram(app);
        if (!m_savedData.empty())
            fs::remove_all(m_savedData);
        audio::setOutputMaker(nullptr);
        setLogHook({});
        fs::current_path(m_saved);
        fs::remove_all(m_root);
    }

    // The program started on a saved-data folder emptied first, as on a computer it never ran on.
    void startFresh()
    {
        // The whole road goes without the first day's lessons (their tips hold the shift while they
        // stand); the first day's own run has them.
        if (!lessons)
            std::ofstream(m_root / "script/album.lua", std::ios::app) << "\nfirstDayLessons = nil\n";
        audio::setOutputMaker([] { return audio::makeSilentOutput(); });
        setLogHook([this](const utf8string& message) { logged += message.str(); });
        app = std::make_unique<NX2Test::GameProgram>(m_root, 1920);
        app->setName("Restaurant");
        m_savedData = fs::path(getSavedDataDir().str());
        NX2Test::emptyFolder(m_savedData);
        app->init();
        ASSERT_TRUE(app->isRunning()) << logged;
        // Nothing of the road is looked at as pixels.
        app->getRenderTask()->setEnabled(false);
        road = std::make_unique<NX2Test::GameRoad>(*app, [this] {
            clock->advance(16);
            app->getTaskManager()->runTasks(16);
        });
    }

    // A first start with hints on: the name typed, the first day's shift shown with its lessons.
    void startTheFirstDayWithItsLessons()
    {
        clock = std::make_unique<NX2Test::FrameClock>(5000);
        lessons = true;
        startFresh();
        ASSERT_TRUE(app);
        ASSERT_TRUE(road->waitReady("new_player", 900)) << where();
        road->hand().type(U"Chef");
        road->hand().press(platform::vk::Return);
        ASSERT_TRUE(road->shown("game")) << where();
    }

    CalendarScene* calendar() const { return dynamic_cast<CalendarScene*>(road->scene()); }
    static CorLevel* level() { return dynamic_cast<CorLevel*>(Level::getLevelPtr()); }

    // What the program shows now, for a failure's message.
    std::string where() const
    {
        std::string text = "scene \"" + road->sceneName() + "\"";
        if (const Scene* shown = road->scene())
            for (const SmartPtr<Dialog>& dialog : shown->getDialogs())
                text += " dialog \"" + (dialog ? dialog->getName().str() : std::string()) + "\"";
        if (const CorLevel* running = level())
            text += " shift state " + std::to_string(running->shiftState);
        return text + "\n" + logged.substr(logged.size() > 4000 ? logged.size() - 4000 : 0);
    }

    // From the calendar: the day's button, its card's play, the shift played to its end (won, with
    // the stars its goals give) and the screens after it: the score screen's continue back to the
    // calendar, or after the story's last days the finale's credits and what their continue leads to.
    void playDay(int day)
    {
        SCOPED_TRACE("day " + std::to_string(day));
        const int cardsBefore = road->count("episode");
        const int popupsBefore = road->count("trophy popup");
        ASSERT_TRUE(road->shown("calendar")) << where();
        road->steps(10);
        CalendarScene* shown = calendar();
        ASSERT_NE(shown, nullptr);
        DaySprite* sprite = shown->getDay(day - 1);
        ASSERT_TRUE(sprite && sprite->getDaySwitch()) << "day " << day << " is open";
        ASSERT_TRUE(road->bringIntoView(*sprite->getDaySwitch())) << where();
        const NX2::PointF at = sprite->getDaySwitch()->getScreenLocation();
        road->hand().click(road->hand().pixelOf(at.x - 30.0f, at.y - 20.0f));
        ASSERT_TRUE(road->waitReady("startlevel", 120)) << where();
        ASSERT_TRUE(road->clickButton(*road->ready("startlevel"), "play")) << where();
        ASSERT_TRUE(road->shown("game")) << where();
        ASSERT_TRUE(road->until([] { return level() != nullptr; }, 300)) << where();
        const int episode = (day - 1) / 10 + 1;
        const int shiftOfEpisode = (day - 1) % 10 + 1;
        ASSERT_EQ(CorApp::getCurrentPlayer()->getEpisode(), episode);
        ASSERT_EQ(CorApp::getCurrentPlayer()->getCurrentShift(), shiftOfEpisode);

        if (day == 1) {
            // Once the episode's card and the diner's opening card have gone, a look at the counter:
            // its tip, answered below.
            ASSERT_TRUE(road->until([this] {
                return level() && level()->shiftState == CorLevel::SHIFT_RUNNING && road->scene() &&
                       !road->scene()->hasDialog("episode") && !road->scene()->hasDialog("shift_start");
            }, 900)) << where();
            ASSERT_TRUE(road->hand().clickMiddleOf("counter"));
        }
        const int momentsBefore = road->loveMomentsClicked();
        NX2Test::DemoShift shift(*app, [this] { road->step(); });
        shift.hold([this] { return road->answerShiftDialogs(); });
        NX2Test::GroupsLost lost;
        shift.watch([&lost](CorLevel& watched) { lost.look(watched); });
        const bool finale = shiftOfEpisode == 10 && episode >= 5;
        ASSERT_TRUE(shift.play(12000) || finale) << where();
        const std::shared_ptr<EndLevelInfo> result = CorApp::getCurrentPlayer()->getEndLevelInfo();
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->won) << "score " << result->score << " of " << result->star1Score;
        EXPECT_EQ(result->stars, (result->score >= result->star1Score ? 1 : 0) +
                                     (result->score >= result->star2Score ? 1 : 0) +
                                     (result->score >= result->star3Score ? 1 : 0));
        // Every group that came in was served, and counted.
        EXPECT_EQ(lost.lost(), std::vector<std::string>()) << lost.described();
        EXPECT_EQ(result->groupsLost, 0);
        EXPECT_EQ(result->groupsServed, shift.served()) << "every group served counted";
        // What the shift's guests were handed, by product, as the level counted its deliveries.
        ASSERT_NE(level(), nullptr);
        const LuaVar handed = level()->getLuaTable()["deliveredProducts"].toLuaVar();
        std::string products;
        if (handed.isTable())
            for (const auto& entry : handed) {
                productsServed[episode][entry.key.toString().str()] += entry.value.toInt();
                products += " " + entry.key.toString().str() + " " + std::to_string(entry.value.toInt());
            }
        const std::string lostText = lost.described().empty() ? std::string() : " (" + lost.described() + ")";
        std::printf("day %2d: score %d (goals %d/%d/%d), %d stars, %d served, %d lost%s, %d hearts, %d frames, "
                    "handed%s\n",
                    day, result->score, result->star1Score, result->star2Score, result->star3Score, result->stars,
                    result->groupsServed, result->groupsLost, lostText.c_str(), result->heartsCollected, shift.frames(),
                    products.c_str());
        if (road->loveMomentsClicked() > momentsBefore)
            momentDays.push_back(day);
        if (road->count("episode") > cardsBefore)
            cardDays.push_back(day);
        stars += result->stars;
        starMoney += (result->stars >= 1 ? 100 : 0) + (result->stars >= 2 ? 150 : 0) + (result->stars >= 3 ? 250 : 0);
        if (finale) {
            endStory(episode);
            if (road->count("trophy popup") > popupsBefore)
                trophyDays.push_back(day);
            return;
        }

        // The score screen counts the score up, then its continue leads to the calendar.
        ASSERT_TRUE(road->waitReady("levelDone")) << where();
        Dialog* screen = road->ready("levelDone");
        auto* score = screen->findChild<Label>("score");
        ASSERT_NE(score, nullptr);
        const std::string early = score->getText().str();
        road->steps(150);
        EXPECT_EQ(score->getText().str(), std::to_string(result->score));
        if (day == 1) {
            EXPECT_NE(early, score->getText().str()) << "the score counts up";
        }
        ASSERT_TRUE(road->clickButton(*screen, "replay")) << where();
        if (road->count("trophy popup") > popupsBefore)
            trophyDays.push_back(day);
    }

    // The finale's credits roll to their end panel; their continue leads into the end scene and from
    // there to the calendar after the fifth restaurant, to the menu after the sixth.
    void endStory(int episode)
    {
        ASSERT_TRUE(road->until([this] { return road->scene() && road->scene()->hasDialog("credits"); }, 600))
            << where();
        const SmartPtr<Dialog> dialog = road->scene()->findDialog("credits");
        auto* credits = dynamic_cast<DialogCredits*>(dialog.get());
        ASSERT_NE(credits, nullptr);
        EXPECT_TRUE(credits->getIsFinale());
        ASSERT_TRUE(road->until([&] { return credits->hasEnded(); }, 20000)) << where();
        ASSERT_TRUE(road->until([&] {
            auto* next = credits->findChild<Button>("button_continue");
            return next && next->isEnabled() && next->getFullColor().alpha >= 1.0f;
        }, 300)) << where();
        ASSERT_TRUE(road->clickButton(*credits, "button_continue")) << where();
        if (episode == 5) {
            ASSERT_TRUE(road->until([] { return level() && level()->findChild("the_end", true); }, 300)) << where();
            ++endScenes;
            return;
        }
        ASSERT_TRUE(road->shown("selection")) << where();
    }

    // The menu the story's table names for the restaurant ("products" of its days' variant), as
    // product names ("#tea").
    std::set<std::string> menuOf(int episode) const
    {
        std::set<std::string> names;
        const LuaVar menu = app->getLuaGlobal("shifts")[episode][1]["demo"]["products"].toLuaVar();
        if (menu.isTable())
            for (const auto& entry : menu)
                names.insert("#" + entry.value.toString().str());
        return names;
    }

    // Each restaurant's products handed to its guests over its days, by name.
    std::map<std::string, int> productsServed[7];
    // The days a love moment was caught on, and those that opened with the episode's card.
    std::vector<int> momentDays;
    std::vector<int> cardDays;
    std::vector<int> trophyDays;
    int stars = 0;
    // What the stars bring: each day is played once, so each star is new.
    int starMoney = 0;
    int endScenes = 0;
    bool lessons = false;
    std::unique_ptr<NX2Test::FrameClock> clock;
    std::unique_ptr<NX2Test::GameProgram> app;
    std::unique_ptr<NX2Test::GameRoad> road;
    std::string logged;

private:
    fs::path m_root;
    fs::path m_saved;
    fs::path m_savedData;
};

// A first start to the finale.
TEST_F(GameRoadRun, DISABLED_AFirstStartPlaysEverySixtyDaysToTheFinale)
{
    const auto began = std::chrono::steady_clock::now();
    clock = std::make_unique<NX2Test::FrameClock>(5000);
    startFresh();
    ASSERT_TRUE(app);

    // The name, typed once the question takes keys; a first-day player goes to the game at once.
    ASSERT_TRUE(road->waitReady("new_player", 900)) << where();
    road->hand().type(U"Cr\u00e8me");
    road->hand().press(platform::vk::Return);
    ASSERT_TRUE(road->shown("game")) << where();
    ASSERT_NE(CorApp::getCurrentPlayer(), nullptr);
    EXPECT_EQ(CorApp::getCurrentPlayer()->getName().str(), "Cr\u00e8me");
    // The episode card takes the clicks while it stands.
    ASSERT_TRUE(road->until([this] { return road->scene() && !road->scene()->hasDialog("episode"); }, 900)) << where();
    // The calendar, the way back to the menu, and the menu's play to the calendar again.
    ASSERT_TRUE(road->hand().leaveTheDay());
    ASSERT_TRUE(road->shown("calendar")) << where();
    road->steps(10);
    ASSERT_TRUE(road->hand().clickMiddleOf("mainmenu"));
    ASSERT_TRUE(road->shown("selection")) << where();
    road->steps(20);
    ASSERT_TRUE(road->hand().clickMiddleOf("play_button"));

    const int lastDay = kLastDay;
    for (int day = 1; day <= lastDay; ++day) {
        playDay(day);
        if (HasFatalFailure())
            break;
        if (day == 1) {
            // The first day's road: its card, the episode's card, the score screen; the second day open.
            EXPECT_EQ(road->count("startlevel"), 1);
            EXPECT_EQ(road->count("episode"), 2) << "at the first start and from the calendar";
            EXPECT_EQ(road->count("levelDone"), 1);
            EXPECT_EQ(road->count("DIALOG_HINT"), 1) << "the counter's tip";
            ASSERT_TRUE(road->shown("calendar")) << where();
            road->steps(10);
            ASSERT_TRUE(calendar()->getDay(1) && calendar()->getDay(1)->getDaySwitch()) << "day 2 open";
            EXPECT_TRUE(calendar()->getDay(2) && calendar()->getDay(2)->getLockButton()) << "day 3 locked";
        }
    }
    ASSERT_FALSE(HasFailure());

    // The profile's record of the whole story.
    CorPlayer* profile = CorApp::getCurrentPlayer();
    ASSERT_NE(profile, nullptr);
    int finished = 0;
    int starsKept = 0;
    for (int episode = 1; episode <= 6; ++episode)
        for (int shift = 1; shift <= 10; ++shift)
            if (const ShiftStatistics* record = profile->getShiftStatistics(episode, shift)) {
                finished += record->numTimesShiftFinished;
                starsKept += std::max(record->completedLevel, 0);
            }
    EXPECT_EQ(finished, lastDay);
    EXPECT_EQ(starsKept, stars);
    EXPECT_EQ(profile->getMoney(), starMoney);
    int trophies = 0;
    for (int n = 1; n <= 20; ++n)
        trophies += profile->getTrophyManager()->isAwarded(n) ? 1 : 0;
    int loveMoments = 0;
    for (int n = 1; n <= CorPlayer::LOVE_MOMENTS; ++n)
        loveMoments += profile->hasLoveMoment(n) ? 1 : 0;
    EXPECT_EQ(road->count("trophy popup"), trophies);
    EXPECT_EQ(loveMoments, road->loveMomentsClicked());
    // Each restaurant's first day opens with its card; its first golden heart (three happy guests
    // on one day) opens its love moments, which come on the days the album's table gives them (the
    // fourth and the seventh: the first day's has passed before the heart is won).
    std::vector<int> momentsDue;
    std::vector<int> cardsDue;
    for (int day = 1; day <= lastDay; ++day) {
        if (day % 10 == 4 || day % 10 == 7)
            momentsDue.push_back(day);
        if (day % 10 == 1)
            cardsDue.push_back(day);
    }
    EXPECT_EQ(momentDays, momentsDue);
    EXPECT_EQ(cardDays, cardsDue);
    for (int n = 1; n <= CorPlayer::LOVE_MOMENTS; ++n)
        EXPECT_EQ(profile->hasLoveMoment(n), n % 3 != 1 && (n - 1) / 3 * 10 + ((n - 1) % 3) * 3 + 1 <= lastDay) << n;
    if (lastDay == 60) {
        EXPECT_EQ(endScenes, 1);
        EXPECT_EQ(road->count("credits"), 2);
        EXPECT_EQ(road->count("episode"), 7) << "each restaurant's first day, and the first start";
        // No group gives up at a table still to be wiped, so no tip asks for the cleaner.
        EXPECT_EQ(road->count("DIALOG_HINT"), 4) << "the counter's, the hearts', the kettle's and the cake stand's tips";
        // The last day of each of the first five restaurants awards its trophy, whose popup slides in
        // over the score screen (over the finale's credits on the fifth's); so does the first day a
        // group waits at a table the cleaner wipes for it.
        for (int n = 1; n <= 5; ++n)
            EXPECT_TRUE(profile->getTrophyManager()->isAwarded(n)) << n;
        EXPECT_TRUE(profile->getTrophyManager()->isAwarded(14));
        std::vector<int> restaurantEnds;
        std::vector<int> otherDays;
        for (const int day : trophyDays)
            (day % 10 == 0 ? restaurantEnds : otherDays).push_back(day);
        EXPECT_EQ(restaurantEnds, (std::vector<int>{10, 20, 30, 40, 50}));
        EXPECT_LE(otherDays.size(), 1u) << "the day a group first saw its table wiped for it";
    }
    // The menu grows from restaurant to restaurant, and each one's guests were handed every product
    // on its menu and nothing else.
    for (int episode = 1; episode <= (lastDay + 9) / 10; ++episode) {
        std::set<std::string> handed;
        std::string counts;
        for (const auto& [name, count] : productsServed[episode]) {
            handed.insert(name);
            counts += " " + name + " " + std::to_string(count);
        }
        EXPECT_EQ(handed, menuOf(episode)) << "restaurant " << episode;
        std::printf("Restaurant %d served:%s\n", episode, counts.c_str());
    }
    if (lastDay == 60) {
        EXPECT_EQ(menuOf(1), (std::set<std::string>{"#soup", "#bread#cheese"}));
        EXPECT_EQ(menuOf(3), (std::set<std::string>{"#soup", "#bread#cheese", "#tea"}));
        EXPECT_EQ(menuOf(5), (std::set<std::string>{"#soup", "#bread#cheese", "#tea", "#cake"}));
    }
    // Every hook the road's scripts are asked for is there.
    EXPECT_EQ(logged.find("LuaState error"), std::string::npos) << logged;
    std::printf("The profile: %d shifts, %d stars, money %d, %d trophies, %d love moments\n", finished, starsKept,
                profile->getMoney(), trophies, loveMoments);

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("The road: %d frames in %.1f s\n", road->frames(), seconds);
    for (const auto& [name, count] : road->seen())
        std::printf("  %-24s %d\n", name.c_str(), count);
}

// The first day as a new player meets it, with hints on at a first start: the episode's card and
// the diner's opening card one after the other, then the first day's lessons one tip at a time in
// their order. A player who does only what the tips say (tests/support/TipsOnlyPlayer.h) wins the
// day at its first try with no guest lost: the tray's tip is followed at the buttons (nothing comes
// onto the tray by itself), the serving tip opens only once the tray holds what it was asked to
// make, and every kind of guest the day brings (at the table, at the takeaway desk, booked at the
// door) has its tip. The HUD counts the guests served against all of the day's guests.
TEST_F(GameRoadRun, APlayerWhoDoesOnlyWhatTheTipsSayWinsTheFirstDayWithNoGuestLost)
{
    ASSERT_NO_FATAL_FAILURE(startTheFirstDayWithItsLessons());

    // Every frame of the day: which cards and tips stand together, and what the tray held as each
    // tip opened.
    bool startCardShown = false;
    bool cardless = false;
    std::string together;
    std::map<std::string, std::string> trayAtTip;
    auto dialogs = [this] {
        std::vector<std::string> names;
        if (const Scene* scene = road->scene())
            for (const SmartPtr<Dialog>& dialog : scene->getDialogs())
                if (dialog)
                    names.push_back(dialog->getName().str());
        return names;
    };
    auto look = [&] {
        int cards = 0, bubbles = 0;
        for (const std::string& name : dialogs()) {
            cards += name == "episode" || name == "shift_start" || name == "shift_close" ? 1 : 0;
            bubbles += name == "DIALOG_HINT" ? 1 : 0;
            startCardShown = startCardShown || name == "shift_start";
        }
        // Between the episode's card and the diner's the level would take a click that the second
        // card then swallows.
        cardless = cardless || (!cards && !startCardShown);
        if ((cards > 1 || (cards && bubbles) || bubbles > 1) && together.empty())
            for (const std::string& name : dialogs())
                together += " " + name;
        const Scene* scene = road->scene();
        const SmartPtr<Dialog> tip = scene ? scene->findDialog("DIALOG_HINT") : SmartPtr<Dialog>();
        auto* bubble = dynamic_cast<DialogHint*>(tip.get());
        CorLevel* shift = level();
        if (bubble && shift && !trayAtTip.count(bubble->getHintId().str())) {
            std::string held;
            for (const auto& product : shift->getTray(shift->getHero())->getProducts())
                held += " " + product->getName().str();
            trayAtTip[bubble->getHintId().str()] = held;
        }
    };
    ASSERT_TRUE(road->until([&] { return road->scene() && road->scene()->hasDialog("episode"); }, 120)) << logged;
    NX2Test::TipsOnlyPlayer newcomer(road->hand());
    bool finished = false;
    for (int frame = 0; frame < 15000 && !finished; ++frame) {
        finished = road->scene() && road->scene()->hasDialog("levelDone");
        if (!newcomer.move()) {
            road->step();
        }
        look();
    }
    ASSERT_TRUE(finished) << where();

    EXPECT_TRUE(startCardShown) << "the diner's opening card, once the episode's has gone";
    EXPECT_FALSE(cardless) << "the diner's card opens in the frame the episode's leaves";
    EXPECT_EQ(together, "") << "no card or tip stands with another";
    std::vector<std::string> lessonsSeen;
    for (const std::string& id : newcomer.tips())
        if (id.rfind("Demo", 0) == 0)
            lessonsSeen.push_back(id);
    // Every lesson in its order; the last, on lost hearts, only when a guest lost one while waiting.
    const std::vector<std::string> dayLessons = {"DemoTray", "DemoServe", "DemoTakeaway", "DemoBooked", "DemoDirty",
                                              "DemoHearts"};
    ASSERT_GE(lessonsSeen.size(), 5u);
    EXPECT_EQ(lessonsSeen, std::vector<std::string>(dayLessons.begin(), dayLessons.begin() + lessonsSeen.size()));
    EXPECT_EQ(trayAtTip["DemoTray"], "") << "the tray's tip finds it empty: the player fills it";
    EXPECT_EQ(trayAtTip["DemoServe"], " #soup #bread#cheese") << "serving is taught once the tray holds the order";
    for (const char* id : {"DemoTray", "DemoServe", "DemoTakeaway", "DemoBooked"})
        EXPECT_FALSE(CorApp::getCurrentPlayer()->mayShowHint(id)) << id << " is not shown again";

    const std::shared_ptr<EndLevelInfo> result = CorApp::getCurrentPlayer()->getEndLevelInfo();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->episode, 1);
    EXPECT_EQ(result->shift, 1);
    EXPECT_TRUE(result->won) << "score " << result->score << " of " << result->star1Score;
    EXPECT_EQ(result->groupsLost, 0) << "no guest lost";
    // The walk-ins, the booked pair and the takeaway guest, all served and counted on the HUD.
    EXPECT_EQ(result->groupsServed, 5);
    const auto* shift = level();
    ASSERT_NE(shift, nullptr);
    auto* served = dynamic_cast<EventBar*>(shift->findChild("EVENTBAR", true));
    ASSERT_NE(served, nullptr);
    EXPECT_FLOAT_EQ(served->getTargetValue(), 5.0f);
    EXPECT_FLOAT_EQ(served->getValue(), 5.0f);
    std::printf("first day by the tips: score %d (goals %d/%d/%d), %d served, %d lost, tips", result->score,
                result->star1Score, result->star2Score, result->star3Score, result->groupsServed, result->groupsLost);
    for (const std::string& id : newcomer.tips())
        std::printf(" %s", id.c_str());
    std::printf("\n");
}

// The first day is the lesson, at a newcomer's pace too: a player who reads each tip and takes three
// seconds of the game's time over each click it makes (the tip's OK, each button, each table) from
// when the click could first be made still serves every guest of the day.
TEST_F(GameRoadRun, APlayerWhoTakesThreeSecondsOverEachClickTheTipsAskForLosesNoGuestOnTheFirstDay)
{
    ASSERT_NO_FATAL_FAILURE(startTheFirstDayWithItsLessons());
    ASSERT_TRUE(road->until([&] { return road->scene() && road->scene()->hasDialog("episode"); }, 120)) << logged;
    NX2Test::TipsOnlyPlayer newcomer(road->hand(), 3000);
    NX2Test::GroupsLost lost;
    bool finished = false;
    for (int frame = 0; frame < 20000 && !finished; ++frame) {
        finished = road->scene() && road->scene()->hasDialog("levelDone");
        if (!newcomer.move())
            road->step();
        if (CorLevel* shift = level())
            lost.look(*shift);
    }
    ASSERT_TRUE(finished) << where();
    const std::shared_ptr<EndLevelInfo> result = CorApp::getCurrentPlayer()->getEndLevelInfo();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->won) << "score " << result->score << " of " << result->star1Score;
    EXPECT_EQ(lost.lost(), std::vector<std::string>()) << lost.described();
    EXPECT_EQ(result->groupsLost, 0);
    EXPECT_EQ(result->groupsServed, 5) << "the walk-ins, the booked pair and the takeaway guest";
    std::printf("first day by the tips, 3 s a click: score %d (goals %d/%d/%d), %d served, %d lost, tips", result->score,
                result->star1Score, result->star2Score, result->star3Score, result->groupsServed, result->groupsLost);
    for (const std::string& id : newcomer.tips())
        std::printf(" %s", id.c_str());
    std::printf("\n");
}

// A tip that falls due while the left button is held down waits for the release: the click reaches
// what it was pressed on, and the tip opens after it. Here the player follows the tips until the
// heroine carries the first order to its table, then presses the soup pot and holds it while she
// serves, which makes the takeaway guest's tip due, and lets go a little later.
TEST_F(GameRoadRun, ATipDueDuringAClickWaitsForTheReleaseAndTheClickReachesItsButton)
{
    ASSERT_NO_FATAL_FAILURE(startTheFirstDayWithItsLessons());
    NX2Test::TipsOnlyPlayer newcomer(road->hand());
    auto serving = [&] {
        const std::vector<std::string>& tips = newcomer.tips();
        return std::find(tips.begin(), tips.end(), "DemoServe") != tips.end() && newcomer.idle() && level() &&
               !road->scene()->hasDialog("DIALOG_HINT") && level()->getHints() &&
               level()->getHints()->getPendingDialogs().empty();
    };
    for (int frame = 0; frame < 3000 && !serving(); ++frame)
        if (!newcomer.move())
            road->step();
    ASSERT_TRUE(serving()) << where();
    TaskSystem* tasks = Level::getCurrentTaskSystem();
    ASSERT_TRUE(tasks && tasks->hasAnyTaskFor(level()->getHero())) << "on her way to the table";

    auto* pot = dynamic_cast<IngredientButton*>(level()->findObject("pot"));
    ASSERT_NE(pot, nullptr);
    const NX2::PointF middle = pot->getScreenCenter();
    const NX2Test::ScriptedPlayer::Pixel at = road->hand().pixelOf(middle.x, middle.y);
    auto send = [this, at](platform::EventKind kind, bool held) {
        platform::WindowEvent event;
        event.kind = kind;
        event.button = kind == platform::EventKind::MouseMove ? 0u : uint32_t(platform::ButtonLeft);
        event.heldButtons = held ? uint32_t(platform::ButtonLeft) : 0u;
        event.x = at.x;
        event.y = at.y;
        app->getGameWindow()->windowProc(event);
    };
    auto tipShown = [this] { return road->scene() && road->scene()->hasDialog("DIALOG_HINT"); };
    send(platform::EventKind::MouseMove, false);
    road->step();
    send(platform::EventKind::MouseDown, true);
    road->step();
    ASSERT_FALSE(tipShown());
    // Held until the next tip is due, and a little longer.
    Hints* hints = level()->getHints();
    ASSERT_TRUE(road->until([&] { return !hints->getPendingDialogs().empty() || tipShown(); }, 1200)) << where();
    road->steps(20);
    EXPECT_FALSE(tipShown()) << "no tip opens while the button is held";
    EXPECT_TRUE(hints->findPendingDialog("DemoTakeaway")) << "the takeaway guest's tip is due";
    send(platform::EventKind::MouseUp, false);
    road->step();
    const auto atThePot = [pot](const Task* task) {
        const auto* work = dynamic_cast<const WorkTask*>(task);
        return work && work->getWorkObject() == pot;
    };
    EXPECT_TRUE(tasks->findRunningTaskIf(atThePot) || tasks->findQueuedTaskIf(atThePot))
        << "the release reached the pot: she goes there";
    EXPECT_TRUE(road->until(tipShown, 10)) << "the tip opens once the click is done";
}

// The first day's tips as the newcomer meets them: each stands over every balloon of the room (a
// guest's order, a greeting, the booked pair's bubble by the door), leaves in view the things its
// text names besides what it points at (the tray's the bread and the cheese, the takeaway guest's
// the soup pot, the dirty table's the cleaner), and the dirty table's points at a table its guests
// have left, where nobody sits.
TEST_F(GameRoadRun, TheFirstDaysTipsStandOverTheBalloonsAndClearOfWhatTheyName)
{
    ASSERT_NO_FATAL_FAILURE(startTheFirstDayWithItsLessons());
    NX2Test::TipsOnlyPlayer newcomer(road->hand());
    std::set<std::string> looked;
    std::string faults;
    auto note = [&](const std::string& fault) {
        if (faults.size() < 600)
            faults += fault + "\n";
    };
    auto look = [&] {
        const Scene* scene = road->scene();
        const SmartPtr<Dialog> shown = scene ? scene->findDialog("DIALOG_HINT") : SmartPtr<Dialog>();
        auto* tip = dynamic_cast<DialogHint*>(shown.get());
        CorLevel* shift = level();
        if (!tip || !shift || tip->getFullColor().alpha < 1.0f)
            return;
        const std::string id = tip->getHintId().str();
        if (!looked.insert(id).second)
            return;
        // The order things are drawn in: parents before their children, siblings in turn.
        std::map<const GameNode*, int> drawn;
        int order = 0;
        Level::walkBelow(road->scene(), [&](GameNode* node) {
            drawn[node] = order++;
            return false;
        });
        Level::walkBelow(road->scene(), [&](GameNode* node) {
            const bool balloon = dynamic_cast<BalloonDialog*>(node) || dynamic_cast<OrderBalloon*>(node);
            if (balloon && node->isVisible() && drawn[node] > drawn[tip])
                note(id + ": the balloon " + typeid(*node).name() + " " + node->getName().str() + " over the tip");
            return false;
        });
        const NX2Test::Area card = NX2Test::boxOf(*tip);
        std::vector<const Sprite*> named;
        if (id == "DemoTray")
            named = {shift->findObject("bread"), shift->findObject("cheese")};
        else if (id == "DemoTakeaway")
            named = {shift->findObject("pot")};
        else if (id == "DemoDirty")
            named = {shift->findCharacter("cleaner")};
        for (const Sprite* thing : named)
            if (thing && card.overlaps(NX2Test::boxOf(*thing)))
                note(id + ": the tip at " + card.str() + " covers " + thing->getName().str() + " at " +
                     NX2Test::boxOf(*thing).str());
        if (id == "DemoDirty")
            for (const WeakRef<GameNode>& subject : tip->getSubjects())
                if (const auto* table = dynamic_cast<const Table*>(subject.peek()))
                    for (const SmartPtr<Chair>& chair : table->getChairs())
                        if (chair->numOccupants() > 0)
                            note(id + ": someone still sits at " + table->getName().str());
    };
    bool finished = false;
    for (int frame = 0; frame < 15000 && !finished; ++frame) {
        finished = road->scene() && road->scene()->hasDialog("levelDone");
        if (!newcomer.move())
            road->step();
        look();
    }
    ASSERT_TRUE(finished) << where();
    for (const char* id : {"DemoTray", "DemoServe", "DemoTakeaway", "DemoBooked", "DemoDirty"})
        EXPECT_TRUE(looked.count(id)) << id << " was seen";
    EXPECT_EQ(faults, "");
}

} // namespace
