// The level sprite's animations: which resource a request resolves to (appearances, mandatory
// parts, ties, the automatic flip, overlays, the resolution cache), and how the frames step
// (frame times, start frames, cycles, holds, cycle sounds, story pauses, finishing).
#include "objects/SpriteExtFixture.h"

#include "engine/render/Graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace NX2;
using NX2::test::HookedLevel;

namespace {

// Counts how often the per-name frame time is asked for.
class FrameTimeSprite : public SpriteExt {
public:
    int32_t getAnimationFrameTime(const utf8string& name) override
    {
        ++asked;
        return name == "walk" ? 30 : SpriteExt::getAnimationFrameTime(name);
    }
    mutable int asked = 0;
};

class SpriteExtAnimationTest : public NX2::test::SpriteAnimationTest {};

} // namespace

TEST_F(SpriteExtAnimationTest, NameChoice)
{
    makeHookedLevel();
    const uint32_t high = SpriteExt::HIGH_WORTH;
    struct Case {
        const char* base;
        const char* mood;  // a "mood" trait of worth "high", when set
        const char* animation;
        const char* shown;
        bool canPlay;
    } cases[] = {
        {"b", nullptr, "walk", "b_walk", true},
        // Without the combination the first part alone shows, though walk is missing from it.
        {"c", nullptr, "walk", "c", false},
        // The heavier combination wins; one without the requested name never does.
        {"b", "happy", "walk", "b_walk_happy", true},
        {"d", "happy", "walk", "d_walk", true},
        // The base animation's own name resolves through the appearances alone.
        {"b", nullptr, "b", "b", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.animation);
        SmartPtr<SpriteExt> sprite = makeSprite(c.base);
        if (c.mood)
            sprite->setAppearance("mood", c.mood, &high);
        sprite->playAnimation(c.animation, 0, 100, Animation::STAY, false);
        EXPECT_EQ(sprite->getAnimationFull(), c.shown);
        EXPECT_EQ(sprite->getImage(), resources->getImage(utf8string(std::string(c.shown) + ":a")));
        EXPECT_EQ(sprite->canPlayAnimation(c.animation), c.canPlay);
    }
}

TEST_F(SpriteExtAnimationTest, TiesFlipOverlaysAndTheCache)
{
    makeHookedLevel();
    // b, walk and happy: b_walk_happy and b_happy_walk tie; the first found in the search wins.
    SmartPtr<SpriteExt> sprite = makeSprite("b");
    const uint32_t high = SpriteExt::HIGH_WORTH;
    sprite->setAppearance("mood", "happy", &high);
    sprite->playAnimation("walk", 0, 100, Animation::STAY, false);
    EXPECT_EQ(sprite->getAnimationFull(), "b_walk_happy");
    const size_t searched = sprite->getResolutions().size();

    // The same names in the same order with another worth: the cached choice, no new search.
    const uint32_t other = 0x2001;
    sprite->setAppearance("mood", "happy", &other);
    sprite->playAnimation("walk", 0, 100, Animation::STAY, false);
    EXPECT_EQ(sprite->getAnimationFull(), "b_walk_happy");
    EXPECT_EQ(sprite->getResolutions().size(), searched);

    // "left" is looked up as "right" and flipped, and cached under the flipped names.
    SmartPtr<SpriteExt> flipping = makeSprite("b", "flipping");
    flipping->setAllowAutoHorizontalFlip(true);
    flipping->playAnimation("left", 0, 100, Animation::STAY, false);
    EXPECT_EQ(flipping->getAnimationFull(), "b_right");
    EXPECT_TRUE(flipping->isFlipHorizontal());
    ASSERT_EQ(flipping->getResolutions().size(), 1u);
    EXPECT_EQ(flipping->getResolutions()[0].names, (std::vector<utf8string>{"b", "right"}));
    // Without the automatic flip the name keeps "left" (not found: the base alone) and the flip stays.
    SmartPtr<SpriteExt> plain = makeSprite("b", "plain");
    plain->setFlipHorizontal(true);
    plain->playAnimation("left", 0, 100, Animation::STAY, false);
    EXPECT_EQ(plain->getAnimationFull(), "b");
    EXPECT_TRUE(plain->isFlipHorizontal());

    // b_walk_tray exists only as an overlay: b_walk shows with the overlay over it.
    SmartPtr<SpriteExt> carrying = makeSprite("b", "carrying");
    const uint32_t tray = 0x100;
    carrying->setAppearance("tray", "tray", &tray);
    carrying->playAnimation("walk", 0, 100, Animation::STAY, false);
    EXPECT_EQ(carrying->getAnimationFull(), "b_walk");
    ASSERT_EQ(carrying->getLayerImages().size(), 1u);
    EXPECT_EQ(carrying->getLayerImages()[0], resources->getImage("b_walk_tray=layer:a"));
    // Layers go with the next start.
    carrying->removeAppearance("tray");
    EXPECT_TRUE(carrying->getLayerImages().empty());
}

