#include "game/shell/TypeLabel.h"

#include "engine/script/LuaBinding.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace NX2;

namespace {

// Scripts write any number; the count is its whole part, toward zero.
int32_t truncatedIndex(double value)
{
    if (std::isnan(value))
        return 0;
    const double limit = double(std::numeric_limits<int32_t>::max());
    return int32_t(std::trunc(std::clamp(value, -limit, limit)));
}

} // namespace

// ---- registration ------------------------------------------------------------------------------

void TypeLabel::registerClass(LuaState* state)
{
    registerLuaClass(state, "TypeLabel", "Label", &Label::registerClass, &TypeLabel::exportToLua);
}

// ---- binding -----------------------------------------------------------------------------------

void TypeLabel::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("characterIndex", [](TypeLabel* label) { return label->getCharacterIndex(); });
    binder.propertySetter("characterIndex",
        [](TypeLabel* label, double value) { label->setCharacterIndex(truncatedIndex(value)); });
}

// ---- construction ------------------------------------------------------------------------------

TypeLabel::TypeLabel()
{
    setLuaClass("TypeLabel");
}

// ---- drawing -----------------------------------------------------------------------------------

void TypeLabel::draw(Graphics& graphics)
{
    if (m_characterIndex == 0)
        return;
    // The text's characters decide whether to cut; the cut counts glyphs, and spaces have none.
    if (m_characterIndex < 0 || m_characterIndex >= int32_t(getText().length())) {
        Label::draw(graphics);
        return;
    }
    // The same count in every layer: a fill typed out without its outline would look broken.
    const size_t count = size_t(m_characterIndex);
    LayerQuads typed;
    typed.reserve(m_glyphLists.size());
    for (const auto& layer : m_glyphLists)
        typed.emplace_back(layer.begin(), layer.begin() + std::ptrdiff_t(std::min(count, layer.size())));
    drawGlyphs(graphics, typed);
}
