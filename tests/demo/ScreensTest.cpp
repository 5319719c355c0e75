// The screens around the shifts as a player meets them, in a game area of 1024 x 768 and in the
// 16:9 ones of 1600 x 900 and 1920 x 1080: the credits, the bonus menu's concept art, the calendar
// and its day card, the scrapbooks, their books and the family tree. Each is reached through the
// running program on a copy of the data and looked at in its drawn frame or where its nodes stand on the
// screen. NX2_SCREENS_PICTURES=<folder> writes every frame looked at there as PNG.
#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/app/Task.h"
#include "engine/render/Quad.h"
#include "engine/resources/Scrambler.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ScrollPanel.h"
#include "engine/widgets/Switch.h"
#include "game/dialogs/DialogCredits.h"
#include "game/dialogs/DialogExtrava.h"
#include "game/dialogs/DialogStamboom.h"
#include "game/dialogs/DialogUpsell.h"
#include "game/dialogs/PageBookDialog.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CalendarScene.h"
#include "game/shell/CorApp.h"
#include "game/shell/DaySprite.h"
#include "game/shell/SwipeSprite.h"
#include "game/shift/CorLevel.h"
#include "platform/audio/Audio.h"
#include "support/GameRun.h"
#include "support/ReferencePicture.h"
#include "support/ScreenArea.h"
#include "support/ScriptedPlayer.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace NX2;
namespace fs = std::filesystem;

