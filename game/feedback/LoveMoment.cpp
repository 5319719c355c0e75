// The love moment's mini-game: setup, the per-frame step with its stars, floating thing, time bar
// and sparkle loop, the hit test and the hover.
#include "game/feedback/LoveMoment.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/app/Random.h"
#include "engine/media/ParticleEffect.h"
#include "engine/media/SoundManager.h"
#include "engine/media/SoundNode.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"
#include "engine/widgets/Button.h"
#include "game/feedback/LoveMomentParts.h"
#include "game/level/Level.h"
#include "game/tasks/Target.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace NX2;

namespace lovemoment {

// The application's resource manager, or null when there is no application instance; every caller
// below checks for null.
ResourceManager* resources()
{
    Application* app = Application::getInstance();
    return app ? app->getResourceManager() : nullptr;
}

// Null when there is no resource manager, so the sprites built from it get no image.
std::shared_ptr<Image> image(const char* key)
{
    ResourceManager* manager = resources();
    return manager ? manager->getImage(key) : nullptr;
}

std::shared_ptr<ParticleLibrary> effectsLibrary()
{
    ResourceManager* manager = resources();
    return manager ? manager->getParticleLibrary("effects:particles") : nullptr;
}

// Sizes are in the window's units; the floater label and the star paths are laid out from them.
PointF screenSize()
{
    Application* app = Application::getInstance();
    const GameWindow* window = app ? app->getGameWindow() : nullptr;
    // The window object's size before the game sets its own.
    return window ? PointF(window->getUnitWidth(), window->getUnitHeight()) : PointF(1024.0f, 768.0f);
}

// Returns the origin when there is no random source. The coordinate is drawn at ten-thousand times
// the screen size, then divided back with integer truncation: for a width of 1024 the bound is
// 10240000, and a draw of 5123456 gives x = 512.
PointF randomScreenPoint(const PointF& screen)
{
    const std::shared_ptr<Random> random = getRandom();
    if (!random)
        return PointF();
    // Whole-numbered points, drawn y first.
    const int32_t y = random->nextInt(0, static_cast<int32_t>(screen.y * 10000.0f)) / 10000;
    const int32_t x = random->nextInt(0, static_cast<int32_t>(screen.x * 10000.0f)) / 10000;
    return PointF(static_cast<float>(x), static_cast<float>(y));
}

// A modifier group in the current scene's animation tree. It may be null, so every caller checks
// before adding steps.
std::shared_ptr<ModifierGroup> sceneGroup()
{
    return AnimTree::addToCurrentScene(utf8string());
}

// Does nothing without a modifier to chain from or a node to fade. When beside is set the fade is
// attached with also, otherwise with add.
void fade(const std::shared_ptr<Modifier>& after, Sprite* node, int32_t ms, float alpha, bool beside)
{
    if (!after || !node)
        return;
    const std::shared_ptr<Modifier> step = makeModifierAlpha(node, ms, makeCurvePair(0), alpha);
    if (beside)
        after->also(step);
    else
        after->add(step);
}

} // namespace lovemoment

using namespace lovemoment;

namespace {

// One full turn in radians, used for the lap angle and the floater's wave phases.
constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

// The mean of linear and quadratic ease-out.
float ease(float s)
{
    // At s = 0 it gives 0, at s = 0.5 it gives (0.5 + 1 - 0.25) / 2 = 0.625, and at s = 1 it gives
    // 1, so stars start fast and settle onto the path's end.
    return (s + 1.0f - (s - 1.0f) * (s - 1.0f)) / 2.0f;
}

// False without a current scene. While any dialog is open, tick freezes the countdown and keeps
// the stars circling.
bool isDialogOpen()
{
    const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
    return scene && !scene->getDialogs().empty();
}

} // namespace

LoveMoment::LoveMoment()
{
    setLuaClass("LoveMoment");
    // Clicks are taken until deactivate turns them off at the end of the active time.
    setClickable(true);
    // In front of every object of the game layer.
    setWorldFloor(9999.0f);
}

