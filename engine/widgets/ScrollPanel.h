#pragma once
// A scrolling viewport. The panel owns one content sprite, the "Scroll Area", which holds every
// component and moves inside the panel, clipped to the visible area. Sliders along the right and
// bottom edges act as scroll bars: the panel keeps their values at the content's scroll fraction
// and follows their "valueChanged". Drag scrolling comes from a ScrollNode made on request.

#include "engine/scene/Sprite.h"
#include "engine/scene/iInputListener.h"

namespace NX2 {

class ScrollNode;
class Slider;

class ScrollPanel : public Sprite, public iInputListener {
public:
    ScrollPanel();
    ~ScrollPanel() override;

    // Declares "ScrollPanel" (and "Sprite" first when missing) with its bindings.
    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

    // ---- one body for the node, draw-state and listener parts; the sprite's writer and reset stay
    void setup(const LuaVar& description) override;
    void loadDescription(const LuaVar& description) override { setup(description); }
    using Sprite::saveDescription;
    bool isInputListener() const override { return true; }
    // Never narrower than the horizontal bar; the vertical bar stands inside the right edge; the
    // content grows to the visible width.
    void setWidth(float width) override;
    void setHeight(float height) override;
    // Into the content, which grows to span every sprite component from its origin.
    virtual void addComponent(const SmartPtr<GameNode>& node);
    // Hands the turn to the bars' step buttons as "onScroll"; never consumed.
    bool onMouseWheel(ScrollMessageData* scroll) override;

    // ---- scrolling
    // Clamped to 0..1 (NaN counts as 0); the bar follows.
    void setScrollFractionX(float fraction);
    void setScrollFractionY(float fraction);
    // The content unclamped; the bar's value follows, and its event may pull the content back.
    void setScrollX(float x);
    void setScrollY(float y);
    float getScrollFractionY() const;
    float getVisibleWidth() const;
    float getVisibleHeight() const;
    float getOverflowX() const;
    float getOverflowY() const;
    // What the bars' "valueChanged" reaches.
    void onScrollX(Slider* slider);
    void onScrollY(Slider* slider);

    // ---- bars (null detaches; the one replaced leaves the tree at the end of the frame)
    void setHorizontalScroll(const SmartPtr<Slider>& slider);
    void setVerticalScroll(const SmartPtr<Slider>& slider);
    // A slider's table or a slider description; anything else detaches.
    void setHorizontalScroll(const LuaVar& value);
    void setVerticalScroll(const LuaVar& value);
    Slider* getHorizontalScroll() const { return m_horizontalScroll.get(); }
    Slider* getVerticalScroll() const { return m_verticalScroll.get(); }
    Sprite* getScrollArea() const { return m_content.get(); }

    // ---- clipping: refreshed by these and by setWidth and setHeight only
    void setContentClipping(bool clip);
    void setContentClippingLeftRight(bool clip);
    void setContentClippingTopBottom(bool clip);
    bool isContentClippingLeftRight() const { return m_clipLeftRight; }
    bool isContentClippingTopBottom() const { return m_clipTopBottom; }

    // ---- drag scrolling and its settings
    // Makes the scroll node on the first call (later calls keep its axis) and makes it the last
    // child at every call, so it sees input before the panel's other children.
    void enableDragScrolling(bool horizontal);
    ScrollNode* getScrollNode() const { return m_scrollNode.get(); }
    // Stored for script and game code; the panel's own scrolling does not read them.
    void setScrollLockX(bool lock) { m_scrollLockX = lock; }
    void setScrollLockY(bool lock) { m_scrollLockY = lock; }
    bool getScrollLockX() const { return m_scrollLockX; }
    bool getScrollLockY() const { return m_scrollLockY; }
    // Off: drags, the wheel, flings and the spring move nothing. Native code only.
    // Dragging and both scroll bars with their buttons.
    void setScrollingEnabled(bool enabled);
    bool isScrollingEnabled() const { return m_scrollingEnabled; }
    void setScrollTickDistance(float distance) { m_scrollTickDistance = distance; }
    float getScrollTickDistance() const { return m_scrollTickDistance; }
    void setOutOfBoundsMultiplier(float multiplier) { m_outOfBoundsMultiplier = multiplier; }
    float getOutOfBoundsMultiplier() const { return m_outOfBoundsMultiplier; }

private:
    static SmartPtr<Slider> sliderFromValue(const LuaVar& value);
    void attachScroll(SmartPtr<Slider>& field, const SmartPtr<Slider>& slider, bool horizontal);
    void updateContentClip();

    SmartPtr<Sprite> m_content;
    SmartPtr<Slider> m_horizontalScroll;
    SmartPtr<Slider> m_verticalScroll;
    SmartPtr<ScrollNode> m_scrollNode;
    bool m_clipLeftRight = true;
    bool m_clipTopBottom = true;
    bool m_scrollLockX = false;
    bool m_scrollLockY = false;
    bool m_scrollingEnabled = true;
    float m_scrollTickDistance = 64.0f;
    float m_outOfBoundsMultiplier = 0.5f;
};

} // namespace NX2
