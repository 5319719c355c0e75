#include "engine/widgets/ToolTipLabel.h"

#include "engine/render/Graphics.h"

namespace NX2 {

namespace {

// Only the colour's red, green and blue are taken; the reading starts from opaque white.
void readColorKeepingAlpha(const LuaVar& value, Color& color)
{
    if (!value.isNumber() && !value.isTable() && !value.isString())
        return;
    Color read(1.0f, 1.0f, 1.0f, 1.0f);
    read.loadDescription(value);
    color.red = read.red;
    color.green = read.green;
    color.blue = read.blue;
    color.toColor32();
}

} // namespace

ToolTipLabel::ToolTipLabel()
{
    setLuaClass("ToolTipLabel");
    m_backgroundColor.toColor32();
    m_borderColor.toColor32();
    m_tooltipMaxWidth = getMaxWidth();
    m_padStyle = PAD_NONE;
    layoutText();
}

void ToolTipLabel::setup(const LuaVar& description)
{
    Label::setup(description);
    readColorKeepingAlpha(description["backgroundColor"].toLuaVar(), m_backgroundColor);
    readColorKeepingAlpha(description["borderColor"].toLuaVar(), m_borderColor);
    description.readFloat("padding", m_padding);
    description.readFloat("maxWidth", m_tooltipMaxWidth);
    if (getMaxWidth() > 0.0f && m_tooltipMaxWidth != 0.0f)
        setWrapStyle(WRAP_WORD);
}

void ToolTipLabel::setTooltip(const utf8string& text)
{
    if (m_tooltipMaxWidth > 0.0f)
        setMaxWidth(m_tooltipMaxWidth);
    setText(text);
    if (m_tooltipMaxWidth > 0.0f)
        setMaxWidth(getTextWidth());
}

void ToolTipLabel::draw(Graphics& graphics)
{
    const Point_t<float> size = getSize();
    const float p = m_padding;
    graphics.copyFrom(*this);
    graphics.setColor(m_borderColor);
    graphics.setQuadRect(RectangleF(-p, -p, size.x + 2 * p, size.y + 2 * p));
    graphics.setDrawStyle(DRAW_LINES);
    graphics.draw();
    graphics.setColor(m_backgroundColor);
    graphics.setQuadRect(RectangleF(1 - p, 1 - p, size.x + 2 * p - 2, size.y + 2 * p - 2));
    graphics.setDrawStyle(DRAW_COLOR);
    graphics.draw();
    Label::draw(graphics);
}

} // namespace NX2
