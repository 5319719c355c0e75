// The demo shift played through the program on the built data folder: the groups' road from the
// door to the till, serving through clicks on the window, the money it brings, and the HUD that
// shows it. Frames are fixed 16 ms steps, so a slow machine sees the same shift.
#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/app/Task.h"
#include "engine/media/Sound.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/Scrambler.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/Label.h"
#include "game/level/Layer.h"
#include "game/feedback/BonusFloater.h"
#include "game/feedback/FloaterSequence.h"
#include "game/orders/OrderBalloon.h"
#include "game/feedback/EventBar.h"
#include "game/orders/IngredientButton.h"
#include "game/orders/Tray.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/restaurant/StationaryCharacter.h"
#include "game/restaurant/Table.h"
#include "game/shell/CorApp.h"
#include "game/shift/CorLevel.h"
#include "game/level/Timer.h"
#include "game/progress/CorPlayer.h"
#include "game/tasks/TaskSystem.h"
#include "game/progress/EndLevelInfo.h"
#include "game/progress/ShiftStatistics.h"
#include "engine/widgets/Dialog.h"
#include "engine/app/Formatting.h"
#include "engine/widgets/Button.h"
#include "engine/scene/Scene.h"
#include "game/objects/Desk.h"
#include "game/objects/Queue.h"
#include "engine/app/FrameTasks.h"
#include "platform/audio/Audio.h"
#include "support/OffscreenRenderer.h"
#include "support/ScriptedPlayer.h"
#include "support/DemoShift.h"
#include "support/GameRun.h"
#include "platform/os/Clock.h"
#include "support/TestPaths.h"
#include "game/shell/CalendarScene.h"
#include "game/shell/DaySprite.h"
#include "engine/widgets/Switch.h"
#include "game/tasks/WorkTask.h"
#include "platform/window/VirtualKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace NX2;
namespace fs = std::filesystem;

namespace {

using NX2Test::FrameClock;
using NX2Test::Steps;
using NX2Test::sceneName;

const char* const kDayOne = "{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1 }";

using ShiftApp = NX2Test::GameProgram;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

class ShiftRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = NX2Test::copyBuiltData("shift");
        ASSERT_FALSE(m_root.empty());
        m_saved = fs::current_path();
    }

    void TearDown() override
    {
        stop();
        audio::setOutputMaker(nullptr);
        setLogHook({});
        fs::current_path(m_saved);
        fs::remove_all(m_root);
    }

    // freshInstall: the saved-data folder emptied first, as on a computer the game never ran on.
    void start(const std::string& profiles, int screenWidth = 1920, bool freshInstall = false)
    {
        // The episode card holds the level's input back for its first seconds, and the first day's
        // lessons hold the shift while their tips stand: these runs go without both.
        std::ofstream(m_root / "script/album.lua", std::ios::app) << "\ndialogs.episode = nil\nfirstDayLessons = nil\n";
        audio::setOutputMaker([] { return audio::makeSilentOutput(); });
        setLogHook([this](const utf8string& message) { logged += message.str(); });
        app = std::make_unique<ShiftApp>(m_root, screenWidth);
        app->setName("Restaurant");
        const fs::path saved(getSavedDataDir().str());
        std::error_code ignored;
        if (freshInstall)
            for (const fs::directory_entry& entry : fs::directory_iterator(saved, ignored))
                fs::remove_all(entry.path());
        playerFile = (saved / "players.dtt").string();
        fs::remove(playerFile);
        if (!profiles.empty()) {
            std::string text = "playerManager = { players = {" + profiles + "} }";
            scrambleBuffer(text.data(), static_cast<int64_t>(text.size()));
            std::ofstream(playerFile, std::ios::binary) << text;
        }
        app->init();
        ASSERT_TRUE(app->isRunning()) << logged;
        player = std::make_unique<NX2Test::ScriptedPlayer>(*app, [this] { frame(); });
    }

    // The program started again on the saved data the last one left.
    void startAgain()
    {
        player.reset();
        app->shutdown();
        app->finish();
        app.reset();
        app = std::make_unique<ShiftApp>(m_root, 1920);
        app->setName("Restaurant");
        app->init();
        ASSERT_TRUE(app->isRunning()) << logged;
    }

    // The application's generator takes its seed from the application script, not from the clock
    // at the moment start-up reaches it.
    void seedTheRun() { NX2Test::seedTheGenerator(m_root, 20261215); }

    // The program ended as a player ends it; its player list gone.
    void stop()
    {
        player.reset();
        if (app) {
            app->shutdown();
            app->finish();
            app.reset();
        }
        if (!playerFile.empty())
            fs::remove(playerFile);
    }

    // The demo's first day played by the scripted player, headless, at fixed 16 ms steps of a
    // fake clock that also seeds the run; the run's hash (0 when it did not reach the score screen).
    // Every run starts on a fresh installation: a first start draws the device id from the seeded
    // generator, a later one does not, and the shift's draws would shift by those 16.
    uint64_t hashOfOneRun()
    {
        seedTheRun();
        FrameClock clock(5000);
        start(kDayOne, 1920, true);
        if (!app)
            return 0;
        draw(false);
        NX2Test::DemoShift shift(*app, [this, &clock] {
            clock.advance(16);
            frame();
        });
        const bool done = shift.play();
        const int served = level() ? level()->groupsServed : -1;
        stop();
        EXPECT_TRUE(done) << logged;
        EXPECT_GE(served, 3);
        return done ? shift.hash() : 0;
    }

    void frame() { app->getTaskManager()->runTasks(16); }

    // Drawing costs most of a frame on the software renderer: tests draw only the frames they look at.
    void draw(bool on) { app->getRenderTask()->setEnabled(on); }

    // Frames until the condition holds (at most limit); whether it did.
    bool runUntil(const std::function<bool()>& done, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            frame();
        }
        return done();
    }

    CorLevel* level() const { return dynamic_cast<CorLevel*>(Level::getLevelPtr()); }

    // The level's customer groups, in the order they came.
    std::vector<CustomerGroup*> groups() const
    {
        std::vector<CustomerGroup*> list;
        for (GameNode* node = level() ? level()->getFirstChild() : nullptr; node; node = node->getSibling()) {
            if (auto* group = dynamic_cast<CustomerGroup*>(node))
                list.push_back(group);
        }
        return list;
    }

    // The first group once it orders with its soup and sandwich on the heroine's tray; none when
    // that does not come.
    SmartPtr<CustomerGroup> firstGroupOrdering()
    {
        if (!runUntil([this] { return !groups().empty(); }, 600))
            return SmartPtr<CustomerGroup>();
        const SmartPtr<CustomerGroup> first(groups()[0]);
        const Tray* tray = level()->getTray(level()->getHero());
        const bool ready = tray && runUntil([&] {
            return first->getState() == CustomerGroup::STATE_ORDERING && tray->getProducts().size() == 2;
        }, 600);
        return ready ? first : SmartPtr<CustomerGroup>();
    }

    Rgb pixel(int x, int y) const
    {
        const NX2Test::BackBufferCopy back(*app->getRenderer());
        const uint32_t p = back.at(x, y);
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }

    std::unique_ptr<ShiftApp> app;
    std::unique_ptr<NX2Test::ScriptedPlayer> player;
    std::string logged;
    std::string playerFile;
    fs::path m_root;

private:
    fs::path m_saved;
};

// Window colours: the order balloon's soup and the sandwich's cheese; the floaters' gold and silver.
const Rgb kSoup{230, 170, 40};
const Rgb kCheese{250, 210, 60};
const Rgb kTipGold{255, 217, 51};
const Rgb kSilver{217, 217, 230};

