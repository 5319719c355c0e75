#pragma once
// The resource kind "Stream": a piece of music bound to its open archive file, played by the
// sound manager. A missing file is looked for as .mp3, .m4a and .ogg of the same name.

#include "engine/resources/ResourceObject.h"

#include <memory>

namespace NX2 {

class SoundManager;
class SoundStream;

class ResourceStream : public ResourceObject {
public:
    explicit ResourceStream(SoundManager* soundManager = nullptr) : m_soundManager(soundManager) {}
    ~ResourceStream() override;

    static void registerClass(LuaState* state);

    // The base keys, then "volume" and "panning".
    void readProperties(const LuaVar& description) override;
    void load(ResourceManager* manager) override;
    // Drops the stream; one still held elsewhere (the playing music) is taken back by the next load.
    void unload() override;
    bool isAvailable() const override { return m_stream || !m_weakStream.expired(); }

    std::shared_ptr<SoundStream> getStream() const { return m_stream ? m_stream : m_weakStream.lock(); }
    SoundManager* getSoundManager() const { return m_soundManager; }

private:
    SoundManager* m_soundManager;
    std::shared_ptr<SoundStream> m_stream;
    std::weak_ptr<SoundStream> m_weakStream;
    float m_volume = 1.0f;
    float m_panning = 0.0f;
};

} // namespace NX2
