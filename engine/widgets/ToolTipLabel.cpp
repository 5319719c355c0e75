/*
 * Draws a tooltip's text in a bordered, filled box. Setup hands the label's keys to Label, keeps
 * the font name for later and reads the colours, padding and maximum width. setTooltip loads that
 * font once, wraps the text at the maximum width and then narrows the label to the text.
 */
#include "engine/widgets/ToolTipLabel.h"

#include "engine/app/Application.h"
#include "engine/render/Graphics.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaVar.h"

namespace NX2 {

namespace {

// Only the colour's red, green and blue are taken; the reading starts from opaque white.
void readColorKeepingAlpha(const LuaVar& value, Color& color)
{
    // Other value types leave the colour untouched. The alpha is kept, so a translucent background
    // stays translucent.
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
    // Until a "maxWidth" key is read, the tooltip width is the label's own maximum width.
    m_tooltipMaxWidth = getMaxWidth();
    m_padStyle = PAD_NONE;
    layoutText();
}

void ToolTipLabel::setup(const LuaVar& description)
{
    utf8string fontName;
    // With no usable font name, Label reads the description as it is, including a non-string
    // "font".
    if (!description.isTable() || !description["font"].toLuaVar().tryGetString(fontName) || fontName.empty()) {
        Label::setup(description);
    } else {
        utf8string section;
        // For example, font "ui" with section "bold" becomes "ui:bold".
        if (description.readString("section", section) && !section.empty())
            fontName = fontName + ":" + section;
        // The same description without its font name.
        LuaVar withoutFont = description.newTable();
        for (const auto& item : description)
            if (!(item.key.isString() && item.key.toString() == "font"))
                withoutFont[item.key] = item.value;
        // Label sees no font, so no font is loaded at setup.
        Label::setup(withoutFont);
        m_pendingFont = fontName;
    }
    readColorKeepingAlpha(description["backgroundColor"].toLuaVar(), m_backgroundColor);
    readColorKeepingAlpha(description["borderColor"].toLuaVar(), m_borderColor);
    description.readFloat("padding", m_padding);
    description.readFloat("maxWidth", m_tooltipMaxWidth);
    if (getMaxWidth() > 0.0f && m_tooltipMaxWidth != 0.0f)
        setWrapStyle(WRAP_WORD);
}

void ToolTipLabel::setFont(const std::shared_ptr<Font>& font)
{
    // An explicit font cancels the pending one, so the next tooltip does not replace it.
    m_pendingFont.clear();
    Label::setFont(font);
}

void ToolTipLabel::setTooltip(const utf8string& text)
{
    // setFont clears the pending name, so it loads only once. Without a resource manager the name
    // stays pending and is tried again on the next tooltip.
    if (!m_pendingFont.empty()) {
        Application* app = Application::getInstance();
        ResourceManager* resources = app ? app->getResourceManager() : nullptr;
        if (resources)
            setFont(resources->getFont(m_pendingFont));
    }
    // The width is restored before each text, or the narrowing below would carry over from the
    // previous tooltip. With a maximum of 300 and lines at most 180 wide, the label ends up 180
    // wide.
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
    // With a size of 100x20 and padding 3, the border spans (-3,-3) at 106x26 and the background
    // (-2,-2) at 104x24. The background sits one unit inside the border, and the text is drawn
    // last, on top.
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
