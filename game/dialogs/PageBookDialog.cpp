/*
 * Runs a book dialog whose page 0 is the closed cover and whose pages 1 to the last are built by
 * the derived class. setup looks up the book sprite, the three buttons and the optional title;
 * onShown checks them, binds the buttons and lays a highlight over next. Every later turn, from a
 * button or a drag, goes through goToPage, which sets m_currentPage at once and then hangs the
 * animation on a modifier chain: the cover flip from animateBook when leaving or reaching page 0,
 * otherwise a fade-out of the old content, then a fade-in of what buildPage made. Each helper
 * takes a chain end, adds its steps and answers the new end, so the order of calls is the order on
 * screen.
 */
#include "game/dialogs/PageBookDialog.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Button.h"

#include <array>
#include <cmath>

using namespace NX2;

namespace {

// Every fade in this file runs on this one curve pair, through fadeTo.
const CurvePair LINEAR = makeCurvePair(0);

// The frames of the flip: each fades in while the one before it goes, on a 280 ms beat.
constexpr int FRAME_FADE_IN_MS = 150;
// Through thenFade a frame's fade-in and this wait start together, so the following step begins
// 130 ms in while the 150 ms fade still runs; the old frame's 20 ms fade-out then sits beside
// FRAME_HOLD_MS, and 130 + 150 makes the beat.
constexpr int FRAME_OVERLAP_MS = 130;
constexpr int FRAME_FADE_OUT_MS = 20;
constexpr int FRAME_HOLD_MS = 150;
constexpr float FRAME_SCALE = 2.0f;
// The old page's fade-out time scales with its alpha: content at alpha 0.5 fades in 200 ms,
// content already invisible in 0 ms.
constexpr int PAGE_FADE_OUT_PER_ALPHA_MS = 400;
constexpr int PAGE_TURN_WAIT_MS = 300;
// Time for the prev button per unit of alpha it must travel: from 0.4 to 1.0 takes 0.6 × 500 = 300
// ms.
constexpr int PREV_FADE_PER_ALPHA_MS = 500;

std::shared_ptr<Modifier> fadeTo(GameNode* node, int ms, float alpha)
{
    // The alpha modifier works on the node's GraphicsSettings side, hence the cast.
    return makeModifierAlpha(dynamic_cast<GraphicsSettings*>(node), ms, LINEAR, alpha);
}

// A step after the chain's end with a wait beside it; the wait is the new end.
std::shared_ptr<Modifier> thenFade(const std::shared_ptr<Modifier>& chain, GameNode* node, int ms, float alpha,
                                   int wait)
{
    const std::shared_ptr<Modifier> fade = chain->add(fadeTo(node, ms, alpha));
    // With a wait of 0 the fade itself becomes the end, so the next step waits for the whole fade;
    // animateBook uses this for the last frame's fade-out.
    return wait > 0 ? fade->also(ModifierDelay::makeShared(wait)) : fade;
}

} // namespace

// Page 0 is the cover; lastPage is the highest page that goToPage and a drag will reach.
PageBookDialog::PageBookDialog(const char* section, int lastPage) : m_section(section), m_lastPage(lastPage) {}

PageBookDialog::~PageBookDialog() = default;

// ---- description -------------------------------------------------------------------------------

void PageBookDialog::setup(const LuaVar& description)
{
    // The dialog's own setup runs first so the layout's children exist for the lookups below; any
    // of them may come back null, which hasLayout catches when the book is shown.
    CorDialog::setup(description);
    m_book = findChild<Sprite>("book");
    m_prevButton = findChild<Button>("prev");
    m_nextButton = findChild<Button>("next");
    m_backButton = findChild<Button>("back");
    // The title is optional: every use of m_title checks it for null.
    m_title = findChild("title", true);
}

bool PageBookDialog::hasLayout() const
{
    // The title takes no part here, so a book without one still works.
    return m_book && m_prevButton && m_nextButton && m_backButton;
}

std::shared_ptr<Image> PageBookDialog::bookImage(int number) const
{
    Application* app = Application::getInstance();
    // Without an application or a resource manager the picture is null, and the frames and the
    // book are given that null image.
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    return resources ? resources->getImage("background_" + std::to_string(number) + ":" + m_section.str()) : nullptr;
}

