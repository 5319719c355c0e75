/*
 * Runs the episode card's whole animation from onShown. It sets the current player's episode
 * title, clips it to zero width and makes a particle trail in the card's parent, then queues one
 * timeline in a named animation group. After a short start delay the card scales down, the music
 * dips and the jingle plays. Meanwhile the trail starts, follows its curve and the title's clip
 * widens over the same time. After the stay the music returns, the back fades and the card fades
 * out. removeFromScene tells the current CorLevel once the card is gone.
 */
#include "game/dialogs/EpisodeDialog.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/media/ParticleEffect.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierClipRect.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSound.h"
#include "engine/render/Quad.h"
#include "engine/resources/ResourceManager.h"
#include "engine/widgets/AnchorPoint.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"
#include "game/shift/CorLevel.h"

#include <string>

using namespace NX2;

namespace {

// The card goes from 1.3 to 1.2 while the trail goes from 2.6 to 2.4, twice the card's scales.
constexpr float START_SCALE = 1.3f;
constexpr float END_SCALE = 1.2f;
constexpr float TRAIL_START_SCALE = 2.6f;
constexpr float TRAIL_END_SCALE = 2.4f;
constexpr int START_DELAY_MS = 300;
// The settling outlasts the stay by this much.
constexpr int SETTLE_EXTRA_MS = 2000;
constexpr int BACK_FADE_MS = 400;
constexpr int TRAIL_FADE_MS = 400;
constexpr int TRAIL_FADE_AFTER_STAY_MS = 500;
// The card's fade-out begins this long after the stay ends.
constexpr int LEAVE_AFTER_STAY_MS = 1250;
// The clip reaches this far above and below the title, so only its right side is ever cut.
constexpr float CLIP_MARGIN_TOP = 1000.0f;
constexpr float CLIP_MARGIN_BOTTOM = 3000.0f;
// The emitter's path, in the trail's own space: a line across the card bowed upwards.
constexpr PointF TRAIL_FROM{60.0f, 300.0f};
constexpr PointF TRAIL_TO{904.0f, 270.0f};
constexpr PointF TRAIL_BOW{0.0f, -50.0f};

const CurvePair LINEAR = makeCurvePair(0);
const CurvePair EASE_OUT = makeCurvePair(3);

ResourceManager* resources()
{
    Application* app = Application::getInstance();
    return app ? app->getResourceManager() : nullptr;
}

} // namespace

EpisodeDialog::EpisodeDialog()
{
    setLuaClass("EpisodeDialog");
    setPivotType(AnchorPoint::CENTER);
    setPlayShowHideSound(false);
}

EpisodeDialog::~EpisodeDialog() = default;

void EpisodeDialog::registerClass(LuaState* state)
{
    registerLuaClass(state, "EpisodeDialog", "CorDialog", &CorDialog::registerClass, nullptr);
}

