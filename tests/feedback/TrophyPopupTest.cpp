// The award popup: a panel that slides in from the left edge over the scene graph, holds, slides
// out and queues the next award behind it, in the application's animation tree.
#include "feedback/NodeChildren.h"
#include "level/CorLevelFixture.h"

#include "engine/app/DataGatherer.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Label.h"
#include "game/progress/CorTrophyManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

// Each test adds a 300 x 40 side panel image and a picture for trophies 11 and 3, texts for trophy
// 11 with ',' as the digit grouping symbol, and a DataGatherer on the app, so awards both show and
// record.
class TrophyPopupTest : public CorLevelTest {
protected:
    void SetUp() override
    {
        CorLevelTest::SetUp();
        // The panel's 300 px width is why a new panel starts at x = -300, just off the left edge.
        folder.write("gfx/side.png", NX2Test::makeSolidPng(300, 40, 255, 255, 255, 255));
        folder.write("gfx/picture.png", NX2Test::makeSolidPng(100, 40, 255, 0, 0, 255));
        folder.write("trophies.lua", R"(resourceList = {
            {class = "Image", id = "trophy_side", file = "gfx/side.png", sections = "trophy_scene"},
            {class = "Image", id = "trophy_11_popup_dialog", file = "gfx/picture.png", sections = "trophy_scene"},
            {class = "Image", id = "trophy_3_popup_dialog", file = "gfx/picture.png", sections = "trophy_scene"},
        })");
        resources->addResourceFile("trophies.lua");
        resources->readResourceList();
        run(R"(texts = {CTEXT_DIGIT_GROUPING_SYMBOL = ',', TEXT_TROPHY11_TITLE = 'Coins',
            TEXT_TROPHY11_DESCRIPTION_ACHIEVED = '%s of %g, %s'})");
        // The gatherer is built on the test's Lua state; installed on the app, each award adds a
        // row to its "AwardTrophy" session table.
        gatherer = std::make_shared<DataGatherer>(state);
        app->setDataGatherer(gatherer);
        trophies = player->getTrophyManager().get();
    }
    void TearDown() override
    {
        // The gatherer comes off the app before it is released and before the base fixture tears
        // down.
        app->setDataGatherer(nullptr);
        gatherer.reset();
        CorLevelTest::TearDown();
    }

    // The panels under the tree, in the order they were hung there.
    std::vector<SmartPtr<Sprite>> panels() const
    {
        std::vector<SmartPtr<Sprite>> found;
        // Only children drawn with the trophy_side image count as panels; anything else under the
        // tree is skipped.
        for (GameNode* child : childrenOf(*tree))
            if (auto* sprite = dynamic_cast<Sprite*>(child); sprite && sprite->getImage() == resources->getImage("trophy_side"))
                found.emplace_back(sprite);
        return found;
    }
    void advance(int ms)
    {
        for (; ms > 0; ms -= 10)
            frame(std::min(ms, 10));
    }
    int awardsRecorded() { return gatherer->getSessionTable("AwardTrophy").length(); }

    std::shared_ptr<DataGatherer> gatherer;
    CorTrophyManager* trophies = nullptr;
};

TEST(TrophyDescriptionTest, GoalAndCountAreGroupedEverywhere)
{
    // %g takes the goal and %s the count, both grouped: goal 10000 and count 2500 give "10,000"
    // and "2,500"; text without specifiers comes back as it was.
    EXPECT_EQ(fillTrophyDescription("%s of %g (%g, %s)", 10000, 2500), utf8string("2,500 of 10,000 (10,000, 2,500)"));
    EXPECT_EQ(fillTrophyDescription("plain", 1, 2), utf8string("plain"));
}

