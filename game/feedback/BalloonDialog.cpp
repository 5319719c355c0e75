/*
 * Shows a speech balloon: a tiled frame with a tip around a "message" label and a contents node,
 * configured from a Lua description and bound properties. onShow moves it into the level's balloon
 * layer, lays it out and, when asked, pops it in, the pop's end calling the onShowEnd hook. onHide
 * likewise leads to onHideEnd, which tells the owner and marks the balloon obsolete. layout sizes
 * the frame; placeAt sets the point the tip aims at and calls resize, which moves the balloon
 * there and widens the label when it has too many lines or reaches above the screen.
 */
#include "game/feedback/BalloonDialog.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/modifiers/Modifier.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/script/DataManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/widgets/Label.h"
#include "game/feedback/Effects.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/progress/Player.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace NX2;

namespace {

// Null-ended lists for toEnumIndex; a name's index here is what m_tipSide and m_tipType keep, so
// "left" is 1 and "bubble" is 4.
const char* const TIP_SIDE_NAMES[] = {"center", "left", "right", nullptr};
const char* const TIP_TYPE_NAMES[] = {"none", "point", "mediumPoint", "longPoint", "bubble", "custom", nullptr};
// Walked with std::size, so this list needs no end marker.
const char* const HOOK_NAMES[] = {"onShow", "onShowEnd", "onHide", "onHideEnd"};

// The message never gets wider than this when the balloon is shown.
constexpr float MAX_MESSAGE_WIDTH = 1150.0f;
// Added to the message width given to the label, so that a line measured at the width still fits.
constexpr float WIDTH_ALLOWANCE = 0.2f;
// Caps the frame width that layout computes, padding included.
constexpr float MAX_BALLOON_WIDTH = 2048.0f;
// How far the contents reach up over the message's last line, times the label's scale.
constexpr float CONTENTS_OVERLAP = 40.0f;
// Room left under the contents when they decide the height.
constexpr float ROOM_BELOW_CONTENTS = 20.0f;
// The label grows by this much on each pass of resize's search.
constexpr float WIDENING_STEP = 10.0f;
// Compared with the label's scaled width; once it is passed, resize settles on the best width
// found.
constexpr float WIDTH_BOUND = 1800.0f;
// A top edge at most this far above the screen's top still counts as on the screen.
constexpr float TOP_ALLOWANCE = 8.0f;
// The level's horizontal bounds: this far left of the level's origin, and the right edge.
constexpr float LEFT_ALLOWANCE = 4.0f;
constexpr float RIGHT_BOUND = 2052.0f;

void warn(const char* what)
{
    logf("BalloonDialog: %s\n", what);
}

// The script global that resize starts its widening from; 0 without an application or a Lua state.
float defaultMessageBalloonWidth()
{
    Application* app = Application::getInstance();
    if (!app || !app->getLuaState())
        return 0.0f;
    return static_cast<float>(app->getLuaGlobal("defaultMessageBalloonWidth").toLuaVar().toNumber());
}

// The number of lines the label cannot get below however wide it may grow: its forced breaks.
int32_t fewestLines(Label& label)
{
    // The max width is restored afterwards, so the caller's wrapping is unchanged by the count.
    const float width = label.getMaxWidth();
    label.setMaxWidth(std::numeric_limits<float>::max());
    const int32_t lines = label.getLineCount();
    label.setMaxWidth(width);
    return lines;
}

} // namespace

// m_contents starts as an empty named node, so a balloon without "content" in its description
// still has a contents child; it is only null when the factory made nothing.
BalloonDialog::BalloonDialog() : m_contents(new GameNode(CONTENTS_NAME))
{
    setLuaClass("BalloonDialog");
    addChild(m_contents.get());
}

BalloonDialog::~BalloonDialog()
{
    m_framePieces.clear();
    m_popModifier.reset();
    m_contents = nullptr;
}

// ---- class ----------------------------------------------------------------------------------------

void BalloonDialog::registerClass(LuaState* state)
{
    // Registered with SpriteExt as its Lua base class.
    registerLuaClass(state, "BalloonDialog", "SpriteExt", &SpriteExt::registerClass, &BalloonDialog::exportToLua);
}

