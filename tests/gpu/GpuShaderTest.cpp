// Shaders compiled from GLSL source: which ones the device can use, and what a bound pair draws.
#include "GpuFixture.h"

#include <string>

namespace NX2::gpu::test {
namespace {

using GpuShader = GpuTest;

const char* const invertSource = R"(#version 130
in vec4 vColour;
out vec4 fragColour;
void main() { fragColour = vec4(1.0 - vColour.rgb, vColour.a); })";

// Reads vColour as another type than the device's own vertex half writes: it compiles but
// cannot link.
const char* const mismatchSource = R"(#version 130
in vec3 vColour;
out vec4 fragColour;
void main() { fragColour = vec4(vColour, 1.0); })";

TEST_F(GpuShader, OnlySourcesThatCompileAndLinkWithTheOtherHalfAreUsable)
{
    struct Case {
        ShaderStage stage;
        const char* source;
        bool usable;
    } cases[] = {
        {ShaderStage::Pixel, invertSource, true},
        {ShaderStage::Pixel, "#version 130\nvoid main() { fragColour = 1 }", false},
        {ShaderStage::Vertex, "", false},
        {ShaderStage::Pixel, mismatchSource, false},
    };
    for (const Case& c : cases) {
        Ref<Shader> shader;
        ASSERT_EQ(device->createShader(c.stage, c.source, shader.out()), Result::Ok) << c.source;
        ASSERT_TRUE(shader);
        EXPECT_EQ(shader->usable(), c.usable) << c.source;
        EXPECT_EQ(shader->log().empty(), c.usable) << c.source << "\n" << shader->log();
        EXPECT_EQ(shader->stage(), c.stage);
    }
}

TEST_F(GpuShader, ABoundPixelShaderReplacesTheStageUntilUnbound)
{
    Ref<Shader> invert;
    ASSERT_EQ(device->createShader(ShaderStage::Pixel, invertSource, invert.out()), Result::Ok);
    EXPECT_EQ(device->setVertexShader(invert.get()), Result::InvalidCall);

    engineStates();
    ASSERT_EQ(device->setPixelShader(invert.get()), Result::Ok);
    quad(0, 0, 8, 8, 0xFFC86432u);
    ASSERT_EQ(flush(), Result::Ok);
    ASSERT_EQ(device->setPixelShader(nullptr), Result::Ok);
    quad(8, 0, 8, 8, 0xFFC86432u);
    ASSERT_EQ(flush(), Result::Ok);
    // Released while bound: the binding keeps it until it is unbound.
    ASSERT_EQ(device->setPixelShader(invert.get()), Result::Ok);
    invert.reset();
    quad(16, 0, 8, 8, 0xFFC86432u);
    ASSERT_EQ(flush(), Result::Ok);
    const std::vector<uint32_t> pixels = readBackBuffer();
    EXPECT_TRUE(near(pixels[4 * 64 + 4], 0xFF379BCDu));
    EXPECT_TRUE(near(pixels[4 * 64 + 12], 0xFFC86432u));
    EXPECT_TRUE(near(pixels[4 * 64 + 20], 0xFF379BCDu));

    ASSERT_EQ(device->setPixelShader(nullptr), Result::Ok);
}

} // namespace
} // namespace NX2::gpu::test
