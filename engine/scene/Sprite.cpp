/*
 * A scene-graph node drawn through its GraphicsSettings draw state. That state holds a quad, an
 * anchor and a pivot resolved against the quad's bounds, and a cached matrix. Setting an image
 * flows through placeImage to setImageFrame. With autoSize on, that calls setSize, which resolves
 * the anchor and pivot again, so a new image can move and resize the sprite. Position getters are
 * derived from the location, anchorOffset and the quad bounds. setup reads description tables,
 * exportToLua binds the script interface, and bindCommands routes other nodes' callbacks to
 * dispatchCommand.
 */
#include "engine/scene/Sprite.h"

#include "engine/app/Application.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/render/Clipping.h"
#include "engine/render/Graphics.h"
#include "engine/render/Quad.h"
#include "engine/render/ResourceShader.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/DataManager.h"
#include "engine/scene/GameTree.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaObject.h"
#include "engine/script/ObjectHandles.h"

#include <algorithm>

namespace NX2 {

namespace {

// Sizes at or below this give the default quad.
constexpr float SIZE_EPSILON = 0.001f;
// Scripts see rotation in degrees while the sprite stores radians: 90 becomes about 1.5708, and
// getRotation converts back.
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
constexpr float RADIANS_TO_DEGREES = 57.29578f;

// A new {x, y} table, returned by the scale and skew getters.
LuaVar pairTable(LuaState* state, float x, float y)
{
    LuaVar table = state->newTable();
    table["x"] = x;
    table["y"] = y;
    return table;
}

// Reads "x" or element 1 and "y" or element 2, each only when it is a number.
void readPair(const LuaVar& value, float& x, float& y)
{
    // The caller passes in the current values, so a missing component keeps its value. {2, 3} sets
    // both values, and {y = 2} sets only y.
    if (!value.readFloat("x", x))
        value.readFloatAt(1, x);
    if (!value.readFloat("y", y))
        value.readFloatAt(2, y);
}

// A value that is not a string, or a name not in the list, gives -1, and the setters then do
// nothing.
int nameIndex(const LuaVar& value, const char* const* names, int count)
{
    utf8string text;
    if (!value.tryGetString(text))
        return -1;
    for (int i = 0; i < count; ++i) {
        if (text == names[i])
            return i;
    }
    return -1;
}

// An index out of range reads as an empty name.
const char* nameOf(int index, const char* const* names, int count)
{
    return index >= 0 && index < count ? names[index] : "";
}

// The anchor argument of the anchor, pivot and relocation adapters; nil is reported.
bool readAnchor(const LuaVar& value, AnchorPoint& anchor)
{
    // A nil anchor is reported as a parameter error and leaves the sprite unchanged.
    if (value.isNil()) {
        LuaWrapperBase::reportParameterError(2, utf8string());
        return false;
    }
    anchor = AnchorPoint::load(value);
    return true;
}

// A null image when there is no application or resource manager.
std::shared_ptr<Image> imageOfKey(const utf8string& key)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    return resources ? resources->getImage(key) : std::shared_ptr<Image>();
}

// The shader a resource key names; none when the key names no loadable shader (the renderer could
// not make it), so the sprite then draws as it would without one.
std::shared_ptr<Shader> shaderOfKey(const utf8string& key)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    const std::shared_ptr<ResourceObject> resource = resources ? resources->getLoadedResource(key) : nullptr;
    const auto shader = std::dynamic_pointer_cast<ResourceShader>(resource);
    return shader ? shader->getShader() : std::shared_ptr<Shader>();
}

// The image an engine object names: an object table or a light userdata handed out to scripts.
// Anything that is not a live image (a destroyed object, another kind of object) is no image.
std::shared_ptr<Image> imageOfObject(const LuaVar& value)
{
    // A light userdata is looked up as a handle. Anything else is taken as an object table, and
    // its linked C++ pointer must be a BaseObject.
    if (value.isLightUserdata())
        return objectFromHandleAs<Image>(value);
    auto* object = dynamic_cast<BaseObject*>(LuaObject::fromLink(value.getCppPointer()));
    return object ? object->sharedFromThis<Image>() : nullptr;
}

// Any light userdata, or a table whose raw C++ link is set. Plain strings fall through to the key
// path in setup.
bool isEngineObject(const LuaVar& value)
{
    return value.isLightUserdata() || (value.isTable() && value.getRawCpp().isTrue());
}

// Empty text when there is no data manager. setTooltip treats empty text as removing the tooltip.
utf8string textOfKey(const utf8string& key)
{
    Application* app = Application::getInstance();
    DataManager* data = app ? app->getDataManager() : nullptr;
    return data ? data->getText(key) : utf8string();
}

} // namespace

// ---- registration ------------------------------------------------------------------------------

