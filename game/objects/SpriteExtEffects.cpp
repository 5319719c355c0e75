/*
 * Runs an extended sprite's per-frame upkeep and drawing, including overlay layer images aligned
 * to its own frame. It keeps a companion shadow sprite in a game layer that copies the sprite's
 * frame, placement, alpha and visibility. It attaches a particle effect configured from a script
 * value, and plays one-shot or single looping samples panned by screen position. It also keeps
 * difficulty-tuned values whose timed multipliers and adders are written into the sprite's script
 * table and taken back out as they expire. State is shared through luaTable's value tables and the
 * m_shadow, m_effect and m_loopSampleName members.
 */
#include "game/objects/SpriteExt.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Numeric.h"
#include "engine/media/ParticleEffect.h"
#include "engine/media/ParticleLibrary.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundManager.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/render/Graphics.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/ObjectFactory.h"
#include "game/feedback/Effects.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace NX2;

// ---- per-frame update and drawing ---------------------------------------------------------------------------

void SpriteExt::tick(int ms)
{
    // Each call subtracts the elapsed time from its records and takes at most one ended record
    // back out of its table. Multipliers are handled before adders.
    expireTimedValues(m_timedMultipliers, "timedValueMultipliers", true, ms);
    expireTimedValues(m_timedAdders, "timedValueAdders", false, ms);
    stepAnimation(ms);
    if (m_overhead) {
        const Level* level = Level::getLevelPtr();
        float alpha = 1.0f;
        // With no level, or outside a story, the overhead stays fully opaque. During a story it
        // follows the story fade unless its own script table sets showDuringStory.
        if (level && level->isStoryRunning() && !m_overhead->getLuaTable()["showDuringStory"].isTrue())
            alpha = level->getClockStoryFade();
        m_overhead->setAlpha(alpha);
    }
}

void SpriteExt::draw(Graphics& graphics)
{
    // The matrix is refreshed first so the state copied into graphics carries this frame's
    // transform; the overlays below reuse that copied state.
    updateMatrix();
    graphics.copyFrom(*this);
    finishDraw(graphics);
    // Overlays are measured against the sprite's own frame: without one there is nothing to align to.
    const std::shared_ptr<ImageFrame> own = getImageFrame();
    if (!own)
        return;
    for (const std::shared_ptr<Image>& layer : m_layerImages) {
        // Each layer image is asked for the same frame index the sprite shows; a layer without
        // that frame is skipped.
        const std::shared_ptr<ImageFrame> frame = layer->getFrame(getFrame());
        if (!frame)
            continue;
        // The overlay is centred horizontally and bottom-aligned. With own 100x80 and overlay
        // 61x50: dx = floor(19.5) = 19 and dy = 30.
        const float dx = std::floor(static_cast<float>(own->ow - frame->ow) * 0.5f);
        const float dy = static_cast<float>(own->oh - frame->oh);
        graphics.setImageFrame(frame);
        graphics.setQuadRect({dx, dy, static_cast<float>(frame->ow), static_cast<float>(frame->oh)});
        finishDraw(graphics);
    }
}

// Called once for the sprite itself and once per drawn overlay.
void SpriteExt::finishDraw(Graphics& graphics)
{
    graphics.draw();
}

// ---- shadow -------------------------------------------------------------------------------------------------

void SpriteExt::setShadowResource(const utf8string& name)
{
    // The shadow is rebuilt at once. An empty name lets createShadow ask the script hook or derive
    // a name from the animation.
    m_shadowResource = name;
    createShadow();
}

namespace {

const char SHADOW_SUFFIX[] = "_shadow";

bool endsWithShadow(const std::string& text)
{
    // sizeof counts the terminator, so the length compared is the seven characters of the suffix.
    const size_t length = sizeof(SHADOW_SUFFIX) - 1;
    return text.size() >= length && text.compare(text.size() - length, length, SHADOW_SUFFIX) == 0;
}

} // namespace

