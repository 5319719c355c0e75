// Between shifts: the choice bar with its customer forecast and the button that opens the choices
// list, the choice cards, the second day's choice hint, and the shop bar with what a purchase
// changes. The dialogs are made by their description names in the current scene, whatever class
// the descriptions give them; only the class calls (a card's group) need the classes.
#include "game/shift/CorLevel.h"

#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/Formatting.h"
#include "engine/app/Log.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Scene.h"
#include "engine/script/LuaBinding.h"
#include "engine/widgets/AnchorPoint.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DialogChoiceItem.h"
#include "game/dialogs/DialogChoices.h"
#include "game/dialogs/DialogHint.h"
#include "game/dialogs/DialogShopItem.h"
#include "game/level/Layer.h"
#include "game/objects/Object.h"
#include "game/objects/SpriteExt.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"
#include "game/shell/PatchButton.h"
#include "game/tasks/TaskSystem.h"

#include <algorithm>
#include <cmath>

using namespace NX2;

namespace {

// A quarter turn as the single-precision value the layouts were measured with.
constexpr float QUARTER_TURN = 1.5707964f;
constexpr float FORECAST_TEXT_SCALE = 1.1538461f;
// Duration of the choices list's slide to its place beside the forecast button, in milliseconds;
// toggleChoicesDialog passes it to the location modifier.
constexpr int32_t CHOICE_SLIDE_MS = 500;
// Trophy goal checked after each purchase in showBoughtEffect.
constexpr int32_t SHOP_TROPHY = 7;
// The day's caption and its value in the side strip, their bottoms above the strip's bottom: the
// caption's line clear above the value's.
constexpr float SIDE_DAY_CAPTION_ABOVE_BOTTOM = 232.0f;
// 72 units below the caption's bottom; both labels are bottom-anchored at vh minus these values in
// placeBars, for the choice bar and the shop bar alike.
constexpr float SIDE_DAY_VALUE_ABOVE_BOTTOM = 160.0f;
// Room kept between the shop's plate and a room object it steps aside for, in level units.
constexpr float SHOP_PLATE_CLEARANCE = 16.0f;
// Font key shared by the forecast caption, each box's value and each box's count.
constexpr const char* FORECAST_FONT = "font_iphone_big:default";
// Name the list's slide is added under in the current scene, so placeOpenChoices can cancel it by
// the same name.
constexpr const char* CHOICE_ANIMATION = "ChoiceAnim";

// Null when there is no Application instance, so the two helpers below return empty pointers
// instead of dereferencing a missing manager.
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

std::shared_ptr<Font> fontOf(const utf8string& key)
{
    ResourceManager* manager = resources();
    return manager ? manager->getFont(key) : nullptr;
}

// The first live node of that name below root; one of another class counts as none.
template <typename T>
T* nodeBelow(GameNode* root, const char* name)
{
    // The lambda compares each node's name with the C string; a match of the wrong class gives
    // null rather than the walk going on to a later match of the right class.
    return dynamic_cast<T*>(Level::walkBelow(root, [name](GameNode* node) { return node->getName() == name; }));
}

// Episode and shift, each grouped with the localized separator and joined by a dash: episode 2,
// shift 5 gives "2-5".
utf8string dayText(const Player& player)
{
    const utf8string separator = getText("CTEXT_DIGIT_GROUPING_SYMBOL");
    return toGroupedString(player.getEpisode(), separator) + "-" + toGroupedString(player.getCurrentShift(), separator);
}

// Names the bar nodes a step needed and did not find, once per step.
class Missing {
public:
    // Used as a local in each step: lookups are wrapped in need(), and the single log line is
    // written when the object leaves scope, after every lookup of the step.
    explicit Missing(const char* step) : m_step(step) {}
    ~Missing()
    {
        // Nothing is logged when every needed node was found.
        if (!m_names.empty())
            NX2::log(utf8string("CorLevel: ") + m_step + " lacks " + m_names + "; its steps are left out\n");
    }
    // Returns the node unchanged so a lookup can be wrapped inline; missing names are joined with
    // ", ", so two misses read "a, b".
    template <typename T>
    T* need(T* node, const char* name)
    {
        if (!node)
            m_names += utf8string(m_names.empty() ? "" : ", ") + name;
        return node;
    }

private:
    const char* m_step;
    utf8string m_names;
};

void placeNode(Sprite* node, float x, float y, int32_t anchor)
{
    // A null node is skipped, so callers may pass failed lookups straight in; a placed node is
    // also made visible.
    if (!node)
        return;
    node->setAnchorType(anchor);
    node->setLocation(x, y);
    node->setVisible(true);
}

// A label of the forecast's font: black letters over an invisible second layer.
SmartPtr<Label> forecastLabel(float x, float y, int32_t anchor)
{
    // The caller owns the returned label, which is not yet in any tree; its text is always the
    // localized TEXT_FORECAST.
    SmartPtr<Label> label(new Label(fontOf(FORECAST_FONT), x, y));
    label->setAnchorType(anchor);
    label->setLayerColor(Color::BLACK, 0);
    label->setLayerAlpha(0.0f, 1);
    label->setTextScale(FORECAST_TEXT_SCALE);
    label->setText(getText("TEXT_FORECAST"));
    return label;
}

void setRotationAndScaleX(GameNode* node, float rotation, float scaleX)
{
    // Null and non-Sprite nodes are left untouched.
    if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        sprite->setRotation(rotation);
        sprite->setScaleX(scaleX);
    }
}

