// Threshold sprites: which pixels a progress reveals through a grey-level mask, when the sprite
// writes its image again, where its mask comes from, and what scripts may read and write.
#include "level/LevelFixture.h"

#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/Mask.h"
#include "engine/resources/ResourceMask.h"
#include "game/level/ThresholdSprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

// The grey levels of the 4 x 4 mask "ramp", row after row: both ends, the neighbours of the
// thresholds 126 and 128, and fillers.
const std::vector<uint16_t> RAMP = {0, 1, 126, 127, 128, 129, 254, 255, 64, 200, 10, 250, 2, 3, 4, 5};

// An opaque 4 x 4 picture whose every pixel has its own colour.
std::string sourcePng(uint8_t blue)
{
    // Builds a PNG where red grows 50 a column and green 50 a row from 20, so every pixel differs
    // (pixel (3,2) is 170,120,blue,255); the two images made from it differ only in blue, 200
    // against 90.
    NX2Test::PngSpec spec;
    spec.width = 4;
    spec.height = 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            spec.samples.insert(spec.samples.end(), {uint16_t(20 + 50 * x), uint16_t(20 + 50 * y), blue, 255});
    return NX2Test::makePng(spec);
}

std::string greyPng(int width, int height, const std::vector<uint16_t>& levels)
{
    // Colour type 0 is PNG greyscale, one sample a pixel, so the levels are read row after row and
    // must number width times height.
    NX2Test::PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = 0;
    spec.samples = levels;
    return NX2Test::makePng(spec);
}

// Registers the sprite and mask factories and writes the images and masks every case reads; "bits"
// loads the same ramp file through the bitMask key, which gives the mask "bits" the same pixels as
// "ramp".
class ThresholdSpriteTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerFactory("ThresholdSprite", std::make_shared<ThresholdSprite::ThresholdSpriteFactory>());
        factory->registerSharedFactory("Mask", std::make_shared<SharedFactoryOf<ResourceMask>>());
        folder.write("gfx/src.png", sourcePng(200));
        folder.write("gfx/other.png", sourcePng(90));
        folder.write("gfx/ramp.png", greyPng(4, 4, RAMP));
        folder.write("gfx/small.png", greyPng(2, 2, {1, 255, 0, 100}));
        folder.write("masks.lua", R"(resourceList = {
            {class = "Image", id = "src", file = "gfx/src.png", sections = "imgs"},
            {class = "Image", id = "other", file = "gfx/other.png", sections = "imgs"},
            {class = "Mask", id = "ramp", file = "gfx/ramp.png", sections = "masks"},
            {class = "Mask", id = "small", file = "gfx/small.png", sections = "masks"},
            {class = "Mask", id = "bits", bitMask = "gfx/ramp.png", sections = "masks"},
        })");
        // The list file is added before the list is read, so its five entries exist once setup
        // ends.
        resources->addResourceFile("masks.lua");
        resources->readResourceList();
    }

    // Sets the class on the description so the generic factory builds a ThresholdSprite; the cast
    // gives null if the made object is of another type.
    SmartPtr<ThresholdSprite> make(const LuaVar& description)
    {
        LuaVar withClass = description;
        withClass["class"] = "ThresholdSprite";
        return SmartPtr<ThresholdSprite>::dynamicCast(app->getObjectFactory()->create(withClass));
    }
    SmartPtr<ThresholdSprite> make(const char* description) { return make(run(description)); }

    void draw(ThresholdSprite& sprite) { sprite.draw(*renderer->getGraphics()); }

    // Colours are packed with alpha in the top byte, as the 0x00FFFFFF mask in revealed and the
    // filled 0xFF102030 show.
    static uint32_t pixel(const std::shared_ptr<Image>& image, int x, int y)
    {
        return image->getFirstFrame()->getPixel(x, y);
    }

    // One character a pixel, row after row: '#' the source pixel whole, '.' its colour at alpha 0,
    // '?' anything else.
    std::string revealed(const ThresholdSprite& sprite) const
    {
        // Compares the sprite's output image with its current source pixel by pixel, so a
        // re-render after a source change is seen against the new source.
        const std::shared_ptr<Image> source = sprite.getSourceImage();
        std::string map;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const uint32_t from = pixel(source, x, y);
                const uint32_t shown = pixel(sprite.getImage(), x, y);
                // A pixel equal to the source is revealed; equal after clearing alpha is hidden;
                // any other value means the output holds neither, for example stale content from
                // an older source.
                map += shown == from ? '#' : shown == (from & 0x00FFFFFFu) ? '.' : '?';
            }
        return map;
    }

    // Only the image and the mask key are set; cases that need a section add it themselves.
    LuaVar description(const char* mask)
    {
        LuaVar d = state->newTable();
        d["image"] = "src:imgs";
        d["thresholdMask"] = mask;
        return d;
    }
};

