// The message balloon on a restaurant level: its setup from descriptions, its sizing around the
// message and contents, the widening to a line limit, showing and hiding with their pops and hooks,
// and its placement over an owner within the level's bounds.
#include "orders/OrderFixture.h"
#include "support/FakeClock.h"

#include "engine/app/DataGatherer.h"
#include "engine/modifiers/Modifier.h"
#include "engine/resources/ResourceFont.h"
#include "engine/widgets/Label.h"
#include "game/feedback/BalloonDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

// Counts the frame images the balloons composite.
class CountingRenderer : public NX2::testing::RecordingRenderer {
public:
    std::shared_ptr<ImageData> createImageData(const utf8string& name, int32_t format, int32_t width, int32_t height,
                                               bool clear, bool registerObject) override
    {
        frames += name == "Balloon SpriteExt" ? 1 : 0;
        return RecordingRenderer::createImageData(name, format, width, height, clear, registerObject);
    }
    int frames = 0;
};

class BalloonTest : public OrderTestBase {
protected:
    void SetUp() override
    {
        OrderTestBase::SetUp();
        // Nothing has been drawn or loaded yet: the renderer can still be swapped for one that counts.
        counting = std::make_shared<CountingRenderer>();
        counting->init();
        renderer = counting;
        app->setRenderer(counting);

        ObjectFactory* factory = app->getObjectFactory();
        factory->registerFactory("Label", std::make_shared<NodeFactoryOf<Label>>());
        factory->registerSharedFactory("Font", std::make_shared<SharedFactoryOf<ResourceFont>>());
        // Every printable character 10 units wide and 10 high.
        std::string chars;
        for (int c = 32; c < 127; ++c)
            chars += "{c = " + std::to_string(c) + ", width = 10, sw = 10, sh = 10},";
        folder.write("fonts/atlas.png", NX2Test::makeSolidPng(64, 32, 255, 255, 255, 255));
        folder.write("fonts/f.lua", "return {image = {file = 'atlas.png'}, chars = {" + chars + "}}");
        folder.write("fonts.lua", R"(resourceList = {
            {class = "Font", id = "f", file = "fonts/f.lua", sections = "default"},
        })");
        resources->addResourceFile("fonts.lua");
        resources->readResourceList();
        run("texts = {GREET = 'Hello', GREET_red = 'Hello in red', OTHER = 'Other'}");
        level = makeCorLevel("return {class = 'CorLevel'}");
        ASSERT_TRUE(level && level->getBalloonLayer());
    }
    void TearDown() override
    {
        level.reset();
        // The renderer's script table goes before the script state: the base lets go of it last.
        counting.reset();
        OrderTestBase::TearDown();
    }

    // A balloon whose message label (word wrapped at maxWidth) holds the text; extra description
    // fields follow.
    SmartPtr<BalloonDialog> balloon(const std::string& text, const std::string& extra = "", int maxWidth = 400)
    {
        const std::string description = "return {class = 'BalloonDialog', children = {{class = 'Label', "
                                         "name = 'message', font = 'f', wrapStyle = 'word', maxWidth = " +
                                         std::to_string(maxWidth) + ", text = '" + text + "'}}, " + extra + "}";
        SmartPtr<BalloonDialog> made =
            SmartPtr<BalloonDialog>::dynamicCast(app->getObjectFactory()->create(run(description.c_str())));
        if (made)
            state->getGlobals()["b"] = made->getLuaTable();
        return made;
    }
    static Label& message(const BalloonDialog& b) { return *b.findMessageLabel(); }
    void frames(int ms)
    {
        for (; ms > 0; ms -= 20)
            frame(std::min(ms, 20));
    }
    bool gone(const BalloonDialog& b) const { return b.getParent() == nullptr; }

    std::shared_ptr<CountingRenderer> counting;
    SmartPtr<CorLevel> level;
};

// ---- setup ------------------------------------------------------------------------------------------

