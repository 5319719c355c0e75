// The link button: its address from either key, opened right before onClick and never by a
// disabled button; an image straight from a file; what it saves.
#include "ButtonFixture.h"

#include "engine/resources/ResourceManager.h"
#include "engine/widgets/ButtonURL.h"
#include "support/FileFixtures.h"
#include "support/ImageFixtures.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

namespace NX2::test {

namespace {

using Journal = std::vector<std::string>;

class ButtonURLTest : public ButtonTest {
protected:
    void SetUp() override
    {
        ButtonTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        // Registering the class lets scripts create link buttons with gameTree:newChild{class =
        // 'ButtonURL'}.
        factory->registerFactory("ButtonURL", std::make_shared<NodeFactoryOf<ButtonURL>>());
        auto renderer = std::make_shared<NX2::testing::RecordingRenderer>();
        renderer->init();
        app->setRenderer(renderer);
        // The temporary folder is mounted as an archive, so 'gfx/pair.png' resolves inside it.
        app->addArchive("work", folder.str());
        // Two 20 x 20 frames, one above the other.
        folder.write("gfx/pair.png", NX2Test::makeSolidPng(20, 40, 10, 20, 30, 255));
        app->setResourceManager(std::make_shared<ResourceManager>(state, factory));
        // The hook journals the last argument instead of opening anything, and answers true as a
        // launch that worked.
        setLaunchHook([this](const std::vector<std::string>& argv) {
            journal.push_back("launch " + argv.back());
            return true;
        });
    }

    void TearDown() override
    {
        tree.reset();
        app->setResourceManager(nullptr);
        ButtonTest::TearDown();
    }

    // A link button made by script from the description, on a four-frame image, as "b".
    ButtonURL* make(const char* description)
    {
        run((std::string("b = gameTree:newChild(") + description + ")").c_str());
        // The C++ object behind the script's "b", or null if it is not a link button.
        auto* button = dynamic_cast<ButtonURL*>(LuaObject::fromLink(state->getGlobals()["b"].toLuaVar().getCppPointer()));
        // Only a button that loaded no image of its own gets the four plain frames, so the file
        // tests keep theirs.
        if (button && !button->getImage())
            button->setImage(plainFrames(4));
        // With this target and handler a click journals "onClick the target".
        run("b.target = 'the target' function b:onClick(target) note('onClick ' .. tostring(target)) end");
        return button;
    }

    NX2Test::TempFolder folder;
};

TEST_F(ButtonURLTest, EitherKeyGivesTheLinkAndAClickOpensItBeforeOnClick)
{
    // The lower-case key, the upper-case key and the literal key 'url|URL' all give the link.
    for (const char* key : {"url", "URL", "['url|URL']"}) {
        journal.clear();
        ButtonURL* button = make((std::string("{class = 'ButtonURL', ") + key + " = 'https://shop.example/'}").c_str());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getUrl(), "https://shop.example/") << key;
        EXPECT_TRUE(clickAt(*button, 10, 10));
        // The launch comes before onClick.
        EXPECT_EQ(journal, (Journal{"launch https://shop.example/", "onClick the target"})) << key;
    }
}

TEST_F(ButtonURLTest, ADisabledLinkOpensNothing)
{
    // Disabled, neither a click nor the fire key opens the link or calls onClick.
    ButtonURL* button = make("{class = 'ButtonURL', url = 'https://shop.example/', enabled = false, fireKey = {'a'}}");
    EXPECT_FALSE(clickAt(*button, 10, 10));
    KeyboardMessageData a = keyOf('a');
    EXPECT_FALSE(button->onChar(&a));
    EXPECT_TRUE(journal.empty());
}

TEST_F(ButtonURLTest, NoWebLinkOpensNothingAndOnClickStillRuns)
{
    // An empty link and one with a non-web scheme launch nothing, but the click is still consumed
    // and onClick still runs.
    for (const char* url : {"''", "'file:///etc/passwd'"}) {
        journal.clear();
        ButtonURL* button = make((std::string("{class = 'ButtonURL', url = ") + url + "}").c_str());
        EXPECT_TRUE(clickAt(*button, 10, 10));
        EXPECT_EQ(journal, Journal{"onClick the target"}) << url;
    }
    // Reset forgets the link.
    ButtonURL* button = make("{class = 'ButtonURL', url = 'https://shop.example/'}");
    button->reset();
    EXPECT_TRUE(button->getUrl().empty());
}

TEST_F(ButtonURLTest, AnImageFromAFileWithItsFrameCount)
{
    // frames = 2 cuts the 20 x 40 picture into two 20 x 20 frames, and the button takes the size
    // of one frame.
    ButtonURL* button = make("{class = 'ButtonURL', file = 'gfx/pair.png', frames = 2}");
    ASSERT_TRUE(button->getImage());
    EXPECT_EQ(button->getImage()->getFrameCount(), 2);
    EXPECT_EQ(button->getSize(), (Point_t<float>{20, 20}));
    EXPECT_EQ(button->getFrame(), 0);
    MouseMessageData in = mouseAt(10, 10);
    MouseMessageData down = mouseAt(10, 10, MOUSE_LEFT);
    button->onMouseMoved(&in);
    EXPECT_EQ(button->getFrame(), 1);
    button->onMouseLeftDown(&down);
    // There is no frame 2, so the pressed look stays on frame 1.
    EXPECT_EQ(button->getFrame(), 1) << "the pressed frame is clamped to the last";

    // Four frames when the count is not given; a file that does not load keeps the image.
    ButtonURL* four = make("{class = 'ButtonURL', file = 'gfx/pair.png'}");
    EXPECT_EQ(four->getImage()->getFrameCount(), 4);
    const std::shared_ptr<Image> before = four->getImage();
    // A file that fails to load leaves the image in place.
    run("b:setup{file = 'gfx/missing.png'}");
    EXPECT_EQ(four->getImage(), before);
}

TEST_F(ButtonURLTest, TheLinkIsSavedOnlyWhenThereIsOne)
{
    ButtonURL* button = make("{class = 'ButtonURL', URL = 'https://shop.example/'}");
    LuaVar saved = state->newTable();
    button->saveDescription(saved);
    // The link is saved under "URL" only.
    EXPECT_EQ(saved["URL"].toString(), "https://shop.example/");
    EXPECT_TRUE(saved["url"].isNil());

    // With an empty link nothing is saved under "URL".
    button->setUrl(utf8string());
    LuaVar bare = state->newTable();
    button->saveDescription(bare);
    EXPECT_TRUE(bare["URL"].isNil());
}

} // namespace

} // namespace NX2::test
