/*
 * Queues tip bubbles and hint arrows for the current player and shows them from the per-frame
 * tick. Scripts call placeDialog, and game code calls addHintDialog, to queue a bubble description
 * keyed by its id. requestHintArrow records or refreshes an arrow description carrying an
 * importance and a wait. Each tick, when the level allows hints, it runs the tutorials and then
 * opens the front queued bubble once nothing stands over the level. Failing that, it picks the
 * most important ready arrow, keeps or builds its sprite, and shrinks the other arrows away.
 * hideArrowsExcept drops every arrow description whose active flag clearActive has cleared and
 * nothing has set again.
 */
#include "game/feedback/Hints.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/app/GameSettings.h"
#include "engine/app/InputHandler.h"
#include "engine/app/Log.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Scene.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DialogHint.h"
#include "game/feedback/Effects.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/objects/SpriteExt.h"
#include "game/progress/Player.h"
#include "game/shell/SceneGame.h"
#include "game/shift/CorLevel.h"

#include <algorithm>
#include <cmath>

using namespace NX2;

namespace {

constexpr const char* OPEN_SOUND = "SOUND_HINT_OPEN:sound";
// Base animation of the arrow sprite; createHintArrow plays its HOR or VER section depending on
// the direction.
constexpr const char* ARROW_ANIMATION = "HINT_ARROW";
constexpr int32_t ARROW_FRAME_TIME = 100;
// A tip that opened between the press and the release of a click would take the release (the
// bubble holds the mouse, the level pauses) and the click would be lost: a queued tip waits for the
// release, but no longer than this, in case the release never reaches the window.
constexpr int32_t HELD_PRESS_WAIT_MS = 2000;
// requestHintArrow uses the index found here as the direction itself, so this order has to follow
// the ARROW_ values. The null ends the list.
const char* const DIRECTION_NAMES[] = {"up", "down", "left", "right", nullptr};

// Whether a tip bubble or one of the cards that open and close a shift (the episode's title, the
// diner opening or closing) stands over the level: the next tip waits for it to go rather than open
// behind or over it.
bool somethingStandsOverLevel()
{
    // With no current scene nothing can cover the level, so the queue is free to open.
    const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
    if (!scene)
        return false;
    // The cards are found by dialog name. Any open DialogHint counts too, so at most one queued
    // bubble is opened at a time.
    for (const char* card : {"episode", "shift_start", "shift_close"})
        if (scene->hasDialog(card))
            return true;
    for (const SmartPtr<Dialog>& dialog : scene->getDialogs())
        if (dynamic_cast<const DialogHint*>(dialog.get()))
            return true;
    return false;
}

// Whether the node lies in the current level's tree.
bool isWithinLevel(const GameNode* node)
{
    const Level* level = Level::getLevelPtr();
    // Walks up the parent chain until it meets the level. A null node or no level gives false.
    for (; node && level; node = node->getParent())
        if (node == level)
            return true;
    return false;
}

// Where a node's picture is drawn, in the scene's units; empty for what draws no picture.
Rectangle_t<float> drawnArea(const GameNode* node)
{
    const auto* sprite = dynamic_cast<const Sprite*>(node);
    // A non-Sprite or invisible node yields an empty rectangle, and overlaps never counts an empty
    // rectangle as touching anything.
    if (!sprite || !sprite->isVisible())
        return {};
    const PointF size = sprite->getSize();
    const PointF a = sprite->toGlobal(0.0f, 0.0f);
    const PointF b = sprite->toGlobal(size.x, size.y);
    // Both corners are mapped to scene units and then ordered, so flips or negative scales still
    // give a positive size. Example: a=(50,40) and b=(10,90) give {10,40,40,50}.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

bool overlaps(const Rectangle_t<float>& a, const Rectangle_t<float>& b)
{
    // The inequalities are strict, so rectangles that only share an edge do not overlap.
    return a.width > 0.0f && a.height > 0.0f && b.width > 0.0f && b.height > 0.0f && a.x < b.x + b.width &&
           b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Where a bubble whose tip names things besides its target stands: beside the target's point, at
// the first corner that fits on the screen and covers none of them; where no corner does (a tall
// bubble on a wide screen), without its arrow at the place on the screen nearest to the point that
// leaves them and the target in view. When no place does, it keeps the place it was given.
void standClearOf(DialogHint& hint, const HintDialogDescription& description, GameNode* parent, PointF at)
{
    std::vector<Rectangle_t<float>> named;
    // Nodes that have died are skipped.
    for (const WeakRef<GameNode>& node : description.clearOf)
        if (const SmartPtr<GameNode> alive = node.lock())
            named.push_back(drawnArea(alive.get()));
    // Measures the bubble wherever the last setupBorder or setLocation left it, so each test
    // checks the place just tried.
    const auto coversAny = [&hint](const std::vector<Rectangle_t<float>>& areas) {
        const Rectangle_t<float> bubble = drawnArea(&hint);
        return std::any_of(areas.begin(), areas.end(), [&](const Rectangle_t<float>& area) { return overlaps(bubble, area); });
    };
    const bool centred = hint.isAutoCenter();
    // Returns early when nothing is named, or when a bubble placed beside its point is already
    // clear. A centred bubble always goes on to be moved near the point.
    if (named.empty() || (!centred && !coversAny(named)))
        return;
    if (!centred) {
        // A corner is accepted only if setupBorder left the bubble not centred (so it fit) and it
        // covers none of the named areas.
        for (int corner = 0; corner < 4; ++corner) {
            hint.setAutoCenter(false);
            hint.setupBorder(corner, parent, at.x, at.y);
            if (!hint.isAutoCenter() && !coversAny(named))
                return;
        }
    }
    // From here on, the target itself must also stay uncovered.
    if (const SmartPtr<GameNode> target = description.target.lock())
        named.push_back(drawnArea(target.get()));
    const PointF point = parent->toGlobal(at.x, at.y);
    const PointF keep = hint.getLocation();
    // The parent and location are remembered so the bubble can be put back when no place is clear.
    GameNode* const before = hint.getParent();
    // Scaled as beside the point, the border without its arrow.
    hint.setupBorder(0, parent, at.x, at.y);
    hint.loadPainterImages();
    // The bubble must sit under parent before parent->toLocal positions and drawnArea measurements
    // match.
    if (before != parent)
        GameTree::addChild(parent, &hint);
    const PointF screen = hint.getScreenUnits();
    const Rectangle_t<float> own = drawnArea(&hint);
    float bestDistance = -1.0f;
    PointF best;
    // Tries nine places: the left, centre or right of the screen, crossed with its top, middle or
    // bottom. Example: on a 1024x768 screen a 300x200 bubble tries x in {0,362,724} and y in
    // {0,284,568}.
    for (const float x : {0.0f, (screen.x - own.width) * 0.5f, screen.x - own.width})
        for (const float y : {0.0f, (screen.y - own.height) * 0.5f, screen.y - own.height}) {
            const PointF local = parent->toLocal(x, y);
            hint.setLocation(local.x, local.y);
            if (coversAny(named))
                continue;
            // Compares the squared distance from the bubble's centre to the target point. Because
            // the comparison is strict, a tie keeps the place found first.
            const float dx = x + own.width * 0.5f - point.x, dy = y + own.height * 0.5f - point.y;
            if (bestDistance < 0.0f || dx * dx + dy * dy < bestDistance) {
                bestDistance = dx * dx + dy * dy;
                best = {x, y};
            }
        }
    // bestDistance stays at -1 only when every place covered something.
    if (bestDistance >= 0.0f) {
        hint.setAutoCenter(false);
        const PointF place = parent->toLocal(best.x, best.y);
        hint.setLocation(place.x, place.y);
        return;
    }
    // Nowhere clear: as it was.
    if (centred) {
        hint.setAutoCenter(true);
        if (before && before != parent)
            GameTree::addChild(before, &hint);
        hint.setLocation(keep.x, keep.y);
        return;
    }
    // A bubble that came in beside its point returns to the corner the description asked for.
    hint.setAutoCenter(false);
    hint.setupBorder(description.corner, parent, at.x, at.y);
}

GameNode* nodeOf(const LuaVar& value)
{
    // Accepts a table or light userdata whose linked object is a GameNode; anything else gives
    // null.
    if (!value.isTable() && !value.isLightUserdata())
        return nullptr;
    return dynamic_cast<GameNode*>(LuaObject::fromLink(value.getCppPointer()));
}

float levelScaleX()
{
    const Level* level = Level::getLevelPtr();
    const float scale = level ? level->getScale().x : 1.0f;
    // Falls back to 1 when there is no level or the scale is zero, so createHintArrow never
    // divides by zero.
    return scale != 0.0f ? scale : 1.0f;
}

PointF quadSize(GameNode* node)
{
    // Uses the bounds size of a Sprite; any other node counts as zero-sized.
    const auto* sprite = dynamic_cast<Sprite*>(node);
    if (!sprite)
        return {0.0f, 0.0f};
    const Rectangle_t<float> bounds = sprite->getBounds();
    return {bounds.width, bounds.height};
}

PointF arrowOffsetFor(int32_t direction, GameNode* subject)
{
    // Returns the point, relative to the subject's location, where the arrow is placed. Up uses
    // the bottom centre, left the right middle, and right the left middle.
    const PointF size = quadSize(subject);
    switch (direction) {
    case Hints::ARROW_UP:
        return {size.x / 2.0f, size.y};
    case Hints::ARROW_DOWN: {
        float y = 0.0f;
        if (const auto* sprite = dynamic_cast<SpriteExt*>(subject)) {
            const SmartPtr<SpriteExt>& overhead = sprite->getOverhead();
            const float height = overhead ? quadSize(overhead.get()).y : 0.0f;
            // Down uses the top centre, lifted above a visible overhead taller than 20. Example: a
            // 50-high overhead gives y = 20 - 50 = -30.
            if (overhead && overhead->isVisible() && height > 20.0f)
                y = 20.0f - height;
        }
        return {size.x / 2.0f, y};
    }
    case Hints::ARROW_LEFT:
        return {size.x, size.y / 2.0f};
    case Hints::ARROW_RIGHT:
        return {0.0f, size.y / 2.0f};
    default:
        // An automatic direction uses the SpriteExt's own hint point, or else the centre.
        if (const auto* sprite = dynamic_cast<SpriteExt*>(subject))
            return sprite->getHintArrowPosition();
        return {size.x / 2.0f, size.y / 2.0f};
    }
}

} // namespace

Hints::Hints()
{
    setLuaClass("Hints");
}

Hints::~Hints() = default;

// ---- registration and setup ---------------------------------------------------------------------

void Hints::registerClass(LuaState* state)
{
    // Registers Hints in Lua as a subclass of GameNode, with the methods that exportToLua adds.
    registerLuaClass(state, "Hints", "GameNode", &GameNode::registerClass, &Hints::exportToLua);
}

void Hints::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.method("placeDialog", [](Hints* h, LuaVar description) { return h->placeDialog(description); });
    binder.method("successfulSequence", [](Hints* h, utf8string id) { h->successfulSequence(id); });
}

void Hints::setup(const LuaVar& description)
{
    GameNode::setup(description);
    // Reads the default arrow wait from the Lua globals. If it is missing or not a number, the
    // wait is 0.
    const LuaVar wait = luaTable.isTable() ? luaTable.getGlobals()["DEFAULT_HINT_ARROW_WAIT_DURATION"].toLuaVar() : LuaVar();
    m_defaultArrowWait = wait.isNumber() ? numberToInt(wait.toNumber()) : 0;
}

// ---- hint dialogs ---------------------------------------------------------------------------------

bool Hints::mayShowHint(const utf8string& id)
{
    const Player* player = Level::getCurrentPlayer();
    // With no current player, no tip may show.
    return player && player->mayShowHint(id);
}

bool Hints::addHintDialog(const utf8string& id, const std::vector<WeakRef<GameNode>>& subjects, GameNode* target,
                          int32_t flags, int32_t corner, PointF position, GameNode* linkedNode)
{
    const Player* player = Level::getCurrentPlayer();
    if (!player) {
        NX2::logf("Hints: no current player; the hint \"%s\" is not queued\n", id.c_str());
        return false;
    }
    if (!player->mayShowHint(id))
        return false;
    // Keeps one entry per id. Queuing an id again overwrites the earlier entry in place, so it
    // keeps its turn in the queue.
    auto found = std::find_if(m_pendingDialogs.begin(), m_pendingDialogs.end(),
                              [&](const HintDialogDescription& d) { return d.id == id; });
    HintDialogDescription& entry = found != m_pendingDialogs.end() ? *found : m_pendingDialogs.emplace_back();
    entry.id = id;
    entry.subjects = subjects;
    entry.target.reset(target);
    entry.flags = flags;
    entry.corner = corner;
    entry.position = position;
    entry.linkedNode.reset(linkedNode);
    // clearOf is emptied here; placeDialog fills it again after queuing.
    entry.clearOf.clear();
    return true;
}

bool Hints::addHintDialog(const utf8string& id, GameNode* node, int32_t flags, int32_t corner, PointF position,
                          GameNode* linkedNode)
{
    // The single node serves as both the only subject and the target.
    return addHintDialog(id, {WeakRef<GameNode>(node)}, node, flags, corner, position, linkedNode);
}

bool Hints::placeDialog(const LuaVar& description)
{
    utf8string id;
    // Each field is read by name first and then by position: id or [1], subject or [2], target or
    // [3], flags or [4].
    if (!description.readString("id", id))
        description.tryGetStringAt(1, id);

    LuaVar subjectValue = description.getFirstOf("subject");
    if (!nodeOf(subjectValue))
        subjectValue = description.at(2);
    // A subject that is not a Sprite becomes a null reference.
    Sprite* subject = dynamic_cast<Sprite*>(nodeOf(subjectValue));

    LuaVar targetValue = description["target"].toLuaVar();
    if (targetValue.isNil())
        targetValue = description.at(3);
    GameNode* target = nodeOf(targetValue);

    int flags = HintDialogDescription::DEFAULT_FLAGS;
    if (!description.readInt("flags", flags))
        description.getIntAt(4, flags);
    const std::pair<const char*, int32_t> bits[] = {
        {"closeOnClickSubject", DialogHint::CLOSE_ON_CLICK_SUBJECT},
        {"closeOnClickAnywhere", DialogHint::CLOSE_ON_CLICK_ANYWHERE},
        {"closeOnClickInside", DialogHint::CLOSE_ON_CLICK_INSIDE},
        {"showButton", DialogHint::SHOW_BUTTON},
    };
    // Boolean keys add bits to the flags. Example: {id="x", showButton=true} gives DEFAULT_FLAGS |
    // SHOW_BUTTON.
    for (const auto& [key, bit] : bits) {
        if (description[key].toLuaVar().isTrue())
            flags |= bit;
    }
    // The corner is automatic and the position zero, so showHintDialog may use the target's
    // hintDialogPos. A refused tip returns false without reading clearOf.
    if (!addHintDialog(id, {WeakRef<GameNode>(subject)}, target, flags, HintDialogDescription::AUTO_CORNER,
                       {0.0f, 0.0f}, nullptr))
        return false;
    const LuaVar clear = description["clearOf"].toLuaVar();
    std::vector<WeakRef<GameNode>> named;
    // clearOf takes either one node or an array read from index 1 up to the first nil. Entries
    // that are not nodes are skipped.
    if (GameNode* one = nodeOf(clear)) {
        named.emplace_back(one);
    } else if (clear.isTable()) {
        for (int i = 1;; ++i) {
            const LuaVar entry = clear[i].toLuaVar();
            if (entry.isNil())
                break;
            if (GameNode* node = nodeOf(entry))
                named.emplace_back(node);
        }
    }
    // addHintDialog left exactly one entry with this id, and that entry receives the list.
    for (HintDialogDescription& entry : m_pendingDialogs)
        if (entry.id == id)
            entry.clearOf = std::move(named);
    return true;
}

const HintDialogDescription* Hints::findPendingDialog(const utf8string& id) const
{
    for (const HintDialogDescription& entry : m_pendingDialogs) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

void Hints::successfulSequence(const utf8string& id)
{
    // Tells the player not to show this tip again.
    if (Player* player = Level::getCurrentPlayer())
        player->setNeverShowHint(id);
    else
        NX2::logf("Hints: no current player to remember \"%s\"\n", id.c_str());
}

SmartPtr<Dialog> Hints::showHintDialog(const HintDialogDescription& description, const utf8string& dialogName)
{
    // Bubbles open only in a SceneGame; any other scene drops the tip.
    const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
    auto* game = dynamic_cast<SceneGame*>(scene.get());
    if (!game) {
        NX2::logf("Hints: the hint \"%s\" needs the game scene; it is dropped\n", description.id.c_str());
        return nullptr;
    }
    GameNode* overlay = game->getLevelOverlay();
    GameNode* parent = overlay;
    PointF position = description.position;
    if (const SmartPtr<GameNode> target = description.target.lock()) {
        const LuaVar table = target->getLuaTable();
        const LuaVar place = table.isTable() ? table["hintDialogPos"].toLuaVar() : LuaVar();
        // A zero position lets the target's Lua field hintDialogPos supply the offset. The
        // target's top-left is then added, so the result is in its parent's coordinates.
        if (position.x == 0.0f && position.y == 0.0f && place.isTrue())
            position = luabind::point(place);
        const PointF topLeft = target->getTopLeft();
        position.x += topLeft.x;
        position.y += topLeft.y;
        const Level* level = Level::getLevelPtr();
        GameNode* gameLayer = level ? level->getGameLayer() : nullptr;
        // A target held directly by the game layer keeps the position unchanged, under the
        // overlay. A target elsewhere in the level has its position converted into the overlay's
        // coordinates. A target outside the level makes its own parent the bubble's parent.
        if (GameNode* own = target->getParent(); own && own != gameLayer) {
            if (overlay && isWithinLevel(own)) {
                // Inside the level the bubble would stand below the balloons of the layers drawn
                // after its target's; the overlay is drawn over the whole level. The paused level
                // keeps the target where it is while the bubble shows.
                const PointF global = own->toGlobal(position.x, position.y);
                position = overlay->toLocal(global.x, global.y);
            } else {
                parent = own;
            }
        }
    }

    const SmartPtr<Dialog> dialog = scene->createDialog(dialogName);
    // Whatever createDialog makes must be a DialogHint; any other dialog is removed again.
    const SmartPtr<DialogHint> hint(dynamic_cast<DialogHint*>(dialog.get()));
    if (!hint) {
        NX2::logf("Hints: the dialog \"%s\" makes no hint bubble; the hint \"%s\" is dropped\n", dialogName.c_str(),
                 description.id.c_str());
        if (dialog)
            scene->removeDialog(dialog.get());
        return nullptr;
    }
    hint->setHintId(description.id);
    hint->setModal(false);
    hint->setSubjects(description.subjects);
    hint->setLinkedNode(description.linkedNode.lock().get());
    // Example: the id "oven" takes its text from the key HINT_oven. An empty id leaves the layout
    // untouched.
    if (!description.id.empty())
        hint->updateLayout(getText("HINT_" + description.id));
    hint->setupBorder(description.corner, parent, position.x, position.y);
    hint->setFlags(static_cast<uint32_t>(description.flags));
    if (Label* header = hint->getHeaderLabel())
        header->setText(getText((description.flags & DialogHint::SHOW_BUTTON) ? "HINT_HEAD" : "HINT_HEAD2"));
    scene->openDialog(dialog);
    if (description.flags & DialogHint::DARKEN_BACKGROUND)
        hint->darkenBackground();
    // An auto-centred bubble stays where openDialog put it. Any other bubble moves under parent so
    // that its border position is read in parent's coordinates.
    if (!hint->isAutoCenter() && parent)
        GameTree::addChild(parent, hint.get());
    // Runs after opening and reparenting, because standClearOf measures the bubble as it is drawn.
    if (parent)
        standClearOf(*hint, description, parent, position);
    // As a button's command reaches a scene: its script's handler first, then its own.
    const LuaVar sceneTable = scene->getLuaTable();
    const LuaVar handler = sceneTable.isTable() ? sceneTable["handleCommand"].toLuaVar() : LuaVar();
    if (handler.isCallable())
        handler.call(sceneTable, description.id, hint->getLuaTable());
    // The tip's id serves as the command name.
    scene->handleCommand(description.id, hint.get());
    CorDialog::playSound(OPEN_SOUND);
    return dialog;
}

// ---- arrows -------------------------------------------------------------------------------------

const HintArrowDescription* Hints::findArrow(const utf8string& id) const
{
    for (const std::shared_ptr<HintArrowDescription>& arrow : m_arrows) {
        if (arrow->id == id)
            return arrow.get();
    }
    return nullptr;
}

void Hints::requestHintArrow(const utf8string& id, GameNode* subject, float importance, bool mayCancelCurrentHint,
                             bool mayBeCancelledByOtherHint, int32_t waitDuration)
{
    const Player* player = Level::getCurrentPlayer();
    if (!player) {
        NX2::logf("Hints: no current player; the arrow \"%s\" is not requested\n", id.c_str());
        return;
    }
    // UNSEEN_BONUS is added to the importance passed in, not to the stored value, so repeated
    // requests do not accumulate it.
    const bool unseen = player->mayShowHint(id);
    if (unseen)
        importance += UNSEEN_BONUS;
    auto found = std::find_if(m_arrows.begin(), m_arrows.end(),
                              [&](const std::shared_ptr<HintArrowDescription>& a) { return a->id == id; });
    std::shared_ptr<HintArrowDescription> arrow;
    // An existing entry keeps its waitDuration and waitTimer; only a new entry chooses its wait.
    if (found != m_arrows.end()) {
        arrow = *found;
    } else {
        arrow = std::make_shared<HintArrowDescription>();
        arrow->id = id;
        if (!unseen)
            arrow->waitDuration = SEEN_ARROW_WAIT;
        else if (id == "cleaner")
            arrow->waitDuration = CLEANER_ARROW_WAIT;
        else if (id == "mouse" || id == "customers waiting at dirty table")
            arrow->waitDuration = 0;
        else
            arrow->waitDuration = waitDuration >= 0 ? waitDuration : m_defaultArrowWait;
        m_arrows.push_back(arrow);
    }
    int32_t direction = ARROW_AUTO;
    if (subject && subject->getLuaTable().isTable()) {
        const int index = subject->getLuaTable().getEnumField("hintArrowDirection", DIRECTION_NAMES);
        // Indices outside 0 to 3 leave the direction automatic.
        if (index >= 0 && index < 4)
            direction = index;
    }
    arrow->subject.reset(subject);
    arrow->direction = direction;
    arrow->importance = importance;
    arrow->mayCancelCurrentHint = mayCancelCurrentHint;
    arrow->mayBeCancelledByOtherHint = mayBeCancelledByOtherHint;
    // The arrow stays in the running until clearActive clears this flag.
    arrow->active = true;
}

SmartPtr<SpriteExt> Hints::createHintArrow(const utf8string& id, int32_t direction, GameNode* subject,
                                           PointF extraOffset, bool besideSubject)
{
    GameNode* subjectParent = subject ? subject->getParent() : nullptr;
    if (!subject || !subjectParent) {
        NX2::logf("Hints: the arrow \"%s\" has no subject in the tree\n", id.c_str());
        return nullptr;
    }
    GameNode* parent = subjectParent;
    // Unless besideSubject is set, the arrow goes into the level's top layer, and a level without
    // one gets no arrow.
    if (!besideSubject) {
        const Level* level = Level::getLevelPtr();
        parent = level ? level->getTopLayer() : nullptr;
        if (!parent) {
            NX2::logf("Hints: no top layer for the arrow \"%s\"\n", id.c_str());
            return nullptr;
        }
    }

    PointF start;
    // The start point is the subject's top-left when its parent is a Layer, and its location when
    // the arrow sits beside it.
    if (dynamic_cast<Layer*>(subjectParent)) {
        start = subject->getTopLeft();
    } else if (besideSubject) {
        start = subject->getLocation();
    } else {
        const PointF screen = subject->getScreenTopLeft();
        const PointF origin = subjectParent->getScreenLocation();
        const float scale = levelScaleX();
        // Otherwise the subject's screen offset from its parent is divided by the level's x scale,
        // on both axes. Example: (300,200) minus (100,100) at scale 2 gives (100,50).
        start = {(screen.x - origin.x) / scale, (screen.y - origin.y) / scale};
    }

    SmartPtr<SpriteExt> sprite(new SpriteExt());
    sprite->setLocation(start.x, start.y);
    sprite->setName(id);
    sprite->setDefaultSection("default");
    sprite->setDefaultFrameTime(ARROW_FRAME_TIME);
    sprite->setBaseAnimation(ARROW_ANIMATION);
    const bool horizontal = direction == ARROW_LEFT || direction == ARROW_RIGHT;
    sprite->playAnimation(horizontal ? "HOR" : "VER", -1, ARROW_FRAME_TIME, 2, false);
    AnchorPoint anchor;
    // Up anchors at the top and flips vertically, left anchors left and flips horizontally, and
    // right anchors right. Down and automatic anchor at the bottom.
    switch (direction) {
    case ARROW_UP:
        anchor.type = AnchorPoint::TOP;
        sprite->setFlipVertical(true);
        break;
    case ARROW_LEFT:
        anchor.type = AnchorPoint::LEFT;
        sprite->setFlipHorizontal(true);
        break;
    case ARROW_RIGHT:
        anchor.type = AnchorPoint::RIGHT;
        break;
    default:
        anchor.type = AnchorPoint::BOTTOM;
        break;
    }
    sprite->setAnchor(anchor);

    // The arrow joins its parent first; hintArrowParent in the subject's Lua table may then move
    // it elsewhere.
    parent->addChildRef(SmartPtr<GameNode>(sprite.get()));
    const LuaVar table = subject->getLuaTable();
    if (GameNode* holder = table.isTable() ? nodeOf(table["hintArrowParent"].toLuaVar()) : nullptr)
        GameTree::reparent(holder, sprite.get(), false);

    // The subject offset and any extra offset are added to wherever the sprite stands after that
    // move.
    const PointF offset = arrowOffsetFor(direction, subject);
    const PointF at = sprite->getLocation();
    sprite->setLocation(at.x + offset.x + extraOffset.x, at.y + offset.y + extraOffset.y);
    sprite->setUniformScale(1.0f);
    Effects::pop(SmartPtr<GameNode>(sprite.get()), 0, 0, false, true, false, false);
    return sprite;
}

void Hints::removeHintArrow(GameNode* sprite, bool animated)
{
    if (!sprite)
        return;
    auto* settings = dynamic_cast<GraphicsSettings*>(sprite);
    // Without animation, without GraphicsSettings, or without the "hints" animation root, the
    // sprite is marked obsolete at once.
    const std::shared_ptr<ModifierGroup> root = animated && settings ? Level::getAnimationRoot("hints") : nullptr;
    if (!root) {
        sprite->setObsolete(true);
        return;
    }
    Application* app = Application::getInstance();
    if (AnimTree* tree = app ? app->getAnimTree() : nullptr)
        tree->cancelForClient(sprite);
    const CurvePair linear(curveLinear, curveLinear);
    // Scales the sprite to 0 over ARROW_SHRINK_MS and then marks it obsolete.
    root->add(makeModifierScale(settings, ARROW_SHRINK_MS, linear, 0.0f))->add(makeModifierObsolete(sprite));
}

// ---- the frame step ---------------------------------------------------------------------------------

void Hints::clearActive()
{
    // Arrows left inactive are dropped the next time hideArrowsExcept passes them.
    for (const std::shared_ptr<HintArrowDescription>& arrow : m_arrows)
        arrow->active = false;
}

void Hints::tick(int ms)
{
    GameNode::tick(ms);
    Level* level = Level::getLevelPtr();
    if (!level)
        return;
    // Keeps this node alive until tick returns, even if the tutorials or opened dialogs it runs
    // remove it from the tree.
    const SmartPtr<Hints> self(this);
    const bool tutorialActive = level->getLuaTable().isTable() && level->getLuaTable()["tutorialActive"].toLuaVar() == true;
    // Only gameplay levels, or levels with a tutorial running, get hints.
    if (!level->isGamePlayLevel && !tutorialActive)
        return;
    const Player* player = Level::getCurrentPlayer();
    if (!player)
        return;
    Application* app = Application::getInstance();
    const GameSettings* settings = app ? app->getGameSettings() : nullptr;
    // When hints are switched off (by the player or the settings), or a story runs outside a
    // tutorial, all arrow sprites go and the queue waits.
    if (!player->isShowHints() || (settings && !readUseHints(*settings)) ||
        (level->isStoryRunning() && !tutorialActive)) {
        hideArrowsExcept(nullptr);
        return;
    }
    const auto* shift = dynamic_cast<CorLevel*>(level);
    // A level that is not a CorLevel counts as a running shift. Choices run only their tutorial,
    // and the shop runs none.
    const int32_t state = shift ? shift->shiftState : CorLevel::SHIFT_RUNNING;
    if (state == CorLevel::SHIFT_CHOICES)
        runChoiceTutorial();
    else if (state != CorLevel::SHIFT_SHOP)
        runTutorials();
    // In a frame that opens a bubble, no arrow is chosen.
    if (showPendingHint(ms))
        return;
    chooseArrow(ms);
}

bool Hints::showPendingHint(int ms)
{
    if (m_pendingDialogs.empty() || somethingStandsOverLevel())
        return false;
    Application* app = Application::getInstance();
    const InputHandler* input = app ? app->getInputHandler() : nullptr;
    // A held press delays the tip until the button is released, or for at most 2000 ms summed
    // across frames. Example: at 16 ms a frame the tip waits up to 125 frames.
    if (input && input->isLeftButtonHeld() && m_heldPressWait < HELD_PRESS_WAIT_MS) {
        m_heldPressWait += ms;
        return false;
    }
    m_heldPressWait = 0;
    // Opening runs scripts that may queue or drop dialogs: the entry leaves the queue first.
    const HintDialogDescription entry = m_pendingDialogs.front();
    m_pendingDialogs.erase(m_pendingDialogs.begin());
    showHintDialog(entry, "hint");
    // While a bubble shows, the current arrow is forgotten and every arrow sprite is removed.
    m_currentArrow.reset();
    hideArrowsExcept(nullptr);
    return true;
}

void Hints::chooseArrow(int ms)
{
    std::shared_ptr<HintArrowDescription> candidate;
    const HintArrowDescription* current = m_currentArrow.get();
    for (const std::shared_ptr<HintArrowDescription>& arrow : m_arrows) {
        if (!arrow->active)
            continue;
        // Each active arrow's timer advances until it reaches that arrow's wait; only arrows that
        // have waited long enough compete.
        if (arrow->waitTimer < arrow->waitDuration)
            arrow->waitTimer += ms;
        if (arrow->waitTimer < arrow->waitDuration)
            continue;
        // The first ready arrow becomes the candidate without the cancel test.
        if (!candidate) {
            candidate = arrow;
            continue;
        }
        // A later arrow is skipped when the current arrow is still active, cannot be cancelled,
        // and the later arrow may not cancel it. Example: a current arrow of importance 5 that
        // refuses cancelling beats a non-cancelling arrow of 8.
        if (arrow.get() != current && !arrow->mayCancelCurrentHint && current && current->active &&
            !current->mayBeCancelledByOtherHint)
            continue;
        // Higher importance wins, and a tie goes to the current arrow.
        if (arrow->importance > candidate->importance ||
            (arrow->importance == candidate->importance && arrow.get() == current))
            candidate = arrow;
    }
    // When nothing is ready, every sprite goes.
    if (!candidate) {
        m_currentArrow.reset();
        hideArrowsExcept(nullptr);
        return;
    }
    // When the choice changes, every other arrow's wait starts again from zero.
    if (!m_currentArrow || m_currentArrow->id != candidate->id) {
        for (const std::shared_ptr<HintArrowDescription>& arrow : m_arrows) {
            if (arrow != candidate)
                arrow->waitTimer = 0;
        }
    }
    m_currentArrow = candidate;

    GameNode* subject = candidate->subject.peek();
    // If the subject has gone or changed, the old sprite shrinks away and a new one is built for
    // the new subject.
    if (candidate->sprite && (!subject || candidate->spriteSubject.peek() != subject)) {
        removeHintArrow(candidate->sprite.get(), true);
        candidate->sprite.reset();
    }
    if (!candidate->sprite && subject) {
        candidate->sprite = createHintArrow(candidate->id, candidate->direction, subject);
        candidate->spriteSubject.reset(subject);
    }
    hideArrowsExcept(candidate.get());
}

void Hints::hideArrowsExcept(const HintArrowDescription* keep)
{
    // Only kept or active entries advance the index. An inactive entry is erased, and the next one
    // then slides into the same index.
    for (int32_t i = 0; i < m_arrows.size();) {
        // The copy keeps the description alive while its sprite is removed and it is erased.
        const std::shared_ptr<HintArrowDescription> arrow = m_arrows[i];
        if (arrow.get() == keep) {
            ++i;
            continue;
        }
        if (arrow->sprite) {
            removeHintArrow(arrow->sprite.get(), true);
            arrow->sprite.reset();
        }
        if (arrow->active)
            ++i;
        else
            m_arrows.erase(m_arrows.begin() + i);
    }
}
