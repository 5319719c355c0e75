// The video node as scripts use it: made from a description, steered through its script class
// ("paused", "playing", "volume", "looped", "customStream", open, play, pause, stop, hide, show),
// its end of file (the hook "onEndReached" and engine message 0x701) and what it draws.
#include "VideoFixture.h"

#include "engine/app/Message.h"
#include "engine/media/TheoraVideo.h"
#include "engine/render/Graphics.h"
#include "engine/script/LuaState.h"

#include <functional>

using namespace NX2Test;
namespace audio = NX2::audio;
using NX2::TheoraVideo;

namespace {

// Keeps one entry per MSG_VIDEO_ENDED message: the node pointer from a TemplateMessageData<void*>
// payload, or null when getData yields none. After that entry is stored, onEnd runs, so a case can
// act from inside the end notification itself.
class EndListener : public NX2::iMessageListener {
public:
    void onMessage(const NX2::Message& message) override
    {
        // Messages with any other id are ignored, so nodes counts video ends only.
        if (message.id != NX2::MSG_VIDEO_ENDED)
            return;
        const auto payload = message.getData<NX2::TemplateMessageData<void*>>();
        nodes.push_back(payload ? payload->value : nullptr);
        // onEnd runs after the push, so the end that triggers it is already counted when the
        // callback drops the node.
        if (onEnd)
            onEnd();
    }
    // Ends in arrival order; the looped case compares its size with the script hook's count.
    std::vector<void*> nodes;
    std::function<void()> onEnd;
};

class VideoNodeTest : public VideoTest {
protected:
    void SetUp() override
    {
        VideoTest::SetUp();
        // make() builds nodes from descriptions with class = 'TheoraVideo', and it relies on this
        // factory being registered under that name.
        app->getObjectFactory()->registerFactory("TheoraVideo",
                                                 std::make_shared<NX2::NodeFactoryOf<TheoraVideo>>());
        // withSound sizes the sound to the pictures: five.ogv has five pictures and other.ogv has
        // three.
        clip("five.ogv", withSound(5));
        clip("other.ogv", withSound(3));
        // Without sound the pictures follow the wall clock, one a frame here.
        fixtures::ClipOptions silent;
        silent.frames = 5;
        clip("silent5.ogv", silent);
        silent.frames = 3;
        clip("silent3.ogv", silent);
        // Two Ogg sound files that differ only in their sine's argument (300 vs 500). The resource
        // list below registers them as the Stream resources "music" and "tune", which the
        // customStream test looks up.
        writeBytes("music.ogg", fixtures::oggFile(fixtures::sinePcm(44100, 2, 44100, 300.0), 2, 44100, 0.0f));
        writeBytes("tune.ogg", fixtures::oggFile(fixtures::sinePcm(44100, 2, 44100, 500.0), 2, 44100, 0.0f));
        list(R"(resourceList = {
            ["music.ogg"] = { class = "Stream", id = "music", sections = "music" },
            ["tune.ogg"] = { class = "Stream", id = "tune", sections = "music" },
        })");
    }

    // At 25 pictures a second (40 ms each, the step frames() uses), the sound lasts as long as the
    // pictures. For example, five pictures give 44100 * 5 / 25 = 8820 sound frames.
    static fixtures::ClipOptions withSound(int frames)
    {
        fixtures::ClipOptions options;
        options.frames = frames;
        options.channels = 2;
        options.soundFrames = 44100 * frames / 25;
        return options;
    }

