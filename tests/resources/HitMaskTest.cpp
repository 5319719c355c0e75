/*
 * Tests how the hit-mask interface turns a mask resource or an image frame's alpha into Hit, Miss
 * or NoOpinion answers. TestHitMask hands the interface a frame set directly by the test, and
 * HitProbe carries the interface on a script object so Lua can read and set hitMaskThreshold. The
 * fixture registers the Mask factory; tests write PNGs into the test folder, list them with
 * addList and read them through readResourceList before fetching masks by id. Cases cover frames
 * of a mask, thresholds from alpha to bits, the fallback to frame alpha, failed loads that are
 * never handed out, and masks named by script values.
 */
#include "engine/render/ImageData.h"
#include "engine/resources/HitMask.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/Mask.h"
#include "engine/resources/ResourceMask.h"
#include "engine/resources/ResourceParticle.h"

#include "engine/script/LuaBinding.h"

#include "ResourceTestSupport.h"
#include "support/ImageFixtures.h"

#include <lua.hpp>

namespace {

// Minimal implementer whose alpha fallback frame is the public field, empty until a test assigns
// it.
class TestHitMask : public NX2::iHitMask {
public:
    std::shared_ptr<NX2::ImageFrame> getHitMaskFrame() override { return frame; }
    std::shared_ptr<NX2::ImageFrame> frame;
};

// A script-visible carrier of the interface, as buttons are.
class HitProbe : public NX2::LuaObject, public NX2::iHitMask {
public:
    // Gives no frame, so any hit test on a probe depends on a mask alone.
    std::shared_ptr<NX2::ImageFrame> getHitMaskFrame() override { return nullptr; }
    // Exports only the interface's members to the class table, which is what makes
    // hitMaskThreshold a script property.
    static void exportToLua(NX2::LuaVar& classTable) { NX2::iHitMask::exportToLua(classTable); }
    static void registerClass(NX2::LuaState* state)
    {
        NX2::registerLuaClass(state, "HitProbe", "LuaObject", &NX2::LuaObject::registerClass, &HitProbe::exportToLua);
    }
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
        // PNG colour type 0 (grey) with 8-bit samples, every sample 0.
        NX2Test::PngSpec spec{64, 128, 0, 8, std::vector<uint16_t>(64 * 128, 0), {}};
        // Samples are stored row by row, so row 69, column 3 sits at index 69 * 64 + 3.
        spec.samples[69 * 64 + 3] = 255;
        write("mask.png", NX2Test::makePng(spec));
    }
};

} // namespace

// With frames = 2 the 128-row mask splits into two 64-row frames, so frame 1 covers image rows 64
// to 127: (3, 5) in frame 1 is image row 69, the one set pixel, and rows -1 and 64 fall outside
// the frame and miss.
TEST_F(HitMaskTest, FramesOfAMask)
{
    writeMask();
    addList("list.lua", R"(resourceList = {
        {class = "Mask", id = "round", bitMask = "mask.png", alphaMask = "other.png", frames = 2, sections = "menu"},
        {class = "Mask", id = "gone", bitMask = "none.png", sections = "menu"}})");
    manager->readResourceList();
    TestHitMask hit;
    // The lower-case key "hitmask" is read here, the camel-case "hitMask" further down; both name
    // the mask.
    hit.readProperties(table("{hitmask = 'round', section = 'menu', hitMaskFrame = 1}"));
    ASSERT_TRUE(hit.getMask());
    EXPECT_EQ(hit.getMask()->getKind(), 1);
    EXPECT_EQ(hit.getFrame(), 1);
    EXPECT_EQ(hit.hitTest(3, 5), NX2::iHitMask::Hit);
    EXPECT_EQ(hit.hitTest(4, 5), NX2::iHitMask::Miss);
    EXPECT_EQ(hit.hitTest(3, -1), NX2::iHitMask::Miss);
    EXPECT_EQ(hit.hitTest(3, 64), NX2::iHitMask::Miss);
    // Float coordinates truncate to the pixel (3, 5), the hit above.
    EXPECT_TRUE(hit.isHit(3.9f, 5.9f));

    // No frames counts as one: the whole height is frame 0.
    hit.getMask()->setFrames(0);
    TestHitMask single;
    single.setMask(hit.getMask());
    EXPECT_EQ(single.hitTest(3, 69), NX2::iHitMask::Hit);

    // A missing picture: loaded with its error, never handed out, never read again.
    EXPECT_FALSE(manager->getMask("gone"));
    EXPECT_EQ(manager->findResource("gone")->getError(), 0);
    EXPECT_TRUE(manager->findResource("gone")->isLoaded());
    EXPECT_FALSE(manager->getMask("gone"));

    // An unknown id clears the mask, and with neither mask nor frame the interface gives no
    // opinion.
    hit.readProperties(table("{hitMask = 'unknown'}"));
    EXPECT_FALSE(hit.getMask());
    EXPECT_EQ(hit.hitTest(0, 0), NX2::iHitMask::NoOpinion);
}

