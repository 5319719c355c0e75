// The tip bubble: its placement beside a point (the arrow corner, the fallback to the centre, a
// scaled parent), its layout, which input it keeps and which clicks close it, the pause it holds,
// its close sound and the never-show set.
#include "DialogFixture.h"

#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/app/PlayerManager.h"
#include "engine/render/DialogPainter.h"
#include "engine/scene/GameTree.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DialogHint.h"
#include "game/level/Level.h"
#include "game/shell/SceneGame.h"
#include "game/shift/CorLevel.h"

#include <filesystem>

using namespace NX2;
using namespace NX2::test;

namespace {

const char* const kHints = R"(
dialogFadeTime = 0
texts.HINT_tray = "Put the soup on the tray"
scenes.game = { class = "SceneGame" }
scenes.calendar = { class = "CorScene" }
shifts = {}
for e = 1, 6 do
    shifts[e] = { room = "diner" }
    for s = 1, 10 do shifts[e][s] = { levels = { { "script/levels/hint_1.lua" } } } end
end
dialogs.hint = { class = "DialogHint", name = "DIALOG_HINT", minWidth = 400, minHeight = 200,
    painter = { class = "DialogPainter", section = "hint",
        images = { "tl", "t", "tr", "l", "c", "r", "bl", "b", "br" } },
    arrowOffset = { 4, 4 },
    components = {
        { class = "Label", name = "TIP_HEADER", y = 20 },
        { class = "Label", name = "TIP_TEXT", y = 60 },
        { class = "Button", name = "button_ok", image = "d01_pin:calendar", y = 150 },
    } }
)";

class DialogHintTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        write("script/levels/hint_1.lua", "levelDesc = { class = 'CorLevel', name = 'hint' }");
        playedSounds().clear();
    }

    void TearDown() override
    {
        parent = nullptr;
        DialogTest::TearDown();
    }

    SmartPtr<DialogHint> make(Scene& where)
    {
        const SmartPtr<Dialog> made = where.createDialog("hint");
        SmartPtr<DialogHint> hint(dynamic_cast<DialogHint*>(made.get()));
        EXPECT_NE(hint, nullptr);
        return hint;
    }

    // A node of the scene at (x, y) with that scale, the parent of the point a bubble shows at.
    Sprite* place(float x, float y, float scale = 1.0f)
    {
        parent = SmartPtr<Sprite>(new Sprite());
        parent->setLocation(x, y);
        parent->setScale(PointF{scale, scale});
        scene->addChildRef(SmartPtr<GameNode>(parent.get()));
        return parent.get();
    }

    // A 40 x 40 picture at (x, y) of the scene, which the bubble can be about.
    SmartPtr<Sprite> subject(float x, float y)
    {
        SmartPtr<Sprite> node(new Sprite(app->getResourceManager()->getImage("d01_pin:calendar"), x, y));
        scene->addChildRef(SmartPtr<GameNode>(node.get()));
        return node;
    }

    static MouseMessageData at(float x, float y)
    {
        MouseMessageData mouse;
        mouse.x = x;
        mouse.y = y;
        return mouse;
    }

    SceneGame* playLevel()
    {
        player()->setCurrentLevel(1, 1, 1);
        scene = enter("game");
        return dynamic_cast<SceneGame*>(scene.get());
    }


    SmartPtr<Sprite> parent;
};

} // namespace

