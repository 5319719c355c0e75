// The trophy room: pictures by award, the presentation of trophies awarded and not yet shown
// (bounce, fade, particles, the shown flag), the pointer pass and its texts, the commands, the
// game-center result, leaving and showing again, and a room without a current player.
#include "GameSceneFixture.h"

#include "engine/app/Log.h"
#include "engine/app/PlatformUtils.h"
#include "engine/media/ParticleEffect.h"
#include "engine/resources/ResourceManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/Label.h"
#include "game/objects/SpriteExt.h"
#include "game/progress/CorTrophyManager.h"
#include "game/progress/GameStatistics.h"
#include "game/shell/SceneTrophy.h"
#include "particles/ParticleFixtures.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

// Twenty trophies 100 units apart in a box at (200, 300); the three labels, the shine, the
// buttons and the credits.
const char* const kTrophyScript = R"(
texts.CTEXT_DIGIT_GROUPING_SYMBOL = ","
texts.TEXT_TROPHIES_DEFAULT_TITLE = "Trophies"
texts.TEXT_TROPHIES_DEFAULT_DESCRIPTION = "Point at one"
texts.TEXT_TROPHY6_TITLE = "Rich %g %s"
texts.TEXT_TROPHY6_DESCRIPTION = "Collect %g coins (%g!), %s so far"
texts.TEXT_TROPHY6_COUNTER = "%s / %g"
texts.TEXT_TROPHY7_DESCRIPTION = "Upgrade"
texts.TEXT_TROPHY7_DESCRIPTION_ACHIEVED = "Upgraded all"
texts.TEXT_TROPHY7_COUNTER = "%s of %g"
texts.TEXT_TROPHY8_DESCRIPTION = "Mice"
texts.GAMECENTER_CONNECT_FAILED = "No connection"
texts.GAMECENTER_CONNECT_FAILED_HEADER = "Game center"
local box = { class = "Sprite", name = "NODE_BOX_HIGHLIGHT", x = 200, y = 300, children = {
    { class = "Sprite", name = "backdrop", image = "deco:selection_scene" } } }
for n = 1, 20 do
    box.children[#box.children + 1] = { class = "SpriteExt", name = "trophy_" .. n, x = 100 * (n - 1), y = 100 }
end
scenes.trophy = { class = "SceneTrophy", components = {
    box,
    { class = "Sprite", name = "shine", image = "deco:selection_scene" },
    { class = "Label", name = "LABEL_TROPHY_TITLE", x = 10, y = 10 },
    { class = "Label", name = "LABEL_TROPHY_DESCRIPTION", x = 10, y = 50, y1 = 60, y2 = 90 },
    { class = "Label", name = "LABEL_TROPHY_COUNTER", x = 10, y = 70 },
    { class = "Button", name = "gamecenter", image = "button:selection_scene", x = 1500, y = 1300 },
    { class = "Button", name = "BUTTON_BACK", image = "button:selection_scene", x = 100, y = 1300 },
    { class = "Button", name = "BUTTON_SHOW", image = "button:selection_scene", x = 600, y = 1300 },
} }
scenes.calendar = { class = "CorScene" }
dialogs.credits = { class = "Dialog", noClickDelay = 100 }
)";

// For each of the 20 trophies four images are registered, plain, _get, _over and _get_over, all
// from one PNG. Tests tell the states apart by comparing the image pointers looked up by id in the
// trophy_scene section.
const char* const kTrophyResources = R"(
resourceList["particles/effects.pyro"] = { class = "Pyro", id = "effects", sections = "particles" }
for n = 1, 20 do
    for _, suffix in ipairs({ "", "_get", "_over", "_get_over" }) do
        table.insert(resourceList, { class = "Image", id = "trophy_" .. n .. suffix, sections = "trophy_scene",
            file = "gfx/trophy.png" })
    end
end
)";