TEST_F(SpriteExtAnimationTest, OverlayIsDrawnCentredAndBottomAligned)
{
    makeHookedLevel();
    SmartPtr<SpriteExt> sprite = makeSprite("b");
    const uint32_t tray = 0x100;
    sprite->setAppearance("tray", "tray", &tray);
    sprite->playAnimation("walk", 0, 100, Animation::STAY, false);
    sprite->setLocation(100.0f, 50.0f);

    renderer->draws.clear();
    std::shared_ptr<Graphics> graphics = renderer->getGraphics();
    ASSERT_TRUE(graphics->beginFrame());
    sprite->draw(*graphics);
    graphics->endFrame();
    std::vector<RectangleF> quads;
    for (const NX2::testing::RecordedDraw& draw : renderer->draws) {
        for (size_t first = 0; first + 4 <= draw.vertices.size(); first += 4) {
            float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
            for (size_t i = first; i < first + 4; ++i) {
                left = std::min(left, draw.vertices[i].x);
                top = std::min(top, draw.vertices[i].y);
                right = std::max(right, draw.vertices[i].x);
                bottom = std::max(bottom, draw.vertices[i].y);
            }
            quads.push_back({left, top, right - left, bottom - top});
        }
    }
    // The 20 x 10 body, then the 6 x 4 overlay: (20 - 6) / 2 = 7 in, 10 - 4 = 6 down.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0], (RectangleF{100.0f, 50.0f, 20.0f, 10.0f}));
    EXPECT_EQ(quads[1], (RectangleF{107.0f, 56.0f, 6.0f, 4.0f}));

    // A sprite without a frame of its own has nothing to align overlays to.
    sprite->Sprite::setImage(std::shared_ptr<Image>());
    renderer->draws.clear();
    ASSERT_TRUE(graphics->beginFrame());
    sprite->draw(*graphics);
    graphics->endFrame();
    EXPECT_TRUE(renderer->draws.empty());
}

TEST_F(SpriteExtAnimationTest, OutsideALevelCombinationsAreFoundByBareName)
{
    SmartPtr<SpriteExt> sprite = makeSprite("b");
    sprite->setDefaultSection(utf8string());
    sprite->playAnimation("walk", 0, 100, Animation::STAY, false);
    EXPECT_EQ(sprite->getAnimationFull(), "b_walk");
    EXPECT_EQ(sprite->getImage()->getFrameCount(), 5);
    // Without a base look nothing resolves and the image goes.
    sprite->setBaseAnimation(utf8string());
    EXPECT_FALSE(sprite->getImage());
    EXPECT_FALSE(sprite->canPlayAnimation("walk"));
}

