#pragma once
// A guest of the restaurant: the body of one member of a customer group. The group owns what the
// guests share; the customer walks, queues, sits and is served, tells its group when its walks end,
// and shows the group's mood through its animation look-up.

#include "engine/render/Geometry.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/restaurant/CorCharacter.h"

#include <cstdint>
#include <limits>

class CustomerGroup;

class Customer : public CorCharacter {
public:
    using CustomerFactory = NX2::NodeFactoryOf<Customer>;

    // The worth of the mood's look in the animation look-up, and of the selection's.
    static constexpr uint32_t MOOD_WORTH = 2;
    static constexpr uint32_t SELECTED_WORTH = 256;
    // An exit point nobody set.
    static constexpr float NO_EXIT = std::numeric_limits<float>::max();

    Customer();
    // Every field, the group included; the copy's script class is "CorCharacter".
    Customer(const Customer& other);
    ~Customer() override;

    // Declares "CorCharacter" first when missing, then "Customer" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The restaurant character's keys, no default animation, then "exit" and "orderOffsetY".
    void setup(const NX2::LuaVar& description) override;

    // At a station, the station's floater position.
    NX2::Point_t<float> getFloaterPosition() const override;
    // The group's mood look (from the global "moodAppearances") and the selection.
    void getAnimationCandidates(const NX2::utf8string& name, CandidateList& candidates) override;
    bool onWorkStart(WorkTask* task) override;
    void onWorkFinish(WorkTask* task) override;
    // A change plays the current animation again at once, so the selection shows.
    void setSelected(bool selected) override;
    // Guests always walk with the plain frame distances.
    NX2::utf8string getWalkFrameDistanceKey() override { return NX2::utf8string(); }
    // A group on its way to the counter queue is in it once its customer reaches the spot.
    void onArrived() override;
    // A walk to a chair seats the customer with its group; one ending in the counter queue reaches
    // the counter.
    void onWalkFinished(const Target& target) override;
    NX2::SmartPtr<CorCharacter> clone() const override;

    // The group while it lives; null otherwise.
    CustomerGroup* getGroup() const;
    void setGroup(CustomerGroup* group);
    const NX2::Point_t<float>& getExit() const { return m_exit; }
    bool hasExit() const { return m_exit.x != NO_EXIT; }

    bool showCustomerMoodAppearance = true;
    bool noMoreOrderHints = false;
    int32_t lovesMirelFactor = 3;

private:
    NX2::WeakRef<CustomerGroup> m_group;
    NX2::Point_t<float> m_exit{NO_EXIT, NO_EXIT};
};
