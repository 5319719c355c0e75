/*
 * Runs the family-tree album and its pages. When shown, the album binds its numbered buttons, and
 * each one opens a "stamboomItem" page from the scene, given the button's number before it opens.
 * A page fills its picture and two texts from that number. On the pages listed in REPLAY_PAGES,
 * the picture also becomes a button that replays the story through the game scene.
 */
#include "game/dialogs/DialogStamboom.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/app/Log.h"
#include "engine/scene/Scene.h"
#include "engine/script/DataManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"

#include <algorithm>
#include <iterator>

using namespace NX2;

// ---- the album ---------------------------------------------------------------------------------

DialogStamboom::~DialogStamboom()
{
    okButton.reset();
}

void DialogStamboom::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogStamboom", "CorDialog", &CorDialog::registerClass, nullptr);
}

void DialogStamboom::setup(const LuaVar& description)
{
    CorDialog::setup(description);
    // A strong reference to the OK button is kept for the album's lifetime and released in the
    // destructor.
    okButton = SmartPtr<Button>(findChild<Button>("button_ok"));
    bindButton("button_ok", &CorDialog::close);
}

void DialogStamboom::onShown()
{
    CorDialog::onShown();
    fadeIn();
    // The buttons are numbered from 0 on; the first gap ends them.
    for (int n = 0; n < MAX_BUTTONS; ++n) {
        const utf8string name = "button" + NX2::toString(n);
        if (!findChild<Button>(name))
            break;
        // The handler captures the album and the button's number, so button3 opens page 3.
        bindHandler(name, [this, n]() { openItem(n); });
    }
}

void DialogStamboom::openItem(int n)
{
    const SmartPtr<Scene> scene = currentScene();
    if (!scene)
        return;
    // The scene makes the page; a made dialog of another class is removed again so it does not
    // stay in the scene unopened.
    const SmartPtr<Dialog> made = scene->createDialog("stamboomItem");
    auto* page = dynamic_cast<DialogStamboomItem*>(made.get());
    if (!page) {
        log("Family tree: \"stamboomItem\" makes no family-tree page; page " + NX2::toString(n) + " is not opened\n");
        if (made)
            scene->removeDialog(made.get());
        return;
    }
    // The index is set before opening, so the page's onShown reads it.
    page->setIndex(n);
    scene->openDialog(made);
}

void DialogStamboom::removeFromScene()
{
    // Taken out of its scene, the album may lose its last counted reference.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    CorDialog::removeFromScene();
    // The opener is told only after the removal, while keep still holds the album alive.
    notifyOpenerClosed();
}

// ---- a person's page ---------------------------------------------------------------------------

void DialogStamboomItem::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogStamboomItem", "CorDialog", &CorDialog::registerClass, nullptr);
}

void DialogStamboomItem::setup(const LuaVar& description)
{
    CorDialog::setup(description);
    bindButton("button_close", &CorDialog::close);
    bindButton("close", &CorDialog::close);
}

void DialogStamboomItem::onShown()
{
    CorDialog::onShown();
    fadeIn();
    // Page 3 reads the image "3:characterintro" and the texts "STAMBOOM_HEADER_3" and
    // "STAMBOOM_TEXT_3"; without a data manager the labels are emptied.
    const utf8string n = NX2::toString(index);
    Application* app = Application::getInstance();
    DataManager* data = app ? app->getDataManager() : nullptr;

    auto* frame = findChild<Button>("stamboom_frame");
    if (frame)
        frame->setImage(imageOf(n + ":characterintro"));
    else
        log("Family tree: page " + n + " has no picture \"stamboom_frame\"\n");
    const std::pair<const char*, const char*> labels[] = {{"stamboom_header", "STAMBOOM_HEADER_"},
                                                          {"stamboom_text", "STAMBOOM_TEXT_"}};
    for (const auto& [node, key] : labels) {
        if (auto* label = findChild<Label>(node))
            label->setText(data ? data->getText(key + n) : utf8string());
        else
            log("Family tree: page " + n + " has no label \"" + node + "\"\n");
    }

    // Only pages in REPLAY_PAGES get a working picture button; on other pages the frame keeps
    // whatever enabled state the layout gives it.
    if (frame && std::find(std::begin(REPLAY_PAGES), std::end(REPLAY_PAGES), index) != std::end(REPLAY_PAGES)) {
        frame->setEnabled(true);
        bindButton("stamboom_frame", &DialogStamboomItem::replayStory);
    }
}

void DialogStamboomItem::replayStory()
{
    // The callback given to the scene change puts the current player on level 1, 1, 1 with the
    // replay script; without a player it changes nothing.
    startScene("game", "splashTransition", [] {
        if (CorPlayer* player = CorApp::getCurrentPlayer()) {
            player->setCurrentLevel(1, 1, 1);
            // The story's table names the shift's level; the replay plays its own.
            player->setLevelScriptPath(REPLAY_SCRIPT);
        }
    });
}