TEST_F(SpriteExtAnimationTest, FrameTimesAndStartFrames)
{
    makeHookedLevel();
    SmartPtr<FrameTimeSprite> sprite = makeSprite<FrameTimeSprite>("b");
    sprite->asked = 0;
    // 0 takes the default without asking; -1 asks.
    sprite->playAnimation("walk", 1, 0, Animation::STAY, false);
    EXPECT_EQ(sprite->asked, 0);
    EXPECT_EQ(sprite->getCurrentAnimationEntry().frameTime, 100);
    sprite->playAnimation("walk", 1, -1, Animation::STAY, false);
    EXPECT_EQ(sprite->asked, 1);
    EXPECT_EQ(sprite->getCurrentAnimationEntry().frameTime, 30);
    // No positive frame time for a running entry: the start is dropped.
    sprite->defaultAnimationEntry().frameTime = 0;
    sprite->playAnimation("run", 1, 0, Animation::STAY, false);
    EXPECT_EQ(sprite->getAnimationFull(), "b_walk");

    // Kept frames are cut to the new image's last frame; frame 0 stays 0.
    sprite->playAnimation("run", 0, 100, Animation::STAY, false);
    sprite->setFrame(7);
    sprite->setRetainFrame(true);
    sprite->playAnimation("walk", 0, 100, Animation::STAY, false);
    EXPECT_EQ(sprite->getFrame(), 4);
    sprite->setFrame(0);
    sprite->playAnimation("run", 0, 100, Animation::STAY, false);
    EXPECT_EQ(sprite->getFrame(), 0);
    sprite->setRetainFrame(false);
    // Reversed entries start on their last frame.
    sprite->playAnimation("walk", 0, 100, Animation::STAY, true);
    EXPECT_EQ(sprite->getFrame(), 4);

    sprite->playAnimation("ten", 2, 100, Animation::STAY, false);
    sprite->matchFrameTimeTo(1000);
    EXPECT_EQ(sprite->getCurrentAnimationEntry().frameTime, 50);
    sprite->playAnimation("ten", -1, 100, Animation::STAY, false);
    sprite->matchFrameTimeTo(1000);
    EXPECT_EQ(sprite->getCurrentAnimationEntry().frameTime, 100);
}

TEST_F(SpriteExtAnimationTest, SteppingCyclesHoldsAndSounds)
{
    HookedLevel* level = makeHookedLevel();
    SmartPtr<SpriteExt> sprite = makeSprite("b");
    level->watched = sprite.get();
    level->sound = "ping";

    // Reversed: the cycle sound as the last frame shows, the cycle's end when stepping below 0.
    sprite->playAnimation("walk", 1, 10, Animation::STAY, true);
    sprite->tick(10);
    EXPECT_EQ(sprite->getFrame(), 3);
    EXPECT_EQ(level->soundFrames, (std::vector<int32_t>{4}));
    sprite->tick(30);
    EXPECT_EQ(sprite->getFrame(), 0);
    EXPECT_EQ(sprite->getCurrentAnimationEntry().cycles, 1);
    sprite->tick(10);
    // Ended: "stay" on a reversed entry rests on frame 0.
    EXPECT_EQ(sprite->getCurrentAnimationEntry().cycles, 0);
    EXPECT_EQ(sprite->getFrame(), 0);
    EXPECT_EQ(level->soundFrames, (std::vector<int32_t>{4}));

    // A large step runs several frames; a hold set at a cycle's end waits for the next tick.
    level->sound = utf8string();
    level->hold = 50;
    sprite->playAnimation("walk", 3, 10, Animation::REWIND, false);
    EXPECT_EQ(sprite->getCycleHold(), 50);
    sprite->tick(50);
    EXPECT_EQ(sprite->getFrame(), 0);
    sprite->tick(60);
    EXPECT_EQ(sprite->getFrame(), 1);
    EXPECT_EQ(sprite->getCurrentAnimationEntry().cycles, 2);
    EXPECT_EQ(sprite->getCycleHold(), 50);
    sprite->tick(30);
    EXPECT_EQ(sprite->getFrame(), 1);
    sprite->tick(20);
    sprite->tick(10);
    EXPECT_EQ(sprite->getFrame(), 2);

    // Paused in a story unless the entry plays during stories.
    level->hold = 0;
    level->playInStory = false;
    sprite->playAnimation("walk", -1, 10, Animation::STAY, false);
    level->startStory(false, false);
    sprite->tick(10);
    EXPECT_EQ(sprite->getFrame(), 0);
    level->playInStory = true;
    sprite->playAnimation("walk", -1, 10, Animation::STAY, false);
    sprite->tick(10);
    EXPECT_EQ(sprite->getFrame(), 1);
    level->endStory(false);
}