namespace {

struct ScreenShape {
    int width;
    int height;
};

const ScreenShape kShapes[] = {{1024, 768}, {1600, 900}, {1920, 1080}};

std::string nameOf(const ScreenShape& shape)
{
    return std::to_string(shape.width) + "x" + std::to_string(shape.height);
}

// The game's application on a screen of the given size.
class ScreenProgram : public NX2Test::GameProgram {
public:
    ScreenProgram(const fs::path& folder, int width, int height)
        : GameProgram(folder, width), m_width(width), m_height(height)
    {
    }

protected:
    void getScreenSize(int& width, int& height) const override
    {
        width = m_width;
        height = m_height;
    }

private:
    int m_width;
    int m_height;
};

// A part's box on the screen in window pixels: [x0, x1) x [y0, y1).
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Rgb {
    int r, g, b;
};

class Screens : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = NX2Test::copyBuiltData("screens");
        ASSERT_FALSE(m_root.empty());
        m_folder = fs::current_path();
    }

    void TearDown() override
    {
        stop();
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    void stop()
    {
        hand.reset();
        NX2Test::endProgram(app);
        audio::setOutputMaker(nullptr);
        setLogHook({});
        std::error_code ignored;
        fs::current_path(m_folder, ignored);
    }

    // The program in a game area of the shape's size, with one profile, at the main menu. The area
    // is a window of that size on a larger screen: the headless display cannot take a full-screen
    // mode, and the game lays out a full screen and a window of the same size alike.
    void start(const ScreenShape& shape, const std::string& profile)
    {
        m_shape = shape;
        const fs::path script = m_root / "script" / "Application.lua";
        if (m_script.empty()) {
            std::ifstream in(script, std::ios::binary);
            m_script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::string text = m_script;
        const std::string entry = "width = 1024, height = 768";
        const size_t at = text.find(entry);
        if (at != std::string::npos)
            text.replace(at, entry.size(),
                         "width = " + std::to_string(shape.width) + ", height = " + std::to_string(shape.height));
        std::ofstream(script, std::ios::binary | std::ios::trunc) << text;
        audio::setOutputMaker([] { return audio::makeSilentOutput(); });
        setLogHook([this](const utf8string& message) { logged += message.str(); });
        app = std::make_unique<ScreenProgram>(m_root, shape.width + 400, shape.height + 400);
        app->setName("Restaurant");
        const fs::path saved(getSavedDataDir().str());
        NX2Test::emptyFolder(saved);
        std::string registry = "nxf.registry = { fullscreen = false, shutdowncorrect = true }";
        scrambleBuffer(registry.data(), static_cast<int64_t>(registry.size()));
        std::ofstream(saved / "registry.lua", std::ios::binary) << registry;
        NX2Test::writePlayers(saved, profile);
        app->init();
        ASSERT_TRUE(app->isRunning()) << logged;
        ASSERT_EQ(app->getGameWindow()->getWidth(), shape.width);
        ASSERT_EQ(app->getGameWindow()->getHeight(), shape.height);
        // Drawing costs most of a frame on the software renderer: only the frames looked at are drawn.
        app->getRenderTask()->setEnabled(false);
        hand = std::make_unique<NX2Test::ScriptedPlayer>(*app, [this] { frames(1); });
        ASSERT_TRUE(showScene("selection")) << logged;
    }

    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            m_clock.advance(16);
            app->getTaskManager()->runTasks(16);
        }
    }

    Scene* scene() const { return app->getSceneManager()->getCurrentScene().get(); }

    bool showScene(const char* name) { return NX2Test::showScene(*app, name, [this] { frames(1); }); }

    bool until(const std::function<bool()>& done, int limit)
    {
        for (int i = 0; i < limit && !done(); ++i)
            frames(1);
        return done();
    }

    // The next frame drawn; written out as <what>-<shape>.png when pictures are asked for.
    NX2Test::RgbPicture drawn(const std::string& what)
    {
        app->getRenderTask()->setEnabled(true);
        frames(1);
        app->getRenderTask()->setEnabled(false);
        NX2Test::RgbPicture picture = NX2Test::backBufferPicture(*app->getRenderer());
        if (const char* folder = std::getenv("NX2_SCREENS_PICTURES"))
            NX2Test::writePngPicture((fs::path(folder) / (what + "-" + nameOf(m_shape) + ".png")).string(), picture);
        return picture;
    }

    void click(const GameNode& node, float dx = 0.0f, float dy = 0.0f)
    {
        hand->click(hand->pixelOf(node, dx, dy));
    }
    void clickMiddle(const Sprite& sprite)
    {
        const PointF middle = sprite.getScreenCenter();
        hand->click(hand->pixelOf(middle.x, middle.y));
    }

    // Back on the open book, then the frames until the book "name" has gone; false when it stays.
    bool closeBook(const PageBookDialog& book, const char* name)
    {
        clickMiddle(*book.getBackButton());
        return until([&] { return !scene()->findDialog(name); }, 200);
    }

    // The shelf's family tree, once it has faded in; null when it does not open.
    Dialog* openFamilyTree()
    {
        clickMiddle(*scene()->findChild<Button>("cast"));
        if (!until([&] { return scene()->findDialog("stamboom") != nullptr; }, 200))
            return nullptr;
        frames(60);
        return scene()->findDialog("stamboom").get();
    }

    Box onScreen(const Sprite& sprite) const
    {
        const Point_t<float> size = sprite.getSize();
        const PointF a = sprite.toGlobal(0.0f, 0.0f);
        const PointF b = sprite.toGlobal(size.x, size.y);
        const auto p = hand->pixelOf(std::min(a.x, b.x), std::min(a.y, b.y));
        const auto q = hand->pixelOf(std::max(a.x, b.x), std::max(a.y, b.y));
        return {p.x, p.y, q.x, q.y};
    }

    static const uint8_t* pixel(const NX2Test::RgbPicture& picture, int x, int y)
    {
        return &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
    }
    static bool near(const uint8_t* p, Rgb c, int tolerance = 10)
    {
        return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance;
    }

    // How many pixels of the box the test says yes to.
    static int count(const NX2Test::RgbPicture& picture, const Box& box, const std::function<bool(const uint8_t*)>& wanted)
    {
        int n = 0;
        for (int y = std::max(box.y0, 0); y < std::min(box.y1, picture.height); ++y)
            for (int x = std::max(box.x0, 0); x < std::min(box.x1, picture.width); ++x)
                n += wanted(pixel(picture, x, y)) ? 1 : 0;
        return n;
    }

    // The runs of neighbouring columns of the box that hold ink: the letters of a word.
    static int inkRuns(const NX2Test::RgbPicture& picture, const Box& box, const std::function<bool(const uint8_t*)>& ink)
    {
        int runs = 0;
        bool inRun = false;
        for (int x = std::max(box.x0, 0); x < std::min(box.x1, picture.width); ++x) {
            bool any = false;
            for (int y = std::max(box.y0, 0); y < std::min(box.y1, picture.height) && !any; ++y)
                any = ink(pixel(picture, x, y));
            runs += any && !inRun ? 1 : 0;
            inRun = any;
        }
        return runs;
    }

    std::unique_ptr<NX2Test::GameProgram> app;
    std::unique_ptr<NX2Test::ScriptedPlayer> hand;
    std::string logged;

