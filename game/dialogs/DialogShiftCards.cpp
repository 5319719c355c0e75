/*
 * Plays the shift's opening and closing cards as modifier chains added to the current scene's
 * animation tree, all hung off one start step that waits START_DELAY_MS. From that step three
 * branches run side by side: a music dip around a jingle, the backdrop's timeline, whose end
 * removes the card, and the title's timeline. Both cards start their sprites hidden at twice their
 * size through cardSprite. The opening card can also be removed early by a double click, and
 * removeOnce lets only the first of the two removals reach the scene.
 */
#include "game/dialogs/DialogShiftCards.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/media/SoundManager.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSound.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"

using namespace NX2;

namespace {

const CurvePair LINEAR = makeCurvePair(0);
const CurvePair EASE_IN = makeCurvePair(2);
const CurvePair EASE_OUT = makeCurvePair(3);

// Both sprites wait this long before anything moves.
constexpr int START_DELAY_MS = 300;
// The backdrop's shrink ends here after the start delay; the card goes 300 ms later.
constexpr int BACKDROP_END_MS = 2450;
constexpr int REMOVAL_DELAY_MS = 300;

// A missing sprite is logged and answered as null; the animation helpers then skip it, or put a
// delay in its place.
SmartPtr<Sprite> cardSprite(const Dialog& card, const char* name)
{
    SmartPtr<Sprite> sprite(card.findChild<Sprite>(name));
    if (!sprite) {
        log(utf8string("Shift card \"") + card.getName() + "\": its layout has no sprite \"" + name + "\"\n");
        return sprite;
    }
    // Every card sprite starts invisible at twice its size; the modifiers bring it in to 1.
    sprite->setUniformScale(2.0f);
    sprite->setAlpha(0.0f);
    return sprite;
}

// Zooms the backdrop in, holds, swells and shrinks it away; answers the step after which the card
// is taken away (a bare delay when the layout has no backdrop, so the card still goes in time).
std::shared_ptr<Modifier> animateBackdrop(const std::shared_ptr<Modifier>& start, Sprite* back)
{
    if (!back)
        return start->add(ModifierDelay::makeShared(BACKDROP_END_MS - START_DELAY_MS))
            ->add(ModifierDelay::makeShared(REMOVAL_DELAY_MS));
    const std::shared_ptr<Modifier> shown = start->add(makeModifierAlpha(back, 150, LINEAR, 1.0f));
    // From the shown step the scales run in turn: 0.9, back to 1, a 1700 ms hold, a swell to 1.08
    // and a shrink to 0.5; the fade to 0 is attached with also beside the shrink.
    const std::shared_ptr<Modifier> shrunk = shown->also(makeModifierScale(back, 200, EASE_OUT, 0.9f))
                                                 ->add(makeModifierScale(back, 100, EASE_IN, 1.0f))
                                                 ->add(ModifierDelay::makeShared(1700))
                                                 ->add(makeModifierScale(back, 150, EASE_OUT, 1.08f))
                                                 ->add(makeModifierScale(back, 300, EASE_IN, 0.5f));
    // The card is removed 300 ms after the backdrop's fade.
    return shrunk->also(makeModifierAlpha(back, 300, LINEAR, 0.0f))->add(ModifierDelay::makeShared(REMOVAL_DELAY_MS));
}

void animateTitle(const std::shared_ptr<Modifier>& start, Sprite* title, int delayMs)
{
    // The title follows the backdrop's pattern after its own delay; nothing is chained after it,
    // so the card's removal depends on the backdrop's timeline alone.
    if (!title)
        return;
    const std::shared_ptr<Modifier> waited = start->add(ModifierDelay::makeShared(delayMs));
    const std::shared_ptr<Modifier> shown = waited->add(makeModifierAlpha(title, 150, LINEAR, 1.0f));
    shown->also(makeModifierScale(title, 200, EASE_IN, 1.0f))
        ->add(ModifierDelay::makeShared(1700))
        ->add(makeModifierScale(title, 150, EASE_OUT, 1.08f))
        ->add(makeModifierScale(title, 300, EASE_IN, 0.5f))
        ->also(makeModifierAlpha(title, 300, LINEAR, 0.0f));
}

std::shared_ptr<Sound> findSound(const char* key)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    return resources ? resources->getSound(key) : nullptr;
}

} // namespace

