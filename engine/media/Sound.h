#pragma once
// Sound effects and music streams. A Sound is one effect decoded whole into a sample of the sound
// layer, with its resource's volume, pan and pitch factors; a SoundStream is one piece of music
// read from its archive file while it plays, with the fade state the sound manager drives.

#include "engine/script/BaseObject.h"
#include "engine/script/ToStringable.h"

#include <cstdint>
#include <map>
#include <memory>

namespace NX2::audio {
struct Sample;
struct Stream;
} // namespace NX2::audio

namespace NX2 {

class ArchiveFile;

// Volumes, pans and pitches come from scripts and files, NaN and infinities included. Each is taken
// in through soundNumber and reaches the sound layer through channelLevel or channelFrequency.
// A number for a sound: NaN keeps the fallback, with a line naming the sound ("Sound 'x'") and
// what the number is for; any other number as it is.
float soundNumber(double value, float fallback, const utf8string& sound, const char* what);
// A level on the layer's 0..255 scale, truncated: beyond the scale it stays at its ends, NaN is 0.
int channelLevel(double value);
// A frequency in hertz, truncated: at most the layer's highest, at least its lowest (also for NaN).
int32_t channelFrequency(double value);

class Sound : public BaseObject, public ToStringable {
public:
    explicit Sound(float volume = 1.0f, float panning = 1.0f, float pitch = 1.0f);
    ~Sound() override;

    // True while sound is unavailable (nothing is loaded then); otherwise whether a sample was made.
    bool load(const utf8string& path);
    // The channel, -1 for none. Volume -1 plays at the music volume; pan runs from -1 to 1;
    // pitch multiplies the sample's own frequency.
    virtual int32_t play(bool looped = false, float volume = 1.0f, float pan = 0.0f, float pitch = 1.0f);
    // Stops what plays under the key, then plays looped and keeps the channel under the key.
    int32_t loopByKey(const utf8string& key, float volume = 1.0f, float pan = 0.0f, float pitch = 1.0f);
    void stopByKey(const utf8string& key);
    // The sample's length in milliseconds at its own rate; 0 without one.
    virtual uint32_t getTimeMs() const;

    audio::Sample* getSample() const { return m_sample; }
    float getVolume() const { return m_volume; }
    float getPanning() const { return m_panning; }
    float getPitch() const { return m_pitch; }
    // "Sound '<path>'" once loaded: how log lines name it.
    const utf8string& label() const { return m_label; }

private:
    audio::Sample* m_sample = nullptr;
    utf8string m_label = "Sound";
    float m_volume;
    float m_panning;
    float m_pitch;
    std::map<utf8string, int32_t> m_channels;
};

// Driven by the sound manager: the fields are its working state.
class SoundStream : public BaseObject {
public:
    SoundStream() = default;
    // Closes the library stream even once sound is unavailable: its file callbacks name this object.
    ~SoundStream() override;
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    audio::Stream* stream = nullptr;
    int32_t channel = -1;
    float baseVolume = 1.0f;
    float panning = 0.0f;  // kept from the resource; nothing applies it
    float level = 1.0f;
    float target = 1.0f;
    float rate = 0.0f;  // level change per millisecond
    uint64_t savedPosition = 0;
    std::shared_ptr<ArchiveFile> file;
};

// The five file callbacks the sound layer reads streams through; the user value and the handle
// are the SoundStream, and each touches only that stream's file (they run on the layer's thread).
void* soundFileOpen(void* user, const char* name);
void soundFileClose(void* handle);
int32_t soundFileRead(void* handle, void* buffer, int32_t size);
int32_t soundFileSeek(void* handle, int32_t position, int8_t origin);
int32_t soundFileTell(void* handle);

} // namespace NX2
