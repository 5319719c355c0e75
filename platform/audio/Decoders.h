// Decoders of the sound layer: whole samples from memory (PCM WAV by our own reader, Ogg Vorbis
// by libvorbisfile) and Ogg Vorbis streams read through the stream's file callbacks.
#pragma once

#include "platform/audio/Audio.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NX2::audio {

struct Pcm {
    std::vector<int16_t> samples;  // interleaved
    int channels = 0;
    int32_t rate = 0;
    uint32_t frames() const { return channels ? static_cast<uint32_t>(samples.size() / channels) : 0; }
};

// The reason lastError() gives.
void setLastError(const std::string& reason);
// A report from the stream side (setReportHook).
void report(const std::string& line);

// A file cut short ends without its end-of-stream page (or with a page whose checksum fails). The
// bytes may start anywhere in the file: what comes before the first whole page is skipped.
bool endsWithStreamEnd(const uint8_t* bytes, size_t count);

// By content: "RIFF....WAVE" or "OggS". False (and the reason in lastError) for anything else or
// broken bytes.
bool decodeSound(const uint8_t* bytes, size_t count, Pcm& out);
bool decodeWav(const uint8_t* bytes, size_t count, Pcm& out);
bool decodeVorbis(const uint8_t* bytes, size_t count, Pcm& out);

// An Ogg Vorbis file read through file callbacks, decoded in pieces.
class VorbisStreamReader {
public:
    ~VorbisStreamReader();
    // Reads the headers through the callbacks; null when the bytes are not Ogg Vorbis of 1 or 2 channels.
    static std::unique_ptr<VorbisStreamReader> open(const FileCallbacks& callbacks, void* handle);
    // Up to frames frames of interleaved samples; 0 at the end, -1 on a read error.
    int read(int16_t* out, int frames);
    bool seek(uint64_t frame);
    int channels() const { return m_channels; }
    int32_t rate() const { return m_rate; }
    uint64_t totalFrames() const { return m_total; }

private:
    VorbisStreamReader() = default;
    struct File;
    std::unique_ptr<File> m_file;
    FileCallbacks m_callbacks;
    void* m_handle = nullptr;
    int m_channels = 0;
    int32_t m_rate = 0;
    uint64_t m_total = 0;
};

} // namespace NX2::audio
