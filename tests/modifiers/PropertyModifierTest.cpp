// Property modifiers: alpha, scale, skew, colour (of a node or a label's text layer), rotation
// and clip rectangle, each writing its value through its client's weak reference.
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierClipRect.h"
#include "engine/modifiers/ModifierColor.h"
#include "engine/modifiers/ModifierRotation.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/render/Clipping.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Label.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NX2;

namespace {

// Shared curve pair for every modifier here; the expected values below are straight-line
// interpolations between start and end over the elapsed time.
const CurvePair kLinear = makeCurvePair(0);

SmartPtr<Sprite> makeSprite()
{
    // A 10 x 10 sprite at the origin, made fresh for each test so the values set by one case don't
    // leak into another.
    return SmartPtr<Sprite>(new Sprite(0.0f, 0.0f, 10.0f, 10.0f));
}

TEST(PropertyModifier, AlphaFadesFromTheCurrentValueAndPassesOnTheLeftover)
{
    SmartPtr<Sprite> sprite = makeSprite();
    sprite->setAlpha(0.6f);
    // Fades from the sprite's current alpha of 0.6 to 0.0 over 300 ms.
    auto fade = makeModifierAlpha(sprite.get(), 300, kLinear, 0.0f);
    fade->start();
    // Tick returns -1 while the modifier is still running; at 150 of 300 ms the alpha is 0.6 +
    // (0.0 - 0.6) * 0.5 = 0.3.
    EXPECT_EQ(fade->tick(150), -1);
    EXPECT_FLOAT_EQ(sprite->getFullColor().alpha, 0.3f);
    // The elapsed time is now 350 ms, 50 past the 300 ms end, so the tick returns 50 and the alpha
    // lands exactly on the end value.
    EXPECT_EQ(fade->tick(200), 50);
    EXPECT_FLOAT_EQ(sprite->getFullColor().alpha, 0.0f);

    // By distance: half of the full 200 ms fade.
    sprite->setAlpha(0.5f);
    // The duration comes from the distance: 0.5 to 1.0 is half of the full range, so it gets half
    // of 200 ms, which is 100 ms.
    auto byDistance = makeModifierAlphaByDistance(sprite.get(), kLinear, 1.0f);
    byDistance->start();
    EXPECT_EQ(byDistance->getDuration(), 100);
    // At 50 of 100 ms: 0.5 + 0.5 * 0.5 = 0.75.
    EXPECT_EQ(byDistance->tick(50), -1);
    EXPECT_FLOAT_EQ(sprite->getFullColor().alpha, 0.75f);
    // The elapsed time is now 110 ms, so 10 ms is passed on.
    EXPECT_EQ(byDistance->tick(60), 10);
    EXPECT_FLOAT_EQ(sprite->getFullColor().alpha, 1.0f);

    // From and to, whatever the sprite shows.
    auto fromTo = makeModifierAlphaFromTo(sprite.get(), 100, 0.2f, 0.4f);
    fromTo->start();
    fromTo->tick(50);
    // The sprite shows 1.0 here, but the fade runs from 0.2: halfway to 0.4 gives 0.3.
    EXPECT_FLOAT_EQ(sprite->getFullColor().alpha, 0.3f);
}

TEST(PropertyModifier, ScaleAndSkewPerAxisAndRelative)
{
    SmartPtr<Sprite> sprite = makeSprite();
    sprite->setScale({0.5f, 0.5f});
    // With the relative flag the end is the current scale times the factor: 0.5 * 2 = 1 on each
    // axis.
    auto relative = makeModifierScaleForNode(sprite.get(), 100, true, kLinear, 2.0f, 2.0f);
    relative->start();
    // Finish jumps straight to the end value without any tick.
    relative->finish();
    EXPECT_EQ(sprite->getScale(), (PointF{1.0f, 1.0f}));

    // Only the y axis; x stays as it is.
    sprite->setScale({3.0f, 1.0f});
    auto onlyY = makeModifierScaleY(sprite.get(), 100, kLinear, 2.0f);
    onlyY->start();
    onlyY->tick(50);
    // Y goes from 1 to 2 and is at 1.5 halfway; x keeps its 3.
    EXPECT_EQ(sprite->getScale(), (PointF{3.0f, 1.5f}));

    // An axis whose start equals its end is left alone.
    sprite->setScale({7.0f, 7.0f});
    auto fromTo = makeModifierScaleFromTo(sprite.get(), 1.0f, 1.0f, 1.0f, 2.0f, 100, kLinear);
    fromTo->start();
    fromTo->finish();
    // The x axis runs from 1 to 1, so it is not written and keeps 7; y starts at 1 and ends at 2.
    EXPECT_EQ(sprite->getScale(), (PointF{7.0f, 2.0f}));

    sprite->setSkewX(0.1f);
    auto skew = makeModifierSkew(sprite.get(), 100, kLinear, 0.2f, 0.0f);
    // RELATIVE_END adds the end to the current skew: 0.1 + 0.2 = 0.3 on x, and 0 + 0 on y.
    skew->setOptions(skew->getOptions() | ModifierFraction::RELATIVE_END);
    skew->start();
    skew->finish();
    EXPECT_FLOAT_EQ(sprite->getSkewX(), 0.3f);
    EXPECT_FLOAT_EQ(sprite->getSkewY(), 0.0f);
}

TEST(PropertyModifier, ColourOfANodeOrOfALabelLayer)
{
    SmartPtr<Sprite> sprite = makeSprite();
    sprite->setAlpha(0.5f);
    // The first component of Color is the alpha; with false only the colour moves, so the sprite's
    // alpha of 0.5 stays.
    auto keepsAlpha = addModifierColor(sprite.get(), Color(0.2f, 1.0f, 0.0f, 0.0f), 100, false);
    keepsAlpha->start();
    keepsAlpha->tick(50);
    // Halfway from white: red stays 1, green and blue fall from 1 to 0.5, and the alpha stays 0.5.
    EXPECT_EQ(sprite->getFullColor(), (Color{0.5f, 1.0f, 0.5f, 0.5f}));
    keepsAlpha->finish();
    // Packed, an alpha of 0.5 with full red and no green or blue gives 0x80FF0000.
    EXPECT_EQ(sprite->getFullColor().argb, 0x80FF0000u);
    // With true the alpha is animated too, ending at 0.2.
    auto full = addModifierColor(sprite.get(), Color(0.2f, 1.0f, 0.0f, 0.0f), 100, true);
    full->start();
    full->finish();
    EXPECT_FLOAT_EQ(sprite->getFullColor().alpha, 0.2f);

    SmartPtr<Label> label(new Label());
    label->ensureLayerCount(1);
    // Targets layer index 2 on a label that has one layer.
    auto layer = makeModifierLayerColor(label.get(), Color::RED, 2, 100, false);
    layer->start();
    // Starting grows the layer list so that index 2 exists, which takes three entries.
    EXPECT_EQ(label->getLayerColors().size(), 3u);
    layer->finish();
    EXPECT_EQ(label->getLayerColors()[2], Color::RED);
    // A layer colour leaves the label's own colour white.
    EXPECT_TRUE(label->getFullColor().isWhite());

    // A layer colour on a node that is not a label writes nothing.
    auto notALabel = std::make_shared<ModifierColor>(Color::RED, 0, 100, true);
    // This is a layer colour with a client that is no label.
    notALabel->setClient(sprite.get());
    const Color before = sprite->getFullColor();
    notALabel->start();
    notALabel->finish();
    EXPECT_EQ(sprite->getFullColor(), before);
}

TEST(PropertyModifier, RotationSpinsOnItsOwnClock)
{
    SmartPtr<Sprite> sprite = makeSprite();
    // One full turn per 1000 ms clockwise, starting at angle 0.
    auto spin = makeModifierRotation(sprite.get(), 1000, true, 0.0f, kLinear);
    spin->start();
    EXPECT_EQ(spin->tick(250), -1);
    // A quarter of the period is a quarter turn, pi / 2.
    EXPECT_FLOAT_EQ(sprite->getRotation(), 1.5707964f);
    // At 1250 ms the angle has wrapped round to a quarter turn again; the spin never ends by
    // itself, so the tick still returns -1.
    EXPECT_EQ(spin->tick(1000), -1);
    EXPECT_FLOAT_EQ(sprite->getRotation(), 1.5707964f);
    // Finish puts the sprite back at the start angle.
    spin->finish();
    EXPECT_FLOAT_EQ(sprite->getRotation(), 0.0f);

    // Counter-clockwise turns the other way.
    auto back = makeModifierRotation(sprite.get(), 1000, false, 0.0f, kLinear);
    back->start();
    back->tick(250);
    EXPECT_FLOAT_EQ(sprite->getRotation(), -1.5707964f);

    // A spin without a duration stands at its start angle.
    auto still = makeModifierRotation(sprite.get(), 0, true, 0.5f, kLinear);
    // With a zero duration the sprite stays at its 0.5 start angle on every tick.
    still->start();
    still->tick(16);
    EXPECT_FLOAT_EQ(sprite->getRotation(), 0.5f);

    // To an end angle, from the current one; the time past the end is passed on.
    auto turn = addModifierRotation(sprite.get(), 200, true, kLinear, 1.0f);
    turn->start();
    turn->tick(100);
    // The sprite is at 0.5 from the spin above, and the expectations show the end lies 1.0 further
    // on, at 1.5; halfway is 1.0.
    EXPECT_FLOAT_EQ(sprite->getRotation(), 1.0f);
    // The elapsed time is now 250 of 200 ms, so 50 ms is passed on and the sprite rests at 1.5.
    EXPECT_EQ(turn->tick(150), 50);
    EXPECT_FLOAT_EQ(sprite->getRotation(), 1.5f);
    EXPECT_TRUE(turn->isDone());
}

TEST(PropertyModifier, ClipRectangleGivesAClipLessSpriteItsShape)
{
    SmartPtr<Sprite> sprite = makeSprite();
    auto clip = makeModifierClipRect(sprite.get(), {10.0f, 20.0f, 30.0f, 40.0f}, 100, kLinear);
    clip->start();
    // Start alone gives the sprite no clip shape; the first tick makes one.
    ASSERT_FALSE(sprite->getClipShape());
    clip->tick(50);
    ASSERT_TRUE(sprite->getClipShape());
    ASSERT_TRUE(sprite->getClipShape()->rectangle);
    // The clip shape grows from an all-zero rectangle, so halfway every component is half of the
    // target.
    EXPECT_EQ(*sprite->getClipShape()->rectangle, (RectangleF{5.0f, 10.0f, 15.0f, 20.0f}));

    // From the rectangle the sprite has.
    auto shrink = makeModifierClipRect(sprite.get(), {0.0f, 0.0f, 0.0f, 0.0f}, 100, kLinear);
    shrink->start();
    shrink->tick(50);
    // It starts from the current {5, 10, 15, 20} and heads to zero, so halfway is half of each.
    EXPECT_EQ(*sprite->getClipShape()->rectangle, (RectangleF{2.5f, 5.0f, 7.5f, 10.0f}));
}

TEST(PropertyModifier, ModifiersOfAGoneNodeWriteNothing)
{
    SmartPtr<Sprite> sprite = makeSprite();
    SmartPtr<Label> label(new Label());
    auto fade = makeModifierAlpha(sprite.get(), 100, kLinear, 0.0f);
    auto scale = makeModifierScale(sprite.get(), 100, kLinear, 2.0f);
    auto spin = makeModifierRotation(sprite.get(), 100, true, 0.0f, kLinear);
    auto clip = makeModifierClipRect(sprite.get(), {0.0f, 0.0f, 5.0f, 5.0f}, 100, kLinear);
    auto layer = makeModifierLayerColor(label.get(), Color::RED, 0, 100, false);
    // Drops the test's references before the modifiers run, so any modifier that goes on writing
    // would reach a node that is gone.
    sprite.reset();
    label.reset();
    // Start, tick and finish must each run without a client, and none of the modifiers can lock
    // one afterwards.
    for (const std::shared_ptr<Modifier>& m : std::initializer_list<std::shared_ptr<Modifier>>{fade, scale, spin, clip, layer}) {
        m->start();
        m->tick(50);
        m->finish();
        EXPECT_FALSE(m->lockClient());
    }

    // Settings that belong to no node leave the modifier without a client.
    GraphicsSettings loose;
    // A GraphicsSettings that no node holds gives the modifier no lockable client.
    EXPECT_FALSE(makeModifierAlpha(&loose, 100, kLinear, 0.0f)->lockClient());
}

} // namespace