// The label hangs under the scene's components rather than under this node, so it, the floater
// holder and the dust emitter are marked obsolete explicitly before every reference is dropped.
LoveMoment::~LoveMoment()
{
    for (GameNode* node : std::initializer_list<GameNode*>{m_ClickFloatingThingLabel.get(), m_FloatingThingNode.get(),
                                                           eyeDust.get()}) {
        if (node)
            node->setObsolete(true);
    }
    for (const SmartPtr<SpriteExt>& star : stars)
        star->setObsolete(true);
    stars.clear();
    m_shareButton.reset();
    m_continueButton.reset();
    m_ClickFloatingThingLabel.reset();
    m_FloatingThingBarFill.reset();
    actualFloatingThing.reset();
    m_FloatingThingNode.reset();
    eyeDust.reset();
    sparkleSound.reset();
}

// ---- registration, binding, setup -------------------------------------------------------------

void LoveMoment::registerClass(LuaState* state)
{
    // Registered as a Lua class deriving from "Object", with Object's registrar for the base.
    registerLuaClass(state, "LoveMoment", "Object", &Object::registerClass, &LoveMoment::exportToLua);
}

// Scripts may read and write both flags. A set hasBeenClicked keeps tick from finishing the moment
// and makes deactivate do nothing.
void LoveMoment::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("active", [](LoveMoment* l) { return l->active; });
    binder.propertySetter("active", [](LoveMoment* l, bool on) { l->active = on; });
    binder.propertyGetter("hasBeenClicked", [](LoveMoment* l) { return l->hasBeenClicked; });
    binder.propertySetter("hasBeenClicked", [](LoveMoment* l, bool on) { l->hasBeenClicked = on; });
}

void LoveMoment::setup(const LuaVar& description)
{
    // The base setup runs first, so the Lua table is in place before it is written to below.
    Object::setup(description);

    ResourceManager* manager = resources();
    // The loop is built and started even when the sound resource is missing, so sparkleSound is
    // never null after setup.
    sparkleSound = SmartPtr<SoundNode>(new SoundNode(manager ? manager->getSound("for_memories_sparkles_loop:sound") : nullptr));
    sparkleSound->play(true, sparkleSound->getVolume(), sparkleSound->getPanning(), sparkleSound->getPitch());
    // Silent at once: the loop swells in with the stars.
    if (SoundManager::isSoundAvailable())
        sparkleSound->setVolume(0.0f);

    description.readFloat("perfectFraction", perfectFraction);
    description.readFloat("circleRadius", circleRadius);
    description.readInt("numStars", numStars);
    description.readInt("startDuration", startDuration);
    description.readInt("circleDuration", circleDuration);
    description.readInt("endDuration", endDuration);
    description.readInt("loveMomentDuration", loveMomentDuration);
    description.readInt("loveMomentId", loveMomentId);
    // The floater appears one lap after the first star starts flying in: with start 2000 and
    // circle 3000, introTime is 5000. Likewise outroTime is one lap plus the exit time.
    introTime = startDuration + circleDuration;
    outroTime = circleDuration + endDuration;

    // The timeline divides by both.
    m_unplayable = circleDuration <= 0 || loveMomentDuration <= 0;
    // The script sees "finished" at once; the first tick then makes the node obsolete.
    if (m_unplayable) {
        logf("LoveMoment: a lap of %d ms and an active time of %d ms cannot play; the love moment ends\n",
             circleDuration, loveMomentDuration);
        if (luaTable.isTable())
            luaTable["finished"] = true;
        return;
    }
    // The circling time is rounded up to whole laps: an active time of 10000 with a 3000 lap gives
    // ceil(3.33) = 4 laps, or 12000 ms. Every star therefore leaves at angle zero, the point where
    // the exit path starts.
    const double laps = std::ceil(static_cast<double>(loveMomentDuration) / static_cast<double>(circleDuration));
    m_loopTime = static_cast<int32_t>(static_cast<double>(circleDuration) * laps);
}

// ---- the frame ---------------------------------------------------------------------------------

