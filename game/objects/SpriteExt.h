#pragma once
// The level sprite: everything placed in a level stands on it. To the engine sprite it adds a position
// of its own that the node follows, depth order by floor among the children of the level's game layer,
// an overhead sprite shown above it, floater and hint points, a hit test that scripts may replace,
// appearances and animation entries, and the upgrade display state the level reads.

#include "engine/app/NXVector.h"
#include "engine/render/Geometry.h"
#include "engine/scene/RefCount.h"
#include "engine/scene/Sprite.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/Animation.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace NX2 {
class Image;
class Modifier;
class ModifierGroup;
class ParticleEffect;
} // namespace NX2

// One appearance trait ({"base", "idle"}, {"gender", "f"}) with the worth that orders lookups.
struct AppearanceEntry {
    NX2::utf8string id;
    NX2::utf8string value;
    uint32_t worth = 0;
};

// One part of a resource name, with the worth that orders the parts (the same meaning as an
// appearance's: the mandatory bit and a weight).
struct AnimationCandidate {
    NX2::utf8string name;
    uint32_t worth = 0;
};

// The parts of one animation request, and whether the automatic flip has looked at them yet.
struct CandidateList {
    enum FlipState : int32_t { NOT_FLIPPED = 0, FLIPPED = 1, NOT_EVALUATED = 2 };
    std::vector<AnimationCandidate> items;
    int32_t flipState = NOT_EVALUATED;
};

// One search result kept by a sprite: the names of a sorted request and what they resolved to.
struct AnimationResolution {
    std::vector<NX2::utf8string> names;
    NX2::utf8string chosenName;
    bool exact = false;
};

// A running timed factor or amount: the tuning key it changes, what it contributed, its time left.
struct TimedValue {
    NX2::utf8string key;
    float value = 0.0f;
    int32_t timeLeft = 0;
};
// Kept in the order the records were added, so that a run repeats the same way.
using TimedValues = std::vector<std::pair<NX2::utf8string, TimedValue>>;

class SpriteExt : public NX2::Sprite {
public:
    using SpriteExtFactory = NX2::NodeFactoryOf<SpriteExt>;

    // Pop modes of the overhead sprite, by their script names "never", "always" and "if_new".
    enum PopMode : int32_t { POP_NEVER = 0, POP_ALWAYS = 1, POP_IF_NEW = 2 };
    // The flag word's bit for an overhead offset whose y was set on purpose.
    static constexpr uint32_t OVERHEAD_OFFSET_Y_SET = 0x20;
    // The mandatory flag of the "base" appearance and its worth.
    static constexpr uint32_t BASE_APPEARANCE_WORTH = 0x40001000;
    // The overhead of a replaced one pops in after the old one has gone.
    static constexpr int32_t OVERHEAD_POP_DELAY = 280;
    // Appearance and candidate worths: the mandatory flag, the requested name's worth, a "high" trait.
    static constexpr uint32_t MANDATORY = 0x40000000;
    static constexpr uint32_t ANIMATION_NAME_WORTH = 0x40000200;
    static constexpr uint32_t HIGH_WORTH = 0x2000;

    SpriteExt();
    SpriteExt(const std::shared_ptr<NX2::Image>& image, float x, float y);
    SpriteExt(const SpriteExt& other);
    ~SpriteExt() override;

    // Declares "Sprite" first when missing, then "SpriteExt" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The sprite keys, then the level sprite's own.
    void setup(const NX2::LuaVar& description) override;

    // ---- node operations
    void setX(float x) override;
    void setY(float y) override;
    bool isInside(float x, float y) const override;
    NX2::GameNode* addChild(NX2::GameNode* child) override;
    void setObsolete(bool obsolete) override;
    void setVisible(bool visible) override;
    void tick(int ms) override;
    // The body, then the overlay images of the current animation.
    void draw(NX2::Graphics& graphics) override;
    void setFrame(int32_t frame) override;
    void setImage(const std::shared_ptr<NX2::Image>& image) override;
    void setAlpha(float alpha) override;
    void setAnchorType(int32_t type) override;
    void setAnchor(const NX2::AnchorPoint& anchor) override;
    void setAnchorXY(float x, float y) override;

