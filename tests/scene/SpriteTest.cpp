/*
 * Tests Sprite geometry and behaviour without a renderer: anchored placement, bounds in a parent's
 * space, frame indices beyond the image, coordinate mapping, anchor relocation, tiny sizes,
 * tooltips and clip shapes. The image helpers give frames geometry only, so sizes come from frame
 * rectangles. A fixture registers the Sprite factory so scripts can make sprites from
 * descriptions. Further tests cover the script property adapters, command routing through the
 * script handler and the native one, overriding the matrix and handler calls through a Sprite
 * reference, and accumulated scale.
 */
#include "SceneScriptFixture.h"
#include "SceneTestSupport.h"

#include "engine/render/Clipping.h"
#include "engine/render/Quad.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/scene/Sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// An image of equal frames, without texture data: enough for sizes and frame rules.
std::shared_ptr<Image> makeImage(int frames, int width, int height)
{
    auto image = std::make_shared<Image>();
    image->setFrameCount(frames);
    for (const auto& frame : image->getFrames())
        frame->setGeometry(0, 0, width, height, 0, 0, 0, 0, 0, 0);
    return image;
}

// The sprite takes its size from the image's current frame, so a 40 × 20 image gives a 40 × 20
// sprite.
SmartPtr<Sprite> makeSprite(const std::shared_ptr<Image>& image, float x, float y)
{
    return SmartPtr<Sprite>(new Sprite(image, x, y));
}

// Mapped points go through rotations and scales in float, so they are compared to within 1e-3
// rather than exactly.
void expectNear(const Point_t<float>& actual, float x, float y)
{
    EXPECT_NEAR(actual.x, x, 1e-3) << "x";
    EXPECT_NEAR(actual.y, y, 1e-3) << "y";
}

} // namespace

// A 40 × 20 sprite anchored at its centre at (100, 100) spans half its size each way: left 100 −
// 20 = 80, top 100 − 10 = 90. Its local centre is (0, 0) because the anchor sits there, while
// getBounds still reports the location and the full size.
TEST(Sprite, CentreAnchoredGeometry)
{
    SmartPtr<Sprite> sprite = makeSprite(makeImage(1, 40, 20), 100, 100);
    sprite->setAnchorType(AnchorPoint::CENTER);
    EXPECT_EQ(sprite->getLeft(), 80);
    EXPECT_EQ(sprite->getTop(), 90);
    EXPECT_EQ(sprite->getRight(), 120);
    EXPECT_EQ(sprite->getBottom(), 110);
    EXPECT_EQ(sprite->getCenter(), (Point_t<float>{100, 100}));
    EXPECT_EQ(sprite->getLocalCenter(), (Point_t<float>{0, 0}));
    EXPECT_EQ(sprite->getBounds(), (Rectangle_t<float>{100, 100, 40, 20}));
    expectNear(sprite->getScreenTopLeft(), 80, 90);
    expectNear(sprite->getScreenCenter(), 100, 100);
    expectNear(sprite->getScreenBottomRight(), 120, 110);
}

// The box is given as min and max corners, not as position and size. The parent's transform moves
// the child's (0, 0)–(40, 20) by (100, 100), which gives (100, 100)–(140, 120).
TEST(Sprite, BoundsInTheParentsSpace)
{
    SmartPtr<Sprite> parent = makeSprite(makeImage(1, 10, 10), 100, 100);
    SmartPtr<Sprite> child = makeSprite(makeImage(1, 40, 20), 0, 0);
    parent->addChild(child.get());
    Matrix3x3 matrix;
    parent->getTransform(matrix);
    const Box_t<float> box = child->getBoundsIn(matrix);
    EXPECT_EQ(box, (Box_t<float>{100, 100, 140, 120}));
}