private:
    NX2Test::FrameClock m_clock{5000};
    ScreenShape m_shape{};
    fs::path m_root;
    fs::path m_folder;
    std::string m_script;
};

const char* const kPlayer = "{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3, "
                            "hscuic = true, hslmuic = true }";

using NX2Test::Area;
using NX2Test::textOf;

// The credits opened from the trophy room: their title plate reads as a word of seven letters,
// no two of their lines overlap, and the panel they roll in spans the screen's height and every
// line's width, so no line is cut off before it leaves the screen.
TEST_F(Screens, TheCreditsRollUnderTheirTitleWithEveryLineWholeAndApart)
{
    for (const ScreenShape& shape : kShapes) {
        SCOPED_TRACE(nameOf(shape));
        ASSERT_NO_FATAL_FAILURE(start(shape, kPlayer));
        ASSERT_TRUE(showScene("trophy")) << logged;
        frames(10);
        auto* show = scene()->findChild<Button>("BUTTON_SHOW");
        ASSERT_NE(show, nullptr);
        click(*show, show->getSize().x * 0.5f, show->getSize().y * 0.5f);
        frames(30);
        auto* credits = dynamic_cast<DialogCredits*>(scene()->findDialog("credits").get());
        ASSERT_NE(credits, nullptr) << logged;
        auto* logo = credits->findChild<Sprite>("logo");
        ASSERT_NE(logo, nullptr);
        const NX2Test::RgbPicture first = drawn("credits-start");
        const auto red = [](const uint8_t* p) { return p[0] > 170 && p[1] < 110 && p[2] < 100; };
        EXPECT_EQ(inkRuns(first, onScreen(*logo), red), 7) << "the letters of CREDITS on the plate";

        const std::vector<SmartPtr<Label>>& lines = credits->getLabels();
        ASSERT_GE(lines.size(), 4u);
        for (size_t i = 0; i < lines.size(); ++i)
            for (size_t j = i + 1; j < lines.size(); ++j) {
                const Area a = textOf(*lines[i]), b = textOf(*lines[j]);
                EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                    << "\"" << lines[i]->getText().str() << "\" overlaps \"" << lines[j]->getText().str() << "\"";
            }

        // Some seconds into the roll, its first lines on the screen.
        ASSERT_TRUE(until([&] { return textOf(*lines[1]).top < app->getGameWindow()->getUnitHeight() * 0.5f; }, 2000));
        drawn("credits-rolling");
        auto* panel = credits->findChild<ScrollPanel>("labels");
        ASSERT_NE(panel, nullptr);
        const Box view = onScreen(*panel);
        EXPECT_LE(view.y0, 0);
        EXPECT_GE(view.y1, app->getGameWindow()->getHeight());
        for (const SmartPtr<Label>& line : lines) {
            const Area text = textOf(*line);
            EXPECT_GE(hand->pixelOf(text.left, text.top).x, view.x0) << line->getText().str();
            EXPECT_LE(hand->pixelOf(text.right, text.top).x, view.x1) << line->getText().str();
        }
        stop();
    }
}

