/*
 * Runs the tip bubble from setup to hiding. The opener calls setup (also reached through
 * loadDescription), fills the text with updateLayout, names subjects or a linked node, and places
 * the bubble with setupBorder. onShown then pauses the current level once and keeps a weak
 * reference to it in m_pausedLevel. onHide, or failing that the destructor, gives that pause back.
 * Each mouse message first goes through forwardToSubjects, which decides whether the bubble keeps
 * it, and then closesOnClickAt, which decides whether it closes. tick counts the grace time, which
 * gates both the OK button and presses on the bubble.
 */
#include "game/dialogs/DialogHint.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/app/PlatformUtils.h"
#include "engine/app/PlayerManager.h"
#include "engine/render/DialogPainter.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/level/Level.h"
#include "game/objects/Object.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"

#include <algorithm>

using namespace NX2;

namespace {

// Played by close when no level is paused, otherwise by onHide, so each close plays it once.
constexpr const char* CLOSE_SOUND = "SOUND_HINT_CLOSE:sound";
// Far outside everything: the level forgets what the mouse was over.
constexpr float kNowhere = 99999.0f;

// Indexed by the resolved corner 0 to 3. painterEntry is the slot in the painter's image list that
// gets the arrow image.
struct ArrowCorner {
    const char* image;
    int painterEntry;
};
const ArrowCorner kCorners[4] = {
    {"BORDER_HINT_TOP_LEFT_ARROW", AbstractPainter::TOP_LEFT},
    {"BORDER_HINT_TOP_RIGHT_ARROW", AbstractPainter::TOP_RIGHT},
    {"BORDER_HINT_BOT_LEFT_ARROW", AbstractPainter::BOTTOM_LEFT},
    {"BORDER_HINT_BOT_RIGHT_ARROW", AbstractPainter::BOTTOM_RIGHT},
};

// Reads the "x" and "y" keys, falling back to array positions 1 and 2, and 0 when neither is a
// number. For example, {3, y = 5} gives (3, 5), and anything that is not a table gives (0, 0).
PointF readVector(const LuaVar& value)
{
    PointF point{0.0f, 0.0f};
    if (!value.isTable())
        return point;
    const auto component = [&value](const char* name, int position) {
        const LuaVar byName = value[name].toLuaVar();
        const LuaVar chosen = byName.isNumber() ? byName : value[position].toLuaVar();
        return chosen.isNumber() ? chosen.toFloat() : 0.0f;
    };
    point.x = component("x", 1);
    point.y = component("y", 2);
    return point;
}

// The screen's size in game units: the game window's, else the size a window starts with.
PointF screenUnits()
{
    Application* app = Application::getInstance();
    const GameWindow* window = app ? app->getGameWindow() : nullptr;
    return window ? PointF{window->getUnitWidth(), window->getUnitHeight()} : PointF{1024.0f, 768.0f};
}

// Corners 4 to 8 become 0 to 3 by where the point lies on the screen.
int resolveCorner(int corner, float px, float py, PointF screen)
{
    // Corners 0 to 3, 9 and any other value pass through unchanged.
    if (corner < 4 || corner > 8)
        return corner;
    // Corner 6 forces top and 7 forces bottom. Corner 4 forces left and 5 forces right. The other
    // half of each choice, and both halves for 8, come from the screen's halves. For example,
    // corner 8 at (800, 100) on a 1024 by 768 screen is top and right, giving 1.
    const bool top = corner == 6 || (corner != 7 && py < screen.y * 0.5f);
    const bool left = corner == 4 || (corner != 5 && px < screen.x * 0.5f);
    return (top ? 0 : 2) + (left ? 0 : 1);
}

} // namespace

DialogHint::DialogHint() : m_cursorRequest(this, 1) {}

DialogHint::~DialogHint()
{
    // Withdrawn before anything else, so nothing still holds the request of a bubble being
    // destroyed.
    m_cursorRequest.setRegistered(false);
    // A bubble that never left its scene by a hide still gives its pause back.
    if (const SmartPtr<GameNode> level = m_pausedLevel.lock())
        static_cast<Level*>(level.get())->decPaused();
}

void DialogHint::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogHint", "CorDialog", &CorDialog::registerClass, nullptr);
}

// ---- description and filling -------------------------------------------------------------------

