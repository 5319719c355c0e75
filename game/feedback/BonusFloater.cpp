/*
 * Builds one floater of a floater sequence from a Lua description: a label that shows a score,
 * credits the amount to the owning level at once, and schedules all of its animation as modifiers
 * hung on a start step the caller passes in. buildFromLua reads the amounts and indices and hands
 * them to createFloater, which sets up the label, optional extra and bonus side labels, the pop
 * and boing scaling, sounds, the fade and removal, and an optional coin jump. The coin jump runs
 * startCoinJump from its own launch step and feeds the level's shown counters as the coin lands.
 * Deferred steps capture weak references, so a floater, label, coin or level gone before its step
 * runs is skipped.
 */
#include "game/feedback/BonusFloater.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/app/Numeric.h"
#include "engine/app/Random.h"
#include "engine/media/ParticleEffect.h"
#include "engine/media/ParticleLibrary.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSound.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/render/Quad.h"
#include "engine/resources/Font.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaVar.h"
#include "game/feedback/FloaterSequence.h"
#include "game/restaurant/ScriptValues.h"
#include "game/shift/CorLevel.h"

#include <algorithm>

using namespace NX2;

namespace {

// The one curve pair that every scale, fade and flight in this file is built with.
const CurvePair LINEAR = makeCurvePair(0);

// A Lua global read through the application; an empty LuaVar when there is no application or Lua
// state yet, so every reader below falls back to its default.
LuaVar global(const char* name)
{
    Application* app = Application::getInstance();
    return app && app->getLuaState() ? app->getLuaGlobal(name).toLuaVar() : LuaVar();
}

// A missing or non-numeric setting reads as 0.
int32_t globalInt(const char* name)
{
    const LuaVar value = global(name);
    return value.isNumber() ? value.toInt() : 0;
}

// The typed reader's answer: the default unless the field holds a number.
int32_t readInt(const LuaVar& table, const char* key, int32_t fallback)
{
    int value = fallback;
    // A description that is not a table skips the read, so it behaves like a table without the
    // key.
    if (table.isTable())
        table.readInt(key, value);
    return value;
}

// The float form of readInt, with the same fallback rule.
float readFloat(const LuaVar& table, const char* key, float fallback)
{
    float value = fallback;
    if (table.isTable())
        table.readFloat(key, value);
    return value;
}

// Present and not false: what switches an optional part on.
bool isGiven(const LuaVar& value)
{
    return value.isTrue();
}

// True only for a real boolean equal to flag; nil, numbers and strings never match. isExactly(x,
// false) therefore switches an on-by-default part off only when the key is explicitly false.
bool isExactly(const LuaVar& value, bool flag)
{
    return value.isBoolean() && value.isTrue() == flag;
}

// The value as text with the localised grouping symbol between digit groups, as put into the
// texts' placeholders.
utf8string grouped(int32_t value)
{
    return toGroupedString(value, getText(GROUPING_SYMBOL_TEXT));
}

std::shared_ptr<Modifier> delay(int32_t ms)
{
    return ModifierDelay::makeShared(ms);
}

// Entry 1 of a scale list, or 1.0 without the list.
float firstScale(const LuaVar& scales)
{
    return scales.isTable() ? scales[1].toFloat() : 1.0f;
}

// One colour per font layer from the set (entry i + 1 for layer i); missing ones are white.
void applyLayerColors(Label& label, const LuaVar& colorSet)
{
    const std::shared_ptr<Font>& font = label.getFont();
    const int32_t layers = font ? font->getLayerCount() : 0;
    // Layers the font lacks take no colour, and entries past the font's layer count are never
    // read.
    for (int32_t i = 0; i < layers; ++i) {
        Color color = Color::WHITE;
        if (colorSet.isTable())
            color.loadDescription(colorSet[i + 1].toLuaVar());
        color.toColor32();
        label.setLayerColor(color, i);
    }
}

// The entry the counter points at, clamped into the list; the counter moves on to the next.
std::shared_ptr<Modifier> makeSoundStep(const LuaVar& sounds, int32_t* counter)
{
    // An empty or non-table list still counts as one entry, which keeps the clamp range valid.
    // With three sounds and the counter at 5, entry 3 plays and the counter becomes 6; without a
    // counter entry 1 always plays.
    const int32_t count = std::max(1, sounds.countEntries());
    int32_t entry = 1;
    if (counter) {
        entry = std::clamp(*counter, 1, count);
        ++*counter;
    }
    utf8string name;
    sounds[entry].toLuaVar().tryGetString(name);
    return makeModifierSound(name, 1.0f, 0.0f, 1.0f, 0);
}

// The width of the label's own laid-out text.
float textBoundsWidth(const Label& label)
{
    return label.getQuad() ? label.getQuad()->getBounds().width : 0.0f;
}

// A side label of the floater: its font, unrounded, anchored; its table sets it up after this.
SmartPtr<Label> makeSideLabel(const Label& floater, int32_t anchorType)
{
    SmartPtr<Label> label(new Label());
    label->setRoundPos(false);
    label->setFont(floater.getFont());
    label->setAnchorType(anchorType);
    return label;
}

} // namespace

