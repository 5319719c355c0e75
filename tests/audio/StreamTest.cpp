/*
 * Tests streamed music over the audio fixture plus memory-file callbacks, so each stream reads a
 * MemoryFile that records its calls and counts its closes. The tests check how opening measures a
 * file and refuses other formats, that a looped stream plays without a gap and reports the frame
 * heard, how stop, position and close behave, and that callback streams are asked only for what
 * plays. Feed and feedSine share state between the test and the callback; the device test uses the
 * flag that marks a call in progress to check that closeStream waits for it.
 */
#include "AudioFixture.h"

#include "support/SoundFixtures.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

namespace audio = NX2::audio;

namespace {

using fixtures::MemoryFile;

class StreamTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        audio::setFileCallbacks(fixtures::memoryFileCallbacks());
    }

    // One second of a 441 Hz sine: the loop's seam falls on a whole period.
    static MemoryFile sineFile()
    {
        MemoryFile file;
        file.bytes = fixtures::oggFile(fixtures::sinePcm(44100, 2, 44100, 441.0), 2, 44100);
        return file;
    }
};

} // namespace

TEST_F(StreamTest, OpenMeasuresTheFileAndUnknownBytesOpenToNull)
{
    MemoryFile file = sineFile();
    audio::Stream* stream = audio::openStream("music.ogg", true, &file);
    ASSERT_NE(stream, nullptr);
    const std::vector<std::string> first(file.calls.begin(), file.calls.begin() + 4);
    // Opening seeks to the end and tells before seeking back to 0, so the file's size is measured
    // before any read.
    EXPECT_EQ(first, (std::vector<std::string>{"open", "seek 0 2", "tell", "seek 0 0"}));
    EXPECT_EQ(audio::openStreams(), 1);

    MemoryFile wav;
    wav.bytes = fixtures::wavFile(fixtures::sinePcm(1000, 1, 44100, 441.0), 1, 44100);
    // A WAV is refused as a stream, its file is closed once, and the open count stays at 1.
    EXPECT_EQ(audio::openStream("effect.wav", true, &wav), nullptr);
    EXPECT_EQ(wav.closes, 1);
    EXPECT_EQ(audio::openStreams(), 1);
}

TEST_F(StreamTest, LoopsWithoutGapAndReportsWhatWasHeard)
{
    MemoryFile file = sineFile();
    audio::Stream* stream = audio::openStream("music.ogg", true, &file);
    const int32_t channel = audio::playStream(stream);
    ASSERT_GT(channel, 0);
    // A second playStream on a playing stream gives back the same channel.
    EXPECT_EQ(audio::playStream(stream), channel);
    const auto out = pull(44100 + 22050);
    // Past the fade-in, a gap would show as a run of near-silent frames or a jump.
    int quietRun = 0, longestQuiet = 0, largestStep = 0;
    // Starts 1000 frames in and compares samples two indices apart, so one channel is followed
    // frame by frame.
    for (size_t i = 2 * 1000; i < out.size(); i += 2) {
        quietRun = std::abs(out[i]) < 300 ? quietRun + 1 : 0;
        longestQuiet = std::max(longestQuiet, quietRun);
        largestStep = std::max(largestStep, std::abs(out[i] - out[i - 2]));
    }
    // These bounds allow a sine's own zero crossings and steps, but not a gap at the loop's seam,
    // frame 44100 of the pull.
    EXPECT_LE(longestQuiet, 2);
    EXPECT_LE(largestStep, 1300);
    // 66150 frames pulled from a 44100-frame file leave the position at 66150 - 44100 = 22050.
    EXPECT_NEAR(static_cast<double>(audio::streamPosition(stream)), 22050.0, 4.0);

    // Set to 0 and then pulled 1000 frames, the position reads 1000.
    audio::setStreamPosition(stream, 0);
    pull(1000);
    EXPECT_NEAR(static_cast<double>(audio::streamPosition(stream)), 1000.0, 4.0);
}

