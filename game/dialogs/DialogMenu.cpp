/*
 * Binds the in-game menu's buttons and turns the calendar and retry buttons into yes/no questions
 * whose yes acts on the game scene.
 */
#include "game/dialogs/DialogMenu.h"

#include "engine/scene/Scene.h"
#include "game/dialogs/DialogYesNo.h"
#include "game/shell/SceneGame.h"

using namespace NX2;

void DialogMenu::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogMenu", "CorDialog", &CorDialog::registerClass, nullptr);
}

void DialogMenu::onShown()
{
    CorDialog::onShown();
    fadeIn();
    bindButton("button_cast", &DialogMenu::openFamilyTree);
    bindButton("BUTTON_SETTINGS", &DialogMenu::openSettings);
    bindButton("BUTTON_HELP", &DialogMenu::openHelp);
    bindButton("BUTTON_CALENDAR", &DialogMenu::askGotoCalendar);
    bindButton("BUTTON_RETRY", &DialogMenu::askRetryLevel);
    bindButton("BUTTON_RESUME", &CorDialog::close);
    bindButton("close", &CorDialog::close);
}

void DialogMenu::openFamilyTree()
{
    openNamed(currentScene().get(), "stamboom");
}

void DialogMenu::openSettings()
{
    openNamed(currentScene().get(), "settings");
}

void DialogMenu::openHelp()
{
    openNamed(currentScene().get(), "help");
}

void DialogMenu::askGotoCalendar()
{
    // The lambda captures nothing, so it converts to the plain function pointer ask takes; ask
    // only calls it with a scene it has already checked to be a SceneGame.
    ask("TEXT_GOTO_CALENDAR", [](GameNode& scene) { static_cast<SceneGame&>(scene).returnToCalendar(); });
}

void DialogMenu::askRetryLevel()
{
    ask("TEXT_RETRY_LEVEL", [](GameNode& scene) { static_cast<SceneGame&>(scene).restartCurrentShift(); });
}

void DialogMenu::ask(const char* textKey, void (*answer)(GameNode& scene))
{
    // If the question cannot be made, nothing opens; otherwise it opens in the current scene
    // whether or not that scene is a game scene.
    const SmartPtr<Scene> scene = currentScene();
    const SmartPtr<DialogYesNo> question = DialogYesNo::showYesNo(textKey, utf8string(), scene.get());
    if (!question)
        return;
    if (auto* game = dynamic_cast<SceneGame*>(scene.get())) {
        // The question may outlive the scene in a script's hands; the scene is not kept for it.
        const WeakRef<GameNode> held = game->getWeakRef();
        // This replaces whatever yes action the question came with, and the answer runs only if
        // the game scene still lives when yes is pressed.
        question->getYesCallback() = std::function<void()>([held, answer]() {
            if (const SmartPtr<GameNode> alive = held.lock())
                answer(*alive);
        });
    }
    scene->openDialog(SmartPtr<Dialog>(question.get()));
}
