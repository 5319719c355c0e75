#pragma once
// A level object that belongs to the level's scripted event. It follows the pointer itself and
// highlights only while the level is played; while hovered it may swap the pointer for a sprite of
// its own, configured by the event's "customCursor" table. Once the event's "completed" is set it
// stops reacting. It never consumes pointer input: the level behind still hears every press.

#include "engine/scene/RefCount.h"
#include "engine/scene/iInputListener.h"
#include "engine/script/ObjectFactory.h"
#include "game/objects/Object.h"

#include <cstdint>

namespace NX2 {
class Sprite;
} // namespace NX2

class EventObject : public Object, public NX2::iInputListener {
public:
    using EventObjectFactory = NX2::NodeFactoryOf<EventObject>;

    EventObject();
    ~EventObject() override;

    // Declares "Object" first when missing, then "EventObject" on it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The object's keys, then the input-listener keys.
    void setup(const NX2::LuaVar& description) override;
    void loadDescription(const NX2::LuaVar& description) override { setup(description); }

    // Draws, then follows the operating system's pointer: the hover holds even without moves.
    void draw(NX2::Graphics& graphics) override;
    bool isInputListener() const override { return true; }
    bool onMouseMoved(NX2::MouseMessageData* mouse) override;

    // Builds the cursor sprite from the current level's event and starts one more frame animation
    // of it on every call.
    virtual void onLevelInitialized();
    // x, y: a screen point in game units.
    void updateHover(float x, float y);

    const NX2::SmartPtr<NX2::Sprite>& getCustomCursor() const { return customCursor; }
    bool getDoRender() const { return doRender; }
    void setDoRender(bool on) { doRender = on; }
    bool getUseCustomCursor() const { return useCustomCursor; }
    void setUseCustomCursor(bool on) { useCustomCursor = on; }
    int32_t getNumSteps() const { return numSteps; }
    int32_t getStepsDone() const { return stepsDone; }

private:
    NX2::SmartPtr<NX2::Sprite> customCursor;
    bool doRender = true;
    bool useCustomCursor = true;
    int32_t numSteps = 1;
    int32_t stepsDone = 0;
};
