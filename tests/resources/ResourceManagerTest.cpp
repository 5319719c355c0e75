/*
 * Tests ResourceObject status and error texts, and how ResourceManager reads a Lua resource list
 * into sections, ids and scripts. Image resources load on first getImage. They share decoded
 * textures and loaders by file name. They unload when their section is removed, yet stay available
 * while a caller holds the image. The fixture supplies the application, a temporary folder and the
 * manager. Each test writes files and a list, then calls readResourceList before querying.
 */
#include "engine/render/ImageData.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/ImageLoader.h"

#include "ResourceTestSupport.h"
#include "support/ImageFixtures.h"

using NX2::ResourceImage;
using NX2::ResourceObject;

namespace {

using ResourceManagerTest = NX2Test::ResourceTest;

// A resource whose load fails with a chosen code (and succeeds once the code is -1).
class FailingResource : public ResourceObject {
public:
    // The chosen code decides load's outcome. ErrorNone marks the resource loaded, and any other
    // code is recorded as its error.
    explicit FailingResource(int32_t code) : m_code(code) {}
    void load(NX2::ResourceManager*) override
    {
        ++loads;
        if (m_code == ErrorNone)
            setLoaded();
        else
            setError(m_code);
    }
    // Availability is tied to the loaded flag alone, unlike images, which stay available while
    // held.
    bool isAvailable() const override { return isLoaded(); }
    int loads = 0;
    int32_t m_code;
};

} // namespace

TEST_F(ResourceManagerTest, StatusTextsAndFileNames)
{
    FailingResource resource(3);
    // The Lua string decodes to backslash-separated path text. Backslashes become slashes and the
    // leading separator is dropped, giving gfx/a.png.
    resource.readProperties(table(R"({id = "a", file = "\\gfx\\a.png", workDir = 5})"));
    EXPECT_EQ(resource.getFile(), "gfx/a.png");
    EXPECT_EQ(resource.getId(), "a");
    EXPECT_EQ(resource.getStatusText(), "\"gfx/a.png\"");
    // A number for file leaves the earlier file name in place.
    resource.readProperties(table("{file = 7}"));
    EXPECT_EQ(resource.getFile(), "gfx/a.png");

    resource.load(nullptr);
    // Once loading fails, the status text appends the error text and code, here 3.
    EXPECT_EQ(resource.getStatusText(), "\"gfx/a.png\" Error: File not found. [3]");
    // Unloading resets the error to -1.
    resource.unload();
    EXPECT_EQ(resource.getError(), -1);
    EXPECT_EQ(ResourceObject::getErrorText(42), "Unknown.");
    EXPECT_EQ(ResourceObject::getErrorText(7), "The file or the dimensions is too big.");

    FailingResource none(-1), other(-1);
    // Two resources with no file are not treated as the same resource.
    EXPECT_FALSE(none.isSameAs(other));
}

TEST_F(ResourceManagerTest, ListsSectionsAndLookups)
{
    addList("list.lua", R"(resourceList = {
        builtForWidth = 1024,
        ["gfx/title.png"] = {class = "Image", id = "title", sections = "menu||game|menu"},
        button = {class = "Image", id = "button_ok", file = "b.png", sections = "default"},
        other = {class = "Image", id = "button_ok", file = "c.png", sections = "elsewhere"},
        {class = "Image", id = "a", file = "x.png", sections = "b:c"},
        {class = "Image", id = "loose", file = "l.png"},
        {class = "Image", id = "skipped", file = "s.png", sections = "default", ignored = true},
        {class = "Video", id = "v", file = "v.ogv", sections = "default"},
        {class = "Image", id = "copy", file = "c.png", sections = "default", onlyCopy = 1},
        {class = "Image", id = "demo", file = "d.png", sections = "default", skipSkus = {"demo"}},
        {id = "noclass", sections = "default"},
    })");
    // The sku must be set before reading, because skipSkus is checked while the list is read.
    manager->setSku("demo");
    manager->readResourceList();
    EXPECT_EQ(app.getBuiltForWidth(), 1024);
    EXPECT_EQ(app.getBuiltForHeight(), 0);
    EXPECT_TRUE(app.getGameWindow()->isFixedWidth());
    // The resourceList global is cleared once it has been read.
    EXPECT_TRUE(app.getLuaState()->getGlobals()["resourceList"].isNil());

    const auto title = manager->findResource("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->getFile(), "gfx/title.png");
    // "menu||game|menu" splits on '|'. The empty piece is dropped and the repeated menu counts
    // once, so menu and game each hold one resource and there is no "" section.
    EXPECT_EQ(manager->getSection("menu")->getResources().size(), 1u);
    EXPECT_EQ(manager->getSection("game")->getResources().size(), 1u);
    EXPECT_FALSE(manager->getSection(""));

    // Lookups take the form id:section. The section part is everything after the first colon, so a
    // resource in section "b:c" is found as a:b:c but not a:b.
    EXPECT_EQ(manager->findResource("button_ok:default")->getFile(), "b.png");
    EXPECT_EQ(manager->findResource("button_ok:elsewhere")->getFile(), "c.png");
    EXPECT_FALSE(manager->findResource("button_ok:menu"));
    EXPECT_TRUE(manager->findResource("a:b:c"));
    EXPECT_FALSE(manager->findResource("a:b"));
    // Dropped entries: no sections, ignored, a class other than Image or Lua, onlyCopy, a skipped
    // sku, and no class.
    for (const char* dropped : {"loose", "skipped", "v", "copy", "demo", "noclass"})
        EXPECT_FALSE(manager->hasResource(dropped)) << dropped;

    // With no sku, skipSkus skips nothing; reading again replaces the objects of the same id.
    manager->setSku("");
    // Reading again creates new objects for the same ids without adding duplicates to a section.
    manager->readResourceList();
    EXPECT_TRUE(manager->hasResource("demo:default"));
    EXPECT_NE(manager->findResource("title:menu"), title);
    EXPECT_EQ(manager->getSection("menu")->getResources().size(), 1u);
}

