// The credits: the column built from numbered texts, the roll and its timing, culling, the ends of
// the plain roll and of the finale with its end panel, continue's three ways on, the scaling and the
// script's finale switch.
#include "DialogFixture.h"

#include "engine/app/KeyCodes.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/app/PlatformUtils.h"
#include "engine/widgets/AnchorPoint.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ScrollNode.h"
#include "engine/widgets/ScrollPanel.h"
#include "game/dialogs/DialogCredits.h"
#include "game/level/Level.h"
#include "game/progress/EndLevelInfo.h"
#include "game/shell/SceneGame.h"
#include "game/shift/CorLevel.h"

#include <cmath>

using namespace NX2;
using namespace NX2::test;

namespace {

const char* const kCredits = R"(
dialogFadeTime = 0
doFacebook = true
facebookLikeURL = "https://www.example.com/like"
gameFinishedURL = "https://www.example.com/done"
scenes.game = { class = "SceneGame" }
scenes.calendar = { class = "CorScene" }
shifts = {}
for e = 1, 6 do
    shifts[e] = { room = "diner" }
    for s = 1, 10 do shifts[e][s] = { levels = { { "script/levels/credits_1.lua" } } } end
end
local function part(class, name) return { class = class, name = name, image = "d01_pin:calendar" } end
dialogs.credits = { class = "DialogCredits",
    preNameSpacing = 40, nameSpacing = 30, postNameSpacing = 60, postHeadSpacing = 50, startSpacing = 100,
    labelsX = 1024, allDoneLabelsX = 500,
    topHeaderSetup = { alpha = 0.5 }, headerSetup = { alpha = 0.75, maxWidth = 100 }, nameSetup = { alpha = 0.25 },
    allDoneHeaderSetup = { alpha = 0.875 },
    kader = part("Sprite", "kader"), button_like = part("Button", "button_like"),
    button_share = part("Button", "button_share"), button_continue = part("Button", "button_continue"),
    facebook_post = part("Sprite", "facebook_post"),
    components = {
        { class = "ScrollPanel", name = "labels" },
        { class = "Sprite", name = "logo", image = "d01_pin:calendar" },
        { class = "Label", name = "version" },
    } }
texts.TEXT_CREDITS_THANKS_1 = "Thanks"
texts.TEXT_CREDITS_THANKS_2 = "The end"
)";

class DialogCreditsTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        write("script/levels/credits_1.lua", "levelDesc = { class = 'CorLevel', name = 'shift' }");
        write("script/levels/endscene_1.lua", "levelDesc = { class = 'CorLevel', name = 'endscene' }");
        // Every printable character 10 units wide and 10 high.
        std::string chars;
        for (int c = 32; c < 127; ++c)
            chars += "{c = " + std::to_string(c) + ", width = 10, sw = 10, sh = 10},";
        write("fonts/atlas.png", NX2Test::makeSolidPng(64, 32, 255, 255, 255, 255));
        write("fonts/f.lua", "return {image = {file = 'atlas.png'}, chars = {" + chars + "}}");
    }

    void TearDown() override
    {
        credits = nullptr;
        setLogHook(nullptr);
        setLaunchHook(nullptr);
        DialogTest::TearDown();
    }

    void openGame(const std::string& more = "")
    {
        open(std::string(kCredits) + more);
        write("script/font_resources.lua",
              "resourceList = { { class = 'Font', id = 'font_iphone_big', file = 'fonts/f.lua', sections = 'default' } }");
        app->getResourceManager()->addResourceFile("script/font_resources.lua");
        app->getResourceManager()->readResourceList();
        setLogHook([this](const utf8string& line) { logged += line.str(); });
    }

    // The credits made and opened in the current scene.
    DialogCredits* show(bool finale = false)
    {
        const SmartPtr<Scene> current = manager->getCurrentScene();
        const SmartPtr<Dialog> made = current->createDialog("credits");
        credits = SmartPtr<DialogCredits>(dynamic_cast<DialogCredits*>(made.get()));
        EXPECT_NE(credits, nullptr);
        if (!credits)
            return nullptr;
        if (finale)
            credits->makeFinaleCreditsDialog();
        current->openDialog(made);
        return credits.get();
    }

    float fraction() const { return credits->getLabelsPanel()->getScrollFractionY(); }

    // Ticks of ms until the roll rests at its end (at most limit); answers the ticks.
    int rollToTheEnd(int ms, int limit = 100000)
    {
        int ticks = 0;
        while (fraction() < 1.0f && ticks < limit) {
            credits->tick(ms);
            ++ticks;
        }
        return ticks;
    }

    bool isOpen(const char* name) const { return manager->getCurrentScene()->hasDialog(name); }
    std::string pendingName() const
    {
        const SmartPtr<Scene> pending = manager->getPendingScene();
        return pending ? pending->getName().str() : std::string();
    }

    SmartPtr<DialogCredits> credits;
    std::string logged;
};

} // namespace