::testing::AssertionResult near(Rgb actual, Rgb expected)
{
    if (std::abs(actual.r - expected.r) <= 3 && std::abs(actual.g - expected.g) <= 3 &&
        std::abs(actual.b - expected.b) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b << "), expected ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

// Whether the back buffer shows the colour (within 12 a channel) anywhere within the box of
// half-sizes (game units) around the node's middle on screen.
bool showsNear(const NX2Test::ScriptedPlayer& hand, const GameNode& node, float halfWidth, float halfHeight,
               Rgb colour)
{
    const PointF middle = node.getScreenCenter();
    const NX2Test::ScriptedPlayer::Pixel from = hand.pixelOf(middle.x - halfWidth, middle.y - halfHeight);
    const NX2Test::ScriptedPlayer::Pixel to = hand.pixelOf(middle.x + halfWidth, middle.y + halfHeight);
    const NX2Test::BackBufferCopy back(*Application::getInstance()->getRenderer());
    for (int y = std::max(0, from.y); y <= std::min(to.y, back.height() - 1); ++y)
        for (int x = std::max(0, from.x); x <= std::min(to.x, back.width() - 1); ++x) {
            const uint32_t p = back.at(x, y);
            if (std::abs(static_cast<int>((p >> 16) & 0xFF) - colour.r) <= 12 &&
                std::abs(static_cast<int>((p >> 8) & 0xFF) - colour.g) <= 12 &&
                std::abs(static_cast<int>(p & 0xFF) - colour.b) <= 12)
                return true;
        }
    return false;
}

// The floater sequence the level started last; none before the first.
FloaterSequence* lastFloaterSequence(CorLevel& level)
{
    FloaterSequence* last = nullptr;
    for (GameNode* node = level.getFadeLayer()->getFirstChild(); node; node = node->getSibling())
        if (auto* sequence = dynamic_cast<FloaterSequence*>(node))
            last = sequence;
    return last;
}

// What a floater reads: its text, then its bonus label's.
std::string shownText(const BonusFloater& floater)
{
    const SmartPtr<Label> bonus = floater.getBonusLabel();
    return floater.getText().str() + (bonus ? bonus->getText().str() : std::string());
}

// A script list of texts joined by spaces.
std::string joined(const LuaVar& list)
{
    std::string text;
    for (int i = 1; list.isTable() && i <= list.length(); ++i)
        text += (i > 1 ? " " : "") + list.at(i).toString().str();
    return text;
}

// The HUD clock's reservation markers (the level tags them).
std::vector<GameNode*> reservationMarkers(const CorLevel& level)
{
    std::vector<GameNode*> found;
    GameNode* holder = level.clockPointer ? level.clockPointer->getParent() : nullptr;
    for (GameNode* node = holder ? holder->getFirstChild() : nullptr; node; node = node->getSibling())
        if (node->getTag() == 567345)
            found.push_back(node);
    return found;
}

// Untouched by the player, the demo's groups take their roads: the first walks to the table for
// two, sits, thinks under its think icon and shows its order (soup and sandwich) in a balloon over
// the table; the booked pair finds the table kept for it (the one table, taken by the first group
// until it goes) and waits at the lookout for it, well past the walk-ins' "lookoutDuration"; the
// takeaway guest queues at the counter's line.
TEST_F(ShiftRun, GroupsSitAndOrderWaitAtTheLookoutOrQueueAtTheCounter)
{
    start(kDayOne);
    draw(false);
    ASSERT_TRUE(runUntil([this] { return !groups().empty(); }, 600)) << logged;
    CorLevel* shift = level();
    SmartPtr<CustomerGroup> first(groups()[0]);
    auto* forTwo = dynamic_cast<Table*>(shift->findObject("table2"));
    ASSERT_TRUE(forTwo);
    EXPECT_EQ(first->getTable(), forTwo);

    // Seated: the guest in the first chair, thinking under the think icon.
    ASSERT_TRUE(runUntil([&] { return first->getState() == CustomerGroup::STATE_THINKING; }, 600)) << logged;
    const SmartPtr<Customer> guest(first->getMain());
    ASSERT_TRUE(guest);
    EXPECT_EQ(forTwo->getChairOfOccupant(guest.get()), forTwo->getChairByIndex(0));
    ASSERT_TRUE(forTwo->getOverhead());
    EXPECT_EQ(dynamic_cast<OrderBalloon*>(forTwo->getOverhead().get()), nullptr) << "the think icon, no order yet";

    // Ordering: the balloon over the table holds the soup and the sandwich, drawn there.
    ASSERT_TRUE(runUntil([&] { return first->getState() == CustomerGroup::STATE_ORDERING; }, 200));
    auto* balloon = dynamic_cast<OrderBalloon*>(forTwo->getOverhead().get());
    ASSERT_NE(balloon, nullptr);
    ASSERT_EQ(balloon->getSlotSprites().size(), 2u);
    // Once it has popped up.
    draw(true);
    for (int i = 0; i < 20; ++i)
        frame();
    // The middles of its two icons show the soup and the sandwich's cheese.
    const Rgb icons[] = {kSoup, kCheese};
    for (int i = 0; i < 2; ++i) {
        const PointF middle = balloon->getSlotSprites()[i]->getScreenCenter();
        const NX2Test::ScriptedPlayer::Pixel at = player->pixelOf(middle.x, middle.y);
        EXPECT_TRUE(near(pixel(at.x, at.y), icons[i])) << i;
    }
    draw(false);

    // The reserved pair at the lookout.
    SmartPtr<CustomerGroup> pair;
    ASSERT_TRUE(runUntil([&] {
        for (CustomerGroup* group : groups())
            if (group->hasReservation())
                pair = SmartPtr<CustomerGroup>(group);
        return static_cast<bool>(pair);
    }, 600)) << logged;
    ASSERT_TRUE(runUntil([&] { return pair->getState() == CustomerGroup::STATE_WAITING_AT_LOOKOUT; }, 300));
    EXPECT_TRUE(forTwo->getLuaTable()["hasReservation"].isTrue()) << "the table is kept for the pair";
    const int lostBefore = shift->groupsLost;
    for (int i = 0; i < 300; ++i)
        frame();
    EXPECT_EQ(pair->getState(), CustomerGroup::STATE_WAITING_AT_LOOKOUT) << "the pair waits for its table";
    EXPECT_GT(pair->getStateTimer().getTime(), 3000);
    EXPECT_EQ(shift->groupsLost, lostBefore);
    EXPECT_TRUE(shift->getLuaTable()["reservationsFailed"].isNil());

    // The takeaway guest came at last orders and stands in a line of the counter's queue.
    SmartPtr<CustomerGroup> takeaway;
    ASSERT_TRUE(runUntil([&] {
        for (CustomerGroup* group : groups())
            if (group->getGroupKind() == CustomerGroup::GROUP_COUNTER)
                takeaway = SmartPtr<CustomerGroup>(group);
        return static_cast<bool>(takeaway) && (takeaway->getState() == CustomerGroup::STATE_THINKING ||
                            takeaway->getState() == CustomerGroup::STATE_ORDERING);
    }, 600)) << logged;
    const Customer* queued = takeaway->getMain();
    ASSERT_TRUE(queued && queued->getQueueSpot());
    const Desk* counter = shift->findDesk("desk");
    ASSERT_TRUE(counter && counter->getQueue());
    EXPECT_GE(counter->getQueue()->lineIndexOf(queued->getQueueSpot()->getPosition().get()), 0);
    const PointF at = queued->getQueueSpot()->getPosition()->getTarget().getPosition();
    EXPECT_EQ(queued->getX(), at.x);
    EXPECT_EQ(queued->getY(), at.y);
}

// The first seated group's soup and sandwich come onto the heroine's tray as it orders. A click on
// the entertainer, then on the table, sends him to its guest: when his act ends the group's mood is
// one up. A click on the table then sends the heroine, who hands over both products at once (the
// full order's bonus): they leave her tray and fly to the group's table. The guest, a dancer, has
// the sandwich's choice tip; it eats, pays at the counter as it reaches it and leaves served. The
// score grows by the bonus, then by the money, the tip of the group's mood, the choice tip and the
// till's bonus, and the money rises in gold over the guest, the choice tip in silver.
TEST_F(ShiftRun, AClickOnTheTableServesTheWholeOrderAndTheGroupPaysAndLeaves)
{
    start(kDayOne);
    draw(false);
    const SmartPtr<CustomerGroup> first = firstGroupOrdering();
    ASSERT_TRUE(first) << logged;
    CorLevel* shift = level();
    Tray* tray = shift->getTray(shift->getHero());
    EXPECT_EQ(tray->getProducts()[0]->getName(), "#soup");
    EXPECT_EQ(tray->getProducts()[1]->getName(), "#bread#cheese");
    const std::vector<int> choiceTips = {first->getOrder()->getCurrentStep()->getProductNames()[0].tipBonus,
                                         first->getOrder()->getCurrentStep()->getProductNames()[1].tipBonus};
    EXPECT_EQ(choiceTips, (std::vector<int>{0, 5})) << "the sandwich's choice tip for a dancer";

    // The entertainer's act.
    auto* entertainer = dynamic_cast<StationaryCharacter*>(shift->findCharacter("entertainer"));
    ASSERT_NE(entertainer, nullptr);
    ASSERT_TRUE(runUntil([&] { return entertainer->getRunningTasks().empty(); }, 300));
    ASSERT_TRUE(player->clickMiddleOf("entertainer"));
    EXPECT_TRUE(entertainer->isSelected()) << logged;
    ASSERT_TRUE(player->clickNode("table2", 64.0f, 40.0f));
    EXPECT_FALSE(entertainer->isSelected());
    int before = first->getMood();
    bool rose = false;
    ASSERT_TRUE(runUntil([&] {
        if (first->getLuaTable()["hasBeenEntertained"].isTrue())
            return true;
        before = first->getMood();
        return false;
    }, 400)) << logged;
    rose = first->getMood() == std::min(before + 1, int(CustomerGroup::MOOD_ECSTATIC));
    EXPECT_TRUE(rose) << before << " -> " << first->getMood();
    EXPECT_EQ(shift->entertainerUsed, 1);

    // Served whole at one click: both products leave the tray and fly to the table.
    const int scoreBefore = shift->getScore().target;
    std::vector<WeakRef<GameNode>> icons;
    for (const SmartPtr<Sprite>& product : tray->getProducts())
        icons.emplace_back(product->getFirstChild());
    ASSERT_TRUE(player->clickNode("table2", 64.0f, 40.0f));
    ASSERT_TRUE(runUntil([&] { return first->getState() != CustomerGroup::STATE_ORDERING; }, 400)) << logged;
    EXPECT_TRUE(tray->getProducts().empty());
    EXPECT_EQ(shift->fullOrderAtOnce, 1);
    const int bonus = shift->getScore().target - scoreBefore;
    EXPECT_EQ(bonus, 20) << "the full order's bonus";
    FloaterSequence* delivery = lastFloaterSequence(*shift);
    ASSERT_NE(delivery, nullptr);
    ASSERT_EQ(delivery->getFloaters().size(), 1u);
    ASSERT_TRUE(delivery->getFloaters()[0].peek());
    EXPECT_EQ(shownText(*delivery->getFloaters()[0].peek()), "+20") << "the bonus's floater";
    const Table* table = first->getTable();
    ASSERT_NE(table, nullptr);
    const PointF tableAt = table->localToGlobal(0.0f, 0.0f) + (table->getCenter() - table->getLocation());
    const auto away = [&tableAt](const PointF& at) { return std::hypot(at.x - tableAt.x, at.y - tableAt.y); };
    std::vector<PointF> start;
    std::vector<PointF> last;
    for (const WeakRef<GameNode>& icon : icons) {
        ASSERT_TRUE(icon.peek());
        EXPECT_EQ(icon.peek()->getParent(), shift->getTopLayer()) << "on its way";
        start.push_back(icon.peek()->localToGlobal(0.0f, 0.0f));
    }
    last = start;
    ASSERT_TRUE(runUntil([&] {
        bool flying = false;
        for (size_t i = 0; i < icons.size(); ++i)
            if (GameNode* icon = icons[i].peek(); icon && !icon->isObsolete()) {
                last[i] = icon->localToGlobal(0.0f, 0.0f);
                flying = true;
            }
        return !flying;
    }, 120));
    for (size_t i = 0; i < icons.size(); ++i)
        EXPECT_LT(away(last[i]), away(start[i]) / 10.0f) << "product " << i << " ends at the table";

    // Eats, pays as it reaches the counter and leaves served.
    int moodAtPay = -1;
    ASSERT_TRUE(runUntil([&] {
        if (first->getState() == CustomerGroup::STATE_PAYING_ANIMATION && moodAtPay < 0)
            moodAtPay = first->getMood();
        return moodAtPay >= 0;
    }, 1200)) << logged;
    ASSERT_GE(moodAtPay, CustomerGroup::MOOD_NORMAL);
    EXPECT_EQ(shift->groupsPaid, 1);
    // Two products at the mood's price, the tip ("tip" and the mood's own) times the table's 1.5,
    // and the sandwich's choice tip.
    const int perProduct[] = {5, 8, 10, 12, 15};
    const int moodTip[] = {0, 0, 1, 2, 4};
    const int money = 2 * perProduct[moodAtPay] + static_cast<int>((3 + moodTip[moodAtPay]) * 1.5);
    // The till's bonus of 2 with it.
    EXPECT_EQ(shift->getScore().target, scoreBefore + bonus + money + 5 + 2);

    // The checkout's floaters over the guest, once popped up: the money in gold, the choice tip in silver.
    FloaterSequence* floaters = lastFloaterSequence(*shift);
    ASSERT_NE(floaters, nullptr);
    ASSERT_NE(floaters, delivery);
    ASSERT_EQ(floaters->getFloaters().size(), 3);
    const SmartPtr<BonusFloater> amount(floaters->getFloaters()[0].peek());
    const SmartPtr<BonusFloater> choiceTip(floaters->getFloaters()[1].peek());
    const SmartPtr<BonusFloater> till(floaters->getFloaters()[2].peek());
    ASSERT_TRUE(amount && choiceTip && till);
    EXPECT_EQ(shownText(*amount), "+" + std::to_string(money));
    EXPECT_EQ(shownText(*choiceTip), "+5");
    EXPECT_EQ(shownText(*till), "+2");
    draw(true);
    for (int i = 0; i < 12; ++i)
        frame();
    EXPECT_TRUE(showsNear(*player, *amount, 60.0f, 30.0f, kTipGold)) << "the money's floater";
    EXPECT_TRUE(showsNear(*player, *choiceTip, 60.0f, 30.0f, kSilver)) << "the choice tip's floater";
    draw(false);
    ASSERT_TRUE(runUntil([&] { return first->getState() == CustomerGroup::STATE_LEAVING; }, 600)) << logged;
    EXPECT_EQ(shift->groupsServed, 1);
    // The HUD's event bar counts it as it leaves: one of the day's five guests served (the three
    // walk-ins, the booked pair and the takeaway guest).
    auto* served = dynamic_cast<EventBar*>(shift->findChild("EVENTBAR", true));
    ASSERT_NE(served, nullptr);
    EXPECT_FLOAT_EQ(served->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(served->getTargetValue(), 5.0f);
}

// The cleaner answers the clicks the dirty-table tip asks for: a click on him picks him, and a click
// on a dirty table then is his, not the heroine's (she is not sent), and sends him there once: a
// table he is already on his way to gets no second wipe, which would fall on its next guests.
TEST_F(ShiftRun, AClickOnTheCleanerPicksHimAndADirtyTableClickedThenIsHis)
{
    start(kDayOne);
    draw(false);
    const SmartPtr<CustomerGroup> first = firstGroupOrdering();
    ASSERT_TRUE(first) << logged;
    CorLevel* shift = level();
    auto* forTwo = dynamic_cast<Table*>(shift->findObject("table2"));
    ASSERT_NE(forTwo, nullptr);
    ASSERT_TRUE(player->clickNode("table2", 64.0f, 40.0f));
    ASSERT_TRUE(runUntil([&] { return forTwo->plateState == Table::PLATES_DIRTY; }, 1500)) << logged;
    auto* cleaner = dynamic_cast<StationaryCharacter*>(shift->findCharacter("cleaner"));
    ASSERT_NE(cleaner, nullptr);
    TaskSystem* tasks = Level::getCurrentTaskSystem();
    const auto workAtTheTable = [&](const Object* actor) {
        int count = 0;
        const auto atIt = [&](const Task* task) {
            const auto* work = dynamic_cast<const WorkTask*>(task);
            if (work && work->getWorkObject() == forTwo && dynamic_cast<const Object*>(work->getActor()) == actor)
                ++count;
            return false;
        };
        tasks->findRunningTaskIf(atIt);
        tasks->findQueuedTaskIf(atIt);
        return count;
    };
    ASSERT_EQ(workAtTheTable(cleaner), 1) << "the cleaner is on his way by himself";

    ASSERT_TRUE(player->clickMiddleOf("cleaner"));
    EXPECT_TRUE(cleaner->isSelected()) << "a click picks the cleaner";
    ASSERT_TRUE(player->clickNode("table2", 64.0f, 40.0f));
    EXPECT_FALSE(cleaner->isSelected()) << "the click on the table lets him go";
    EXPECT_EQ(workAtTheTable(cleaner), 1) << "one wipe";
    EXPECT_EQ(workAtTheTable(shift->getHero()), 0) << "the click was the cleaner's";
}

// The kitchen pass wants a soup and a sandwich. With both on the heroine's tray (the first group's
// order, handed over), a click on the pass sends her there: her work hands it both, the level's
// onDeliver hears them, her tray is empty and the pass's order balloon shrinks away.
TEST_F(ShiftRun, AClickOnThePassHandsItTheTrayAndItsBalloonShrinksAway)
{
    start(kDayOne);
    draw(false);
    ASSERT_TRUE(firstGroupOrdering()) << logged;
    CorLevel* shift = level();
    Tray* tray = shift->getTray(shift->getHero());
    auto* pass = dynamic_cast<Object*>(shift->findObject("pass"));
    ASSERT_NE(pass, nullptr);
    const SmartPtr<OrderBalloon> balloon(dynamic_cast<OrderBalloon*>(pass->getOverhead().get()));
    ASSERT_TRUE(balloon);
    EXPECT_EQ(balloon->getSlotSprites().size(), 2u);
    const float size = balloon->getScale().x;

    ASSERT_TRUE(player->clickMiddleOf("pass"));
    ASSERT_TRUE(runUntil([&] { return tray->getProducts().empty(); }, 300)) << logged;
    const LuaVar delivered = shift->getLuaTable()["delivered"].toLuaVar();
    ASSERT_TRUE(delivered.isTable());
    ASSERT_EQ(delivered.length(), 1);
    EXPECT_EQ(joined(delivered.at(1)), "#soup #bread#cheese");
    EXPECT_FALSE(pass->getOverhead());
    float least = size;
    ASSERT_TRUE(runUntil([&] {
        least = std::min(least, balloon->getScale().x);
        return balloon->isObsolete() || !balloon->getParent();
    }, 120));
    EXPECT_LT(least, size * 0.5f);
}

// With the bell the guest at the desk is done greeting and asks for the bill: the pay icon of the
// best mood (a gold face) shows over him.
TEST_F(ShiftRun, TheGuestAtTheDeskAsksForTheBillAtTheBell)
{
    start(kDayOne);
    draw(false);
    auto rang = [this] {
        const LuaVar fired = level() ? level()->getLuaTable()["fired"].toLuaVar() : LuaVar();
        return fired.isTable() && fired.length() >= 2;
    };
    ASSERT_TRUE(runUntil(rang, 600)) << logged;
    Character* guest = level()->findCharacter("guest");
    ASSERT_NE(guest, nullptr);
    auto* icon = dynamic_cast<OrderBalloon*>(guest->getOverhead().get());
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->getSlotSprites().size(), 1u);
    EXPECT_EQ(icon->getSlotSprites()[0]->getFrame(), 3);
    draw(true);
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_TRUE(showsNear(*player, *icon->getSlotSprites()[0], 40.0f, 30.0f, Rgb{240, 200, 40}));
}

// The demo's first day played to its end by the scripted player through the window: the guests
// are dancers, so every group pleased enough pays its sandwich's choice tip at the till; what the
// heroine hands a group flies to its table; every floater that credits points sends its coin into
// the HUD's score (the till's bonus too, which rises after the group's own floaters), and the
// score the HUD shows ends at the score.
TEST_F(ShiftRun, EveryFloatersCoinLandsAndTheShownScoreEndsAtTheScore)
{
    start(kDayOne);
    draw(false);
    NX2Test::DemoShift shift(*app, [this] { frame(); });
    int floaters = 0;
    int coins = 0;
    int choiceTipsPaid = 0;
    int pleasedPayers = 0;
    int flownToGroups = 0;
    // Each node counted once: a mark in its script table.
    const auto firstSeen = [](GameNode& node) {
        LuaVar table = node.getLuaTable();
        if (table["seenByTheTest"].isTrue())
            return false;
        table["seenByTheTest"] = true;
        return true;
    };
    shift.watch([&](CorLevel& running) {
        for (GameNode* node = running.getFadeLayer()->getFirstChild(); node; node = node->getSibling())
            if (auto* sequence = dynamic_cast<FloaterSequence*>(node))
                for (const WeakRef<BonusFloater>& entry : sequence->getFloaters()) {
                    BonusFloater* floater = entry.peek();
                    const int credited = floater ? floater->getScore() + (floater->getBonusScores().empty()
                                                                              ? 0
                                                                              : floater->getBonusScores().back())
                                                 : 0;
                    if (credited > 0 && firstSeen(*floater))
                        ++floaters;
                }
        GameNode* hud = running.getScoreTarget() ? running.getScoreTarget()->getParent() : nullptr;
        const std::shared_ptr<Image> coinImage = app->getResourceManager()->getImage("coin_spin:icons");
        for (GameNode* node = hud ? hud->getFirstChild() : nullptr; node; node = node->getSibling()) {
            auto* coin = dynamic_cast<Sprite*>(node);
            if (coin && coinImage && coin->getImage() == coinImage && firstSeen(*coin))
                ++coins;
        }
        for (GameNode* node = running.getTopLayer()->getFirstChild(); node; node = node->getSibling())
            if (node->getName() == "icon" && dynamic_cast<Object*>(node) && firstSeen(*node))
                ++flownToGroups;
        for (GameNode* node = running.getFirstChild(); node; node = node->getSibling())
            if (auto* group = dynamic_cast<CustomerGroup*>(node))
                if (group->getGroupKind() == CustomerGroup::GROUP_TABLE &&
                    group->getState() == CustomerGroup::STATE_PAYING_ANIMATION && firstSeen(*group)) {
                    pleasedPayers += group->getMood() >= CustomerGroup::MOOD_NORMAL ? 1 : 0;
                    choiceTipsPaid += group->calculateChoiceTipScore() == 5 ? 1 : 0;
                }
    });
    ASSERT_TRUE(shift.play()) << logged;
    EXPECT_EQ(shift.served(), 5);
    // Below Normal a group at a table pays no choice tip (the takeaway guest's soup has none).
    EXPECT_GE(choiceTipsPaid, 1);
    EXPECT_EQ(choiceTipsPaid, pleasedPayers);
    EXPECT_GE(flownToGroups, 6) << "two products for each group";
    EXPECT_GE(floaters, 7) << "the bell's tip, and at least a delivery bonus and a payment for each group";
    EXPECT_EQ(coins, floaters);
    CorLevel* done = level();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->getScore().value, done->getScore().target);
    EXPECT_TRUE(done->getScore().pending.empty());
}

// A click on the bare floor walks the heroine there once she has done the work she was sent to
// before it: a click on the floor while she works at the soup pot leaves her on that spot with the
// soup on her tray.
TEST_F(ShiftRun, AClickOnTheBareFloorWalksTheHeroineThereAfterTheWorkSheWasSentTo)
{
    // Without tips: one that opens (the child visiting the guests) would hold the shift.
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 1, _showHints = false }");
    draw(false);
    // The first group served from the order the kitchen handed her, her tray empty again.
    const SmartPtr<CustomerGroup> first = firstGroupOrdering();
    ASSERT_TRUE(first) << logged;
    ASSERT_TRUE(player->clickNode("table2", 64.0f, 40.0f));
    Character* hero = level()->getHero();
    const Tray* tray = level()->getTray(hero);
    TaskSystem* tasks = Level::getCurrentTaskSystem();
    ASSERT_TRUE(hero && tray && tasks);
    const auto* pot = dynamic_cast<IngredientButton*>(level()->findObject("pot"));
    ASSERT_NE(pot, nullptr);
    ASSERT_TRUE(runUntil([&] {
        return tray->getProducts().empty() && !hero->getCurrentTask() && !tasks->hasAnyTaskFor(hero) &&
               pot->getState() == IngredientButton::AVAILABLE;
    }, 900)) << logged;

    // The floor clicked while she works at the pot.
    ASSERT_TRUE(player->clickMiddleOf("pot"));
    ASSERT_TRUE(runUntil([&] { return dynamic_cast<const WorkTask*>(hero->getCurrentTask().get()) != nullptr; }, 600));
    // Window pixel (300, 640): the floor at (600, 1280) of the level.
    player->click({300, 640});
    ASSERT_TRUE(runUntil([&] {
        return hero->getX() == 600.0f && hero->getY() == 1280.0f && hero->getState() == "idle";
    }, 900)) << hero->getX() << ", " << hero->getY() << logged;
    ASSERT_EQ(tray->getProducts().size(), 1u);
    EXPECT_EQ(tray->getProducts()[0]->getName(), "#soup");
}

