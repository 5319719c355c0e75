#pragma once
// Steps of a chain that take no time: the tick finishes them and hands the whole frame time on,
// so a run of them happens within one frame, when the step before them finishes. Each acts in
// its finish, which completion and the script's "finish" reach as well.

#include "engine/modifiers/Modifier.h"
#include "engine/script/LuaVar.h"

namespace NX2 {

// The tick of every step here: finish at once.
class ModifierInstant : public Modifier {
public:
    int tick(int ms) override
    {
        finish();
        return ms;
    }
};

// Shows, hides or toggles the client; acts again on every finish.
class ModifierVisible : public ModifierInstant {
public:
    enum Mode : int32_t { HIDE = 0, SHOW = 1, TOGGLE = 2 };

    explicit ModifierVisible(int32_t mode) : m_mode(mode) {}
    void finish() override;

private:
    int32_t m_mode;
};

// Marks the client obsolete; acts again on every finish.
class ModifierObsolete : public ModifierInstant {
public:
    void finish() override;
};

// Calls a script function once with its one argument.
class ModifierLuaFunction : public ModifierInstant {
public:
    ModifierLuaFunction(const LuaVar& function, const LuaVar& argument);
    ~ModifierLuaFunction() override;

    void finish() override;

protected:
    LuaVar callFunction() const;

private:
    LuaVar m_argument;
    LuaVar m_function;
};

// Calls a script function every frame for as long as it answers true.
class ModifierLuaFunctionDelay : public ModifierLuaFunction {
public:
    using ModifierLuaFunction::ModifierLuaFunction;

    int tick(int ms) override;
};

// Makes a node from a description and adds it to the client when it is a sprite.
class ModifierLuaNewChild : public ModifierInstant {
public:
    explicit ModifierLuaNewChild(const LuaVar& description) : m_description(description) {}
    ~ModifierLuaNewChild() override;

    void finish() override;

private:
    LuaVar m_description;
};

// Hands a command to the client. The sender is held weakly: a node or a shared object that is
// gone by then is not passed on.
class ModifierSendCommand : public ModifierInstant {
public:
    ModifierSendCommand(const utf8string& command, BaseObject* sender);
    ~ModifierSendCommand() override;

    void finish() override;

private:
    WeakRef<GameNode> m_senderNode;
    std::weak_ptr<BaseObject> m_senderObject;
    utf8string m_command;
};

std::shared_ptr<Modifier> makeModifierVisible(GameNode* node, bool show);
std::shared_ptr<Modifier> makeModifierVisibility(GameNode* node, int32_t mode);
std::shared_ptr<Modifier> makeModifierObsolete(GameNode* node);
std::shared_ptr<Modifier> makeModifierLuaFunction(const LuaVar& function);
// The node's script table is the argument.
std::shared_ptr<Modifier> makeModifierLuaFunction(GameNode* node, const LuaVar& function);
std::shared_ptr<Modifier> makeModifierLuaFunctionDelay(const LuaVar& function);
std::shared_ptr<Modifier> makeModifierLuaNewChild(GameNode* node, const LuaVar& description);
std::shared_ptr<Modifier> makeModifierSendCommand(GameNode* node, const utf8string& command, BaseObject* sender);

} // namespace NX2