void BalloonDialog::exportToLua(LuaVar& classTable)
{
    using B = BalloonDialog;
    // The input listener's bindings come first, then the balloon's own.
    iInputListener::exportToLua(classTable);
    LuaBinder binder(classTable);
    binder.propertyGetter("doPopIn", [](B* b) { return b->m_doPopIn; });
    binder.propertyGetter("doPopOut", [](B* b) { return b->m_doPopOut; });
    binder.propertyGetter("minWidth", [](B* b) { return b->m_minWidth; });
    binder.propertyGetter("minHeight", [](B* b) { return b->m_minHeight; });
    binder.propertyGetter("contents", [](B* b) { return b->m_contents.get(); });
    binder.propertyGetter("restrictScreenPosition", [](B* b) { return b->m_restrictScreenPosition; });

    binder.propertySetter("doPopIn", [](B* b, bool pop) { b->m_doPopIn = pop; });
    binder.propertySetter("doPopOut", [](B* b, bool pop) { b->m_doPopOut = pop; });
    binder.propertySetter("minWidth", [](B* b, float width) { b->m_minWidth = width; });
    binder.propertySetter("minHeight", [](B* b, float height) { b->m_minHeight = height; });
    binder.propertySetter("restrictScreenPosition", [](B* b, bool restrict) { b->m_restrictScreenPosition = restrict; });
    // Writing textId goes through setTextId, so choice variants and the missing-text log apply to
    // scripts too; textId and the paddings can be written but not read.
    binder.propertySetter("textId", [](B* b, utf8string id) { b->setTextId(id); });
    binder.propertySetter("topPadding", [](B* b, float padding) { b->m_topPadding = padding; });
    binder.propertySetter("sidePadding", [](B* b, float padding) { b->m_sidePadding = padding; });
    binder.propertySetter("bottomPadding", [](B* b, float padding) { b->m_bottomPadding = padding; });
    binder.propertySetter("maxLineCount", [](B* b, int32_t count) { b->m_maxLineCount = count; });

    // The four hooks are bound as methods that need a balloon object; callHook and attachHook call
    // whatever the table holds under these names.
    binder.method("onShow", [](B* b) { b->onShow(); })->requireObject();
    binder.method("onShowEnd", [](B* b) { b->onShowEnd(); })->requireObject();
    binder.method("onHide", [](B* b, int32_t delay) { b->onHide(delay); })->requireObject();
    binder.method("onHideEnd", [](B* b) { b->onHideEnd(); })->requireObject();
}

// ---- description ----------------------------------------------------------------------------------

void BalloonDialog::setup(const LuaVar& description)
{
    // choiceId is stored before the generic setup, because a textId set during the copy reads it
    // from the table in setTextId.
    if (luaTable.isTable())
        luaTable.rawSet("choiceId", description["choiceId"].toLuaVar());

    // The generic setup copies every field into the table, through the setters: a hook is only
    // taken when it gives something callable, and a false doPopIn is not taken at all, so what the
    // copy did to them is undone first.
    LuaVar hooksBefore[std::size(HOOK_NAMES)];
    // The hook values before the copy, nil when there is no table.
    for (size_t i = 0; i < std::size(HOOK_NAMES); ++i)
        hooksBefore[i] = luaTable.isTable() ? luaTable.rawGet(HOOK_NAMES[i]) : LuaVar();
    const bool doPopInBefore = m_doPopIn;
    // The copy sets a textId before the children (the message among them) are made; the text is
    // set once more below.
    m_settingUp = true;
    // m_settingUp keeps setTextId quiet about a missing message label while the children are not
    // made yet.
    SpriteExt::setup(description);
    m_settingUp = false;
    // doPopIn goes back to its value before the copy; only a true doPopIn in the description turns
    // it on below, so a false one never turns it off.
    m_doPopIn = doPopInBefore;
    for (size_t i = 0; i < std::size(HOOK_NAMES); ++i) {
        if (!luaTable.isTable())
            break;
        // Each hook is put back as it was and then read from the description by
        // evaluateLuaExpression.
        luaTable.rawSet(HOOK_NAMES[i], hooksBefore[i]);
        evaluateLuaExpression(description, HOOK_NAMES[i], luaTable);
    }

    if (description["doPopIn"].isTrue())
        m_doPopIn = true;
    const int32_t side = description.getFirstOf("tipSide").toEnumIndex(TIP_SIDE_NAMES);
    // An unknown or missing name gives a negative index and keeps the earlier side; "right" gives
    // 2.
    if (side >= 0)
        m_tipSide = side;
    const int32_t type = description.getFirstOf("tipType").toEnumIndex(TIP_TYPE_NAMES);
    if (type >= 0)
        m_tipType = type;
    description.readString("customTip", m_customTip);

    const LuaVar content = description["content"].toLuaVar();
    // A given content replaces the contents node: the old one is marked obsolete, and if the
    // factory makes nothing m_contents stays null and layout works from the label alone.
    if (content.isTrue()) {
        if (m_contents)
            m_contents->setObsolete(true);
        Application* app = Application::getInstance();
        ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
        m_contents = factory ? factory->create(content) : SmartPtr<GameNode>();
        if (m_contents)
            addChildRef(m_contents);
        else
            warn("its content description made nothing; the balloon has no contents");
    }

    utf8string textId;
    // Set again now that the message label exists; only a string textId counts.
    if (description["textId"].isString() && description.readString("textId", textId))
        setTextId(textId);
}

