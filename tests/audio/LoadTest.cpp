/*
 * Tests the mixer under load. The first test holds a steady mix of looping voices and a looping
 * Ogg stream and expects the allocation count to stay the same across fifty rounds of changes. The
 * device tests clear the output maker before init, so the mix runs on its own thread and is not
 * driven by the test's pulls. The last test also checks an output's beginStop on its own, and that
 * the mixer still loads, plays and commits after beginShutdown.
 */
#include "AudioFixture.h"

#include "render/AllocationCounter.h"
#include "support/SoundFixtures.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace audio = NX2::audio;

using fixtures::MemoryFile;

TEST_F(AudioTest, MixingVoicesAndAStreamAllocatesNothing)
{
    // The callbacks are set before openStream, so the stream reads the MemoryFile passed as its
    // last argument.
    audio::setFileCallbacks(fixtures::memoryFileCallbacks());
    MemoryFile music{fixtures::oggFile(fixtures::sinePcm(44100, 2, 44100, 220.0), 2, 44100)};
    audio::Stream* stream = audio::openStream("music.ogg", true, &music);
    ASSERT_NE(stream, nullptr);
    audio::playStream(stream);

    // Both sources play at rates other than the output's 44100 (22050 mono, 48000 stereo), so
    // every round resamples both channel layouts.
    const auto mono = fixtures::wavFile(fixtures::sinePcm(30000, 1, 22050, 300.0), 1, 22050);
    const auto stereo = fixtures::wavFile(fixtures::sinePcm(30000, 2, 48000, 500.0), 2, 48000);
    audio::Sample* samples[2] = {load(mono), load(stereo)};
    // Looping keeps every voice alive, so only the test's own stop ends a channel.
    for (audio::Sample* sample : samples)
        audio::setSampleLoop(sample, true);
    std::vector<int32_t> channels;
    // 31 voices alternate mono and stereo, leaving one of the 32 channels given to init.
    for (int i = 0; i < 31; ++i)
        channels.push_back(audio::play(samples[i % 2]));
    // One pull before the count, so any allocation the first mix makes falls outside the measured
    // span.
    std::vector<int16_t> out(2 * 1024);
    audio::pull(out.data(), 1024);

    const long before = allocationCount();
    for (int round = 0; round < 50; ++round) {
        // Round r stops channels[r mod 31] and plays samples[r mod 2] in its place, so one slot is
        // freed and refilled each round; round 33 replaces channels[2] with samples[1].
        const size_t victim = round % channels.size();
        audio::stop(channels[victim]);
        channels[victim] = audio::play(samples[round % 2]);
        // Volume and frequency land on other slots: round 10 sets channels[8] to volume 370 mod
        // 256 = 114 and channels[19] to 35000 Hz.
        audio::setVolume(channels[(round * 7) % channels.size()], (round * 37) % 256);
        audio::setFrequency(channels[(round * 5) % channels.size()], 30000 + round * 500);
        // Each round commits and then mixes a full 1024-frame block, so applying the changes
        // happens inside the counted span.
        audio::commit();
        audio::pull(out.data(), 1024);
    }
    EXPECT_EQ(allocationCount(), before);
}

