#pragma once
// A short interlude a shift's script places in the level: stars with sparkling trails fly in from
// the right edge, circle a point of the level and, after the intro, a floating thing comes up with
// a draining time bar and a blinking call to click it at the top of the screen. A click in time
// records the love moment in the player's profile and shows its photo over the paused level, with
// share and continue buttons; when the time runs out the stars fly off to the left, the table's
// "finished" is set and the love moment goes.
//
// While it exists it takes every left press offered to it: it stands in front of the level's
// objects, so nothing behind it is clicked meanwhile.

#include "engine/app/NXVector.h"
#include "engine/render/Geometry.h"
#include "engine/render/Polygon.h"
#include "engine/scene/RefCount.h"
#include "engine/scene/iInputListener.h"
#include "engine/script/ObjectFactory.h"
#include "game/objects/Object.h"

#include <cstdint>

namespace NX2 {
class Button;
class ParticleEffect;
class SoundNode;
class Sprite;
} // namespace NX2

class Level;

class LoveMoment : public Object, public NX2::iInputListener {
public:
    using LoveMomentFactory = NX2::NodeFactoryOf<LoveMoment>;

    // The profile numbers its love moments 1 to 18.
    static constexpr int32_t FIRST_ID = 1;
    static constexpr int32_t LAST_ID = 18;

    LoveMoment();
    ~LoveMoment() override;

    // Declares "Object" first when missing, then "LoveMoment" on it, with its two properties.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The object's keys, then the silent sparkle loop and the love moment's own keys. A lap or an
    // active time of 0 or less cannot run: it is logged and the love moment ends at once.
    void setup(const NX2::LuaVar& description) override;
    // The input keys are not read for a love moment.
    void loadDescription(const NX2::LuaVar& description) override { setup(description); }
    // The script's layout, then the photo and the banner back at their places.
    void layout() override;

    // ---- node and listener operations
    void tick(int ms) override;
    bool isInputListener() const override { return true; }
    // In screen coordinates: the sprite, the floating thing, or within "circleRadius" of the centre.
    bool isInside(float x, float y) const override;
    // Highlights the love moment and the floating thing while the pointer is over it; never consumes.
    bool onMouseMoved(NX2::MouseMessageData* mouse) override;
    // Every press is taken; one that hits while active starts the photo.
    bool onMouseLeftDown(NX2::MouseMessageData* mouse) override { return onClick(mouse); }

    // ---- the love moment's own operations
    bool onClick(NX2::MouseMessageData* mouse);
    // The point the stars circle, in level space: "circleTarget" plus "circleOffset".
    NX2::Point_t<float> getCircleCenter() const;
    // The point at that fraction of the open path's length; vertex 0 for the start, (0, 0) for none.
    static NX2::Point_t<float> pointOnPath(const NX2::Polygon& path, float fraction);
    // Ends the active time without a click; acts once.
    void deactivate();
    void sharePhoto();
    void closePhoto();
    // Takes away the love moment and everything it built.
    void removeAll();

    // ---- state
    bool isActive() const { return active; }
    void setActive(bool on) { active = on; }
    bool getHasBeenClicked() const { return hasBeenClicked; }
    void setHasBeenClicked(bool on) { hasBeenClicked = on; }
    int32_t getElapsed() const { return elapsed; }
    float getPerfectFraction() const { return perfectFraction; }
    const NX2::NXVector<NX2::SmartPtr<SpriteExt>>& getStars() const { return stars; }
    const NX2::SmartPtr<Object>& getFloatingThingNode() const { return m_FloatingThingNode; }
    const NX2::SmartPtr<Object>& getFloatingThing() const { return actualFloatingThing; }
    const NX2::SmartPtr<NX2::Sprite>& getBarFill() const { return m_FloatingThingBarFill; }
    const NX2::SmartPtr<NX2::Sprite>& getLabel() const { return m_ClickFloatingThingLabel; }
    const NX2::SmartPtr<NX2::ParticleEffect>& getEyeDust() const { return eyeDust; }
    const NX2::SmartPtr<NX2::SoundNode>& getSparkleSound() const { return sparkleSound; }
    float getCircleRadius() const { return circleRadius; }
    int32_t getNumStars() const { return numStars; }
    int32_t getStartDuration() const { return startDuration; }
    int32_t getCircleDuration() const { return circleDuration; }
    int32_t getEndDuration() const { return endDuration; }
    int32_t getLoveMomentDuration() const { return loveMomentDuration; }
    int32_t getLoveMomentId() const { return loveMomentId; }
    int32_t getIntroTime() const { return introTime; }
    int32_t getOutroTime() const { return outroTime; }
    // The active time rounded up to whole laps.
    int32_t getLoopTime() const { return m_loopTime; }
    const NX2::Polygon& getInPath() const { return m_inPath; }
    const NX2::Polygon& getOutPath() const { return m_outPath; }
    const NX2::SmartPtr<NX2::Button>& getShareButton() const { return m_shareButton; }
    const NX2::SmartPtr<NX2::Button>& getContinueButton() const { return m_continueButton; }

private:
    void buildFloatingThing(float screenWidth);
    void buildStars();
    void buildPaths(const NX2::Point_t<float>& centre, float radius, float screenWidth, float screenHeight);
    void moveStars(const NX2::Point_t<float>& centre, float radius, bool dialogOpen);
    // The bar, the perfect window and the floating thing's animation for this frame.
    void showTimeLeft();
    // The whole-numbered screen point the dust's emitter goes to next.
    void placeDust(float screenWidth, float screenHeight);
    // The photo's layers, the dust and the buttons, with their time line.
    void startPhoto(float screenWidth, float screenHeight);
    NX2::SmartPtr<NX2::Button> makeButton(const char* image, float x, float y, int32_t anchor, void (LoveMoment::*handler)());

    bool active = false;
    bool hasBeenClicked = false;
    int32_t elapsed = 0;
    float perfectFraction = 0.33f;
    NX2::NXVector<NX2::SmartPtr<SpriteExt>> stars;
    NX2::SmartPtr<Object> m_FloatingThingNode;
    NX2::SmartPtr<Object> actualFloatingThing;
    NX2::SmartPtr<NX2::Sprite> m_FloatingThingBarFill;
    NX2::SmartPtr<NX2::Sprite> m_ClickFloatingThingLabel;
    NX2::SmartPtr<NX2::ParticleEffect> eyeDust;
    NX2::SmartPtr<NX2::SoundNode> sparkleSound;
    float circleRadius = 0.0f;
    int32_t numStars = 0;
    int32_t startDuration = 0;
    int32_t circleDuration = 0;
    int32_t endDuration = 0;
    int32_t loveMomentDuration = 0;
    int32_t loveMomentId = -1;
    int32_t introTime = 0;
    int32_t outroTime = 0;

    int32_t m_loopTime = 0;
    // Set up with a lap or an active time that cannot run.
    bool m_unplayable = false;
    NX2::Polygon m_inPath;
    NX2::Polygon m_outPath;
    NX2::SmartPtr<NX2::Button> m_shareButton;
    NX2::SmartPtr<NX2::Button> m_continueButton;
    // The level the click paused: released once, on that level, however the scene changed since.
    NX2::WeakRef<Level> m_pausedLevel;
    bool m_closing = false;
};
