// The restaurant level's head-up display: the HUD nodes found in the scene's GUI descriptions,
// the story controls made from their blueprints, and the layout that fits the 2048 x 1536 design
// to the window with the GUI bar along the bottom or, on wide windows, at the left edge.
#include "game/shift/CorLevel.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/DataManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/widgets/AnchorPoint.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/feedback/EventBar.h"
#include "game/level/Layer.h"
#include "game/orders/Tray.h"
#include "game/progress/Player.h"
#include "game/shell/SceneGame.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// Windows wider than this (width over height) put the GUI bar at the side.
constexpr float SIDE_ASPECT = 1.5228426f;
// The HUD placements and the level itself are laid out in these design units; buildGui turns them
// into window units through the layout scale s.
constexpr float DESIGN_WIDTH = 2048.0f;
constexpr float DESIGN_HEIGHT = 1536.0f;
// The bottom layout's bar covers this much of the design's bottom before any cut-off counts.
constexpr float BOTTOM_BAR_COVER = 117.0f;
// Of the side bar's width in bar units: what may fall off the screen's left edge, and where the
// level starts.
constexpr float SIDE_BAR_OFF_SCREEN = 64.0f;
// Scaled by s1 in buildGui, the side bar takes s1 * (309 - 64) window units of the window's width.
// For example, with s1 = 0.7 that is 171.5.
constexpr float SIDE_BAR_LEVEL_EDGE = 309.0f;
// The skip button and the click-to-continue label sit this many level units above the visible
// height that buildGui computes.
constexpr float STORY_CONTROL_ABOVE_BOTTOM = 50.0f;
// This is the animation group of the click-to-continue chain. Cancelling it stops only that chain
// and leaves the skip button's fades running.
const char* const CLICK_TO_CONTINUE_GROUP = "ClickToContinueLabel";

// When there is no application instance, this returns null, and so imageOf yields no image.
ResourceManager* resources()
{
    Application* app = Application::getInstance();
    return app ? app->getResourceManager() : nullptr;
}

std::shared_ptr<Image> imageOf(const utf8string& key)
{
    ResourceManager* manager = resources();
    return manager ? manager->getImage(key) : nullptr;
}

// The digit-grouping symbol comes from the localized text, so the grouping follows the current
// language.
utf8string grouped(int32_t value)
{
    return toGroupedString(value, getText("CTEXT_DIGIT_GROUPING_SYMBOL"));
}

// The first live node of that name below root; one of another class counts as none.
template <typename T>
T* findBelow(GameNode* root, const char* name)
{
    GameNode* found = Level::walkBelow(root, [name](GameNode* node) { return node->getName() == name; });
    return dynamic_cast<T*>(found);
}

// Many HUD nodes are optional, so this helper and hide do nothing on null instead of making each
// caller check.
void setTextOf(Label* label, const utf8string& text)
{
    if (label)
        label->setText(text);
}

void hide(GameNode* node)
{
    if (node)
        node->setVisible(false);
}

// The alpha change runs over the given duration with a default CurvePair.
std::shared_ptr<Modifier> fade(Sprite* sprite, int32_t duration, float alpha)
{
    return makeModifierAlpha(sprite, duration, CurvePair(), alpha);
}

// A wait that belongs to the node: cancelling the node's animations takes it out too.
std::shared_ptr<Modifier> waitOn(GameNode* node, int32_t duration)
{
    std::shared_ptr<Modifier> wait = ModifierDelay::makeShared(duration);
    wait->setClient(node);
    return wait;
}

// Where a HUD node goes in one layout; "keep" leaves its anchor as it is.
struct Placement {
    // The name is only used to report a node as missing; the node itself is passed to place
    // separately.
    const char* name;
    // Coordinates are in level units. The bottom layout's y values in the tables below are
    // negative.
    float sideX, sideY;
    int32_t sideAnchor;
    float bottomX, bottomY;
    int32_t bottomAnchor;
};
// An anchor equal to this is not applied by place; the location is still set in both cases.
constexpr int32_t KEEP = -1;

// The anchor is applied before the location, so the new location is read against the new anchor.
void place(Sprite* node, const Placement& placement, bool atSide)
{
    const int32_t anchor = atSide ? placement.sideAnchor : placement.bottomAnchor;
    if (anchor != KEEP)
        node->setAnchorType(anchor);
    node->setLocation(atSide ? placement.sideX : placement.bottomX, atSide ? placement.sideY : placement.bottomY);
}

} // namespace

