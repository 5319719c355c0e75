// The game's descriptions laid out as a player meets them, at the window and screen sizes the game
// is played at: every dialog stands whole on the screen and keeps its labels and buttons on its
// card and apart, every scene on the screen and apart. A label counts for the text it draws (its glyphs with their outline), not for its box,
// which holds the font's whole line height.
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
#include "platform/audio/Audio.h"
#include "platform/window/Window.h"
#include "support/GameRun.h"
#include "support/ScreenArea.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"
#include "game/shift/CorLevel.h"
#include "game/shell/SwipeSprite.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace NX2;
namespace fs = std::filesystem;

namespace {

using NX2Test::Area;
using NX2Test::boxOf;
using NX2Test::textOf;

struct Part {
    const GameNode* node;
    std::string name;
    Area area;
};

// Shown, and not faded out all the way.
bool shows(const GameNode& node)
{
    const auto* sprite = dynamic_cast<const Sprite*>(&node);
    return node.isVisible() && !node.isObsolete() && (!sprite || sprite->getFullColor().alpha > 0.01f);
}

// The node's name; a nameless label by its text, a nameless button by its parent's name.
std::string nameOf(const GameNode& node)
{
    if (!node.getName().empty())
        return node.getName().str();
    if (const auto* label = dynamic_cast<const Label*>(&node))
        return "\"" + label->getText().str() + "\"";
    const GameNode* parent = node.getParent();
    return "a button in " + (parent && !parent->getName().empty() ? parent->getName().str() : std::string("?"));
}

// The labels with text and the buttons that show below node, but for the dialogs open over a
// scene (each is checked as a dialog) and what a scroll panel shows only in part as it scrolls.
void collectParts(const GameNode& node, const Area* view, std::vector<Part>& parts)
{
    for (const GameNode* child = node.getFirstChild(); child; child = child->getSibling()) {
        if (!shows(*child) || dynamic_cast<const Dialog*>(child))
            continue;
        const auto* label = dynamic_cast<const Label*>(child);
        const auto* button = dynamic_cast<const Button*>(child);
        Area area;
        if (label && !label->getText().empty())
            area = textOf(*label);
        else if (button)
            area = boxOf(*button);
        if (!area.empty() && (!view || area.inside(*view)))
            parts.push_back({child, nameOf(*child), area});
        const auto* panel = dynamic_cast<const ScrollPanel*>(child);
        const Area panelView = panel ? boxOf(*panel) : Area();
        collectParts(*child, panel ? &panelView : view, parts);
    }
}

SwipeSprite* firstStrip(GameNode& node)
{
    for (GameNode* child = node.getFirstChild(); child; child = child->getSibling()) {
        if (auto* strip = dynamic_cast<SwipeSprite*>(child))
            return strip;
        if (SwipeSprite* strip = firstStrip(*child))
            return strip;
    }
    return nullptr;
}

bool isBelow(const GameNode& node, const GameNode& ancestor)
{
    for (const GameNode* at = node.getParent(); at; at = at->getParent())
        if (at == &ancestor)
            return true;
    return false;
}

// Pairs that lie over each other on purpose, by the dialog or scene and the parts' names; a
// name ending in "*" stands for every name it begins.
struct Overlap {
    const char* owner;
    const char* first;
    const char* second;
    const char* reason;
};
const Overlap kOnPurpose[] = {
    {"calendar*", "a button in day*", "\"*", "a day's number is written on its switch"},
};

bool matches(const std::string& name, const std::string& pattern)
{
    if (!pattern.empty() && pattern.back() == '*')
        return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return name == pattern;
}

bool onPurpose(const std::string& owner, const std::string& a, const std::string& b)
{
    return std::any_of(std::begin(kOnPurpose), std::end(kOnPurpose), [&](const Overlap& o) {
        return matches(owner, o.owner) && ((matches(a, o.first) && matches(b, o.second)) ||
                                           (matches(a, o.second) && matches(b, o.first)));
    });
}

// Each part inside the frame and, when asked, off every other one but its own caption (a button's
// label lies on the button); a line of text for each fault.
std::string faultsOf(const std::string& owner, const GameNode& root, const Area& frame, const char* frameName,
                     bool apart = true)
{
    std::vector<Part> parts;
    collectParts(root, nullptr, parts);
    std::string faults;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& a = parts[i];
        if (!a.area.inside(frame))
            faults += owner + ": " + a.name + " stands outside the " + frameName + "\n";
        for (size_t j = i + 1; apart && j < parts.size(); ++j) {
            const Part& b = parts[j];
            if (a.area.overlaps(b.area) && !isBelow(*a.node, *b.node) && !isBelow(*b.node, *a.node) &&
                !onPurpose(owner, a.name, b.name))
                faults += owner + ": " + a.name + " overlaps " + b.name + "\n";
        }
    }
    return faults;
}