TEST_F(BalloonTest, SetupTakesHooksPopsTipsContentAndText)
{
    run("function myShowEnd(self) end");
    SmartPtr<BalloonDialog> b =
        balloon("x", "doPopIn = false, doPopOut = false, sidePadding = 7, onShowEnd = 'myShowEnd', "
                     "onHideEnd = '42', onHide = function(self) end, tipSide = 'right', tipType = 'bubble', "
                     "customTip = 'mine', content = {class = 'SpriteExt', name = 'icons'}");
    ASSERT_TRUE(b);
    // A false doPopIn is not taken; the other settable names arrive through their setters.
    EXPECT_TRUE(b->getDoPopIn());
    EXPECT_FALSE(b->getDoPopOut());
    EXPECT_EQ(b->getSidePadding(), 7.0f);
    // A text naming a function stores it; one that yields anything else stores nothing.
    EXPECT_TRUE(check("return rawget(b, 'onShowEnd') == myShowEnd"));
    EXPECT_TRUE(check("return rawget(b, 'onHideEnd') == nil and type(rawget(b, 'onHide')) == 'function'"));
    EXPECT_EQ(b->getTipSide(), BalloonDialog::TIP_RIGHT);
    EXPECT_EQ(b->getTipType(), BalloonDialog::TIP_BUBBLE);
    EXPECT_EQ(b->getCustomTip(), "mine");
    // The content replaces the icons node, which goes.
    ASSERT_TRUE(b->getContents());
    EXPECT_EQ(b->getContents()->getName(), "icons");
    EXPECT_EQ(b->getContents()->getParent(), b.get());
    GameNode* old = b->findChild(BalloonDialog::CONTENTS_NAME, false);
    EXPECT_EQ(old, nullptr);
    EXPECT_EQ(b->getFirstChild()->getName(), BalloonDialog::CONTENTS_NAME);
    EXPECT_TRUE(b->getFirstChild()->isObsolete());
    EXPECT_TRUE(check("return b.contents.name == 'icons'"));

    // Unknown names leave the defaults.
    SmartPtr<BalloonDialog> plain = balloon("x", "tipSide = 'middle', tipType = 3");
    EXPECT_EQ(plain->getTipSide(), BalloonDialog::TIP_CENTER);
    EXPECT_EQ(plain->getTipType(), BalloonDialog::TIP_POINT);
    EXPECT_EQ(plain->getContents()->getName(), BalloonDialog::CONTENTS_NAME);
}

