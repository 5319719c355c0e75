/*
 * Shows the splash pictures, then leaves once for the first real scene. build reads the display
 * time, picks one picture by the primary screen's width, starts the menu music and calls showNext.
 * showNext takes entries off the front of the list and chains fade-in, hold, fade-out, removal and
 * a call to itself again on the scene's animation tree. When no entry loads, it marks the scene
 * finished. tick then leaves, first asking for a name through "new_player" when there are no
 * profiles, and that dialog's "new_player" command leads to leaveSplash, which makes "game" or
 * "selection" the manager's pending scene.
 */
#include "game/shell/SceneSplash.h"

#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/app/PlayerManager.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"
#include "engine/scene/SceneTransition.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"

using namespace NX2;

namespace {

const char* const kFullPicture = "branding/ios_publisher_qk.jpg";
const char* const kSmallPicture = "branding/ios_publisher_qk_1024.jpg";
// Screens up to this width get the small picture, drawn twice its size.
constexpr int kSmallScreenWidth = 1400;

// Loaded at once, outside the resource lists; null when the file does not load.
std::shared_ptr<Image> loadPicture(const utf8string& file)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    if (!resources)
        return nullptr;
    // Loaded at once through the resource manager; any error gives null, which showNext logs and
    // skips.
    auto resource = std::make_shared<ResourceImage>(app->getRenderer(), file, 1);
    resources->loadResource(resource);
    if (resource->getError() != ResourceObject::ErrorNone)
        return nullptr;
    return resource->getImage();
}

bool archivesHold(const utf8string& file)
{
    Application* app = Application::getInstance();
    // Checked first, so a picture without a companion loads no second file.
    return app && app->fileExists(file);
}

} // namespace

SceneSplash::SceneSplash()
{
    setLuaClass("SceneSplash");
    Application* app = Application::getInstance();
    // The scene covers the window's unit area and is drawn as a plain colour behind the pictures.
    if (GameWindow* window = app ? app->getGameWindow() : nullptr)
        setSize(window->getUnitWidth(), window->getUnitHeight());
    setDrawStyle(DRAW_COLOR);
    setColor(Color(1.0f, 0.0f, 0.0f, 0.0f));
}

SceneSplash::~SceneSplash() = default;

void SceneSplash::registerClass(LuaState* state)
{
    registerLuaClass(state, "SceneSplash", "CorScene", &CorScene::registerClass, nullptr);
}

void SceneSplash::build()
{
    Application* app = Application::getInstance();
    if (app && app->getLuaState()) {
        const LuaVar time = app->getLuaGlobal("SPLASH_DISPLAY_TIME").toLuaVar();
        // Any other value keeps DEFAULT_DISPLAY_TIME; with 1700 ms each picture takes 1500 + 1700
        // + 1500 = 4700 ms in all.
        if (time.isNumber())
            m_displayTime = time.toInt();
    }
    auto* game = dynamic_cast<CorApp*>(app);
    const int screenWidth = game ? game->getPrimaryScreenWidth() : 0;
    // A 1920-wide screen gets the full picture at scale 1; 1280 or an unknown width (0) gets the
    // small one at scale 2.
    if (screenWidth > kSmallScreenWidth) {
        m_images.push_back(kFullPicture);
    } else {
        m_images.push_back(kSmallPicture);
        m_imageScale = 2.0f;
    }
    // The menu's music from the first picture on: it plays on in the main menu, under the name
    // input of a first start, and gives way to the shift's own music when the splash leads there.
    playMenuMusic();
    showNext();
}

