// What a shift start introduces: the entertainer, bigger trays, objects with an introduction text
// and bought shop items, once per profile, in rows from the top, 1150 ms apart.
#include "ShiftFixture.h"

#include "engine/widgets/Label.h"
#include "game/orders/Tray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// Fixture over ShiftTest: each test builds a shift level, calls onShiftStartEnd, then reads the
// presentations back from the Label nodes under the GUI layer: their text, the location of each
// label's parent and that parent's alpha.
class IntroductionsTest : public test::ShiftTest {
protected:
    void SetUp() override
    {
        ShiftTest::SetUp();
        // The helpers find presentations only as Label nodes, so Label has to be constructible by
        // name before any level is built.
        app->getObjectFactory()->registerFactory("Label", std::make_shared<NodeFactoryOf<Label>>());
        // INTRO_NONE and 'none' are left out of this table so the tests can use them as missing
        // texts. With storyBarsDuration at 300, the tray test's checks at 250 ms and 350 ms fall
        // on either side of the bars' end.
        run(R"(texts = {CTEXT_DIGIT_GROUPING_SYMBOL = ',', INTRO_STOVE = 'stove', INTRO_SINK = 'sink',
                        INTRO_BELL = 'bell', BOUGHT_PLANT = 'plant', BIGGER_TRAY = 'tray'}
               storyBarsDuration = 300)");
    }

    // The presentations made so far, by text, in the order they were made.
    std::vector<std::string> shown(CorLevel& level)
    {
        std::vector<std::string> texts;
        // The callback returns false for every node, so the whole GUI layer is walked and the list
        // keeps walk order.
        Level::walkBelow(level.getGuiLayer(), [&](GameNode* node) {
            if (auto* label = dynamic_cast<Label*>(node))
                texts.push_back(label->getText().str());
            return false;
        });
        return texts;
    }

    static Point_t<float> placeOf(CorLevel& level, const char* text)
    {
        // Returning true stops the walk and hands back the first label with this exact text.
        GameNode* label = Level::walkBelow(level.getGuiLayer(), [text](GameNode* node) {
            auto* shownLabel = dynamic_cast<Label*>(node);
            return shownLabel && shownLabel->getText() == text;
        });
        // The presentation's place is its label's parent; (-1, -1) means no such label, so an
        // absent presentation fails the coordinate checks instead of dereferencing null.
        return label && label->getParent() ? label->getParent()->getLocation() : Point_t<float>{-1, -1};
    }

    static float alphaOf(CorLevel& level, const char* text)
    {
        GameNode* label = Level::walkBelow(level.getGuiLayer(), [text](GameNode* node) {
            auto* shownLabel = dynamic_cast<Label*>(node);
            return shownLabel && shownLabel->getText() == text;
        });
        auto* image = label ? dynamic_cast<Sprite*>(label->getParent()) : nullptr;
        // An alpha of 0 means created but not yet faded in; -1 means no such label or a parent
        // that is not a Sprite.
        return image ? image->getFullColor().alpha : -1.0f;
    }

    SmartPtr<CorLevel> started(int shift, const std::string& objects, const std::string& fields = std::string())
    {
        // The shift is set before the level is built: in shift 1 introductions are only recorded,
        // and later shifts show them.
        player->setEpisodeAndShift(1, shift);
        SmartPtr<CorLevel> level = makeShiftLevel("objects = {" + objects + "}, " + fields);
        level->onShiftStartEnd();
        return level;
    }
};

