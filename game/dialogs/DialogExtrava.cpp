/*
 * Builds and runs the bonus menu dialog. onShown wires everything: it fills a concept strip from
 * the script table's nrConceptImages and hangs it under the INFO node, shows the play button only
 * to qualifying players, binds each tab switch to selectTab and each wallpaper button to
 * installWallpaper, then shows the first tab's layout. Tab changes all go through showLayout,
 * which keeps currentLayout as the one node to hide on the next change and shows the strip only
 * with the concept layout. close keeps the dialog alive across the base close and then notifies
 * the current scene.
 */
#include "game/dialogs/DialogExtrava.h"

#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/Formatting.h"
#include "engine/app/Log.h"
#include "engine/app/PlatformUtils.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Switch.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"
#include "game/shell/SwipeSprite.h"

using namespace NX2;

namespace {

// Pairs a tab's switch with the caption sprite attached as its extra label; the first entry's
// layout is the one shown on opening.
struct Tab {
    const char* switchName;
    const char* labelName;
};
const Tab kTabs[] = {
    {"BUTTON_BONUS_EPISODE", "LABEL_BONUS_EPISODE"},
    {"BUTTON_WALLPAPER", "LABEL_WALLPAPER"},
    {"BUTTON_CONCEPT", "LABEL_CONCEPT"},
};

struct Wallpaper {
    const char* buttonName;
    const char* fileName;
};
// Each install button's picture, given as a file name that is resolved under the wallpaper folder
// only when the button is pressed.
const Wallpaper kWallpapers[] = {
    {"BUTTON_WALL1_INSTALL", "extrava1.bmp"},
    {"BUTTON_WALL2_INSTALL", "extrava2.bmp"},
    {"BUTTON_WALL3_INSTALL", "extrava3.bmp"},
};

// The tab's layout id, read from the switch's script table each time it is chosen.
utf8string layoutIdOf(const GameNode* node)
{
    // A node without a script table, or with a non-string layoutId, gives an empty id, which makes
    // showLayout hide the previous layout and show nothing.
    const LuaVar id = node->getLuaTable().isTable() ? node->getLuaTable()["layoutId"].toLuaVar() : LuaVar();
    return id.isString() ? id.toString() : utf8string();
}

// With the threshold 18: episode 19 qualifies at any shift, episode 18 only once a shift of 1 or
// more is unlocked, episode 17 never; no current player never qualifies.
bool qualifiesForBonusEpisode(const CorPlayer* player)
{
    if (!player)
        return false;
    const int episode = player->getUnlockedEpisode();
    return episode > DialogExtrava::BONUS_EPISODE ||
           (episode == DialogExtrava::BONUS_EPISODE && player->getUnlockedShift() >= 1);
}

} // namespace

DialogExtrava::~DialogExtrava()
{
    conceptSwipe.reset();
    currentLayout = utf8string();
}

void DialogExtrava::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogExtrava", "CorDialog", &CorDialog::registerClass, nullptr);
}

// ---- the build ---------------------------------------------------------------------------------

void DialogExtrava::onShown()
{
    CorDialog::onShown();
    conceptSwipe = SmartPtr<SwipeSprite>(findChild<SwipeSprite>("concept_swipe"));
    if (conceptSwipe) {
        attachStrip();
        addConceptPages();
    } else {
        log("Bonus menu: the layout has no strip \"concept_swipe\"; no concept pictures are shown\n");
    }

    // For other players the play button is neither made visible nor bound here, so it keeps
    // whatever visibility the layout gives it.
    if (qualifiesForBonusEpisode(CorApp::getCurrentPlayer())) {
        if (auto* play = findChild<Button>("BUTTON_PLAY_BONUS")) {
            play->setVisible(true);
            bindButton("BUTTON_PLAY_BONUS", &DialogExtrava::playBonusEpisode);
        } else {
            log("Bonus menu: the layout has no button \"BUTTON_PLAY_BONUS\"\n");
        }
    }

    bindTabs();
    bindButton("button_back", &DialogExtrava::close);
    // Opens on kTabs[0]'s layout; without that switch no layout is shown and currentLayout is left
    // as it was.
    if (auto* first = findChild<Switch>(kTabs[0].switchName))
        showLayout(layoutIdOf(first));
    fadeIn();

    for (const Wallpaper& wallpaper : kWallpapers) {
        // The name is copied into a string the handler captures, so the handler owns its own copy
        // of the file name.
        const utf8string fileName = wallpaper.fileName;
        if (!bindHandler(wallpaper.buttonName, [this, fileName]() { installWallpaper(fileName); }))
            log(utf8string("Bonus menu: the layout has no button \"") + wallpaper.buttonName + "\"\n");
    }
}