// Starts at twice the size; the Y scale left after setup is the height createFloater's pop grows
// the label to.
BonusFloater::BonusFloater(CorLevel* owner) : level(owner)
{
    bonusScores.reserve(100);
    setScaleX(2.0f);
    setScaleY(2.0f);
}

BonusFloater::~BonusFloater()
{
    extraLabel.release();
    bonusLabel.release();
}

CorLevel* BonusFloater::getLevel() const
{
    return level.peek();
}

std::shared_ptr<Modifier> BonusFloater::buildFromLua(FloaterSequence* sequence, const LuaVar& description,
                                                     const std::shared_ptr<Modifier>& start, int32_t* soundCounter)
{
    // A bonusScores list wins over a single bonusScore, and the single one counts only when
    // present and not false.
    NXVector<int32_t> amounts;
    const LuaVar list = description.isTable() ? description["bonusScores"].toLuaVar() : LuaVar();
    if (list.isTable()) {
        for (const auto& entry : list)
            amounts.push_back(entry.value.toInt());
    } else if (description.isTable()) {
        const LuaVar single = description["bonusScore"].toLuaVar();
        if (isGiven(single))
            amounts.push_back(single.toInt());
    }
    const int32_t points = readInt(description, "score", 0);
    const int32_t extraValue = readInt(description, "extraLabelValue", -1);
    const int32_t tailEffect = readInt(description, "tailEffectIdx", -1);
    const int32_t tag = readInt(description, "tag", 0);
    // The sequence gets a counted reference to this floater under the tag before any step is
    // scheduled.
    if (sequence)
        sequence->addFloater(SmartPtr<BonusFloater>(this), tag);
    return createFloater(description, start, points, amounts, soundCounter, extraValue, tailEffect);
}

