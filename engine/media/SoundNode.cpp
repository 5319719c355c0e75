/*
 * Plays one sound for a scene node. setup reads a script description into the node's fields. play
 * and stop count the users that share one channel, and the setters turn the node's factors times
 * the sound's into the layer's scales. tick lets one user go when a one-shot start's time is up
 * and keeps screen-position panning current. The methods that reach the layer return at once while
 * sound is unavailable; the destructor and setPaused's stored flag do not check.
 */
#include "engine/media/SoundNode.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/ObjectHandles.h"
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cmath>

namespace NX2 {

namespace {

// A description is a script's: its numbers may be NaN.
void readNumber(const LuaVar& description, const char* key, float& out, const utf8string& node)
{
    // Only a key the description holds is read; NaN keeps the field with a log line, and any other
    // number is taken without bounds.
    double value = 0;
    if (description.readDouble(key, value))
        out = soundNumber(value, out, node, key);
}

} // namespace

SoundNode::SoundNode(const std::shared_ptr<Sound>& sound) : m_sound(sound)
{
    setLuaClass("SoundNode");
}

SoundNode::~SoundNode()
{
    // Stops the node's channel whether or not sound is available.
    audio::stop(m_channel);
    m_sound.reset();
}

void SoundNode::registerClass(LuaState* state)
{
    registerLuaClass(state, "SoundNode", "GameNode", &GameNode::registerClass, nullptr);
}

void SoundNode::setup(const LuaVar& description)
{
    LuaObject::setup(description);
    const LuaVar sound = description["sound"].toLuaVar();
    // A string is a resource key; a non-empty section is appended, so sound "door" with section
    // "open" looks up "door:open". A value that is neither a string nor a Sound handle leaves the
    // current sound.
    if (sound.isString()) {
        utf8string key = sound.toString();
        utf8string section;
        if (description.readString("section", section) && !section.empty())
            key += ":" + section;
        Application* app = Application::getInstance();
        ResourceManager* resources = app ? app->getResourceManager() : nullptr;
        m_sound = resources ? resources->getSound(key) : nullptr;
    } else if (auto object = objectFromHandleAs<Sound>(sound)) {
        m_sound = object;
    }
    description.readBool("looped", m_looped);
    const utf8string node = label();
    readNumber(description, "volume", m_volume, node);
    readNumber(description, "panning", m_panning, node);
    readNumber(description, "pitch", m_pitch, node);
    description.readBool("screenPosPanning", m_screenPosPanning);
    description.readInt("panMinX", m_panMinX);
    description.readInt("panMaxX", m_panMaxX);
    readNumber(description, "panMinValue", m_panMinValue, node);
    readNumber(description, "panMaxValue", m_panMaxValue, node);
    description.readBool("forcedRestart", m_forcedRestart);
    description.readBool("forcedStop", m_forcedStop);
    description.readInt("maxUsers", m_maxUsers);
    double interval = 0;
    // A NaN interval only logs through soundNumber: its result is dropped and the interval kept.
    if (description.readDouble("minStartInterval", interval)) {
        // Truncated toward zero; beyond the range of a 64-bit integer it stays at the ends.
        if (std::isnan(interval))
            soundNumber(interval, static_cast<float>(m_minStartInterval), node, "minStartInterval");
        else
            m_minStartInterval = static_cast<uint32_t>(static_cast<int64_t>(std::clamp(interval, -9.2e18, 9.2e18)));
    }
}

int32_t SoundNode::play(bool looped, float volume, float pan, float pitch)
{
    if (!SoundManager::isSoundAvailable())
        return -1;
    // A looped request or a looped node makes the start looped, and m_looped stays set for later
    // starts.
    looped = looped || m_looped;
    // At the user limit without a forced restart, a looped sound just gains a user, and a one-shot
    // sound restarts only after minStartInterval. Example: a 1000 ms sound with 900 ms remaining
    // has played 100 ms, under the default 200, so it gains a user and returns the same channel.
    if (!m_forcedRestart && m_users >= m_maxUsers) {
        if (looped) {
            ++m_users;
            return m_channel;
        }
        const uint32_t elapsed = (m_sound ? m_sound->getTimeMs() : 0u) - static_cast<uint32_t>(m_remaining);
        if (elapsed < m_minStartInterval) {
            ++m_users;
            return m_channel;
        }
    }
    // The previous start's channel plays on to its end.
    m_channel = m_sound ? m_sound->play(looped, volume, pan, pitch) : -1;
    m_looped = looped;
    // The sample's whole length is what tick counts down.
    m_remaining = m_sound ? static_cast<int32_t>(m_sound->getTimeMs()) : 0;
    ++m_users;
    return m_channel;
}

bool SoundNode::stop(bool force)
{
    if (!SoundManager::isSoundAvailable())
        return false;
    force = force || m_forcedStop;
    // Each stop lets one user go, a forced stop all of them; with no users left only a forced stop
    // goes on. Example: 3 users and stop() leave 2 and return false.
    if (m_users > 0)
        m_users = force ? 0 : m_users - 1;
    else if (!force)
        return false;
    else
        m_users = 0;
    if (m_users > 0)
        return false;
    const bool stopped = audio::stop(m_channel);
    m_channel = -1;
    return stopped;
}

void SoundNode::setVolume(float volume)
{
    if (!SoundManager::isSoundAvailable())
        return;
    m_volume = std::clamp(number(volume, m_volume, "volume"), 0.0f, 1.0f);
    // Example: node volume 0.5 and sound volume 0.8 give 0.4, sent as 102.
    audio::setVolume(m_channel, channelLevel(m_volume * (m_sound ? m_sound->getVolume() : 1.0f) * 255.0f));
}

void SoundNode::setPanning(float panning)
{
    if (!SoundManager::isSoundAvailable())
        return;
    // The lower bound wins when the two cross.
    m_panning = std::max(std::min(number(panning, m_panning, "pan"), m_panMaxValue), m_panMinValue);
    // Example with sound panning 1: -1 maps to 1, 0 to 128 and 1 to 255.
    audio::setPan(m_channel, channelLevel(m_panning * (m_sound ? m_sound->getPanning() : 1.0f) * 127.0f + 128.0f));
}

void SoundNode::setPitch(float pitch)
{
    if (!SoundManager::isSoundAvailable())
        return;
    m_pitch = std::clamp(number(pitch, m_pitch, "pitch"), 0.0001f, 7056.0f);
    if (!m_sound || !m_sound->getSample())
        return;
    // Example: sound pitch 1, node pitch 2 and a 22050 Hz sample ask for 44100 Hz, held within the
    // layer's range.
    audio::setFrequency(m_channel, channelFrequency(double(m_sound->getPitch()) * m_pitch *
                                                    audio::sampleFrequency(m_sound->getSample())));
}

utf8string SoundNode::label() const
{
    return m_sound ? m_sound->label() : utf8string("Sound node '") + getName() + "'";
}

float SoundNode::number(float value, float kept, const char* what) const
{
    // Set every frame by some callers: the label is only made for the line.
    return std::isnan(value) ? soundNumber(value, kept, label(), what) : value;
}

void SoundNode::setPaused(bool paused)
{
    m_paused = paused;
    if (SoundManager::isSoundAvailable())
        audio::setPaused(m_channel, paused);
}

void SoundNode::tick(int ms)
{
    GameNode::tick(ms);
    if (!SoundManager::isSoundAvailable())
        return;
    // Counts down only while positive, so each one-shot start lets at most one user go; the others
    // stay until stopped.
    if (m_remaining > 0) {
        m_remaining -= ms;
        if (!m_looped && m_remaining <= 0 && m_users > 0)
            stop(false);
    }
    if (m_screenPosPanning) {
        Application* app = Application::getInstance();
        GameWindow* window = app ? app->getGameWindow() : nullptr;
        // 1024 is used when there is no window.
        const float unitWidth = window ? window->getUnitWidth() : 1024.0f;
        // Example: the parent at screen x 512 with unit width 1024 pans to 0.5, then held within
        // panMinValue and panMaxValue.
        if (GameNode* parent = getParent())
            setPanning(parent->getScreenX() / unitWidth);
    }
}

} // namespace NX2
