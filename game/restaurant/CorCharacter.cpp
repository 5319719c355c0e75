/*
 * Makes up the restaurant character: its construction, its Lua bindings, the pay icon, queues,
 * sitting, the split top part, shadows and the walk sound. sitDown reparents the character under
 * its chair and, when the chair splits, clones it as a top part under the chair's table. From then
 * on, each state override passes the same change to the top part. draw clips the character to its
 * lower band, and playAnimationEntry clips the top part above the same tableClipHeight line.
 * standUp and dropTopPart undo the split, and the overrides go back to touching only the
 * character.
 */
#include "game/restaurant/CorCharacter.h"

#include "engine/media/SoundNode.h"
#include "engine/render/Graphics.h"
#include "engine/render/Quad.h"
#include "engine/scene/GameTree.h"
#include "engine/script/LuaBinding.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/objects/Queue.h"
#include "game/orders/OrderBalloon.h"
#include "game/restaurant/Chair.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/restaurant/Table.h"
#include "game/tasks/QueueTask.h"

using namespace NX2;

namespace {

Rectangle_t<float> boundsOf(const Sprite& sprite)
{
    // A sprite without a quad yields an empty rectangle, so its clip has zero width and height.
    return sprite.getQuad() ? sprite.getQuad()->getBounds() : Rectangle_t<float>();
}

} // namespace

// ---- construction -----------------------------------------------------------------------------------

CorCharacter::CorCharacter()
{
    setFloaterPositionY(FLOATER_OFFSET_Y);
    const uint32_t worth = GENDER_WORTH;
    // The gender starts empty but carries GENDER_WORTH; setGender later passes 0 so that this
    // worth stays.
    setAppearance("gender", utf8string(), &worth);
    setLuaClass("CorCharacter");
}

CorCharacter::CorCharacter(const CorCharacter& other)
    : Character(other)
    , m_seatedChair(other.m_seatedChair)
{
    setFloaterPositionY(FLOATER_OFFSET_Y);
    setLuaClass("CorCharacter");
}

// The top part stays where it is: the table it stands under lets it go when it goes.
CorCharacter::~CorCharacter() = default;

// ---- class ------------------------------------------------------------------------------------------

void CorCharacter::registerClass(LuaState* state)
{
    registerLuaClass(state, "CorCharacter", "Character", &Character::registerClass, &CorCharacter::exportToLua);
}

void CorCharacter::exportToLua(LuaVar& classTable)
{
    using C = CorCharacter;
    LuaBinder binder(classTable);
    binder.propertyGetter("gender", [](C* c) { return c->getGender(); });
    // Scripts see the top part as a plain Sprite, and null while the character is not split.
    binder.propertyGetter("topPart", [](C* c) { return static_cast<Sprite*>(c->m_topPart.get()); });
    binder.guard({"topPart"});
    binder.propertySetter("gender", [](C* c, utf8string gender) { c->setGender(gender); });
    binder.method("enterQueue", [](C* c, Queue* queue) { return c->enterQueue(queue); });
    binder.method("setQueueSpot", [](C* c, QueuePosition* position) { c->setQueueSpot(position); });
    binder.method("createPayIcon", [](C* c) { c->createPayIcon(); });
}

// ---- the pay icon ------------------------------------------------------------------------------------

void CorCharacter::createPayIcon()
{
    // Keeps the character alive while the icon is built and attached.
    const SmartPtr<CorCharacter> self(this);
    auto* customer = dynamic_cast<Customer*>(this);
    // A non-customer gets no group and takes the else branch.
    const SmartPtr<CustomerGroup> group(customer ? customer->getGroup() : nullptr);
    SmartPtr<Sprite> icon;
    SmartPtr<SpriteExt> holder(this);
    if (group) {
        icon = group->createPayIcon(group->getMood());
        if (Customer* main = group->getMain())
            holder = SmartPtr<SpriteExt>(main);
    } else {
        icon = SmartPtr<Sprite>(CustomerGroup::makePayIcon(CustomerGroup::MOOD_ECSTATIC).get());
    }
    // An icon that is not a SpriteExt is not attached.
    if (auto* overhead = dynamic_cast<SpriteExt*>(icon.get()))
        holder->setOverhead(SmartPtr<SpriteExt>(overhead), nullptr, utf8string(), POP_IF_NEW);
}