void setRotationAndUniformScale(GameNode* node, float rotation, float scale)
{
    // Same as above, but scales both axes; null and non-Sprite nodes are skipped.
    if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        sprite->setRotation(rotation);
        sprite->setUniformScale(scale);
    }
}

// The dark cover behind an open card or the choices dialog, just behind the forecast button.
SmartPtr<Sprite> makeCover(GameNode* forecastButton)
{
    // A 100000-unit square centred on the parent's origin, so it covers the whole screen at any
    // scale the bar uses; the caller stores it in choicesCover and later marks it obsolete.
    SmartPtr<Sprite> cover(new Sprite());
    cover->setLocation(-50000.0f, -50000.0f);
    cover->setSize(100000.0f, 100000.0f);
    cover->setDrawStyle(GraphicsSettings::DRAW_COLOR);
    cover->setFullColor(Color(0.5f, 0.0f, 0.0f, 0.0f));
    GameTree::insertBefore(forecastButton, cover.get());
    return cover;
}

// Calls the level's member while the level lives; a closure in a script table may outlive it.
template <typename F>
std::function<void()> whileAlive(CorLevel* level, F call)
{
    // Only a weak reference is captured, so the closure never keeps the level alive; once the
    // level is gone, or the node is not a CorLevel, the call is skipped.
    const WeakRef<GameNode> self = level->getWeakRef();
    return [self, call]() {
        const SmartPtr<GameNode> alive = self.lock();
        if (auto* held = dynamic_cast<CorLevel*>(alive.get()))
            call(*held);
    };
}

} // namespace

// ---- the bars ----------------------------------------------------------------------------------

void CorLevel::setChoiceBar(const LuaVar& description)
{
    // The base class builds the bar first; every lookup below depends on the nodes it created.
    Level::createChoiceBar(description);
    Missing missing("the choice bar");
    // May stay null; placeBars, openChoice and onChoiceCardClosed each check it before use.
    choiceContinueButton = missing.need(nodeBelow<Button>(this, "choice_continue"), "choice_continue");
    const Player* player = getCurrentPlayer();
    if (auto* gui = missing.need(nodeBelow<Sprite>(this, "choice_gui"), "choice_gui"); gui && player)
        gui->setImage(imageOf(player->getCurrentRoomName() + "_bar"));
    if (auto* value = missing.need(nodeBelow<Label>(this, "EPISODE_CHOICE_VALUE"), "EPISODE_CHOICE_VALUE");
        value && player)
        value->setText(dayText(*player));
}

void CorLevel::setShopBar(const LuaVar& description)
{
    // As in setChoiceBar, the base builds the nodes first; each lookup that fails is named in one
    // log line when this method ends.
    Level::createShopBar(description);
    Missing missing("the shop bar");
    const CorPlayer* player = CorApp::getCurrentPlayer();
    if (auto* value = missing.need(nodeBelow<Label>(this, "EPISODE_SHOP_VALUE"), "EPISODE_SHOP_VALUE");
        value && player)
        value->setText(dayText(*player));
    if (auto* gui = missing.need(nodeBelow<Sprite>(this, "shop_gui"), "shop_gui"); gui && player)
        gui->setImage(imageOf(player->getCurrentRoomName() + "_bar"));
    if (auto* title = missing.need(nodeBelow<Sprite>(this, "shop_text"), "shop_text"); title && player)
        title->setImage(imageOf("shoptitle_" + player->getCurrentRoomName()));
    shopContinueButton = missing.need(nodeBelow<Button>(this, "shop_continue"), "shop_continue");
    auto* money = missing.need(nodeBelow<Label>(this, "shop_money"), "shop_money");
    // Kept so showBoughtEffect can refresh the money after each purchase.
    shopMoneyLabel = money;
    if (money && player)
        money->setText(NX2::toString(player->getMoney()));
}

// ---- placing the bars (a step of the layout) -----------------------------------------------------