void Sprite::registerClass(LuaState* state)
{
    // The parent class is registered through GameNode::registerClass, and exportToLua then fills
    // in this class's members.
    registerLuaClass(state, "Sprite", "GameNode", &GameNode::registerClass, &Sprite::exportToLua);
}

// ---- binding -----------------------------------------------------------------------------------

void Sprite::exportToLua(LuaVar& classTable)
{
    // The state is captured by the getters that build result tables.
    LuaState* state = classTable.getState();
    GraphicsSettings::exportToLua(classTable);
    LuaBinder binder(classTable);
    binder.setter("setAlpha", [](Sprite* sprite, float alpha) { sprite->setAlpha(alpha); }, {"alpha"});
    // A number sets the same scale on both axes. A table updates only the components it gives,
    // starting from the current scale. Any other value is reported.
    binder.setter("setScale", [](Sprite* sprite, LuaVar value) {
        if (value.isNumber()) {
            sprite->setUniformScale(value.toFloat());
        } else if (value.isTable()) {
            PointF scale = sprite->getScale();
            readPair(value, scale.x, scale.y);
            sprite->setScale(scale);
        } else {
            LuaWrapperBase::reportParameterError(-1, utf8string());
        }
    }, {"scale"});
    binder.setter("setScaleX", [](Sprite* sprite, float scale) { sprite->setScaleX(scale); }, {"scaleX"});
    binder.setter("setScaleY", [](Sprite* sprite, float scale) { sprite->setScaleY(scale); }, {"scaleY"});
    // A table updates the skew component by component. The only number accepted is 0, which clears
    // both components; other numbers are reported.
    binder.setter("setSkew", [](Sprite* sprite, LuaVar value) {
        if (value.isTable()) {
            float x = sprite->getSkewX();
            float y = sprite->getSkewY();
            readPair(value, x, y);
            sprite->setSkewX(x);
            sprite->setSkewY(y);
        } else if (value.isNumber() && value.toNumber() == 0.0) {
            sprite->setSkewX(0.0f);
            sprite->setSkewY(0.0f);
        } else {
            LuaWrapperBase::reportParameterError(-1, utf8string());
        }
    }, {"skew"});
    binder.setter("setSkewX", [](Sprite* sprite, float skew) { sprite->setSkewX(skew); }, {"skewX"});
    binder.setter("setSkewY", [](Sprite* sprite, float skew) { sprite->setSkewY(skew); }, {"skewY"});
    binder.setter("setRotation",
        [](Sprite* sprite, float degrees) { sprite->setRotation(degrees * DEGREES_TO_RADIANS); }, {"rotation"});
    binder.setter("setAnchor", [](Sprite* sprite, LuaVar value) {
        AnchorPoint anchor;
        if (readAnchor(value, anchor))
            sprite->setAnchor(anchor);
    }, {"anchorPosition", "anchor"});
    binder.setter("setPivot", [](Sprite* sprite, LuaVar value) {
        AnchorPoint pivot;
        if (readAnchor(value, pivot))
            sprite->setPivot(pivot);
    }, {"pivotPosition", "pivot"});
    // The current colour is the starting point, so a partial description keeps the components it
    // does not name.
    binder.setter("setColor", [](Sprite* sprite, LuaVar value) {
        if (value.isNil()) {
            LuaWrapperBase::reportParameterError(0, utf8string());
            return;
        }
        Color color = sprite->getFullColor();
        color.loadDescription(value);
        sprite->setFullColor(color);
    }, {"color"});
    binder.setter("setFlipHorizontal", [](Sprite* sprite, bool flip) { sprite->setFlipHorizontal(flip); },
        {"flipHorizontal"});
    binder.setter("setFlipVertical", [](Sprite* sprite, bool flip) { sprite->setFlipVertical(flip); },
        {"flipVertical"});
    // A handle or a string resource key sets the image, and nil clears it. No section is appended
    // to the key here, unlike in setup.
    binder.setter("setImage", [](Sprite* sprite, LuaVar value) {
        utf8string key;
        if (value.isLightUserdata())
            sprite->setImage(objectFromHandleAs<Image>(value));
        else if (value.tryGetString(key))
            sprite->setImage(imageOfKey(key));
        else if (value.isNil())
            sprite->setImage(nullptr);
        else
            LuaWrapperBase::reportParameterError(2, "Missing image.");
    }, {"image"});
    // Only a handle or nil is accepted; string keys are not.
    binder.setter("setImageFrame", [](Sprite* sprite, LuaVar value) {
        if (value.isLightUserdata())
            sprite->setImageFrame(objectFromHandleAs<ImageFrame>(value));
        else if (value.isNil())
            sprite->setImageFrame(nullptr);
        else
            LuaWrapperBase::reportParameterError(2, "Missing image frame.");
    }, {"imageFrame"});
    // The clip shape is created on first use. It is shared with copies, so changing it also
    // changes theirs.
    binder.setter("setClipRect", [](Sprite* sprite, LuaVar value) {
        if (!value.isTable()) {
            LuaWrapperBase::reportParameterError(2, "Expected table.");
            return;
        }
        Rectangle_t<float> rect;
        Rectangle_t<float>::read(value, rect);
        sprite->setClipRectangle(rect);
    }, {"clipRect"});
    binder.setter("setBlendMode", [](Sprite* sprite, LuaVar value) {
        const int mode = nameIndex(value, BLEND_MODE_NAMES, BLEND_MODE_COUNT);
        if (mode >= 0)
            sprite->setBlendMode(mode);
    }, {"blendMode"});
    binder.setter("setDrawStyle", [](Sprite* sprite, LuaVar value) {
        const int style = nameIndex(value, DRAW_STYLE_NAMES, DRAW_STYLE_COUNT);
        if (style >= 0)
            sprite->setDrawStyle(style);
    }, {"drawStyle"});
    // The alpha comes from the full colour.
    binder.getter("getAlpha", [](Sprite* sprite) { return sprite->getFullColor().alpha; }, {"alpha"});
    binder.getter("getScale", [state](Sprite* sprite) {
        const PointF scale = sprite->getScale();
        return pairTable(state, scale.x, scale.y);
    }, {"scale"});
    binder.getter("getScaleX", [](Sprite* sprite) { return sprite->getScale().x; }, {"scaleX"});
    binder.getter("getScaleY", [](Sprite* sprite) { return sprite->getScale().y; }, {"scaleY"});
    binder.getter("getSkew", [state](Sprite* sprite) { return pairTable(state, sprite->getSkewX(), sprite->getSkewY()); },
        {"skew"});
    binder.getter("getSkewX", [](Sprite* sprite) { return sprite->getSkewX(); }, {"skewX"});
    binder.getter("getSkewY", [](Sprite* sprite) { return sprite->getSkewY(); }, {"skewY"});
    binder.getter("getRotation", [](Sprite* sprite) { return sprite->getRotation() * RADIANS_TO_DEGREES; },
        {"rotation"});
    binder.getter("getAnchor", [state](Sprite* sprite) {
        LuaVar table = state->newTable();
        sprite->getAnchor().save(table);
        return table;
    }, {"anchor"});
    binder.getter("getPivot", [state](Sprite* sprite) {
        LuaVar table = state->newTable();
        sprite->getPivot().save(table);
        return table;
    }, {"pivot"});
    binder.getter("getColor", [state](Sprite* sprite) {
        LuaVar table = state->newTable();
        sprite->getFullColor().saveDescription(table);
        return table;
    }, {"color"});
    binder.getter("isFlipHorizontal", [](Sprite* sprite) { return sprite->isFlipHorizontal(); }, {"flipHorizontal"});
    binder.getter("isFlipVertical", [](Sprite* sprite) { return sprite->isFlipVertical(); }, {"flipVertical"});
    // The handle is valid only while the program runs, the same as the one saveDescription writes.
    binder.getter("getImage", [state](Sprite* sprite) { return makeObjectHandle(state, sprite->getImage()); },
        {"image"});
    binder.getter("getImageFrame",
        [state](Sprite* sprite) { return makeObjectHandle(state, sprite->getImageFrame()); }, {"imageFrame"});
    binder.getter("getBlendMode",
        [](Sprite* sprite) { return utf8string(nameOf(sprite->getBlendMode(), BLEND_MODE_NAMES, BLEND_MODE_COUNT)); },
        {"blendMode"});
    binder.getter("getDrawStyle",
        [](Sprite* sprite) { return utf8string(nameOf(sprite->getDrawStyle(), DRAW_STYLE_NAMES, DRAW_STYLE_COUNT)); },
        {"drawStyle"});
    binder.method("relocateAnchor", [](Sprite* sprite, LuaVar value) {
        AnchorPoint anchor;
        if (readAnchor(value, anchor))
            sprite->relocateAnchor(anchor);
    });
    binder.method("relocateAnchorWithChildren", [](Sprite* sprite, LuaVar value) {
        AnchorPoint anchor;
        if (readAnchor(value, anchor))
            sprite->relocateAnchorWithChildren(anchor);
    });
    binder.method("relocatePivot", [](Sprite* sprite, LuaVar value) {
        AnchorPoint pivot;
        if (readAnchor(value, pivot))
            sprite->relocatePivot(pivot);
    });
    binder.setter("setFrame", &Sprite::setFrame, {"frame"});
    binder.setter("setWidth", &Sprite::setWidth, {"width"});
    binder.setter("setHeight", &Sprite::setHeight, {"height"});
    binder.setter("setTooltip", &Sprite::setTooltip, {"tooltip"});
    binder.setter("setresetFrameOnSetImage", &Sprite::setResetFrameOnSetImage, {"resetFrameOnSetImage"});
    binder.getter("getFrame", &Sprite::getFrame, {"frame"});
    binder.getter("getFrameCount", &Sprite::getFrameCount, {"frameCount"});
    // Width and height are the quad's bounds, not the scaled size.
    binder.getter("getWidth", [](Sprite* sprite) { return sprite->getSize().x; }, {"width"});
    binder.getter("getHeight", [](Sprite* sprite) { return sprite->getSize().y; }, {"height"});
    binder.getter("getLeft", &Sprite::getLeft, {"left"});
    binder.getter("getTop", &Sprite::getTop, {"top"});
    binder.getter("getTooltip", &Sprite::getTooltip, {"tooltip"});
    binder.getter("getresetFrameOnSetImage", &Sprite::getResetFrameOnSetImage, {"resetFrameOnSetImage"});
    binder.method("showFirstFrame", [](Sprite* sprite) { sprite->setFrame(0); });
    // Without an image the frame count is 1, so this selects frame 0.
    binder.method("showLastFrame", [](Sprite* sprite) { sprite->setFrame(sprite->getFrameCount() - 1); });
    binder.method("removeClipShape", [](Sprite* sprite) { sprite->setClipShape(nullptr); });
    // self is taken as a raw value and checked, because a table that does not link to a sprite has
    // to be reported instead of used. The key goes through the data manager's text lookup.
    binder.method("setTooltipById", [](LuaVar self, LuaVar key) {
        auto* sprite = dynamic_cast<Sprite*>(LuaObject::fromLink(self.getCppPointer()));
        if (!sprite) {
            LuaWrapperBase::reportParameterError(0, utf8string());
            return;
        }
        if (Application::getInstance())
            sprite->setTooltip(textOfKey(key.toString()));
    });
}

