/*
 * Tests music playback through the sound manager with two resources, "a" and "b", holding the same
 * stereo 44100 Hz sine clip. Each `frame` advances the manager 16 ms and then pulls 706 stereo
 * frames from the mixer, about 16 ms of sound. The tests check cross-fade timing and rewinding,
 * level moves on the music already playing, pausing and resuming, a fade started from script, and
 * that unloading a playing resource keeps its stream.
 */
#include "MediaFixture.h"

#include "engine/resources/ArchiveFile.h"

using namespace NX2Test;
namespace audio = NX2::audio;

namespace {

class MusicTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        const auto music = fixtures::oggFile(fixtures::sinePcm(88200, 2, 44100, 300.0), 2, 44100, 0.0f);
        writeBytes("a.ogg", music);
        writeBytes("b.ogg", music);
        list(R"(resourceList = {
            ["a.ogg"] = { class = "Stream", id = "a", sections = "music" },
            ["b.ogg"] = { class = "Stream", id = "b", sections = "music" },
        })");
        a = resources().getStream("a");
        b = resources().getStream("b");
        ASSERT_TRUE(a && b);
    }

    // One 16 ms frame: the manager's update, then what the mixer plays meanwhile.
    void frame()
    {
        sound().update(16);
        // 706 frames is 705.6 rounded up: 44100 × 0.016. The buffer holds two samples per frame.
        pulled = audio::pull(buffer.data(), 706);
    }

    std::shared_ptr<NX2::SoundStream> a, b;
    std::vector<int16_t> buffer = std::vector<int16_t>(2 * 706);
    int pulled = 0;
};

} // namespace

TEST_F(MusicTest, CrossFadeWaitsRewindsAndEndsOnTheTargets)
{
    // Runs twice, with the call's level 1 and then 1.5. At the end `a` and `b` swap, so the second
    // pass fades the other way.
    for (float level : {1.0f, 1.5f}) {
        // In the trace below, 1000 is `a`'s fade-out, 700 is `b`'s fade-in and 300 is the wait
        // before `b` starts. The fade-out loses 0.016 a frame, so at k = 62 `a`'s level is 1 −
        // 0.992 = 0.008.
        sound().playMusic(1000, 700, a, 300, level);
        ASSERT_EQ(sound().getMusic(), a);
        a->level = 1.0f;
        sound().playMusic(1000, 700, b, 300, level);
        // Update 19 is the first past the 300 ms wait (19 × 16 = 304). By update 63 the fade-out
        // (1008 ≥ 1000) and the fade-in ((63 − 19) × 16 = 704 ≥ 700) have both ended.
        for (int k = 1; k <= 63; ++k) {
            frame();
            if (k <= 62) {
                EXPECT_NEAR(a->level, 1.0f - 0.016f * k, 1e-4) << k;
            }
            if (k <= 19) {
                EXPECT_EQ(b->level, 0.0f) << k;
                EXPECT_EQ(settingsOf(b->channel).volume, 0) << k;
            } else if (k < 63) {
                EXPECT_NEAR(b->level, (k - 19) * 16.0f / 700.0f, 1e-4) << k;
            }
            if (k == 18) {
                // Before the wait ends, `b` has been playing at zero volume.
                EXPECT_GT(audio::streamPosition(b->stream), 10000u);
            }
            if (k == 19) {  // rewound in this update: one frame has played since
                // The stream was rewound during update 19, and the 706 frames pulled after it
                // leave it under 800.
                EXPECT_LT(audio::streamPosition(b->stream), 800u);
            }
        }
        EXPECT_EQ(a->stream, nullptr);
        EXPECT_FALSE(a->file->isOpen());
        EXPECT_EQ(sound().getMusic(), b);
        EXPECT_EQ(b->level, 1.0f);
        EXPECT_FALSE(sound().isCrossfading());
        EXPECT_EQ(settingsOf(b->channel).volume, 255);
        NX2::SoundManager::stopStream(b.get());
        std::swap(a, b);
        // Stopping `b` and switching to nothing starts the next pass with no music.
        sound().switchMusic(nullptr);
    }
}

TEST_F(MusicTest, SameFileMovesTheLevelAndPauseResumesWhereItStopped)
{
    a->level = 0.6f;
    sound().playMusic(1000, 700, a, 300, 1.0f);
    const int32_t channel = a->channel;
    EXPECT_EQ(settingsOf(channel).volume, static_cast<int>(0.6f * 255));

    // The music already playing keeps its channel and does not cross-fade. Its level moves from
    // 0.6 towards 0.2 over 500 ms, so one frame gives 0.6 − 16 × 0.4 / 500 = 0.5872.
    sound().playMusic(500, 0, a, 0, 0.2f);
    EXPECT_EQ(a->channel, channel);
    EXPECT_FALSE(sound().isCrossfading());
    frame();
    EXPECT_NEAR(a->level, 0.6f - 16 * 0.4f / 500, 1e-4);

    EXPECT_FALSE(sound().pauseMusic(1000));
    // A second request while the pause fade runs also returns false.
    EXPECT_FALSE(sound().pauseMusic(1000));
    // At most 80 frames, 1280 ms, for the 1000 ms fade to end in a pause.
    for (int k = 0; k < 80 && !sound().isMusicPaused(); ++k)
        frame();
    EXPECT_TRUE(sound().isMusicPaused());
    const uint64_t saved = a->savedPosition;
    EXPECT_GT(saved, 10000u);
    EXPECT_FALSE(sound().pauseMusic(0));

    // Switching to nothing while paused resumes the music from its saved position, give or take 4
    // samples.
    EXPECT_TRUE(sound().switchMusic(nullptr));
    EXPECT_FALSE(sound().isMusicPaused());
    EXPECT_NEAR(static_cast<double>(audio::streamPosition(a->stream)), static_cast<double>(saved), 4.0);

    // A video stops the music's library stream; switching to the music plays it again.
    EXPECT_TRUE(NX2::SoundManager::stopStream(a.get()));
    EXPECT_TRUE(sound().switchMusic(a));
    EXPECT_NE(a->stream, nullptr);
    EXPECT_TRUE(audio::isPlaying(a->channel));
}

TEST_F(MusicTest, ScriptFadesTheMusicInWholeUpdates)
{
    sound().playMusic(0, 0, a, 0, 1.0f);
    NX2::utf8string code = "nxf.setStreamVolumeTimed(0.5, 200)";
    app->getLuaState()->runString(code);
    int updates = 0;
    while (a->level != 0.5f && updates < 100) {
        frame();
        ++updates;
    }
    // 200 ms in 16 ms updates is 12.5, so the level only reaches exactly 0.5 on the 13th update
    // (208 ms).
    EXPECT_EQ(updates, 13);
}

TEST_F(MusicTest, ReloadWhilePlayingKeepsTheSameStream)
{
    sound().playMusic(0, 0, a, 0, 1.0f);
    sound().setStreamVolumeTimed(0.3f, 1000);
    frame();
    frame();
    const auto resource = resources().findResource("a");
    // After the unload, a new look-up must return the same stream object, keeping its level, fade
    // target and play position.
    resource->unload();
    const float level = a->level;
    const uint32_t position = audio::streamPosition(a->stream);
    EXPECT_EQ(resources().getStream("a"), a);
    EXPECT_EQ(a->level, level);
    EXPECT_EQ(a->target, 0.3f);
    EXPECT_EQ(audio::streamPosition(a->stream), position);
}
