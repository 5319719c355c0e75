#pragma once
// Rising texts that belong together (the amounts of one checkout, one delivery, one script call):
// the sequence is a level sprite whose children are its floaters. It keeps every floater ever
// added, weakly and in order, and starts moving them once the step its removal schedule hangs on
// the caller's start point has run.

#include "engine/app/NXVector.h"
#include "engine/scene/RefCount.h"
#include "game/objects/SpriteExt.h"

#include <memory>

namespace NX2 {
class Modifier;
}

class BonusFloater;

class FloaterSequence : public SpriteExt {
public:
    // At (0, 0) until the description (read as any level sprite's) places it.
    explicit FloaterSequence(const NX2::LuaVar& description);
    ~FloaterSequence() override;

    // The floater joins the list and the children, with the tag that groups it for stacking.
    void addFloater(const NX2::SmartPtr<BonusFloater>& floater, int tag);
    // Starts the sequence when the animation tree next runs the modifier, and makes it obsolete
    // FloaterSequence_removeDelay ms later on the level's animation root, should it not have ended
    // by itself before.
    void scheduleRemoval(const std::shared_ptr<NX2::Modifier>& modifier);

    // The sequence's own tick in place of the level sprite's: update.
    void tick(int ms) override;
    // From the start on: ends the sequence once no floater is active, else lets started floaters
    // rise at ySpeed, stacks older floaters above the newest of their tag and keeps them all on
    // screen.
    void update(int ms);
    // Every floater still alive is moved back inside the game area, 10 units from each edge.
    void keepFloatersOnScreen();

    bool isStarted() const { return started; }
    void setStarted(bool on) { started = on; }
    const NX2::NXVector<NX2::WeakRef<BonusFloater>>& getFloaters() const { return floaters; }

protected:
    NX2::NXVector<NX2::WeakRef<BonusFloater>> floaters;
    bool started = false;
};

// A node whose part is over: "readyForRemove" = true in its script table, hidden and obsolete.
void markReadyForRemove(NX2::GameNode* node);