// Header keys 2, 5 and 6 with gaps before and between; names 0, 2 and 49 (50 is never looked for);
// header 5 wraps to three lines and has no names. Every label is placed, set up and anchored as
// the column asks, the thanks follow a quarter and a whole screen lower, and the scroll area ends
// with the last label.
TEST_F(DialogCreditsTest, TheColumnFollowsTheNumberedTextsAndTheirSpacings)
{
    openGame(R"(
texts.TEXT_CREDITS2 = "Cooks"
texts.TEXT_CREDITS2_0 = "Ann" texts.TEXT_CREDITS2_2 = "Bob" texts.TEXT_CREDITS2_49 = "Cy" texts.TEXT_CREDITS2_50 = "No"
texts.TEXT_CREDITS5 = "aaaaaaaa bbbbbbbb cccccccc"
texts.TEXT_CREDITS6 = "Last"
texts.TEXT_CREDITS50 = "Never"
dialogs.credits.noClickDelay = 300
)");
    DialogCredits* shown = show();
    ASSERT_NE(shown, nullptr);
    const struct {
        const char* text;
        float y;
        int anchor;
        float alpha;
    } expected[] = {
        {"Cooks", 1636, AnchorPoint::TOP, 0.75f},      {"Ann", 1676, AnchorPoint::TOP, 0.25f},
        {"Bob", 1706, AnchorPoint::TOP, 0.25f},        {"Cy", 1736, AnchorPoint::TOP, 0.25f},
        {"aaaaaaaa bbbbbbbb cccccccc", 1796, AnchorPoint::TOP, 0.75f},
        {"Last", 1946, AnchorPoint::TOP, 0.75f},       {"Thanks", 2380, AnchorPoint::CENTER, 0.75f},
        {"The end", 3916, AnchorPoint::CENTER, 0.75f},
    };
    const auto& labels = shown->getLabels();
    ASSERT_EQ(labels.size(), std::size(expected));
    Sprite* area = shown->getLabelsPanel()->getScrollArea();
    for (size_t i = 0; i < labels.size(); ++i) {
        const Label& label = *labels[i];
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(label.getText(), expected[i].text);
        EXPECT_FLOAT_EQ(label.getY(), expected[i].y);
        EXPECT_FLOAT_EQ(label.getX(), 1024.0f);
        EXPECT_EQ(label.getAnchor().type, expected[i].anchor);
        EXPECT_FLOAT_EQ(label.getFullColor().alpha, expected[i].alpha);
        EXPECT_EQ(label.getAlign(), expected[i].anchor == AnchorPoint::TOP ? Label::ALIGN_CENTER : Label::ALIGN_LEFT);
        EXPECT_FALSE(label.hasFlag(GraphicsSettings::ROUND_POS));
        EXPECT_EQ(label.getParent(), area);
    }
    EXPECT_EQ(labels[4]->getLineCount(), 3);
    EXPECT_FLOAT_EQ(labels[0]->getMaxWidth(), 100.0f);
    EXPECT_FLOAT_EQ(labels[1]->getMaxWidth(), 1998.0f);
    const Label& last = *labels.back();
    EXPECT_FLOAT_EQ(area->getSize().y, 3916.0f + std::floor(last.getBounds().height * last.getScale().y));
    EXPECT_FLOAT_EQ(area->getSize().x, 2048.0f);
    EXPECT_FLOAT_EQ(shown->getLabelsPanel()->getSize().x, 2048.0f);
    EXPECT_FLOAT_EQ(shown->getLabelsPanel()->getSize().y, 1536.0f);

    EXPECT_FLOAT_EQ(shown->findChild<Sprite>("logo")->getX(), 1024.0f);
    EXPECT_EQ(shown->findChild<Label>("version")->getText(), getExecutableVersion());
    EXPECT_EQ(shown->getLastChild(), shown->getEndPanel());
    EXPECT_FLOAT_EQ(shown->getEndPanel()->getY(), 768.0f);
    EXPECT_EQ(shown->getNoClickDelay(), 300);
    // Shown at once and taking input: the credits do not fade in.
    EXPECT_FLOAT_EQ(shown->getFullColor().alpha, 1.0f);
    EXPECT_TRUE(shown->isChildrenInputActive());
}

