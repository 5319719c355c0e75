#include "game/feedback/FloaterSequence.h"

#include "engine/app/Application.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/script/LuaVar.h"
#include "game/feedback/BonusFloater.h"
#include "game/level/Level.h"

using namespace NX2;

namespace {

int32_t globalInt(const char* name)
{
    Application* app = Application::getInstance();
    if (!app || !app->getLuaState())
        return 0;
    const LuaVar value = app->getLuaGlobal(name).toLuaVar();
    return value.isNumber() ? value.toInt() : 0;
}

} // namespace

FloaterSequence::FloaterSequence(const LuaVar& description)
{
    setX(0.0f);
    setY(0.0f);
    floaters.reserve(100);
    SpriteExt::setup(description);
}

FloaterSequence::~FloaterSequence() = default;

void FloaterSequence::addFloater(const SmartPtr<BonusFloater>& floater, int tag)
{
    if (!floater)
        return;
    floaters.push_back(WeakRef<BonusFloater>(floater));
    floater->setTag(tag);
    addChild(floater.get());
}

void FloaterSequence::scheduleRemoval(const std::shared_ptr<Modifier>& modifier)
{
    const WeakRef<FloaterSequence> self(this);
    const auto start = [self] {
        if (SmartPtr<FloaterSequence> sequence = self.lock())
            sequence->setStarted(true);
    };
    if (modifier)
        modifier->add(makeModifierFunction(start));
    if (const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot("FloaterSequence"))
        root->add(ModifierDelay::makeShared(globalInt("FloaterSequence_removeDelay")))->add(makeModifierObsolete(this));
}

void FloaterSequence::tick(int)
{
}

void markReadyForRemove(GameNode* node)
{
    if (!node)
        return;
    if (!node->getLuaTable().isTable())
        node->createLuaTable();
    if (node->getLuaTable().isTable())
        node->getLuaTable()["readyForRemove"] = true;
    node->setVisible(false);
    node->setObsolete(true);
}