void LoveMoment::tick(int ms)
{
    // Keeps this node alive for the rest of the call, even though it may make itself obsolete
    // inside it.
    const SmartPtr<LoveMoment> self(this);
    Object::tick(ms);
    if (m_unplayable) {
        setObsolete(true);
        return;
    }
    const PointF screen = screenSize();
    // The dust emitter jumps to a new random point every frame, paused or not.
    if (eyeDust)
        placeDust(screen.x, screen.y);
    Level* level = Level::getLevelPtr();
    // While the level is suspended, the stars are suspended and the clock does not advance.
    const bool paused = level && level->isSuspended();
    for (const SmartPtr<SpriteExt>& star : stars)
        star->setSuspended(paused);
    if (paused)
        return;

    elapsed += ms;
    const PointF centre = getCircleCenter();
    const float radius = circleRadius;
    // Built once, on the first frame at or after introTime.
    if (elapsed >= introTime && !m_FloatingThingNode)
        buildFloatingThing(screen.x);
    // Stars are created lazily on the first unpaused frame; with numStars at zero, none are made.
    if (stars.empty() && numStars > 0)
        buildStars();
    if (m_FloatingThingNode) {
        // Re-read every frame so the script can move the floater; a missing value puts it at the
        // origin.
        const LuaVar position = luaTable["floatingThingPos"].toLuaVar();
        const PointF at = position.isTrue() ? luabind::point(position) : PointF();
        m_FloatingThingNode->setLocation(at.x, at.y);
    }

    float volume = sparkleSound ? sparkleSound->getVolume() : 1.0f;
    const bool dialogOpen = isDialogOpen();
    // An open dialog does not stop elapsed, but it skips the bar, the end check and the volume
    // change.
    if (!dialogOpen) {
        showTimeLeft();
        // The total run time: with start 2000, lap 3000, active 10000 and end 2000 it is 5000 +
        // 10000 + 5000 = 20000 ms. Once clicked, the moment never finishes itself here.
        if (elapsed >= introTime + loveMomentDuration + outroTime) {
            if (hasBeenClicked)
                return;
            luaTable["finished"] = true;
            setObsolete(true);
            return;
        }
        // 0.8 volume per second, so a full swell from 0 to 1 takes 1250 ms; a 16 ms frame moves it
        // by 0.0128.
        const float step = static_cast<float>(ms) * 0.8f / 1000.0f;
        if (elapsed >= introTime + loveMomentDuration) {
            volume = std::max(volume - step, 0.0f);
            // Called every frame of the outro, but it acts only once because it clears active.
            deactivate();
        } else {
            volume = std::min(volume + step, 1.0f);
        }
    }
    // Volume is set only when sound is available, matching the mute done in setup.
    if (sparkleSound && SoundManager::isSoundAvailable())
        sparkleSound->setVolume(std::clamp(volume, 0.0f, 1.0f));

    // The paths are rebuilt every frame because the circle's centre follows circleTarget, which
    // may move.
    buildPaths(centre, radius, screen.x, screen.y);
    moveStars(centre, radius, dialogOpen);
}

void LoveMoment::showTimeLeft()
{
    // Single precision, as the window's edges are tuned to.
    const float t = static_cast<float>(elapsed - introTime) / static_cast<float>(loveMomentDuration);
    const float rest = 1.0f - t;
    // Perfect means at least perfectFraction of the time has gone and at least as much is left:
    // with 0.4 that is t between 0.4 and 0.6.
    const bool perfect = t >= perfectFraction && rest >= perfectFraction;

    if (m_FloatingThingBarFill) {
        Sprite& fill = *m_FloatingThingBarFill;
        const RectangleF bounds = fill.getQuad() ? fill.getQuad()->getBounds() : RectangleF();
        // The fill is clipped to the share of time left: at t = 0.25 it shows 75% of its width.
        fill.setClipRectangle(RectangleF(fill.getLeft(), fill.getTop(), rest * bounds.width, bounds.height));
        // The tag records that the blink has started, so it is added only once, after three
        // quarters of the time while still active.
        if (active && t > 0.75f && fill.getTag() == 0) {
            fill.setTag(1);
            if (const std::shared_ptr<ModifierGroup> group = sceneGroup())
                group->add(addModifierBlinkColor(&fill, Color::WHITE, Color::RED, 200, 200, 0, -1));
        }
        fill.setColor(perfect ? Color(1.0f, 0.0f, 0.9f, 0.0f) : Color(1.0f, 1.0f, 0.6f, 0.0f));
    }

    if (actualFloatingThing) {
        if (perfect) {
            // The perfect animation is restarted only when it is not already playing. Outside the
            // window the default entry is requested every frame.
            if (actualFloatingThing->getCurrentAnimationEntry().animationName != "perfect")
                actualFloatingThing->playAnimation("perfect", -1, 20, 2, false);
        } else {
            actualFloatingThing->playAnimationEntry(actualFloatingThing->getDefaultAnimationEntry());
        }
    }
}

