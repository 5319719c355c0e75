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
class Label;
class LuaBinder;
class Modifier;
class ModifierAlpha;
class ModifierBlink;
class Sprite;
} // namespace NX2

class BalloonDialog;
class EventBar;
class CheckoutFloaterSequence;
class FloaterSequence;
class Counter;
class Customer;
class CustomerGroup;
class DeliverFloaterSequence;
class StationaryCharacter;
class Table;
class Tray;

// The level's story fade: a value between 0 and 1 moved like an alpha, on no node.
class StoryFade;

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

    // The shift's states, in the order a shift passes them (a level without gameplay stops in 10;
    // a post-shift animation that sends everyone out goes 11, 10, 13, 12).
    static constexpr int32_t SHIFT_NOT_STARTED = 0;
    static constexpr int32_t SHIFT_SHOP = 1;
    static constexpr int32_t SHIFT_PRE_CHOICES = 2;
    static constexpr int32_t SHIFT_CHOICES = 3;
    static constexpr int32_t SHIFT_PRE_SHIFT = 4;
    static constexpr int32_t SHIFT_STARTING = 5;
    static constexpr int32_t SHIFT_RUNNING = 6;
    static constexpr int32_t SHIFT_END_DELAY = 7;
    static constexpr int32_t SHIFT_WAITING_FOR_STAFF = 8;
    static constexpr int32_t SHIFT_WAITING_TO_FINISH = 9;
    static constexpr int32_t SHIFT_CHARACTERS_EXITING = 10;
    static constexpr int32_t SHIFT_FINISHING = 11;
    static constexpr int32_t SHIFT_FINISHED = 12;
    static constexpr int32_t SHIFT_WAITING_FOR_EXITS = 13;

    CorLevel();
    ~CorLevel() override;

    // Declares "Level" first when missing, then "CorLevel" on it.
    static void registerClass(NX2::LuaState* state);
    // The level's whole script interface: the properties read, those written, the methods.
    static void exportToLua(NX2::LuaVar& classTable);

    void setup(const NX2::LuaVar& description) override;
    // Sizes the grid from its "cells" rows ("gridWidth" and "gridHeight" grow to hold them), then
    // the generic grid (flags and stamped obstructions).
    NX2::SmartPtr<Grid> createGrid(const NX2::LuaVar& description) override;
    // The generic areas, then every area of the level shown in the grid layer.
    void addAreas(const NX2::LuaVar& descriptions) override;

    // ---- the shift's road before it starts
    // Only in a shift not yet started: the very first day goes to the choices, every other day
    // opens the shop (shift state 1) and waits there.
    virtual void prepareObjects();
    // Only from the shop or a new level: the story before the choices, then the choices.
    virtual void preChoices();
    // Only in states 0 to 2: state 3 and the choice presents; skipped choices are made at once and
    // the level initialised.
    virtual void showChoices();
    using Level::showChoices;
    // Only in states 0 to 3: star scores, the script's initialisation hooks in their order, object
    // groups, upgrades, products, stocks, hearts, layers and the HUD; then the game starts and the
    // level's telemetry record opens.
    virtual void initializeLevel();
    // The hearts counter clamped to the level's "maxHearts".
    void initializeHearts();

    // ---- the shift
    // The level's own step, the HUD while playing, the skip-all setting, then one step of the
    // shift's state (gameplay levels only), the skip button, the clock's story alpha and the
    // event's win time.
    void tick(int ms) override;
    // Not in a story, and the shift open or closing.
    bool isPlaying() const override;
    bool needsToAddLevelTime() const override;
    bool isShiftRunning() const override;
    // False only for a gameplay level not yet begun or already over.
    bool isInProgress() const override;
    bool hasShiftFinished() const;
    bool isShiftFinishing() const { return shiftState == SHIFT_FINISHING; }
    bool isShiftFinished() const { return shiftState == SHIFT_FINISHED; }
    bool showsClockStoryFade() const;
    // A story holds the level while its count is above 0.
    bool isStoryPaused() const { return getStoryCount() > 0; }
    // A pending result's score carried over, "preShift", the start (now or at its end), the
    // episode's opening dialog; from the shop or the choices on to state 4.
    virtual void startGame();
    virtual void shiftStart();
    virtual void onShiftStartBegin();
    // The episode's card has left the scene: the shift's opening card it held back opens in its
    // place, in the same frame, so that the level never takes clicks between the two.
    void onEpisodeCardGone();
    // What is new in the room since the profile last saw it (the entertainer, bigger trays,
    // objects with an introduction text, bought shop items), one presentation every 1150 ms; each
    // is remembered in the profile, also when the first shift of a room only records it.
    virtual void onShiftStartEnd();
    void introduceBiggerTray(Tray* tray);
    // Rows 25 units high, smaller y first, then smaller x; introductionPos wins over the centre.
    static bool compareIntroductionOrder(Level* level, SpriteExt* a, SpriteExt* b);
    // The sprites in introduction order. The row rule is not a strict weak ordering, so the sort
    // is one that stays in bounds (and gives the same order each run) whatever it answers.
    static void sortForIntroduction(Level* level, NX2::NXVector<SpriteExt*>& sprites);
    virtual void closeShift();
    virtual void onShiftClose();
    virtual void finishShift();
    virtual void shiftPendingFinish();
    // May load the next level in place: nothing of this level is touched after the command.
    virtual void onShiftFinishEnd();

    // Side "a" of every choice open up to this shift, as the player's pick.
    void chooseDefaultChoices();
    // The shift as the telemetry counts it: 1 to 10 within the episode (11 is 1 again).
    static int shiftWithinEpisode(int shift);
    // "Easy", "Medium", "Hard" for 0, 1, 2; empty otherwise.
    static const char* difficultyName(int difficulty);

    // ---- the HUD (CorLevelHud.cpp); every step skips the nodes the HUD lacks
    // The generic GUI nodes, then the named HUD nodes kept, their first texts, the story controls,
    // the clock's exclamation and the layout.
    void createGui(const NX2::LuaVar& hudDescription, const NX2::LuaVar& barDescription) override;
    void setGui(const NX2::LuaVar& hudDescription, const NX2::LuaVar& barDescription);
    // Fits the 2048 x 1536 design to the window, with the GUI bar at the bottom or, for windows
    // wider than 1.5228426, at the side, and places the HUD in it. Without a window size it keeps
    // what it had.
    void layout() override { buildGui(); }
    virtual void buildGui();
    // The story controls: fades the label in after the delay, then makes it pulse...
    virtual void showClickToContinue(int32_t delay);
    virtual void hideClickToContinue();
    // ...and the skip button, clickable only while shown.
    virtual void showSkip();
    virtual void hideSkip();
    // The star-score labels show the three scores in force.
    void showStarScores();
    // Whether the profile's current level is marked as a story in the game's shift data.
    static bool isStoryLevel();

    // ---- score, stars, clock, hearts (CorLevelProgress.cpp)
    // The score bar, the score label and the star marks from the shown score; a first crossing of
    // a star score celebrates the highest star crossed.
    virtual void updateStarProgress();
    // The clock's hand, and its face blinking faster through the last 15% of the shift.
    virtual void updateClock();
    // The particles of a reached goal in the middle of the screen: "target_reached" for kind 1,
    // "expert_reached" for any other.
    static void playGoalReachedEffect(NX2::GameNode* parent, int32_t kind);
    // The heart's fill from the shown hearts; the first time they reach the limit it turns golden.
    virtual void checkGoldenHeart();
    // Points at the heart while hearts are still to win and none is in flight.
    void showResendHint();
    // A "reservation" trigger becomes a marker on the clock, an exclamation before the group is due
    // and the group's spawn; every trigger then reaches the generic handler.
    bool handleTrigger(const NX2::utf8string& name, const NX2::LuaVar& value) override;

    // ---- input and helpers (CorLevelInput.cpp)
    // Playing with a hero (or input always on), no story, only the hint and shift-close dialogs
    // open, and the level not suspended unless a hint shows.
    bool isInputEnabled() const override;
    // A tray showing products under the cursor comes first.
    void updateMouseOver(float x, float y) override;
    // A click nothing took, inside the kitchen area, sends the heroine back to her place.
    bool handleMouseUp(NX2::MouseMessageData* message) override;
    // Who cleans now: the working cleaner, else the heroine; none while the cleaner blocks work.
    Character* getCleaner() const;
    bool hasCleaner() const;
    // 0 to the number of exits of the first area, less one; 0 without exits.
    int32_t getRandomExitIndex() const;
    bool isTutorialActive() const;

    // ---- story mode (CorLevelStory.cpp)
    void startStory(bool playSound, bool showBars) override;
    void endStory(bool animateBars) override;
    virtual void onStoryEnded(bool animateBars);
    void skipStory() override;
    // 1 before any story; 0 while a story holds the level.
    virtual float getStoryFade() const;
    float getClockStoryFade() const override;
    NX2::utf8string getAnimationSound(const Animation& animation) const override;
    int32_t getAnimationHoldDuration(const Animation& animation) const override;
    bool shouldPlayAnimationInStory(const Animation& animation) const override;
    // A count, not a flag: it may go below 0 (a reserved group's exclamation ends before it began).
    void incClockExclamation();
    void decClockExclamation();

    // ---- the end of the shift (CorLevelEvaluation.cpp)
    // Stars, the result record, events, star money, golden heart, statistics, unlock, meta
    // difficulty, trophies; then the record is kept, the profiles saved and the telemetry written.
    virtual void evaluateShiftResult();
    // Only stars the shift's best had never reached pay, and nothing below the best.
    int32_t sendStarMoneyTriggers(bool reached1, bool reached2, bool reached3, bool newStar1, bool newStar2,
                                  bool newStar3, int32_t score, int32_t previousBest);
    void writeLevelAnalytics(const NX2::utf8string& reason);
    void writeSessionAnalytics(const NX2::utf8string& reason);
    void addWalkDistance(float pixels) override;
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
    using Level::collectCustomers;
    int32_t collectCustomers(NX2::NXVector<Customer*>& list) const;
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

    // ---- the choice and shop bars, the forecast, choice cards and the shop (CorLevelChoices.cpp)
    // The bars are made by the generic level; the restaurant keeps their named nodes and texts.
    void createChoiceBar(const NX2::LuaVar& description) override { setChoiceBar(description); }
    void createShopBar(const NX2::LuaVar& description) override { setShopBar(description); }
    virtual void setChoiceBar(const NX2::LuaVar& description);
    virtual void setShopBar(const NX2::LuaVar& description);
    // The layout's step for the bars: the choice bar and the forecast panel in the choices, the
    // open choices dialog in any state, the shop bar in the shop. Missing nodes skip their steps.
    void placeBars(float s, float x0, float t, float vh);
    // The shop's plate steps aside, the shortest way, from each room object the level's
    // "shopPlateClearOf" names that it would cover.
    void keepClearOfRoomObjects(NX2::Sprite* plate);
    // The forecast button's click: opens the "choices" dialog, sliding out of the button over a
    // dark cover, or closes it.
    void toggleChoicesDialog();
    // Closes the card still open, then a new "choice_item" card for the node's group.
    void showChoiceItem(NX2::Button* node) override;
    // A click on a present or a chosen alternative: the card, with a cover while it is open.
    void openChoice(NX2::Button* node) override;
    // The card or the choices dialog closed: "choice_continue" works again and the cover goes.
    void onChoiceCardClosed();
    // The pick, the second day's tutorial hint, the forecast.
    void selectChoice(const NX2::utf8string& group, const NX2::utf8string& selection,
                      const NX2::utf8string& characterId, bool byPlayer) override;
    // The choices end: the picks stay as objects and the card still open closes.
    void applyChoices() override;
    // After a purchase: the bought item shows, the money label, the shop again, the trophy and
    // the telemetry event.
    void showBoughtEffect(const NX2::utf8string& group, const NX2::utf8string& groupKey,
                          const NX2::utf8string& selection) override;
    void openShopItem(NX2::Button* node) override;
    // The shop's note that nothing is on offer shows exactly while the shop offers nothing.
    void showShopNote();
    // The level's "characterToIntroduce" is shown by the "character_intro" dialog.
    void introduceCharacter();
    // One box per customer type of "availableCustomerTypes" in "choice_gui", in table order.
    void buildForecastBoxes();
    // A customer with a live group leaves when the group does; one without a group while its walk
    // has more than one point to go.
    bool isCustomerLeaving(const Customer& customer) const;
    // The first customer below the node whose group still lives; null without one.
    static Customer* findCustomerInGroup(NX2::GameNode* node);
    // The first customer below the node that the current level counts as leaving.
    static Customer* findLeavingCustomer(NX2::GameNode* node);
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

    // ---- checkout and delivery money (CorLevelMoney.cpp)
    // A new checkout record; one still running is played first (no register bonus, no register
    // use counted), so no payment is lost.
    void onCashRegisterStart(Object* registerObject);
    // Plays the running record with the bonus, if one runs; always counts a register use in the
    // profile and checks its two register trophies.
    void onCashRegisterEnd(int32_t registerBonus);
    // A new delivery record; one still running that holds bonuses is played first.
    void beginDeliveryBonuses();
    // The running delivery record, started when none runs (another worker's delivery may just
    // have played it): its own delivery's flush plays it.
    DeliverFloaterSequence& deliveryBonuses();
    void flushDeliveryBonuses();
    // The object's own tick; then, while it is clickable and the open shift's time runs, its
    // "showDelay" counts down and "doShow" is called each frame it is 0 or less.
    static void mouseTick(Object* object, int32_t ms);

    // ---- silver coins
    // The current profile's lifetime count grows (checking its trophy) and the level's coin
    // counter with it, one pending step per coin for the floaters to show on arrival.
    void collectSilverCoins(int32_t n);
    // The shown coins follow the collected ones as floater coins arrive.
    void addShownSilverCoins(int32_t n);

    // ---- where floater coins fly (HUD nodes the layout finds; null without them)
    NX2::GameNode* getHeartTarget() const;
    NX2::GameNode* getScoreTarget() const;
    // A heart reached the HUD: the shown hearts follow by one and the golden heart is checked; once
    // no heart is in flight, the resend hint may point at the heart.
    virtual void onHeartFloaterArrived(int32_t count = 1);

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
    // The shift's opening card waits while the episode's card stands over the level.
    bool holdShiftStartCard = false;
    bool addLevelTime = true;
    bool inputAlwaysEnabled = false;
    bool showGuiBarsAfterShiftFinish = false;
    int32_t groupsPaid = 0;
    float eventWonTime = -1.0f;
    int32_t numCustomersLeavesAngry = 0;
    // Table groups made in this level.
    int32_t tableGroupCount = 0;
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
    // The telemetry record the initialisation opened: the writers at the level's end still reach it
    // after the evaluation closed it.
    NX2::LuaVar sessionRecord;
    NX2::WeakRef<StationaryCharacter> cleaner;
    NX2::WeakRef<StationaryCharacter> entertainer;
    NX2::SmartPtr<NX2::Button> choiceContinueButton;
    std::unordered_map<NX2::utf8string, NX2::SmartPtr<NX2::GameNode>> forecastBoxes;
    NX2::SmartPtr<NX2::GameNode> forecastButton;
    // Shared by the choice card and the choices dialog: whichever closes removes it.
    NX2::SmartPtr<NX2::Sprite> choicesCover;
    ClampedCounter silverCoins;
    NX2::SmartPtr<NX2::GameNode> shopContinueButton;
    NX2::SmartPtr<NX2::GameNode> shopMoneyLabel;
    NX2::SmartPtr<NX2::Button> menuButton;
    NX2::SmartPtr<NX2::Label> scoreValue;
    NX2::SmartPtr<NX2::Label> episodeValue;
    NX2::SmartPtr<NX2::Sprite> scoreBar;
    NX2::SmartPtr<NX2::Sprite> scoreBarSilver;
    NX2::SmartPtr<NX2::GameNode> scoreBarTip;
    NX2::SmartPtr<NX2::Sprite> heart;
    NX2::SmartPtr<NX2::Sprite> clockFrame;
    NX2::SmartPtr<NX2::Sprite> clockPointer;
    std::shared_ptr<NX2::ModifierBlink> clockBlink;
    NX2::SmartPtr<NX2::Sprite> starIndicators[3];
    NX2::SmartPtr<NX2::Label> starScoreLabels[3];
    NX2::SmartPtr<NX2::Button> skipButton;
    NX2::SmartPtr<NX2::Label> clickToContinueLabel;
    NX2::SmartPtr<EventBar> eventBar;
    // The layout's last fit: the level's scale, its left edge and top shift on screen, and the
    // level-space y of the screen's bottom edge.
    float layoutScale = 1.0f;
    float layoutLeft = 0.0f;
    float layoutTop = 0.0f;
    float visibleHeight = VIEW_HEIGHT;
    std::shared_ptr<StoryFade> storyFade;
    NX2::WeakRef<NX2::GameNode> openChoiceCard;
    // The forecast boxes in the order they were built (a type built twice is here twice).
    NX2::NXVector<NX2::SmartPtr<NX2::GameNode>> forecastEntries;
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