// ---- construction ------------------------------------------------------------------------------

Sprite::Sprite() : GameNode(utf8string())
{
    // Every constructor starts from an empty quad at 0,0, so later size checks compare against
    // zero bounds.
    setQuadRect({0.0f, 0.0f, 0.0f, 0.0f});
    setLuaClass("Sprite");
}

Sprite::Sprite(const std::shared_ptr<Image>& image, float x, float y) : GameNode(utf8string())
{
    setQuadRect({0.0f, 0.0f, 0.0f, 0.0f});
    Sprite::setX(x);
    Sprite::setY(y);
    // Setting the image sizes the quad to the image's frame when autoSize is on.
    Sprite::setImage(image);
    setLuaClass("Sprite");
}

Sprite::Sprite(float x, float y, float width, float height) : GameNode(utf8string())
{
    setQuadRect({0.0f, 0.0f, 0.0f, 0.0f});
    Sprite::setX(x);
    Sprite::setY(y);
    Sprite::setSize(width, height);
    setLuaClass("Sprite");
}

// Copies share the clip shape, the image and the tooltip text.
Sprite::Sprite(const Sprite& other)
    : GameNode(other),
      GraphicsSettings(other),
      m_clipShape(other.m_clipShape),
      m_frame(other.m_frame),
      m_image(other.m_image),
      m_tooltip(other.m_tooltip),
      m_command(other.m_command),
      m_autoSize(other.m_autoSize),
      m_resetFrameOnSetImage(other.m_resetFrameOnSetImage)
{
    setLuaClass("Sprite");
}

