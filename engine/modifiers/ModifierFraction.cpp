/*
 * Implements the easing curves, the blend that turns a pair of them into a fraction, and the
 * fraction modifier's clock. tick adds the frame time, steps through repeats, computes the
 * fraction and returns the leftover time once the last run ends; finish fixes the end state; start
 * captures start values and may rescale the duration. ModifierFractionFunc runs the base tick and
 * hands the fraction to a native callback.
 */
#include "engine/script/LuaVar.h"
#include "engine/modifiers/ModifierFraction.h"

#include <cmath>

namespace NX2 {

// ---- curves ------------------------------------------------------------------------------------

float curveLinear(float x)
{
    return x;
}

float curveZero(float)
{
    return 0.0f;
}

float curveSquare(float x)
{
    return x * x;
}

float curveQuartic(float x)
{
    // At 0.5 this gives 0.5 · (0.75 − 0.125 − 1 − 1) = −0.6875; at 0 it gives 0.
    return x * (3.0f * x * x - x * x * x - 2.0f * x - 1.0f);
}

void selectCurvePair(CurvePair& pair, int number)
{
    switch (number) {
    case 1: pair = {&curveSquare, &curveSquare}; break;
    case 2: pair = {&curveZero, &curveLinear}; break;
    case 3: pair = {&curveLinear, &curveZero}; break;
    case 4: pair = {&curveQuartic, &curveLinear}; break;
    case 5: pair = {&curveLinear, &curveQuartic}; break;
    case 6: pair = {&curveQuartic, &curveQuartic}; break;
    case 7: pair = {&curveQuartic, &curveSquare}; break;
    case 8: pair = {&curveSquare, &curveQuartic}; break;
    default: pair = {&curveLinear, &curveLinear}; break;
    }
}

CurvePair makeCurvePair(int number)
{
    CurvePair pair;
    selectCurvePair(pair, number);
    return pair;
}

float blendCurves(const CurvePair& curves, float t)
{
    // Every curve here is 0 at 0, so the blend is 0 at t 0 and 1 at t 1. Square pair at t 0.25: s
    // = 0.5625, b = 0.109375, a = 0.0625, giving 0.046875 + 0.109375 = 0.15625.
    const float s = curves.second(1.0f - t);
    const float b = (1.0f - s) * t;
    const float a = curves.first(t);
    return a * (1.0f - t) + b;
}

CurvePair readEasingStyle(const LuaVar& description)
{
    utf8string style;
    description.readString("style", style);
    if (style == "easeInOut" || style == "easeinout")
        return makeCurvePair(1);
    if (style == "easeIn" || style == "easein")
        return makeCurvePair(2);
    if (style == "easeOut" || style == "easeout")
        return makeCurvePair(3);
    return makeCurvePair(0);
}

// ---- construction ------------------------------------------------------------------------------

ModifierFraction::ModifierFraction()
{
    setLuaClass("ModifierFraction");
}

ModifierFraction::ModifierFraction(int duration, int repeatCount, const CurvePair& curves)
    : m_duration(duration), m_repeatCount(repeatCount), m_curves(curves)
{
    setLuaClass("ModifierFraction");
}

// ---- tick --------------------------------------------------------------------------------------

int ModifierFraction::tick(int ms)
{
    // A duration under 1 ends at once and gives back the whole frame.
    if (m_duration < 1) {
        onRepeat(true);
        finish();
        return ms;
    }
    m_elapsed += ms;
    int result = -1;
    while (m_elapsed >= m_duration) {
        // Only the run one below the repeat count ends the modifier; a count below 1 never meets
        // that and keeps repeating. Duration 100, count 2, a 250 ms tick: the first pass leaves
        // 150 at index 1, the second returns 50.
        if (m_repeatCount - m_repeatIndex == 1) {
            // Taken before the finish, which sets the elapsed time to the duration.
            result = m_elapsed - m_duration;
            onRepeat(true);
            finish();
            break;
        }
        m_elapsed -= m_duration;
        ++m_repeatIndex;
        onRepeat(false);
    }
    // A finished modifier keeps the end fraction set by finish.
    if ((m_state & DONE) == 0)
        computeFraction();
    return result;
}

void ModifierFraction::computeFraction()
{
    float t = static_cast<float>(m_elapsed) / static_cast<float>(m_duration);
    if (m_backAndForth && (m_repeatIndex & 1) != 0)
        t = 1.0f - t;
    if (m_scriptCalcFraction) {
        // Through the class as well: a script class may define it.
        const LuaVar calc = luaTable.isTable() ? static_cast<const LuaVar&>(luaTable)["calcFraction"].toLuaVar()
                                               : LuaVar();
        if (!calc.isNil()) {
            const LuaVar answer = calc.call(luaTable, static_cast<double>(t));
            // A non-number answer counts as 0.
            m_fraction = answer.isNumber() ? answer.toFloat() : 0.0f;
            return;
        }
        // No function was found: the look-up is skipped on later ticks until setCalcFraction turns
        // it back on.
        m_scriptCalcFraction = false;
    }
    m_fraction = blendCurves(m_curves, t);
}

void ModifierFraction::finish()
{
    m_state |= DONE;
    m_repeatIndex = 0;
    m_elapsed = m_duration;
    // Back and forth with an even count ends on a reversed run, so at 0: count 2 ends with run 1
    // going back.
    m_fraction = m_backAndForth && m_repeatCount % 2 == 0 ? 0.0f : 1.0f;
}

void ModifierFraction::start()
{
    Modifier::start();
    if ((m_options & CAPTURE_START) != 0)
        captureStartValues();
    if ((m_options & SCALE_DURATION_BY_DISTANCE) != 0) {
        // Halves go to the even neighbour (the default rounding mode).
        const float scaled = getRemainingDistance() * static_cast<float>(m_duration);
        // Distance 0.5 and duration 301 give 150.5, which rounds to 150.
        m_duration = numberToInt(std::nearbyint(scaled));
    }
}

bool ModifierFraction::hasReachedEnd() const
{
    if (m_repeatCount < 0)
        return false;
    // Count 2: true at index 1 once elapsed reaches the duration, or at index 2 and beyond.
    return m_repeatIndex >= m_repeatCount || (m_repeatIndex == m_repeatCount - 1 && m_elapsed >= m_duration);
}

// ---- description and script --------------------------------------------------------------------

void ModifierFraction::setCalcFraction(const LuaVar& value)
{
    if (luaTable.isTable())
        luaTable.rawSet("calcFraction", value);
    // The flag follows the value even when there is no table to hold it.
    m_scriptCalcFraction = !value.isNil();
}

void ModifierFraction::setup(const LuaVar& description)
{
    Modifier::setup(description);
    const LuaVar duration = description["duration"].toLuaVar();
    if (duration.isNumber())
        m_duration = duration.toInt();
    if (luaTable.isTable())
        luaTable.rawSet("calcFraction", description["calcFraction"].toLuaVar());
    const LuaVar repeats = description["repeatCount"].toLuaVar();
    if (repeats.isNumber())
        m_repeatCount = repeats.toInt();
}

void ModifierFraction::registerClass(LuaState* state)
{
    registerLuaClass(state, "ModifierFraction", "Modifier", &Modifier::registerClass,
                     &ModifierFraction::exportToLua);
}

void ModifierFraction::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.getter("getFraction", [](ModifierFraction* m) { return m->getFraction(); }, {"fraction"});
    binder.guard({"fraction"});
    binder.setter("setCalcFraction", [](ModifierFraction* m, LuaVar value) { m->setCalcFraction(value); },
                  {"calcFraction"});
}

// ---- fraction function -------------------------------------------------------------------------

ModifierFractionFunc::ModifierFractionFunc(int duration, int interval, std::function<void(float)> function)
    : ModifierFraction(duration, 1, makeCurvePair(0)), m_function(std::move(function)), m_interval(interval)
{
}

int ModifierFractionFunc::tick(int ms)
{
    // The base tick runs first, so the callback sees this tick's fraction.
    const int result = ModifierFraction::tick(ms);
    if (m_interval <= 0) {
        m_function(m_fraction);
        return result;
    }
    // One call per whole interval passed, compared strictly: interval 100 and elapsed 250 give
    // calls at 100 and 200, while elapsed exactly 200 gives one. Calls within one tick all get the
    // same fraction.
    while (m_intervalTime + m_interval < m_elapsed) {
        m_intervalTime += m_interval;
        m_function(m_fraction);
    }
    return result;
}

std::shared_ptr<ModifierFractionFunc> makeModifierFractionFunc(int duration, int interval,
                                                               std::function<void(float)> function)
{
    return std::make_shared<ModifierFractionFunc>(duration, interval, std::move(function));
}

} // namespace NX2
