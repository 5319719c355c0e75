// The demo game grows with the days: a player arriving at the fifth restaurant's first day finds the
// kettle and the cake stand beside the tables, a tip for each, a tray of four, and guests who order
// a soup and a sandwich with a tea or a cake in turn; the first restaurant's second and third days
// seat their guests at two and three tables at once. Played through the window at fixed 16 ms
// steps, drawing off.
#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Switch.h"
#include "game/dialogs/DialogHint.h"
#include "game/orders/IngredientButton.h"
#include "game/orders/Order.h"
#include "game/orders/Tray.h"
#include "game/progress/CorPlayer.h"
#include "game/progress/EndLevelInfo.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/restaurant/Table.h"
#include "game/shell/CalendarScene.h"
#include "game/shell/CorApp.h"
#include "game/shell/DaySprite.h"
#include "game/shift/CorLevel.h"
#include "platform/audio/Audio.h"
#include "support/DemoShift.h"
#include "support/GroupsLost.h"
#include "support/GameRoad.h"
#include "support/GameRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace NX2;
namespace fs = std::filesystem;

namespace {

class MenuGrowthRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = NX2Test::copyBuiltData("menu");
        ASSERT_FALSE(m_root.empty());
        m_folder = fs::current_path();
    }

    void TearDown() override
    {
        road.reset();
        NX2Test::endProgram(app);
        audio::setOutputMaker(nullptr);
        setLogHook({});
        std::error_code ignored;
        fs::current_path(m_folder, ignored);
        fs::remove_all(m_root, ignored);
        if (!m_saved.empty())
            NX2Test::emptyFolder(m_saved);
    }

    // The program on a saved-data folder holding only the given player.
    void start(const std::string& profile)
    {
        audio::setOutputMaker([] { return audio::makeSilentOutput(); });
        setLogHook([this](const utf8string& message) { logged += message.str(); });
        app = std::make_unique<NX2Test::GameProgram>(m_root, 1920);
        app->setName("Restaurant");
        m_saved = getSavedDataDir().str();
        NX2Test::emptyFolder(m_saved);
        NX2Test::writePlayers(m_saved, profile);
        app->init();
        ASSERT_TRUE(app->isRunning()) << logged;
        app->getRenderTask()->setEnabled(false);
        road = std::make_unique<NX2Test::GameRoad>(*app, [this] {
            clock.advance(16);
            app->getTaskManager()->runTasks(16);
        });
    }

    static CorLevel* level() { return dynamic_cast<CorLevel*>(Level::getLevelPtr()); }

    // From the main menu: the calendar, the day's button (the day counted from the story's first)
    // and its card's play, until the day's level stands.
    void openDay(int day)
    {
        ASSERT_TRUE(road->shown("selection")) << logged;
        road->steps(20);
        ASSERT_TRUE(road->hand().clickMiddleOf("play_button"));
        ASSERT_TRUE(road->shown("calendar")) << logged;
        road->steps(10);
        auto* calendar = dynamic_cast<CalendarScene*>(road->scene());
        ASSERT_NE(calendar, nullptr);
        DaySprite* sprite = calendar->getDay(day - 1);
        ASSERT_TRUE(sprite && sprite->getDaySwitch()) << "day " << day << " open";
        ASSERT_TRUE(road->bringIntoView(*sprite->getDaySwitch()));
        const PointF at = sprite->getDaySwitch()->getScreenLocation();
        road->hand().click(road->hand().pixelOf(at.x - 30.0f, at.y - 20.0f));
        // A new day's card, or that of a day played before.
        const auto card = [this] {
            Dialog* fresh = road->ready("startlevel");
            return fresh ? fresh : road->ready("restartlevel");
        };
        ASSERT_TRUE(road->until([&] { return card() != nullptr; }, 120)) << logged;
        ASSERT_TRUE(road->clickButton(*card(), "play"));
        ASSERT_TRUE(road->shown("game")) << logged;
        ASSERT_TRUE(road->until([] { return level() != nullptr; }, 300)) << logged;
    }

    NX2Test::FrameClock clock{5000};
    std::unique_ptr<NX2Test::GameProgram> app;
    std::unique_ptr<NX2Test::GameRoad> road;
    std::string logged;

private:
    fs::path m_root;
    fs::path m_folder;
    fs::path m_saved;
};

