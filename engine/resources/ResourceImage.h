#pragma once
// The resource kind "Image" of resource lists: the frame layout read from the entry and, on first
// request, the picture decoded into texture data that the renderer shares by file name.

#include "engine/resources/ResourceObject.h"

#include <memory>

namespace NX2 {

class Image;
class ImageLoader;
class LuaState;
class Renderer;

class ResourceImage : public ResourceObject {
public:
    enum BufferMode : int32_t {
        BufferNo = 0,
        BufferYes = 1,
        BufferSoftware = 2,
    };

    // The application's renderer when none is given.
    explicit ResourceImage(Renderer* renderer = nullptr);
    // For other parts of the engine: a file with a template of frameCount frames.
    ResourceImage(Renderer* renderer, const utf8string& file, int32_t frameCount);
    ~ResourceImage() override;

    static void registerClass(LuaState* state);

    void readProperties(const LuaVar& description) override;
    void prepareLoader(ResourceManager* manager) override;
    void load(ResourceManager* manager) override;
    void unload() override;
    bool isSameAs(const ResourceObject& other) const override;
    bool isAvailable() const override;

    // The held image, else the one users still hold.
    std::shared_ptr<Image> getImage() const;
    const std::shared_ptr<Image>& getTemplate() const { return m_template; }
    const std::shared_ptr<ImageLoader>& getLoader() const { return m_loader; }
    int32_t getBufferMode() const { return m_buffer; }
    const utf8string& getHitMask() const { return m_hitMask; }

private:
    Renderer* m_renderer;
    std::shared_ptr<Image> m_image;
    std::shared_ptr<Image> m_template;
    std::weak_ptr<Image> m_weakImage;
    std::shared_ptr<ImageLoader> m_loader;
    int32_t m_buffer = BufferNo;
    utf8string m_hitMask;
};

} // namespace NX2
