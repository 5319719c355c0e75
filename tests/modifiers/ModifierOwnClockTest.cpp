// Frame ranges, alpha and colour blinks, text dots and timed particles, driven through the tree as
// the frame tasks drive it.
#include "ModifierTestSupport.h"

#include "engine/media/ParticleEffect.h"
#include "engine/media/ParticleLibrary.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/modifiers/ModifierTextDots.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/widgets/Label.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NX2;
using NX2::test::FrameDriver;

namespace {

// Drives frame ranges, alpha and colour blinks, text dots and timed particle effects through a
// FrameDriver tree, as the frame tasks do, and checks what each leaves on its nodes. Helpers build
// a sprite on a five-frame image and record the frame shown after a zero-length first tick and
// then after each 100 ms. Several tests chain a timed step with atEnd to show how much of the
// frame is passed on, and check the cases of a released client, a missing library or a cancel.
std::shared_ptr<Image> framesImage(int frames)
{
    auto image = std::make_shared<Image>();
    image->setFrameCount(frames);
    for (const auto& frame : image->getFrames())
        frame->setGeometry(0, 0, 8, 8, 0, 0, 0, 0, 0, 0);
    return image;
}

SmartPtr<Sprite> fiveFrames()
{
    return SmartPtr<Sprite>(new Sprite(framesImage(5), 0, 0));
}

// The frame shown after the first tick and after each further 100 ms.
std::vector<int> framesSeen(FrameDriver& driver, Sprite& sprite, int steps)
{
    // The zero-length first frame records the frame shown as the range starts.
    std::vector<int> seen;
    driver.frame(0);
    seen.push_back(sprite.getFrame());
    for (int i = 0; i < steps; ++i) {
        driver.frame(100);
        seen.push_back(sprite.getFrame());
    }
    return seen;
}

} // namespace