// The demo's "reservation" trigger goes through the level's script to the level: the level marks
// the reservation on the HUD's clock (shown at once, by the script's hook) without a longer
// shift than the day's time after its last trigger, schedules the clock's exclamation ("call") and the reserved guests ("spawn"), and the
// script brings the pair in with the marker as their clock; their arrival takes the exclamation
// away again.
TEST_F(ShiftRun, TheReservationTriggerMarksTheClockAndBringsItsPairThroughTheLevel)
{
    start(kDayOne);
    draw(false);
    auto steps = [this] { return level() ? joined(level()->getLuaTable()["reservationSteps"].toLuaVar()) : ""; };
    ASSERT_TRUE(runUntil([&] { return !steps().empty(); }, 600)) << logged;
    CorLevel* shift = level();
    EXPECT_EQ(steps(), "reservation");
    const float reservedAt = shift->elapsedTime;
    EXPECT_NEAR(reservedAt, 3000.0f, 16.0f);
    // The guests come 500 ms on, with the last orders: the shift is no longer.
    EXPECT_EQ(shift->levelDuration, static_cast<int>(reservedAt) + 500 + 9500 * 4 + 1500);
    const std::vector<GameNode*> markers = reservationMarkers(*shift);
    ASSERT_EQ(markers.size(), 1u);
    const SmartPtr<GameNode> marker(markers[0]);
    EXPECT_FLOAT_EQ(dynamic_cast<Sprite*>(marker.get())->getFullColor().alpha, 1.0f);
    EXPECT_EQ(shift->clockExclamationCount, 0);

    ASSERT_TRUE(runUntil([&] { return steps() == "reservation call"; }, 100));
    // The exclamation 300 ms before the guests.
    EXPECT_NEAR(shift->elapsedTime, reservedAt + 200.0f, 16.0f);
    EXPECT_EQ(shift->clockExclamationCount, 1);
    ASSERT_TRUE(runUntil([&] { return steps() == "reservation call spawn"; }, 40));
    EXPECT_NEAR(shift->elapsedTime, reservedAt + 500.0f, 16.0f);
    SmartPtr<CustomerGroup> pair;
    for (CustomerGroup* group : groups())
        if (group->hasReservation())
            pair = SmartPtr<CustomerGroup>(group);
    ASSERT_TRUE(pair) << logged;
    EXPECT_EQ(pair->getCustomers().size(), 2u);
    EXPECT_EQ(shift->clockExclamationCount, 0);
    // The marker is the pair's clock: it blinks and goes.
    ASSERT_TRUE(runUntil([&] { return marker->getParent() == nullptr; }, 100));
}