// Frame 5 on a three-frame image is stored as given but has no frame behind it, so the size is 0 ×
// 0 and no point is inside. With frame reset off, a new three-frame image brings the index to 2,
// its last frame. With reset on, the index goes back to 0.
TEST(Sprite, FrameIndexRules)
{
    SmartPtr<Sprite> sprite = makeSprite(makeImage(3, 40, 20), 0, 0);
    EXPECT_EQ(sprite->getSize(), (Point_t<float>{40, 20}));
    sprite->setFrame(5);
    EXPECT_EQ(sprite->getFrame(), 5);
    EXPECT_FALSE(sprite->getImageFrame());
    EXPECT_EQ(sprite->getSize(), (Point_t<float>{0, 0}));
    EXPECT_FALSE(sprite->isInside(0, 0));

    sprite->setResetFrameOnSetImage(false);
    sprite->setImage(makeImage(3, 8, 8));
    EXPECT_EQ(sprite->getFrame(), 2);
    EXPECT_EQ(sprite->getSize(), (Point_t<float>{8, 8}));
    sprite->setResetFrameOnSetImage(true);
    sprite->setImage(makeImage(3, 8, 8));
    EXPECT_EQ(sprite->getFrame(), 0);

    // Without autoSize the size stays.
    sprite->setAutoSize(false);
    sprite->setImage(makeImage(1, 50, 50));
    EXPECT_EQ(sprite->getSize(), (Point_t<float>{8, 8}));
    sprite->setImage(nullptr);
    // With no image the sprite still counts one frame.
    EXPECT_EQ(sprite->getFrameCount(), 1);
}

// A point sent to the screen and back must return within 1e-3, even with both flips, a negative
// rotation and an unequal scale on the sprite, under a rotated and scaled parent.
TEST(Sprite, MappingRoundTripsWithFlipsRotationAndScale)
{
    SmartPtr<GameNode> root(new GameTree());
    SmartPtr<Sprite> parent = makeSprite(makeImage(1, 30, 30), 50, 60);
    parent->setRotation(0.3f);
    parent->setUniformScale(1.5f);
    root->addChild(parent.get());
    SmartPtr<Sprite> sprite = makeSprite(makeImage(1, 40, 20), 10, -5);
    parent->addChild(sprite.get());
    sprite->setAnchorType(AnchorPoint::CENTER);
    sprite->setFlipHorizontal(true);
    sprite->setFlipVertical(true);
    sprite->setRotation(-1.1f);
    sprite->setScaleX(2.0f);
    for (const Point_t<float> p : {Point_t<float>{0, 0}, Point_t<float>{3, 17}, Point_t<float>{40, 20}}) {
        const Point_t<float> screen = sprite->toGlobal(p.x, p.y);
        expectNear(sprite->toLocal(screen.x, screen.y), p.x, p.y);
    }
}

// Moving the anchor from the top-left corner to the centre moves the location by half of 40 × 20,
// to (20, 10), so the top-left corner stays at (0, 0). The child at (5, 5) is shifted back by the
// same (20, 10) to (−15, −5), so it keeps its place on screen.
TEST(Sprite, RelocatingTheAnchorKeepsTheImageInPlace)
{
    SmartPtr<Sprite> sprite = makeSprite(makeImage(1, 40, 20), 0, 0);
    SmartPtr<GameNode> child = NX2::test::makeNode("child");
    child->setLocation(5, 5);
    sprite->addChild(child.get());
    AnchorPoint center;
    center.type = AnchorPoint::CENTER;
    sprite->relocateAnchorWithChildren(center);
    EXPECT_EQ(sprite->getLocation(), (Point_t<float>{20, 10}));
    EXPECT_EQ(sprite->getTopLeft(), (Point_t<float>{0, 0}));
    EXPECT_EQ(child->getLocation(), (Point_t<float>{-15, -5}));
}

// A size of 0.0005 reads back as 0. A sprite of zero width contains no point.
TEST(Sprite, SizeTooltipAndClip)
{
    SmartPtr<Sprite> sprite(new Sprite(0, 0, 0.0005f, 0.0005f));
    EXPECT_EQ(sprite->getSize(), (Point_t<float>{0, 0}));
    sprite->setSize(0, 10);
    EXPECT_EQ(sprite->getSize(), (Point_t<float>{0, 10}));
    EXPECT_FALSE(sprite->isInside(0, 5));

    sprite->setTooltip("hello");
    // The copy shows the tooltip the original is given after the copy was made. Clearing the
    // copy's tooltip, however, leaves the original's in place.
    SmartPtr<Sprite> copy(new Sprite(*sprite));
    sprite->setTooltip("changed");
    EXPECT_EQ(copy->getTooltip(), "changed");
    copy->setTooltip("");
    EXPECT_FALSE(copy->hasTooltip());
    EXPECT_TRUE(sprite->hasTooltip());

    // A clip rectangle with negative width, set twice, still leaves a single fan in the clip
    // shape.
    sprite->setClipRectangle({10, 10, -5, 5});
    sprite->setClipRectangle({10, 10, -5, 5});
    ASSERT_TRUE(sprite->getClipShape());
    EXPECT_EQ(sprite->getClipShape()->fans.size(), 1u);
}

