#pragma once
// One rising amount: a label whose text shows the score (grouped) through the description's
// format, that may pop up with springy boing steps, carry an extra-text label before it and a
// bonus label after it that counts the bonus amounts up, send a coin into the head-up display,
// play a sound, fade and be marked ready for removal. All its timing hangs on the start point the
// caller hands in; it answers the point at which the next floater of its sequence starts.

#include "engine/app/NXVector.h"
#include "engine/app/utf8string.h"
#include "engine/scene/RefCount.h"
#include "engine/widgets/Label.h"

#include <cstdint>
#include <memory>

namespace NX2 {
class LuaVar;
class Modifier;
} // namespace NX2

class CorLevel;
class FloaterSequence;

class BonusFloater : public NX2::Label {
public:
    // Empty, at twice the size (a description may change that).
    explicit BonusFloater(CorLevel* level);
    ~BonusFloater() override;

    // Reads the amounts, extra value, tail effect index and tag from the description, joins the
    // sequence under that tag and builds the floater.
    std::shared_ptr<NX2::Modifier> buildFromLua(FloaterSequence* sequence, const NX2::LuaVar& description,
                                                const std::shared_ptr<NX2::Modifier>& start, int32_t* soundCounter);
    // Credits the level at once (score + the last bonus amount, for the kind "score") and hangs
    // the floater's whole animation on start; soundCounter (may be null) picks the sound entry
    // and advances.
    std::shared_ptr<NX2::Modifier> createFloater(const NX2::LuaVar& description,
                                                 const std::shared_ptr<NX2::Modifier>& start, int32_t score,
                                                 const NX2::NXVector<int32_t>& bonusScores, int32_t* soundCounter,
                                                 int32_t extraLabelValue, int32_t tailEffectIdx);
    // The coin (or heart) that flies from the floater into the head-up display and counts the
    // amount there on arrival; scheduled by createFloater.
    void startCoinJump(const std::shared_ptr<NX2::Modifier>& start, const NX2::LuaVar& coinJump,
                       int32_t tailEffectIdx, const NX2::utf8string& kind, bool silver);
    // The trail's emitter: the table's tailEffect, else the entry of tailEffects the index picks,
    // clamped into the list; empty without either.
    static NX2::utf8string tailEffectName(const NX2::LuaVar& coinJump, int32_t tailEffectIdx);

    CorLevel* getLevel() const;
    int32_t getScore() const { return score; }
    const NX2::NXVector<int32_t>& getBonusScores() const { return bonusScores; }
    NX2::SmartPtr<NX2::Label> getExtraLabel() const { return extraLabel.lock(); }
    NX2::SmartPtr<NX2::Label> getBonusLabel() const { return bonusLabel.lock(); }
    bool isStarted() const { return started; }
    void setStarted(bool on) { started = on; }

private:
    // One pop of the bonus label per bonus amount, each showing its amount, perItem ms apart.
    void popBonusLabel(NX2::Label& label, const NX2::LuaVar& bonus, const NX2::utf8string& format,
                       const std::shared_ptr<NX2::Modifier>& floaterStart, int32_t perItem, int32_t* soundCounter);

    // Held weakly: a floater's steps may outlive the level that made it.
    NX2::WeakRef<CorLevel> level;
    int32_t score = 0;
    NX2::NXVector<int32_t> bonusScores;
    NX2::WeakRef<NX2::Label> extraLabel;
    NX2::WeakRef<NX2::Label> bonusLabel;
    bool started = false;
};
