#pragma once
// The tray the heroine carries products on. Finished products sit in the tray's slots as product
// containers (image-less sprites named by their product, whose first child is the product's icon);
// each actor whose work fetches ingredients has a queue on the tray, found by the actor, that
// follows the compound under construction and shows what the work still to come will make as
// blinking preview icons after the last product. The level's own tray is its default tray.

#include "engine/app/Interface.h"
#include "engine/app/NXVector.h"
#include "engine/render/Geometry.h"
#include "engine/scene/RefCount.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectFactory.h"
#include "game/objects/Object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NX2 {
class GameNode;
class Modifier;
class ModifierBlink;
class Sprite;
} // namespace NX2

class CorLevel;
class OrderBalloon;
class Task;
class Tray;

// One ingredient: the name its source's script gives it and the object that gives it.
struct IngDesc {
    NX2::utf8string ingredientName;
    NX2::SmartPtr<Object> sourceObject;
};

using IngredientList = NX2::NXVector<IngDesc>;
// Committed and coming ingredients cut into compound products; every inner list holds one at least.
using IngredientGroups = NX2::NXVector<IngredientList>;

// The names one after the other, without separator.
NX2::utf8string joinIngredientNames(const IngredientList& list);

// One actor's record on a tray: the ingredients committed to the compound under construction, the
// compound balloon, the preview icons and the auto-close count. A keyless queue follows the work
// of every character; a keyed one its actor while the actor lives and, once it is gone, nobody's.
class TrayQueue : public NX2::Interface {
public:
    TrayQueue(Tray* tray, Object* actor);
    ~TrayQueue() override;
    TrayQueue(const TrayQueue&) = delete;
    TrayQueue& operator=(const TrayQueue&) = delete;

    // Whether the queue belongs to exactly this actor; a queue whose actor is gone answers for none.
    bool isFor(const Object* actor) const;
    bool isKeyless() const { return m_keyless; }
    // The actor while it lives; null for the keyless queue and once the actor is gone.
    Object* getKey() const { return m_key.peek(); }

    // ---- grouping
    // The committed ingredients, then every running and queued work task's ingredient (its work
    // object's script function of that name), cut into products by the level's product tests.
    IngredientGroups collectIngredientGroups(const char* function) const;
    // One task's step of the grouping.
    void addTaskIngredient(Task* task, const char* function, IngredientList& working,
                           IngredientGroups& groups) const;

    // ---- the compound under construction
    bool commitIngredient(Object* source);
    void clearCurrentIngredients();
    bool makesValidProductOrStart(const NX2::utf8string& name) const;
    bool makesValidProduct(const NX2::utf8string& name) const;
    bool isValidNextIngredient(const NX2::utf8string& name) const;
    // Drops a compound that can no longer become a product.
    void checkCompoundIngredients();
    // The start of the getting of an ingredient at the source: opens or reuses the compound balloon
    // and animates the merge over the duration. False when the source takes no part in the compound.
    bool startIngredient(int32_t duration, const NX2::Point_t<float>& position, int32_t pointerStyle,
                         bool startCompletes, Object* source);
    // The product in the next slot, its icon firming up while a copy flies in from the point; the
    // copy shows only while the queue has a balloon. Nothing on a full tray.
    void commitProduct(const NX2::utf8string& name, const NX2::Point_t<float>& point, const NX2::LuaVar& source);

    // ---- products
    // A new container in the next slot; null when the tray is full.
    NX2::SmartPtr<NX2::Sprite> makeProduct(const NX2::utf8string& name, const NX2::LuaVar& source);
    // Where the compound balloon shows the product; without a balloon, the value's own
    // "getProductCenter".
    NX2::LuaVar getProductScreenPos(const NX2::LuaVar& value) const;
    // Whether the products on the tray and the products the work will finish fill it.
    bool wouldFillTray() const;
    // At least max(count, 1) preview icons.
    void ensurePreviewIcons(int32_t count);

    Tray* getTray() const { return ownerTray; }

    Tray* ownerTray;
    NX2::NXVector<NX2::SmartPtr<NX2::Sprite>> previewIcons;
    IngredientList ingredients;
    NX2::SmartPtr<OrderBalloon> balloon;
    int32_t autoCloseDuration = -1;
    int32_t autoCloseElapsed = 0;

private:
    // The tray just filled: one more dessert-only tray when every product on it is a dessert.
    void countDessertTray(CorLevel* level) const;