// The bonus menu's concept art shows only inside its panel: at rest on the first picture and
// while the strip glides to the second, no pixel of a concept picture lies outside the panel.
TEST_F(Screens, TheConceptArtStaysInsideItsPanel)
{
    const Rgb concepts[] = {{210, 120, 60}, {60, 170, 170}, {200, 200, 80}};
    for (const ScreenShape& shape : kShapes) {
        SCOPED_TRACE(nameOf(shape));
        ASSERT_NO_FATAL_FAILURE(start(shape, kPlayer));
        frames(10);
        auto* extras = scene()->findChild<Button>("button_extra");
        ASSERT_NE(extras, nullptr);
        clickMiddle(*extras);
        frames(20);
        auto* bonus = dynamic_cast<DialogExtrava*>(scene()->findDialog("extrava_menu").get());
        ASSERT_NE(bonus, nullptr) << logged;
        auto* tab = dynamic_cast<Sprite*>(bonus->findChild("LABEL_CONCEPT", true));
        ASSERT_NE(tab, nullptr);
        clickMiddle(*tab);
        frames(60);
        SwipeSprite* strip = bonus->getConceptSwipe();
        ASSERT_TRUE(strip && strip->getItems().size() == 3u);
        auto* backing = dynamic_cast<Sprite*>(strip->getItems()[0]->getFirstChild());
        ASSERT_NE(backing, nullptr);
        const Box panel = onScreen(*backing);
        const auto outside = [&](const NX2Test::RgbPicture& picture) {
            int n = 0;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    if (x >= panel.x0 - 2 && x < panel.x1 + 2 && y >= panel.y0 - 2 && y < panel.y1 + 2)
                        continue;
                    for (const Rgb& c : concepts)
                        n += near(pixel(picture, x, y), c, 6) ? 1 : 0;
                }
            return n;
        };
        const NX2Test::RgbPicture resting = drawn("concept-resting");
        EXPECT_GT(count(resting, panel, [&](const uint8_t* p) { return near(p, concepts[0], 6); }), 1000)
            << "the first picture in its panel";
        EXPECT_EQ(outside(resting), 0);
        BiggerButton* next = strip->getRightButton();
        ASSERT_TRUE(next && next->isVisible());
        clickMiddle(*next);
        frames(12);
        EXPECT_EQ(outside(drawn("concept-gliding")), 0);
        stop();
    }
}

// The calendar's map spans the screen's whole width, wide or not, with the map drawn to both
// edges; the card of a day names its restaurant as the map's sign does.
TEST_F(Screens, TheCalendarsMapFillsTheScreenAndTheDayCardNamesItsRestaurantAsTheMapDoes)
{
    for (const ScreenShape& shape : kShapes) {
        SCOPED_TRACE(nameOf(shape));
        ASSERT_NO_FATAL_FAILURE(start(shape, kPlayer));
        ASSERT_TRUE(showScene("calendar")) << logged;
        frames(60);
        auto* calendar = dynamic_cast<CalendarScene*>(scene());
        ASSERT_NE(calendar, nullptr);
        auto* map = calendar->findChild<ScrollPanel>("scroll");
        ASSERT_NE(map, nullptr);
        const Box view = onScreen(*map);
        const int width = app->getGameWindow()->getWidth();
        EXPECT_LE(view.x0, 0);
        EXPECT_GE(view.x1, width);
        const NX2Test::RgbPicture picture = drawn("calendar");
        // The map's areas, not the scene's dark green ground, at both edges of the screen.
        const Rgb ground{46, 77, 56};
        const int y = (view.y0 + view.y1) / 2;
        for (const int x : {width / 50, width / 2, width - width / 50})
            EXPECT_FALSE(near(pixel(picture, x, y), ground, 12)) << "the map does not reach x " << x;

        auto* sign = calendar->findChild<Button>("rest1");
        ASSERT_NE(sign, nullptr);
        auto* number = sign->findChild<Label>("rest_number");
        ASSERT_NE(number, nullptr);
        // The third day, once its unlock has been presented.
        frames(200);
        DaySprite* day = calendar->getDay(2);
        ASSERT_TRUE(day && day->getDaySwitch());
        clickMiddle(*day->getDaySwitch());
        ASSERT_TRUE(until([&] { return scene()->findDialog("startlevel") != nullptr; }, 120)) << logged;
        frames(60);
        auto* header = scene()->findDialog("startlevel")->findChild<Label>("header");
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->getText().str().rfind(number->getText().str() + ",", 0), 0u)
            << header->getText().str() << " under the sign \"" << number->getText().str() << "\"";
        drawn("daycard");
        stop();
    }
}