void BalloonDialog::setTextId(const utf8string& id)
{
    // An empty id changes nothing and logs nothing.
    if (id.empty())
        return;
    Application* app = Application::getInstance();
    const DataManager* texts = app ? app->getDataManager() : nullptr;
    utf8string key = id;
    const LuaVar choice = luaTable.isTable() ? luaTable.rawGet("choiceId") : LuaVar();
    // With a choiceId in the table and a selection recorded for it, the variant is tried first: id
    // "greet" with selection "red" looks for "greet_red" and falls back to "greet" when that text
    // is missing.
    if (choice.isString()) {
        if (Player* player = Level::getCurrentPlayer()) {
            const utf8string& selected = player->getUpgradeRecord(choice.toString()).selection;
            if (!selected.empty()) {
                key = id + "_" + selected;
                if (!texts || !texts->hasText(key))
                    key = id;
            }
        }
    }
    // A missing text is logged and the label keeps its old text.
    if (!texts || !texts->hasText(key)) {
        logf("This text id: \"%s\" is not a valid message.\n", key.c_str());
        return;
    }
    // During setup the label may not exist yet, so the missing-label warning is only given
    // afterwards.
    if (Label* label = findMessageLabel())
        label->setText(texts->getText(key));
    else if (!m_settingUp)
        warn("no label named \"message\" to take the text");
}

Label* BalloonDialog::findMessageLabel() const
{
    return findChild<Label>("message");
}

// ---- showing and hiding ---------------------------------------------------------------------------

void BalloonDialog::onShow()
{
    // Moving into the balloon layer must not let go of the last reference on the way.
    const SmartPtr<GameNode> self(this);
    // Without a level the balloon stays in its current parent.
    if (Level* level = Level::getLevelPtr()) {
        if (Layer* layer = level->getBalloonLayer())
            layer->addChild(this);
        else
            warn("the level has no balloon layer; the balloon stays where it is");
    }
    // The children take no input until the show ends.
    setChildrenInputActive(false);
    if (Label* label = findMessageLabel()) {
        // The max width is lowered to 1150 but never raised; rounding stays off while the pop
        // runs.
        label->setMaxWidth(std::min(label->getMaxWidth(), MAX_MESSAGE_WIDTH));
        label->setRoundPos(false);
    } else {
        warn("no label named \"message\"; the balloon is laid out around its contents alone");
    }
    // layout places the contents relative to this base each time, so repeated layouts do not push
    // them further down.
    m_contentsBaseY = m_contents ? m_contents->getY() : 0.0f;
    // A w0 of -1 lets the label's and the contents' widths decide.
    layout(-1.0f, false);
    resize();
    // A pop left from an earlier show or hide is cancelled first.
    dropPopModifier(true);
    if (m_doPopIn) {
        // The onShowEnd hook runs when the pop ends; without a pop it runs at once.
        m_popModifier = Effects::popDialogIn(self);
        attachHook("onShowEnd");
    } else {
        callHook("onShowEnd");
    }
    // The moment of showing, in the clock's milliseconds.
    shownAt = os::nowMs();
}

