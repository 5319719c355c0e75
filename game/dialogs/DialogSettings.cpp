/*
 * Runs the settings dialog over the engine's application services, each reached through a helper
 * that answers null when there is no application. setup reads the stored settings and the current
 * profile into the switches and sliders, draws each fill bar under its slider's button, and only
 * then hooks the sliders' valueChanged, so the volumes follow the sliders live from then on. While
 * the dialog is open, tick lets the full-screen switch be used only when the window can change
 * mode, refits the bars, and plays a spaced-out sample while the effects button is held. onOk
 * writes and saves everything, then calls close, which reloads the volumes from the store. Cancel
 * reaches the same close with the store unchanged, so any live volume change is undone.
 */
#include "game/dialogs/DialogSettings.h"

#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/Formatting.h"
#include "engine/app/GameSettings.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/app/PlayerManager.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundManager.h"
#include "engine/render/Quad.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Switch.h"
#include "game/level/Level.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"
#include "platform/os/Clock.h"

#include <cmath>

using namespace NX2;

namespace {

// Names of the layout nodes the dialog looks up each time it needs them; nothing is cached, so a
// missing node is simply skipped at each use.
const char* const MUSIC_SLIDER = "SLIDER_MUSICVOL";
const char* const EFFECTS_SLIDER = "SLIDER_FXVOL";
const char* const MUSIC_BAR = "YELLOW_BACK_1";
const char* const EFFECTS_BAR = "YELLOW_BACK_2";
const char* const FULLSCREEN_SWITCH = "SWITCH_FULLSCREEN";
const char* const HINTS_SWITCH = "SWITCH_SHOWHINTS";
// Difficulties run from 0 to 2, each with a switch named by difficultyName and a label named
// "LABEL_" plus that name.
constexpr int DIFFICULTIES = 3;

// Each of these three helpers answers null when there is no application, and every caller below
// checks for that.
GameSettings* settingsStore()
{
    Application* app = Application::getInstance();
    return app ? app->getGameSettings() : nullptr;
}

SoundManager* soundManager()
{
    Application* app = Application::getInstance();
    return app ? app->getSoundManager() : nullptr;
}

GameWindow* gameWindow()
{
    Application* app = Application::getInstance();
    return app ? app->getGameWindow() : nullptr;
}

utf8string difficultyName(int difficulty)
{
    // Difficulty 2 gives "D2", the name of its switch; its label is then "LABEL_D2".
    return "D" + toString(difficulty);
}

// The bar is drawn up to the slider's button: its clip ends where the button's holder stands.
void fitBar(Sprite* bar, const Slider* slider)
{
    if (!bar || !slider || !slider->getThumbHolder())
        return;
    // A bar without a quad is clipped to zero height; the clip keeps the bar's own x and y and
    // takes the thumb holder's x, so moving the button resizes the fill.
    const float height = bar->hasQuad() ? bar->getQuad()->getBounds().height : 0.0f;
    bar->setClipRectangle(Rectangle_t<float>(bar->getX(), bar->getY(), slider->getThumbHolder()->getX(), height));
}

} // namespace

DialogSettings::DialogSettings() = default;

void DialogSettings::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogSettings", "CorDialog", &CorDialog::registerClass, nullptr);
}

Slider* DialogSettings::musicSlider() const
{
    return findChild<Slider>(MUSIC_SLIDER);
}

Slider* DialogSettings::effectsSlider() const
{
    return findChild<Slider>(EFFECTS_SLIDER);
}

Switch* DialogSettings::switchNamed(const char* name) const
{
    return findChild<Switch>(name);
}

// ---- building ----------------------------------------------------------------------------------

