// Shader resources: GLSL sources read through the archives and compiled by the device renderer,
// set natively on sprites' draw states and drawn on the off-screen device.
#include "scene/SceneScriptFixture.h"

#include "engine/app/FrameTasks.h"
#include "engine/app/Log.h"
#include "engine/app/MessageSender.h"
#include "engine/render/Graphics.h"
#include "engine/render/ResourcePixelShader.h"
#include "engine/render/ResourceVertexShader.h"
#include "engine/render/Shader.h"
#include "engine/render/d3d9/ShaderD3D.h"
#include "engine/scene/Sprite.h"

#include "support/FileFixtures.h"
#include "support/OffscreenRenderer.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include "support/TestPaths.h"

using namespace NX2;

namespace {

// kInverted is each colour byte of kColour subtracted from 255: 255 − 200 = 55, 255 − 100 = 155,
// 255 − 50 = 205.
const uint32_t kColour = 0xFFC86432u;    // (200, 100, 50)
const uint32_t kInverted = 0xFF379BCDu;  // (55, 155, 205)

// Compares only the three low bytes (shifts 0, 8 and 16), ignoring alpha, and allows a difference
// of 1 per channel. For example, 0xFFC86433 passes against kColour but 0xFFC86434 fails.
bool near(uint32_t actual, uint32_t expected)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int(actual >> shift & 0xFF) - int(expected >> shift & 0xFF)) > 1)
            return false;
    return true;
}

SmartPtr<Sprite> colouredSprite(float x, float y)
{
    // A 20 by 20 sprite drawn in a plain colour, so sampling at x + 10, y 10 lands on its middle.
    SmartPtr<Sprite> sprite(new Sprite(x, y, 20, 20));
    sprite->setDrawStyle(GraphicsSettings::DRAW_COLOR);
    sprite->setFullColor(Color(kColour));
    return sprite;
}

class ShaderResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<NX2::test::SceneScriptApp>();
        // The application is registered before the archives are added. "work" is the temp folder
        // that tests write their own sources into.
        Application::setInstance(app.get());
        app->addArchive("data", NX2Test::sourcePath("/data"));
        app->addArchive("work", folder.str());
    }

    void TearDown() override
    {
        // Clears any log hook a test left set when an assertion ended it early.
        setLogHook(nullptr);
        // The renderer is a script object: it goes while the application's script state lives.
        screen.renderer.reset();
        screen.window.reset();
        app.reset();
    }

    void openScreen() { ASSERT_EQ(screen.open(sender, "shaders", 1024, 768), 0); }

    template <typename Kind>
    std::shared_ptr<Kind> load(Renderer* renderer, const std::string& file)
    {
        auto resource = std::make_shared<Kind>(renderer);
        resource->setFile(file);
        // load is given nullptr. The resource reads its file through the archives and asks the
        // renderer for the shader.
        resource->load(nullptr);
        return resource;
    }

    // One frame of the tree on a white back buffer.
    void drawFrame(GameNode* root)
    {
        RendererD3D& renderer = *screen.renderer;
        // A white clear makes any spot that no sprite covers read 0xFFFFFFFF.
        renderer.getDevice()->clear(gpu::ClearTarget, 0xFFFFFFFFu, 1.0f);
        std::shared_ptr<Graphics> graphics = renderer.getGraphics();
        graphics->beginFrame();
        TaskRender::renderTree(root, *graphics, &TaskRender::isDrawable, &TaskRender::drawNode);
        // The renderer presents only when endFrame reports success.
        if (graphics->endFrame())
            renderer.present();
    }

    NX2Test::TempFolder folder;
    MessageSender sender;
    NX2Test::OffscreenRenderer screen;
    std::unique_ptr<NX2::test::SceneScriptApp> app;
};