// The HUD's score label and first star mark follow the shown score as the first group's money
// counts in: the label reads the shown score in every frame, and the mark lights in the frame the
// shown score reaches the day's first goal, not before.
TEST_F(ShiftRun, TheScoreLabelAndTheFirstMarkFollowTheShownScore)
{
    start(kDayOne);
    draw(false);
    const SmartPtr<CustomerGroup> first = firstGroupOrdering();
    ASSERT_TRUE(first) << logged;
    CorLevel* shift = level();
    EXPECT_EQ(shift->star1Score, 150);
    ASSERT_TRUE(shift->scoreValue && shift->starIndicators[0]);
    ASSERT_TRUE(player->clickNode("table2", 64.0f, 40.0f));
    // The label and the marks are written in the level's tick, before the frame's counting: each
    // frame shows the score as the frame before left it.
    bool unlit = false;
    bool lit = false;
    int before = -1;
    ASSERT_TRUE(runUntil([&] {
        if (before >= 0) {
            EXPECT_EQ(shift->scoreValue->getText(), toGroupedString(before, ",")) << before;
            EXPECT_EQ(shift->starIndicators[0]->getFrame(), before >= shift->star1Score ? 1 : 0) << before;
        }
        const bool reached = before >= shift->star1Score;
        unlit = unlit || !reached;
        lit = lit || reached;
        const bool settled = first->getState() == CustomerGroup::STATE_LEAVING && before == shift->getScore().target;
        before = shift->getScore().value;
        return settled;
    }, 3000)) << logged << " shown " << shift->getScore().value << " of " << shift->getScore().target;
    EXPECT_TRUE(unlit);
    EXPECT_TRUE(lit);
    EXPECT_EQ(shift->starIndicators[1]->getFrame(), 0);
}