// Corners 4 to 8 follow the point's place on the 2048 x 1536 screen (4 always left, 5 always right,
// 6 always top, 7 always bottom); the arrow's corner part replaces the painter's entry and the arrow
// tip lands on the point. A bubble that does not fit is centred without an arrow and stays where it
// was.
TEST_F(DialogHintTest, TheArrowCornerFollowsThePointAndABubbleThatDoesNotFitIsCentred)
{
    open(kHints);
    struct Case {
        int corner;
        float x, y;
        int entry;           // -1: no arrow, centred
        const char* image;
        float bx, by;
    };
    const Case cases[] = {
        {8, 100, 300, 0, "BORDER_HINT_TOP_LEFT_ARROW", 96, 296},
        {7, 100, 300, 6, "BORDER_HINT_BOT_LEFT_ARROW", 96, 104},
        {4, 1000, 1000, 6, "BORDER_HINT_BOT_LEFT_ARROW", 996, 804},
        {5, 1000, 300, 2, "BORDER_HINT_TOP_RIGHT_ARROW", 604, 296},
        {8, 1100, 1000, 8, "BORDER_HINT_BOT_RIGHT_ARROW", 704, 804},
        {6, 1900, 1000, 2, "BORDER_HINT_TOP_RIGHT_ARROW", 1504, 996},
        {0, 1900, 100, -1, nullptr, 7, 9},
        {9, 100, 100, -1, nullptr, 7, 9},
    };
    const std::vector<utf8string> border = {"tl", "t", "tr", "l", "c", "r", "bl", "b", "br"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corner);
        const SmartPtr<DialogHint> hint = make(*scene);
        ASSERT_NE(hint, nullptr);
        ASSERT_NE(hint->getPainter(), nullptr);
        EXPECT_FLOAT_EQ(hint->getSize().x, 400.0f);
        hint->setLocation(7, 9);
        hint->setupBorder(c.corner, place(0, 0), c.x, c.y);
        std::vector<utf8string> expected = border;
        if (c.entry >= 0)
            expected[c.entry] = c.image;
        EXPECT_EQ(hint->getPainter()->getImageNames(), expected);
        EXPECT_EQ(hint->isAutoCenter(), c.entry < 0);
        EXPECT_FLOAT_EQ(hint->getX(), c.bx);
        EXPECT_FLOAT_EQ(hint->getY(), c.by);
        scene->removeAllDialogs();
    }
}

// A second placement starts from the description's border again; below a parent scaled twice the
// bubble shows unscaled and its arrow offset counts double in the parent's space. The width places
// the texts and the button in the middle and leaves the text 400 units less to wrap in.
TEST_F(DialogHintTest, ASecondPlacementRestoresTheBorderAndAScaledParentShrinksTheBubble)
{
    open(kHints);
    const SmartPtr<DialogHint> hint = make(*scene);
    ASSERT_NE(hint, nullptr);
    hint->setupBorder(0, place(0, 0), 100, 300);
    hint->setupBorder(3, place(0, 0), 1000, 1000);
    EXPECT_EQ(hint->getPainter()->getImageNames()[0], "tl");
    EXPECT_EQ(hint->getPainter()->getImageNames()[8], "BORDER_HINT_BOT_RIGHT_ARROW");

    hint->setupBorder(0, place(0, 0, 2.0f), 100, 100);
    EXPECT_FLOAT_EQ(hint->getScale().x, 0.5f);
    EXPECT_FLOAT_EQ(hint->getScale().y, 0.5f);
    EXPECT_FLOAT_EQ(hint->getX(), 92.0f);
    EXPECT_FLOAT_EQ(hint->getY(), 92.0f);

    hint->setWidth(500.0f);
    EXPECT_FLOAT_EQ(hint->getTextLabel()->getMaxWidth(), 100.0f);
    EXPECT_FLOAT_EQ(hint->getTextLabel()->getX(), 250.0f);
    EXPECT_FLOAT_EQ(hint->getHeaderLabel()->getX(), 250.0f);
    EXPECT_FLOAT_EQ(hint->getOkButton()->getX(), 250.0f);
}

