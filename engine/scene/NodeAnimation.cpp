// The "animate" description readers of nodes and sprites, and the node script methods that build
// whole animations out of descriptions in the current scene. Each description block makes its
// modifiers through their makers and hands them to the builder of the application's tree; the
// blocks run in a fixed order whatever the order of the keys, and the step's result is the
// modifier made last.
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"

#include "engine/app/Application.h"
#include "engine/media/ParticleLibrary.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierClipRect.h"
#include "engine/modifiers/ModifierColor.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/modifiers/ModifierRotation.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSound.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/render/Polygon.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "engine/script/LuaBinding.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace NX2 {

namespace {

// Multiplying degrees by this gives radians, so 90 degrees gives about 1.5708.
constexpr float kDegrees = 0.017453292f;

// A run's length times its loops, held to what a duration can hold.
int timesLoops(int64_t run, int loops)
{
    // The product is taken in 64 bits and then clamped, so a run of 2,000,000 times 2,000 loops
    // (4,000,000,000) becomes INT32_MAX instead of wrapping.
    return static_cast<int>(std::clamp<int64_t>(run * loops, INT32_MIN, INT32_MAX));
}

GameNode* nodeOf(const LuaVar& value)
{
    // Gives null when the value is no link or the linked object is not a GameNode.
    return dynamic_cast<GameNode*>(LuaObject::fromLink(value.getCppPointer()));
}

// A keyed value, else the element at the position when the key is absent or no number.
bool readFloatOr(const LuaVar& table, const char* key, int position, float& out)
{
    return table.readFloat(key, out) || table.readFloatAt(position, out);
}

bool readIntOr(const LuaVar& table, const char* key, int position, int& out)
{
    // The integer counterpart of readFloatOr, using the same rule of the key first, then the
    // position.
    return table.readInt(key, out) || table.getIntAt(position, out);
}

// A number n is (0, n); a table gives "x" or element 1 and "y" or element 2.
PointF readOffset(const LuaVar& value, PointF fallback)
{
    // A bare number moves only vertically, and any type other than a number or a table returns the
    // fallback untouched.
    if (value.isNumber())
        return {0.0f, value.toFloat()};
    if (value.isTable()) {
        readFloatOr(value, "x", 1, fallback.x);
        readFloatOr(value, "y", 2, fallback.y);
    }
    return fallback;
}

// A step that runs the call on the sprite when reached, and nothing once the sprite is gone.
std::shared_ptr<Modifier> spriteStep(Sprite* sprite, std::function<void(Sprite&)> call)
{
    // The step holds only a weak link, so it does not keep the sprite alive, and the lock on each
    // run skips a sprite that has been destroyed.
    WeakRef<GameNode> link(sprite);
    return makeModifierFunction(sprite, [link, call = std::move(call)]() {
        const SmartPtr<GameNode> alive = link.lock();
        if (auto* target = dynamic_cast<Sprite*>(alive.get()))
            call(*target);
    });
}

std::shared_ptr<Polygon> readPath(const LuaVar& points)
{
    auto path = std::make_shared<Polygon>();
    // Entries that are not tables, or that lack either coordinate, are skipped. Every kept vertex
    // is white, and the polygon is marked changed once, after the last vertex is added.
    for (const auto& entry : points) {
        const LuaVar& point = entry.value;
        if (!point.isTable())
            continue;
        float x = 0.0f;
        float y = 0.0f;
        if (!readFloatOr(point, "x", 1, x) || !readFloatOr(point, "y", 2, y))
            continue;
        Vertex vertex;
        vertex.x = x;
        vertex.y = y;
        vertex.color = Color::WHITE;
        path->addVertex(vertex);
    }
    path->markChanged();
    return path;
}

} // namespace

// ---- node --------------------------------------------------------------------------------------