TEST_F(ResourceManagerTest, ScriptEntriesRunByExeOrderWithTheirFlags)
{
    write("first.lua", "ran = (ran or '') .. '1'");
    write("second.lua", "ran = (ran or '') .. '2'");
    write("third.lua", "ran = (ran or '') .. '3'");
    addList("list.lua", R"(resourceList = {
        ["third.lua"] = {class = "Lua"},
        {class = "Lua", file = "second.lua", exeOrder = 9, reload = false, mustExist = false},
        {class = "Lua", file = "first.lua", exeOrder = 5},
    })");
    manager->readResourceList();
    ASSERT_EQ(manager->getScripts().size(), 3u);
    // first.lua (exeOrder 5) runs before second.lua (9), and third.lua, given no exeOrder, runs
    // last, giving "123".
    manager->runScripts();
    EXPECT_EQ(app.getLuaState()->getGlobals()["ran"].toString(), "123");

    // The list file and first.lua and third.lua are remembered; second.lua is not.
    std::vector<std::string> remembered;
    // The list and the scripts not marked reload = false are recorded, each with mustExist set.
    // mustExist = false on second.lua does not show here because that entry is not recorded at
    // all.
    for (const auto& record : app.getLuaState()->getScripts())
        remembered.push_back(record.name.str());
    EXPECT_EQ(remembered, (std::vector<std::string>{"list.lua", "first.lua", "third.lua"}));
    for (const auto& record : app.getLuaState()->getScripts())
        EXPECT_TRUE(record.mustExist);
}

TEST_F(ResourceManagerTest, HighResolutionListsWhenTheyExist)
{
    class HighResolutionManager : public NX2::ResourceManager {
    protected:
        bool isHighResolutionContent() const override { return true; }
    };
    NX2Test::ScopedCurrentFolder cwd(dir.path());
    write("res.LUA", "");
    write("res@2x.lua", "");
    HighResolutionManager high;
    high.addResourceFile("res.LUA");
    high.addResourceFile("other.lua");
    EXPECT_EQ(high.getResourceFiles(), (std::vector<NX2::utf8string>{"res@2x.lua", "other.lua"}));
    manager->addResourceFile("res.LUA");
    EXPECT_EQ(manager->getResourceFiles().back(), "res.LUA");
}

TEST_F(ResourceManagerTest, ImagesLoadOnFirstUseAndShareDecoding)
{
    write("gfx/a.png", NX2Test::makeSolidPng(64, 32, 10, 20, 30, 128));
    addList("list.lua", R"(resourceList = {
        {class = "Image", id = "a", file = "gfx/a.png", sections = "one", cols = 2},
        {class = "Image", id = "b", file = "gfx/a.png", sections = "two"},
        {class = "Image", id = "missing", file = "gfx/none.png", sections = "one"},
        {class = "Image", id = "big", file = "gfx/big.png", sections = "one"},
    })");
    manager->readResourceList();
    const auto resource = std::dynamic_pointer_cast<ResourceImage>(manager->findResource("a"));
    ASSERT_TRUE(resource);
    // Reading the list only registers the image. Nothing is decoded until getImage asks for it.
    EXPECT_FALSE(resource->isLoaded());

    const auto image = manager->getImage("a");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getFrameCount(), 2);
    EXPECT_EQ(image->getFrame(1)->x, 32);
    // cols = 2 on a 64-wide picture puts frame 1 at x = 32. The pixel packs alpha 128 and red,
    // green, blue 10, 20, 30 as 0x800A141E.
    EXPECT_EQ(image->getFrame(1)->getPixel(0, 0), 0x800A141Eu);
    EXPECT_EQ(manager->getImage("a"), image);

    // The second resource of the file takes the renderer's texture of that name.
    const auto other = manager->getImage("b:two");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->getFirstFrame()->texture, image->getFirstFrame()->texture);
    EXPECT_EQ(other->getFirstFrame()->width, 64);

    // A missing picture fails with error 0 and is tried again at the next request.
    EXPECT_FALSE(manager->getImage("missing"));
    // A failed load keeps its error until unload clears it. Writing the file afterwards is not
    // enough, as the next lines show.
    const auto missing = manager->findResource("missing");
    EXPECT_EQ(missing->getError(), 0);
    EXPECT_FALSE(missing->isLoaded());
    write("gfx/none.png", NX2Test::makeSolidPng(4, 4, 1, 1, 1, 1));
    EXPECT_FALSE(manager->getImage("missing")); // the old error still stands
    missing->unload();
    EXPECT_TRUE(manager->getImage("missing"));

    // A picture larger than the device allows: error 7.
    NX2Test::PngSpec big{3000, 1, 0, 8, {}, {}};
    write("gfx/big.png", NX2Test::makePng(big));
    EXPECT_FALSE(manager->getImage("big"));
    EXPECT_EQ(manager->findResource("big")->getError(), 7);
}