TEST_F(ShaderResourceTest, AnInvertingShaderReachesShaderChildrenAndSurvivesALostDevice)
{
    openScreen();
    RendererD3D& renderer = *screen.renderer;
    const auto invert = load<ResourcePixelShader>(&renderer, "shaders/invert.frag");
    ASSERT_TRUE(invert->getShader());
    EXPECT_EQ(invert->getError(), ResourceObject::ErrorNone);
    EXPECT_TRUE(invert->isLoaded());
    const auto plain = load<ResourceVertexShader>(&renderer, "shaders/plain.vert");
    ASSERT_TRUE(plain->getShader());
    EXPECT_EQ(plain->getError(), ResourceObject::ErrorNone);

    // parent (inverted) > a child under "shaderChildren", and one ignoring its parents' shader;
    // a sibling with both halves of its own.
    SmartPtr<GameTree> root(new GameTree());
    SmartPtr<Sprite> parent = colouredSprite(0, 0);
    // With SHADER_CHILDREN the parent's pixel shader reaches its children, except a child that
    // sets IGNORE_PARENTS_SHADER.
    parent->setPixelShader(invert->getShader());
    parent->setFlag(GraphicsSettings::SHADER_CHILDREN, true);
    root->addChild(parent.get());
    SmartPtr<Sprite> child = colouredSprite(40, 0);
    parent->addChild(child.get());
    SmartPtr<Sprite> ignoring = colouredSprite(80, 0);
    ignoring->setFlag(GraphicsSettings::IGNORE_PARENTS_SHADER, true);
    parent->addChild(ignoring.get());
    SmartPtr<Sprite> both = colouredSprite(120, 0);
    both->setVertexShader(plain->getShader());
    both->setPixelShader(invert->getShader());
    root->addChild(both.get());
    SmartPtr<Sprite> unshaded = colouredSprite(160, 0);
    root->addChild(unshaded.get());

    // Sprites stand at x 0, 40, 80, 120 and 160, so x 10, 50, 90, 130 and 170 sample parent,
    // child, ignoring, both and unshaded. y 30 lies below the 20-tall sprites and reads the white
    // clear.
    const auto check = [&](const char* when) {
        const NX2Test::BackBufferCopy back(renderer);
        EXPECT_PRED2(near, back.at(10, 10), kInverted) << when;
        EXPECT_PRED2(near, back.at(50, 10), kInverted) << when;
        EXPECT_PRED2(near, back.at(90, 10), kColour) << when;
        EXPECT_PRED2(near, back.at(130, 10), kInverted) << when;
        EXPECT_PRED2(near, back.at(170, 10), kColour) << when;
        EXPECT_PRED2(near, back.at(130, 30), 0xFFFFFFFFu) << when;
    };
    drawFrame(root.get());
    check("before the loss");

    // The loop always draws one frame after the injected loss. It keeps drawing, up to four frames
    // in all, only while the device stays lost.
    renderer.getDevice()->injectDeviceLoss(1);
    for (int frame = 0; frame < 4 && (frame == 0 || renderer.isDeviceLost()); ++frame)
        drawFrame(root.get());
    ASSERT_FALSE(renderer.isDeviceLost());
    // A further frame is drawn after the reset, so the check sees the shaders used on the reset
    // device.
    drawFrame(root.get());
    check("after the reset");
}

