// Queued tips opening in the running game: one bubble a frame, in the order queued, with its
// header and text, placed beside its target (or under the level overlay when the target went),
// told to the scene and sounded; the arrows hide meanwhile and the settings' switch holds them.
#include "DialogFixture.h"

#include "engine/app/GameSettings.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DialogHint.h"
#include "game/feedback/Hints.h"
#include "game/level/Layer.h"
#include "game/objects/Object.h"
#include "game/shell/SceneGame.h"
#include "game/shift/CorLevel.h"

#include <array>

using namespace NX2;
using namespace NX2::test;

namespace {

const char* const kTips = R"(
dialogFadeTime = 0
texts.HINT_HEAD = "Tip"
texts.HINT_HEAD2 = "Did you know"
texts.HINT_stove = "The stove cooks"
texts.HINT_sink = "The sink washes"
scenes.game = { class = "SceneGame", handleCommand = function(self, command) table.insert(commands, command) end }
commands = {}
shifts = {}
for e = 1, 6 do
    shifts[e] = { room = "diner" }
    for s = 1, 10 do shifts[e][s] = { levels = { { "script/levels/tips_1.lua" } } } end
end
dialogs.hint = { class = "DialogHint", name = "DIALOG_HINT", minWidth = 400, minHeight = 200,
    painter = { class = "DialogPainter", section = "hint",
        images = { "tl", "t", "tr", "l", "c", "r", "bl", "b", "br" } },
    components = {
        { class = "Label", name = "TIP_HEADER", y = 20 },
        { class = "Label", name = "TIP_TEXT", y = 60 },
        { class = "Button", name = "button_ok", image = "d01_pin:calendar", y = 150 },
    } }
)";

class HintOpeningTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        write("script/levels/tips_1.lua", "levelDesc = { class = 'CorLevel', name = 'tips' }");
        write("script/tip_sounds.lua", "resourceList = { { class = 'Sound', id = 'SOUND_HINT_OPEN', "
                                       "sections = 'sound', file = 'sfx/tone.wav' } }");
    }

    void TearDown() override
    {
        objects.clear();
        DialogTest::TearDown();
    }

    // The game scene at episode 2 (no choice tutorial) with its level running.
    void play()
    {
        open(kTips);
        app->getResourceManager()->addResourceFile("script/tip_sounds.lua");
        app->getResourceManager()->readResourceList();
        player()->setCurrentLevel(2, 1, 1);
        scene = enter("game");
        game = dynamic_cast<SceneGame*>(scene.get());
        ASSERT_NE(game, nullptr);
        level = game->getLevel();
        ASSERT_NE(level, nullptr);
        level->shiftState = CorLevel::SHIFT_RUNNING;
        hints = level->getHints();
        ASSERT_NE(hints, nullptr);
    }

    // An object of the level at (x, y), with script fields.
    Object* object(const char* name, float x, float y, const std::string& fields = "")
    {
        const std::string code = "result = { class = 'Object', name = '" + std::string(name) +
                                 "', image = 'd01_pin:calendar', x = " + std::to_string(x) +
                                 ", y = " + std::to_string(y) + ", " + fields + " }";
        SmartPtr<Object> made = SmartPtr<Object>::dynamicCast(app->getObjectFactory()->create(run(code)));
        EXPECT_TRUE(made);
        level->getGameLayer()->addChildRef(made);
        objects.push_back(made);
        return made.get();
    }

    std::vector<DialogHint*> openTips() const
    {
        std::vector<DialogHint*> tips;
        for (const SmartPtr<Dialog>& dialog : scene->getDialogs()) {
            if (auto* tip = dynamic_cast<DialogHint*>(dialog.get()))
                tips.push_back(tip);
        }
        return tips;
    }

    int commandCount(const char* command)
    {
        return run(std::string("result = 0 for _, c in ipairs(commands) do if c == '") + command +
                   "' then result = result + 1 end end")
            .toInt();
    }

    SceneGame* game = nullptr;
    CorLevel* level = nullptr;
    Hints* hints = nullptr;
    std::vector<SmartPtr<Object>> objects;
};

} // namespace

