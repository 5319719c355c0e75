/*
 * Drives the shelf scene of three books, and gives the books' dialogs their weak link back to it.
 * onShow looks up the background, the badge sprite and label and the love-moment book, greets the
 * badge with particles on a player's first visit, and points each button's script "onClick" at a
 * scene member. A click disables the books, zooms the background into a point and scale read from
 * the scene's Lua table, then opens the book's dialog. notifyOpenerClosed, on the dialog's side,
 * runs animateBack, which zooms out and enables the books again. tick keeps the badge in step with
 * the player's count of love moments left.
 */
#include "game/shell/SceneScrapBooks.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/app/InputHandler.h"
#include "engine/app/Log.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/Label.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"
#include "game/shell/iScrapBookDialog.h"

using namespace NX2;

namespace {

const char* const kParticles = "effects:particles";
// The buttons setBooksEnabled switches; they are the three books bindButton wires in onShow,
// "close" excepted.
const char* const kBooks[] = {"scrapBook", "loveBook", "cast"};

// While a book zooms or is open, nodes that leave the input (the books, a closing dialog) are told
// in the frame they do, not at the next input.
void setAlwaysCollectListeners(bool on)
{
    // Guarded so the destructor can call it when no application or input handler is left.
    Application* app = Application::getInstance();
    if (InputHandler* input = app ? app->getInputHandler() : nullptr)
        input->alwaysCollectListeners = on;
}

// Shared by the greeting and the celebration sparkles; null when there is no application or
// resource manager.
std::shared_ptr<ParticleLibrary> particles()
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    return resources ? resources->getParticleLibrary(kParticles) : nullptr;
}

// A call on the scene once it is still there.
std::function<void()> onScene(SceneScrapBooks* scene, void (SceneScrapBooks::*member)())
{
    // Held weakly, so a zoom end or click that lands after the scene has gone calls nothing; the
    // cast also skips any node that is not a shelf.
    const WeakRef<GameNode> link(scene);
    return [link, member]() {
        const SmartPtr<GameNode> alive = link.lock();
        if (auto* books = dynamic_cast<SceneScrapBooks*>(alive.get()))
            (books->*member)();
    };
}

} // namespace

// ---- the dialogs' side -------------------------------------------------------------------------

void iScrapBookDialog::setOpenerScene(SceneScrapBooks* scene)
{
    // A weak link: an open book does not keep the shelf alive.
    m_opener = WeakRef<GameNode>(scene);
}

SceneScrapBooks* iScrapBookDialog::getOpenerScene() const
{
    return dynamic_cast<SceneScrapBooks*>(m_opener.lock().get());
}

void iScrapBookDialog::notifyOpenerClosed()
{
    // With the shelf gone nothing runs; otherwise the background zooms back and the books take
    // clicks again.
    const SmartPtr<GameNode> alive = m_opener.lock();
    if (auto* scene = dynamic_cast<SceneScrapBooks*>(alive.get()))
        scene->animateBack();
}

// ---- registration ------------------------------------------------------------------------------

void SceneScrapBooks::registerClass(LuaState* state)
{
    registerLuaClass(state, "SceneScrapBooks", "CorScene", &CorScene::registerClass, nullptr);
}

// ---- construction ------------------------------------------------------------------------------

SceneScrapBooks::SceneScrapBooks()
{
    setLuaClass("SceneScrapBooks");
}

SceneScrapBooks::~SceneScrapBooks()
{
    // A shelf torn down mid-zoom must not leave the input handler collecting listeners every
    // frame.
    setAlwaysCollectListeners(false);
}

// ---- show --------------------------------------------------------------------------------------

