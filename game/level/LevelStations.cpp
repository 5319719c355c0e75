#include "game/level/Level.h"

#include "game/level/Layer.h"
#include "game/objects/Character.h"
#include "game/objects/Desk.h"
#include "game/objects/Queue.h"
#include "game/restaurant/Station.h"

using namespace NX2;

Station* Level::findStation(const utf8string& name) const
{
    return findInGameLayer<Station>(name);
}

Desk* Level::findDesk(const utf8string& name) const
{
    return findInGameLayer<Desk>(name);
}

Character* Level::findCharacter(const utf8string& name) const
{
    return findInGameLayer<Character>(name);
}

int32_t Level::collectCharacters(GameNode* node, NXVector<Character*>& list)
{
    return collectBelow(node, list, [](const Character&) { return true; });
}

int32_t Level::collectGameLayerCharacters(NXVector<Character*>& list) const
{
    list.clear();
    return collectCharacters(gameLayerNode(), list);
}

Desk* Level::findDeskQueuing(const QueuePosition* position) const
{
    const GameNode* layer = gameLayerNode();
    for (GameNode* child = layer ? layer->getFirstChild() : nullptr; child; child = child->getSibling()) {
        auto* desk = dynamic_cast<Desk*>(child);
        const Queue* queue = desk ? desk->getQueue() : nullptr;
        if (queue && queue->contains(position))
            return desk;
    }
    return nullptr;
}