    // ---- the level sprite's own operations, in the order subclasses know them
    virtual void setBaseAnimation(const NX2::utf8string& name);
    virtual NX2::utf8string getBaseAnimation();
    // A missing trait is added empty (worth 0) first.
    virtual NX2::utf8string getAppearance(const NX2::utf8string& id);
    // A null or zero worth keeps the stored one (0 for a new entry).
    virtual void setAppearance(const NX2::utf8string& id, const NX2::utf8string& value, const uint32_t* worth);
    virtual void removeAppearance(const NX2::utf8string& id);
    virtual bool isClickable() const { return false; }
    // 1 shows a shop preview (alpha 1), 2 hides it (alpha 0); anything else makes an ordinary object
    // again: the children go and the sprite is opaque. The state is kept as the display mode.
    virtual void setShowState(int32_t state);
    virtual void playAnimation(const NX2::utf8string& name, int32_t cycles, int32_t frameTime, int32_t whenFinished,
                               bool reversed);
    virtual void playAnimationEntry(const Animation& entry);
    virtual void replayCurrentAnimation();
    virtual void startAnimation(const Animation& entry, CandidateList candidates);
    // An alpha blink in the level's animation root (the current scene's without a level); the phase
    // times are those the blink modifier takes, in its order.
    virtual void blink(float startAlpha, float endAlpha, int32_t t1, int32_t t2, int32_t t3, int32_t t4, int32_t loops);
    virtual void blink(float startAlpha, float endAlpha, int32_t loops);
    virtual void blink(int32_t loops);
    virtual void blink();
    virtual void setOverheadPositionX(float x);
    virtual void setOverheadPositionY(float y);
    virtual void setOverheadParent(NX2::GameNode* node);
    virtual void setOverheadFrameTime(int32_t ms);
    virtual void createOverheadFromName(const NX2::utf8string& name, NX2::GameNode* parent,
                                        const NX2::utf8string& soundId, int32_t doPop);
    virtual void createOverheadFromImage(const std::shared_ptr<NX2::Image>& image, NX2::GameNode* parent,
                                         const NX2::utf8string& soundId, int32_t doPop);
    virtual void setOverhead(const NX2::SmartPtr<SpriteExt>& sprite, NX2::GameNode* parent,
                             const NX2::utf8string& soundId, int32_t doPop);
    virtual void removeOverhead(bool pop);
    virtual void setFloor(float floor);
    virtual float getFloor() const { return m_floor; }
    // The floor plus the y of the sprite's bottom edge in its parent's space.
    virtual float getWorldFloor() const;
    virtual void setWorldFloor(float worldFloor);
    virtual void setFloaterPositionX(float x) { m_floaterPosition.x = x; }
    virtual void setFloaterPositionY(float y) { m_floaterPosition.y = y; }
    // In the level's unscaled coordinates when a level is current, else on the screen.
    virtual NX2::Point_t<float> getFloaterPosition() const;
    virtual void updateAttachedSprites();
    // Called once the context holds the quad of one drawn image: the body, then each overlay.
    virtual void finishDraw(NX2::Graphics& graphics);
    virtual float calcValue(const NX2::utf8string& key, float defaultValue);
    virtual NX2::utf8string getShadowResource() const { return m_shadowResource; }
    virtual void setShadowResource(const NX2::utf8string& name);
    // The built-in hit test: the overhead, then the image frame's rectangle (no per-pixel test).
    virtual bool def_isInside(float x, float y) const;
    virtual void getAnimationCandidates(const NX2::utf8string& name, CandidateList& candidates);
    virtual NX2::utf8string chooseAnimationName(CandidateList candidates, const NX2::utf8string& section,
                                                bool& exact);
    virtual int32_t getAnimationFrameTime(const NX2::utf8string& name);
    // Copies the kept position into the node.
    virtual void applyPosition();
    virtual void updatePivot(int32_t) {}
    virtual void createShadow();
    virtual bool isShadowVisible() const;
    // Places the overhead sprite above this one.
    virtual void updateOverhead();
    virtual void calcSpriteObstructs() {}
    virtual NX2::SmartPtr<SpriteExt> createSpriteExt() const;