namespace {

// Registers the Sprite factory so that gameTree:newChild can make sprites from a class = "Sprite"
// description.
class SpriteScriptTest : public NX2::test::SceneScriptTest {
protected:
    void SetUp() override
    {
        SceneScriptTest::SetUp();
        app->getObjectFactory()->registerFactory("Sprite", std::make_shared<NodeFactoryOf<Sprite>>());
    }
};

} // namespace

TEST_F(SpriteScriptTest, ScriptMadeSpriteIsPlacedByItsAnchor)
{
    run(R"(s = gameTree:newChild{class = "Sprite", anchor = "center", x = 100, y = 100, width = 40, height = 20})");
    auto* sprite = dynamic_cast<Sprite*>(tree->getFirstChild());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getLeft(), 80);
    EXPECT_EQ(sprite->getTop(), 90);
    // A sprite made without an image still reports one frame.
    EXPECT_TRUE(check("return s.left == 80 and s.top == 90 and s.width == 40 and s.frameCount == 1"));
    run("s.tooltip = 'tip' s.resetFrameOnSetImage = false");
    EXPECT_EQ(sprite->getTooltip(), "tip");
    EXPECT_FALSE(sprite->getResetFrameOnSetImage());
    EXPECT_TRUE(check("return s:getresetFrameOnSetImage() == false"));
    // On a one-frame sprite the last frame is frame 0.
    run("s:showLastFrame()");
    EXPECT_EQ(sprite->getFrame(), 0);
}

TEST_F(SpriteScriptTest, ScriptAdapters)
{
    run("s = gameTree:newChild{class = 'Sprite', width = 10, height = 10}");
    auto* sprite = dynamic_cast<Sprite*>(tree->getFirstChild());
    ASSERT_NE(sprite, nullptr);

    // Scripts give rotation in degrees and the engine stores radians: 90 becomes π/2.
    run("s.rotation = 90");
    EXPECT_NEAR(sprite->getRotation(), M_PI / 2, 1e-6);
    EXPECT_TRUE(check("return math.abs(s.rotation - 90) < 1e-3"));

    // A number sets both scale axes; a one-element table then sets only x, which gives (3, 2).
    run("s.scale = 2 s.scale = {3}");
    EXPECT_EQ(sprite->getScale(), (PointF{3, 2}));
    EXPECT_TRUE(check("local sc = s.scale return sc.x == 3 and sc.y == 2"));

    run("s.skew = {0.5, 0.25} s.skew = 1");
    EXPECT_EQ(sprite->getSkewX(), 0.5f);
    run("s.skew = 0");
    EXPECT_EQ(sprite->getSkewX(), 0.0f);
    EXPECT_EQ(sprite->getSkewY(), 0.0f);

    // A colour table with only r changes red and leaves green and alpha at 1.
    run("s.color = {r = 0}");
    EXPECT_EQ(sprite->getFullColor().red, 0.0f);
    EXPECT_EQ(sprite->getFullColor().green, 1.0f);
    EXPECT_EQ(sprite->getFullColor().alpha, 1.0f);

    // An unknown blend mode name leaves the previous mode, additive, in place.
    run("s.blendMode = 'additive' s.blendMode = 'nonsense'");
    EXPECT_TRUE(check("return s.blendMode == 'additive' and s.drawStyle == 'image'"));

    run("s.anchor = 'center'");
    // Once centred, the 10 × 10 sprite's left edge is at −5.
    EXPECT_EQ(sprite->getLeft(), -5);
    EXPECT_TRUE(check("return s.anchor == 'center' or s.anchor.type == 'center'"));

    // Setting clipRect to a plain number afterwards does not remove the shape made from the table.
    run("s.clipRect = {x = 1, y = 2, width = 3, height = 4} s.clipRect = 5");
    ASSERT_TRUE(sprite->getClipShape());
    run("s:removeClipShape()");
    EXPECT_FALSE(sprite->getClipShape());

    run("s.image = 7");  // reported ("Missing image."), nothing changes
    EXPECT_EQ(sprite->getSize(), (Point_t<float>{10, 10}));
}