    NX2::WeakRef<Object> m_key;
    bool m_keyless;
};

class Tray : public Object {
public:
    using TrayFactory = NX2::NodeFactoryOf<Tray>;

    // The roles of the product holder's children.
    static constexpr int TAG_PRODUCT_REMOVABLE = 33;
    static constexpr int TAG_PRODUCT_FIXED = 42;
    static constexpr int TAG_PRODUCT_LEAVING = 66;
    static constexpr int TAG_NOT_A_PRODUCT = 99;
    // Units per millisecond on each axis.
    static constexpr float SLIDE_SPEED = 0.7f;
    // The last stretch of a flight, in which the icon fades.
    static constexpr int FLIGHT_FADE_MS = 240;

    Tray();
    ~Tray() override;

    // Declares "Object" first when missing, then "Tray" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The object's keys, then the product holder joins the tray and the preview blink the level.
    void setup(const NX2::LuaVar& description) override;
    // Slides and hovers the products, runs the work hooks, then each queue's auto close, balloon
    // fade and previews. Replaces the object's step.
    void tick(int ms) override;
    // The product under the input handler's point leaves the tray; always taken.
    bool onClick() override;
    // The click at a point in game coordinates: the first removable product whose icon holds it
    // leaves the tray, through the level's "onRemoveProductFromTray" or with its removal mark.
    void clickAt(float x, float y);
    // A tray the level made without a description has its holder and blink joined here, the first
    // time it ticks or gets a product.
    void attachParts();

    void setVertical(bool vertical);
    // The image for the number of slots, "tray" + maxSize in the section "gamescene" (its upright
    // form "side_tray" + maxSize while the tray stacks vertically, when there is one); none while
    // the tray shows no products or when that picture is missing.
    void updateTrayImage();
    // That image's key for a tray stacking vertically or not.
    NX2::utf8string imageKey(bool vertical) const;
    // The slot after the last product.
    NX2::Point_t<float> nextFreePosition() const;
    // The actor's queue, added empty when the tray has none for it. Queues never move.
    TrayQueue& getQueue(Object* actor);
    const std::vector<std::unique_ptr<TrayQueue>>& getQueues() const { return queues; }
    // Three flashes of the tray's image: additive white, or reddish with the tray-full sound.
    void doBlink(bool red);

    // ---- products
    void addProduct(const NX2::SmartPtr<NX2::Sprite>& container);
    // Each container leaves the tray, its icon flying to the target.
    void removeProductsTowards(const NX2::NXVector<NX2::SmartPtr<NX2::Sprite>>& list, NX2::GameNode* target);
    // Flies the icon from its place to the target, fading at the end, then removes it; without a
    // target it shrinks away in place. The result ends with the icon.
    static std::shared_ptr<NX2::Modifier> removeIconToTarget(NX2::Sprite* icon, NX2::GameNode* target);
    // Every running and queued work task's work object hears "prepareGetIngredientForTrayLoop".
    static void runWorkHooks();

    int32_t getProductCount() const { return products.size(); }
    bool isFull() const { return getProductCount() >= maxSize; }
    const NX2::NXVector<NX2::SmartPtr<NX2::Sprite>>& getProducts() const { return products; }
    const NX2::SmartPtr<NX2::Sprite>& getProductHolder() const { return productHolder; }
    const std::shared_ptr<NX2::ModifierBlink>& getPreviewBlink() const { return previewBlink; }
    const NX2::Point_t<float>& getFirstSlot() const { return firstSlot; }
    const NX2::Point_t<float>& getSlotStep() const { return slotStep; }
    bool isVertical() const { return vertical; }

    NX2::NXVector<NX2::SmartPtr<NX2::Sprite>> products;
    std::vector<std::unique_ptr<TrayQueue>> queues;
    NX2::SmartPtr<NX2::Sprite> productHolder;
    int32_t maxSize = 3;
    NX2::Point_t<float> slotStep;
    NX2::Point_t<float> firstSlot;
    bool showsProducts = true;
    bool isDefaultTray = false;
    bool vertical = true;
    std::shared_ptr<NX2::ModifierBlink> previewBlink;

private:
    void slideAndHover(int ms);
    void updateQueue(TrayQueue& queue, int ms, NX2::Point_t<float>& position);
    // Whether a child of the holder takes a slot.
    static bool takesSlot(const NX2::GameNode* child);

    bool m_partsAttached = false;
};
