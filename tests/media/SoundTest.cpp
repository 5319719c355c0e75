/*
 * Tests Sound and SoundManager against the audio layer: what each call answers when no output
 * exists, how a play's volume, pan and pitch come from the sound's factors and the arguments,
 * including NaN and infinities, how NaN from lists, scripts and settings keeps defaults, sample
 * length, keyed and managed loops, and how master and music volume follow clamping, window state
 * and muting. Sounds are WAV tones written into the fixture's folder; channel state is read back
 * through settingsOf.
 */
#include "MediaFixture.h"

#include "engine/app/Log.h"
#include "engine/app/Message.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

using namespace NX2Test;
namespace audio = NX2::audio;

namespace {

// A mono 440 Hz tone of the given frames at the given rate, wrapped as WAV bytes.
std::vector<uint8_t> toneWav(int frames, int rate) { return fixtures::wavFile(fixtures::sinePcm(frames, 1, rate, 440.0), 1, rate); }

// Writes the tone under name and loads it into a Sound built with the volume, pan and pitch
// factors; a failed load is reported as a test failure but the sound is still returned.
std::shared_ptr<NX2::Sound> loadedSound(TempFolder& dir, const std::string& name, int frames, int rate,
                                        float volume = 1.0f, float pan = 1.0f, float pitch = 1.0f)
{
    const auto bytes = toneWav(frames, rate);
    dir.write(name, std::string(bytes.begin(), bytes.end()));
    auto sound = std::make_shared<NX2::Sound>(volume, pan, pitch);
    EXPECT_TRUE(sound->load(name));
    return sound;
}

} // namespace

TEST(SoundUnavailableTest, EverythingAnswersAtOnce)
{
    // Runs once without starting sound and once with a start whose output maker gives no output;
    // both must leave sound unavailable.
    for (bool failedStart : {false, true}) {
        audio::shutdown();
        audio::setOutputMaker([] { return audio::makeNoOutput(); });
        MediaApp app;
        TempFolder dir;
        app.addArchive("work", dir.str());
        if (failedStart)
            app.startSound();
        EXPECT_FALSE(NX2::SoundManager::isSoundAvailable());
        NX2::Sound sound;
        // With sound unavailable, load still answers true for a missing file, leaving no sample,
        // no channel (-1) and a length of 0.
        EXPECT_TRUE(sound.load("missing.wav"));
        EXPECT_EQ(sound.getSample(), nullptr);
        EXPECT_EQ(sound.play(), -1);
        EXPECT_EQ(sound.getTimeMs(), 0u);
        if (failedStart) {
            auto stream = std::make_shared<NX2::SoundStream>();
            // The music calls answer false or leave no music.
            EXPECT_FALSE(app.sound().switchMusic(stream));
            EXPECT_FALSE(app.sound().pauseMusic(0));
            app.sound().playMusic(1000, 700, stream, 300, 1.0f);
            EXPECT_EQ(app.sound().getMusic(), nullptr);
        }
        // The maker is cleared so it does not carry into later tests.
        audio::setOutputMaker(nullptr);
    }
}

