/*
 * Instant steps for a modifier chain: showing or hiding a node, marking it obsolete, calling a
 * script function, creating a child from a description, and sending a command. Each does its work
 * in finish, and most sit behind a DONE check so they act once; the visibility and obsolete steps
 * have no such check. ModifierLuaFunctionDelay instead calls its function every tick and ends
 * itself once the answer is false. The makers build a step and, where a node is given, set it as
 * the client.
 */
#include "engine/modifiers/ModifierSteps.h"

#include "engine/app/Application.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"
#include "engine/script/ObjectFactory.h"

namespace NX2 {

// ---- visible and obsolete ----------------------------------------------------------------------

void ModifierVisible::finish()
{
    m_state |= DONE;
    const SmartPtr<GameNode> node = lockClient();
    if (!node)
        return;
    // Any mode other than HIDE or SHOW toggles the visibility.
    if (m_mode == HIDE)
        node->setVisible(false);
    else if (m_mode == SHOW)
        node->setVisible(true);
    else
        node->setVisible(!node->isVisible());
}

void ModifierObsolete::finish()
{
    m_state |= DONE;
    obsoleteClient();
}

// ---- script functions --------------------------------------------------------------------------

ModifierLuaFunction::ModifierLuaFunction(const LuaVar& function, const LuaVar& argument)
    : m_argument(argument), m_function(function)
{
}

ModifierLuaFunction::~ModifierLuaFunction() = default;

LuaVar ModifierLuaFunction::callFunction() const
{
    return m_function.call(m_argument);
}

void ModifierLuaFunction::finish()
{
    if ((m_state & DONE) != 0)
        return;
    m_state |= DONE;
    callFunction();
}

int ModifierLuaFunctionDelay::tick(int ms)
{
    // Once done, the whole frame is handed on without calling the function.
    if ((m_state & DONE) != 0)
        return ms;
    // True keeps the step running into the next frame; false ends it in the same tick and passes
    // all ms on.
    if (callFunction().isTrue())
        return -1;
    // Done without a finish: that would call the function once more.
    m_state |= DONE;
    return ms;
}

// ---- new child ---------------------------------------------------------------------------------

ModifierLuaNewChild::~ModifierLuaNewChild() = default;

void ModifierLuaNewChild::finish()
{
    if ((m_state & DONE) != 0)
        return;
    // Set before the checks, so a missing client or factory uses up the step with nothing made.
    m_state |= DONE;
    const SmartPtr<GameNode> client = lockClient();
    Application* app = Application::getInstance();
    ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
    if (!client || !factory)
        return;
    const SmartPtr<GameNode> made = factory->create(m_description);
    // A result that is not a Sprite is not added.
    if (dynamic_cast<Sprite*>(made.get()))
        client->addChild(made.get());
}

// ---- command -----------------------------------------------------------------------------------

ModifierSendCommand::ModifierSendCommand(const utf8string& command, BaseObject* sender) : m_command(command)
{
    // A node sender is held through WeakRef and any other object through its weak_from_this; a
    // null sender leaves both empty, so the command goes out with a null sender.
    if (auto* node = dynamic_cast<GameNode*>(sender))
        m_senderNode.reset(node);
    else if (sender)
        m_senderObject = sender->weak_from_this();
}

ModifierSendCommand::~ModifierSendCommand() = default;

void ModifierSendCommand::finish()
{
    if ((m_state & DONE) != 0)
        return;
    m_state |= DONE;
    if (const SmartPtr<GameNode> client = lockClient()) {
        const SmartPtr<GameNode> senderNode = m_senderNode.lock();
        const std::shared_ptr<BaseObject> senderObject = m_senderObject.lock();
        // The node is preferred when both are set; a sender that has gone away is passed as null.
        BaseObject* sender = senderNode ? static_cast<BaseObject*>(senderNode.get()) : senderObject.get();
        client->handleCommand(m_command, sender);
    }
    // Client and sender references are dropped after sending, whether or not a client was found.
    clearClient();
    m_senderNode.release();
    m_senderObject.reset();
}

// ---- makers ------------------------------------------------------------------------------------

namespace {

std::shared_ptr<Modifier> withClient(const std::shared_ptr<Modifier>& modifier, GameNode* node)
{
    modifier->setClient(node);
    return modifier;
}

} // namespace

std::shared_ptr<Modifier> makeModifierVisible(GameNode* node, bool show)
{
    // true maps to SHOW and false to HIDE.
    return makeModifierVisibility(node, show ? ModifierVisible::SHOW : ModifierVisible::HIDE);
}

std::shared_ptr<Modifier> makeModifierVisibility(GameNode* node, int32_t mode)
{
    return withClient(std::make_shared<ModifierVisible>(mode), node);
}

std::shared_ptr<Modifier> makeModifierObsolete(GameNode* node)
{
    return withClient(std::make_shared<ModifierObsolete>(), node);
}

std::shared_ptr<Modifier> makeModifierLuaFunction(const LuaVar& function)
{
    // No client is set, and the argument is an empty LuaVar.
    return std::make_shared<ModifierLuaFunction>(function, LuaVar());
}

std::shared_ptr<Modifier> makeModifierLuaFunction(GameNode* node, const LuaVar& function)
{
    // A null node gives an empty argument and a null client.
    const LuaVar argument = node ? node->getLuaTable() : LuaVar();
    return withClient(std::make_shared<ModifierLuaFunction>(function, argument), node);
}

std::shared_ptr<Modifier> makeModifierLuaFunctionDelay(const LuaVar& function)
{
    return std::make_shared<ModifierLuaFunctionDelay>(function, LuaVar());
}

std::shared_ptr<Modifier> makeModifierLuaNewChild(GameNode* node, const LuaVar& description)
{
    return withClient(std::make_shared<ModifierLuaNewChild>(description), node);
}

std::shared_ptr<Modifier> makeModifierSendCommand(GameNode* node, const utf8string& command, BaseObject* sender)
{
    return withClient(std::make_shared<ModifierSendCommand>(command, sender), node);
}

} // namespace NX2
