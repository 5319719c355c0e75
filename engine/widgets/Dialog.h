#pragma once
// A sprite that groups widgets and takes the input meant for them; scenes are dialogs too.
// Widgets live under a plain components node; their callbacks send commands to the dialog.
// Show, close and hide only switch the children's input and run the hooks: visibility and the
// place in the tree are the business of scenes and the scene manager.

#include "engine/render/Color.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/iInputListener.h"
#include "engine/script/LuaBinding.h"

#include <memory>

namespace NX2 {

class AbstractPainter;
class SceneManager;

class Dialog : public Sprite, public iInputListener {
public:
    // A press followed by a move farther than this (squared, in screen units) starts a drag.
    static constexpr float DRAG_THRESHOLD_SQUARED = 18.0f;

    explicit Dialog(SceneManager* sceneManager);
    ~Dialog() override;

    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

    SceneManager* getSceneManager() const { return m_sceneManager; }

    // ---- one body for the node and listener parts
    void reset() override;
    void resetInputFlags() override { reset(); }
    void setup(const LuaVar& description) override;
    void loadDescription(const LuaVar& description) override { setup(description); }
    void saveDescription(LuaVar& description) override;
    void layout() override;

    // ---- node operations
    void draw(Graphics& graphics) override;
    bool isInputListener() const override { return true; }
    void onInputLost() override { resetInputState(); }
    void resetInputState() override { m_dragState = DRAG_IDLE; }
    void setWidth(float width) override;
    void setHeight(float height) override;

    // ---- input
    bool onMouseMoved(MouseMessageData* mouse) override;
    bool onMouseLeftDown(MouseMessageData* mouse) override;
    bool onMouseLeftUp(MouseMessageData* mouse) override;
    bool onMouseRightDown(MouseMessageData* mouse) override;
    bool onMouseRightUp(MouseMessageData* mouse) override;

    // ---- the dialog's own operations
    virtual void show();
    virtual void close();
    virtual void hide();
    // Paints a new background when the painter is marked or the image no longer fits.
    virtual void updateBackground();
    virtual void addComponent(const SmartPtr<GameNode>& node, bool bindCommands);
    // Asks the current scene to drop the dialog; nothing without one.
    virtual void removeFromScene();
    virtual void onShow() {}
    virtual void onClose() {}
    virtual void onHide() {}

    // Centres the dialog on the game area, made smaller first when it is larger than the area (a
    // card laid out for four to three on a wider, less tall screen), and as large as asked again
    // once the area has room for it.
    void applyAutoCenter();
    void centerOnScreen(float width, float height);
    void scaleToFillScreen();
    static void roundAllPositions(GameNode* node);
    void setPainter(const std::shared_ptr<AbstractPainter>& painter);
    const std::shared_ptr<AbstractPainter>& getPainter() const { return m_painter; }
    void setAutoEnlarge(bool autoEnlarge);
    bool isAutoEnlarge() const { return m_autoEnlarge; }
    void setAutoCenter(bool autoCenter) { m_autoCenter = autoCenter; }
    bool isAutoCenter() const { return m_autoCenter; }
    void setMovable(bool movable) { m_movable = movable; }
    bool isMovable() const { return m_movable; }
    float getMinWidth() const { return m_minWidth; }
    float getMinHeight() const { return m_minHeight; }
    void setCenterOffset(float x, float y);
    float getCenterOffsetX() const { return m_centerOffsetX; }
    float getCenterOffsetY() const { return m_centerOffsetY; }
    const Color& getCoverColor() const { return m_coverColor; }
    void setCoverColor(const Color& color) { m_coverColor = color; }
    void loadComponents(const LuaVar& list);
    GameNode* getComponents() const { return m_components.get(); }
    int32_t getDragState() const { return m_dragState; }

protected:
    // table:name() when the table holds a callable under the name.
    void callHook(const char* name);

private:
    enum DragState : int32_t { DRAG_IDLE = 0, DRAG_ARMED = 1, DRAG_MOVING = 2 };

    bool isPointInside(float x, float y) const;
    // "centerOnScreen" in the table: the floored screen centre for the scaled size.
    void centerOnScreenWhenAsked();
    // table:name(x, y, doubleClick, source), or table:name(x, y, source) for moves.
    void callMouseHook(const char* name, const MouseMessageData* mouse, bool withDoubleClick);
    void readPainter(const LuaVar& value);
    // The uniform factor that fits the dialog on the game area, applied to the scale it was given.
    void fitToGameArea(float unitWidth, float unitHeight);

    SceneManager* m_sceneManager;
    float m_lastMouseX = 0.0f;
    float m_lastMouseY = 0.0f;
    float m_pressX = 0.0f;
    float m_pressY = 0.0f;
    float m_centerOffsetX = 0.0f;
    float m_centerOffsetY = 0.0f;
    int32_t m_dragState = DRAG_IDLE;
    Color m_coverColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_minWidth = -1.0f;
    float m_minHeight = -1.0f;
    bool m_autoEnlarge = true;
    bool m_autoCenter = false;
    bool m_movable = false;
    bool m_roundAllPositions = false;
    // The factor fitToGameArea applied and the scale it left: a scale set since is taken as given.
    float m_fitFactor = 1.0f;
    PointF m_fittedScale{1.0f, 1.0f};
    std::shared_ptr<AbstractPainter> m_painter;
    SmartPtr<GameNode> m_components;
};

} // namespace NX2
