#pragma once
// The tutorial hint node of a level. The level makes one, keeps it as its child and publishes it
// as the Lua global "hints". Every frame it runs the tutorial rules for the shift's state, opens at
// most one queued tip bubble and shows at most one of the arrows the rules asked for.
//
// Everything it remembers about level nodes is a weak reference: a customer may leave, or a node
// be replaced by a new one at the same address, between the frame a hint is asked for and the frame
// it shows.

#include "engine/app/NXVector.h"
#include "engine/render/Geometry.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NX2 {
class Dialog;
class Sprite;
} // namespace NX2

class CustomerGroup;
class IngredientButton;
class Object;
class Order;
class Product;
class SpriteExt;
class Table;
class TrayItem;
class WorkTask;

// A tip bubble queued to open: what it is about, where it stands and how it behaves.
struct HintDialogDescription {
    static constexpr int32_t DEFAULT_FLAGS = 318;
    static constexpr int32_t AUTO_CORNER = 8;

    NX2::utf8string id;
    std::vector<NX2::WeakRef<NX2::GameNode>> subjects;
    // The node beside which the bubble is placed.
    NX2::WeakRef<NX2::GameNode> target;
    // (0, 0) when none is given.
    NX2::PointF position{0.0f, 0.0f};
    int32_t flags = DEFAULT_FLAGS;
    int32_t corner = AUTO_CORNER;
    NX2::WeakRef<NX2::GameNode> linkedNode;
    // What the tip names besides its target: the bubble takes a corner that leaves them in view
    // when one does.
    std::vector<NX2::WeakRef<NX2::GameNode>> clearOf;
};

// One requested arrow; the arrow choice shows one of them.
struct HintArrowDescription {
    NX2::utf8string id;
    NX2::WeakRef<NX2::GameNode> subject;
    float importance = 0.0f;
    int32_t waitTimer = 0;
    int32_t waitDuration = 0;
    int32_t direction = -1;
    // Requested in the current frame.
    bool active = false;
    bool mayCancelCurrentHint = false;
    bool mayBeCancelledByOtherHint = false;
    // The subject the present sprite was made for.
    NX2::WeakRef<NX2::GameNode> spriteSubject;
    NX2::SmartPtr<SpriteExt> sprite;
};

class Hints : public NX2::GameNode {
public:
    using HintsFactory = NX2::NodeFactoryOf<Hints>;

    // Arrow directions, as "hintArrowDirection" names them.
    static constexpr int32_t ARROW_AUTO = -1;
    static constexpr int32_t ARROW_UP = 0;
    static constexpr int32_t ARROW_DOWN = 1;
    static constexpr int32_t ARROW_LEFT = 2;
    static constexpr int32_t ARROW_RIGHT = 3;
    // Added to the importance of an arrow the player has not yet been shown.
    static constexpr float UNSEEN_BONUS = 10000000.0f;
    static constexpr float TOP_IMPORTANCE = 100000000.0f;
    static constexpr int32_t LEVEL_ARROW_WAIT = 2000;
    static constexpr int32_t SEEN_ARROW_WAIT = 30000;
    static constexpr int32_t CLEANER_ARROW_WAIT = 10000;
    static constexpr int32_t ARROW_SHRINK_MS = 300;

    Hints();
    ~Hints() override;

    // Declares "GameNode" first when missing, then "Hints" on it with placeDialog and successfulSequence.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);
    // The node's keys, then the default arrow wait from DEFAULT_HINT_ARROW_WAIT_DURATION.
    void setup(const NX2::LuaVar& description) override;