std::shared_ptr<Modifier> GameNode::parseAnimation(AnimTree& builder, const LuaVar& description, int duration)
{
    // given keeps the caller's duration for the path and wave modifiers, while d may be lengthened
    // by path loops for the blocks after the path. With a duration of 500 and pathLoops 3, the
    // path modifier gets 500 with 3 loops, the builder gets 1500, and a later "remove" step also
    // gets 1500.
    const int given = duration;
    int d = duration;
    std::shared_ptr<Modifier> last;
    const CurvePair easing = readEasingStyle(description);

    // Straight move: an absolute "y" beside a "dx" becomes the offset that reaches it.
    {
        float tx = getX();
        float ty = getY();
        bool hasX = false;
        bool hasY = false;
        bool relative = false;
        if (description.readFloat("x", tx))
            hasX = true;
        if (description.readFloat("y", ty))
            hasY = true;
        // For a node at (10, 20) with {dx=50, y=300}, ty is 300, and reading dx turns it into the
        // offset 280, so the line is relative (50, 280).
        if (description.readFloat("dX|dx", tx)) {
            hasX = true;
            ty -= getY();
            relative = true;
        }
        if (description.readFloat("dY|dy", ty)) {
            hasY = true;
            if (!relative) {
                // The mirror case: with {x=100, dy=30} and the node at (10, 20), tx becomes 90, so
                // the move is relative (90, 30).
                tx -= getX();
                relative = true;
            }
        }
        if (hasX || hasY) {
            auto line = makeModifierLocationLineXY(this, d, relative, easing, tx, ty);
            // An axis that was not given keeps the node's own coordinate, because the modifier
            // moves only the flagged axes.
            line->moveX = hasX;
            line->moveY = hasY;
            last = builder.addAnimation(this, line, d);
        }
    }

    const LuaVar points = description["path"].toLuaVar();
    if (points.isTable()) {
        std::shared_ptr<Polygon> path = readPath(points);
        // A path without vertices has nowhere to go and lengthens nothing.
        if (path->vertexCount() > 0) {
            bool closed = false;
            description.readBool("closed", closed);
            path->closed = closed;
            int pathStart = 0;
            // By default the smoothing covers every segment. For four points, an open path ends at
            // index 3 and a closed one at 4, which includes the segment back to the first point.
            int pathEnd = closed ? path->vertexCount() : path->vertexCount() - 1;
            int smooth = 10;
            bool sharp = false;
            description.readInt("pathStart|pathstart", pathStart);
            description.readInt("pathEnd|pathend", pathEnd);
            description.readInt("smooth", smooth);
            description.readBool("sharp", sharp);
            // A smooth value of 0 or less keeps the path's corners as they were read.
            if (smooth > 0)
                path->smooth(*path, pathStart, pathEnd, smooth, sharp);
            int loops = 1;
            description.readInt("pathLoops|pathloops", loops);
            // A loop count of 0 or less leaves d at the single run.
            if (loops > 0)
                d = timesLoops(d, loops);
            last = builder.addAnimation(this, makeModifierLocationPolygonicPath(this, path, given, loops, easing, 0),
                                        d);
        }
    }

    // Any value that is not nil, even false, adds the obsolete step.
    if (!description["remove"].isNil() || !description["obsolete"].isNil())
        last = builder.addAnimation(this, makeModifierObsolete(this), d);

    const LuaVar visible = description["visible"].toLuaVar();
    if (!visible.isNil()) {
        // True shows the node and false hides it. Among strings, "flip" and "invert" toggle it and
        // any other string shows it.
        int32_t mode = visible.isTrue() ? ModifierVisible::SHOW : ModifierVisible::HIDE;
        if (visible.isString())
            mode = visible == "flip" || visible == "invert" ? ModifierVisible::TOGGLE : ModifierVisible::SHOW;
        last = builder.addAnimation(this, makeModifierVisibility(this, mode), d);
    }

    utf8string soundName;
    if (description.readString("play", soundName) || description.readString("sound", soundName)) {
        bool loop = false;
        float volume = 1.0f;
        float pan = 0.0f;
        float pitch = 1.0f;
        description.readBool("loop", loop);
        description.readFloat("volume", volume);
        description.readFloat("pan", pan);
        description.readFloat("pitch", pitch);
        // WAIT is set only by a true "wait" field, independently of "loop".
        uint32_t flags = loop ? uint32_t{ModifierSound::LOOP} : 0u;
        if (description["wait"].isTrue())
            flags |= ModifierSound::WAIT;
        last = builder.addAnimation(this, makeModifierSound(soundName, volume, pan, pitch, flags), d);
    }

    const LuaVar targetValue = description["target"].toLuaVar();
    // A target that is given but names no node gives null, and that null is used by the particle
    // and command blocks.
    GameNode* target = targetValue.isNil() ? this : nodeOf(targetValue);

    utf8string particleKey;
    if (description.readString("particle", particleKey) && !particleKey.empty()) {
        utf8string section;
        // A section is joined with a colon, so "sparks" with section "burst" looks up
        // "sparks:burst".
        if (description.readString("section", section) && !section.empty())
            particleKey += ":" + section;
        float ex = 0.0f;
        float ey = 0.0f;
        float scale = 1.0f;
        utf8string emitter;
        description.readFloat("ex", ex);
        description.readFloat("ey", ey);
        description.readFloat("scale", scale);
        description.readString("emitter", emitter);
        Application* app = Application::getInstance();
        ResourceManager* resources = app ? app->getResourceManager() : nullptr;
        // The library is null when no application or resource manager exists, or when the lookup
        // finds nothing.
        std::shared_ptr<ParticleLibrary> library = resources ? resources->getParticleLibrary(particleKey) : nullptr;
        // Never lengthens a simultaneous section.
        last = builder.addAnimation(target, makeModifierParticles(target, library, emitter, ex, ey, scale), 0);
    }

    const LuaVar newChild = description.getFirstOf("newChild|newchild");
    if (newChild.isTable())
        last = builder.addAnimation(this, makeModifierLuaNewChild(this, newChild), d);

    const LuaVar call = description["call"].toLuaVar();
    if (call.isCallable())
        last = builder.addAnimation(this, makeModifierLuaFunction(call), d);

    utf8string command;
    if (description.readString("command", command))
        last = builder.addAnimation(target, makeModifierSendCommand(target, command, this), d);

    const LuaVar delay = description["delay"].toLuaVar();
    int wait = 0;
    // A callable delay takes precedence; only otherwise is "delay" read as a fixed wait.
    if (delay.isCallable())
        last = builder.addAnimation(this, makeModifierLuaFunctionDelay(delay), d);
    else if (description.readInt("delay", wait))
        last = builder.addAnimation(this, ModifierDelay::makeShared(wait), d);

    const LuaVar follow = description["follow"].toLuaVar();
    if (follow.isTable()) {
        GameNode* followed = nodeOf(follow["follow"].toLuaVar());
        // A missing offset uses the fixed fallback here, and a number n gives (0, n). The same
        // offset is passed twice to the follow modifier.
        const PointF offset = readOffset(follow["offset"].toLuaVar(), {0.0f, -440.0f});
        const LuaVar targetPoint = follow["target"].toLuaVar();
        // The target point is read only when "target" is truthy; otherwise it is (0, 0).
        const PointF point = targetPoint.isTrue() ? readOffset(targetPoint, {0.0f, 0.0f}) : PointF{0.0f, 0.0f};
        last = builder.addAnimation(this,
                                    makeModifierFollowFromClient(this, followed, offset, point, offset, d, easing), d);
    }

    const LuaVar wave = description["wave"].toLuaVar();
    if (wave.isTable()) {
        PointF centre{0.0f, 0.0f};
        // Every wave field can also be given by position, from 1 ("x") to 9 ("loops"). An axis
        // whose centre is missing is not moved.
        const bool hasX = readFloatOr(wave, "x", 1, centre.x);
        const bool hasY = readFloatOr(wave, "y", 2, centre.y);
        PointF amplitude{0.0f, 0.0f};
        float both = 0.0f;
        if (wave.readFloat("amplitude", both))
            amplitude = {both, both};
        readFloatOr(wave, "amplitudeStart", 3, amplitude.x);
        readFloatOr(wave, "amplitudeEnd", 4, amplitude.y);
        PointF angle{0.0f, 6.2831855f};
        // "angle" is taken as radians and sets both ends, whereas angleStart and angleEnd are
        // degrees and override it. The default runs a full turn, from 0 to 2π.
        if (wave.readFloat("angle", both))
            angle = {both, both};
        float degrees = 0.0f;
        if (readFloatOr(wave, "angleStart", 5, degrees))
            angle.x = degrees * kDegrees;
        if (readFloatOr(wave, "angleEnd", 6, degrees))
            angle.y = degrees * kDegrees;
        int amplitudeDuration = given;
        int angleDuration = given;
        int loops = 1;
        readIntOr(wave, "amplitudeDuration", 7, amplitudeDuration);
        readIntOr(wave, "angleDuration", 8, angleDuration);
        readIntOr(wave, "loops", 9, loops);
        auto modifier =
            makeModifierLocationWaveXY(this, centre, amplitude, angle, amplitudeDuration, angleDuration, loops);
        modifier->moveX = hasX;
        modifier->moveY = hasY;
        // The longer of the two periods sets the length. For example, durations of 400 and 1000
        // with 3 loops give 3000, which is passed to the builder but does not change d.
        const int run = std::max(amplitudeDuration, angleDuration);
        last = builder.addAnimation(this, modifier, loops > 0 ? timesLoops(run, loops) : run);
    }
    return last;
}