TEST_F(HitMaskTest, ThresholdsOfAlphaToBits)
{
    // Four RGBA pixels whose alphas are 0, 127, 128 and 255: at 0.5, 127 falls below the threshold
    // and 128 reaches it.
    NX2Test::PngSpec spec{4, 1, 6, 8, {0, 0, 0, 0, 0, 0, 0, 127, 0, 0, 0, 128, 0, 0, 0, 255}, {}};
    write("alpha.png", NX2Test::makePng(spec));
    const struct {
        float threshold;
        std::vector<bool> bits;
    } cases[] = {{0.5f, {false, false, true, true}}, {0.0f, {true, true, true, true}}, {1.0f, {false, false, false, true}},
                 // Thresholds a list may give far beyond 0..1 stay at the byte's ends.
                 {1e30f, {false, false, false, true}}, {-1e30f, {true, true, true, true}}};
    for (const auto& c : cases) {
        NX2::Mask mask("alpha.png", NX2::Mask::Bits);
        // Each case must load before its bits are compared.
        ASSERT_EQ(mask.load(c.threshold), -1);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(mask.bit(x, 0), c.bits[size_t(x)]) << c.threshold << " " << x;
    }
    EXPECT_EQ(NX2::Mask("", 1).load(0.5f), 4);

    // A list's NaN keeps the default 0.5.
    addList("list.lua", R"(resourceList = {
        {class = "Mask", id = "nan", bitMask = "alpha.png", hitMaskThreshold = 0/0, sections = "menu"}})");
    manager->readResourceList();
    const auto read = manager->getMask("nan");
    ASSERT_TRUE(read);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(read->bit(x, 0), x >= 2) << x;
}

TEST_F(HitMaskTest, ImageAlphaWhenNoMask)
{
    auto data = std::make_shared<NX2::testing::MemoryImageData>(app.getRenderer(), "t", 4, 4, 4, 4);
    std::fill(data->pixels.begin(), data->pixels.end(), 0u);
    // Row 1, column 2 of the 4 x 4 pixels is the only opaque one.
    data->pixels[1 * 4 + 2] = 0xFF000000;
    TestHitMask hit;
    // No threshold is set yet, so even an opaque pixel gives no opinion.
    EXPECT_EQ(hit.hitTest(2, 1), NX2::iHitMask::NoOpinion);
    hit.setHitMaskThreshold(0.5f);
    EXPECT_EQ(hit.hitTest(2, 1), NX2::iHitMask::NoOpinion); // no frame to test
    hit.frame = std::make_shared<NX2::ImageFrame>(data, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0);
    // With both a frame and a threshold, (2, 1) hits its opaque pixel and its transparent
    // neighbour (1, 1) misses.
    EXPECT_EQ(hit.hitTest(2, 1), NX2::iHitMask::Hit);
    EXPECT_EQ(hit.hitTest(1, 1), NX2::iHitMask::Miss);
    // After the hit tests the frame holds alpha bits.
    EXPECT_TRUE(hit.frame->hasAlphaBits());

    NX2::LuaVar out = table("{}");
    // The threshold is written out only while set; after reset the key stays nil.
    hit.writeProperties(out);
    EXPECT_FLOAT_EQ(out["hitMaskThreshold"].toFloat(), 0.5f);
    hit.reset();
    NX2::LuaVar none = table("{}");
    hit.writeProperties(none);
    EXPECT_TRUE(none["hitMaskThreshold"].isNil());
}

// sparks.pyro is never written, so the load fails: the resource counts as loaded with error 0, yet
// both lookups give nothing.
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