TEST_F(StreamTest, StopSetPlayResumesThereAndCloseCallsCloseOnce)
{
    MemoryFile file = sineFile();
    audio::Stream* stream = audio::openStream("music.ogg", true, &file);
    audio::playStream(stream);
    pull(5000);
    EXPECT_TRUE(audio::stopStream(stream));
    // A second stop on a stopped stream still returns true.
    EXPECT_TRUE(audio::stopStream(stream));
    // A position set while stopped holds through pulls; play resumes there and reads 32000 after
    // 2000 frames.
    EXPECT_TRUE(audio::setStreamPosition(stream, 30000));
    EXPECT_EQ(audio::streamPosition(stream), 30000u);
    pull(1000);
    EXPECT_EQ(audio::streamPosition(stream), 30000u);
    audio::playStream(stream);
    pull(2000);
    EXPECT_NEAR(static_cast<double>(audio::streamPosition(stream)), 32000.0, 4.0);

    // Close calls the file's close once, and a second close of the same stream returns false; the
    // pull after it mixes with the stream gone.
    EXPECT_TRUE(audio::closeStream(stream));
    EXPECT_EQ(file.closes, 1);
    EXPECT_EQ(audio::openStreams(), 0);
    EXPECT_FALSE(audio::closeStream(stream));
    pull(100);

    MemoryFile stopped = sineFile();
    // A stream opened with false closes too, with its file closed once.
    EXPECT_TRUE(audio::closeStream(audio::openStream("quiet.ogg", false, &stopped)));
    EXPECT_EQ(stopped.closes, 1);
}

namespace {

// State shared with feedSine. calls and inside are atomic because the device test reads them while
// the mixer's thread may be running the callback; frame is the sine's running frame, and slow
// makes each call sleep 100 ms.
struct Feed {
    int channels = 1;
    std::atomic<int> calls{0};
    int64_t frame = 0;
    std::atomic<bool> inside{false};
    std::atomic<bool> slow{false};
};

// Fills bytes/(2*channels) frames: the first channel a 500 Hz sine of 12000 at 22050 Hz, any
// second one a constant -6000. inside is true for the whole call, sleep included, and calls counts
// finished calls.
bool feedSine(audio::Stream*, void* buffer, int32_t bytes, void* user)
{
    auto* feed = static_cast<Feed*>(user);
    feed->inside = true;
    auto* out = static_cast<int16_t*>(buffer);
    const int frames = bytes / (2 * feed->channels);
    for (int f = 0; f < frames; ++f, ++feed->frame) {
        out[f * feed->channels] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 500.0 * feed->frame / 22050));
        if (feed->channels == 2)
            out[f * 2 + 1] = -6000;
    }
    if (feed->slow)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ++feed->calls;
    feed->inside = false;
    return true;
}

} // namespace

TEST_F(StreamTest, CallbackStreamsAreAskedOnlyForWhatPlayed)
{
    for (int channels : {1, 2}) {
        Feed feed;
        feed.channels = channels;
        audio::Stream* stream = audio::createStream(feedSine, audio::StreamBlockBytes, channels == 2, 22050, &feed);
        ASSERT_NE(stream, nullptr);
        pull(2000);
        EXPECT_EQ(feed.calls, 0);  // not before it plays
        audio::playStream(stream);
        // Frames per block: 16-bit samples times the channel count.
        const int blockFrames = audio::StreamBlockBytes / (2 * channels);
        const auto out = pull(44100);
        // 44100 output frames took 22050 of the stream's frames: what was asked beyond them is
        // less than the one block held unplayed, plus the block being played.
        EXPECT_LE(feed.calls * blockFrames, 22050 + 2 * blockFrames) << channels;
        EXPECT_GE(feed.calls * blockFrames, 22050) << channels;
        const auto left = [&] {
            std::vector<double> l;
            for (size_t i = 2000; i < out.size(); i += 2)
                l.push_back(out[i]);
            return l;
        }();
        int rising = 0;
        for (size_t i = 1; i < left.size(); ++i)
            rising += left[i - 1] < 0 && left[i] >= 0;
        // The 22050 Hz stream mixed at 44100 must stay at 500 Hz, so the left half expects 500
        // rising crossings per 44100 frames.
        EXPECT_NEAR(rising, 500 * left.size() / 44100.0, 3) << channels;
        if (channels == 2) {
            // The last right sample is the second channel's constant -6000.
            EXPECT_NEAR(out[out.size() - 1], -6000, 2);
        }
        audio::closeStream(stream);
    }
}

TEST(AudioDeviceTest, CloseWaitsForARunningCallback)
{
    audio::setOutputMaker(nullptr);
    ASSERT_TRUE(audio::init(44100, 32));
    Feed feed;
    audio::Stream* stream = audio::createStream(feedSine, audio::StreamBlockBytes, false, 22050, &feed);
    // slow is set before play, so the first call sleeps 100 ms with inside true.
    feed.slow = true;
    audio::playStream(stream);
    audio::commit();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to ten seconds for the mixer thread to enter the callback.
    while (!feed.inside && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(feed.inside);
    // closeStream, called while the callback sleeps, returns only after it leaves, so inside reads
    // false right after.
    audio::closeStream(stream);
    EXPECT_FALSE(feed.inside);
    audio::shutdown();
}