// ---- sprite ------------------------------------------------------------------------------------

std::shared_ptr<Modifier> Sprite::parseAnimation(AnimTree& builder, const LuaVar& description, int duration)
{
    // What the node's blocks did to the duration stays with them.
    std::shared_ptr<Modifier> last = GameNode::parseAnimation(builder, description, duration);
    // This d is what the sprite blocks use, and only the blink blocks lengthen it.
    int d = duration;
    const CurvePair easing = readEasingStyle(description);
    const CurvePair linear = makeCurvePair(0);
    // The lambda captures d by reference, so a lengthening by a blink also lengthens the later
    // blocks, such as "clip".
    auto add = [&](const std::shared_ptr<Modifier>& modifier) { last = builder.addAnimation(this, modifier, d); };

    float alpha = 0.0f;
    if (description.readFloat("alpha", alpha)) {
        // The fade is built with linear curves, and the description's easing then replaces them.
        auto fade = makeModifierAlpha(this, d, linear, alpha);
        fade->setCurves(easing);
        add(fade);
    }

    const LuaVar colorValue = description["color"].toLuaVar();
    if (colorValue.isTable() || colorValue.isNumber() || colorValue.isString()) {
        // The alpha is applied only when the colour is a number or a table with a numeric element
        // 0 or 1 or an "alpha"/"a" entry; otherwise only the RGB part changes.
        const bool withAlpha = colorValue.isNumber() ||
                               (colorValue.isTable() &&
                                (colorValue.at(0).isNumber() || colorValue.at(1).isNumber() ||
                                 colorValue.getFirstOf("alpha|a").isNumber()));
        // The target starts from the current full colour, and the description overwrites only the
        // parts it gives.
        Color target = getFullColor();
        target.loadDescription(colorValue);
        // With no duration, the colour is set when the step is reached, to the value computed now.
        if (d == 0) {
            add(spriteStep(this, [target, withAlpha](Sprite& sprite) {
                if (withAlpha)
                    sprite.setFullColor(target);
                else
                    sprite.setColor(target);
            }));
        } else {
            auto fade = addModifierColor(this, target, d, withAlpha);
            fade->setCurves(easing);
            add(fade);
        }
    }

    const LuaVar rotation = description["rotation"].toLuaVar();
    if (rotation.isNumber()) {
        const float radians = rotation.toFloat() * kDegrees;
        if (d == 0)
            add(spriteStep(this, [radians](Sprite& sprite) { sprite.setRotation(radians); }));
        else
            add(addModifierRotation(this, d, false, easing, radians));
    } else if (rotation.isString()) {
        // A string spins the sprite: "clockwise" passes true, and any other string passes false.
        add(makeModifierRotation(this, d, rotation == "clockwise", 0.0f, linear));
    }

    float turn = 0.0f;
    if (description.readFloat("dRotation|drotation", turn)) {
        const float radians = turn * kDegrees;
        if (d == 0) {
            // Fixed now: whatever turns the sprite before the step is reached does not count.
            const float angle = getRotation() + radians;
            add(spriteStep(this, [angle](Sprite& sprite) { sprite.setRotation(angle); }));
        } else {
            add(addModifierRotation(this, d, true, easing, radians));
        }
    }

    // Scale and skew share the shape: a value for both axes, then one per axis, each flagging
    // the axes it gives.
    struct Axes {
        PointF value;
        bool x = false;
        bool y = false;
    };
    // The value for both axes comes first, then the per-axis keys override it. With scale=2 and
    // scaleY=3, the result is (2, 3) with both axes flagged. An axis that is not given keeps the
    // start value and is not applied.
    auto readAxes = [&description](PointF start, const char* both, const char* xKey, const char* yKey) {
        Axes axes{start};
        float v = 0.0f;
        if (description.readFloat(both, v)) {
            axes.value = {v, v};
            axes.x = axes.y = true;
        }
        if (description.readFloat(xKey, axes.value.x))
            axes.x = true;
        if (description.readFloat(yKey, axes.value.y))
            axes.y = true;
        return axes;
    };
    auto addScale = [&](const Axes& axes, bool relative) {
        if (!axes.x && !axes.y)
            return;
        auto scale = makeModifierScaleForNode(this, d, relative, easing, axes.value.x, axes.value.y);
        scale->applyX = axes.x;
        scale->applyY = axes.y;
        add(scale);
    };
    addScale(readAxes(getScale(), "scale", "scaleX|scalex", "scaleY|scaley"), false);
    // Relative scale starts at (1, 1), so an axis that is not given would be a factor of 1.
    addScale(readAxes({1.0f, 1.0f}, "rScale|rscale", "rScaleX|rScalex|rscaleX|rscalex", "rScaleY|rScaley|rscaleY|rscaley"),
             true);
    const Axes skew = readAxes({getSkewX(), getSkewY()}, "skew", "skewX|skewx", "skewY|skewy");
    if (skew.x || skew.y) {
        auto modifier = makeModifierSkew(this, d, easing, skew.value.x, skew.value.y);
        modifier->applyX = skew.x;
        modifier->applyY = skew.y;
        add(modifier);
    }

    int frame = 0;
    if (description.readInt("frame", frame)) {
        add(spriteStep(this, [frame](Sprite& sprite) { sprite.setFrame(frame); }));
    }
    // Without its own key, startFrame falls back to "frame" when that was read, and to 0
    // otherwise.
    int startFrame = frame;
    if (description.readInt("startFrame|startframe", startFrame)) {
        // The defaults run to the last frame at 40 per frame, once.
        int endFrame = getFrameCount() - 1;
        int frameTime = 40;
        int loops = 1;
        description.readInt("endFrame|endframe", endFrame);
        description.readInt("frameTime|frametime", frameTime);
        const LuaVar loopValue = description.getFirstOf("loops|loop");
        if (loopValue == "forever" || loopValue == "infinite")
            loops = -1;
        else if (loopValue.isNumber())
            loops = loopValue.toInt();
        static const char* const directions[] = {"forward", "backward", nullptr};
        static const char* const types[] = {"loop", "pingpong", nullptr};
        // A missing or unknown string is clamped to index 0, that is forward and loop. Only
        // "pingpong" (index 1) sets the ping-pong flag.
        const int direction = std::max(description["direction"].toLuaVar().toEnumIndex(directions), 0);
        const int type = std::max(description["type"].toLuaVar().toEnumIndex(types), 0);
        add(makeModifierFrameRange(this, frameTime, startFrame, endFrame, loops, direction, type == 1));
    } else {
        // Reached only without "startFrame", and only the exact key "frameTime" starts a plain
        // frame loop, which by default runs with loops of -1.
        int frameTime = 0;
        if (description.readInt("frameTime", frameTime)) {
            int loops = -1;
            description.readInt("loops|loop", loops);
            add(makeModifierFrame(this, frameTime, loops, ModifierFrame::FORWARD, false));
        }
    }

    const LuaVar blink = description["blink"].toLuaVar();
    if (blink.isTable()) {
        float startAlpha = 1.0f;
        float endAlpha = 0.0f;
        int fadeIn = 0;
        int fadeOut = 0;
        int fadedIn = 0;
        int fadedOut = 0;
        int loops = -1;
        // Each field can also be given by position, from 1 to 7.
        readFloatOr(blink, "startAlpha|startalpha", 1, startAlpha);
        readFloatOr(blink, "endAlpha|endalpha", 2, endAlpha);
        readIntOr(blink, "fadeIn|fadein", 3, fadeIn);
        readIntOr(blink, "fadeOut|fadeout", 4, fadeOut);
        readIntOr(blink, "fadedIn|fadedin", 5, fadedIn);
        readIntOr(blink, "fadedOut|fadedout", 6, fadedOut);
        readIntOr(blink, "loops", 7, loops);
        // Only a positive loop count lengthens d, for example (100 + 100 + 200 + 200) × 3 = 1800,
        // and the blink itself is added with that length.
        if (loops > 0)
            d = timesLoops(int64_t{fadeIn} + fadeOut + fadedIn + fadedOut, loops);
        // The blink eases its fades in and out whatever the style says.
        add(addModifierBlink(this, static_cast<uint32_t>(fadeIn), static_cast<uint32_t>(fadeOut),
                             static_cast<uint32_t>(fadedIn), static_cast<uint32_t>(fadedOut), loops, makeCurvePair(1),
                             startAlpha, endAlpha));
    }

    const LuaVar blinkColor = description["blinkColor"].toLuaVar();
    if (blinkColor.isTable()) {
        auto readColor = [&blinkColor](const char* key, int position) {
            Color color = Color::WHITE;
            // A keyed colour takes precedence over the one at the position; a value that is
            // missing or false leaves the colour white.
            LuaVar value = blinkColor.getFirstOf(key);
            if (value.isNil())
                value = blinkColor.at(position);
            if (value.isTrue())
                color.loadDescription(value);
            return color;
        };
        const Color startColor = readColor("startColor|startcolor", 1);
        const Color endColor = readColor("endColor|endcolor", 2);
        int fadeIn = 0;
        int fadeOut = 0;
        int hold = 0;
        int loops = -1;
        readIntOr(blinkColor, "fadeIn|fadein", 3, fadeIn);
        readIntOr(blinkColor, "fadeOut|fadeout", 4, fadeOut);
        // Both "fadedIn" and "fadedOut" fill the one hold time, so when both are given, the later
        // read, fadedOut, wins: fadedIn 100 with fadedOut 300 gives a hold of 300.
        readIntOr(blinkColor, "fadedIn|fadedin", 5, hold);
        readIntOr(blinkColor, "fadedOut|fadedout", 6, hold);
        readIntOr(blinkColor, "loops", 7, loops);
        if (loops > 0)
            d = timesLoops(int64_t{hold} + fadeOut + fadeIn, loops);
        add(addModifierBlinkColor(this, startColor, endColor, static_cast<uint32_t>(fadeIn),
                                  static_cast<uint32_t>(fadeOut), static_cast<uint32_t>(hold), loops));
    }

    const LuaVar clip = description["clip"].toLuaVar();
    if (clip.isTable()) {
        // The rectangle starts at all zeroes, so any field the table lacks stays 0.
        RectangleF rect{0.0f, 0.0f, 0.0f, 0.0f};
        RectangleF::read(clip, rect);
        add(makeModifierClipRect(this, rect, d, easing));
    }
    return last;
}

