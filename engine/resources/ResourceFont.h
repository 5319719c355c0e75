#pragma once
// The resource kind "Font": a font description (Lua when the file ends in ".lua", XML otherwise)
// with its glyph image and layers, built into one bitmap font. Labels may hold the font past an
// unload; the next load then takes it back instead of reading the files again.

#include "engine/resources/ResourceObject.h"

#include <memory>

namespace NX2 {

class BitmapFont;
class Font;
class Image;
class PropertyNode;
class Renderer;
class ResourceImage;

class ResourceFont : public ResourceObject {
public:
    // The application's renderer when none is given.
    explicit ResourceFont(Renderer* renderer = nullptr);
    ~ResourceFont() override;

    static void registerClass(LuaState* state);

    void load(ResourceManager* manager) override;
    void unload() override;
    bool isSameAs(const ResourceObject& other) const override;
    bool isAvailable() const override { return m_font || !m_weakFont.expired(); }

    std::shared_ptr<Font> getFont() const;

private:
    void loadLuaDescription(ResourceManager* manager);
    void loadXmlDescription(ResourceManager* manager);
    // An image named by "file" relative to the description's folder, loaded at once; empty when
    // there is none or it fails.
    std::shared_ptr<Image> loadFontImage(const utf8string& file, ResourceManager* manager) const;

    Renderer* m_renderer;
    std::shared_ptr<BitmapFont> m_font;
    std::weak_ptr<BitmapFont> m_weakFont;
};

} // namespace NX2