    // ---- hint dialogs
    // Queues the tip bubble of that id; a second request before it opens replaces the first's
    // values in its place. False when the current player is done with the id, or there is none.
    bool addHintDialog(const NX2::utf8string& id, const std::vector<NX2::WeakRef<NX2::GameNode>>& subjects,
                       NX2::GameNode* target, int32_t flags, int32_t corner, NX2::PointF position,
                       NX2::GameNode* linkedNode);
    // The one node is both the only subject and the target.
    bool addHintDialog(const NX2::utf8string& id, NX2::GameNode* node, int32_t flags, int32_t corner,
                       NX2::PointF position = {0.0f, 0.0f}, NX2::GameNode* linkedNode = nullptr);
    // The script form: {id, subject, target, flags} by name or position, the close and button
    // keys that add their bits, and "clearOf", a node or a list of nodes the bubble leaves in view.
    bool placeDialog(const NX2::LuaVar& description);
    // In the order queued.
    const std::vector<HintDialogDescription>& getPendingDialogs() const { return m_pendingDialogs; }
    const HintDialogDescription* findPendingDialog(const NX2::utf8string& id) const;
    // Opens the bubble of the description from the dialog table's entry in the current scene.
    // Null outside a game scene or when the entry makes no tip bubble; the bubble is then dropped.
    static NX2::SmartPtr<NX2::Dialog> showHintDialog(const HintDialogDescription& description,
                                                     const NX2::utf8string& dialogName);

    // The player did what the id asked: it joins the current player's never-show set.
    void successfulSequence(const NX2::utf8string& id);
    // Whether the current player may still be shown the id; false without one.
    static bool mayShowHint(const NX2::utf8string& id);

    // ---- arrows
    // Asks for the arrow of that id on the subject for this frame; a negative wait stands for the
    // default. Requests of one id in one frame overwrite each other.
    void requestHintArrow(const NX2::utf8string& id, NX2::GameNode* subject, float importance,
                          bool mayCancelCurrentHint, bool mayBeCancelledByOtherHint, int32_t waitDuration);
    // The arrow sprite named id pointing at the subject (see the directions above), moved by the
    // extra offset. Beside the subject it starts at the subject's own place under the subject's
    // parent, else under the level's top layer; the subject's "hintArrowParent" node takes it
    // keeping its place on the screen. It pops in. Null without a subject or a parent for it.
    static NX2::SmartPtr<SpriteExt> createHintArrow(const NX2::utf8string& id, int32_t direction,
                                                    NX2::GameNode* subject,
                                                    NX2::PointF extraOffset = {0.0f, 0.0f},
                                                    bool besideSubject = false);
    // At once, or shrinking away over 300 ms on the level's animation root.
    static void removeHintArrow(NX2::GameNode* sprite, bool animated);
    const NX2::NXVector<std::shared_ptr<HintArrowDescription>>& getArrows() const { return m_arrows; }
    const std::shared_ptr<HintArrowDescription>& getCurrentArrow() const { return m_currentArrow; }
    const HintArrowDescription* findArrow(const NX2::utf8string& id) const;
    int32_t getDefaultArrowWait() const { return m_defaultArrowWait; }

    // ---- the frame step
    void tick(int ms) override;
    void runChoiceTutorial();
    void runTutorials();
    NX2::GameNode* getOrderHintTarget() const { return m_orderHintTarget.lock().get(); }

private:
    struct TutorialInputs;

    bool showPendingHint(int ms);
    void chooseArrow(int ms);
    void hideArrowsExcept(const HintArrowDescription* keep);
    void clearActive();
    bool runMirelTutorials();
    void gatherInputs(TutorialInputs& in);
    void examineObject(Object* object, TutorialInputs& in);
    void runCleanerArrows(const TutorialInputs& in);
    bool runEntertainerArrows(const TutorialInputs& in);
    void confirmOrderHintTarget(TutorialInputs& in);
    void runOrderHints(TutorialInputs& in);
    bool pointToIngredientSource(Object* target, CustomerGroup* group, const TutorialInputs& in, float importanceBase);

    NX2::NXVector<std::shared_ptr<HintArrowDescription>> m_arrows;
    std::vector<HintDialogDescription> m_pendingDialogs;
    std::shared_ptr<HintArrowDescription> m_currentArrow;
    int32_t m_defaultArrowWait = LEVEL_ARROW_WAIT;
    NX2::WeakRef<NX2::GameNode> m_orderHintTarget;
    // How long the queued tip has waited for a press of the left button to end.
    int32_t m_heldPressWait = 0;
};
