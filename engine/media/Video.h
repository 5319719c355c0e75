#pragma once
// A sprite that shows a playing video: the properties every video has (file name, volume, looping,
// holding the last picture, a music stream to play along) and the script interface; the playback
// itself belongs to the concrete kind. At the end of its file a video tells its own listeners
// (engine message 0x701 with the node).

#include "engine/app/MessageSender.h"
#include "engine/scene/Sprite.h"

#include <memory>

namespace NX2 {

class SoundStream;

class Video : public Sprite, public MessageSender {
public:
    explicit Video(const utf8string& fileName = utf8string());
    ~Video() override;

    // Declares "Sprite" first when missing, then "Video" on it, with its bindings.
    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

    // Stores the name when it differs; true when the name is not empty.
    virtual bool open(const utf8string& fileName);
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isPaused() const = 0;
    virtual void setVolume(float volume) { m_volume = volume; }
    virtual void setLooped(bool looped) { m_looped = looped; }
    virtual void setHoldLastFrame(bool hold) { m_holdLastFrame = hold; }

    // True pauses, false plays.
    void setPaused(bool paused);
    // Hides, then pauses when asked.
    void hide(bool pause);
    // Shows, then plays when asked.
    void show(bool play);
    // The music stream of a stream resource, played as music while the video plays; a name that
    // names no stream resource leaves none.
    void setCustomStream(const utf8string& resourceName);

    const utf8string& getFileName() const { return m_fileName; }
    float getVolume() const { return m_volume; }
    bool isLooped() const { return m_looped; }
    bool getHoldLastFrame() const { return m_holdLastFrame; }
    const std::shared_ptr<SoundStream>& getCustomStream() const { return m_customStream; }

protected:
    utf8string m_fileName;
    float m_volume = 1.0f;
    bool m_looped = false;
    bool m_holdLastFrame = true;
    std::shared_ptr<SoundStream> m_customStream;
};

} // namespace NX2
