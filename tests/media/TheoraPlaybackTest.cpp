// The playback state of one Ogg video: what an opening finds, the picture clock on the fake clock
// (first picture at once, late pictures dropped, pauses that do not count), and the sound ring
// handed to the sound layer's callback.
#include "VideoFixture.h"

#include "platform/audio/Audio.h"

#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using namespace NX2Test;
using NX2::TheoraData;
namespace audio = NX2::audio;

namespace {

fixtures::ClipOptions pictures(int frames, int channels = 0)
{
    fixtures::ClipOptions options;
    options.frames = frames;
    options.channels = channels;
    return options;
}

fixtures::ClipOptions soundOnly(int channels, int soundFrames)
{
    fixtures::ClipOptions options;
    options.channels = channels;
    options.soundFrames = soundFrames;
    return options;
}

// The samples a reader of the whole file gets, converted as the playback converts them.
std::vector<int16_t> referenceSamples(const std::vector<uint8_t>& bytes, int& channels)
{
    struct Reader {
        const std::vector<uint8_t>* bytes;
        size_t at = 0;
    } reader{&bytes};
    ov_callbacks callbacks{};
    callbacks.read_func = [](void* out, size_t size, size_t count, void* source) -> size_t {
        auto* r = static_cast<Reader*>(source);
        const size_t n = std::min(size * count, r->bytes->size() - r->at);
        std::memcpy(out, r->bytes->data() + r->at, n);
        r->at += n;
        return size ? n / size : 0;
    };
    OggVorbis_File file;
    std::vector<int16_t> samples;
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0)
        return samples;
    channels = ov_info(&file, -1)->channels;
    float** pcm = nullptr;
    int section = 0;
    for (long n; (n = ov_read_float(&file, &pcm, 1024, &section)) > 0;) {
        const size_t at = samples.size();
        samples.resize(at + static_cast<size_t>(n) * channels);
        TheoraData::storeSamples(pcm, static_cast<int32_t>(n), channels, samples.data() + at);
    }
    ov_clear(&file);
    return samples;
}

} // namespace

TEST_F(VideoTest, OpeningTellsWhichPartsPlay)
{
    struct Case {
        const char* name;
        fixtures::ClipOptions options;
        bool theora, vorbis;
    };
    fixtures::ClipOptions sixChannels = pictures(5, 6);
    fixtures::ClipOptions huge = pictures(2, 2);
    huge.claimedWidth = huge.claimedHeight = 8192;
    const Case cases[] = {
        {"full.ogv", pictures(5, 2), true, true},
        {"pictures.ogv", pictures(5), true, false},
        {"mono.ogv", soundOnly(1, 4000), false, true},
        // More than two channels: the sound is dropped and the pictures run on the wall clock.
        {"six.ogv", sixChannels, true, false},
        // A frame above 4096 a side: the pictures are dropped before any decoder is made.
        {"huge.ogv", huge, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clip(c.name, c.options);
        auto data = open(c.name);
        EXPECT_EQ(data->hasTheora(), c.theora);
        EXPECT_EQ(data->hasVorbis(), c.vorbis);
        EXPECT_EQ(data->getSoundChannel() > 0, c.vorbis);
        EXPECT_EQ(data->getPictureImage() != nullptr, c.theora);
    }

    auto six = open("six.ogv");
    six->decode();
    clock.advance(1000);
    EXPECT_DOUBLE_EQ(six->playbackTime(), 1.0);

    TheoraData missing;
    EXPECT_FALSE(missing.openStream("nothing.ogv", renderer.get()));
    writeBytes("noise.ogv", std::vector<uint8_t>(10000, 0x5A));
    auto noise = open("noise.ogv");
    EXPECT_FALSE(noise->hasTheora());
    EXPECT_FALSE(noise->hasVorbis());
}

TEST_F(VideoTest, ThePictureImageHasTheFrameSizeAndIsSharedBySameSizedOpenings)
{
    fixtures::ClipOptions wide = pictures(1);
    wide.width = 800;
    wide.height = 464;
    wide.pictureHeight = 450;
    clip("wide.ogv", wide);
    auto first = open("wide.ogv");
    const std::shared_ptr<NX2::Image> image = first->getPictureImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getFirstFrame()->width, 800);
    EXPECT_EQ(image->getFirstFrame()->height, 464);
    EXPECT_EQ(image->getFirstFrame()->texture->getName(), "TheoraVideo1");

    TheoraData second;
    second.setPictureImage(image);
    ASSERT_TRUE(second.openStream("wide.ogv", renderer.get()));
    EXPECT_EQ(second.getPictureImage(), image);

    clip("small.ogv", pictures(1));
    TheoraData third;
    third.setPictureImage(image);
    ASSERT_TRUE(third.openStream("small.ogv", renderer.get()));
    EXPECT_NE(third.getPictureImage(), image);
    EXPECT_EQ(third.getPictureImage()->getFirstFrame()->width, 64);
}