    // ---- appearances and animations
    // Every trait but "mood", "gender", "special" and "base" goes; nothing is played again.
    void removeAllAppearances();
    void playDefaultAnimation() { playAnimationEntry(m_defaultAnimationEntry); }
    // Whether a start with this name would find an image holding every mandatory part.
    bool canPlayAnimation(const NX2::utf8string& name);
    // Ends the current animation at once, as its whenFinished says.
    void finishCycleAnimation();
    // Fits the rest of the current animation into the duration.
    void matchFrameTimeTo(int32_t duration);
    NX2::utf8string calcSection() const { return m_defaultSection; }
    const NX2::utf8string& getAnimationFull() const { return m_animationFull; }
    const std::vector<std::shared_ptr<NX2::Image>>& getLayerImages() const { return m_layerImages; }
    const std::vector<AnimationResolution>& getResolutions() const { return m_resolutions; }
    int32_t getCycleHold() const { return m_cycleHold; }
    bool getAllowAutoHorizontalFlip() const { return m_allowAutoHorizontalFlip; }
    // A change plays the current animation again.
    void setAllowAutoHorizontalFlip(bool allow);

    // ---- shadow, effect, sounds
    void setShadowVisible(bool visible);
    void setShadowFloorOffset(float offset);
    float getShadowFloorOffset() const { return m_shadowFloorOffset; }
    // A library name, or a table naming one ("effectId", "section", "effectIdx", "effectName") or
    // describing the effect itself, with "effectAutoPlay", "effectRemoveOnFinish", "initialTime" and
    // "effectPos".
    void setEffect(const NX2::LuaVar& value);
    void startEffect();
    void stopEffect();
    void setEffectEnabled(bool enabled);
    // The script form of pop: the options table's delays and flags.
    std::shared_ptr<NX2::ModifierGroup> pop(const NX2::LuaVar& options);
    // Stops the sprite's loop, then loops the named sound under its name.
    void loopSample(const NX2::utf8string& name, float volume, float pan, float pitch);
    void stopLoopSample();
    const NX2::utf8string& getLoopSampleName() const { return m_loopSampleName; }

    // ---- tuning values
    // The value tables a script class may share become the sprite's own ("timedValueAdders" stays).
    void ownValueTables();
    // entry is {key = number}; a running id only gains time.
    void addTimedMultiplier(const NX2::utf8string& id, const NX2::LuaVar& entry, int32_t duration);
    void addTimedAdder(const NX2::utf8string& id, const NX2::LuaVar& entry, int32_t duration);
    bool hasTimedMultiplier(const NX2::utf8string& id) const;
    bool hasTimedAdder(const NX2::utf8string& id) const;
    int32_t getTimedMultiplierDuration(const NX2::utf8string& id) const;
    int32_t getTimedAdderDuration(const NX2::utf8string& id) const;

