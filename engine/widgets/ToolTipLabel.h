#pragma once
// The label a tooltip shows its text in: the text on a filled background inside a border line,
// as narrow as its longest line and wrapped at a maximum width.

#include "engine/render/Color.h"
#include "engine/widgets/Label.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class ToolTipLabel : public Label {
public:
    static constexpr float DEFAULT_PADDING = 3.0f;

    ToolTipLabel();

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ToolTipLabel", "Label", &Label::registerClass, nullptr);
    }

    void draw(Graphics& graphics) override;
    // The tooltip's text becomes the label's.
    void setTooltip(const utf8string& text) override;
    // The Label's keys, then "backgroundColor", "borderColor", "padding" and "maxWidth". A font
    // named by "font" is loaded when the first tooltip is shown: most screens show none, and the
    // label is made at start.
    void setup(const LuaVar& description) override;
    void setFont(const std::shared_ptr<Font>& font) override;
    // The font resource the first tooltip will load; empty once loaded or replaced.
    const utf8string& getPendingFont() const { return m_pendingFont; }
    void loadDescription(const LuaVar& description) override { setup(description); }

    const Color& getBackgroundColor() const { return m_backgroundColor; }
    const Color& getBorderColor() const { return m_borderColor; }
    float getPadding() const { return m_padding; }
    float getTooltipMaxWidth() const { return m_tooltipMaxWidth; }

private:
    Color m_backgroundColor{1.0f, 1.0f, 1.0f, 0.882f};
    Color m_borderColor{1.0f, 0.0f, 0.0f, 0.0f};
    float m_padding = DEFAULT_PADDING;
    float m_tooltipMaxWidth = 0.0f;
    utf8string m_pendingFont;
};

} // namespace NX2
