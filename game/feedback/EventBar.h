#pragma once
// The HUD's bar of the level event's progress (the node "EVENTBAR", the script global "eventBar"):
// a description, the value and target as text, an icon and a fill that grows from the start value
// to the target, optionally split into spaces by border markers. Scripts drive it; it fades in and
// out as a whole, blinks its fill or value text on a change, blinks without end while a draining
// quantity runs low and plays a completion presentation when a script reports the event done.
// Its parts are children of its layout, found by name once at setup; any of them may be missing.

#include "engine/app/NXVector.h"
#include "engine/app/utf8string.h"
#include "engine/render/Color.h"
#include "engine/scene/RefCount.h"
#include "engine/scene/Sprite.h"
#include "engine/script/ObjectFactory.h"

#include <cstdint>
#include <memory>

namespace NX2 {
class Image;
class Label;
class Modifier;
} // namespace NX2

class EventBar : public NX2::Sprite {
public:
    using EventBarFactory = NX2::NodeFactoryOf<EventBar>;

    // A draining bar below this progress blinks.
    static constexpr float LOW_PROGRESS = 0.16f;
    // The name both fill blinks run under, so that each cancels the other.
    static constexpr const char* BAR_BLINK = "eventBarBlink";
    static constexpr const char* LABEL_BLINK = "eventLabelBlink";

    EventBar();
    ~EventBar() override;

    // Declares "Sprite" first when missing, then "EventBar" on it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The sprite's keys (the children among them), then the label places; finds the parts, reads
    // the fill's colours, builds the stretched background and lays everything out. A new bar is
    // invisible and hidden.
    void setup(const NX2::LuaVar& description) override;
    // Lays the bar out every frame, shown or not.
    void tick(int ms) override;

    // ---- shown and hidden (the node tag is the shown flag)
    virtual void activate(bool animate);
    virtual void deactivate();
    void showCallOut(bool animate);
    void hideCallOut();

    // ---- parts
    virtual void setIcon(const NX2::utf8string& key);
    virtual void setIconImage(const std::shared_ptr<NX2::Image>& image);
    std::shared_ptr<NX2::Image> getIcon() const;
    // An image object is taken as it is, a text is an image key; anything else is ignored.
    void setIconFromLua(const NX2::LuaVar& value);
    virtual void setDescriptionText(const NX2::utf8string& text);
    // The text of the key; an empty key gives the empty text.
    virtual void setDescription(const NX2::utf8string& key);
    virtual NX2::utf8string getDescriptionText() const;
    void setDescriptionCompletedId(const NX2::utf8string& key) { descriptionCompletedId = key; }

    // ---- values
    virtual void setStartValue(float v);
    virtual float getStartValue() const { return startValue; }
    virtual void setTargetValue(float v);
    virtual float getTargetValue() const { return targetValue; }
    // A change refreshes and, for a bar showing whole value and target that does not drain,
    // blinks the fill and the value text.
    virtual void setValue(float v);
    virtual void incValue(float amount) { setValue(value + amount); }
    virtual void decValue(float amount) { setValue(value - amount); }
    virtual float getValue() const { return value; }
    virtual void setProgress(float p) { setValue(startValue + (targetValue - startValue) * p); }
    // Unclamped; exactly 1 when the target equals the start.
    virtual float getProgress() const;

    // ---- display flags
    virtual void setShowValue(bool on);
    virtual void setShowTarget(bool on);
    virtual void setShowDescription(bool on);
    virtual void setShowAsInteger(bool on);
    virtual void setShowBar(bool on);
    virtual void setDraining(bool on) { draining = on; }
    virtual bool getShowValue() const { return showValue; }
    virtual bool getShowTarget() const { return showTarget; }
    virtual bool getShowDescription() const { return showDescription; }
    virtual bool getShowAsInteger() const { return showAsInteger; }
    virtual bool getShowBar() const { return showBar; }
    void setDoCallOut(bool on) { doCallOut = on; }
    void setNumBarSpaces(int32_t n);
    void setBarMaxWidth(float width);

    // Lays out and updates every part from the values and flags.
    virtual void refresh();

    // ---- animations
    void blinkProgressBar();
    void blinkProgressLabel();
    // The completed text, the value and icon faded out, a blast and the checkmark's frames.
    void onEventCompleted();

    // The value text for the flags and values given, with the grouping and fraction texts.
    static NX2::utf8string formatValues(float value, float target, bool asInteger, bool showValue, bool showTarget,
                                        const NX2::utf8string& grouping, const NX2::utf8string& fraction);

    NX2::Label* getDescriptionLabel() const { return descriptionLabel.get(); }
    NX2::Label* getValueLabel() const { return valueLabel.get(); }
    NX2::Sprite* getIconSprite() const { return icon.get(); }
    NX2::Sprite* getFillBar() const { return fillBar.get(); }
    NX2::Sprite* getEmptyBar() const { return emptyBar.get(); }
    NX2::Sprite* getCheckmark() const { return checkmark.get(); }
    const NX2::NXVector<NX2::SmartPtr<NX2::Sprite>>& getMarkers() const { return markers; }
    bool isLowProgressBlinking() const { return lowProgressBlinking; }
    const NX2::Color& getStartColor() const { return startColor; }
    const NX2::Color& getEndColor() const { return endColor; }

    bool doMarkers = true;
    bool doBarBlink = true;
    bool doLabelBlink = true;
    bool drainingColor = false;

private:
    // Once, at setup: the stretched background behind every other part.
    void buildStretch();
    // Up to full alpha, two blinks, and back, under the name.
    void blinkValue(const char* name, NX2::Sprite* node);
    void startLowProgressBlink();
    void endLowProgressBlink();
    // Cancels the running chain of that name and starts a new one of that name.
    std::shared_ptr<NX2::Modifier> restartChain(const char* name);
    // A text field of the bar's own script table; empty when missing.
    NX2::utf8string ownText(const char* key) const;

    NX2::SmartPtr<NX2::Label> descriptionLabel;
    NX2::SmartPtr<NX2::Label> valueLabel;
    NX2::SmartPtr<NX2::Sprite> icon;
    NX2::SmartPtr<NX2::Sprite> fillBar;
    NX2::SmartPtr<NX2::Sprite> emptyBar;
    NX2::SmartPtr<NX2::Sprite> checkmark;
    NX2::utf8string descriptionCompletedId{"EVENT_COMPLETED"};
    float startValue = 0.0f;
    float targetValue = 0.0f;
    float value = 0.0f;
    bool doCallOut = true;
    float labelX1 = -1.0f;
    float labelY1 = -1.0f;
    float labelX2 = -1.0f;
    float labelY2 = -1.0f;
    float valuesX1 = -1.0f;
    float valuesX2 = -1.0f;
    bool showValue = true;
    bool showTarget = true;
    bool showDescription = true;
    bool showBar = true;
    bool showAsInteger = true;
    bool draining = false;
    bool lowProgressBlinking = false;
    NX2::Color startColor = NX2::Color::GREEN;
    NX2::Color endColor = NX2::Color::RED;
    int32_t numBarSpaces = -1;
    float barMaxWidth = 0.0f;
    NX2::NXVector<NX2::SmartPtr<NX2::Sprite>> markers;
};
