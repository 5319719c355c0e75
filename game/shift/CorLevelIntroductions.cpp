// At the start of a shift the level shows what is new in the room since the profile last saw it:
// the entertainer, a tray with more slots, the objects with an introduction text and the items
// bought in the shop, one presentation 1150 ms after the other. The profile remembers each key,
// so every item is introduced once.
#include "game/shift/CorLevel.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/script/LuaBinding.h"
#include "game/level/Layer.h"
#include "game/objects/SpriteExt.h"
#include "game/orders/Tray.h"
#include "game/progress/CorPlayer.h"
#include "game/restaurant/StationaryCharacter.h"
#include "game/shell/CorApp.h"

#include <algorithm>
#include <cmath>

using namespace NX2;

namespace {

constexpr float ROW_HEIGHT = 25.0f;

int32_t globalInt(const char* name)
{
    Application* app = Application::getInstance();
    return app && app->getLuaState() ? app->getLuaGlobal(name).toInt() : 0;
}

// The item's own introductionPos, else its centre (screen or plain) less the top layer's.
Point_t<float> introductionPosition(const Level* level, const GameNode& item, bool onScreen)
{
    const LuaVar given = item.getLuaTable()["introductionPos"].toLuaVar();
    if (given.isTrue())
        return luabind::point(given);
    const Layer* top = level ? level->getTopLayer() : nullptr;
    const Point_t<float> centre = onScreen ? item.getScreenCenter() : item.getCenter();
    const Point_t<float> origin = top ? (onScreen ? top->getScreenCenter() : top->getCenter()) : Point_t<float>{};
    return {centre.x - origin.x, centre.y - origin.y};
}

bool comesFirst(const Point_t<float>& a, const Point_t<float>& b)
{
    if (std::fabs(a.y - b.y) < ROW_HEIGHT)
        return b.x > a.x;
    return b.y > a.y;
}

utf8string textField(const LuaVar& table, const char* key)
{
    utf8string text;
    table.readString(key, text);
    return text;
}

} // namespace

bool CorLevel::compareIntroductionOrder(Level* level, SpriteExt* a, SpriteExt* b)
{
    return comesFirst(introductionPosition(level, *a, true), introductionPosition(level, *b, true));
}

void CorLevel::sortForIntroduction(Level* level, NXVector<SpriteExt*>& sprites)
{
    // Each place is read once; an insertion sort only ever compares items inside the list, so a
    // comparison that is not a strict weak ordering changes the order, never the bounds.
    struct Item {
        SpriteExt* sprite;
        Point_t<float> place;
    };
    std::vector<Item> items;
    items.reserve(sprites.size());
    for (SpriteExt* sprite : sprites)
        items.push_back({sprite, introductionPosition(level, *sprite, true)});
    for (size_t i = 1; i < items.size(); ++i) {
        const Item moving = items[i];
        size_t j = i;
        while (j > 0 && comesFirst(moving.place, items[j - 1].place)) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = moving;
    }
    for (size_t i = 0; i < items.size(); ++i)
        sprites[i] = items[i].sprite;
}

void CorLevel::onShiftStartEnd()
{
    const SmartPtr<CorLevel> self(this);
    if (isGamePlayLevel)
        onStoryEnded(true);
    CorPlayer* player = CorApp::getCurrentPlayer();
    if (!player)
        return;
    const utf8string room = player->getCurrentRoomName();
    const int32_t shift = player->getCurrentShift();
    std::shared_ptr<Modifier> anchor = getAnimationRoot(utf8string());
    if (!anchor)
        return;

    // Recorded on first sight; shown only after the room's first shift.
    auto introduce = [&](SpriteExt& item, const utf8string& key) {
        if (player->hasSeenIntroduction(key) || item.getIntroductionTextId().empty())
            return;
        player->addSeenIntroduction(key);
        if (shift > 1)
            anchor = showUnlockAnimation(introductionPosition(this, item, false), item.getIntroductionTextId(), 0, 0,
                                         anchor);
    };

    StationaryCharacter* entertainer = getEntertainer();
    if (entertainer)
        introduce(*entertainer, room + "_e" + NX2::toString(player->getEpisode()) + "-" + entertainer->getName());

    const int32_t biggest = getDifficultyValueInt("maxTraySize", 0, nullptr);
    for (const SmartPtr<Tray>& tray : trays) {
        if (!tray || !tray->showsProducts)
            continue;
        const utf8string key = room + "_TRAY-" + NX2::toString(tray->maxSize);
        if (player->hasSeenIntroduction(key))
            continue;
        player->addSeenIntroduction(key);
        if (tray->maxSize <= biggest)
            continue;
        // The bigger tray waits for the story bars to leave; the next presentations do not wait.
        const WeakRef<GameNode> held(tray.get());
        const std::shared_ptr<Modifier> wait = anchor->add(ModifierDelay::makeShared(globalInt("storyBarsDuration")));
        wait->add(makeModifierFunction([self = WeakRef<GameNode>(this), held]() {
            const SmartPtr<GameNode> level = self.lock();
            const SmartPtr<GameNode> shown = held.lock();
            if (auto* alive = dynamic_cast<CorLevel*>(level.get()))
                alive->introduceBiggerTray(dynamic_cast<Tray*>(shown.get()));
        }));
    }

    NXVector<SpriteExt*> items;
    collectSprites(getGameLayer(), items);
    sortForIntroduction(this, items);
    for (SpriteExt* item : items) {
        if (item != entertainer)
            introduce(*item, room + "_" + item->getName());
    }

    NXVector<utf8string>& shownItems = player->getShownUpgradeAnimations();
    for (SpriteExt* item : items) {
        const LuaVar& table = item->getLuaTable();
        const LuaVar bought = table["showBoughtEffect"].toLuaVar();
        const utf8string group = textField(table, "upgradeGroup");
        if (!bought.isNumber() || bought.toNumber() != 2.0 || group.empty())
            continue;
        UpgradeRecord& record = player->getUpgradeRecord(layoutId + "_" + group);
        int32_t& state = record.count(record.selection);
        state = std::max(state, 3);
        const utf8string text = textField(table, "shopBoughtTextId");
        if (text.empty() || text == "none")
            continue;
        if (std::find(shownItems.begin(), shownItems.end(), group) != shownItems.end())
            continue;
        anchor = showUnlockAnimation(introductionPosition(this, *item, false), text, 0, 0, anchor);
        shownItems.push_back(group);
    }
}

void CorLevel::introduceBiggerTray(Tray* tray)
{
    if (tray)
        showUnlockAnimation(introductionPosition(this, *tray, false), "BIGGER_TRAY", 0, 0, nullptr);
}