// The name is chosen in this order: m_shadowResource; then a string returned by the script's
// getShadowResource; then the full animation name plus "_shadow". A "name:section" form carries
// its own section. If no resource is found, any existing shadow is retired; otherwise the shadow
// is created once and refreshed on every call.
void SpriteExt::createShadow()
{
    std::string name = m_shadowResource.str();
    // derived turns false only when the hook supplied a string, even an empty one, which then
    // skips the animation-based default.
    bool derived = true;
    if (name.empty() && luaTable.isTable()) {
        const LuaVar hook = luaTable["getShadowResource"].toLuaVar();
        if (hook.isTrue()) {
            const LuaVar answer = hook.call(luaTable);
            if (answer.isString()) {
                name = answer.toString().str();
                derived = false;
            }
        }
    }
    bool shadowSuffix = false;
    if (derived && name.empty()) {
        // For the derived name, the fallback search below is enabled only when the animation name
        // itself already ends in "_shadow".
        name = m_animationFull.str() + SHADOW_SUFFIX;
        shadowSuffix = endsWithShadow(m_animationFull.str());
    } else {
        shadowSuffix = endsWithShadow(name);
    }
    utf8string section;
    // "hero_shadow:chars" splits into name "hero_shadow" and section "chars"; without a colon the
    // section comes from calcSection.
    const size_t colon = name.find(':');
    if (colon != std::string::npos) {
        section = utf8string(name.substr(colon + 1));
        name.resize(colon);
    } else {
        section = calcSection();
    }
    Level* level = Level::getLevelPtr();
    bool found = level && level->hasResource(utf8string(name), section);
    if (level && !found && shadowSuffix) {
        // "a_b_c_shadow" falls back to "a_b_shadow", then "a_shadow"; the sprite's own name is no shadow.
        std::string base = endsWithShadow(name) ? name.substr(0, name.size() - (sizeof(SHADOW_SUFFIX) - 1)) : name;
        // Each pass trims the last "_part" and tries again. The loop stops when no underscore is
        // left, or when the only one is at index 0, so the base never becomes empty.
        for (size_t cut = base.rfind('_'); cut != std::string::npos && cut != 0; cut = base.rfind('_')) {
            base.resize(cut);
            const std::string candidate = base + SHADOW_SUFFIX;
            if (level->hasResource(utf8string(candidate), section)) {
                name = candidate;
                found = utf8string(candidate) != m_animationFull;
                break;
            }
        }
    }
    // With no resource, an existing shadow is marked obsolete and released, so the sprite is left
    // without one.
    if (!found) {
        if (m_shadow) {
            m_shadow->setObsolete(true);
            m_shadow.reset();
        }
        return;
    }
    // The shadow goes into the level's game layer rather than under this sprite, which is why it
    // is placed with world coordinates below.
    if (!m_shadow) {
        m_shadow = createSpriteExt();
        m_shadow->setDefaultSection(section);
        m_shadow->defaultAnimationEntry().frameTime = m_defaultAnimationEntry.frameTime;
        m_shadow->setName(utf8string(getName().str() + " - Shadow"));
        if (Layer* layer = level->getGameLayer()) {
            layer->addChild(m_shadow.get());
            m_shadow->updateAttachedSprites();
        }
    }
    SpriteExt& shadow = *m_shadow;
    shadow.setBaseAnimation(utf8string(name));
    // The modulo keeps the index within the shadow's frames: sprite frame 7 with a four-frame
    // shadow gives 3.
    shadow.setFrame(getFrame() % shadow.getFrameCount());
    shadow.setAnchor(getAnchor());
    shadow.setPivot(getPivot());
    shadow.setAllowAutoHorizontalFlip(m_allowAutoHorizontalFlip);
    // The floor is the offset less the shadow quad's height: offset 10 and height 40 give -30.
    shadow.setFloor(m_shadowFloorOffset - shadow.quadBounds().height);
    shadow.setX(getWorldX());
    shadow.setY(getWorldY());
    shadow.setAlpha(getFullColor().alpha);
    shadow.setVisible(isShadowVisible());
}

bool SpriteExt::isShadowVisible() const
{
    return m_shadowVisible && isVisible();
}

void SpriteExt::setVisible(bool visible)
{
    Sprite::setVisible(visible);
    // Uses isShadowVisible, so a shadow switched off by setShadowVisible stays hidden even while
    // the sprite shows.
    if (m_shadow)
        m_shadow->setVisible(isShadowVisible());
}

void SpriteExt::setShadowVisible(bool visible)
{
    m_shadowVisible = visible;
    if (m_shadow)
        m_shadow->setShadowVisible(visible);
}

void SpriteExt::setShadowFloorOffset(float offset)
{
    // An unchanged offset returns early and skips recomputing the shadow's floor.
    if (offset == m_shadowFloorOffset)
        return;
    m_shadowFloorOffset = offset;
    if (m_shadow)
        m_shadow->setFloor(offset - m_shadow->quadBounds().height);
}

