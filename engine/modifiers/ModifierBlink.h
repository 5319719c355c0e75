#pragma once
// Sprites that pulse on their own clock through four phases: hold at the start value, fade to
// the end value, hold there, fade back. One loop is fade in, hold, fade out; a blink with loops
// ends as the hold at the start value begins, and finishing puts the start value back. The
// alpha blink eases its fades; the colour blink fades red, green and blue linearly and leaves
// every sprite its own alpha.

#include "engine/modifiers/ModifierFraction.h"
#include "engine/render/Color.h"

#include <vector>

namespace NX2 {

// The phase clock both blinks share. Durations are unsigned milliseconds.
class ModifierBlinkBase : public Modifier {
public:
    enum Phase : uint32_t { FADED_OUT = 0, FADING_IN = 1, FADED_IN = 2, FADING_OUT = 3 };

    int tick(int ms) override;
    void finish() override;
    void cancelForClient(GameNode* node) override;

    // Another sprite that blinks with the client, held weakly; once only.
    void addNode(GameNode* node);
    // New lengths of the two holds, at once: a hold under way ends after its new length. The
    // caller keeps the four times from all being 0.
    void setHoldTimes(uint32_t fadedIn, uint32_t fadedOut);
    // New lengths of the two fades, at once: a fade under way keeps its progress in time.
    void setFadeTimes(uint32_t fadeIn, uint32_t fadeOut);

    uint32_t getPhase() const { return m_phase; }

protected:
    ModifierBlinkBase(uint32_t fadeIn, uint32_t fadeOut, uint32_t fadedIn, uint32_t fadedOut, int32_t loops);

    // Writes the value of the current phase at t (0 to 1 through a fade).
    virtual void write(uint32_t phase, float t) = 0;
    // Writes the start value.
    virtual void restore() = 0;

    template <typename Each>
    void forEachExtraNode(Each each) const
    {
        for (const WeakRef<GameNode>& link : m_extraNodes)
            if (const SmartPtr<GameNode> node = link.lock())
                each(*node);
    }

private:
    uint32_t m_phaseTime = 0;
    uint32_t m_phaseDuration = 0;
    uint32_t m_phase = FADED_OUT;
    uint32_t m_fadeIn;
    uint32_t m_fadeOut;
    uint32_t m_fadedIn;
    uint32_t m_fadedOut;
    int32_t m_holdCount = 0;
    int32_t m_holdLimit;
    std::vector<WeakRef<GameNode>> m_extraNodes;
};

class ModifierBlink : public ModifierBlinkBase {
public:
    // Loops below 1 blink without end.
    ModifierBlink(uint32_t fadeIn, uint32_t fadeOut, uint32_t fadedIn, uint32_t fadedOut, int32_t loops,
                  const CurvePair& curves, float startAlpha, float endAlpha);

    float getCurrentAlpha() const { return m_currentAlpha; }

protected:
    void write(uint32_t phase, float t) override;
    void restore() override;

private:
    void writeAlpha(float alpha);

    float m_startAlpha;
    float m_endAlpha;
    float m_currentAlpha;
    CurvePair m_curves;
};

// Every blinking sprite is an extra node: the client given to it (or inherited) only joins them.
class ModifierBlinkColor : public ModifierBlinkBase {
public:
    ModifierBlinkColor(const Color& startColor, const Color& endColor, uint32_t fadeIn, uint32_t fadeOut,
                       uint32_t fadedIn, int32_t loops);

    void setClient(GameNode* node) override;
    void start() override;

protected:
    void write(uint32_t phase, float t) override;
    void restore() override;

private:
    void writeColor(const Color& color);

    Color m_startColor;
    Color m_endColor;
};

std::shared_ptr<ModifierBlink> addModifierBlink(GameNode* node, uint32_t fadeIn, uint32_t fadeOut, uint32_t fadedIn,
                                                uint32_t fadedOut, int32_t loops, const CurvePair& curves,
                                                float startAlpha, float endAlpha);
// Fades of 800 ms each way, no holds, without end; the client comes from where it is attached.
std::shared_ptr<ModifierBlink> makeModifierPulse(const CurvePair& curves, float startAlpha, float endAlpha);
std::shared_ptr<ModifierBlinkColor> addModifierBlinkColor(GameNode* node, const Color& startColor,
                                                          const Color& endColor, uint32_t fadeIn, uint32_t fadeOut,
                                                          uint32_t fadedIn, int32_t loops);

} // namespace NX2
