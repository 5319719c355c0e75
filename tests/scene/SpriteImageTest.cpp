// Sprites with real image resources: keys with sections, images and frames handed to scripts and
// back, tooltips by text key, hit tests of flipped shapes.
#include "SceneScriptFixture.h"

#include "engine/app/GameWindow.h"
#include "engine/render/Quad.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"
#include "engine/script/DataManager.h"

#include "support/FileFixtures.h"
#include "support/ImageFixtures.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

using namespace NX2;

namespace {

// Registers the Sprite and Image factories, a recording renderer and a data manager. It writes two
// solid PNGs and a resource list into a temp folder mounted as archive "work". checker is 40 × 20
// in section default; strip is 30 × 10 in section other with cols = 3, which gives three 10 × 10
// frames.
class SpriteImageTest : public NX2::test::SceneScriptTest {
protected:
    void SetUp() override
    {
        SceneScriptTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerFactory("Sprite", std::make_shared<NodeFactoryOf<Sprite>>());
        factory->registerSharedFactory("Image", std::make_shared<SharedFactoryOf<ResourceImage>>());
        auto renderer = std::make_shared<NX2::testing::RecordingRenderer>();
        renderer->init();
        app->setRenderer(renderer);
        app->setDataManager(std::make_shared<DataManager>(factory, state));
        app->addArchive("work", folder.str());
        folder.write("gfx/checker.png", NX2Test::makeSolidPng(40, 20, 200, 100, 50, 255));
        folder.write("gfx/strip.png", NX2Test::makeSolidPng(30, 10, 0, 0, 255, 255));
        folder.write("list.lua", R"(resourceList = {
            {class = "Image", id = "checker", file = "gfx/checker.png", sections = "default"},
            {class = "Image", id = "strip", file = "gfx/strip.png", sections = "other", cols = 3},
        })");
        resources = std::make_shared<ResourceManager>(state, factory);
        resources->addResourceFile("list.lua");
        resources->readResourceList();
        app->setResourceManager(resources);
    }

    void TearDown() override
    {
        // The scene tree goes first, then the resource manager is detached and dropped, and only
        // then does the base fixture tear down.
        tree.reset();
        app->setResourceManager(nullptr);
        resources.reset();
        SceneScriptTest::TearDown();
    }

    // Follows the global's link to its engine object. dynamic_cast yields null when that object is
    // not a Sprite.
    Sprite* spriteNamed(const char* global)
    {
        return dynamic_cast<Sprite*>(LuaObject::fromLink(state->getGlobals()[global].toLuaVar().getCppPointer()));
    }

    NX2Test::TempFolder folder;
    std::shared_ptr<ResourceManager> resources;
};

} // namespace

TEST_F(SpriteImageTest, ImageKeyFromADescriptionPlacesTheSpriteByItsAnchor)
{
    // A centre anchor at (100, 100) with the 40 × 20 checker gives left 100 − 20 = 80 and top 100
    // − 10 = 90.
    run(R"(s = gameTree:newChild{class = "Sprite", image = "checker:default", anchor = "center", x = 100, y = 100})");
    Sprite* sprite = spriteNamed("s");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getImage(), resources->getImage("checker:default"));
    EXPECT_EQ(sprite->getLeft(), 80);
    EXPECT_EQ(sprite->getTop(), 90);
    EXPECT_EQ(sprite->getRight(), 120);
    EXPECT_EQ(sprite->getBottom(), 110);
    EXPECT_EQ(sprite->getBounds(), (Rectangle_t<float>{100, 100, 40, 20}));
    EXPECT_EQ(sprite->getScreenTopLeft(), (Point_t<float>{80, 90}));
    EXPECT_EQ(sprite->getScreenBottomRight(), (Point_t<float>{120, 110}));

    // A bare key takes the description's section; the script setter takes the key whole.
    run(R"(t = gameTree:newChild{class = "Sprite", image = "strip", section = "other"})");
    EXPECT_EQ(spriteNamed("t")->getFrameCount(), 3);
    EXPECT_EQ(spriteNamed("t")->getSize(), (Point_t<float>{10, 10}));
    // checker is not listed in section other, so this key leaves the sprite with no image at all.
    run("t.image = 'checker:other'");
    EXPECT_FALSE(spriteNamed("t")->getImage());
    run("t.image = 'checker:default'");
    EXPECT_EQ(spriteNamed("t")->getImage(), sprite->getImage());
}

TEST_F(SpriteImageTest, ImagesAndFramesCrossToScriptsAndBack)
{
    run(R"(a = gameTree:newChild{class = "Sprite", image = "strip:other", currentFrame = 2}
           b = gameTree:newChild{class = "Sprite"})");
    Sprite* a = spriteNamed("a");
    Sprite* b = spriteNamed("b");
    // An image reaches the script as userdata equal to what getImage returns. A sprite without an
    // image reads nil.
    EXPECT_TRUE(check("return type(a.image) == 'userdata' and a.image == a:getImage() and b.image == nil"));

    run("b.image = a.image");
    EXPECT_EQ(b->getImage(), a->getImage());
    run("b.imageFrame = a.imageFrame");
    EXPECT_EQ(b->getImageFrame(), a->getImage()->getFrame(2));
    run("b.imageFrame = 'strip'"); // strings are no frames: reported, nothing changes
    EXPECT_EQ(b->getImageFrame(), a->getImage()->getFrame(2));
    run("b.imageFrame = nil");
    EXPECT_FALSE(b->getImageFrame());
    // Clearing the frame also drops the sprite's size to 0 × 0.
    EXPECT_EQ(b->getSize(), (Point_t<float>{0, 0}));

    // A saved description carries the image itself and is good for another sprite.
    LuaVar saved = state->newTable();
    // The saved table holds the image itself, not its key, along with the frame index 2 that the
    // copy restores.
    a->saveDescription(saved);
    SmartPtr<Sprite> copy(new Sprite());
    copy->setup(saved);
    EXPECT_EQ(copy->getImage(), a->getImage());
    EXPECT_EQ(copy->getFrame(), 2);

    // An engine object that is no image clears the image, as a freed one does.
    run("b.image = a.image b:setup{image = gameTree}");
    EXPECT_FALSE(b->getImage());
}

