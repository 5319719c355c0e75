#pragma once
// The device renderer: the one Renderer over the graphics device layer. It chooses the adapter
// and display mode, makes the device on the game window, keeps the game area's offset (the
// letterbox bars) in its projection, draws batch entries with cached fixed-function states, and
// rebuilds the device after a loss.

#include "engine/render/Renderer.h"
#include "platform/gpu/Gpu.h"

#include <memory>
#include <vector>

namespace NX2 {

class MessageSender;
class VertexBufferD3D;
class IndexBufferD3D;
class ImageFrame;

// A display mode as the adapter choice compares them.
struct DisplayMode {
    DisplayMode() = default;
    DisplayMode(int32_t width, int32_t height, int32_t adapter, int32_t format);

    int32_t width = 0;
    int32_t height = 0;
    int32_t format = -1;  // -1: not given
    bool portrait = false;
    int32_t adapter = -1;
    int32_t aspectClass = 255;

    bool sameSize(const DisplayMode& other) const { return width == other.width && height == other.height; }
};

// Adds a mode unless one of the same size and format is there already (refresh rates are not kept).
void addDisplayMode(std::vector<DisplayMode>& modes, const DisplayMode& mode);
// The best of the modes for the wanted one; with a desktop, only modes of its format and
// orientation take part. False when none does.
bool pickDisplayMode(const std::vector<DisplayMode>& modes, const DisplayMode& wanted, const DisplayMode* desktop,
                     DisplayMode& best);

class RendererD3D : public Renderer {
public:
    // The smallest texture an adapter must take (the hardware check asks the same).
    static constexpr int32_t MIN_TEXTURE_SIZE = 1024;

    RendererD3D(GameWindow* window, MessageSender* messageSender);
    ~RendererD3D() override;

    int32_t init() override;
    int32_t reset() override;
    // A size message for the size the device already shows (a window shown or restored at the
    // size it had) is let go: a new device would cost a frame for nothing.
    void onMessage(const Message& message) override;
    int32_t queryReserved() override { return 0; }
    void setViewSize(float width, float height) override;
    void applyTransforms() override;
    void beginScene() override;
    bool endScene() override;
    void present() override;
    void recover() override { reset(); }
    bool isDeviceLost() override { return m_deviceLost; }
    bool checkDeviceLost() override;
    void setDeviceLost() override { m_deviceLost = true; }
    void setBlendMode(int32_t mode) override;
    void setAlphaBlending(bool enabled) override;
    void setRenderTarget(const std::shared_ptr<iRenderTarget>& target) override;
    void setTexture(const std::shared_ptr<ImageData>& image) override;
    // Bind the shaders' programs on the device (ShaderD3D.cpp); shaders of other makers draw as none.
    void setVertexShader(const std::shared_ptr<Shader>& shader) override;
    void setPixelShader(const std::shared_ptr<Shader>& shader) override;
    void clear(const Color& color, int32_t flags) override;
    void draw(BatchEntry& entry) override;
    std::shared_ptr<ImageData> createImageData(const utf8string& name, int32_t format, int32_t width, int32_t height,
                                               bool clear, bool registerObject) override;
    std::shared_ptr<ImageData> createImageDataBuffer(const utf8string& name, int32_t width, int32_t height, bool alpha,
                                                     bool clear, bool registerObject) override;
    std::shared_ptr<ImageData> getBackBuffer() override;
    // The file (read through the archives) holds GLSL source; empty when it cannot be read. A
    // source that does not compile or link gives an unusable shader and a log line.
    std::shared_ptr<Shader> createVertexShader(const utf8string& fileName) override;
    std::shared_ptr<Shader> createPixelShader(const utf8string& fileName) override;
    void evictManagedResources() override;
    void updateCursor() override;
    void updateProjection() override;

    // Tests and benchmarks present without waiting for the display.
    void setVsync(bool vsync) { m_vsync = vsync; }
    gpu::Device* getDevice() const { return m_device.get(); }
    const DisplayMode& getDisplayMode() const { return m_displayMode; }
    float getOffsetX() const { return m_offsetX; }
    float getOffsetY() const { return m_offsetY; }

private:
    int32_t chooseDisplayMode();
    // Whether the device as it stands fits the window: what a reset would choose is what it has.
    bool fitsWindow();
    int32_t buildPresentParameters(gpu::PresentParameters& params);
    gpu::NativeWindow* windowHandle() const;
    void setDefaultStates();
    void createDeviceObjects();
    void releaseDeviceObjects();
    void fillBars();
    // The frame's part of a texture level as a picture the device takes for its cursor.
    gpu::Ref<gpu::Surface> cursorPicture(gpu::Surface* level, const ImageFrame& frame);
    gpu::Matrix projectionFor(float width, float height, float x0, float y0) const;
    std::shared_ptr<Shader> createShader(gpu::ShaderStage stage, const utf8string& fileName);

    MessageSender* m_messageSender;
    gpu::Ref<gpu::Factory> m_factory;
    gpu::Ref<gpu::Device> m_device;
    gpu::PresentParameters m_presentParameters;
    gpu::Caps m_caps;
    DisplayMode m_displayMode;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    gpu::Matrix m_projection;
    bool m_deviceLost = false;
    bool m_vsync = true;

    // The states last sent, so that unchanged ones are not sent again.
    uint32_t m_srcBlend = gpu::BlendSrcAlpha;
    uint32_t m_destBlend = gpu::BlendInvSrcAlpha;
    uint32_t m_alphaBlendOp = gpu::BlendOpAdd;
    bool m_separateAlphaActive = false;
    int32_t m_stageMode = 0;  // 0 textured, 1 untextured
    bool m_alphaBlending = true;
};

} // namespace NX2
