#pragma once
// The restaurant's player profile: the class the player file holds.

#include "engine/script/ObjectFactory.h"
#include "game/progress/EndLevelInfo.h"
#include "game/progress/GameStatistics.h"
#include "game/progress/Player.h"
#include "game/progress/ShiftStatistics.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

class CorPlayer : public Player {
public:
    // Profiles are made with an empty name; the saved table names them.
    using CorPlayerFactory = NX2::SharedFactoryOf<CorPlayer>;

    explicit CorPlayer(const NX2::utf8string& name = NX2::utf8string());

    void setup(const NX2::LuaVar& description) override;
    void save(NX2::LuaVar& table) override;

    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // ---- money, upgrade choices and purchases, rooms
    // A pick of the choice dialog, kept until the next shift starts; never saved.
    struct PendingChoice {
        NX2::utf8string upgrade;
        NX2::utf8string characterId;
    };
    // What the profile keeps of a room: whether the player entered it, and how many customers of
    // each customer-type base the choices brought into it.
    struct RoomRecord {
        bool entered = false;
        std::unordered_map<NX2::utf8string, int32_t> customerBaseCounts;
    };

    int32_t getMoney() const { return m_money; }
    void setMoney(int32_t money) { m_money = money; }
    void addMoney(int32_t amount);

    // Replaces the group's earlier pick; true when the group had none.
    bool setUpgradeChoice(const NX2::utf8string& group, const NX2::utf8string& upgrade,
                          const NX2::utf8string& characterId);
    // Each pick becomes its group's made selection and brings one more of its character into the
    // current room; then nothing is pending.
    void commitUpgradeChoices();
    const std::map<NX2::utf8string, PendingChoice>& getPendingUpgradeChoices() const { return m_pendingChoices; }

    // A purchase in the shop. A line keyed by a choice (group "_" a or b) is recorded under the
    // key as well: the offers and the values of that line read the key, so a purchase recorded
    // only under the group would sell again and never apply.
    void recordPurchase(const NX2::utf8string& group, const NX2::utf8string& groupKey,
                        const NX2::utf8string& selection);

    // Made on first look.
    RoomRecord& getRoomRecord(const NX2::utf8string& room) { return m_rooms[room]; }
    const std::unordered_map<NX2::utf8string, RoomRecord>& getRooms() const { return m_rooms; }
    // How many customers of the type the choices brought into the current room; asking makes no record.
    int32_t countForCustomerBase(const NX2::utf8string& base) const;

    // The lifetime statistics, saved beside the profile's own keys.
    GameStatistics& getGameStatistics() { return m_gameStatistics; }
    const GameStatistics& getGameStatistics() const { return m_gameStatistics; }

    // Whether the trophy's goal is reached, awarding it when asked. The profile has no trophies
    // yet, so no goal is ever reached.
    bool checkTrophyGoal(int32_t, bool) { return false; }


    // ---- the story's days and what the calendar has shown of them
    static constexpr int LOVE_MOMENTS = 18;

    // The record of a day; null for an episode outside 1..6 or a shift outside 1..10.
    ShiftStatistics* getShiftStatistics(int episode, int shift);
    bool isLoveMomentsIntroduced() const { return m_hslmuic; }
    void setLoveMomentsIntroduced() { m_hslmuic = true; }
    bool isCollectablesIntroduced() const { return m_hscuic; }
    void setCollectablesIntroduced() { m_hscuic = true; }
    // -1 not found, 0 found and not yet viewed, 1 viewed; love moments count from 1.
    int getLoveMomentState(int loveMoment) const;
    // The love moments found and not yet viewed.
    int countLoveMomentsLeft() const;
    // Takes the number of love moments found as the new reference; true when it grew.
    bool updateLoveMomentCount();
    int getLoveMomentReference() const { return m_lmss; }
    // Trophies awarded and not yet shown; none while the profile keeps no trophies.
    virtual int countNewTrophies() const { return 0; }
    int getNewTrophyReference() const { return m_css; }
    void setNewTrophyReference(int count) { m_css = count; }
    // The last finished shift's result, until a scene drops it; may be null.
    const std::shared_ptr<EndLevelInfo>& getEndLevelInfo() const { return m_endLevelInfo; }
    void setEndLevelInfo(const std::shared_ptr<EndLevelInfo>& info) { m_endLevelInfo = info; }
    void clearEndLevelInfo() { m_endLevelInfo.reset(); }

private:
    int32_t m_money = 0;
    std::map<NX2::utf8string, PendingChoice> m_pendingChoices;
    std::unordered_map<NX2::utf8string, RoomRecord> m_rooms;
    GameStatistics m_gameStatistics;

    // ---- the story's days and what the calendar has shown of them
    std::array<ShiftStatistics, EPISODES * SHIFTS> m_shiftStatistics;
    std::array<int32_t, LOVE_MOMENTS> m_loveMomentStates;
    bool m_hslmuic = false;
    int32_t m_lmss = 0;
    bool m_hscuic = false;
    int32_t m_css = 0;
    std::shared_ptr<EndLevelInfo> m_endLevelInfo;
};
