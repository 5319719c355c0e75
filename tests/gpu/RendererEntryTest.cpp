// The application script's "Renderer" entry on the off-screen window: the real device renderer
// is made, set up from the entry, started, and draws frames that reach the back buffer.
#include <gtest/gtest.h>

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/app/PlatformUtils.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/render/Quad.h"
#include "engine/render/d3d9/RendererD3D.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/script/LuaState.h"
#include "platform/gpu/Gpu.h"
#include "support/OffscreenRenderer.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "support/TestPaths.h"

namespace NX2 {
namespace {

namespace fs = std::filesystem;

// A data folder of the test's own: the engine scripts and the given application script.
class EntryData {
public:
    explicit EntryData(const std::string& applicationScript)
    {
        // mkdtemp fills in the trailing XXXXXX in place, so it is given a writable buffer through
        // data(). Each EntryData therefore owns a fresh folder under the system temp directory.
        std::string pattern = (fs::temp_directory_path() / "nx2renderer-XXXXXX").string();
        root = fs::path(mkdtemp(pattern.data()));
        fs::create_directories(root / "script");
        // The engine scripts are copied recursively from the source tree, so the application finds
        // the same engine data beside its own script/Application.lua.
        fs::copy(fs::path(NX2Test::sourceDir()) / "data/engine", root / "engine", fs::copy_options::recursive);
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before any application reads it.
        std::ofstream(root / "script/Application.lua") << applicationScript;
    }
    // Removes the folder and everything copied into it. Each test declares EntryData before
    // EntryApp, so the application is destroyed first.
    ~EntryData() { fs::remove_all(root); }

    fs::path root;
};

class EntryApp : public Application {
public:
    // The constructor registers this object as the application instance, and the destructor clears
    // it again.
    explicit EntryApp(const fs::path& folder) : Application("script/Application.lua"), m_folder(folder.string())
    {
        setInstance(this);
    }
    ~EntryApp() override
    {
        // finish runs while this object is still the registered instance. Only after that is the
        // instance cleared.
        finish();
        setInstance(nullptr);
    }

protected:
    // Returns the test folder in place of the real executable's folder.
    utf8string getExecutableFolder() const override { return m_folder; }

private:
    utf8string m_folder;
};

// The Renderer entry comes after GameWindow. Its vertices and zBuffer fields are the values the
// first test reads back from the renderer.
const char* const kScript = R"(return {
    { name = "TaskManager" },
    { name = "GameWindow", width = 320, height = 240, fullScreen = false },
    { name = "Renderer", vertices = 2000, zBuffer = true },
})";

class RendererEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each requested box is recorded and answered with Ok, so start-up never waits on a real
        // dialog and tests can count the boxes.
        setMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            return MessageBoxOk;
        });
    }
    void TearDown() override
    {
        setMessageBoxHook(nullptr);
        // An empty maker is set back, so the adapter-less factory of the failure test does not
        // reach later tests.
        gpu::setFactoryMaker({});
    }

    std::vector<MessageBoxRequest> boxes;
};

TEST_F(RendererEntryTest, StartsTheDeviceRendererAndItsFramesReachTheBackBuffer)
{
    EntryData data(kScript);
    EntryApp app(data.root);
    app.init();
    ASSERT_TRUE(app.isRunning());
    EXPECT_TRUE(boxes.empty());
    auto* renderer = dynamic_cast<RendererD3D*>(app.getRenderer());
    ASSERT_NE(renderer, nullptr);
    // The entry's fields reached the renderer through its script class.
    EXPECT_EQ(renderer->getVertexCount(), 2000);
    EXPECT_TRUE(renderer->hasZBuffer());
    EXPECT_EQ(renderer->getWindow(), app.getGameWindow());
    ASSERT_NE(renderer->getDevice(), nullptr);

    // A textured quad over a two-colour texture, and a plain green one.
    std::shared_ptr<Image> image = renderer->createImage("halves", 0, 2, 1);
    std::shared_ptr<ImageData> texture = image->getFirstFrame()->texture;
    ASSERT_TRUE(texture && texture->lock(Lockable::LOCK_WRITE));
    auto* texels = static_cast<uint32_t*>(texture->getBits());
    // Texels are written as whole 32-bit words. The back-buffer checks below compare only the low
    // 24 bits.
    texels[0] = 0xFFFF0000u;
    texels[1] = 0xFF0000FFu;
    texture->unlock();

    std::shared_ptr<Graphics> graphics = renderer->getGraphics();
    ASSERT_TRUE(graphics->beginFrame());
    // Reading the rectangle as position and size, the quad covers x 10 to 110 and y 20 to 70, so
    // its texture halves meet at x 60: (15, 45) falls in the first half and (105, 45) in the
    // second.
    graphics->drawQuad(Quad(RectangleF(10.0f, 20.0f, 100.0f, 50.0f)), image->getFirstFrame().get(), true);
    // The pushed colour applies only to fillRect, and popColor restores the previous colour.
    graphics->pushColor(Color(0xFF00FF00u));
    graphics->fillRect(RectangleF(200.0f, 100.0f, 40.0f, 40.0f));
    graphics->popColor();
    ASSERT_TRUE(graphics->endFrame());
    // The back buffer is read only after present.
    renderer->present();

    const NX2Test::BackBufferCopy back(*renderer);
    ASSERT_EQ(back.width(), 320);
    auto at = [&](int x, int y) { return back.at(x, y); };
    EXPECT_EQ(at(15, 45) & 0xFFFFFFu, 0xFF0000u);   // left half of the texture
    EXPECT_EQ(at(105, 45) & 0xFFFFFFu, 0x0000FFu);  // right half
    EXPECT_EQ(at(220, 120) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(at(5, 5) & 0xFFFFFFu, 0u);            // opaque black from the device's start
    // This point lies just right of the fill, which ends at x 200 + 40 = 240.
    EXPECT_EQ(at(245, 120) & 0xFFFFFFu, 0u);
}

TEST_F(RendererEntryTest, AFailedStartShowsTheDeviceErrorAndStopsStartUp)
{
    // A machine without a graphics adapter.
    gpu::FixtureConfig config;
    // The lambda copies a default FixtureConfig, and TearDown resets the maker.
    gpu::setFactoryMaker([config] { return gpu::createFixtureFactory(config); });
    EntryData data(kScript);
    EntryApp app(data.root);
    app.init();
    EXPECT_FALSE(app.isRunning());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Graphics initialization failed");
    // The box text is the renderer's description of the code followed by " [7].".
    EXPECT_EQ(boxes[0].text, Renderer::describeDeviceError(7) + " [7].");
}

TEST_F(RendererEntryTest, WithoutAWindowNoRendererIsMade)
{
    EntryData data(R"(return { { name = "TaskManager" }, { name = "Renderer" } })");
    std::vector<std::string> lines;
    // Lines are collected only during init. The hook is cleared before the vector goes out of
    // scope.
    setLogHook([&](const utf8string& line) { lines.push_back(line.str()); });
    EntryApp app(data.root);
    app.init();
    setLogHook(nullptr);
    EXPECT_EQ(app.getRenderer(), nullptr);
    EXPECT_TRUE(boxes.empty());
    bool logged = false;
    for (const std::string& line : lines)
        logged = logged || line.find("'Renderer' needs the game window") != std::string::npos;
    EXPECT_TRUE(logged);
}

} // namespace
} // namespace NX2