void DialogHint::setup(const LuaVar& description)
{
    CorDialog::setup(description);
    if (description.isTable()) {
        m_arrowOffset = readVector(description["arrowOffset"].toLuaVar());
        // The border's images are read back from the bubble's own table at every placement.
        const LuaVar painter = description["painter"].toLuaVar();
        // rawGet skips metatables. A painter the bubble's own table already has wins over the
        // description's.
        if (painter.isTable() && luaTable.isTable() && !luaTable.rawGet("painter").isTable())
            luaTable["painter"] = painter;
    }
    m_textLabel = findChild<Label>("TIP_TEXT");
    m_headerLabel = findChild<Label>("TIP_HEADER");
    m_okButton = findChild<Button>("button_ok");
    // A missing child is only logged. Its pointer stays null, and every later use checks for that.
    for (const char* name : {"TIP_TEXT", "TIP_HEADER", "button_ok"})
        if (!findChild(name, true))
            log(utf8string("Tip bubble: the layout has no \"") + name + "\"\n");
    bindButton("button_ok", &DialogHint::close);
    // The header, the text and OK all stand at the bubble's horizontal middle.
    const float middle = getSize().x * 0.5f;
    if (m_headerLabel)
        m_headerLabel->setX(middle);
    if (m_textLabel)
        m_textLabel->setX(middle);
    if (m_okButton) {
        m_okButton->setX(middle);
        // Stored with m_baseHeight so updateLayout can keep OK's distance from the bottom edge,
        // which is m_baseHeight minus m_buttonY.
        m_buttonY = m_okButton->getY();
    }
    // The layout's own height. updateLayout adds the text's height to it. For example, with a base
    // of 200, OK at 160 and a text 50 high at scale 1, the bubble becomes 250 high with OK at 210.
    m_baseHeight = getSize().y;
    // The base's show and hide sounds are off because the bubble plays CLOSE_SOUND itself.
    setPlayShowHideSound(false);
    setDoDarkenBackground(false);
}

void DialogHint::updateLayout(const utf8string& text)
{
    if (!m_textLabel)
        return;
    m_textLabel->setText(text);
    // The label's height counts at its vertical scale.
    const float height = m_baseHeight + m_textLabel->getSize().y * m_textLabel->getScale().y;
    setHeight(height);
    if (m_okButton)
        m_okButton->setY(height - (m_baseHeight - m_buttonY));
}

void DialogHint::setWidth(float width)
{
    CorDialog::setWidth(width);
    // A zero, negative or NaN width changes nothing beyond the base.
    if (!(width > 0.0f))
        return;
    const float middle = width * 0.5f;
    if (m_headerLabel)
        m_headerLabel->setX(middle);
    if (m_textLabel) {
        m_textLabel->setX(middle);
        // The text wraps 200 units in from each side. Setting the same text again makes the height
        // follow the new wrapping.
        m_textLabel->setMaxWidth(width - 400.0f);
        updateLayout(m_textLabel->getText());
    }
    if (m_okButton)
        m_okButton->setX(middle);
}

void DialogHint::setSubjects(const std::vector<WeakRef<GameNode>>& subjects)
{
    m_subjects = subjects;
    Level* level = Level::getLevelPtr();
    if (!level || !level->getSelectedObject())
        return;
    bool selected = false;
    const GameNode* chosen = level->getSelectedObject();
    // Deselects only when the level's selected object is one of the live subjects.
    forEachLiveSubject([&](GameNode& subject) { selected = selected || &subject == chosen; });
    if (selected)
        level->cancelSelectedObject();
}

void DialogHint::setLinkedNode(GameNode* node)
{
    m_linkedNode = node ? node->getWeakRef() : WeakRef<GameNode>();
}

template <typename F>
void DialogHint::forEachLiveSubject(F visit) const
{
    // Dead references are skipped. The locked pointer keeps each node alive while it is visited.
    for (const WeakRef<GameNode>& subject : m_subjects)
        if (const SmartPtr<GameNode> alive = subject.lock())
            visit(*alive);
}

// ---- placement ---------------------------------------------------------------------------------

