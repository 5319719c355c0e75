/*
 * Turns a "Mask" entry into hit-test data. readProperties picks the file, its kind, the threshold
 * and the frame count. load builds the Mask only when none is held, records its load result as the
 * error, and always marks the resource loaded. unload drops the mask, so the next load reads the
 * file again.
 */
#include "engine/resources/ResourceMask.h"

#include "engine/app/Log.h"
#include "engine/resources/Mask.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"

#include <cmath>

namespace NX2 {

void ResourceMask::registerClass(LuaState* state)
{
    registerLuaClass(state, "ResourceMask", "ResourceObject", &ResourceObject::registerClass, nullptr);
}

void ResourceMask::readProperties(const LuaVar& description)
{
    ResourceObject::readProperties(description);
    utf8string file;
    if (description.readString("alphaMask", file)) {
        setFile(file);
        m_kind = 0;
    }
    // When an entry has both keys, "bitMask" is read second and wins, giving kind 1.
    if (description.readString("bitMask", file)) {
        setFile(file);
        m_kind = 1;
    }
    float threshold = 0.0f;
    if (description.readFloat("hitMaskThreshold", threshold)) {
        // A NaN threshold is logged and ignored, so the earlier value, 0.5 by default, stays.
        if (std::isnan(threshold))
            logf("Mask '%s': hitMaskThreshold is not a number (NaN); it keeps %g\n",
                 (m_id.empty() ? m_file : m_id).c_str(), m_threshold);
        else
            m_threshold = threshold;
    }
    description.readInt("frames", m_frames);
}

void ResourceMask::load(ResourceManager* manager)
{
    // A held mask is not rebuilt, even one that failed.
    if (!m_mask) {
        m_mask = std::make_shared<Mask>(manager ? manager->resolvePath(m_file) : m_file, m_kind);
        // A mask divides its height by the frame count: none means one.
        m_mask->setFrames(m_frames > 0 ? m_frames : 1);
        setError(m_mask->load(m_threshold));
    }
    setLoaded();
}

void ResourceMask::unload()
{
    ResourceObject::unload();
    m_mask.reset();
}

} // namespace NX2
