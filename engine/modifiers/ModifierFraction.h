#pragma once
// Drives a fraction from 0 to 1 over its duration, shaped by a pair of easing curves or by a
// script's "calcFraction", repeating a number of times (every odd run backwards when asked); it
// finishes with the part of the frame it did not need. The base of every modifier that moves a
// value over time.

#include "engine/modifiers/Modifier.h"

#include <functional>

namespace NX2 {

using CurveFunction = float (*)(float);

float curveLinear(float x);
float curveZero(float x);
float curveSquare(float x);
// x * (3x^2 - x^3 - 2x - 1): dips to -1 at 1, so an ease built on it over- or undershoots.
float curveQuartic(float x);

// (first, second): the fraction for t is (1 - t) * first(t) + t * (1 - second(1 - t)). It never
// holds a null curve: a default pair, or a null given for either side, is the linear curve, so a
// native caller can pass a pair it never filled in.
class CurvePair {
public:
    CurvePair() = default;
    CurvePair(CurveFunction first, CurveFunction second) : m_first(orLinear(first)), m_second(orLinear(second)) {}

    float first(float x) const { return m_first(x); }
    float second(float x) const { return m_second(x); }

private:
    static CurveFunction orLinear(CurveFunction curve) { return curve != nullptr ? curve : &curveLinear; }

    CurveFunction m_first = &curveLinear;
    CurveFunction m_second = &curveLinear;
};

// 1 square/square (smooth step), 2 zero/linear (t^2), 3 linear/zero (2t - t^2), 4 to 8 the
// quartic blends; any other number the linear pair.
void selectCurvePair(CurvePair& pair, int number);
CurvePair makeCurvePair(int number);
// The eased fraction for t, in single precision in this order: a·(1 − t) + (1 − second(1 − t))·t
// with a = first(t).
float blendCurves(const CurvePair& curves, float t);
// The pair an animate description's "style" names: "easeInOut" 1, "easeIn" 2, "easeOut" 3 (each
// also all in lower case), anything else the linear pair.
CurvePair readEasingStyle(const LuaVar& description);

class ModifierFraction : public Modifier {
public:
    enum Option : uint32_t { CAPTURE_START = 4, RELATIVE_END = 8, SCALE_DURATION_BY_DISTANCE = 32 };

    ModifierFraction();
    ModifierFraction(int duration, int repeatCount, const CurvePair& curves);

    int tick(int ms) override;
    void start() override;
    void finish() override;
    void setup(const LuaVar& description) override;

    // At every repeat boundary: false when a further run begins, true at the end.
    virtual void onRepeat(bool last) { (void)last; }
    virtual void captureStartValues() {}
    // How far the client is from the end value; scales the duration when asked.
    virtual float getRemainingDistance() { return 1.0f; }

    // Whether a subclass that applies a value in its tick should leave it alone: the run is over
    // (always with a repeat count of 0, never with a negative one).
    bool hasReachedEnd() const;

    float getFraction() const { return m_fraction; }
    // Stores the script function in the table and turns its look-up on (off for nil).
    void setCalcFraction(const LuaVar& value);
    int getDuration() const { return m_duration; }
    void setDuration(int duration) { m_duration = duration; }
    int getElapsed() const { return m_elapsed; }
    int getRepeatCount() const { return m_repeatCount; }
    void setRepeatCount(int count) { m_repeatCount = count; }
    int getRepeatIndex() const { return m_repeatIndex; }
    bool isBackAndForth() const { return m_backAndForth; }
    void setBackAndForth(bool backAndForth) { m_backAndForth = backAndForth; }
    const CurvePair& getCurves() const { return m_curves; }
    void setCurves(const CurvePair& curves) { m_curves = curves; }

    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

protected:
    void computeFraction();

    int m_duration = 0;
    int m_elapsed = 0;
    int m_repeatCount = 1;
    int m_repeatIndex = 0;
    bool m_backAndForth = false;
    float m_fraction = 0.0f;
    CurvePair m_curves;
    bool m_scriptCalcFraction = true;
};

// Hands the fraction to a native function: every interval ms of the run, or on every tick for
// an interval of 0 or less.
class ModifierFractionFunc : public ModifierFraction {
public:
    ModifierFractionFunc(int duration, int interval, std::function<void(float)> function);

    int tick(int ms) override;

private:
    std::function<void(float)> m_function;
    int m_interval;
    int m_intervalTime = 0;
};

std::shared_ptr<ModifierFractionFunc> makeModifierFractionFunc(int duration, int interval,
                                                               std::function<void(float)> function);

} // namespace NX2
