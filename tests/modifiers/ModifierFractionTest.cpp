// Fraction modifiers: runs, repeats, back-and-forth, the end guard, curve pairs, the script
// calcFraction and the fraction function.
#include "ModifierTestSupport.h"

#include "engine/app/Log.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierClipRect.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/modifiers/ModifierRotation.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/render/Clipping.h"
#include "engine/render/Polygon.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace NX2;
using NX2::test::FrameDriver;

namespace {

// Notes its repeat boundaries; its remaining distance scales the duration when asked.
class Recording : public ModifierFraction {
public:
    // Drives ModifierFraction through subclasses that expose its run, repeat, end-guard and easing
    // rules, with cases of ticks checked against fractions, leftover time and repeat boundaries.
    // Recording counts start captures, logs each onRepeat flag and reports a chosen remaining
    // distance; Eased sets the elapsed time itself and recomputes the eased fraction. Further
    // tests run every curve-taking modifier on a default curve pair, check each numbered curve
    // pair at the quarters, call the fraction function, and let a Lua description supply
    // calcFraction through the script fixture.
    Recording(int duration, int repeats) : ModifierFraction(duration, repeats, makeCurvePair(0)) {}
    void onRepeat(bool last) override { repeats.push_back(last); }
    void captureStartValues() override { ++captures; }
    float getRemainingDistance() override { return distance; }

    // One entry per repeat boundary, true only for the last one.
    std::vector<bool> repeats;
    int captures = 0;
    // Returned as the remaining distance; the scaling test sets it before start.
    float distance = 1.0f;
};

// The eased fraction at a point of the run, without the run's end setting it.
class Eased : public ModifierFraction {
public:
    explicit Eased(int number) : ModifierFraction(400, 1, makeCurvePair(number)) {}
    float at(int elapsed)
    {
        // Writing the elapsed time directly and calling computeFraction reads the curve at any
        // point without tick, so a run's end never clamps the result.
        m_elapsed = elapsed;
        computeFraction();
        return getFraction();
    }
};

} // namespace