    // ---- placement
    // Moves the sprite among the game layer's children after its world floor changed by delta.
    void resortByFloor(float delta);
    // Moves s in front of the first sibling from start on whose world floor is larger than s's (or
    // equal, with beforeEquals); to the end when none is.
    static void placeByWorldFloor(SpriteExt* s, NX2::GameNode* start, bool beforeEquals);
    float getWorldX() const;
    float getWorldY() const;
    NX2::Point_t<float> getHintArrowPosition() const;
    NX2::Point_t<float> getHintDialogPosition() const;
    float getIsInsidePriority() const;
    // Takes a node away: at once when it cannot be seen anyway, else popping away (or hidden) first.
    static void dismissNode(NX2::GameNode* node, bool pop);
    // Plays a sound by name once, when there is a sound system to play it.
    static void playSample(const NX2::utf8string& name, float volume, float pan, float pitch);
    // Makes the node the first child, drawn behind the sprite's other children.
    void linkNodeUnderAtFront(NX2::GameNode* node);
    // The script form: a name, or a table {id | sprite, soundId, doPop, parent | showDuringStory}
    // whose fields may also stand at positions 1 to 4.
    void createOverheadFromScript(const NX2::LuaVar& description);

    const NX2::Point_t<float>& getPosition() const { return m_position; }
    bool isFixedFloor() const { return m_fixedFloor; }
    void setFixedFloor(bool fixed) { m_fixedFloor = fixed; }
    const NX2::SmartPtr<SpriteExt>& getOverhead() const { return m_overhead; }
    // Null once the node is gone.
    NX2::GameNode* getOverheadParent() const { return m_overheadParent.lock().get(); }
    const NX2::Point_t<float>& getOverheadPosition() const { return m_overheadPosition; }
    float getOverheadFloor() const { return m_overheadFloor; }
    void setOverheadFloor(float floor);
    int32_t getOverheadFrameTime() const { return m_overheadFrameTime; }
    const std::shared_ptr<NX2::Modifier>& getOverheadFrameModifier() const { return m_overheadFrameModifier; }
    const NX2::SmartPtr<SpriteExt>& getShadow() const { return m_shadow; }
    const NX2::SmartPtr<NX2::ParticleEffect>& getEffect() const { return m_effect; }
    void setHintArrowPosition(const NX2::Point_t<float>& point) { m_hintArrowPosition = point; }
    void setIsInsidePriority(float priority) { m_isInsidePriority = priority; }
    bool isLuaIsInsideEnabled() const { return m_luaIsInsideEnabled; }
    void setLuaIsInsideEnabled(bool enabled) { m_luaIsInsideEnabled = enabled; }
    const NX2::utf8string& getDefaultSection() const { return m_defaultSection; }
    void setDefaultSection(const NX2::utf8string& section) { m_defaultSection = section; }
    void setDefaultFrameTime(int32_t ms) { m_defaultAnimationEntry.frameTime = ms; }
    const NX2::utf8string& getIntroductionTextId() const { return m_introductionTextId; }
    // "none" stands for no text.
    void setIntroductionTextId(const NX2::utf8string& id);
    const Animation& getCurrentAnimationEntry() const { return m_currentAnimationEntry; }
    Animation& currentAnimationEntry() { return m_currentAnimationEntry; }
    const Animation& getDefaultAnimationEntry() const { return m_defaultAnimationEntry; }
    Animation& defaultAnimationEntry() { return m_defaultAnimationEntry; }
    const NX2::NXVector<AppearanceEntry>& getAppearances() const { return m_appearances; }
    int32_t getDisplayMode() const { return m_displayMode; }
    bool getChoiceMark() const { return m_choiceMark; }
    void setChoiceMark(bool mark) { m_choiceMark = mark; }
    bool isRetainFrame() const { return m_retainFrame; }
    void setRetainFrame(bool retain) { m_retainFrame = retain; }
    uint32_t getFlagWord() const { return m_flags; }

private:
    // Stores the trait; true when anything changed.
    bool storeAppearance(const NX2::utf8string& id, const NX2::utf8string& value, uint32_t worth);
    // After a change of traits: the current animation, else the default one, when it can play.
    void replayAfterAppearanceChange();
    static void removeEmptyCandidates(CandidateList& candidates);
    void autoFlipCandidates(CandidateList& candidates);
    bool resolveAnimation(CandidateList& candidates, NX2::utf8string& name, bool resourceSuffices, bool applyFlip);
    // Whether the section (the level's, else the resource manager's) holds a resource of that name.
    bool resourceExists(const NX2::utf8string& name, const NX2::utf8string& section) const;
    // The resource name with its section, as the resource manager takes it.
    static NX2::utf8string withSection(const NX2::utf8string& name, const NX2::utf8string& section);
    // Erases the first candidate named like the part of name after its last "_"; false when none is.
    static bool takeLayerCandidate(CandidateList& candidates, const NX2::utf8string& name);
    // The animation step of a tick.
    void stepAnimation(int32_t ms);
    int32_t lastFrame() const;
    void expireTimedValues(TimedValues& records, const char* table, bool multiply, int32_t ms);
    void addTimedValue(TimedValues& records, const char* table, bool multiply, const NX2::utf8string& id,
                       const NX2::LuaVar& entry, int32_t duration);
    // The sprite's named script table, made when missing.
    NX2::LuaVar valueTable(const char* name);