// Two tips queued in one frame open one a frame in the order queued, each with its header and
// text; the first opening hides the shown arrow, the scene's handler hears each id and each plays
// the opening sound. An empty id opens without text.
TEST_F(HintOpeningTest, QueuedTipsOpenOneAFrameInTheirOrder)
{
    play();
    Object* stove = object("stove", 300, 400, "needsHintArrow = function() return true end, hintArrowId = 'mouse'");
    Object* sink = object("sink", 900, 400);
    frames(1, 16);
    ASSERT_NE(hints->getCurrentArrow(), nullptr);
    const SmartPtr<SpriteExt> arrow = hints->getCurrentArrow()->sprite;
    ASSERT_TRUE(arrow);

    ASSERT_TRUE(hints->addHintDialog("stove", stove, 319, 8));
    ASSERT_TRUE(hints->addHintDialog("sink", sink, 318, 8));
    ASSERT_TRUE(hints->addHintDialog("", sink, 318, 8));
    frames(1, 16);
    std::vector<DialogHint*> tips = openTips();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0]->getHintId(), "stove");
    EXPECT_EQ(tips[0]->getFlags(), 319u);
    EXPECT_EQ(tips[0]->getHeaderLabel()->getText(), "Tip");
    EXPECT_EQ(tips[0]->getTextLabel()->getText(), "The stove cooks");
    EXPECT_FALSE(tips[0]->isModal());
    EXPECT_EQ(hints->getCurrentArrow(), nullptr);
    EXPECT_EQ(commandCount("stove"), 1);
    EXPECT_EQ(played("SOUND_HINT_OPEN"), 1);
    EXPECT_EQ(hints->getPendingDialogs().size(), 2u);

    // The open tip pauses the level: the next waits until it closes.
    frames(2, 16);
    EXPECT_EQ(openTips().size(), 1u);
    tips[0]->close();
    frames(3, 16);
    tips = openTips();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0]->getHintId(), "sink");
    EXPECT_EQ(tips[0]->getHeaderLabel()->getText(), "Did you know");
    EXPECT_EQ(tips[0]->getTextLabel()->getText(), "The sink washes");
    EXPECT_FALSE(player()->mayShowHint("sink"));
    tips[0]->close();
    frames(3, 16);
    tips = openTips();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0]->getHintId(), "");
    EXPECT_EQ(tips[0]->getTextLabel()->getText(), "");
    EXPECT_EQ(played("SOUND_HINT_OPEN"), 3);

    // The hidden arrow shrinks away on the level's animations once nothing pauses them.
    tips[0]->close();
    frames(30, 16);
    EXPECT_TRUE(arrow->isObsolete() || !arrow->getParent());
}

// A target that goes before its tip opens leaves the tip at its own position under the level
// overlay. A live target in a node of its own inside the level takes the tip under the overlay too,
// drawn after the whole level (its balloon layer included), with its arrow at the target's point;
// a target in a node outside the level takes the tip under that node.
TEST_F(HintOpeningTest, ATipStandsOverTheWholeLevelUnderTheOverlay)
{
    play();
    SmartPtr<Sprite> holder(new Sprite());
    holder->setLocation(100, 100);
    level->getTopLayer()->addChildRef(SmartPtr<GameNode>(holder.get()));
    SmartPtr<Sprite> inHolder(new Sprite(app->getResourceManager()->getImage("d01_pin:calendar"), 20, 30));
    holder->addChildRef(SmartPtr<GameNode>(inHolder.get()));
    {
        Object* gone = object("gone", 500, 500);
        ASSERT_TRUE(hints->addHintDialog("gone", {WeakRef<GameNode>(gone)}, gone, 318, 8, {50.0f, 60.0f}, nullptr));
        gone->setObsolete(true);
        objects.clear();
        GameTree::purgeObsolete(level);
    }
    frames(1, 16);
    std::vector<DialogHint*> tips = openTips();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0]->getParent(), game->getLevelOverlay());
    tips[0]->close();
    frames(3, 16);

    ASSERT_TRUE(hints->addHintDialog("held", inHolder.get(), 318, 8));
    frames(1, 16);
    tips = openTips();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0]->getParent(), game->getLevelOverlay());
    EXPECT_EQ(level->getSibling(), game->getLevelOverlay()) << "the overlay is drawn after the level";
    const PointF arrowTip = tips[0]->toGlobal(0.0f, 0.0f);
    const PointF point = inHolder->toGlobal(0.0f, 0.0f);
    EXPECT_NEAR(arrowTip.x, point.x, 0.01f);
    EXPECT_NEAR(arrowTip.y, point.y, 0.01f);
    tips[0]->close();
    frames(3, 16);

    SmartPtr<Sprite> outside(new Sprite());
    outside->setLocation(100, 100);
    scene->addChildRef(SmartPtr<GameNode>(outside.get()));
    SmartPtr<Sprite> inOutside(new Sprite(app->getResourceManager()->getImage("d01_pin:calendar"), 20, 30));
    outside->addChildRef(SmartPtr<GameNode>(inOutside.get()));
    ASSERT_TRUE(hints->addHintDialog("outside", inOutside.get(), 318, 8));
    frames(1, 16);
    tips = openTips();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0]->getParent(), outside.get());
}