void SpriteExt::setAlpha(float alpha)
{
    Sprite::setAlpha(alpha);
    if (m_shadow)
        m_shadow->setAlpha(alpha);
}

SmartPtr<SpriteExt> SpriteExt::createSpriteExt() const
{
    // createShadow gets its shadow sprite from here.
    return SmartPtr<SpriteExt>(new SpriteExt());
}

// ---- particle effect ----------------------------------------------------------------------------------------

void SpriteExt::setEffect(const LuaVar& value)
{
    // The previous effect is retired before the value is read, so an unusable value leaves the
    // sprite with no effect.
    if (m_effect) {
        m_effect->setObsolete(true);
        m_effect.reset();
    }
    Application* app = Application::getInstance();
    // The value is either the id itself or a table holding it as effectId. A string id is looked
    // up as a particle library, and a table id is built by the object factory.
    const LuaVar id = value.isTable() ? value["effectId"].toLuaVar() : value;
    if (id.isString()) {
        ResourceManager* resources = app ? app->getResourceManager() : nullptr;
        utf8string libraryName = id.toString();
        utf8string section;
        // A section is appended as "library:section" before the library lookup.
        if (value.isTable() && value.readString("section", section))
            libraryName = utf8string(libraryName.str() + ":" + section.str());
        std::shared_ptr<ParticleLibrary> library = resources ? resources->getParticleLibrary(libraryName) : nullptr;
        if (!library)
            return;
        int32_t index = 0;
        utf8string emitterName;
        // The emitter is chosen in this order: effectIdx, then a non-empty effectName, then the
        // default emitter.
        if (value.isTable() && value.readInt("effectIdx", index))
            m_effect = SmartPtr<ParticleEffect>(new ParticleEffect(library, index));
        else if (value.isTable() && value.readString("effectName", emitterName) && !emitterName.empty())
            m_effect = SmartPtr<ParticleEffect>(new ParticleEffect(library, emitterName));
        else
            m_effect = SmartPtr<ParticleEffect>(new ParticleEffect(library, ParticleEffect::DEFAULT_EMITTER));
    } else if (id.isTable()) {
        ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
        if (factory)
            m_effect = SmartPtr<ParticleEffect>::dynamicCast(factory->create(id));
    }
    if (!m_effect)
        return;
    bool autoPlay = true;
    bool removeOnFinish = false;
    // A nil option keeps its default, and any other value counts by its truthiness. Without a
    // table, the effect auto-plays and is not removed when finished.
    if (value.isTable()) {
        const LuaVar play = value["effectAutoPlay"].toLuaVar();
        if (!play.isNil())
            autoPlay = play.isTrue();
        const LuaVar remove = value["effectRemoveOnFinish"].toLuaVar();
        if (!remove.isNil())
            removeOnFinish = remove.isTrue();
        int32_t initialTime = 0;
        if (value.readInt("initialTime", initialTime))
            m_effect->addInitialTime(initialTime);
        const LuaVar position = value["effectPos"].toLuaVar();
        if (position.isTable()) {
            const Point_t<float> point = luabind::point(position);
            m_effect->setLocation(point.x, point.y);
        }
    }
    // Without auto-play the effect is attached but idle until startEffect or
    // setEffectEnabled(true) resets it.
    if (autoPlay)
        m_effect->reset();
    m_effect->setRemoveWhenFinished(removeOnFinish);
    addChild(m_effect.get());
}

void SpriteExt::startEffect()
{
    if (m_effect)
        m_effect->reset();
}

void SpriteExt::stopEffect()
{
    if (m_effect)
        m_effect->stop();
}

void SpriteExt::setEffectEnabled(bool enabled)
{
    if (!m_effect)
        return;
    // Enabling restarts the effect only when it is not already playing, and re-attaches it if it
    // has no parent.
    if (enabled && !m_effect->isPlaying())
        m_effect->reset();
    if (!m_effect->getParent())
        addChild(m_effect.get());
    m_effect->setEmitterEnabled(enabled);
}

std::shared_ptr<ModifierGroup> SpriteExt::pop(const LuaVar& options)
{
    // These are the values used when options is not a table.
    int32_t delayBefore = 0;
    int32_t delayAfter = 0;
    bool remove = false;
    bool popIn = true;
    bool hide = false;
    bool popOut = false;
    if (options.isTable()) {
        options.readInt("delayBefore", delayBefore);
        options.readInt("delayAfter", delayAfter);
        options.readBool("remove", remove);
        options.readBool("popIn", popIn);
        options.readBool("hide", hide);
        options.readBool("popOut", popOut);
    }
    return Effects::pop(SmartPtr<GameNode>(this), delayBefore, delayAfter, remove, popIn, hide, popOut);
}

