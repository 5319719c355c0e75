#pragma once
// The tray the heroine carries products on. Each actor whose work fetches ingredients has a queue
// on the tray, found by the actor (the key); the level's own tray is its default tray. So far the
// tray knows its number of slots, whether it shows its products, its queues and its image.

#include "engine/app/NXVector.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/objects/Object.h"

#include <cstdint>

namespace NX2 {
class Sprite;
}

// One actor's record on a tray. A keyless queue belongs to nobody in particular; a keyed one to
// its actor while the actor lives.
class TrayQueue {
public:
    explicit TrayQueue(Object* key);

    // Whether the queue belongs to exactly this actor; the keyless queue answers for no actor.
    bool isFor(const Object* actor) const;
    bool isKeyless() const { return m_keyless; }
    // The actor while it lives; null for the keyless queue and once the actor is gone.
    Object* getKey() const { return m_key.peek(); }

private:
    NX2::WeakRef<Object> m_key;
    bool m_keyless;
};

class Tray : public Object {
public:
    using TrayFactory = NX2::NodeFactoryOf<Tray>;

    Tray();
    ~Tray() override;

    // Declares "Object" first when missing, then "Tray" on it, with "maxSize".
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The image for the number of slots, "tray" + maxSize in the section "gamescene"; none while the
    // tray shows no products or when that picture is missing.
    void updateTrayImage();
    // The actor's queue, added empty when the tray has none for it.
    TrayQueue& getQueue(Object* actor);
    const NX2::NXVector<TrayQueue>& getQueues() const { return m_queues; }

    int32_t getProductCount() const { return m_products.size(); }
    bool isFull() const { return getProductCount() >= maxSize; }

    int32_t maxSize = 3;
    bool showsProducts = true;
    bool isDefaultTray = false;

private:
    NX2::NXVector<NX2::SmartPtr<NX2::Sprite>> m_products;
    NX2::NXVector<TrayQueue> m_queues;
};
