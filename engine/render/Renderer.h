#pragma once
// The drawing device as the rest of the engine sees it. It owns the back buffer and the
// graphics context drawing into it, the shared vertex and index buffers, the current target,
// texture and shaders, and the registry of image data that must hear of device events.

#include "engine/app/MessageSender.h"
#include "engine/app/utf8string.h"
#include "engine/render/Color.h"
#include "engine/render/RendererLink.h"
#include "engine/script/LuaObject.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace NX2 {

class GameWindow;
class Graphics;
class Image;
class ImageData;
class IndexBuffer;
class Shader;
class VertexBuffer;
class iRenderTarget;
struct BatchEntry;

// Script class "Renderer": the application script's "Renderer" entry sets "alwaysPad",
// "vertices" and "zBuffer" through it before init reads them.
class Renderer : public LuaObject, public iMessageListener {
public:
    // 16-bit indices count vertices from the start of the shared buffer, so it never holds more.
    static constexpr int32_t MAX_VERTICES = 65536;
    // Objects not bound as a texture for longer than this hear of it, as of a lost device.
    static constexpr int64_t STALE_AFTER_MS = 500;

    enum ClearFlags : int32_t { CLEAR_COLOR = 1, CLEAR_DEPTH = 2 };

    explicit Renderer(GameWindow* window);
    ~Renderer() override;

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Device life. Codes: 0 success, else see describeDeviceError.
    virtual int32_t init() = 0;
    virtual int32_t reset() = 0;
    virtual int32_t queryReserved() = 0;
    // The projection for a target of that many pixels.
    virtual void setViewSize(float width, float height) = 0;
    // World, view and projection kept for the window, back to the device.
    virtual void applyTransforms() = 0;
    virtual void beginScene() = 0;
    // True when the frame may be presented.
    virtual bool endScene() = 0;
    virtual void present() = 0;
    virtual void releaseAll();
    virtual void recover() = 0;
    virtual bool isDeviceLost() = 0;
    virtual bool checkDeviceLost() = 0;
    virtual void setDeviceLost() = 0;
    virtual void setBackBuffer(const std::shared_ptr<iRenderTarget>& target);
    virtual void setBlendMode(int32_t mode) = 0;
    virtual void setAlphaBlending(bool enabled) = 0;
    virtual void setRenderTarget(const std::shared_ptr<iRenderTarget>& target);
    virtual void setTexture(const std::shared_ptr<ImageData>& image);
    virtual void setVertexShader(const std::shared_ptr<Shader>& shader) { m_vertexShader = shader; }
    virtual void setPixelShader(const std::shared_ptr<Shader>& shader) { m_pixelShader = shader; }
    virtual void clear(const Color& color, int32_t flags) = 0;
    virtual void draw(BatchEntry& entry) = 0;
    // format is passed on by callers and not consulted; empty on failure.
    virtual std::shared_ptr<ImageData> createImageData(const utf8string& name, int32_t format, int32_t width,
                                                       int32_t height, bool clear, bool registerObject) = 0;
    virtual std::shared_ptr<ImageData> createImageDataBuffer(const utf8string& name, int32_t width, int32_t height,
                                                             bool alpha, bool clear, bool registerObject) = 0;
    // A one-frame image over new registered texture data (empty data when none could be made).
    std::shared_ptr<Image> createImage(const utf8string& name, int32_t format, int32_t width, int32_t height);
    virtual std::shared_ptr<ImageData> getBackBuffer() = 0;
    virtual std::shared_ptr<Shader> createVertexShader(const utf8string& fileName) = 0;
    virtual std::shared_ptr<Shader> createPixelShader(const utf8string& fileName) = 0;
    virtual void notifyDeviceLost();
    virtual void evictManagedResources() {}
    // The graphics context calls it after filling an entry.
    virtual void afterFill(BatchEntry&) {}
    virtual void notifyDeviceReset();
    virtual void hookReserved() {}
    virtual void updateCursor() {}
    virtual void updateProjection() {}

    // Window messages that need the device rebuilt (display mode, size, minimise in full screen).
    void onMessage(const Message& message) override;