// Header 1 alone takes the top set-up; a finished game outside a level takes the "allDone" keys
// (a missing "allDone" set-up leaves the label as built); inside a level the plain keys hold.
TEST_F(DialogCreditsTest, TheTopHeaderAndTheFinishedGamesKeys)
{
    profiles = "{ class = 'CorPlayer', _name = 'Ann', _unlockedEpisode = 7, _unlockedShift = 1 }";
    openGame("texts.TEXT_CREDITS0 = 'Zero' texts.TEXT_CREDITS1 = 'One'");
    DialogCredits* shown = show();
    ASSERT_NE(shown, nullptr);
    ASSERT_GE(shown->getLabels().size(), 2u);
    EXPECT_FLOAT_EQ(shown->getLabels()[0]->getX(), 500.0f);
    EXPECT_FLOAT_EQ(shown->getLabels()[0]->getFullColor().alpha, 0.875f);
    EXPECT_FLOAT_EQ(shown->getLabels()[1]->getFullColor().alpha, 1.0f);
    EXPECT_FLOAT_EQ(shown->findChild<Sprite>("logo")->getX(), 500.0f);

    player()->setCurrentLevel(1, 1, 1);
    enter("game");
    ASSERT_NE(Level::getLevelPtr(), nullptr);
    shown = show();
    ASSERT_NE(shown, nullptr);
    EXPECT_FLOAT_EQ(shown->getLabels()[0]->getX(), 1024.0f);
    EXPECT_FLOAT_EQ(shown->getLabels()[0]->getFullColor().alpha, 0.75f);
    EXPECT_FLOAT_EQ(shown->getLabels()[1]->getFullColor().alpha, 0.5f);
}

// A description asking for whole-pixel positions gets them back in show's layout (a jerky roll,
// as asked).
TEST_F(DialogCreditsTest, RoundedPositionsComeBackWhenTheDescriptionAsks)
{
    openGame("dialogs.credits.roundAllPositions = true");
    DialogCredits* shown = show();
    ASSERT_NE(shown, nullptr);
    for (const SmartPtr<Label>& label : shown->getLabels())
        EXPECT_TRUE(label->hasFlag(GraphicsSettings::ROUND_POS));
}