// This fixture opens the trophy room from kTrophyScript with a generated profile. It keeps the
// room in a SmartPtr, and its helpers find trophies, labels, images and particle bursts, or send
// the room pointer messages.
class SceneTrophyTest : public GameSceneTest {
protected:
    void SetUp() override
    {
        GameSceneTest::SetUp();
        // The trophy resources are appended to the game's base resource list, so both are loaded
        // from one file.
        write("script/resources.lua", std::string(kGameResources) + kTrophyResources);
        write("gfx/trophy.png", NX2Test::makeSolidPng(80, 80, 220, 180, 40, 255));
        // The helpers build a particle file with a single emitter named "shop_bought" holding one
        // layer; the room's bursts are expected to use that emitter.
        ParticleTest::particles::EffectFile f;
        auto e = ParticleTest::minimalEmitter("shop_bought");
        auto layer = ParticleTest::minimalLayer("l");
        e.layers.push_back(std::move(layer));
        f.emitters.push_back(std::move(e));
        const std::vector<uint8_t> effects = ParticleTest::bytesOf(f);
        // The serialized bytes are copied into a string to be written as effects.pyro.
        write("particles/effects.pyro", std::string(effects.begin(), effects.end()));
    }

    void TearDown() override
    {
        // The hook is cleared first, because its lambda captures a local of the test that has
        // already ended.
        setMessageBoxHook(nullptr);
        // The room is released before stop, so the scene goes before the app it belongs to.
        room = nullptr;
        stop();
        GameSceneTest::TearDown();
    }

    // Trophies listed as awarded (and, for those in shown, shown) in the player file.
    SceneTrophy* open(const std::vector<int>& awarded, const std::vector<int>& shown = {})
    {
        // The Lua profile text is built in pieces. For example, open({2, 5}, {5}) yields "trophies
        // = { trophies = { TROPHY2 = { awarded = true, shown = false }, TROPHY5 = { awarded =
        // true, shown = true }, } }".
        std::string trophies = "trophies = { trophies = {";
        for (int n : awarded) {
            const bool isShown = std::find(shown.begin(), shown.end(), n) != shown.end();
            trophies += " TROPHY" + std::to_string(n) + " = { awarded = true, shown = " + (isShown ? "true" : "false") +
                        " },";
        }
        trophies += " } }";
        profiles = "{ class = 'CorPlayer', _name = 'Ann', " + trophies + " }";
        startGame(kTrophyScript);
        // The entered scene is kept in room, which every helper below searches.
        room = enter("trophy");
        return dynamic_cast<SceneTrophy*>(room.get());
    }

    SceneTrophy* trophyRoom() const { return dynamic_cast<SceneTrophy*>(room.get()); }
    // Trophies are named from 1, while the trophy manager indexes them from 0: trophy(n) matches
    // getTrophy(n - 1).
    SpriteExt* trophy(int n) const { return room->findChild<SpriteExt>("trophy_" + std::to_string(n)); }
    Label* label(const char* name) const { return room->findChild<Label>(name); }
    std::shared_ptr<Image> image(const std::string& key) const { return app->getResourceManager()->getImage(key); }
    // This dereferences the current player without a check, so it is only valid in tests that set
    // a profile.
    CorTrophyManager& trophies() const { return *CorApp::getCurrentPlayer()->getTrophyManager(); }

    std::vector<ParticleEffect*> bursts() const
    {
        std::vector<ParticleEffect*> found;
        // Only direct children of the room are searched, which is where the presentation adds its
        // particle effects.
        for (GameNode* child = room->getFirstChild(); child; child = child->getSibling())
            if (auto* effect = dynamic_cast<ParticleEffect*>(child))
                found.push_back(effect);
        return found;
    }

    // The pointer at the trophy's middle (the box lies at (200, 300)).
    bool pointAt(float x, float y, uint32_t id = MSG_MOUSE_MOVED)
    {
        MouseMessageData mouse;
        mouse.x = x;
        mouse.y = y;
        if (id == MSG_MOUSE_LEFT_DOWN)
            return trophyRoom()->onMouseLeftDown(&mouse);
        if (id == MSG_MOUSE_LEFT_UP)
            return trophyRoom()->onMouseLeftUp(&mouse);
        return trophyRoom()->onMouseMoved(&mouse);
    }
    // The box lies at (200, 300), trophy n at (100(n-1), 100), and the picture is 80 wide. The
    // middle is therefore 200 + 100(n-1) + 40 across and 300 + 100 + 40 = 440 down; trophy 3 is at
    // (440, 440).
    bool pointAtTrophy(int n, uint32_t id = MSG_MOUSE_MOVED) { return pointAt(240.0f + 100.0f * float(n - 1), 440.0f, id); }

