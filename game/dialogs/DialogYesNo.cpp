/*
 * Builds and fills the question box. It is made either from a Lua description, where setup reads
 * text keys, message mode and handlers, or through the static show family, which creates it from a
 * named description on a scene after removing any dialog of that name. setContent is the step that
 * finds the labels and buttons and stores them in the four members. Message mode, the "yes" and
 * "no" setters and the callbacks reach the buttons only after it has run. The Lua properties "yes"
 * and "no" read and write the buttons' click slots.
 */
#include "game/dialogs/DialogYesNo.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/render/Quad.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "engine/script/DataManager.h"
#include "engine/script/LuaState.h"
#include "engine/widgets/AnchorPoint.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"

using namespace NX2;

namespace {

// Empty text when the application or its data manager is missing.
utf8string contentText(const utf8string& key)
{
    Application* app = Application::getInstance();
    DataManager* data = app ? app->getDataManager() : nullptr;
    return data ? data->getText(key) : utf8string();
}

// The quad's own height, 0 without a quad; callers apply the scale themselves.
float quadHeight(const Sprite& sprite)
{
    return sprite.hasQuad() ? sprite.getQuad()->getBounds().height : 0.0f;
}

LuaTableRef callbackOf(Button* button)
{
    // With no button, an empty reference made of two nil values is returned.
    return button ? button->getCallback() : LuaTableRef(LuaVar(), LuaVar());
}

} // namespace

DialogYesNo::DialogYesNo()
{
    setLuaClass("DialogYesNo");
}

DialogYesNo::~DialogYesNo() = default;

void DialogYesNo::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogYesNo", "CorDialog", &CorDialog::registerClass, &DialogYesNo::exportToLua);
}

void DialogYesNo::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("yes", [](DialogYesNo* dialog) { return dialog->getYesCallback().toLuaVar(); });
    // Setting is ignored while the button is unknown; the getter goes through callbackOf and so
    // answers even then.
    binder.propertySetter("yes", [](DialogYesNo* dialog, LuaVar handler) {
        if (dialog->m_yesButton)
            dialog->getYesCallback() = handler;
    });
    binder.propertyGetter("no", [](DialogYesNo* dialog) { return dialog->getNoCallback().toLuaVar(); });
    binder.propertySetter("no", [](DialogYesNo* dialog, LuaVar handler) {
        if (dialog->m_noButton)
            dialog->getNoCallback() = handler;
    });
}

void DialogYesNo::setup(const LuaVar& description)
{
    CorDialog::setup(description);
    if (!description.isTable())
        return;
    utf8string textKey;
    // setContent, and with it the button lookup and the dismiss bindings, runs here only when
    // "text" is given.
    if (description.readString("text", textKey)) {
        utf8string headerKey;
        description.readString("header", headerKey);
        // An empty header key leaves the header empty here, unlike show, which falls back to
        // "<text>_HEADER".
        setContent(contentText(textKey), headerKey.empty() ? utf8string() : contentText(headerKey));
    }
    if (description["type"] == "message")
        setMessageMode();
    LuaState* state = description.getState();
    // A string handler is Lua source: "return " is prefixed and the code run, so the string
    // "onYes" yields the value of the global onYes.
    for (const char* key : {"yes", "no"}) {
        LuaVar handler = description.rawGet(key);
        if (handler.isString()) {
            utf8string code = "return " + handler.toString();
            handler = state->runString(code);
        }
        // Kept beside the buttons for scripts to call; the buttons keep their own actions.
        if (handler.isCallable() && luaTable.isTable())
            luaTable.rawSet(key, handler);
    }
}

