/*
 * Plays sound effects through the platform audio layer and feeds music streams to it from archive
 * files. A Sound holds one decoded sample and its own volume, panning and pitch factors; play
 * multiplies them by the caller's values, clamps them, and either plays the sample directly when
 * all are near neutral or starts it paused to set level, pan and frequency first. Most calls check
 * SoundManager::isSoundAvailable and do nothing without audio. The soundFile functions give the
 * audio layer open, read, seek and tell over a SoundStream's archive file.
 */
#include "engine/media/Sound.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Numeric.h"
#include "engine/media/SoundManager.h"
#include "engine/resources/ArchiveFile.h"
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace NX2 {

float soundNumber(double value, float fallback, const utf8string& sound, const char* what)
{
    // Only NaN is replaced, with a log line naming the sound and field; infinities pass through.
    if (!std::isnan(value))
        return static_cast<float>(value);
    char text[48];
    std::snprintf(text, sizeof text, "%g", fallback);
    log(sound + ": " + what + " is not a number (NaN); it keeps " + text + "\n");
    return fallback;
}

int channelLevel(double value)
{
    return heldToInt(value, 0, 255, 0);
}

int32_t channelFrequency(double value)
{
    return heldToInt(value, audio::MinFrequency, audio::MaxFrequency, audio::MinFrequency);
}

namespace {

// A sound's factor times a caller's, held to the range: an infinite factor times 0 counts as 0.
float heldProduct(float factor, float value, float low, float high)
{
    const float product = factor * value;
    // Example for volume: factor infinity times 0 is NaN and gives 0; 2 times 0.8 gives 1.6,
    // clamped to 1.
    return std::isnan(product) ? 0.0f : std::clamp(product, low, high);
}

} // namespace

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
    // With no audio the load counts as a success, so the resource ends loaded without error.
    if (!SoundManager::isSoundAvailable())
        return true;
    // A reload frees the previous sample before reading again.
    if (m_sample) {
        audio::freeSample(m_sample);
        m_sample = nullptr;
    }
    m_label = "Sound '" + path + "'";
    utf8string reason = "the file cannot be read";
    if (std::shared_ptr<ArchiveFile> file = Application::readFile(path)) {
        if (file->size() == 0) {
            reason = "the file is empty";
        } else if (const uint8_t* bytes = file->readAll()) {
            m_sample = audio::loadSample(bytes, file->size());
            // The audio layer's message is logged only when loadSample returned no sample.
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
    volume = soundNumber(volume, 1.0f, label(), "volume");
    pan = soundNumber(pan, 0.0f, label(), "pan");
    pitch = soundNumber(pitch, 1.0f, label(), "pitch");
    // A volume of exactly -1 takes the manager's music volume, or 1 without a manager, and ignores
    // m_volume.
    const float effectiveVolume =
        volume == -1.0f ? (manager ? manager->getMusicVolume() : 1.0f) : heldProduct(m_volume, volume, 0.0f, 1.0f);
    const float effectivePan = heldProduct(m_panning, pan, -1.0f, 1.0f);
    const float effectivePitch = m_pitch * pitch;
    audio::setSampleLoop(m_sample, looped);
    int32_t channel;
    // Within 0.001 of neutral the channel setup is skipped. Otherwise the sample starts paused so
    // its settings apply before it is heard: volume 0.5 gives level 127.5, and pan -1, 0 and 1
    // give 0, 127.5 and 255.
    if (std::fabs(effectiveVolume - 1.0f) <= 0.001f && std::fabs(effectivePan) <= 0.001f &&
        std::fabs(effectivePitch - 1.0f) <= 0.001f) {
        channel = audio::play(m_sample);
    } else {
        // Pitch scales the sample's own rate: a 22050 Hz sample at pitch 2 asks for 44100, held to
        // the audio layer's frequency range.
        const int32_t frequency = channelFrequency(double(audio::sampleFrequency(m_sample)) * effectivePitch);
        channel = audio::play(m_sample, true);
        if (channel >= 0) {
            audio::setVolume(channel, channelLevel(effectiveVolume * 255.0f));
            audio::setPan(channel, channelLevel(effectivePan * 127.5f + 127.5f));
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
    // An earlier loop under the same key is stopped first; a failed play stores -1 under the key.
    if (SoundManager::isSoundAvailable() && it != m_channels.end())
        audio::stop(it->second);
    return m_channels[key] = play(true, volume, pan, pitch);
}

void Sound::stopByKey(const utf8string& key)
{
    const auto it = m_channels.find(key);
    // The channel number stays recorded under the key.
    if (SoundManager::isSoundAvailable() && it != m_channels.end())
        audio::stop(it->second);
}

uint32_t Sound::getTimeMs() const
{
    if (!SoundManager::isSoundAvailable() || !m_sample)
        return 0;
    // The rate floors at 1 so it never divides by zero; a length of 44100 at 22050 Hz gives 2000
    // ms, with the product in 64 bits.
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
    // The archive file is loaded when the audio layer opens the stream, and the SoundStream itself
    // serves as the handle.
    stream->file->load();
    return stream;
}

void soundFileClose(void* handle)
{
    // Closes the archive file but leaves it on the stream for the next open.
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