TEST_F(MediaTest, PlayPathsSetTheChannelFromFactorsAndArguments)
{
    struct Case {
        float factor[3];
        float volume, pan, pitch;
        int wantVolume, wantPan, wantFrequency;
    };
    // Music volume 0.4 is what a volume argument of -1 plays at: 0.4 × 255 = 102.
    sound().setMusicVolume(0.4f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Expected volumes are truncated 0..255 values (0.5 × 255 = 127.5 gives 127); expected pans
    // fit (pan + 1) / 2 × 255 truncated, 0 giving 127 and 0.5 giving 191, with only the plain
    // first row at 128; frequency is the 22050 Hz rate times pitch, held between 100 and 705600
    // (pitch 0.001 would be about 22 Hz, pitch 100 would be 2,205,000 Hz).
    const Case cases[] = {
        {{1, 1, 1}, 1, 0, 1, 255, 128, 22050},   // the plain path: the sample's defaults
        {{0.5f, 1, 1}, 1, 0, 1, 127, 127, 22050},
        {{1, 1, 1}, -1, 0, 1, 102, 127, 22050},  // the music volume
        {{1, 1, 1}, 1, 3, 1, 255, 255, 22050},
        {{1, 1, 1}, 1, -1, 1, 255, 0, 22050},
        {{1, 1, 1}, 1, 0, 0.001f, 255, 127, 100},
        {{1, 1, 1}, 1, 0, 100, 255, 127, 705600},
        {{1, 2, 1}, 1, 0.25f, 2, 255, 191, 44100},
        // NaN plays as the defaults 1, 0, 1; infinities stay at the ends of the scales, and an
        // infinite factor times 0 is 0.
        {{1, 1, 1}, nan, 0.5f, 1, 255, 191, 22050},
        {{0.5f, 1, 1}, 1, nan, nan, 127, 127, 22050},
        {{inf, 1, 1}, 0, 0, 1, 0, 127, 22050},
        {{1, inf, 1}, 1, -0.5f, 1, 255, 0, 22050},
        {{1, 1, inf}, 1, 0, 1, 255, 127, 705600},
        {{1, 1, 1}, inf, -inf, -inf, 255, 0, 100},
    };
    for (const Case& c : cases) {
        // A fresh sound per case, since the factors are constructor arguments.
        auto sound = loadedSound(dir, "tone.wav", 22050, 22050, c.factor[0], c.factor[1], c.factor[2]);
        const int32_t channel = sound->play(false, c.volume, c.pan, c.pitch);
        const auto settings = settingsOf(channel);
        EXPECT_EQ(settings.volume, c.wantVolume) << c.volume << " " << c.pan << " " << c.pitch;
        EXPECT_EQ(settings.pan, c.wantPan) << c.volume << " " << c.pan << " " << c.pitch;
        EXPECT_EQ(settings.frequency, c.wantFrequency) << c.volume << " " << c.pan << " " << c.pitch;
        EXPECT_FALSE(settings.paused);
        EXPECT_FALSE(settings.absolute);
        // Each channel is stopped before the next case plays.
        audio::stop(channel);
    }
}

// Resource lists and scripts may hand over NaN (written as 0/0): it keeps its default, with a line
// naming the sound and the number.
TEST_F(MediaTest, NumbersThatAreNoNumberKeepTheirDefaults)
{
    std::vector<std::string> lines;
    NX2::setLogHook([&lines](const NX2::utf8string& line) { lines.push_back(line.str()); });
    writeBytes("tone.wav", toneWav(22050, 22050));
    // 0/0 is NaN in Lua; each of the three fields keeps its default of 1 and logs one line naming
    // the sound by its id.
    list(R"(resourceList = { ["tone.wav"] = { class = "Sound", id = "t", sections = "sound",
                                              volume = 0/0, panning = 0/0, pitch = 0/0 } })");
    const auto described = resources().getSound("t:sound");
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->getVolume(), 1.0f);
    EXPECT_EQ(described->getPanning(), 1.0f);
    EXPECT_EQ(described->getPitch(), 1.0f);
    const auto said = [&lines](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(said("Sound 't': volume is not a number (NaN); it keeps 1\n"));
    EXPECT_TRUE(said("Sound 't': panning is not a number (NaN); it keeps 1\n"));
    EXPECT_TRUE(said("Sound 't': pitch is not a number (NaN); it keeps 1\n"));

    // Arguments too: NaN plays as the default, with a line naming the sound.
    lines.clear();
    // A NaN volume argument plays at the default 1, i.e. 255, and logs exactly one line, naming
    // the sound by its file.
    const int32_t channel = described->play(false, std::numeric_limits<float>::quiet_NaN(), 0.5f, 1);
    EXPECT_EQ(settingsOf(channel).volume, 255);
    EXPECT_TRUE(said("Sound 'tone.wav': volume is not a number (NaN); it keeps 1\n"));
    EXPECT_EQ(lines.size(), 1u);
    NX2::setLogHook(nullptr);
}

TEST_F(MediaTest, TimeIsTheLengthAtTheSamplesOwnRate)
{
    // Length is frames over the sample's own rate: 22050 / 44100 gives 500 ms, 22050 / 22050 gives
    // 1000 ms.
    EXPECT_EQ(loadedSound(dir, "a.wav", 22050, 44100)->getTimeMs(), 500u);
    EXPECT_EQ(loadedSound(dir, "b.wav", 22050, 22050)->getTimeMs(), 1000u);
}

TEST_F(MediaTest, LoopsAreStoppedByKeyAndByTheManager)
{
    auto effect = loadedSound(dir, "loop.wav", 4410, 44100);
    const int32_t looped = effect->play(true);
    EXPECT_TRUE(audio::isPlaying(looped));
    // A second loop under the same key stops the first loop's channel and starts its own.
    const int32_t first = effect->loopByKey("walk");
    const int32_t second = effect->loopByKey("walk");
    EXPECT_FALSE(audio::isPlaying(first));
    EXPECT_TRUE(audio::isPlaying(second));
    // An unknown key is ignored; the known one stops its channel.
    effect->stopByKey("never used");
    effect->stopByKey("walk");
    EXPECT_FALSE(audio::isPlaying(second));

    const int32_t other = effect->play(true);
    // setAllPaused reaches a looped channel, and stopAllLoops also stops loops started with
    // play(true), not only keyed ones.
    sound().setAllPaused(true);
    EXPECT_TRUE(settingsOf(other).paused);
    sound().stopAllLoops();
    EXPECT_FALSE(audio::isPlaying(looped));
    EXPECT_FALSE(audio::isPlaying(other));
}