// ---- installation ------------------------------------------------------------------------------

void CorLevel::createGui(const LuaVar& hudDescription, const LuaVar& barDescription)
{
    // Creating the GUI and setting it again both go through the same path.
    setGui(hudDescription, barDescription);
}

void CorLevel::setGui(const LuaVar& hudDescription, const LuaVar& barDescription)
{
    // The base class builds the HUD nodes first, because every findBelow call below searches the
    // tree it makes.
    Level::createGui(hudDescription, barDescription);

    eventBar = findBelow<EventBar>(this, "EVENTBAR");
    // The script's "eventBar" global is rewritten on each installation, so it never keeps a table
    // from an earlier HUD.
    if (luaTable.hasInterpreter()) {
        LuaVar globals = luaTable.getGlobals();
        if (eventBar)
            globals["eventBar"] = eventBar->getLuaTable();
        else
            globals["eventBar"].setNil();
    }

    menuButton = findBelow<Button>(this, "menu");
    episodeValue = findBelow<Label>(this, "EPISODE_VALUE");
    // With no current player, the label's text is left as it is. For episode 2 and shift 3 the
    // text reads "2-3", each number digit-grouped.
    if (const Player* player = getCurrentPlayer())
        setTextOf(episodeValue.get(), grouped(player->getEpisode()) + "-" + grouped(player->getCurrentShift()));
    scoreValue = findBelow<Label>(this, "SCORE_VALUE");
    // The score starts at zero on each installation.
    setTextOf(scoreValue.get(), grouped(0));
    static const char* const INDICATORS[3] = {"1star_indicator", "2star_indicator", "3star_indicator"};
    static const char* const SCORE_LABELS[3] = {"1star_score", "2star_score", "3star_score"};
    // Indicators and score labels are matched by index: entry 0 holds the one-star nodes.
    for (int i = 0; i < 3; ++i) {
        starIndicators[i] = findBelow<Sprite>(this, INDICATORS[i]);
        starScoreLabels[i] = findBelow<Label>(this, SCORE_LABELS[i]);
    }
    // At this point the star scores may still be the ones from before initializeLevel. That
    // function calls showStarScores again once they are set.
    showStarScores();
    scoreBar = findBelow<Sprite>(this, "SCORE_BAR");
    scoreBarSilver = findBelow<Sprite>(this, "SCORE_BAR_SILVER");
    clockFrame = findBelow<Sprite>(this, "CLOCK_FRAME");
    clockPointer = findBelow<Sprite>(this, "CLOCK_POINTER");
    heart = findBelow<Sprite>(this, "heart");

    // A second installation replaces the story controls and the exclamation it made before.
    for (GameNode* old : {static_cast<GameNode*>(clickToContinueLabel.get()),
                          static_cast<GameNode*>(skipButton.get()), static_cast<GameNode*>(clockExclamation.get())}) {
        // These nodes are marked obsolete rather than detached, so whatever removes obsolete nodes
        // takes them out of the tree.
        if (old)
            old->setObsolete(true);
    }
    Application* app = Application::getInstance();
    DataManager* data = app ? app->getDataManager() : nullptr;
    Layer* gui = getGuiLayer();
    // If the blueprint is missing or of another class, dynamicCast leaves the pointer null. The
    // story then goes on without that control, as the log below says.
    clickToContinueLabel = SmartPtr<Label>::dynamicCast(data ? data->createBlueprint("click_to_continue")
                                                             : SmartPtr<GameNode>());
    if (clickToContinueLabel && gui)
        GameTree::insertAfter(gui, clickToContinueLabel.get());
    skipButton = SmartPtr<Button>::dynamicCast(data ? data->createBlueprint("skip_story") : SmartPtr<GameNode>());
    if (skipButton) {
        // The button stays disabled until showSkip is called.
        skipButton->setEnabled(false);
        if (LuaState* lua = luaTable.getState()) {
            // The button may outlive the level in a script's hands.
            const WeakRef<GameNode> self = getWeakRef();
            // The callback holds only a weak reference. Once the level is gone, lock yields null,
            // the dynamic_cast yields null, and skipStory is not called.
            skipButton->getCallback() = makeLuaFunction(lua, [self]() {
                const SmartPtr<GameNode> alive = self.lock();
                if (auto* level = dynamic_cast<CorLevel*>(alive.get()))
                    level->skipStory();
            });
        }
        if (gui)
            GameTree::insertAfter(gui, skipButton.get());
    }
    if (!clickToContinueLabel || !skipButton)
        NX2::log("CorLevel: the blueprints \"click_to_continue\" and \"skip_story\" should make a label and a "
                 "button; the story goes without the missing one\n");

    // The exclamation is made again only when a clock frame exists; otherwise it stays null.
    clockExclamation.reset();
    if (clockFrame) {
        // A scale of zero keeps it invisible until something scales it up. The bottom anchor at
        // the frame's top makes it stand on the clock.
        clockExclamation = SmartPtr<Sprite>(new Sprite(imageOf("exclamation:icons"), 0.0f, 0.0f));
        clockExclamation->setAnchorType(AnchorPoint::BOTTOM);
        clockExclamation->setUniformScale(0.0f);
        clockExclamation->setLocation(clockFrame->getX(), clockFrame->getTop());
        // It joins the frame's parent, so it shares the frame's coordinates. Without a parent it
        // is not attached at all.
        if (GameNode* holder = clockFrame->getParent())
            holder->addChild(clockExclamation.get());
    }

    // The layout runs last so that it places the story controls and the exclamation made above.
    buildGui();
}

