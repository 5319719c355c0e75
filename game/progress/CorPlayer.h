#pragma once
// The restaurant's player profile: the class the player file holds.

#include "engine/script/ObjectFactory.h"
#include "game/progress/CorTrophyManager.h"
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
    // Takes the larger money and hearts, the statistics and day records of both copies, every love
    // moment found in either (viewed only as this copy has it); the rest stays as this copy has it.
    void merge(const NX2::AbstractPlayer& other) override;
    // The progress of the profile's story starts again at the first level; money, records,
    // statistics, trophies and love moments stay. Saves the player list.
    void resetProgress() override;
    // The current profile's trophy manager runs among the frame tasks; the one that stops being
    // current leaves them.
    void setActive(bool active) override;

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
    // Adds (saturating at the int range), looks for affordable shop upgrades in the rooms of every
    // episode and saves the player list.
    void addMoney(int32_t amount);
    // The shop upgrades of the room ("shopDesc"[room]) the money buys and the profile does not own
    // yet; marks the profile when there is one.
    int checkAffordableUpgrades(const NX2::utf8string& room);
    bool isUpgradeAffordable() const { return m_upgradeAffordable; }
    int32_t getHearts() const { return m_hearts; }
    void setHearts(int32_t hearts) { m_hearts = hearts; }

    // Replaces the group's earlier pick; true when the group had none.
    bool setUpgradeChoice(const NX2::utf8string& group, const NX2::utf8string& upgrade,
                          const NX2::utf8string& characterId);
    bool hasUpgradeChoice(const NX2::utf8string& group) const { return m_pendingChoices.count(group) != 0; }
    // Made empty on first look.
    PendingChoice& getUpgradeChoice(const NX2::utf8string& group) { return m_pendingChoices[group]; }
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
    // How many customers of the type the choices brought into the current room; the room gets its
    // record on the first look.
    int32_t countForCustomerBase(const NX2::utf8string& base);

    // The lifetime statistics, saved beside the profile's own keys.
    GameStatistics& getGameStatistics() { return m_gameStatistics; }
    const GameStatistics& getGameStatistics() const { return m_gameStatistics; }

    // The trophy's progress over the current profile, awarding it when asked and reached; 0
    // without a current profile.
    int checkTrophyGoal(int32_t trophy, bool award) { return m_trophyManager->checkTrophyGoal(trophy, award); }
    const std::shared_ptr<CorTrophyManager>& getTrophyManager() const { return m_trophyManager; }
    static constexpr int32_t MOUSE_TROPHY = 8;
    static constexpr int32_t LOVE_MOMENT_TROPHY = 10;


    // ---- the story's days and what the calendar has shown of them
    static constexpr int LOVE_MOMENTS = 18;

    // The record of a day; null for an episode outside 1..6 or a shift outside 1..10.
    ShiftStatistics* getShiftStatistics(int episode, int shift);
    // The record of the current shift; null outside the story's days.
    ShiftStatistics* shiftStats();
    int countFoundMice() const;
    int countGoldenHearts() const;
    // Whether the golden hearts reach the episode's "lovemomentUnlockHearts".
    bool canUnlockLoveMoment(int episode) const;
    // The shift's golden heart; the first one that reaches the episode's count unlocks the love
    // moment of the episode's room in the current profile. The heart hint is not shown again.
    void awardGoldenHeart(int episode, int shift);
    // The mouse of the current shift; the mouse hint is not shown again.
    void foundMouse();
    bool hasLoveMoment(int loveMoment) const;
    void foundLoveMoment(int loveMoment);
    // Episode and shift of a love moment in the game data "lovemoments"; 0 when missing.
    static int getLoveMomentEpisode(int loveMoment);
    static int getLoveMomentShift(int loveMoment);

    // ---- what shift starts have introduced and played
    bool hasSeenIntroduction(const NX2::utf8string& name) const { return m_seenIntroductionObjects.count(name.str()) != 0; }
    void addSeenIntroduction(const NX2::utf8string& name) { m_seenIntroductionObjects.insert(name.str()); }
    // In byte order.
    const std::set<std::string>& getSeenIntroductions() const { return m_seenIntroductionObjects; }
    NX2::NXVector<NX2::utf8string>& getShownUpgradeAnimations() { return m_shownUpgradeAnimations; }
    int32_t getNuefnl() const { return m_nuefnl; }
    void setNuefnl(int32_t value) { m_nuefnl = value; }
    // Trays filled with desserts only; kept while the program runs, never saved.
    int32_t getDessertTrayCount() const { return m_dessertTrays; }
    void addDessertTray() { ++m_dessertTrays; }
    bool isLoveMomentsIntroduced() const { return m_hslmuic; }
    void setLoveMomentsIntroduced() { m_hslmuic = true; }
    bool isCollectablesIntroduced() const { return m_hscuic; }
    void setCollectablesIntroduced() { m_hscuic = true; }
    // -1 not found, 0 found and not yet viewed, 1 viewed; love moments count from 1.
    int getLoveMomentState(int loveMoment) const;
    // The love moments found and not yet viewed.
    int countLoveMomentsLeft() const;
    // Every love moment found and not yet viewed counts as viewed from now on.
    void markLoveMomentsViewed();
    // Takes the number of love moments found as the new reference; true when it grew.
    bool updateLoveMomentCount();
    int getLoveMomentReference() const { return m_lmss; }
    // The current profile's trophies awarded and not yet shown; 0 without a current profile.
    virtual int countNewTrophies() const;
    int getNewTrophyReference() const { return m_css; }
    void setNewTrophyReference(int count) { m_css = count; }
    // The last finished shift's result, until a scene drops it; may be null.
    const std::shared_ptr<EndLevelInfo>& getEndLevelInfo() const { return m_endLevelInfo; }
    void setEndLevelInfo(const std::shared_ptr<EndLevelInfo>& info) { m_endLevelInfo = info; }
    void clearEndLevelInfo() { m_endLevelInfo.reset(); }

private:
    static constexpr int EPISODE_FLAGS = EPISODES;

    int32_t m_money = 0;
    int32_t m_hearts = 0;
    std::set<std::string> m_seenIntroductionObjects;
    std::array<bool, EPISODE_FLAGS> m_hlmaics{};
    std::array<bool, EPISODE_FLAGS> m_hseuic{};
    int32_t m_dfti = 1;
    bool m_upgradeAffordable = false;
    bool m_hssuic = false;
    NX2::NXVector<NX2::utf8string> m_shownUpgradeAnimations;
    std::unordered_map<NX2::utf8string, int32_t> m_ingredientUpgrades;
    int32_t m_totalNumberItemsBought = 0;
    int32_t m_nuefnl = 0;
    int32_t m_dessertTrays = 0;
    std::array<int32_t, EPISODE_FLAGS> m_eheu{};
    std::shared_ptr<CorTrophyManager> m_trophyManager = std::make_shared<CorTrophyManager>();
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
