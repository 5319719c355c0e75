#pragma once
// A button that keeps an on or off state: a check box alone, a radio button in a numbered group.
// The checked looks are the second half of the image's frames; an extra sprite (the option's
// text, usually) counts as part of the clickable area.

#include "engine/widgets/Button.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class Switch : public Button {
public:
    static constexpr uint32_t STATE_CHECKED = 8;

    Switch();
    Switch(const std::shared_ptr<Image>& image, float x, float y);
    ~Switch() override;

    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

    void reset() override;
    void resetInputFlags() override { reset(); }
    void setup(const LuaVar& description) override;
    void loadDescription(const LuaVar& description) override { setup(description); }
    void readProperties(const LuaVar& description) override { setup(description); }
    void saveDescription(LuaVar& description) override;

    // The extra sprite first, then the button's own test.
    bool isInside(float x, float y) const override;
    void updateFrame() override;
    bool acceptsValue(int32_t value) override { return value == 6 || value >= 8; }
    // The release toggles and reports; it runs no click, so no click sound, flash or lock.
    bool onMouseLeftUp(MouseMessageData* mouse) override;

    // Checking unchecks the others of the group in the same tree first, each with its event.
    virtual void setChecked(bool checked);
    bool isChecked() const { return (getState() & STATE_CHECKED) != 0; }
    void setGroup(int32_t group) { m_group = group; }
    int32_t getGroup() const { return m_group; }
    bool isGrouped() const { return m_group != -1; }
    void setExtraLabel(const SmartPtr<Sprite>& label) { m_extraLabel = label; }
    // A sprite's table, or a node name looked up below the switch and each of its ancestors.
    void setExtraLabel(const LuaVar& value);
    Sprite* getExtraLabel() const { return m_extraLabel.get(); }
    void setReactWhenChecked(bool react) { m_reactWhenChecked = react; }
    bool isReactWhenChecked() const { return m_reactWhenChecked; }

private:
    int32_t m_group = -1;
    bool m_reactWhenChecked = false;
    SmartPtr<Sprite> m_extraLabel;
};

} // namespace NX2