void DialogSettings::setup(const LuaVar& description)
{
    CorDialog::setup(description);
    GameSettings* settings = settingsStore();

    // Full screen starts checked only when a window exists and is full screen now; the stored
    // setting is not read here.
    if (Switch* fullscreen = switchNamed(FULLSCREEN_SWITCH)) {
        fullscreen->setExtraLabel(SmartPtr<Sprite>(findChild<Sprite>("LABEL_FULLSCREEN")));
        const GameWindow* window = gameWindow();
        fullscreen->setChecked(window && window->isFullscreen());
    }
    if (Switch* hints = switchNamed(HINTS_SWITCH)) {
        hints->setExtraLabel(SmartPtr<Sprite>(findChild<Sprite>("LABEL_SHOWHINTS")));
        // Without a settings store, hints start unchecked.
        hints->setChecked(settings && readUseHints(*settings));
    } else {
        log(utf8string("Settings: the layout has no \"") + HINTS_SWITCH + "\"\n");
    }

    Slider* music = musicSlider();
    Slider* effects = effectsSlider();
    // A missing slider is logged once; the steps below skip that slider and its bar.
    if (!music || !effects)
        log("Settings: the layout lacks a volume slider\n");
    // Each bar is drawn just under its slider's button.
    for (const auto& [barName, slider] : {std::pair{MUSIC_BAR, music}, std::pair{EFFECTS_BAR, effects}}) {
        Sprite* bar = findChild<Sprite>(barName);
        if (bar && slider && slider->getThumbHolder())
            GameTree::insertBefore(slider->getThumbHolder(), bar);
    }
    // Without a store both volumes start at 1.
    if (effects)
        effects->setValue(settings ? readSoundVolume(*settings) : 1.0f);
    if (music)
        music->setValue(settings ? readMusicVolume(*settings) : 1.0f);
    // Only now do the sliders reach the volumes: the stored values above changed none.
    const WeakRef<GameNode> self = getWeakRef();
    // Wraps a member function in a callback that holds only a weak reference, so a slider firing
    // after the dialog is gone calls nothing; the dynamic_cast also rejects a live node of another
    // class.
    const auto handler = [self](void (DialogSettings::*member)()) {
        return std::function<void()>([self, member]() {
            const SmartPtr<GameNode> alive = self.lock();
            if (auto* dialog = dynamic_cast<DialogSettings*>(alive.get()))
                (dialog->*member)();
        });
    };
    if (effects)
        effects->getLuaTable()["valueChanged"] = handler(&DialogSettings::onSoundSliderChanged);
    if (music)
        music->getLuaTable()["valueChanged"] = handler(&DialogSettings::onMusicSliderChanged);

    // Only the current profile's difficulty is checked; the other switches keep the state the
    // layout gave them.
    if (const CorPlayer* player = CorApp::getCurrentPlayer()) {
        const utf8string current = difficultyName(player->getDifficulty());
        if (Switch* chosen = findChild<Switch>(current))
            chosen->setChecked(true);
        else
            log("Settings: the layout has no difficulty switch \"" + current + "\"\n");
    } else {
        log("Settings: no current player; no difficulty is checked\n");
    }
    // Labels are attached for every difficulty whose switch exists, whether or not there is a
    // current profile.
    for (int difficulty = 0; difficulty < DIFFICULTIES; ++difficulty) {
        const utf8string name = difficultyName(difficulty);
        if (Switch* level = findChild<Switch>(name))
            level->setExtraLabel(SmartPtr<Sprite>(findChild<Sprite>("LABEL_" + name)));
    }

    bindButton("button_credits", &DialogSettings::onCredits);
    bindButton("button_ok", &DialogSettings::onOk);
    // Cancel and the close button both go to close, which puts the volumes back from the store.
    bindButton("button_cancel", &DialogSettings::close);
    bindButton("close", &DialogSettings::close);
}

void DialogSettings::onShown()
{
    // The bars are fitted before the base show, so they start at the stored volumes.
    updateVolumeBars();
    CorDialog::onShown();
    fadeIn();
    if (Level* level = Level::getLevelPtr()) {
        // A dialog left over from another level must not give its pause to this one.
        if (m_pausedLevel.lock().get() != level)
            m_pausesHeld = 0;
        // Each show adds one pause to the level and counts it; removeFromScene gives back one.
        // Shown on level A and then on level B, the count is reset and then reads 1 for B.
        level->incPaused();
        m_pausedLevel = WeakRef<GameNode>(level);
        ++m_pausesHeld;
    }
}

void DialogSettings::removeFromScene()
{
    CorDialog::removeFromScene();
    const SmartPtr<GameNode> paused = m_pausedLevel.lock();
    // Nothing is given back when the level is gone or no pause is counted, so a removal without a
    // show leaves the level alone.
    if (auto* level = dynamic_cast<Level*>(paused.get()); level && m_pausesHeld > 0) {
        --m_pausesHeld;
        level->decPaused();
    }
}

// ---- while open --------------------------------------------------------------------------------

void DialogSettings::updateVolumeBars()
{
    fitBar(findChild<Sprite>(MUSIC_BAR), musicSlider());
    fitBar(findChild<Sprite>(EFFECTS_BAR), effectsSlider());
}

void DialogSettings::tick(int ms)
{
    CorDialog::tick(ms);
    Switch* fullscreen = switchNamed(FULLSCREEN_SWITCH);
    // The switch is enabled only when the window can leave its current mode: leaving full screen
    // when full screen, entering it when windowed.
    if (const GameWindow* window = gameWindow(); fullscreen && window)
        fullscreen->setEnabled(window->isFullscreen() ? window->canLeaveFullscreen() : window->canEnterFullscreen());
    updateVolumeBars();

    m_tickTime = static_cast<int64_t>(os::timeStampMs());
    Slider* effects = effectsSlider();
    const Button* held = effects ? effects->getButton() : nullptr;
    // No sample plays unless the effects button is pressed and more than SAMPLE_INTERVAL_MS have
    // passed since the last one.
    if (!held || !held->isPressed() || m_tickTime <= m_lastSampleTime + SAMPLE_INTERVAL_MS)
        return;
    m_lastSampleTime = m_tickTime;
    // Picks a sample number from the slider position: a value of 0.5 with a maximum of 1 gives
    // floor(0.5 × 5 / 2) + 1 = 2, the sound "SOUND_SLIDER_2:default"; a value of 0 always gives 1.
    const int sample =
        static_cast<int>(std::floor(effects->getValue() * 5.0f / (effects->getMaxValue() + 1.0f))) + 1;
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    if (const std::shared_ptr<Sound> sound =
            resources ? resources->getSound("SOUND_SLIDER_" + NX2::toString(sample) + ":default") : nullptr)
        sound->play(false, 1.0f, 0.0f, 1.0f);
}