void LoveMoment::placeDust(float screenWidth, float screenHeight)
{
    const PointF at = randomScreenPoint(PointF(screenWidth, screenHeight));
    ParticleEffect::setEmitterPosition(eyeDust.get(), at.x, at.y, true, true);
}

// Marks the moment active, which is what makes isInside and deactivate respond.
void LoveMoment::buildFloatingThing(float screenWidth)
{
    active = true;

    // Centred at half the screen's width, 64 units down, under the scene's components rather than
    // this node.
    m_ClickFloatingThingLabel = SmartPtr<Sprite>(new Sprite(image("click_floater:lovemoments"), screenWidth * 0.5f, 64.0f));
    m_ClickFloatingThingLabel->setName("LoveMoment::m_ClickFloatingThingLabel");
    m_ClickFloatingThingLabel->setAnchorType(AnchorPoint::CENTER);
    if (const std::shared_ptr<ModifierGroup> group = sceneGroup())
        group->add(addModifierBlink(m_ClickFloatingThingLabel.get(), 1000, 1000, 0, 200, -1, makeCurvePair(1), 1.0f, 0.5f));
    if (const SmartPtr<Scene> scene = AnimTree::getCurrentScene()) {
        if (GameNode* overlay = scene->getComponents())
            overlay->addChild(m_ClickFloatingThingLabel.get());
    }

    m_FloatingThingNode = SmartPtr<Object>(new Object);
    m_FloatingThingNode->setName("LoveMoment::m_FloatingThingNode");
    // The holder starts invisible and fades in over 500 ms below.
    m_FloatingThingNode->setAlpha(0.0f);
    addChild(m_FloatingThingNode.get());

    actualFloatingThing = SmartPtr<Object>(new Object);
    actualFloatingThing->setName("LoveMoment::actualFloatingThing");
    actualFloatingThing->setDefaultSection("lovemoments");
    actualFloatingThing->setBaseAnimation("floater");
    actualFloatingThing->setAnchorType(AnchorPoint::CENTER);

    if (const std::shared_ptr<ModifierGroup> group = sceneGroup()) {
        group->add(makeModifierAlpha(m_FloatingThingNode.get(), 500, makeCurvePair(0), 1.0f));
        // A figure eight of 24 x 24 around the holder's origin.
        group->add(makeModifierLocationWave(actualFloatingThing.get(), PointF(12.0f, 12.0f), PointF(0.0f, TWO_PI), 4000,
                                            4000, -1, 0.0f));
        // A vertical wave with half the period of the horizontal one.
        group->add(makeModifierLocationWaveY(actualFloatingThing.get(), PointF(12.0f, 12.0f), PointF(0.0f, TWO_PI), 2000,
                                             2000, 0.0f));
    }
    m_FloatingThingNode->addChild(actualFloatingThing.get());

    // The hook gets the floating thing only.
    const SmartPtr<Object> floatingThing = actualFloatingThing;
    // The script hook receives the floater's Lua table.
    luaTable["initFloatingThing"].toLuaVar().call(floatingThing->getLuaTable());

    SmartPtr<Sprite> bar(new Sprite(image("floater_bar:lovemoments"), 0.0f, 90.0f));
    bar->setName("LoveMoment::floatingThingBar");
    bar->setAnchorType(AnchorPoint::TOP);
    // The bar is a child of the floater, so it follows the wave, 90 units below the floater's
    // origin.
    floatingThing->addChild(bar.get());

    m_FloatingThingBarFill = SmartPtr<Sprite>(new Sprite(image("floater_bar_fill:lovemoments"), 0.0f, 0.0f));
    m_FloatingThingBarFill->setName("LoveMoment::m_FloatingThingBarFill");
    m_FloatingThingBarFill->setAnchorType(AnchorPoint::TOP);
    // The fill sits under the bar; showTimeLeft clips and colours it.
    bar->addChild(m_FloatingThingBarFill.get());
}