private:
    // The parts of placing the choice bar in the choices.
    void placeForecast(bool atSide);
    void closeChoiceHints(bool atSide);
    void placeOpenChoices(bool atSide);
    // The star's banner, particles, floater text and sound.
    void playStarEvent(int32_t star);
    // The reservation trigger's value: its marker, its two trigger entries and the longer shift.
    void makeReservation(const NX2::LuaVar& value);
    // A customer holds the end while its group stays, or (outside a group, or when the group does
    // not decide) while its order has a step to come.
    bool isCustomerBusy(const Customer& customer, bool groupDecides) const;
    bool anyCustomerBusy(bool groupDecides) const;
    void stepShift(int ms);
    void stepWaitingForStaff();
    void stepWaitingToFinish();
    void stepCharactersExiting();

private:
    // The level's "animationDescs" entry for the animation's name. Every animated sprite asks on
    // each of its cycles, so the level's field is read again only once script code has run or a
    // table was written since the last read (the table epoch).
    NX2::LuaVar animationDescription(const Animation& animation) const;
    // The level's "animationDescs" table as of now (read again once any table may have changed).
    const NX2::LuaVar& currentAnimationDescs() const;
    mutable NX2::LuaVar animationDescs;
    mutable uint64_t animationDescsEpoch = 0;
    mutable bool animationDescsRead = false;
};
