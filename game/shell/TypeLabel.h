#pragma once
// A label that can show only the beginning of its text, so that scripts can type it out letter by
// letter at their own pace. The glyphs shown are those of the full layout, so nothing moves or
// re-wraps while the text appears. It keeps no timer: the count changes only when it is written.

#include "engine/script/ObjectFactory.h"
#include "engine/widgets/Label.h"

#include <cstdint>

class TypeLabel : public NX2::Label {
public:
    using TypeLabelFactory = NX2::NodeFactoryOf<TypeLabel>;

    TypeLabel();

    // Declares "Label" first when scripts do not know it, then "TypeLabel" with characterIndex.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    void draw(NX2::Graphics& graphics) override;

    // How many glyphs to draw; negative, or at least the text's character count, draws it all.
    int32_t getCharacterIndex() const { return m_characterIndex; }
    void setCharacterIndex(int32_t index) { m_characterIndex = index; }

private:
    int32_t m_characterIndex = -1;
};
