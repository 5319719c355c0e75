#pragma once
// The client's rotation over time on its own clock: to an end angle, or spinning whole turns
// until it is cancelled or completed.

#include "engine/modifiers/ModifierFraction.h"

namespace NX2 {

class GraphicsSettings;

class ModifierRotation : public Modifier {
public:
    enum Kind { SPIN };

    // A spin: one full turn (clockwise or not) from the start angle every duration ms.
    ModifierRotation(Kind, int32_t duration, bool clockwise, const CurvePair& curves, float startRotation);
    // From the current angle to the end (with relative, the current angle plus the end).
    ModifierRotation(int32_t duration, bool relative, const CurvePair& curves, float endRotation);

    int tick(int ms) override;
    void setClient(GameNode* node) override;
    void start() override;
    void finish() override;

    void setTarget(GraphicsSettings* settings);

private:
    void write(float rotation);
    float endAngle() const;

    float m_startRotation = 0.0f;
    float m_endRotation = 0.0f;
    int32_t m_elapsed = 0;
    int32_t m_duration = 0;
    CurvePair m_curves;
    bool m_spin = false;
};

std::shared_ptr<ModifierRotation> makeModifierRotation(GraphicsSettings* settings, int32_t duration, bool clockwise,
                                                       float startRotation, const CurvePair& curves);
std::shared_ptr<ModifierRotation> addModifierRotation(GraphicsSettings* settings, int32_t duration, bool relative,
                                                      const CurvePair& curves, float endRotation);

} // namespace NX2
