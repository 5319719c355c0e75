/*
 * Builds the love-moment album as a page book: an optional run of intro pages laid out from a Lua
 * global, then moment pages of two moments each. A moment whose state is 0 or 1 shows its photo,
 * caption and optional story and decal sprites. State 0 marks it new, and it fades in after a
 * particle flash chained onto the page turn. Any other moment shows an empty slot. That slot
 * offers to replay the moment's shift when its statistics show a completed level; otherwise it
 * explains that it cannot. Button handlers reach the album through weak references, so late clicks
 * do nothing.
 */
#include "game/dialogs/LoveMomentDialog.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/PlayerManager.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/render/Quad.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransition.h"
#include "engine/script/DataManager.h"
#include "engine/widgets/AnchorPoint.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DialogYesNo.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"

#include <algorithm>
#include <cmath>

using namespace NX2;

namespace {

constexpr const char* SECTION = "lovemoments";
constexpr float CAPTION_X = 275.06f;
constexpr float CAPTION_Y = 451.63f;

Application* app()
{
    return Application::getInstance();
}

std::shared_ptr<Image> image(const utf8string& key)
{
    ResourceManager* resources = app() ? app()->getResourceManager() : nullptr;
    return resources ? resources->getImage(key) : nullptr;
}

// "lovemoment<n><suffix>:lovemoments".
std::shared_ptr<Image> momentImage(int moment, const char* suffix)
{
    return image("lovemoment" + std::to_string(moment) + suffix + ":" + SECTION);
}

LuaVar global(const char* name)
{
    // Nil without an application or without a Lua state.
    return app() && app()->getLuaState() ? app()->getLuaGlobal(name).toLuaVar() : LuaVar();
}

DataManager* data()
{
    return app() ? app()->getDataManager() : nullptr;
}

// Replaces every placeholder and searches on past each inserted number: "%e of %e" with 3 gives "3
// of 3".
utf8string replaced(std::string text, const std::string& placeholder, int value)
{
    const std::string number = std::to_string(value);
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + number.size()))
        text.replace(at, placeholder.size(), number);
    return utf8string(text);
}

// A call on the album while it lives.
std::function<void()> onAlbum(LoveMomentDialog* album, std::function<void(LoveMomentDialog&)> call)
{
    // The album is held weakly; the lambda locks and casts it at call time.
    const WeakRef<GameNode> link(album);
    return [link, call]() {
        const SmartPtr<GameNode> alive = link.lock();
        if (auto* held = dynamic_cast<LoveMomentDialog*>(alive.get()))
            call(*held);
    };
}

} // namespace

LoveMomentDialog::LoveMomentDialog() : PageBookDialog(SECTION, MOMENT_PAGES)
{
    setLuaClass("LoveMomentDialog");
    setOpensOnVerticalRelease(true);
}

LoveMomentDialog::~LoveMomentDialog() = default;

void LoveMomentDialog::registerClass(LuaState* state)
{
    registerLuaClass(state, "LoveMomentDialog", "CorDialog", &CorDialog::registerClass, nullptr);
}

void LoveMomentDialog::setup(const LuaVar& description)
{
    PageBookDialog::setup(description);
    // The first value found under "numIntroPages" is used.
    const LuaVar pages = description.isTable() ? description.getFirstOf("numIntroPages") : LuaVar();
    m_numIntroPages = 0;
    // Only a finite number counts; it is truncated and clamped to 0..1000, so 2.7 gives 2, -3
    // gives 0, and anything else no intro pages.
    if (pages.isNumber() && std::isfinite(pages.toNumber()))
        m_numIntroPages = static_cast<int>(std::clamp(std::trunc(pages.toNumber()), 0.0, 1000.0));
    // The book's last page comes after all intro pages and all moment pages.
    setLastPage(m_numIntroPages + MOMENT_PAGES);
}

// ---- show --------------------------------------------------------------------------------------