// ---- sounds -------------------------------------------------------------------------------------------------

namespace {

// Game units of the screen's width; the pan of a sound follows a sprite's x over it.
float screenWidth()
{
    Application* app = Application::getInstance();
    const GameWindow* window = app ? app->getGameWindow() : nullptr;
    // Falls back to 1024 units when there is no window or its width is not positive.
    return window && window->getUnitWidth() > 0.0f ? window->getUnitWidth() : 1024.0f;
}

// The resource manager when sound can be played at all.
ResourceManager* soundResources()
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    // Null when there is no application or resource manager, or when sound is unavailable; the
    // sample functions then do nothing.
    return resources && SoundManager::isSoundAvailable() ? resources : nullptr;
}

} // namespace

void SpriteExt::playSample(const utf8string& name, float volume, float pan, float pitch)
{
    ResourceManager* resources = soundResources();
    if (!resources)
        return;
    // A name with no sound resource is ignored; the first argument false plays the sound once.
    if (const std::shared_ptr<Sound> sound = resources->getSound(name))
        sound->play(false, volume, pan, pitch);
}

void SpriteExt::loopSample(const utf8string& name, float volume, float pan, float pitch)
{
    ResourceManager* resources = soundResources();
    if (!resources)
        return;
    // A sprite keeps at most one loop: the previous one is stopped first. The name is recorded
    // only when the sound exists.
    stopLoopSample();
    if (const std::shared_ptr<Sound> sound = resources->getSound(name)) {
        sound->loopByKey(name, volume, pan, pitch);
        m_loopSampleName = name;
    }
}

void SpriteExt::stopLoopSample()
{
    ResourceManager* resources = soundResources();
    if (!resources || m_loopSampleName.empty())
        return;
    if (const std::shared_ptr<Sound> sound = resources->getSound(m_loopSampleName))
        sound->stopByKey(m_loopSampleName);
    // The record is cleared even when the sound resource can no longer be found.
    m_loopSampleName = utf8string();
}

float soundPanAt(const SpriteExt* sprite)
{
    if (!sprite)
        return 0.0f;
    // x / width is clamped to [0, 1] and mapped to [-0.85, 0.85]. With width 1024 and x 256: 0.25
    // * 1.7 - 0.85 = -0.425. Off-screen x gives ±0.85, and a null sprite is centred.
    return std::clamp(sprite->getScreenX() / screenWidth(), 0.0f, 1.0f) * 1.7f - 0.85f;
}

void playSoundAtSprite(const SpriteExt* sprite, const utf8string& name, float volume, float pitch)
{
    SpriteExt::playSample(name, volume, soundPanAt(sprite), pitch);
}

// ---- tuning values ------------------------------------------------------------------------------------------

float SpriteExt::calcValue(const utf8string& key, float defaultValue)
{
    Level* level = Level::getLevelPtr();
    // The level resolves the key with this sprite as context; without a level the default is
    // returned.
    return level ? level->getDifficultyValue(key, defaultValue, this) : defaultValue;
}

void SpriteExt::ownValueTables()
{
    if (!luaTable.isTable())
        return;
    // "timedValueAdders" stays as it is: a class's table of it remains shared.
    for (const char* name : {"valueAdders", "valueMultipliers", "timedValueMultipliers"}) {
        const LuaVar table = luaTable[name].toLuaVar();
        if (table.isTable())
            luaTable[name] = table.clone(-1);
    }
}

LuaVar SpriteExt::valueTable(const char* name)
{
    // A missing or non-table entry is replaced by a new empty table stored under that name.
    LuaVar table = luaTable[name].toLuaVar();
    if (!table.isTable()) {
        table = luaTable.newTable();
        luaTable[name] = table;
    }
    return table;
}

namespace {

TimedValue* findRecord(TimedValues& records, const utf8string& id)
{
    // Linear search; the first record with a matching id wins.
    for (auto& record : records) {
        if (record.first == id)
            return &record.second;
    }
    return nullptr;
}

const TimedValue* findRecord(const TimedValues& records, const utf8string& id)
{
    return findRecord(const_cast<TimedValues&>(records), id);
}

} // namespace

