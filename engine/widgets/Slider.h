#pragma once
// A value slider. The sprite is the track; a thumb button rides on a holder node along the segment
// from minPos to maxPos, whose place maps linearly to a value from minValue to maxValue. Two optional
// step buttons at the ends of the track change the value by a tenth of the range per click. Changes
// reach scripts (and the scroll panel) through the table's "valueChanged".

#include "engine/render/Geometry.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/iInputListener.h"

namespace NX2 {

class Button;

class Slider : public Sprite, public iInputListener {
public:
    Slider();
    ~Slider() override;

    // Declares "Slider" (and "Sprite" first when missing) with its bindings.
    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

    // ---- one body for the node, draw-state and listener parts
    void reset() override;
    void resetInputFlags() override { reset(); }
    void setup(const LuaVar& description) override;
    void loadDescription(const LuaVar& description) override { setup(description); }
    void saveDescription(LuaVar& description) override;
    bool isInputListener() const override { return true; }

    // ---- input: the slider drives its thumb's over and pressed bits itself
    bool onMouseMoved(MouseMessageData* mouse) override;
    bool onMouseLeftDown(MouseMessageData* mouse) override;
    bool onMouseLeftUp(MouseMessageData* mouse) override;

    // ---- value and range
    // Places the thumb; "valueChanged" only when the value differs. A value that is not a finite
    // number is refused: the thumb would be placed nowhere.
    void setValue(float value);
    float getValue() const { return m_value; }
    // Neither clamps the value nor raises an event.
    void setMinValue(float value);
    void setMaxValue(float value);
    float getMinValue() const { return m_minValue; }
    float getMaxValue() const { return m_maxValue; }
    // Only the step buttons, the total size and the track fitting read it.
    void setVertical(bool vertical) { m_vertical = vertical; }
    bool isVertical() const { return m_vertical; }
    // Stored only: the thumb moves at its next placement.
    void setMinPos(float x, float y) { m_minPos = {x, y}; }
    void setMaxPos(float x, float y) { m_maxPos = {x, y}; }
    Point_t<float> getMinPos() const { return m_minPos; }
    Point_t<float> getMaxPos() const { return m_maxPos; }
    // Forwarded to the buttons present at the change; a button set later keeps its own state.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // ---- buttons (null removes; the one replaced leaves the tree at the end of the frame)
    void setButton(const SmartPtr<Button>& button);
    void setIncreaseButton(const SmartPtr<Button>& button);
    void setDecreaseButton(const SmartPtr<Button>& button);
    Button* getButton() const { return m_button.get(); }
    Button* getIncreaseButton() const { return m_incButton.get(); }
    Button* getDecreaseButton() const { return m_decButton.get(); }
    GameNode* getThumbHolder() const { return m_thumbHolder.get(); }

    // Along the track the step buttons count too.
    float getTotalWidth() const;
    float getTotalHeight() const;
    // End positions from the thumb's and the track's sizes, then the thumb placed from the value.
    void layoutTrack();
    void placeStepButtons();
    // One step of a tenth of the range, clamped at the range's ends.
    void increase();
    void decrease();

private:
    // Button script values: a button's table, a description, or an image key; anything else null.
    static SmartPtr<Button> buttonFromValue(const LuaVar& value, bool thumb);
    // Fraction 0 where the range or the track has no length.
    void placeThumb();
    // The pointer's screen point projected onto the track.
    void dragTo(float x, float y);
    void setStepButton(SmartPtr<Button>& field, const SmartPtr<Button>& button, bool increasing);

    bool m_enabled = true;
    float m_value = 0.0f;
    float m_minValue = 0.0f;
    float m_maxValue = 1.0f;
    bool m_vertical = false;
    Point_t<float> m_minPos{0.0f, 0.0f};
    Point_t<float> m_maxPos{0.0f, 0.0f};
    Point_t<float> m_grabOffset{0.0f, 0.0f};
    SmartPtr<GameNode> m_thumbHolder;
    SmartPtr<Button> m_button;
    SmartPtr<Button> m_incButton;
    SmartPtr<Button> m_decButton;
};

} // namespace NX2