TEST_F(MenuGrowthRun, TheFifthRestaurantsGuestsOrderTeaAndCakeInTurnFromTheirOwnButtonsAndAreServedThem)
{
    // A player who has come this far has had the first day's lessons.
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 5, _unlockedShift = 1, "
          "neverShowHints = { 'DemoTray', 'DemoServe', 'DemoTakeaway', 'DemoBooked', 'DemoDirty', 'DemoHearts' } }");
    openDay(41);

    // The sideboard's buttons give the new products; the tray holds one of each.
    CorLevel* running = level();
    std::map<std::string, std::string> buttons;
    for (GameNode* node = running->getGameLayer()->getFirstChild(); node; node = node->getSibling())
        if (auto* button = dynamic_cast<IngredientButton*>(node))
            buttons[button->getName().str()] = button->getLuaTable()["ingredient"].toString().str();
    EXPECT_EQ(buttons, (std::map<std::string, std::string>{{"bread", "#bread"}, {"cakestand", "#cake"},
                                                             {"cheese", "#cheese"}, {"kettle", "#tea"},
                                                             {"pot", "#soup"}}));

    // What the level makes once it runs, each seated group's order as it is shown, and each tip of
    // the demo's own as it opens (the hearts' is the engine's).
    std::vector<std::string> products;
    std::map<const CustomerGroup*, std::vector<std::string>> orders;
    std::vector<const CustomerGroup*> orderOfArrival;
    // The groups seen ordering are held, so that a later group never takes a gone one's address.
    std::vector<SmartPtr<CustomerGroup>> held;
    std::vector<std::string> tips;
    NX2Test::DemoShift shift(*app, [this] { road->step(); });
    shift.hold([this] { return road->answerShiftDialogs(); });
    NX2Test::GroupsLost lost;
    shift.watch([&](CorLevel& watched) {
        lost.look(watched);
        if (products.empty() && watched.shiftState == CorLevel::SHIFT_RUNNING)
            for (const auto& product : watched.getPossibleProducts())
                products.push_back(product.name.str());
        if (const Tray* tray = watched.getHero() ? watched.getTray(watched.getHero()) : nullptr) {
            EXPECT_EQ(tray->maxSize, 4);
        }
        for (GameNode* node = watched.getFirstChild(); node; node = node->getSibling()) {
            const auto* group = dynamic_cast<const CustomerGroup*>(node);
            const Step* step = group && group->getOrder() ? group->getOrder()->getCurrentStep() : nullptr;
            if (!step || group->getGroupKind() != CustomerGroup::GROUP_TABLE ||
                group->getState() != CustomerGroup::STATE_ORDERING || orders.count(group))
                continue;
            orderOfArrival.push_back(group);
            held.emplace_back(const_cast<CustomerGroup*>(group));
            for (const ProductEntry& entry : step->getOriginalProductNames())
                orders[group].push_back(Step::productName(entry.name).str());
        }
        const Scene* scene = road->scene();
        const SmartPtr<Dialog> tip = scene ? scene->findDialog("DIALOG_HINT") : SmartPtr<Dialog>();
        if (auto* hint = dynamic_cast<const DialogHint*>(tip.get());
            hint && hint->getHintId().str().starts_with("Demo") && (tips.empty() || tips.back() != hint->getHintId().str()))
            tips.push_back(hint->getHintId().str());
    });
    ASSERT_TRUE(shift.play(12000)) << logged;

    EXPECT_EQ(products, (std::vector<std::string>{"#bread#cheese", "#cake", "#soup", "#tea"}));
    EXPECT_EQ(tips, (std::vector<std::string>{"DemoKettle", "DemoCake"}));
    // The day's four walk-ins and the booked pair.
    ASSERT_EQ(orderOfArrival.size(), 5u);
    for (size_t i = 0; i < orderOfArrival.size(); ++i)
        EXPECT_EQ(orders[orderOfArrival[i]],
                  (std::vector<std::string>{"#soup", "#bread#cheese", i % 2 == 0 ? "#tea" : "#cake"}))
            << "group " << i;
    std::map<std::string, int> handed;
    for (const auto& entry : level()->getLuaTable()["deliveredProducts"].toLuaVar())
        handed[entry.key.toString().str()] = entry.value.toInt();
    // The tables' orders and the takeaway guest's tea, from their own buttons.
    EXPECT_GE(handed["#cake"], 1);
    EXPECT_GE(handed["#tea"], 3);
    EXPECT_GE(handed["#soup"], 4);
    EXPECT_EQ(handed["#soup"], handed["#bread#cheese"]);
    const std::shared_ptr<EndLevelInfo> result = CorApp::getCurrentPlayer()->getEndLevelInfo();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->won);
    // Every one of the day's six groups served: the walk-ins, the booked pair, the takeaway guest.
    EXPECT_EQ(lost.lost(), std::vector<std::string>()) << lost.described();
    EXPECT_EQ(result->groupsLost, 0);
    EXPECT_EQ(result->groupsServed, 6);
    // Goals of 75 a guest once the orders have three products.
    EXPECT_EQ(result->star1Score, 340);
    EXPECT_EQ(result->star2Score, 400);
    EXPECT_EQ(result->star3Score, 460);
    EXPECT_EQ(logged.find("LuaState error"), std::string::npos) << logged;
}