    // A node made by the factory from a description in Lua.
    NX2::SmartPtr<TheoraVideo> make(const std::string& fields)
    {
        // fields is spliced into a Lua table constructor, so it must be field syntax such as "file
        // = 'other.ogv', looped = true".
        NX2::utf8string code = "return { class = 'TheoraVideo', " + fields + " }";
        const NX2::LuaVar description = app->getLuaState()->runString(code);
        const auto node = app->getObjectFactory()->create(description);
        // The dynamic_cast gives null when the factory made something other than a TheoraVideo;
        // callers check with ASSERT_NE.
        return NX2::SmartPtr<TheoraVideo>(dynamic_cast<TheoraVideo*>(node.get()));
    }
    // Runs Lua code with the node's table as v; answers what the code returns.
    NX2::LuaVar script(TheoraVideo& node, const std::string& body)
    {
        // Wrapping body in a function of v lets a body that starts with "return" hand its value
        // back through call.
        NX2::utf8string code = "return function(v) " + body + " end";
        return app->getLuaState()->runString(code).call(node.getLuaTable());
    }
    // Updates the node as the tick walk would (skipped while suspended), the clock moving on.
    void frames(TheoraVideo& node, int count, int ms = 40)
    {
        for (int i = 0; i < count; ++i) {
            // The clock moves before update, so the playback clock already sees the elapsed
            // milliseconds when the node decodes.
            clock.advance(static_cast<uint64_t>(ms));
            if (!node.isSuspended())
                node.update(ms);
            // The sound layer takes its blocks, which lets the sound run to its end.
            std::vector<int16_t> mix(2 * 1764);
            // 1764 sample frames is 44100 * 40 / 1000, one block at the default 40 ms step. The
            // buffer holds two channels of that.
            audio::pull(mix.data(), 1764);
        }
    }
    int channelVolume(TheoraVideo& node)
    {
        // Returns -1 when the node has no data, which keeps "no stream" apart from a volume of 0.
        return node.getData() ? settingsOf(node.getData()->getSoundChannel()).volume : -1;
    }
    size_t drawsOf(TheoraVideo& node)
    {
        // Counts only the draws recorded between this begin/end pair, so 0 means the node drew
        // nothing.
        const size_t before = renderer->draws.size();
        const std::shared_ptr<NX2::Graphics> graphics = renderer->getGraphics();
        graphics->beginFrame();
        node.draw(*graphics);
        graphics->endFrame();
        return renderer->draws.size() - before;
    }
};

} // namespace

