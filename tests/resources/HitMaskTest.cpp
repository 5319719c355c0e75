#include "engine/render/ImageData.h"
#include "engine/resources/HitMask.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/Mask.h"
#include "engine/resources/ResourceMask.h"
#include "engine/resources/ResourceParticle.h"

#include "ResourceTestSupport.h"
#include "support/ImageFixtures.h"

namespace {

class TestHitMask : public NX2::iHitMask {
public:
    std::shared_ptr<NX2::ImageFrame> getHitMaskFrame() override { return frame; }
    std::shared_ptr<NX2::ImageFrame> frame;
};

class HitMaskTest : public NX2Test::ResourceTest {
protected:
    void SetUp() override
    {
        NX2Test::ResourceTest::SetUp();
        app.getObjectFactory()->registerSharedFactory("Mask", std::make_shared<NX2::SharedFactoryOf<NX2::ResourceMask>>());
    }

    // A 64 x 128 grey mask whose pixel (3, 69) alone is set, read as bits.
    void writeMask()
    {
        NX2Test::PngSpec spec{64, 128, 0, 8, std::vector<uint16_t>(64 * 128, 0), {}};
        spec.samples[69 * 64 + 3] = 255;
        write("mask.png", NX2Test::makePng(spec));
    }
};

} // namespace

TEST_F(HitMaskTest, FramesOfAMask)
{
    writeMask();
    addList("list.lua", R"(resourceList = {
        {class = "Mask", id = "round", bitMask = "mask.png", alphaMask = "other.png", frames = 2, sections = "menu"},
        {class = "Mask", id = "gone", bitMask = "none.png", sections = "menu"}})");
    manager->readResourceList();
    TestHitMask hit;
    hit.readProperties(table("{hitmask = 'round', section = 'menu', hitMaskFrame = 1}"));
    ASSERT_TRUE(hit.getMask());
    EXPECT_EQ(hit.getMask()->getKind(), 1);
    EXPECT_EQ(hit.getFrame(), 1);
    EXPECT_EQ(hit.hitTest(3, 5), NX2::iHitMask::Hit);
    EXPECT_EQ(hit.hitTest(4, 5), NX2::iHitMask::Miss);
    EXPECT_EQ(hit.hitTest(3, -1), NX2::iHitMask::Miss);
    EXPECT_EQ(hit.hitTest(3, 64), NX2::iHitMask::Miss);
    EXPECT_TRUE(hit.isHit(3.9f, 5.9f));

    // A missing picture: loaded with its error, never handed out, never read again.
    EXPECT_FALSE(manager->getMask("gone"));
    EXPECT_EQ(manager->findResource("gone")->getError(), 0);
    EXPECT_TRUE(manager->findResource("gone")->isLoaded());
    EXPECT_FALSE(manager->getMask("gone"));

    hit.readProperties(table("{hitMask = 'unknown'}"));
    EXPECT_FALSE(hit.getMask());
    EXPECT_EQ(hit.hitTest(0, 0), NX2::iHitMask::NoOpinion);
}

TEST_F(HitMaskTest, ThresholdsOfAlphaToBits)
{
    NX2Test::PngSpec spec{4, 1, 6, 8, {0, 0, 0, 0, 0, 0, 0, 127, 0, 0, 0, 128, 0, 0, 0, 255}, {}};
    write("alpha.png", NX2Test::makePng(spec));
    const struct {
        float threshold;
        std::vector<bool> bits;
    } cases[] = {{0.5f, {false, false, true, true}}, {0.0f, {true, true, true, true}}, {1.0f, {false, false, false, true}}};
    for (const auto& c : cases) {
        NX2::Mask mask("alpha.png", NX2::Mask::Bits);
        ASSERT_EQ(mask.load(c.threshold), -1);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(mask.bit(x, 0), c.bits[size_t(x)]) << c.threshold << " " << x;
    }
    EXPECT_EQ(NX2::Mask("", 1).load(0.5f), 4);
}

TEST_F(HitMaskTest, ImageAlphaWhenNoMask)
{
    auto data = std::make_shared<NX2::testing::MemoryImageData>(app.getRenderer(), "t", 4, 4, 4, 4);
    std::fill(data->pixels.begin(), data->pixels.end(), 0u);
    data->pixels[1 * 4 + 2] = 0xFF000000;
    TestHitMask hit;
    EXPECT_EQ(hit.hitTest(2, 1), NX2::iHitMask::NoOpinion);
    hit.setHitMaskThreshold(0.5f);
    EXPECT_EQ(hit.hitTest(2, 1), NX2::iHitMask::NoOpinion); // no frame to test
    hit.frame = std::make_shared<NX2::ImageFrame>(data, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(hit.hitTest(2, 1), NX2::iHitMask::Hit);
    EXPECT_EQ(hit.hitTest(1, 1), NX2::iHitMask::Miss);
    EXPECT_TRUE(hit.frame->hasAlphaBits());

    NX2::LuaVar out = table("{}");
    hit.writeProperties(out);
    EXPECT_FLOAT_EQ(out["hitMaskThreshold"].toFloat(), 0.5f);
    hit.reset();
    NX2::LuaVar none = table("{}");
    hit.writeProperties(none);
    EXPECT_TRUE(none["hitMaskThreshold"].isNil());
}

TEST_F(HitMaskTest, ParticleLibrariesThatFailAreNeverHandedOut)
{
    app.getObjectFactory()->registerSharedFactory("Pyro", std::make_shared<NX2::SharedFactoryOf<NX2::ResourceParticle>>());
    addList("list.lua", R"(resourceList = {{class = "Pyro", id = "sparks", file = "sparks.pyro", sections = "game"}})");
    manager->readResourceList();
    EXPECT_FALSE(manager->getParticleLibrary("sparks"));
    const auto resource = manager->findResource("sparks");
    EXPECT_TRUE(resource->isLoaded());
    EXPECT_EQ(resource->getError(), 0);
    EXPECT_FALSE(manager->getParticleLibrary("sparks"));
}
