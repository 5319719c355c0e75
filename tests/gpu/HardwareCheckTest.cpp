// The start-up self-test of the device: passes on the off-screen device; each injected failure
// shows exactly one message with its code and answers false.
#include <gtest/gtest.h>

#include "engine/app/PlatformUtils.h"
#include "engine/render/HardwareCheck.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "platform/gpu/Gpu.h"

#include <functional>
#include <memory>
#include <vector>

namespace NX2 {
namespace {

// Runs HardwareCheck against a Lua state that holds the message texts. Message boxes are captured
// instead of shown, and requested sleeps are recorded instead of waited.
class HardwareCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lua.init());
        // The test-only texts table that HardwareCheck reads its messages from; the expected
        // strings below are assembled from these values.
        utf8string texts = "texts = { CTEXT_ERROR_NO_DRIVER = 'No driver.', CTEXT_ERROR_WRONG_DIRECTX = 'No graphics.',"
                           " CTEXT_ERROR_NO_HARDWARESUPPORT = 'No support.', CTEXT_ERROR_WRONG_DRIVER = 'Old driver.',"
                           " CTEXT_ERROR_HELP = 'See the help.', CTEXT_ERROR = 'Error' }";
        lua.runString(texts);
        // Each box request is recorded and answered Ok, so no dialog blocks the run.
        setMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            return MessageBoxOk;
        });
    }

    void TearDown() override
    {
        // Both hooks are cleared, so later tests get the normal message box and factory.
        setMessageBoxHook({});
        gpu::setFactoryMaker({});
    }

    void useFixture(const gpu::FixtureConfig& config)
    {
        // The config is captured by value, so editing it after this call does not change the
        // factory.
        gpu::setFactoryMaker([config] { return gpu::createFixtureFactory(config); });
    }

    // One adapter with default settings, which the check passes.
    static gpu::FixtureConfig oneAdapter()
    {
        gpu::FixtureConfig config;
        config.adapters.resize(1);
        return config;
    }

    // Runs a check whose device gets `fault` injected; answers what run answered.
    bool runWith(std::function<void(gpu::Device*)> fault = {}, bool usingBuffering = true)
    {
        HardwareCheck check(&lua);
        // Records each delay instead of waiting, so retry timing can be checked without slowing
        // the test.
        check.setSleeper([this](int ms) { sleeps.push_back(ms); });
        if (fault)
            check.setDeviceHook(fault);
        return check.run(usingBuffering);
    }

    utf8string onlyMessage()
    {
        EXPECT_EQ(boxes.size(), 1u);
        // Returns an empty text when no box was shown, so the calling test goes on after the
        // EXPECT fails.
        return boxes.empty() ? utf8string() : boxes.back().text;
    }

    LuaState lua;
    std::vector<MessageBoxRequest> boxes;
    std::vector<int> sleeps;
};