TEST(ModifierFraction, RunsRepeatsAndEnds)
{
    struct Case {
        const char* name;
        int duration, repeats;
        bool backAndForth;
        std::vector<int> ticks;
        std::vector<int> answers;
        float fraction; // after the last tick
        std::vector<bool> boundaries;
    };
    // An answer of -1 means the tick used all its time; otherwise it is the time left over. One
    // run of 250: 100 + 100 gives 0.8; a third 100 ends it at 300 with 50 over. Back and forth,
    // 100 over 3 runs: 130 is 30 into the return run, so 0.7; adding 170 makes 300, ending forward
    // at 1.0 with none left. Four runs of 100 leave 600 of a 1000 ms frame. A repeat count of 0 is
    // endless: 250 gives 0.5 after two non-final boundaries.
    const Case cases[] = {
        {"one run", 250, 1, false, {100, 100}, {-1, -1}, 0.8f, {}},
        {"one run, finished", 250, 1, false, {100, 100, 100}, {-1, -1, 50}, 1.0f, {true}},
        {"no duration", 0, 1, false, {40}, {40}, 1.0f, {true}},
        {"back and forth, first tick", 100, 3, true, {130}, {-1}, 0.7f, {false}},
        {"back and forth, odd count", 100, 3, true, {130, 170}, {-1, 0}, 1.0f, {false, false, true}},
        {"back and forth, even count", 100, 2, true, {130, 70}, {-1, 0}, 0.0f, {false, true}},
        {"one long frame", 100, 4, false, {1000}, {600}, 1.0f, {false, false, false, true}},
        {"endless", 100, 0, false, {250}, {-1}, 0.5f, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording m(c.duration, c.repeats);
        m.setBackAndForth(c.backAndForth);
        std::vector<int> answers;
        for (int ms : c.ticks)
            answers.push_back(m.tick(ms));
        EXPECT_EQ(answers, c.answers);
        EXPECT_FLOAT_EQ(m.getFraction(), c.fraction);
        EXPECT_EQ(m.repeats, c.boundaries);
    }
    // The first tick of the one-run case.
    Recording first(250, 1);
    first.tick(100);
    // 100 of 250 is 0.4.
    EXPECT_FLOAT_EQ(first.getFraction(), 0.4f);
}

TEST(ModifierFraction, EndGuardHoldsForRepeatCountZeroAndNeverForANegativeOne)
{
    // The end guard is checked before any tick and again after the tick that ends a single run.
    Recording never(100, 0), always(100, -1), once(100, 1);
    EXPECT_TRUE(never.hasReachedEnd());
    EXPECT_FALSE(always.hasReachedEnd());
    // 1000 ms would end ten runs, yet a repeat count of -1 never reports the end.
    always.tick(1000);
    EXPECT_FALSE(always.hasReachedEnd());
    EXPECT_FALSE(once.hasReachedEnd());
    once.tick(100);
    EXPECT_TRUE(once.hasReachedEnd());
}

TEST(ModifierFraction, StartCapturesAndScalesTheDurationRoundingHalvesToEven)
{
    // A 1 ms duration scaled by the distance: 2.5 and 3.5 round to the even 2 and 4, and 0.4
    // rounds down to 0.
    const std::pair<float, int> cases[] = {{2.5f, 2}, {3.5f, 4}, {0.4f, 0}};
    for (const auto& [distance, expected] : cases) {
        Recording m(1, 1);
        m.distance = distance;
        m.setOptions(ModifierFraction::CAPTURE_START | ModifierFraction::SCALE_DURATION_BY_DISTANCE);
        m.start();
        EXPECT_EQ(m.getDuration(), expected) << distance;
        // CAPTURE_START makes start call captureStartValues exactly once.
        EXPECT_EQ(m.captures, 1);
    }
}

TEST(ModifierFraction, ADefaultOrNullCurvePairIsTheLinearPair)
{
    // A pair nobody filled in, or one given null curves, eases like the linear pair instead of
    // calling through a null function.
    for (const CurvePair& pair : {CurvePair(), CurvePair(nullptr, nullptr), CurvePair(&curveSquare, nullptr)}) {
        for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
            EXPECT_FLOAT_EQ(pair.second(t), t);
            // blendCurves is checked on a default pair at every t, whatever pair the outer loop
            // holds.
            EXPECT_FLOAT_EQ(blendCurves(CurvePair(), t), t);
        }
    }
    // The filled-in first curve is still used: squaring 0.5 gives 0.25.
    EXPECT_FLOAT_EQ(CurvePair(&curveSquare, nullptr).first(0.5f), 0.25f);

    // Every modifier that takes curves runs half way on a default pair to the linear half.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Modifier>(Sprite*)> make;
        std::function<float(Sprite*)> read;
        float half;
    };
    auto polygon = std::make_shared<Polygon>();
    for (PointF p : {PointF{0, 0}, PointF{100, 0}}) {
        Vertex& v = polygon->addDefaultVertex();
        v.x = p.x;
        v.y = p.y;
    }
    polygon->closed = true; // there and back: half way is the far end
    const Case cases[] = {
        {"fraction", [](Sprite*) { return std::make_shared<ModifierFraction>(200, 1, CurvePair()); },
         nullptr, 0.5f},
        {"alpha", [](Sprite* s) { return makeModifierAlpha(s, 200, CurvePair(), 0.0f); },
         [](Sprite* s) { return s->getFullColor().alpha; }, 0.5f},
        {"blink", [](Sprite* s) { return addModifierBlink(s, 200, 200, 0, 0, 1, CurvePair(), 1.0f, 0.0f); },
         [](Sprite* s) { return s->getFullColor().alpha; }, 0.5f},
        {"pulse", [](Sprite* s) {
             auto pulse = makeModifierPulse(CurvePair(), 1.0f, 0.0f);
             pulse->setClient(s);
             return pulse;
         },
         [](Sprite* s) { return s->getFullColor().alpha; }, 0.875f},
        {"scale", [](Sprite* s) { return makeModifierScale(s, 200, CurvePair(), 3.0f); },
         [](Sprite* s) { return s->getScale().x; }, 2.0f},
        {"skew", [](Sprite* s) { return makeModifierSkew(s, 200, CurvePair(), 1.0f, 0.0f); },
         [](Sprite* s) { return s->getSkewX(); }, 0.5f},
        {"rotation", [](Sprite* s) { return addModifierRotation(s, 200, false, CurvePair(), 2.0f); },
         [](Sprite* s) { return s->getRotation(); }, 1.0f},
        {"spin", [](Sprite* s) { return makeModifierRotation(s, 1000, true, 0.0f, CurvePair()); },
         [](Sprite* s) { return s->getRotation(); }, 0.62831855f},
        {"clip rectangle", [](Sprite* s) { return makeModifierClipRect(s, {0.0f, 0.0f, 40.0f, 40.0f}, 200, CurvePair()); },
         [](Sprite* s) { return s->getClipShape()->rectangle->width; }, 20.0f},
        {"line", [](Sprite* s) { return makeModifierLocationLineXY(s, 200, false, CurvePair(), 60.0f, 0.0f); },
         [](Sprite* s) { return s->getX(); }, 30.0f},
        {"path", [&](Sprite* s) { return makeModifierLocationPolygonicPath(s, polygon, 200, 1, CurvePair(), 0); },
         [](Sprite* s) { return s->getX(); }, 100.0f},
        {"follow", [](Sprite* s) {
             return makeModifierFollow(s, nullptr, {0.0f, 0.0f}, {0.0f, 0.0f}, {80.0f, 0.0f}, {0.0f, 0.0f}, 200,
                                       CurvePair());
         },
         [](Sprite* s) { return s->getX(); }, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<Sprite> sprite(new Sprite(0.0f, 0.0f, 10.0f, 10.0f));
        std::shared_ptr<Modifier> modifier = c.make(sprite.get());
        modifier->start();
        // 100 ms of a 200 ms run is spent whole, so the tick returns -1 and the value read is the
        // half-way one: scale 1 to 3 gives 2, rotation 0 to 2 gives 1, a 40 wide clip rectangle
        // gives 20, a 60 line gives 30 and an 80 follow gives 40.
        EXPECT_EQ(modifier->tick(100), -1);
        // The plain fraction case has no sprite value to read, so its fraction is checked instead.
        if (c.read)
            EXPECT_NEAR(c.read(sprite.get()), c.half, 1e-5f);
        else
            EXPECT_FLOAT_EQ(std::static_pointer_cast<ModifierFraction>(modifier)->getFraction(), c.half);
    }
}