    SmartPtr<Scene> room;
};

TEST_F(SceneTrophyTest, WithNothingAwardedOnlyTheShineMoves)
{
    SceneTrophy* scene = open({});
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getTrophies().size(), 20u);
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(trophy(n)->getImage(), image("trophy_" + std::to_string(n) + ":trophy_scene")) << n;
    EXPECT_TRUE(bursts().empty());
    EXPECT_FALSE(room->findChild("gamecenter", true)->isVisible());

    // The shine turns in the highlight, which lies first in the box, hidden until pointed.
    Sprite* highlight = scene->getHighlight();
    GameNode* box = room->findChild("NODE_BOX_HIGHLIGHT", true);
    // The highlight is inserted as the box's first child, so the trophies are drawn over it.
    EXPECT_EQ(box->getFirstChild(), highlight);
    EXPECT_FALSE(highlight->isVisible());
    EXPECT_FLOAT_EQ(highlight->getScale().y, 0.6f);
    auto* shine = room->findChild<Sprite>("shine");
    EXPECT_EQ(shine->getParent(), highlight);
    // 200 frames of 10 ms make 2 s, which turn the shine a quarter turn: π/4 per second.
    frames(200, 10);
    EXPECT_NEAR(shine->getRotation(), std::numbers::pi_v<float> / 2.0f, 0.02f);
    EXPECT_EQ(label("LABEL_TROPHY_TITLE")->getText(), "Trophies");
    EXPECT_EQ(label("LABEL_TROPHY_DESCRIPTION")->getText(), "Point at one");
    // With no trophy pointed at, the counter label stays empty.
    EXPECT_EQ(label("LABEL_TROPHY_COUNTER")->getText(), "");
}