std::shared_ptr<Modifier> BonusFloater::createFloater(const LuaVar& description, const std::shared_ptr<Modifier>& start,
                                                      int32_t points, const NXVector<int32_t>& amounts,
                                                      int32_t* soundCounter, int32_t extraLabelValue,
                                                      int32_t tailEffectIdx)
{
    utf8string kind("score");
    if (description.isTable())
        description.readString("target", kind);
    // Only the last bonus amount is added to the score: for score 50 and bonusScores {10, 20, 30}
    // the credited amount is 80. The sum saturates instead of overflowing.
    score = points;
    bonusScores = amounts;
    const int32_t last = bonusScores.empty() ? 0 : bonusScores.back();
    const bool silver = description.isTable() && isExactly(description["silver"].toLuaVar(), true);
    const int32_t credited = saturateToInt(static_cast<int64_t>(score) + last);

    // Crediting happens when the floater is built, not when it shows; kinds other than score and
    // heart credit nothing here.
    if (kind == "score") {
        if (CorLevel* owner = getLevel()) {
            // A silver floater also collects the same amount as silver coins.
            owner->addScore(credited);
            if (silver)
                owner->collectSilverCoins(credited);
        }
    } else if (kind == "heart") {
        // The hearts are won as their floater is made, one pending step each for the HUD to show as
        // they land: the evaluation reads the total, so a heart left unscheduled here would show on
        // the HUD and never count for the profile's golden heart.
        if (CorLevel* owner = getLevel())
            owner->hearts.changeInSteps(credited);
    }

    // The description's own anchor, pivot and font keys come after these and win.
    setRoundPos(false);
    setAnchorType(AnchorPoint::CENTER);
    setPivotType(AnchorPoint::BOTTOM);
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    utf8string fontName;
    global("FloaterSequence_font").tryGetString(fontName);
    if (resources)
        setFont(resources->getFont(fontName));
    if (description.isTable())
        setup(description);
    // Lays out the description's text; the side labels below are offset by half of this label's
    // text width.
    layoutText();

    // An explicit fontColor wins; otherwise the fontColors entry at the tail effect index is used,
    // and a missing set leaves every layer white.
    LuaVar colorSet = description.isTable() ? description["fontColor"].toLuaVar() : LuaVar();
    if (!isGiven(colorSet)) {
        const LuaVar sets = description.isTable() ? description["fontColors"].toLuaVar() : LuaVar();
        colorSet = sets.isTable() ? sets[tailEffectIdx].toLuaVar() : LuaVar();
    }
    applyLayerColors(*this, colorSet);
    // The label's text works as a format; the grouped score goes into its first placeholder.
    setText(formatContentText(getText(), {grouped(score)}));

    const WeakRef<BonusFloater> self(this);
    const auto markStarted = [self] {
        if (SmartPtr<BonusFloater> floater = self.lock())
            floater->setStarted(true);
    };

    // The floater's start.
    const std::shared_ptr<Modifier> floaterStart = start->add(delay(readInt(description, "delayBeforeFloaterStarts", 0)));

    const LuaVar doScale = description.isTable() ? description["doScale"].toLuaVar() : LuaVar();
    // Scaling is on unless doScale is explicitly false. The label starts flat, markStarted fires
    // as the pop begins, and it grows to boing entry 1 times its height. Each boing entry then
    // gets an equal share of boingDuration: with height 2, boingScales {1.2, 0.9, 1.0} and 500 ms,
    // the label scales up to 2.4 in 120 ms, then takes 166 ms each for 2.4 to 2.4, 2.4 to 1.8 and
    // 1.8 to 2.0.
    if (!isExactly(doScale, false)) {
        const std::shared_ptr<Modifier> popStart =
            floaterStart->add(delay(readInt(description, "delayBeforeScaleBegins", 0)));
        popStart->add(makeModifierFunction(markStarted));
        const float height = getScale().y;
        setScaleY(0.0f);
        const LuaVar boing = description.isTable() ? description["boingScales"].toLuaVar() : LuaVar();
        float previous = firstScale(boing) * height;
        std::shared_ptr<Modifier> cursor =
            popStart->add(makeModifierScaleY(this, readInt(description, "scaleUpDuration", 120), LINEAR, previous));
        if (boing.isTable()) {
            const int32_t entries = boing.countEntries();
            // A boing table without entries gives a zero step and no loop passes, so the division
            // is never by zero.
            const int32_t step = entries > 0 ? readInt(description, "boingDuration", 500) / entries : 0;
            for (int32_t i = 1; i <= entries; ++i) {
                const float next = boing[i].toFloat() * height;
                cursor = cursor->add(makeModifierScaleYFromTo(this, step, LINEAR, previous, next));
                previous = next;
            }
        }
    } else {
        // Without scaling, the floater counts as started as soon as its start delay is over.
        floaterStart->add(makeModifierFunction(markStarted));
    }

    const LuaVar extraText = description.isTable() ? description["extraText"].toLuaVar() : LuaVar();
    if (isGiven(extraText)) {
        // Anchored on its right edge and moved left by half this label's text width, so it ends
        // where the floater's text begins.
        SmartPtr<Label> extra = makeSideLabel(*this, AnchorPoint::RIGHT);
        extra->setup(extraText);
        extra->layoutText();
        extra->setX(extra->getX() - textBoundsWidth(*this) * 0.5f);
        addChild(extra.get());
        const LuaVar own = extraText.isTable() ? extraText["fontColor"].toLuaVar() : LuaVar();
        // The extra text's own fontColor wins over the floater's colour set.
        applyLayerColors(*extra, isGiven(own) ? own : colorSet);
        extra->setText(formatContentText(extra->getText(), {grouped(extraLabelValue)}));
        extraLabel.reset(extra.get());
    }

    int32_t perItem = 0;
    const LuaVar bonus = description.isTable() ? description["bonus"].toLuaVar() : LuaVar();
    // The bonus label needs both a bonus table and at least one amount; perItem stays 0 otherwise.
    if (bonus.isTable() && !bonusScores.empty()) {
        perItem = readInt(description, "nextFloaterDelayPerBonusItem", 0);
        SmartPtr<Label> label = makeSideLabel(*this, AnchorPoint::LEFT);
        label->setPivotXY(16.0f, 28.0f);
        label->setup(bonus);
        label->layoutText();
        label->setX(label->getX() + textBoundsWidth(*this) * 0.5f);
        addChild(label.get());
        const LuaVar own = bonus["fontColor"].toLuaVar();
        applyLayerColors(*label, isGiven(own) ? own : colorSet);
        bonusLabel.reset(label.get());
        const utf8string format = label->getText();
        // The first amount shows at once; popBonusLabel swaps in later ones as each pop starts.
        label->setText(formatContentText(format, {grouped(bonusScores[0])}));
        if (!isExactly(bonus["doScale"].toLuaVar(), false))
            popBonusLabel(*label, bonus, format, floaterStart, perItem, soundCounter);
    }
    // Delays the coin jump, sounds, fade and next floater by the time the bonus pops take: 3
    // amounts at 150 ms per item push each of them back 450 ms.
    const int32_t extra = bonusScores.size() * perItem;

    const LuaVar coinJump = description.isTable() ? description["coinJump"].toLuaVar() : LuaVar();
    // No coin flies for a zero or negative credited amount.
    if (isGiven(coinJump) && credited > 0) {
        // The jump hangs on the step that launches it, finished and in the tree as it runs. The
        // caller's start point will not do: for every floater but a sequence's first it is a step
        // of an earlier chain, long run and gone from the tree by then.
        const auto launchStep = std::make_shared<std::weak_ptr<Modifier>>();
        // The launch step can only hold itself weakly, and it is stored into launchStep after it
        // is made; a strong capture would keep the step alive through its own function.
        const std::shared_ptr<Modifier> launch =
            makeModifierFunction([self, launchStep, coinJump, tailEffectIdx, kind, silver] {
                SmartPtr<BonusFloater> floater = self.lock();
                const std::shared_ptr<Modifier> from = launchStep->lock();
                if (floater && from)
                    floater->startCoinJump(from, coinJump, tailEffectIdx, kind, silver);
            });
        *launchStep = launch;
        // Defaults to 300 ms after the floater's start, plus the bonus pops' time.
        floaterStart->add(delay(readInt(coinJump, "delay", 300) + extra))->add(launch);
    }

    const LuaVar sounds = description.isTable() ? description["sounds"].toLuaVar() : LuaVar();
    // Defaults to 220 ms after the floater's start, plus the bonus pops' time; the shared counter
    // picks the entry.
    if (isGiven(sounds))
        floaterStart->add(delay(readInt(description, "soundDelay", 220) + extra))->add(makeSoundStep(sounds, soundCounter));

    // The fade hangs on the caller's start point: a later floater start does not move it.
    start->add(delay(readInt(description, "delayBeforeFadeOut", 1600) + extra))
        ->add(makeModifierAlpha(this, readInt(description, "fadeOutDuration", 600), LINEAR, 0.0f))
        ->add(delay(globalInt("FloaterSequence_removeDelay")))
        ->add(makeModifierFunction([self] {
            if (SmartPtr<BonusFloater> floater = self.lock())
                markReadyForRemove(floater.get());
        }));

    // The next floater starts delayBeforeNextFloater (300 ms by default) plus the bonus pops' time
    // after this one's start.
    return floaterStart->add(delay(readInt(description, "delayBeforeNextFloater", 300) + extra));
}

