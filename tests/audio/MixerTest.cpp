/*
 * Drives the mixer through the silent output and reads each pulled block of interleaved stereo to
 * check levels, handle rules, clamping, loading, resampling, ramps and the limiter. The helpers
 * build constant-valued WAV inputs and measure the output: the pan law the levels follow, the left
 * channel alone, pitch from zero crossings, purity from a fitted sine, and the largest jump
 * between frames. Most checks read a late frame of a pull (index 1998 of a 1000-frame pull is the
 * last frame's left sample), so the value is read after ramps have run.
 */
#include "AudioFixture.h"

#include "support/SoundFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace audio = NX2::audio;

namespace {

// With 16000, two voices sum to 32000, still below the int16 limit of 32767.
constexpr int Level = 16000;

// Every frame of this mono WAV holds value; the lambda ignores both of its arguments.
std::vector<uint8_t> constantWav(int frames, int value = Level, int rate = 44100)
{
    return fixtures::wavFile(fixtures::makePcm(frames, 1, [=](int, int) { return value; }), 1, rate);
}

// Pan 0 gives left min(1, 255/127) = 1 and right 0, pan 255 gives left 0 and right 1, and the
// centre 128 gives full level on both sides.
float lawLeft(int pan) { return std::min(1.0f, (255 - pan) / 127.0f); }
float lawRight(int pan) { return std::min(1.0f, pan / 127.0f); }

std::vector<double> leftOf(const std::vector<int16_t>& stereo, size_t from = 0)
{
    std::vector<double> left;
    // Steps two at a time from index 2*from, so from counts frames, not samples.
    for (size_t i = 2 * from; i < stereo.size(); i += 2)
        left.push_back(stereo[i]);
    return left;
}

// Rising zero crossings per second.
double frequencyOf(const std::vector<double>& signal, int rate)
{
    // Counts crossings after the first and divides by the frames they span, so part periods at
    // either end do not skew it. Crossings at frames 10, 54 and 98 give 2*44100/88, about 1002 Hz,
    // and fewer than two crossings give 0.
    int first = -1, last = -1, count = 0;
    for (size_t i = 1; i < signal.size(); ++i)
        if (signal[i - 1] < 0 && signal[i] >= 0) {
            if (first < 0)
                first = static_cast<int>(i);
            else
                ++count;
            last = static_cast<int>(i);
        }
    return count > 0 ? double(count) * rate / (last - first) : 0.0;
}

// What a least-squares sine of the frequency leaves over, in dB below the signal.
double residualDb(const std::vector<double>& signal, double hertz, int rate)
{
    // Solves the two normal equations for sine amplitude a and cosine amplitude b by Cramer's
    // rule, so the fit takes any phase.
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t i = 0; i < signal.size(); ++i) {
        const double s = std::sin(2 * M_PI * hertz * i / rate), c = std::cos(2 * M_PI * hertz * i / rate);
        ss += s * s, cc += c * c, sc += s * c, ys += signal[i] * s, yc += signal[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double signalEnergy = 0, residual = 0;
    for (size_t i = 0; i < signal.size(); ++i) {
        const double fit = a * std::sin(2 * M_PI * hertz * i / rate) + b * std::cos(2 * M_PI * hertz * i / rate);
        signalEnergy += signal[i] * signal[i];
        residual += (signal[i] - fit) * (signal[i] - fit);
    }
    // Signal energy over residual energy in dB; the 1e-9 floor keeps a perfect fit from dividing
    // by zero.
    return 10 * std::log10(signalEnergy / std::max(residual, 1e-9));
}

int largestStep(const std::vector<int16_t>& stereo)
{
    int step = 0;
    // Samples two indices apart belong to one side, so starting at 2 measures both channels'
    // frame-to-frame jumps.
    for (size_t i = 2; i < stereo.size(); ++i)
        step = std::max(step, std::abs(stereo[i] - stereo[i - 2]));
    return step;
}

} // namespace

TEST_F(AudioTest, LevelsFollowVolumePanAndMaster)
{
    const auto bytes = constantWav(44100);
    audio::Sample* sample = load(bytes);
    ASSERT_NE(sample, nullptr);
    // Each of nine volume and pan pairs plays a fresh channel. After the check, the channel is
    // stopped and 1000 more frames are pulled so its fade is over before the next pair.
    for (int volume : {255, 127, 0})
        for (int pan : {0, 128, 255}) {
            const int32_t channel = audio::play(sample);
            ASSERT_TRUE(audio::setVolume(channel, volume));
            ASSERT_TRUE(audio::setPan(channel, pan));
            const auto out = pull(1000);
            const float gain = volume / 255.0f;
            // Volume 127 at pan 255: left 16000 * (127/255) * 0 = 0, right about 7969.
            EXPECT_NEAR(out[1998], Level * gain * lawLeft(pan), 1.0) << volume << " " << pan;
            EXPECT_NEAR(out[1999], Level * gain * lawRight(pan), 1.0) << volume << " " << pan;
            audio::stop(channel);
            pull(1000);
        }

    // Master volume 0 silences the channel set with setVolume but not the one set with
    // setVolumeAbsolute, so the left sum is 16000*100/255, about 6275.
    const int32_t scaled = audio::play(sample);
    const int32_t absolute = audio::play(sample);
    audio::setVolume(scaled, 255);
    audio::setVolumeAbsolute(absolute, 100);
    audio::setMasterVolume(0);
    const auto out = pull(1000);
    EXPECT_NEAR(out[1998], Level * 100 / 255.0, 1.0);
}

TEST_F(AudioTest, HandlesAreRefusedOnceStoppedEndedOrReused)
{
    const auto longBytes = constantWav(44100);
    const auto shortBytes = constantWav(100);
    audio::Sample* looped = load(longBytes);
    audio::Sample* brief = load(shortBytes);
    audio::setSampleLoop(looped, true);

    // Neither -1 nor 0 is a handle; play's handles are above 0.
    EXPECT_FALSE(audio::stop(-1));
    EXPECT_FALSE(audio::setVolume(0, 10));

    // A 100-frame sample ends within the 500-frame pull, after which its handle is refused.
    const int32_t ended = audio::play(brief);
    EXPECT_GT(ended, 0);
    pull(500);
    EXPECT_FALSE(audio::stop(ended));

    std::vector<int32_t> channels;
    // 32 looping voices fill the 32 channels from init, so a 33rd play returns NoChannel.
    for (int i = 0; i < 32; ++i)
        channels.push_back(audio::play(looped));
    for (int32_t channel : channels)
        EXPECT_GT(channel, 0);
    EXPECT_EQ(audio::play(looped), audio::NoChannel);

    EXPECT_TRUE(audio::stop(channels[5]));
    EXPECT_FALSE(audio::stop(channels[5]));
    // The freed slot comes back with a new handle, so the old handle stays refused even while that
    // slot plays again.
    const int32_t reused = audio::play(looped);
    EXPECT_GT(reused, 0);
    EXPECT_NE(reused, channels[5]);
    EXPECT_FALSE(audio::setPan(channels[5], 0));
    EXPECT_TRUE(audio::stop(reused));
}

TEST_F(AudioTest, ChannelSettingsAreClampedAsLastSet)
{
    const auto bytes = constantWav(1000, Level, 22050);
    // Played paused at 22050 Hz, then set out of range: 300 clamps to 255, -4 to 0, 5 Hz up to
    // MinFrequency and 10 000 000 down to MaxFrequency.
    const int32_t channel = audio::play(load(bytes), true);
    audio::setVolume(channel, 300);
    audio::setPan(channel, -4);
    audio::setFrequency(channel, 5);
    audio::ChannelSettings settings;
    ASSERT_TRUE(audio::channelSettings(channel, settings));
    EXPECT_EQ(settings.volume, 255);
    EXPECT_EQ(settings.pan, 0);
    EXPECT_EQ(settings.frequency, audio::MinFrequency);
    EXPECT_TRUE(settings.paused);
    audio::setFrequency(channel, 10'000'000);
    audio::channelSettings(channel, settings);
    EXPECT_EQ(settings.frequency, audio::MaxFrequency);
}

TEST_F(AudioTest, SampleBytesAreCopiedAndLoopModeHoldsForLaterPlays)
{
    auto bytes = constantWav(1000);
    audio::Sample* sample = load(bytes);
    // Zeroing the caller's buffer after load leaves the sample's own frames at Level.
    std::fill(bytes.begin() + 44, bytes.end(), 0);
    EXPECT_EQ(audio::sampleLength(sample), 1000u);
    EXPECT_EQ(audio::sampleFrequency(sample), 44100);

    const int32_t once = audio::play(sample);
    // The loop flag set after the first play only changes later plays: once still plays once.
    audio::setSampleLoop(sample, true);
    const int32_t looped = audio::play(sample);
    const auto out = pull(500);
    // Both voices sum to 2 * 16000 = 32000.
    EXPECT_NEAR(out[998], 2 * Level, 1.0);
    // After 3500 frames the 1000-frame single play has ended, and the looped one alone gives
    // Level.
    pull(3000);
    EXPECT_FALSE(audio::isPlaying(once));
    EXPECT_TRUE(audio::isPlaying(looped));
    EXPECT_NEAR(pull(10)[0], Level, 1.0);
}

TEST_F(AudioTest, BrokenBytesGiveNoSample)
{
    const auto ogg = fixtures::oggFile(fixtures::sinePcm(22050, 1, 22050, 440), 1, 22050);
    const auto wav = constantWav(1000);
    auto cutOgg = std::vector<uint8_t>(ogg.begin(), ogg.begin() + ogg.size() / 2);
    auto cutWav = std::vector<uint8_t>(wav.begin(), wav.begin() + 500);
    auto damagedOgg = ogg;
    for (size_t i = ogg.size() / 2; i < ogg.size() / 2 + 64; ++i)
        damagedOgg[i] ^= 0x5a;
    auto strangeWav = wav;
    strangeWav[20] = 7;  // a format tag we do not read
    // Empty input, bare magic tags, a RIFF/WAVE header with nothing after it, random bytes, files
    // cut short, an Ogg with 64 bytes altered mid-file and a WAV with an unknown format tag: each
    // loads to null and leaves no sample alive.
    const std::vector<std::vector<uint8_t>> cases = {
        {}, {'O', 'g', 'g', 'S'}, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, {1, 2, 3, 4, 5, 6, 7, 8, 9},
        cutOgg, cutWav, damagedOgg, strangeWav,
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(audio::loadSample(cases[i].data(), cases[i].size()), nullptr) << "case " << i;
    EXPECT_EQ(audio::liveSamples(), 0);

    // The uncut Ogg still loads with its frame count and rate, so the refusals above come from the
    // damage alone.
    audio::Sample* good = load(ogg);
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(audio::sampleLength(good), 22050u);
    EXPECT_EQ(audio::sampleFrequency(good), 22050);
}

TEST_F(AudioTest, PausedPlayIsSilentUntilResumed)
{
    const auto bytes = constantWav(44100);
    const int32_t channel = audio::play(load(bytes), true);
    const auto silent = pull(1000);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](int16_t v) { return v == 0; }));
    // Unpausing brings the constant back to Level within the next 1000 frames.
    audio::setPaused(channel, false);
    EXPECT_NEAR(pull(1000)[1998], Level, 1.0);
}