TEST(ModifierFraction, CurvePairsGiveTheirEasedFractions)
{
    struct Case {
        int number;
        float at25, at50, at75;
    };
    // Every pair starts at 0 and ends at 1 at the quarters 0 and 4, while pairs 4, 5, 7 and 8 pass
    // below 0 or above 1 in between; pairs 0 and 9 give the linear quarters.
    const Case cases[] = {
        {1, 0.15625f, 0.5f, 0.84375f},         {2, 0.0625f, 0.25f, 0.5625f},
        {3, 0.4375f, 0.75f, 0.9375f},          {4, -0.186523f, -0.09375f, 0.331055f},
        {5, 0.668945f, 1.09375f, 1.186523f},   {6, 0.232422f, 0.5f, 0.767578f},
        {7, -0.139648f, 0.03125f, 0.47168f},   {8, 0.52832f, 0.96875f, 1.139648f},
        {0, 0.25f, 0.5f, 0.75f},               {9, 0.25f, 0.5f, 0.75f},
    };
    // The bare quartic curve gives -1 at 1; each eased pair is still expected to end at 1 at the
    // full 400 ms.
    EXPECT_FLOAT_EQ(curveQuartic(1.0f), -1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const float expected[] = {0.0f, c.at25, c.at50, c.at75, 1.0f};
        Eased m(c.number);
        // Quarter steps of 100 ms over the 400 ms run; the tolerance allows for float rounding in
        // the curves.
        for (int quarter = 0; quarter <= 4; ++quarter)
            EXPECT_NEAR(m.at(quarter * 100), expected[quarter], 5e-7f) << quarter;
    }
}