// The scrapbooks' books carry their titles on their labels; the games book's picture keeps to the
// left page of the open book; the family tree's medallions show the people's portraits, and the
// names under them stand apart.
TEST_F(Screens, TheScrapbooksTitlesPicturesAndFamilyPortraitsShow)
{
    for (const ScreenShape& shape : kShapes) {
        SCOPED_TRACE(nameOf(shape));
        ASSERT_NO_FATAL_FAILURE(start(shape, kPlayer));
        ASSERT_TRUE(showScene("scrapbooks")) << logged;
        frames(10);
        const NX2Test::RgbPicture shelf = drawn("scrapbooks");
        const auto ink = [](const uint8_t* p) { return p[0] < 120 && p[1] < 90 && p[2] < 70; };
        const std::pair<const char*, int> books[] = {{"scrapBook", 5}, {"loveBook", 5}, {"cast", 6}};
        for (const auto& [name, letters] : books) {
            auto* book = scene()->findChild<Button>(name);
            ASSERT_NE(book, nullptr) << name;
            const auto a = hand->pixelOf(*book, 30.0f, 70.0f);
            const auto b = hand->pixelOf(*book, 230.0f, 150.0f);
            EXPECT_EQ(inkRuns(shelf, {a.x, a.y, b.x, b.y}, ink), letters) << "the title on " << name;
        }

        clickMiddle(*scene()->findChild<Button>("scrapBook"));
        ASSERT_TRUE(until([&] {
            auto* games = dynamic_cast<DialogUpsell*>(scene()->findDialog("upsell").get());
            return games && games->getPageContent() && games->getPageContent()->findChild<Sprite>("c6");
        }, 200)) << logged;
        frames(80);
        auto* games = dynamic_cast<DialogUpsell*>(scene()->findDialog("upsell").get());
        auto* picture = games->getPageContent()->findChild<Sprite>("c6");
        auto* open = games->findChild<Sprite>("book");
        ASSERT_TRUE(picture && open);
        drawn("gamesbook");
        EXPECT_LT(picture->toGlobal(picture->getSize().x, 0.0f).x, open->getScreenCenter().x)
            << "the picture crosses the fold";
        ASSERT_TRUE(closeBook(*games, "upsell"));
        frames(80);

        Dialog* tree = openFamilyTree();
        ASSERT_NE(tree, nullptr) << logged;
        const NX2Test::RgbPicture album = drawn("family");
        std::vector<Area> names;
        for (int n = 0; n < 12; ++n) {
            SCOPED_TRACE(n);
            auto* medallion = tree->findChild<Button>("button" + std::to_string(n));
            ASSERT_NE(medallion, nullptr);
            const Rgb backdrop{60 + n * 15, 200 - n * 10, 120 + (n % 3) * 40};
            EXPECT_GT(count(album, onScreen(*medallion), [&](const uint8_t* p) { return near(p, backdrop, 8); }), 30)
                << "the portrait in the medallion";
            const std::string text = tree->findChild<Label>("name" + std::to_string(n))
                                         ? tree->findChild<Label>("name" + std::to_string(n))->getText().str()
                                         : std::string();
            EXPECT_FALSE(text.empty());
            if (auto* label = tree->findChild<Label>("name" + std::to_string(n)))
                names.push_back(textOf(*label));
        }
        // Neighbours in a row at least a few letters' room apart.
        for (size_t i = 0; i + 1 < names.size(); ++i) {
            if (i % 4 != 3) {
                EXPECT_GT(names[i + 1].left - names[i].right, 12.0f) << "names " << i << " and " << i + 1;
            }
        }
        stop();
    }
}

// Whether the node and everything above it show.
bool showsOnScreen(const GameNode& node)
{
    for (const GameNode* at = &node; at; at = at->getParent()) {
        const auto* sprite = dynamic_cast<const Sprite*>(at);
        if (!at->isVisible() || at->isObsolete() || (sprite && sprite->getFullColor().alpha < 0.01f))
            return false;
    }
    return true;
}

