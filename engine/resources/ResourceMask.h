#pragma once
// The resource kind "Mask": a picture read into per-pixel hit-test data. A failed mask is marked
// loaded with its error, so it is neither handed out nor read again until it is unloaded.

#include "engine/resources/ResourceObject.h"

#include <memory>

namespace NX2 {

class Mask;

class ResourceMask : public ResourceObject {
public:
    ResourceMask() = default;
    ~ResourceMask() override = default;

    static void registerClass(LuaState* state);

    // The base fields; "alphaMask" (kind 0) then "bitMask" (kind 1) as the file;
    // "hitMaskThreshold" and "frames" when numbers.
    void readProperties(const LuaVar& description) override;
    void load(ResourceManager* manager) override;
    void unload() override;
    bool isAvailable() const override { return m_mask != nullptr; }

    const std::shared_ptr<Mask>& getMask() const { return m_mask; }
    int32_t getKind() const { return m_kind; }
    float getThreshold() const { return m_threshold; }
    int32_t getFrames() const { return m_frames; }

private:
    std::shared_ptr<Mask> m_mask;
    int32_t m_kind = 0;
    float m_threshold = 0.5f;
    int32_t m_frames = 1;
};

} // namespace NX2