TEST_F(SceneTrophyTest, TrophiesAwardedSinceTheLastVisitBounceInOneAfterAnother)
{
    // Trophies 2, 5, 9 and 12 are awarded, and only 12 is already marked shown.
    SceneTrophy* scene = open({2, 5, 9, 12}, {12});
    ASSERT_NE(scene, nullptr);
    // Shown before: its picture at once, nothing more.
    EXPECT_EQ(trophy(12)->getImage(), image("trophy_12_get:trophy_scene"));
    EXPECT_FLOAT_EQ(trophy(12)->getFullColor().alpha, 1.0f);
    const std::vector<ParticleEffect*> made = bursts();
    // Trophies 2, 5 and 9 each get one burst, in trophy order.
    ASSERT_EQ(made.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        SpriteExt* sprite = trophy(std::vector<int>{2, 5, 9}[k]);
        // A burst lies at the trophy's x + 40 + 10 and its y + 40 − 10, in box units. For trophy 5
        // that is 400 + 50 = 450 and 130.
        EXPECT_FLOAT_EQ(made[k]->getX(), 100.0f * float(std::vector<int>{1, 4, 8}[k]) + 40.0f + 10.0f);
        EXPECT_FLOAT_EQ(made[k]->getY(), 140.0f - 10.0f);
        EXPECT_EQ(made[k]->getEmitterName(), "shop_bought");
        // The awarded picture is already set before the presentation starts.
        EXPECT_EQ(sprite->getImage(), image("trophy_" + std::to_string(std::vector<int>{2, 5, 9}[k]) + "_get:trophy_scene"));
    }

    // Frames of 1 ms from the activation: what each presented trophy does, and when.
    struct Seen {
        // A value of -1 means the event has not been seen yet; otherwise it holds the number of
        // the frame where it was first seen.
        int visible = -1, shown = -1, restarted = -1;
        float minY = 1e9f, maxY = -1e9f, maxScaleX = 0, maxScaleY = 0, minScaleY = 9;
        float lastTime = 0;
    };
    const int order[] = {2, 5, 9};
    Seen seen[3];
    // 1800 frames of 1 ms cover three turns 550 ms apart plus the last fade.
    for (int t = 1; t <= 1800; ++t) {
        frames(1, 1);
        for (size_t k = 0; k < 3; ++k) {
            SpriteExt* sprite = trophy(order[k]);
            Seen& s = seen[k];
            if (s.visible < 0 && sprite->getFullColor().alpha > 0.0f)
                s.visible = t;
            if (s.shown < 0 && trophies().getTrophy(order[k] - 1)->isShown())
                s.shown = t;
            // Made idle; started, or started again, by the presentation.
            if (s.restarted < 0 && (made[k]->getTime() + 1e-4f < s.lastTime || (made[k]->isPlaying() && s.lastTime == 0)))
                s.restarted = t;
            s.lastTime = made[k]->getTime();
            // Between appearing and being marked shown, a trophy keeps its awarded picture.
            if (s.visible >= 0 && s.shown < 0) {
                EXPECT_EQ(sprite->getImage(), image("trophy_" + std::to_string(order[k]) + "_get:trophy_scene"));
            }
            s.minY = std::min(s.minY, sprite->getY());
            s.maxY = std::max(s.maxY, sprite->getY());
            s.maxScaleX = std::max(s.maxScaleX, sprite->getScale().x);
            s.maxScaleY = std::max(s.maxScaleY, sprite->getScale().y);
            s.minScaleY = std::min(s.minScaleY, sprite->getScale().y);
        }
    }
    for (size_t k = 0; k < 3; ++k) {
        const Seen& s = seen[k];
        SCOPED_TRACE(order[k]);
        // Every 550 ms a turn: hidden for its first 20 ms, faded in over the next 100 and then
        // marked shown; the particles restart as it appears. The frames are 1 ms of the clock each,
        // so each step is seen in the frame after its time.
        EXPECT_EQ(s.restarted, 550 * int(k) + 20);
        // For trophy 9 (k = 2): the restart is at 1120, it is visible at 1121 and shown at 1220.
        EXPECT_EQ(s.visible, s.restarted + 1);
        EXPECT_EQ(s.shown, s.restarted + 100);
        if (k > 0) {
            EXPECT_EQ(s.visible - seen[k - 1].visible, 550);
        }
        // The bounce: up 10, down 10, up 5 from where it stood, stretched and squashed on the way.
        EXPECT_NEAR(s.minY, 90.0f, 0.5f);
        EXPECT_NEAR(s.maxY, 120.0f, 0.5f);
        EXPECT_NEAR(s.maxScaleX, 1.1f, 0.01f);
        EXPECT_NEAR(s.maxScaleY, 1.2f, 0.01f);
        EXPECT_NEAR(s.minScaleY, 0.6f, 0.01f);
        // Once the bounce ends, each trophy is back at y 100, at full size and fully opaque.
        EXPECT_FLOAT_EQ(trophy(order[k])->getY(), 100.0f);
        EXPECT_FLOAT_EQ(trophy(order[k])->getScale().x, 1.0f);
        EXPECT_FLOAT_EQ(trophy(order[k])->getScale().y, 1.0f);
        EXPECT_FLOAT_EQ(trophy(order[k])->getFullColor().alpha, 1.0f);
    }

    // A second visit presents none of them.
    manager->setPendingScene(manager->createSceneByName("trophy", utf8string()));
    frames(1, 0);
    room = manager->getCurrentScene();
    // The first visit set the shown flags, so nothing is presented again.
    EXPECT_TRUE(bursts().empty());
    EXPECT_FLOAT_EQ(trophy(9)->getFullColor().alpha, 1.0f);
}

