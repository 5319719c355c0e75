/*
 * Runs the main menu. build binds the layout's buttons to member handlers through script
 * callbacks, gives the play button a blinking glow, and creates the exit and bonus buttons on the
 * bar when the layout lacks them. onShow sets the "selectionScene" script global, runs an optional
 * partner file, asks for a new player when there are none, greets the current player and starts
 * the music; onLeave clears the global again. Opening the bonus dialog disables the buttons and
 * fades the bar out, and the EXTRAVA_CLOSE command undoes both. Left-button releases step through
 * a three-click hidden sequence, and tick scrolls the background.
 */
#include "game/shell/SelectionScene.h"

#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/app/PlatformUtils.h"
#include "engine/app/PlayerManager.h"
#include "engine/media/SoundManager.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransition.h"
#include "engine/script/DataManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"

using namespace NX2;

const char* const SelectionScene::HIDDEN_CLICK_NODES[3] = {"lamp", "clock", "plant"};

namespace {

const char* const kPartners = "branding/partners.lua";
// Where the bar's own buttons sit when the layout leaves them out, in the bar's space.
constexpr float kExitButtonX = 248.0f;
constexpr float kExtraButtonX = 1808.0f;
constexpr float kBarButtonY = -71.0f;
// A full fade of the bar takes this long; a part of it proportionally less.
constexpr float kBarFadeMs = 200.0f;

// Buttons the scene enables and disables together: those the layout must have, then the optional.
const char* const kRequiredButtons[] = {"button_settings", "play_button", "button_changeplayer"};
const char* const kOptionalButtons[] = {"button_extra", "facebook_button", "button_exit"};

} // namespace

SelectionScene::SelectionScene()
{
    setLuaClass("SelectionScene");
}

SelectionScene::~SelectionScene() = default;

void SelectionScene::registerClass(LuaState* state)
{
    registerLuaClass(state, "SelectionScene", "CorScene", &CorScene::registerClass, nullptr);
}

// ---- building ----------------------------------------------------------------------------------

void SelectionScene::bindClick(const char* nodeName, void (SelectionScene::*handler)())
{
    // The search goes through the whole tree, so bar buttons made by addBarButton are found too.
    // Without a script state the node is silently left unbound.
    GameNode* node = findChild(nodeName, true);
    if (!node) {
        log(utf8string("Main menu: the layout has no \"") + nodeName + "\"; not bound\n");
        return;
    }
    LuaState* lua = getLuaTable().getState();
    if (!lua)
        return;
    // The button's table may outlive the scene in a script's hands.
    const WeakRef<GameNode> self = getWeakRef();
    // The handler is a member pointer, so one lambda serves every button. It runs only while the
    // weak reference still yields a SelectionScene; otherwise a click does nothing.
    node->getCallback() = makeLuaFunction(lua, [self, handler]() {
        const SmartPtr<GameNode> alive = self.lock();
        if (auto* scene = dynamic_cast<SelectionScene*>(alive.get()))
            (scene->*handler)();
    });
}

void SelectionScene::addBarButton(const char* name, const utf8string& image, float x,
                                  void (SelectionScene::*handler)())
{
    if (!m_guiBar) {
        log(utf8string("Main menu: no \"guibar\" to put \"") + name + "\" on; left out\n");
        return;
    }
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    // Placed at x and kBarButtonY in the bar's space and centred there. Without a resource manager
    // the button gets a null image.
    SmartPtr<Button> button(new Button(resources ? resources->getImage(image) : nullptr, x, kBarButtonY));
    button->setAnchorType(AnchorPoint::CENTER);
    // The name is what bindClick and setButtonsEnabled look the button up by.
    button->setName(name);
    m_guiBar->addChild(button.get());
    bindClick(name, handler);
}