// The buttons captioned "Back" that show below the node.
int backsShown(const GameNode& node)
{
    int n = 0;
    for (const GameNode* child = node.getFirstChild(); child; child = child->getSibling()) {
        const auto* button = dynamic_cast<const Button*>(child);
        n += button && button->getLabel() && button->getLabel()->getText() == "Back" && showsOnScreen(*button) ? 1 : 0;
        n += backsShown(*child);
    }
    return n;
}

// The pictures shown below the node that stand out of the area, by name or image.
std::string outside(const GameNode& node, const Area& area)
{
    std::string out;
    for (const GameNode* child = node.getFirstChild(); child; child = child->getSibling()) {
        const auto* sprite = dynamic_cast<const Sprite*>(child);
        if (sprite && sprite->getImage() && showsOnScreen(*sprite) && !NX2Test::boxOf(*sprite).inside(area))
            out += (child->getName().empty() ? std::string("a picture") : child->getName().str()) + " at " +
                   NX2Test::boxOf(*sprite).str() + "\n";
        out += outside(*child, area);
    }
    return out;
}

// The three books opened from the shelf: each shows one way back (the open book's own; the shelf's
// Back shows again once the book has gone) and a title inside the book. The album's pages write
// their words where words go: the intro note, the first photo's caption and its story card show as
// many letters as their words have; and nothing on its pages stands out past the open book.
TEST_F(Screens, TheBooksShowOneBackATitleAndTheirWordsInsideTheBook)
{
    const ScreenShape shapes[] = {{1024, 768}, {1366, 768}, {1600, 900}, {1920, 1080}};
    const auto ink = [](const uint8_t* p) { return p[0] < 150 && p[1] < 120 && p[2] < 140; };
    for (const ScreenShape& shape : shapes) {
        SCOPED_TRACE(nameOf(shape));
        ASSERT_NO_FATAL_FAILURE(start(shape, "{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, "
                                             "_unlockedShift = 3, hscuic = true, hslmuic = true, lmss = 2, "
                                             "love = { 0, 1 } }"));
        ASSERT_TRUE(showScene("scrapbooks")) << logged;
        frames(10);
        EXPECT_EQ(backsShown(*scene()), 1) << "the shelf's Back";
        // A book lies open once its flip has ended and input is back.
        const auto openBook = [&](const char* button, const char* name) -> PageBookDialog* {
            clickMiddle(*scene()->findChild<Button>(button));
            PageBookDialog* book = nullptr;
            until([&] {
                book = dynamic_cast<PageBookDialog*>(scene()->findDialog(name).get());
                return book && book->getPageContent() && book->isSelfInputActive();
            }, 300);
            frames(70);
            return book;
        };
        const auto titled = [&](const GameNode& book, const Sprite& cover) {
            auto* title = dynamic_cast<Label*>(book.findChild("title", true));
            ASSERT_NE(title, nullptr);
            EXPECT_TRUE(showsOnScreen(*title));
            EXPECT_FALSE(title->getText().empty());
            EXPECT_TRUE(textOf(*title).inside(NX2Test::boxOf(cover))) << textOf(*title).str();
        };

        PageBookDialog* album = openBook("loveBook", "love_moments");
        ASSERT_NE(album, nullptr) << logged;
        ASSERT_EQ(album->getCurrentPage(), 2);
        const NX2Test::RgbPicture pages = drawn("album");
        EXPECT_EQ(backsShown(*scene()), 1);
        titled(*album, *album->getBook());
        const Area open = NX2Test::boxOf(*album->getBook());
        EXPECT_EQ(outside(*album->getPageContent(), open), "");
        auto* photo = album->getPageContent()->findChild<Button>("lovemoment1");
        ASSERT_TRUE(photo && photo->getFirstChild());
        auto* caption = dynamic_cast<Sprite*>(photo->getFirstChild());
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(inkRuns(pages, onScreen(*caption), ink), 10) << "the letters of FIRST SMILE";
        Sprite* story = nullptr;
        for (GameNode* node = album->getPageContent()->getFirstChild(); node; node = node->getSibling())
            if (auto* sprite = dynamic_cast<Sprite*>(node); sprite && !dynamic_cast<Button*>(node) &&
                                                             sprite->getImage() && sprite->getSize().x == 360.0f)
                story = sprite;
        ASSERT_NE(story, nullptr);
        Box firstLine = onScreen(*story);
        firstLine.y1 = firstLine.y0 + (firstLine.y1 - firstLine.y0) / 3;
        EXPECT_EQ(inkRuns(pages, firstLine, ink), 9) << "the letters of HE SPILLED";

        album->prevPage();
        frames(90);
        const NX2Test::RgbPicture intro = drawn("album-intro");
        EXPECT_EQ(outside(*album->getPageContent(), open), "");
        auto* note = album->getPageContent()->getFirstChild();
        ASSERT_NE(dynamic_cast<Sprite*>(note), nullptr);
        Box noteLine = onScreen(*static_cast<Sprite*>(note));
        const int noteHeight = noteLine.y1 - noteLine.y0;
        noteLine.y0 += noteHeight * 44 / 100;
        noteLine.y1 = noteLine.y0 + noteHeight * 14 / 100;
        EXPECT_EQ(inkRuns(intro, noteLine, ink), 15) << "the letters of EVERY LOVE MOMENT";

        ASSERT_TRUE(closeBook(*album, "love_moments"));
        EXPECT_EQ(backsShown(*scene()), 1) << "the shelf's Back once the album has gone";
        frames(80);

        PageBookDialog* games = openBook("scrapBook", "upsell");
        ASSERT_NE(games, nullptr) << logged;
        drawn("gamesbook-titled");
        EXPECT_EQ(backsShown(*scene()), 1);
        titled(*games, *games->getBook());
        EXPECT_EQ(outside(*games->getPageContent(), NX2Test::boxOf(*games->getBook())), "");
        ASSERT_TRUE(closeBook(*games, "upsell"));
        frames(80);

        Dialog* tree = openFamilyTree();
        ASSERT_NE(tree, nullptr) << logged;
        drawn("family-titled");
        // Its way back is its OK; the shelf's Back waits beneath for the shelf.
        EXPECT_EQ(backsShown(*scene()), 0);
        titled(*tree, *tree);
        stop();
    }
}