// The script keeps userdata for an image and a frame that are then freed. Each step first gives b
// the checker image, so the check shows that assigning the stale value, whether by property, by
// setup or as a frame, leaves b with nothing.
TEST_F(SpriteImageTest, AScriptCannotReachAnImageThatWasFreed)
{
    SmartPtr<Sprite> holder(new Sprite());
    auto image = std::make_shared<Image>();
    image->setFrameCount(1);
    image->getFrame(0)->setGeometry(0, 0, 16, 16, 0, 0, 0, 0, 0, 0);
    holder->setImage(image);
    state->getGlobals()["holder"] = holder->getLuaTable();
    run("kept = holder.image keptFrame = holder.imageFrame");
    ASSERT_TRUE(check("return type(kept) == 'userdata' and type(keptFrame) == 'userdata'"));
    holder->setImage(nullptr);
    image.reset();

    run("b = gameTree:newChild{class = 'Sprite', image = 'checker:default'} b.image = kept");
    EXPECT_FALSE(spriteNamed("b")->getImage());
    run("b.image = 'checker:default' b:setup{image = kept}");
    EXPECT_FALSE(spriteNamed("b")->getImage());
    run("b.image = 'checker:default' b.imageFrame = keptFrame");
    EXPECT_FALSE(spriteNamed("b")->getImageFrame());
}

TEST_F(SpriteImageTest, TooltipsByTextKey)
{
    // OTHER has no entry of its own, yet setTooltipById('OTHER') found the text under OTHER_WIN. A
    // key with no text at all, by setter or by setup, clears the tooltip.
    run(R"(texts = {TIP = "Buy now", OTHER_WIN = "Platform text"}
           s = gameTree:newChild{class = "Sprite", tooltip = "TIP"})");
    Sprite* sprite = spriteNamed("s");
    EXPECT_EQ(sprite->getTooltip(), "Buy now");
    run("s:setTooltipById('OTHER')");
    EXPECT_EQ(sprite->getTooltip(), "Platform text");
    run("s.setTooltipById(nil, 'TIP')"); // no sprite: reported, nothing changes
    EXPECT_EQ(sprite->getTooltip(), "Platform text");
    run("s:setTooltipById('MISSING')");
    EXPECT_FALSE(sprite->hasTooltip());
    run("s:setup{tooltip = 'MISSING'}");
    EXPECT_FALSE(sprite->hasTooltip());
}

TEST_F(SpriteImageTest, DrawStateOnlyProperties)
{
    // roundPos sets the ROUND_POS draw flag but reads back nil from scripts, while
    // aspectRatioCorrected reads back true.
    run("s = gameTree:newChild{class = 'Sprite'} s.roundPos = true s.aspectRatioCorrected = true");
    EXPECT_TRUE(spriteNamed("s")->hasFlag(GraphicsSettings::ROUND_POS));
    EXPECT_TRUE(spriteNamed("s")->isAspectRatioCorrected());
    EXPECT_TRUE(check("return s.aspectRatioCorrected == true and s.roundPos == nil"));
}

TEST(SpriteHitTest, FlippedSpriteTestsTheMirroredPoint)
{
    // A trapezoid whose left edge slants: image points near the bottom-left corner are outside.
    SmartPtr<Sprite> sprite(new Sprite(100, 50, 40, 20));
    Quad shape(RectangleF(0, 0, 40, 20));
    shape.vertices[3].x = 30;
    shape.markStale();
    sprite->setQuad(shape);
    struct Case {
        bool flipH, flipV;
        float x, y;
        bool inside;
    };
    // The sprite sits at (100, 50), so (105, 65) is local (5, 15), outside the slanted corner.
    // Flipped horizontally it is tested as (35, 15), which is inside, and (135, 65) becomes (5,
    // 15). Flipped vertically, (105, 68), local (5, 18), is tested as (5, 2), which is inside,
    // whereas unflipped (5, 18) is outside.
    const Case cases[] = {
        {false, false, 105, 65, false}, {false, false, 135, 65, true},
        {true, false, 105, 65, true},   {true, false, 135, 65, false}, {true, false, 139, 69, false},
        {false, true, 105, 55, false},  {false, true, 105, 68, true},   {false, false, 105, 68, false},
    };
    for (const Case& c : cases) {
        sprite->setFlipHorizontal(c.flipH);
        sprite->setFlipVertical(c.flipV);
        EXPECT_EQ(sprite->isInside(c.x, c.y), c.inside) << c.flipH << c.flipV << " at " << c.x << "," << c.y;
    }
}
