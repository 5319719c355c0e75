/*
 * Builds a bitmap font from a description file, either a Lua table or an XML property tree, plus a
 * glyph image and optional layers. Images are resolved relative to the description's folder.
 * m_font holds the font while the resource is loaded, and m_weakFont lets a later load take back a
 * font that other holders kept alive past an unload.
 */
#include "engine/resources/ResourceFont.h"

#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/Formatting.h"
#include "engine/resources/Font.h"
#include "engine/resources/PropertyStore.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"

#include <cstdio>

namespace NX2 {

ResourceFont::ResourceFont(Renderer* renderer)
    : m_renderer(renderer)
{
    // If no application exists either, the renderer stays null.
    if (!m_renderer && Application::getInstance())
        m_renderer = Application::getInstance()->getRenderer();
}

ResourceFont::~ResourceFont() = default;

void ResourceFont::registerClass(LuaState* state)
{
    registerLuaClass(state, "ResourceFont", "ResourceObject", &ResourceObject::registerClass, nullptr);
}

void ResourceFont::load(ResourceManager* manager)
{
    // A font still held elsewhere is reused, so nothing is read from disk.
    if (!m_font)
        m_font = m_weakFont.lock();
    if (!m_font) {
        // setLoaded is called below whichever way reading went. Only the XML path records an
        // error.
        m_loaded = false;
        if (m_file.endsWith(".lua"))
            loadLuaDescription(manager);
        else
            loadXmlDescription(manager);
    }
    setLoaded();
}

void ResourceFont::unload()
{
    ResourceObject::unload();
    // Only the strong reference is dropped. The weak one remains so a font kept alive by others
    // can be taken back on the next load.
    m_font.reset();
}

bool ResourceFont::isSameAs(const ResourceObject& other) const
{
    return dynamic_cast<const ResourceFont*>(&other) && ResourceObject::isSameAs(other);
}

std::shared_ptr<Font> ResourceFont::getFont() const
{
    if (m_font)
        return m_font;
    return m_weakFont.lock();
}

std::shared_ptr<Image> ResourceFont::loadFontImage(const utf8string& file, ResourceManager* manager) const
{
    if (file.empty())
        return nullptr;
    // A slash is added only when there is a folder part. If getDirectoryPart gives "fonts", the
    // file "big.png" becomes "fonts/big.png".
    utf8string folder = getDirectoryPart(m_file);
    if (!folder.empty())
        folder += "/";
    auto image = std::make_shared<ResourceImage>(m_renderer, folder + file, 1);
    // Through a manager the image is loaded like any other resource; without one it loads
    // directly.
    if (manager)
        manager->loadResource(image);
    else
        image->load(nullptr);
    // Any image error gives a null image, and the font or layer is still built without it.
    if (image->getError() != ErrorNone)
        return nullptr;
    return image->getImage();
}

void ResourceFont::loadLuaDescription(ResourceManager* manager)
{
    Application* app = Application::getInstance();
    LuaState* state = app ? app->getLuaState() : nullptr;
    if (!state)
        return;
    const LuaVar description = state->runFile(manager ? manager->resolvePath(m_file) : m_file, 0, true);
    if (!description.isTable())
        return;

    utf8string imageFile;
    description["image"].toLuaVar().readString("file", imageFile);
    // The font is created even when the image failed, and the weak reference is set here so later
    // loads can reuse it.
    m_font = std::make_shared<BitmapFont>(description, loadFontImage(imageFile, manager));
    m_weakFont = m_font;

    const LuaVar layers = description["layers"].toLuaVar();
    if (!layers.isTable())
        return;
    // Layer entries that are not tables are skipped.
    for (const auto& item : layers) {
        if (!item.value.isTable())
            continue;
        auto layer = std::make_shared<FontLayer>();
        utf8string file;
        item.value.readString("file", file);
        layer->image = loadFontImage(file, manager);
        const LuaVar color = item.value["color"].toLuaVar();
        // The color is read only when the entry is truthy, so a missing color leaves the layer's
        // default.
        if (color.isTrue())
            layer->color.loadDescription(color);
        item.value.readFloat("padding", layer->padding);
        m_font->addLayer(layer);
    }
}

void ResourceFont::loadXmlDescription(ResourceManager* manager)
{
    PropertyStore store(m_file);
    const std::shared_ptr<PropertyNode> node =
        store.load(manager ? manager->resolvePath(m_file) : m_file) ? store.getNode("font") : nullptr;
    if (!node) {
        setError(ErrorSubResource);
        return;
    }
    const auto imageNode = node->getNode("image");
    m_font = std::make_shared<BitmapFont>(*node, imageNode ? loadFontImage(imageNode->getText("file"), manager) : nullptr);
    m_weakFont = m_font;

    const auto layers = node->getVector("layers");
    if (!layers)
        return;
    for (const auto& item : layers->getItems()) {
        const auto layerNode = std::dynamic_pointer_cast<PropertyNode>(item);
        if (!layerNode)
            continue;
        auto layer = std::make_shared<FontLayer>();
        layer->image = loadFontImage(layerNode->getText("file"), manager);
        // The color is set only when a "color" value exists, so the layer keeps its default
        // otherwise.
        if (layerNode->getValue("color"))
            layer->color = Color(uint32_t(parseInt(layerNode->getText("color"))));
        // The fallback "0" makes a missing padding zero. If the text doesn't parse as a float, the
        // layer's padding stays as it was.
        std::sscanf(layerNode->getText("padding", "0").c_str(), "%f", &layer->padding);
        m_font->addLayer(layer);
    }
}

} // namespace NX2