TEST_F(SpriteExtAnimationTest, FinishingAnimations)
{
    makeHookedLevel();
    SmartPtr<SpriteExt> sprite = makeSprite("b");
    sprite->defaultAnimationEntry().animationName = "run";
    // An endless animation of several frames goes on; an endless still picture stops.
    sprite->playAnimation("run", -1, 10, Animation::REWIND, false);
    sprite->tick(30);
    sprite->finishCycleAnimation();
    EXPECT_EQ(sprite->getCurrentAnimationEntry().cycles, -1);
    EXPECT_EQ(sprite->getFrame(), 3);
    // "default" while the default animation is current: stopped, the frame stays.
    sprite->playAnimation("run", 1, 10, Animation::DEFAULT, false);
    sprite->tick(30);
    sprite->finishCycleAnimation();
    EXPECT_EQ(sprite->getCurrentAnimationEntry().cycles, 0);
    EXPECT_EQ(sprite->getFrame(), 3);
    // "default" from another animation plays the default one.
    sprite->playAnimation("walk", 1, 10, Animation::DEFAULT, false);
    sprite->tick(50);
    EXPECT_EQ(sprite->getAnimationFull(), "b_run");
    sprite->playAnimation("b", -1, 10, Animation::STAY, false);
    sprite->finishCycleAnimation();
    EXPECT_EQ(sprite->getCurrentAnimationEntry().cycles, 0);
}

TEST_F(SpriteExtAnimationTest, ScriptAppearancesAndPlaying)
{
    makeHookedLevel();
    SmartPtr<SpriteExt> sprite = makeSprite("b");
    state->getGlobals()["s"] = sprite->getLuaTable();
    run("s:setAppearance{'mood', 'happy'} s:setAppearance{id = 'x', value = 'y', worth = 'low', mandatory = true}"
        " s:setAppearance{'z', 'w', 7.9}");
    const auto worthOf = [&sprite](const char* id) {
        for (const AppearanceEntry& entry : sprite->getAppearances())
            if (entry.id == id)
                return entry.worth;
        return 0u;
    };
    EXPECT_EQ(worthOf("mood"), 0x2000u);
    EXPECT_EQ(worthOf("x"), 0x40000001u);
    EXPECT_EQ(worthOf("z"), 7u);
    run("s:removeAllAppearances()");
    EXPECT_EQ(sprite->getAppearances().size(), 2u);
    // A trait asked for and missing is added empty, which changes no name.
    EXPECT_EQ(sprite->getAppearance("gender"), "");
    run("s:playAnimation('walk')");
    EXPECT_TRUE(check("return s.animationFull == 'b_walk_happy' and s:canPlayAnimation('walk')"
                      " and not s.isPlayingAnimation"));
    run("s:playAnimation{animation = 'walk', cycles = 2, frameTime = 40} s:matchFrameTimeTo(1000)");
    // b_walk_happy has one frame: 1000 / (1 × 2).
    EXPECT_TRUE(check("return s.isCyclingAnimation and s.currentFrameTime == 500"));
    run("s:finishCycleAnimation() s:playDefaultAnimation()");
    EXPECT_EQ(sprite->getAnimationFull(), "b");
}