// A mask can be named by its script table, by a light pointer to its LuaObject base, or by a null
// light pointer, which clears it.
TEST_F(HitMaskTest, MasksNamedByScriptObjects)
{
    auto mask = std::make_shared<NX2::Mask>("m.png", NX2::Mask::Bits);
    mask->createLuaTable();
    NX2::LuaState* state = app.getLuaState();
    state->getGlobals()["maskObject"] = mask->getLuaTable();
    // The pointer is cast to the LuaObject base first, the same kind of pointer the other links
    // carry.
    state->getGlobals()["maskLink"].setPointer(static_cast<NX2::LuaObject*>(mask.get()));
    HitProbe other;
    other.createLuaTable();
    state->getGlobals()["otherObject"] = other.getLuaTable();
    lua_State* L = state->getLuaState();
    // A null light userdata, set as the global nullLink through the raw Lua API.
    lua_pushlightuserdata(L, nullptr);
    lua_setglobal(L, "nullLink");
    {
        // The block's end destroys this mask, leaving goneLink naming an object that no longer
        // exists.
        auto gone = std::make_shared<NX2::Mask>("g.png", NX2::Mask::Bits);
        gone->createLuaTable();
        state->getGlobals()["goneLink"].setPointer(static_cast<NX2::LuaObject*>(gone.get()));
    }

    TestHitMask hit;
    hit.readProperties(table("{hitmask = maskObject, hitMaskFrame = 2}"));
    EXPECT_EQ(hit.getMask(), mask);
    EXPECT_EQ(hit.getFrame(), 2);
    // Reset first, so the mask found next comes from the link and not from the table read before.
    hit.reset();
    hit.readProperties(table("{hitMask = maskLink}"));
    EXPECT_EQ(hit.getMask(), mask);
    // Objects of another class and links of destroyed objects leave the mask as it was.
    for (const char* description : {"{hitmask = otherObject}", "{hitmask = goneLink}", "{hitmask = 5}"}) {
        hit.readProperties(table(description));
        EXPECT_EQ(hit.getMask(), mask) << description;
    }
    // Unlike the values above, a null link clears the mask.
    hit.readProperties(table("{hitmask = nullLink}"));
    EXPECT_FALSE(hit.getMask());
}

TEST_F(HitMaskTest, ScriptsReadAndSetTheThreshold)
{
    HitProbe::registerClass(app.getLuaState());
    HitProbe probe;
    probe.setLuaClass("HitProbe");
    app.getLuaState()->getGlobals()["probe"] = probe.getLuaTable();
    // An unset threshold reads as -1 from script.
    EXPECT_FLOAT_EQ(table("probe.hitMaskThreshold").toFloat(), -1.0f);
    table("(function() probe.hitMaskThreshold = 0.25 end)()");
    EXPECT_FLOAT_EQ(probe.getHitMaskThreshold(), 0.25f);
    // The assignment went through the property into the C++ object; the script table itself holds
    // no such field.
    EXPECT_TRUE(probe.getLuaTable().rawGet("hitMaskThreshold").isNil());
    probe.setHitMaskThreshold(0.75f);
    EXPECT_FLOAT_EQ(table("probe.hitMaskThreshold").toFloat(), 0.75f);

    // NaN is no threshold to set (it would not read as off either); huge ones hold the frame's
    // alpha bits at the byte's ends.
    table("(function() probe.hitMaskThreshold = 0/0 end)()");
    EXPECT_FLOAT_EQ(probe.getHitMaskThreshold(), 0.75f);
    // A 2 x 1 frame: the first pixel fully transparent, the second opaque.
    auto data = std::make_shared<NX2::testing::MemoryImageData>(app.getRenderer(), "t", 2, 1, 2, 1);
    data->pixels = {0x00000000u, 0xFF000000u};
    for (const float threshold : {1e30f, -1e30f}) {
        NX2::ImageFrame frame(data, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0);
        ASSERT_TRUE(frame.buildAlphaBits(threshold));
        // A threshold of 1e30 acts as 1 and sets only the opaque pixel; -1e30 acts as 0 and sets
        // both.
        EXPECT_EQ(frame.hitTestAlphaBits(0, 0, 0), threshold < 0) << threshold;
        EXPECT_TRUE(frame.hitTestAlphaBits(1, 0, 0)) << threshold;
    }
}
