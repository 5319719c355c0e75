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

// The layer takes 0..255; a sound's factor above 1 or a wide pan range would go beyond it.
int channelLevel(double value) { return static_cast<int>(std::clamp(value, 0.0, 255.0)); }

} // namespace

SoundNode::SoundNode(const std::shared_ptr<Sound>& sound) : m_sound(sound)
{
    setLuaClass("SoundNode");
}

SoundNode::~SoundNode()
{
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
    description.readFloat("volume", m_volume);
    description.readFloat("panning", m_panning);
    description.readFloat("pitch", m_pitch);
    description.readBool("screenPosPanning", m_screenPosPanning);
    description.readInt("panMinX", m_panMinX);
    description.readInt("panMaxX", m_panMaxX);
    description.readFloat("panMinValue", m_panMinValue);
    description.readFloat("panMaxValue", m_panMaxValue);
    description.readBool("forcedRestart", m_forcedRestart);
    description.readBool("forcedStop", m_forcedStop);
    description.readInt("maxUsers", m_maxUsers);
    double interval = 0;
    if (description.readDouble("minStartInterval", interval))
        m_minStartInterval = static_cast<uint32_t>(static_cast<int64_t>(interval));
}

int32_t SoundNode::play(bool looped, float volume, float pan, float pitch)
{
    if (!SoundManager::isSoundAvailable())
        return -1;
    looped = looped || m_looped;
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
    m_remaining = m_sound ? static_cast<int32_t>(m_sound->getTimeMs()) : 0;
    ++m_users;
    return m_channel;
}

bool SoundNode::stop(bool force)
{
    if (!SoundManager::isSoundAvailable())
        return false;
    force = force || m_forcedStop;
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
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    audio::setVolume(m_channel, channelLevel(m_volume * (m_sound ? m_sound->getVolume() : 1.0f) * 255.0f));
}

void SoundNode::setPanning(float panning)
{
    if (!SoundManager::isSoundAvailable())
        return;
    // The lower bound wins when the two cross.
    m_panning = std::max(std::min(panning, m_panMaxValue), m_panMinValue);
    audio::setPan(m_channel, channelLevel(m_panning * (m_sound ? m_sound->getPanning() : 1.0f) * 127.0f + 128.0f));
}

void SoundNode::setPitch(float pitch)
{
    if (!SoundManager::isSoundAvailable())
        return;
    m_pitch = std::clamp(pitch, 0.0001f, 7056.0f);
    if (!m_sound || !m_sound->getSample())
        return;
    const double frequency =
        std::trunc(double(m_sound->getPitch()) * m_pitch * audio::sampleFrequency(m_sound->getSample()));
    audio::setFrequency(m_channel, frequency <= audio::MinFrequency
                                       ? audio::MinFrequency
                                       : static_cast<int32_t>(std::min<double>(frequency, audio::MaxFrequency)));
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
    if (m_remaining > 0) {
        m_remaining -= ms;
        if (!m_looped && m_remaining <= 0 && m_users > 0)
            stop(false);
    }
    if (m_screenPosPanning) {
        Application* app = Application::getInstance();
        GameWindow* window = app ? app->getGameWindow() : nullptr;
        const float unitWidth = window ? window->getUnitWidth() : 1024.0f;
        if (GameNode* parent = getParent())
            setPanning(parent->getScreenX() / unitWidth);
    }
}

} // namespace NX2