// ---- script methods ----------------------------------------------------------------------------

void GameNode::exportAnimationToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    // The builder is looked up on each call, and every method below does nothing when no
    // application or tree exists.
    auto tree = []() -> AnimTree* {
        Application* app = Application::getInstance();
        return app ? app->getAnimTree() : nullptr;
    };
    binder.method("beginAnimation", [tree](GameNode* node, LuaVar nameValue) -> std::shared_ptr<Modifier> {
        AnimTree* builder = tree();
        const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
        if (!builder || !scene)
            return nullptr;
        // With no name given, a node named "hero" gets the name "Lua animationhero on hero". A
        // string, or a table whose first element is a string, replaces it.
        utf8string name = "Lua animation" + node->getName();
        if (!node->getName().empty())
            name += " on " + node->getName();
        if (nameValue.isString())
            name = nameValue.toString();
        else if (nameValue.isTable() && nameValue.at(1).isString())
            name = nameValue.at(1).toString();
        // Null is returned, and no animation is begun, when there is no builder, no current scene,
        // or no group.
        std::shared_ptr<ModifierGroup> group = AnimTree::addToScene(scene.get(), name);
        if (!group)
            return nullptr;
        builder->beginAnimation(name, group);
        return group;
    });
    binder.method("addSequentialAnimation", [tree](LuaVar self, LuaVar index, LuaVar description) {
        (void)index;
        AnimTree* builder = tree();
        if (!builder)
            return;
        if (!description.isTable()) {
            LuaWrapperBase::reportParameterError(3, "Missing description table.");
            return;
        }
        // A "client" or "sprite" field takes precedence over self. The index argument is ignored,
        // and the duration is 0 unless given.
        GameNode* node = nodeOf(description.getFirstOf("client|sprite"));
        if (!node)
            node = nodeOf(self);
        if (!node) {
            LuaWrapperBase::reportParameterError(-100, "Failed to provide self pointer or a 'target' field.");
            return;
        }
        int duration = 0;
        description.readInt("duration", duration);
        // The step becomes the current animation only when a block made a modifier.
        if (std::shared_ptr<Modifier> step = node->parseAnimation(*builder, description, duration))
            builder->setCurrentAnimation(step);
    });
    binder.method("beginSimultaneousAnimation", [tree](LuaVar) {
        if (AnimTree* builder = tree())
            builder->beginSimultaneousAnimation();
    });
    binder.method("endSimultaneousAnimation", [tree](LuaVar self) {
        if (AnimTree* builder = tree())
            builder->endSimultaneousAnimation(nodeOf(self));
    });
    binder.method("cancelAnimations", [tree](LuaVar self, LuaVar keyword) {
        AnimTree* builder = tree();
        if (!builder)
            return;
        GameNode* node = nodeOf(self);
        if (!node) {
            LuaWrapperBase::reportParameterError(-100, utf8string());
            return;
        }
        // A non-string keyword is ignored. Each accepted keyword, or none, cancels through the
        // same cancelForClient call for the node.
        if (keyword.isString() && keyword != "all" && keyword != "tree" && keyword != "node") {
            LuaWrapperBase::reportParameterError(2, "Unrecognized keyword.");
            return;
        }
        builder->cancelForClient(node);
    });
}

} // namespace NX2
