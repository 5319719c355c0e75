#pragma once
// The takeaway counter: a desk whose queue holds the customers who take their order away. It holds
// as many as its queue has spots; the player drags a waiting customer onto it, with a copy of the
// customer showing while it hovers. Each queue line has a bag on the counter's top, shown when the
// order of the customer in that line is delivered and faded out with sparkles when the customer's
// group leaves.

#include "engine/app/NXVector.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/objects/Desk.h"

#include <cstdint>

class CorCharacter;

class Counter : public Desk {
public:
    using CounterFactory = NX2::NodeFactoryOf<Counter>;

    // A bag's tag: shown, or not.
    static constexpr int TAG_BAG_SHOWN = 1;
    static constexpr int TAG_BAG_HIDDEN = 0;
    static constexpr int32_t BAG_FADE_MS = 850;
    static constexpr int32_t BAG_SPARKLES = 20;

    Counter();
    ~Counter() override;

    // Declares "Desk" first when missing, then "Counter" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The queue's lines, its spot count as capacity, then the bags the table names "bag1", "bag2",
    // ... up to the first that names no sprite of the level's game layer: invisible (alpha 0) and
    // placed relative to the counter. A counter without a queue does nothing.
    void onLevelInitialized() override;

    // ---- stations
    // Only the capacity decides, not the lock.
    bool canPlace(Character* character) override;
    // A customer's overhead goes; then the script's onPlaceCharacter.
    void onPlace(Character* character) override;
    // Clickable again, and the character gives up its queue spot.
    void onLeave(Character* character) override;
    // The station animation, then the character's overhead is placed anew.
    void onPlaceCharacter(Character* character) override;

    // ---- dragging a character onto the counter
    bool acceptsDrop(Object* object) override;
    void onMouseEnter(Object* object) override;
    void onMouseLeave(Object* object) override;
    bool onObjectDrop(Object* object) override;
    // The counter's own picture only: its occupants are not part of it.
    bool def_isInside(float x, float y) const override;

    // The bag of that queue line shows (again); another index does nothing.
    void showBag(int32_t line);
    // The bag of the line whose front spot this is fades out, when shown.
    void hideBagAtSpot(const QueueSpot* spot);
    // Every shown bag fades out.
    void setBagsInactive();

    const NX2::NXVector<NX2::SmartPtr<NX2::Sprite>>& getBags() const { return m_bags; }
    const NX2::SmartPtr<NX2::GameNode>& getBagNode() const { return m_bagNode; }
    const NX2::SmartPtr<CorCharacter>& getDropCopy() const { return m_dropCopy; }

private:
    // The counter's script canPlace, in method form.
    bool scriptCanPlace(Character* character);
    void callScript(const char* hook, Character* character);
    void fadeOutBag(NX2::Sprite* bag);
    void discardDropCopy();

    NX2::SmartPtr<CorCharacter> m_dropCopy;
    NX2::SmartPtr<NX2::GameNode> m_bagNode;
    NX2::NXVector<NX2::SmartPtr<NX2::Sprite>> m_bags;
};