// ---- show and removal --------------------------------------------------------------------------

void PageBookDialog::onShown()
{
    CorDialog::onShown();
    if (!hasLayout()) {
        log("Book \"" + getName() + "\": its layout lacks \"book\", \"prev\", \"next\" or \"back\"; it closes\n");
        // A strong reference, so that leaving the scene cannot free the dialog while this method
        // still runs.
        const SmartPtr<GameNode> keep = getWeakRef().lock();
        removeFromScene();
        return;
    }
    bindButton("prev", &PageBookDialog::prevPage);
    bindButton("next", &PageBookDialog::nextPage);
    bindButton("back", &PageBookDialog::onBack);
    // Prev starts fully transparent; fadePrevButton brings it up when the book opens.
    m_prevButton->setAlpha(0.0f);
    // The title heads the open pages; the cover has its own face.
    if (m_title)
        m_title->setVisible(false);

    // A lit copy of the next button over it, until the player notices the button.
    m_nextHighlight = SmartPtr<Sprite>(new Sprite(static_cast<const Sprite&>(*m_nextButton)));
    // An empty name keeps the copy from being found by name in place of the real button.
    m_nextHighlight->setName(utf8string());
    // As a child of the button the copy sits at its origin, exactly over it, and additive blending
    // brightens what lies below.
    m_nextHighlight->setLocation(0.0f, 0.0f);
    m_nextHighlight->setBlendMode(GraphicsSettings::ADDITIVE);
    m_nextButton->addChildRef(m_nextHighlight);

    // Last, after the buttons are bound and the highlight exists, so a derived show step may
    // already turn pages.
    showStep();
}

void PageBookDialog::removeFromScene()
{
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    CorDialog::removeFromScene();
    // The opener is told only after the dialog has left the scene; keep holds the dialog alive
    // across both calls.
    notifyOpenerClosed();
}

// ---- turning -----------------------------------------------------------------------------------

void PageBookDialog::prevPage()
{
    // Without a current scene no group is made and the click turns nothing.
    if (const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene(utf8string()))
        goToPage(m_currentPage - 1, group);
}

void PageBookDialog::nextPage()
{
    if (const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene(utf8string()))
        goToPage(m_currentPage + 1, group);
}

void PageBookDialog::onBack()
{
    // With the layout missing or no scene there is nothing to animate and the button does nothing.
    const std::shared_ptr<ModifierGroup> group = hasLayout() ? AnimTree::addToCurrentScene(utf8string()) : nullptr;
    if (!group)
        return;
    const std::shared_ptr<Modifier> end = animateBook(Flip::Closing, group);
    // Without an opener scene the book stays on its cover instead of leaving.
    if (end && getOpenerScene())
        end->add(makeModifierMemberCall(this, &PageBookDialog::removeFromScene));
}

std::shared_ptr<Modifier> PageBookDialog::goToPage(int page, std::shared_ptr<Modifier> chain)
{
    removeNextHighlight();
    // Clamped: with lastPage 9, page 12 turns to 9 and page -2 to the cover.
    const int target = page <= 0 ? 0 : std::min(page, m_lastPage);
    // A turn without a chain or a layout returns the chain untouched and leaves the page number as
    // it was.
    if (target == m_currentPage || !chain || !hasLayout())
        return chain;
    const int oldPage = m_currentPage;
    // The page number changes before any animation runs, so a second click during the flip counts
    // from the new page.
    m_currentPage = target;
    playSound(FLIP_SOUND);

    if (target == 0) {
        chain = animateBook(Flip::Closing, chain);
        // Reaching the cover from an open page: the book closes and, when an opener scene is set,
        // leaves at the flip's end.
        if (getOpenerScene())
            chain = chain->add(makeModifierMemberCall(this, &PageBookDialog::removeFromScene));
        updateTurnButtons();
        return chain;
    }
    if (oldPage == 0) {
        // animateBook itself dismisses any old content and fades prev in; between open pages both
        // are done here.
        chain = animateBook(Flip::Opening, chain);
    } else {
        fadePrevButton(chain);
        chain = dismissPage(chain);
    }
    updateTurnButtons();
    // buildPage sees the new page number and may hang its own steps on chain; the content it sets
    // starts invisible and fades in only after the flip or the dismissal at the chain's end.
    buildPage(chain);
    if (!m_pageContent)
        return chain;
    m_pageContent->setAlpha(0.0f);
    return chain->add(fadeTo(m_pageContent.get(), PAGE_FADE_IN_MS, 1.0f));
}