// Nobody served: the shift closes at its time, the last guests go, and the closing story plays with
// the skip button shown. A click on it skips the story: the shift is over, lost (the bell's tip is
// short of the first goal), and the score screen shows no star; the day is not won, neither in the
// profile nor in the players file the program finds when started again.
TEST_F(ShiftRun, AnUnservedShiftEndsInTheClosingStoryWhoseSkipShowsTheLostScore)
{
    start(kDayOne);
    draw(false);
    // The first day's guests wait long for a newcomer: the last of them goes after some 195 s.
    ASSERT_TRUE(runUntil([this] { return level() && level()->shiftState == CorLevel::SHIFT_FINISHING; }, 16000)) << logged;
    CorLevel* shift = level();
    EXPECT_EQ(shift->groupsServed, 0);
    EXPECT_GT(shift->groupsLost, 0);
    EXPECT_LT(shift->getScore().target, shift->star1Score);
    ASSERT_TRUE(shift->skipButton);
    ASSERT_TRUE(runUntil([&] { return shift->skipButton->isEnabled(); }, 100)) << logged;
    EXPECT_TRUE(shift->isStoryPaused());
    ASSERT_TRUE(runUntil([&] { return shift->skipButton->getFullColor().alpha >= 1.0f; }, 100));
    const PointF middle = shift->skipButton->getScreenCenter();
    player->click(player->pixelOf(middle.x, middle.y));
    ASSERT_TRUE(runUntil([&] { return level() == nullptr || level()->shiftState == CorLevel::SHIFT_FINISHED; }, 60))
        << logged;
    {
        // Held only here: a scene kept past the program's end would outlive its script state.
        const SmartPtr<Scene> scene = app->getSceneManager()->getCurrentScene();
        ASSERT_TRUE(scene);
        ASSERT_TRUE(scene->hasDialog("levelDone")) << logged;
    }
    const std::shared_ptr<EndLevelInfo> result = CorApp::getCurrentPlayer()->getEndLevelInfo();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->won);
    EXPECT_EQ(result->stars, 0);
    EXPECT_FALSE(result->unlockedNextShift);
    auto unchanged = [](const char* when) {
        CorPlayer* profile = CorApp::getCurrentPlayer();
        ASSERT_NE(profile, nullptr) << when;
        EXPECT_EQ(profile->getUnlockedEpisode(), 1) << when;
        EXPECT_EQ(profile->getUnlockedShift(), 1) << when;
        EXPECT_EQ(profile->getMoney(), 0) << when;
        EXPECT_EQ(profile->getWinningStreak(), 0) << when;
        const ShiftStatistics* day = profile->getShiftStatistics(1, 1);
        ASSERT_NE(day, nullptr) << when;
        EXPECT_EQ(day->numTimesShiftFinished, 0) << when;
        EXPECT_LT(day->completedLevel, 0) << when;
        EXPECT_EQ(day->highestScore, -1) << when;
        EXPECT_FALSE(day->goldenHeart) << when;
    };
    unchanged("after the shift");
    startAgain();
    unchanged("after a restart");
}

// The hash of one fixed-step run in a fresh process (this program again, asked for that one run);
// with unseeded, the run's think time is drawn from a source the run does not seed. A process that
// fails, or ends without writing its hash, fails the test with what it printed, and gives 0.
uint64_t freshRunHash(const fs::path& folder, int run, bool unseeded)
{
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path out = folder / ("fresh_hash" + std::to_string(run) + ".txt");
    const fs::path printed = folder / ("fresh_run" + std::to_string(run) + ".log");
    fs::remove(out);
    const std::string command = std::string(unseeded ? "NX2_SHIFT_UNSEEDED=1 " : "") + "NX2_SHIFT_HASH_FILE='" +
                                out.string() + "' '" + self.string() +
                                "' --gtest_filter=ShiftRun.OneRunsHashForAFreshProcess >'" + printed.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    uint64_t hash = 0;
    std::ifstream in(out);
    if (status == 0 && in >> hash && hash != 0)
        return hash;
    std::ifstream log(printed);
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    if (text.size() > 6000)
        text = "...\n" + text.substr(text.size() - 6000);
    ADD_FAILURE() << "fresh run " << run << " ended with status " << status << " and hash " << hash
                  << "; it printed:\n" << text;
    return 0;
}