void DialogSettings::onSoundSliderChanged()
{
    updateVolumeBars();
    // Reached through the slider's valueChanged hook: the bar follows and the effects volume
    // changes at once, though nothing is stored until OK.
    if (SoundManager* sound = soundManager(); sound && effectsSlider())
        sound->setSoundVolume(effectsSlider()->getValue());
}

void DialogSettings::onMusicSliderChanged()
{
    updateVolumeBars();
    if (SoundManager* sound = soundManager(); sound && musicSlider())
        sound->setMusicVolume(musicSlider()->getValue());
}

// ---- the buttons -------------------------------------------------------------------------------

void DialogSettings::onCredits()
{
    Application* app = Application::getInstance();
    // The credits visit is recorded even when no scene is open to show them.
    if (DataGatherer* gatherer = app ? app->getDataGatherer() : nullptr)
        gatherer->setSessionValue("Settings_Credits");
    const SmartPtr<Scene> scene = currentScene();
    if (!scene)
        return;
    const SmartPtr<Dialog> credits = scene->createDialog("credits");
    if (!credits) {
        log("Settings: no credits dialog could be made\n");
        return;
    }
    // The credits dialog takes the selection scene's background image.
    if (ResourceManager* resources = app ? app->getResourceManager() : nullptr)
        credits->setImage(resources->getImage("background:selection_scene"));
    scene->openDialog(credits);
}

void DialogSettings::onOk()
{
    GameWindow* window = gameWindow();
    const Switch* fullscreenSwitch = switchNamed(FULLSCREEN_SWITCH);
    // Without its switch the window keeps the mode it is in.
    const bool fullscreen = fullscreenSwitch ? fullscreenSwitch->isChecked() : window && window->isFullscreen();
    const float effects = effectsSlider() ? effectsSlider()->getValue() : 1.0f;
    const float music = musicSlider() ? musicSlider()->getValue() : 1.0f;
    const Switch* hintsSwitch = switchNamed(HINTS_SWITCH);
    GameSettings* settings = settingsStore();
    // Without the hints switch the stored choice is kept; with no store either, hints are off.
    const bool hints = hintsSwitch ? hintsSwitch->isChecked() : settings && readUseHints(*settings);

    Application* app = Application::getInstance();
    if (DataGatherer* gatherer = app ? app->getDataGatherer() : nullptr; gatherer && settings) {
        // Exact comparisons against the stored values decide whether anything changed; when
        // nothing differs, no session record is made.
        const bool changed = fullscreen != readFullscreen(*settings) || effects != readSoundVolume(*settings) ||
                             music != readMusicVolume(*settings) || hints != readUseHints(*settings);
        if (changed) {
            LuaVar record = gatherer->setSessionValue("Settings");
            if (record.isTable()) {
                record["fullscreen"] = fullscreen;
                record["music"] = music;
                record["volume"] = effects;
                record["hints"] = hints;
            }
        }
    }

    if (settings) {
        writeFullscreen(*settings, fullscreen);
        // The volumes are written straight into the settings table; full screen and hints go
        // through their writers.
        settings->getTable()["soundvolume"] = effects;
        settings->getTable()["musicvolume"] = music;
        writeUseHints(*settings, hints);
        settings->save();
    }
    // The window mode changes only after the settings are saved.
    if (window)
        window->setFullscreen(fullscreen);

    CorPlayer* player = CorApp::getCurrentPlayer();
    // The first checked difficulty, in order from 0 to 2, is kept in the profile and the profiles
    // are saved; with none checked the profile is untouched.
    for (int difficulty = 0; difficulty < DIFFICULTIES; ++difficulty) {
        const Switch* level = findChild<Switch>(difficultyName(difficulty));
        if (!level || !level->isChecked())
            continue;
        if (!player) {
            log("Settings: no current player; the difficulty is not kept\n");
            break;
        }
        player->setDifficulty(difficulty);
        if (PlayerManager* players = app ? app->getPlayerManager() : nullptr)
            players->save();
        break;
    }
    // close runs after the store holds the new volumes, so its reload leaves the chosen volumes in
    // place.
    close();
}

void DialogSettings::close()
{
    CorDialog::close();
    GameSettings* settings = settingsStore();
    SoundManager* sound = soundManager();
    // Without a store or a sound manager the volumes stay where the sliders left them.
    if (!settings || !sound)
        return;
    // Rereading the store undoes any live slider change made since the last OK.
    sound->setSoundVolume(readSoundVolume(*settings));
    sound->setMusicVolume(readMusicVolume(*settings));
}
