#pragma once
// The drawable node: a GameNode that is also its own draw state and shows one frame of an image
// through the draw state's quad. Node space has its origin at the anchor; image space has (0, 0)
// at the image's top-left corner.

#include "engine/render/GraphicsSettings.h"
#include "engine/scene/GameNode.h"

#include <memory>

namespace NX2 {

class Fans_t;
class Image;
class ImageFrame;
class Modifier;

class Sprite : public GameNode, public GraphicsSettings {
public:
    Sprite();
    Sprite(const std::shared_ptr<Image>& image, float x, float y);
    Sprite(float x, float y, float width, float height);
    Sprite(const Sprite& other);
    ~Sprite() override;

    // Declares "Sprite" (and "GameNode" first when missing) with its bindings.
    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

    // ---- node operations
    void reset() override;
    void saveDescription(LuaVar& description) override;
    const std::shared_ptr<Fans_t>& getClipShape() const override { return m_clipShape; }
    void draw(Graphics& graphics) override;
    void setX(float x) override;
    void setY(float y) override;
    Point_t<float> getTopLeft() const override;
    Point_t<float> getBottomRight() const override;
    Point_t<float> getCenter() const override;
    Point_t<float> getScreenTopLeft() const override;
    Point_t<float> getScreenCenter() const override;
    // The quad's bounds moved to the position; anchor, scale and rotation are not applied.
    Rectangle_t<float> getBounds() const override;
    // Screen point to image space, and back.
    Point_t<float> toLocal(float x, float y) const override;
    Point_t<float> toGlobal(float x, float y) const override;
    bool getTransform(Matrix3x3& matrix) const override;
    bool getInverseTransform(Matrix3x3& matrix) const override;
    Box_t<float> getBoundsIn(const Matrix3x3& parentToTarget) const override;
    // Screen-point hit test on the quad's own shape.
    bool isInside(float x, float y) const override;
    bool hasTooltip() const override { return m_tooltip != nullptr; }
    // The node's keys, then those of the draw state: alpha, colour, rotation, scale, skew,
    // frames, blinks and the clip rectangle.
    std::shared_ptr<Modifier> parseAnimation(AnimTree& builder, const LuaVar& description, int duration) override;
    void setup(const LuaVar& description) override;

    // ---- geometry
    virtual float getLeft() const;
    virtual float getRight() const;
    virtual float getTop() const;
    virtual float getBottom() const;
    virtual float getCenterX() const;
    virtual float getCenterY() const;
    virtual void setWidth(float width);
    virtual void setHeight(float height);
    virtual Point_t<float> getLocalCenter() const;
    virtual Point_t<float> getScreenBottomRight() const;
    virtual Point_t<float> getScaledTopLeft() const;
    virtual Point_t<float> getScaledCenter() const;
    virtual Point_t<float> getScaledLocalCenter() const;
    virtual Point_t<float> getSize() const;
    virtual Point_t<float> getScaledSize() const;
    virtual void setSize(float width, float height);
    virtual void relocateAnchorType(int32_t type);
    virtual void relocateAnchor(const AnchorPoint& anchor);
    virtual void relocateAnchorWithChildren(const AnchorPoint& anchor);
    virtual void relocatePivotType(int32_t type);
    virtual void relocatePivot(const AnchorPoint& pivot);
    virtual void setTooltip(const utf8string& text);
    virtual void setFrame(int32_t frame);
    virtual const std::shared_ptr<Image>& getImage() const { return m_image; }
    virtual void setImage(const std::shared_ptr<Image>& image);
    // The node's chain products, as entry points that sprite classes may replace.
    virtual bool getGlobalToLocalMatrix(Matrix3x3& matrix, const GameNode* stop, bool includeSelf) const
    {
        return GameNode::getGlobalToLocalMatrix(matrix, stop, includeSelf);
    }
    virtual bool getLocalToGlobalMatrix(Matrix3x3& matrix, const GameNode* stop, bool includeSelf) const
    {
        return GameNode::getLocalToGlobalMatrix(matrix, stop, includeSelf);
    }
    // Calls the callable field name of the table with the table and the table's "target", so a
    // handler written as a method (function t:onClick(target)) gets the target as its parameter.
    virtual void callLuaHandler(const utf8string& name);

    // ---- draw-state overrides
    void setImageFrame(const std::shared_ptr<ImageFrame>& frame) override;
    float getNodeX() const override { return getX(); }
    float getNodeY() const override { return getY(); }
    void setAnchorType(int32_t type) override;
    void setAnchor(const AnchorPoint& anchor) override;
    void setPivotType(int32_t type) override;
    void setPivot(const AnchorPoint& pivot) override;

    int32_t getFrame() const { return m_frame; }
    int32_t getFrameCount() const;
    void setAutoSize(bool autoSize) { m_autoSize = autoSize; }
    bool isAutoSize() const { return m_autoSize; }
    void setResetFrameOnSetImage(bool reset) { m_resetFrameOnSetImage = reset; }
    bool getResetFrameOnSetImage() const { return m_resetFrameOnSetImage; }
    void setCommand(const utf8string& command) { m_command = command; }
    const utf8string& getCommand() const { return m_command; }
    utf8string getTooltip() const { return m_tooltip ? *m_tooltip : utf8string(); }
    void setClipShape(const std::shared_ptr<Fans_t>& shape) { m_clipShape = shape; }
    void setClipRectangle(const Rectangle_t<float>& rect);

    // Every node below root whose callback slot is still empty gets a function that sends its
    // command to this sprite; callbacks set by scripts stay.
    void bindCommands(GameNode* root);
    // The script's "handleCommand" (when callable), then the native handleCommand.
    void dispatchCommand(BaseObject* sender);

private:
    void placeImage(const std::shared_ptr<Image>& image);
    Point_t<float> anchorOffset() const { return {getAnchor().x, getAnchor().y}; }
    Rectangle_t<float> quadBounds() const;
    void resolveAnchorAndPivot();

    void stopFrameAnimation();

    std::shared_ptr<Fans_t> m_clipShape;
    int32_t m_frame = 0;
    std::shared_ptr<Image> m_image;
    std::shared_ptr<utf8string> m_tooltip;
    utf8string m_command;
    bool m_autoSize = true;
    bool m_resetFrameOnSetImage = true;
    std::shared_ptr<Modifier> m_frameAnimation;
};

} // namespace NX2
