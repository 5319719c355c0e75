#pragma once
// A task whose every step is a script function of its table: "start", "update", "finish",
// "click", "skip", "getWorkTarget" and "getMouseOverObject", found as scripts find them (so a
// script class derived from "LuaTask" may supply them). A step without its function keeps the
// plain task's answer; "update" falls back on the timer step that the class "Task" binds.

#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/tasks/Task.h"

class Object;

class LuaTask : public Task {
public:
    using LuaTaskFactory = NX2::SharedFactoryOf<LuaTask>;

    LuaTask();

    // Declares "Task" first when missing, then "LuaTask" on it.
    static void registerClass(NX2::LuaState* state);

    // The modifier's setup, then "start", "update", "finish", "cancel" and "click" from the
    // description: a function, or the text of an expression that gives one. Anything else leaves
    // the name unset.
    void setup(const NX2::LuaVar& description) override;

    bool taskStart() override;
    bool update(int dt) override;
    // Only a "finish" of the task's own or of a script class: the one every modifier binds would
    // finish the task a second time from inside its finish.
    void taskFinish() override;
    bool click(float x, float y) override;
    bool skip() override;
    Target getWorkTarget() const override;
    NX2::SmartPtr<Object> getMouseOverObject() const override;

private:
    // table[name], metatables honoured.
    NX2::LuaVar function(const char* name) const;
};
