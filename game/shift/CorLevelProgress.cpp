// The shift's progress on the HUD: the score bar with its plain and silver parts, the star marks and
// their celebrations, the clock, the golden heart, and reservations shown on the clock.
#include "game/shift/CorLevel.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/app/Numeric.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/media/ParticleEffect.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Scene.h"
#include "engine/script/LuaBinding.h"
#include "engine/widgets/AnchorPoint.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/Label.h"
#include "game/feedback/Hints.h"
#include "game/level/Layer.h"
#include "game/level/TriggerSystem.h"
#include "game/objects/SpriteExt.h"
#include "game/progress/CorPlayer.h"
#include "game/progress/CorTrophyManager.h"

#include <algorithm>
#include <cmath>

using namespace NX2;

namespace {

constexpr float FULL_TURN = 6.2831855f;
// On a side bar the tip's y never goes below this value, so it cannot rise higher on screen.
constexpr float SIDE_TIP_TOP = 277.0f;
// On a bottom bar the tip's x never goes past this value to the right.
constexpr float BOTTOM_TIP_RIGHT = 1860.0f;
// The banner fades in over this time, then fades out over the same time after the hold.
constexpr int32_t BANNER_FADE_MS = 400;
constexpr int32_t BANNER_HOLD_MS = 2000;
// Marks reservation markers among the clock holder's children, so the crowding check compares a
// new marker only with other markers.
constexpr int32_t RESERVATION_MARKER_TAG = 567345;
// Markers closer than this (squared) sit on one another.
constexpr float MARKER_CROWDED = 121.0f;
// The first radius tried for a marker is half the clock frame's width less this inset.
constexpr float MARKER_RIM_INSET = 9.0f;
// A marker that would be crowded moves this far outward per try, along the same angle.
constexpr float MARKER_STEP_OUT = 2.0f;

// Gives null when there is no application, so callers fall back to a null image or library.
ResourceManager* resources()
{
    Application* app = Application::getInstance();
    return app ? app->getResourceManager() : nullptr;
}

std::shared_ptr<ParticleLibrary> effectsLibrary()
{
    ResourceManager* manager = resources();
    return manager ? manager->getParticleLibrary("effects:particles") : nullptr;
}

// Gives 0 when there is no application or window.
float unitHeight()
{
    Application* app = Application::getInstance();
    const GameWindow* window = app ? app->getGameWindow() : nullptr;
    return window ? window->getUnitHeight() : 0.0f;
}

// (v - a) / (b - a), 1 when the two ends meet.
float along(float a, float b, float v)
{
    // For example, along(0, 1000, 250) is 0.25. The a == b case keeps the division from being by
    // zero.
    return a == b ? 1.0f : (v - a) / (b - a);
}

// The level's script is asked for its floater whether or not it has the hook: a missing one is
// reported by the script bridge.
void createFloater(const LuaVar& level, const char* key, float x, float y)
{
    // The script receives the level table, the floater group "miscFloaters", the style
    // "eventDone", the text key and the screen position.
    level["createFloater"].toLuaVar().call(level, "miscFloaters", "eventDone", key, x, y);
}

} // namespace

// ---- celebrations ------------------------------------------------------------------------------

void CorLevel::playGoalReachedEffect(GameNode* parent, int32_t kind)
{
    if (!parent)
        return;
    // Kind 1 picks the "target_reached" effect and any other kind picks "expert_reached".
    SmartPtr<ParticleEffect> effect(new ParticleEffect(effectsLibrary(), kind == 1 ? "target_reached" : "expert_reached"));
    // Centred horizontally in the view and at half the unit height vertically.
    effect->setLocation(VIEW_WIDTH * 0.5f, unitHeight() * 0.5f);
    effect->setUniformScale(2.0f);
    effect->reset();
    parent->addChild(effect.get());
}