void SceneSplash::showNext()
{
    std::shared_ptr<Image> picture;
    std::shared_ptr<Image> companion;
    // Each pass drops the front entry, loaded or not, so a bad or non-image entry cannot stall the
    // list; the loop stops at the first picture that loads.
    while (!picture && !m_images.empty()) {
        const utf8string file = m_images[0];
        const utf8string extension = caseFold(getExtension(file));
        if (extension == "png" || extension == "jpg") {
            picture = loadPicture(file);
            if (picture) {
                // The companion is the picture's name with "_sub.png" in place of its extension:
                // "dir/a.jpg" gives "dir/a_sub.png".
                const utf8string companionFile = removeExtension(file) + "_sub.png";
                if (archivesHold(companionFile))
                    companion = loadPicture(companionFile);
            } else {
                log("Splash: the picture " + file + " did not load; skipped\n");
            }
        }
        m_images.erase(m_images.begin());
    }

    const std::shared_ptr<ModifierGroup> group = AnimTree::addToScene(this, utf8string());
    // Set before the group check, so tick can leave even when no animation group can be made.
    m_finished = picture == nullptr;
    if (!group)
        return;
    if (!picture) {
        // Nothing left to show: showNext is queued again, so entries pushed onto the list later
        // still play.
        group->add(makeModifierMemberCall(this, &SceneSplash::showNext));
        return;
    }

    SmartPtr<Sprite> container(new Sprite());
    // Both sprites hang under one container, so a single obsolete modifier drops them together.
    addComponent(container, true);
    SmartPtr<Sprite> shown(new Sprite(picture, 0.0f, 0.0f));
    shown->setAnchorType(AnchorPoint::CENTER);
    shown->setUniformScale(m_imageScale);
    shown->setAlpha(1.0f);
    container->addChild(shown.get());
    SmartPtr<Sprite> sub;
    if (companion) {
        Application* app = Application::getInstance();
        GameWindow* window = app ? app->getGameWindow() : nullptr;
        const float unitWidth = window ? window->getUnitWidth() : getSize().x;
        const float unitHeight = window ? window->getUnitHeight() : getSize().y;
        // Half the window's unit size in scene units is the bottom-right corner of the companion;
        // at scale 1 on 1024×768 units that is (512, 384).
        sub = new Sprite(companion, unitWidth * 0.5f / getScale().x, unitHeight * 0.5f / getScale().y);
        sub->setAnchorType(AnchorPoint::BOTTOM_RIGHT);
        sub->setName("sub");
        sub->setUniformScale(m_imageScale);
        container->addChild(sub.get());
    }

    const CurvePair linear = makeCurvePair(0);
    // The companion fades in and out alongside the picture, and the hold lasts m_displayTime
    // between the two fades.
    const std::shared_ptr<Modifier> fadeIn = group->add(makeModifierAlpha(shown.get(), FADE_TIME, linear, 1.0f));
    if (sub)
        fadeIn->also(makeModifierAlpha(sub.get(), FADE_TIME, linear, 1.0f));
    const std::shared_ptr<Modifier> hold = fadeIn->add(ModifierDelay::makeShared(m_displayTime));
    const std::shared_ptr<Modifier> fadeOut = hold->add(makeModifierAlpha(shown.get(), FADE_TIME, linear, 0.0f));
    if (sub)
        fadeOut->also(makeModifierAlpha(sub.get(), FADE_TIME, linear, 0.0f));
    fadeOut->add(makeModifierObsolete(container.get()))->add(makeModifierMemberCall(this, &SceneSplash::showNext));
}

void SceneSplash::tick(int ms)
{
    CorScene::tick(ms);
    if (!m_finished || !m_leavePending)
        return;
    // Cleared first, so tick asks for a name or leaves at most once.
    m_leavePending = false;
    Application* app = Application::getInstance();
    PlayerManager* players = app ? app->getPlayerManager() : nullptr;
    if (players && players->getPlayers().empty()) {
        // The name question sends "new_player" once it has made a profile; without it no profile
        // can be made here, and the menu asks again.
        if (const SmartPtr<Dialog> question = createDialog("new_player")) {
            // Leaving now waits for the dialog's "new_player" command.
            openDialog(question);
            return;
        }
        log("Splash: no \"new_player\" dialog to ask for a name; going on without a player\n");
    }
    leaveSplash();
}

void SceneSplash::handleCommand(const utf8string& command, BaseObject* sender)
{
    CorScene::handleCommand(command, sender);
    if (command == "new_player")
        leaveSplash();
}

void SceneSplash::leaveSplash()
{
    // Cleared here too, so a "new_player" command that comes first stops tick from leaving again.
    m_leavePending = false;
    SceneManager* manager = getSceneManager();
    if (!manager)
        return;
    manager->setTransition("splashTransition");
    Player* player = CorApp::getCurrentPlayer();
    SmartPtr<Scene> next;
    // Only a player whose unlocked episode and shift are both still 1 starts straight in the game,
    // at level (1, 1, 1).
    if (player && player->getUnlockedShift() == 1 && player->getUnlockedEpisode() == 1) {
        player->setCurrentLevel(1, 1, 1);
        next = manager->createSceneByName("game", utf8string());
        if (!next)
            log("Splash: the scene \"game\" cannot be made\n");
    } else {
        next = manager->createSceneByName("selection", utf8string());
        if (!next)
            log("Splash: the scene \"selection\" cannot be made\n");
    }
    // When neither scene can be made, no scene is pending and the splash stays.
    if (next)
        manager->setPendingScene(next);
}