// A picture that breaks off inside its pixels is read into its texture only once the texture is made:
// the load fails with error 0 and leaves the renderer no texture of that name to hand out half
// written; the mended file loads.
TEST_F(ResourceManagerTest, APictureCutShortLeavesNoTextureBehind)
{
    const std::string png = NX2Test::makeSolidPng(64, 64, 10, 20, 30, 128);
    write("gfx/cut.png", png.substr(0, png.size() / 2));
    addList("list.lua", R"(resourceList = {{class = "Image", id = "cut", file = "gfx/cut.png", sections = "one"}})");
    manager->readResourceList();
    // The half-length PNG fails with error 0, and no device object is left under the file's name.
    EXPECT_FALSE(manager->getImage("cut"));
    const auto resource = manager->findResource("cut");
    EXPECT_EQ(resource->getError(), 0);
    EXPECT_FALSE(app.getRenderer()->findDeviceObject(resource->getFile()));

    write("gfx/cut.png", png);
    // Unloading clears the old error, so the next getImage reads the repaired file and its last
    // pixel matches.
    resource->unload();
    const auto image = manager->getImage("cut");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getFirstFrame()->getPixel(63, 63), 0x800A141Eu);
}

TEST_F(ResourceManagerTest, UnloadedImagesComeBackWhileUsersHoldThem)
{
    write("a.png", NX2Test::makeSolidPng(8, 8, 1, 2, 3, 4));
    addList("list.lua", R"(resourceList = {{class = "Image", id = "a", file = "a.png", sections = "preload|keep"}})");
    manager->readResourceList();
    auto image = manager->getImage("a");
    ASSERT_TRUE(image);
    const auto resource = std::dynamic_pointer_cast<ResourceImage>(manager->findResource("a"));
    // Removing a section unloads its resources, but an image still held by a caller keeps the
    // resource available, and another section's id hands back that same image.
    manager->removeSection("preload");
    EXPECT_FALSE(manager->getSection("preload"));
    EXPECT_FALSE(resource->isLoaded());
    EXPECT_TRUE(resource->isAvailable()); // the caller still holds the image
    EXPECT_EQ(manager->getImage("a:keep"), image);

    image.reset();
    // With no holder left, unloading releases the image and drops the loader.
    resource->unload();
    EXPECT_FALSE(resource->isAvailable());
    EXPECT_FALSE(resource->getLoader());
}

TEST_F(ResourceManagerTest, LoadersAreSharedByFile)
{
    auto first = std::make_shared<NX2::ImageLoader>("a.png");
    auto second = std::make_shared<NX2::ImageLoader>("a.png");
    auto third = std::make_shared<NX2::ImageLoader>("b.png");
    // A loader for a file already shared is swapped for the first one. The manager does not keep
    // that first loader alive: once its last owner resets it, second becomes the shared loader for
    // a.png.
    EXPECT_EQ(manager->shareLoader(first), first);
    EXPECT_EQ(manager->shareLoader(second), first);
    EXPECT_EQ(manager->shareLoader(third), third);
    first.reset();
    EXPECT_EQ(manager->shareLoader(second), second);
}

TEST_F(ResourceManagerTest, ResourcesWithoutFileOrRenderer)
{
    ResourceImage empty(app.getRenderer());
    empty.load(manager.get());
    // A resource with no file fails with error 4.
    EXPECT_EQ(empty.getError(), 4);

    // With no application instance there is no renderer, and loading fails with error 2.
    NX2::Application::setInstance(nullptr);
    ResourceImage noRenderer;
    noRenderer.setFile("a.png");
    noRenderer.load(nullptr);
    EXPECT_EQ(noRenderer.getError(), 2);
}