TEST_F(AudioTest, FreedSampleKeepsItsChannelToTheEnd)
{
    const auto bytes = constantWav(2000);
    audio::Sample* sample = load(bytes);
    const int32_t channel = audio::play(sample);
    // Once freed, the sample takes no new plays, but it stays counted live until its last channel
    // ends; its 2000 frames run out within the 3000 pulled.
    audio::freeSample(sample);
    EXPECT_EQ(audio::play(sample), audio::NoChannel);
    EXPECT_EQ(audio::liveSamples(), 1);
    EXPECT_NEAR(pull(1000)[1998], Level, 1.0);
    pull(2000);
    EXPECT_FALSE(audio::isPlaying(channel));
    EXPECT_EQ(audio::liveSamples(), 0);
}

TEST_F(AudioTest, ResampledSineKeepsItsPitchAndPurity)
{
    for (int rate : {22050, 44100, 48000}) {
        // One second of 1000 Hz at each rate, resampled to 44100. The left channel from frame 1000
        // on must measure within 5 Hz of 1000 and stand at least 40 dB above what a fitted sine
        // leaves over.
        const auto bytes = fixtures::wavFile(fixtures::sinePcm(rate, 1, rate, 1000.0), 1, rate);
        const int32_t channel = audio::play(load(bytes));
        const auto left = leftOf(pull(22050), 1000);
        EXPECT_NEAR(frequencyOf(left, 44100), 1000.0, 5.0) << rate;
        EXPECT_GE(residualDb(left, 1000.0, 44100), 40.0) << rate;
        audio::stop(channel);
        // The stop and pull empty the mix before the next rate.
        pull(500);
    }
}

