#pragma once
// A label that shows its text as one sprite per laid-out glyph and font layer, centred on its
// glyph, under a child container: scripts and modifiers move, turn, scale, fade or colour the
// letters one by one like any node. The letters are made again at the first draw after every
// text change, as new sprites.

#include "engine/widgets/Label.h"

#include <memory>
#include <vector>

namespace NX2 {

class LabelLetters : public Label {
public:
    LabelLetters();
    ~LabelLetters() override;

    // Declares "LabelLetters" (and "Label" first when missing); it binds no names of its own.
    static void registerClass(LuaState* state);

    void draw(Graphics& graphics) override;
    // Marks the letters for a rebuild even when the text is the same.
    void setText(const utf8string& text) override;
    // Takes effect on the letters at the next text change.
    void setFont(const std::shared_ptr<Font>& font) override;
    void setup(const LuaVar& description) override;
    void setAnchorType(int32_t type) override;
    void setAnchor(const AnchorPoint& anchor) override;
    void setAnchorXY(float x, float y) override;

    void clearLetters();
    void buildLetters();

    // One list per font layer, the last layer's first.
    const std::vector<std::vector<SmartPtr<Sprite>>>& getLetters() const { return m_letters; }
    GameNode* getContainer() const { return m_container.get(); }
    bool areLettersDirty() const { return m_lettersDirty; }

private:
    void placeContainer();

    std::vector<std::vector<SmartPtr<Sprite>>> m_letters;
    SmartPtr<GameNode> m_container;
    bool m_lettersDirty = true;
    std::shared_ptr<BitmapFont> m_letterFont;
};

} // namespace NX2