void BalloonDialog::onShowEnd()
{
    // A balloon on its way out takes no clicks, even when its pop-in hook comes late.
    if (!m_hiding)
        setChildrenInputActive(true);
    // The pop is over, so its modifier is let go and the label's position is rounded again.
    m_popModifier.reset();
    setMessageRoundPos(true);
}

void BalloonDialog::onHide(int32_t delay)
{
    // A second hide, for example during the pop-out, is ignored.
    if (m_hiding)
        return;
    m_hiding = true;
    setChildrenInputActive(false);
    setMessageRoundPos(false);
    dropPopModifier(true);
    if (m_doPopOut) {
        // The pop-out starts after delay; onHideEnd runs at its end, or at once without a pop-out.
        m_popModifier = Effects::popDialogOut(SmartPtr<GameNode>(this), delay);
        attachHook("onHideEnd");
    } else {
        callHook("onHideEnd");
    }
}

void BalloonDialog::onHideEnd()
{
    // Keeps the balloon alive through the owner's Lua call, which may drop its reference.
    const SmartPtr<GameNode> self(this);
    if (luaTable.isTable()) {
        const LuaVar owner = luaTable["owner"].toLuaVar();
        if (owner.isTrue()) {
            // The owner drops the balloon by its dialogId when it has removeMessageDialog; either
            // way the balloon is then marked obsolete.
            const LuaVar remove = owner["removeMessageDialog"].toLuaVar();
            if (remove.isTrue())
                remove.call(owner, luaTable["dialogId"].toLuaVar());
        }
    }
    setObsolete(true);
    m_popModifier.reset();
}

void BalloonDialog::callHook(const char* name)
{
    // The hook gets the balloon's table as its first argument.
    if (luaTable.isTable())
        luaTable[name].toLuaVar().call(luaTable);
}

void BalloonDialog::attachHook(const char* name)
{
    // Without a scene to pop in there is nothing to wait for.
    if (!m_popModifier || !luaTable.isTable()) {
        callHook(name);
        return;
    }
    // The hook's Lua function runs as a step at the pop's end.
    m_popModifier->atEnd(makeModifierLuaFunction(this, luaTable[name].toLuaVar()));
}

void BalloonDialog::dropPopModifier(bool cancel)
{
    // Cancelled only when asked; the reference goes in any case.
    if (m_popModifier && cancel)
        m_popModifier->setCancelled(true);
    m_popModifier.reset();
}

void BalloonDialog::setMessageRoundPos(bool on)
{
    if (Label* label = findMessageLabel())
        label->setRoundPos(on);
}

// ---- placement ------------------------------------------------------------------------------------

void BalloonDialog::placeAt(const Point_t<float>& relativePoint, const Point_t<float>& ownerScreenPoint)
{
    Point_t<float> p = ownerScreenPoint;
    // The owner's screen point is turned into the parent's coordinates, the space the balloon's
    // location lives in.
    if (GameNode* parent = getParent())
        p = parent->globalToLocal(p.x, p.y);
    Point_t<float> offset;
    if (luaTable.isTable()) {
        const LuaVar table = luaTable["offset"].toLuaVar();
        if (table.isTable())
            offset = luabind::point(table);
    }
    // Relative (10, -40), owner at (300.6, 500.2) in the parent and offset (0, 5) give the target
    // floor(310.6), floor(465.2) = (310, 465).
    m_targetPoint = {std::floor(relativePoint.x + p.x + offset.x), std::floor(relativePoint.y + p.y + offset.y)};
    // resize puts the tip on the target and fits the label before the bounds are checked.
    resize();
    if (!m_restrictScreenPosition)
        return;

    const Level* level = Level::getLevelPtr();
    // A level scale of 0 would divide by zero below.
    if (!level || level->getScale().x == 0.0f)
        return;
    const float left = getTopLeft().x;
    const float right = left + getBounds().width;
    // The left bound: with the level at x -100 and scale 1, minX is 96.
    const float minX = -(level->getX() + LEFT_ALLOWANCE) / level->getScale().x;
    float d = 0.0f;
    // A balloon crossing the left bound moves right, one crossing RIGHT_BOUND moves left; a left
    // edge of -30 with minX -4 gives d 26.
    if (left < minX)
        d = minX - left;
    else if (right > RIGHT_BOUND)
        d = RIGHT_BOUND - right;
    else
        return;
    setX(getX() + d);
    // The tip shifts back by the same amount so it stays over the target; m_tipShift adds up over
    // calls.
    m_tipShift += std::floor(-d);
    rebuildFrame();
}