namespace {

// A button-like node whose main callback is "onClick", and a receiver that notes native commands.
class ClickNode : public Sprite {
public:
    // The node's main callback is the onClick field of its own script table, so bindCommands works
    // on onClick.
    LuaTableRef getCallback() override { return LuaTableRef(luaTable, LuaVar(luaTable.getState(), "onClick")); }
};

class Receiver : public Sprite {
public:
    // Records each command that reaches the native handler, so the test can see which ones got
    // past the script handler.
    void handleCommand(const utf8string& command, BaseObject*) override
    {
        run.push_back("native " + command.str());
    }
    std::vector<std::string> run;
};

} // namespace

TEST_F(SpriteScriptTest, CommandsReachTheScriptHandlerFirst)
{
    SmartPtr<Receiver> dialog(new Receiver());
    tree->addChild(dialog.get());
    SmartPtr<ClickNode> named(new ClickNode());
    named->setName("ok");
    SmartPtr<ClickNode> commanded(new ClickNode());
    commanded->setCommand("buy");
    SmartPtr<ClickNode> scripted(new ClickNode());
    dialog->addChild(named.get());
    dialog->addChild(commanded.get());
    dialog->addChild(scripted.get());
    state->getGlobals()["dialog"] = dialog->getLuaTable();
    state->getGlobals()["scripted"] = scripted->getLuaTable();
    run("seen = {} scripted.onClick = function() seen[#seen + 1] = 'own' end "
        "dialog.handleCommand = function(self, command, sender) seen[#seen + 1] = 'script ' .. command end");

    // Binds the children's callbacks: a named node sends its name ("ok"), a node with a command
    // sends that ("buy"). The node whose script already set onClick keeps its own function.
    dialog->bindCommands(dialog.get());
    LuaVar(named->getLuaTable())["onClick"].toLuaVar().call();
    LuaVar(commanded->getLuaTable())["onClick"].toLuaVar().call();
    LuaVar(scripted->getLuaTable())["onClick"].toLuaVar().call();
    EXPECT_TRUE(check("return #seen == 3 and seen[1] == 'script ok' and seen[2] == 'script buy' and seen[3] == 'own'"));
    // Both routed commands reach the script handleCommand and also the native handler, in call
    // order. The scripted node's click reaches neither.
    EXPECT_EQ(dialog->run, (std::vector<std::string>{"native ok", "native buy"}));
}

// Sprite classes may replace the chain products and the handler call; callers holding a sprite
// reach the replacement.
TEST(Sprite, ChainProductsAndHandlerCallsAreReplaceable)
{
    // Each override records its call and then defers to Sprite. The calls go through a Sprite
    // reference, so the records show that the overrides are reached through the base type.
    struct Traced : Sprite {
        mutable std::vector<std::string> calls;
        bool getLocalToGlobalMatrix(Matrix3x3& m, const GameNode* stop, bool self) const override
        {
            calls.push_back("toGlobal");
            return Sprite::getLocalToGlobalMatrix(m, stop, self);
        }
        bool getGlobalToLocalMatrix(Matrix3x3& m, const GameNode* stop, bool self) const override
        {
            calls.push_back("toLocal");
            return Sprite::getGlobalToLocalMatrix(m, stop, self);
        }
        void callLuaHandler(const utf8string& name) override { calls.push_back(name.str()); }
    };
    SmartPtr<Traced> traced(new Traced);
    Sprite& sprite = *traced;
    Matrix3x3 m;
    sprite.setLocation(4, 0);
    EXPECT_TRUE(sprite.getLocalToGlobalMatrix(m, nullptr, true));
    sprite.getGlobalToLocalMatrix(m, nullptr, true);
    sprite.callLuaHandler("onClick");
    EXPECT_EQ(traced->calls, (std::vector<std::string>{"toGlobal", "toLocal", "onClick"}));
}

// Only the scales below the root count: 3 × 2 = 6, and the root's 5 is left out.
TEST(Sprite, AccumulatedScaleLeavesTheRootOut)
{
    SmartPtr<Sprite> root(new Sprite(0, 0, 1, 1));
    root->setUniformScale(5);
    SmartPtr<Sprite> outer(new Sprite(0, 0, 1, 1));
    outer->setUniformScale(3);
    SmartPtr<Sprite> inner(new Sprite(0, 0, 1, 1));
    inner->setUniformScale(2);
    root->addChild(outer.get());
    outer->addChild(inner.get());
    EXPECT_FLOAT_EQ(GameTree::getAccumulatedScaleX(inner.get()), 6);
}