// How far in from the edge of the score card's picture the parts on it keep, in the picture's
// units: its border of 14 and some room.
constexpr float kBorderClearance = 40.0f;
const std::string kClearOfBorder[] = {"settings", "ingame_menu", "levelDone", "startlevel", "restartlevel"};

class Layout : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = NX2Test::copyBuiltData("layout");
        ASSERT_FALSE(m_root.empty());
        m_folder = fs::current_path();
        m_script = NX2Test::readText(m_root / "script" / "Application.lua");
        audio::setOutputMaker([] { return audio::makeSilentOutput(); });
        setLogHook([this](const utf8string& message) { logged += message.str(); });
    }

    void TearDown() override
    {
        NX2Test::endProgram(app);
        audio::setOutputMaker(nullptr);
        setLogHook({});
        std::error_code ignored;
        fs::current_path(m_folder, ignored);
        fs::remove_all(m_root, ignored);
        if (!m_saved.empty())
            NX2Test::emptyFolder(m_saved);
    }

    // The program in a window of the size, at the menu of a player on the first restaurant's third day.
    void start(int width, int height)
    {
        ASSERT_TRUE(NX2Test::askForWindow(m_root, m_script, width, height));
        app = std::make_unique<NX2Test::GameProgram>(m_root, 1920);
        app->setName("Restaurant");
        m_saved = getSavedDataDir().str();
        NX2Test::emptyFolder(m_saved);
        NX2Test::writeWindowedSettings(m_saved);
        NX2Test::writePlayers(m_saved, "{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3 }");
        app->init();
        ASSERT_TRUE(app->isRunning()) << logged;
        ASSERT_EQ(app->getGameWindow()->getWidth(), width);
        // Laid out, not drawn: the parts are measured, not looked at.
        app->getRenderTask()->setEnabled(false);
        ASSERT_TRUE(showScene("selection")) << logged;
    }

    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            m_clock.advance(16);
            app->getTaskManager()->runTasks(16);
        }
    }

    bool showScene(const char* name) { return NX2Test::showScene(*app, name, [this] { frames(1); }); }

    // The faults of every dialog over the menu and over a shift, of every scene, and of the shift
    // before its second day (the shop), a line each.
    std::string everyFault()
    {
        const std::vector<std::string> dialogs = descriptions("dialogs");
        const std::vector<std::string> scenes = descriptions("scenes");
        if (dialogs.size() < 15 || scenes.size() < 6)
            return "the descriptions are not found\n";
        std::string faults;
        for (const std::string& name : dialogs)
            faults += dialogFaults(name);
        for (const std::string& name : scenes)
            if (name != "game")
                faults += sceneFaults(name);
        faults += sceneFaults("game");
        faults += storyControlFaults();
        // The menus are made smaller to the screen's height, and their dialogs with them; the
        // shift is not.
        for (const std::string& name : dialogs)
            faults += prefixed("over the shift: ", dialogFaults(name));
        faults += prefixed("the shop: ", shopFaults());
        // A layout script that fails leaves its parts where they were made.
        if (logged.find("LuaState error") != std::string::npos)
            faults += "a script failed:\n" + logged;
        return faults;
    }

    // The faults of the dialog, opened over the scene shown.
    std::string dialogFaults(const std::string& name)
    {
        const SmartPtr<Scene> scene = app->getSceneManager()->getCurrentScene();
        const SmartPtr<Dialog> dialog = scene ? scene->createDialog(name.c_str()) : SmartPtr<Dialog>();
        if (!dialog)
            return name + " is not made\n";
        scene->openDialog(dialog);
        // Past the opening's zoom and fade (the shift's cards zoom for most of a second).
        frames(70);
        const auto* card = dynamic_cast<const Sprite*>(dialog->findChild("card", false));
        const bool ownCard = dialog->getImage() || dialog->getPainter();
        Area frame = card ? boxOf(*card) : ownCard ? boxOf(*dialog) : screen();
        std::string faults;
        // A card stands whole on the screen; a backdrop over all of it holds its parts on the screen.
        if (screen().inside(frame))
            frame = screen();
        else if (!frame.inside(screen()))
            faults += name + ": its card stands outside the screen\n";
        // On the cards drawn on the score card's picture, text and buttons keep clear of its border.
        Area face = frame;
        const Sprite& cardSprite = card ? *card : static_cast<const Sprite&>(*dialog);
        if (std::find(std::begin(kClearOfBorder), std::end(kClearOfBorder), name) != std::end(kClearOfBorder) &&
            cardSprite.getSize().x > 0.0f) {
            // In the card's own units, whatever its scale on the screen.
            const float clearance = kBorderClearance * (frame.right - frame.left) / cardSprite.getSize().x;
            face.left += clearance;
            face.top += clearance;
            face.right -= clearance;
            face.bottom -= clearance;
        }
        faults += faultsOf(name, *dialog, face, card || ownCard ? "card" : "screen");
        // A strip of pages is looked at on each of its pages.
        if (auto* strip = firstStrip(*dialog)) {
            for (int page = 1; page < int(strip->getItems().size()); ++page) {
                strip->setActiveItem(page, false);
                frames(5);
                faults += faultsOf(name + " on page " + std::to_string(page + 1), *dialog, frame, "card");
            }
        }
        dialog->close();
        frames(30);
        return faults;
    }

    // The faults of the scene shown. The game scene plays the first day, which opens without the
    // shop, and is looked at once the shift runs.
    std::string sceneFaults(const std::string& name)
    {
        if (name == "game")
            CorApp::getCurrentPlayer()->setCurrentLevel(1, 1, 1);
        if (!showScene(name.c_str()))
            return name + " does not show\n";
        frames(name == "game" ? 300 : 30);
        return faultsOf(name, *app->getSceneManager()->getCurrentScene(), screen(), "screen");
    }

    // The story's controls, unseen until a story shows them, stand where they will show.
    std::string storyControlFaults()
    {
        const auto* level = dynamic_cast<const CorLevel*>(Level::getLevelPtr());
        if (!level || !level->skipButton || !level->clickToContinueLabel)
            return "the story's controls are not made\n";
        std::string faults;
        if (!boxOf(*level->skipButton).inside(screen()))
            faults += "game: the story's skip button stands outside the screen\n";
        if (!textOf(*level->clickToContinueLabel).inside(screen()))
            faults += "game: \"click to continue\" stands outside the screen\n";
        return faults;
    }

    // The second day opens on the shop (the player has the money for it): its parts, its title
    // plate and its way on stand on the screen. What lies over what there is another matter.
    std::string shopFaults()
    {
        SceneManager* scenes = app->getSceneManager();
        CorApp::getCurrentPlayer()->setCurrentLevel(1, 2, 1);
        scenes->setPendingScene(scenes->createSceneByName("game", "game"));
        frames(2);
        if (!showScene("game"))
            return "the second day does not show\n";
        frames(120);
        auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
        if (!level || level->shiftState != CorLevel::SHIFT_SHOP)
            return "the second day opens without the shop\n";
        std::string faults = faultsOf("game", *scenes->getCurrentScene(), screen(), "screen", false);
        for (const char* name : {"shop_text", "shop_continue"}) {
            const auto* sprite = dynamic_cast<const Sprite*>(level->findChild(name, true));
            if (!sprite)
                faults += std::string("game: no ") + name + "\n";
            else if (!boxOf(*sprite).inside(screen()))
                faults += std::string("game: ") + name + " stands outside the screen\n";
        }
        return faults;
    }

    static std::string prefixed(const std::string& prefix, const std::string& lines)
    {
        std::string out;
        size_t from = 0;
        while (from < lines.size()) {
            const size_t end = lines.find('\n', from);
            out += prefix + lines.substr(from, end - from) + "\n";
            from = end == std::string::npos ? lines.size() : end + 1;
        }
        return out;
    }

    // The screen in window units.
    Area screen() const
    {
        return {0.0f, 0.0f, app->getGameWindow()->getUnitWidth(), app->getGameWindow()->getUnitHeight(), true};
    }

    // The names of a global table's description entries, sorted; transitions left out.
    std::vector<std::string> descriptions(const char* global) const
    {
        std::vector<std::string> names;
        const LuaVar table = app->getLuaState()->getGlobals()[global].toLuaVar();
        if (table.isTable())
            for (const auto& entry : table)
                if (entry.key.isString() && entry.value.isTable() && entry.value["class"].toLuaVar().isString() &&
                    entry.value["class"].toLuaVar().toString().str().find("Transition") == std::string::npos)
                    names.push_back(entry.key.toString().str());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<NX2Test::GameProgram> app;
    std::string logged;

private:
    NX2Test::FrameClock m_clock{5000};
    fs::path m_root;
    fs::path m_folder;
    std::string m_saved;
    std::string m_script;
};

// Every dialog the descriptions name, opened over the menu and over a shift, stands whole on the
// screen and keeps each label and button inside its card (its own picture or painted frame, or its
// sprite named "card"; the screen for those that are no card) and no two of them overlapping; every
// scene keeps its own inside the screen and apart, the game scene once its shift runs and in the
// shop before a day. At every size the game is played at: windows of four to three and between,
// and the full screens of most computers (sixteen to nine, the widest the game takes).
class LayoutAt : public Layout, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(LayoutAt, EveryCardStandsOnTheScreenWithItsLabelsAndButtonsInPlaceAndApart)
{
    ASSERT_NO_FATAL_FAILURE(start(GetParam().first, GetParam().second));
    EXPECT_EQ(everyFault(), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, LayoutAt,
                         ::testing::Values(std::pair{1024, 768}, std::pair{1280, 720}, std::pair{1366, 768},
                                           std::pair{1400, 800}, std::pair{1600, 900}, std::pair{1920, 1080}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& size) {
                             return std::to_string(size.param.first) + "x" + std::to_string(size.param.second);
                         });

} // namespace
