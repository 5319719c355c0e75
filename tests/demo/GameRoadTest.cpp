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
#include "support/GameRun.h"
#include "support/GameRoad.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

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
        const bool finale = shiftOfEpisode == 10 && episode >= 5;
        ASSERT_TRUE(shift.play(12000) || finale) << where();
        const std::shared_ptr<EndLevelInfo> result = CorApp::getCurrentPlayer()->getEndLevelInfo();
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->won) << "score " << result->score << " of " << result->star1Score;
        EXPECT_EQ(result->stars, (result->score >= result->star1Score ? 1 : 0) +
                                     (result->score >= result->star2Score ? 1 : 0) +
                                     (result->score >= result->star3Score ? 1 : 0));
        EXPECT_EQ(result->groupsServed, shift.served()) << "every guest who came in served";
        // What the shift's guests were handed, by product, as the level counted its deliveries.
        ASSERT_NE(level(), nullptr);
        const LuaVar handed = level()->getLuaTable()["deliveredProducts"].toLuaVar();
        std::string products;
        if (handed.isTable())
            for (const auto& entry : handed) {
                productsServed[episode][entry.key.toString().str()] += entry.value.toInt();
                products += " " + entry.key.toString().str() + " " + std::to_string(entry.value.toInt());
            }
        std::printf("day %2d: score %d (goals %d/%d/%d), %d stars, %d served, %d lost, %d hearts, %d frames, handed%s\n",
                    day, result->score, result->star1Score, result->star2Score, result->star3Score, result->stars,
                    result->groupsServed, result->groupsLost, result->heartsCollected, shift.frames(), products.c_str());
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
        EXPECT_EQ(road->count("DIALOG_HINT"), 5)
            << "the counter's, the hearts', the dirty table's, the kettle's and the cake stand's tips";
        // The last day of each of the first five restaurants awards its trophy, whose popup slides in
        // over the score screen (over the finale's credits on the fifth's).
        for (int n = 1; n <= 5; ++n)
            EXPECT_TRUE(profile->getTrophyManager()->isAwarded(n)) << n;
        EXPECT_EQ(trophyDays, (std::vector<int>{10, 20, 30, 40, 50}));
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

// The first day as a new player meets it: the episode's card and the diner's opening card one after
// the other, the first day's lessons one tip at a time in their order, and the HUD's count of the
// guests served.
TEST_F(GameRoadRun, TheFirstDayTeachesItsLessonsOneTipAtATimeWithNoCardBehindAnother)
{
    clock = std::make_unique<NX2Test::FrameClock>(5000);
    lessons = true;
    startFresh();
    ASSERT_TRUE(app);
    ASSERT_TRUE(road->waitReady("new_player", 900)) << where();
    road->hand().type(U"Chef");
    road->hand().press(platform::vk::Return);
    ASSERT_TRUE(road->shown("game")) << where();

    // Every frame of the day: which cards and tips stand together, and each tip's id as it opens.
    std::vector<std::string> tips;
    bool startCardShown = false;
    bool cardless = false;
    std::string together;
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
        if (auto* bubble = dynamic_cast<DialogHint*>(tip.get()))
            if (tips.empty() || tips.back() != bubble->getHintId().str())
                tips.push_back(bubble->getHintId().str());
    };
    // The episode's card first.
    ASSERT_TRUE(road->until([&] { return road->scene() && road->scene()->hasDialog("episode"); }, 120)) << logged;
    NX2Test::DemoShift shift(*app, [&] {
        road->step();
        look();
    });
    shift.hold([this] { return road->scene() && road->scene()->hasDialog("episode"); });
    ASSERT_TRUE(shift.play(12000)) << logged;

    EXPECT_TRUE(startCardShown) << "the diner's opening card, once the episode's has gone";
    EXPECT_FALSE(cardless) << "the diner's card opens in the frame the episode's leaves";
    EXPECT_EQ(together, "") << "no card or tip stands with another";
    EXPECT_EQ(tips, (std::vector<std::string>{"DemoTray", "DemoServe", "DemoDirty", "DemoHearts"}));
    EXPECT_EQ(shift.tipsAnswered(), 4);
    for (const char* id : {"DemoTray", "DemoServe", "DemoDirty", "DemoHearts"})
        EXPECT_FALSE(CorApp::getCurrentPlayer()->mayShowHint(id)) << id << " is not shown again";

    // The HUD counted the guests served against the day's three.
    const auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    ASSERT_NE(level, nullptr);
    auto* served = dynamic_cast<EventBar*>(level->findChild("EVENTBAR", true));
    ASSERT_NE(served, nullptr);
    EXPECT_GT(level->groupsServed, 0);
    EXPECT_FLOAT_EQ(served->getValue(), static_cast<float>(level->groupsServed));
    EXPECT_FLOAT_EQ(served->getTargetValue(), 3.0f);
}

} // namespace
