/*
 * Builds sound test data: interleaved 16-bit PCM from a function or a sine, wrapped in a 44-byte
 * WAV header or encoded as Ogg Vorbis. It also provides file callbacks that read from a
 * MemoryFile. The callbacks share the MemoryFile's position, and open, seek and tell are logged
 * while noting is on, up to eight calls.
 */
#include "support/SoundFixtures.h"

#include "tools/common/OggVorbisFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fixtures {

std::vector<int16_t> makePcm(int frames, int channels, const std::function<double(int, int)>& value)
{
    std::vector<int16_t> pcm(size_t(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            pcm[size_t(f) * channels + c] = static_cast<int16_t>(std::lround(value(f, c)));
    return pcm;
}

std::vector<int16_t> sinePcm(int frames, int channels, int rate, double hertz, double amplitude)
{
    // The sample depends only on the frame, so every channel carries the same sine. At 44100 Hz
    // and 441 Hz one period is 100 frames.
    return makePcm(frames, channels,
                   [=](int f, int) { return amplitude * std::sin(2.0 * M_PI * hertz * f / rate); });
}

std::vector<uint8_t> wavFile(const std::vector<int16_t>& interleaved, int channels, int rate)
{
    const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * 2);
    // The header fields are written little-endian by put32 and put16.
    std::vector<uint8_t> bytes(44 + dataBytes);
    auto put32 = [&bytes](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto put16 = [&bytes](size_t at, uint32_t v) {
        bytes[at] = static_cast<uint8_t>(v);
        bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    std::memcpy(&bytes[0], "RIFF", 4);
    // The RIFF size is the file size minus the eight bytes of "RIFF" and this field itself: 36 +
    // dataBytes.
    put32(4, 36 + dataBytes);
    std::memcpy(&bytes[8], "WAVEfmt ", 8);
    put32(16, 16);
    // Format 1 with 16 bits per sample. Stereo at 44100 Hz gives a byte rate of 176400 and a block
    // align of 4.
    put16(20, 1);
    put16(22, static_cast<uint32_t>(channels));
    put32(24, static_cast<uint32_t>(rate));
    put32(28, static_cast<uint32_t>(rate * channels * 2));
    put16(32, static_cast<uint32_t>(channels * 2));
    put16(34, 16);
    std::memcpy(&bytes[36], "data", 4);
    put32(40, dataBytes);
    // Empty PCM gives a bare 44-byte header.
    if (dataBytes)
        std::memcpy(&bytes[44], interleaved.data(), dataBytes);
    return bytes;
}

std::vector<uint8_t> oggFile(const std::vector<int16_t>& interleaved, int channels, int rate, float quality)
{
    return tools::encodeOggVorbis(interleaved, channels, rate, quality);
}

namespace {

void note(MemoryFile* file, const std::string& call)
{
    // Calls are logged only while noting is on, and only the first eight.
    if (file->noting && file->calls.size() < 8)
        file->calls.push_back(call);
}

void* fileOpen(void* user, const char*)
{
    auto* file = static_cast<MemoryFile*>(user);
    // Opening rewinds to the start and returns the MemoryFile itself as the handle; the name is
    // ignored.
    file->position = 0;
    note(file, "open");
    return file;
}

void fileClose(void* handle) { ++static_cast<MemoryFile*>(handle)->closes; }

int32_t fileRead(void* handle, void* buffer, int32_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    // Reading turns noting off, so later seeks and tells are no longer logged.
    file->noting = false;
    // For example, 100 bytes with position 90 and size 32 reads 10. A position at or past the end
    // reads 0.
    const int32_t n = std::clamp(static_cast<int32_t>(file->bytes.size()) - file->position, 0, size);
    std::memcpy(buffer, file->bytes.data() + file->position, n);
    file->position += n;
    return n;
}

int32_t fileSeek(void* handle, int32_t position, int8_t origin)
{
    auto* file = static_cast<MemoryFile*>(handle);
    note(file, "seek " + std::to_string(position) + " " + std::to_string(origin));
    const int32_t size = static_cast<int32_t>(file->bytes.size());
    // Origin 0 counts from the start, 1 from the current position, and any other value from the
    // end. The result is clamped to 0 through size, so a seek of -5 from the start lands at 0, and
    // the call always returns 0.
    const int32_t base = origin == 0 ? 0 : origin == 1 ? file->position : size;
    file->position = std::clamp(base + position, 0, size);
    return 0;
}

int32_t fileTell(void* handle)
{
    auto* file = static_cast<MemoryFile*>(handle);
    note(file, "tell");
    return file->position;
}

} // namespace

NX2::audio::FileCallbacks memoryFileCallbacks() { return {fileOpen, fileClose, fileRead, fileSeek, fileTell}; }

} // namespace fixtures