void PageBookDialog::updateTurnButtons()
{
    // Prev shows only from page 2 on, so from page 1 the cover is reached by the back button or a
    // drag; next hides on the last page.
    const bool prev = m_currentPage > 1;
    const bool next = m_currentPage < m_lastPage;
    m_prevButton->setEnabled(prev);
    m_prevButton->setVisible(prev);
    m_nextButton->setEnabled(next);
    m_nextButton->setVisible(next);
}

std::shared_ptr<Modifier> PageBookDialog::dismissPage(std::shared_ptr<Modifier> chain)
{
    if (!m_pageContent)
        return chain;
    Sprite* page = m_pageContent.get();
    // Stops a fade-in still running, so the fade-out starts from the alpha reached so far.
    page->removeAllModifiers();
    const int ms = static_cast<int>(page->getFullColor().alpha * PAGE_FADE_OUT_PER_ALPHA_MS);
    // The old content is marked obsolete only after its fade; the field is cleared at once so
    // buildPage can set the new one.
    chain->add(fadeTo(page, ms, 0.0f))->add(makeModifierObsolete(page));
    m_pageContent = nullptr;
    // The wait hangs on the incoming end, beside the fade and not after it, so the next step
    // starts 300 ms on however long the fade lasts.
    return chain->add(ModifierDelay::makeShared(PAGE_TURN_WAIT_MS));
}

std::shared_ptr<Modifier> PageBookDialog::fadePrevButton(const std::shared_ptr<Modifier>& chain)
{
    // Any open page, page 1 included, aims for full alpha; the cover aims for 0.
    const float target = m_currentPage != 0 ? 1.0f : 0.0f;
    m_prevButton->removeAllModifiers();
    // When the button is already at its target alpha, the fade takes 0 ms.
    const int ms = static_cast<int>(std::fabs(target - m_prevButton->getFullColor().alpha) * PREV_FADE_PER_ALPHA_MS);
    return chain->add(fadeTo(m_prevButton.get(), ms, target));
}

void PageBookDialog::removeNextHighlight()
{
    if (!m_nextHighlight)
        return;
    // Held here alone: the fade runs once, and whatever else hangs below the button stays.
    const SmartPtr<Sprite> highlight = m_nextHighlight;
    // Cleared first, so later hovers and turns find nothing to remove.
    m_nextHighlight = nullptr;
    highlight->removeAllModifiers();
    // Without a scene no group is made and the copy is dropped at once, without a fade.
    if (const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene(utf8string()))
        group->add(fadeTo(highlight.get(), HIGHLIGHT_FADE_MS, 0.0f))->add(makeModifierObsolete(highlight.get()));
    else
        highlight->setObsolete(true);
}

