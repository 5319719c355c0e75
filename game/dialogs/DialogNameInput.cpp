/*
 * Drives the new-profile dialog. setup binds the name field's script slots and the buttons.
 * onShown raises the volumes, starts the floating notes, picks the middle difficulty and gives the
 * field the focus, which tick hands back every frame. Confirm trims the name, then either makes a
 * profile or, on the splash, takes the existing one; it then sets the checked difficulty, saves,
 * records the event and closes before telling the scene. Script callbacks hold the dialog only
 * weakly, so they do nothing once it is gone.
 */
#include "game/dialogs/DialogNameInput.h"

#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/Formatting.h"
#include "engine/app/GameSettings.h"
#include "engine/app/Log.h"
#include "engine/app/PlayerManager.h"
#include "engine/media/SoundManager.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/AnchorPoint.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/LabelInput.h"
#include "engine/widgets/Switch.h"
#include "game/dialogs/DialogYesNo.h"
#include "game/progress/CorPlayer.h"

#include <algorithm>

using namespace NX2;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kWaveRadius = 6.0f;

PlayerManager* playerList()
{
    Application* app = Application::getInstance();
    return app ? app->getPlayerManager() : nullptr;
}

SoundManager* soundManager()
{
    Application* app = Application::getInstance();
    return app ? app->getSoundManager() : nullptr;
}

// A volume global; anything but a number counts as 0.
float defaultVolume(const char* name)
{
    Application* app = Application::getInstance();
    if (!app || !app->getLuaState())
        return 0.0f;
    const LuaVar value = app->getLuaGlobal(name).toLuaVar();
    return value.isNumber() ? value.toFloat() : 0.0f;
}

} // namespace

DialogNameInput::DialogNameInput() = default;

// The input and the button are released here, before the base dialog is torn down.
DialogNameInput::~DialogNameInput()
{
    m_inputField = nullptr;
    m_okButton = nullptr;
}

void DialogNameInput::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogNameInput", "CorDialog", &CorDialog::registerClass, nullptr);
}

std::function<void()> DialogNameInput::call(void (DialogNameInput::*handler)())
{
    // Only a weak reference is captured, so a script that keeps the closure after the dialog is
    // gone calls nothing.
    const WeakRef<GameNode> self = getWeakRef();
    return [self, handler]() {
        if (const SmartPtr<GameNode> alive = self.lock())
            (static_cast<DialogNameInput*>(alive.get())->*handler)();
    };
}

// ---- description -------------------------------------------------------------------------------

void DialogNameInput::setup(const LuaVar& description)
{
    CorDialog::setup(description);
    m_inputField = findChild<LabelInput>("input_name");
    if (!m_inputField)
        log("Name input: the layout has no text input \"input_name\"\n");
    else if (m_inputField->getLuaTable().isTable()) {
        LuaVar table = m_inputField->getLuaTable();
        // Both slots are set only when the input already has a script table; without one, typing
        // never enables OK and Return does not confirm.
        table["textChanged"] = call(&DialogNameInput::onTextChanged);
        table["onReturn"] = call(&DialogNameInput::onConfirm);
    }
    bindButton("BUTTON_OK", &DialogNameInput::onConfirm);
    m_okButton = findChild<Button>("BUTTON_OK");
    if (!m_okButton)
        log("Name input: the layout has no button \"BUTTON_OK\"\n");
    else
        m_okButton->setEnabled(false);

    PlayerManager* players = playerList();
    // A missing player manager counts as not empty here, so Cancel is bound.
    if (players && players->getPlayers().empty()) {
        // The first profile must be made: nothing to go back to.
        if (GameNode* cancel = findChild("BUTTON_CANCEL", true))
            cancel->setObsolete(true);
        if (m_okButton && m_inputField) {
            // With Cancel gone, OK takes the input's horizontal place and a top anchor, so it
            // lines up under the field.
            m_okButton->setX(m_inputField->getX());
            m_okButton->setAnchorType(AnchorPoint::TOP);
        }
    } else {
        bindButton("BUTTON_CANCEL", &DialogNameInput::onCancel);
    }
}