TEST_F(VideoNodeTest, TheScriptInterfaceAndTheEndOfTheFile)
{
    struct Case {
        const char* name;
        std::string fields;
        std::function<void(TheoraVideo&)> run;
    };
    // Each case gets a fresh node from its fields, and the run checks it through the script table
    // and the native accessors.
    const Case cases[] = {
        {"plays from the first update and holds its last picture", "file = 'silent5.ogv'",
         [this](TheoraVideo& v) {
             // The node is playing straight from the factory, before any update.
             EXPECT_TRUE(v.isPlaying());
             frames(v, 1);
             EXPECT_EQ(v.getData()->getConversions(), 1u);
             EXPECT_EQ(v.getImage(), v.getData()->getPictureImage());
             // 40 steps are 1600 ms, far past five pictures at 40 ms each. The node pauses and
             // suspends itself, and the last picture (index 4 of 0..4) stays shown and still draws
             // once.
             frames(v, 40);
             EXPECT_TRUE(v.isPaused());
             EXPECT_TRUE(v.isSuspended());
             EXPECT_EQ(fixtures::frameOfPixel(pixel(v.getImage(), 8, 8)), 4);
             EXPECT_EQ(drawsOf(v), 1u);
         }},
        {"paused true then false", "file = 'five.ogv'",
         [this](TheoraVideo& v) {
             frames(v, 1);
             // Pausing through the script also pauses the node's sound channel, and unpausing
             // clears suspension.
             script(v, "v.paused = true");
             EXPECT_TRUE(script(v, "return v.paused").toBool());
             EXPECT_FALSE(script(v, "return v.playing").toBool());
             EXPECT_TRUE(settingsOf(v.getData()->getSoundChannel()).paused);
             script(v, "v.paused = false");
             EXPECT_TRUE(script(v, "return v.playing").toBool());
             EXPECT_FALSE(script(v, "return v.paused").toBool());
             EXPECT_FALSE(v.isSuspended());
         }},
        {"hide and show", "file = 'five.ogv'",
         [this](TheoraVideo& v) {
             // hide(true) pauses and show(true) resumes, but hide() without an argument only hides
             // and playback goes on.
             script(v, "v:hide(true)");
             EXPECT_FALSE(v.isVisible());
             EXPECT_TRUE(v.isPaused());
             script(v, "v:show(true)");
             EXPECT_TRUE(v.isVisible());
             EXPECT_TRUE(v.isPlaying());
             script(v, "v:hide()");
             EXPECT_FALSE(v.isVisible());
             EXPECT_TRUE(v.isPlaying());
         }},
        {"volume", "file = 'five.ogv'",
         [this](TheoraVideo& v) {
             frames(v, 1);
             EXPECT_EQ(channelVolume(v), 255);
             // 0.5 reaches the channel as 127, since 0.5 * 255 = 127.5 comes out as 127.
             script(v, "v.volume = 0.5");
             EXPECT_EQ(script(v, "return v.volume").toNumber(), 0.5);
             frames(v, 1);
             EXPECT_EQ(channelVolume(v), 127);
             // Only 0..255 reaches the channel; the node keeps what it was given.
             script(v, "v.volume = 2");
             frames(v, 1);
             EXPECT_EQ(channelVolume(v), 255);
             EXPECT_EQ(script(v, "return v.volume").toNumber(), 2.0);
             EXPECT_TRUE(settingsOf(v.getData()->getSoundChannel()).absolute);
             // NaN is no volume: the one it had stays.
             script(v, "v.volume = 0/0");
             frames(v, 1);
             EXPECT_EQ(channelVolume(v), 255);
             EXPECT_EQ(script(v, "return v.volume").toNumber(), 2.0);
         }},
        {"looped restarts and calls the hook at every end", "file = 'other.ogv', looped = true",
         [this](TheoraVideo& v) {
             // The hook is called as a method, and the assert checks that self is the node.
             script(v, "ends = 0; function v:onEndReached() ends = ends + 1; assert(self == v) end");
             EndListener listener;
             v.addListener(&listener);
             // 80 steps are 3200 ms against three 40 ms pictures, so the looped clip ends many
             // times. Only at least two ends are required.
             frames(v, 80);
             const int ends = static_cast<int>(app->getLuaState()->getGlobals()["ends"].toLuaVar().toNumber());
             EXPECT_GE(ends, 2);
             // Each end both calls the hook and sends one message, and the message payload is the
             // node's own address.
             EXPECT_EQ(listener.nodes.size(), static_cast<size_t>(ends));
             EXPECT_EQ(listener.nodes.front(), static_cast<void*>(&v));
             EXPECT_TRUE(v.isPlaying());
             v.removeListener(&listener);
         }},
        {"open of another name while playing", "file = 'silent5.ogv'",
         [this](TheoraVideo& v) {
             const auto playing = v.getData();
             // open with a new name while playing succeeds but keeps the current data. Only
             // fileName changes, and the new clip is used once stop and play reopen it. An empty
             // name is refused.
             EXPECT_TRUE(script(v, "return v:open('silent3.ogv')").toBool());
             EXPECT_EQ(v.getData(), playing);
             EXPECT_EQ(script(v, "return v.fileName").toString(), "silent3.ogv");
             EXPECT_FALSE(script(v, "return v:open('')").toBool());
             script(v, "v:open('silent3.ogv') v:stop() v:play()");
             // After the reopen, 1600 ms is enough to reach the end of silent3.ogv, and its last
             // picture (index 2) is held.
             frames(v, 40);
             // The other clip has three pictures.
             EXPECT_EQ(fixtures::frameOfPixel(pixel(v.getImage(), 8, 8)), 2);
         }},
        {"stop draws nothing and play reopens", "file = 'five.ogv'",
         [this](TheoraVideo& v) {
             frames(v, 2);
             EXPECT_EQ(drawsOf(v), 1u);
             // After stop the node draws nothing and reports neither playing nor paused, yet it
             // still keeps an image.
             script(v, "v:stop()");
             EXPECT_EQ(drawsOf(v), 0u);
             EXPECT_FALSE(script(v, "return v.playing").toBool());
             EXPECT_FALSE(script(v, "return v.paused").toBool());
             EXPECT_NE(v.getKeptImage(), nullptr);
             script(v, "v:play()");
             EXPECT_TRUE(v.isPlaying());
             // play reopens from the start: a single conversion so far, showing picture 0.
             EXPECT_EQ(v.getData()->getConversions(), 1u);
             EXPECT_EQ(fixtures::frameOfPixel(pixel(v.getImage(), 8, 8)), 0);
         }},
        {"a missing file ends at the first update", "file = 'missing.ogv', holdLastFrame = false",
         [this](TheoraVideo& v) {
             // With holdLastFrame false and no such file, the first update both runs the hook and
             // leaves the node without data.
             script(v, "ended = false; function v:onEndReached() ended = true end");
             frames(v, 1);
             EXPECT_TRUE(app->getLuaState()->getGlobals()["ended"].toLuaVar().toBool());
             EXPECT_EQ(v.getData(), nullptr);
         }},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels every failure with the case's name.
        SCOPED_TRACE(c.name);
        auto node = make(c.fields);
        ASSERT_NE(node, nullptr);
        c.run(*node);
    }
}

