#include "engine/resources/ResourceImage.h"

#include "engine/app/Application.h"
#include "engine/render/ImageData.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"
#include "platform/os/Clock.h"

namespace NX2 {

namespace {

Renderer* applicationRenderer()
{
    Application* app = Application::getInstance();
    return app ? app->getRenderer() : nullptr;
}

// The device may be briefly unable to make a texture (a reset in progress): try again a little.
constexpr int kTextureAttempts = 99;

} // namespace

ResourceImage::ResourceImage(Renderer* renderer)
    : m_renderer(renderer ? renderer : applicationRenderer())
    , m_template(std::make_shared<Image>())
{
    m_template->setCols(-1);
    m_template->setFrameCount(0);
}

ResourceImage::ResourceImage(Renderer* renderer, const utf8string& file, int32_t frameCount)
    : ResourceObject(file)
    , m_renderer(renderer ? renderer : applicationRenderer())
    , m_template(std::make_shared<Image>())
{
    m_template->setFrameCount(frameCount);
}

ResourceImage::~ResourceImage() = default;

void ResourceImage::registerClass(LuaState* state)
{
    registerLuaClass(state, "ResourceImage", "ResourceObject", &ResourceObject::registerClass, nullptr);
}

void ResourceImage::readProperties(const LuaVar& description)
{
    ResourceObject::readProperties(description);
    m_template->readProperties(description);
    description.readString("hitMask", m_hitMask);
    static const char* const modes[] = {"no", "yes", "software", nullptr};
    const int mode = description["buffer"].toLuaVar().toEnumIndex(modes);
    if (mode >= 0)
        m_buffer = mode;
}

void ResourceImage::prepareLoader(ResourceManager* manager)
{
    if (!m_loader) {
        m_loader = std::make_shared<ImageLoader>(manager ? manager->resolvePath(m_file) : m_file);
        if (manager)
            m_loader = std::static_pointer_cast<ImageLoader>(manager->shareLoader(m_loader));
    }
}

void ResourceImage::load(ResourceManager* manager)
{
    if (!m_image)
        m_image = m_weakImage.lock();
    if (m_image) {
        setLoaded();
        return;
    }
    if (m_file.empty()) {
        setError(ErrorFileNameEmpty);
        return;
    }
    if (!m_renderer) {
        setError(ErrorPrerequisites);
        return;
    }

    std::shared_ptr<ImageData> data = m_renderer->findDeviceObject(m_file);
    if (!data) {
        prepareLoader(manager);
        int32_t width = 0, height = 0;
        if (!m_loader->getSize(width, height)) {
            setError(ErrorUnspecified);
            return;
        }
        if (!m_renderer->isTextureSizeSupported(width, height)) {
            setError(ErrorTooBig);
            return;
        }
        // A picture that decodes straight into its texture is read once the texture is made; any
        // other is decoded first, so a broken file costs no texture.
        if (!m_loader->canDecodeStraight() && !m_loader->prepare()) {
            setError(ErrorUnspecified);
            return;
        }
        for (int attempt = 0; attempt < kTextureAttempts && !data; ++attempt) {
            data = m_renderer->createImageData(m_file, m_buffer, width, height, false, true);
            if (!data)
                os::sleepMs(1);
        }
        // No texture now: no error either, so the next request tries again.
        if (!data)
            return;
        // Pixels that cannot be written would be drawn as whatever the texture held: the texture goes
        // with the error (the renderer keeps only a weak note of it).
        const bool written = m_loader->decodeInto(width, height, *data);
        m_loader.reset();
        if (!written) {
            setError(ErrorUnspecified);
            return;
        }
    }

    m_image = std::make_shared<Image>(*m_template);
    m_image->setImageData(data);
    m_weakImage = m_image;
    setLoaded();
}

void ResourceImage::unload()
{
    ResourceObject::unload();
    m_image.reset();
    if (m_weakImage.expired())
        m_loader.reset();
}

bool ResourceImage::isSameAs(const ResourceObject& other) const
{
    return dynamic_cast<const ResourceImage*>(&other) && ResourceObject::isSameAs(other);
}

bool ResourceImage::isAvailable() const
{
    return m_image || !m_weakImage.expired();
}

std::shared_ptr<Image> ResourceImage::getImage() const
{
    return m_image ? m_image : m_weakImage.lock();
}

} // namespace NX2