std::shared_ptr<Modifier> PageBookDialog::animateBook(Flip direction, std::shared_ptr<Modifier> chain)
{
    if (!chain || !hasLayout())
        return chain;
    const bool opening = direction == Flip::Opening;
    // Closing fades prev out at the start; opening fades it in only at the end.
    if (!opening)
        fadePrevButton(chain);
    // Input stays off for the whole flip and comes back with the step at its end.
    switchInputOff();

    Sprite* book = m_book.get();
    std::array<SmartPtr<Sprite>, 4> frames;
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i] = SmartPtr<Sprite>(new Sprite(*book));
        frames[i]->setName(utf8string());
        // The first three frames are drawn at twice the book's scale, the last one at the book's
        // own scale.
        if (i < 3)
            frames[i]->setUniformScale(FRAME_SCALE);
        frames[i]->setAlpha(0.0f);
        // Opening shows the pictures 2 to 5, closing 4 down to 1.
        frames[i]->setImage(bookImage(opening ? int(i) + 2 : 4 - int(i)));
    }
    m_backButton->setVisible(false);
    if (m_title)
        m_title->setVisible(false);
    GameNode* parent = book->getParent();
    // The frame fading in last is drawn on top.
    for (size_t k = 0; k < frames.size(); ++k) {
        Sprite* frame = frames[opening ? k : frames.size() - 1 - k].get();
        if (parent)
            GameTree::addChild(parent, frame);
    }

    // Open content, if any, fades away while the flip runs.
    chain = dismissPage(chain);

    // Frame 0 fades in, the book fades out, then each later frame fades in over its predecessor,
    // which fades out; only the last fade-out has no hold.
    std::shared_ptr<Modifier> end = thenFade(chain, frames[0].get(), FRAME_FADE_IN_MS, 1.0f, FRAME_OVERLAP_MS);
    end = thenFade(end, book, FRAME_FADE_OUT_MS, 0.0f, FRAME_HOLD_MS);
    for (size_t i = 1; i < frames.size(); ++i) {
        end = thenFade(end, frames[i].get(), FRAME_FADE_IN_MS, 1.0f, FRAME_OVERLAP_MS);
        end = thenFade(end, frames[i - 1].get(), FRAME_FADE_OUT_MS, 0.0f, i + 1 < frames.size() ? FRAME_HOLD_MS : 0);
    }
    const std::shared_ptr<Image> finalImage = bookImage(opening ? 5 : 1);
    // The book's picture is swapped while it is invisible, then it fades back in over the last
    // frame.
    end = end->add(makeModifierFunction(book, [book, finalImage]() { book->setImage(finalImage); }));
    end = end->add(fadeTo(book, FRAME_FADE_OUT_MS, 1.0f));
    if (opening)
        end = end->add(makeModifierVisible(m_backButton.get(), true));
    if (opening && m_title)
        end = end->add(makeModifierVisible(m_title.get(), true));
    // All four frames leave at the end, whichever way the book flipped.
    for (const SmartPtr<Sprite>& frame : frames)
        end = end->add(makeModifierObsolete(frame.get()));
    end = end->add(makeModifierFunction(this, [this]() { setInputActive(true); }));
    // Hung on the returned end: prev starts fading in once input is back.
    if (opening)
        fadePrevButton(end);
    return end;
}

void PageBookDialog::placeAfterBook(Sprite* content)
{
    // Nothing to do when the content already follows the book or the book has no parent.
    if (!content || !m_book || !m_book->getParent() || m_book->getSibling() == content)
        return;
    // Detached first, so the node is never linked in two places.
    if (content->getParent())
        GameTree::remove(content);
    GameTree::insertAfter(m_book.get(), content);
}

// ---- input -------------------------------------------------------------------------------------

bool PageBookDialog::onMouseMoved(MouseMessageData* mouse)
{
    // Hovering over next counts as noticing it; returning false lets the message go on.
    if (m_nextButton && m_nextButton->isInside(mouse->x, mouse->y))
        removeNextHighlight();
    return false;
}

bool PageBookDialog::onMouseLeftDown(MouseMessageData* mouse)
{
    // The press point is kept for the release to measure the drag.
    m_pressX = mouse->x;
    m_pressY = mouse->y;
    return false;
}

bool PageBookDialog::onMouseLeftUp(MouseMessageData* mouse)
{
    // A press at (100, 300) released at (500, 350) gives dx 400 and dy 50, so page 2 of 9 turns to
    // 3; dx -360 on page 1 goes to the cover. The message counts as handled only when a page
    // turns.
    const float dx = mouse->x - m_pressX;
    const float dy = mouse->y - m_pressY;
    // A drag this steep never turns a page; on the cover, with the option set, it opens the book.
    if (std::fabs(dy) >= SWIPE_MAX_DY) {
        if (m_opensOnVerticalRelease && m_currentPage == 0)
            nextPage();
        return false;
    }
    // A drag to the right turns forward, like pulling the page over.
    if (dx > SWIPE_MIN_DX && m_currentPage < m_lastPage) {
        nextPage();
        return true;
    }
    // A left drag on page 1 goes to the cover and runs the closing flip.
    if (dx < -SWIPE_MIN_DX && m_currentPage > 0) {
        prevPage();
        return true;
    }
    return false;
}