// With 16 ms frames and a start delay of 1500 the column stands for 93 frames and moves in the
// 94th; it then rests at its end after 50 seconds of rolling, whatever its length. A held button
// stops it.
TEST_F(DialogCreditsTest, TheRollStartsAfterItsDelayAndTakesFiftySecondsAtAnyLength)
{
    openGame("dialogs.credits.startDelay = 1500");
    for (const int names : {0, 40}) {
        SCOPED_TRACE(names);
        for (int j = 0; j < names; ++j)
            run("texts.TEXT_CREDITS0 = 'Cast' texts['TEXT_CREDITS0_" + std::to_string(j) + "'] = 'Name'");
        DialogCredits* shown = show();
        ASSERT_NE(shown, nullptr);
        Sprite* area = shown->getLabelsPanel()->getScrollArea();
        const float start = area->getY();
        for (int frame = 1; frame <= 93; ++frame)
            shown->tick(16);
        EXPECT_FLOAT_EQ(area->getY(), start);
        shown->tick(16);
        EXPECT_LT(area->getY(), start);
        const int rolled = 1 + rollToTheEnd(16);
        EXPECT_NEAR(rolled * 16, 50000, 16);
        EXPECT_FLOAT_EQ(fraction(), 1.0f);
        shown->removeFromScene();
    }

    DialogCredits* held = show();
    ASSERT_NE(held, nullptr);
    for (int frame = 0; frame < 200; ++frame)
        held->tick(16);
    ScrollNode* drag = held->getLabelsPanel()->getScrollNode();
    ASSERT_NE(drag, nullptr);
    MouseMessageData press;
    press.x = 1024.0f;
    press.y = 700.0f;
    drag->onMouseLeftDown(&press);
    ASSERT_TRUE(drag->isHeld());
    const float before = fraction();
    held->tick(16);
    held->tick(16);
    EXPECT_FLOAT_EQ(fraction(), before);
    drag->onMouseLeftUp(&press);
    held->tick(16);
    EXPECT_GT(fraction(), before);
}

// Labels more than 10 units outside the screen are hidden every frame; those on it are shown.
TEST_F(DialogCreditsTest, LabelsOffTheScreenAreHidden)
{
    openGame("dialogs.credits.startSpacing = -1036 texts.TEXT_CREDITS0 = 'Cast'");
    DialogCredits* shown = show();
    ASSERT_NE(shown, nullptr);
    const auto& labels = shown->getLabels();
    ASSERT_EQ(labels.size(), 3u);
    shown->tick(0);
    EXPECT_TRUE(labels[0]->isVisible());  // at y 500
    EXPECT_TRUE(labels[1]->isVisible());  // centred at 934
    EXPECT_FALSE(labels[2]->isVisible()); // centred at 2470
    // Lines off screen are not ticked either.
    EXPECT_FALSE(labels[0]->isSuspended());
    EXPECT_TRUE(labels[2]->isSuspended());
    // Rolled until the header's bottom is 5 units above the screen: still drawn; 15: not.
    Sprite* area = shown->getLabelsPanel()->getScrollArea();
    const float height = labels[0]->getBounds().height * labels[0]->getScale().y;
    area->setY(-500.0f - height + 5.0f);
    shown->tick(0);
    EXPECT_TRUE(labels[0]->isVisible());
    area->setY(-500.0f - height - 15.0f);
    shown->tick(0);
    EXPECT_FALSE(labels[0]->isVisible());
}

// A long roll found by searching its column shows exactly the lines each label's own bounds put on
// the screen, at every place the roll passes, back up again (a drag), turned, and after a line was
// moved above the others (the search gives way to the walk over every label).
TEST_F(DialogCreditsTest, TheShownLinesAreTheLinesOnTheScreenWhereverTheRollStands)
{
    openGame("dialogs.credits.startSpacing = 0 "
             "for i = 0, 9 do texts['TEXT_CREDITS' .. i] = 'Department of long names ' .. i "
             "for j = 0, 19 do texts['TEXT_CREDITS' .. i .. '_' .. j] = 'Name ' .. j end end");
    DialogCredits* shown = show();
    ASSERT_NE(shown, nullptr);
    const auto& labels = shown->getLabels();
    ASSERT_GT(labels.size(), 200u);
    Sprite* area = shown->getLabelsPanel()->getScrollArea();
    const float screenHeight = app->getGameWindow()->getUnitHeight();
    auto expectOnlyTheLinesOnScreen = [&](const char* where) {
        SCOPED_TRACE(where);
        Matrix3x3 toScreen;
        area->getLocalToGlobalMatrix(toScreen, nullptr, true);
        int mismatches = 0;
        int onScreen = 0;
        for (const SmartPtr<Label>& label : labels) {
            const Box_t<float> box = label->getBoundsIn(toScreen);
            const bool expected = box.bottom > -10.0f && box.top < screenHeight + 10.0f;
            onScreen += expected;
            mismatches += label->isVisible() != expected || label->isSuspended() == expected;
        }
        EXPECT_GT(onScreen, 0);
        EXPECT_EQ(mismatches, 0);
    };
    const float start = area->getY();
    for (const float y : {0.0f, -700.0f, -2500.0f, -2512.5f, -6000.0f, -9000.0f, -3000.0f, -10.0f}) {
        area->setY(start + y);
        shown->tick(0);
        expectOnlyTheLinesOnScreen(std::to_string(y).c_str());
    }
    area->setRotation(0.3f);
    area->setY(start - 4000.0f);
    shown->tick(0);
    expectOnlyTheLinesOnScreen("turned");
    area->setRotation(0.0f);
    shown->tick(0);
    expectOnlyTheLinesOnScreen("straight again");
    labels[150]->setY(labels[10]->getY());
    shown->layout();
    area->setY(screenHeight * 0.5f - labels[10]->getY());
    shown->tick(0);
    expectOnlyTheLinesOnScreen("a line moved out of the column's order");
}