// The second day seats its walk-in guests at two tables and the third at three: groups come in at
// the door while a table is free for them, each picks a free one (a clean one before one still to
// be wiped), and the player serves groups seated at different tables at the same time, loses none
// and wins the day. Never do more walk-in groups stay in the room than there are tables for them.
TEST_F(MenuGrowthRun, LaterDaysSeatTheirWalkInGuestsAtMoreTablesAtOnceAndServeThemAll)
{
    struct Case {
        int day;
        std::set<std::string> tables;
        // The walk-ins; the booked pair and the takeaway guest come besides.
        int guests;
    };
    for (const Case& c : {Case{2, {"table2", "table3"}, 4}, Case{3, {"table2", "table3", "table4"}, 5}}) {
        SCOPED_TRACE("day " + std::to_string(c.day));
        road.reset();
        NX2Test::endProgram(app);
        // A player who has come this far has had the first day's lessons.
        start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3, "
              "neverShowHints = { 'DemoTray', 'DemoServe', 'DemoTakeaway', 'DemoBooked', 'DemoDirty', 'DemoHearts' } }");
        openDay(c.day);
        if (HasFatalFailure())
            return;
        std::set<std::string> walkInTables;
        for (GameNode* node = level()->getGameLayer()->getFirstChild(); node; node = node->getSibling())
            if (const auto* table = dynamic_cast<const Table*>(node); table && table->usedInGameplay)
                walkInTables.insert(table->getName().str());
        EXPECT_EQ(walkInTables, c.tables);

        // Each frame: the walk-in groups that stay, and those seated at a table (thinking, ordering or
        // eating); the first groups seen seated at different tables at once are held to the end.
        std::vector<SmartPtr<CustomerGroup>> together;
        // How each of them left: 1 served, -1 not (0 while it stays).
        std::vector<int> left;
        std::set<std::string> tablesTaken;
        size_t mostStaying = 0;
        NX2Test::DemoShift shift(*app, [this] { road->step(); });
        shift.hold([this] { return road->answerShiftDialogs(); });
        NX2Test::GroupsLost lost;
        shift.watch([&](CorLevel& watched) {
            lost.look(watched);
            std::vector<CustomerGroup*> seated;
            std::set<const Table*> seatedAt;
            size_t staying = 0;
            for (GameNode* node = watched.getFirstChild(); node; node = node->getSibling()) {
                auto* group = dynamic_cast<CustomerGroup*>(node);
                if (!group || group->getGroupKind() != CustomerGroup::GROUP_TABLE || group->hasReservation() ||
                    group->isObsolete())
                    continue;
                staying += group->getState() != CustomerGroup::STATE_LEAVING ? 1 : 0;
                const Table* table = group->getTable();
                if (!table)
                    continue;
                tablesTaken.insert(table->getName().str());
                const utf8string& state = group->getState();
                if (state == CustomerGroup::STATE_THINKING || state == CustomerGroup::STATE_ORDERING ||
                    state == CustomerGroup::STATE_EATING) {
                    seated.push_back(group);
                    seatedAt.insert(table);
                }
            }
            mostStaying = std::max(mostStaying, staying);
            for (size_t i = 0; i < together.size(); ++i)
                if (together[i]->getState() == CustomerGroup::STATE_LEAVING && !left[i])
                    left[i] = together[i]->leavesServed ? 1 : -1;
            if (together.empty() && seatedAt.size() >= 2) {
                for (CustomerGroup* group : seated)
                    together.emplace_back(group);
                left.assign(together.size(), 0);
            }
        });
        ASSERT_TRUE(shift.play(12000)) << logged;

        EXPECT_EQ(mostStaying, c.tables.size());
        EXPECT_EQ(tablesTaken, c.tables);
        ASSERT_GE(together.size(), 2u) << "no two groups seated at two tables at once";
        EXPECT_EQ(left, std::vector<int>(together.size(), 1)) << "each left served";
        const std::shared_ptr<EndLevelInfo> result = CorApp::getCurrentPlayer()->getEndLevelInfo();
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->won);
        // Every serve the player made was a whole order taken by its group, and every group that
        // came in was served: the walk-ins, the booked pair and the takeaway guest.
        EXPECT_EQ(result->groupsServed, shift.served());
        EXPECT_EQ(lost.lost(), std::vector<std::string>());
        EXPECT_EQ(result->groupsLost, 0);
        EXPECT_EQ(result->groupsServed, c.guests + 2);
        EXPECT_EQ(logged.find("LuaState error"), std::string::npos) << logged;
    }
}

} // namespace