TEST_F(AudioTest, DoubleFrequencyHalvesTheLengthAndFiltersFoldBack)
{
    const auto bytes = constantWav(4410);
    const int32_t channel = audio::play(load(bytes));
    // 4410 frames played at double rate take 2205 output frames: still playing after 2100, ended
    // by 2300.
    audio::setFrequency(channel, 88200);
    pull(2100);
    EXPECT_TRUE(audio::isPlaying(channel));
    pull(200);
    EXPECT_FALSE(audio::isPlaying(channel));

    // Played at 88200, a 15 kHz tone would come out at 30 kHz, above the 22050 Hz that a 44100 Hz
    // output can hold, and fold back unless filtered. Its RMS must be at least 20 dB below the
    // input's Level/√2.
    const auto tone = fixtures::wavFile(fixtures::sinePcm(44100, 1, 44100, 15000.0, Level), 1, 44100);
    const int32_t high = audio::play(load(tone));
    audio::setFrequency(high, 88200);
    const auto left = leftOf(pull(20000), 1000);
    double energy = 0;
    for (double v : left)
        energy += v * v;
    const double rms = std::sqrt(energy / left.size());
    EXPECT_LE(20 * std::log10(rms / (Level / std::sqrt(2.0))), -20.0);
}

TEST_F(AudioTest, ChangesRampWithoutClicks)
{
    const auto bytes = constantWav(44100);
    audio::Sample* sample = load(bytes);
    audio::setSampleLoop(sample, true);
    std::vector<int16_t> all;
    // Commits before each block and joins all blocks, so jumps across block edges are measured
    // too.
    auto run = [&all](int frames) {
        audio::commit();
        const auto out = pull(frames);
        all.insert(all.end(), out.begin(), out.end());
    };
    run(100);
    const int32_t channel = audio::play(sample);
    run(600);
    audio::setVolume(channel, 0);
    run(600);
    audio::setVolume(channel, 255);
    run(600);
    audio::setPan(channel, 0);
    run(600);
    audio::setPan(channel, 255);
    run(600);
    audio::setMasterVolume(60);
    run(600);
    audio::setMasterVolume(255);
    run(600);
    audio::setPaused(channel, true);
    run(600);
    audio::setPaused(channel, false);
    run(600);
    audio::stop(channel);
    run(600);
    // No jump may exceed 16000/128 + 1 = 126, so going between Level and 0 takes at least about
    // 127 frames for every change, pause and stop included.
    EXPECT_LE(largestStep(all), Level / 128 + 1);
    // The last left sample is 0: the stop's ramp finished within its 600 frames.
    EXPECT_EQ(all[all.size() - 2], 0);
}