// The same fixed-step run gives the same hash of everything that came of it twice in this process
// and in a fresh one: nothing the first run leaves in the program's memory reaches the second.
TEST_F(ShiftRun, AFixedStepShiftGivesTheSameHashTwiceInOneProcessAndInAFreshOne)
{
    const uint64_t first = hashOfOneRun();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(hashOfOneRun(), first);
    EXPECT_EQ(freshRunHash(m_root, 0, false), first);
}

// The fresh processes' half of the tests here; it does nothing unless asked for its file.
TEST_F(ShiftRun, OneRunsHashForAFreshProcess)
{
    const char* file = std::getenv("NX2_SHIFT_HASH_FILE");
    if (!file)
        GTEST_SKIP() << "run by the hash tests in processes of their own";
    // The C library's generator seeded from the processor clock.
    if (std::getenv("NX2_SHIFT_UNSEEDED"))
        std::ofstream(m_root / "script/levels/demo_1.lua", std::ios::app)
            << "\nmath.randomseed(os.time() + math.floor(os.clock() * 1000000))\n"
               "levelDesc.values.thinkTime = 1000 + math.random(0, 999)\n";
    const uint64_t hash = hashOfOneRun();
    std::ofstream(file) << hash;
}

// The hash sees what a draw from a source the run does not seed changes: the demo's think time
// drawn that way differs between two fresh processes, and so does the hash.
TEST_F(ShiftRun, ADrawFromAnUnseededSourceBreaksTheHash)
{
    std::vector<uint64_t> hashes = {freshRunHash(m_root, 0, true), freshRunHash(m_root, 1, true)};
    // Two draws alike (one chance in a thousand) get a third.
    if (hashes[0] == hashes[1])
        hashes.push_back(freshRunHash(m_root, 2, true));
    ASSERT_NE(hashes.front(), 0u);
    EXPECT_NE(hashes.front(), hashes.back());
}

// What a holder keeps of the program past its end (a guest group, a timer, a plain script value)
// reads as empty, calls nothing, copies empty and is let go touching nothing of the script state
// that closed with the program.
TEST_F(ShiftRun, AGuestGroupATimerAndAScriptValueKeptPastTheProgramAreEmptyAndLetGoSafely)
{
    start(kDayOne);
    draw(false);
    SmartPtr<CustomerGroup> group;
    ASSERT_TRUE(runUntil([&] {
        for (GameNode* node = level() ? level()->getFirstChild() : nullptr; node && !group; node = node->getSibling())
            group = dynamic_cast<CustomerGroup*>(node);
        return bool(group);
    }, 3000)) << logged;
    std::shared_ptr<Timer> timer = std::dynamic_pointer_cast<Timer>(app->getObjectFactory()->createShared("Timer"));
    ASSERT_TRUE(timer);
    LuaVar function = app->getLuaState()->getGlobals()["getClass"].toLuaVar();
    ASSERT_TRUE(group->getLuaTable().isTable());
    ASSERT_TRUE(timer->getLuaTable().isTable());
    ASSERT_TRUE(function.isCallable());

    stop();

    for (const LuaVar* value : {&group->getLuaTable(), &timer->getLuaTable(), &function}) {
        EXPECT_EQ(value->getState(), nullptr);
        EXPECT_TRUE(value->isNil());
        EXPECT_FALSE((*value)["hasBeenEntertained"].isTrue());
        EXPECT_TRUE(value->call("Timer").isNil());
        EXPECT_TRUE(LuaVar(*value).isNil());
    }
    group->getLuaTable()["hasBeenEntertained"] = true;
    timer->getLuaTable()["seen"] = 1;
    // Its native part counts on.
    timer->setDuration(10);
    EXPECT_TRUE(timer->update(10));
    group.reset();
    timer.reset();
    function = LuaVar();
}

// The first day won through clicks alone, every guest served: the score screen shows two stars, its
// continue button leads to the calendar, the second day is open, the stars' money is in the bank, and the
// program started again finds the day's record and the money in the players file.
TEST_F(ShiftRun, AWonFirstDayOpensTheSecondAndIsKeptAcrossARestart)
{
    start(kDayOne);
    draw(false);
    NX2Test::DemoShift shift(*app, [this] { frame(); });
    ASSERT_TRUE(shift.play()) << logged;
    const std::shared_ptr<EndLevelInfo> result = CorApp::getCurrentPlayer()->getEndLevelInfo();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->won);
    EXPECT_EQ(result->stars, 2);
    EXPECT_GE(result->score, result->star2Score);
    EXPECT_LT(result->score, result->star3Score);
    const int score = result->score;
    {
        // Held only while the score screen is up: the scene must not outlive the program.
        const SmartPtr<Dialog> done = app->getSceneManager()->getCurrentScene()->findDialog("levelDone");
        ASSERT_TRUE(done);
        Button* next = done->findChild<Button>("replay");
        ASSERT_NE(next, nullptr);
        ASSERT_TRUE(runUntil([&] { return next->isEnabled() && next->getFullColor().alpha >= 1.0f; }, 300));
        for (int i = 0; i < 60; ++i)
            frame();
        const PointF middle = next->getScreenCenter();
        player->click(player->pixelOf(middle.x, middle.y));
    }
    ASSERT_TRUE(runUntil([this] {
        const SmartPtr<Scene> shown = app->getSceneManager()->getCurrentScene();
        return shown && shown->getName() == "calendar";
    }, 600)) << logged;
    auto check = [score](const char* when) {
        CorPlayer* profile = CorApp::getCurrentPlayer();
        ASSERT_NE(profile, nullptr) << when;
        EXPECT_GE(profile->getUnlockedShift(), 2) << when;
        EXPECT_EQ(profile->getMoney(), 100 + 150) << when;
        const ShiftStatistics* day = profile->getShiftStatistics(1, 1);
        ASSERT_NE(day, nullptr) << when;
        EXPECT_EQ(day->highestScore, score) << when;
    };
    check("after the shift");

    // Started again on the same saved data.
    startAgain();
    check("after a restart");
}

// A resource list whose sounds are described with NaN volumes and pans (0/0): the shift plays to
// its score screen with every effect sounding at its default, and each sound's line says so.
TEST_F(ShiftRun, SoundsDescribedWithNaNVolumesPlayThroughAShiftAtTheirDefaults)
{
    std::ofstream(m_root / "script/resources.lua", std::ios::app)
        << "\nfor _, entry in pairs(resourceList) do\n"
           "\tif entry.class == 'Sound' then entry.volume = 0/0 entry.panning = 0/0 end\n"
           "end\n";
    start(kDayOne);
    draw(false);
    NX2Test::DemoShift shift(*app, [this] { frame(); });
    ASSERT_TRUE(shift.play()) << logged;
    EXPECT_GE(shift.served(), 3);
    const std::shared_ptr<Sound> served = app->getResourceManager()->getSound("SOUND_FOOD_TO_TRAY:sound");
    ASSERT_NE(served, nullptr);
    EXPECT_EQ(served->getVolume(), 1.0f);
    EXPECT_EQ(served->getPanning(), 1.0f);
    EXPECT_NE(logged.find("Sound 'SOUND_FOOD_TO_TRAY': volume is not a number (NaN); it keeps 1\n"), std::string::npos)
        << logged;
    EXPECT_NE(logged.find("Sound 'SOUND_FOOD_TO_TRAY': panning is not a number (NaN); it keeps 1\n"),
              std::string::npos);
}

// The pictures the on-screen checks look for: the heroine's body (tools/levelimages), a star under a
// calendar day, a day button's face (plain, and checked for the current day) and a lock's body.
const Rgb kHero{220, 60, 120};
const Rgb kStarGold{255, 212, 40};
const Rgb kDayFace{250, 236, 200};
const Rgb kDayFaceChecked{250, 170, 60};
const Rgb kLockBody{120, 110, 90};

// The window pixel of a point given from a node's place (its anchor), in game units.
NX2Test::ScriptedPlayer::Pixel besidePlace(const NX2Test::ScriptedPlayer& hand, const GameNode& node, float dx, float dy)
{
    const PointF at = node.getScreenLocation();
    return hand.pixelOf(at.x + dx, at.y + dy);
}

