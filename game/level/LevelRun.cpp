// The running level: what it does every frame, its story count, its music and its score.
#include "game/level/Level.h"

#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/Numeric.h"
#include "engine/app/PlayerManager.h"
#include "engine/media/SoundManager.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/resources/ResourceManager.h"
#include "game/level/Event.h"
#include "game/level/TriggerSystem.h"
#include "game/progress/Player.h"
#include "game/tasks/TaskSystem.h"

#include <algorithm>
#include <vector>

using namespace NX2;

namespace {

// True only when the application, its player manager and a current player all exist.
bool hasCurrentPlayer()
{
    const Application* app = Application::getInstance();
    const PlayerManager* players = app ? app->getPlayerManager() : nullptr;
    return players && players->getCurrentPlayer();
}

// Reads an integer Lua global whose name is the prefix followed by the speed; for example
// "musicFadeOut_" and "quick" read musicFadeOut_quick. Without an application or Lua state the
// value is 0.
int32_t musicGlobal(const char* name, const utf8string& speed)
{
    const Application* app = Application::getInstance();
    if (!app || !app->getLuaState())
        return 0;
    const utf8string global = utf8string(name) + speed;
    return app->getLuaGlobal(global.c_str()).toInt();
}

} // namespace

// Each frame runs in this order: the task system (skipped while suspended), the highlight blink,
// then level time and the event only when needsToAddLevelTime holds, and last the sprite's own
// tick.
void Level::tick(int ms)
{
    if (m_taskSystem && !m_taskSystem->isSuspended())
        m_taskSystem->tick(ms);
    if (m_highlightBlink)
        m_highlightBlink->tick(ms);
    if (needsToAddLevelTime()) {
        // Time grows by the difficulty's speed multiplier; a multiplier of 1.5 on a 20 ms frame
        // adds 30.
        if (timerActive && hasCurrentPlayer())
            elapsedTime += getDifficultyValue("levelTimeSpeedMultiplier", 1.0f, nullptr) * static_cast<float>(ms);
        // Held for the call: the script may replace the level's event from its tick.
        if (const std::shared_ptr<Event> event = m_event)
            event->update(ms);
    }
    Sprite::tick(ms);
}

void Level::calcLevelDuration()
{
    // The duration is closeDelay plus the trigger system's last due time, clamped into int range
    // and kept at 1 or more; with no delay and no trigger system it is 1.
    int64_t duration = getDifficultyValueInt("closeDelay", 0, nullptr);
    if (m_triggerSystem)
        duration += m_triggerSystem->getLastDueTime();
    levelDuration = std::max(saturateToInt(duration), 1);
}

// ---- story ---------------------------------------------------------------------------------------

void Level::endStory(bool)
{
    // Extra endStory calls stop at zero, so onKeyDown's story release (count > 0) stays off rather
    // than waiting on a negative count.
    if (--m_storyCount < 0)
        m_storyCount = 0;
}

void Level::skipStory()
{
    // The player asked for it: animations that refuse the skip-all setting are skipped too.
    if (m_taskSystem)
        m_taskSystem->skipAnimations(false);
    recordSessionEvent("SkipStory", utf8string());
}

// ---- music ---------------------------------------------------------------------------------------

void Level::updateMusic()
{
    if (!isInProgress())
        return;
    // Nothing is replayed unless the music or mood changed since the last recorded play;
    // pauseMusic clears m_playingMusic to force one.
    if (m_playingMusic == music && m_playingMood == musicMood)
        return;
    const utf8string base = "MUSIC_" + music;
    const Player* player = getCurrentPlayer();
    const utf8string room = player ? player->getCurrentRoomName() : utf8string();

    // Candidates run from most to least specific. For music forest, mood calm and room hall the
    // order is MUSIC_forest_calm_hall, MUSIC_forest_calm, EVENT_calm, MUSIC_calm,
    // MUSIC_forest_hall, MUSIC_forest; the first with a music resource wins.
    std::vector<utf8string> candidates;
    if (!musicMood.empty() && !room.empty())
        candidates.push_back(base + "_" + musicMood + "_" + room);
    if (!musicMood.empty()) {
        candidates.push_back(base + "_" + musicMood);
        candidates.push_back("EVENT_" + musicMood);
        candidates.push_back("MUSIC_" + musicMood);
    }
    if (!room.empty())
        candidates.push_back(base + "_" + room);
    candidates.push_back(base);
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [this](const utf8string& key) { return hasResource(key, "music"); });
    // Nothing recorded: the next call looks again.
    if (found == candidates.end())
        return;

    const Application* app = Application::getInstance();
    SoundManager* sound = app ? app->getSoundManager() : nullptr;
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    if (sound && resources) {
        const utf8string speed = quickFade ? "quick" : "slow";
        sound->playMusic(musicGlobal("musicFadeOut_", speed), musicGlobal("musicFadeIn_", speed),
                         resources->getStream(*found + ":music"), musicGlobal("musicFadeDelay_", speed), 1.0f);
    }
    // These are recorded even when the sound or resource manager was missing, so no retry comes
    // until music or mood changes.
    m_playingMusic = music;
    m_playingMood = musicMood;
}

void Level::pauseMusic(bool paused)
{
    const Application* app = Application::getInstance();
    SoundManager* sound = app ? app->getSoundManager() : nullptr;
    if (!sound)
        return;
    // The request is dropped when the music's state, counting a pending pause as paused, already
    // matches it.
    if ((sound->isMusicPaused() || sound->isPausePending()) == paused)
        return;
    if (paused) {
        sound->pauseMusic(1000);
        return;
    }
    // Resuming replays through updateMusic, which does nothing while the level is not in progress.
    m_playingMusic.clear();
    updateMusic();
}

// ---- score ---------------------------------------------------------------------------------------

void Level::addScore(int32_t points)
{
    m_score.changeInSteps(points);
}

void Level::addShownScore(int32_t delta)
{
    m_score.add(delta);
}
