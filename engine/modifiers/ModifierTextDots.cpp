/*
 * Appends a cycling row of dots to a label's base text on each repeat of a fraction modifier and
 * puts the base text back on finish; every text change goes through show, which writes only to a
 * live client that is a Label.
 */
#include "engine/modifiers/ModifierTextDots.h"

#include "engine/widgets/Label.h"

namespace NX2 {

ModifierTextDots::ModifierTextDots(const utf8string& text)
    : ModifierFraction(300, -1, makeCurvePair(0)), m_baseText(text)
{
}

void ModifierTextDots::setClient(GameNode* node)
{
    setLabel(node);
}

void ModifierTextDots::setLabel(GameNode* node)
{
    Modifier::setClient(node);
}

void ModifierTextDots::onRepeat(bool last)
{
    if (last)
        return;
    // With three dots at most, the count runs 1, 2, 3, 0 and then repeats; the text is rebuilt
    // from the base each time.
    m_dotCount = (m_dotCount + 1) % (m_maxDots + 1);
    utf8string text = m_baseText;
    for (int32_t i = 0; i < m_dotCount; ++i)
        text += m_dotText;
    show(text);
}

void ModifierTextDots::finish()
{
    ModifierFraction::finish();
    show(m_baseText);
}

void ModifierTextDots::show(const utf8string& text) const
{
    const SmartPtr<GameNode> client = lockClient();
    if (auto* label = dynamic_cast<Label*>(client.get()))
        label->setText(text);
}

std::shared_ptr<ModifierTextDots> makeModifierTextDots(GameNode* label, const utf8string& text)
{
    auto dots = std::make_shared<ModifierTextDots>(text);
    dots->setLabel(label);
    return dots;
}

} // namespace NX2