// The calendar's first days as the player sees them: day 1's stars, day 2's open button, day 3's lock.
void expectFirstDayWonOnTheCalendar(ShiftRun& run, CalendarScene& calendar, NX2Test::ScriptedPlayer& hand,
                                    const std::function<Rgb(int, int)>& pixel)
{
    ASSERT_TRUE(calendar.getDay(0) && calendar.getDay(0)->getDaySwitch());
    bool gold = false;
    for (float dx = -60.0f; dx <= 60.0f && !gold; dx += 4.0f) {
        const NX2Test::ScriptedPlayer::Pixel star = besidePlace(hand, *calendar.getDay(0)->getDaySwitch(), dx, 72.0f);
        gold = near(pixel(star.x, star.y), kStarGold);
    }
    EXPECT_TRUE(gold) << "day 1's stars";
    DaySprite* second = calendar.getDay(1);
    ASSERT_TRUE(second && second->getDaySwitch()) << "day 2 open";
    EXPECT_EQ(second->getLockButton(), nullptr);
    const NX2Test::ScriptedPlayer::Pixel face = besidePlace(hand, *second->getDaySwitch(), -30.0f, -20.0f);
    const Rgb faceColour = pixel(face.x, face.y);
    EXPECT_TRUE(near(faceColour, kDayFace) || near(faceColour, kDayFaceChecked)) << "day 2's button";
    const NX2Test::ScriptedPlayer::Pixel noStars = besidePlace(hand, *second->getDaySwitch(), 0.0f, 72.0f);
    EXPECT_FALSE(near(pixel(noStars.x, noStars.y), kStarGold)) << "no star under day 2";
    DaySprite* third = calendar.getDay(2);
    ASSERT_TRUE(third && third->getLockButton()) << "day 3 locked";
    const NX2Test::ScriptedPlayer::Pixel body = besidePlace(hand, *third->getLockButton(), -20.0f, 30.0f);
    EXPECT_TRUE(near(pixel(body.x, body.y), kLockBody)) << "day 3's lock";
    (void)run;
}

// A first start played through the window alone, at fixed 16 ms steps: the name typed into the
// first start's question, the game scene's calendar button, the first day's start card and its
// play button, then the shift by clicks. The shift passes its states in order up to the end, makes
// the soup and the sandwich, and every guest that sat is served, pays and leaves; on screen the
// heroine works at the table she was sent to, a waiting guest's order balloon shows soup and
// sandwich, and the HUD's score changes with the money. The score screen's continue leads to the
// calendar with the first day's star and the second day open; started again, the program shows
// the same from its menu's play button, and the players file kept the day and its star's money.
TEST_F(ShiftRun, AFreshPlayerWinsTheFirstDayFromTheCalendarThroughTheWindowAndFindsItOnTheNextStart)
{
    seedTheRun();
    FrameClock clock(5000);
    start("", 1920, true);
    draw(false);
    const Steps steps{[this, &clock] {
        clock.advance(16);
        frame();
    }};
    auto shown = [&](const char* name) { return steps.until([&] { return sceneName(*app) == name; }, 600); };
    NX2Test::DemoShift shift(*app, steps.frame);
    NX2Test::ScriptedPlayer& hand = shift.player();

    // The name, typed; the first start then goes to the game scene.
    ASSERT_TRUE(steps.until([&] {
        const SmartPtr<Scene> scene = app->getSceneManager()->getCurrentScene();
        return scene && scene->findDialog("new_player");
    }, 600)) << logged;
    // Once it has faded in (it takes no keys before).
    steps(30);
    hand.type(U"Chef");
    hand.press(platform::vk::Return);
    ASSERT_TRUE(shown("game")) << logged;
    ASSERT_NE(CorApp::getCurrentPlayer(), nullptr);
    EXPECT_EQ(CorApp::getCurrentPlayer()->getName(), "Chef");
    steps(5);

    // The calendar, the first day's card, its play button.
    ASSERT_TRUE(hand.leaveTheDay());
    ASSERT_TRUE(shown("calendar")) << logged;
    steps(10);
    {
        auto* calendar = dynamic_cast<CalendarScene*>(app->getSceneManager()->getCurrentScene().get());
        ASSERT_TRUE(calendar && calendar->getDay(0) && calendar->getDay(0)->getDaySwitch());
        hand.click(besidePlace(hand, *calendar->getDay(0)->getDaySwitch(), -30.0f, -20.0f));
        ASSERT_TRUE(steps.until([&] { return static_cast<bool>(calendar->findDialog("startlevel")); }, 60)) << logged;
        steps(30);
        const SmartPtr<Dialog> card = calendar->findDialog("startlevel");
        auto* play = card ? card->findChild<Button>("play") : nullptr;
        ASSERT_NE(play, nullptr);
        const PointF middle = play->getScreenCenter();
        hand.click(hand.pixelOf(middle.x, middle.y));
    }
    ASSERT_TRUE(shown("game")) << logged;
    ASSERT_TRUE(steps.until([this] { return level() != nullptr; }, 300)) << logged;

    // The shift, watched as it is played.
    std::vector<int> states;
    std::vector<std::string> products;
    // Held weakly: no node may outlive the program's script state.
    WeakRef<CustomerGroup> first;
    bool seenFirst = false;
    bool heroAtTable = false;
    bool balloonShown = false;
    int orderingFor = 0;
    std::vector<Rgb> scoreEarly;
    std::vector<Rgb> scoreLate;
    std::string earlyText;
    auto scoreArea = [&](const CorLevel& running) {
        std::vector<Rgb> area;
        const PointF middle = running.scoreValue->getScreenCenter();
        const NX2Test::ScriptedPlayer::Pixel at = hand.pixelOf(middle.x, middle.y);
        for (int dy = -10; dy <= 10; dy += 2)
            for (int dx = -40; dx <= 40; dx += 2)
                area.push_back(pixel(at.x + dx, at.y + dy));
        return area;
    };
    // One frame drawn, for a look at the back buffer.
    auto drawn = [&] {
        draw(true);
        steps(1);
        draw(false);
    };
    shift.watch([&](CorLevel& running) {
        if (states.empty() || states.back() != running.shiftState)
            states.push_back(running.shiftState);
        if (running.shiftState != CorLevel::SHIFT_RUNNING)
            return;
        if (products.empty())
            for (const auto& product : running.possibleProducts)
                products.push_back(product.name.str());
        const std::vector<CustomerGroup*> now = groups();
        if (!seenFirst && !now.empty()) {
            seenFirst = true;
            first.reset(now.front());
        }
        // The heroine works at the table she was sent to, where it is worked (for a later guest: the
        // first one's entertainer stands there for a while after his act).
        Character* hero = running.getHero();
        const auto* work = hero ? dynamic_cast<const WorkTask*>(hero->getCurrentTask().get()) : nullptr;
        const auto* table = work ? dynamic_cast<const Table*>(work->getWorkObject()) : nullptr;
        if (!heroAtTable && table && table->getGroup() && table->getGroup() != first.peek()) {
            drawn();
            EXPECT_EQ(hero->getLocation(), table->getWorkPos());
            const PointF middle = hero->getScreenCenter();
            const NX2Test::ScriptedPlayer::Pixel at = hand.pixelOf(middle.x, middle.y);
            bool seen = false;
            for (int dy = -16; dy <= 16 && !seen; dy += 4)
                for (int dx = -8; dx <= 8 && !seen; dx += 4)
                    seen = near(pixel(at.x + dx, at.y + dy), kHero);
            EXPECT_TRUE(seen) << "the heroine at " << table->getName().str();
            heroAtTable = true;
        }
        // A later guest waits for the order its balloon shows.
        for (CustomerGroup* group : now) {
            if (balloonShown || group == first.peek() || group->getGroupKind() != CustomerGroup::GROUP_TABLE ||
                group->hasReservation())
                continue;
            if (group->getState() != CustomerGroup::STATE_ORDERING) {
                orderingFor = 0;
                continue;
            }
            auto* balloon = group->getTable() ? dynamic_cast<OrderBalloon*>(group->getTable()->getOverhead().get())
                                              : nullptr;
            if (++orderingFor < 20 || !balloon || balloon->getSlotSprites().size() != 2)
                continue;
            drawn();
            const Rgb icons[] = {kSoup, kCheese};
            for (int i = 0; i < 2; ++i) {
                const PointF middle = balloon->getSlotSprites()[i]->getScreenCenter();
                const NX2Test::ScriptedPlayer::Pixel at = hand.pixelOf(middle.x, middle.y);
                EXPECT_TRUE(near(pixel(at.x, at.y), icons[i])) << i;
            }
            balloonShown = true;
        }
        // The HUD's score on screen: the bell's tip alone, then with the guests' money.
        if (!running.scoreValue)
            return;
        const auto score = running.getScore();
        if (scoreEarly.empty() && score.value == 100 && score.target == 100) {
            drawn();
            scoreEarly = scoreArea(running);
            earlyText = running.scoreValue->getText().str();
        } else if (scoreLate.empty() && score.value == score.target && score.value >= 200) {
            drawn();
            scoreLate = scoreArea(running);
            EXPECT_NE(running.scoreValue->getText().str(), earlyText);
        }
    });
    ASSERT_TRUE(shift.play()) << logged;
    // The demo's script answers every hook the shift calls.
    EXPECT_EQ(logged.find("LuaState error"), std::string::npos) << logged;

    // The states in order up to the end.
    ASSERT_FALSE(states.empty());
    EXPECT_TRUE(std::is_sorted(states.begin(), states.end())) << ::testing::PrintToString(states);
    EXPECT_NE(std::find(states.begin(), states.end(), int(CorLevel::SHIFT_RUNNING)), states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), int(CorLevel::SHIFT_FINISHING)), states.end());
    EXPECT_EQ(states.back(), CorLevel::SHIFT_FINISHED);
    EXPECT_NE(std::find(products.begin(), products.end(), "#soup"), products.end());
    EXPECT_NE(std::find(products.begin(), products.end(), "#bread#cheese"), products.end());
    // Every guest of the day (the three walk-ins, the booked pair, the takeaway guest) was served,
    // paid and left.
    CorLevel* done = level();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->getLuaTable()["walkInsCome"].toLuaVar().toInt(), 3);
    EXPECT_EQ(done->groupsServed, 5);
    EXPECT_EQ(done->groupsPaid, 5);
    EXPECT_EQ(shift.served(), 5);
    EXPECT_TRUE(heroAtTable);
    EXPECT_TRUE(balloonShown);
    ASSERT_FALSE(scoreEarly.empty());
    ASSERT_FALSE(scoreLate.empty());
    EXPECT_NE(scoreEarly, scoreLate) << "the HUD shows the new score";
    const std::shared_ptr<EndLevelInfo> result = CorApp::getCurrentPlayer()->getEndLevelInfo();
    ASSERT_TRUE(result);
    EXPECT_GT(result->score, 0);
    EXPECT_EQ(result->stars, (result->score >= result->star1Score ? 1 : 0) +
                                 (result->score >= result->star2Score ? 1 : 0) +
                                 (result->score >= result->star3Score ? 1 : 0));
    EXPECT_TRUE(result->won);
    const int score = result->score;
    const int stars = result->stars;
    ASSERT_GE(stars, 1);

    // Continue, to the calendar.
    {
        const SmartPtr<Dialog> screen = app->getSceneManager()->getCurrentScene()->findDialog("levelDone");
        ASSERT_TRUE(screen);
        Button* next = screen->findChild<Button>("replay");
        ASSERT_NE(next, nullptr);
        ASSERT_TRUE(steps.until([&] { return next->isEnabled() && next->getFullColor().alpha >= 1.0f; }, 300));
        steps(60);
        const PointF middle = next->getScreenCenter();
        hand.click(hand.pixelOf(middle.x, middle.y));
    }
    ASSERT_TRUE(shown("calendar")) << logged;
    draw(true);
    steps(20);
    auto pixelOf = [this](int x, int y) { return pixel(x, y); };
    {
        auto* calendar = dynamic_cast<CalendarScene*>(app->getSceneManager()->getCurrentScene().get());
        ASSERT_NE(calendar, nullptr);
        SCOPED_TRACE("after the shift");
        expectFirstDayWonOnTheCalendar(*this, *calendar, hand, pixelOf);
    }

    // Quit, and start again on the same saved data: the menu's play button leads to the calendar.
    player.reset();
    app->shutdown();
    app->finish();
    app.reset();
    app = std::make_unique<ShiftApp>(m_root, 1920);
    app->setName("Restaurant");
    app->init();
    ASSERT_TRUE(app->isRunning()) << logged;
    NX2Test::ScriptedPlayer again(*app, steps.frame);
    ASSERT_TRUE(shown("selection")) << logged;
    steps(20);
    ASSERT_TRUE(again.clickMiddleOf("play_button"));
    ASSERT_TRUE(shown("calendar")) << logged;
    steps(20);
    {
        auto* calendar = dynamic_cast<CalendarScene*>(app->getSceneManager()->getCurrentScene().get());
        ASSERT_NE(calendar, nullptr);
        SCOPED_TRACE("after a restart");
        expectFirstDayWonOnTheCalendar(*this, *calendar, again, pixelOf);
    }
    CorPlayer* profile = CorApp::getCurrentPlayer();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->getName(), "Chef");
    const int starMoney[] = {0, 100, 250, 500};
    EXPECT_EQ(profile->getMoney(), starMoney[std::min(stars, 3)]);
    const ShiftStatistics* day = profile->getShiftStatistics(1, 1);
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->highestScore, score);
}