TEST_F(TrophyPopupTest, AnAwardSlidesItsPanelInHoldsAndSlidesOut)
{
    player->getGameStatistics().silverCoinsCollected = 1000;
    trophies->checkTrophyGoal(11, true);
    EXPECT_TRUE(trophies->isAwarded(11));
    ASSERT_EQ(awardsRecorded(), 1);
    EXPECT_EQ(gatherer->getSessionTable("AwardTrophy")[1]["value"].toLuaVar().toString(), utf8string("11"));
    // Awarded and not yet shown: what the calendar's counter shows.
    EXPECT_EQ(player->countNewTrophies(), 1);

    const auto shown = panels();
    ASSERT_EQ(shown.size(), 1u);
    const SmartPtr<Sprite> panel = shown[0];
    EXPECT_EQ(childrenOf(*tree).back(), panel.get());
    // The panel starts off-screen at -300, its own width.
    EXPECT_FLOAT_EQ(panel->getX(), -300.0f);
    ASSERT_EQ(childrenOf(*panel).size(), 3u);
    const auto* picture = dynamic_cast<Sprite*>(childrenOf(*panel)[0]);
    const auto* title = dynamic_cast<Label*>(childrenOf(*panel)[1]);
    const auto* description = dynamic_cast<Label*>(childrenOf(*panel)[2]);
    ASSERT_TRUE(picture && title && description);
    EXPECT_EQ(title->getText(), utf8string("Coins"));
    EXPECT_EQ(description->getText(), utf8string("1,000 of 1,000, 1,000"));
    EXPECT_FLOAT_EQ(description->getMaxWidth(), 240.0f);

    // Eased out: three quarters of the way at half time; a scene change does not stop it.
    advance(1000);
    // The slide runs from -300 to 100, 400 px over 2000 ms: three quarters of 400 is 300, so x =
    // -300 + 300 = 0.
    EXPECT_NEAR(panel->getX(), 0.0f, 1e-3f);
    // Pausing the scene's modifiers and showing another scene leave the panel moving, as it runs
    // in the application's tree.
    scene->getModifierRoot()->setPaused(true);
    scenes->show(SmartPtr<Scene>(new Scene(scenes.get())));
    advance(1000);
    EXPECT_FLOAT_EQ(panel->getX(), 100.0f);
    // The hold: 2000 ms more at x = 100.
    advance(2000);
    EXPECT_FLOAT_EQ(panel->getX(), 100.0f);
    advance(1000);
    // The slide out eases in: a quarter of 400 px after half of its 2000 ms gives x = 0.
    EXPECT_NEAR(panel->getX(), 100.0f - 400.0f * 0.25f, 1e-3f);
    advance(990);
    EXPECT_EQ(panel->getParent(), tree.get());
    advance(10);
    // 2000 in, 2000 held and 2000 out: the panel leaves the tree at exactly 6000 ms.
    EXPECT_EQ(panel->getParent(), nullptr);

    // A repeat award shows and records nothing.
    trophies->awardTrophy(11, true);
    EXPECT_TRUE(panels().empty());
    EXPECT_EQ(awardsRecorded(), 1);
}

TEST_F(TrophyPopupTest, AwardsTogetherQueueAndALaterOneStartsAtOnce)
{
    trophies->awardTrophy(11, true);
    trophies->awardTrophy(3, true);
    auto shown = panels();
    ASSERT_EQ(shown.size(), 2u);
    // The second panel waits: still at -300 at 6240 ms, and 1010 ms later at its eased halfway
    // point, so its slide starts at 6250 ms.
    advance(6240);
    EXPECT_FLOAT_EQ(shown[1]->getX(), -300.0f);
    EXPECT_EQ(shown[0]->getParent(), nullptr);
    advance(1010);
    EXPECT_NEAR(shown[1]->getX(), 0.0f, 1e-3f);
    // By 12750 ms both 6000 ms runs have ended, and the popup group holds nothing.
    advance(5500);
    EXPECT_TRUE(panels().empty());
    EXPECT_FALSE(trophies->getPopupGroup()->hasContents());

    // Clearing the awarded flag lets trophy 11 be awarded again; with the queue empty its panel
    // slides at once and reaches 0 after 1000 ms.
    trophies->findTrophy("TROPHY11")->setAwarded(false);
    trophies->awardTrophy(11, true);
    shown = panels();
    ASSERT_EQ(shown.size(), 1u);
    advance(1000);
    EXPECT_NEAR(shown[0]->getX(), 0.0f, 1e-3f);
}

TEST_F(TrophyPopupTest, WithoutItsPicturesOrATreeTheAwardStandsUnshown)
{
    // Trophy 5 has no picture among the resources, so it is awarded and recorded but no panel
    // appears.
    trophies->awardTrophy(5, true);
    EXPECT_TRUE(trophies->isAwarded(5));
    EXPECT_EQ(awardsRecorded(), 1);
    EXPECT_TRUE(panels().empty());

    trophies->showAwardPopup(11, nullptr);
    EXPECT_TRUE(panels().empty());
    // Without a current profile the description's numbers are 0.
    players->setCurrentPlayer(nullptr);
    // With no current player both numbers are 0, so the text reads "0 of 0, 0".
    trophies->showAwardPopup(11, tree.get());
    ASSERT_EQ(panels().size(), 1u);
    EXPECT_EQ(dynamic_cast<Label*>(childrenOf(*panels()[0])[2])->getText(), utf8string("0 of 0, 0"));
}

} // namespace
