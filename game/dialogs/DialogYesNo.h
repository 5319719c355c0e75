#pragma once
// The game's question and message box ("yes_no"): a header and a message from the texts above a
// yes and a no button, or above one OK button as a message. Its users make it on their scene, hang
// their own actions on its buttons and open it there. The message grows the box downwards.

#include "game/dialogs/CorDialog.h"

namespace NX2 {
class Button;
class Label;
class Scene;
} // namespace NX2

class DialogYesNo : public CorDialog {
public:
    using DialogYesNoFactory = NX2::NodeFactoryOf<DialogYesNo>;

    DialogYesNo();
    ~DialogYesNo() override;

    // Declares "CorDialog" first when scripts do not know it; binds "yes" and "no".
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The dialog's keys, then "text" (filled at once, with "header"), "type" ("message" only) and
    // the "yes" and "no" handlers, kept in the dialog's own table.
    void setup(const NX2::LuaVar& description) override;

    // Made from the description on the scene under the name (one of that name there before goes),
    // filled, not opened. An empty header key stands for the text key followed by "_HEADER". Null
    // without a scene, or when the description makes no question box.
    static NX2::SmartPtr<DialogYesNo> show(const NX2::utf8string& name, const NX2::utf8string& textKey,
                                           const NX2::utf8string& headerKey, const NX2::utf8string& description,
                                           NX2::Scene* scene);
    using NX2::Dialog::show;
    // show, then one OK button.
    static NX2::SmartPtr<DialogYesNo> showMessage(const NX2::utf8string& name, const NX2::utf8string& textKey,
                                                  const NX2::utf8string& headerKey,
                                                  const NX2::utf8string& description, NX2::Scene* scene);
    // A question named after its text key, from "yes_no": asking again replaces it.
    static NX2::SmartPtr<DialogYesNo> showYesNo(const NX2::utf8string& textKey, const NX2::utf8string& headerKey,
                                                NX2::Scene* scene);
    // The same, as a message with one OK button.
    static NX2::SmartPtr<DialogYesNo> showOk(const NX2::utf8string& textKey, const NX2::utf8string& headerKey,
                                             NX2::Scene* scene);

    // Finds the parts, makes every button dismiss the box, sets both texts and makes room below the
    // message for its height.
    void setContent(const NX2::utf8string& message, const NX2::utf8string& header);
    void setMessageMode();

    // The yes and no buttons' click slots; empty before setContent found the buttons.
    NX2::LuaTableRef getYesCallback();
    NX2::LuaTableRef getNoCallback();

    void onShown() override;

    NX2::Button* getYesButton() const { return m_yesButton.get(); }
    NX2::Button* getNoButton() const { return m_noButton.get(); }
    NX2::Label* getMessageLabel() const { return m_messageLabel.get(); }
    NX2::Label* getHeaderLabel() const { return m_headerLabel.get(); }

private:
    NX2::SmartPtr<NX2::Label> m_headerLabel;
    NX2::SmartPtr<NX2::Label> m_messageLabel;
    NX2::SmartPtr<NX2::Button> m_yesButton;
    NX2::SmartPtr<NX2::Button> m_noButton;
};