void BalloonDialog::rebuildFrame()
{
    // Builds the frame for real with the current tip shift and takes the tip point as the pivot.
    buildFrame(this, m_framePieces, static_cast<int32_t>(std::ceil(m_minWidth)),
               static_cast<int32_t>(std::ceil(m_minHeight)), m_tipType, m_tipSide, false, nullptr, &m_tipPoint,
               static_cast<int32_t>(m_tipShift), utf8string());
    setPivot({AnchorPoint::EXPLICIT, m_tipPoint.x, m_tipPoint.y, true});
}

void BalloonDialog::positionAtTarget(float dx, float dy)
{
    const AnchorPoint& anchor = getAnchor();
    // Puts the tip point on the target, offset by dx and dy, floored to whole units.
    setLocation(std::floor(m_targetPoint.x + anchor.x - m_tipPoint.x + dx),
                std::floor(m_targetPoint.y + anchor.y - m_tipPoint.y + dy));
}

// ---- layout ---------------------------------------------------------------------------------------

void BalloonDialog::layout(float w0, bool measureOnly)
{
    Label* label = findMessageLabel();
    // The label's vertical scale; widths and heights measured on the label are scaled by it for
    // the frame.
    const float s = label ? label->getScale().y : 1.0f;
    const BoxF contentsBox = m_contents ? m_contents->getTreeBounds(false, this) : EMPTY_BOX;
    const float contentsWidth = contentsBox.right - contentsBox.left;
    const float contentsHeight = contentsBox.bottom - contentsBox.top;

    // The widest of label, contents and w0 decides; the label's max width is then set just above
    // it.
    const float w = std::max({label ? label->getBounds().width : 0.0f, contentsWidth, w0});
    if (label)
        label->setMaxWidth(w + WIDTH_ALLOWANCE);
    // w 500 at label scale 1 with side padding 30 gives a width of 560, and never more than 2048.
    m_minWidth = std::min(s * w + 2.0f * m_sidePadding, MAX_BALLOON_WIDTH);

    const LuaVar forcedHeight = luaTable.isTable() ? luaTable["forcedHeight"].toLuaVar() : LuaVar();
    // A numeric forcedHeight in the table sets the height and leaves label and contents where they
    // are.
    if (forcedHeight.isNumber()) {
        m_minHeight = forcedHeight.toFloat();
    } else {
        if (label)
            label->setY(m_topPadding);
        // Top padding 20, a label 60 high at scale 1 and contents 100 high from base 0: y is 80,
        // the overlap makes it 40, the contents go to 40 and the height is 40 + 100 + 20 = 160;
        // without contents it is 80 plus the bottom padding.
        float y = m_topPadding;
        const float h = label ? label->getBounds().height : 0.0f;
        if (h > 0.0f)
            y = label->getY() + h * s;
        if (contentsHeight > 0.0f)
            y -= CONTENTS_OVERLAP * s;
        const float contentsY = m_contentsBaseY + y;
        if (m_contents)
            m_contents->setY(contentsY);
        m_minHeight = contentsHeight > 0.0f ? contentsY + contentsHeight + ROOM_BELOW_CONTENTS : y + m_bottomPadding;
    }

    int32_t bodyHeight = 0;
    // bodyHeight receives the height the frame gets from buildFrame, with measureOnly passed on.
    buildFrame(this, m_framePieces, static_cast<int32_t>(std::ceil(m_minWidth)),
               static_cast<int32_t>(std::ceil(m_minHeight)), m_tipType, m_tipSide, measureOnly, &bodyHeight,
               &m_tipPoint, 0, utf8string());
    // Never negative: a body of 176 for a height of 160 leaves 16, and below both label and
    // contents move down 8.
    m_verticalSlack = std::max(static_cast<float>(bodyHeight) - m_minHeight, 0.0f);

    // The frame is made of whole tiles: what it has to spare goes half above the content.
    if (label)
        label->setY(std::floor(label->getY() + m_verticalSlack * 0.5f));
    if (m_contents)
        m_contents->setY(std::floor(m_contents->getY() + m_verticalSlack * 0.5f));
    setPivot({AnchorPoint::EXPLICIT, m_tipPoint.x, m_tipPoint.y, true});
}