void LoveMomentDialog::showStep()
{
    switchInputOff();
    std::shared_ptr<Modifier> chain = AnimTree::addToCurrentScene(utf8string());
    CorPlayer* player = CorApp::getCurrentPlayer();
    int firstNew = 0;
    // The loop ends at the lowest-numbered moment in state 0.
    for (int moment = 1; player && moment <= CorPlayer::LOVE_MOMENTS && !firstNew; ++moment)
        if (player->getLoveMomentState(moment) == 0)
            firstNew = moment;
    if (chain && firstNew)
        chain = goToPage(m_numIntroPages + (firstNew + 1) / 2, chain);
    else if (chain && getOpenerScene())
        chain = goToPage(1, chain);
    // Input is switched back on at the end of the page-turn chain, or at once when there is none.
    if (chain)
        chain->add(makeModifierFunction(this, [this]() { setInputActive(true); }));
    else
        setInputActive(true);
    if (!player)
        return;
    // The moments are marked viewed and players saved whether or not a page turn ran.
    player->markLoveMomentsViewed();
    if (PlayerManager* players = app() ? app()->getPlayerManager() : nullptr)
        players->save();
}

// ---- pages -------------------------------------------------------------------------------------

void LoveMomentDialog::buildPage(std::shared_ptr<Modifier>& chain)
{
    const SmartPtr<Sprite> content(new Sprite());
    setPageContent(content);
    placeAfterBook(content.get());
    // Pages up to m_numIntroPages are intro pages; later ones are moment pages.
    if (getCurrentPage() <= m_numIntroPages)
        buildIntroPage(*content);
    else
        buildMomentPage(*content, chain);
}

void LoveMomentDialog::buildIntroPage(Sprite& content)
{
    const LuaVar pages = global("loveMomentIntroPositions");
    // The global is indexed by the page number itself; a missing or non-table entry leaves the
    // page empty.
    const LuaVar page = pages.isTable() ? pages.at(getCurrentPage()) : LuaVar();
    if (!page.isTable())
        return;
    for (const auto& pair : page) {
        const SmartPtr<Sprite> sprite(new Sprite());
        sprite->setup(pair.value);
        content.addChildRef(sprite);
    }
}

void LoveMomentDialog::buildMomentPage(Sprite& content, std::shared_ptr<Modifier>& chain)
{
    CorPlayer* player = CorApp::getCurrentPlayer();
    const LuaVar slots = global("loveMomentsPagePositions");
    // Moment page p holds moments 2p-1 and 2p, capped at LOVE_MOMENTS: page 3 holds moments 5 and
    // 6.
    const int page = getCurrentPage() - m_numIntroPages;
    int revealWait = REVEAL_WAIT_MS;
    for (int moment = 2 * page - 1; moment <= 2 * page && moment <= CorPlayer::LOVE_MOMENTS; ++moment) {
        const LuaVar description = slots.isTable() ? slots.at(moment) : LuaVar();
        const SmartPtr<Button> slot(new Button());
        slot->setName("lovemoment" + std::to_string(moment));
        slot->setup(description);
        content.addChildRef(slot);

        // Without a player the state is -1, which leads to an empty slot.
        const int state = player ? player->getLoveMomentState(moment) : -1;
        if (state != 0 && state != 1) {
            fillEmptySlot(*slot, moment);
            continue;
        }
        const SmartPtr<Sprite> caption(new Sprite(momentImage(moment, "_text"), CAPTION_X, CAPTION_Y));
        caption->setAnchorType(AnchorPoint::CENTER);
        slot->addChildRef(caption);
        // A photo slot takes no clicks; only empty slots do.
        slot->setEnabled(false);
        slot->setImage(momentImage(moment, ""));
        if (description.isTable()) {
            // An entry that is true adds the sprite "lovemoment<n>_story" or "_decal", set up from
            // that entry.
            for (const char* extra : {"story", "decal"}) {
                const LuaVar field = description.getFirstOf(extra);
                if (!field.isTrue())
                    continue;
                const SmartPtr<Sprite> sprite(new Sprite(momentImage(moment, (std::string("_") + extra).c_str()), 0, 0));
                sprite->setAnchorType(AnchorPoint::CENTER);
                sprite->setup(field);
                content.addChildRef(sprite);
            }
        }
        // State 1 moments, and new ones with no chain, show at once.
        if (state != 0 || !chain)
            continue;
        // New: hidden until its flash, each reveal counted from the end of the turn.
        slot->setAlpha(0.0f);
        const Rectangle_t<float> quad = slot->hasQuad() ? slot->getQuad()->getBounds() : Rectangle_t<float>();
        // The flash is centred on the slot's quad.
        const float x = slot->getX() + quad.width * 0.5f;
        const float y = slot->getY() + quad.height * 0.5f;
        ResourceManager* resources = app() ? app()->getResourceManager() : nullptr;
        const std::shared_ptr<Modifier> burst =
            chain->add(ModifierDelay::makeShared(revealWait))
                ->add(makeModifierParticles(&content, resources ? resources->getParticleLibrary("effects:particles") : nullptr,
                                            "flashing", x, y, BURST_SCALE));
        // The photo appears PHOTO_AFTER_BURST_MS after the flash starts, by a zero-length alpha
        // step to 1.
        burst->also(ModifierDelay::makeShared(PHOTO_AFTER_BURST_MS))
            ->add(makeModifierAlpha(slot.get(), 0, makeCurvePair(0), 1.0f));
        // A second new moment on the same page flashes REVEAL_STAGGER_MS after the first.
        revealWait += REVEAL_STAGGER_MS;
    }
}