TEST(ModifierFraction, FractionFunctionCallsEveryIntervalOrEveryTick)
{
    std::vector<float> calls;
    // A 1000 ms run that calls back at most every 100 ms: a 250 ms tick crosses 100 and 200, so
    // two calls.
    auto spaced = makeModifierFractionFunc(1000, 100, [&](float f) { calls.push_back(f); });
    spaced->tick(250);
    EXPECT_EQ(calls.size(), 2u);

    calls.clear();
    // An interval of 0 calls once per tick: three 100 ms ticks of 300 give 1/3, 2/3 and 1, after
    // which the step is done.
    auto every = makeModifierFractionFunc(300, 0, [&](float f) { calls.push_back(f); });
    for (int i = 0; i < 3; ++i)
        every->tick(100);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_FLOAT_EQ(calls[0], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(calls[2], 1.0f);
    EXPECT_TRUE(every->isDone());
}

using ModifierFractionScript = NX2::test::ModifierScriptTest;

TEST_F(ModifierFractionScript, ASpinnerDescriptionDrivesItsFractionThroughCalcFraction)
{
    // The spinner's class name is mapped to plain ModifierFraction, so all spinner behaviour comes
    // from the description's calcFraction.
    app->getObjectFactory()->registerSharedFactory("ModifierNumberSpinner",
                                                   std::make_shared<SharedFactoryOf<ModifierFraction>>());
    std::vector<std::string> lines;
    // The hook collects log lines so the error raised in calcFraction can be seen to be reported.
    setLogHook([&](const utf8string& line) { lines.push_back(line.str()); });
    run(R"(calls = {}
        spinner = {class = "ModifierNumberSpinner", duration = 100, calcFraction = function(self, t)
            calls[#calls + 1] = t
            if self.fail then error("broken fraction") end
            return t * 10
        end})");
    auto spinner = std::dynamic_pointer_cast<ModifierFraction>(Modifier::fromLua(run("return spinner")));
    ASSERT_TRUE(spinner);
    driver->tree().add(spinner);
    driver->frame(25);
    EXPECT_EQ(run("return #calls").toInt(), 1);
    // After 25 of 100 ms calcFraction got 0.25 and returned 0.25 * 10 = 2.5, which becomes the
    // fraction unchanged.
    EXPECT_FLOAT_EQ(spinner->getFraction(), 2.5f);
    // The script reads the same value back as m.fraction.
    EXPECT_TRUE(run("return function(m) return m.fraction == 2.5 end").call(spinner->getLuaTable()).isTrue());
    spinner->getLuaTable()["fail"] = true;
    driver->frame(25);
    // A calcFraction that raises an error leaves a fraction of 0 and writes at least one log line.
    EXPECT_EQ(spinner->getFraction(), 0.0f);
    EXPECT_FALSE(lines.empty());
    // Removes the hook before the lambda's captured vector goes out of scope.
    setLogHook(nullptr);

    // Without calcFraction the look-up happens once; setting it turns it on again.
    auto plain = std::make_shared<ModifierFraction>(100, 1, makeCurvePair(0));
    driver->tree().add(plain);
    // The first frame finds calcFraction nil, so the look-up is not repeated.
    plain->getLuaTable().rawSet("calcFraction", LuaVar());
    driver->frame(10);
    plain->getLuaTable().rawSet("calcFraction", run("return function() return 0.75 end"));
    driver->frame(10);
    // The raw set after that first look-up is ignored: 20 of 100 ms gives the plain 0.2 rather
    // than 0.75.
    EXPECT_FLOAT_EQ(plain->getFraction(), 0.2f);
    // setCalcFraction, unlike a raw table write, makes the modifier use the function again.
    run("return function(m) m:setCalcFraction(function() return 0.75 end) end").call(plain->getLuaTable());
    driver->frame(10);
    EXPECT_FLOAT_EQ(plain->getFraction(), 0.75f);
}