SmartPtr<DialogYesNo> DialogYesNo::show(const utf8string& name, const utf8string& textKey, const utf8string& headerKey,
                                        const utf8string& description, Scene* scene)
{
    // With an empty header key, the text key "SAVE" reads its header from "SAVE_HEADER".
    const utf8string header = headerKey.empty() ? textKey + "_HEADER" : headerKey;
    if (!scene)
        return SmartPtr<DialogYesNo>();
    // Removed before the new one is made, so asking again replaces the old box instead of adding a
    // second.
    scene->removeDialogByName(name);
    const SmartPtr<Dialog> made = scene->createDialog(description);
    SmartPtr<DialogYesNo> question(dynamic_cast<DialogYesNo*>(made.get()));
    // A description that makes some other dialog is logged and that dialog taken back off the
    // scene; null is returned.
    if (!question) {
        log("Question \"" + name + "\": the description \"" + description + "\" makes no question box\n");
        if (made)
            scene->removeDialog(made.get());
        return question;
    }
    question->setName(name);
    question->setContent(contentText(textKey), contentText(header));
    return question;
}

SmartPtr<DialogYesNo> DialogYesNo::showMessage(const utf8string& name, const utf8string& textKey,
                                               const utf8string& headerKey, const utf8string& description,
                                               Scene* scene)
{
    SmartPtr<DialogYesNo> message = show(name, textKey, headerKey, description, scene);
    if (message)
        message->setMessageMode();
    return message;
}

SmartPtr<DialogYesNo> DialogYesNo::showYesNo(const utf8string& textKey, const utf8string& headerKey, Scene* scene)
{
    // The text key doubles as the name, so two questions with the same text replace each other.
    return show(textKey, textKey, headerKey, "yes_no", scene);
}

SmartPtr<DialogYesNo> DialogYesNo::showOk(const utf8string& textKey, const utf8string& headerKey, Scene* scene)
{
    return showMessage(textKey, textKey, headerKey, "yes_no", scene);
}

void DialogYesNo::setContent(const utf8string& message, const utf8string& header)
{
    // Looked up on every call; a missing part stays null and its steps below are skipped.
    m_messageLabel = findChild<Label>("MESSAGE");
    m_headerLabel = findChild<Label>("HEADER");
    m_yesButton = findChild<Button>("BUTTON_YES");
    m_noButton = findChild<Button>("BUTTON_NO");
    // Each button, yes and no alike, dismisses the box.
    bindButton("BUTTON_YES", &CorDialog::dismiss);
    bindButton("BUTTON_NO", &CorDialog::dismiss);
    bindButton("BUTTON_CLOSE", &CorDialog::dismiss);
    if (m_headerLabel)
        m_headerLabel->setText(header);
    if (!m_messageLabel)
        return;
    m_messageLabel->setText(message);
    // The layout is drawn for an empty message: its height pushes the buttons and the bottom down.
    const float grown = m_messageLabel->getScale().y * quadHeight(*m_messageLabel);
    // A label of quad height 40 at scale 1.5 grows the box by 60 and moves both buttons 60 down.
    for (Button* button : {m_yesButton.get(), m_noButton.get()})
        if (button)
            button->setY(button->getY() + grown);
    // The box keeps its old quad height and adds the growth; the close button is not moved.
    setHeight(quadHeight(*this) + grown);
}

void DialogYesNo::setMessageMode()
{
    // No is both hidden and disabled, so it neither shows nor takes clicks.
    if (m_noButton) {
        m_noButton->setVisible(false);
        m_noButton->setEnabled(false);
    }
    if (!m_yesButton)
        return;
    m_yesButton->setAnchorType(AnchorPoint::TOP);
    // Half the box's quad width: a box 600 wide puts the yes button's top anchor at x 300.
    m_yesButton->setX(hasQuad() ? getQuad()->getBounds().width * 0.5f : 0.0f);
    Application* app = Application::getInstance();
    // The OK image replaces yes only when it loads; otherwise the yes image stays.
    if (ResourceManager* resources = app ? app->getResourceManager() : nullptr)
        if (const std::shared_ptr<Image> ok = resources->getImage("button_ok:default"))
            m_yesButton->setImage(ok);
}

LuaTableRef DialogYesNo::getYesCallback()
{
    return callbackOf(m_yesButton.get());
}

LuaTableRef DialogYesNo::getNoCallback()
{
    return callbackOf(m_noButton.get());
}

void DialogYesNo::onShown()
{
    CorDialog::onShown();
    // Fade-in runs after the base class's show steps.
    fadeIn();
}
