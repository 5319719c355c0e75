#pragma once
// A row of dots that grows behind a label's text while something loads: one, two, three, none,
// one more every 300 ms without end. Finishing puts the plain text back; cancelling leaves the
// dots as they were.

#include "engine/modifiers/ModifierFraction.h"

namespace NX2 {

class Label;

class ModifierTextDots : public ModifierFraction {
public:
    explicit ModifierTextDots(const utf8string& text);

    void setClient(GameNode* node) override;
    void onRepeat(bool last) override;
    void finish() override;

    // The label (and the client) become the node; a node that is no label shows nothing.
    virtual void setLabel(GameNode* node);

    int32_t getDotCount() const { return m_dotCount; }

private:
    void show(const utf8string& text) const;

    utf8string m_baseText;
    utf8string m_dotText = ".";
    int32_t m_maxDots = 3;
    int32_t m_dotCount = 0;
};

std::shared_ptr<ModifierTextDots> makeModifierTextDots(GameNode* label, const utf8string& text);

} // namespace NX2