// A tip that names more than its target ("clearOf") takes the first corner at the target's point
// that leaves what it names in view; with nothing in the way it keeps the corner the point's place
// on the screen gives it.
TEST_F(HintOpeningTest, ATipStandsClearOfWhatItNames)
{
    play();
    Object* guest = object("guest", 300, 400);
    Object* pot = object("pot", 400, 500);
    Object* far = object("far", 1800, 1400);
    const auto place = [this](const char* clearOf) {
        return run(std::string("local guest = level:getObject('guest') result = hints:placeDialog({ id = 'stove', "
                               "subject = guest, target = guest, showButton = true, clearOf = ") +
                   clearOf + " })")
            .isTrue();
    };
    const auto area = [](const Sprite& sprite) {
        const PointF a = sprite.toGlobal(0.0f, 0.0f);
        const PointF b = sprite.toGlobal(sprite.getSize().x, sprite.getSize().y);
        return std::array<float, 4>{a.x, a.y, b.x, b.y};
    };
    const auto covers = [&](const Sprite& bubble, const Sprite& thing) {
        const auto b = area(bubble), t = area(thing);
        return b[0] < t[2] && t[0] < b[2] && b[1] < t[3] && t[1] < b[3];
    };

    ASSERT_TRUE(place("{ level:getObject('far') }"));
    frames(1, 16);
    std::vector<DialogHint*> tips = openTips();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_TRUE(covers(*tips[0], *pot)) << "below and right of the guest's middle, over the pot";
    EXPECT_FALSE(covers(*tips[0], *far));
    const PointF middle = guest->toGlobal(20.0f, 20.0f);
    EXPECT_NEAR(tips[0]->toGlobal(0.0f, 0.0f).x, middle.x, 0.01f);
    EXPECT_NEAR(tips[0]->toGlobal(0.0f, 0.0f).y, middle.y, 0.01f);
    tips[0]->close();
    frames(3, 16);
    player()->removeNeverShowHint("stove");

    ASSERT_TRUE(place("level:getObject('pot')"));
    frames(1, 16);
    tips = openTips();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_FALSE(covers(*tips[0], *pot)) << "the pot stays in view";
    EXPECT_FALSE(tips[0]->isAutoCenter());
    // Above the point now, its arrow still on the guest's middle.
    const PointF bottomLeft = tips[0]->toGlobal(0.0f, tips[0]->getSize().y);
    EXPECT_NEAR(bottomLeft.x, middle.x, 0.01f);
    EXPECT_NEAR(bottomLeft.y, middle.y, 0.01f);
}

// With hints switched off in the settings nothing opens and no arrow shows; switched on, the
// queued tip opens.
TEST_F(HintOpeningTest, TheSettingsSwitchHoldsTipsAndArrows)
{
    moreEntries = "  { name = \"SettingsManager\" },\n";
    play();
    object("stove", 300, 400, "needsHintArrow = function() return true end, hintArrowId = 'mouse'");
    GameSettings* settings = app->getGameSettings();
    ASSERT_NE(settings, nullptr);
    writeUseHints(*settings, false);
    ASSERT_TRUE(hints->addHintDialog("stove", objects[0].get(), 319, 8));
    frames(3, 16);
    EXPECT_TRUE(openTips().empty());
    EXPECT_EQ(hints->getCurrentArrow(), nullptr);
    writeUseHints(*settings, true);
    frames(1, 16);
    EXPECT_EQ(openTips().size(), 1u);
}

// A dialog table whose "hint" makes no tip bubble drops the tip instead of opening anything.
TEST_F(HintOpeningTest, ATipWithoutABubbleIsDropped)
{
    play();
    run("dialogs.hint = { class = 'Dialog' }");
    ASSERT_TRUE(hints->addHintDialog("stove", object("stove", 300, 400), 319, 8));
    frames(1, 16);
    EXPECT_TRUE(scene->getDialogs().empty());
    EXPECT_TRUE(hints->getPendingDialogs().empty());
}