TEST_F(ShaderResourceTest, ASourceThatDoesNotCompileIsLoggedAndDrawingGoesOn)
{
    openScreen();
    RendererD3D& renderer = *screen.renderer;
    // A source that does not compile, written into the work archive.
    folder.write("bad.frag", "#version 130\nout vec4 fragColour;\nvoid main() { fragColour = vec4(1.0) }\n");
    std::vector<std::string> lines;
    setLogHook([&](const utf8string& line) { lines.push_back(line.str()); });
    const auto bad = load<ResourcePixelShader>(&renderer, "bad.frag");
    setLogHook(nullptr);
    // A failed compile still counts as loaded: the error is set, and the shader object exists but
    // is not usable.
    EXPECT_TRUE(bad->isLoaded());
    EXPECT_EQ(bad->getError(), ResourceObject::ErrorUnspecified);
    ASSERT_TRUE(bad->getShader());
    EXPECT_FALSE(bad->getShader()->isUsable());
    const std::string log = static_cast<ShaderD3D&>(*bad->getShader()).getLog();
    // The first line of the compiler log must appear in the single logged line, together with the
    // file name.
    const std::string first = log.substr(0, log.find('\n'));
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("bad.frag"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(first), std::string::npos) << lines[0];

    SmartPtr<GameTree> root(new GameTree());
    SmartPtr<Sprite> sprite = colouredSprite(0, 0);
    sprite->setPixelShader(bad->getShader());
    root->addChild(sprite.get());
    drawFrame(root.get());
    // The unusable shader leaves the sprite in its own colour.
    EXPECT_PRED2(near, NX2Test::BackBufferCopy(renderer).at(10, 10), kColour);

    // A file found in neither archive is loaded with an error and gets no shader object at all.
    const auto missing = load<ResourcePixelShader>(&renderer, "nowhere.frag");
    EXPECT_TRUE(missing->isLoaded());
    EXPECT_EQ(missing->getError(), ResourceObject::ErrorUnspecified);
    EXPECT_FALSE(missing->getShader());
}

// Counts what the resources ask of the renderer.
class CountingRenderer : public NX2::testing::RecordingRenderer {
public:
    std::shared_ptr<Shader> createPixelShader(const utf8string&) override
    {
        ++asked;
        // makes chooses between returning a new Shader and returning null, so requests are counted
        // in both cases.
        return makes ? std::make_shared<Shader>() : nullptr;
    }
    int asked = 0;
    bool makes = true;
};

TEST_F(ShaderResourceTest, ALoadedShaderIsNotAskedForAgain)
{
    CountingRenderer renderer;
    // When a shader is made, unload followed by load does not ask again, giving one request. When
    // null is returned, each load asks, giving two requests, and the error stays set.
    for (bool makes : {true, false}) {
        renderer.asked = 0;
        renderer.makes = makes;
        const auto resource = load<ResourcePixelShader>(&renderer, "shaders/invert.frag");
        resource->unload();
        resource->load(nullptr);
        EXPECT_EQ(renderer.asked, makes ? 1 : 2);
        EXPECT_EQ(resource->getError(), makes ? ResourceObject::ErrorNone : ResourceObject::ErrorUnspecified);
    }
}

TEST_F(ShaderResourceTest, SameResourceNeedsTheSameKindAndFile)
{
    ResourceVertexShader a, sameFile, otherFile, noFile, alsoNoFile;
    ResourcePixelShader pixel;
    a.setFile("shaders/a.glsl");
    sameFile.setFile("shaders/a.glsl");
    otherFile.setFile("shaders/b.glsl");
    pixel.setFile("shaders/a.glsl");
    EXPECT_TRUE(a.isSameAs(sameFile));
    EXPECT_FALSE(a.isSameAs(otherFile));
    EXPECT_FALSE(a.isSameAs(pixel));
    EXPECT_FALSE(pixel.isSameAs(a));
    // Two shaders without files are never the same resource.
    EXPECT_FALSE(noFile.isSameAs(alsoNoFile));
}

TEST_F(ShaderResourceTest, EntryAndProfileAreTakenOnlyAsStrings)
{
    LuaState* state = app->getLuaState();
    ResourcePixelShader shader;
    EXPECT_EQ(shader.getEntry(), utf8string("main"));
    EXPECT_EQ(shader.getProfile(), utf8string("ps_2_0"));
    // entry is a number here, so it is ignored and stays "main". The string profile and file are
    // taken.
    utf8string first = "return {entry = 5, profile = 'ps_3_0', file = 'x.frag'}";
    shader.readProperties(state->runString(first));
    EXPECT_EQ(shader.getEntry(), utf8string("main"));
    EXPECT_EQ(shader.getProfile(), utf8string("ps_3_0"));
    EXPECT_EQ(shader.getFile(), utf8string("x.frag"));
    utf8string second = "return {entry = 'start'}";
    shader.readProperties(state->runString(second));
    // A later table that names only entry changes the entry.
    EXPECT_EQ(shader.getEntry(), utf8string("start"));
}

} // namespace
