/*
 * Plays an Ogg Theora file as a sprite. Each opening builds a fresh TheoraData state, and each
 * tick decodes one step and copies its picture into the sprite's image. At the end of the file the
 * node runs the script's "onEndReached", posts its end message, and then loops, pauses or closes.
 * The picture image lives on in m_keptImage across openings and is handed to each new state before
 * it opens. A custom music stream is switched in on play, paused on pause, and stopped only while
 * it is still the current music.
 */
#include "engine/media/TheoraVideo.h"

#include "engine/app/Application.h"
#include "engine/app/Message.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundManager.h"
#include "engine/media/TheoraData.h"
#include "engine/resources/Image.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"
#include "platform/os/Clock.h"

namespace NX2 {

TheoraVideo::TheoraVideo(const utf8string& fileName) : Video(fileName)
{
    // Replaces the "Video" class name that the base constructor set.
    setLuaClass("TheoraVideo");
    if (!m_fileName.empty())
        openFile();
    // Kept even when no file opened, so the first openFile still hands the sprite's image to the
    // new state.
    m_keptImage = getImage();
}

TheoraVideo::~TheoraVideo()
{
    stopCustomStream();
    m_keptImage.reset();
    m_data.reset();
}

void TheoraVideo::declareLuaClass(LuaState* state)
{
    registerLuaClass(state, "TheoraVideo", "Video", &Video::registerClass, nullptr);
}

void TheoraVideo::setup(const LuaVar& description)
{
    Sprite::setup(description);
    utf8string file;
    if (description.readString("file", file))
        open(file);
}

uint32_t TheoraVideo::clockMs() { return os::timeStampMs(); }

// ---- opening ----------------------------------------------------------------------------------

bool TheoraVideo::open(const utf8string& fileName)
{
    if (fileName != m_fileName)
        m_fileName = fileName;
    if (m_fileName.empty())
        return false;
    // A state that already exists keeps playing the old file; the new name waits for the next
    // openFile.
    if (m_data)
        return true;
    openFile();
    // True even when openFile fails: the result only says that a name is stored.
    return true;
}

bool TheoraVideo::openFile()
{
    // The previous state closes before the new one opens: one sound stream at a time.
    m_data.reset();
    // m_data exists from here on, even if openStream fails below.
    m_data = std::make_shared<TheoraData>();
    // Given before opening, so that a picture of the same size can reuse the texture.
    m_data->setPictureImage(m_keptImage);
    Application* app = Application::getInstance();
    if (!m_data->openStream(m_fileName, app ? app->getRenderer() : nullptr))
        return false;
    setImage(m_data->getPictureImage());
    m_keptImage = getImage();
    return true;
}

// ---- playback ---------------------------------------------------------------------------------

void TheoraVideo::tick(int)
{
    if (!m_data)
        return;
    // The hook and the listeners may stop, reopen or drop the node.
    const SmartPtr<TheoraVideo> self(this);
    // The local copy keeps the state alive through the callbacks and lets the check below see
    // whether m_data was replaced.
    const std::shared_ptr<TheoraData> data = m_data;
    data->setVolume(m_volume);
    data->decode();
    // A paused state never ends; a state with neither track counts as ended as soon as it is not
    // paused.
    const bool ended = !data->isPaused() && (!data->hasTheora() || data->isVideoEnded()) &&
                       (!data->hasVorbis() || data->isAudioEnded());
    if (!ended) {
        setImage(data->getPictureImage());
        return;
    }
    if (luaTable.isTable()) {
        const LuaVar hook = luaTable["onEndReached"].toLuaVar();
        if (hook.isTrue())
            hook.call(luaTable);
    }
    postMessage(Message(MSG_VIDEO_ENDED, std::make_shared<TemplateMessageData<void*>>(static_cast<void*>(this))),
                POST_DRAIN);
    // Whatever the hook or a listener did with the node stands.
    if (m_data != data)
        return;
    // Reopening also picks up a name given to open while playing, and the first step is decoded at
    // once.
    if (m_looped) {
        openFile();
        m_data->decode();
    } else if (m_holdLastFrame) {
        pause();
    } else {
        stop();
    }
}

void TheoraVideo::play()
{
    // After this m_data is never null, even for a file that failed to open.
    if (!m_data)
        openFile();
    setSuspended(false);
    m_data->decode();
    if (m_data->isPaused())
        m_data->resume();
    if (m_customStream) {
        if (SoundManager* manager = SoundManager::getInstance()) {
            // While music is paused or about to pause, the video's stream is not switched in and
            // the music is cleared instead.
            if (!manager->isMusicPaused() && !manager->isPausePending())
                manager->switchMusic(m_customStream);
            else
                manager->switchMusic(nullptr);
        }
    }
}

void TheoraVideo::pause()
{
    if (!m_data)
        return;
    if (!m_data->isPaused())
        m_data->pause();
    setSuspended(true);
    if (m_customStream)
        if (SoundManager* manager = SoundManager::getInstance())
            manager->pauseMusic(0);
}

void TheoraVideo::stop()
{
    // The kept image stays, ready for the next opening.
    m_data.reset();
    setImage(nullptr);
    stopCustomStream();
}

void TheoraVideo::stopCustomStream()
{
    if (!m_customStream || !SoundManager::isSoundAvailable())
        return;
    SoundManager* manager = SoundManager::getInstance();
    // Music that has changed since is someone else's.
    if (manager && manager->getMusic() == m_customStream)
        SoundManager::stopStream(m_customStream.get());
}

bool TheoraVideo::isPlaying() const { return m_data && !m_data->isPaused(); }

bool TheoraVideo::isPaused() const { return m_data && m_data->isPaused(); }

void TheoraVideo::setVolume(float volume)
{
    Video::setVolume(volume);
    if (m_data)
        m_data->setVolume(volume);
}

} // namespace NX2