void SpriteExt::addTimedValue(TimedValues& records, const char* tableName, bool multiply, const utf8string& id,
                              const LuaVar& entry, int32_t duration)
{
    if (!entry.isTable() || !luaTable.isTable())
        return;
    // Only the entry's first key/value pair is used, e.g. {speed = 1.5}; an empty table does
    // nothing.
    const LuaVar::iterator first = entry.begin();
    if (first == entry.end())
        return;
    const utf8string key = first.key.toString();
    const float value = first.value.toFloat();
    LuaVar table = valueTable(tableName);
    const LuaVar current = table[key].toLuaVar();
    TimedValue* record = findRecord(records, id);
    // There are three cases. An absent key gets the value written and a record stored, replacing
    // any record with this id. A present key with a known id only has that record's time extended,
    // and its value is left alone. A present key with a new id combines with the current value:
    // speed 2 with a new multiplier 1.5 becomes 3, or 3.5 as an adder.
    if (current.isNil()) {
        table[key] = value;
        if (record)
            *record = TimedValue{key, value, duration};
        else
            records.emplace_back(id, TimedValue{key, value, duration});
    } else if (record) {
        // The sum is formed in 64 bits and saturated, so repeated extensions stay within the int32
        // range.
        record->timeLeft = saturateToInt(static_cast<int64_t>(record->timeLeft) + duration);
    } else {
        records.emplace_back(id, TimedValue{key, value, duration});
        table[key] = multiply ? current.toNumber() * value : current.toNumber() + value;
    }
}

void SpriteExt::expireTimedValues(TimedValues& records, const char* tableName, bool multiply, int32_t ms)
{
    for (auto it = records.begin(); it != records.end(); ++it) {
        it->second.timeLeft = saturateToInt(static_cast<int64_t>(it->second.timeLeft) - ms);
        if (it->second.timeLeft > 0)
            continue;
        // The record is copied out before erase, because erase invalidates the iterator.
        const TimedValue ended = it->second;
        records.erase(it);
        const LuaVar table = luaTable.isTable() ? luaTable[tableName].toLuaVar() : LuaVar();
        const LuaVar current = table.isTable() ? table[ended.key].toLuaVar() : LuaVar();
        // Nothing to take the contribution out of: a script removed the entry.
        if (!current.isNumber())
            break;
        LuaTableRef slot = table[ended.key];
        if (multiply) {
            // The ended factor is divided out: current 3 with ended 1.5 leaves 2. A result within
            // 0.001 of 1 removes the entry entirely.
            const double rest = current.toNumber() / ended.value;
            if (ended.value == 0.0f || !std::isfinite(rest)) {
                // A factor of 0 cannot be divided out: what remains is the product of the others.
                bool any = false;
                double product = 1.0;
                for (const auto& other : records) {
                    if (other.second.key == ended.key) {
                        product *= other.second.value;
                        any = true;
                    }
                }
                if (any)
                    slot = product;
                else
                    slot.setNil();
            } else if (rest > 0.999 && rest < 1.001) {
                slot.setNil();
            } else {
                slot = rest;
            }
        } else {
            // Adders subtract their value: 5 less 2 leaves 3. A result at or below zero removes
            // the entry.
            const double rest = current.toNumber() - ended.value;
            if (rest <= 0.0)
                slot.setNil();
            else
                slot = rest;
        }
        // One record ends per table and tick: the ones behind it wait for the next tick.
        break;
    }
}

void SpriteExt::addTimedMultiplier(const utf8string& id, const LuaVar& entry, int32_t duration)
{
    addTimedValue(m_timedMultipliers, "timedValueMultipliers", true, id, entry, duration);
}

void SpriteExt::addTimedAdder(const utf8string& id, const LuaVar& entry, int32_t duration)
{
    addTimedValue(m_timedAdders, "timedValueAdders", false, id, entry, duration);
}

bool SpriteExt::hasTimedMultiplier(const utf8string& id) const
{
    return findRecord(m_timedMultipliers, id) != nullptr;
}

bool SpriteExt::hasTimedAdder(const utf8string& id) const
{
    return findRecord(m_timedAdders, id) != nullptr;
}

int32_t SpriteExt::getTimedMultiplierDuration(const utf8string& id) const
{
    // An unknown id reports 0 ms left.
    const TimedValue* record = findRecord(m_timedMultipliers, id);
    return record ? record->timeLeft : 0;
}

int32_t SpriteExt::getTimedAdderDuration(const utf8string& id) const
{
    const TimedValue* record = findRecord(m_timedAdders, id);
    return record ? record->timeLeft : 0;
}