// A settings file or a script may hand over NaN (written as 0/0) or a huge number.
TEST_F(MediaTest, VolumesThatAreNoNumberKeepTheVolumeAsItWas)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    sound().setSoundVolume(0.5f);
    sound().setMusicVolume(0.25f);
    // NaN leaves both volumes as they were; the master volume stays at 0.5 × 255 = 127.
    sound().setSoundVolume(nan);
    sound().setMusicVolume(nan);
    EXPECT_EQ(sound().getSoundVolume(), 0.5f);
    EXPECT_EQ(sound().getMusicVolume(), 0.25f);
    EXPECT_EQ(audio::masterVolume(), 127);

    writeBytes("m.ogg", fixtures::oggFile(fixtures::sinePcm(44100, 2, 44100, 300.0), 2, 44100));
    list(R"(resourceList = { ["m.ogg"] = { class = "Stream", id = "m", sections = "music" } })");
    const auto music = resources().getStream("m");
    ASSERT_NE(music, nullptr);
    sound().playMusic(0, 0, music, 0, 1.0f);
    // Whatever the base volume, NaN or ±1e30, the channel volume applyVolumes sets stays within
    // 0..255.
    for (const float level : {nan, 1e30f, -1e30f}) {
        music->baseVolume = level;
        sound().applyVolumes();
        const int volume = settingsOf(music->channel).volume;
        EXPECT_TRUE(volume >= 0 && volume <= 255) << level;
    }
    // A fade to NaN would never end: the music keeps its level.
    music->baseVolume = 1.0f;
    // A NaN fade target leaves both target and level at 1.
    sound().setStreamVolumeTimed(nan, 100);
    EXPECT_EQ(music->target, 1.0f);
    EXPECT_EQ(music->level, 1.0f);
}

TEST_F(MediaTest, VolumesFollowTheWindowAndTheMuteFlag)
{
    // 1.5 is clamped to 1, giving a master volume of 255; the 0.5 set next gives 127.
    sound().setSoundVolume(1.5f);
    EXPECT_EQ(sound().getSoundVolume(), 1.0f);
    EXPECT_EQ(audio::masterVolume(), 255);
    sound().setSoundVolume(0.5f);
    sound().setMusicVolume(0.8f);

    writeBytes("m.ogg", fixtures::oggFile(fixtures::sinePcm(44100, 2, 44100, 300.0), 2, 44100));
    list(R"(resourceList = { ["m.ogg"] = { class = "Stream", id = "m", sections = "music", volume = 0.5 } })");
    const auto music = resources().getStream("m");
    ASSERT_NE(music, nullptr);
    sound().playMusic(0, 0, music, 0, 1.0f);
    music->level = 0.5f;
    sound().applyVolumes();
    // Channel volume is the list's 0.5 × level 0.5 × music volume 0.8 × 255 = 51.
    EXPECT_EQ(settingsOf(music->channel).volume, static_cast<int>(0.5f * 0.5f * 0.8f * 255));

    auto expectSilent = [&](bool silent) {
        EXPECT_EQ(audio::masterVolume(), silent ? 0 : 127);
        EXPECT_EQ(settingsOf(music->channel).volume, silent ? 0 : static_cast<int>(0.5f * 0.5f * 0.8f * 255));
        // Silence shows as master 0 and music 0; the music channel stays marked absolute either
        // way.
        EXPECT_TRUE(settingsOf(music->channel).absolute);
    };
    app->activate(false);
    // The message carries no state: the app or window state is set first and the message then sent
    // by hand.
    sound().onMessage(NX2::Message(NX2::MSG_ACTIVATED));
    expectSilent(true);
    app->activate(true);
    sound().onMessage(NX2::Message(NX2::MSG_ACTIVATED));
    expectSilent(false);
    app->getGameWindow()->setMinimised(true);
    sound().onMessage(NX2::Message(NX2::MSG_MINIMIZED));
    expectSilent(true);
    app->getGameWindow()->setMinimised(false);
    sound().onMessage(NX2::Message(NX2::MSG_MINIMIZED));
    expectSilent(false);
    // The mute flag takes effect through applyVolumes, called after each change.
    sound().muted = true;
    sound().applyVolumes();
    expectSilent(true);
    sound().muted = false;
    sound().applyVolumes();
    expectSilent(false);
}

TEST_F(MediaTest, ScriptsStartAndStopNamedLoops)
{
    writeBytes("x.wav", toneWav(4410, 44100));
    list(R"(resourceList = { ["x.wav"] = { class = "Sound", id = "x", sections = "sound" } })");
    NX2::LuaState* lua = app->getLuaState();
    // Two loops of x under the same key and one of an id that has no resource.
    NX2::utf8string start = "nxf.loopSound('x') nxf.loopSound('x') nxf.loopSound('nothing')";
    lua->runString(start);
    // A reference to the manager's map, so the counts after stopLoop see its later state.
    const auto& loops = sound().getLoops();
    ASSERT_EQ(loops.count("x"), 1u);
    const std::set<int32_t> channels = loops.at("x");
    // Both channels of x are kept under its key; the unknown id leaves no entry.
    EXPECT_EQ(channels.size(), 2u);
    EXPECT_EQ(loops.count("nothing"), 0u);
    for (int32_t channel : channels)
        EXPECT_TRUE(audio::isPlaying(channel));
    NX2::utf8string stop = "nxf.stopLoop('x') nxf.stopLoop('nothing')";
    // stopLoop stops every channel of the key and removes the key; the unknown one has nothing to
    // stop.
    lua->runString(stop);
    for (int32_t channel : channels)
        EXPECT_FALSE(audio::isPlaying(channel));
    EXPECT_EQ(loops.count("x"), 0u);
}