void DialogExtrava::attachStrip()
{
    // The pages and the strip share the space of "INFO"; the strip, last, keeps its arrows and
    // dots above the pages.
    GameNode* info = findChild("INFO", true);
    // Without INFO the strip stays unattached, yet onShown still goes on to fill it with pages.
    if (!info) {
        log("Bonus menu: the layout has no node \"INFO\" to hold the concept strip\n");
        return;
    }
    GameTree::addChild(info, conceptSwipe->getItemParent());
    GameTree::addChild(info, conceptSwipe.get());
}

void DialogExtrava::addConceptPages()
{
    // A missing table or field gives no pages; numbering starts at 1, so a count of 3 uses the
    // images concept_1 to concept_3.
    const int count = luaTable.isTable() ? luaTable["nrConceptImages"].toInt() : 0;
    for (int i = 1; i <= count; ++i) {
        // Each page is a backing sprite holding the picture as its child; only the backing is
        // handed to the strip.
        SmartPtr<Sprite> backing(new Sprite(imageOf("concept_back:extrava"), 0.0f, 0.0f));
        SmartPtr<Sprite> picture(new Sprite(imageOf("concept_" + NX2::toString(i)), 1.0f, 0.0f));
        backing->addChild(picture.get());
        conceptSwipe->addItem(SmartPtr<GameNode>(backing.get()), false);
    }
}

void DialogExtrava::bindTabs()
{
    for (const Tab& tab : kTabs) {
        auto* tabSwitch = findChild<Switch>(tab.switchName);
        if (!tabSwitch) {
            log(utf8string("Bonus menu: the layout has no switch \"") + tab.switchName + "\"\n");
            continue;
        }
        const utf8string name = tab.switchName;
        // The handler captures the switch's name, not the switch, so selectTab looks it up again
        // and rereads its layoutId on every press.
        bindHandler(name, [this, name]() { selectTab(name); });
        if (auto* label = findChild<Sprite>(tab.labelName))
            tabSwitch->setExtraLabel(SmartPtr<Sprite>(label));
        else
            log(utf8string("Bonus menu: the layout has no caption \"") + tab.labelName + "\"\n");
    }
}

// ---- tabs --------------------------------------------------------------------------------------

void DialogExtrava::showLayout(const utf8string& id)
{
    // Any id other than the concept layout hides both the strip and its item holder.
    const bool showsConcept = id == CONCEPT_LAYOUT;
    if (conceptSwipe) {
        conceptSwipe->setVisible(showsConcept);
        conceptSwipe->getItemParent()->setVisible(showsConcept);
    }
    // An empty id names no node: nameless layout nodes are not tabs.
    if (!currentLayout.empty())
        if (GameNode* previous = findChild(currentLayout, true))
            previous->setVisible(false);
    if (!id.empty())
        if (GameNode* shown = findChild(id, true))
            shown->setVisible(true);
    // Stored even when empty or not found, so the next change hides by this name.
    currentLayout = id;
}

void DialogExtrava::selectTab(const utf8string& switchName)
{
    if (GameNode* tabSwitch = findChild(switchName, true))
        showLayout(layoutIdOf(tabSwitch));
}

// ---- buttons -----------------------------------------------------------------------------------

void DialogExtrava::playBonusEpisode()
{
    // The level is set only inside the callback given to startScene, and only when a current
    // player exists.
    startScene("game", "splashTransition", [] {
        if (CorPlayer* player = CorApp::getCurrentPlayer())
            player->setCurrentLevel(6, 1, 1);
    });
}

void DialogExtrava::installWallpaper(const utf8string& fileName)
{
    // With extrava2.bmp the path is the normalized current directory followed by
    // /wallpaper/extrava2.bmp.
    const utf8string path = normalizePath(getCurrentDirectory()) + "/wallpaper/" + fileName;
    // A missing picture, or a folder of its name, is passed over without a word.
    if (isFile(path) && !setDesktopWallpaper(path))
        log("Bonus menu: the desktop's wallpaper could not be set to " + path + "\n");
    // Whether or not the install worked, the wallpaper question dialog is closed if the current
    // scene finds it.
    const SmartPtr<Scene> scene = currentScene();
    if (const SmartPtr<Dialog> question = scene ? scene->findDialog(WALLPAPER_QUESTION) : SmartPtr<Dialog>())
        scene->closeDialog(question.get());
}

void DialogExtrava::close()
{
    // The strong reference holds this dialog through the base close, because this is still passed
    // to the scene afterwards.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    CorDialog::close();
    if (const SmartPtr<Scene> scene = currentScene())
        scene->handleCommand(CLOSE_COMMAND, this);
}