// The node's destructor cancels the sprite's modifiers, its frame animation among them.
Sprite::~Sprite() = default;

// ---- description -------------------------------------------------------------------------------

void Sprite::setup(const LuaVar& description)
{
    // Node keys first, then draw state, image, shaders, frame, command and autoSize, tooltip,
    // explicit size, shape and frame animation. Later keys win: width and height override a size
    // taken from the image, and "shape" replaces both. "autoSize" is read after the image, so the
    // image is sized with the value already set.
    GameNode::setup(description);
    // Draw-state keys come first: the image (with autoSize) then resolves the anchor again.
    GraphicsSettings::loadDescription(description);

    const LuaVar image = description["image"].toLuaVar();
    utf8string key;
    if (isEngineObject(image)) {
        setImage(imageOfObject(image));
    } else if (image.tryGetString(key)) {
        utf8string section;
        // A key without ':' gets the description's section appended: "button" with section "menu"
        // becomes "button:menu".
        if (key.find(':') < 0 && description.readString("section", section))
            key = key + ":" + section;
        setImage(imageOfKey(key));
    }
    // Shader keys follow the image keys' form ("name:section", or the description's section).
    for (const auto& [field, set] : {std::pair{"vertexShader", &GraphicsSettings::setVertexShader},
                                     std::pair{"pixelShader", &GraphicsSettings::setPixelShader}}) {
        utf8string shaderKey;
        if (!description.readString(field, shaderKey))
            continue;
        utf8string section;
        if (shaderKey.find(':') < 0 && description.readString("section", section))
            shaderKey = shaderKey + ":" + section;
        (this->*set)(shaderOfKey(shaderKey));
    }
    int frame = 0;
    // The frame is chosen from the image that was just set.
    if (description.readInt("currentFrame", frame))
        setFrame(frame);
    description.readString("command", m_command);
    description.readBool("autoSize", m_autoSize);
    const LuaVar tooltip = description["tooltip"].toLuaVar();
    // Any true value is turned into a string and looked up as a text key, not used as the text
    // itself.
    if (tooltip.isTrue())
        setTooltip(textOfKey(tooltip.toString()));
    float size = 0.0f;
    if (description.readFloat("width", size))
        setWidth(size);
    if (description.readFloat("height", size))
        setHeight(size);
    const LuaVar shape = description["shape"].toLuaVar();
    if (shape.isTable())
        setQuad(Quad(shape));
    int frameTime = 0;
    // A "frameTime" key always stops the current frame animation. Only a positive time starts a
    // new one, forward unless "frameDirection" is "backward". The animation is added to the
    // application's animation tree and kept so a later stop can cancel it.
    if (description.readInt("frameTime", frameTime)) {
        stopFrameAnimation();
        if (frameTime > 0) {
            auto animation = makeModifierFrame(this, frameTime, -1, ModifierFrame::FORWARD, false);
            utf8string direction;
            if (description.readString("frameDirection", direction) && direction == "backward")
                animation->setDirection(ModifierFrame::BACKWARD);
            m_frameAnimation = animation;
            Application* app = Application::getInstance();
            if (AnimTree* tree = app ? app->getAnimTree() : nullptr)
                tree->add(animation);
        }
    }
}

