/*
 * Moves and stacks the rising floaters of one sequence each frame and retires the sequence once
 * none of them is active. Tuning values come from Lua globals and from the sequence's own script
 * table. addFloater fills the ordered weak list and parents each floater to the sequence.
 * scheduleRemoval hooks a start step onto the caller's modifier and queues an obsolete timeout on
 * the level's animation root. tick forwards to update, which does nothing until that start step
 * has set started. markReadyForRemove writes the "readyForRemove" key that isActive reads on
 * floaters, and update applies it to the sequence itself.
 */
#include "game/feedback/FloaterSequence.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/render/Quad.h"
#include "engine/script/LuaVar.h"
#include "game/feedback/BonusFloater.h"
#include "game/level/Level.h"

#include <algorithm>

using namespace NX2;

namespace {

LuaVar global(const char* name)
{
    Application* app = Application::getInstance();
    // Without an application or a script state the answer is an empty LuaVar, so the helpers below
    // read 0 and isTrue checks read false.
    return app && app->getLuaState() ? app->getLuaGlobal(name).toLuaVar() : LuaVar();
}

int32_t globalInt(const char* name)
{
    // A missing or non-number global reads as 0, so an unset FloaterSequence_removeDelay gives a
    // delay of zero.
    const LuaVar value = global(name);
    return value.isNumber() ? value.toInt() : 0;
}

float globalFloat(const char* name)
{
    const LuaVar value = global(name);
    return value.isNumber() ? value.toFloat() : 0.0f;
}

// A number of the sequence's own table, else the default.
float ownFloat(const GameNode& node, const char* key, float fallback)
{
    const LuaVar& table = node.getLuaTable();
    if (!table.isTable())
        return fallback;
    const LuaVar value = table[key].toLuaVar();
    return value.isNumber() ? value.toFloat() : fallback;
}

// Alive, not obsolete and not done yet.
bool isActive(const BonusFloater* floater)
{
    if (!floater || floater->isObsolete())
        return false;
    const LuaVar& table = floater->getLuaTable();
    // A floater with no script table counts as active as long as it is not obsolete.
    return !(table.isTable() && table["readyForRemove"].isTrue());
}

// The unscaled height of the laid-out text.
float textHeight(const BonusFloater& floater)
{
    // Without a quad the height is 0, so stacking then measures from the floater's y alone.
    return floater.getQuad() ? floater.getQuad()->getBounds().height : 0.0f;
}

} // namespace

FloaterSequence::FloaterSequence(const LuaVar& description)
{
    setX(0.0f);
    setY(0.0f);
    // This only reserves capacity: no entry is erased in this code, so the list grows with every
    // addFloater.
    floaters.reserve(100);
    SpriteExt::setup(description);
}

FloaterSequence::~FloaterSequence() = default;

void FloaterSequence::addFloater(const SmartPtr<BonusFloater>& floater, int tag)
{
    if (!floater)
        return;
    // Links stay in add order, and index order is what update treats as older and newer; a dead
    // link stays in place and peeks as null.
    floaters.push_back(WeakRef<BonusFloater>(floater));
    floater->setTag(tag);
    addChild(floater.get());
}

void FloaterSequence::scheduleRemoval(const std::shared_ptr<Modifier>& modifier)
{
    // The start step holds only a weak reference, so a sequence destroyed before the modifier runs
    // is simply not started.
    const WeakRef<FloaterSequence> self(this);
    const auto start = [self] {
        if (SmartPtr<FloaterSequence> sequence = self.lock())
            sequence->setStarted(true);
    };
    if (modifier)
        modifier->add(makeModifierFunction(start));
    // Without an animation root of that name no timeout is queued, and the sequence ends only
    // through update's readyForRemove path.
    if (const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot("FloaterSequence"))
        root->add(ModifierDelay::makeShared(globalInt("FloaterSequence_removeDelay")))->add(makeModifierObsolete(this));
}

void FloaterSequence::tick(int ms)
{
    update(ms);
}

