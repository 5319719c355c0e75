#include "MediaFixture.h"

#include "engine/media/SoundNode.h"
#include "engine/scene/GameNode.h"

using namespace NX2Test;
namespace audio = NX2::audio;

namespace {

class SoundNodeTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        writeBytes("second.wav", fixtures::wavFile(fixtures::sinePcm(44100, 1, 44100, 440.0), 1, 44100));
        list(R"(resourceList = { ["second.wav"] = { class = "Sound", id = "x", sections = "sound" } })");
        sound = resources().getSound("x:sound");
        ASSERT_NE(sound, nullptr);
        ASSERT_EQ(sound->getTimeMs(), 1000u);
    }

    NX2::SmartPtr<NX2::SoundNode> makeNode() { return NX2::SmartPtr<NX2::SoundNode>(new NX2::SoundNode(sound)); }

    std::shared_ptr<NX2::Sound> sound;
};

} // namespace

TEST_F(SoundNodeTest, UsersShareOneChannelUntilTheIntervalPasses)
{
    auto node = makeNode();
    const int32_t first = node->play(false, 1, 0, 1);
    node->tick(100);
    EXPECT_EQ(node->play(false, 1, 0, 1), first);
    EXPECT_EQ(node->getUsers(), 2);
    node->tick(900);
    EXPECT_EQ(node->getUsers(), 1);
    EXPECT_TRUE(audio::isPlaying(first));

    auto later = makeNode();
    const int32_t one = later->play(false, 1, 0, 1);
    later->tick(250);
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
    EXPECT_NE(node->play(false, 1, 0, 1), one);
    EXPECT_FALSE(node->stop());
    node->setForcedStop(true);
    const int32_t playing = node->getChannel();
    EXPECT_TRUE(node->stop());
    EXPECT_EQ(node->getUsers(), 0);
    EXPECT_FALSE(audio::isPlaying(playing));
    EXPECT_FALSE(makeNode()->stop());

    auto looped = makeNode();
    const int32_t channel = looped->play(true, 1, 0, 1);
    EXPECT_EQ(looped->play(false, 1, 0, 1), channel);
    EXPECT_FALSE(looped->stop());
    EXPECT_TRUE(looped->stop());
    EXPECT_FALSE(audio::isPlaying(channel));
}

TEST_F(SoundNodeTest, PanPitchAndScreenPanning)
{
    auto node = makeNode();
    const int32_t channel = node->play(false, 1, 0, 1);
    node->setPanning(-2);
    EXPECT_EQ(node->getPanning(), -1.0f);
    EXPECT_EQ(settingsOf(channel).pan, 1);
    node->setPanning(0);
    EXPECT_EQ(settingsOf(channel).pan, 128);
    node->setPitch(0);
    EXPECT_EQ(node->getPitch(), 0.0001f);
    EXPECT_EQ(settingsOf(channel).frequency, audio::MinFrequency);
    node->setPaused(true);
    EXPECT_TRUE(settingsOf(channel).paused);

    NX2::SmartPtr<NX2::GameNode> parent(new NX2::GameNode());
    parent->setX(512);
    auto follower = makeNode();
    parent->addChild(follower.get());
    follower->setScreenPosPanning(true);
    const int32_t panned = follower->play(true, 1, 0, 1);
    follower->tick(16);
    EXPECT_EQ(settingsOf(panned).pan, 191);
}

TEST_F(SoundNodeTest, MadeFromADescription)
{
    app->getObjectFactory()->registerFactory("SoundNode", std::make_shared<NX2::NodeFactoryOf<NX2::SoundNode>>());
    NX2::utf8string code = "return { class = 'SoundNode', sound = 'x', section = 'sound', looped = true, "
                           "maxUsers = 2, minStartInterval = 50.9, volume = 0.5 }";
    const NX2::LuaVar description = app->getLuaState()->runString(code);
    const auto node = NX2::SmartPtr<NX2::GameNode>(app->getObjectFactory()->create(description));
    auto* soundNode = dynamic_cast<NX2::SoundNode*>(node.get());
    ASSERT_NE(soundNode, nullptr);
    EXPECT_EQ(soundNode->getSound(), sound);
    EXPECT_TRUE(soundNode->isLooped());
    EXPECT_EQ(soundNode->getVolume(), 0.5f);
}