// Pictures n last until (n + 1) / 25 s; each is a grey telling its number.
TEST_F(VideoTest, PicturesFollowTheClockAndLateOnesAreDecodedButNotConverted)
{
    clip("grey.ogv", pictures(30));
    auto data = open("grey.ogv");
    // The first picture shows at the first step that decodes it, before its time.
    data->decode();
    EXPECT_EQ(data->getConversions(), 1u);
    EXPECT_EQ(shownFrame(*data), 0);
    clock.advance(20);
    data->decode();
    EXPECT_EQ(data->getConversions(), 1u);
    clock.advance(60);
    data->decode();
    EXPECT_EQ(data->getConversions(), 2u);
    EXPECT_EQ(shownFrame(*data), 1);

    // A stall of 500 ms: the pictures of that span are decoded and dropped; the one due next
    // (picture 14, at 0.6 s) shows when the clock reaches it.
    clock.advance(500);
    data->decode();
    EXPECT_EQ(data->getConversions(), 2u);
    EXPECT_EQ(shownFrame(*data), 1);
    EXPECT_DOUBLE_EQ(data->getPictureTime(), 0.6);
    clock.advance(20);
    data->decode();
    EXPECT_EQ(data->getConversions(), 3u);
    EXPECT_EQ(shownFrame(*data), 14);

    // To the end: the last picture stays and the video ends.
    for (int i = 0; i < 40 && !data->isVideoEnded(); ++i) {
        clock.advance(40);
        data->decode();
    }
    EXPECT_TRUE(data->isVideoEnded());
    EXPECT_EQ(shownFrame(*data), 29);

    // A stall past the end drops every picture but the last, which is shown all the same.
    auto stalled = open("grey.ogv");
    stalled->decode();
    clock.advance(5000);
    stalled->decode();
    EXPECT_TRUE(stalled->isVideoEnded());
    EXPECT_EQ(stalled->getConversions(), 2u);
    EXPECT_EQ(shownFrame(*stalled), 29);
}

// The clock moved on by exactly one picture's time a step never outruns the pictures: the first
// shows at once, picture n when the clock reaches its end, (n + 1) / 25 s, so from the third step on
// each step shows the next one; on the grey clip and on the demo's own (25 a second, with sound).
TEST_F(VideoTest, AClockSteppingOnePictureAtATimeShowsEveryPicture)
{
    clip("grey.ogv", pictures(30));
    app->addArchive("built", NX2Test::binaryPath("/data"));
    struct Case {
        const char* name;
        uint32_t pictures;
        bool numbered;  // each picture's grey tells its number
    };
    for (const Case& c : {Case{"grey.ogv", 30, true}, Case{"video/demo.ogv", 75, false}}) {
        SCOPED_TRACE(c.name);
        auto data = open(c.name);
        ASSERT_TRUE(data->hasTheora());
        std::vector<uint32_t> missed;
        for (uint32_t step = 1; step <= c.pictures + 1; ++step) {
            data->decode();
            const uint32_t shown = step == 1 ? 1 : step - 1;
            if (data->getConversions() != shown || (c.numbered && shownFrame(*data) != static_cast<int>(shown) - 1))
                missed.push_back(step);
            clock.advance(40);
        }
        EXPECT_EQ(data->getConversions(), c.pictures);
        EXPECT_TRUE(missed.empty()) << missed.size() << " steps without their picture, the first " << missed.front();
    }
}

TEST_F(VideoTest, PausingTwoSecondsAndResumingGoesOnWithTheSamePicture)
{
    for (const int channels : {0, 2}) {
        SCOPED_TRACE(channels);
        const std::string name = "paused" + std::to_string(channels) + ".ogv";
        clip(name, pictures(30, channels));
        auto data = open(name);
        for (int i = 0; i < 5; ++i) {
            data->decode();
            std::vector<uint8_t> block(TheoraData::BlockBytes);
            data->fillSound(block.data(), TheoraData::BlockBytes);
            clock.advance(40);
        }
        EXPECT_EQ(data->getFramesHandedOver() > 0, channels > 0);
        data->decode();
        // The picture decoded and waiting for its time: n lasts until (n + 1) / 25 s.
        const int next = static_cast<int>(std::lround(data->getPictureTime() * 25)) - 1;
        const double before = data->playbackTime();
        data->pause();
        EXPECT_TRUE(data->isPaused());
        clock.advance(2000);
        EXPECT_NEAR(data->playbackTime(), before, 1e-6);
        data->resume();
        EXPECT_NEAR(data->playbackTime(), before, 1e-6);
        for (int i = 0; i < 8; ++i) {
            data->decode();
            if (shownFrame(*data) == next)
                break;
            clock.advance(10);
        }
        EXPECT_EQ(shownFrame(*data), next);
        // The one after it is decoded now and shows when its time comes.
        data->decode();
        clock.advance(40);
        data->decode();
        EXPECT_EQ(shownFrame(*data), next + 1);
    }
}