// ---- gender and queues ----------------------------------------------------------------------------

utf8string CorCharacter::getGender()
{
    return getAppearance("gender");
}

void CorCharacter::setGender(const utf8string& gender)
{
    // The appearance override passes it on to the top part.
    const uint32_t keepWorth = 0;
    setAppearance("gender", gender, &keepWorth);
}

bool CorCharacter::releasesQueueSpotOnWalk()
{
    return getState() == STATE_LEAVING;
}

bool CorCharacter::enterQueue(Queue* queue)
{
    // A null queue and a queue without a free position both return false before anything changes.
    const std::shared_ptr<QueuePosition> position = queue ? queue->findBestPosition() : nullptr;
    if (!position)
        return false;
    takeQueueSpot(position);
    addTask(std::make_shared<QueueTask>());
    return true;
}

void CorCharacter::setQueueSpot(QueuePosition* position)
{
    // Only a position its queue owns can be held.
    if (const std::shared_ptr<QueuePosition> held = position ? position->sharedFromThis<QueuePosition>() : nullptr)
        takeQueueSpot(held);
}

// ---- copies -------------------------------------------------------------------------------------------

SmartPtr<CorCharacter> CorCharacter::clone() const
{
    return SmartPtr<CorCharacter>(new CorCharacter(*this));
}

// ---- sitting ----------------------------------------------------------------------------------------

void CorCharacter::moveUnderKeepingPlace(GameNode* node, GameNode* parent)
{
    // Holds the node across the reparenting.
    const SmartPtr<GameNode> held(node);
    // The screen offset is set before the node is linked, then divided by the level scale.
    // Example: node at screen (300, 200) and parent at (100, 50) gives (200, 150); with a level
    // scale of 2 this becomes (100, 75).
    const float x = node->getScreenX() - parent->getScreenX();
    const float y = node->getScreenY() - parent->getScreenY();
    node->setLocation(x, y);
    GameTree::addChild(parent, node);
    const Level* level = Level::getLevelPtr();
    const PointF scale = level ? level->getScale() : PointF{1.0f, 1.0f};
    node->setLocation(node->getLocation().x / scale.x, node->getLocation().y / scale.y);
}

void CorCharacter::dropTopPart()
{
    // Moving out clears m_topPart before the mark, so the forwarding overrides stop reaching the
    // old top part at once.
    if (const SmartPtr<CorCharacter> top = std::move(m_topPart))
        top->setObsolete(true);
}

void CorCharacter::sitDown(Chair* chair, bool playSound)
{
    if (!chair)
        return;
    // Holds the character through the reparenting and the cloning.
    const SmartPtr<CorCharacter> self(this);
    // A second sitDown drops the previous split first, so only one top part ever exists.
    dropTopPart();
    // The direction is set before the split exists, so it reaches the top part only through the
    // clone.
    setDirection(chair->getDirection());
    playAnimation(chair->getSitAnimation(), 0, Animation::SPRITE_FRAME_TIME, Animation::STAY, false);
    // This is the chair's character position in the old parent's space; moveUnderKeepingPlace then
    // turns it into a chair-relative position.
    setLocation(chair->getCharacterPos().x, chair->getCharacterPos().y);
    moveUnderKeepingPlace(this, chair);

    const LuaVar& chairTable = chair->getLuaTable();
    const bool split = !(chairTable.isTable() && chairTable["doTopPartSplit"].toLuaVar() == false);
    if (split) {
        Table* table = chair->getTable();
        // The clone is made while m_topPart is null, so the copy itself has no top part.
        m_topPart = clone();
        // It starts as a child at the character's origin. When the chair has a table, it moves
        // under the table at the same screen spot; otherwise it stays under the character.
        m_topPart->setLocation(0.0f, 0.0f);
        addChildRef(m_topPart);
        if (table) {
            moveUnderKeepingPlace(m_topPart.get(), table);
            table->attachTopParts();
        }
        // The top part copies the anchor so both halves line up at the same point.
        m_topPart->setAnchor(getAnchor());
    }
    // Through the entry override, the new top part takes the animation and its clip.
    replayCurrentAnimation();
    if (playSound)
        playSoundAtSprite(this, "SOUND_CUSTOMER_SITS", 1.0f, 1.0f);
    // The chair is recorded last, after the split and the sound.
    m_seatedChair.reset(chair);
}