// Over SDL's dummy driver, the mixer runs on its own thread while the caller changes everything;
// the sanitizer build watches the lifetimes.
TEST(AudioDeviceTest, StressEndsClean)
{
    // This is a plain TEST with no fixture SetUp, and clearing the maker before init keeps the
    // fixture's silent output out of it.
    audio::setOutputMaker(nullptr);
    ASSERT_TRUE(audio::init(44100, 32));
    audio::setFileCallbacks(fixtures::memoryFileCallbacks());
    const auto effect = fixtures::wavFile(fixtures::sinePcm(2000, 1, 44100, 300.0), 1, 44100);
    const auto music = fixtures::oggFile(fixtures::sinePcm(22050, 2, 22050, 220.0), 2, 22050);
    // A fixed seed makes the 3000 steps the same sequence on every run.
    std::mt19937 random(7);
    std::vector<audio::Sample*> samples;
    std::vector<std::unique_ptr<MemoryFile>> files;
    std::vector<audio::Stream*> streams;
    std::vector<int32_t> channels;
    for (int step = 0; step < 3000; ++step) {
        // mt19937's 2^32 outputs divide evenly by 8, so each case has equal odds, and play, with
        // two cases, starts a voice on a quarter of the steps.
        switch (random() % 8) {
        case 0:
            samples.push_back(audio::loadSample(effect.data(), effect.size()));
            break;
        case 1:
            if (!samples.empty()) {
                const size_t i = random() % samples.size();
                // A sample is freed even if channels still play it; MixerTest shows such a channel
                // plays to its end.
                audio::freeSample(samples[i]);
                samples.erase(samples.begin() + static_cast<long>(i));
            }
            break;
        case 2:
        case 3:
            if (!samples.empty())
                channels.push_back(audio::play(samples[random() % samples.size()], random() % 2));
            break;
        case 4:
            if (!channels.empty())
                audio::stop(channels[random() % channels.size()]);
            break;
        case 5:
            if (!channels.empty())
                audio::setVolume(channels[random() % channels.size()], static_cast<int>(random() % 256));
            break;
        case 6:
            // At most four streams at once. Each MemoryFile sits behind a unique_ptr, so the
            // object a stream was opened on keeps its address when files grows.
            if (streams.size() < 4) {
                files.push_back(std::make_unique<MemoryFile>(MemoryFile{music}));
                // A stream that fails to open is not recorded, so closeStream only gets streams
                // that opened.
                if (audio::Stream* stream = audio::openStream("m.ogg", true, files.back().get())) {
                    streams.push_back(stream);
                    audio::playStream(stream);
                }
            }
            break;
        case 7:
            if (!streams.empty()) {
                const size_t i = random() % streams.size();
                audio::closeStream(streams[i]);
                streams.erase(streams.begin() + static_cast<long>(i));
            }
            break;
        }
        audio::commit();
        // The 1 ms sleep every 50 steps lets the mixer thread run between bursts of changes.
        if (step % 50 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    audio::shutdown();
    EXPECT_FALSE(audio::isRunning());
}

// Once told the program ends, SDL's output stops calling the mix at once, even while its device
// still closes in the background, and the mixer stays usable until it shuts down.
TEST(AudioDeviceTest, BeginningToStopEndsTheCallsAtOnce)
{
    // The mix callback reaches this counter only through the context pointer given to start.
    struct Calls {
        std::atomic<int> count{0};
    } calls;
    const auto output = audio::makeSdlOutput();
    ASSERT_GE(output->driverCount(), 1);
    ASSERT_TRUE(output->start(
        44100, [](int16_t*, int, void* context) { ++static_cast<Calls*>(context)->count; }, &calls));
    // Waits up to five seconds for the first call, so the stop below is tested on an output that
    // is running.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (calls.count == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(calls.count, 0);
    output->beginStop();
    // Read after beginStop: any call counted later would show the calls going on.
    const int stoppedAt = calls.count;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // more than two of the device's buffers
    EXPECT_EQ(calls.count, stoppedAt);
    output->stop();
    // A second stop after the first is expected to do no harm.
    output->stop();

    // Second half: the whole mixer on the device output, with 8 channels.
    audio::setOutputMaker(nullptr);
    ASSERT_TRUE(audio::init(44100, 8));
    audio::setFileCallbacks(fixtures::memoryFileCallbacks());
    // beginShutdown comes before the load, play and commit, which must still work, and shutdown
    // must then stop the mixer.
    audio::beginShutdown();
    const auto effect = fixtures::wavFile(fixtures::sinePcm(2000, 1, 44100, 300.0), 1, 44100);
    audio::Sample* sample = audio::loadSample(effect.data(), effect.size());
    ASSERT_NE(sample, nullptr);
    audio::play(sample);
    audio::commit();
    audio::shutdown();
    EXPECT_FALSE(audio::isRunning());
}