// Without mouse capture nothing is kept, yet a click that meets a close bit still closes. With a
// live linked node only a click on it closes, and the hand cursor is asked for exactly while a click
// would close.
TEST_F(DialogHintTest, ClicksCloseTheBubbleAsItsFlagsSay)
{
    open(kHints);
    const SmartPtr<Sprite> first = subject(1000, 1000);
    const SmartPtr<Sprite> second = subject(1200, 1000);

    SmartPtr<DialogHint> free = make(*scene);
    free->setFlags(DialogHint::CLOSE_ON_CLICK_ANYWHERE);
    scene->openDialog(SmartPtr<Dialog>(free.get()));
    frames(19, 16);
    MouseMessageData somewhere = at(50, 50);
    EXPECT_FALSE(free->onMouseMoved(&somewhere));
    EXPECT_FALSE(free->onMouseLeftDown(&somewhere));
    EXPECT_FALSE(free->onMouseLeftUp(&somewhere));
    frames(2, 16);
    EXPECT_FALSE(scene->containsDialog(free.get()));

    SmartPtr<DialogHint> linked = make(*scene);
    linked->setSubjects({first->getWeakRef(), second->getWeakRef()});
    linked->setLinkedNode(first.get());
    linked->setFlags(DialogHint::CAPTURE_MOUSE | DialogHint::CLOSE_ON_CLICK_SUBJECT);
    scene->openDialog(SmartPtr<Dialog>(linked.get()));
    frames(19, 16);
    MouseMessageData onSecond = at(1210, 1010);
    EXPECT_TRUE(linked->onMouseMoved(&onSecond));
    EXPECT_FALSE(linked->getCursorRequest().isRegistered());
    EXPECT_TRUE(linked->onMouseLeftDown(&onSecond));
    EXPECT_TRUE(linked->onMouseLeftUp(&onSecond));
    frames(2, 16);
    EXPECT_TRUE(scene->containsDialog(linked.get()));
    MouseMessageData onFirst = at(1010, 1010);
    EXPECT_FALSE(linked->onMouseMoved(&onFirst));
    EXPECT_TRUE(linked->getCursorRequest().isRegistered());
    EXPECT_FALSE(linked->onMouseLeftDown(&onFirst));
    EXPECT_FALSE(linked->onMouseLeftUp(&onFirst));
    EXPECT_FALSE(linked->getCursorRequest().isRegistered());
    frames(2, 16);
    EXPECT_FALSE(scene->containsDialog(linked.get()));

    // Without a linked node any subject's click closes; the subjects count as inside.
    SmartPtr<DialogHint> about = make(*scene);
    about->setSubjects({first->getWeakRef(), second->getWeakRef()});
    EXPECT_TRUE(about->isInside(1210, 1010));
    EXPECT_TRUE(about->closesOnClickAt(1210, 1010));
    EXPECT_FALSE(about->closesOnClickAt(1500, 1500));
}

// A click the player began before the bubble showed, or in its first 300 ms of frame time, was
// aimed at what lay there: it reaches the button behind the bubble and never answers the bubble,
// its OK included. From then on the bubble keeps the mouse as its flags say and OK closes it.
TEST_F(DialogHintTest, AClickBegunBeforeOrAsTheBubbleShowsReachesWhatLiesBehindIt)
{
    moreEntries = "  { name = \"InputHandler\" },\n";
    open(kHints);
    const SmartPtr<Button> behind(new Button());
    behind->setImage(app->getResourceManager()->getImage("d01_pin:calendar"));
    behind->setLocation(200.0f, 200.0f);
    scene->addChild(behind.get());
    run("pressed = 0");
    behind->getCallback() = run("result = function() pressed = pressed + 1 end");
    const auto mouse = [this](uint32_t id, PointF point) {
        auto data = std::make_shared<MouseMessageData>();
        data->x = point.x;
        data->y = point.y;
        app->postMessage(Message(id, data));
    };
    // Opened as the tips open theirs: not modal, under the node it stands beside, over the button.
    const auto openOverTheButton = [this] {
        const SmartPtr<DialogHint> bubble = make(*scene);
        bubble->setFlags(DialogHint::SHOW_BUTTON | DialogHint::CAPTURE_MOUSE | DialogHint::QUAD_INSIDE);
        bubble->setModal(false);
        bubble->setupBorder(0, place(0, 0), 150, 150);
        scene->openDialog(SmartPtr<Dialog>(bubble.get()));
        GameTree::addChild(parent.get(), bubble.get());
        return bubble;
    };
    const PointF onBehind{210.0f, 210.0f};
    frames(1, 16);

    // Pressed before the bubble shows over the button, let go once it has stood a while.
    mouse(MSG_MOUSE_LEFT_DOWN, onBehind);
    frames(1, 16);
    const SmartPtr<DialogHint> hint = openOverTheButton();
    ASSERT_TRUE(hint->isInside(onBehind.x, onBehind.y));
    frames(25, 16);
    ASSERT_TRUE(hint->takesClicks());
    mouse(MSG_MOUSE_LEFT_UP, onBehind);
    frames(1, 16);
    EXPECT_EQ(run("result = pressed").toInt(), 1) << "the release reached the button it was pressed on";
    EXPECT_TRUE(scene->containsDialog(hint.get()));

    // Shown a moment ago: a whole click goes behind it, on the button and on OK alike.
    scene->removeDialog(hint.get());
    const SmartPtr<DialogHint> next = openOverTheButton();
    frames(10, 16);
    EXPECT_FALSE(next->takesClicks());
    mouse(MSG_MOUSE_LEFT_DOWN, onBehind);
    frames(1, 16);
    mouse(MSG_MOUSE_LEFT_UP, onBehind);
    frames(1, 16);
    EXPECT_EQ(run("result = pressed").toInt(), 2) << "a click as the bubble appeared reached the button";
    const PointF ok = next->getOkButton()->getScreenCenter();
    ASSERT_TRUE(next->getOkButton()->isInside(ok.x, ok.y));
    mouse(MSG_MOUSE_LEFT_DOWN, ok);
    frames(1, 16);
    mouse(MSG_MOUSE_LEFT_UP, ok);
    frames(3, 16);
    EXPECT_TRUE(scene->containsDialog(next.get())) << "OK took a press before the bubble could be read";

    // Pressed in its last moment of grace and let go after it: still not the bubble's.
    frames(1, 16);
    EXPECT_FALSE(next->takesClicks());
    mouse(MSG_MOUSE_LEFT_DOWN, ok);
    frames(3, 16);
    ASSERT_TRUE(next->takesClicks());
    mouse(MSG_MOUSE_LEFT_UP, ok);
    frames(3, 16);
    EXPECT_TRUE(scene->containsDialog(next.get()));

    // Read: the bubble keeps a click on what it covers, and OK closes it.
    mouse(MSG_MOUSE_LEFT_DOWN, onBehind);
    frames(1, 16);
    mouse(MSG_MOUSE_LEFT_UP, onBehind);
    frames(1, 16);
    EXPECT_EQ(run("result = pressed").toInt(), 2) << "the bubble holds the mouse";
    EXPECT_TRUE(scene->containsDialog(next.get()));
    mouse(MSG_MOUSE_LEFT_DOWN, ok);
    frames(1, 16);
    mouse(MSG_MOUSE_LEFT_UP, ok);
    frames(3, 16);
    EXPECT_FALSE(scene->containsDialog(next.get()));
}

