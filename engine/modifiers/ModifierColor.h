#pragma once
// The colour of the client's draw state, or of one text layer of a label client, over time.

#include "engine/modifiers/ModifierAlpha.h"
#include "engine/render/Color.h"

namespace NX2 {

class Label;

class ModifierColor : public ModifierProperty {
public:
    ModifierColor() = default;
    // The draw state's colour; without fullColor its alpha stays.
    ModifierColor(const Color& end, int32_t duration, bool fullColor);
    // A label's text layer (layer index 0 or more).
    ModifierColor(const Color& end, int32_t layerIndex, int32_t duration, bool fullColor);

    void setClient(GameNode* node) override;
    // Captures only: it takes no inherited client.
    void start() override;

    void setTarget(GraphicsSettings* settings);

private:
    void apply() override;

    Color m_startColor;
    Color m_endColor;
    bool m_fullColor = false;
    int32_t m_layerIndex = -1;
};

std::shared_ptr<ModifierColor> addModifierColor(GraphicsSettings* settings, const Color& end, int32_t duration,
                                                bool fullColor);
std::shared_ptr<ModifierColor> makeModifierLayerColor(Label* label, const Color& end, int32_t layerIndex,
                                                      int32_t duration, bool fullColor);

} // namespace NX2