void EpisodeDialog::onShown()
{
    const SmartPtr<Sprite> title(findChild<Sprite>("title"));
    if (!title)
        log("Episode card: its layout has no sprite \"title\"; the title steps are left out\n");
    // Set before the timeline so the first frame already shows the start size.
    setUniformScale(START_SCALE);
    int trailMs = DEFAULT_TRAIL_MS;
    int stayMs = DEFAULT_STAY_MS;
    // The card's Lua table may override either duration; a missing key keeps the default.
    luaTable.readInt("trailDuration", trailMs);
    luaTable.readInt("dialogDuration", stayMs);

    ResourceManager* manager = resources();
    RectangleF revealed{};
    if (title) {
        const CorPlayer* player = CorApp::getCurrentPlayer();
        // No player means episode 1's title.
        const int episode = player ? player->getEpisode() : 1;
        title->setImage(manager ? manager->getImage("episode_title" + std::to_string(episode) + ":gamescene") : nullptr);
        const RectangleF bounds = title->hasQuad() ? title->getQuad()->getBounds() : RectangleF{};
        const float left = title->getLeft();
        // The clip starts with its third component at 0 and is later widened to the quad's right
        // edge, bounds.x + bounds.width.
        const float top = title->getTop() - CLIP_MARGIN_TOP;
        const float bottom = bounds.y + bounds.height + CLIP_MARGIN_BOTTOM;
        title->setClipRectangle({left, top, 0.0f, bottom});
        revealed = {left, top, bounds.x + bounds.width, bottom};
    }

    // The trail lives beside the card, in its parent: not scaled, faded or removed with it.
    const std::shared_ptr<ParticleLibrary> library = manager ? manager->getParticleLibrary("effects:particles") : nullptr;
    SmartPtr<ParticleEffect> trail;
    std::shared_ptr<ModifierFollow> path;
    // The trail needs both the particle library and a parent; without them the timeline runs with
    // no trail and no reveal.
    if (library && getParent()) {
        trail = SmartPtr<ParticleEffect>(new ParticleEffect(library, "fairy_trail"));
        trail->setUniformScale(TRAIL_START_SCALE);
        path = makeModifierFollow(trail.get(), nullptr, TRAIL_FROM, TRAIL_BOW, TRAIL_TO, TRAIL_BOW, trailMs, LINEAR);
        // The emitter moves, not the node: what it has emitted stays behind as the trail.
        path->locationSetter = &ParticleEffect::setEmitterPosition;
        getParent()->addChildRef(trail);
    }

    const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene(ANIMATION_GROUP);
    // Without an animation group the card takes input and simply stays; nothing fades it away.
    if (!group) {
        setInputActive(true);
        return;
    }
    const std::shared_ptr<Modifier> start = group->add(ModifierDelay::makeShared(START_DELAY_MS));
    // With the default 2400 ms stay the scale settles over 4400 ms, so it is still moving during
    // the fade-out.
    const int settleMs = stayMs + SETTLE_EXTRA_MS;
    start->add(makeModifierScale(this, settleMs, EASE_OUT, END_SCALE));
    start->add(musicVolumeStep(0.5f, 200));
    start->add(makeModifierSound(JINGLE, 1.0f, 0.0f, 1.0f, 0));
    if (trail) {
        // After the trail's start call, its scale and path run together; then the emitter is
        // switched off, and by default 2400 - 1500 + 500 = 1400 ms pass before the 400 ms fade.
        start->add(makeModifierMemberCall(trail.get(), &ParticleEffect::start))
            ->also(makeModifierScale(trail.get(), settleMs, EASE_OUT, TRAIL_END_SCALE))
            ->also(path)
            ->add(makeModifierMemberCall(trail.get(), &ParticleEffect::setEmitterEnabled, false))
            ->also(ModifierDelay::makeShared(stayMs - trailMs + TRAIL_FADE_AFTER_STAY_MS))
            ->add(makeModifierAlpha(trail.get(), TRAIL_FADE_MS, LINEAR, 0.0f));
        // The reveal lasts trailMs like the trail's path, so the title uncovers behind the
        // emitter; without a trail the title stays clipped.
        if (title)
            start->add(makeModifierClipRect(title.get(), revealed, trailMs, LINEAR));
    }
    // The stay is counted from the end of the 300 ms start delay.
    const std::shared_ptr<Modifier> stay = start->add(ModifierDelay::makeShared(stayMs));
    stay->add(musicVolumeStep(1.0f, 1500));
    if (Sprite* back = findChild<Sprite>("back"))
        stay->add(makeModifierAlpha(back, BACK_FADE_MS, LINEAR, 0.0f));
    // The card fades out 1250 ms after the stay ends.
    fadeOut(stay->add(ModifierDelay::makeShared(LEAVE_AFTER_STAY_MS)));
    // The fade-out took input away; the card takes clicks while it stays.
    setInputActive(true);
}

void EpisodeDialog::removeFromScene()
{
    // Holds a reference to itself so the card outlives its removal while the level is told.
    const SmartPtr<EpisodeDialog> self(this);
    CorDialog::removeFromScene();
    // Only a current level of type CorLevel hears of it.
    if (const SmartPtr<CorLevel> level{dynamic_cast<CorLevel*>(Level::getLevelPtr())})
        level->onEpisodeCardGone();
}
