#pragma once
// The restaurant's level: the generic level built into one shift. Its description reader runs the
// generic reader and then makes the parts in their fixed order (task system and highlight blink,
// the ten layers, the walk grid, objects and areas, the view, the kitchen area, the GUI and bars
// from the current scene's table, the event and the trigger system, the hero named by "heroId",
// the child, the tray), lets the script prepare ("defaultOnPreInitialized", then
// "preInitializeLevel"), puts the entertainer at the door, and moves the shift on: a gameplay level
// not yet started opens the shop (or, on the very first day, the choices), any other level is
// initialised at once. Last it asks the task system's scripts for the opening scene "initScene".
//
// The level also keeps the products that can be made in it, its trays, and answers the scripts'
// questions about tables, counters, customer groups and customer types.

#include "engine/app/NXVector.h"
#include "engine/render/Geometry.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/Level.h"
#include "game/objects/ClampedCounter.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace NX2 {
class Button;
class Modifier;
class ModifierAlpha;
class Sprite;
} // namespace NX2

class BalloonDialog;
class CheckoutFloaterSequence;
class FloaterSequence;
class Counter;
class CustomerGroup;
class DeliverFloaterSequence;
class StationaryCharacter;
class Table;
class Tray;

// One product that can be made in the level.
struct PossibleProduct {
    NX2::utf8string name;
    bool validForTray = true;
};

class CorLevel : public Level {
public:
    using CorLevelFactory = NX2::NodeFactoryOf<CorLevel>;

    // The screen area the view moves the level in.
    static constexpr float VIEW_WIDTH = 2048.0f;
    static constexpr float VIEW_HEIGHT = 1536.0f;

    // The shift's states this class moves between itself.
    static constexpr int32_t SHIFT_NOT_STARTED = 0;
    static constexpr int32_t SHIFT_SHOP = 1;

    CorLevel();
    ~CorLevel() override;

    // Declares "Level" first when missing, then "CorLevel" on it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    void setup(const NX2::LuaVar& description) override;
    // Sizes the grid from its "cells" rows ("gridWidth" and "gridHeight" grow to hold them), then
    // the generic grid (flags and stamped obstructions).
    NX2::SmartPtr<Grid> createGrid(const NX2::LuaVar& description) override;
    // The generic areas, then every area of the level shown in the grid layer.
    void addAreas(const NX2::LuaVar& descriptions) override;

    // The shift states 8 to 13.
    bool hasShiftFinished() const { return shiftState >= 8 && shiftState <= 13; }

    // ---- the shift's road before it starts
    // The choices before the shift: the presents over the alternatives, then the initialisation.
    virtual void preChoices();
    // Only in a shift not yet started: the very first day goes to the choices, every other day
    // opens the shop (shift state 1) and waits there.
    virtual void prepareObjects();
    // Object groups from "controllers", the desks' waiting positions, the level's products.
    virtual void initializeLevel();
    // Every desk under the current level's game layer rebuilds its queue's waiting positions.
    static void layoutDeskQueues();

    // ---- products
    // Every bracketed part cut out; an unclosed "[" cuts to the end.
    static NX2::utf8string stripAnnotations(const NX2::utf8string& name);
    // The products of the icon section's "product" pictures whose parts the objects' ingredients
    // all provide, in byte order, then "productSettings" applied.
    void buildPossibleProducts();
    // The icon section's names that start with "product", without that word.
    NX2::NXVector<NX2::utf8string> listProductCandidates();
    // Appends, unsorted, also a name already listed.
    void addPossibleProduct(const NX2::utf8string& name);
    bool isValidProduct(const NX2::utf8string& name, bool forTray) const;
    bool isValidProductStart(const NX2::utf8string& name) const;
    bool isValidProductOrStart(const NX2::utf8string& name, bool forTray) const;
    bool isCompoundStart(const NX2::utf8string& name) const;
    bool isPartOfProduct(const NX2::utf8string& head, const NX2::utf8string& part) const;
    NX2::utf8string getProductIconId(const NX2::utf8string& name) const;
    // The product's picture, else the ingredient's icon, else none.
    std::shared_ptr<NX2::Image> getProductImage(const NX2::utf8string& name);
    const NX2::NXVector<PossibleProduct>& getPossibleProducts() const { return possibleProducts; }

    // ---- tables, counters, groups and customer types
    // Both empty the list first and stay empty without a game layer.
    int32_t collectTables(NX2::NXVector<Table*>& list) const;
    int32_t collectCounters(NX2::NXVector<Counter*>& list) const;
    // Each group once, at its main customer's place below the game layer.
    NX2::NXVector<CustomerGroup*> getCustomerGroups() const;
    // The most chairs of a free table in play, capped by the heroine's tray unless the level's
    // "traySizeDeterminesCustomerGroupSize" is exactly false.
    int32_t maxTableGroupSize();
    // Whether no table in play of that place (any place when empty) holds a group.
    bool getAllTablesEmpty(const NX2::utf8string& place) const;
    // The free places of every desk's queue; the flag is not read.
    int32_t getCounterSpotsFree(bool unused) const;
    // A copy of the types whose weights grow by "additionalCustomerAppearWeight" for each time the
    // profile chose the type in this room.
    NX2::LuaVar reevaluateCustomerTypesWeight(const NX2::LuaVar& types);
    // How many of the room's choices open in this shift bring the customer type, pending picks first.
    int32_t countChosenCustomerType(const NX2::utf8string& type) const;
    // Each forecast box's "count" label shows its type's count of choices.
    void refreshForecast();
    // The level's area at that index; null outside the list.
    Area* getRoom(int32_t index) const;