TEST_F(BalloonTest, TheTextFollowsTheChoiceOfItsGroup)
{
    player->getUpgradeRecord("colour").selection = "red";
    player->getUpgradeRecord("shape").selection = "round";
    struct Case {
        const char* extra;
        const char* shown;
    };
    const Case cases[] = {
        {"textId = 'GREET'", "Hello"},
        {"textId = 'GREET', choiceId = 'colour'", "Hello in red"},
        // No text for the variant: the plain id.
        {"textId = 'GREET', choiceId = 'shape'", "Hello"},
        {"textId = 'NOWHERE'", "before"},
        {"textId = ''", "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        SmartPtr<BalloonDialog> b = balloon("before", c.extra);
        EXPECT_EQ(message(*b).getText(), c.shown);
    }
    // The look-up makes the group's record.
    EXPECT_EQ(player->getUpgradeRecords().count("fresh"), 0u);
    SmartPtr<BalloonDialog> b = balloon("before", "choiceId = 'fresh'");
    run("b.textId = 'OTHER'");
    EXPECT_EQ(message(*b).getText(), "Other");
    EXPECT_EQ(player->getUpgradeRecords().count("fresh"), 1u);
}

// ---- layout -----------------------------------------------------------------------------------------

TEST_F(BalloonTest, LayoutSizesAroundTheMessageAndTheContents)
{
    // A 300-wide message, no contents.
    SmartPtr<BalloonDialog> b = balloon(std::string(30, 'a'), "sidePadding = 12");
    b->layout(-1.0f, false);
    EXPECT_EQ(b->getMinWidth(), 324.0f);
    EXPECT_FLOAT_EQ(message(*b).getMaxWidth(), 300.2f);
    EXPECT_EQ(b->getMinHeight(), message(*b).getBounds().height);
    // Whole tiles: the body is at least as high as asked, and the message moved down by half the slack.
    EXPECT_EQ(b->getVerticalSlack(), 40.0f - b->getMinHeight());
    EXPECT_EQ(message(*b).getY(), std::floor(b->getVerticalSlack() * 0.5f));
    EXPECT_EQ(b->getPivot().type, AnchorPoint::EXPLICIT);
    EXPECT_EQ(b->getPivot().x, b->getTipPoint().x);
    EXPECT_EQ(b->getTipPoint().x, 165.0f);

    // With contents they overlap the message's last line by 40 x its scale and have 20 below.
    for (float s : {1.0f, 2.0f}) {
        SCOPED_TRACE(s);
        SmartPtr<BalloonDialog> c =
            balloon("aaaa", "topPadding = 5, content = {class = 'SpriteExt', children = {{class = 'SpriteExt', "
                            "image = 'big:icons', x = 3, y = 4}}}");
        message(*c).setScale({s, s});
        c->layout(-1.0f, false);
        const float h = message(*c).getBounds().height;
        const float half = std::floor(c->getVerticalSlack() * 0.5f);
        EXPECT_EQ(message(*c).getY(), 5.0f + half);
        EXPECT_EQ(c->getContents()->getY(), 5.0f + h * s - 40.0f * s + half);
        EXPECT_EQ(c->getMinHeight(), 5.0f + h * s - 40.0f * s + 100.0f + 20.0f);
        // The content's 100 units decide the width.
        EXPECT_EQ(c->getMinWidth(), s * 100.0f);
    }
}

TEST_F(BalloonTest, TheBalloonWidensUntilTheMessageFitsItsLines)
{
    // Eight words of 40 in lines of 90: four lines.
    SmartPtr<BalloonDialog> b = balloon("aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa", "", 100);
    run("b.maxLineCount = 2 b.doPopIn = false");
    b->onShow();
    const int before = counting->frames;
    ASSERT_EQ(message(*b).getLineCount(), 4);
    // Placing it makes it fit: 10 wider each pass, measured without an image, built once.
    b->placeAt({0.0f, 0.0f}, {500.0f, 500.0f});
    EXPECT_EQ(message(*b).getLineCount(), 2);
    EXPECT_EQ(b->getMinWidth(), 190.0f);
    EXPECT_EQ(counting->frames, before + 1);
    EXPECT_NE(b->getImage(), nullptr);
    // The tip still on the target.
    EXPECT_EQ(b->getX() + b->getTipPoint().x, 500.0f);
    EXPECT_EQ(b->getY() + b->getTipPoint().y, 500.0f);

    // Within the limit it stays as it is, without a new image.
    b->placeAt({0.0f, 0.0f}, {520.0f, 500.0f});
    EXPECT_EQ(counting->frames, before + 1);
}

TEST_F(BalloonTest, WideningStopsAtTheWidthBoundOrWhenNothingNarrowsAnyMore)
{
    struct Case {
        const char* name;
        const char* text;
        float scaleX;
        int lines;
        float labelWidth;
    };
    const Case cases[] = {
        // Ten times as wide: the bound comes at 180 units, before one line (at 290); the width that
        // first gave two lines is kept.
        {"bound", "aaaa aaaa aaaa aaaa aaaa aaaa", 10.0f, 2, 140.2f},
        // A label scaled to nothing never reaches the bound, and forced breaks never go away.
        {"forced breaks, no scale", "aaaa\\naaaa\\naaaa", 0.0f, 3, 40.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<BalloonDialog> b = balloon(c.text, "", 100);
        run("b.maxLineCount = 1 b.doPopIn = false");
        message(*b).setScaleX(c.scaleX);
        b->onShow();
        b->placeAt({0.0f, 0.0f}, {500.0f, 300.0f});
        EXPECT_EQ(message(*b).getLineCount(), c.lines);
        EXPECT_FLOAT_EQ(message(*b).getMaxWidth(), c.labelWidth);
        // Placed with its top edge 8 units above the screen's top.
        EXPECT_EQ(b->getScreenY() - b->getAnchor().y, -8.0f);
    }
}

TEST_F(BalloonTest, ABalloonAboveTheScreenComesDownOrWidensToOneLine)
{
    // One line: moved down only.
    SmartPtr<BalloonDialog> one = balloon("aaaa");
    run("b.doPopIn = false");
    one->onShow();
    one->placeAt({0.0f, 0.0f}, {500.0f, 20.0f});
    EXPECT_EQ(one->getScreenY(), -8.0f);
    // Two lines and no limit: widened to one line, then moved down.
    SmartPtr<BalloonDialog> two = balloon("aaaa aaaa", "", 50);
    run("b.doPopIn = false");
    two->onShow();
    ASSERT_EQ(message(*two).getLineCount(), 2);
    two->placeAt({0.0f, 0.0f}, {500.0f, 20.0f});
    EXPECT_EQ(message(*two).getLineCount(), 1);
    EXPECT_EQ(two->getScreenY(), -8.0f);
    // Unrestricted, it stays where its tip is.
    SmartPtr<BalloonDialog> free = balloon("aaaa");
    run("b.doPopIn = false");
    run("b.restrictScreenPosition = false");
    free->onShow();
    free->placeAt({0.0f, 0.0f}, {500.0f, 20.0f});
    EXPECT_EQ(free->getY() + free->getTipPoint().y, 20.0f);
}

// ---- showing and hiding -----------------------------------------------------------------------------

TEST_F(BalloonTest, ShowingPutsTheBalloonInTheLevelAndPopsItIn)
{
    // Shown just before the low 32 bits wrap.
    FakeClock clock((uint64_t{1} << 32) - 100);
    SmartPtr<BalloonDialog> b = balloon("hello", "", 2000);
    run("local builtin = b.onShowEnd b.onShowEnd = function(self) shownEnd = (shownEnd or 0) + 1 builtin(self) end");
    b->onShow();
    EXPECT_EQ(b->getParent(), level->getBalloonLayer());
    EXPECT_FLOAT_EQ(message(*b).getMaxWidth(), 50.2f);
    EXPECT_FALSE(b->isChildrenInputActive());
    EXPECT_FALSE(message(*b).hasFlag(GraphicsSettings::ROUND_POS));
    EXPECT_TRUE(b->getPopModifier());
    EXPECT_EQ(b->shownAt, (uint64_t{1} << 32) - 100);
    frames(200);
    EXPECT_EQ(run("return shownEnd").toInt(), 1);
    EXPECT_TRUE(b->isChildrenInputActive());
    EXPECT_TRUE(message(*b).hasFlag(GraphicsSettings::ROUND_POS));
    EXPECT_FALSE(b->getPopModifier());
    EXPECT_FLOAT_EQ(b->getScale().x, 1.0f);

    // The level times the click against the same 64-bit clock: past the 32-bit wrap too.
    auto gatherer = std::make_shared<DataGatherer>(state);
    app->setDataGatherer(gatherer);
    clock.advance(250);
    state->getGlobals()["b"] = b->getLuaTable();
    run("level:BM_onMessageDialogClicked(b)");
    app->setDataGatherer(nullptr);
    ASSERT_EQ(level->balloonTimes.size(), 1u);
    EXPECT_EQ(level->balloonTimes[0], 250);

    // A long message is held to 1150 units: 23 words of 40 and their spaces a line.
    std::string words;
    for (int i = 0; i < 30; ++i)
        words += i ? " aaaa" : "aaaa";
    SmartPtr<BalloonDialog> wide = balloon(words, "", 2000);
    wide->onShow();
    EXPECT_FLOAT_EQ(message(*wide).getMaxWidth(), 1140.2f);
    EXPECT_EQ(message(*wide).getLineCount(), 2);

    // Without the pop the hook runs at once.
    SmartPtr<BalloonDialog> at = balloon("hello");
    run("b.doPopIn = false");
    EXPECT_TRUE(check("return b.doPopIn == false"));
    at->onShow();
    EXPECT_TRUE(at->isChildrenInputActive());
    EXPECT_FALSE(at->getPopModifier());
}

TEST_F(BalloonTest, HidingPopsOutAsksTheOwnerToForgetItAndGoes)
{
    run("owner = {removed = {}} function owner:removeMessageDialog(id) table.insert(self.removed, id) end");
    struct Case {
        const char* name;
        bool popOut;
        const char* ownerCode;
        int removed;
    };
    const Case cases[] = {
        {"popped", true, "b.owner = owner b.dialogId = 'hi'", 1},
        {"at once", false, "b.owner = owner b.dialogId = 'hi'", 1},
        {"no owner", false, "", 0},
        {"owner without the function", true, "b.owner = {}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("owner.removed = {}");
        SmartPtr<BalloonDialog> b = balloon("hello");
        run((std::string("b.doPopIn = false ") + c.ownerCode).c_str());
        b->setDoPopOut(c.popOut);
        b->onShow();
        run("b:onHide(500)");
        EXPECT_FALSE(b->isChildrenInputActive());
        EXPECT_TRUE(b->isHiding());
        if (c.popOut) {
            frames(480);
            EXPECT_FALSE(gone(*b));
            EXPECT_FLOAT_EQ(b->getScale().x, 1.0f);
            frames(120);
            EXPECT_LT(b->getScale().x, 1.0f);
            EXPECT_EQ(run("return #owner.removed").toInt(), 0);
            frames(300);
        } else {
            frame(0);
        }
        EXPECT_TRUE(gone(*b));
        EXPECT_EQ(run("return #owner.removed").toInt(), c.removed);
        if (c.removed) {
            EXPECT_EQ(run("return owner.removed[1]").toString(), "hi");
        }
    }

    // Nothing but the tree holds a shown balloon: its hook still runs after the pop-out.
    run("owner.removed = {}");
    {
        SmartPtr<BalloonDialog> b = balloon("hello");
        run("b.owner = owner b.dialogId = 'last' b.doPopIn = false b:onShow() b:onHide(0) b = nil");
    }
    frames(400);
    EXPECT_EQ(run("return owner.removed[1]").toString(), "last");
}

TEST_F(BalloonTest, InterruptedPopsStillRunTheirHooks)
{
    run("owner = {removed = 0} function owner:removeMessageDialog(id) self.removed = self.removed + 1 end");

    // Hidden during the pop-in: the pop-in's hook runs on the next tick, yet the children stay without
    // input; the pop-out goes on, and a second hide changes nothing.
    SmartPtr<BalloonDialog> b = balloon("hello");
    run("b.owner = owner");
    b->onShow();
    frames(60);
    b->onHide(0);
    const std::shared_ptr<Modifier> popOut = b->getPopModifier();
    ASSERT_TRUE(popOut);
    b->onHide(0);
    EXPECT_EQ(b->getPopModifier(), popOut);
    frame(20);
    EXPECT_FALSE(b->getPopModifier());
    EXPECT_FALSE(b->isChildrenInputActive());
    EXPECT_FALSE(gone(*b));
    frames(320);
    EXPECT_TRUE(gone(*b));
    EXPECT_EQ(run("return owner.removed").toInt(), 1);

    // Shown again during the pop-out: the pop-out's hook still runs on the next tick and takes it away.
    run("owner.removed = 0");
    SmartPtr<BalloonDialog> again = balloon("hello");
    run("b.owner = owner b.doPopIn = false");
    again->onShow();
    again->onHide(0);
    frames(100);
    run("b.doPopIn = true");
    again->onShow();
    EXPECT_FALSE(gone(*again));
    frame(20);
    EXPECT_EQ(run("return owner.removed").toInt(), 1);
    EXPECT_TRUE(gone(*again));
}

TEST_F(BalloonTest, ABalloonWithoutMessageOrContentsStillShowsFitsAndGoes)
{
    // A content description that makes nothing leaves no contents; no child is named "message".
    SmartPtr<BalloonDialog> b = SmartPtr<BalloonDialog>::dynamicCast(
        app->getObjectFactory()->create(run("return {class = 'BalloonDialog', content = {}, textId = 'GREET'}")));
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->getContents());
    state->getGlobals()["b"] = b->getLuaTable();
    EXPECT_TRUE(check("return b.contents == nil"));
    run("b.maxLineCount = 1 b.doPopIn = false");
    b->onShow();
    EXPECT_EQ(b->getContentsBaseY(), 0.0f);
    // Sized as an empty body: the frame's least.
    EXPECT_EQ(b->getMinWidth(), 0.0f);
    EXPECT_EQ(b->getMinHeight(), 0.0f);
    EXPECT_NE(b->getImage(), nullptr);
    b->placeAt({0.0f, 0.0f}, {500.0f, 10.0f});
    EXPECT_EQ(b->getScreenY() - b->getAnchor().y, -8.0f);
    b->onHide(0);
    frames(400);
    EXPECT_TRUE(gone(*b));
}

// ---- placement --------------------------------------------------------------------------------------

TEST_F(BalloonTest, PlacementKeepsTheBalloonWithinTheLevelAndTheTipOnItsOwner)
{
    // 100 wide, its tip in the middle.
    struct Case {
        const char* name;
        float targetX;
        float moved;
        float tipShift;
    };
    const Case cases[] = {
        {"inside", 500.0f, 0.0f, 0.0f},
        {"left edge at -10", 40.0f, 6.0f, -6.0f},
        {"right edge at 2060", 2010.0f, -8.0f, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<BalloonDialog> b = balloon(std::string(10, 'a'));
        run("b.doPopIn = false");
        b->onShow();
        ASSERT_EQ(b->getTipPoint().x, 50.0f);
        b->placeAt({0.0f, 0.0f}, {c.targetX, 300.0f});
        EXPECT_EQ(b->getTopLeft().x, c.targetX - 50.0f + c.moved);
        EXPECT_EQ(b->getTipShift(), c.tipShift);
        EXPECT_EQ(b->getX() + b->getTipPoint().x, c.targetX);
        EXPECT_EQ(b->getPivot().x, b->getTipPoint().x);
        // Placed there again, it needs no further shift.
        b->placeAt({0.0f, 0.0f}, {c.targetX, 300.0f});
        EXPECT_EQ(b->getTipShift(), c.tipShift);
        EXPECT_EQ(b->getX() + b->getTipPoint().x, c.targetX);
    }
}

TEST_F(BalloonTest, TheOwnerObjectCarriesItsBalloonsAlong)
{
    run("owner = level:add({class = 'Object', name = 'owner', image = 'box', x = 400, y = 500})");
    auto* owner = dynamic_cast<Object*>(level->findObject("owner"));
    ASSERT_NE(owner, nullptr);
    SmartPtr<BalloonDialog> b = balloon("hello");
    run("b.doPopIn = false b.offset = {x = 5, y = -3} owner.messageDialogs = {b, 'not a balloon'} b:onShow()");
    const auto [relative, screen] = owner->getMessageAnchor();
    for (float x : {450.0f, 700.0f}) {
        SCOPED_TRACE(x);
        owner->setX(x);
        const Point_t<float> owned = owner->getMessageAnchor().second;
        EXPECT_EQ(b->getTargetPoint().x, std::floor(relative.x + owned.x + 5.0f));
        EXPECT_EQ(b->getTargetPoint().y, std::floor(relative.y + owned.y - 3.0f));
        EXPECT_EQ(b->getX() + b->getTipPoint().x, b->getTargetPoint().x);
        EXPECT_EQ(b->getY() + b->getTipPoint().y, b->getTargetPoint().y);
    }
    (void)screen;
}

} // namespace