void SceneScrapBooks::onShow()
{
    CorScene::onShow();
    // A missing child is only logged; every later use checks its own pointer.
    m_background = findChild<Sprite>("background");
    m_loveMomentsLeftSprite = findChild<Sprite>("lovemoments_left");
    m_loveMomentsLeftLabel = findChild<Label>("lovemoments_left_text");
    m_loveBook = findChild<Button>("loveBook");
    if (!m_background || !m_loveMomentsLeftSprite || !m_loveMomentsLeftLabel || !m_loveBook)
        log("SceneScrapBooks: the layout lacks \"background\", \"lovemoments_left\", \"lovemoments_left_text\" or "
            "\"loveBook\"\n");
    // tick updates the badge only while the love book is visible, so it is shown here on every
    // visit.
    if (m_loveBook)
        m_loveBook->setVisible(true);

    CorPlayer* player = CorApp::getCurrentPlayer();
    if (!player)
        log("SceneScrapBooks: no current player; no love moment counts\n");
    // The greeting happens once per player: the flag is set after the sparkles even when no
    // animation group could be made.
    if (player && !player->isLoveMomentsIntroduced() && m_loveMomentsLeftSprite) {
        Sprite* badge = m_loveMomentsLeftSprite.get();
        const Point_t<float> size = badge->getSize();
        if (const std::shared_ptr<ModifierGroup> greeting = AnimTree::addToScene(this, utf8string())) {
            const std::shared_ptr<ParticleLibrary> library = particles();
            // One burst at offset (0, size.y) and two lasting sparkles at (-w/4, 0) and (w/4,
            // size.y); for an 80×40 badge those are (-20, 0) and (20, 40).
            greeting->add(makeModifierParticles(badge, library, "got_expert", 0.0f, size.y, SPARKLE_SCALE));
            greeting->add(makeModifierParticlesTimed(badge, library, "sparkle_table", -size.x / 4.0f, 0.0f, -1,
                                                     SPARKLE_SCALE));
            greeting->add(makeModifierParticlesTimed(badge, library, "sparkle_table", size.x / 4.0f, size.y, -1,
                                                     SPARKLE_SCALE));
        }
        player->setLoveMomentsIntroduced();
    }

    bindButton("scrapBook", &SceneScrapBooks::onScrapBookClicked);
    bindButton("loveBook", &SceneScrapBooks::onLoveBookClicked);
    bindButton("cast", &SceneScrapBooks::onCastClicked);
    bindButton("close", &SceneScrapBooks::onCloseClicked);
}

GameNode* SceneScrapBooks::bindButton(const char* name, Member member)
{
    GameNode* node = findChild(name, true);
    Application* app = Application::getInstance();
    LuaState* lua = app ? app->getLuaState() : nullptr;
    // Without a Lua state or a script table the node keeps whatever "onClick" its own script gave
    // it; the node is still returned.
    if (!node || !lua || !node->getLuaTable().isTable())
        return node;
    node->getLuaTable()["onClick"] = makeLuaFunction(lua, onScene(this, member));
    return node;
}

// ---- the badge ---------------------------------------------------------------------------------

void SceneScrapBooks::tick(int ms)
{
    CorScene::tick(ms);
    CorPlayer* player = CorApp::getCurrentPlayer();
    if (!player || !m_loveMomentsLeftLabel || !m_loveBook)
        return;
    // The label's tag caches the last count shown. With tag 3 and 3 left nothing happens; when 4
    // are left the player's count is updated, a true result celebrates, and the badge then shows 4
    // with tag 4.
    const int left = player->countLoveMomentsLeft();
    // The label's tag is the number it shows.
    if (left == m_loveMomentsLeftLabel->getTag() || !m_loveBook->isVisible())
        return;
    if (player->updateLoveMomentCount() && m_loveMomentsLeftSprite) {
        Sprite* badge = m_loveMomentsLeftSprite.get();
        const float w = badge->getSize().x;
        if (const std::shared_ptr<ModifierGroup> celebration = AnimTree::addToScene(this, utf8string())) {
            const std::shared_ptr<ParticleLibrary> library = particles();
            celebration->add(makeModifierParticlesTimed(badge, library, "sparkle_table", w / 4.0f, 0.0f, -1,
                                                        SPARKLE_SCALE));
            celebration->add(makeModifierParticlesTimed(badge, library, "sparkle_table", -w / 4.0f, 0.0f, -1,
                                                        SPARKLE_SCALE));
            // The burst is chained after a CELEBRATION_DELAY_MS (1000 ms) delay, so it comes one
            // second after the two sparkles start.
            celebration->add(ModifierDelay::makeShared(CELEBRATION_DELAY_MS))
                ->add(makeModifierParticles(badge, library, "got_expert", 0.0f, 0.0f, SPARKLE_SCALE));
        }
    }
    // At zero left, both the badge and its label hide, and the text keeps its last value.
    if (m_loveMomentsLeftSprite)
        m_loveMomentsLeftSprite->setVisible(left > 0);
    m_loveMomentsLeftLabel->setVisible(left > 0);
    m_loveMomentsLeftLabel->setTag(left);
    if (left > 0)
        m_loveMomentsLeftLabel->setText(toGroupedString(left, getText("CTEXT_DIGIT_GROUPING_SYMBOL")));
}

