#include "engine/resources/ResourceMask.h"

#include "engine/resources/Mask.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"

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
    if (description.readString("bitMask", file)) {
        setFile(file);
        m_kind = 1;
    }
    description.readFloat("hitMaskThreshold", m_threshold);
    description.readInt("frames", m_frames);
}

void ResourceMask::load(ResourceManager* manager)
{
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