    NX2::Point_t<float> anchorOffset() const { return {getAnchor().x, getAnchor().y}; }
    NX2::Rectangle_t<float> quadBounds() const;
    // The game layer of the current level, when this sprite's parent is it.
    bool isInGameLayer() const;
    // Runs the anchor setter, then what follows from a moved anchor.
    template <typename Apply>
    void changeAnchor(Apply apply);

    NX2::SmartPtr<SpriteExt> m_shadow;
    uint32_t m_flags = 0;
    NX2::utf8string m_shadowResource;
    float m_shadowFloorOffset = 0.0f;
    NX2::SmartPtr<NX2::ParticleEffect> m_effect;
    NX2::Point_t<float> m_position;
    float m_floor = 0.0f;
    bool m_fixedFloor = false;
    NX2::Point_t<float> m_floaterPosition;
    NX2::SmartPtr<SpriteExt> m_overhead;
    std::shared_ptr<NX2::Modifier> m_overheadFrameModifier;
    // Not owned: a node that has gone counts as unset.
    NX2::WeakRef<NX2::GameNode> m_overheadParent;
    NX2::Point_t<float> m_overheadPosition;
    float m_overheadFloor = 0.0f;
    int32_t m_overheadFrameTime = 0;
    float m_isInsidePriority = 0.0f;
    // Cleared for good once the script table holds an "isInside" that cannot be called.
    mutable bool m_luaIsInsideEnabled = true;
    bool m_allowAutoHorizontalFlip = false;
    bool m_shadowVisible = true;
    bool m_retainFrame = false;
    NX2::NXVector<AppearanceEntry> m_appearances;
    NX2::utf8string m_defaultSection;
    NX2::utf8string m_animationFull;
    Animation m_currentAnimationEntry{NX2::utf8string(), 0, -1, Animation::STAY, false};
    int32_t m_frameElapsed = 0;
    Animation m_defaultAnimationEntry{NX2::utf8string(), 0, 100, Animation::STAY, false};
    NX2::Point_t<float> m_hintArrowPosition;
    NX2::Point_t<float> m_hintDialogPosition;
    int32_t m_cycleHold = 0;
    NX2::utf8string m_loopSampleName;
    NX2::utf8string m_introductionTextId;
    std::vector<std::shared_ptr<NX2::Image>> m_layerImages;
    std::vector<AnimationResolution> m_resolutions;
    TimedValues m_timedMultipliers;
    TimedValues m_timedAdders;
    // Read by the level's upgrade display: 0 an ordinary object, 1 a shown, 2 a hidden shop preview.
    int32_t m_displayMode = 0;
    // Set while the level's choice display marks the sprite.
    bool m_choiceMark = false;
};

// The pan of a sound played at the sprite: -0.85 at the screen's left edge to +0.85 at its right,
// 0 without a sprite.
float soundPanAt(const SpriteExt* sprite);
// Plays the named sound once at the sprite, panned by its screen x over the screen width.
void playSoundAtSprite(const SpriteExt* sprite, const NX2::utf8string& name, float volume, float pitch);