namespace {

// A banner over everything unfolds, the goal's particles burst, it stays a while and folds away.
void unfoldBanner(CorLevel& level, const char* image, float x, float y, int32_t effectKind)
{
    ResourceManager* manager = resources();
    SmartPtr<Sprite> banner(new Sprite(manager ? manager->getImage(image) : nullptr, x, y));
    banner->setAnchorType(AnchorPoint::CENTER);
    // Starts invisible; the first fade below brings it to full alpha.
    banner->setAlpha(0.0f);
    Layer* top = level.getTopLayer();
    if (top)
        GameTree::insertAfter(top, banner.get());
    const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot(utf8string());
    if (!root)
        return;
    const CurvePair linear;
    // The 400 ms fade-in runs alongside a horizontal unfold from scale 0 to 1, because "also"
    // attaches the scale to the same step.
    const std::shared_ptr<Modifier> shown = root->add(makeModifierAlpha(banner.get(), BANNER_FADE_MS, linear, 1.0f));
    shown->also(makeModifierScaleX(banner.get(), linear, 0.0f, 1.0f));
    // A weak link keeps the queued call from holding the top layer alive. If the layer is gone by
    // then, the particle burst is skipped.
    const WeakRef<GameNode> topLink(top);
    // The chain runs the burst, holds 2000 ms, then fades out over 400 ms. With the fade-in, the
    // banner lives about 400 + 2000 + 400 = 2800 ms.
    const std::shared_ptr<Modifier> gone =
        shown
            ->add(makeModifierFunction([topLink, effectKind] {
                if (const SmartPtr<GameNode> parent = topLink.lock())
                    CorLevel::playGoalReachedEffect(parent.get(), effectKind);
            }))
            ->add(ModifierDelay::makeShared(BANNER_HOLD_MS))
            ->add(makeModifierAlpha(banner.get(), BANNER_FADE_MS, linear, 0.0f));
    gone->also(makeModifierScaleX(banner.get(), linear, 1.0f, 0.0f));
    // Once folded, the banner is marked obsolete so that it leaves the tree.
    gone->add(makeModifierObsolete(banner.get()));
}

void burstOn(GameNode* node, const char* emitter)
{
    if (const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot(utf8string()))
        root->add(makeModifierParticlesForNode(node, effectsLibrary(), emitter, 2.0f));
}

bool isShiftCloseOpen()
{
    const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
    // True only while the current scene holds a dialog named "shift_close"; star celebrations are
    // held back during it.
    return scene && scene->findDialog("shift_close");
}

} // namespace

// ---- score bar and stars -----------------------------------------------------------------------

