// The draw state's part of node descriptions, and its own script properties.

#include "engine/render/GraphicsSettings.h"
#include "engine/render/Quad.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"

#include <cmath>

namespace NX2 {

namespace {

// Descriptions give rotation in degrees while the state stores radians. For example, 90 is stored
// as about 1.5708.
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
// Kept in double because the saved value is written as a double.
constexpr double RADIANS_TO_DEGREES = 180.0 / 3.14159265358979323846;

// Pairs a description key with the flag bit it sets or clears.
struct FlagKey {
    const char* key;
    uint32_t bit;
};

// The flags a description may set, in reading order.
constexpr FlagKey FLAG_KEYS[] = {
    {"ignoreParentsColor", GraphicsSettings::IGNORE_PARENTS_COLOR},
    {"ignoreParentsAlpha", GraphicsSettings::IGNORE_PARENTS_ALPHA},
    {"ignoreParentsTransform", GraphicsSettings::IGNORE_PARENTS_TRANSFORM},
    {"ignoreParentsShader", GraphicsSettings::IGNORE_PARENTS_SHADER},
    {"colorChildren", GraphicsSettings::COLOR_CHILDREN},
    {"alphaChildren", GraphicsSettings::ALPHA_CHILDREN},
    {"transformChildren", GraphicsSettings::TRANSFORM_CHILDREN},
    {"shaderChildren", GraphicsSettings::SHADER_CHILDREN},
    {"useAlpha", GraphicsSettings::USE_ALPHA},
};

// The position of the string value among names (exact match); -1 otherwise.
int nameIndex(const LuaVar& value, const char* const* names, int count)
{
    // Anything that is not a string, such as a number or nil, yields −1. For example, "vertical"
    // yields 2 against FLIP_NAMES.
    if (!value.isString())
        return -1;
    const utf8string text = value.toString();
    for (int i = 0; i < count; ++i)
        if (text.str() == names[i])
            return i;
    return -1;
}

bool isColorDescription(const LuaVar& value)
{
    // Nil and boolean values are not colour descriptions, so those keys are skipped.
    return value.isNumber() || value.isTable() || value.isString();
}

Color colorFrom(const LuaVar& value)
{
    // Starts from white, so parts the description leaves out stay at their white values.
    Color c = Color::WHITE;
    c.loadDescription(value);
    c.toColor32();
    return c;
}

void writeAnchor(LuaVar& description, const char* key, const AnchorPoint& point)
{
    // The slot starts as nil and is assigned to the key with whatever saveIfSet left in it.
    LuaVar slot = description.nilValue();
    point.saveIfSet(slot);
    description[key] = slot;
}

} // namespace

void GraphicsSettings::loadDescription(const LuaVar& d)
{
    // The order matters here. color32 sets all four channels, then "alpha" overrides the alpha,
    // then "color" overrides only red, green and blue. For example, color32 plus alpha 0.5 ends
    // with an alpha of 0.5.
    const LuaVar color32 = d["color32"].toLuaVar();
    if (isColorDescription(color32))
        setFullColor(colorFrom(color32));
    float number = 0.0f;
    if (d.readFloat("alpha", number))
        setAlpha(number);
    const LuaVar color = d["color"].toLuaVar();
    if (isColorDescription(color))
        setColor(colorFrom(color));

    // Takes the first present of the two spellings, with anchorPoint before anchor.
    const LuaVar anchor = d.getFirstOf("anchorPoint|anchor");
    if (!anchor.isNil())
        setAnchor(AnchorPoint::load(anchor));
    // Read after the anchor because setAnchor copies itself into a linked pivot. An explicit pivot
    // then replaces that copy and unlinks the pivot. "linkPivot" is read last and can re-link it.
    const LuaVar pivot = d.getFirstOf("pivotPoint|pivot");
    if (!pivot.isNil())
        setPivot(AnchorPoint::load(pivot));
    bool flag = false;
    if (d.readBool("linkPivot", flag))
        setLinkPivot(flag);

    if (d.readFloat("skewX", number))
        setSkewX(number);
    if (d.readFloat("skewY", number))
        setSkewY(number);
    if (d.readFloat("rotation", number))
        setRotation(number * DEGREES_TO_RADIANS);

    // A number scales both axes. Any other true value sets both axes from x or [1] and y or [2].
    // Missing components stay 0, so {2} gives (2, 0).
    const LuaVar scale = d["scale"].toLuaVar();
    if (scale.isNumber()) {
        setUniformScale(scale.toFloat());
    } else if (scale.isTrue()) {
        PointF factors(0.0f, 0.0f);
        if (scale.isTable()) {
            scale.readFloat("x", factors.x) || scale.readFloatAt(1, factors.x);
            scale.readFloat("y", factors.y) || scale.readFloatAt(2, factors.y);
        }
        setScale(factors);
    }
    // Read after "scale", so these override a single axis of it.
    if (d.readFloat("scaleX", number))
        setScaleX(number);
    if (d.readFloat("scaleY", number))
        setScaleY(number);

    const LuaVar tile = d["tileRect"].toLuaVar();
    // Read straight into the field, with no setter.
    if (tile.isTable())
        RectangleF::read(tile, m_tileRect);

    // Index 0 ("none") clears both bits, 1 sets horizontal, 2 sets vertical and 3 sets both.
    const int flip = nameIndex(d["flip"].toLuaVar(), FLIP_NAMES, 4);
    if (flip >= 0) {
        setFlipHorizontal(flip == 1 || flip == 3);
        setFlipVertical(flip == 2 || flip == 3);
    }
    // The names are listed in enum order, so the found index is the blend mode value itself.
    const int blend = nameIndex(d["blendMode"].toLuaVar(), BLEND_MODE_NAMES, BLEND_MODE_COUNT);
    if (blend >= 0)
        setBlendMode(blend);
    const int style = nameIndex(d["draw"].toLuaVar(), DRAW_STYLE_NAMES, DRAW_STYLE_COUNT);
    if (style >= 0)
        m_drawStyle = style;

    // Only flags whose key is present are touched. The others keep their current state.
    for (const FlagKey& entry : FLAG_KEYS) {
        if (d.readBool(entry.key, flag))
            setFlag(entry.bit, flag);
    }
    // Forced because the anchor or pivot may have been replaced without a change check, and
    // derived readers may follow.
    m_matrixDirty = true;
}

void GraphicsSettings::saveDescription(LuaVar& d) const
{
    // TOP_LEFT is what resetGraphics sets, so only other anchor and pivot types are written.
    if (m_anchor.type != AnchorPoint::TOP_LEFT)
        writeAnchor(d, "anchor", m_anchor);
    if (m_pivot.type != AnchorPoint::TOP_LEFT)
        writeAnchor(d, "pivot", m_pivot);
    if (m_linkPivot)
        d["linkPivot"] = true;
    if (m_skewX != 0.0f)
        d["skewX"] = static_cast<double>(m_skewX);
    if (m_skewY != 0.0f)
        d["skewY"] = static_cast<double>(m_skewY);
    // Converted back to degrees for the reader. For example, π/2 is written as 90.
    if (m_rotation != 0.0f)
        d["rotation"] = static_cast<double>(m_rotation) * RADIANS_TO_DEGREES;
    // BLEND (0) and out-of-range values are left out. The same rule applies to the draw style
    // below.
    if (m_blendMode > 0 && m_blendMode < BLEND_MODE_COUNT)
        d["blendMode"] = BLEND_MODE_NAMES[m_blendMode];
    if (m_drawStyle > 0 && m_drawStyle < DRAW_STYLE_COUNT)
        d["draw"] = DRAW_STYLE_NAMES[m_drawStyle];

    for (const FlagKey& entry : FLAG_KEYS) {
        const bool set = hasFlag(entry.bit);
        // For example, ALPHA_CHILDREN is on by default, so clearing it writes alphaChildren =
        // false, while a cleared IGNORE_PARENTS_COLOR writes nothing.
        const bool onByDefault = (DEFAULT_FLAGS & entry.bit) != 0;
        // Each flag is written only when it differs from a new state's, so it reads back the same.
        if (set != onByDefault)
            d[entry.key] = set;
    }
    // ROUND_POS is not in FLAG_KEYS, so it is written here on its own.
    if (hasFlag(ROUND_POS))
        d["roundPos"] = true;

    const bool whiteRgb = m_color.red == 1.0f && m_color.green == 1.0f && m_color.blue == 1.0f;
    if (!whiteRgb) {
        LuaVar color = d.nilValue();
        m_color.saveDescription(color);
        d["color"] = color;
    }
    // The reader takes only red, green and blue from "color", so the alpha goes on its own.
    if (m_color.alpha != 1.0f)
        d["alpha"] = static_cast<double>(m_color.alpha);

    // Equal axes go out as a single "scale", so (2, 2) becomes scale = 2. Unequal axes go out per
    // axis, so (2, 1) writes only scaleX = 2.
    if (m_scaleX == m_scaleY) {
        if (m_scaleX != 1.0f)
            d["scale"] = static_cast<double>(m_scaleX);
    } else {
        if (m_scaleX != 1.0f)
            d["scaleX"] = static_cast<double>(m_scaleX);
        if (m_scaleY != 1.0f)
            d["scaleY"] = static_cast<double>(m_scaleY);
    }
    // Masks to the two flip bits to index FLIP_NAMES. For example, 3 becomes "both".
    if (m_flip != 0)
        d["flip"] = FLIP_NAMES[m_flip & 3u];
}

void GraphicsSettings::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertySetter("roundPos", [](LuaObject* object, bool on) {
        // The casts guard against objects that are not draw states. The setters then do nothing,
        // and the getter reports false.
        if (auto* state = dynamic_cast<GraphicsSettings*>(object))
            state->setRoundPos(on);
    });
    binder.propertySetter("aspectRatioCorrected", [](LuaObject* object, bool on) {
        if (auto* state = dynamic_cast<GraphicsSettings*>(object))
            state->setAspectRatioCorrected(on);
    });
    binder.propertyGetter("aspectRatioCorrected", [](LuaObject* object) {
        auto* state = dynamic_cast<GraphicsSettings*>(object);
        return state ? state->isAspectRatioCorrected() : false;
    });
}

} // namespace NX2
