#include "engine/media/Sound.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/media/SoundManager.h"
#include "engine/resources/ArchiveFile.h"
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cmath>

namespace NX2 {

Sound::Sound(float volume, float panning, float pitch) : m_volume(volume), m_panning(panning), m_pitch(pitch)
{
    name = "Sound";
}

Sound::~Sound()
{
    if (SoundManager::isSoundAvailable() && m_sample)
        audio::freeSample(m_sample);
}

bool Sound::load(const utf8string& path)
{
    if (!SoundManager::isSoundAvailable())
        return true;
    if (m_sample) {
        audio::freeSample(m_sample);
        m_sample = nullptr;
    }
    utf8string reason = "the file cannot be read";
    if (std::shared_ptr<ArchiveFile> file = Application::readFile(path)) {
        if (file->size() == 0) {
            reason = "the file is empty";
        } else if (const uint8_t* bytes = file->readAll()) {
            m_sample = audio::loadSample(bytes, file->size());
            reason = audio::lastError();
        }
    }
    if (!m_sample)
        log("Sound '" + path + "' cannot be played: " + reason + "\n");
    return m_sample != nullptr;
}

int32_t Sound::play(bool looped, float volume, float pan, float pitch)
{
    if (!SoundManager::isSoundAvailable() || !m_sample)
        return -1;
    SoundManager* manager = SoundManager::getInstance();
    const float effectiveVolume =
        volume == -1.0f ? (manager ? manager->getMusicVolume() : 1.0f) : std::clamp(m_volume * volume, 0.0f, 1.0f);
    const float effectivePan = std::clamp(m_panning * pan, -1.0f, 1.0f);
    const float effectivePitch = m_pitch * pitch;
    audio::setSampleLoop(m_sample, looped);
    int32_t channel;
    if (std::fabs(effectiveVolume - 1.0f) <= 0.001f && std::fabs(effectivePan) <= 0.001f &&
        std::fabs(effectivePitch - 1.0f) <= 0.001f) {
        channel = audio::play(m_sample);
    } else {
        const double wanted = std::trunc(double(audio::sampleFrequency(m_sample)) * effectivePitch);
        const int32_t frequency =
            wanted <= audio::MinFrequency ? audio::MinFrequency : static_cast<int32_t>(std::min<double>(wanted, audio::MaxFrequency));
        channel = audio::play(m_sample, true);
        if (channel >= 0) {
            audio::setVolume(channel, static_cast<int>(effectiveVolume * 255.0f));
            audio::setPan(channel, static_cast<int>(effectivePan * 127.5f + 127.5f));
            audio::setFrequency(channel, frequency);
            audio::setPaused(channel, false);
        }
    }
    // Recorded under "" so that stopping every loop also ends looped effects played here.
    if (looped && channel >= 0 && manager)
        manager->addLoopChannel(channel, utf8string());
    return channel;
}

int32_t Sound::loopByKey(const utf8string& key, float volume, float pan, float pitch)
{
    const auto it = m_channels.find(key);
    if (SoundManager::isSoundAvailable() && it != m_channels.end())
        audio::stop(it->second);
    return m_channels[key] = play(true, volume, pan, pitch);
}

void Sound::stopByKey(const utf8string& key)
{
    const auto it = m_channels.find(key);
    if (SoundManager::isSoundAvailable() && it != m_channels.end())
        audio::stop(it->second);
}

uint32_t Sound::getTimeMs() const
{
    if (!SoundManager::isSoundAvailable() || !m_sample)
        return 0;
    const uint64_t rate = static_cast<uint64_t>(std::max(1, audio::sampleFrequency(m_sample)));
    return static_cast<uint32_t>(uint64_t(audio::sampleLength(m_sample)) * 1000u / rate);
}

SoundStream::~SoundStream()
{
    if (stream)
        audio::closeStream(stream);
}

void* soundFileOpen(void* user, const char* /*name*/)
{
    auto* stream = static_cast<SoundStream*>(user);
    if (!stream || !stream->file)
        return nullptr;
    stream->file->load();
    return stream;
}

void soundFileClose(void* handle)
{
    if (auto* stream = static_cast<SoundStream*>(handle); stream && stream->file)
        stream->file->close();
}

int32_t soundFileRead(void* handle, void* buffer, int32_t size)
{
    auto* stream = static_cast<SoundStream*>(handle);
    return stream && stream->file ? stream->file->read(buffer, size) : 0;
}

int32_t soundFileSeek(void* handle, int32_t position, int8_t origin)
{
    auto* stream = static_cast<SoundStream*>(handle);
    return stream && stream->file ? stream->file->seek(position, origin) : 0;
}

int32_t soundFileTell(void* handle)
{
    auto* stream = static_cast<SoundStream*>(handle);
    return stream && stream->file ? stream->file->position() : 0;
}

} // namespace NX2