// The modifier is marked cancelled instead of removed, and the sprite drops its reference.
void Sprite::stopFrameAnimation()
{
    if (m_frameAnimation)
        m_frameAnimation->setCancelled(true);
    m_frameAnimation.reset();
}

// Only values that differ from the defaults are written: a non-zero frame, a command, autoSize
// false, and a non-empty tooltip.
void Sprite::saveDescription(LuaVar& description)
{
    GameNode::saveDescription(description);
    GraphicsSettings::saveDescription(description);
    // Only good while the program runs; setup takes it back.
    if (m_image)
        description["image"] = makeObjectHandle(description.getState(), m_image);
    if (m_frame != 0)
        description["currentFrame"] = m_frame;
    if (!m_command.empty())
        description["command"] = m_command;
    if (!m_autoSize)
        description["autoSize"] = false;
    if (m_tooltip && !m_tooltip->empty())
        description["tooltip"] = *m_tooltip;
}

// Returns the sprite to the state of a new one, with autoSize on, and cancels any running frame
// animation.
void Sprite::reset()
{
    GameNode::reset();
    resetGraphics();
    setQuadRect({0.0f, 0.0f, 0.0f, 0.0f});
    m_clipShape.reset();
    m_image.reset();
    m_tooltip.reset();
    m_frame = 0;
    m_command.clear();
    m_autoSize = true;
    stopFrameAnimation();
}

// ---- image and frame ---------------------------------------------------------------------------

void Sprite::setImage(const std::shared_ptr<Image>& image)
{
    placeImage(image);
}

void Sprite::placeImage(const std::shared_ptr<Image>& image)
{
    // Setting the same image again returns here, so the current frame is kept even when
    // resetFrameOnSetImage is set.
    if (image == m_image)
        return;
    const std::shared_ptr<Image> old = std::exchange(m_image, image);
    // Either the frame returns to 0, or it is clamped to the new image: frame 5 with a 3-frame
    // image becomes 2.
    if (m_resetFrameOnSetImage)
        m_frame = 0;
    else if (m_image && m_frame >= m_image->getFrameCount())
        m_frame = m_image->getFrameCount() - 1;
    setImageFrame(m_image ? m_image->getFrame(m_frame) : std::shared_ptr<ImageFrame>());
}

void Sprite::setFrame(int32_t frame)
{
    // A frame that is already current returns early and does not re-apply autoSize.
    if (frame == m_frame)
        return;
    m_frame = frame;
    setImageFrame(m_image ? m_image->getFrame(frame) : std::shared_ptr<ImageFrame>());
}

// A sprite without an image counts as one frame.
int32_t Sprite::getFrameCount() const
{
    return m_image ? m_image->getFrameCount() : 1;
}

void Sprite::setImageFrame(const std::shared_ptr<ImageFrame>& frame)
{
    // The same frame returns early, so autoSize does not resize the sprite again.
    if (frame == getImageFrame())
        return;
    GraphicsSettings::setImageFrame(frame);
    if (m_autoSize)
        setSize(static_cast<float>(getFrameWidth()), static_cast<float>(getFrameHeight()));
}

// ---- size, anchor and pivot --------------------------------------------------------------------