// The plain roll: a click closes it, but not while its click delay runs; with an end delay it closes
// that long after reaching its end; with none it stays at its end until clicked away (or Escape).
TEST_F(DialogCreditsTest, ThePlainRollsEnds)
{
    openGame();
    const struct {
        int noClickDelay;
        int endDelay;
        bool clickCloses;
        bool endCloses;
    } cases[] = {{0, 0, true, false}, {0, 500, true, true}, {100, 500, false, true}, {100, 0, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.noClickDelay) + " " + std::to_string(c.endDelay));
        run("dialogs.credits.noClickDelay = " + std::to_string(c.noClickDelay) +
            " dialogs.credits.endDelay = " + std::to_string(c.endDelay));
        DialogCredits* shown = show();
        ASSERT_NE(shown, nullptr);
        MouseMessageData release;
        EXPECT_TRUE(shown->onMouseLeftUp(&release));
        frames(2, 16);
        EXPECT_EQ(isOpen("credits"), !c.clickCloses);
        if (c.clickCloses) {
            // A fresh one to see its end.
            shown = show();
            ASSERT_NE(shown, nullptr);
        }
        rollToTheEnd(1000);
        if (c.endDelay > 0) {
            shown->tick(c.endDelay - 1);
            EXPECT_FALSE(shown->hasEnded());
            shown->tick(1);
        }
        shown->tick(16);
        EXPECT_EQ(shown->hasEnded(), c.endCloses);
        frames(2, 16);
        EXPECT_EQ(isOpen("credits"), !c.endCloses);
        if (!c.endCloses) {
            // The click delay long run out: Escape closes it as a click would.
            KeyboardMessageData escape;
            escape.key = KEY_ESCAPE;
            EXPECT_TRUE(shown->onKeyDown(&escape));
            frames(2, 16);
            EXPECT_FALSE(isOpen("credits"));
        }
        manager->getCurrentScene()->removeAllDialogs();
        frames(1, 16);
    }
}