void SelectionScene::build()
{
    CorScene::build();
    bindClick("play_button", &SelectionScene::play);
    bindClick("button_changeplayer", &SelectionScene::changePlayer);

    if (Button* playButton = findChild<Button>("play_button")) {
        // The glow copies the button's image and anchor, is drawn additively and starts invisible;
        // the blink modifier on its own scene group then brings it in and out.
        SmartPtr<Sprite> glow(new Sprite(playButton->getImage(), 0.0f, 0.0f));
        glow->setAnchor(playButton->getAnchor());
        glow->setBlendMode(ADDITIVE);
        glow->setAlpha(0.0f);
        playButton->addChild(glow.get());
        if (const std::shared_ptr<ModifierGroup> group = AnimTree::addToScene(this, utf8string()))
            group->add(addModifierBlink(glow.get(), 1000, 1000, 0, 0, -1, makeCurvePair(2), 0.0f, 0.5f));
    }

    // Must be set before the addBarButton calls below, which log and leave a button out when there
    // is no bar.
    m_guiBar = findChild<Sprite>("guibar");
    m_scrollingBackground = findChild("scrolling_background", true);
    bindClick("button_settings", &SelectionScene::openSettings);

    if (!findChild("button_exit", true))
        addBarButton("button_exit", "exit_button:selection_scene", kExitButtonX, &SelectionScene::exitGame);
    if (!findChild("button_extra", true)) {
        Application* app = Application::getInstance();
        // The "deluxeBuild" script global chooses which of two images the extra button gets.
        const bool deluxe = app && app->getLuaGlobal("deluxeBuild").isTrue();
        addBarButton("button_extra", deluxe ? "extras_button:selection_scene" : "extrava_button:selection_scene",
                     kExtraButtonX, &SelectionScene::showBonusMenu);
    }
    if (GameNode* facebook = findChild("facebook_button", true))
        facebook->setVisible(isFacebookEnabled());
}

// ---- showing and leaving -----------------------------------------------------------------------

void SelectionScene::onShow()
{
    CorScene::onShow();
    Application* app = Application::getInstance();
    if (!app)
        return;
    LuaState* lua = app->getLuaState();
    // Set only when there is a script state; onLeave clears it the same way.
    if (lua)
        app->getLuaGlobal("selectionScene") = true;
    if (ResourceManager* resources = app->getResourceManager())
        resources->removeSection("preload");
    // The partner buttons are optional; a file that is there but does not compile is run all the
    // same, so that its syntax error is logged under its name (it then gives no buttons).
    if (lua && app->fileExists(kPartners))
        loadComponents(lua->runFile(kPartners, 0, false));
    PlayerManager* players = app->getPlayerManager();
    // With no players at all, the new-player dialog opens before the greeting, which then finds no
    // current player and leaves the label as it is.
    if (players && players->getPlayers().empty())
        openNamedDialog("new_player");
    updateWelcome();
    startMusic();
}

void SelectionScene::onLeave()
{
    CorScene::onLeave();
    m_guiBar = nullptr;
    if (Application* app = Application::getInstance(); app && app->getLuaState())
        app->getLuaGlobal("selectionScene") = LuaVar();
}

void SelectionScene::startMusic()
{
    playMenuMusic();
}

void SelectionScene::updateWelcome()
{
    auto* label = findChild<Label>("player_name");
    CorPlayer* player = CorApp::getCurrentPlayer();
    if (!label || !player)
        return;
    Application* app = Application::getInstance();
    DataManager* texts = app ? app->getDataManager() : nullptr;
    label->setAlign(Label::ALIGN_CENTER);
    // Without a data manager the key itself is shown. Otherwise the welcome text and the name are
    // joined by one space.
    label->setText((texts ? texts->getText("CTEXT_WELCOME") : utf8string("CTEXT_WELCOME")) + " " + player->getName());
}

// ---- frames and input --------------------------------------------------------------------------

void SelectionScene::tick(int ms)
{
    CorScene::tick(ms);
    if (!m_scrollingBackground)
        return;
    // The background moves 0.01 units per ms, for example 0.16 in a 16 ms tick. Past 1024 it jumps
    // back 2048, so 1024.5 becomes -1023.5.
    float x = m_scrollingBackground->getX() + static_cast<float>(ms) * 0.01f;
    if (x > 1024.0f)
        x -= 2048.0f;
    m_scrollingBackground->setX(x);
}

bool SelectionScene::onMouseLeftUp(MouseMessageData* mouse)
{
    if (mouse) {
        // Only the decoration for the current step is tested. A miss at step 1 returns to step 0
        // without checking whether that click hit the lamp.
        const GameNode* node = findChild(HIDDEN_CLICK_NODES[m_hiddenClickStep], true);
        const bool hit = node && node->isInside(mouse->x, mouse->y);
        if (m_hiddenClickStep < 2) {
            // Steps 0 and 1 advance on a hit. At step 2 the sequence always restarts, and only a
            // hit there makes the "egg" scene pending.
            m_hiddenClickStep = hit ? m_hiddenClickStep + 1 : 0;
        } else {
            m_hiddenClickStep = 0;
            SceneManager* manager = getSceneManager();
            if (hit && manager)
                if (const SmartPtr<Scene> egg = manager->createSceneByName("egg", utf8string()))
                    manager->setPendingScene(egg);
        }
    }
    // The base handler always runs, and its result is what this returns.
    return CorScene::onMouseLeftUp(mouse);
}