void CorLevel::showStarScores()
{
    // The scores are read from the current fields each time; levels that are not game-play levels
    // have all three at zero.
    const int32_t scores[3] = {star1Score, star2Score, star3Score};
    for (int i = 0; i < 3; ++i)
        setTextOf(starScoreLabels[i].get(), grouped(scores[i]));
}

bool CorLevel::isStoryLevel()
{
    const Player* player = getCurrentPlayer();
    if (!player)
        return false;
    const LuaVar shifts = Player::getShiftsOfEpisode(player->getEpisode());
    const LuaVar shift = shifts.isTable() ? shifts.at(player->getCurrentShift()) : LuaVar();
    const LuaVar levels = shift.isTable() ? shift["levels"].toLuaVar() : LuaVar();
    const LuaVar entry = levels.isTable() ? levels.at(player->getLevel()) : LuaVar();
    return entry.isTable() && entry["story"].toLuaVar().isTrue();
}

// ---- layout ------------------------------------------------------------------------------------

void CorLevel::buildGui()
{
    // The base layout runs first; everything below overrides positions it may have set.
    LuaObject::layout();
    Application* app = Application::getInstance();
    const GameWindow* window = app ? app->getGameWindow() : nullptr;
    const float W = window ? window->getUnitWidth() : 0.0f;
    const float H = window ? window->getUnitHeight() : 0.0f;
    // Nothing to fit to: what an earlier layout did stays.
    if (!(W > 0.0f && H > 0.0f))
        return;

    std::vector<std::string> missing;
    // This gathers each absent node's name and returns whether the node exists, so a single log
    // line at the end lists them all.
    auto need = [&missing](GameNode* node, const char* name) {
        if (!node)
            missing.emplace_back(name);
        return node != nullptr;
    };

    auto* clockRed = findBelow<Sprite>(this, "CLOCK_FRAME_RED");
    auto* episodeText = findBelow<Sprite>(this, "EPISODE_TEXT");
    auto* scoreText = findBelow<Sprite>(this, "SCORE_TEXT");
    // These four labels are hidden on every layout, in either orientation.
    for (const char* name : {"EPISODE_CHOICE_TEXT", "EPISODE_CHOICE_VALUE", "EPISODE_SHOP_TEXT", "EPISODE_SHOP_VALUE"})
        hide(findBelow<Label>(this, name));

    // For example, 1920 x 1080 gives 1.78 and puts the bar at the side, while 2048 x 1536 gives
    // 1.33 and keeps it at the bottom.
    isGuiAtSide = W / H > SIDE_ASPECT;
    const utf8string prefix = isGuiAtSide ? "side_" : "";
    Sprite* bar = getGuiBar();
    if (need(bar, "the GUI bar")) {
        bar->setImage(imageOf(prefix + "gui_bar:gamescene"));
        // The score bar tip is made a child of the bar on each layout.
        bar->addChild(scoreBarTip.get());
    }
    if (scoreBar)
        scoreBar->setImage(imageOf(prefix + "money_bar_goal:gamescene"));
    if (scoreBarSilver)
        scoreBarSilver->setImage(imageOf(prefix + "money_bar_goal_silver:gamescene"));
    for (int i = 0; i < 3; ++i) {
        if (starIndicators[i])
            starIndicators[i]->setImage(imageOf(prefix + "star" + NX2::toString(i + 1) + ":gamescene"));
    }
    Tray* tray = getTray(nullptr);
    if (tray) {
        // The tray's picture and its direction both follow the layout, so a resize between layouts
        // switches them.
        tray->setImage(imageOf(tray->imageKey(isGuiAtSide)));
        tray->setVertical(isGuiAtSide);
    }

    float allowedTop = 80.0f;
    float allowedBottom = 190.0f;
    float freeBottom = 140.0f;
    // The script may override each cut-off default; a field it does not set leaves the default.
    luaTable.readFloat("allowedCutoffTop", allowedTop);
    luaTable.readFloat("allowedCutoffBottom", allowedBottom);
    luaTable.readFloat("freeCutoffBottom", freeBottom);
    // In the bottom layout the bar already covers 117 units. With the defaults, A becomes 73 and F
    // becomes 23; at the side they stay 190 and 140. T is 80 in both.
    const float b = isGuiAtSide ? 0.0f : BOTTOM_BAR_COVER;
    const float A = allowedBottom - b;
    const float F = freeBottom - b;
    const float T = allowedTop;

    const float barHeight = bar ? bar->getSize().y : 0.0f;
    float s1 = 1.0f;
    // The side bar is scaled to fill the window's height. For example, a bar picture 1536 high in
    // a 1080-high window gives s1 = 0.703.
    if (barHeight > 0.0f)
        s1 = H / barHeight;
    else if (bar)
        NX2::log("CorLevel: the GUI bar has no picture to measure; the side bar keeps its own size\n");
    const float p309 = s1 * SIDE_BAR_LEVEL_EDGE;
    const float p64 = s1 * SIDE_BAR_OFF_SCREEN;
    const bool story = isStoryLevel();

    float s = 1.0f;
    float x0 = 0.0f;
    if (isGuiAtSide) {
        if (story) {
            hide(bar);
            // Taking the larger ratio makes the design cover the whole window; the overflow in the
            // other direction is cropped.
            s = std::max(H / DESIGN_HEIGHT, W / DESIGN_WIDTH);
        } else {
            if (bar)
                bar->setVisible(true);
            // With the defaults, kept is 1536 - 270 = 1266 design units of height that must stay
            // visible.
            const float kept = DESIGN_HEIGHT - (A + T);
            if (kept <= 0.0f)
                NX2::log("CorLevel: the cut-offs leave nothing of the design's height; it fits whole\n");
            const float s2 = H / (kept > 0.0f ? kept : DESIGN_HEIGHT);
            // For example, at 1920 x 1080 with s1 = 0.703: s2 = 0.853, the level is 1747 wide and
            // the bar shows 172. Their sum of 1919 fits, so the level is right-aligned at x0 =
            // 173. Otherwise the level shrinks to the width the bar leaves.
            if (W >= s2 * DESIGN_WIDTH + (p309 - p64)) {
                s = s2;
                x0 = W - s2 * DESIGN_WIDTH;
            } else {
                s = (W - (p309 - p64)) / DESIGN_WIDTH;
                x0 = p309 - p64;
            }
        }
    } else {
        if (story)
            hide(bar);
        s = W / DESIGN_WIDTH;
    }
    // This guards against a zero or negative scale, for example when the bar's visible part is
    // wider than the window.
    if (!(s > 0.0f)) {
        NX2::log("CorLevel: the GUI bar leaves the level no room; it fits the window's height\n");
        s = H / DESIGN_HEIGHT;
    }

    float t = 0.0f;
    const float over = s * DESIGN_HEIGHT - H;
    // The level moves up only once the overflow exceeds the free bottom cut-off. The excess is
    // shared in proportion T : (A - F + T). For example, at 1800 x 1200 in the bottom layout: s =
    // 0.879, over = 150, t = -(150 - 20.2) * 80 / 130 = -79.9.
    if (F * s < over) {
        const float shared = A - F + T;
        if (shared > 0.0f)
            t = -(over - F * s) * T / shared;
        else
            NX2::log("CorLevel: the cut-offs share no overflow; the level is not shifted up\n");
    }
    // This is the level's y coordinate at the window's bottom edge. In the example above it is
    // (1200 + 79.9) / 0.879 = 1456.
    const float vh = (H - t) / s;
    layoutScale = s;
    layoutLeft = x0;
    layoutTop = t;
    visibleHeight = vh;

    // ---- the HUD's places
    using AP = AnchorPoint;
    // The red frame, the frame and the pointer share one placement so the clock's layers stay
    // stacked.
    static const Placement CLOCK = {"", 385, 73, KEEP, 1029, -60, KEEP};
    static const Placement PLACES[] = {
        {"EPISODE_TEXT", 140, 108, AP::TOP, 877, -113, AP::TOP},
        {"EPISODE_VALUE", 245, 110, AP::TOP, 877, -65, AP::TOP},
        {"SCORE_TEXT", 178, 171, AP::TOP, 1125, -52, AP::BOTTOM_LEFT},
        {"SCORE_VALUE", 178, 222, AP::TOP, 1275, -52, AP::BOTTOM_LEFT},
        {"1star_indicator", 126, 575, AP::CENTER, 1587, -14, AP::BOTTOM},
        {"1star_score", 200, 552, AP::TOP_LEFT, 1617, -49, AP::BOTTOM_LEFT},
        {"2star_indicator", 126, 450, AP::CENTER, 1734, -14, AP::BOTTOM},
        {"2star_score", 200, 425, AP::TOP_LEFT, 1764, -49, AP::BOTTOM_LEFT},
        {"3star_indicator", 126, 326, AP::CENTER, 1875, -14, AP::BOTTOM},
        {"3star_score", 200, 307, AP::TOP_LEFT, 1905, -49, AP::BOTTOM_LEFT},
    };
    // This array must keep the same order as PLACES, because index i pairs each node with its
    // placement.
    Sprite* placed[] = {episodeText, episodeValue.get(), scoreText, scoreValue.get(),
                        starIndicators[0].get(), starScoreLabels[0].get(), starIndicators[1].get(),
                        starScoreLabels[1].get(), starIndicators[2].get(), starScoreLabels[2].get()};
    for (size_t i = 0; i < std::size(PLACES); ++i) {
        if (need(placed[i], PLACES[i].name))
            place(placed[i], PLACES[i], isGuiAtSide);
    }
    if (need(menuButton.get(), "menu"))
        place(menuButton.get(), {"", 180.38f, 57, KEEP, 95, -58, KEEP}, isGuiAtSide);
    // The loop skips a missing part silently, so the two need calls below report it.
    for (Sprite* part : {scoreBar.get(), scoreBarSilver.get()}) {
        if (part)
            place(part, {"", 81, 278, KEEP, 1116, -58, KEEP}, isGuiAtSide);
    }
    need(scoreBar.get(), "SCORE_BAR");
    need(scoreBarSilver.get(), "SCORE_BAR_SILVER");
    // The red frame is optional and is never reported as missing.
    if (clockRed)
        place(clockRed, CLOCK, isGuiAtSide);
    if (need(clockFrame.get(), "CLOCK_FRAME")) {
        place(clockFrame.get(), CLOCK, isGuiAtSide);
        // The exclamation stands on the clock in either layout.
        if (clockExclamation)
            clockExclamation->setLocation(clockFrame->getX(), clockFrame->getTop());
    }
    if (need(clockPointer.get(), "CLOCK_POINTER"))
        place(clockPointer.get(), CLOCK, isGuiAtSide);
    if (need(heart.get(), "heart"))
        place(heart.get(), {"", 176, 1209, KEEP, 1942, -60, KEEP}, isGuiAtSide);
    if (tray)
        place(tray, {"", 147, 664, KEEP, 173, -125, KEEP}, isGuiAtSide);
    if (bar) {
        if (isGuiAtSide) {
            bar->setAnchorType(AnchorPoint::TOP_LEFT);
            // Dividing by s cancels the level's scale. The bar is drawn at scale s1 with its top
            // at the window's top and its left edge p309 left of x0. In the narrow case that is
            // -p64, the part allowed off-screen.
            bar->setLocation(-p309 / s, -t / s);
            bar->setUniformScale(s1 / s);
        } else {
            bar->setAnchorType(AnchorPoint::BOTTOM_LEFT);
            // In the bottom layout the bar's bottom-left corner sits on the window's bottom edge,
            // at the visible height vh.
            bar->setLocation(0.0f, vh);
            bar->setUniformScale(1.0f);
        }
    }

    placeBars(s, x0, t, vh);

    // A new layout can change what the heart shows, so during play the golden heart is checked
    // again.
    if (isGamePlayLevel && isPlaying())
        checkGoldenHeart();
    if (skipButton)
        skipButton->setY(vh - STORY_CONTROL_ABOVE_BOTTOM);
    if (clickToContinueLabel)
        clickToContinueLabel->setY(vh - STORY_CONTROL_ABOVE_BOTTOM);

    // The level's own scale and offset are set last, so the placements above are in the level's
    // units.
    setUniformScale(s);
    setLocation(x0, t);
    Sprite* hud = getGuiHud();
    // This puts the HUD node's top at the window's top whatever the upward shift t is.
    if (need(hud, "the HUD node"))
        hud->setY(-t / s);
    if (bar) {
        bar->removeAllModifiers();
        // In the bottom layout the bar is opaque only when its tag is nonzero; at the side it is
        // always opaque.
        bar->setAlpha(bar->getTag() != 0 || isGuiAtSide ? 1.0f : 0.0f);
    }

    // The application cannot be null here: without it W and H stay 0, and the early return has
    // already fired.
    SceneManager* scenes = app->getSceneManager();
    const SmartPtr<Scene> current = scenes ? scenes->getCurrentScene() : SmartPtr<Scene>();
    if (auto* game = dynamic_cast<SceneGame*>(current.get())) {
        if (Sprite* overlay = game->getLevelOverlay()) {
            // The level overlay follows the level's scale and offset so that both line up.
            overlay->setScale({s, s});
            overlay->setLocation(x0, t);
        }
    }

    if (!missing.empty()) {
        std::string list;
        for (const std::string& name : missing)
            list += (list.empty() ? "" : ", ") + name;
        NX2::log("CorLevel: the HUD lacks " + list + "; the layout leaves them out\n");
    }
}