TEST_F(HardwareCheckTest, PassesOnTheDevice)
{
    // No factory maker is set here, so both runs, with and without buffering, use the default
    // factory.
    EXPECT_TRUE(runWith());
    EXPECT_TRUE(runWith({}, false));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(HardwareCheckTest, EachFailureShowsOneMessageWithItsCode)
{
    struct Case {
        const char* name;
        std::function<void(gpu::FixtureConfig&)> spoil;
        const char* code;
    };
    // Each case spoils one part of a passing one-adapter config. The code is compared with the end
    // of the message, space included.
    const Case cases[] = {
        {"no adapter", [](gpu::FixtureConfig& c) { c.adapters.clear(); }, " HS3"},
        {"textures of 512", [](gpu::FixtureConfig& c) { c.adapters[0].caps.maxTextureHeight = 512; }, " HS6"},
        {"8-bit desktop", [](gpu::FixtureConfig& c) { c.adapters[0].desktop.format = gpu::Format::P8; }, " HS7"},
        {"no 32-bit mode", [](gpu::FixtureConfig& c) { c.adapters[0].modes = {{800, 600, 60, gpu::Format::R5G6B5}}; }, " HS5"},
        {"no device", [](gpu::FixtureConfig& c) { c.adapters[0].failCreateDevice = -1; }, " HS9"},
        {"no render-target textures", [](gpu::FixtureConfig& c) { c.adapters[0].failFormatCheck = true; }, " HS8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        gpu::FixtureConfig config = oneAdapter();
        c.spoil(config);
        useFixture(config);
        EXPECT_FALSE(runWith());
        const utf8string text = onlyMessage();
        EXPECT_TRUE(text.str().ends_with(c.code)) << text.str();
        if (!boxes.empty()) {
            EXPECT_EQ(boxes.back().caption.str(), "Error");
        }
    }

    // The worst stage any adapter reached decides.
    boxes.clear();
    // Adapter 0 fails its caps query while adapter 1 gets as far as the texture-size check, so the
    // message is adapter 1's HS6 text.
    gpu::FixtureConfig two;
    two.adapters.resize(2);
    two.adapters[0].failCaps = true;
    two.adapters[1].caps.maxTextureWidth = 512;
    useFixture(two);
    EXPECT_FALSE(runWith());
    EXPECT_EQ(onlyMessage().str(), "No support.\n\nSee the help. HS6");

    boxes.clear();
    // A maker that returns no factory gives the DX message.
    gpu::setFactoryMaker([] { return static_cast<gpu::Factory*>(nullptr); });
    EXPECT_FALSE(runWith());
    EXPECT_EQ(onlyMessage().str(), "No graphics.\n\nSee the help. DX");
}

TEST_F(HardwareCheckTest, DriverTestStepsReportTheirNumbers)
{
    struct Case {
        gpu::FaultOp op;
        int times;
        const char* code;
    };
    // Each fault op is injected through the device hook and must produce its own step's WD code.
    const Case cases[] = {
        {gpu::FaultOp::CreateDefaultTexture, -1, " WD1"},  {gpu::FaultOp::GetSurfaceLevel, 1, " WD2"},
        {gpu::FaultOp::CreateSystemTexture, -1, " WD3"},   {gpu::FaultOp::LockTexture, 1, " WD5"},
        {gpu::FaultOp::UnlockTexture, 1, " WD6"},          {gpu::FaultOp::UpdateTexture, 1, " WD7"},
        {gpu::FaultOp::CreateManagedTexture, 1, " WD8"},   {gpu::FaultOp::GetRenderTargetData, 1, " WD11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        boxes.clear();
        EXPECT_FALSE(runWith([&](gpu::Device* device) { device->injectFault(c.op, c.times); }));
        EXPECT_TRUE(onlyMessage().str().ends_with(c.code)) << (boxes.empty() ? "" : boxes.back().text.str());
    }
    // Without buffering the render-target steps are skipped.
    boxes.clear();
    // A fault that fails the check when buffering is on passes here, with no box shown.
    EXPECT_TRUE(runWith([](gpu::Device* device) { device->injectFault(gpu::FaultOp::CreateDefaultTexture, -1); },
                        false));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(HardwareCheckTest, NineFailedCreationsThenASuccessPass)
{
    // Nine failed creations cost nine 10 ms sleeps before the tenth try succeeds. With ten
    // failures the check gives up and answers false, and only nine sleeps are recorded.
    EXPECT_TRUE(runWith([](gpu::Device* device) { device->injectFault(gpu::FaultOp::CreateSystemTexture, 9); }));
    EXPECT_EQ(sleeps, std::vector<int>(9, 10));
    sleeps.clear();
    EXPECT_FALSE(runWith([](gpu::Device* device) { device->injectFault(gpu::FaultOp::CreateSystemTexture, 10); }));
    EXPECT_EQ(sleeps.size(), 9u);
}

TEST_F(HardwareCheckTest, WithoutALuaStateNoBoxAndFalse)
{
    gpu::FixtureConfig config = oneAdapter();
    config.adapters[0].failCaps = true;
    useFixture(config);
    // With no Lua state, a failing caps query still answers false but shows no box.
    HardwareCheck check(nullptr);
    EXPECT_FALSE(check.run(true));
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace NX2