TEST_F(SceneTrophyTest, ThePointerPassPicksTheLowestTrophyAndWritesItsTexts)
{
    SceneTrophy* scene = open({7});
    ASSERT_NE(scene, nullptr);
    // 2500 coins collected feed the counter of trophy 6.
    CorApp::getCurrentPlayer()->getGameStatistics().silverCoinsCollected = 2500;
    Label* title = label("LABEL_TROPHY_TITLE");
    Label* description = label("LABEL_TROPHY_DESCRIPTION");
    Label* counter = label("LABEL_TROPHY_COUNTER");

    struct Case {
        int n;
        const char* title;
        const char* description;
        const char* counter;
        float y;
    };
    // The description label is defined with y 50, y1 60 and y2 90. It is moved to y2 when a
    // counter is written and to y1 otherwise.
    const Case cases[] = {
        // A title keeps its "%s"; the description and counter have both numbers, grouped.
        {6, "Rich 10,000 %s", "Collect 10,000 coins (10,000!), 2,500 so far", "2,500 / 10,000", 90.0f},
        // Awarded: the achieved text and no counter.
        {7, "", "Upgraded all", "", 60.0f},
        // No counter text.
        {8, "", "Mice", "", 60.0f},
    };
    for (const Case& c : cases) {
        // Pointing at a trophy consumes the move.
        EXPECT_TRUE(pointAtTrophy(c.n)) << c.n;
        EXPECT_EQ(title->getText(), c.title) << c.n;
        EXPECT_EQ(description->getText(), c.description) << c.n;
        EXPECT_EQ(counter->getText(), c.counter) << c.n;
        EXPECT_FLOAT_EQ(description->getY(), c.y) << c.n;
        // A hovered trophy takes its _over picture, or _get_over for the awarded trophy 7.
        EXPECT_EQ(trophy(c.n)->getImage(),
                  image("trophy_" + std::to_string(c.n) + (c.n == 7 ? "_get" : "") + "_over:trophy_scene"));
        EXPECT_TRUE(scene->getHighlight()->isVisible());
        // The highlight follows the hovered trophy's x.
        EXPECT_FLOAT_EQ(scene->getHighlight()->getX(), trophy(c.n)->getX());
    }

    // Off every trophy: the default title and the room's hint; the last one back to its picture.
    EXPECT_FALSE(pointAt(5.0f, 5.0f));
    EXPECT_EQ(title->getText(), "Trophies");
    EXPECT_EQ(description->getText(), "Point at one");
    EXPECT_EQ(counter->getText(), "");
    EXPECT_FLOAT_EQ(description->getY(), 60.0f);
    EXPECT_FALSE(scene->getHighlight()->isVisible());
    EXPECT_EQ(trophy(8)->getImage(), image("trophy_8:trophy_scene"));

    // Overlapping trophies: the lower number; a hidden one is never pointed but still refreshed.
    trophy(4)->setX(trophy(3)->getX());
    EXPECT_TRUE(pointAtTrophy(3));
    EXPECT_EQ(trophy(3)->getImage(), image("trophy_3_over:trophy_scene"));
    EXPECT_EQ(trophy(4)->getImage(), image("trophy_4:trophy_scene"));
    // Hiding trophy 3 hands the hit to 4, and 3 still gets its plain picture back.
    trophy(3)->setVisible(false);
    EXPECT_TRUE(pointAtTrophy(3));
    EXPECT_EQ(trophy(3)->getImage(), image("trophy_3:trophy_scene"));
    EXPECT_EQ(trophy(4)->getImage(), image("trophy_4_over:trophy_scene"));

    // Presses and releases update the same way and are never consumed.
    EXPECT_FALSE(pointAtTrophy(6, MSG_MOUSE_LEFT_DOWN));
    EXPECT_EQ(counter->getText(), "2,500 / 10,000");
    EXPECT_FALSE(pointAt(5.0f, 5.0f, MSG_MOUSE_LEFT_UP));
    EXPECT_EQ(counter->getText(), "");
}

