#pragma once
// The heroine, the player's character. Besides what every restaurant character has, her look
// follows her tray: while it holds products, her animations are looked up with the key "tray".

#include "engine/script/ObjectFactory.h"
#include "game/restaurant/CorCharacter.h"

class Hero : public CorCharacter {
public:
    using HeroFactory = NX2::NodeFactoryOf<Hero>;

    // The tray key's worth in the animation lookup.
    static constexpr uint32_t TRAY_WORTH = 64;

    Hero();
    Hero(const Hero& other);
    ~Hero() override;

    // Declares "CorCharacter" first when missing, then "Hero" on it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The restaurant character's tick, then the tray: a change between an empty and a filled tray
    // plays the current animation again.
    void tick(int ms) override;
    // The character's keys, then "tray" while she carries products, is not locked and the shift
    // has not finished.
    void getAnimationCandidates(const NX2::utf8string& name, CandidateList& candidates) override;
    // A copy that carries what she carries; its script class is "CorCharacter".
    NX2::SmartPtr<CorCharacter> clone() const override;

    bool isCarryingProducts() const { return m_carryingProducts; }

private:
    bool m_carryingProducts = false;
};
