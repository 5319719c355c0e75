// The device's own programs kept between runs in the user's cache folder: a later device loads
// what an earlier one compiled, and a damaged or refused file is compiled again and replaced.
#include "GpuFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace NX2::gpu::test {
namespace {

namespace fs = std::filesystem;

class GpuProgramStore : public GpuTest {
protected:
    void SetUp() override
    {
        const char* cache = std::getenv("XDG_CACHE_HOME");
        ASSERT_TRUE(cache);
        previousCache = cache;
        folder = fs::path(cache) / "program-store-test";
        fs::remove_all(folder);
        fs::create_directories(folder);
        setenv("XDG_CACHE_HOME", folder.c_str(), 1);
        GpuTest::SetUp();
    }

    void TearDown() override
    {
        GpuTest::TearDown();
        setenv("XDG_CACHE_HOME", previousCache.c_str(), 1);
        fs::remove_all(folder);
    }

    std::vector<fs::path> storedFiles() const
    {
        std::vector<fs::path> files;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder / "Quillmark" / "programs", ignored))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        return files;
    }

    // A new device that draws with the textured, the plain and the general form of its own
    // program, and with a pixel shader of ours beside its own vertex half; the back buffer after.
    std::vector<uint32_t> drawEveryForm(Counters& counters)
    {
        makeDevice(64, 64);
        engineStates();
        Ref<Texture> picture = texture(2, 2, std::vector<uint32_t>(4, 0xFF3060C0u));
        struct Form {
            bool textured;
            uint32_t colourOp, alphaOp;
        } forms[] = {{true, OpModulate, OpModulate}, {false, OpSelectArg1, OpSelectArg1},
                     {true, OpSelectArg1, OpModulate}};
        float x = 0;
        for (const Form& form : forms) {
            device->setTexture(0, form.textured ? picture.get() : nullptr);
            device->setTextureStageState(0, StageState::ColorOp, form.colourOp);
            device->setTextureStageState(0, StageState::ColorArg1, form.textured ? ArgTexture : ArgDiffuse);
            device->setTextureStageState(0, StageState::AlphaOp, form.alphaOp);
            device->setTextureStageState(0, StageState::AlphaArg1, form.textured ? ArgTexture : ArgDiffuse);
            quad(x, 0, 8, 8, 0xC0FF8040u);
            EXPECT_EQ(flush(), Result::Ok);
            x += 8;
        }
        Ref<Shader> invert;
        EXPECT_EQ(device->createShader(ShaderStage::Pixel,
                                       "#version 130\nin vec4 vColour;\nout vec4 fragColour;\n"
                                       "void main() { fragColour = vec4(1.0 - vColour.rgb, 1.0); }",
                                       invert.out()),
                  Result::Ok);
        EXPECT_TRUE(invert && invert->usable());
        device->setPixelShader(invert.get());
        quad(x, 0, 8, 8, 0xFF204080u);
        EXPECT_EQ(flush(), Result::Ok);
        device->setPixelShader(nullptr);
        device->setTexture(0, nullptr);
        std::vector<uint32_t> pixels = readBackBuffer();
        counters = device->counters();
        return pixels;
    }

    std::string previousCache;
    fs::path folder;
};

TEST_F(GpuProgramStore, ALaterDeviceLoadsWhatAnEarlierCompiledAndDamagedFilesAreCompiledAgain)
{
    Counters first;
    const std::vector<uint32_t> drawn = drawEveryForm(first);
    const std::vector<fs::path> files = storedFiles();
    if (files.empty())
        GTEST_SKIP() << "the driver keeps no program binaries";
    // The fixture's device compiled and stored the textured form, made at start.
    EXPECT_EQ(first.programsLoaded, 1u);
    EXPECT_EQ(first.programsCompiled, 2u);
    EXPECT_EQ(files.size(), 3u);
    // Four quads of their own colours, the last the shader's inverse of its vertex colour.
    auto centre = [&](int quad) { return drawn[4 * 64 + 8 * quad + 4]; };
    EXPECT_TRUE(near(centre(3), 0xFFDFBF7Fu, 1));
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 5; ++b)
            EXPECT_NE(centre(a), b < 4 ? centre(b) : drawn[40 * 64 + 40]) << a << " " << b;

    Counters second;
    EXPECT_EQ(drawEveryForm(second), drawn);
    EXPECT_EQ(second.programsCompiled, 0u);
    EXPECT_EQ(second.programsLoaded, 3u);

    // Cut short, emptied, and one with a byte of its binary changed: each is compiled again.
    ASSERT_EQ(files.size(), 3u);
    fs::resize_file(files[0], fs::file_size(files[0]) / 2);
    fs::resize_file(files[1], 0);
    {
        std::fstream file(files[2], std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(-16, std::ios::end);
        file.put('\x5A');
    }
    Counters third;
    EXPECT_EQ(drawEveryForm(third), drawn);
    EXPECT_EQ(third.programsCompiled + third.programsLoaded, 3u);
    EXPECT_GE(third.programsCompiled, 2u);

    // ... and stored again whole.
    Counters fourth;
    EXPECT_EQ(drawEveryForm(fourth), drawn);
    EXPECT_EQ(fourth.programsCompiled, 0u);
    EXPECT_EQ(fourth.programsLoaded, 3u);
}

} // namespace
} // namespace NX2::gpu::test