// The shop with nothing left to sell, along the bottom of a 4:3 screen and up the side of a 16:9
// one: it says so under its title, and its way on stands whole on the screen.
TEST_F(Screens, TheShopWithNothingToSellSaysSoAndShowsItsWayOn)
{
    for (const ScreenShape& shape : kShapes) {
        SCOPED_TRACE(nameOf(shape));
        ASSERT_NO_FATAL_FAILURE(start(shape, "{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, "
                                             "_unlockedShift = 2, _money = 500, "
                                             "upgrades = { stove = { s = '1', ae = true, status = { ['1'] = 2 } } } }"));
        CorApp::getCurrentPlayer()->setCurrentLevel(1, 2, 1);
        ASSERT_TRUE(showScene("game")) << logged;
        const auto level = [] { return dynamic_cast<CorLevel*>(Level::getLevelPtr()); };
        ASSERT_TRUE(until([&] { return level() && level()->shiftState == CorLevel::SHIFT_SHOP; }, 300)) << logged;
        frames(90);
        const NX2Test::RgbPicture picture = drawn("shop-empty");
        const int width = app->getGameWindow()->getWidth(), height = app->getGameWindow()->getHeight();
        const auto whole = [&](const Sprite* sprite) {
            if (!sprite || !sprite->isVisible())
                return false;
            const Box box = onScreen(*sprite);
            return box.x0 >= 0 && box.y0 >= 0 && box.x1 <= width && box.y1 <= height && box.x1 > box.x0;
        };
        auto* note = level()->findChild<Label>("shop_nothing");
        EXPECT_TRUE(whole(note)) << "the note";
        EXPECT_TRUE(whole(dynamic_cast<Sprite*>(level()->shopContinueButton.get()))) << "the way on";
        if (note) {
            EXPECT_GT(count(picture, onScreen(*note), [](const uint8_t* p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; }),
                      200) << "the note's words";
        }
        stop();
    }
}

} // namespace