// The calendar's first three days play the demo level's three variants: each lets in more walk-in
// guests at one more table, stays open long enough for them, and has goals to match.
TEST_F(ShiftRun, TheFirstThreeDaysOfTheCalendarPlayTheDemoLevelsThreeVariants)
{
    start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3 }");
    draw(false);
    const Steps steps{[this] { frame(); }};
    auto shown = [&](const char* name) { return steps.until([&] { return sceneName(*app) == name; }, 600); };
    ASSERT_TRUE(shown("selection")) << logged;
    steps(20);
    ASSERT_TRUE(player->clickMiddleOf("play_button"));
    struct Day {
        int walkIns;
        int closeDelay;
        int goals[3];
    };
    const Day days[] = {{3, 39500, {150, 300, 400}}, {4, 39500, {200, 350, 500}}, {5, 49000, {250, 400, 550}}};
    for (int day = 1; day <= 3; ++day) {
        SCOPED_TRACE(day);
        ASSERT_TRUE(shown("calendar")) << logged;
        steps(10);
        {
            auto* calendar = dynamic_cast<CalendarScene*>(app->getSceneManager()->getCurrentScene().get());
            ASSERT_TRUE(calendar && calendar->getDay(day - 1) && calendar->getDay(day - 1)->getDaySwitch());
            player->click(besidePlace(*player, *calendar->getDay(day - 1)->getDaySwitch(), -30.0f, -20.0f));
            SmartPtr<Dialog> card;
            ASSERT_TRUE(steps.until([&] {
                card = calendar->findDialog("startlevel");
                if (!card)
                    card = calendar->findDialog("restartlevel");
                return static_cast<bool>(card);
            }, 60)) << logged;
            // Once it has faded in.
            steps(30);
            // The card shows the day's goals (a new day's card, or that of a day played before).
            const Day& expected = days[day - 1];
            for (int goal = 0; goal < 3; ++goal) {
                const std::string number = std::to_string(goal + 1);
                auto* shown = card->findChild<Label>(("star" + number).c_str());
                if (!shown)
                    shown = card->findChild<Label>((number + "star_value").c_str());
                ASSERT_NE(shown, nullptr) << goal;
                EXPECT_EQ(shown->getText(), std::to_string(expected.goals[goal])) << goal;
            }
            auto* play = card->findChild<Button>("play");
            ASSERT_NE(play, nullptr);
            const PointF middle = play->getScreenCenter();
            card.reset();
            player->click(player->pixelOf(middle.x, middle.y));
        }
        ASSERT_TRUE(shown("game")) << logged;
        ASSERT_TRUE(steps.until([this] { return level() != nullptr; }, 300)) << logged;
        const Day& expected = days[day - 1];
        EXPECT_EQ(level()->getDifficultyValueInt("walkIns", 0, nullptr), expected.walkIns);
        EXPECT_EQ(level()->getDifficultyValueInt("closeDelay", 0, nullptr), expected.closeDelay);
        // The tables the walk-in guests sit at: one more each day.
        int tables = 0;
        for (GameNode* node = level()->getGameLayer()->getFirstChild(); node; node = node->getSibling())
            if (const auto* table = dynamic_cast<const Table*>(node); table && table->usedInGameplay)
                ++tables;
        EXPECT_EQ(tables, day);
        steps(5);
        // The top button asks before it leaves the day.
        ASSERT_TRUE(player->leaveTheDay());
    }
}

} // namespace
