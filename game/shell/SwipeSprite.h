#pragma once
// A strip of pages that the player swipes sideways: one page, the active item, rests centred in
// the strip; dragging, a flick, the two arrows or the Left and Right keys change it, and the row
// glides to the new page. The pages live on a content layer that is not the strip's child: its
// users attach it beside the strip, under the same parent, so both share one space. The arrows
// and the page dots are the strip's own children.

#include "engine/scene/RefCount.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/iInputListener.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/Button.h"

#include <functional>
#include <vector>

// One page: its content is its first child.
class SwipeSpriteItem : public NX2::Sprite {
public:
    SwipeSpriteItem() = default;

    // The content's width (its quad's), 0 for content that is not a sprite.
    float contentWidth() const;
    // The content's edges in the item's space; 0 for content that is not a sprite.
    float contentLeft() const;
    float contentRight() const;

    bool enabled = true;
    bool inView = true;
};

// An arrow that answers the pointer 40 units around its picture, even a picture of no size.
class BiggerButton : public NX2::Button {
public:
    static constexpr float MARGIN = 40.0f;
    bool isInside(float x, float y) const override;
};

class SwipeSprite : public NX2::Sprite, public NX2::iInputListener {
public:
    using SwipeSpriteFactory = NX2::NodeFactoryOf<SwipeSprite>;

    static constexpr int ANIMATION_MS = 600;
    // Pointer travel after a press that makes it a drag.
    static constexpr float DRAG_START = 10.0f;
    // Units per millisecond above which a release is a flick.
    static constexpr float FLICK_SPEED = 0.8f;
    // Nearer than this to a rest position the arrows and dots take input, and a flick counts as
    // made from rest.
    static constexpr float REST_SLACK = 20.0f;

    SwipeSprite();
    ~SwipeSprite() override;

    // Declares "Sprite" first when scripts do not know it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The sprite's keys, then childWidth, maySwipe, buttonsX, contentY and the arrows' images.
    // The listener's own keys are not read.
    void setup(const NX2::LuaVar& description) override;
    void loadDescription(const NX2::LuaVar& description) override { setup(description); }

    // ---- node operations
    bool isInputListener() const override { return true; }
    void onInputLost() override;
    void resetInputState() override { onInputLost(); }
    // "left", "right" and "dot" (the sender's tag).
    void handleCommand(const NX2::utf8string& command, NX2::BaseObject* sender) override;
    void tick(int ms) override;

    // ---- input
    bool onMouseMoved(NX2::MouseMessageData* mouse) override;
    bool onMouseLeftDown(NX2::MouseMessageData* mouse) override;
    bool onMouseLeftUp(NX2::MouseMessageData* mouse) override;

    // ---- the strip's own operations
    // Appends a page holding content; refresh places the row on the active page at once.
    void addItem(const NX2::SmartPtr<NX2::GameNode>& content, bool refresh);
    void setActiveItem(int index, bool animate);
    int getActiveItem() const { return m_activeItem; }

    // The content-layer x at which the item (clamped into the list) rests centred.
    float getRestPosition(int index) const;
    // The enabled item resting nearest x; -1 when none.
    int findNearestItem(float x) const;
    int getLastEnabledItem() const;

    void setSceneWidth(float width);
    float getSceneWidth() const { return m_sceneWidth; }
    void setItemSpacing(float spacing) { m_itemSpacing = spacing; }
    float getItemSpacing() const { return m_itemSpacing; }
    void setVisibleLeftX(float x) { m_visibleLeftX = x; }
    void setVisibleRightX(float x) { m_visibleRightX = x; }
    void setButtonsY(float y);

    NX2::Sprite* getItemParent() const { return m_itemParent.get(); }
    NX2::Sprite* getDotsParent() const { return m_dotsParent.get(); }
    BiggerButton* getLeftButton() const { return m_leftButton.get(); }
    BiggerButton* getRightButton() const { return m_rightButton.get(); }
    const std::vector<NX2::SmartPtr<SwipeSpriteItem>>& getItems() const { return m_items; }
    const std::vector<NX2::SmartPtr<NX2::Sprite>>& getDots() const { return m_dots; }
    const std::vector<NX2::SmartPtr<NX2::Sprite>>& getDividers() const { return m_dividers; }
    bool isPressed() const { return m_pressed; }
    bool isDragging() const { return m_dragging; }
    bool isEaseOut() const { return m_easeOut; }
    bool maySwipe() const { return m_maySwipe; }
    float getVelocity() const { return m_velocity; }
    int getAnimationTime() const { return m_animationTime; }

    // Native only: told after every change of the active item (previous index, whether it glides).
    std::function<void(int, bool)> activeItemChanged;
    // Native only: asked before an item becomes active and, at every layout, whether it is enabled.
    std::function<bool(int)> activationFilter;

private:
    void placeContent(float x);
    void updateLayout();
    void sortItemsByDistance();
    // A glide from where the row is to the target (clamped into the enabled items).
    void glideTo(int target);
    void resetContentInput();
    float contentX() const;
    float cursorX() const;

    NX2::SmartPtr<NX2::Sprite> m_itemParent;
    NX2::SmartPtr<NX2::Sprite> m_dotsParent;
    std::vector<NX2::SmartPtr<SwipeSpriteItem>> m_items;
    std::vector<NX2::SmartPtr<NX2::Sprite>> m_dots;
    std::vector<NX2::SmartPtr<NX2::Sprite>> m_dividers;
    NX2::SmartPtr<BiggerButton> m_leftButton;
    NX2::SmartPtr<BiggerButton> m_rightButton;
    float m_animationStartX = 0.0f;
    int32_t m_activeItem = 0;
    float m_sceneWidth = 0.0f;
    float m_buttonsX = 20.0f;
    float m_visibleLeftX = 0.0f;
    float m_visibleRightX = 0.0f;
    float m_itemSpacing = 0.0f;
    float m_childWidth = 0.0f;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_easeOut = false;
    float m_dragAnchorX = 0.0f;
    float m_dragStartContentX = 0.0f;
    float m_pressX = 0.0f;
    int32_t m_animationTime = 0;
    int32_t m_animationDuration = ANIMATION_MS;
    float m_velocity = 0.0f;
    float m_lastCursorX = 0.0f;
    bool m_maySwipe = true;
};