Rectangle_t<float> Sprite::quadBounds() const
{
    // Without a quad the bounds are empty, which gives the sprite a zero size.
    return getQuad() ? getQuad()->getBounds() : Rectangle_t<float>();
}

// An unchanged size returns early and skips resolving the anchor. The rectangle is used when
// either side is above 0.001: (100, 0) gives a 100 by 0 rectangle, while (0, 0.0005) gives the
// default quad. Anchor and pivot are then resolved against the new bounds.
void Sprite::setSize(float width, float height)
{
    const Rectangle_t<float> bounds = quadBounds();
    if (width == bounds.width && height == bounds.height)
        return;
    if (width > SIZE_EPSILON || height > SIZE_EPSILON)
        setQuadRect({0.0f, 0.0f, width, height});
    else
        setQuad(Quad());
    resolveAnchorAndPivot();
}

void Sprite::setWidth(float width)
{
    setSize(width, getSize().y);
}

void Sprite::setHeight(float height)
{
    setSize(getSize().x, height);
}

// Both points are resolved here, whether or not the pivot is linked to the anchor.
void Sprite::resolveAnchorAndPivot()
{
    const Rectangle_t<float> bounds = quadBounds();
    m_anchor.resolve(bounds.width, bounds.height);
    setMatrixDirty();
    m_pivot.resolve(bounds.width, bounds.height);
    setMatrixDirty();
}

// The pivot follows a new anchor only while it is linked.
void Sprite::setAnchor(const AnchorPoint& anchor)
{
    GraphicsSettings::setAnchor(anchor);
    const Rectangle_t<float> bounds = quadBounds();
    m_anchor.resolve(bounds.width, bounds.height);
    if (isLinkPivot())
        m_pivot.resolve(bounds.width, bounds.height);
    setMatrixDirty();
}

// Only the anchor's type changes; a linked pivot takes the same type.
void Sprite::setAnchorType(int32_t type)
{
    m_anchor.type = type;
    if (isLinkPivot())
        m_pivot.type = type;
    resolveAnchorAndPivot();
}

void Sprite::setPivot(const AnchorPoint& pivot)
{
    GraphicsSettings::setPivot(pivot);
    const Rectangle_t<float> bounds = quadBounds();
    m_pivot.resolve(bounds.width, bounds.height);
    setMatrixDirty();
}

// Giving the pivot its own type unlinks it from the anchor.
void Sprite::setPivotType(int32_t type)
{
    m_pivot.type = type;
    setLinkPivot(false);
    const Rectangle_t<float> bounds = quadBounds();
    m_pivot.resolve(bounds.width, bounds.height);
    setMatrixDirty();
}

// The position is shifted by the change in anchor offset, so the drawn rectangle stays in place.
// For a 100 by 50 sprite moved from an offset of 0,0 to 50,25, x grows by 50 and y by 25, so
// getLeft does not change.
void Sprite::relocateAnchor(const AnchorPoint& anchor)
{
    const Point_t<float> before = anchorOffset();
    setAnchor(anchor);
    const Point_t<float> after = anchorOffset();
    setX(getX() + after.x - before.x);
    setY(getY() + after.y - before.y);
}

void Sprite::relocateAnchorType(int32_t type)
{
    const Point_t<float> before = anchorOffset();
    setAnchorType(type);
    const Point_t<float> after = anchorOffset();
    setX(getX() + after.x - before.x);
    setY(getY() + after.y - before.y);
}

// The children are moved back by the same shift, because they are placed relative to this sprite's
// location.
void Sprite::relocateAnchorWithChildren(const AnchorPoint& anchor)
{
    const Point_t<float> before = anchorOffset();
    relocateAnchor(anchor);
    const Point_t<float> after = anchorOffset();
    for (GameNode* child = getFirstChild(); child; child = child->getSibling()) {
        child->setX(child->getX() - (after.x - before.x));
        child->setY(child->getY() - (after.y - before.y));
    }
}

// The translation entries m02 and m12 are compared before and after the change. The location then
// takes up the difference, so the transformed sprite stays where it was on screen.
void Sprite::relocatePivot(const AnchorPoint& pivot)
{
    updateMatrix();
    const float tx = getMatrix().m02;
    const float ty = getMatrix().m12;
    setPivot(pivot);
    updateMatrix();
    setLocation(getX() + (tx - getMatrix().m02), getY() + (ty - getMatrix().m12));
}

void Sprite::relocatePivotType(int32_t type)
{
    updateMatrix();
    const float tx = getMatrix().m02;
    const float ty = getMatrix().m12;
    setPivotType(type);
    updateMatrix();
    setLocation(getX() + (tx - getMatrix().m02), getY() + (ty - getMatrix().m12));
}

// ---- geometry ----------------------------------------------------------------------------------