// Each bubble shown in a level holds one pause; the level runs again once both are hidden, by
// whatever road. The close sound plays once: inside a level when the bubble is hidden. The id is in
// the never-show set from the show on, written to the player file at the close.
TEST_F(DialogHintTest, BubblesInALevelHoldOnePauseEachAndTheirIdIsRemembered)
{
    open(kHints);
    SceneGame* game = playLevel();
    ASSERT_NE(game, nullptr);
    Level* level = game->getLevel();
    ASSERT_NE(level, nullptr);
    const std::filesystem::path file = std::filesystem::path(saved) / "players.dtt";
    std::filesystem::remove(file);

    SmartPtr<DialogHint> tray = make(*scene);
    tray->setHintId("tray");
    tray->updateLayout("Put the soup on the tray");
    SmartPtr<DialogHint> other = make(*scene);
    other->setHintId("other");
    scene->openDialog(SmartPtr<Dialog>(tray.get()));
    scene->openDialog(SmartPtr<Dialog>(other.get()));
    EXPECT_EQ(level->getPauseCount(), 2);
    EXPECT_FALSE(player()->mayShowHint("tray"));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(tray->getOkButton()->isVisible());

    frames(1, 16);
    tray->close();
    EXPECT_EQ(played("SOUND_HINT_CLOSE"), 0);
    EXPECT_TRUE(std::filesystem::exists(file));
    frames(2, 16);
    EXPECT_EQ(played("SOUND_HINT_CLOSE"), 1);
    EXPECT_EQ(level->getPauseCount(), 1);
    scene->removeDialog(other.get());
    EXPECT_EQ(level->getPauseCount(), 0);
    EXPECT_EQ(played("SOUND_HINT_CLOSE"), 2);
    scene->removeDialog(other.get());
    EXPECT_EQ(level->getPauseCount(), 0);
}

// Outside a level the close sound plays at the request, once.
TEST_F(DialogHintTest, OutsideALevelTheCloseSoundPlaysAtTheRequest)
{
    open(kHints);
    SmartPtr<DialogHint> hint = make(*scene);
    hint->setFlags(hint->getFlags() & ~DialogHint::SHOW_BUTTON);
    scene->openDialog(SmartPtr<Dialog>(hint.get()));
    EXPECT_FALSE(hint->getOkButton()->isVisible());
    hint->close();
    EXPECT_EQ(played("SOUND_HINT_CLOSE"), 1);
    frames(3, 16);
    EXPECT_EQ(played("SOUND_HINT_CLOSE"), 1);
    EXPECT_FALSE(scene->containsDialog(hint.get()));
}
