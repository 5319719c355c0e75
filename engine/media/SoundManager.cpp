/*
 * Runs the game's sound layer. The constructor starts the layer and binds four script functions.
 * Each frame's update steps the music fades and commits, and window messages mute or unmute. Music
 * sits in two shared slots: during a cross-fade m_music fades to 0 while m_incoming rises, then
 * endCrossfade stops the old stream and swaps the slots. Named loops are sets of channels kept per
 * name by loopSound and stopped by name or all together.
 */
#include "engine/media/SoundManager.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/media/Sound.h"
#include "engine/resources/ArchiveFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cmath>

namespace NX2 {

namespace {

// Set from initSoundLibrary in the constructor; cleared by shutdownSoundLibrary or by the
// destructor of the manager that is still current.
bool g_soundAvailable = false;
// Set by the latest constructor; a destructor clears it only if it still points at that manager.
SoundManager* g_instance = nullptr;

// A level from a script may be anything, NaN included.
int channelValue(float value) { return channelLevel(value * 255.0f); }

// Rate per millisecond that covers the whole distance in ms milliseconds; zero or negative ms
// count as 1, so the fade ends on the next step. Example: from 1.0 to 0.25 over 3000 ms gives
// 0.00025 per ms.
float fadeRate(float from, float to, int32_t ms) { return std::fabs(to - from) / static_cast<float>(std::max(ms, 1)); }

} // namespace

SoundManager::SoundManager(LuaState* state) : iTask("SoundManager")
{
    g_instance = this;
    g_soundAvailable = initSoundLibrary();
    applyVolumes();
    if (state) {
        // The functions find the manager when called: a script may outlive it.
        LuaVar nxfTable = state->getNxfTable();
        LuaBinder nxf(nxfTable);
        nxf.method("loopSound", [](const LuaVar& name) {
            if (g_instance)
                g_instance->loopSound(name.toString());
        });
        nxf.method("stopAllLoops", [] {
            if (g_instance)
                g_instance->stopAllLoops();
        });
        nxf.method("stopLoop", [](const LuaVar& name) {
            if (g_instance)
                g_instance->stopLoop(name.toString());
        });
        nxf.method("setStreamVolumeTimed", [](const LuaVar& level, const LuaVar& ms) {
            if (g_instance)
                g_instance->setStreamVolumeTimed(static_cast<float>(level.toNumber()),
                                                 ms.toInt());
        });
    }
}

SoundManager::~SoundManager()
{
    // A manager that a newer one replaced leaves the newer one's sound on.
    const bool current = g_instance == this;
    // Availability goes off before the streams are released, so stopStream and the volume setters
    // return at once during teardown; each SoundStream closes its own library stream as it is
    // destroyed.
    if (current)
        g_soundAvailable = false;
    // Clearing the map forgets the loop channels without stopping them.
    m_loops.clear();
    m_incoming.reset();
    m_music.reset();
    audio::commit();
    if (current)
        g_instance = nullptr;
    if (Application* app = Application::getInstance())
        app->removeListener(this);
}

bool SoundManager::isSoundAvailable() { return g_soundAvailable; }

SoundManager* SoundManager::getInstance() { return g_instance; }

void SoundManager::shutdownSoundLibrary()
{
    // Availability is cleared before the layer shuts down, and the report hook is removed only
    // afterwards, so lines from the shutdown itself are still logged.
    g_soundAvailable = false;
    audio::shutdown();
    audio::setReportHook(nullptr);
}

void SoundManager::silenceSoundLibrary()
{
    audio::beginShutdown();
}

bool SoundManager::initSoundLibrary()
{
    // The file callbacks are set before init, so streams opened later read through their
    // SoundStream's file.
    audio::setFileCallbacks({soundFileOpen, soundFileClose, soundFileRead, soundFileSeek, soundFileTell});
    audio::setReportHook([](const std::string& line) { log("Sound: " + utf8string(line) + "\n"); });
    if (audio::driverCount() < 1)
        return false;
    return audio::init(44100, 32);
}

void SoundManager::updateWindowMute()
{
    Application* app = Application::getInstance();
    GameWindow* window = app ? app->getGameWindow() : nullptr;
    // Muted when there is no application or window, or when the window is inactive or minimised.
    const bool windowMuted = !(window && window->isActive() && !window->isMinimised());
    // applyVolumes runs only when the state changes.
    if (windowMuted != m_windowMuted) {
        m_windowMuted = windowMuted;
        applyVolumes();
    }
}

void SoundManager::update(int elapsedMs)
{
    if (!g_soundAvailable)
        return;
    updateWindowMute();
    // Fades step only while there is current music; stepFade ignores a null incoming stream.
    if (m_music) {
        stepFade(m_music.get(), elapsedMs);
        stepFade(m_incoming.get(), elapsedMs);
    }
    // Deferred work waits until the current music reaches its target: a fading pause completes,
    // and a cross-fade ends once the incoming stream has reached its own target too.
    if (m_music && m_music->level == m_music->target) {
        if (m_pausePending) {
            // Cleared first because pauseMusic refuses to run while a pause is pending.
            m_pausePending = false;
            pauseMusic(0);
        }
        if (m_incoming && m_incoming->level == m_incoming->target && m_crossfading) {
            // endCrossfade leaves the flag alone, so it is cleared here.
            endCrossfade();
            m_crossfading = false;
        }
    }
    // What this frame asked of the layer reaches the mixer together.
    audio::commit();
}

void SoundManager::onMessage(const Message& message)
{
    if (message.id != MSG_FULLSCREEN_SWITCHED && message.id != MSG_MINIMIZED && message.id != MSG_ACTIVATED)
        return;
    // The main loop runs no tasks while the window is minimised: the message does the muting.
    updateWindowMute();
    audio::commit();
}

void SoundManager::applyVolumes()
{
    if (!g_soundAvailable)
        return;
    // Unmuted: the master volume and both stream channels are restored from the stored volume and
    // levels.
    if (!muted && !m_windowMuted) {
        setSoundVolume(m_soundVolume);
        if (m_music)
            setStreamVolume(m_music.get(), m_music->level);
        if (m_incoming)
            setStreamVolume(m_incoming.get(), m_incoming->level);
        return;
    }
    // Muted: the channels go to 0 directly, and m_soundVolume and each stream's level stay
    // untouched, so unmuting restores them.
    audio::setMasterVolume(0);
    for (SoundStream* stream : {m_music.get(), m_incoming.get()})
        if (stream && stream->stream)
            audio::setVolumeAbsolute(stream->channel, 0);
}

void SoundManager::setSoundVolume(float volume)
{
    // NaN keeps the volume as it was (std::clamp would pass it through).
    if (!std::isnan(volume))
        m_soundVolume = std::clamp(volume, 0.0f, 1.0f);
    // While muted the volume is only stored; applyVolumes sends it on unmute.
    if (g_soundAvailable && !muted && !m_windowMuted)
        audio::setMasterVolume(channelValue(m_soundVolume));
}

void SoundManager::setMusicVolume(float volume)
{
    // Only stored: the channels pick it up at the next setStreamVolume, which each update's fade
    // step makes.
    if (!std::isnan(volume))
        m_musicVolume = std::clamp(volume, 0.0f, 1.0f);
}

void SoundManager::setStreamVolume(SoundStream* stream, float level)
{
    if (!g_soundAvailable || !stream)
        return;
    stream->level = std::clamp(level, 0.0f, 1.0f);
    // Example: base 0.8, level 0.5 and music volume 1.0 give 0.4, sent as 102 of 255.
    const float output = muted || m_windowMuted ? 0.0f : stream->baseVolume * stream->level * m_musicVolume;
    // Without a library stream only the level is kept; startStream sends it once the stream plays.
    if (stream->stream)
        audio::setVolumeAbsolute(stream->channel, channelValue(output));
}

void SoundManager::startFade(SoundStream* stream, float from, float to, int32_t ms)
{
    if (!g_soundAvailable || !stream)
        return;
    stream->target = to;
    // The level jumps to from at once; stepFade then moves it toward the target.
    stream->level = from;
    stream->rate = fadeRate(from, to, ms);
}

void SoundManager::stepFade(SoundStream* stream, int32_t ms)
{
    if (!stream)
        return;
    // The incoming stream keeps its level while its delay counts down. Any nonzero delay, negative
    // included, ends on the first step that takes it to 0 or below, and that step does not move
    // the level.
    if (m_crossfading && stream == m_incoming.get() && m_incomingDelay != 0) {
        m_incomingDelay -= ms;
        if (m_incomingDelay <= 0) {
            // The incoming music starts from its beginning once its delay is over.
            if (stream->stream)
                audio::setStreamPosition(stream->stream, 0);
            m_incomingDelay = 0;
        }
    } else if (stream->target > stream->level) {
        // Example: rate 0.0005 and a 16 ms frame raise the level by 0.008, never past the target.
        stream->level = std::min(stream->level + ms * stream->rate, stream->target);
    } else if (stream->level > stream->target) {
        stream->level = std::max(stream->level - ms * stream->rate, stream->target);
    }
    if (g_soundAvailable)
        setStreamVolume(stream, stream->level);
}

void SoundManager::setStreamVolumeTimed(float level, int32_t ms)
{
    if (!g_soundAvailable || !m_music)
        return;
    // A level above 1 would never be reached: the fade would not end; nor would a NaN one.
    if (std::isnan(level)) {
        log("Music level is not a number (NaN); the music keeps its level\n");
        return;
    }
    level = std::clamp(level, 0.0f, 1.0f);
    const float from = m_music->level;
    // During a cross-fade the incoming music takes the new target, and its fade restarts from the
    // current music's level.
    if (m_crossfading && m_incoming) {
        m_incoming->target = level;
        m_incoming->level = from;
        m_incoming->rate = fadeRate(from, level, ms);
    } else {
        m_music->target = level;
        m_music->rate = fadeRate(from, level, ms);
    }
}

void SoundManager::playMusic(int32_t fadeOutMs, int32_t fadeInMs, const std::shared_ptr<SoundStream>& next,
                             int32_t delayMs, float level)
{
    if (!g_soundAvailable)
        return;
    level = std::clamp(level, 0.0f, 1.0f);
    // With no current music the next one starts at once, with no fade.
    if (!m_music) {
        switchMusic(next);
        return;
    }
    // Same file as the current music and no cross-fade: no restart, only a fade to the new level
    // over fadeOutMs; switchMusic(nullptr) plays it again if its library stream was stopped or
    // paused.
    if (!m_crossfading && next && next->file && m_music->file &&
        next->file->displayPath() == m_music->file->displayPath()) {
        m_music->target = level;
        m_music->rate = fadeRate(m_music->level, level, fadeOutMs);
        switchMusic(nullptr);
        return;
    }
    // A running cross-fade ends at once: its outgoing music stops and the incoming one becomes
    // current.
    if (m_crossfading)
        endCrossfade();
    m_crossfading = true;
    m_incoming = next;
    m_incomingDelay = delayMs;
    // Example: level 0.8 with fadeInMs 2000 gives the incoming stream a rate of 0.0004 per ms
    // while the current music falls to 0 over fadeOutMs.
    startFade(m_music.get(), m_music->level, 0.0f, fadeOutMs);
    if (m_incoming) {
        m_incoming->target = level;
        m_incoming->level = 0.0f;
        m_incoming->rate = level / static_cast<float>(std::max(fadeInMs, 1));
    }
    // Opens and starts the incoming stream, silent at level 0, while m_music stays current until
    // endCrossfade.
    startStream(m_music.get(), m_incoming);
}

bool SoundManager::switchMusic(const std::shared_ptr<SoundStream>& stream)
{
    if (!g_soundAvailable)
        return false;
    if (stream == m_music) {
        // The current music whose library stream was stopped (by a video) plays again.
        if (m_music && !m_music->stream)
            return startStream(nullptr, m_music);
        return true;
    }
    // Switching during a cross-fade stops both streams at once and ends the cross-fade.
    if (m_crossfading) {
        stopStream(m_music.get());
        stopStream(m_incoming.get());
        m_crossfading = false;
    }
    if (!stream)
        return startStream(nullptr, m_music);
    // startStream takes the slot by non-const reference, so the argument is copied into a local
    // first.
    std::shared_ptr<SoundStream> slot = stream;
    return startStream(m_music.get(), slot);
}

bool SoundManager::startStream(SoundStream* current, std::shared_ptr<SoundStream>& slot)
{
    if (!g_soundAvailable)
        return false;
    // Nothing to do when the stream asked for is the one given as current.
    if (current == slot.get())
        return true;
    // Starting any stream clears a pending or finished pause.
    m_pausePending = false;
    m_musicPaused = false;
    const std::shared_ptr<SoundStream> stream = slot;
    // A stream other than the current music is either the incoming one of a cross-fade, or it
    // replaces the current music, whose library stream is stopped and closed.
    if (stream && stream != m_music) {
        if (m_crossfading && m_music) {
            stopStream(stream.get());  // the incoming music restarts from scratch
        } else {
            stopStream(m_music.get());
            m_music = stream;
        }
    }
    if (!stream)
        return false;
    if (!stream->stream && stream->file) {
        // Opened by path through the file callbacks, with the SoundStream as the user value.
        stream->stream = audio::openStream(stream->file->displayPath().c_str(), true, stream.get());
        if (!stream->stream) {
            log("Music '" + stream->file->displayPath() + "' cannot be played: " + audio::lastError() + "\n");
            return false;
        }
    }
    if (stream->stream) {
        // A position saved by pauseMusic is restored once and then cleared.
        if (stream->savedPosition != 0) {
            audio::setStreamPosition(stream->stream, static_cast<uint32_t>(stream->savedPosition));
            stream->savedPosition = 0;
        }
        stream->channel = audio::playStream(stream->stream);
        setStreamVolume(stream.get(), stream->level);
    }
    return stream->channel >= 0;
}

void SoundManager::endCrossfade()
{
    if (!g_soundAvailable)
        return;
    // After the swap m_incoming holds the stopped stream; callers clear m_crossfading.
    if (m_music != m_incoming) {
        stopStream(m_music.get());
        std::swap(m_music, m_incoming);
    }
}

bool SoundManager::stopStream(SoundStream* stream)
{
    if (!g_soundAvailable || !stream || !stream->stream)
        return false;
    // On a failed stop or close the fields are kept; on success they are reset, so a later start
    // reopens the stream from its file.
    if (!audio::stopStream(stream->stream) || !audio::closeStream(stream->stream))
        return false;
    stream->channel = -1;
    stream->stream = nullptr;
    return true;
}

bool SoundManager::pauseMusic(int32_t fadeMs)
{
    if (!g_soundAvailable || !m_music || m_musicPaused || m_pausePending)
        return false;
    // A fading pause fades the music and any incoming stream to 0, drops a pending delay and
    // returns false; update finishes it with pauseMusic(0) once the music reaches 0.
    if (fadeMs != 0) {
        m_pausePending = true;
        startFade(m_music.get(), m_music->level, 0.0f, fadeMs);
        if (m_crossfading) {
            if (m_incoming)
                startFade(m_incoming.get(), m_incoming->level, 0.0f, fadeMs);
            m_incomingDelay = 0;
        }
        return false;
    }
    if (m_music->stream) {
        // During a cross-fade the outgoing music stops and the incoming one becomes current, so
        // that is the one paused.
        if (m_crossfading) {
            audio::stopStream(m_music->stream);
            endCrossfade();
            m_crossfading = false;
        }
        if (m_music && m_music->stream) {
            // The library stream is stopped but not closed, and its position is saved for
            // startStream.
            m_music->savedPosition = audio::streamPosition(m_music->stream);
            if (audio::stopStream(m_music->stream)) {
                m_pausePending = false;
                m_musicPaused = true;
                return true;
            }
        }
    }
    m_pausePending = false;
    return false;
}

void SoundManager::loopSound(const utf8string& name)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    const std::shared_ptr<Sound> sound = resources ? resources->getSound(name) : nullptr;
    if (!sound)
        return;
    // Each call adds another looped channel at full volume, centred and at the sample's own pitch;
    // a failed play adds -1.
    m_loops[name].insert(sound->play(true, 1.0f, 0.0f, 1.0f));
}

void SoundManager::stopLoop(const utf8string& name)
{
    const auto it = m_loops.find(name);
    if (it == m_loops.end())
        return;
    for (int32_t channel : it->second)
        audio::stop(channel);
    m_loops.erase(it);
}

void SoundManager::stopAllLoops()
{
    for (const auto& entry : m_loops)
        for (int32_t channel : entry.second)
            audio::stop(channel);
    m_loops.clear();
}

void SoundManager::setAllPaused(bool paused)
{
    for (const auto& entry : m_loops)
        for (int32_t channel : entry.second)
            audio::setPaused(channel, paused);
}

void SoundManager::addLoopChannel(int32_t channel, const utf8string& name)
{
    // operator[] creates the set for a new name.
    std::set<int32_t>& channels = m_loops[name];
    // Loops that ended by themselves would pile up under "": they leave when one is added.
    std::erase_if(channels, [](int32_t old) { return !audio::isPlaying(old); });
    channels.insert(channel);
}

} // namespace NX2