void CorLevel::placeBars(float s, float x0, float t, float vh)
{
    using AP = AnchorPoint;
    // xm is the middle of the strip from -x0/s to 0: with x0 = 256 and s = 0.5, the strip spans
    // -512 to 0 and xm is -256.
    const bool atSide = isGuiAtSide;
    const float xm = -0.5f * x0 / s;
    // The caption, the value and the continue button are only needed while choosing, so only then
    // are they reported as missing.
    const bool choosing = shiftState == SHIFT_CHOICES;
    auto* choiceGui = nodeBelow<Sprite>(this, "choice_gui");
    Button* proceed = choiceContinueButton.get();

    // Without choice_gui, the forecast, the hint closing and the list placing are all skipped.
    if (choiceGui) {
        Missing missing("the choice bar's layout");
        auto* choiceText = nodeBelow<Label>(this, "EPISODE_CHOICE_TEXT");
        auto* choiceValue = nodeBelow<Label>(this, "EPISODE_CHOICE_VALUE");
        if (choosing) {
            missing.need(choiceText, "EPISODE_CHOICE_TEXT");
            missing.need(choiceValue, "EPISODE_CHOICE_VALUE");
            missing.need(proceed, "choice_continue");
        }
        if (atSide) {
            const Point_t<float> size = choiceGui->getSize();
            choiceGui->setRotation(-QUARTER_TURN);
            // Moved left by its height and down by its length, less t/s, so the rotated picture
            // lies along the strip.
            choiceGui->setLocation(-size.y, size.x - t / s);
            // At the side the bar shows in every state; only the continue button follows the
            // choosing state.
            choiceGui->setVisible(true);
            if (proceed)
                proceed->setVisible(choosing);
            if (choosing) {
                placeNode(choiceText, xm, vh - SIDE_DAY_CAPTION_ABOVE_BOTTOM, AP::BOTTOM);
                placeNode(choiceValue, xm, vh - SIDE_DAY_VALUE_ABOVE_BOTTOM, AP::BOTTOM);
                if (proceed) {
                    proceed->setImage(imageOf("button_playside:default"));
                    proceed->setAnchorType(AP::CENTER);
                    proceed->setLocation(xm, vh - 65.0f);
                }
            }
        } else {
            // In the bottom layout the bar shows only while choosing.
            choiceGui->setVisible(choosing);
            if (proceed)
                proceed->setVisible(choosing);
            if (choosing) {
                // Both labels are anchored at x = 140, the caption by its right edge and the value
                // by its left, so the value starts exactly where the caption ends.
                placeNode(choiceText, 140.0f, vh - 15.0f, AP::BOTTOM_RIGHT);
                placeNode(choiceValue, 140.0f, vh - 15.0f, AP::BOTTOM_LEFT);
                // Undoes the rotation that the side layout gives the same node.
                choiceGui->setRotation(0.0f);
                choiceGui->setUniformScale(1.0f);
                choiceGui->setLocation(0.0f, vh - 100.0f);
                if (proceed) {
                    proceed->setImage(imageOf("button_play:default"));
                    proceed->setAnchorType(AP::CENTER);
                    proceed->setLocation(1854.0f, vh - 48.0f);
                }
            }
        }
        if (choosing) {
            // placeForecast replaces forecastButton, so it must run before placeOpenChoices, which
            // places the list against that button.
            placeForecast(atSide);
            closeChoiceHints(atSide);
        }
        // Runs in every state, so an open list follows whichever button is current.
        placeOpenChoices(atSide);
    }

    auto* shopGui = nodeBelow<Sprite>(this, "shop_gui");
    // The shop part is laid out only in the shop state and only when its bar exists.
    if (!shopGui || shiftState != SHIFT_SHOP)
        return;
    Missing missing("the shop bar's layout");
    auto* shopText = missing.need(nodeBelow<Label>(this, "EPISODE_SHOP_TEXT"), "EPISODE_SHOP_TEXT");
    auto* shopValue = missing.need(nodeBelow<Label>(this, "EPISODE_SHOP_VALUE"), "EPISODE_SHOP_VALUE");
    auto* title = missing.need(nodeBelow<Sprite>(this, "shop_text"), "shop_text");
    auto* mode = missing.need(nodeBelow<Sprite>(this, "shop_mode"), "shop_mode");
    // The continue button is cast to Sprite for setImage; a button of another class is reported as
    // missing.
    auto* shopProceed = missing.need(dynamic_cast<Sprite*>(shopContinueButton.get()), "shop_continue");
    // Under the title, across the middle of the room: what the shop says when it has nothing to sell.
    auto* note = nodeBelow<Label>(this, "shop_nothing");
    const Point_t<float> size = shopGui->getSize();
    if (atSide) {
        placeNode(shopText, xm, vh - SIDE_DAY_CAPTION_ABOVE_BOTTOM, AP::BOTTOM);
        placeNode(shopValue, xm, vh - SIDE_DAY_VALUE_ABOVE_BOTTOM, AP::BOTTOM);
        // The bar stands up the strip left of the room; where that strip is wider than the bar's
        // picture (a wide screen) it is made larger to reach the screen's left edge, or the strip
        // would show the black beyond its end.
        const float thickness = std::max(size.y, x0 / s);
        // With a picture 200 high and x0/s = 300, thickness is 300 and grown is 1.5; a zero height
        // keeps the scale at 1 rather than dividing by zero.
        const float grown = size.y > 0.0f ? thickness / size.y : 1.0f;
        shopGui->setRotation(-QUARTER_TURN);
        shopGui->setUniformScale(grown);
        // The offsets are scaled by the same factor, so the enlarged bar keeps its corner where
        // the unscaled one had it.
        shopGui->setLocation(-size.y * grown, size.x * grown - t / s);
        if (title) {
            // The plate hangs from the screen's top edge, as in the bottom layout: placed by its
            // middle it would stand cut by the edge wherever the level is shifted up.
            const GameNode* holder = title->getParent();
            // Global y 0, the screen's top edge, in the holder's units; without a holder the
            // level's own -t/s is used.
            const float top = holder ? holder->globalToLocal(0.0f, 0.0f).y : -t / s;
            title->setAnchorType(AP::TOP);
            title->setRotation(0.0f);
            title->setLocation(size.x - 0.5f * 1536.0f / s, top);
            // Runs after the plate is placed, so the room check sees its final spot.
            keepClearOfRoomObjects(title);
        }
        // The mode sprite is pinned to the strip's top-left corner, (-x0/s, -t/s).
        if (mode)
            mode->setLocation(-x0 / s, -t / s);
        if (shopProceed) {
            shopProceed->setImage(imageOf("button_playside:default"));
            shopProceed->setAnchorType(AP::CENTER);
            shopProceed->setLocation(xm, vh - 65.0f);
        }
        if (title && note) {
            note->setAnchorType(AP::TOP);
            // Below the title's upper half plus 30: a title at y 0 and 120 high puts the note at y
            // 90.
            note->setLocation(1024.0f, title->getY() + title->getSize().y * 0.5f + 30.0f);
        }
    } else {
        placeNode(shopText, 140.0f, vh - 15.0f, AP::BOTTOM_RIGHT);
        placeNode(shopValue, 140.0f, vh - 15.0f, AP::BOTTOM_LEFT);
        shopGui->setRotation(0.0f);
        shopGui->setUniformScale(1.0f);
        shopGui->setLocation(0.0f, vh - 100.0f);
        // Only the vertical offset applies here, because the bottom layout has no strip on the
        // left.
        if (mode)
            mode->setLocation(0.0f, -t / s);
        if (title) {
            title->setAnchorType(AP::TOP);
            title->setRotation(0.0f);
            title->setLocation(1024.0f, 0.0f);
            keepClearOfRoomObjects(title);
        }
        if (shopProceed) {
            shopProceed->setImage(imageOf("button_play:default"));
            shopProceed->setAnchorType(AP::CENTER);
            shopProceed->setLocation(1854.0f, vh - 48.0f);
        }
        if (title && note) {
            note->setAnchorType(AP::TOP);
            // Below the whole title plus 30: a title at y 0 and 120 high puts the note at y 150.
            note->setLocation(1024.0f, title->getY() + title->getSize().y + 30.0f);
        }
    }
}

