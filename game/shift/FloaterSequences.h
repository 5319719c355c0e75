#pragma once
// What a checkout and a delivery collect while they run, and the floaters they become when they
// end. A checkout record gathers each paying group's money and choice tip (one entry per group, in
// the order they first paid) and the register's bonus; a delivery record gathers, per group, the
// full-order and customer-chain bonuses a delivery earned. Playing a record makes one floater
// sequence in the level's fade layer; each floater credits its amount when it is made.

#include "engine/app/NXVector.h"
#include "engine/scene/RefCount.h"

#include <cstdint>
#include <memory>

namespace NX2 {
class GameNode;
class Modifier;
} // namespace NX2

class CorLevel;
class CustomerGroup;
class SpriteExt;

struct CheckoutEntry {
    NX2::SmartPtr<CustomerGroup> group;
    int32_t money = 0;
    int32_t choiceTip = 0;
};

class CheckoutFloaterSequence {
public:
    explicit CheckoutFloaterSequence(SpriteExt* registerObject);

    // The group's entry gets the amounts: its earlier one when it paid before, else a new last one.
    void set(CustomerGroup* group, int32_t money, int32_t choiceTip);
    bool hasEntryFor(const CustomerGroup* group) const;
    // Sets every group to PayingAnimation and floats its money (and choice tip) over its main
    // customer, the register bonus at the register; each group leaves once its last floater has
    // let the next one start.
    void play(CorLevel& level, const std::shared_ptr<NX2::Modifier>& root);

    NX2::SmartPtr<SpriteExt> registerObject;
    int32_t registerBonus = 0;
    NX2::NXVector<CheckoutEntry> entries;
};

struct DeliveryBonus {
    enum Kind : uint32_t { FULL_ORDER = 0, CHAIN = 1 };
    uint32_t kind = FULL_ORDER;
    int32_t value = 0;
    // Products of the order for a full-order bonus, the chain length for a chain bonus.
    float count = 0.0f;
};

struct DeliveryBonusRecord {
    NX2::WeakRef<NX2::GameNode> node;
    NX2::NXVector<DeliveryBonus> bonuses;
};

class DeliverFloaterSequence {
public:
    DeliverFloaterSequence();

    // The node's record, by identity; a new last one when it has none.
    DeliveryBonusRecord& findOrAddRecord(NX2::GameNode* node);
    void addFullOrderBonus(CustomerGroup* group, int32_t money, int32_t productCount);
    void addChainBonus(CustomerGroup* group, int32_t money, int32_t chainLength);
    bool hasBonuses() const;
    // Per record, in the order of its first bonus: one floater per full-order bonus, then one
    // combo floater for all its chain bonuses together. The records are cleared.
    void play(CorLevel& level, const std::shared_ptr<NX2::Modifier>& root, int32_t& soundCounter);

    NX2::NXVector<DeliveryBonusRecord> records;
};