void LoveMomentDialog::fillEmptySlot(Button& slot, int moment)
{
    const int episode = CorPlayer::getLoveMomentEpisode(moment);
    const int shift = CorPlayer::getLoveMomentShift(moment);
    slot.setImage(image(utf8string("lovemoment_empty:") + SECTION));
    CorPlayer* player = CorApp::getCurrentPlayer();
    const ShiftStatistics* statistics = player ? player->getShiftStatistics(episode, shift) : nullptr;
    // insert() reports true only the first time, so each moment is logged once per album object.
    if (!statistics && m_loggedEntries.insert(moment).second)
        log("Love moment " + std::to_string(moment) + ": its shift (" + std::to_string(episode) + ", " +
            std::to_string(shift) + ") is none of the story's; it cannot be replayed\n");
    // completedLevel 0 or more means the shift was played and can be replayed.
    if (statistics && statistics->completedLevel >= 0) {
        slot.setEnabled(true);
        slot.getCallback() = std::function<void()>(
            onAlbum(this, [episode, shift](LoveMomentDialog& album) { album.askReplay(episode, shift); }));
        const SmartPtr<GameNode> made = data() ? data()->createBlueprint("loveMomentsReplayLabel") : nullptr;
        if (auto* label = dynamic_cast<Label*>(made.get())) {
            const std::string text = data()->getText("REPLAY_LOVEMOMENT").str();
            // %e becomes the episode and %l the shift: episode 2, shift 3 fill both numbers of the
            // text.
            label->setText(replaced(replaced(text, "%e", episode).str(), "%l", shift));
            slot.addChildRef(made);
        } else {
            log("Love moment album: the blueprint \"loveMomentsReplayLabel\" makes no label\n");
        }
        return;
    }
    // Otherwise the slot is clickable only when the explanation text exists.
    slot.setEnabled(data() && data()->hasText("DONTREPLAY_LOVEMOMENT"));
    slot.getCallback() = std::function<void()>(onAlbum(this, [](LoveMomentDialog& album) { album.showNoReplay(); }));
}

// ---- replay ------------------------------------------------------------------------------------

void LoveMomentDialog::askReplay(int episode, int shift)
{
    const SmartPtr<Scene> scene = currentScene();
    // Null without a scene, so nothing opens then.
    const SmartPtr<DialogYesNo> question = DialogYesNo::showYesNo("TEXT_GOTO_MEMORY", utf8string(), scene.get());
    if (!question)
        return;
    // Yes starts the replay; no only dismisses, through the binding made in setContent.
    question->getYesCallback() = std::function<void()>([episode, shift]() { replayMemory(episode, shift); });
    scene->openDialog(SmartPtr<Dialog>(question.get()));
}

void LoveMomentDialog::showNoReplay()
{
    const SmartPtr<Scene> scene = currentScene();
    if (const SmartPtr<DialogYesNo> message = DialogYesNo::showOk("DONTREPLAY_LOVEMOMENT", utf8string(), scene.get()))
        scene->openDialog(SmartPtr<Dialog>(message.get()));
}

void LoveMomentDialog::replayMemory(int episode, int shift)
{
    // Level 1 of that episode and shift becomes current before the game scene is created.
    if (CorPlayer* player = CorApp::getCurrentPlayer())
        player->setCurrentLevel(episode, shift, 1);
    SceneManager* manager = app() ? app()->getSceneManager() : nullptr;
    if (!manager)
        return;
    // The game scene is queued as pending behind "defaultTransition", with no player needed.
    manager->setTransition("defaultTransition");
    manager->setPendingScene(manager->createSceneByName("game", utf8string()));
}
