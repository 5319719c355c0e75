#pragma once
// Modifiers that animate one draw property of their client over time: alpha (also a script
// class), scale, skew, colour (of the node or of one text layer of a label) and, in their own
// files, rotation and clip rectangle. Each reaches its node through the client's weak reference
// on every tick, so one held outside the tree writes nothing once its node is gone.

#include "engine/modifiers/ModifierFraction.h"

namespace NX2 {

class GraphicsSettings;

// A fraction modifier that writes its value at the fraction on every tick short of its end and
// once more when it finishes.
class ModifierProperty : public ModifierFraction {
public:
    int tick(int ms) override;
    void finish() override;

protected:
    using ModifierFraction::ModifierFraction;
    virtual void apply() = 0;
};

// The node whose draw state the settings are becomes the modifier's client; settings of no node
// (or null) leave it without one.
void bindDrawState(Modifier& modifier, GraphicsSettings* settings);

class ModifierAlpha : public ModifierProperty {
public:
    // The factory form: 0 ms, from 1 to 1.
    ModifierAlpha();
    ModifierAlpha(int32_t duration, float startAlpha, float endAlpha);
    // From the client's alpha at start.
    ModifierAlpha(int32_t duration, const CurvePair& curves, float endAlpha);

    void setClient(GameNode* node) override;
    void captureStartValues() override;
    float getRemainingDistance() override;
    void setup(const LuaVar& description) override;

    // The node whose draw state the settings are becomes the client; settings of no node clear it.
    void setTarget(GraphicsSettings* settings);

    float getStartAlpha() const { return m_startAlpha; }
    void setStartAlpha(float alpha) { m_startAlpha = alpha; }
    float getEndAlpha() const { return m_endAlpha; }
    void setEndAlpha(float alpha) { m_endAlpha = alpha; }

    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

private:
    void apply() override;

    float m_startAlpha = 1.0f;
    float m_endAlpha = 1.0f;
};

// The draw state of a node, held while in use; null for a gone node or one without a draw state.
GraphicsSettings* lockDrawState(const Modifier& modifier, SmartPtr<GameNode>& hold);

std::shared_ptr<ModifierAlpha> makeModifierAlpha(GraphicsSettings* settings, int32_t duration, const CurvePair& curves,
                                                 float endAlpha);
// A full fade from 0 to 1 takes 200 ms, a shorter distance proportionally less.
std::shared_ptr<ModifierAlpha> makeModifierAlphaByDistance(GraphicsSettings* settings, const CurvePair& curves,
                                                           float endAlpha);
std::shared_ptr<ModifierAlpha> makeModifierAlphaFromTo(GraphicsSettings* settings, int32_t duration, float startAlpha,
                                                       float endAlpha);

} // namespace NX2