void BalloonDialog::resize()
{
    positionAtTarget(0.0f, 0.0f);
    // A target still at (0, 0) counts as not placed yet, and nothing is fitted.
    if (m_targetPoint.x == 0.0f && m_targetPoint.y == 0.0f)
        return;

    // Measured upright, whatever the pop is doing to the balloon's height.
    const float scaleY = getScale().y;
    // RestoreScale's destructor puts the scale back on every return below.
    setScaleY(1.0f);
    struct RestoreScale {
        BalloonDialog* balloon;
        float scaleY;
        ~RestoreScale() { balloon->setScaleY(scaleY); }
    } restore{this, scaleY};

    // Floored screen top plus the 8-unit allowance; a negative value means the balloon reaches
    // above the screen.
    auto topEdge = [this]() { return std::floor(getScreenY() - getAnchor().y) + TOP_ALLOWANCE; };
    float top = topEdge();
    bool off = m_restrictScreenPosition && top < 0.0f;
    // Nothing to fit when the balloon is on screen and no line limit (1 or more) is set.
    if (!off && m_maxLineCount < 1)
        return;
    Label* label = findMessageLabel();
    if (!label) {
        warn("no label named \"message\" to fit");
        // Without a label the balloon can only be pushed down onto the screen.
        if (off)
            positionAtTarget(0.0f, -top);
        return;
    }
    int32_t n = label->getLineCount();
    // Widening is only tried when the balloon is off screen with several lines or has more lines
    // than maxLineCount; otherwise it is at most pushed down.
    if (!((off && n > 1) || n > m_maxLineCount)) {
        if (off)
            positionAtTarget(0.0f, -top);
        return;
    }

    // Starts from the wider of the script's default width and the label's current width.
    float w = std::max(defaultMessageBalloonWidth(), label->getBounds().width);
    float bestWidth = 0.0f;
    int32_t bestLines = -1;
    // The label can never get below these lines, so reaching them ends the search.
    const int32_t leastLines = fewestLines(*label);
    for (int32_t pass = 0;; ++pass) {
        top = topEdge();
        off = m_restrictScreenPosition && top < 0.0f;
        n = label->getLineCount();
        if (!off && n <= m_maxLineCount) {
            // Fits: the current width is laid out for real and the balloon stays at its target.
            layout(w, false);
            return;
        }
        if (n <= 1) {
            // A single line off screen: widening cannot help, so the balloon moves down by the
            // overshoot.
            positionAtTarget(0.0f, -top);
            layout(w, false);
            return;
        }
        // The first width reaching the fewest lines is kept; a later width with as many lines does
        // not replace it.
        if (bestLines == -1 || bestLines > n) {
            bestLines = n;
            bestWidth = w;
        }
        // Past the width bound, or once widening can take no more lines away (forced breaks, a label
        // scaled to nothing), the width with the fewest lines is as good as it gets.
        if (label->getScale().x * w > WIDTH_BOUND || pass >= MAX_WIDENING_PASSES || n <= leastLines) {
            // At label scale 1 starting from 1000, the bound ends the search after 81 widenings at
            // 1810, unless MAX_WIDENING_PASSES or leastLines stops it sooner; the best width is
            // laid out for real and the balloon moved down by this pass's overshoot.
            label->setMaxWidth(bestWidth);
            w = bestWidth;
            positionAtTarget(0.0f, -top);
            layout(bestWidth, false);
            return;
        }
        w += WIDENING_STEP;
        // A measuring layout, then the balloon is placed again so the next pass reads its new top
        // and line count.
        layout(w, true);
        positionAtTarget(0.0f, 0.0f);
    }
}
