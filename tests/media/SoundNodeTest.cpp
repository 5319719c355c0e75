/*
 * Tests SoundNode, a scene node playing one shared Sound: how repeated plays share a channel among
 * users within a start interval, forced restart and forced stop, how pan, pitch, pause and screen
 * position reach the channel, creation from a script description through the object factory, and
 * NaN in setters and description fields. Every test uses the fixture's one-second sound and reads
 * channel state back through settingsOf.
 */
#include "MediaFixture.h"

#include "engine/app/Log.h"

#include "engine/media/SoundNode.h"
#include "engine/scene/GameNode.h"

#include <limits>
#include <string>
#include <vector>

using namespace NX2Test;
namespace audio = NX2::audio;

namespace {

class SoundNodeTest : public MediaTest {
protected:
    // Each test starts from a one-second 44.1 kHz mono tone listed as id x in section sound;
    // getSound takes id and section joined by a colon, and the 1000 ms check guards the timing the
    // tests count on.
    void SetUp() override
    {
        MediaTest::SetUp();
        writeBytes("second.wav", fixtures::wavFile(fixtures::sinePcm(44100, 1, 44100, 440.0), 1, 44100));
        list(R"(resourceList = { ["second.wav"] = { class = "Sound", id = "x", sections = "sound" } })");
        sound = resources().getSound("x:sound");
        ASSERT_NE(sound, nullptr);
        ASSERT_EQ(sound->getTimeMs(), 1000u);
    }

    // Each call makes a fresh node on the same Sound, so nodes share the sample but not their
    // users or timers.
    NX2::SmartPtr<NX2::SoundNode> makeNode() { return NX2::SmartPtr<NX2::SoundNode>(new NX2::SoundNode(sound)); }

    std::shared_ptr<NX2::Sound> sound;
};

} // namespace

TEST_F(SoundNodeTest, UsersShareOneChannelUntilTheIntervalPasses)
{
    auto node = makeNode();
    // The arguments follow the order Sound::play takes in the play-path test: loop flag, volume,
    // pan, pitch.
    const int32_t first = node->play(false, 1, 0, 1);
    node->tick(100);
    // 100 ms after the first start lies inside the start interval (200 ms by default, as the NaN
    // test shows), so this play joins the playing channel as a second user.
    EXPECT_EQ(node->play(false, 1, 0, 1), first);
    EXPECT_EQ(node->getUsers(), 2);
    node->tick(900);
    // At 1000 ms, the sound's length after the first start, one user has run out while the channel
    // still plays for the other.
    EXPECT_EQ(node->getUsers(), 1);
    EXPECT_TRUE(audio::isPlaying(first));

    auto later = makeNode();
    const int32_t one = later->play(false, 1, 0, 1);
    later->tick(250);
    // 250 ms is past the interval, so this play opens its own channel and both keep sounding.
    const int32_t two = later->play(false, 1, 0, 1);
    EXPECT_NE(two, one);
    EXPECT_TRUE(audio::isPlaying(one));
    EXPECT_TRUE(audio::isPlaying(two));
}

TEST_F(SoundNodeTest, ForcedRestartAndForcedStop)
{
    auto node = makeNode();
    node->setForcedRestart(true);
    const int32_t one = node->play(false, 1, 0, 1);
    // With forced restart each play takes a new channel instead of joining.
    EXPECT_NE(node->play(false, 1, 0, 1), one);
    // Without forced stop, stop answers false here; a fresh node with no play answers false as
    // well.
    EXPECT_FALSE(node->stop());
    node->setForcedStop(true);
    const int32_t playing = node->getChannel();
    // Forced stop ends the channel at once and drops every user.
    EXPECT_TRUE(node->stop());
    EXPECT_EQ(node->getUsers(), 0);
    EXPECT_FALSE(audio::isPlaying(playing));
    EXPECT_FALSE(makeNode()->stop());

    auto looped = makeNode();
    const int32_t channel = looped->play(true, 1, 0, 1);
    // A plain play joins the looped channel; each stop then releases one user and only the second
    // one stops the channel.
    EXPECT_EQ(looped->play(false, 1, 0, 1), channel);
    EXPECT_FALSE(looped->stop());
    EXPECT_TRUE(looped->stop());
    EXPECT_FALSE(audio::isPlaying(channel));
}

TEST_F(SoundNodeTest, PanPitchAndScreenPanning)
{
    auto node = makeNode();
    const int32_t channel = node->play(false, 1, 0, 1);
    // Pan is clamped to -1..1; the node's -1 puts 1 on the channel's 0..255 pan, and 0 puts 128.
    node->setPanning(-2);
    EXPECT_EQ(node->getPanning(), -1.0f);
    EXPECT_EQ(settingsOf(channel).pan, 1);
    node->setPanning(0);
    EXPECT_EQ(settingsOf(channel).pan, 128);
    // Pitch 0 is raised to 0.0001, which the channel takes as its lowest frequency.
    node->setPitch(0);
    EXPECT_EQ(node->getPitch(), 0.0001f);
    EXPECT_EQ(settingsOf(channel).frequency, audio::MinFrequency);
    node->setPaused(true);
    EXPECT_TRUE(settingsOf(channel).paused);

    NX2::SmartPtr<NX2::GameNode> parent(new NX2::GameNode());
    parent->setX(512);
    auto follower = makeNode();
    parent->addChild(follower.get());
    // With screen-position panning the pan follows the node's place under a parent at x 512,
    // applied on the next tick; 191 is what a pan of 0.5 gives in the play-path test.
    follower->setScreenPosPanning(true);
    const int32_t panned = follower->play(true, 1, 0, 1);
    follower->tick(16);
    EXPECT_EQ(settingsOf(panned).pan, 191);
}