void CorCharacter::standUp()
{
    const SmartPtr<CorCharacter> self(this);
    removeAppearance("sitting");
    if (Level* level = Level::getLevelPtr())
        level->addToGameLayer(SmartPtr<SpriteExt>(this));
    dropTopPart();
    // Clears any clip shape left on the character.
    setClipShape(nullptr);
    playDefaultAnimation();
    m_seatedChair.release();
}

Chair* CorCharacter::getSeatedChair() const
{
    return m_seatedChair.lock().get();
}

void CorCharacter::onWalkStart()
{
    // Chair::standUp also calls this character's standUp, runs the leave hook and removes it as
    // the chair's occupant.
    if (auto* chair = dynamic_cast<Chair*>(getStation()))
        chair->standUp();
}

// ---- drawing and the top part -----------------------------------------------------------------------

void CorCharacter::draw(Graphics& graphics)
{
    // While not split, the whole character draws unclipped.
    if (!m_topPart) {
        Character::draw(graphics);
        return;
    }
    // Example: position (100, 400), scale 1, anchor (40, 120), bounds 80 by 120, clipHeight 30.
    // This gives a rectangle at x = 60, y = 400 + (120 - 120 - 30) = 370, 80 wide. Its top edge
    // lies 30 above the sprite's bottom at 400, so only that band shows.
    const float clipHeight = m_tableClipHeight;
    const Point_t<float> position = getLocation();
    const PointF scale = getScale();
    const AnchorPoint& anchor = getAnchor();
    const Rectangle_t<float> bounds = boundsOf(*this);
    // In the parent's space, where the context stands while the node draws: the band of the
    // lower body that the table hides, in the character's scale.
    graphics.pushClipRect({position.x - scale.x * anchor.x,
                           position.y + scale.y * (bounds.height - anchor.y - clipHeight), scale.x * bounds.width,
                           scale.y * bounds.height});
    Character::draw(graphics);
    graphics.popClip();
}

void CorCharacter::playAnimationEntry(const Animation& entry)
{
    Character::playAnimationEntry(entry);
    if (!m_topPart)
        return;
    // The top part plays the same animation name as the entry the character just took.
    m_topPart->playAnimation(entry.animationName, 0, 0, Animation::STAY, false);
    // Read here rather than at every draw: a tuning value costs a script lookup, and the lower
    // body's band must end where the top part's clip begins.
    m_tableClipHeight = calcValue("tableClipHeight", 0.0f);
    const float clipHeight = m_tableClipHeight;
    // The node's clip stands in its parent's space, unscaled: everything above the line
    // clipHeight units over the top part's bottom edge.
    const Point_t<float> position = m_topPart->getLocation();
    const AnchorPoint& anchor = m_topPart->getAnchor();
    const Rectangle_t<float> bounds = boundsOf(*m_topPart);
    m_topPart->setClipRectangle(
        {position.x - anchor.x, position.y - anchor.y, bounds.width, bounds.height - clipHeight});
}

// This override and the ones after it apply each change to the character and, while split, the
// same change to the top part, which keeps both halves matched.
void CorCharacter::setFrame(int32_t frame)
{
    Character::setFrame(frame);
    if (m_topPart)
        m_topPart->setFrame(frame);
}