void Sprite::setX(float x)
{
    // An unchanged coordinate does not mark the matrix dirty.
    if (x == getX())
        return;
    GameNode::setX(x);
    setMatrixDirty();
}

void Sprite::setY(float y)
{
    if (y == getY())
        return;
    GameNode::setY(y);
    setMatrixDirty();
}

// Edges are measured from the anchor: with x 200 and an anchor offset of 50, left is 150 and right
// is 150 plus the width.
float Sprite::getLeft() const { return getX() - anchorOffset().x; }
float Sprite::getTop() const { return getY() - anchorOffset().y; }
float Sprite::getRight() const { return getLeft() + getSize().x; }
float Sprite::getBottom() const { return getTop() + getSize().y; }
float Sprite::getCenterX() const { return getLeft() + getSize().x * 0.5f; }
float Sprite::getCenterY() const { return getTop() + getSize().y * 0.5f; }

Point_t<float> Sprite::getSize() const
{
    const Rectangle_t<float> bounds = quadBounds();
    return {bounds.width, bounds.height};
}

Point_t<float> Sprite::getScaledSize() const
{
    const Point_t<float> size = getSize();
    const PointF scale = getScale();
    return {size.x * scale.x, size.y * scale.y};
}

Point_t<float> Sprite::getTopLeft() const
{
    return getLocation() - anchorOffset();
}

Point_t<float> Sprite::getBottomRight() const
{
    return getTopLeft() + getSize();
}

Point_t<float> Sprite::getCenter() const
{
    const Point_t<float> size = getSize();
    return getTopLeft() + Point_t<float>{size.x * 0.5f, size.y * 0.5f};
}

// Relative to the sprite's location, not to its top-left corner.
Point_t<float> Sprite::getLocalCenter() const
{
    const Point_t<float> size = getSize();
    return Point_t<float>{size.x * 0.5f, size.y * 0.5f} - anchorOffset();
}

Point_t<float> Sprite::getScaledLocalCenter() const
{
    const Point_t<float> center = getLocalCenter();
    const PointF scale = getScale();
    return {center.x * scale.x, center.y * scale.y};
}

// Scale is applied to the anchor offset only, around the location.
Point_t<float> Sprite::getScaledTopLeft() const
{
    const PointF scale = getScale();
    const Point_t<float> anchor = anchorOffset();
    return getLocation() - Point_t<float>{scale.x * anchor.x, scale.y * anchor.y};
}

Point_t<float> Sprite::getScaledCenter() const
{
    const PointF scale = getScale();
    const Point_t<float> size = getSize();
    const Point_t<float> anchor = anchorOffset();
    return getLocation() +
           Point_t<float>{scale.x * (size.x * 0.5f - anchor.x), scale.y * (size.y * 0.5f - anchor.y)};
}

// These go through toGlobal, which applies flips and the anchor before the node's own transform.
Point_t<float> Sprite::getScreenTopLeft() const
{
    return toGlobal(0.0f, 0.0f);
}

Point_t<float> Sprite::getScreenCenter() const
{
    const Point_t<float> size = getSize();
    return toGlobal(size.x * 0.5f, size.y * 0.5f);
}

Point_t<float> Sprite::getScreenBottomRight() const
{
    const Point_t<float> size = getSize();
    return toGlobal(size.x, size.y);
}

// Only the position is added: the anchor, scale and rotation are not applied.
Rectangle_t<float> Sprite::getBounds() const
{
    const Rectangle_t<float> bounds = quadBounds();
    return {bounds.x + getX(), bounds.y + getY(), bounds.width, bounds.height};
}

// A flip mirrors the point within the size: with width 100, x 10 becomes 90. The anchor offset is
// then removed before the node's transform. toLocal undoes these steps in reverse order.
Point_t<float> Sprite::toGlobal(float x, float y) const
{
    const Point_t<float> size = getSize();
    if (isFlipHorizontal())
        x = size.x - x;
    if (isFlipVertical())
        y = size.y - y;
    const Point_t<float> anchor = anchorOffset();
    return localToGlobal(x - anchor.x, y - anchor.y);
}

Point_t<float> Sprite::toLocal(float x, float y) const
{
    Point_t<float> point = globalToLocal(x, y) + anchorOffset();
    const Point_t<float> size = getSize();
    if (isFlipHorizontal())
        point.x = size.x - point.x;
    if (isFlipVertical())
        point.y = size.y - point.y;
    return point;
}

// The draw state caches its matrices; bringing them up to date does not change what the sprite is.
bool Sprite::getTransform(Matrix3x3& matrix) const
{
    auto* self = const_cast<Sprite*>(this);
    // Without a transform the matrix is left untouched and false is returned.
    if (!self->hasTransform())
        return false;
    matrix = self->getMatrix();
    return true;
}

bool Sprite::getInverseTransform(Matrix3x3& matrix) const
{
    auto* self = const_cast<Sprite*>(this);
    if (!self->hasTransform())
        return false;
    matrix = self->getInverseMatrix();
    return true;
}