void LoveMoment::buildStars()
{
    const std::shared_ptr<ParticleLibrary> library = effectsLibrary();
    for (int32_t i = 0; i < numStars; ++i) {
        // Each star is an imageless hidden sprite whose first child is its trail. moveStars finds
        // the trail through getFirstChild, so no other child may be added before it.
        SmartPtr<SpriteExt> star(new SpriteExt(nullptr, 0.0f, 0.0f));
        star->setFloor(40.0f);
        star->setVisible(false);
        star->setAnchorType(AnchorPoint::CENTER);
        stars.push_back(star);
        addChild(star.get());
        SmartPtr<ParticleEffect> trail(new ParticleEffect(library, utf8string("star_trail")));
        star->addChild(trail.get());
    }
}

// Both paths end at the circle's bottom point (centre.x, centre.y + radius), where the lap angle
// is zero. The entry path starts 40 units right of the screen at mid height; the exit path, once
// reversed, ends 40 units left of the screen.
void LoveMoment::buildPaths(const PointF& centre, float radius, float screenWidth, float screenHeight)
{
    const float right = screenWidth + 40.0f;
    const float middle = screenHeight / 2.0f;
    const float dy = centre.y + radius - middle;
    const float dx = centre.x - right;
    m_inPath = Polygon();
    m_outPath = Polygon();
    m_inPath.closed = false;
    m_outPath.closed = false;
    for (int32_t k = 0; k <= 5; ++k) {
        const float f = static_cast<float>(k) / 5.0f;
        const float swing = 160.0f / static_cast<float>(k + 1);
        const float sign = k % 2 == 0 ? -1.0f : 1.0f;
        // A zigzag that decays to nothing: at k = 0 y = middle - 160; at k = 1, f = 0.2 and y =
        // middle + 64 + 0.2 dy; at k = 5 the swing term is zero and y = centre.y + radius.
        const float y = sign * swing * (1.0f - f) + middle + f * dy;
        Vertex in;
        in.color = Color::WHITE;
        in.x = right + f * dx;
        in.y = y;
        m_inPath.addVertex(in);
        Vertex out;
        out.color = Color::WHITE;
        out.x = (centre.x + 40.0f) * f - 40.0f;
        out.y = y;
        m_outPath.addVertex(out);
    }
    // Reversed so that the exit path starts at the circle and runs off screen.
    m_outPath.reverse();
    m_inPath.smooth(m_inPath, 0, 5, 10, false);
    m_outPath.smooth(m_outPath, 0, 5, 10, false);
}

void LoveMoment::moveStars(const PointF& centre, float radius, bool dialogOpen)
{
    for (int32_t i = 0; i < stars.size(); ++i) {
        SpriteExt& star = *stars[i];
        // Stars are spread evenly over one lap: a lap of 3000 ms with 6 stars starts one every 500
        // ms.
        const int32_t delay = circleDuration * i / numStars;
        const int32_t ti = elapsed - delay;
        if (ti < 0)
            continue;
        auto* trail = dynamic_cast<ParticleEffect*>(star.getFirstChild());
        if (!trail)
            continue;
        if (!star.isVisible()) {
            star.setVisible(true);
            trail->reset();
        }
        PointF at;
        if (ti < startDuration) {
            const float s = static_cast<float>(ti) / static_cast<float>(startDuration);
            at = pointOnPath(m_inPath, ease(s));
            trail->setAlpha(s);
        } else {
            // At ti = startDuration, u is minus one lap, whose remainder is 0, so the circle takes
            // over at angle zero exactly where the entry path ended.
            const int32_t u = ti - introTime;
            // With a dialog open, stars keep circling past their loop time instead of leaving.
            if (!dialogOpen && u >= m_loopTime) {
                const int32_t v = u - m_loopTime;
                if (v < endDuration) {
                    const float s = static_cast<float>(v) / static_cast<float>(endDuration);
                    at = pointOnPath(m_outPath, ease(s));
                    trail->setAlpha(1.0f - s);
                } else {
                    // The star stays; its trail no longer emits and is not seen.
                    trail->setEmitterEnabled(false);
                    trail->setAlpha(0.0f);
                    continue;
                }
            } else {
                trail->setAlpha(1.0f);
                // Truncating remainder: negative during the first lap.
                const float theta =
                    TWO_PI * static_cast<float>(u % circleDuration) / static_cast<float>(circleDuration);
                // Angle zero is the bottom of the circle, since y grows downward.
                at = PointF(centre.x - radius * std::sin(theta), centre.y + radius * std::cos(theta));
            }
        }
        ParticleEffect::setEmitterPosition(trail, at.x, at.y, true, true);
    }
}