void DialogHint::loadPainterImages()
{
    // Without a painter nothing happens.
    const std::shared_ptr<AbstractPainter>& painter = getPainter();
    if (!painter)
        return;
    const LuaVar description = luaTable.isTable() ? luaTable["painter"].toLuaVar() : LuaVar();
    const LuaVar images = description.isTable() ? description["images"].toLuaVar() : LuaVar();
    if (images.isTable()) {
        std::vector<utf8string>& names = painter->getImageNames();
        // Reads images[1], images[2] and so on until the first nil. Entries that are neither
        // strings nor numbers become empty names. The list grows to fit, and slots past the
        // description's list keep their names.
        for (int i = 1;; ++i) {
            const LuaVar name = images[i].toLuaVar();
            if (name.isNil())
                break;
            const utf8string text = name.isString() || name.isNumber() ? name.toString() : utf8string();
            if (names.size() < static_cast<size_t>(i))
                names.resize(static_cast<size_t>(i));
            names[static_cast<size_t>(i - 1)] = text;
        }
        // Marked unloaded and dirty so loadImages reads the new names instead of keeping the old
        // images.
        painter->setImagesLoaded(false);
        painter->setDirty(true);
    }
    painter->loadImages();
}

void DialogHint::setupBorder(int corner, GameNode* parent, float x, float y)
{
    // Restores the description's images first, so a slot the description lists loses an arrow set
    // by an earlier placement.
    loadPainterImages();
    // The location is left as it was.
    if (corner == CENTRED || !parent) {
        setAutoCenter(true);
        return;
    }
    float sx = 1.0f, sy = 1.0f;
    // Multiplies the scales of the Sprite ancestors from the parent upwards, stopping at the root
    // or at this bubble. For example, a parent at 2 under one at 0.5 gives 1.
    for (GameNode* node = parent; node && node != this; node = node->getParent()) {
        if (const auto* sprite = dynamic_cast<const Sprite*>(node)) {
            sx *= sprite->getScale().x;
            sy *= sprite->getScale().y;
        }
    }
    // Unscaled on the screen below a scaled parent.
    setScale(PointF{1.0f / sx, 1.0f / sy});
    const PointF screen = screenUnits();
    const float w = getScale().x * getSize().x;
    const float h = getScale().y * getSize().y;
    const PointF origin = parent->getScreenLocation();
    const float px = origin.x + x, py = origin.y + y;
    // The arrow tip lies this far in from the bubble's arrow corner, scaled like the parent.
    const float ox = m_arrowOffset.x * sx, oy = m_arrowOffset.y * sy;

    const int chosen = resolveCorner(corner, px, py, screen);
    bool fits = false;
    float bx = 0.0f, by = 0.0f;
    // Each case puts the chosen corner's tip on the point and tests only the edges the bubble
    // reaches towards. For example, in case 0 with px 900, ox 20 and w 200, the right edge falls
    // at 1080, past a 1024-wide screen, so the bubble is centred.
    switch (chosen) {
    case 0:
        fits = px - ox + w <= screen.x && py - oy + h <= screen.y;
        bx = px - ox, by = py - oy;
        break;
    case 1:
        fits = px - (w - ox) >= 0.0f && py - oy + h <= screen.y;
        bx = px - w + ox, by = py - oy;
        break;
    case 2:
        fits = px - ox + w <= screen.x && py - (h - oy) >= 0.0f;
        bx = px - ox, by = py - h + oy;
        break;
    case 3:
        fits = px - (w - ox) >= 0.0f && py - (h - oy) >= 0.0f;
        bx = px - w + ox, by = py - h + oy;
        break;
    // Any other corner value leaves fits false, so the bubble is centred.
    default:
        break;
    }
    if (!fits) {
        setAutoCenter(true);
        return;
    }
    // The arrow image goes into the resolved corner's painter slot, growing the list when it is
    // short, and then the painter reloads.
    if (const std::shared_ptr<AbstractPainter>& painter = getPainter()) {
        std::vector<utf8string>& names = painter->getImageNames();
        const ArrowCorner& arrow = kCorners[chosen];
        if (names.size() <= static_cast<size_t>(arrow.painterEntry))
            names.resize(static_cast<size_t>(arrow.painterEntry) + 1);
        names[static_cast<size_t>(arrow.painterEntry)] = arrow.image;
        painter->setImagesLoaded(false);
        painter->setDirty(true);
        painter->loadImages();
    }
    // Converts the screen position back into the parent's coordinates.
    setLocation(bx - origin.x, by - origin.y);
}

