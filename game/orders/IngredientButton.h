#pragma once
// The level object the heroine takes a product from. Its product goes through four states on a
// state timer (inactive, prepare, available, decay) with a script hook, a sound or a loop on each
// change; its stock refills one unit per restock interval; its frame can follow the highlight and
// the displayed stock, and it can vanish while that stock is empty. While the heroine is about to
// take from it, or still builds a compound with its ingredient, its product does not spoil. What
// taking a product means is the level scripts' business: the button only answers whether it can be
// clicked and throws copies of itself for them.

#include "engine/scene/RefCount.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/Timer.h"
#include "game/objects/Object.h"

#include <cstdint>
#include <memory>

namespace NX2 {
class GameNode;
class Modifier;
} // namespace NX2

class IngredientButton : public Object {
public:
    using IngredientButtonFactory = NX2::NodeFactoryOf<IngredientButton>;

    enum State : int32_t { INACTIVE = 0, PREPARE = 1, AVAILABLE = 2, DECAY = 3 };
    // The states by their script names, in state order.
    static const char* const STATE_NAMES[];
    // The widening of the large click area on each side.
    static constexpr float CLICK_MARGIN = 8.0f;
    // How far above the middle of its line a thrown copy's curve is pulled.
    static constexpr float THROW_ARC = -220.0f;

    IngredientButton();
    ~IngredientButton() override;

    // Declares "Object" first when missing, then "IngredientButton" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The object's setup, then the frame for the flags the description set.
    void setup(const NX2::LuaVar& description) override;

    void draw(NX2::Graphics& graphics) override;
    void tick(int ms) override;
    bool isClickable() const override;
    bool def_isInside(float x, float y) const override;
    void updateAppearance() override;

    // Enters the state: the entry hook hears fromTimer; playSounds allows its sound or loop.
    void setIngredientState(int32_t state, bool fromTimer, bool playSounds);
    // A state name, or {name, playSounds}; anything else changes nothing.
    void setIngredientStateFromScript(const NX2::LuaVar& value);
    // The stock, not its display.
    bool checkStock() const;
    // A step that shows n more stock, added to the modifier; null without a modifier.
    std::shared_ptr<NX2::Modifier> animateIncDisplayStock(int32_t n, const std::shared_ptr<NX2::Modifier>& modifier);

    // A copy of the source flies in an arc from where it is drawn to (x, y) in the space the target
    // parent is placed in (with reverse, from there to the source), growing back to its natural
    // size and turning upright, with a sound as it leaves and the arrival sound as it lands. The
    // answer is {mod = the last step, ing = the copy}; nil when the source has no parent and no
    // target parent is given.
    static NX2::LuaVar throwSpriteCopy(SpriteExt* source, float x, float y, NX2::GameNode* targetParent,
                                       bool reverse, std::shared_ptr<NX2::Modifier> modifier,
                                       const NX2::utf8string& arrivalSound);

    int32_t getState() const { return m_state; }
    const char* getStateName() const { return STATE_NAMES[m_state]; }
    Timer& getStateTimer() { return m_stateTimer; }
    Timer& getRestockTimer() { return m_restockTimer; }
    bool isIngredientOnTray() const { return m_ingredientOnTray; }
    bool isDisplayedStockEmpty() const;

    bool doButtonBehavior = true;
    bool matchStockFrame = false;
    bool hideWhenStockEmpty = false;
    bool hideStockIndicatorWhenEmpty = false;
    bool useLargeClickArea = true;
    int32_t nrOfTurnsAvailable = 1;
    int32_t nrOfTurnsActiveLeft = 1;

private:
    // A tuning value of the button in whole milliseconds.
    int32_t tuningDuration(const char* key);
    // Whether the work character's own queue holds an ingredient from this button.
    bool hasIngredientOnTray();
    void advanceState(int ms);
    void restock(int ms);
    // Calls the state hook whether or not the script class has it.
    void callStateHook(const char* hook, bool fromTimer);
    void playStateSound(const char* key, float volume, float pitch);

    Timer m_restockTimer;
    Timer m_stateTimer;
    int32_t m_state = AVAILABLE;
    bool m_ingredientOnTray = false;
};