// ---- story controls ----------------------------------------------------------------------------

void CorLevel::showClickToContinue(int32_t delay)
{
    // Without the blueprint's label there is nothing to show, and the call does nothing.
    Label* label = clickToContinueLabel.get();
    if (!label)
        return;
    // Clearing the label's modifiers and the group first makes a repeated call restart the
    // sequence instead of running it twice.
    label->removeAllModifiers();
    AnimTree::cancelAll(CLICK_TO_CONTINUE_GROUP);
    const std::shared_ptr<ModifierGroup> root = getAnimationRoot(CLICK_TO_CONTINUE_GROUP);
    if (!root)
        return;
    std::shared_ptr<Modifier> step;
    // The first step goes under the root; each later step is added after the previous one, making
    // a single chain.
    auto then = [&step, &root](const std::shared_ptr<Modifier>& next) {
        step = step ? step->add(next) : root->add(next);
    };
    // For example, a delay of 1000 fades out over 300 and waits 700 before fading in. A delay of
    // 300 or less goes straight to the fade-in.
    if (delay > 300) {
        then(fade(label, 300, 0.0f));
        then(waitOn(label, delay - 300));
    }
    then(fade(label, 800, 1.0f));
    // The pulse starts with its fade: its first hold at full alpha is part of the wait.
    then(waitOn(label, 5000 + 200));
    // The blink starts only after the fade-in and the 5200 wait.
    then(addModifierBlink(label, 1000, 1000, 0, 200, 0, makeCurvePair(1), 1.0f, 0.5f));
}