TEST_F(VideoTest, StoredSamplesAreClampedAndTruncated)
{
    float left[] = {1.5f, -1.5f, 0.25f, -0.25f};
    float right[] = {1.0f, -1.0f, 0.0f, 0.99999f};
    float* pcm[] = {left, right};
    int16_t out[8];
    TheoraData::storeSamples(pcm, 4, 2, out);
    const int16_t expected[] = {32767, 32767, -32767, -32767, 8191, 0, -8191, 32766};
    EXPECT_TRUE(std::equal(std::begin(out), std::end(out), std::begin(expected)));
}

// Sound only: it is handed over at once, no picture converts, every sample reaches the callback
// (the last block padded with silence), and the sound's end is the video's.
TEST_F(VideoTest, EverySampleReachesTheCallbackAndTheHandedFramesDriveTheClock)
{
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const std::string name = "tone" + std::to_string(channels) + ".ogv";
        clip(name, soundOnly(channels, 13000));
        auto data = open(name);
        ASSERT_TRUE(data->hasVorbis());
        const int frameBlock = TheoraData::BlockSamples / channels;

        // Nothing decoded yet: an underrun hands silence and moves no clock.
        std::vector<int16_t> block(TheoraData::BlockSamples, 1);
        data->fillSound(block.data(), TheoraData::BlockBytes);
        EXPECT_EQ(std::count(block.begin(), block.end(), int16_t(0)), TheoraData::BlockSamples);
        EXPECT_EQ(data->getFramesHandedOver(), 0u);

        std::vector<int16_t> heard;
        for (int step = 0; step < 200 && !data->isAudioEnded(); ++step) {
            data->decode();
            if (data->isAudioEnded())
                break;
            const uint32_t handed = data->getFramesHandedOver();
            data->fillSound(block.data(), TheoraData::BlockBytes);
            if (data->getFramesHandedOver() == handed)
                continue;
            EXPECT_EQ(data->getFramesHandedOver(), handed + static_cast<uint32_t>(frameBlock));
            // At the moment of a block the clock stands on its end.
            EXPECT_DOUBLE_EQ(data->playbackTime(), double(data->getFramesHandedOver()) / 44100);
            heard.insert(heard.end(), block.begin(), block.end());
            clock.advance(10);
        }
        EXPECT_TRUE(data->isAudioEnded());
        EXPECT_EQ(data->getConversions(), 0u);

        int referenceChannels = 0;
        const std::vector<int16_t> reference = referenceSamples(fixtures::videoClip(soundOnly(channels, 13000)),
                                                                referenceChannels);
        ASSERT_EQ(referenceChannels, channels);
        ASSERT_EQ(reference.size(), size_t(13000) * channels);
        ASSERT_GE(heard.size(), reference.size());
        EXPECT_EQ(heard.size() % TheoraData::BlockSamples, 0u);
        EXPECT_LT(heard.size() - reference.size(), size_t(TheoraData::BlockSamples));
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), heard.begin()));
        EXPECT_TRUE(std::all_of(heard.begin() + static_cast<long>(reference.size()), heard.end(),
                                [](int16_t v) { return v == 0; }));
    }
}

// The sound layer's own thread pulls blocks while the window thread decodes, and the state goes
// away in the middle of it (the sanitizer build checks the memory).
TEST_F(VideoTest, ClosingWhileTheSoundThreadPullsEndsClean)
{
    restartWithDeviceOutput();
    if (!NX2::SoundManager::isSoundAvailable())
        GTEST_SKIP() << "no sound output here";
    clip("threads.ogv", pictures(20, 2));
    for (int round = 0; round < 8; ++round) {
        auto data = open("threads.ogv");
        ASSERT_TRUE(data->hasVorbis());
        for (int step = 0; step < 5 + round; ++step) {
            data->decode();
            clock.advance(40);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        data.reset();
    }
}