    // The registry holds weak references only: registration never keeps an object alive.
    void registerDeviceObject(const std::shared_ptr<ImageData>& object);
    // Removes the object and every dead entry.
    void unregisterDeviceObject(ImageData* object);
    // The first live registered object of that name.
    std::shared_ptr<ImageData> findDeviceObject(const utf8string& name);
    // Objects that release their memory when unused and were unused for more than 500 ms before now
    // hear onDeviceLost.
    void purgeStale(uint64_t now);

    void fitTextureSize(int32_t& width, int32_t& height) const;
    bool isTextureSizeSupported(int32_t width, int32_t height) const;
    static utf8string describeDeviceError(int32_t code);

    static void declareLuaClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

    // Settings read by init.
    bool isAlwaysPad() const { return m_alwaysPad; }
    void setAlwaysPad(bool alwaysPad) { m_alwaysPad = alwaysPad; }
    bool hasZBuffer() const { return m_zBuffer; }
    void setZBuffer(bool zBuffer) { m_zBuffer = zBuffer; }
    int32_t getVertexCount() const { return m_vertices; }
    // Capped to what 16-bit indices can address.
    void setVertexCount(int32_t vertices);
    bool isWidescreenContent() const { return m_widescreenContent; }
    void setWidescreenContent(bool widescreen) { m_widescreenContent = widescreen; }

    GameWindow* getWindow() const { return m_window; }
    // The game area's logical size; 0 × 0 without a window.
    void getWindowUnitSize(float& width, float& height) const;
    uint64_t getFrameTime() const { return m_frameTime; }
    const std::shared_ptr<Graphics>& getGraphics() const { return m_graphics; }
    const std::shared_ptr<iRenderTarget>& getBackBufferTarget() const { return m_backBuffer; }
    const std::shared_ptr<iRenderTarget>& getRenderTarget() const { return m_renderTarget; }
    const std::shared_ptr<ImageData>& getTexture() const { return m_texture; }
    const std::shared_ptr<Shader>& getVertexShader() const { return m_vertexShader; }
    const std::shared_ptr<Shader>& getPixelShader() const { return m_pixelShader; }
    VertexBuffer* getVertexBuffer() const { return m_vertexBuffer.get(); }
    IndexBuffer* getIndexBuffer() const { return m_indexBuffer.get(); }

protected:
    friend class RendererLink;

    // Calls op on every live registered object; the size is read afresh each step, because an
    // object whose last owner was the walk's temporary unregisters itself inside the walk.
    template <typename Op>
    void forEachDeviceObject(Op op);

    bool m_separateAlphaBlend = false;
    bool m_powerOfTwoTextures = false;
    bool m_squareTextures = false;
    bool m_widescreenContent = false;
    bool m_alwaysPad = false;
    bool m_zBuffer = false;
    std::shared_ptr<iRenderTarget> m_backBuffer;
    std::shared_ptr<VertexBuffer> m_vertexBuffer;
    std::shared_ptr<IndexBuffer> m_indexBuffer;
    std::vector<std::weak_ptr<ImageData>> m_deviceObjects;
    // The registered objects that release their memory when unused: the purge runs every frame and
    // looks at these only.
    std::vector<std::weak_ptr<ImageData>> m_releasedWhenUnused;
    int32_t m_maxTextureWidth = -1;
    int32_t m_maxTextureHeight = -1;
    int32_t m_defaultTextureWidth = 2048;
    int32_t m_defaultTextureHeight = 2048;
    int32_t m_vertices = 40000;
    std::shared_ptr<Shader> m_vertexShader;
    std::shared_ptr<Shader> m_pixelShader;
    std::shared_ptr<iRenderTarget> m_renderTarget;
    std::shared_ptr<ImageData> m_texture;
    std::shared_ptr<Graphics> m_graphics;
    uint64_t m_frameTime = 0;
    std::recursive_mutex m_mutex;
    GameWindow* m_window;
    // Expires first thing in the destructor, so objects dying during the teardown (held by
    // the members below) no longer reach back into it.
    std::shared_ptr<Renderer* const> m_alive;
};

} // namespace NX2