TEST_F(VideoNodeTest, TheCustomStreamPlaysAsMusicWhileItIsTheNodesOwn)
{
    const auto music = resources().getStream("music");
    const auto tune = resources().getStream("tune");
    ASSERT_TRUE(music && tune);

    auto node = make("file = 'five.ogv'");
    // Setting customStream to a Stream resource id makes that stream the sound manager's music
    // when the node plays. The node's pause and play then pause and resume the music, and stop
    // clears the stream's decoder.
    script(*node, "v.customStream = 'music' v:play()");
    EXPECT_EQ(node->getCustomStream(), music);
    EXPECT_EQ(sound().getMusic(), music);
    EXPECT_TRUE(audio::isPlaying(music->channel));
    script(*node, "v:pause()");
    EXPECT_TRUE(sound().isMusicPaused());
    script(*node, "v:play()");
    EXPECT_FALSE(sound().isMusicPaused());
    EXPECT_TRUE(audio::isPlaying(music->channel));
    script(*node, "v:stop()");
    EXPECT_EQ(music->stream, nullptr);

    // Music that changed meanwhile is left playing by the stop.
    script(*node, "v:play()");
    ASSERT_EQ(sound().getMusic(), music);
    // The music is switched away from the node's stream before stop, so stop leaves tune playing.
    sound().switchMusic(tune);
    script(*node, "v:stop()");
    EXPECT_EQ(sound().getMusic(), tune);
    EXPECT_TRUE(audio::isPlaying(tune->channel));

    // A name that names no stream leaves the music alone.
    auto plain = make("file = 'five.ogv'");
    // An id with no Stream leaves customStream null, and the node's pause does not touch the
    // music.
    script(*plain, "v.customStream = 'nothing' v:play() v:pause()");
    EXPECT_EQ(plain->getCustomStream(), nullptr);
    EXPECT_FALSE(sound().isMusicPaused());
    script(*plain, "v:stop()");
    EXPECT_TRUE(audio::isPlaying(tune->channel));
}

// The hook and the listeners run inside the tick: they may stop, reopen or drop the node.
TEST_F(VideoNodeTest, TheEndsHookAndListenersMayStopReopenOrDropTheNode)
{
    struct Case {
        const char* name;
        const char* hook;
        bool dropped;
    };
    // Each case installs a hook that stops, reopens then plays, or (for drop) none, where the
    // listener's onEnd releases the node instead.
    const Case cases[] = {
        {"stop", "function v:onEndReached() self:stop() end", false},
        {"reopen", "function v:onEndReached() self:open('five.ogv') self:stop() self:play() end", false},
        {"drop", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The only hold on the node: dropping it inside the tick leaves the tick's own.
        auto holder = make("file = 'other.ogv', looped = true");
        TheoraVideo* raw = holder.get();
        script(*raw, c.hook);
        EndListener listener;
        raw->addListener(&listener);
        if (c.dropped)
            listener.onEnd = [&holder, &listener, raw] {
                raw->removeListener(&listener);
                holder.reset();
            };
        // The loop stops at the first end or after 60 steps (2400 ms). So after the drop case
        // releases holder, raw is no longer updated.
        for (int i = 0; i < 60 && listener.nodes.empty(); ++i) {
            clock.advance(40);
            raw->update(40);
            std::vector<int16_t> mix(2 * 1764);
            audio::pull(mix.data(), 1764);
        }
        ASSERT_EQ(listener.nodes.size(), 1u);
        if (c.dropped)
            continue;
        // The stop hook leaves the looped node stopped despite looping. The reopen hook ends with
        // play, so only that case is still playing.
        EXPECT_EQ(raw->isPlaying(), std::string(c.name) == "reopen");
        raw->removeListener(&listener);
    }
}