TEST(ModifierFrameRange, RangesCountFromTheEndAndAreLimitedToTheImage)
{
    struct Case {
        const char* name;
        int start, end, loops;
        std::vector<int> frames;
    };
    // On five frames, start -2 and end -1 cover frames 3 and 4; an end of 9 stops at 4; loops of
    // -1 turn on ping-pong here, which runs back down to 0 and never finishes.
    const Case cases[] = {
        {"negative start counts from the end", -2, -1, 1, {3, 4, 4}},
        {"an end past the image ends on its last frame", 3, 9, 1, {3, 4, 4}},
        {"ping-pong back to the start", 0, 4, -1, {0, 1, 2, 3, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        FrameDriver driver;
        SmartPtr<Sprite> sprite = fiveFrames();
        const bool pingpong = c.loops < 0;
        auto frames = makeModifierFrameRange(sprite.get(), 100, c.start, c.end, c.loops, ModifierFrame::FORWARD,
                                             pingpong);
        driver.tree().add(frames);
        EXPECT_EQ(framesSeen(driver, *sprite, static_cast<int>(c.frames.size()) - 1), c.frames) << c.name;
        EXPECT_EQ(frames->isDone(), !pingpong) << c.name;
    }

    // Completion of a range that runs past the image lands on its last frame too.
    SmartPtr<Sprite> sprite = fiveFrames();
    // finish on a range whose end of 9 is past the image leaves the last frame, 4.
    auto frames = makeModifierFrameRange(sprite.get(), 100, 0, 9, -1, ModifierFrame::FORWARD, false);
    frames->finish();
    EXPECT_EQ(sprite->getFrame(), 4);
}

TEST(ModifierFrameRange, FrameTimeZeroShowsStartThenEndWithinOneTick)
{
    FrameDriver driver;
    SmartPtr<Sprite> sprite = fiveFrames();
    // A frame time of 0 over frames 1 to 3 reaches frame 3 and finishes within a single 16 ms
    // tick.
    auto frames = makeModifierFrameRange(sprite.get(), 0, 1, 3, -1, ModifierFrame::FORWARD, false);
    auto after = NX2::test::timed();
    frames->atEnd(after);
    driver.tree().add(frames);
    driver.frame(16);
    EXPECT_TRUE(frames->isDone());
    EXPECT_EQ(sprite->getFrame(), 3);
    // The range used none of the tick, so the step after it receives all 16 ms.
    EXPECT_EQ(after->lastMs, 16) << "the whole frame goes on";

    // A sprite that is gone: the step finishes and passes the time on.
    SmartPtr<Sprite> gone = fiveFrames();
    auto orphan = makeModifierFrame(gone.get(), 100, -1, ModifierFrame::FORWARD, false);
    gone.reset();
    orphan->start();
    // With no sprite the step finishes and returns the whole 40 ms.
    EXPECT_EQ(orphan->tick(40), 40);
    EXPECT_TRUE(orphan->isDone());
}

namespace {

class ModifierFrameScriptTest : public NX2::test::ModifierScriptTest {};

} // namespace

TEST_F(ModifierFrameScriptTest, DescriptionKeysOfTheClassByName)
{
    SmartPtr<Sprite> sprite = fiveFrames();
    auto frames = std::make_shared<ModifierFrame>();
    // The keys are read from the description: a backward direction starts on the last frame, 4.
    frames->setup(run("return {frameDirection = 'backward', loopCount = 1, frameTime = 50}"));
    frames->setClient(sprite.get());
    driver->tree().add(frames);
    driver->frame(0);
    EXPECT_EQ(sprite->getFrame(), 4);
    driver->frame(50);
    EXPECT_EQ(sprite->getFrame(), 3);
    // Four more 50 ms frames step 3, 2, 1, 0, and the finished single run leaves the tree.
    driver->frames(4, 50);
    EXPECT_EQ(sprite->getFrame(), 0);
    EXPECT_TRUE(driver->tree().getChildren().empty()) << "one run, then done";

    // Another direction text leaves the direction as it was.
    frames->setup(run("return {frameDirection = 'sideways'}"));
    // An unknown direction word keeps BACKWARD from the earlier setup.
    EXPECT_EQ(frames->getDirection(), ModifierFrame::BACKWARD);
}

TEST(ModifierBlink, FadesHoldsAndFadesBackThenRestoresTheStartAlpha)
{
    FrameDriver driver;
    SmartPtr<Sprite> sprite = fiveFrames();
    SmartPtr<Sprite> extra = fiveFrames();
    auto blink = addModifierBlink(sprite.get(), 200, 200, 100, 0, 1, makeCurvePair(0), 0.0f, 1.0f);
    // The extra sprite is added twice and still shows the same alpha as the client at every step
    // below.
    blink->addNode(extra.get());
    blink->addNode(extra.get());
    auto after = NX2::test::timed();
    blink->atEnd(after);
    driver.tree().add(blink);

    struct Step {
        int ms;
        float alpha;
    };
    // 200 ms up from 0 to 1, a 100 ms hold, then 200 ms back down: 100 gives 0.5, 200 and 300 give
    // 1, 400 gives 0.5.
    const Step steps[] = {{100, 0.5f}, {100, 1.0f}, {100, 1.0f}, {100, 0.5f}};
    for (const Step& step : steps) {
        driver.frame(step.ms);
        EXPECT_FLOAT_EQ(sprite->getFullColor().alpha, step.alpha);
        EXPECT_FLOAT_EQ(extra->getFullColor().alpha, step.alpha);
    }
    EXPECT_FALSE(blink->isDone());
    // 100 ms of the 130 end the fall at 0 at 500 ms, leaving 30 ms for the next step.
    driver.frame(130);
    EXPECT_TRUE(blink->isDone());
    EXPECT_FLOAT_EQ(sprite->getFullColor().alpha, 0.0f);
    EXPECT_EQ(after->lastMs, 30) << "what follows gets the rest of the frame";

    // An endless blink that is completed puts its start alpha back.
    sprite->setAlpha(0.25f);
    auto endless = addModifierBlink(sprite.get(), 100, 100, 0, 0, -1, makeCurvePair(0), 0.25f, 1.0f);
    driver.tree().add(endless);
    driver.frames(3, 70);
    EXPECT_NE(sprite->getFullColor().alpha, 0.25f);
    // Completing the tree finishes the endless blink, which writes the start alpha of 0.25 back.
    driver.tree().completeBelow(driver.tree());
    EXPECT_TRUE(endless->isDone());
    EXPECT_FLOAT_EQ(sprite->getFullColor().alpha, 0.25f);
}

TEST(ModifierBlink, ACycleWithoutTimeFinishesAtOnceAndGoneNodesCancelIt)
{
    SmartPtr<Sprite> sprite = fiveFrames();
    sprite->setAlpha(0.5f);
    // With every duration 0 the cycle takes no time, so the tick returns all 16 ms and the alpha
    // ends at 1.
    auto still = addModifierBlink(sprite.get(), 0, 0, 0, 0, -1, makeCurvePair(0), 1.0f, 0.0f);
    still->start();
    EXPECT_EQ(still->tick(16), 16);
    EXPECT_TRUE(still->isDone());
    EXPECT_FLOAT_EQ(sprite->getFullColor().alpha, 1.0f);

    // Without a client of its own, the blink lives as long as one of its extra nodes.
    auto pulse = makeModifierPulse(makeCurvePair(0), 1.0f, 0.0f);
    SmartPtr<Sprite> a = fiveFrames();
    SmartPtr<Sprite> b = fiveFrames();
    pulse->addNode(a.get());
    pulse->addNode(b.get());
    // Cancelling for one node leaves the blink running while the other node remains.
    pulse->cancelForClient(a.get());
    EXPECT_FALSE(pulse->isCancelled());
    pulse->cancelForClient(b.get());
    EXPECT_TRUE(pulse->isCancelled());
}

TEST(ModifierBlinkColor, FadesRedGreenAndBlueAndKeepsEachSpritesAlpha)
{
    FrameDriver driver;
    SmartPtr<Sprite> sprite = fiveFrames();
    sprite->setAlpha(0.4f);
    auto blink = addModifierBlinkColor(sprite.get(), Color::WHITE, Color::RED, 100, 100, 0, 1);
    // The sprite is stored among the blinking nodes rather than as the client, so there is no
    // client to lock.
    EXPECT_FALSE(blink->lockClient()) << "the node joins the blinking sprites, it is no client";
    driver.tree().add(blink);
    driver.frame(50);
    // The colour reads as alpha first; the 0.4 alpha stays while green and blue fall from 1 to 0.5
    // half way to red.
    EXPECT_EQ(sprite->getFullColor(), (Color{0.4f, 1.0f, 0.5f, 0.5f}));
    driver.frame(50);
    EXPECT_EQ(sprite->getFullColor(), (Color{0.4f, 1.0f, 0.0f, 0.0f}));
    driver.frame(100);
    EXPECT_TRUE(blink->isDone());
    // The next 100 ms bring the colour back to white and end the single blink.
    EXPECT_EQ(sprite->getFullColor(), (Color{0.4f, 1.0f, 1.0f, 1.0f}));
}

TEST(ModifierTextDots, DotsCountUpAndFinishRestoresTheText)
{
    FrameDriver driver;
    SmartPtr<Label> label(new Label());
    auto dots = makeModifierTextDots(label.get(), "Loading");
    driver.tree().add(dots);
    std::vector<std::string> texts;
    for (int i = 0; i < 4; ++i) {
        driver.frame(300);
        texts.push_back(label->getText().str());
    }
    // Each 300 ms adds one dot up to three, and the fourth step goes back to the bare text.
    EXPECT_EQ(texts, (std::vector<std::string>{"Loading.", "Loading..", "Loading...", "Loading"}));
    driver.frame(300);
    // Finishing part way through the next cycle puts the bare text back.
    dots->finish();
    EXPECT_EQ(label->getText(), "Loading");

    // Cancelled, the dots stay as they were.
    auto cancelled = makeModifierTextDots(label.get(), "Wait");
    driver.tree().add(cancelled);
    driver.frame(300);
    cancelled->setCancelled(true);
    driver.frame(300);
    // After cancelling, the dot added in the first 300 ms remains and the next frame changes
    // nothing.
    EXPECT_EQ(label->getText(), "Wait.");
}

namespace {

// A library that knows every emitter, without a file: effects are made and never come alive.
class EmittingLibrary : public ParticleLibrary {
public:
    // Built with a null source, so every emitter name is accepted though no file stands behind it.
    EmittingLibrary() : ParticleLibrary(nullptr) {}
    bool hasEmitter(const utf8string&) const override { return true; }
};

} // namespace

TEST(ModifierParticles, TimedEffectsBecomeChildrenOfTheClient)
{
    FrameDriver driver;
    SmartPtr<Sprite> host = fiveFrames();
    auto particles = makeModifierParticlesTimed(host.get(), std::make_shared<EmittingLibrary>(), "sparks", 5.0f,
                                                6.0f, 3, 2.0f);
    driver.tree().add(particles);
    auto countChildren = [&host] {
        int count = 0;
        for (GameNode* child = host->getFirstChild(); child; child = child->getSibling())
            ++count;
        return count;
    };
    std::vector<int> counts;
    for (int i = 0; i < 6; ++i) {
        driver.frame(500);
        counts.push_back(countChildren());
    }
    // Sampled each 500 ms: a new child appears at 1000, 2000 and 3000 ms, and after the third the
    // step is done.
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 1, 2, 2, 3}));
    EXPECT_TRUE(particles->isDone());
    auto* effect = dynamic_cast<ParticleEffect*>(host->getFirstChild());
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->getEmitterName(), "sparks");
    // The first child carries the emitter name, the location (5, 6) and a uniform scale of 2 given
    // to the factory.
    EXPECT_EQ(effect->getLocation(), (PointF{5.0f, 6.0f}));
    EXPECT_EQ(effect->getScale(), (PointF{2.0f, 2.0f}));

    // A library that is missing or lacks the emitter: no effect, and the step still ends.
    SmartPtr<Sprite> bare = fiveFrames();
    // An empty pointer and a library with no emitters both give no child, yet the step finishes.
    for (auto library : {std::shared_ptr<ParticleLibrary>(), std::make_shared<ParticleLibrary>(nullptr)}) {
        auto none = makeModifierParticles(bare.get(), library, "sparks", 0.0f, 0.0f, 1.0f);
        none->start();
        none->tick(10);
        EXPECT_TRUE(none->isDone());
        EXPECT_EQ(bare->getFirstChild(), nullptr);
    }

    // No client: no effect, and the step still ends.
    SmartPtr<Sprite> gone = fiveFrames();
    auto orphan = makeModifierParticles(gone.get(), nullptr, "sparks", 0.0f, 0.0f, 1.0f);
    gone.reset();
    orphan->start();
    // With the client released the step hands back the whole 10 ms and finishes.
    EXPECT_EQ(orphan->tick(10), 10);
    EXPECT_TRUE(orphan->isDone());
}
