/*
 * Decides whether a point hits a widget: first against a held mask's bits, then against the alpha
 * of an image frame the subclass supplies, and otherwise it reports no opinion. readProperties
 * fills the mask from a script object or a resource key and then reads the frame number. setMask
 * zeroes the frame, so the frame must be read after it. hitTest always prefers a held mask. The
 * alpha path runs only when the threshold is 0 or more, and it builds the frame's alpha bits on
 * first use. exportToLua lets scripts read and set the threshold.
 */
#include "engine/resources/HitMask.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/Mask.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaObject.h"
#include "engine/script/LuaVar.h"

#include <cmath>

namespace NX2 {

namespace {

// A script object: a light userdata, or a table whose "__cpp" holds one.
bool isScriptObject(const LuaVar& value, void*& pointer)
{
    // A table is followed to its raw C++ link; any other value is checked as it is.
    const LuaVar link = value.isTable() ? value.getRawCpp() : value;
    if (!link.isLightUserdata())
        return false;
    pointer = link.getCppPointer();
    return true;
}

} // namespace

void iHitMask::readProperties(const LuaVar& description)
{
    const LuaVar value = description.getFirstOf("hitmask|hitMask");
    void* pointer = nullptr;
    if (isScriptObject(value, pointer)) {
        // Scripts can copy a link anywhere: only a live engine object counts, and only a mask.
        if (!pointer) {
            // An explicit null link clears the mask. A link to an object that is not a Mask leaves
            // the current mask unchanged.
            setMask(nullptr);
        } else if (auto* mask = dynamic_cast<Mask*>(LuaObject::fromLink(pointer))) {
            setMask(mask->sharedFromThis<Mask>());
        }
    } else if (value.isString()) {
        // Example: hitmask "button" with section "hover" looks up the key "button:hover".
        utf8string key = value.toString();
        utf8string section;
        if (description.readString("section", section))
            key += ":" + section;
        // With no application or resource manager, the mask is cleared rather than kept.
        ResourceManager* resources = Application::getInstance() ? Application::getInstance()->getResourceManager() : nullptr;
        setMask(resources ? resources->getMask(key) : nullptr);
    }
    // When hitMaskFrame is absent, the frame keeps whatever setMask or earlier calls left.
    description.readInt("hitMaskFrame", m_frame);
}

void iHitMask::reset()
{
    m_mask.reset();
    m_frame = 0;
    // A threshold of -1 marks it as unset; hitTest skips the alpha path for any negative value.
    m_threshold = -1.0f;
}

void iHitMask::writeProperties(LuaVar& description) const
{
    // Only a set threshold is written back; the mask and frame are not.
    if (m_threshold >= 0.0f)
        description["hitMaskThreshold"] = m_threshold;
}

int32_t iHitMask::hitTest(int32_t x, int32_t y)
{
    if (m_mask) {
        // A mask read with no frames counts as one frame.
        const int32_t frames = m_mask->getFrames() > 0 ? m_mask->getFrames() : 1;
        const int32_t rowsPerFrame = m_mask->getHeight() / frames;
        // Once a mask exists, a point outside the frame's cell is a miss, not no opinion.
        if (x < 0 || x >= m_mask->getWidth() || y < 0 || y >= rowsPerFrame)
            return Miss;
        return m_mask->bit(x, rowsPerFrame * m_frame + y) ? Hit : Miss;
    }
    if (m_threshold < 0.0f)
        return NoOpinion;
    const std::shared_ptr<ImageFrame> frame = getHitMaskFrame();
    if (!frame)
        return NoOpinion;
    // Bits are built once and then reused. A frame without a texture gets no bits, and
    // hitTestAlphaBits then counts any pixel inside the frame as a hit.
    if (!frame->hasAlphaBits() && frame->texture)
        frame->buildAlphaBits(m_threshold);
    // Radius 0 tests exactly one pixel, after the frame's rx and ry offset is taken off.
    return frame->hitTestAlphaBits(x, y, 0) ? Hit : Miss;
}

bool iHitMask::isHit(float x, float y)
{
    // NoOpinion counts as not hit here.
    return hitTest(int32_t(x), int32_t(y)) == Hit;
}

void iHitMask::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("hitMaskThreshold", [](iHitMask* hitMask) { return hitMask->getHitMaskThreshold(); });
    binder.propertySetter("hitMaskThreshold", [](iHitMask* hitMask, float threshold) {
        // NaN would read as a threshold that is set (it is not below 0): the one held stays.
        if (std::isnan(threshold))
            logf("Hit mask threshold is not a number (NaN); it keeps %g\n", hitMask->getHitMaskThreshold());
        else
            hitMask->setHitMaskThreshold(threshold);
    });
}

void iHitMask::setMask(const std::shared_ptr<Mask>& mask)
{
    m_mask = mask;
    m_frame = 0;
}

} // namespace NX2