// Each amount gets its own pop, hung in parallel on floaterStart and offset by wait, which grows
// by perItem per amount. Amount i pops to (1 + i * extraScalePerBonus) times the label's height:
// with the default 0.2, the third amount reaches 1.4 times the height.
void BonusFloater::popBonusLabel(Label& label, const LuaVar& bonus, const utf8string& format,
                                 const std::shared_ptr<Modifier>& floaterStart, int32_t perItem, int32_t* soundCounter)
{
    const float height = label.getScale().y;
    label.setScale({0.0f, 0.0f});
    int32_t wait = readInt(bonus, "delayBeforeScaleBegins", 0);
    const float growth = readFloat(bonus, "extraScalePerBonus", 0.2f);
    const LuaVar boing = bonus["boingScales"].toLuaVar();
    const LuaVar sounds = bonus["sounds"].toLuaVar();
    const WeakRef<Label> target(&label);
    // The label is flat until the first pop, and each later pop starts again from boing entry 1
    // times its own, larger size.
    for (int32_t i = 0; i < bonusScores.size(); ++i) {
        const float size = (1.0f + static_cast<float>(i) * growth) * height;
        const std::shared_ptr<Modifier> popStart = floaterStart->add(delay(wait));
        // Amount 0's text was set by the caller; later amounts replace the text as their pop
        // starts.
        if (i > 0) {
            const utf8string text = formatContentText(format, {grouped(bonusScores[i])});
            popStart->add(makeModifierFunction([target, text] {
                if (SmartPtr<Label> shown = target.lock())
                    shown->setText(text);
            }));
        }
        // Each pop's sound is timed from floaterStart, soundDelay after that pop's wait.
        if (isGiven(sounds))
            floaterStart->add(delay(readInt(bonus, "soundDelay", 0) + wait))->add(makeSoundStep(sounds, soundCounter));
        float previous = firstScale(boing) * size;
        std::shared_ptr<Modifier> cursor =
            popStart->add(makeModifierScale(&label, readInt(bonus, "scaleUpDuration", 220), LINEAR, previous));
        if (boing.isTable()) {
            const int32_t entries = boing.countEntries();
            const int32_t step = entries > 0 ? readInt(bonus, "boingDuration", 1000) / entries : 0;
            for (int32_t k = 1; k <= entries; ++k) {
                const float next = boing[k].toFloat() * size;
                cursor = cursor->add(makeModifierScaleUniformFromTo(&label, step, LINEAR, previous, next));
                previous = next;
            }
        }
        wait += perItem;
    }
}