// The finale ignores clicks; at its end the column fades out as the end panel (frame, like, share,
// continue, post) fades in over 500 ms, and then the column leaves. Without the social features the
// like and share buttons are left out. Its end comes even without an end delay.
TEST_F(DialogCreditsTest, TheFinaleEndsInItsEndPanel)
{
    openGame();
    for (const bool social : {true, false}) {
        SCOPED_TRACE(social);
        run(std::string("doFacebook = ") + (social ? "true" : "false"));
        DialogCredits* shown = show(true);
        ASSERT_NE(shown, nullptr);
        MouseMessageData release;
        EXPECT_TRUE(shown->onMouseLeftUp(&release));
        frames(2, 16);
        EXPECT_TRUE(isOpen("credits"));
        rollToTheEnd(1000);
        shown->tick(16);
        ASSERT_TRUE(shown->hasEnded());
        std::vector<std::string> parts;
        for (GameNode* child = shown->getEndPanel()->getFirstChild(); child; child = child->getSibling())
            parts.push_back(child->getName().str());
        const std::vector<std::string> expected =
            social ? std::vector<std::string>{"kader", "button_like", "button_share", "button_continue", "facebook_post"}
                   : std::vector<std::string>{"kader", "button_continue", "facebook_post"};
        EXPECT_EQ(parts, expected);
        EXPECT_FLOAT_EQ(shown->getEndPanel()->getFullColor().alpha, 0.0f);
        EXPECT_FALSE(shown->getLabelsPanel()->isSelfInputActive());
        frames(16, 16);
        EXPECT_NEAR(shown->getEndPanel()->getFullColor().alpha, 0.5f, 0.05f);
        frames(20, 16);
        EXPECT_FLOAT_EQ(shown->getEndPanel()->getFullColor().alpha, 1.0f);
        EXPECT_EQ(shown->getLabelsPanel()->getParent(), nullptr) << "the column has left the tree";
        EXPECT_TRUE(isOpen("credits"));
        manager->getCurrentScene()->removeAllDialogs();
        frames(1, 16);
    }
}

// Like and share swap the continue button's first look and open their links; the dialog stays.
TEST_F(DialogCreditsTest, LikeAndShareOpenTheirLinks)
{
    openGame("dialogs.credits.button_continue.image = 'mark:scoredialog'");
    DialogCredits* shown = show(true);
    ASSERT_NE(shown, nullptr);
    rollToTheEnd(1000);
    shown->tick(16);
    std::vector<std::string> launched;
    setLaunchHook([&launched](const std::vector<std::string>& argv) {
        launched.push_back(argv.back());
        return true;
    });
    auto* continueButton = shown->findChild<Button>("button_continue");
    ASSERT_NE(continueButton, nullptr);
    EXPECT_NE(continueButton->getImage(), app->getResourceManager()->getImage("button_continue:default"));
    for (const char* name : {"button_like", "button_share"}) {
        auto* button = shown->findChild<Button>(name);
        ASSERT_NE(button, nullptr) << name;
        button->callLuaHandler("onClick");
    }
    EXPECT_EQ(continueButton->getImage(), app->getResourceManager()->getImage("button_continue:default"));
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0].rfind("https://www.example.com/like?ac=like&", 0), 0u) << launched[0];
    EXPECT_NE(launched[0].find("&id=corvellan&"), std::string::npos) << launched[0];
    EXPECT_EQ(launched[1].rfind("https://www.example.com/done?ac=fbpost&", 0), 0u) << launched[1];
    EXPECT_NE(launched[1].find("&id=gamefinished&"), std::string::npos) << launched[1];
    frames(2, 16);
    EXPECT_TRUE(isOpen("credits"));
}

// Missing layout parts and end-panel descriptions that make nothing or another type are logged and
// skipped; a finale without a roll goes straight to its end panel.
TEST_F(DialogCreditsTest, MissingPartsAreSkippedAndAFinaleWithoutARollEndsAtOnce)
{
    openGame(R"(
dialogs.credits.components = {}
dialogs.credits.button_like = { class = "Sprite", name = "not_a_button" }
dialogs.credits.facebook_post = nil
)");
    DialogCredits* shown = show(true);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getLabelsPanel(), nullptr);
    EXPECT_TRUE(shown->getLabels().empty());
    EXPECT_TRUE(shown->hasEnded());
    std::vector<std::string> parts;
    for (GameNode* child = shown->getEndPanel()->getFirstChild(); child; child = child->getSibling())
        parts.push_back(child->getName().str());
    EXPECT_EQ(parts, (std::vector<std::string>{"kader", "button_share", "button_continue"}));
    for (const char* part : {"\"labels\"", "\"logo\"", "\"button_like\" makes no button", "\"facebook_post\" makes no sprite"})
        EXPECT_NE(logged.find(part), std::string::npos) << part;
    shown->tick(16);
    frames(40, 16);
    EXPECT_FLOAT_EQ(shown->getEndPanel()->getFullColor().alpha, 1.0f);
}

