#include "engine/widgets/LabelLetters.h"

#include "engine/render/Quad.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

// ---- registration ------------------------------------------------------------------------------

void LabelLetters::registerClass(LuaState* state)
{
    registerLuaClass(state, "LabelLetters", "Label", &Label::registerClass, nullptr);
}

// ---- construction ------------------------------------------------------------------------------

LabelLetters::LabelLetters() : m_container(new GameNode())
{
    addChild(m_container.get());
    // The letters take the label's colour on top of their layer's.
    setFlag(COLOR_CHILDREN, true);
    setLuaClass("LabelLetters");
}

LabelLetters::~LabelLetters()
{
    clearLetters();
    m_letterFont.reset();
    m_container = nullptr;
}

// ---- label operations --------------------------------------------------------------------------

void LabelLetters::setText(const utf8string& text)
{
    Label::setText(text);
    m_lettersDirty = true;
}

void LabelLetters::setFont(const std::shared_ptr<Font>& font)
{
    Label::setFont(font);
    m_letterFont = std::dynamic_pointer_cast<BitmapFont>(font);
}

void LabelLetters::setup(const LuaVar& description)
{
    Label::setup(description);
    if (getFont())
        m_letterFont = std::dynamic_pointer_cast<BitmapFont>(getFont());
}

// The letters stay where they are inside the container; only the container follows the anchor.
void LabelLetters::setAnchorType(int32_t type)
{
    Label::setAnchorType(type);
    placeContainer();
}

void LabelLetters::setAnchor(const AnchorPoint& anchor)
{
    Label::setAnchor(anchor);
    placeContainer();
}

void LabelLetters::setAnchorXY(float x, float y)
{
    Label::setAnchorXY(x, y);
    placeContainer();
}

void LabelLetters::placeContainer()
{
    if (m_container)
        m_container->setLocation(-getAnchor().x, -getAnchor().y);
}

// ---- letters -----------------------------------------------------------------------------------

// Inside the render walk, before it reaches the container: the new letters draw this frame.
void LabelLetters::draw(Graphics&)
{
    if (!m_lettersDirty)
        return;
    m_lettersDirty = false;
    clearLetters();
    if (m_letterFont)
        buildLetters();
}

void LabelLetters::clearLetters()
{
    for (auto& layer : m_letters) {
        for (auto& letter : layer) {
            if (letter)
                letter->setObsolete(true);
        }
    }
    m_letters.clear();
}

void LabelLetters::buildLetters()
{
    layoutText();
    if (!m_letterFont || m_glyphLists.empty() || !m_container)
        return;
    const BitmapFont& font = *m_letterFont;
    const float pad = font.getMaxPadding();
    const int32_t layerCount = font.getLayerCount();
    // The layer whose padding is the font's own decides how many glyphs there are.
    size_t counting = 0;
    for (int32_t layer = 0; layer < layerCount; ++layer) {
        if (font.getLayer(layer).padding == pad) {
            counting = size_t(layer);
            break;
        }
    }
    const size_t count = counting < m_glyphLists.size() ? m_glyphLists[counting].size() : 0;

    for (int32_t layer = layerCount - 1; layer >= 0; --layer) {
        m_letters.emplace_back();
        std::vector<SmartPtr<Sprite>>& list = m_letters.back();
        const FontLayer& record = font.getLayer(layer);
        const auto& quads = m_glyphLists[size_t(layer)];
        const std::shared_ptr<ImageFrame> first = record.image ? record.image->getFirstFrame() : nullptr;
        const bool textured = first && first->texture;
        const bool ownColor = size_t(layer) < m_layerColors.size();
        // A font builds one quad per drawn glyph in every layer; a short list just gives fewer letters.
        const size_t n = std::min(count, quads.size());
        for (size_t j = 0; j < n; ++j) {
            if (!quads[j])
                continue;
            SmartPtr<Sprite> letter(new Sprite(record.image, 0.0f, 0.0f));
            list.push_back(letter);
            Quad quad = *quads[j];
            const RectangleF bounds = quad.getBounds();
            letter->setLocation(bounds.x + bounds.width * 0.5f + pad, bounds.y + bounds.height * 0.5f + pad);
            quad.translate(PointF(-quad.vertices[0].x, -quad.vertices[0].y));
            letter->setQuad(quad);
            // About its own centre, and still where the label would have drawn it.
            letter->setAnchorType(AnchorPoint::CENTER);
            // A layer's alpha never reaches a letter: only its colour does.
            if (textured)
                letter->setColor(ownColor ? m_layerColors[size_t(layer)] : record.color);
            m_container->addChildRef(SmartPtr<GameNode>(letter.get()));
        }
    }

    const RectangleF own = getQuad() ? getQuad()->getBounds() : RectangleF();
    setImage(nullptr);
    setSize(own.width, own.height);
    placeContainer();
}

} // namespace NX2