// Walks the segments by arc length. With segments of 30 and 40 and d = 50, the first is skipped
// leaving 20, and the point lands halfway along the second. An empty path gives the origin; a
// distance past the end gives the last vertex.
PointF LoveMoment::pointOnPath(const Polygon& path, float fraction)
{
    const int32_t n = path.vertexCount();
    if (n == 0)
        return PointF();
    float d = fraction * path.perimeter();
    if (d <= 0.001f)
        return path[0].position();
    for (int32_t i = 0; i + 1 < n; ++i) {
        const PointF a = path[i].position();
        const PointF b = path[i + 1].position();
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        if (d - length <= 0.001f) {
            const float share = length > 0.0f ? d / length : 0.0f;
            return PointF(a.x + (b.x - a.x) * share, a.y + (b.y - a.y) * share);
        }
        d -= length;
    }
    return path[n - 1].position();
}

// The script's circleTarget position, shifted by circleOffset when one is set.
PointF LoveMoment::getCircleCenter() const
{
    PointF centre = Target::fromScript(luaTable["circleTarget"].toLuaVar()).getPosition();
    const LuaVar offset = luaTable["circleOffset"].toLuaVar();
    if (offset.isTrue()) {
        const PointF shift = luabind::point(offset);
        centre.x += shift.x;
        centre.y += shift.y;
    }
    return centre;
}

void LoveMoment::deactivate()
{
    // Runs once, and never after a click.
    if (hasBeenClicked || !active)
        return;
    setClickable(false);
    active = false;
    if (m_ClickFloatingThingLabel)
        m_ClickFloatingThingLabel->removeAllModifiers();
    if (const std::shared_ptr<ModifierGroup> group = sceneGroup()) {
        if (m_ClickFloatingThingLabel)
            group->add(makeModifierAlpha(m_ClickFloatingThingLabel.get(), 400, makeCurvePair(0), 0.0f));
        if (m_FloatingThingNode)
            group->add(makeModifierAlpha(m_FloatingThingNode.get(), 500, makeCurvePair(0), 0.0f));
    }
}

// ---- pointer ------------------------------------------------------------------------------------

bool LoveMoment::isInside(float x, float y) const
{
    // Nothing is hit while inactive.
    if (!active)
        return false;
    if (SpriteExt::isInside(x, y))
        return true;
    if (m_FloatingThingNode) {
        for (GameNode* child = m_FloatingThingNode->getFirstChild(); child; child = child->getSibling()) {
            if (child->isInside(x, y))
                return true;
        }
    }
    const Level* level = Level::getLevelPtr();
    // Only the circle test uses level-local coordinates; the sprite and floater tests get the raw
    // point.
    const PointF local = level ? level->toLocal(x, y) : PointF(x, y);
    const PointF centre = getCircleCenter();
    // The radius is read from the Lua table's "circleRadius", not from the member read in setup.
    const float radius = luaTable["circleRadius"].toLuaVar().toFloat();
    return std::hypot(local.x - centre.x, local.y - centre.y) <= radius;
}

bool LoveMoment::onMouseMoved(MouseMessageData* mouse)
{
    if (!mouse)
        return false;
    const SmartPtr<LoveMoment> self(this);
    // Hover shows as highlight state 1 on this node and on every Object child of the holder.
    // Returning false leaves the event to others.
    const int32_t state = isInside(mouse->x, mouse->y) ? 1 : 0;
    setHighlightState(state);
    if (m_FloatingThingNode) {
        for (GameNode* child = m_FloatingThingNode->getFirstChild(); child; child = child->getSibling()) {
            if (auto* object = dynamic_cast<Object*>(child))
                object->setHighlightState(state);
        }
    }
    return false;
}
