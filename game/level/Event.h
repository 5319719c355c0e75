#pragma once
// The level's special event: the script-side companion of a level whose logic lives wholly in the
// level script. Natively it only gives the script a per-frame tick, an inactivity warning, the
// level's pointer input and a few questions the game asks; everything else the script keeps in the
// event's own table (completed, won, customCursor).

#include "engine/app/NXVector.h"
#include "engine/script/BaseObject.h"
#include "engine/script/LuaObject.h"
#include "engine/script/ObjectFactory.h"

class Event : public NX2::BaseObject, public NX2::LuaObject {
public:
    using EventFactory = NX2::SharedFactoryOf<Event>;

    Event();
    ~Event() override;

    // Declares "LuaObject" first when missing, then "Event" on it, with the default hooks.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The description's "inactivityWarningFraction" and "inactivityWarningProgress" when numbers.
    void setup(const NX2::LuaVar& description) override;

    // One level tick while the level adds level time: the script's onTick, then the inactivity
    // warning, asked every tick from the warning's share of the level time on while the script's
    // progress is at or below the warning's, until the script's onInactivity answers true.
    void update(int32_t ms);

    // The pointer hooks answer whether the script consumed the input. A hook the script does not
    // have answers false without a word: the level asks some of them on every release.
    bool onMouseMoved(float x, float y, bool leftButtonHeld);
    bool onMouseDown(float x, float y);
    bool onMouseUp(float x, float y);
    bool onObjectClicked(const NX2::LuaObject* object);
    bool onGuiIconClick();

    // The texts of the script's getProductNames: each entry of a table (numbers as their text,
    // anything else empty), a single text, or nothing.
    virtual NX2::NXVector<NX2::utf8string> getProductNames();

    // Negative: the warning is off, or was given.
    float inactivityWarningFraction = -1.0f;
    float inactivityWarningProgress = 0.0f;

private:
    // Calls the hook only when the table has it; a missing hook answers nil.
    template <typename... Args>
    NX2::LuaVar callIfPresent(const char* hook, const Args&... args);
};