TEST_F(SoundNodeTest, MadeFromADescription)
{
    // The factory must be registered before create can resolve class 'SoundNode'.
    app->getObjectFactory()->registerFactory("SoundNode", std::make_shared<NX2::NodeFactoryOf<NX2::SoundNode>>());
    NX2::utf8string code = "return { class = 'SoundNode', sound = 'x', section = 'sound', looped = true, "
                           "maxUsers = 2, minStartInterval = 50.9, volume = 0.5 }";
    const NX2::LuaVar description = app->getLuaState()->runString(code);
    const auto node = NX2::SmartPtr<NX2::GameNode>(app->getObjectFactory()->create(description));
    auto* soundNode = dynamic_cast<NX2::SoundNode*>(node.get());
    ASSERT_NE(soundNode, nullptr);
    // sound 'x' with section 'sound' resolves to the very Sound object the fixture fetched.
    EXPECT_EQ(soundNode->getSound(), sound);
    EXPECT_TRUE(soundNode->isLooped());
    EXPECT_EQ(soundNode->getVolume(), 0.5f);
}

// The setters are driven every frame from positions and script values, descriptions are scripts':
// a NaN keeps what the field held, with a line naming the sound.
TEST_F(SoundNodeTest, NumbersThatAreNoNumberKeepWhatTheFieldsHeld)
{
    std::vector<std::string> lines;
    NX2::setLogHook([&lines](const NX2::utf8string& line) { lines.push_back(line.str()); });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto node = makeNode();
    const int32_t channel = node->play(true, 1, 0, 1);
    // Known values are set first so the NaN calls have something to keep and the channel state can
    // be compared before and after.
    node->setVolume(0.5f);
    node->setPanning(0.5f);
    node->setPitch(2.0f);
    const auto before = settingsOf(channel);
    node->setVolume(nan);
    node->setPanning(nan);
    node->setPitch(nan);
    EXPECT_EQ(node->getVolume(), 0.5f);
    EXPECT_EQ(node->getPanning(), 0.5f);
    EXPECT_EQ(node->getPitch(), 2.0f);
    const auto after = settingsOf(channel);
    EXPECT_EQ(after.volume, before.volume);
    EXPECT_EQ(after.pan, before.pan);
    EXPECT_EQ(after.frequency, before.frequency);
    // One log line per NaN setter; the first names the field, the kept value and the sound's file.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("volume is not a number (NaN); it keeps 0.5"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("second.wav"), std::string::npos) << lines[0];

    app->getObjectFactory()->registerFactory("SoundNode", std::make_shared<NX2::NodeFactoryOf<NX2::SoundNode>>());
    // 0/0 in Lua is NaN, so all six fields are NaN; each keeps its default and gives one log line.
    NX2::utf8string code = "return { class = 'SoundNode', sound = 'x', section = 'sound', volume = 0/0, panning = 0/0,"
                           " pitch = 0/0, panMinValue = 0/0, panMaxValue = 0/0, minStartInterval = 0/0 }";
    lines.clear();
    const auto made = NX2::SmartPtr<NX2::GameNode>(
        app->getObjectFactory()->create(app->getLuaState()->runString(code)));
    auto* described = dynamic_cast<NX2::SoundNode*>(made.get());
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->getVolume(), 1.0f);
    EXPECT_EQ(described->getPanning(), 0.0f);
    EXPECT_EQ(described->getPitch(), 1.0f);
    EXPECT_EQ(lines.size(), 6u);
    // The defaults stand: the pan range holds -2 to -1, the interval of 200 ms holds a second start.
    described->setPanning(-2);
    EXPECT_EQ(described->getPanning(), -1.0f);
    const int32_t first = described->play(false, 1, 0, 1);
    described->tick(100);
    EXPECT_EQ(described->play(false, 1, 0, 1), first);

    // A huge interval is held to the ends of the range it is truncated in, not undefined.
    code = "return { class = 'SoundNode', sound = 'x', section = 'sound', minStartInterval = 1e300 }";
    // Only creation is checked: an interval of 1e300 must not stop the node from being made.
    const auto huge = NX2::SmartPtr<NX2::GameNode>(app->getObjectFactory()->create(app->getLuaState()->runString(code)));
    EXPECT_NE(dynamic_cast<NX2::SoundNode*>(huge.get()), nullptr);
    // The hook points at the local vector, so it is removed before the test returns.
    NX2::setLogHook(nullptr);
}
