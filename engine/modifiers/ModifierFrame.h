#pragma once
// Steps a sprite through the frames of its image: forward or backward, looping or ping-pong,
// a number of runs or without end.

#include "engine/modifiers/Modifier.h"

namespace NX2 {

class Sprite;

class ModifierFrame : public Modifier {
public:
    enum Direction : int32_t { FORWARD = 0, BACKWARD = 1 };

    ModifierFrame() { setLuaClass("ModifierFrame"); }
    // Over the whole image; a loop count of 0 or less runs without end.
    ModifierFrame(int32_t frameTime, int32_t loopCount, int32_t direction, bool pingpong);
    // A negative start or end frame counts from the image's end.
    ModifierFrame(int32_t frameTime, int32_t startFrame, int32_t endFrame, int32_t loopCount, int32_t direction,
                  bool pingpong);

    int tick(int ms) override;
    void start() override;
    void finish() override;
    // The factory's keys only: "loopCount", "frameTime", "frameDirection" ("forward", "backward").
    void setup(const LuaVar& description) override;

    int32_t getDirection() const { return m_frameDirection; }
    void setDirection(int32_t direction) { m_frameDirection = direction; }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ModifierFrame", "Modifier", &Modifier::registerClass, nullptr);
    }

private:
    Sprite* lockSprite(SmartPtr<GameNode>& hold) const;
    void step(int32_t& cur, int32_t last) const;

    int32_t m_loopCount = -1;
    int32_t m_frameTime = 100;
    int32_t m_startFrame = 0;
    int32_t m_endFrame = -1;
    int32_t m_accumulated = 0;
    int32_t m_frameDirection = FORWARD;
    bool m_pingpong = false;
    bool m_firstTick = true;
};

// A frame modifier over all frames with the node as its client.
std::shared_ptr<ModifierFrame> makeModifierFrame(GameNode* node, int32_t frameTime, int32_t loopCount,
                                                 int32_t direction, bool pingpong);
std::shared_ptr<ModifierFrame> makeModifierFrameRange(GameNode* node, int32_t frameTime, int32_t startFrame,
                                                      int32_t endFrame, int32_t loopCount, int32_t direction,
                                                      bool pingpong);

} // namespace NX2