void FloaterSequence::update(int ms)
{
    if (!started)
        return;
    const bool anyActive =
        std::any_of(floaters.begin(), floaters.end(), [](const WeakRef<BonusFloater>& link) { return isActive(link.peek()); });
    // This also holds for an empty list, so a started sequence with no floaters marks itself at
    // once.
    if (!anyActive) {
        markReadyForRemove(this);
        return;
    }

    // With ms = 16 and the default ySpeed of 48, dy = 16 * 48 / 1000 = 0.768 units upwards this
    // frame.
    const float dy = static_cast<float>(static_cast<double>(ms) * ownFloat(*this, "ySpeed", 48.0f) / 1000.0);
    const bool onlyNewest = global("FloaterSequence_onlyFloatFirstFloater").isTrue();
    const int32_t count = floaters.size();
    // With onlyNewest the loop runs for the last index alone; count is at least 1 here, because an
    // empty list returned above.
    for (int32_t i = onlyNewest ? count - 1 : 0; i < count; ++i) {
        BonusFloater* floater = floaters[i].peek();
        if (floater && floater->isStarted())
            floater->setY(floater->getY() - dy);
    }

    const float spacing = ownFloat(*this, "spacingBetweenFloatersY", -100.0f);
    const float heightToSpare = globalFloat("FloaterSequence_heightToSpare");
    const float pushScale = globalFloat("FloaterSequence_pushScaleFactor");
    const bool allowDecrease = global("FloaterSequence_allowDecrease").isTrue();
    // Downwards, so a floater placed now is in place before the older ones are measured from it.
    for (int32_t i = count - 2; i >= 0; --i) {
        BonusFloater* older = floaters[i].peek();
        if (!isActive(older))
            continue;
        constexpr float NONE = 9999.0f;
        float best = NONE;
        for (int32_t j = i + 1; j < count; ++j) {
            const BonusFloater* newer = floaters[j].peek();
            if (!isActive(newer) || newer->getTag() != older->getTag())
                continue;
            const float k = newer->getScale().y * pushScale;
            // Of all active newer floaters with the same tag, the smallest value wins, which is
            // the highest reference point on screen.
            best = std::min(best, newer->getY() - (textHeight(*newer) - heightToSpare) * k);
        }
        if (best == NONE)
            continue;
        // With best = 200, the default spacing of -100 and heightToSpare = 0, the target is 300.
        const float target = best - spacing + heightToSpare * (older->getScale().y * pushScale);
        // When FloaterSequence_allowDecrease is set, a floater only ever moves to a larger y;
        // otherwise it always takes the target.
        if (!allowDecrease || target > older->getY())
            older->setY(target);
    }
    keepFloatersOnScreen();
}

void FloaterSequence::keepFloatersOnScreen()
{
    Application* app = Application::getInstance();
    GameWindow* window = app ? app->getGameWindow() : nullptr;
    if (!window)
        return;
    // Right and bottom limits sit 10 units inside the area, matching the 10-unit left and top
    // margins.
    const float width = window->getUnitWidth() - 10.0f;
    const float height = window->getUnitHeight() - 10.0f;
    for (const WeakRef<BonusFloater>& link : floaters) {
        BonusFloater* floater = link.peek();
        if (!floater)
            continue;
        const BoxF bounds = floater->getTreeBounds(true, nullptr);
        // Left wins over right, so a floater wider than the area is aligned to the left margin;
        // the same holds for top over bottom.
        if (bounds.left < 10.0f)
            floater->setX(floater->getX() - bounds.left + 10.0f);
        else if (bounds.right > width)
            floater->setX(floater->getX() - bounds.right + width);
        if (bounds.top < 10.0f)
            floater->setY(floater->getY() - bounds.top + 10.0f);
        else if (bounds.bottom > height)
            floater->setY(floater->getY() - bounds.bottom + height);
    }
}

void markReadyForRemove(GameNode* node)
{
    if (!node)
        return;
    // Creating the table may leave it a non-table, so the key is written only after a second
    // check.
    if (!node->getLuaTable().isTable())
        node->createLuaTable();
    if (node->getLuaTable().isTable())
        node->getLuaTable()["readyForRemove"] = true;
    node->setVisible(false);
    node->setObsolete(true);
}