// A single tailEffect string wins; otherwise the tailEffects entry at the index, clamped into the
// list, so -1 picks entry 1. A coinJump that is not a table leaves the name unset.
utf8string BonusFloater::tailEffectName(const LuaVar& coinJump, int32_t tailEffectIdx)
{
    utf8string emitter;
    if (!coinJump.isTable() || coinJump["tailEffect"].toLuaVar().tryGetString(emitter))
        return emitter;
    const LuaVar list = coinJump["tailEffects"].toLuaVar();
    if (list.isTable())
        list[std::clamp(tailEffectIdx, 1, std::max(1, list.countEntries()))].toLuaVar().tryGetString(emitter);
    return emitter;
}

void BonusFloater::startCoinJump(const std::shared_ptr<Modifier>& start, const LuaVar& coinJump, int32_t tailEffectIdx,
                                 const utf8string& kind, bool silver)
{
    // Nothing is scheduled without a step to hang the flight on.
    if (!start)
        return;
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    utf8string libraryName;
    global("FloaterSequence_effectLibrary").tryGetString(libraryName);
    utf8string startEffect("deliver_bonus_start");
    if (coinJump.isTable())
        coinJump.readString("startEffect", startEffect);
    const LuaVar flight = coinJump.isTable() ? coinJump["setup"].toLuaVar() : LuaVar();
    // Every flight setting defaults to 0 when absent.
    const float minHeight = readFloat(flight, "minHeight", 0.0f);
    const float maxHeight = readFloat(flight, "maxHeight", 0.0f);
    const int32_t duration = readInt(flight, "duration", 0);
    const int32_t scaleUp = readInt(flight, "scaleUpDuration", 0);
    const int32_t scaleDown = readInt(flight, "scaleDownDuration", 0);
    const float startScale = readFloat(flight, "startScale", 0.0f);
    const float midScale = readFloat(flight, "midScale", 0.0f);
    const float endScale = readFloat(flight, "endScale", 0.0f);
    const int32_t frameTime = readInt(flight, "theFrameTime", 0);

    CorLevel* owner = getLevel();
    // Hearts fly to the level's heart target, everything else to its score target; the coin and
    // trail go into that target's parent.
    GameNode* target = owner ? (kind == "heart" ? owner->getHeartTarget() : owner->getScoreTarget()) : nullptr;
    GameNode* container = target ? target->getParent() : nullptr;
    const SmartPtr<Label> bonus = bonusLabel.lock();
    // The coin leaves from the bonus label while it still exists, otherwise from this floater.
    Sprite* source = bonus ? static_cast<Sprite*>(bonus.get()) : this;

    PointF offset;
    if (coinJump.isTable())
        fieldToVector2(coinJump["startOffset"], offset);
    const PointF from = source->getScreenCenter() + offset;
    const std::shared_ptr<Random> random = getRandom();
    const float r = random ? random->nextFloat(0.0f, 1.0f) : 0.0f;
    // A random lift between minHeight and maxHeight, negated: with 100 and 200 and r = 0.25, arc
    // is -125.
    const float arc = -(minHeight + r * (maxHeight - minHeight));

    // The path rises by the arc from the start and falls by it onto the target: y leaves the
    // straight line by 2 * arc * f * (1 - f).
    const auto flightOf = [&](GameNode* node) {
        return makeModifierFollow(node, target, from, {0.0f, arc}, {0.0f, 0.0f}, {0.0f, arc}, duration, LINEAR);
    };

    SmartPtr<Sprite> coin(new Sprite(nullptr, from.x, from.y));
    coin->setAnchorType(AnchorPoint::CENTER);
    if (coinJump.isTable())
        coin->setup(coinJump);
    // The coin's own description is applied first; startScale then overrides whatever scale it
    // set.
    coin->setUniformScale(startScale);
    start->add(makeModifierFrame(coin.get(), frameTime, -1, ModifierFrame::FORWARD, false));

    const std::shared_ptr<Modifier> coinFlight = start->add(flightOf(coin.get()));
    // For a heart, the level checks the golden heart once the coin's flight ends.
    if (kind == "heart" && owner) {
        const WeakRef<CorLevel> level(owner);
        coinFlight->add(makeModifierFunction([level] {
            if (SmartPtr<CorLevel> arrived = level.lock())
                arrived->checkGoldenHeart();
        }));
    }
    // Grows to midScale, holds, then shrinks to endScale so that the shrinking ends with the
    // flight: a duration of 800 with 200 up and 200 down holds for 400 ms.
    const std::shared_ptr<Modifier> grown = start->add(makeModifierScale(coin.get(), scaleUp, LINEAR, midScale));
    std::shared_ptr<Modifier> tail = grown->add(delay(duration - scaleUp - scaleDown))
                                         ->add(makeModifierScale(coin.get(), scaleDown, LINEAR, endScale));

    SmartPtr<ParticleEffect> trail;
    // The particle trail and start burst are left out when the isPhone global is true.
    if (!global("isPhone").isTrue()) {
        const std::shared_ptr<ParticleLibrary> library =
            resources ? resources->getParticleLibrary(libraryName) : std::shared_ptr<ParticleLibrary>();
        trail = SmartPtr<ParticleEffect>(new ParticleEffect(library, tailEffectName(coinJump, tailEffectIdx)));
        ParticleEffect::setEmitterPosition(trail.get(), from.x, from.y, true, true);

        const Point_t<float> centre = source->getLocalCenter();
        start->add(makeModifierParticles(source, library, startEffect, centre.x, centre.y, 2.0f));
        const std::shared_ptr<ModifierFollow> trailFlight = flightOf(trail.get());
        // The emitter travels, not the node: particles already out stay where they were let go.
        trailFlight->locationSetter = &ParticleEffect::setEmitterPosition;
        start->add(trailFlight);
        const WeakRef<ParticleEffect> weakTrail(trail.get());
        // Runs at launch, restarting the trail before the emitter starts moving.
        start->add(makeModifierFunction([weakTrail] {
            if (SmartPtr<ParticleEffect> effect = weakTrail.lock())
                effect->reset();
        }));
        // The emitter stops when the coin finishes shrinking.
        tail = tail->add(makeModifierFunction([weakTrail] {
            if (SmartPtr<ParticleEffect> effect = weakTrail.lock())
                effect->setEmitterEnabled(false);
        }));
    }
    const WeakRef<Sprite> weakCoin(coin.get());
    // The coin is hidden when the scaling ends and marked for removal 4 seconds later.
    tail->add(makeModifierVisible(coin.get(), false))->add(delay(4000))->add(makeModifierFunction([weakCoin] {
        if (SmartPtr<Sprite> done = weakCoin.lock())
            markReadyForRemove(done.get());
    }));
    // Without a target's parent the coin and trail are never added to the scene.
    if (container) {
        if (trail)
            container->addChild(trail.get());
        container->addChild(coin.get());
    }

    // The shown counters start 100 ms before the landing and take the whole amount within 200 ms.
    // In the steps the level counted the amount in (one per point up to a bound).
    const int32_t total = saturateToInt(static_cast<int64_t>(score) + (bonusScores.empty() ? 0 : bonusScores.back()));
    // Counters are fed only for positive score or heart amounts with a level to feed.
    if (total <= 0 || !owner || (kind != "score" && kind != "heart"))
        return;
    const WeakRef<CorLevel> level(owner);
    const NXVector<int32_t> steps = ClampedCounter::stepsOf(total);
    const int32_t count = static_cast<int32_t>(steps.size());
    for (int32_t i = 0; i < count; ++i) {
        const int32_t step = steps[size_t(i)];
        // Steps spread evenly from 100 ms before the landing: with an 800 ms flight and 4 steps
        // they are due at 700, 750, 800 and 850 ms.
        const std::shared_ptr<Modifier> due = start->add(delay(duration - 100 + (200 * i) / count));
        // A heart step reports its arrival to the level and skips the score counters.
        if (kind == "heart") {
            due->add(makeModifierFunction([level, step] {
                if (SmartPtr<CorLevel> counting = level.lock())
                    counting->onHeartFloaterArrived(step);
            }));
            continue;
        }
        const std::shared_ptr<Modifier> counted = due->add(makeModifierFunction([level, step] {
            if (SmartPtr<CorLevel> counting = level.lock())
                counting->addShownScore(step);
        }));
        // For silver, each score step is followed by the same step added to the shown silver
        // coins.
        if (silver)
            counted->add(makeModifierFunction([level, step] {
                if (SmartPtr<CorLevel> counting = level.lock())
                    counting->addShownSilverCoins(step);
            }));
    }
}
