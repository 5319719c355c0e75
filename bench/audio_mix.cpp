// The mixer's cost: 10 s of output with 32 voices (mono and stereo at 22050, 44100 and 48000 Hz,
// some pitched, volumes ramping every 16 ms) and one Vorbis stream, reported as CPU time over
// audio time (counter "cpu_share", 0.05 = 5 % of one core): mixing alone, the stream's decoding
// alone, and both together. A second of output is made untimed first; the bench fails when the
// output stays silent.
#include "BenchCheck.h"

#include "platform/audio/Audio.h"
#include "platform/audio/Decoders.h"
#include "support/SoundFixtures.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace audio = NX2::audio;

namespace {

constexpr int Rate = 44100;
constexpr int Seconds = 10;
constexpr int WarmUpSeconds = 1;

const std::vector<uint8_t>& music()
{
    static const std::vector<uint8_t> bytes = fixtures::oggFile(fixtures::sinePcm(Rate * 4, 2, Rate, 220.0, 8000), 2, Rate);
    return bytes;
}

double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Pulls WarmUpSeconds, then Seconds of output timed; with voices, 32 of them change volume every
// 16 ms. heard is set when a sample of the output is not silent.
double runMix(bool voices, bool stream, bool& heard)
{
    audio::setOutputMaker([] { return audio::makeSilentOutput(); });
    audio::init(Rate, 32);
    audio::setFileCallbacks(fixtures::memoryFileCallbacks());
    std::vector<std::vector<uint8_t>> files;
    std::vector<int32_t> channels;
    fixtures::MemoryFile memory{music()};
    if (voices) {
        const int rates[] = {22050, 44100, 48000};
        for (int i = 0; i < 6; ++i) {
            const int rate = rates[i % 3];
            const int channelCount = 1 + i % 2;
            files.push_back(fixtures::wavFile(fixtures::sinePcm(rate * 2, channelCount, rate, 300.0 + 50 * i, 8000), channelCount, rate));
        }
        std::vector<audio::Sample*> samples;
        for (const auto& file : files) {
            samples.push_back(audio::loadSample(file.data(), file.size()));
            audio::setSampleLoop(samples.back(), true);
        }
        for (int i = 0; i < (stream ? 31 : 32); ++i) {
            channels.push_back(audio::play(samples[i % samples.size()]));
            if (i % 4 == 0)
                audio::setFrequency(channels.back(), 30000 + 1000 * i);
        }
    }
    if (stream)
        audio::playStream(audio::openStream("music.ogg", true, &memory));
    std::vector<int16_t> out(2 * 706);
    const int warmUpFrames = Rate * WarmUpSeconds / 706;
    double start = cpuSeconds();
    for (int frame = 0; (frame - warmUpFrames) * 706 < Rate * Seconds; ++frame) {
        if (frame == warmUpFrames)
            start = cpuSeconds();
        for (size_t i = 0; i < channels.size(); ++i)
            audio::setVolume(channels[i], (frame * 7 + static_cast<int>(i) * 13) % 256);
        audio::commit();
        audio::pull(out.data(), 706);
        if (!heard)
            heard = std::any_of(out.begin(), out.end(), [](int16_t sample) { return sample != 0; });
    }
    const double spent = cpuSeconds() - start;
    audio::shutdown();
    return spent;
}

// Each part, and the two together, below 5 % of one core.
void reportMix(benchmark::State& state, double spent, bool heard, const char* name)
{
    NX2Bench::Limits limits(state, name);
    if (!limits.premise(heard, "the output stayed silent"))
        return;
    const double share = spent / (Seconds * static_cast<double>(state.iterations()));
    state.counters["cpu_share"] = share;
    state.counters["seconds_per_run"] = Seconds;
    limits.atMost("cpu_share", share, 0.05);
}

void BM_MixVoices(benchmark::State& state)
{
    double spent = 0;
    bool heard = false;
    for (auto _ : state)
        spent += runMix(true, false, heard);
    reportMix(state, spent, heard, "audio_mix voices");
}

void BM_DecodeStream(benchmark::State& state)
{
    double spent = 0;
    bool heard = false;
    for (auto _ : state) {
        fixtures::MemoryFile memory{music()};
        auto reader = audio::VorbisStreamReader::open(fixtures::memoryFileCallbacks(), &memory);
        std::vector<int16_t> buffer(2 * 4096);
        double start = cpuSeconds();
        bool timing = false;
        for (int64_t done = 0; done < int64_t(Rate) * (Seconds + WarmUpSeconds);) {
            if (!timing && done >= int64_t(Rate) * WarmUpSeconds) {
                timing = true;
                start = cpuSeconds();
            }
            const int got = reader->read(buffer.data(), 4096);
            if (got <= 0) {
                reader->seek(0);
                continue;
            }
            if (!heard)
                heard = std::any_of(buffer.begin(), buffer.begin() + 2 * got, [](int16_t sample) { return sample != 0; });
            done += got;
        }
        spent += cpuSeconds() - start;
    }
    reportMix(state, spent, heard, "audio_mix stream");
}

void BM_MixVoicesAndStream(benchmark::State& state)
{
    double spent = 0;
    bool heard = false;
    for (auto _ : state)
        spent += runMix(true, true, heard);
    reportMix(state, spent, heard, "audio_mix voices and stream");
}

} // namespace

BENCHMARK(BM_MixVoices)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DecodeStream)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MixVoicesAndStream)->Unit(benchmark::kMillisecond)->Iterations(2);

NX2_BENCHMARK_MAIN()