// ---- books -------------------------------------------------------------------------------------

void SceneScrapBooks::setBooksEnabled(bool enabled)
{
    for (const char* name : kBooks)
        if (auto* book = findChild<Button>(name))
            book->setEnabled(enabled);
}

void SceneScrapBooks::onScrapBookClicked()
{
    openBook("scrapBookPivot", "scrapBookScale", &SceneScrapBooks::openUpsell);
}

void SceneScrapBooks::onLoveBookClicked()
{
    openBook("loveBookPivot", "loveBookScale", &SceneScrapBooks::openLoveMoments);
}

void SceneScrapBooks::onCastClicked()
{
    openBook("castPivot", "castScale", &SceneScrapBooks::openFamilyTree);
}

void SceneScrapBooks::openBook(const char* pivotKey, const char* scaleKey, Member open)
{
    // On from the start of the zoom in until onBackFinished, so the books, and later the closing
    // dialog, drop out of input in the same frame.
    setAlwaysCollectListeners(true);
    // Off before the book opens: a book that fails to open at once enables them again.
    setBooksEnabled(false);
    if (m_background) {
        // Each book's pivot and zoom factor come from the scene's Lua table under its own keys,
        // for example "loveBookPivot" and "loveBookScale".
        const Point_t<float> pivot = luabind::point(luaTable[pivotKey].toLuaVar());
        m_background->setPivotXY(pivot.x, pivot.y);
        const float scale = float(luaTable[scaleKey].toLuaVar().toNumber());
        if (const std::shared_ptr<ModifierGroup> zoom = AnimTree::addToCurrentScene(utf8string()))
            zoom->add(makeModifierScale(m_background.get(), ZOOM_MS, makeCurvePair(ZOOM_CURVE), scale))
                ->add(makeModifierFunction(onScene(this, open)));
    } else {
        // Nothing to zoom: the book opens at once.
        (this->*open)();
    }
}

void SceneScrapBooks::openUpsell()
{
    openBookDialog("upsell");
}

void SceneScrapBooks::openLoveMoments()
{
    openBookDialog("love_moments");
}

void SceneScrapBooks::openFamilyTree()
{
    openBookDialog("stamboom");
}

void SceneScrapBooks::openBookDialog(const char* dialogName)
{
    const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
    // The dialog is made on whichever scene is current, which need not be this one.
    const SmartPtr<Dialog> dialog = scene ? scene->createDialog(dialogName) : SmartPtr<Dialog>();
    auto* book = dynamic_cast<iScrapBookDialog*>(dialog.get());
    // Anything that is not a book dialog is removed again, and animateBack re-enables the books
    // that openBook disabled.
    if (!book) {
        // The books must not stay disabled: back out as if the dialog had closed.
        log(utf8string("SceneScrapBooks: the dialog \"") + dialogName + "\" cannot be made as a book\n");
        if (dialog)
            scene->removeDialog(dialog.get());
        animateBack();
        return;
    }
    book->setOpenerScene(this);
    scene->openDialog(dialog);
    // The open book carries its own way back: the shelf's would stand beside it as a second one.
    setCloseShown(false);
}

void SceneScrapBooks::setCloseShown(bool shown)
{
    if (GameNode* close = findChild("close", true))
        close->setVisible(shown);
}

void SceneScrapBooks::animateBack()
{
    // "close" comes back before the zoom out, while the books are still disabled until
    // onBackFinished.
    setCloseShown(true);
    setAlwaysCollectListeners(true);
    // The zoom returns the background to scale 1; without a background or an animation group the
    // books come back at once.
    const std::shared_ptr<ModifierGroup> zoom = AnimTree::addToCurrentScene(utf8string());
    if (m_background && zoom)
        zoom->add(makeModifierScale(m_background.get(), ZOOM_MS, makeCurvePair(ZOOM_CURVE), 1.0f))
            ->add(makeModifierFunction(onScene(this, &SceneScrapBooks::onBackFinished)));
    else
        onBackFinished();
}

void SceneScrapBooks::onBackFinished()
{
    setBooksEnabled(true);
    setAlwaysCollectListeners(false);
}

void SceneScrapBooks::onCloseClicked()
{
    // Cleared before leaving, since the scrap book scene may be replaced before any zoom could
    // end.
    setAlwaysCollectListeners(false);
    if (!goToNewScene("calendar", "defaultTransition"))
        log("SceneScrapBooks: the scene \"calendar\" cannot be made\n");
}