// Three tones near full scale at once (what a bell and coins over the music come to) sum far past
// it: the mix stays under full scale without being cut flat, still loud; a quiet sound after them
// plays at its own level again once the gain has come back.
TEST_F(AudioTest, LoudSoundsTogetherAreLimitedBelowFullScale)
{
    std::vector<std::vector<uint8_t>> tones;
    // Tones of amplitude 30000 at 440, 587 and 880 Hz; their peaks can sum to 90000, nearly three
    // times full scale.
    for (const double hertz : {440.0, 587.0, 880.0})
        tones.push_back(fixtures::wavFile(
            fixtures::makePcm(22050, 1, [hertz](int i, int) { return 30000 * std::sin(2 * M_PI * hertz * i / 44100); }),
            1, 44100));
    for (const auto& tone : tones)
        audio::play(load(tone));
    const auto loud = pull(22050);
    int peak = 0, flat = 0;
    for (size_t i = 0; i < loud.size(); ++i) {
        peak = std::max(peak, std::abs(int(loud[i])));
        // A top cut flat: a channel's samples staying at the loudest level.
        if (i >= 2 && std::abs(int(loud[i])) >= 31000 && loud[i] == loud[i - 2])
            ++flat;
    }
    EXPECT_LE(peak, 32000);
    EXPECT_GT(peak, 28000) << "still loud";
    EXPECT_LT(flat, 20) << "tops cut flat";

    // Two more seconds let the tones end; then a sample at Level/4 = 4000 must come out at 4000.
    pull(2 * 44100);
    const auto bytes = constantWav(1000, Level / 4);
    audio::play(load(bytes));
    EXPECT_NEAR(pull(500)[998], Level / 4, 1.0);
}
