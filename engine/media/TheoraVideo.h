#pragma once
// The video node of an Ogg Theora file: it owns the playback state of one opening, decodes once a
// frame from its tick into the picture image it draws, and at the end of the file calls the
// script's "onEndReached", tells its listeners, and then loops, keeps its last picture or closes.
// The picture image outlives an opening, so a file of the same size reuses its texture.

#include "engine/media/Video.h"

#include <cstdint>
#include <memory>

namespace NX2 {

class Image;
class TheoraData;

class TheoraVideo : public Video {
public:
    explicit TheoraVideo(const utf8string& fileName = utf8string());
    ~TheoraVideo() override;

    // Declares "Video" first when missing, then "TheoraVideo" on it.
    static void declareLuaClass(LuaState* state);
    static void registerClass(LuaState* state) { declareLuaClass(state); }

    // The sprite keys, then "file", which opens.
    void setup(const LuaVar& description) override;
    // One decoding step on the playback's own clock; the elapsed time is not used.
    void tick(int ms) override;

    // While a file plays, a new name waits for the next opening (after stop, or a loop restart).
    bool open(const utf8string& fileName) override;
    void play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override;
    bool isPaused() const override;
    void setVolume(float volume) override;

    // A fresh playback state of the stored file; false when the file did not open.
    bool openFile();
    const std::shared_ptr<TheoraData>& getData() const { return m_data; }
    const std::shared_ptr<Image>& getKeptImage() const { return m_keptImage; }
    // The playback clock's milliseconds.
    static uint32_t clockMs();

private:
    // The music, when it is still this node's custom stream, stops.
    void stopCustomStream();

    std::shared_ptr<TheoraData> m_data;
    std::shared_ptr<Image> m_keptImage;
};

} // namespace NX2