void CorLevel::updateStarProgress()
{
    const int32_t cur = getScore().value;
    // The plain part is the score without silver coins; the silver strip is drawn from where the
    // plain part ends.
    const int32_t plain = cur - silverCoins.value;
    const int32_t stars[3] = {star1Score, star2Score, star3Score};
    bool reached[3];
    for (int i = 0; i < 3; ++i)
        reached[i] = cur >= stars[i];
    // All three markers must exist: both the bar mapping and the star tags read each of them.
    const bool markers = starIndicators[0] && starIndicators[1] && starIndicators[2];

    // maximumScore must be positive, since scores past the third star are divided by their
    // distance to it.
    if (scoreBar && markers && maximumScore > 0) {
        // A side bar is measured upward from its bottom, a bottom bar rightward from its left
        // edge.
        const float start = isGuiAtSide ? scoreBar->getBottom() : scoreBar->getLeft();
        const float length = isGuiAtSide ? scoreBar->getSize().y : scoreBar->getSize().x;
        if (length > 0.0f) {
            float f[3];
            for (int i = 0; i < 3; ++i) {
                const float p = isGuiAtSide ? starIndicators[i]->getY() : starIndicators[i]->getX();
                // f[i] is where marker i sits as a fraction of the bar's length, so the bar passes
                // each marker exactly at its star score.
                f[i] = std::fabs(p - start) / length;
            }
            // The mapping is piecewise linear between the markers. With star1Score 1000,
            // star2Score 2000, f[0] 0.3 and f[1] 0.6, a score of 500 maps to 0.15 and 1500 maps to
            // 0.3 + 0.3 × 0.5 = 0.45. Scores above the third star are capped at maximumScore,
            // which maps to 1.
            auto fraction = [&](int32_t score) {
                const float v = static_cast<float>(score);
                const float s1 = static_cast<float>(star1Score);
                const float s2 = static_cast<float>(star2Score);
                const float s3 = static_cast<float>(star3Score);
                if (score < star1Score)
                    return f[0] * along(0.0f, s1, v);
                if (score < star2Score)
                    return f[0] + (f[1] - f[0]) * along(s1, s2, v);
                if (score < star3Score)
                    return f[1] + (f[2] - f[1]) * along(s2, s3, v);
                return f[2] + (1.0f - f[2]) * along(s3, static_cast<float>(maximumScore),
                                                     static_cast<float>(std::min(score, maximumScore)));
            };
            // L covers plain and silver together and P only the plain part, both in bar units.
            const float L = fraction(cur) * length;
            const float P = fraction(plain) * length;
            if (isGuiAtSide) {
                // The side bar grows upward, so its clip starts P above the bottom. The wide
                // -1000/4000 extents leave the cross axis uncut.
                scoreBar->setClipRectangle({-1000.0f, start - P, 4000.0f, P});
                if (scoreBarSilver)
                    scoreBarSilver->setClipRectangle({-1000.0f, start - L, 4000.0f, L - P});
                // The tip sits at the end of the full length, held no higher than SIDE_TIP_TOP.
                scoreBarTip->setLocation(scoreBar->getCenterX(), std::max(start - L, SIDE_TIP_TOP));
            } else {
                scoreBar->setClipRectangle({start, -1000.0f, P, 4000.0f});
                if (scoreBarSilver)
                    scoreBarSilver->setClipRectangle({start + P, -1000.0f, L - P, 4000.0f});
                scoreBarTip->setLocation(std::min(start + L, BOTTOM_TIP_RIGHT), scoreBar->getCenterY());
            }
        }
    }

    // Written every frame: the label lays its text out only when the text changes.
    if (scoreValue)
        scoreValue->setText(toGroupedString(cur, getText("CTEXT_DIGIT_GROUPING_SYMBOL")));

    // Without markers there are no stars to tag or celebrate.
    if (!markers)
        return;
    // A tag of 1 means that star was already reached at the last update. Celebrations need a
    // gameplay level, a positive first star score and no shift-close dialog.
    if (!isShiftCloseOpen() && isGamePlayLevel && star1Score > 0) {
        // Only the highest star crossed since the last update celebrates.
        for (int i = 2; i >= 0; --i) {
            // The loop stops at the first new star from the top. If one frame crosses two stars,
            // both get tagged below and the lower one never plays.
            if (reached[i] && starIndicators[i]->getTag() != 1) {
                playStarEvent(i + 1);
                break;
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        starIndicators[i]->setFrame(reached[i] ? 1 : 0);
        // A score falling back below a star clears its tag, so crossing it again celebrates again.
        starIndicators[i]->setTag(reached[i] ? 1 : 0);
    }
}

void CorLevel::playStarEvent(int32_t star)
{
    // The star must be 1 to 3: star - 1 indexes these tables and starIndicators.
    static const char* const BANNERS[3] = {"star1_reached", "star2_reached", "star3_reached"};
    static const char* const TEXTS[3] = {"TEXT_MONEY_1STAR_REACHED", "TEXT_MONEY_2STAR_REACHED",
                                         "TEXT_MONEY_3STAR_REACHED"};
    // The sounds are named the other way round: the first star plays "3star".
    static const char* const SOUNDS[3] = {"3star_score_reached:sound", "2star_score_reached:sound",
                                          "1star_score_reached:sound"};
    const int i = star - 1;
    Sprite* marker = starIndicators[i].get();
    // The star number becomes the effect kind, so only star 1 bursts "target_reached"; stars 2 and
    // 3 use "expert_reached".
    unfoldBanner(*this, BANNERS[i], VIEW_WIDTH * 0.5f, VIEW_HEIGHT * 0.5f, star);
    burstOn(marker, star == 1 ? "got_target" : "got_expert");
    const Point_t<float> at = marker->getScreenCenter();
    // The text floats 50 units above the marker's screen centre.
    createFloater(luaTable, TEXTS[i], at.x, at.y - 50.0f);
    SpriteExt::playSample(SOUNDS[i], 1.0f, 0.0f, 1.0f);
}

// ---- clock -------------------------------------------------------------------------------------

void CorLevel::updateClock()
{
    if (!clockFrame || !clockPointer)
        return;
    const float duration = static_cast<float>(levelDuration);
    // A zero duration shows the pointer at a full turn instead of dividing by zero; otherwise the
    // fraction is capped at 1.
    const float fraction = levelDuration == 0 ? 1.0f : std::min(elapsedTime / duration, 1.0f);
    clockPointer->setRotation(fraction * FULL_TURN);

    // The frame blinks through the last 15% of the shift. With a duration of 100000, blinking
    // spans 85000..100000, and at 92500 the phase is 0.5, giving an interval of 1500 - 700 = 800
    // ms. The interval shrinks from 1500 toward 100 ms.
    const float start = duration * 0.85f;
    const float span = duration - start;
    const float phase = span != 0.0f ? (elapsedTime - start) / span : 0.0f;
    const std::shared_ptr<ModifierGroup> root = getAnimationRoot(utf8string());
    if (span != 0.0f && phase > 0.0f && phase < 1.0f) {
        const auto interval = static_cast<uint32_t>(1500.0f - phase * 1400.0f);
        // Once the blink exists, only its timing changes each frame.
        if (clockBlink) {
            clockBlink->setFadeTimes(interval, interval);
            return;
        }
        // Other frame modifiers are cleared first. The frame then returns to full alpha over 100
        // ms before the blink chain starts.
        clockFrame->removeAllModifiers();
        clockBlink = addModifierBlink(clockFrame.get(), interval, interval, 0, 0, 0, CurvePair(), 1.0f, 0.0f);
        if (root)
            root->add(makeModifierAlpha(clockFrame.get(), 100, CurvePair(), 1.0f))->add(clockBlink);
    } else if (clockBlink) {
        clockFrame->removeAllModifiers();
        clockBlink.reset();
        if (root)
            root->add(makeModifierAlpha(clockFrame.get(), 100, CurvePair(), 1.0f));
    }
}

// ---- silver coins ------------------------------------------------------------------------------

void CorLevel::collectSilverCoins(int32_t n)
{
    if (CorPlayer* player = dynamic_cast<CorPlayer*>(getCurrentPlayer())) {
        int32_t& collected = player->getGameStatistics().silverCoinsCollected;
        // The sum is taken in 64 bits and saturated back to int32, so a large n cannot wrap the
        // statistic.
        collected = saturateToInt(static_cast<int64_t>(collected) + n);
        if (const std::shared_ptr<CorTrophyManager>& trophies = player->getTrophyManager())
            trophies->checkTrophyGoal(11, true);
    }
    // The profile statistic and the trophy check happen only here; addShownSilverCoins changes the
    // counter alone.
    silverCoins.changeInSteps(n);
}

void CorLevel::addShownSilverCoins(int32_t n)
{
    silverCoins.add(n);
}

// ---- where floater coins fly ------------------------------------------------------------------

GameNode* CorLevel::getHeartTarget() const
{
    // Null when the level has no heart; the caller must handle it.
    return heart.get();
}

GameNode* CorLevel::getScoreTarget() const
{
    return scoreValue.get();
}

// ---- golden heart ------------------------------------------------------------------------------

void CorLevel::checkGoldenHeart()
{
    if (!heart)
        return;
    // Tag 1 marks the heart as golden already, so reaching the maximum celebrates once.
    if (hearts.value >= maxHearts && heart->getTag() != 1) {
        heart->setTag(1);
        ResourceManager* manager = resources();
        heart->setImage(manager ? manager->getImage("heart_golden:gamescene") : nullptr);
        const float middle = unitHeight() * 0.5f;
        unfoldBanner(*this, "golden_heart:gamescene", VIEW_WIDTH * 0.5f, middle, 1);
        burstOn(heart.get(), "got_target");
        createFloater(luaTable, "TEXT_GOLDEN_HEART_REACHED", VIEW_WIDTH * 0.5f, middle - 50.0f);
        SpriteExt::playSample("get_gold_heart:sound", 1.0f, 0.0f, 1.0f);
    }
    // A level without a heart limit shows its heart full.
    const float fraction = maxHearts > 0 ? static_cast<float>(hearts.value) / static_cast<float>(maxHearts) : 1.0f;
    const Point_t<float> size = heart->getSize();
    heart->setClipRectangle({heart->getLeft(), heart->getTop() + (1.0f - fraction) * size.y, size.x, size.y});
}

void CorLevel::onHeartFloaterArrived(int32_t count)
{
    const SmartPtr<CorLevel> self(this);
    // The count is added before the check, so the golden celebration sees the new value.
    hearts.add(count);
    checkGoldenHeart();
    // The hint is offered only once the shown count has caught up with the target.
    if (hearts.value == hearts.target)
        showResendHint();
}

void CorLevel::showResendHint()
{
    const Player* player = getCurrentPlayer();
    // The hint appears only while the target is below the maximum and the profile still allows
    // "KalvoResend".
    if (hearts.target >= maxHearts || !player || !player->mayShowHint("KalvoResend"))
        return;
    Hints* hints = getHints();
    Sprite* bar = getGuiBar();
    auto* subject = bar ? dynamic_cast<Sprite*>(bar->findChild("heart", true)) : nullptr;
    if (hints && subject)
        hints->addHintDialog("KalvoResend", subject, 387, 8);
}

// ---- reservations ------------------------------------------------------------------------------

bool CorLevel::handleTrigger(const utf8string& name, const LuaVar& value)
{
    const SmartPtr<CorLevel> self(this);
    // Reservations are handled here, but every trigger, this one included, still goes on to the
    // base level.
    if (name == "reservation" && value.isTable())
        makeReservation(value);
    return Level::handleTrigger(name, value);
}

void CorLevel::makeReservation(const LuaVar& value)
{
    LuaVar entry = value;
    // The size selects the marker image, e.g. size 4 gives "reservation_timer4:" followed by the
    // icon section.
    const int32_t size = entry["size"].toInt();
    ResourceManager* manager = resources();
    SmartPtr<Sprite> marker(new Sprite(
        manager ? manager->getImage("reservation_timer" + NX2::toString(size) + ":" + getIconSection()) : nullptr,
        0.0f, 0.0f));
    marker->setAnchorType(AnchorPoint::CENTER);
    // The marker starts invisible and gets the reservation tag used by the crowding check.
    marker->setAlpha(0.0f);
    marker->setTag(RESERVATION_MARKER_TAG);

    const auto now = static_cast<int32_t>(elapsedTime);
    const int32_t timing = entry["timing"].toInt();
    // Due is in level time. With now 10000 and timing 30000, the group arrives at 40000.
    const int32_t due = now + timing;
    const int32_t warning = getDifficultyValueInt("reservationExclamationTime", 0, nullptr);
    TriggerSystem* triggers = getTriggerSystem();
    if (LuaState* lua = luaTable.getState(); lua && triggers) {
        LuaVar exclamation = lua->newTable();
        exclamation["trigger"] = "call";
        // The exclamation fires `warning` ms before the spawn. With timing 30000 and warning 5000,
        // it fires 25000 ms after now.
        exclamation["delay"] = timing - warning;
        const WeakRef<GameNode> link = getWeakRef();
        // The call holds only a weak link; if the level is gone it does nothing.
        exclamation["func"] = makeLuaFunction(lua, [link]() {
            const SmartPtr<GameNode> alive = link.lock();
            if (auto* level = dynamic_cast<CorLevel*>(alive.get()))
                level->incClockExclamation();
        });
        triggers->scheduleTrigger(exclamation, now);
    }
    // The reservation's own table is rescheduled as the spawn, carrying the marker's script table
    // so the script can reach the marker.
    entry["trigger"] = "spawn";
    entry["delay"] = timing;
    entry["hasReservation"] = true;
    entry["clockSprite"] = marker->getLuaTable();
    if (triggers)
        triggers->scheduleTrigger(entry, now);
    // The duration is recalculated after scheduling, so the marker angle below is measured against
    // the updated levelDuration.
    calcLevelDuration();

    GameNode* holder = clockPointer ? clockPointer->getParent() : nullptr;
    if (clockFrame) {
        // The due time as a fraction of the duration, clamped so late reservations sit at the end
        // of the dial.
        const float f = std::clamp(static_cast<float>(due) / static_cast<float>(levelDuration), 0.0f, 1.0f);
        const float angle = f * FULL_TURN;
        float r = clockFrame->getSize().x * 0.5f - MARKER_RIM_INSET;
        auto crowded = [holder, &marker](float x, float y) {
            for (GameNode* child = holder ? holder->getFirstChild() : nullptr; child; child = child->getSibling()) {
                if (child == marker.get() || child->getTag() != RESERVATION_MARKER_TAG)
                    continue;
                const float dx = child->getX() - x;
                const float dy = child->getY() - y;
                // A squared distance of at most 121 means within 11 units.
                if (dx * dx + dy * dy <= MARKER_CROWDED)
                    return true;
            }
            return false;
        };
        // With sin for x and minus cos for y, angle 0 points straight up and grows clockwise on a
        // y-down screen.
        float x = clockFrame->getX() + std::sin(angle) * r;
        float y = clockFrame->getY() - std::cos(angle) * r;
        // The marker moves out 2 units at a time along its angle until no other marker is within
        // 11 units.
        while (crowded(x, y)) {
            r += MARKER_STEP_OUT;
            x = clockFrame->getX() + std::sin(angle) * r;
            y = clockFrame->getY() - std::cos(angle) * r;
        }
        marker->setLocation(x, y);
    }
    // The marker is added only after it is placed; the crowding check skips it, so adding it
    // earlier would not change the result.
    if (holder)
        holder->addChild(marker.get());
    // The script gets the size, the marker and the entry's ringDuration.
    luaTable["onReservationCreated"].toLuaVar().call(luaTable, size, static_cast<LuaObject*>(marker.get()),
                                                     entry["ringDuration"].toLuaVar());
}