TEST_F(SceneTrophyTest, CommandsMessagesAndAnotherShow)
{
    int boxes = 0;
    // The hook checks the game-center failure message, counts the boxes and answers with the first
    // button.
    setMessageBoxHook([&boxes](const MessageBoxRequest& request) {
        EXPECT_EQ(request.text, "No connection");
        EXPECT_EQ(request.caption, "Game center");
        EXPECT_EQ(request.kind, 0);
        ++boxes;
        return request.buttons.front();
    });
    SceneTrophy* scene = open({});
    ASSERT_NE(scene, nullptr);
    auto* gamecenter = room->findChild<Button>("gamecenter");

    // The command disables the button until a result message arrives.
    scene->handleCommand("gamecenter", nullptr);
    EXPECT_FALSE(gamecenter->isEnabled());
    // A true result enables the button again without a message; the false result below also
    // enables it and shows one box.
    app->postMessage(Message(SceneTrophy::MSG_GAMECENTER_RESULT, new TemplateMessageData<bool>(true)));
    EXPECT_TRUE(gamecenter->isEnabled());
    EXPECT_EQ(boxes, 0);
    scene->handleCommand("gamecenter", nullptr);
    app->postMessage(Message(SceneTrophy::MSG_GAMECENTER_RESULT, new TemplateMessageData<bool>(false)));
    EXPECT_TRUE(gamecenter->isEnabled());
    EXPECT_EQ(boxes, 1);

    // A room not shown does not listen.
    SmartPtr<Scene> unseen = manager->createSceneByName("trophy", "trophy2");
    ASSERT_TRUE(unseen);
    // An unknown command is ignored.
    scene->handleCommand("BUTTON_UNKNOWN", nullptr);

    // BUTTON_SHOW opens the credits as a child of the room, with noClickDelay raised from the
    // script's 100 to 5000.
    scene->handleCommand("BUTTON_SHOW", nullptr);
    SmartPtr<Dialog> credits = scene->findDialog("credits");
    ASSERT_TRUE(credits);
    EXPECT_EQ(credits->getParent(), scene);
    EXPECT_EQ(credits->getLuaTable()["noClickDelay"].toLuaVar().toNumber(), 5000.0);

    // Leaving lets the trophies and labels go, not the highlight; a second show takes all again.
    pointAtTrophy(2);
    scene->onLeave();
    EXPECT_TRUE(scene->getTrophies().empty());
    EXPECT_NE(scene->getHighlight(), nullptr);
    scene->onShow();
    EXPECT_EQ(scene->getTrophies().size(), 20u);
    EXPECT_FALSE(scene->getHighlight()->isVisible());
    EXPECT_EQ(label("LABEL_TROPHY_DESCRIPTION")->getText(), "Point at one");

    // The back command does not switch at once; the calendar is current only after the transition
    // frames.
    scene->handleCommand("BUTTON_BACK", nullptr);
    EXPECT_EQ(manager->getCurrentScene(), scene);
    frames(30, 10);
    EXPECT_NE(manager->getCurrentScene(), scene);
    EXPECT_EQ(manager->getCurrentScene()->getName(), "calendar");

    // Once the room has left, a failed result opens no box.
    app->postMessage(Message(SceneTrophy::MSG_GAMECENTER_RESULT, new TemplateMessageData<bool>(false)));
    EXPECT_EQ(boxes, 1);
    // The unseen room is released before TearDown stops the app.
    unseen = nullptr;
}

TEST_F(SceneTrophyTest, WithoutACurrentPlayerNothingIsAwardedOrPointed)
{
    // No profile is written here, so there is no current player.
    startGame(kTrophyScript);
    room = enter("trophy");
    SceneTrophy* scene = trophyRoom();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(bursts().empty());
    EXPECT_EQ(trophy(1)->getImage(), image("trophy_1:trophy_scene"));
    EXPECT_FALSE(pointAtTrophy(1));
    EXPECT_EQ(label("LABEL_TROPHY_TITLE")->getText(), "Trophies");
}

TEST_F(SceneTrophyTest, ALayoutWithoutSomeNodesKeepsTheOthersInPlace)
{
    profiles = "{ class = 'CorPlayer', _name = 'Ann' }";
    // The Lua removes the box's fourth child, which is trophy_3 because the backdrop comes first,
    // and the room's third component, the title label.
    startGame(std::string(kTrophyScript) + R"(
        local box = scenes.trophy.components[1]
        table.remove(box.children, 4)
        table.remove(scenes.trophy.components, 3)
    )");
    room = enter("trophy");
    SceneTrophy* scene = trophyRoom();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getTrophies().size(), 20u);
    // The list keeps all 20 slots with a null at index 2, so index n - 1 still matches trophy n.
    EXPECT_EQ(scene->getTrophies()[2], nullptr);
    EXPECT_EQ(scene->getTrophies()[3].get(), trophy(4));
    // Without its title label the room still points, at the right trophy.
    EXPECT_TRUE(pointAtTrophy(4));
    EXPECT_EQ(trophy(4)->getImage(), image("trophy_4_over:trophy_scene"));
    // The description is left empty here, unlike the full layout's hint.
    EXPECT_EQ(label("LABEL_TROPHY_DESCRIPTION")->getText(), "");
}

} // namespace
