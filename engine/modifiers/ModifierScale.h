#pragma once
// Scale and skew of the client's draw state over time, each axis on its own.

#include "engine/modifiers/ModifierAlpha.h"

namespace NX2 {

// What scale and skew share: two axes from a start to an end, each written only when applied.
class ModifierAxes : public ModifierProperty {
public:
    void setClient(GameNode* node) override;
    // Captures only: neither takes an inherited client nor scales its duration.
    void start() override;

    void setTarget(GraphicsSettings* settings);

    float startX = 1.0f;
    float startY = 1.0f;
    float endX = 0.0f;
    float endY = 0.0f;
    bool applyX = true;
    bool applyY = true;

protected:
    using ModifierProperty::ModifierProperty;
    virtual PointF read(const GraphicsSettings& target) const = 0;
    virtual void write(GraphicsSettings& target, bool x, float value) const = 0;
    // The end of an axis under relativeEnd.
    virtual float relativeEnd(float start, float end) const = 0;

private:
    void apply() override;
};

class ModifierScale : public ModifierAxes {
public:
    ModifierScale() = default;
    // From the current scale; with relative the end is a factor of it.
    ModifierScale(int32_t duration, bool relative, const CurvePair& curves, float endX, float endY);

protected:
    PointF read(const GraphicsSettings& target) const override;
    void write(GraphicsSettings& target, bool x, float value) const override;
    float relativeEnd(float start, float end) const override { return start * end; }
};

class ModifierSkew : public ModifierAxes {
public:
    ModifierSkew() = default;
    ModifierSkew(int32_t duration, const CurvePair& curves) : ModifierAxes(duration, 1, curves) {}

protected:
    PointF read(const GraphicsSettings& target) const override;
    void write(GraphicsSettings& target, bool x, float value) const override;
    float relativeEnd(float start, float end) const override { return start + end; }
};

std::shared_ptr<ModifierScale> makeModifierScale(GraphicsSettings* settings, int32_t duration, const CurvePair& curves,
                                                 float scale);
std::shared_ptr<ModifierScale> makeModifierScaleForNode(GraphicsSettings* settings, int32_t duration, bool relative,
                                                        const CurvePair& curves, float endX, float endY);
std::shared_ptr<ModifierScale> makeModifierScaleY(GraphicsSettings* settings, int32_t duration,
                                                  const CurvePair& curves, float endY);
// From the given start; an axis whose start equals its end is left alone.
std::shared_ptr<ModifierScale> makeModifierScaleFromTo(GraphicsSettings* settings, float startX, float startY,
                                                       float endX, float endY, int32_t duration,
                                                       const CurvePair& curves);
// Over 400 ms.
std::shared_ptr<ModifierScale> makeModifierScaleX(GraphicsSettings* settings, const CurvePair& curves, float startX,
                                                  float endX);
std::shared_ptr<ModifierScale> makeModifierScaleUniformFromTo(GraphicsSettings* settings, int32_t duration,
                                                              const CurvePair& curves, float start, float end);
std::shared_ptr<ModifierScale> makeModifierScaleYFromTo(GraphicsSettings* settings, int32_t duration,
                                                        const CurvePair& curves, float startY, float endY);
std::shared_ptr<ModifierSkew> makeModifierSkew(GraphicsSettings* settings, int32_t duration, const CurvePair& curves,
                                               float endX, float endY);
// Over 200 ms.
std::shared_ptr<ModifierSkew> makeModifierSkewX(GraphicsSettings* settings, const CurvePair& curves, float startX,
                                                float endX);

} // namespace NX2