NX2::PointF DialogHint::getScreenUnits()
{
    return screenUnits();
}

// ---- input -------------------------------------------------------------------------------------

bool DialogHint::isInside(float x, float y) const
{
    // The bubble's own rectangle counts only when it has a positive size.
    if ((m_flags & QUAD_INSIDE) && getSize().x > 0.0f && getSize().y > 0.0f && CorDialog::isInside(x, y))
        return true;
    // When the rectangle misses, subjects decide only under SUBJECTS_INSIDE.
    if (m_flags & SUBJECTS_INSIDE) {
        bool inside = false;
        forEachLiveSubject([&](GameNode& subject) { inside = inside || subject.isInside(x, y); });
        return inside;
    }
    return false;
}

bool DialogHint::forwardToSubjects(MouseMessageData* mouse)
{
    // Without CAPTURE_MOUSE, or with no message, the bubble keeps nothing.
    if (!(m_flags & CAPTURE_MOUSE) || !mouse)
        return false;
    // A linked node replaces the subjects. It alone hears the move, and the bubble keeps the
    // message unless the pointer is over that node.
    if (const SmartPtr<GameNode> linked = m_linkedNode.lock()) {
        if (auto* listener = dynamic_cast<iInputListener*>(linked.get()))
            listener->onMouseMoved(mouse);
        return !linked->isInside(mouse->x, mouse->y);
    }
    // Without PASS_OVER_SUBJECTS the bubble keeps every message.
    if (!(m_flags & PASS_OVER_SUBJECTS))
        return true;
    bool overSubject = false;
    // Every subject hears the move, so each keeps its own hover state.
    std::vector<SmartPtr<GameNode>> alive;
    // Holds strong references before calling listeners, so a listener that drops a subject cannot
    // destroy it mid-loop.
    forEachLiveSubject([&](GameNode& subject) { alive.emplace_back(&subject); });
    for (const SmartPtr<GameNode>& subject : alive) {
        if (auto* listener = dynamic_cast<iInputListener*>(subject.get()))
            listener->onMouseMoved(mouse);
        // isInside runs for every subject, not only until the first hit.
        overSubject = subject->isInside(mouse->x, mouse->y) || overSubject;
    }
    return !overSubject;
}

bool DialogHint::closesOnClickAt(float x, float y) const
{
    // The checks run from the broadest flag down. A linked node, when set, replaces the subjects
    // for CLOSE_ON_CLICK_SUBJECT.
    if (m_flags & CLOSE_ON_CLICK_ANYWHERE)
        return true;
    if ((m_flags & CLOSE_ON_CLICK_INSIDE) && isInside(x, y))
        return true;
    if (!(m_flags & CLOSE_ON_CLICK_SUBJECT))
        return false;
    if (const SmartPtr<GameNode> linked = m_linkedNode.lock())
        return linked->isInside(x, y);
    bool onSubject = false;
    forEachLiveSubject([&](GameNode& subject) { onSubject = onSubject || subject.isInside(x, y); });
    return onSubject;
}

bool DialogHint::onMouseMoved(MouseMessageData* mouse)
{
    // Holds the bubble for the whole call, since forwarding or closing can take it out of its
    // scene.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    const bool kept = forwardToSubjects(mouse);
    if (mouse)
        m_cursorRequest.setRegistered(closesOnClickAt(mouse->x, mouse->y));
    // A kept move reaches the level as a move at kNowhere, so the level's hover clears.
    if (kept)
        if (Level* level = Level::getLevelPtr()) {
            MouseMessageData away;
            away.x = kNowhere;
            away.y = kNowhere;
            level->onMouseMoved(&away);
        }
    return kept;
}

bool DialogHint::takesClicks() const
{
    return m_shownMs >= CLICK_GRACE_MS && isSelfInputActive() && isChildrenInputActive();
}

void DialogHint::updateOkInput()
{
    if (m_okButton)
        m_okButton->setSelfInputActive(m_shownMs >= CLICK_GRACE_MS);
}