// ---- the opening card ----------------------------------------------------------------------------

DialogShiftStart::DialogShiftStart()
{
    // No show or hide sound plays: the card's jingle comes from its own sound step.
    setPlayShowHideSound(false);
    // A card over the restaurant, not a question: presses go on to what lies behind.
    setModal(false);
}

void DialogShiftStart::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogShiftStart", "CorDialog", &CorDialog::registerClass, nullptr);
}

void DialogShiftStart::onShown()
{
    const SmartPtr<Sprite> title = cardSprite(*this, "level_starts");
    const SmartPtr<Sprite> back = cardSprite(*this, "back");
    const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene("");
    if (!group)
        return;
    const std::shared_ptr<Modifier> start = group->add(ModifierDelay::makeShared(START_DELAY_MS));

    // The music falls to 0 over 200 ms, the opening jingle plays, and after 3300 ms the music
    // climbs back to full over 1500 ms.
    start->add(musicVolumeStep(0.0f, 200))
        ->add(makeModifierSound("SOUND_STORE_OPENS:sound", 1.0f, 0.0f, 1.0f, 0))
        ->add(ModifierDelay::makeShared(3300))
        ->add(musicVolumeStep(1.0f, 1500));
    // Removal at the end of the backdrop's chain goes through removeOnce, since a double click may
    // already have removed the card.
    animateBackdrop(start, back.get())->add(makeModifierMemberCall(this, &DialogShiftStart::removeOnce));
    animateTitle(start, title.get(), 300);
}

bool DialogShiftStart::onMouseLeftDown(MouseMessageData* mouse)
{
    // A null message and single clicks are ignored; returning false lets the press reach the
    // restaurant behind.
    if (!mouse || !mouse->doubleClick)
        return false;
    ++m_doubleClickCount;
    // Input is turned off so further double clicks start no second fade.
    setInputActive(false);
    if (const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene(""))
        group->add(makeModifierAlpha(this, 200, LINEAR, 0.0f))
            ->add(makeModifierMemberCall(this, &DialogShiftStart::removeOnce));
    return false;
}

void DialogShiftStart::removeOnce()
{
    // Both the double-click fade and the backdrop's timeline end in this call; only the first
    // removes the card.
    if (m_removed)
        return;
    m_removed = true;
    Dialog::removeFromScene();
}

// ---- the closing card ----------------------------------------------------------------------------

DialogShiftClose::DialogShiftClose()
{
    setPlayShowHideSound(false);
    setModal(false);
}

void DialogShiftClose::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogShiftClose", "CorDialog", &CorDialog::registerClass, nullptr);
}

void DialogShiftClose::onShown()
{
    const SmartPtr<Sprite> title = cardSprite(*this, "level_closed");
    const SmartPtr<Sprite> back = cardSprite(*this, "back");
    const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene("");
    if (group) {
        const std::shared_ptr<Modifier> start = group->add(ModifierDelay::makeShared(START_DELAY_MS));
        // The closing jingle plays at once, the music drops to 0.2 over 1000 ms, holds for 2500 ms
        // and returns to full over 1500 ms.
        start->add(makeModifierSound(findSound("SOUND_STORE_CLOSES:sound"), 1.0f, 0.0f, 1.0f, 0))
            ->add(musicVolumeStep(0.2f, 1000))
            ->add(ModifierDelay::makeShared(2500))
            ->add(musicVolumeStep(1.0f, 1500));
        // The closing card has no early exit, so its removal calls the scene removal directly.
        animateBackdrop(start, back.get())->add(makeModifierMemberCall(this, &Dialog::removeFromScene));
        animateTitle(start, title.get(), 200);
    }
    // Input is turned off even when no animation group could be made.
    setInputActive(false);
}