Box_t<float> Sprite::getBoundsIn(const Matrix3x3& parentToTarget) const
{
    const Rectangle_t<float> bounds = quadBounds();
    // An empty quad gives EMPTY_BOX, so it adds nothing to a union of bounds.
    if (bounds.width <= 0.0f || bounds.height <= 0.0f)
        return EMPTY_BOX;
    // A copy of the quad is transformed by the parent-to-target matrix combined with the sprite's
    // own transform. min and max then order the corners, because flips and negative scales can
    // give negative extents.
    Quad quad = *getQuad();
    Matrix3x3 matrix = parentToTarget;
    const_cast<Sprite*>(this)->multiplyTransform(matrix);
    quad.transform(matrix);
    const Rectangle_t<float> r = quad.getBounds();
    return {std::min(r.x, r.x + r.width), std::min(r.y, r.y + r.height), std::max(r.x, r.x + r.width),
            std::max(r.y, r.y + r.height)};
}

bool Sprite::isInside(float x, float y) const
{
    const Rectangle_t<float> bounds = quadBounds();
    // A zero-sized sprite never contains a point. Otherwise the point is brought into local space,
    // flips and anchor included, before it is tested against the quad.
    if (bounds.width <= 0.0f || bounds.height <= 0.0f)
        return false;
    return getQuad()->contains(toLocal(x, y));
}

// ---- commands ----------------------------------------------------------------------------------

void Sprite::bindCommands(GameNode* root)
{
    // Walks the nodes under root. Each node whose callback slot belongs to a table and is still
    // nil gets a function that dispatches to this sprite; callbacks that are already set are left
    // alone. Both the sprite and the sender are captured weakly, so the callback does nothing once
    // the sprite is gone.
    LuaState* state = luaTable.getState();
    if (!state)
        return;
    WeakRef<GameNode> receiver = getWeakRef();
    GameTree::findNode(root, [&](GameNode* node) {
        if (!node->getLuaTable().isTable())
            return 0;
        LuaTableRef slot = node->getCallback();
        if (slot.getTable().isTable() && slot.isNil()) {
            WeakRef<GameNode> sender = node->getWeakRef();
            slot = makeLuaFunction(state, [receiver, sender]() {
                const SmartPtr<GameNode> target = receiver.lock();
                const SmartPtr<GameNode> from = sender.lock();
                if (auto* sprite = dynamic_cast<Sprite*>(target.get()))
                    sprite->dispatchCommand(from.get());
            });
        }
        return 0;
    });
}

void Sprite::dispatchCommand(BaseObject* sender)
{
    utf8string command;
    auto* senderNode = dynamic_cast<GameNode*>(sender);
    auto* senderSprite = dynamic_cast<Sprite*>(sender);
    // The command is the sender sprite's "command" when it has one, otherwise the sender node's
    // name, and empty for any other sender.
    if (senderSprite && !senderSprite->m_command.empty())
        command = senderSprite->m_command;
    else if (senderNode)
        command = senderNode->getName();
    // The script's handleCommand runs first and receives the sender's table or nil. The C++
    // handleCommand then runs in every case.
    const LuaVar handler = luaTable.isTable() ? luaTable["handleCommand"].toLuaVar() : LuaVar();
    if (handler.isCallable()) {
        if (senderNode && senderNode->getLuaTable().isTable())
            handler.call(luaTable, command, senderNode->getLuaTable());
        else
            handler.call(luaTable, command, nullptr);
    }
    handleCommand(command, sender);
}

void Sprite::callLuaHandler(const utf8string& name)
{
    if (!luaTable.isTable())
        return;
    // The handler is called as a method, with the table's "target" field as its argument.
    const LuaVar handler = luaTable[name].toLuaVar();
    if (handler.isCallable())
        handler.call(luaTable, luaTable["target"].toLuaVar());
}

// ---- drawing, clip, tooltip --------------------------------------------------------------------

void Sprite::draw(Graphics& graphics)
{
    // Made here, the transform is kept from frame to frame until the sprite changes.
    updateMatrix();
    graphics.copyFrom(*this);
    graphics.draw();
}

void Sprite::setClipRectangle(const Rectangle_t<float>& rect)
{
    if (!m_clipShape)
        m_clipShape = std::make_shared<Fans_t>();
    // The rectangle is written into a shape that copies may share, so it changes their clipping
    // too.
    m_clipShape->setRectangle(rect);
}

// Copies share one text object: overwriting it in place reaches them all, an empty text only
// drops this sprite's hold.
void Sprite::setTooltip(const utf8string& text)
{
    if (text.empty())
        m_tooltip.reset();
    else if (m_tooltip)
        *m_tooltip = text;
    else
        m_tooltip = std::make_shared<utf8string>(text);
}

} // namespace NX2