TEST_F(IntroductionsTest, EachItemIsIntroducedOnceInItsPlaceAndOrder)
{
    // Stove and sink are 20 apart in y, one row, so the sink at x 40 comes before the stove at x
    // 100.
    const std::string stoveAndSink = "{class = 'SpriteExt', name = 'stove', x = 100, y = 10, introductionTextId = 'INTRO_STOVE'},"
                                     "{class = 'SpriteExt', name = 'sink', x = 40, y = 30, introductionTextId = 'INTRO_SINK'},";
    struct Row {
        const char* label;
        int shift;
        std::string objects;
        std::vector<std::string> shown;
    };
    // In the third row y 10 against 40 is 30 apart, so there are two rows and the stove leads. In
    // the fourth, introductionPos (5, 500) puts the stove after the sink, whatever its own x and
    // y.
    const Row rows[] = {
        {"the first shift records only", 1, stoveAndSink, {}},
        {"one row: smaller x first", 2, stoveAndSink, {"sink", "stove"}},
        {"two rows: smaller y first", 2,
         "{class = 'SpriteExt', name = 'stove', x = 100, y = 10, introductionTextId = 'INTRO_STOVE'},"
         "{class = 'SpriteExt', name = 'sink', x = 40, y = 40, introductionTextId = 'INTRO_SINK'},",
         {"stove", "sink"}},
        {"introductionPos wins", 2,
         "{class = 'SpriteExt', name = 'stove', x = 100, y = 10, introductionTextId = 'INTRO_STOVE', "
         "introductionPos = {x = 5, y = 500}},"
         "{class = 'SpriteExt', name = 'sink', x = 40, y = 40, introductionTextId = 'INTRO_SINK'},",
         {"sink", "stove"}},
        {"a missing text shows nothing", 2,
         "{class = 'SpriteExt', name = 'bell', x = 0, y = 0, introductionTextId = 'INTRO_NONE'},"
         "{class = 'SpriteExt', name = 'stove', x = 100, y = 10, introductionTextId = 'INTRO_STOVE'},",
         {"stove"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A fresh profile for each row, or the previous row's records would suppress this row's
        // presentations.
        player = std::make_shared<CorPlayer>("Ann");
        players->setCurrentPlayer(player);
        SmartPtr<CorLevel> level = started(row.shift, row.objects);
        EXPECT_EQ(shown(*level), row.shown);
        // The record is kept whether or not anything was shown, as the first row proves with an
        // empty list.
        EXPECT_TRUE(player->hasSeenIntroduction("kitchen_stove"));
        // Never again for this profile.
        SmartPtr<CorLevel> again = started(3, row.objects);
        EXPECT_TRUE(shown(*again).empty());
    }
    // Only the last row has the bell; its text is missing, yet it is still marked as seen.
    EXPECT_TRUE(player->hasSeenIntroduction("kitchen_bell"));

    // Shown at the plain centre, one presentation 1150 ms after the other.
    player = std::make_shared<CorPlayer>("Ann");
    players->setCurrentPlayer(player);
    SmartPtr<CorLevel> level = started(2, stoveAndSink);
    EXPECT_EQ(placeOf(*level, "sink").x, 40.0f);
    EXPECT_EQ(placeOf(*level, "sink").y, 30.0f);
    // Trace: at 100 ms the sink is fading in and the stove is still at 0; at 1100 ms the stove is
    // still at 0; at 1200 ms it is visible.
    driver->frame(100);
    EXPECT_GT(alphaOf(*level, "sink"), 0.0f);
    EXPECT_EQ(alphaOf(*level, "stove"), 0.0f);
    driver->frame(1000);
    EXPECT_EQ(alphaOf(*level, "stove"), 0.0f);
    driver->frame(100);
    EXPECT_GT(alphaOf(*level, "stove"), 0.0f);
}

TEST_F(IntroductionsTest, ABiggerTrayShowsAfterTheStoryBarsWithoutMovingTheAnchor)
{
    struct Row {
        const char* label;
        const char* values;
        int shift;
        bool shows;
    };
    // A tray shown at the start is presented only when its size exceeds maxTraySize: 3 > 2 shows
    // and 3 > 3 does not. With no maxTraySize, any size counts as bigger.
    const Row rows[] = {
        {"bigger than the level's trays, in the first shift", "maxTraySize = 2", 1, true},
        {"no larger than the level's trays", "maxTraySize = 3", 2, false},
        {"without a tray size every new size is bigger", "", 2, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        player = std::make_shared<CorPlayer>("Ann");
        players->setCurrentPlayer(player);
        player->setEpisodeAndShift(1, row.shift);
        SmartPtr<CorLevel> level = makeShiftLevel(
            std::string("values = {closeDelay = 500, ") + row.values +
            "}, objects = {{class = 'SpriteExt', name = 'stove', introductionTextId = 'INTRO_STOVE'}}");
        Tray* tray = level->addTray(nullptr, true, 3);
        SmartPtr<Tray> hidden(level->addTray(nullptr, false, 5));
        level->onShiftStartEnd();
        // The shown tray's size is recorded even in the row that presents nothing; the hidden
        // size-5 tray is not recorded.
        EXPECT_TRUE(player->hasSeenIntroduction("kitchen_TRAY-3"));
        EXPECT_FALSE(player->hasSeenIntroduction("kitchen_TRAY-5"));
        // The object's presentation hangs on the same anchor: it does not wait for the tray.
        if (row.shift > 1) {
            EXPECT_EQ(shown(*level), std::vector<std::string>({"stove"}));
        }
        // At 250 ms only the stove's presentation exists, and only after shift 1; by 350 ms the
        // tray's has appeared in the rows that expect it.
        driver->frame(250);
        EXPECT_EQ(shown(*level).size(), row.shift > 1 ? 1u : 0u);
        driver->frame(100);
        const std::vector<std::string> texts = shown(*level);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "tray"), row.shows ? 1 : 0);
        (void)tray;
    }
}

TEST_F(IntroductionsTest, BoughtItemsReachTheirIntroducedStateAndShowTheirTextOnce)
{
    // Both plants belong to group 'plant' with showBoughtEffect 2. The rug's showBoughtEffect is
    // 3, and the lamp's 'none' text does not exist.
    const std::string plants = "{class = 'SpriteExt', name = 'plantB', x = 300, y = 0, upgradeGroup = 'plant', "
                               "showBoughtEffect = 2, shopBoughtTextId = 'BOUGHT_PLANT'},"
                               "{class = 'SpriteExt', name = 'plantA', x = 10, y = 0, upgradeGroup = 'plant', "
                               "showBoughtEffect = 2, shopBoughtTextId = 'BOUGHT_PLANT'},"
                               "{class = 'SpriteExt', name = 'lamp', upgradeGroup = 'lamp', showBoughtEffect = 2, "
                               "shopBoughtTextId = 'none'},"
                               "{class = 'SpriteExt', name = 'rug', upgradeGroup = 'rug', showBoughtEffect = 3, "
                               "shopBoughtTextId = 'BOUGHT_PLANT'},";
    player->getUpgradeRecord("room1_plant").selection = "upgrade";
    player->getUpgradeRecord("room1_plant").count("upgrade") = 2;
    SmartPtr<CorLevel> level = started(1, plants, "layoutId = 'room1'");
    // The existing count of 2 ends at 3; the lamp had no record and gets one whose empty-key count
    // is 3; the rug gets none.
    EXPECT_EQ(player->getUpgradeRecord("room1_plant").count("upgrade"), 3);
    EXPECT_EQ(player->getUpgradeRecord("room1_lamp").count(utf8string()), 3);
    EXPECT_EQ(player->getUpgradeRecords().count("room1_rug"), 0u);
    // Only the first of the group in introduction order shows its text, and only this once.
    EXPECT_EQ(shown(*level), std::vector<std::string>({"plant"}));
    // plantA at x 10 precedes plantB at x 300 in the same row, so the single text stands at
    // plantA's place.
    EXPECT_EQ(placeOf(*level, "plant").x, 10.0f);
    // Two objects share the group, but its name is added only once.
    EXPECT_EQ(std::count(player->getShownUpgradeAnimations().begin(), player->getShownUpgradeAnimations().end(),
                         utf8string("plant")),
              1);
    SmartPtr<CorLevel> later = started(2, plants, "layoutId = 'room1'");
    EXPECT_TRUE(shown(*later).empty());
}

TEST_F(IntroductionsTest, RowsChainedWithinTheRowHeightSortInBoundsTheSameWayEachRun)
{
    SmartPtr<CorLevel> level = makeShiftLevel();
    std::vector<SmartPtr<SpriteExt>> held;
    NXVector<SpriteExt*> items;
    // x is (i*37) mod 11 and y grows by 20: items 0, 1 and 2 sit at (0, 0), (4, 20) and (8, 40),
    // so 0~1 and 1~2 share rows but 0 and 2 do not.
    for (int i = 0; i < 40; ++i) {
        SmartPtr<SpriteExt> item(new SpriteExt());
        // Each is within 25 of its neighbours, not of the ones beyond: no strict weak ordering.
        item->getLuaTable()["introductionPos"] = run(("return {x = " + std::to_string((i * 37) % 11) +
                                                      ", y = " + std::to_string(i * 20) + "}").c_str());
        held.push_back(item);
        items.push_back(item.get());
    }
    // Two copies are sorted separately: equal results show the order is deterministic, and the
    // compared sorted pointer sets show nothing was lost or duplicated.
    NXVector<SpriteExt*> first = items;
    NXVector<SpriteExt*> second = items;
    CorLevel::sortForIntroduction(level.get(), first);
    CorLevel::sortForIntroduction(level.get(), second);
    EXPECT_EQ(std::vector<SpriteExt*>(first.begin(), first.end()), std::vector<SpriteExt*>(second.begin(), second.end()));
    std::vector<SpriteExt*> sortedCopy(first.begin(), first.end());
    std::sort(sortedCopy.begin(), sortedCopy.end());
    std::vector<SpriteExt*> original(items.begin(), items.end());
    std::sort(original.begin(), original.end());
    EXPECT_EQ(sortedCopy, original);

    // Where rows are consistent the order is the rows'.
    NXVector<SpriteExt*> rows;
    // Here introductionPos is given positionally. Expected: (40, 30) before (100, 10) in one row,
    // then (0, 60) 30 lower, then (5, 200).
    const int places[][2] = {{100, 10}, {40, 30}, {5, 200}, {0, 60}};
    for (const auto& place : places) {
        SmartPtr<SpriteExt> item(new SpriteExt());
        item->getLuaTable()["introductionPos"] =
            run(("return {" + std::to_string(place[0]) + ", " + std::to_string(place[1]) + "}").c_str());
        held.push_back(item);
        rows.push_back(item.get());
    }
    // This is built before the sort because rows is reordered in place.
    const std::vector<SpriteExt*> expected = {rows[1], rows[0], rows[3], rows[2]};
    CorLevel::sortForIntroduction(level.get(), rows);
    EXPECT_EQ(std::vector<SpriteExt*>(rows.begin(), rows.end()), expected);
    // After sorting, rows[0] is (40, 30) and rows[1] is (100, 10), so only this direction compares
    // true.
    EXPECT_TRUE(CorLevel::compareIntroductionOrder(level.get(), rows[0], rows[1]));
    EXPECT_FALSE(CorLevel::compareIntroductionOrder(level.get(), rows[1], rows[0]));
}

} // namespace