void DialogNameInput::layout()
{
    CorDialog::layout();
    // Placed on the screen, the dialog stands in the scene's space: a displaced scene (the splash
    // centres its picture on its origin) would carry it along. Centring maps its place into that
    // space itself; a dialog placed by its description is moved once, before it joins the scene.
    if (getParent() || isAutoCenter())
        return;
    if (const SmartPtr<Scene> scene = currentScene())
        setLocation(getX() - scene->getX(), getY() - scene->getY());
}

// ---- showing -----------------------------------------------------------------------------------

void DialogNameInput::onShown()
{
    CorDialog::onShown();
    if (SoundManager* sound = soundManager()) {
        // The volumes from before the dialog are kept so that onCancel can restore them;
        // confirming instead writes the raised ones into the settings in makeProfile.
        m_savedSoundVolume = sound->getSoundVolume();
        m_savedMusicVolume = sound->getMusicVolume();
        sound->setSoundVolume(std::max(defaultVolume("defaultSoundVolume"), m_savedSoundVolume));
        sound->setMusicVolume(std::max(defaultVolume("defaultMusicVolume"), m_savedMusicVolume));
    }
    startDecoration();
    fadeIn();
    if (m_inputField)
        m_inputField->setFocused(true);
    // D1, the middle of D0 to D2, starts checked; if the layout checks another switch too,
    // checkedDifficulty returns the lowest checked one.
    if (auto* normal = findChild<Switch>("D1"))
        normal->setChecked(true);
    for (int i = 0; i < 3; ++i) {
        auto* level = findChild<Switch>("D" + NX2::toString(i));
        if (!level)
            continue;
        // A sprite named "LABEL_" plus the switch's name, such as "LABEL_D2", becomes that
        // switch's extra label.
        if (auto* caption = findChild<Sprite>("LABEL_" + level->getName()))
            level->setExtraLabel(SmartPtr<Sprite>(caption));
    }
}

void DialogNameInput::startDecoration()
{
    const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene(utf8string());
    // Without a group nothing is animated, not even the birds.
    if (!group)
        return;
    const PointF radius(kWaveRadius, kWaveRadius);
    const PointF angle(0.0f, kTwoPi);
    // The notes NOTE1 to NOTE4 each get a frame animation and a wave of radius 6 on both axes over
    // a full turn; any note missing from the layout is skipped.
    for (int k = 1; k <= 4; ++k) {
        auto* note = findChild<Sprite>("NOTE" + NX2::toString(k));
        if (!note)
            continue;
        // For k = 1 to 4 the horizontal value is 2000, 2223, 2446 and 2669 and the vertical one
        // 1000, 826, 652 and 478, so no two notes move alike.
        const int across = 2000 + 223 * (k - 1);
        const int upDown = 1000 - 174 * (k - 1);
        // The waves start from the note's current position, so the layout's placement stays the
        // centre of each note's movement.
        group->add(makeModifierFrame(note, 60, -1, ModifierFrame::FORWARD, false))
            ->also(makeModifierLocationWave(note, radius, angle, across, across, -1, note->getX()))
            ->also(makeModifierLocationWaveY(note, radius, angle, upDown, upDown, note->getY()));
    }
    if (auto* birds = findChild<Sprite>("AUDIO_BIRDS"))
        group->add(makeModifierFrame(birds, 120, -1, ModifierFrame::FORWARD, false));
}

void DialogNameInput::tick(int ms)
{
    CorDialog::tick(ms);
    // Return gives the focus up before the name is checked; a refused name is typed on at once.
    if (m_inputField && !m_inputField->isFocused())
        m_inputField->setFocused(true);
}

// ---- handlers ----------------------------------------------------------------------------------

void DialogNameInput::onTextChanged()
{
    if (m_okButton && m_inputField)
        m_okButton->setEnabled(!m_inputField->getText().empty());
}