    // ---- trays
    // The first tray with a queue for the actor; else the last default tray; else the first tray
    // with a keyless queue or one for the heroine. The second argument is not read.
    Tray* getTray(Object* actor, bool unused = false) const;
    // A new tray in the GUI layer; it serves an owner only once a queue for it exists.
    Tray* addTray(Object* owner, bool showsProducts, int32_t maxSize);

    // ---- floaters
    // One floater sequence from a script description in the fade layer, its floater from the
    // description's "floater" table; an "id" at either level names a global (or, for the floater,
    // a field of the sequence's description) whose keys are copied in first.
    NX2::SmartPtr<FloaterSequence> createScoreFloater(const NX2::LuaVar& description);

    // ---- silver coins
    // The current profile's lifetime count grows (checking its trophy) and the level's coin
    // counter with it, one pending step per coin for the floaters to show on arrival.
    void collectSilverCoins(int32_t n);

    // ---- script-side records
    // How long the balloon stood before its click, while telemetry runs.
    void onMessageDialogClicked(BalloonDialog* balloon);
    StationaryCharacter* getEntertainer() const;
    // Also the script global "entertainer" (nil for none).
    void setEntertainer(StationaryCharacter* character);
    // Also the script global "cleaner" (nil for none).
    void setCleaner(StationaryCharacter* character);
    StationaryCharacter* getCleanerCharacter() const;

    // ---- fields
    NX2::NXVector<NX2::SmartPtr<Tray>> trays;
    int32_t choiceTutorialStep = -1;
    bool isGuiAtSide = true;
    int32_t star1Score = 0;
    int32_t star2Score = 0;
    int32_t star3Score = 0;
    int32_t maximumScore = 0;
    int32_t customerChainLength = 0;
    ClampedCounter hearts;
    int32_t maxHearts = 0;
    int32_t groupsLost = 0;
    int32_t groupsServed = 0;
    int32_t servedMoodPoints = 0;
    int32_t mirelMoodUpCount = 0;
    int32_t mirelMoodDownCount = 0;
    int32_t shiftState = SHIFT_NOT_STARTED;
    int32_t endLevelDelay = 1000;
    bool autoStartShift = true;
    bool isShiftClosed = false;
    bool addLevelTime = true;
    bool inputAlwaysEnabled = false;
    bool showGuiBarsAfterShiftFinish = false;
    int32_t groupsPaid = 0;
    float eventWonTime = -1.0f;
    int32_t numCustomersLeavesAngry = 0;
    int32_t numCustomersLeavesTableFull = 0;
    int32_t entertainerUsed = 0;
    int32_t combo2Person = 0;
    int32_t combo3Person = 0;
    int32_t checkoutEcstatic = 0;
    int32_t checkoutHappy = 0;
    int32_t checkoutNeutral = 0;
    int32_t checkoutAnnoyed = 0;
    int32_t fullOrderAtOnce = 0;
    int32_t customerChains = 0;
    int32_t moodNeverDropped = 0;
    int32_t compoundQuit = 0;
    int32_t mouseScore = 0;
    int32_t eventScore = 0;
    int32_t moneyEarned = 0;
    float heroWalkDistance = 0.0f;
    uint64_t storyStartTime = 0;
    NX2::NXVector<int64_t> balloonTimes;
    NX2::WeakRef<StationaryCharacter> cleaner;
    NX2::WeakRef<StationaryCharacter> entertainer;
    NX2::SmartPtr<NX2::Button> choiceContinueButton;
    std::unordered_map<NX2::utf8string, NX2::SmartPtr<NX2::GameNode>> forecastBoxes;
    NX2::SmartPtr<NX2::GameNode> forecastButton;
    NX2::SmartPtr<NX2::Sprite> choicesCover;
    ClampedCounter silverCoins;
    NX2::SmartPtr<NX2::GameNode> shopContinueButton;
    NX2::SmartPtr<NX2::GameNode> shopMoneyLabel;
    NX2::SmartPtr<NX2::Button> menuButton;
    NX2::SmartPtr<NX2::GameNode> scoreValue;
    NX2::SmartPtr<NX2::GameNode> episodeValue;
    NX2::SmartPtr<NX2::GameNode> scoreBar;
    NX2::SmartPtr<NX2::GameNode> scoreBarSilver;
    NX2::SmartPtr<NX2::GameNode> scoreBarTip;
    NX2::SmartPtr<NX2::GameNode> heart;
    NX2::SmartPtr<NX2::GameNode> clockFrame;
    NX2::SmartPtr<NX2::GameNode> clockPointer;
    std::shared_ptr<NX2::Modifier> clockBlink;
    NX2::SmartPtr<NX2::GameNode> starIndicators[3];
    NX2::SmartPtr<NX2::GameNode> starScoreLabels[3];
    NX2::SmartPtr<NX2::GameNode> skipButton;
    NX2::SmartPtr<NX2::GameNode> clickToContinueLabel;
    std::shared_ptr<NX2::ModifierAlpha> storyFade;
    NX2::WeakRef<NX2::GameNode> openChoiceCard;
    // A click inside sends the heroine back to her place; empty unless the description gives both corners.
    NX2::Rectangle_t<float> kitchenArea;
    bool exitAllCharactersRequested = false;
    // The music falls silent when the level ends.
    bool playEndLevelSound = true;
    int32_t clockExclamationCount = 0;
    NX2::SmartPtr<NX2::Sprite> clockExclamation;
    NX2::NXVector<PossibleProduct> possibleProducts;
    std::shared_ptr<CheckoutFloaterSequence> runningCheckout;
    std::shared_ptr<DeliverFloaterSequence> runningDelivery;
    int32_t deliverySoundCounter = 1;
};