bool DialogHint::onMouseLeftDown(MouseMessageData* mouse)
{
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    if (m_shownMs < CLICK_GRACE_MS) {
        // Too soon to have been aimed at the bubble: it goes on to what lies behind.
        m_pressTaken = false;
        m_cursorRequest.setRegistered(false);
        return false;
    }
    // Only a taken press lets its release close the bubble.
    m_pressTaken = true;
    const bool kept = forwardToSubjects(mouse);
    if (mouse)
        m_cursorRequest.setRegistered(closesOnClickAt(mouse->x, mouse->y));
    return kept;
}

bool DialogHint::onMouseLeftUp(MouseMessageData* mouse)
{
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    // The end of a click the bubble did not take (pressed before it showed or too soon after):
    // it reaches what it was pressed on, and the bubble stays.
    if (!m_pressTaken) {
        m_cursorRequest.setRegistered(false);
        return false;
    }
    m_pressTaken = false;
    const bool kept = forwardToSubjects(mouse);
    // Closing happens on the release of a taken press, never on the press.
    if (mouse && closesOnClickAt(mouse->x, mouse->y))
        close();
    m_cursorRequest.setRegistered(false);
    return kept;
}

void DialogHint::onInputLost()
{
    m_pressTaken = false;
    m_cursorRequest.setRegistered(false);
    // Qualified on purpose: resetInputState is overridden to call this method, so an unqualified
    // call would recurse.
    CorDialog::resetInputState();
}

// ---- life --------------------------------------------------------------------------------------

void DialogHint::tick(int ms)
{
    CorDialog::tick(ms);
    // Zero or negative frame times are ignored, and the count stops at CLICK_GRACE_MS. For
    // example, 250 plus 100 gives 300.
    if (ms > 0 && m_shownMs < CLICK_GRACE_MS)
        m_shownMs = std::min(CLICK_GRACE_MS, m_shownMs + ms);
    updateOkInput();
    Application* app = Application::getInstance();
    // Checked every frame, not only on moves, so the request follows the grace time and flag
    // changes while the mouse is still.
    const PointF mouse = getCursorPosition(app ? app->getGameWindow() : nullptr);
    m_cursorRequest.setRegistered(closesOnClickAt(mouse.x, mouse.y));
    if (!(m_flags & TICK_SUBJECTS))
        return;
    // The level is paused while the bubble shows; its subjects keep moving.
    std::vector<SmartPtr<GameNode>> alive;
    forEachLiveSubject([&](GameNode& subject) { alive.emplace_back(&subject); });
    for (const SmartPtr<GameNode>& subject : alive)
        subject->update(ms);
}

void DialogHint::onShown()
{
    CorDialog::onShown();
    // Every show starts a new grace time.
    m_shownMs = 0;
    m_pressTaken = false;
    updateOkInput();
    if (m_okButton)
        m_okButton->setVisible((m_flags & SHOW_BUTTON) != 0);
    // The id is marked when the bubble shows but is saved only by close.
    if (CorPlayer* player = CorApp::getCurrentPlayer())
        player->setNeverShowHint(m_hintId);
    else
        log("Tip bubble \"" + m_hintId + "\": no current player to remember it for\n");
    // A live pause already held is not taken twice.
    if (Level* level = Level::getLevelPtr(); level && !m_pausedLevel.lock()) {
        level->incPaused();
        m_pausedLevel = level->getWeakRef();
    }
    fadeIn();
}

void DialogHint::close()
{
    if (CorPlayer* player = CorApp::getCurrentPlayer()) {
        player->setNeverShowHint(m_hintId);
        Application* app = Application::getInstance();
        if (PlayerManager* players = app ? app->getPlayerManager() : nullptr)
            players->save();
    } else {
        log("Tip bubble \"" + m_hintId + "\": no current player to remember it for\n");
    }
    // Inside a level the sound waits for the bubble to go.
    if (!m_pausedLevel.lock())
        playSound(CLOSE_SOUND);
    CorDialog::close();
}

void DialogHint::onHide()
{
    CorDialog::onHide();
    if (m_pausedLevel.lock())
        playSound(CLOSE_SOUND);
    releasePause();
}

void DialogHint::releasePause()
{
    const SmartPtr<GameNode> level = m_pausedLevel.lock();
    // Cleared before the decrement, so a later call from onHide or the destructor finds nothing to
    // give back.
    m_pausedLevel = WeakRef<GameNode>();
    if (level)
        static_cast<Level*>(level.get())->decPaused();
}