void CorLevel::hideClickToContinue()
{
    Label* label = clickToContinueLabel.get();
    if (!label)
        return;
    // Like showClickToContinue, any running chain is cancelled before the fade-out starts.
    label->removeAllModifiers();
    AnimTree::cancelAll(CLICK_TO_CONTINUE_GROUP);
    if (const std::shared_ptr<ModifierGroup> root = getAnimationRoot(CLICK_TO_CONTINUE_GROUP))
        root->add(waitOn(label, 200))->add(fade(label, 300, 0.0f));
}

void CorLevel::showSkip()
{
    Button* button = skipButton.get();
    if (!button)
        return;
    // The button is enabled at once, before its fade-in finishes.
    button->setEnabled(true);
    button->removeAllModifiers();
    if (const std::shared_ptr<ModifierGroup> root = getAnimationRoot(utf8string()))
        root->add(fade(button, 300, 1.0f));
}

void CorLevel::hideSkip()
{
    Button* button = skipButton.get();
    if (!button)
        return;
    // The button is disabled at once, so a click during the 200 wait or the fade-out does nothing.
    button->setEnabled(false);
    button->removeAllModifiers();
    if (const std::shared_ptr<ModifierGroup> root = getAnimationRoot(utf8string()))
        root->add(waitOn(button, 200))->add(fade(button, 300, 0.0f));
}
