#pragma once
// Hit tests of widgets against mask bits or image alpha: hit (1), miss (0) or no opinion (2).

#include "engine/app/utf8string.h"

#include <cstdint>
#include <memory>

namespace NX2 {

class ImageFrame;
class LuaVar;
class Mask;

class iHitMask {
public:
    enum Result : int32_t {
        Miss = 0,
        Hit = 1,
        NoOpinion = 2,
    };

    virtual ~iHitMask() = default;

    // hitmask|hitMask: a mask's script object, or a mask key (with ":" + section when the table
    // has a string section); hitMaskFrame: the frame tested.
    virtual void readProperties(const LuaVar& description);
    virtual void reset();
    // hitMaskThreshold when it is 0 or more.
    virtual void writeProperties(LuaVar& description) const;
    virtual int32_t hitTest(int32_t x, int32_t y);
    // Coordinates truncated toward zero.
    virtual bool isHit(float x, float y);
    // The image frame tested against the threshold.
    virtual std::shared_ptr<ImageFrame> getHitMaskFrame() = 0;
    virtual void setMask(const std::shared_ptr<Mask>& mask);

    const std::shared_ptr<Mask>& getMask() const { return m_mask; }
    int32_t getFrame() const { return m_frame; }
    float getHitMaskThreshold() const { return m_threshold; }
    void setHitMaskThreshold(float threshold) { m_threshold = threshold; }

    // The property hitMaskThreshold of a class whose objects carry this interface.
    static void exportToLua(LuaVar& classTable);

protected:
    std::shared_ptr<Mask> m_mask;
    int32_t m_frame = 0;
    float m_threshold = -1.0f;
};

} // namespace NX2