void CorCharacter::setBaseAnimation(const utf8string& name)
{
    if (m_topPart)
        m_topPart->setBaseAnimation(name);
    Character::setBaseAnimation(name);
}

void CorCharacter::setAppearance(const utf8string& id, const utf8string& value, const uint32_t* worth)
{
    Character::setAppearance(id, value, worth);
    if (m_topPart)
        m_topPart->setAppearance(id, value, worth);
}

void CorCharacter::removeAppearance(const utf8string& id)
{
    Character::removeAppearance(id);
    if (m_topPart)
        m_topPart->removeAppearance(id);
}

void CorCharacter::setFloor(float floor)
{
    Character::setFloor(floor);
    if (m_topPart)
        m_topPart->setFloor(floor);
}

void CorCharacter::setWorldFloor(float worldFloor)
{
    Character::setWorldFloor(worldFloor);
    if (m_topPart)
        m_topPart->setWorldFloor(worldFloor);
}

void CorCharacter::setEmotion(const utf8string& emotion)
{
    if (m_topPart)
        m_topPart->setEmotion(emotion);
    Character::setEmotion(emotion);
}

void CorCharacter::setDirection(int32_t direction)
{
    if (m_topPart)
        m_topPart->setDirection(direction);
    Character::setDirection(direction);
}

// ---- shadow ----------------------------------------------------------------------------------------------

bool CorCharacter::hasNoShadow(const utf8string& name)
{
    // Without a level, a level table, an "animationDescs" table or a truthy entry for the name,
    // the answer is false.
    const Level* level = Level::getLevelPtr();
    const LuaVar& table = level ? level->getLuaTable() : LuaVar();
    const LuaVar descs = table.isTable() ? table["animationDescs"].toLuaVar() : LuaVar();
    if (!descs.isTable())
        return false;
    const LuaVar entry = descs[name].toLuaVar();
    if (!entry.isTrue())
        return false;
    const LuaVar noShadow = entry.isTable() ? entry["noShadow"].toLuaVar() : LuaVar();
    // Only a boolean true hides the shadow; for example noShadow = 1 does not.
    return noShadow.isBoolean() && noShadow.toBool();
}

bool CorCharacter::isShadowVisible() const
{
    const utf8string& name = getCurrentAnimationEntry().animationName;
    if (hasNoShadow(name) || !Character::isShadowVisible())
        return false;
    CandidateList candidates;
    // The cast is there because getAnimationCandidates is not const. Any named candidate whose
    // entry sets noShadow hides the shadow.
    const_cast<CorCharacter*>(this)->getAnimationCandidates(name, candidates);
    for (const AnimationCandidate& candidate : candidates.items) {
        if (!candidate.name.empty() && hasNoShadow(candidate.name))
            return false;
    }
    return true;
}

void CorCharacter::createShadow()
{
    Character::createShadow();
    if (const SmartPtr<SpriteExt>& shadow = getShadow()) {
        shadow->setAnchorType(4);
        shadow->setPivotType(4);
        // Visibility is set when the shadow is created; updateOverhead refreshes it afterwards.
        shadow->setVisible(isShadowVisible());
    }
}

void CorCharacter::updateOverhead()
{
    Character::updateOverhead();
    if (const SmartPtr<SpriteExt>& shadow = getShadow())
        shadow->setVisible(isShadowVisible());
}

// ---- tick ------------------------------------------------------------------------------------------------

void CorCharacter::tick(int ms)
{
    Character::tick(ms);
    // The volume is applied after the character's own tick has run.
    applyWalkSoundVolume();
}

void CorCharacter::applyWalkSoundVolume()
{
    const SmartPtr<SoundNode>& sound = getWalkSound();
    // When the volume already matches, nothing is done.
    if (!sound || sound->getVolume() == getWalkSoundVolume())
        return;
    const Level* level = Level::getLevelPtr();
    // While the level is paused the volume is left as it is. Since the two values still differ,
    // the next tick tries again.
    if (!level || !level->isSuspended())
        sound->setVolume(getWalkSoundVolume());
}