// Read from the rows: a pixel shows when its mask value, or 255 minus it when inverse, is at most
// progress × 255 rounded half to even, except 0 unless canShowBlack and 255 unless canShowWhite.
// At 0.5 the threshold is 128: 1, 126, 127, 128, 64, 10 and 2 to 5 show, 129 and up do not.
TEST_F(ThresholdSpriteTest, TheProgressRevealsTheMaskBandUnderTheFlags)
{
    struct Case {
        const char* name;
        float progress;
        bool inverse, canShowWhite, canShowBlack;
        const char* shows;
    };
    // 0x1.fbfbfcp-2 × 255 is 126.5 exactly in floats: the threshold goes to the even 126.
    const Case cases[] = {
        {"nothing at 0", 0.0f, false, true, false, "................"},
        {"black at 0 when allowed", 0.0f, false, true, true, "#..............."},
        {"up to 128 at one half", 0.5f, false, true, false, ".###" "#..." "#.#." "####"},
        {"a half rounds to even", 0x1.fbfbfcp-2f, false, true, false, ".##." "...." "#.#." "####"},
        {"all but black at 1", 1.0f, false, true, false, ".###" "####" "####" "####"},
        {"white held back", 1.0f, false, false, false, ".###" "###." "####" "####"},
        {"inverse: black is white", 1.0f, true, true, false, "####" "###." "####" "####"},
        {"inverse at one half", 0.5f, true, true, false, "...#" "###." ".#.#" "...."},
        {"inverse: white is black", 0.0f, true, true, true, "...." "...#" "...." "...."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LuaVar d = description("ramp");
        d["section"] = "masks";
        // The progress goes into the description as a double, the Lua number type.
        d["progress"] = double(c.progress);
        d["inverse"] = c.inverse;
        d["canShowWhite"] = c.canShowWhite;
        d["canShowBlack"] = c.canShowBlack;
        SmartPtr<ThresholdSprite> sprite = make(d);
        ASSERT_NE(sprite, nullptr);
        // The sprite writes into an image of its own, so the source stays as loaded.
        ASSERT_NE(sprite->getImage(), sprite->getSourceImage());
        EXPECT_EQ(sprite->getImage()->getFirstFrame()->texture->getName(), "ThresholdSprite image");
        EXPECT_EQ(sprite->getSize(), (Point_t<float>{4, 4}));
        draw(*sprite);
        EXPECT_EQ(revealed(*sprite), c.shows);
    }
}

// Renders happen only when round(progress × 255) differs from the last rendered threshold or the
// source changes; the source is filled with one colour so any later re-render is visible at pixel
// (1,0).
TEST_F(ThresholdSpriteTest, RendersOnlyWhenTheRoundedThresholdChanges)
{
    SmartPtr<ThresholdSprite> sprite = make(description("ramp:masks"));
    sprite->setProgress(0.5f);
    draw(*sprite);
    ASSERT_EQ(revealed(*sprite), ".###" "#..." "#.#." "####");
    const std::shared_ptr<Image> source = sprite->getSourceImage();
    // Mask value 1 is shown at threshold 128, so this pixel holds the source's first colour until
    // a re-render.
    const uint32_t before = pixel(sprite->getImage(), 1, 0);
    source->getFirstFrame()->fillRect(0, 0, 4, 4, 0xFF102030u);

    // 127.755 rounds to 128 as 127.5 did; flags alone wait for the next render.
    sprite->setProgress(0.501f);
    sprite->setCanShowWhite(false);
    draw(*sprite);
    EXPECT_EQ(pixel(sprite->getImage(), 1, 0), before);

    // 0.51 × 255 is 130.05, threshold 130: pixel (1,0) with mask 1 shows the fill, pixel (0,0)
    // with mask 0 gets the fill at alpha 0.
    sprite->setProgress(0.51f);
    draw(*sprite);
    EXPECT_EQ(pixel(sprite->getImage(), 1, 0), 0xFF102030u);
    EXPECT_EQ(pixel(sprite->getImage(), 0, 0), 0x00102030u);

    // A new source renders at the next draw even though the progress stayed (130: 129 shows now).
    sprite->setSourceImage(image("other:imgs"));
    draw(*sprite);
    // At threshold 130, mask 129 at (1,1) now shows, giving row two "##..".
    EXPECT_EQ(revealed(*sprite), ".###" "##.." "#.#." "####");
}

// A draw whose writing lock is refused leaves the image as it was yet still records its threshold,
// so 0.501, which also rounds to 128, does not retry; only 130 renders.
TEST_F(ThresholdSpriteTest, AFailedLockSkipsTheRenderButTheThresholdCountsAsDone)
{
    SmartPtr<ThresholdSprite> sprite = make(description("ramp:masks"));
    const std::shared_ptr<ImageData> target = sprite->getImage()->getFirstFrame()->texture;
    const uint32_t untouched = pixel(sprite->getImage(), 1, 0);
    {
        // A reader holds the texture: the writing lock is refused.
        LockHolder reader(target, Lockable::LOCK_READ);
        sprite->setProgress(0.5f);
        draw(*sprite);
    }
    // Once the reader's scope ends, no lock is left on the target by the refused draw.
    EXPECT_FALSE(target->isLocked());
    EXPECT_EQ(pixel(sprite->getImage(), 1, 0), untouched);
    sprite->setProgress(0.501f);
    draw(*sprite);
    EXPECT_EQ(pixel(sprite->getImage(), 1, 0), untouched);
    sprite->setProgress(0.51f);
    draw(*sprite);
    EXPECT_EQ(revealed(*sprite), ".###" "##.." "#.#." "####");
}

// With the small 2 x 2 mask {1, 255, 0, 100} at progress 1 and white held back, 1 and 100 show
// while 255 and 0 hide; every pixel outside the mask is hidden too.
TEST_F(ThresholdSpriteTest, OnlyByteMasksCountAndASmallMaskHidesWhatItDoesNotCover)
{
    // A bit mask is no threshold map: nothing is ever written.
    SmartPtr<ThresholdSprite> bits = make(description("bits:masks"));
    // The mask loaded through bitMask is not taken as a threshold mask, so the sprite has none and
    // draws change nothing.
    EXPECT_EQ(bits->getThresholdMask(), nullptr);
    const uint32_t untouched = pixel(bits->getImage(), 0, 0);
    bits->setProgress(1.0f);
    draw(*bits);
    EXPECT_EQ(pixel(bits->getImage(), 0, 0), untouched);

    SmartPtr<ThresholdSprite> small = make(description("small:masks"));
    small->setProgress(1.0f);
    small->setCanShowWhite(false);
    draw(*small);
    EXPECT_EQ(revealed(*small), "#..." ".#.." "...." "....");
}

// A key holding a colon names its own section and the section field is ignored; a bare key uses
// the section field, and with no section at all "ramp" is still found.
TEST_F(ThresholdSpriteTest, TheMaskKeyTakesTheSectionOnlyWithoutAColon)
{
    struct Case {
        const char* key;
        const char* section; // null: none
        bool found;
    };
    const Case cases[] = {
        {"ramp", "masks", true},
        {"ramp", "nowhere", false},
        {"ramp:masks", "nowhere", true},
        {"ramp", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + (c.section ? c.section : "-"));
        LuaVar d = description(c.key);
        d["image"] = "src:imgs";
        if (c.section)
            d["section"] = c.section;
        SmartPtr<ThresholdSprite> sprite = make(d);
        // Found masks compare equal to the resource manager's own mask object.
        EXPECT_EQ(sprite->getThresholdMask(), c.found ? resources->getMask("ramp:masks") : nullptr);
    }
}

// A mask's script table sets the mask; a table of another object or a number leaves the current
// one; the table of a deleted node clears it to null.
TEST_F(ThresholdSpriteTest, AMaskObjectIsTakenAnotherObjectChangesNothingAGoneOneClears)
{
    const std::shared_ptr<Mask> small = resources->getMask("small:masks");
    // The mask's script table is created here so it can be placed in a global.
    small->createLuaTable();
    state->getGlobals()["smallMask"] = small->getLuaTable();
    run("node = gameTree:newChild{class = 'GameNode'}");

    SmartPtr<ThresholdSprite> sprite = make(description("ramp:masks"));
    sprite->setup(run("return {thresholdMask = smallMask}"));
    EXPECT_EQ(sprite->getThresholdMask(), small);
    sprite->setup(run("return {thresholdMask = node}"));
    EXPECT_EQ(sprite->getThresholdMask(), small);
    sprite->setup(run("return {thresholdMask = 7}"));
    EXPECT_EQ(sprite->getThresholdMask(), small);
    // The script still holds the table of a node that has gone.
    run("node:removeFromParent()");
    // Purging deletes the removed node, after which its table is marked "<deleted>" in __cpp.
    GameTree::purgeObsolete(tree.get());
    ASSERT_TRUE(check("return rawget(node, '__cpp') == '<deleted>'"));
    sprite->setup(run("return {thresholdMask = node}"));
    EXPECT_EQ(sprite->getThresholdMask(), nullptr);
}

TEST_F(ThresholdSpriteTest, ScriptsClampTheProgressAndCannotWriteMinProgress)
{
    // Built through the script's game tree, so every property below goes through the sprite's
    // script interface.
    run("s = gameTree:newChild{class = 'ThresholdSprite', image = 'src:imgs', thresholdMask = 'ramp:masks'}");
    // Writes outside 0..1 are clamped to the nearest end.
    EXPECT_TRUE(check("s.progress = -0.3 return s.progress == 0"));
    EXPECT_TRUE(check("s.progress = 1.7 return s.progress == 1"));
    // Any value but nil and false sets inverse and reads back as a boolean.
    EXPECT_TRUE(check("s.inverse = 1 return s.inverse == true"));
    // A minProgress write neither changes the value nor stays in the table as a raw field.
    EXPECT_TRUE(check("s.minProgress = 0.5 return s.minProgress == 0 and rawget(s, 'minProgress') == nil"));
    run("s.canShowWhite = false s.canShowBlack = true");
    // Fetches the C++ sprite behind the script table through its link to draw it directly.
    auto* sprite = dynamic_cast<ThresholdSprite*>(LuaObject::fromLink(state->getGlobals()["s"].toLuaVar().getCppPointer()));
    ASSERT_NE(sprite, nullptr);
    sprite->draw(*renderer->getGraphics());
    // Inverse at progress 1 with black allowed and white held back: every mask value but 0 (white).
    EXPECT_EQ(revealed(*sprite), ".###" "####" "####" "####");
}

} // namespace