int DialogNameInput::checkedDifficulty() const
{
    // Switches are checked in the order D0, D1, D2, so the lowest checked index wins.
    for (int i = 0; i < 3; ++i)
        if (const auto* level = findChild<Switch>("D" + NX2::toString(i)); level && level->isChecked())
            return i;
    return -1;
}

bool DialogNameInput::selectOnSplash(const utf8string& name)
{
    PlayerManager* players = playerList();
    const SmartPtr<Scene> scene = currentScene();
    // Outside the scene named "splash", a name in use is always refused.
    if (!players || !scene || scene->getName() != "splash")
        return false;
    const PlayerManager::PlayerPtr found = players->getPlayer(name);
    // Equal only once both are made safe: selecting by the exact name would pick nobody.
    if (!found || found->getName().str() != name.str())
        return false;
    players->selectPlayer(name);
    return true;
}

void DialogNameInput::makeProfile(const utf8string& name)
{
    Application* app = Application::getInstance();
    // The settings are saved before the profile is made, even when there is no sound manager to
    // read volumes from.
    if (GameSettings* settings = app ? app->getGameSettings() : nullptr) {
        if (SoundManager* sound = soundManager()) {
            settings->setSoundVolume(sound->getSoundVolume());
            settings->setMusicVolume(sound->getMusicVolume());
        }
        settings->save();
    }
    const auto profile = std::make_shared<CorPlayer>(name);
    PlayerManager* players = playerList();
    // First in the list, current, given its name's revision and saved.
    players->addNewPlayer(profile);
    // The progress is reset only after the profile has been added to the list.
    profile->resetProgress();
}

void DialogNameInput::onConfirm()
{
    // The strong reference keeps this dialog alive through close() and the scene command after it,
    // which still passes this.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    PlayerManager* players = playerList();
    if (!m_inputField || !players)
        return;
    utf8string name = m_inputField->getText();
    // Whitespace is trimmed before both the empty check and the in-use check, so "  Ann " is
    // looked up and stored as "Ann".
    name.trimWhitespace(true);
    if (name.empty())
        return;
    if (players->isNameInUse(name)) {
        if (!selectOnSplash(name)) {
            const SmartPtr<Scene> scene = currentScene();
            if (const SmartPtr<DialogYesNo> message = DialogYesNo::showMessage(
                    "CTEXT_PLAYER_EXISTS", "CTEXT_PLAYER_EXISTS", "CTEXT_PLAYER_EXISTS_HEADER", "yes_no", scene.get()))
                scene->openDialog(SmartPtr<Dialog>(message.get()));
            // A refused name leaves the dialog open and the volumes raised; tick gives the field
            // its focus back.
            return;
        }
    } else {
        makeProfile(name);
    }

    // The difficulty is set on whichever profile is now current, the new one or the one taken on
    // the splash; with no switch checked it stays as it was.
    if (const int difficulty = checkedDifficulty(); difficulty >= 0)
        if (auto* current = dynamic_cast<CorPlayer*>(players->getCurrentPlayer().get()))
            current->setDifficulty(difficulty);
    players->save();
    Application* app = Application::getInstance();
    if (DataGatherer* gatherer = app ? app->getDataGatherer() : nullptr) {
        // The record is written both for a new profile and for one taken on the splash, with the
        // profile count after the change.
        LuaVar record = gatherer->setSessionValue("Players_NewPlayer");
        if (record.isTable()) {
            record["name"] = name;
            record["count"] = static_cast<int>(players->getPlayers().size());
        }
    }
    // The scene is fetched before close() so the command still reaches it after the dialog has
    // left.
    const SmartPtr<Scene> scene = currentScene();
    if (scene)
        if (const SmartPtr<Dialog> selection = scene->findDialog("player_select"))
            selection->close();
    close();
    if (scene)
        scene->handleCommand("new_player", this);
}

void DialogNameInput::onCancel()
{
    if (SoundManager* sound = soundManager()) {
        sound->setSoundVolume(m_savedSoundVolume);
        sound->setMusicVolume(m_savedMusicVolume);
    }
    close();
}