// Continue after the last shift of episode 5 inside the game scene: the level's animations are
// finished, the end scene is loaded there and marked; outside the game scene the calendar follows;
// after episode 6 or without a result the main menu. The dialog closes in every case.
TEST_F(DialogCreditsTest, ContinueLeadsOnByTheLastShiftsResult)
{
    openGame();
    const struct {
        int episode; // 0: no result
        bool inGame;
        const char* next;
    } cases[] = {{5, true, ""}, {5, false, "calendar"}, {6, true, "selection"}, {0, false, "selection"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.episode) + (c.inGame ? " in the game" : " elsewhere"));
        manager->setPendingScene(SmartPtr<Scene>());
        player()->setCurrentLevel(5, 10, 1);
        SceneGame* game = nullptr;
        if (c.inGame) {
            game = dynamic_cast<SceneGame*>(enter("game").get());
            ASSERT_NE(game, nullptr);
        } else {
            enter("egg");
        }
        player()->setEndLevelInfo(c.episode ? std::make_shared<EndLevelInfo>(EndLevelInfo{.episode = c.episode,
                                                                                       .shift = 10, .won = true})
                                            : nullptr);
        DialogCredits* shown = show(true);
        ASSERT_NE(shown, nullptr);
        rollToTheEnd(1000);
        shown->tick(16);
        auto* button = shown->findChild<Button>("button_continue");
        ASSERT_NE(button, nullptr);
        button->getCallback().toLuaVar().call(button->getLuaTable(), 1);
        EXPECT_EQ(pendingName(), c.next);
        if (c.inGame && c.episode == 5) {
            EXPECT_TRUE(game->finaleRunning);
            ASSERT_NE(game->getLevel(), nullptr);
            EXPECT_EQ(game->getLevel()->getName(), "endscene");
            EXPECT_EQ(player()->getLevelScriptPath(), "script/levels/endscene_1.lua");
        } else if (game) {
            EXPECT_FALSE(game->finaleRunning);
        }
        credits = nullptr;
        frames(2, 16);
        EXPECT_FALSE(isOpen("credits"));
    }
}

// Over the main menu the dialog keeps its own scale; over any other scene it is scaled to the
// screen's width and centred vertically.
TEST_F(DialogCreditsTest, OnlyTheMainMenuKeepsTheDialogsScale)
{
    openGame("dialogs.credits.image = 'bar:scoredialog'");
    DialogCredits* shown = show();
    ASSERT_NE(shown, nullptr);
    EXPECT_FLOAT_EQ(shown->getScale().x, 2048.0f / 800.0f);
    EXPECT_FLOAT_EQ(shown->getScale().y, 2048.0f / 800.0f);
    EXPECT_FLOAT_EQ(shown->getY(), (1536.0f - 40.0f * 2048.0f / 800.0f) * 0.5f);

    enter("selection");
    shown = show();
    ASSERT_NE(shown, nullptr);
    EXPECT_FLOAT_EQ(shown->getScale().x, 1.0f);
}

// Scripts make any credits dialog the finale through its own table; the method reaches nothing
// through another table or none.
TEST_F(DialogCreditsTest, ScriptsMakeTheFinaleOnlyThroughTheDialogItself)
{
    openGame();
    const SmartPtr<Dialog> made = scene->createDialog("credits");
    auto* first = dynamic_cast<DialogCredits*>(made.get());
    const SmartPtr<Dialog> other = scene->createDialog("credits");
    auto* second = dynamic_cast<DialogCredits*>(other.get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    app->getLuaGlobal("first") = first->getLuaTable();
    app->getLuaGlobal("plain") = scene->getLuaTable();
    run("local f = first.makeFinaleCreditsDialog\n"
        "pcall(f, {}) pcall(f, nil) pcall(f, plain) pcall(f, 3)\n"
        "result = 1");
    EXPECT_FALSE(first->getIsFinale());
    EXPECT_FALSE(second->getIsFinale());
    run("first:makeFinaleCreditsDialog() result = 2");
    EXPECT_TRUE(first->getIsFinale());
    EXPECT_FALSE(second->getIsFinale());
}