void CorLevel::keepClearOfRoomObjects(Sprite* plate)
{
    // A list of object names taken from the level's script table; with no list, or with a plate
    // that has no parent, the plate stays where it is.
    const LuaVar names = luaTable["shopPlateClearOf"].toLuaVar();
    GameNode* holder = plate ? plate->getParent() : nullptr;
    if (!holder || !names.isTable())
        return;
    // Both boxes in the level's own units, whatever its transform is at this step of the layout.
    const auto boxOf = [this](const Sprite& sprite) {
        // Two opposite corners are mapped through global space into the level; min and fabs give a
        // box of positive size even when the sprite is rotated by a quarter turn.
        const Point_t<float> size = sprite.getSize();
        const PointF a = globalToLocal(sprite.toGlobal(0.0f, 0.0f).x, sprite.toGlobal(0.0f, 0.0f).y);
        const PointF b = globalToLocal(sprite.toGlobal(size.x, size.y).x, sprite.toGlobal(size.x, size.y).y);
        return Rectangle_t<float>(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    };
    for (const auto& entry : names) {
        // Entries that are not strings are skipped, as are names that match no visible Sprite.
        if (!entry.value.isString())
            continue;
        const auto* object = dynamic_cast<const Sprite*>(findObject(entry.value.toString()));
        if (!object || !object->isVisible())
            continue;
        // Measured again for each object, because an earlier object may already have moved the
        // plate.
        const Rectangle_t<float> p = boxOf(*plate);
        const Rectangle_t<float> o = boxOf(*object);
        const float c = SHOP_PLATE_CLEARANCE;
        // The boxes count as clear when they are at least c apart on either axis; only a plate
        // closer than that is moved.
        if (p.x >= o.x + o.width + c || o.x >= p.x + p.width + c || p.y >= o.y + o.height + c ||
            o.y >= p.y + p.height + c)
            continue;
        const float toRight = o.x + o.width + c - p.x;
        const float toLeft = o.x - c - (p.x + p.width);
        // The shorter horizontal step wins. With a plate at x 100 and 200 wide, and an object at
        // 250 and 100 wide: toRight = 266 and toLeft = -66, so the plate moves 66 to the left.
        const float by = std::fabs(toLeft) < toRight ? toLeft : toRight;
        // The step in level units, taken in the plate's parent's units.
        const PointF from = holder->globalToLocal(localToGlobal(p.x, p.y).x, localToGlobal(p.x, p.y).y);
        // The step is mapped from level units into the parent's units through two points; only x
        // changes.
        const PointF to = holder->globalToLocal(localToGlobal(p.x + by, p.y).x, localToGlobal(p.x + by, p.y).y);
        plate->setX(plate->getX() + to.x - from.x);
    }
}

void CorLevel::placeForecast(bool atSide)
{
    // Each layout pass drops the previous button, so repeated passes never stack buttons.
    if (forecastButton)
        forecastButton->setObsolete(true);
    forecastButton.reset();
    const int32_t n = forecastEntries.size();
    // With no boxes there is no button at all; past this point forecastEntries[0] exists.
    if (n == 0)
        return;
    Missing missing("the forecast");
    float sum = 0.0f;
    // The bottom row is centred on x 950 with 240 between boxes: three boxes give X = 590 and
    // boxes at 590, 830 and 1070.
    const float X = 950.0f - static_cast<float>(n) * 240.0f * 0.5f;
    for (int32_t i = 0; i < n; ++i) {
        GameNode* entry = forecastEntries[i].get();
        auto* character = missing.need(nodeBelow<Sprite>(entry, "character"), "character");
        auto* value = missing.need(nodeBelow<Label>(entry, "value"), "value");
        auto* circle = missing.need(nodeBelow<Sprite>(entry, "circle"), "circle");
        auto* box = dynamic_cast<Sprite*>(entry);
        if (box)
            sum += box->getSize().y;
        if (atSide) {
            // At the side, boxes are turned a quarter turn and laid 206 apart, leftward from x
            // 1950.
            setRotationAndUniformScale(entry, QUARTER_TURN, 0.94f);
            entry->setLocation(1950.0f - 206.0f * static_cast<float>(i), 160.0f);
            setRotationAndUniformScale(character, 0.0f, 1.0f);
            if (character)
                character->setLocation(1.27f, 80.46f);
            setRotationAndUniformScale(value, 0.0f, 1.0f);
            if (value)
                value->setLocation(0.0f, 183.28f);
            if (circle)
                circle->setLocation(100.0f, 33.0f);
        } else {
            // In the bottom layout, each box is turned the other way and squeezed to 0.7; its
            // character and value get the opposite turn, so they end up upright inside the box.
            setRotationAndScaleX(entry, -QUARTER_TURN, 0.7f);
            entry->setLocation(X + 240.0f * static_cast<float>(i), 48.92f);
            setRotationAndScaleX(character, QUARTER_TURN, 0.7f);
            if (character)
                character->setLocation(1.27f, 56.89f);
            setRotationAndScaleX(value, QUARTER_TURN, 0.7f);
            if (value)
                value->setLocation(0.0f, 155.0f);
            if (circle)
                circle->setLocation(194.0f, -74.0f);
        }
    }

    // The bottom label is measured before the button, whose length it is part of.
    SmartPtr<Label> label;
    float labelWidth = 0.0f;
    float length = 0.0f;
    if (atSide) {
        // Three boxes with heights summing to 600 give 8*2 + 60 + 40 + 600 = 716.
        length = 8.0f * static_cast<float>(n - 1) + 60.0f + 40.0f + sum;
    } else {
        // Made before the button because the button's length includes the label's width.
        label = forecastLabel(124.87f, 7.03f, AnchorPoint::LEFT);
        label->setName("foracast_label");
        label->setScaleY(1.4285715f);
        label->setRotation(QUARTER_TURN);
        labelWidth = label->getSize().x;
        // 28 per gap between boxes, plus 60, the caption's width and the boxes.
        length = 28.0f * static_cast<float>(n - 1) + 60.0f + labelWidth + sum;
    }
    SmartPtr<PatchButton> button(new PatchButton(imageOf("forecast_button_top:choice"),
                                                 imageOf("forecast_button_middle:choice"),
                                                 imageOf("forecast_button_bottom:choice"), length,
                                                 atSide ? 1980.0f : X - 30.0f, atSide ? 60.0f : 124.0f));
    forecastButton = button;
    const Player* player = getCurrentPlayer();
    // Enabled only once the player has unlocked past the first episode or the first shift; with no
    // player it stays disabled.
    button->setEnabled(player && (player->getUnlockedEpisode() > 1 || player->getUnlockedShift() > 1));
    if (forecastEntries[0])
        GameTree::insertBefore(forecastEntries[0].get(), button.get());
    // The built height can differ from the asked length; half the difference shifts the button so
    // its middle stays in place.
    const float built = button->getTotalHeight();
    if (atSide) {
        button->setX(button->getX() + (built - length) * 0.5f + 40.0f);
        button->setRotation(QUARTER_TURN);
    } else {
        // In the bottom layout the button also moves left by the caption's width, to make room for
        // the caption.
        button->setX(button->getX() - ((built - length) * 0.5f + labelWidth));
        button->setScaleX(0.7f);
        button->setRotation(-QUARTER_TURN);
    }
    // Without a Lua state the button gets no callback and pressing it does nothing.
    if (LuaState* lua = luaTable.getState())
        button->getCallback() = makeLuaFunction(lua, whileAlive(this, [](CorLevel& level) {
                                                    level.toggleChoicesDialog();
                                                }));
    button->setName("choicesButton");
    if (atSide) {
        // The side caption is made only now, at the button's top, and the whole button is then
        // scaled like the boxes.
        label = forecastLabel(111.0f, 28.0f, AnchorPoint::TOP);
        button->addChild(label.get());
        button->setUniformScale(0.94f);
    } else {
        button->addChild(label.get());
    }
    // The boxes are drawn over the button.
    for (const SmartPtr<GameNode>& entry : forecastEntries) {
        if (GameNode* parent = entry ? entry->getParent() : nullptr)
            GameTree::addChild(parent, entry.get());
    }
}

void CorLevel::closeChoiceHints(bool atSide)
{
    // Closes a tutorial hint that is open for a layout the bar has just switched away from.
    const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
    const SmartPtr<Dialog> dialog = scene ? scene->findDialog("DIALOG_HINT") : SmartPtr<Dialog>();
    auto* hint = dynamic_cast<DialogHint*>(dialog.get());
    if (!hint)
        return;
    const utf8string id = hint->getHintId();
    // ChoiceTutorial11 closes in either layout; ChoiceTutorial9 and ChoiceTutorial12 close only in
    // the bottom layout.
    const bool closes = id == "ChoiceTutorial11" || (!atSide && (id == "ChoiceTutorial9" || id == "ChoiceTutorial12"));
    if (!closes)
        return;
    hint->close();
    if (Player* player = getCurrentPlayer())
        player->removeNeverShowHint(id);
}

void CorLevel::placeOpenChoices(bool atSide)
{
    const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
    const SmartPtr<Dialog> dialog = scene ? scene->findDialog("choices") : SmartPtr<Dialog>();
    // Keeps an already open list next to the button after a layout change; there is nothing to do
    // when no list is open.
    if (!dialog)
        return;
    // A list sliding back to its button is left to its slide, which takes it out of the scene.
    if (const auto* list = dynamic_cast<const DialogChoices*>(dialog.get()); list && list->isClosing())
        return;
    // A running slide would go on moving the list away from the spot set below, so it is cancelled
    // first.
    AnimTree::cancel(CHOICE_ANIMATION);
    auto* button = dynamic_cast<PatchButton*>(forecastButton.get());
    if (!button)
        return;
    const float built = button->getTotalHeight();
    const Point_t<float> size = dialog->getSize();
    const PointF scale = dialog->getScale();
    if (atSide) {
        // At the side the list sits 70 right of and 190 below the button, never above y 0.
        dialog->setLocation(button->getX() + 70.0f, std::max(0.0f, button->getY() + 190.0f));
        dialog->setRotation(QUARTER_TURN);
    } else {
        // Centred on the button: a button at x 560 built 700 long and a list 800 wide at scale 1
        // give x 510, clamped at 0; the list sits 60 above the button.
        dialog->setLocation(std::max(0.0f, button->getX() + built * 0.5f - size.x * scale.x * 0.5f),
                            button->getY() - size.y * scale.y - 60.0f);
        dialog->setRotation(0.0f);
    }
}

void CorLevel::toggleChoicesDialog()
{
    // The strong reference keeps the level alive until this call returns.
    const SmartPtr<CorLevel> self(this);
    const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
    if (!scene)
        return;
    // A second press closes the open list instead of opening another.
    if (const SmartPtr<Dialog> open = scene->findDialog("choices")) {
        open->close();
        return;
    }
    const SmartPtr<Dialog> dialog = scene->createDialog("choices");
    if (!dialog) {
        NX2::log("CorLevel: the dialog table has no \"choices\"; the forecast button opens nothing\n");
        return;
    }
    if (LuaState* lua = luaTable.getState())
        dialog->getCallback() = makeLuaFunction(lua, whileAlive(this, [](CorLevel& level) {
                                                    level.onChoiceCardClosed();
                                                }));
    scene->openDialog(dialog);

    auto* button = dynamic_cast<PatchButton*>(forecastButton.get());
    // With a cover already up (a card is open) or no attached button, the list stays where
    // openDialog put it, with no slide.
    if (choicesCover || !button || !button->getParent())
        return;
    choicesCover = makeCover(button);
    GameNode* holder = button->getParent();
    // The screen spot is read before reparenting, so the list keeps the same place on screen under
    // its new parent.
    const Point_t<float> screen = dialog->getScreenLocation();
    const Point_t<float> origin = holder->getScreenLocation();
    GameTree::insertBefore(button, dialog.get());
    dialog->setLocation(screen.x - origin.x, screen.y - origin.y);
    const float accumulated = GameTree::getAccumulatedScaleX(dialog.get());
    // Undoes the parent chain's scale: an accumulated 0.5 gives the list a scale of 2, so it keeps
    // its size on screen.
    if (accumulated != 0.0f)
        dialog->setUniformScale(1.0f / accumulated);

    const float built = button->getTotalHeight();
    const Point_t<float> size = dialog->getSize();
    const PointF scale = dialog->getScale();
    float targetY = 0.0f;
    if (isGuiAtSide) {
        // At the side the list starts its own height plus 300 above its target and slides down to
        // it.
        targetY = button->getY() + 190.0f;
        dialog->setLocation(button->getX() + 70.0f, targetY - (size.y * scale.y + 300.0f));
        dialog->setRotation(QUARTER_TURN);
    } else {
        // At the bottom the list starts 60 above the button and slides up by its own scaled
        // height.
        targetY = button->getY() - size.y * scale.y - 60.0f;
        dialog->setLocation(std::max(0.0f, button->getX() + built * 0.5f - size.x * scale.x * 0.5f),
                            button->getY() - 60.0f);
    }
    if (const std::shared_ptr<ModifierGroup> slide = AnimTree::addToCurrentScene(CHOICE_ANIMATION))
        slide->add(makeModifierLocationLine(dialog.get(), CHOICE_SLIDE_MS, makeCurvePair(1), targetY));
}

// ---- the choices ---------------------------------------------------------------------------------

void CorLevel::buildForecastBoxes()
{
    // Clears only the entry list; forecastBoxes is keyed by base, so a box with the same base
    // replaces the old one.
    forecastEntries.clear();
    const LuaVar types = luaTable["availableCustomerTypes"].toLuaVar();
    // Without a table of customer types there are no boxes, and placeForecast will then make no
    // button.
    if (!types.isTable())
        return;
    auto* gui = nodeBelow<Sprite>(this, "choice_gui");
    if (!gui) {
        NX2::log("CorLevel: the choice bar lacks choice_gui; the forecast shows no boxes\n");
        return;
    }
    for (const auto& entry : types) {
        if (!entry.value.isTable())
            continue;
        // The base names the box and gives the character's image key: base "x" gives
        // "forecast_x:choice".
        const utf8string base = entry.value["base"].toString();
        SmartPtr<Sprite> box(new Sprite(imageOf("forecast_box:choice"), 0.0f, 0.0f));
        box->setAnchorType(AnchorPoint::TOP);
        box->setName(base);
        SmartPtr<Label> value(new Label(fontOf(FORECAST_FONT), 0.0f, 182.0f));
        value->setName("value");
        value->setAnchorType(AnchorPoint::CENTER);
        value->setTextScale(1.5384616f);
        value->setLayerColor(Color(0.0f, 0.0f, 0.0f, 0.0f), 0);
        value->setLayerAlpha(0.0f, 1);
        // The weight is turned into an integer and shown as a percentage: 37 shows "37%".
        value->setText(NX2::toString(luabind::toInt(entry.value["weight"].toLuaVar().toNumber())) + "%");
        box->addChild(value.get());
        SmartPtr<Sprite> character(new Sprite(imageOf("forecast_" + base + ":choice"), 0.0f, 80.0f));
        character->setName("character");
        character->setAnchorType(AnchorPoint::CENTER);
        box->addChild(character.get());
        // The circle is a child of the character, and the count, starting at "0", is a child of
        // the circle.
        SmartPtr<Sprite> circle(new Sprite(imageOf("characters_circle:gamescene"), 194.0f, -74.0f));
        circle->setName("circle");
        circle->setAnchorType(AnchorPoint::CENTER);
        character->addChild(circle.get());
        SmartPtr<Label> count(new Label(fontOf(FORECAST_FONT), 0.0f, 0.0f));
        count->setName("count");
        count->setAnchorType(AnchorPoint::CENTER);
        count->setTextScale(1.5384616f);
        count->setLayerColor(Color(0x00FFFFFFu), 0);
        count->setLayerAlpha(0.0f, 1);
        count->setText("0");
        circle->addChild(count.get());
        gui->addChild(box.get());
        // With two types of the same base the map keeps the later box, while forecastEntries holds
        // both.
        forecastBoxes[base] = box;
        forecastEntries.push_back(box);
    }
}

void CorLevel::introduceCharacter()
{
    // Only a string entry in the script table opens the introduction; any other value does
    // nothing.
    if (!luaTable["characterToIntroduce"].isString())
        return;
    const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
    if (!scene)
        return;
    if (const SmartPtr<Dialog> dialog = scene->createDialog("character_intro"))
        scene->openDialog(dialog);
    else
        NX2::log("CorLevel: the dialog table has no \"character_intro\"; the character is not introduced\n");
}

void CorLevel::showChoiceItem(Button* node)
{
    // The strong reference keeps the level alive while the old card closes.
    const SmartPtr<CorLevel> self(this);
    // Only one card stays tracked: any card still alive is closed before the next one opens.
    if (const SmartPtr<GameNode> open = openChoiceCard.lock()) {
        if (auto* card = dynamic_cast<Dialog*>(open.get()))
            card->close();
    }
    openChoiceCard.reset(nullptr);
    const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
    const SmartPtr<Dialog> card = scene ? scene->createDialog("choice_item") : SmartPtr<Dialog>();
    if (!card) {
        NX2::log("CorLevel: no \"choice_item\" card could be made; the choice shows no card\n");
        return;
    }
    if (auto* item = dynamic_cast<DialogChoiceItem*>(card.get()))
        item->setUpgradeGroup(node ? node->getName() : utf8string());
    scene->openDialog(card);
    // Held weakly, so a card that closes and goes away leaves an empty reference.
    openChoiceCard = card->getWeakRef();
}

void CorLevel::openChoice(Button* node)
{
    // showChoiceItem may fail to make a card, in which case there is nothing to hook up.
    showChoiceItem(node);
    const SmartPtr<GameNode> card = openChoiceCard.lock();
    auto* dialog = dynamic_cast<Dialog*>(card.get());
    if (!dialog)
        return;
    if (LuaState* lua = luaTable.getState())
        dialog->getCallback() = makeLuaFunction(lua, whileAlive(this, [](CorLevel& level) {
                                                    level.onChoiceCardClosed();
                                                }));
    // With the list's cover already up, neither a second cover is made nor the continue button
    // disabled.
    if (choicesCover || !forecastButton)
        return;
    choicesCover = makeCover(forecastButton.get());
    // Moving on is blocked while the card is open; onChoiceCardClosed enables the button again.
    if (choiceContinueButton)
        choiceContinueButton->setEnabled(false);
}

void CorLevel::onChoiceCardClosed()
{
    // Called by both the list and the cards; a second call finds no cover and only enables the
    // button.
    if (choiceContinueButton)
        choiceContinueButton->setEnabled(true);
    if (choicesCover) {
        choicesCover->setObsolete(true);
        choicesCover.reset();
    }
}

void CorLevel::selectChoice(const utf8string& group, const utf8string& selection, const utf8string& characterId,
                            bool byPlayer)
{
    Level::selectChoice(group, selection, characterId, byPlayer);
    const Player* player = getCurrentPlayer();
    // The hint is shown only for the player's own choice, with no marked sprites, in episode 1 on
    // the second shift, and only if the player may still see it.
    if (byPlayer && player && countMarkedSprites() == 0 && player->getCurrentShift() == 2 &&
        player->getEpisode() == 1 && player->mayShowHint("ChoiceTutorial2_5")) {
        const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
        const SmartPtr<Dialog> dialog = scene ? scene->createDialog("hint") : SmartPtr<Dialog>();
        if (auto* hint = dynamic_cast<DialogHint*>(dialog.get())) {
            hint->setHintId("ChoiceTutorial2_5");
            hint->setFlags(3);
            hint->setModal(false);
            hint->loadPainterImages();
            hint->setAutoCenter(true);
            if (Label* header = hint->getHeaderLabel())
                header->setText(getText("HINT_HEAD"));
            hint->updateLayout(getText("HINT_ChoiceTutorial2_5"));
            hint->setDoDarkenBackground(true);
            hint->setName("ChoiceTutorial2_5");
            scene->openDialog(dialog);
        } else {
            NX2::log("CorLevel: the dialog table's \"hint\" makes no hint bubble; the choice hint is not shown\n");
        }
    }
    // Runs after every selection, including ones not made by the player.
    refreshForecast();
}

void CorLevel::applyChoices()
{
    Level::applyChoices();
    // A card left open once the choices are applied is closed.
    if (const SmartPtr<GameNode> open = openChoiceCard.lock()) {
        if (auto* card = dynamic_cast<Dialog*>(open.get()))
            card->close();
    }
    openChoiceCard.reset(nullptr);
}

// ---- the shop ------------------------------------------------------------------------------------

void CorLevel::showBoughtEffect(const utf8string& group, const utf8string& groupKey, const utf8string& selection)
{
    // The strong reference keeps the level alive through the base call and the rebuild below.
    const SmartPtr<CorLevel> self(this);
    Level::showBoughtEffect(group, groupKey, selection);
    CorPlayer* player = CorApp::getCurrentPlayer();
    if (auto* money = dynamic_cast<Label*>(shopMoneyLabel.get()); money && player)
        money->setText(NX2::toString(player->getMoney()));
    // The previews are cleared and rebuilt before showShopNote, which decides from those previews
    // whether anything is left to sell.
    clearShopPreviews(false);
    showShopButtons(luaTable["objects"].toLuaVar());
    showShopNote();
    if (player)
        player->checkTrophyGoal(SHOP_TROPHY, true);
    // Logged as group, key and selection joined by dashes: "a", "b" and "c" give "a-b-c".
    recordSessionEvent("ShopItemBought", group + "-" + groupKey + "-" + selection);
}

void CorLevel::showShopNote()
{
    // Without the note node there is nothing to show or hide.
    auto* note = nodeBelow<Sprite>(this, "shop_nothing");
    if (!note)
        return;
    // Every item on offer stands in the room as a preview of itself.
    const bool offers = walkBelow(getGameLayer(), [](GameNode* node) {
        const auto* object = dynamic_cast<SpriteExt*>(node);
        return object && object->getDisplayMode() != 0;
    }) != nullptr;
    // The note shows only in the shop state, and only when no SpriteExt under the game layer has a
    // nonzero display mode.
    note->setVisible(shiftState == SHIFT_SHOP && !offers);
}

void CorLevel::openShopItem(Button* node)
{
    // Unlike showChoiceItem, this leaves any earlier card open and keeps no reference to the new
    // one.
    const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
    const SmartPtr<Dialog> card = scene ? scene->createDialog("shop_item") : SmartPtr<Dialog>();
    if (!card) {
        NX2::log("CorLevel: no \"shop_item\" card could be made; the shop item shows no card\n");
        return;
    }
    if (auto* item = dynamic_cast<DialogShopItem*>(card.get()))
        item->setUpgradeGroup(node ? node->getName() : utf8string());
    scene->openDialog(card);
}
