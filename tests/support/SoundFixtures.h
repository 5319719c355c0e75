#pragma once
// Sound fixtures: PCM WAV and Ogg Vorbis files made from generated samples.

#include "platform/audio/Audio.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixtures {

// frames × channels interleaved samples, value(frame, channel).
std::vector<int16_t> makePcm(int frames, int channels, const std::function<double(int, int)>& value);
std::vector<int16_t> sinePcm(int frames, int channels, int rate, double hertz, double amplitude = 16000.0);
std::vector<uint8_t> wavFile(const std::vector<int16_t>& interleaved, int channels, int rate);
std::vector<uint8_t> oggFile(const std::vector<int16_t>& interleaved, int channels, int rate, float quality = 0.4f);

// A file in memory behind the sound layer's five file callbacks (the stream's user value is the
// MemoryFile), noting the first calls the layer makes before it reads, and its closes.
struct MemoryFile {
    MemoryFile() = default;
    explicit MemoryFile(std::vector<uint8_t> content) : bytes(std::move(content)) {}

    std::vector<uint8_t> bytes;
    int32_t position = 0;
    std::vector<std::string> calls;
    int closes = 0;
    bool noting = true;
};
NX2::audio::FileCallbacks memoryFileCallbacks();

} // namespace fixtures