void SelectionScene::onMessage(const Message& message)
{
    CorScene::onMessage(message);
    if (message.id != MSG_PLAYER_CHOSEN)
        return;
    // The player selection lists the players anew from the list just read.
    SceneManager* manager = getSceneManager();
    const SmartPtr<Scene> current = manager ? manager->getCurrentScene() : SmartPtr<Scene>();
    const SmartPtr<Dialog> selection = current ? current->findDialog("player_select") : SmartPtr<Dialog>();
    if (!selection || !selection->isVisible())
        return;
    const LuaVar refresh = selection->getLuaTable()["refreshList"].toLuaVar();
    if (refresh.isCallable())
        refresh.call(selection->getLuaTable());
}

// ---- commands ----------------------------------------------------------------------------------

void SelectionScene::handleCommand(const utf8string& command, BaseObject* sender)
{
    // The base class handles the command first; this only adds to it.
    CorScene::handleCommand(command, sender);
    if (command == "change_player" || command == "new_player") {
        updateWelcome();
    } else if (command == "facebook_button") {
        if (auto* app = dynamic_cast<CorApp*>(Application::getInstance()))
            app->openWebLink("facebookLikeURL", "like", "corvellan");
    } else if (command == "EXTRAVA_CLOSE") {
        // Undoes each step of showBonusMenu and restarts the music.
        setButtonsEnabled(true);
        fadeGuiBar(1.0f);
        startMusic();
    }
}

bool SelectionScene::openNamedDialog(const char* name)
{
    const SmartPtr<Dialog> dialog = createDialog(name);
    if (!dialog) {
        log(utf8string("Main menu: no dialog \"") + name + "\" could be made\n");
        return false;
    }
    openDialog(dialog);
    return true;
}

void SelectionScene::play()
{
    SceneManager* manager = getSceneManager();
    if (!manager)
        return;
    // The transition is set before the calendar is made and queued.
    manager->setTransition("defaultTransition");
    if (const SmartPtr<Scene> calendar = manager->createSceneByName("calendar", "calendar"))
        manager->setPendingScene(calendar);
    else
        log("Main menu: the scene \"calendar\" cannot be made\n");
}

void SelectionScene::changePlayer()
{
    recordSessionEvent("ChangePlayer Clicked", "SelectionScene");
    openNamedDialog("player_select");
}

void SelectionScene::openSettings()
{
    Application* app = Application::getInstance();
    // The session value is recorded only when a data gatherer exists; the settings dialog opens
    // either way.
    if (DataGatherer* gatherer = app ? app->getDataGatherer() : nullptr)
        gatherer->setSessionValue("MainMenu_Settings");
    openNamedDialog("settings");
}

void SelectionScene::exitGame()
{
    if (auto* app = dynamic_cast<CorApp*>(Application::getInstance()))
        app->showQuitMessage();
}

void SelectionScene::showBonusMenu()
{
    // Without the bonus dialog nothing would ever enable the buttons again.
    const SmartPtr<Dialog> bonus = createDialog("extrava_menu");
    if (!bonus) {
        log("Main menu: no dialog \"extrava_menu\" could be made\n");
        return;
    }
    // Buttons are disabled and the bar fades only after the dialog is known to exist.
    setButtonsEnabled(false);
    fadeGuiBar(0.0f);
    openDialog(bonus);
    // Reorders the bar against the opened dialog in the tree, only when the bar is attached to a
    // parent.
    if (m_guiBar && m_guiBar->getParent())
        GameTree::insertBefore(m_guiBar.get(), bonus.get());
}

void SelectionScene::fadeGuiBar(float alpha)
{
    if (!m_guiBar) {
        log("Main menu: no \"guibar\" to fade\n");
        return;
    }
    // Running modifiers are dropped so that two fades never pull against each other.
    m_guiBar->removeAllModifiers();
    // The duration is the remaining change, treating the target as 1 above 0.5 and 0 otherwise.
    // Fading in from alpha 0.25 takes 0.75 × 200 = 150 ms; fading out from 0.25 takes 50 ms.
    const float distance = alpha > 0.5f ? 1.0f - m_guiBar->getFullColor().alpha : m_guiBar->getFullColor().alpha;
    if (const std::shared_ptr<ModifierGroup> group = AnimTree::addToScene(this, utf8string()))
        group->add(makeModifierAlpha(m_guiBar.get(), static_cast<int32_t>(distance * kBarFadeMs), makeCurvePair(0),
                                     alpha));
}

void SelectionScene::setButtonsEnabled(bool enabled)
{
    // Any button the layout lacks is skipped without a log, in both lists alike.
    for (const char* name : kRequiredButtons)
        if (auto* button = findChild<Button>(name))
            button->setEnabled(enabled);
    for (const char* name : kOptionalButtons)
        if (auto* button = findChild<Button>(name))
            button->setEnabled(enabled);
}
